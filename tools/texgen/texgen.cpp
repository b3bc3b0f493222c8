// texgen ASSETS: writes the sample textures (tools/texgen/SampleTextures.cpp)
// into the asset folder as TGA files, bottom row first; tools/texbuild then
// writes their rtx and ctx chains.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "render/textures/TgaImage.h"
#include "tools/texgen/SampleTextures.h"

namespace {

bool write(const std::filesystem::path& path, const SampleTexture& texture)
{
    Canvas canvas(texture.width, texture.height, texture.channels);
    texture.paint(canvas);
    // The files' rows go up from the bottom of the picture.
    const size_t row = static_cast<size_t>(texture.width) * texture.channels;
    std::vector<uint8_t> bottomUp(canvas.pixels.size());
    for (int y = 0; y < texture.height; ++y)
        std::copy_n(canvas.pixels.data() + static_cast<size_t>(texture.height - 1 - y) * row, row,
                    bottomUp.data() + static_cast<size_t>(y) * row);
    std::vector<uint8_t> file;
    encodeTga(bottomUp.data(), texture.width, texture.height, texture.channels, file);
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: texgen ASSET_FOLDER\n");
        return 2;
    }
    const std::filesystem::path assets = argv[1];
    int written = 0;
    for (const SampleTexture& texture : sampleTextures()) {
        if (!write(assets / texture.name, texture)) {
            std::fprintf(stderr, "texgen: could not write %s\n", texture.name);
            return 1;
        }
        ++written;
    }
    std::printf("texgen: %d textures\n", written);
    return 0;
}
