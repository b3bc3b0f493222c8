// Every texture the renderer draws: a resource built on the loader thread
// from a TGA, rtx or ctx file by that extension's processor, uploaded into a
// GL texture at once (GraphicsSystem::uploadTexture) and afterwards drawn
// through its GL name. A file that is missing or refused gives the missing
// texture instead. The loaders' checks depend on the file's bytes alone;
// without a graphics service nothing is uploaded and glTexture stays -1.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/resources/Resource.h"

// TGA-shaped: the TGA loader copies the file's header; the rtx and ctx
// loaders fill the size and the bits per pixel.
struct TextureDescription {
    uint8_t idLength = 0;
    uint8_t colorMapType = 0;
    uint8_t imageType = 0;
    uint16_t colorMapOrigin = 0;
    uint16_t colorMapLength = 0;
    uint8_t colorMapDepth = 0;
    uint16_t xOrigin = 0;
    uint16_t yOrigin = 0;
    // Unsigned: a width of 32768 or more is a size, not a negative number.
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t bitsPerPixel = 0; // 24 or 32
    uint8_t imageDescriptor = 0;
};

class TextureResource : public Resource {
public:
    TextureResource() = default;
    // Gives the GL name back to the graphics service, when both exist.
    ~TextureResource() override;

    // The processors' create functions: the whole file in data (the loader's
    // buffer, which the TGA loader converts in place). The TGA loader keeps the
    // buffer for kind InterfaceTga (the cursors, whose pixels the platform reads).
    static Resource* loadTgaTexture(const String& name, void* data, uint32_t size, int kind);
    static Resource* loadRtxTexture(const String& name, void* data, uint32_t size, int kind);
    static Resource* loadCtxTexture(const String& name, void* data, uint32_t size, int kind);
    // The processors' fallback: 16 x 16, white with a red cross.
    static Resource* createMissingTexture(const String& name);
    // The "tga", "rtx" and "ctx" processors; rtx and ctx fall back on the TGA of the same name.
    static void registerProcessors();

    int getWidth() const { return description.width; }
    int getHeight() const { return description.height; }
    // RGBA copies of the 4 x 4, 2 x 2 and 1 x 1 levels of a square rtx or
    // ctx texture that has them; null otherwise.
    const uint8_t* getMip4() const { return mip4.empty() ? nullptr : mip4.data(); }
    const uint8_t* getMip2() const { return mip2.empty() ? nullptr : mip2.data(); }
    const uint8_t* getMip1() const { return mip1.empty() ? nullptr : mip1.data(); }

    TextureDescription description;
    int glTexture = -1;
    // The frame it was last bound in while r_textureUsage is on.
    int lastUsedFrame = -1;
    std::vector<uint8_t> mip4;
    std::vector<uint8_t> mip2;
    std::vector<uint8_t> mip1;
};
