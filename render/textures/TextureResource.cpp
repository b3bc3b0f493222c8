/*
 * Turns the bytes of a tga, rtx or ctx file into a texture resource and sends its pixels to GL.
 * registerProcessors hands the three loaders to the resource system, with createMissingTexture as
 * their fallback. A loader checks the file first and allocates its resource only once the checks
 * pass; a refusal is reported and answered with the missing texture, so the loaders do not return
 * null. Their pixels go up through upload straight from the file's buffer, except where a ctx has
 * to be decoded first.
 */
#include "render/textures/TextureResource.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/core/Report.h"
#include "engine/diag/MemorySystem.h"
#include "engine/resources/ResourceSystem.h"
#include "render/GraphicsSystem.h"
#include "render/shaders/defs/ShaderDefinition.h"
#include "render/textures/TextureCtx.h"
#include "render/textures/TextureRtx.h"
#include "render/textures/TgaImage.h"

namespace {

// Nothing reaches GL without a graphics service (the fuzz targets, a headless program).
int upload(const uint8_t* pixels, int width, int height, GLenum format, int levels)
{
    // -1 is also the initial glTexture, and the destructor takes it to mean that there is no GL
    // name to give back.
    return gGraphicsSystem ? gGraphicsSystem->uploadTexture(pixels, width, height, format, levels) : -1;
}

// count pixels of bytesPerPixel (3 or 4) as R, G, B, A; three bytes get alpha 255.
void copyRgba(const uint8_t* pixels, int count, int bytesPerPixel, std::vector<uint8_t>& out)
{
    out.resize(static_cast<size_t>(count) * 4);
    for (int i = 0; i < count; ++i) {
        const uint8_t* p = pixels + static_cast<size_t>(i) * bytesPerPixel;
        uint8_t* q = out.data() + static_cast<size_t>(i) * 4;
        q[0] = p[0];
        q[1] = p[1];
        q[2] = p[2];
        q[3] = bytesPerPixel == 4 ? p[3] : 255;
    }
}

// A damaged rtx or ctx: one line naming it, then the missing texture.
Resource* refuse(const String& name, const String& why)
{
    reportError("Invalid texture file %s: %s\n", name.c_str(), why.c_str());
    return TextureResource::createMissingTexture(name);
}

// Expects CtxLayout::format. DXT1 goes up as its RGBA variant, in which a three-colour block can
// hold fully transparent pixels.
GLenum compressedFormat(int format)
{
    switch (format) {
    case TextureCtx::kDxt1: return GL_COMPRESSED_RGBA_S3TC_DXT1_EXT;
    case TextureCtx::kDxt3: return GL_COMPRESSED_RGBA_S3TC_DXT3_EXT;
    default: return GL_COMPRESSED_RGBA_S3TC_DXT5_EXT;
    }
}

} // namespace

TextureResource::~TextureResource()
{
    if (glTexture != -1 && gGraphicsSystem)
        gGraphicsSystem->releaseTextureId(glTexture);
}

void TextureResource::registerProcessors()
{
    // Must run after the resource system exists: without one the call registers nothing and does
    // not try again.
    if (!gResourceSystem)
        return;
    gResourceSystem->registerFileProcessor("tga", &loadTgaTexture, &createMissingTexture, kMemoryGraphics, true,
                                           String(), true, nullptr);
    gResourceSystem->registerFileProcessor("rtx", &loadRtxTexture, &createMissingTexture, kMemoryGraphics, true, "tga",
                                           true, nullptr);
    gResourceSystem->registerFileProcessor("ctx", &loadCtxTexture, &createMissingTexture, kMemoryGraphics, true, "tga",
                                           true, nullptr);
}

