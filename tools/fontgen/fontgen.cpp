// fontgen ASSETS: writes the sample fonts (tools/fontgen/StrokeFont.cpp) for
// the GameSystem entry's font names: "Fonts/<name>.fnt" and its atlas
// "Textures/Fonts/<name>.tga", bottom row first; tools/texbuild then writes
// the atlas's rtx and ctx chains.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "render/textures/TgaImage.h"
#include "tools/fontgen/StrokeFont.h"

namespace {

struct SampleFont {
    const char* name;
    // The line's height on the 640 x 480 screen.
    int height;
};

// Each built-in font draws with the next larger one's glyphs under r_higherResFonts.
const SampleFont kFonts[] = {
    {"small", 11}, {"default", 13}, {"large", 17}, {"huge", 24}, {"critical", 20}, {"xp", 15}, {"item", 13},
};

bool writeFile(const std::filesystem::path& path, const void* data, size_t size)
{
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: fontgen ASSET_FOLDER\n");
        return 2;
    }
    const std::filesystem::path assets = argv[1];
    constexpr int kSize = FontAtlas::kSize;
    for (const SampleFont& font : kFonts) {
        FontAtlas atlas;
        if (!makeStrokeFont(font.height, atlas)) {
            std::fprintf(stderr, "fontgen: the glyphs of %s do not fit the atlas\n", font.name);
            return 1;
        }
        std::vector<uint8_t> bottomUp(atlas.pixels.size());
        const size_t row = static_cast<size_t>(kSize) * 4;
        for (int y = 0; y < kSize; ++y)
            std::copy_n(atlas.pixels.data() + static_cast<size_t>(kSize - 1 - y) * row, row,
                        bottomUp.data() + static_cast<size_t>(y) * row);
        std::vector<uint8_t> tga;
        encodeTga(bottomUp.data(), kSize, kSize, 4, tga);
        const std::string name = font.name;
        if (!writeFile(assets / "Textures/Fonts" / (name + ".tga"), tga.data(), tga.size()) ||
            !writeFile(assets / "Fonts" / (name + ".fnt"), atlas.fnt.data(), atlas.fnt.size())) {
            std::fprintf(stderr, "fontgen: could not write %s\n", font.name);
            return 1;
        }
    }
    std::printf("fontgen: %d fonts\n", static_cast<int>(sizeof kFonts / sizeof kFonts[0]));
    return 0;
}
