// The benchmarks' font on the real context: "Fonts/bench.fnt", printable
// ASCII in a 16 x 6 grid of 8 x 12 cells over a white 128 x 128 texture, and
// the shader service its glyph shader needs.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "bench/render/gl/GLBench.h"
#include "render/shaders/defs/ShaderSystem.h"
#include "render/textures/TgaImage.h"

// The shader service goes after the resources its shaders are.
struct ShaderService {
    ShaderService() { ShaderSystem::create(); }
    ~ShaderService() { ShaderSystem::destroy(); }
};

// Printable ASCII in a 16 x 6 grid of 8 x 12 cells over a white 128 x 128 texture.
inline void writeBenchFont(const GLBenchSetup& setup)
{
    std::ostringstream text;
    text << "size 12\ncharIndexes\n{\n";
    for (int c = 0; c < 256; ++c)
        text << (c >= 32 && c < 127 ? c : -1) << (c % 16 == 15 ? "\n" : " ");
    text << "}\ncharData\n{\n";
    for (int c = 0; c < 256; ++c) {
        if (c >= 32 && c < 127) {
            const int cell = c - 32;
            const float left = static_cast<float>(cell % 16) * 8.0f / 128.0f;
            const float top = static_cast<float>(cell / 16) * 12.0f / 128.0f;
            text << left << " " << top << " " << left + 7.0f / 128.0f << " " << top + 12.0f / 128.0f << " 7 12\n";
        } else {
            text << "0 0 0 0 0 " << (c == 0 ? 12 : 0) << "\n";
        }
    }
    text << "}\n";
    setup.root.write("app/Assets/Fonts/bench.fnt", text.str());
    const std::vector<uint8_t> white(128 * 128 * 4, 255);
    std::vector<uint8_t> tga;
    encodeTga(white.data(), 128, 128, 4, tga);
    setup.root.write("app/Assets/Textures/Fonts/bench.tga", std::string(tga.begin(), tga.end()));
}