Resource* TextureResource::loadTgaTexture(const String& name, void* data, uint32_t size, int kind)
{
    // Not const, unlike in the other two loaders: the red and blue swap below writes into this
    // buffer.
    auto* bytes = static_cast<uint8_t*>(data);
    TgaHeader header;
    // When the header cannot be read whole its fields mean nothing, so the field checks below also
    // test whole; such a file gets just the "Not enough pixel data" line.
    const bool whole = header.read(bytes, size);
    const bool depthKnown = header.pixelDepth == 24 || header.pixelDepth == 32;
    bool ok = whole;
    // The three kinds of refusal are all told before giving up.
    if (whole && header.imageType != 2) {
        reportError("Incorrect image type in file %s\n", name.c_str());
        ok = false;
    }
    if (whole && header.colorMapType != 0) {
        reportError("Incorrect color map type in file %s\n", name.c_str());
        ok = false;
    }
    if (whole && !depthKnown) {
        reportError("Incorrect pixel size in file %s\n", name.c_str());
        ok = false;
    }
    // In 64 bits: 16-bit sizes make at most 65535 x 65535 x 4 bytes.
    const uint64_t needed = TgaHeader::kSize + uint64_t{header.imageIdLength} +
                            uint64_t{header.width} * header.height * (header.pixelDepth / 8);
    // The byte count is compared only for a depth of 24 or 32, since another depth has been
    // reported already. A 64 x 64 image of 32 bits needs 16384 bytes after the header and the id
    // field; surplus bytes pass this test.
    if (!whole || (depthKnown && needed > size)) {
        reportError("Not enough pixel data in file %s\n", name.c_str());
        ok = false;
    }
    // checkTgaHeader sets this to where the pixels begin. It runs only when the checks above have
    // passed, so a file they refused is not reported a second time here.
    size_t offset = 0;
    String why;
    if (ok && !checkTgaHeader(header, size, offset, why)) {
        // Nothing to draw: an image of no pixels.
        reportError("Incorrect image size in file %s\n", name.c_str());
        ok = false;
    }
    if (!ok)
        return createMissingTexture(name);

    auto* texture = new TextureResource;
    TextureDescription& d = texture->description;
    d.idLength = header.imageIdLength;
    d.colorMapType = header.colorMapType;
    d.imageType = header.imageType;
    d.colorMapOrigin = header.colorMapOrigin;
    d.colorMapLength = header.colorMapLength;
    d.colorMapDepth = header.colorMapEntrySize;
    d.xOrigin = header.xOrigin;
    d.yOrigin = header.yOrigin;
    d.width = header.width;
    d.height = header.height;
    d.bitsPerPixel = header.pixelDepth;
    d.imageDescriptor = header.imageDescriptor;
    if (kind == kShaderKindInterfaceTga)
        texture->setData(data, size);

    // B, G, R(, A) to R, G, B(, A) in the buffer itself; the rows go up in file order.
    const int bpp = header.pixelDepth / 8;
    uint8_t* pixels = bytes + offset;
    // Widened before multiplying: 65535 x 65535 is 4294836225, more than an int holds.
    const size_t count = size_t{header.width} * header.height;
    // Bytes 0 and 2 of a pixel change places; green and alpha stay. The swap undoes itself, so it
    // must run exactly once on a buffer.
    for (size_t i = 0; i < count; ++i)
        std::swap(pixels[i * bpp], pixels[i * bpp + 2]);
    texture->glTexture = upload(pixels, header.width, header.height, bpp == 4 ? GL_RGBA : GL_RGB, 1);
    return texture;
}

Resource* TextureResource::loadRtxTexture(const String& name, void* data, uint32_t size, int)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    RtxLayout layout;
    String why;
    // Success means that the file holds exactly the header and the chain, so the pointer walk
    // below and the upload stay inside the buffer.
    if (!TextureRtx::readLayout(bytes, size, layout, why))
        return refuse(name, why);

    auto* texture = new TextureResource;
    // Nothing is lost in the narrowing: readLayout accepts sizes of at most 65535.
    texture->description.width = static_cast<uint16_t>(layout.width);
    texture->description.height = static_cast<uint16_t>(layout.height);
    texture->description.bitsPerPixel = layout.bytesPerPixel == 4 ? 32 : 24;
    const uint8_t* chain = bytes + RtxLayout::kHeaderSize;
    if (layout.width == layout.height) {
        // The levels of size 4, 2 and 1, where the chain reaches them.
        const uint8_t* level = chain;
        // An 8 x 8 texture of four levels has sizes 8, 4, 2 and 1, so k = 1 fills mip4, k = 2 mip2
        // and k = 3 mip1. With two levels only mip4 is filled and the other two getters return
        // null.
        for (int k = 0; k < layout.mipCount; ++k) {
            const int s = std::max(layout.width >> k, 1);
            std::vector<uint8_t>* small = s == 4   ? &texture->mip4
                                          : s == 2 ? &texture->mip2
                                          : s == 1 ? &texture->mip1
                                                   : nullptr;
            if (small)
                copyRgba(level, s * s, layout.bytesPerPixel, *small);
            // Advances past a level whether or not it was copied, since the levels lie back to
            // back.
            level += static_cast<size_t>(s) * s * layout.bytesPerPixel;
        }
    }
    texture->glTexture =
        upload(chain, layout.width, layout.height, layout.bytesPerPixel == 4 ? GL_RGBA : GL_RGB, layout.mipCount);
    return texture;
}

