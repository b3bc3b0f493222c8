// The base of the texture codecs (ctx, rtx): what they share is only that
// each owns its buffers and is deleted through its base.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/String.h"

class GenericFile;

class TextureBase {
public:
    TextureBase() = default;
    virtual ~TextureBase();
    TextureBase(const TextureBase&) = delete;
    TextureBase& operator=(const TextureBase&) = delete;

    // The whole file a texture reader takes, the extension added when the name
    // lacks it, through the file system's asset folders (overrides and archives)
    // when one is installed, else as a plain path. False when it is missing or
    // cannot be read whole.
    [[nodiscard]] static bool readTextureFile(const String& fileName, const char* extension, std::vector<char>& data);

    // The files' little-endian words.
    static uint32_t read32(const uint8_t* p)
    {
        return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
               (static_cast<uint32_t>(p[3]) << 24);
    }
    static void put32(std::vector<uint8_t>& out, uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
    static void put16(std::vector<uint8_t>& out, uint16_t value)
    {
        out.push_back(static_cast<uint8_t>(value & 0xFF));
        out.push_back(static_cast<uint8_t>(value >> 8));
    }

    // Bytes of any length to a file opened for writing, in pieces an int can count.
    static void writeBytes(GenericFile* file, const void* data, size_t size);

    // Sizes the texture tools take: powers of two (the down-sampling filter
    // masks positions with size - 1).
    static bool isPowerOfTwo(int value) { return value > 0 && (value & (value - 1)) == 0; }
    // floor(log2(max(width, height))) + 1: the levels of a chain down to 1 x 1.
    static int fullMipCount(int width, int height);
    // A header's bytes per pixel (3 or 4) and level count (1 to the full chain
    // of width x height); false with the reason otherwise.
    static bool checkPixelsAndLevels(uint32_t bytesPerPixel, uint32_t mipCount, int width, int height, String& error);
};
