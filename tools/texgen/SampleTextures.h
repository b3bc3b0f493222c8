// The sample textures: one row per image, each drawn by its painter from
// noise, shapes and gradients (nothing is taken from elsewhere). Sizes are
// powers of two, so the rtx and ctx builders take every one of them.
//
// To add an image: write a painter (it sets every pixel of the canvas, top
// row first), add its row to the table in SampleTextures.cpp and the file's
// name to the texgen list in content/CMakeLists.txt.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct Canvas {
    Canvas(int w, int h, int c) : width(w), height(h), channels(c), pixels(static_cast<size_t>(w) * h * c, 0) {}

    // R, G, B(, A) of the pixel at (x, y), y counted from the top.
    void set(int x, int y, int r, int g, int b, int a = 255);

    int width;
    int height;
    int channels; // 3 or 4
    std::vector<uint8_t> pixels;
};

using Painter = void (*)(Canvas&);

struct SampleTexture {
    const char* name; // below the asset folder
    int width;
    int height;
    int channels;
    Painter paint;
};

const std::vector<SampleTexture>& sampleTextures();
