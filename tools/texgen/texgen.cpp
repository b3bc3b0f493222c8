// texgen ASSETS: writes the sample textures (tools/texgen/SampleTextures.cpp)
// into the asset folder as TGA files, bottom row first; tools/texbuild then
// writes their rtx and ctx chains.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/texgen/SampleTextures.h"
#include "tools/texgen/TgaFile.h"

namespace {

bool write(const std::filesystem::path& path, const SampleTexture& texture)
{
    Canvas canvas(texture.width, texture.height, texture.channels);
    texture.paint(canvas);
    return writeTopDownTga(path, canvas.pixels, texture.width, texture.height, texture.channels);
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
