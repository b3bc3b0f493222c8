// uigen ASSETS: paints the sample interface's images (a background, panels,
// frames, buttons, scroll bars, drop-down boxes, the texture list's outline,
// the mini map's mask, the help topic's icon, the help pop-up's frame, the item slots' overlays, the
// sample items' and skills' pictures) as RGBA TGA files under Textures of the asset folder,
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

// A square arrow button pointing up, down, left or right (0..3).
Image arrow(int direction)
{
    Image image(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // Along the arrow (0 at its tip) and across it, for the up arrow turned.
            const int along = direction == 0 ? y : direction == 1 ? 15 - y : direction == 2 ? x : 15 - x;
            const int across = (direction < 2 ? x : y) - 8;
            const bool head = along >= 3 && along <= 11 && std::abs(across) * 2 <= (along - 3) * 2 + 1 && along < 9;
            const bool stem = along >= 9 && along <= 12 && std::abs(across) <= 1;
            const float d = inset(x, y, 16, 16, 3.0f);
            if (d < 0.0f)
                continue;
            if (head || stem)
                image.set(x, y, 0.95f, 0.85f, 0.55f, 1.0f);
            else if (d < 1.5f)
                image.set(x, y, 0.80f, 0.68f, 0.40f, 1.0f);
            else
                image.set(x, y, 0.18f, 0.14f, 0.10f, 0.95f);
        }
    return image;
}

// A bar or its track, tall or wide.
Image bar(bool wide, bool track)
{
    Image image(wide ? 64 : 16, wide ? 16 : 64);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const float d = inset(x, y, image.width, image.height, track ? 2.0f : 5.0f);
            if (d < 0.0f)
                continue;
            if (track)
                image.set(x, y, 0.06f, 0.05f, 0.08f, 0.8f);
            else
                image.set(x, y, d < 1.5f ? 0.85f : 0.45f, d < 1.5f ? 0.72f : 0.36f, d < 1.5f ? 0.42f : 0.22f, 1.0f);
        }
    return image;
}

// A quest to hand in: a gold "!" on a round green seal.
Image questCompleted()
{
    Image image(32, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const float dx = static_cast<float>(x) + 0.5f - 16.0f;
            const float dy = static_cast<float>(y) + 0.5f - 16.0f;
            const float r = std::sqrt(dx * dx + dy * dy);
            if (r > 15.0f)
                continue;
            const bool stem = std::fabs(dx) < 1.8f && dy > -10.0f && dy < 4.0f;
            const bool dot = std::fabs(dx) < 1.8f && dy > 7.0f && dy < 10.5f;
            if (stem || dot)
                image.set(x, y, 1.0f, 0.85f, 0.30f, 1.0f);
            else if (r > 13.5f)
                image.set(x, y, 0.85f, 0.72f, 0.42f, 1.0f);
            else
                image.set(x, y, 0.12f, 0.38f, 0.18f, 1.0f);
        }
    return image;
}

// A covenant's small crest over its members: a shield of its colour with a pale rim.
Image crest(float r, float g, float b)
{
    Image image(32, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const float dx = std::fabs(static_cast<float>(x) + 0.5f - 16.0f);
            const float dy = static_cast<float>(y) + 0.5f - 16.0f;
            // Straight sides above, narrowing to a point below.
            const float half = dy < 2.0f ? 12.0f : 12.0f * (1.0f - (dy - 2.0f) / 12.0f);
            if (dy < -13.0f || dy > 14.0f || dx > half)
                continue;
            if (dx > half - 2.0f || dy < -11.0f)
                image.set(x, y, 0.90f, 0.82f, 0.60f, 1.0f);
            else
                image.set(x, y, r, g, b, 1.0f);
        }
    return image;
}

// A covenant's crest on the relations screen: the shield of its colour with a
// pale rim and its own sign in the field.
enum class CrestSign { Tower, Leaf, Flame, Moon, Wave, Anvil, Sun };