Resource* TextureResource::loadCtxTexture(const String& name, void* data, uint32_t size, int)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    CtxLayout layout;
    String why;
    // An unknown FourCC is read as DXT5. The fixed choice keeps the result independent of files
    // loaded earlier.
    if (!TextureCtx::readLayout(bytes, size, TextureCtx::kDxt5, layout, why))
        return refuse(name, why);

    auto* texture = new TextureResource;
    texture->description.width = static_cast<uint16_t>(layout.width);
    texture->description.height = static_cast<uint16_t>(layout.height);
    // 32 even for a DXT1 file whose decoded pixels have three bytes, so this field does not tell
    // the upload format.
    texture->description.bitsPerPixel = 32;
    if (layout.width == layout.height) {
        // The plain small levels after the blocks: as many of 1 x 1, 2 x 2, 4 x 4 as the chain has levels.
        const uint8_t* tail = bytes + layout.tailOffset;
        // The tail is stored with the header's bytes per pixel, which can be 3 while DXT3 and DXT5
        // decode to 4. Using layout.bytesPerPixel here would misread such a tail.
        const int bpp = layout.fileBytesPerPixel;
        // The tail runs from the largest level to the smallest, so the order of these steps
        // matters. With 4 bytes per pixel and three levels, mip4 is read at 0, mip2 at 64 and mip1
        // at 80.
        if (layout.mipCount >= 3) {
            copyRgba(tail, 16, bpp, texture->mip4);
            tail += 16 * bpp;
        }
        if (layout.mipCount >= 2) {
            copyRgba(tail, 4, bpp, texture->mip2);
            tail += 4 * bpp;
        }
        copyRgba(tail, 1, bpp, texture->mip1);
    }
    // The small levels are in place by now, so a program without graphics still gets them but
    // skips the decoding.
    if (!gGraphicsSystem)
        return texture;
    if (gGraphicsSystem->canUploadCompressed()) {
        // The blocks of the whole chain follow the header directly and go up as they are; the
        // plain tail behind them is not part of the upload.
        texture->glTexture = upload(bytes + CtxLayout::kHeaderSize, layout.width, layout.height,
                                    compressedFormat(layout.format), layout.mipCount);
        return texture;
    }
    // A context without compressed uploads takes the decoded levels.
    std::vector<uint8_t> decoded;
    // Decoding multiplies the size: a DXT5 block of 16 bytes becomes 16 pixels of 4 bytes, 64 in
    // all. A large file may therefore fit in memory while its decoded levels do not.
    try {
        decoded.resize(layout.decodedSize);
    } catch (const std::bad_alloc&) {
        // refuse builds a resource of its own, so this one has to be deleted first or it would
        // leak.
        delete texture;
        return refuse(name, "no memory for its decoded levels");
    }
    TextureCtx::decompress(bytes, layout, decoded.data());
    // Here the decoded pixel size counts, not the file's: DXT1 with 3 bytes per pixel goes up as
    // RGB.
    texture->glTexture = upload(decoded.data(), layout.width, layout.height,
                                layout.bytesPerPixel == 4 ? GL_RGBA : GL_RGB, layout.mipCount);
    return texture;
}

Resource* TextureResource::createMissingTexture(const String&)
{
    constexpr int kSize = 16;
    auto* texture = new TextureResource;
    texture->description.imageType = 2;
    texture->description.width = kSize;
    texture->description.height = kSize;
    texture->description.bitsPerPixel = 24;
    // Counted with the graphics memory while it lives.
    constexpr size_t kBytes = static_cast<size_t>(kSize) * kSize * 3;
    auto* pixels = static_cast<uint8_t*>(MemorySystem::allocate(kBytes, kMemoryGraphics));
    // Without memory the resource still describes a 16 x 16 texture, but glTexture stays -1.
    if (!pixels)
        return texture;
    std::memset(pixels, 255, kBytes);
    for (int r = 0; r < kSize; ++r) {
        for (int c = 0; c < kSize; ++c) {
            // Keeps the two diagonals. Row 0 has a single red pixel, in column 0, because 16 - 0
            // lies outside; row 1 has columns 1 and 15, and in row 8 the strokes meet in column 8.
            if (c != r && c != kSize - r)
                continue;
            uint8_t* p = &pixels[(static_cast<size_t>(r) * kSize + c) * 3];
            // Clearing green and blue is enough for red, as memset has left the first byte at 255.
            p[1] = 0;
            p[2] = 0;
        }
    }
    texture->glTexture = upload(pixels, kSize, kSize, GL_RGB, 1);
    // The upload is done with the pixels by now; the resource keeps only the GL name.
    MemorySystem::free(pixels);
    return texture;
}
