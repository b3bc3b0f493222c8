// The graphics service's part of the textures: uploads, our own GL names,
// binding, anisotropic filtering and the memory report.
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/core/Report.h"
#include "engine/files/FileSystem.h"
#include "engine/resources/ResourceSystem.h"
#include "render/GraphicsSystem.h"
#include "render/textures/TextureResource.h"

namespace {

bool isCompressed(GLenum format)
{
    // A format missing from this list is uploaded as plain pixels, so a new compressed one has to
    // be added here and given its block size in levelBytes.
    return format == GL_COMPRESSED_RGBA_S3TC_DXT1_EXT || format == GL_COMPRESSED_RGBA_S3TC_DXT3_EXT ||
           format == GL_COMPRESSED_RGBA_S3TC_DXT5_EXT || format == GL_COMPRESSED_RGB_S3TC_DXT1_EXT;
}

// The bytes of one level as the files lay them out: whole 4 x 4 blocks, or plain pixels.
size_t levelBytes(GLenum format, int w, int h)
{
    if (isCompressed(format)) {
        const bool dxt1 = format == GL_COMPRESSED_RGBA_S3TC_DXT1_EXT || format == GL_COMPRESSED_RGB_S3TC_DXT1_EXT;
        // Sides round up to whole blocks: a 2 x 2 level still takes one block, and 10 x 6 takes 3
        // * 2 = 6 blocks, 48 bytes as DXT1 or 96 otherwise.
        return static_cast<size_t>((w + 3) / 4) * static_cast<size_t>((h + 3) / 4) * (dxt1 ? 8 : 16);
    }
    return static_cast<size_t>(w) * static_cast<size_t>(h) * (format == GL_RGBA ? 4 : 3);
}

// The texture extensions, each as the usage report counts it.
struct TextureKind {
    const char* extension;
    // The file carries smaller levels, which reportUsage adds as about a third more.
    bool levels;
    bool compressed;
};
constexpr TextureKind kTextureKinds[] = {{"ctx", true, true}, {"rtx", true, false}, {"tga", false, false}};

// Null for a name that is no texture, which is how the walks below pass over other resources. The
// result points into the constant table and is not owned.
const TextureKind* textureKindOf(const String& name)
{
    for (const TextureKind& kind : kTextureKinds)
        if (FileSystem::hasExtension(name, kind.extension))
            return &kind;
    return nullptr;
}

} // namespace

// Expects the levels back to back in pixels, largest first. No length is passed, so the buffer
// must hold the sum of levelBytes over all levels. The returned name belongs to the caller, to be
// given back through releaseTextureId.
int GraphicsSystem::uploadTexture(const uint8_t* pixels, int textureWidth, int textureHeight, GLenum format, int levels)
{
    // Held until the end of the upload. allocTextureId acquires it again inside, so acquires nest
    // and each needs its own release.
    acquireContext(false);
    if (!displayCreated_)
        texturesWithoutDisplay_ = true;
    const int name = allocTextureId();
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(name));
    // Rows of 3-byte pixels are not padded to 4 bytes in the files: with GL's
    // default alignment the small levels would be read skewed and past their end.
    GLint alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const bool compressed = isCompressed(format);
    const auto compressedUpload = reinterpret_cast<PFNGLCOMPRESSEDTEXIMAGE2DPROC>(compressedTexImage2D);
    const uint8_t* level = pixels;
    for (int i = 0; i < levels; ++i) {
        // Each side halves down to 1 by itself: 8 x 2 is followed by 4 x 1, 2 x 1 and 1 x 1.
        const int w = std::max(textureWidth >> i, 1);
        const int h = std::max(textureHeight >> i, 1);
        const size_t bytes = levelBytes(format, w, h);
        if (!compressed)
            glTexImage2D(GL_TEXTURE_2D, i, GL_RGBA8, w, h, 0, format, GL_UNSIGNED_BYTE, level);
        else if (compressedUpload)
            compressedUpload(GL_TEXTURE_2D, i, format, w, h, 0, static_cast<GLsizei>(bytes), level);
        // Moves on by the size in the file; a wrong size here would shift all later levels.
        level += bytes;
    }
    // The alignment is state of the whole context, not of this texture, so other uploads would
    // otherwise inherit it.
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    // A chain that stops short of 1 x 1 is complete with the levels it has.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, std::max(levels - 1, 0));

    // Quality 0 ignores the smaller levels, 1 picks the nearest level and anything else blends
    // two. An unset variable counts as 1.
    const int quality = filteringQuality.isValid() ? filteringQuality.getInt() : 1;
    GLenum minification = GL_LINEAR_MIPMAP_LINEAR;
    if (levels <= 1 || quality == 0)
        minification = GL_LINEAR;
    else if (quality == 1)
        minification = GL_LINEAR_MIPMAP_NEAREST;
    stateCache.setTextureFilter(minification, GL_LINEAR);
    if (anisotropySupported && r_anisotropic.isValid() && r_anisotropic.getBool())
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, anisotropy);
    stateCache.setTextureWrap(GL_REPEAT, GL_REPEAT);
    // GL texture parameters go to the bound texture, so the settings above must come before this
    // unbinding.
    glBindTexture(GL_TEXTURE_2D, 0);
    releaseContext();
    return name;
}

// Hands out names without glGenTextures, freed ones first. A name generated elsewhere would be
// unknown to the counter and could be given out a second time. The held context also guards the
// list and the counter.
int GraphicsSystem::allocTextureId()
{
    acquireContext(false);
    int name;
    if (!freeTextureIds.empty()) {
        name = freeTextureIds.front();
        freeTextureIds.pop_front();
    } else {
        name = nextTextureId++;
    }
    releaseContext();
    return name;
}