Image largeCrest(float r, float g, float b, CrestSign sign)
{
    Image image(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const float px = static_cast<float>(x) + 0.5f - 32.0f;
            const float dx = std::fabs(px);
            const float dy = static_cast<float>(y) + 0.5f - 32.0f;
            const float half = dy < 4.0f ? 26.0f : 26.0f * (1.0f - (dy - 4.0f) / 26.0f);
            if (dy < -28.0f || dy > 30.0f || dx > half)
                continue;
            if (dx > half - 3.0f || dy < -25.0f) {
                image.set(x, y, 0.90f, 0.82f, 0.60f, 1.0f);
                continue;
            }
            const float cy = dy + 2.0f;
            const float d = std::sqrt(px * px + cy * cy);
            bool mark = false;
            switch (sign) {
            case CrestSign::Tower:
                mark = dx < 8.0f && cy > -12.0f && cy < 12.0f && !(cy < -8.0f && dx > 3.0f && dx < 5.5f);
                break;
            case CrestSign::Leaf: mark = std::fabs(px) < 9.0f - std::fabs(cy) * 0.6f && std::fabs(cy) < 14.0f; break;
            case CrestSign::Flame:
                mark = d < 9.0f || (dx < 9.0f - (-cy - 0.0f) * 0.6f && cy < 0.0f && cy > -16.0f);
                break;
            case CrestSign::Moon:
                mark = d < 12.0f && std::sqrt((px - 5.0f) * (px - 5.0f) + (cy + 3.0f) * (cy + 3.0f)) > 9.0f;
                break;
            case CrestSign::Wave:
                mark = std::fabs(cy - 5.0f * std::sin(px * 0.35f)) < 2.5f ||
                       std::fabs(cy - 8.0f - 5.0f * std::sin(px * 0.35f)) < 2.0f;
                mark = mark && dx < 16.0f;
                break;
            case CrestSign::Anvil:
                mark = (cy > -8.0f && cy < -2.0f && dx < 13.0f) || (cy >= -2.0f && cy < 6.0f && dx < 5.0f) ||
                       (cy >= 6.0f && cy < 10.0f && dx < 10.0f);
                break;
            case CrestSign::Sun:
                mark = d < 7.0f || (d < 14.0f && std::fmod(std::atan2(cy, px) + 7.0f, 0.785f) < 0.25f);
                break;
            }
            if (mark)
                image.set(x, y, 0.95f, 0.90f, 0.70f, 1.0f);
            else
                image.set(x, y, r, g, b, 1.0f);
        }
    return image;
}

// A covenant trait's icon: its sign in gold on a dark round seal.
enum class TraitSign { Coin, Blades, Branch, Flame };

Image traitIcon(TraitSign sign)
{
    Image image(32, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const float px = static_cast<float>(x) + 0.5f - 16.0f;
            const float py = static_cast<float>(y) + 0.5f - 16.0f;
            const float r = std::sqrt(px * px + py * py);
            if (r > 15.5f)
                continue;
            bool mark = false;
            switch (sign) {
            case TraitSign::Coin:
                mark = std::fabs(r - 8.0f) < 2.0f || (std::fabs(px) < 1.2f && std::fabs(py) < 5.0f);
                break;
            case TraitSign::Blades: mark = (std::fabs(px - py) < 2.2f || std::fabs(px + py) < 2.2f) && r < 11.0f; break;
            case TraitSign::Branch:
                mark = (std::fabs(px) < 1.2f && std::fabs(py) < 11.0f) ||
                       (std::fabs(std::fabs(px) - 4.0f) < 2.5f && std::fabs(py - std::fabs(px) * 0.5f + 2.0f) < 2.0f &&
                        std::fabs(px) < 7.0f);
                break;
            case TraitSign::Flame:
                mark = r < 5.0f || (std::fabs(px) < 5.0f - (-py) * 0.45f && py < 0.0f && py > -11.0f);
                break;
            }
            if (mark)
                image.set(x, y, 1.0f, 0.85f, 0.35f, 1.0f);
            else if (r > 13.5f)
                image.set(x, y, 0.85f, 0.72f, 0.42f, 1.0f);
            else
                image.set(x, y, 0.12f, 0.10f, 0.14f, 1.0f);
        }
    return image;
}

// The lifestone bar's fill: green, lighter towards its top edge, tinted by the bar's colour.
Image greenGradient()
{
    Image image(64, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 64; ++x) {
            const float t = 1.0f - static_cast<float>(y) / 7.0f;
            image.set(x, y, 0.25f + 0.35f * t, 0.55f + 0.45f * t, 0.25f + 0.35f * t, 1.0f);
        }
    return image;
}

// The mark under the selected entity: a soft white ring, tinted by its drawing.
Image selectedTarget()
{
    Image image(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const float dx = static_cast<float>(x) + 0.5f - 32.0f;
            const float dy = static_cast<float>(y) + 0.5f - 32.0f;
            const float d = std::fabs(std::sqrt(dx * dx + dy * dy) - 26.0f);
            if (d < 4.0f)
                image.set(x, y, 1.0f, 1.0f, 1.0f, 1.0f - d / 4.0f);
        }
    return image;
}

