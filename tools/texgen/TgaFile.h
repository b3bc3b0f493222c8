// A picture painted top row first, written as a TGA file whose rows go up
// from the bottom, its folders made; for the generators of sample images.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

#include "render/textures/TgaImage.h"

inline bool writeTopDownTga(const std::filesystem::path& path, const std::vector<uint8_t>& pixels, int width,
                            int height, int channels)
{
    const size_t row = static_cast<size_t>(width) * channels;
    std::vector<uint8_t> bottomUp(pixels.size());
    for (int y = 0; y < height; ++y)
        std::copy_n(pixels.data() + static_cast<size_t>(height - 1 - y) * row, row,
                    bottomUp.data() + static_cast<size_t>(y) * row);
    std::vector<uint8_t> file;
    encodeTga(bottomUp.data(), width, height, channels, file);
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    return static_cast<bool>(out);
}
