/*
 * Turns texture files into one another from console commands and paints four small images. The
 * build functions list the assets and pass over those whose target is up to date or, for TGAs,
 * already there. They ask for the override folder at the first file that needs writing, then
 * convert and save. TGA pixels go through the mip chain of a TextureRtx, and TextureCtx compresses
 * from that same chain. A refused file is skipped and the walk goes on, while a missing override
 * folder ends it.
 */
#include "render/textures/TextureTools.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "engine/commands/CommandSystem.h"
#include "engine/core/RandomSystem.h"
#include "engine/core/Report.h"
#include "engine/files/FileSystem.h"
#include "render/GraphicsSystem.h"
#include "render/textures/RtxBuilder.h"
#include "render/textures/TextureCtx.h"
#include "render/textures/TextureRtx.h"
#include "render/textures/TgaImage.h"

namespace TextureTools {

namespace {

// What the tools write goes into the user's asset override folder, which only
// a user data folder gives; a command without one says so once and writes nothing.
class OverrideFolder {
public:
    explicit OverrideFolder(const char* command) : command_(command) {}
    bool usable()
    {
        // The answer is kept after the first call, so a walk over hundreds of files reports a
        // missing folder once. A command that finds nothing to write does not get here and stays
        // silent.
        if (!checked_) {
            checked_ = true;
            usable_ = gFileSystem && gFileSystem->hasOwnDirectory(kDirUserOverride);
            if (!usable_)
                reportError("%s: there is no user data folder to write into\n", command_);
        }
        return usable_;
    }

private:
    // Borrowed, not copied: the text must outlive this object, which the string literals passed in
    // this file do.
    const char* command_;
    bool checked_ = false;
    bool usable_ = false;
};

// A damaged source is named once; a missing one is skipped without a word.
void reportRefused(const String& name, const String& why)
{
    if (!why.empty())
        reportError("Couldn't read texture %s: %s\n", name.c_str(), why.c_str());
}

// True means the caller should pass the texture over. Note the sense: a usable size gives false,
// and nothing is reported for it.
bool reportNotPowerOfTwo(const String& name, int width, int height)
{
    if (TextureBase::isPowerOfTwo(width) && TextureBase::isPowerOfTwo(height))
        return false;
    reportError("Texture %s is %d x %d, not a power of two: it is used as it is\n", name.c_str(), width, height);
    return true;
}

// Every file of the extensions in the asset folder and below, in the order of the extensions.
Array<String> listAssets(std::initializer_list<const char*> extensions)
{
    Array<String> all;
    // An empty list also covers a missing file system: the build loops then do not run, which is
    // why their bodies use gFileSystem without a test.
    if (!gFileSystem)
        return all;
    for (const char* extension : extensions) {
        Array<String> found;
        gFileSystem->listFiles("", extension, found, kDirAssets, true, true, true);
        for (String& name : found) {
            FileSystem::normalizeSlashes(name);
            // Runs after normalizeSlashes because it looks for '/' alone. "/Textures/a.tga"
            // becomes "Textures/a.tga", a name relative to the asset folder.
            while (!name.empty() && name.front() == '/')
                name.erase(0, 1);
            all.push_back(name);
        }
    }
    return all;
}

String withExtension(const String& name, const char* extension)
{
    // setExtension edits the string it is given, so it works on a copy and the source name stays
    // usable.
    String target = name;
    FileSystem::setExtension(extension, target);
    return target;
}

// A TGA read and its chain built (red and blue exchanged); false when it cannot serve.
bool chainFromTga(const String& name, TgaImage& tga, TextureRtx& rtx)
{
    if (!readTgaImage(tga, name)) {
        reportRefused(name, tga.error);
        return false;
    }
    // setImage would refuse such a size too, but without a word; testing first gets the name and
    // size reported.
    if (reportNotPowerOfTwo(name, tga.getWidth(), tga.getHeight()))
        return false;
    // The exchange happens inside the TGA's own buffer, so afterwards tga holds RGB and must not
    // be passed through here again.
    return rtx.setImage(tga.pixels, tga.getWidth(), tga.getHeight(), tga.getBytesPerPixel(), true);
}

bool saveCtx(const TextureRtx& rtx, const String& target)
{
    TextureCtx ctx;
    if (ctx.save(rtx.getChain(), rtx.getWidth(), rtx.getHeight(), rtx.getBytesPerPixel(), rtx.getMipCount(), target,
                 kDirUserOverride)) {
        reportLine("Created compressed texture %s\n", target.c_str());
        return true;
    }
    reportError("Failed to compress/save texture %s\n", target.c_str());
    return false;
}

// Writes one grey pixel; at counts pixels, not bytes. The value is rounded to the nearest byte:
// 0.5 gives 127.5 + 0.5 = 128. Without clampHigh the caller must keep the value at or below 1, as
// converting a float beyond the byte's range is undefined.
void store(std::vector<uint8_t>& pixels, size_t at, float value, bool clampHigh)
{
    if (value < 0.0f)
        value = 0.0f;
    if (clampHigh && value > 1.0f)
        value = 1.0f;
    const auto byte = static_cast<uint8_t>(std::floor(value * 255.0f + 0.5f));
    pixels[at * 3] = pixels[at * 3 + 1] = pixels[at * 3 + 2] = byte;
}

// ---------------------------------------------------------------- command handlers

void convertTextureCommand(const Array<String>& args) { convertTexture(args[0], args[1].toInt(), args[2].toInt()); }

void convertTextureDirectoryCommand(const Array<String>& args)
{
    convertTextureDirectory(args[0], args[1], args[2].toInt(), args[3].toInt(), args[4].toInt());
}

void generateTexturesCommand(const Array<String>&) { generateTextures(); }
void buildRtxsCommand(const Array<String>&) { buildRtxs(); }
void buildCtxsCommand(const Array<String>&) { buildCtxs(); }
void buildTgasCommand(const Array<String>&) { buildTgas(); }
void compressTextureCommand(const Array<String>&) { compressTexture(); }
void uncompressTextureCommand(const Array<String>&) { uncompressTexture(); }

} // namespace

void registerCommands()
{
    if (!gCommandSystem)
        return;
    // The type string holds one letter for each argument named after it, and the handler reads
    // args by position. Handler, letters and names have to change together.
    gCommandSystem->registerCommand("convertTexture", &convertTextureCommand, "sii", "fileName newWidth newHeight",
                                    "Converts a texture", false, 0);
    gCommandSystem->registerCommand("convertTextureDirectory", &convertTextureDirectoryCommand, "ssiii",
                                    "directory textureName numTextures newWidth newHeight",
                                    "Converts a full texture directory", false, 0);
    gCommandSystem->registerCommand("generateTextures", &generateTexturesCommand, "", "",
                                    "Generates a bunch of general textures", false, 0);
    gCommandSystem->registerCommand("buildRtxs", &buildRtxsCommand, "", "", "Builds all of the rtx files", false, 0);
    gCommandSystem->registerCommand("buildCtxs", &buildCtxsCommand, "", "", "Builds all of the ctx files", false, 0);
    gCommandSystem->registerCommand("buildTgas", &buildTgasCommand, "", "", "Builds all of the tga files", false, 0);
    gCommandSystem->registerCommand("compressTexture", &compressTextureCommand, "", "", "", false, 0);
    gCommandSystem->registerCommand("uncompressTexture", &uncompressTextureCommand, "", "", "", false, 0);
}

void convertTexture(const String& fileName, int newWidth, int newHeight)
{
    // Owns the file's bytes. The source pixels and the image id below are read straight out of it,
    // so it has to live until the output is written.
    std::vector<char> data;
    if (!gFileSystem || !gFileSystem->readFile(fileName, data, kDirAssets))
        return;
    const auto* bytes = reinterpret_cast<const uint8_t*>(data.data());
    TgaHeader header;
    size_t offset = 0;
    String why;
    if (!header.read(bytes, data.size())) {
        reportError("Couldn't convert %s: %d bytes hold no TGA header\n", fileName.c_str(),
                    static_cast<int>(data.size()));
        return;
    }
    // The copy loop steps 3 bytes for each source pixel, so no other depth can pass.
    if (header.pixelDepth != 24) {
        reportError("Couldn't convert %s: its pixels are %d-bit, not 24-bit\n", fileName.c_str(), header.pixelDepth);
        return;
    }
    // The TGA header keeps width and height in 16 bits; a larger size would be cut off by the
    // casts further down.
    if (newWidth < 1 || newHeight < 1 || newWidth > 65535 || newHeight > 65535) {
        reportError("Couldn't convert %s: a size of %d x %d, where 1 to 65535 are allowed\n", fileName.c_str(),
                    newWidth, newHeight);
        return;
    }
    // Also fills in offset, where the pixels begin. The copy loop has no bounds test of its own
    // and depends on this check against the file's size.
    if (!checkTgaHeader(header, data.size(), offset, why)) {
        reportError("Couldn't convert %s: %s\n", fileName.c_str(), why.c_str());
        return;
    }
    const int oldWidth = header.width;
    const int oldHeight = header.height;
    // The canvas may grow or stay the same in either direction but not shrink. Both messages
    // appear when both sides are too small.
    if (oldWidth > newWidth || oldHeight > newHeight) {
        if (oldWidth > newWidth)
            reportLine("New width (%d) smaller than old width (%d) \n", newWidth, oldWidth);
        if (oldHeight > newHeight)
            reportLine("New height (%d) smaller than old height (%d) \n", newHeight, oldHeight);
        return;
    }
    // Asked after the checks of the input and before the canvas is allocated, so a missing folder
    // does not cost a large allocation.
    OverrideFolder folder("convertTexture");
    if (!folder.usable())
        return;

    // Up to 65535 x 65535 pixels of 4 bytes were typed: a canvas the memory may not hold.
    std::vector<uint8_t> canvas;
    try {
        // The factors are widened before multiplying, because the largest canvas takes
        // 17,179,344,900 bytes, far beyond an int. The zero fill matters too: it leaves everything
        // not painted over with alpha 0.
        canvas.assign(static_cast<size_t>(newWidth) * static_cast<size_t>(newHeight) * 4, 0);
    } catch (const std::bad_alloc&) {
        reportError("Couldn't convert %s: no memory for a %d x %d canvas\n", fileName.c_str(), newWidth, newHeight);
        return;
    }
    // Each half is rounded down by itself: 33 columns on a canvas of 64 start at 32 - 16 = 16,
    // leaving 15 on the right. As the old size is not larger than the new one, the offset is not
    // negative and the image fits without clipping.
    const int column = newWidth / 2 - oldWidth / 2;
    const int row = newHeight / 2 - oldHeight / 2;
    const uint8_t* source = bytes + offset;
    for (int y = 0; y < oldHeight; ++y) {
        uint8_t* out = canvas.data() + (static_cast<size_t>(row + y) * newWidth + column) * 4;
        for (int x = 0; x < oldWidth; ++x, source += 3, out += 4) {
            // A key-coloured pixel keeps the canvas's four zero bytes. The loop header still
            // advances both pointers on continue, so the columns stay in step.
            if (source[0] == 170 && source[1] == 170 && source[2] == 170)
                continue;
            // The channel order is left alone, since source and result are both TGA.
            out[0] = source[0];
            out[1] = source[1];
            out[2] = source[2];
            out[3] = 255;
        }
    }
    // Starts from the source header so that the fields not set here carry over, among them the
    // length of the image id.
    TgaHeader converted = header;
    converted.width = static_cast<uint16_t>(newWidth);
    converted.height = static_cast<uint16_t>(newHeight);
    converted.pixelDepth = 32;
    std::vector<uint8_t> head;
    converted.write(head);
    // The header still states the id's length, so these bytes must follow it, or a reader would
    // look for the pixels in the wrong place.
    head.insert(head.end(), bytes + TgaHeader::kSize, bytes + TgaHeader::kSize + header.imageIdLength);
    GenericFile* out = gFileSystem->openWrite(fileName, kDirUserOverride);
    if (!out)
        return;
    TextureBase::writeBytes(out, head.data(), head.size());
    TextureBase::writeBytes(out, canvas.data(), canvas.size());
    gFileSystem->close(out);
}

void convertTextureDirectory(const String& directory, const String& textureName, int count, int newWidth, int newHeight)
{
    // With directory "a", name "b" and count 2 this converts a/b/b000.tga and a/b/b001.tga. A file
    // that fails does not stop the others, and a count of zero or less does nothing.
    for (int i = 0; i < count; ++i)
        convertTexture(directory + "/" + textureName + "/" + textureName + String::format("%03d.tga", i), newWidth,
                       newHeight);
}

int buildCtxs()
{
    OverrideFolder folder("buildCtxs");
    int built = 0;
    // An rtx and a TGA of one name: the rtx, listed first, builds the ctx, and the TGA is then older than it.
    for (const String& name : listAssets({"rtx", "tga"})) {
        const String target = withExtension(name, "ctx");
        if (!gFileSystem->isFileNewer(name, target, kDirAssets))
            continue;
        // Without the folder no later file could be written either, so the walk ends instead of
        // moving on.
        if (!folder.usable())
            break;
        // Made anew for each file, so one texture's pixels are freed before the next is read.
        TextureRtx rtx;
        TgaImage tga;
        if (FileSystem::hasExtension(name, "rtx")) {
            if (!rtx.load(name)) {
                reportRefused(name, rtx.getError());
                continue;
            }
            // An rtx may load with any size from 1 to 65535, so it needs this test here; the TGA
            // branch has it inside chainFromTga.
            if (reportNotPowerOfTwo(name, rtx.getWidth(), rtx.getHeight()))
                continue;
        } else if (!chainFromTga(name, tga, rtx)) {
            continue;
        }
        if (saveCtx(rtx, target))
            ++built;
    }
    return built;
}

int buildRtxs()
{
    OverrideFolder folder("buildRtxs");
    int built = 0;
    for (const String& name : listAssets({"ctx", "tga"})) {
        String target = withExtension(name, "rtx");
        if (!gFileSystem->isFileNewer(name, target, kDirAssets))
            continue;
        if (!folder.usable())
            break;
        if (FileSystem::hasExtension(name, "tga")) {
            // convertFile is given the name without an extension, unlike save in the other branch,
            // which gets the full target.
            FileSystem::removeExtension(target);
            RtxBuilder builder;
            if (!builder.convertFile(target, kDirUserOverride)) {
                reportRefused(name, builder.getError());
                continue;
            }
        } else {
            TextureCtx ctx;
            if (!ctx.load(name)) {
                reportRefused(name, ctx.getError());
                continue;
            }
            if (reportNotPowerOfTwo(name, ctx.getWidth(), ctx.getHeight()))
                continue;
            // The top level; setImage without the exchange leaves it as it is.
            TextureRtx rtx;
            // The const_cast is sound only while the last argument is false: with true, setImage
            // would write into the ctx's pixels. The smaller levels are built afresh from the top
            // one, so those of the ctx are not used.
            if (!rtx.setImage(const_cast<uint8_t*>(ctx.getPixels()), ctx.getWidth(), ctx.getHeight(),
                              ctx.getBytesPerPixel(), false) ||
                !rtx.save(target, kDirUserOverride))
                continue;
        }
        reportLine("Created compressed texture %s\n", target.c_str());
        ++built;
    }
    return built;
}

int buildTgas()
{
    OverrideFolder folder("buildTgas");
    int built = 0;
    for (const String& name : listAssets({"ctx"})) {
        const String target = withExtension(name, "tga");
        // Tests for existence, not age: a TGA already there is kept even when the ctx is newer.
        if (gFileSystem->fileExists(target, kDirAssets))
            continue;
        if (!folder.usable())
            break;
        TextureCtx ctx;
        if (!ctx.load(name)) {
            reportRefused(name, ctx.getError());
            continue;
        }
        if (GraphicsSystem::writeTga(ctx.getPixels(), ctx.getWidth(), ctx.getHeight(), ctx.getBytesPerPixel(), target,
                                     kDirUserOverride)) {
            reportLine("Created tga texture %s\n", target.c_str());
            ++built;
        }
    }
    return built;
}

void compressTexture()
{
    TgaImage tga;
    TextureRtx rtx;
    // Goes ahead whatever the age of the target, so each run compresses again.
    if (!chainFromTga(kCompressSource, tga, rtx))
        return;
    OverrideFolder folder("compressTexture");
    if (!folder.usable())
        return;
    TextureCtx ctx;
    if (!ctx.save(rtx.getChain(), rtx.getWidth(), rtx.getHeight(), rtx.getBytesPerPixel(), rtx.getMipCount(),
                  kCompressTarget, kDirUserOverride))
        reportError("Failed to compress/save texture %s\n", kCompressTarget);
}

void uncompressTexture()
{
    TextureCtx ctx;
    if (!ctx.load(kUncompressSource)) {
        reportRefused(kUncompressSource, ctx.getError());
        return;
    }
    OverrideFolder folder("uncompressTexture");
    if (!folder.usable())
        return;
    // The target's "-test" name differs from the one buildTgas derives from this ctx, so the
    // result does not count there as its TGA.
    GraphicsSystem::writeTga(ctx.getPixels(), ctx.getWidth(), ctx.getHeight(), ctx.getBytesPerPixel(),
                             kUncompressTarget, kDirUserOverride);
}

void paintWhiteSwipe(std::vector<uint8_t>& pixels)
{
    // assign sets the size and clears old contents, so one vector can serve several painters in
    // turn.
    pixels.assign(64 * 64 * 3, 0);
    // A diagonal ramp, (r + c) / 126 - 0.3. It is negative up to r + c = 37, which store turns to
    // black, and reaches 0.7 in the last corner, so it needs no upper clamp.
    for (int r = 0; r < 64; ++r)
        for (int c = 0; c < 64; ++c)
            store(pixels, static_cast<size_t>(r) * 64 + c, (c / 63.0f) * 0.5f - 0.15f + (r / 63.0f) * 0.5f - 0.15f,
                  false);
}

void paintSwipeSquare(std::vector<uint8_t>& pixels)
{
    pixels.assign(64 * 64 * 3, 0);
    // Brightness depends on the row alone: row 0 is 0, row 21 is 21 / 63 * 255 = 85 and row 63 is
    // 255.
    for (int r = 0; r < 64; ++r)
        for (int c = 0; c < 64; ++c)
            store(pixels, static_cast<size_t>(r) * 64 + c, r / 63.0f, false);
}

void paintWhiteStar(std::vector<uint8_t>& pixels)
{
    pixels.assign(16 * 16 * 3, 0);
    // The centre is pixel (8, 8), with one more row and column before it than after.
    for (int i = -8; i < 8; ++i) {
        for (int j = -8; j < 8; ++j) {
            const float a = 1.0f - 0.1f * static_cast<float>(std::abs(i));
            const float b = 1.0f - 0.1f * static_cast<float>(std::abs(j));
            // The larger factor counts twice, which draws out arms along the axes. Four pixels
            // from the centre, an axis gives 1 * 1 * 0.6, byte 153, while the diagonal gives 0.6 *
            // 0.6 * 0.6 = 0.216, byte 55.
            store(pixels, static_cast<size_t>(i + 8) * 16 + (j + 8), std::max(a, b) * a * b, true);
        }
    }
}

void generateTextures()
{
    // Shared by all four images. The sizes handed to writeTga must match what each painter
    // allocates.
    std::vector<uint8_t> pixels;
    paintWhiteSwipe(pixels);
    GraphicsSystem::writeTga(pixels.data(), 64, 64, 3, "whiteSwipe.tga", kDirUser);
    paintSwipeSquare(pixels);
    GraphicsSystem::writeTga(pixels.data(), 64, 64, 3, "swipeSquare.tga", kDirUser);
    paintWhiteStar(pixels);
    GraphicsSystem::writeTga(pixels.data(), 16, 16, 3, "whiteStar.tga", kDirUser);

    pixels.assign(64 * 64 * 3, 0);
    // Each pixel draws its own grey from the upper half of the range, bytes 128 to 255.
    for (size_t i = 0; i < 64 * 64; ++i)
        store(pixels, i, RandomSystem::randomRange(0.5f, 1.0f, 0), false);
    GraphicsSystem::writeTga(pixels.data(), 64, 64, 3, "noise.tga", kDirUser);
}

} // namespace TextureTools