// The help topic's button: a gold "?" on a round blue seal.
Image questAvailable()
{
    Image image(32, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const float dx = static_cast<float>(x) + 0.5f - 16.0f;
            const float dy = static_cast<float>(y) + 0.5f - 16.0f;
            const float r = std::sqrt(dx * dx + dy * dy);
            if (r > 15.0f)
                continue;
            // The hook of the mark: a ring's upper part, a stem and a dot.
            const float hr = std::sqrt(dx * dx + (dy + 4.0f) * (dy + 4.0f));
            const bool hook = hr > 3.5f && hr < 6.5f && (dy < -4.0f || dx > 0.0f);
            const bool stem = std::fabs(dx) < 1.6f && dy > 1.0f && dy < 6.0f;
            const bool dot = std::fabs(dx) < 1.6f && dy > 8.0f && dy < 11.0f;
            if (hook || stem || dot)
                image.set(x, y, 1.0f, 0.85f, 0.30f, 1.0f);
            else if (r > 13.5f)
                image.set(x, y, 0.85f, 0.72f, 0.42f, 1.0f);
            else
                image.set(x, y, 0.12f, 0.20f, 0.45f, 1.0f);
        }
    return image;
}

// The check box: a framed dark square, and the tick drawn over it on a clear ground.
Image checkBox(bool tick)
{
    Image image(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const float px = static_cast<float>(x) + 0.5f;
            const float py = static_cast<float>(y) + 0.5f;
            if (tick) {
                // Two strokes: down to the corner at (6, 12), then up to (13, 3).
                const float a = std::fabs((py - 8.0f) - (px - 2.0f)) / 1.414f;
                const float b = std::fabs((py - 12.0f) + 1.2857f * (px - 6.0f)) / 1.629f;
                const bool first = px >= 2.5f && px <= 6.5f && a < 1.3f;
                const bool second = px >= 5.5f && px <= 13.5f && b < 1.3f;
                if (first || second)
                    image.set(x, y, 1.0f, 0.85f, 0.30f, 1.0f);
                continue;
            }
            const bool rim = x < 2 || y < 2 || x > 13 || y > 13;
            if (rim)
                image.set(x, y, 0.85f, 0.72f, 0.42f, 1.0f);
            else
                image.set(x, y, 0.08f, 0.07f, 0.10f, 0.9f);
        }
    return image;
}

// A rounded slab with a rim: the slider's groove and its notch.
struct Tone {
    float r, g, b;
};

Image slab(int w, int h, float radius, Tone rim, Tone fill)
{
    Image image(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float d = inset(x, y, w, h, radius);
            const Tone t = d < 1.5f ? rim : fill;
            if (d > 0.0f)
                image.set(x, y, t.r, t.g, t.b, 1.0f);
        }
    return image;
}

// The frame over a hovered box of a texture list: a bright rim round a clear middle.
Image outline()
{
    Image image(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const float d = inset(x, y, 64, 64, 4.0f);
            if (d >= 0.0f && d < 3.0f)
                image.set(x, y, 1.0f, 0.90f, 0.55f, 1.0f);
        }
    return image;
}

// The area editor's mark on the tile under the mouse: a bright frame along
// the tile's border, clear inside, so the tile's own picture shows through.
Image editorOutline()
{
    Image image(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const float d = inset(x, y, 64, 64, 0.0f);
            if (d >= 0.0f && d < 4.0f)
                image.set(x, y, 1.0f, 1.0f, 0.25f, 1.0f);
        }
    return image;
}

// The mini map's mask: a dark disc with a golden rim, clear around it. Its
// shader writes the stencil where the disc is opaque, and the map shows there.
Image miniMapMask()
{
    Image image(128, 128);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const float dx = static_cast<float>(x) + 0.5f - 64.0f;
            const float dy = static_cast<float>(y) + 0.5f - 64.0f;
            const float r = std::sqrt(dx * dx + dy * dy);
            if (r < 59.0f)
                image.set(x, y, 0.05f, 0.05f, 0.07f, 1.0f);
            else if (r < 63.0f)
                image.set(x, y, 0.80f, 0.65f, 0.30f, 1.0f);
        }
    return image;
}