void GraphicsSystem::releaseTextureId(int name)
{
    acquireContext(false);
    const auto texture = static_cast<GLuint>(name);
    glDeleteTextures(1, &texture);
    // Listed after the deletion, so a reused name starts without its old image. Releasing a name
    // twice would list it twice, and two textures would then share it.
    freeTextureIds.push_front(name);
    releaseContext();
}

void GraphicsSystem::bindTexture(const ResourceHandle& handle)
{
    TextureResource* texture = nullptr;
    if (handle.isValid() && gResourceSystem)
        texture = dynamic_cast<TextureResource*>(gResourceSystem->get(handle));
    // An invalid handle or a resource of another type binds -1, the same value that marks a
    // texture without a GL name.
    getGL().bindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture ? texture->glTexture : -1));
    // The stamp is set only while the usage report is on; reportUsage compares it with the current
    // frame.
    if (texture && r_textureUsage.isValid() && r_textureUsage.getBool())
        texture->lastUsedFrame = frameNumber;
}

float GraphicsSystem::anisotropyFor(float most, float value)
{
    // Blends from 1 (off) at value 0 to the driver's maximum at 1: with a maximum of 16, 0.5 gives
    // 1 + 0.5 * 15 = 8.5.
    const float a = 1.0f + value * (most - 1.0f);
    // Written as a negation so that a NaN, which fails every comparison, also ends up as 1.
    if (!(a >= 1.0f))
        return 1.0f;
    return a > most ? most : a;
}

void GraphicsSystem::setupAnisotropy()
{
    anisotropySupported = hasExtension("GL_EXT_texture_filter_anisotropic", false);
    maxAnisotropy = 0.0f;
    anisotropy = 0.0f;
    if (!anisotropySupported)
        return;
    // Stays 1 if the query fails, which amounts to no anisotropy.
    GLfloat most = 1.0f;
    glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &most);
    maxAnisotropy = most;
    anisotropy = anisotropyFor(maxAnisotropy, r_anisotropicValue.isValid() ? r_anisotropicValue.getFloat() : 0.0f);
}

void GraphicsSystem::applyAnisotropy()
{
    if (!anisotropySupported)
        return;
    // Updated before the resource system is tested, so later uploads get the new value even when
    // there is nothing to walk.
    anisotropy = anisotropyFor(maxAnisotropy, r_anisotropicValue.isValid() ? r_anisotropicValue.getFloat() : 0.0f);
    // Switching off writes 1 to each texture, as GL would otherwise keep the earlier setting with
    // it.
    const float value = r_anisotropic.isValid() && r_anisotropic.getBool() ? anisotropy : 1.0f;
    if (!gResourceSystem)
        return;
    // Held through the walk: a texture the loader unloads meanwhile waits in
    // its destructor (releaseTextureId) until this is done with it.
    acquireContext(false);
    const int slots = gResourceSystem->getNumSlots();
    for (int i = 0; i < slots; ++i) {
        ResourceData data;
        if (!gResourceSystem->getSlotData(i, data) || !data.loaded || !textureKindOf(data.name))
            continue;
        const auto* texture = dynamic_cast<const TextureResource*>(data.resource);
        if (!texture || texture->glTexture == -1)
            continue;
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture->glTexture));
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, value);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    releaseContext();
}

void GraphicsSystem::reportUsage()
{
    if (r_textureUsage.isValid() && r_textureUsage.getBool() && gResourceSystem) {
        const bool compressedFiles = useCompressedTextures();
        uint64_t total = 0;
        uint64_t thisFrame = 0;
        // As in applyAnisotropy: no texture goes while it is counted.
        acquireContext(false);
        const int slots = gResourceSystem->getNumSlots();
        for (int i = 0; i < slots; ++i) {
            ResourceData data;
            if (!gResourceSystem->getSlotData(i, data) || !data.loaded)
                continue;
            const TextureKind* kind = textureKindOf(data.name);
            const auto* texture = kind ? dynamic_cast<const TextureResource*>(data.resource) : nullptr;
            if (!texture)
                continue;
            const bool wide = texture->description.bitsPerPixel == 32;
            // Widened first, so the product is computed in 64 bits.
            uint64_t bytes = uint64_t{texture->description.width} * texture->description.height * (wide ? 4 : 3);
            // 1.33 stands for the sum 1 + 1/4 + 1/16 and so on, which approaches 4/3.
            if (kind->levels)
                bytes = static_cast<uint64_t>(static_cast<double>(bytes) * 1.33);
            // Brings plain pixels down to block size: 4 bytes / 4 is one byte a pixel, 3 bytes / 6
            // is half a byte. A 256 x 256 ctx of 32 bits counts 262144, then 348651 with its
            // levels, then 87162.
            if (kind->compressed && compressedFiles)
                bytes /= wide ? 4 : 6;
            total += bytes;
            if (texture->lastUsedFrame == frameNumber)
                thisFrame += bytes;
        }
        releaseContext();
        reportLine("Texture usage: %.1fMB in memory, %.1fMB this frame\n", static_cast<double>(total) / 1048576.0,
                   static_cast<double>(thisFrame) / 1048576.0);
    }
    if (r_trisRendered.isValid() && r_trisRendered.getBool())
        reportLine("Tris: %d - tri passes: %d\n", trianglesDrawn, trianglePasses);
}
