// uigen ASSETS: paints the sample interface's images (a background, panels,
// frames and buttons) as RGBA TGA files under Textures/UI of the asset folder,
// bottom row first; tools/texbuild then writes their rtx and ctx chains.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "tools/texgen/TgaFile.h"

namespace {

struct Image {
    Image(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * h * 4, 0) {}
    void set(int x, int y, float r, float g, float b, float a)
    {
        uint8_t* p = pixels.data() + (static_cast<size_t>(y) * width + x) * 4;
        const auto byte = [](float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
        p[0] = byte(r);
        p[1] = byte(g);
        p[2] = byte(b);
        p[3] = byte(a);
    }
    int width;
    int height;
    std::vector<uint8_t> pixels;
};

// Distance in pixels from the rectangle's edge, inwards, with rounded corners.
float inset(int x, int y, int w, int h, float radius)
{
    const float px = static_cast<float>(x) + 0.5f;
    const float py = static_cast<float>(y) + 0.5f;
    const float cx = std::clamp(px, radius, static_cast<float>(w) - radius);
    const float cy = std::clamp(py, radius, static_cast<float>(h) - radius);
    const float dx = px - cx;
    const float dy = py - cy;
    const float corner = radius - std::sqrt(dx * dx + dy * dy);
    const float straight = std::min(std::min(px, static_cast<float>(w) - px), std::min(py, static_cast<float>(h) - py));
    return (dx != 0.0f || dy != 0.0f) ? corner : straight;
}

// A dusk sky over dark hills, with a low moon.
Image background()
{
    Image image(256, 256);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const float t = static_cast<float>(y) / static_cast<float>(image.height);
            float r = 0.10f + 0.35f * t;
            float g = 0.08f + 0.15f * t;
            float b = 0.25f - 0.10f * t;
            const float hill = 180.0f + 18.0f * std::sin(static_cast<float>(x) * 0.045f) +
                               9.0f * std::sin(static_cast<float>(x) * 0.13f + 1.0f);
            if (static_cast<float>(y) > hill) {
                r = 0.05f;
                g = 0.07f;
                b = 0.06f;
            }
            const float mx = static_cast<float>(x) - 190.0f;
            const float my = static_cast<float>(y) - 70.0f;
            if (mx * mx + my * my < 18.0f * 18.0f) {
                r = 0.95f;
                g = 0.90f;
                b = 0.75f;
            }
            image.set(x, y, r, g, b, 1.0f);
        }
    return image;
}

// A translucent dark panel with a bright rim.
Image panel(int w, int h, float rim, float fill)
{
    Image image(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float d = inset(x, y, w, h, 8.0f);
            if (d < 0.0f)
                continue;
            if (d < 2.0f)
                image.set(x, y, 0.80f, 0.68f, 0.40f, rim);
            else
                image.set(x, y, 0.08f, 0.07f, 0.10f, fill);
        }
    return image;
}

// A button face: a vertical gradient under a rim.
Image button(float light)
{
    Image image(128, 32);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const float d = inset(x, y, image.width, image.height, 6.0f);
            if (d < 0.0f)
                continue;
            const float t = 1.0f - static_cast<float>(y) / static_cast<float>(image.height);
            if (d < 1.5f)
                image.set(x, y, 0.85f, 0.72f, 0.42f, 1.0f);
            else
                image.set(x, y, (0.20f + 0.15f * t) * light, (0.16f + 0.10f * t) * light, (0.12f + 0.05f * t) * light,
                          0.95f);
        }
    return image;
}

bool write(const std::filesystem::path& path, const Image& image)
{
    return writeTopDownTga(path, image.pixels, image.width, image.height, 4);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: uigen ASSET_FOLDER\n");
        return 2;
    }
    const std::filesystem::path ui = std::filesystem::path(argv[1]) / "Textures" / "UI";
    const struct {
        const char* name;
        Image image;
    } images[] = {
        {"background.tga", background()},         {"panel.tga", panel(128, 128, 1.0f, 0.8f)},
        {"frame.tga", panel(64, 64, 1.0f, 0.0f)}, {"button.tga", button(1.0f)},
        {"buttonHover.tga", button(1.6f)},
    };
    for (const auto& entry : images)
        if (!write(ui / entry.name, entry.image)) {
            std::fprintf(stderr, "uigen: could not write %s\n", entry.name);
            return 1;
        }
    std::printf("uigen: %zu images\n", sizeof(images) / sizeof(images[0]));
    return 0;
}
