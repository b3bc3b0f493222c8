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

    // The whole file a texture reader takes, through the file system's asset
    // folders (overrides and archives) when one is installed, else as a plain
    // path. False when it is missing or cannot be read whole.
    [[nodiscard]] static bool readTextureFile(const String& fileName, std::vector<char>& data);

    // Bytes of any length to a file opened for writing, in pieces an int can count.
    static void writeBytes(GenericFile* file, const void* data, size_t size);

    // Sizes the texture tools take: powers of two (the down-sampling filter
    // masks positions with size - 1).
    static bool isPowerOfTwo(int value) { return value > 0 && (value & (value - 1)) == 0; }
    // floor(log2(max(width, height))) + 1: the levels of a chain down to 1 x 1.
    static int fullMipCount(int width, int height);
};