// The slots' overlays: a soft frame where a dragged item may go (green) or
// fits the place but cannot go (red), the rarity outline (white, tinted by
// the rarity's colour) and the mark of an item still to identify.
Image slotFrame(float r, float g, float b, float width)
{
    Image image(32, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const float d = inset(x, y, 32, 32, 3.0f);
            if (d >= 0.0f && d < width)
                image.set(x, y, r, g, b, 1.0f - 0.5f * d / width);
        }
    return image;
}

// A question mark in the top right corner, gold on a dark disc.
Image unidentifiedMark()
{
    Image image(32, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const float dx = static_cast<float>(x) + 0.5f - 24.0f;
            const float dy = static_cast<float>(y) + 0.5f - 8.0f;
            const float r = std::sqrt(dx * dx + dy * dy);
            if (r < 7.0f)
                image.set(x, y, 0.1f, 0.08f, 0.12f, 0.9f);
            const bool hook = r > 2.5f && r < 4.5f && (dy < 1.0f || dx > 0.0f) && !(dy > 0.0f && dx > 2.0f);
            const bool dot = std::abs(dx) < 1.2f && dy > 4.0f && dy < 6.0f;
            const bool stem = std::abs(dx) < 1.0f && dy > 1.0f && dy < 3.0f;
            if ((hook && dy < 2.0f) || dot || stem)
                image.set(x, y, 1.0f, 0.85f, 0.3f, 1.0f);
        }
    return image;
}

// Plain opaque black: the look of an empty item slot.
Image black()
{
    Image image(8, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            image.set(x, y, 0.0f, 0.0f, 0.0f, 1.0f);
    return image;
}

struct Tint {
    float r, g, b;
};

// A piece of the pop-up's frame, 8 x 8: a gold rim two pixels in from the
// outer side or sides it lies on (left, top, right, bottom), clear elsewhere,
// so the pieces drawn stretched along the box meet in one line.
Image helpBorder(bool left, bool top, bool right, bool bottom)
{
    Image image(8, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const bool rim = (left && (x == 1 || x == 2)) || (right && (x == 5 || x == 6)) ||
                             (top && (y == 1 || y == 2)) || (bottom && (y == 5 || y == 6));
            const bool outside = (left && x == 0) || (right && x == 7) || (top && y == 0) || (bottom && y == 7);
            if (rim && !outside)
                image.set(x, y, 0.90f, 0.76f, 0.45f, 1.0f);
            else if (outside)
                image.set(x, y, 0.25f, 0.20f, 0.12f, 1.0f);
        }
    return image;
}

// A sample item's picture on a dark square: one of a few shapes in its colour.
enum class Shape {
    Blade,
    Maul,
    Staff,
    Bow,
    Cap,
    Coat,
    Legs,
    Cloak,
    Shield,
    Flask,
    Loaf,
    Book,
    Bag,
    Scroll,
    Coin,
    Gem,
    Charm,
    Shard,
    Key,
    Stone
};

Image itemPicture(Shape shape, Tint tint, Tint ground = {0.08f, 0.07f, 0.09f})
{
    Image image(32, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const float px = static_cast<float>(x) + 0.5f - 16.0f;
            const float py = static_cast<float>(y) + 0.5f - 16.0f;
            const float r = std::sqrt(px * px + py * py);
            const float diag = std::abs(px + py) / 1.4142f;
            const float along = (px - py) / 1.4142f;
            bool on = false;
            switch (shape) {
            case Shape::Blade: on = diag < 1.8f && along > -11.0f && along < 9.0f; break;
            case Shape::Maul:
                on = (diag < 1.5f && along > -12.0f && along < 6.0f) || (std::abs(along - 8.0f) < 3.5f && diag < 6.0f);
                break;
            case Shape::Staff: on = diag < 1.2f && std::abs(along) < 13.0f; break;
            case Shape::Bow:
                on = (std::abs(r - 11.0f) < 1.5f && px < 0.0f) || (std::abs(px) < 0.6f && std::abs(py) < 11.0f);
                break;
            case Shape::Cap: on = r < 10.0f && py < 2.0f; break;
            case Shape::Coat:
                on = std::abs(px) < 8.0f - py * 0.1f && std::abs(py) < 11.0f && !(std::abs(px) < 2.0f && py < -8.0f);
                break;
            case Shape::Legs: on = std::abs(py) < 12.0f && std::abs(std::abs(px) - 4.0f) < 3.0f; break;
            case Shape::Cloak: on = py > -11.0f && py < 12.0f && std::abs(px) < 4.0f + (py + 11.0f) * 0.3f; break;
            case Shape::Shield: on = std::abs(px) < 10.0f && py > -11.0f && py < 12.0f - std::abs(px) * 0.8f; break;
            case Shape::Flask:
                on = (r < 8.0f && py > -4.0f) || (std::abs(px) < 2.5f && py > -12.0f && py <= -4.0f);
                break;
            case Shape::Loaf: on = (px * px) / 144.0f + (py * py) / 49.0f < 1.0f; break;
            case Shape::Book:
                on = std::abs(px) < 9.0f && std::abs(py) < 11.0f && !(px > 6.0f && std::abs(py) < 9.0f);
                break;
            case Shape::Bag:
                on = (r < 10.0f && py > -4.0f) || (std::abs(px) < 4.0f && py > -11.0f && py <= -4.0f);
                break;
            case Shape::Scroll: on = std::abs(px) < 10.0f && std::abs(py) < 7.0f; break;
            case Shape::Coin: on = r < 9.0f && !(r > 6.0f && r < 7.0f); break;
            case Shape::Gem: on = std::abs(px) + std::abs(py) * 0.7f < 9.0f; break;
            case Shape::Charm:
                on = std::abs(r - 7.0f) < 2.0f || (std::abs(px) < 1.0f && py < -7.0f && py > -13.0f);
                break;
            case Shape::Shard: on = std::abs(px) < 6.0f - std::abs(py) * 0.4f && std::abs(py) < 13.0f; break;
            case Shape::Key: on = std::abs(r - 5.0f) < 1.5f || (std::abs(py) < 1.2f && px > 4.0f && px < 13.0f); break;
            case Shape::Stone: on = r < 10.0f; break;
            }
            const float shade = 0.75f + 0.25f * (-py / 16.0f);
            if (on)
                image.set(x, y, tint.r * shade, tint.g * shade, tint.b * shade, 1.0f);
            else
                image.set(x, y, ground.r, ground.g, ground.b, 1.0f);
        }
    return image;
}

// ---- the stat bars and the status effects' icons

// A bar's fill: white, lighter along its top edge, tinted by the widget's colour.
Image statBar()
{
    Image image(64, 16);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const float t = static_cast<float>(y) / static_cast<float>(image.height - 1);
            const float v = 1.0f - 0.45f * t;
            image.set(x, y, v, v, v, 1.0f);
        }
    return image;
}

