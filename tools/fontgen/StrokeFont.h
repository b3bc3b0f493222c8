// The sample fonts' glyphs: printable ASCII drawn as line segments on a
// small grid (our own design), rasterised with coverage into the alpha of
// white ink on a 256 x 256 atlas, with the "fnt" text that maps the bytes
// 32 to 126 onto their rectangles.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct FontAtlas {
    static constexpr int kSize = 256;
    // R, G, B, A, rows top-down.
    std::vector<uint8_t> pixels;
    // The fnt file's text.
    std::string fnt;
};

// A font whose lines are height pixels high; false when its glyphs do not fit the atlas.
bool makeStrokeFont(int height, FontAtlas& out);