// The dark groove a bar fills, with a thin light rim.
Image statTrack()
{
    Image image(64, 16);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const bool rim = x == 0 || y == 0 || x == image.width - 1 || y == image.height - 1;
            const float v = rim ? 0.55f : 0.08f;
            image.set(x, y, v, v * 0.9f, v * 0.8f, rim ? 1.0f : 0.85f);
        }
    return image;
}

// A small upright diamond for the experience owed.
Image statMarker()
{
    Image image(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const float d = std::abs(static_cast<float>(x) - 7.5f) + std::abs(static_cast<float>(y) - 7.5f);
            if (d < 7.0f)
                image.set(x, y, 1.0f, 0.85f - d * 0.05f, 0.3f, 1.0f);
            else
                image.set(x, y, 0.0f, 0.0f, 0.0f, 0.0f);
        }
    return image;
}

enum class Sign { Flame, Frost, Ring, Eye, Shadow, Plus, Star, Bowl };

// A round badge in the effect's colour with a light sign on it.
Image effectIcon(Sign sign, Tint tint)
{
    Image image(32, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const float px = static_cast<float>(x) + 0.5f - 16.0f;
            const float py = static_cast<float>(y) + 0.5f - 16.0f;
            const float r = std::sqrt(px * px + py * py);
            bool on = false;
            switch (sign) {
            case Sign::Flame: on = py > -11.0f && std::abs(px) < (py + 11.0f) * 0.45f && r < 10.0f; break;
            case Sign::Frost:
                on = (std::abs(px) < 1.5f || std::abs(py) < 1.5f || std::abs(std::abs(px) - std::abs(py)) < 1.5f) &&
                     r < 10.0f;
                break;
            case Sign::Ring: on = std::abs(r - 7.5f) < 2.0f; break;
            case Sign::Eye: on = (std::abs(py) < 6.0f - std::abs(px) * 0.5f && r > 3.0f) || r < 1.8f; break;
            case Sign::Shadow:
                on = (std::abs(px + 4.0f) < 2.0f || std::abs(px - 4.0f) < 2.0f) && std::abs(py) < 7.0f;
                break;
            case Sign::Plus:
                on = (std::abs(px) < 2.0f && std::abs(py) < 8.0f) || (std::abs(py) < 2.0f && std::abs(px) < 8.0f);
                break;
            case Sign::Star: {
                const float a = std::atan2(py, px);
                on = r < 5.0f + 4.0f * std::abs(std::cos(a * 2.5f));
                break;
            }
            case Sign::Bowl: on = py > 0.0f && r < 8.0f && r > 5.0f; break;
            }
            const float edge = 15.5f - r;
            if (edge < 0.0f)
                image.set(x, y, 0.0f, 0.0f, 0.0f, 0.0f);
            else if (edge < 1.5f)
                image.set(x, y, 0.9f, 0.8f, 0.55f, 1.0f);
            else if (on)
                image.set(x, y, 1.0f, 0.97f, 0.88f, 1.0f);
            else {
                const float shade = 0.55f + 0.45f * (-py / 16.0f + 1.0f) * 0.5f;
                image.set(x, y, tint.r * shade, tint.g * shade, tint.b * shade, 1.0f);
            }
        }
    return image;
}
// A sample skill's picture: one of the item shapes on a dusk-blue square.
Image skillPicture(Shape shape, Tint tint) { return itemPicture(shape, tint, {0.10f, 0.11f, 0.24f}); }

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
    const std::filesystem::path textures = std::filesystem::path(argv[1]) / "Textures";
    const struct {
        const char* name;
        Image image;
    } images[] = {
        {"UI/background.tga", background()},
        {"UI/panel.tga", panel(128, 128, 1.0f, 0.8f)},
        {"UI/frame.tga", panel(64, 64, 1.0f, 0.0f)},
        {"UI/button.tga", button(1.0f)},
        {"UI/buttonHover.tga", button(1.6f)},
        {"UI/scrollUp.tga", arrow(0)},
        {"UI/scrollDown.tga", arrow(1)},
        {"UI/scrollLeft.tga", arrow(2)},
        {"UI/scrollRight.tga", arrow(3)},
        {"UI/scrollBar.tga", bar(false, false)},
        {"UI/scrollTrack.tga", bar(false, true)},
        {"UI/scrollBarHoriz.tga", bar(true, false)},
        {"UI/scrollTrackHoriz.tga", bar(true, true)},
        {"UI/checkbox_uncheck.tga", checkBox(false)},
        {"UI/checkbox.tga", checkBox(true)},
        {"UI/slider_bar.tga", slab(128, 8, 3.0f, {0.60f, 0.50f, 0.30f}, {0.10f, 0.08f, 0.06f})},
        // A power of two, drawn squeezed to the notch's 8 x 20.
        {"UI/slider_notch.tga", slab(8, 32, 2.0f, {1.0f, 0.90f, 0.60f}, {0.85f, 0.72f, 0.42f})},
        // The drop-down box: closed, open, and its arrow.
        {"UI/dropdown_bg.tga", slab(128, 32, 4.0f, {0.85f, 0.72f, 0.42f}, {0.10f, 0.08f, 0.07f})},
        {"UI/dropdown_menu.tga", panel(128, 128, 1.0f, 1.0f)},
        {"UI/scrollbar_downarrow.tga", arrow(1)},
        {"skillOutline.tga", outline()},
        {"UI/miniMapMask.tga", miniMapMask()},
        {"Icons/questAvailable.tga", questAvailable()},
        {"Icons/questCompleted.tga", questCompleted()},
        {"Effects/selectedTarget.tga", selectedTarget()},
        // The covenants' small crests, named from the asset folder's root.
        {"../Crests/ashenPactSmall.tga", crest(0.35f, 0.35f, 0.38f)},
        {"../Crests/duskridersSmall.tga", crest(0.40f, 0.20f, 0.55f)},
        {"../Crests/emberholdSmall.tga", crest(0.75f, 0.25f, 0.10f)},
        {"../Crests/humanSmall.tga", crest(0.20f, 0.40f, 0.75f)},
        {"../Crests/saltmarchSmall.tga", crest(0.15f, 0.55f, 0.60f)},
        {"../Crests/stoneguildSmall.tga", crest(0.50f, 0.45f, 0.40f)},
        {"../Crests/thornwardensSmall.tga", crest(0.20f, 0.50f, 0.20f)},
        // The relations screen's crests, traits and lifestone bar.
        {"../Crests/ashenPact.tga", largeCrest(0.35f, 0.35f, 0.38f, CrestSign::Flame)},
        {"../Crests/duskriders.tga", largeCrest(0.40f, 0.20f, 0.55f, CrestSign::Moon)},
        {"../Crests/emberhold.tga", largeCrest(0.75f, 0.25f, 0.10f, CrestSign::Sun)},
        {"../Crests/human.tga", largeCrest(0.20f, 0.40f, 0.75f, CrestSign::Tower)},
        {"../Crests/saltmarch.tga", largeCrest(0.15f, 0.55f, 0.60f, CrestSign::Wave)},
        {"../Crests/stoneguild.tga", largeCrest(0.50f, 0.45f, 0.40f, CrestSign::Anvil)},
        {"../Crests/thornwardens.tga", largeCrest(0.20f, 0.50f, 0.20f, CrestSign::Leaf)},
        {"../Traits/merchant.tga", traitIcon(TraitSign::Coin)},
        {"../Traits/warlike.tga", traitIcon(TraitSign::Blades)},
        {"../Traits/peaceable.tga", traitIcon(TraitSign::Branch)},
        {"../Traits/devout.tga", traitIcon(TraitSign::Flame)},
        {"UI/gradiant_green.tga", greenGradient()},
        // The item screens' opaque backing, the slots' overlays, the empty slot and every sample item's picture.
        {"UI/panelSolid.tga", panel(128, 128, 1.0f, 1.0f)},
        {"UI/slotHighlight.tga", slotFrame(0.35f, 1.0f, 0.35f, 4.0f)},
        {"UI/slotHighlightBad.tga", slotFrame(1.0f, 0.25f, 0.2f, 4.0f)},
        {"UI/itemOutline.tga", slotFrame(1.0f, 1.0f, 1.0f, 2.0f)},
        {"UI/unidentified.tga", unidentifiedMark()},
        {"black.tga", black()},
        {"Items/boneKnife.tga", itemPicture(Shape::Blade, {0.90f, 0.88f, 0.80f})},
        {"Items/hatchet.tga", itemPicture(Shape::Maul, {0.60f, 0.45f, 0.30f})},
        {"Items/armingSword.tga", itemPicture(Shape::Blade, {0.80f, 0.82f, 0.90f})},
        {"Items/warMaul.tga", itemPicture(Shape::Maul, {0.55f, 0.55f, 0.60f})},
        {"Items/greatsword.tga", itemPicture(Shape::Blade, {0.95f, 0.95f, 1.00f})},
        {"Items/rowanStaff.tga", itemPicture(Shape::Staff, {0.65f, 0.40f, 0.20f})},
        {"Items/yewBow.tga", itemPicture(Shape::Bow, {0.70f, 0.50f, 0.25f})},
        {"Items/leatherCap.tga", itemPicture(Shape::Cap, {0.60f, 0.40f, 0.22f})},
        {"Items/mailHauberk.tga", itemPicture(Shape::Coat, {0.65f, 0.68f, 0.72f})},
        {"Items/plateGreaves.tga", itemPicture(Shape::Legs, {0.75f, 0.78f, 0.82f})},
        {"Items/woolCloak.tga", itemPicture(Shape::Cloak, {0.35f, 0.45f, 0.70f})},
        {"Items/oakShield.tga", itemPicture(Shape::Shield, {0.55f, 0.38f, 0.20f})},
        {"Items/healingDraught.tga", itemPicture(Shape::Flask, {0.90f, 0.15f, 0.15f})},
        {"Items/manaTonic.tga", itemPicture(Shape::Flask, {0.20f, 0.35f, 0.95f})},
        {"Items/emberBrew.tga", itemPicture(Shape::Flask, {1.00f, 0.55f, 0.10f})},
        {"Items/ryeBread.tga", itemPicture(Shape::Loaf, {0.80f, 0.60f, 0.30f})},
        {"Items/tomeOfEmbers.tga", itemPicture(Shape::Book, {0.70f, 0.20f, 0.10f})},
        {"Items/travellersPack.tga", itemPicture(Shape::Bag, {0.55f, 0.40f, 0.25f})},
        {"Items/peddlersSatchel.tga", itemPicture(Shape::Bag, {0.45f, 0.55f, 0.30f})},
        {"Items/muleBasket.tga", itemPicture(Shape::Bag, {0.75f, 0.65f, 0.40f})},
        {"Items/guardWrit.tga", itemPicture(Shape::Scroll, {0.90f, 0.85f, 0.65f})},
        {"Items/coins.tga", itemPicture(Shape::Coin, {1.00f, 0.85f, 0.25f})},
        {"Items/emberGem.tga", itemPicture(Shape::Gem, {1.00f, 0.35f, 0.15f})},
        {"Items/hearthCharm.tga", itemPicture(Shape::Charm, {0.95f, 0.75f, 0.35f})},
        {"Items/waystoneShard.tga", itemPicture(Shape::Shard, {0.55f, 0.75f, 0.85f})},
        {"Items/soulStone.tga", itemPicture(Shape::Stone, {0.70f, 0.55f, 0.95f})},
        {"Items/barrowKey.tga", itemPicture(Shape::Key, {0.70f, 0.65f, 0.50f})},
        // The stat bars' fill, groove and marker, and the status effects' icons.
        {"UI/statBar.tga", statBar()},
        {"UI/statTrack.tga", statTrack()},
        {"UI/statMarker.tga", statMarker()},
        {"StatusEffects/smoulder.tga", effectIcon(Sign::Flame, {0.85f, 0.30f, 0.05f})},
        {"StatusEffects/rimebind.tga", effectIcon(Sign::Frost, {0.30f, 0.55f, 0.90f})},
        {"StatusEffects/wardingAura.tga", effectIcon(Sign::Ring, {0.75f, 0.60f, 0.15f})},
        {"StatusEffects/wardingPresence.tga", effectIcon(Sign::Ring, {0.35f, 0.55f, 0.30f})},
        {"StatusEffects/hexMark.tga", effectIcon(Sign::Eye, {0.55f, 0.20f, 0.65f})},
        {"StatusEffects/skulking.tga", effectIcon(Sign::Shadow, {0.25f, 0.25f, 0.30f})},
        {"StatusEffects/basicRegen.tga", effectIcon(Sign::Plus, {0.20f, 0.60f, 0.35f})},
        {"StatusEffects/prayerful.tga", effectIcon(Sign::Plus, {0.30f, 0.45f, 0.85f})},
        {"StatusEffects/sated.tga", effectIcon(Sign::Bowl, {0.60f, 0.15f, 0.15f})},
        {"StatusEffects/recruitEnhancement.tga", effectIcon(Sign::Star, {0.45f, 0.40f, 0.20f})},
        {"StatusEffects/enhancement.tga", effectIcon(Sign::Star, {0.70f, 0.15f, 0.10f})},
        // The sample skills' pictures.
        {"Skills/wardenCleave.tga", skillPicture(Shape::Blade, {0.95f, 0.45f, 0.30f})},
        {"Skills/wardenShieldBash.tga", skillPicture(Shape::Shield, {0.80f, 0.65f, 0.35f})},
        {"Skills/wardenRallyingPresence.tga", skillPicture(Shape::Charm, {1.00f, 0.85f, 0.30f})},
        {"Skills/wardenSecondWind.tga", skillPicture(Shape::Flask, {0.40f, 0.90f, 0.45f})},
        {"Skills/hexerHexBolt.tga", skillPicture(Shape::Shard, {0.80f, 0.45f, 1.00f})},
        {"Skills/hexerMarkOfHunger.tga", skillPicture(Shape::Gem, {0.85f, 0.15f, 0.25f})},
        {"Skills/hexerMend.tga", skillPicture(Shape::Flask, {0.35f, 0.95f, 0.75f})},
        {"Skills/hexerKeenMind.tga", skillPicture(Shape::Book, {0.45f, 0.65f, 1.00f})},
        // The skill slots' frame of a skill with points.
        {"outline.tga", slotFrame(1.0f, 1.0f, 1.0f, 2.0f)},
        // The help pop-up's frame.
        {"helpBorderUpperLeft.tga", helpBorder(true, true, false, false)},
        {"helpBorderTop.tga", helpBorder(false, true, false, false)},
        {"helpBorderUpperRight.tga", helpBorder(false, true, true, false)},
        {"helpBorderRight.tga", helpBorder(false, false, true, false)},
        {"helpBorderLowerRight.tga", helpBorder(false, false, true, true)},
        {"helpBorderBottom.tga", helpBorder(false, false, false, true)},
        {"helpBorderLowerLeft.tga", helpBorder(true, false, false, true)},
        {"helpBorderLeft.tga", helpBorder(true, false, false, false)},
        // Named by the area editor at the asset folder's root.
        {"../EditorOutline.tga", editorOutline()},
    };
    for (const auto& entry : images)
        if (!write(textures / entry.name, entry.image)) {
            std::fprintf(stderr, "uigen: could not write %s\n", entry.name);
            return 1;
        }
    std::printf("uigen: %zu images\n", sizeof(images) / sizeof(images[0]));
    return 0;
}
