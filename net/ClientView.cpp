// The view mapping: the camera looks along the world's diagonal, so the
// screen's axes are the world's turned by 45 degrees and the screen's y is
// foreshortened by the camera's tilt.
#include <cmath>

#include "net/ClientSystem.h"

namespace {

// Half the square root of 2, the sine and cosine of 45 degrees, so the turns below keep lengths
// unchanged.
constexpr float kHalfSqrt2 = 0.70710678f;
constexpr float kScreenCentreX = 320.0f;
constexpr float kScreenCentreY = 240.0f;

// The default camera: no zoom, 45 degrees of tilt, a 4:3 screen.
constexpr float kDefaultZoom = 1.0f;
constexpr float kDefaultHeightFactor = 1.41421f;
constexpr float kDefaultWidescreen = 1.0f;

// Turns the world's diagonal onto the x axis: (1, 1) becomes (1.414, 0) and (-1, 1) becomes (0,
// 1.414).
Vector2 rotateMinus45(const Vector2& v) { return Vector2((v.x + v.y) * kHalfSqrt2, (v.y - v.x) * kHalfSqrt2); }

// The exact inverse of rotateMinus45: (1.414, 0) goes back to (1, 1).
Vector2 rotatePlus45(const Vector2& v) { return Vector2((v.x - v.y) * kHalfSqrt2, (v.x + v.y) * kHalfSqrt2); }

// Guards the divisions against a camera that reports nothing sensible.
float positive(float value, float fallback) { return std::isfinite(value) && value > 0.0f ? value : fallback; }

} // namespace

void ClientSystem::getViewScale(float& zoom, float& heightFactor, float& widescreen) const
{
    // The defaults go in first, so they stand when no service is set, and the service starts from
    // usable values.
    zoom = kDefaultZoom;
    heightFactor = kDefaultHeightFactor;
    widescreen = kDefaultWidescreen;
    if (frameServices_.getViewScale)
        frameServices_.getViewScale(zoom, heightFactor, widescreen);
    zoom = positive(zoom, kDefaultZoom);
    heightFactor = positive(heightFactor, kDefaultHeightFactor);
    widescreen = positive(widescreen, kDefaultWidescreen);
}

Vector2 ClientSystem::worldToScreen(const Position& position, bool withZoom) const
{
    return worldToScreenFrom(position, getPlayerPosition(), withZoom);
}

Vector2 ClientSystem::worldToScreenFrom(const Position& position, const Position& base, bool withZoom) const
{
    float zoom, heightFactor, widescreen;
    getViewScale(zoom, heightFactor, widescreen);
    return worldToScreenFrom(position, base, withZoom ? zoom : 1.0f, heightFactor, widescreen);
}

Vector2 ClientSystem::worldToScreenFrom(const Position& position, const Position& base, float zoom, float heightFactor,
                                        float widescreen)
{
    Vector2 d = rotateMinus45(position - base);
    d = d / zoom;
    d.x /= widescreen;
    // Screen y grows downwards, hence the minus. With the defaults, an offset of (10, 10) from the
    // base lands at (334.14, 240) and (-10, 10) at (320, 230).
    return Vector2(kScreenCentreX + d.x, kScreenCentreY - d.y / heightFactor);
}

void ClientSystem::getScreenMapping(float zoom, float heightFactor, float widescreen, Vector2& centre, Vector2& perUnit)
{
    centre = Vector2(kScreenCentreX, kScreenCentreY);
    // The same mapping as factors: screen x is centre.x + (dx + dy) * perUnit.x and screen y is
    // centre.y - (dy - dx) * perUnit.y. A change to worldToScreenFrom must be made here too.
    perUnit = Vector2(kHalfSqrt2 / zoom / widescreen, kHalfSqrt2 / zoom / heightFactor);
}

Vector2 ClientSystem::worldToScreen3(const Position3& position, bool withZoom) const
{
    float zoom, heightFactor, widescreen;
    getViewScale(zoom, heightFactor, widescreen);
    Vector2 screen = worldToScreen(Position(position), withZoom);
    screen.y -= position.z / heightFactor;
    return screen;
}

Vector2 ClientSystem::getScreenOffset(int x, int y, bool withZoom) const
{
    float zoom, heightFactor, widescreen;
    getViewScale(zoom, heightFactor, widescreen);
    // Undoes worldToScreenFrom step by step in reverse: centre, widescreen and height, turn, then
    // zoom. With the defaults, pixel (420, 240) gives (100, 0) and then a world offset of (70.7,
    // 70.7).
    Vector2 v(static_cast<float>(x) - kScreenCentreX, kScreenCentreY - static_cast<float>(y));
    v.x *= widescreen;
    v.y *= heightFactor;
    v = rotatePlus45(v);
    if (withZoom)
        v = v * zoom;
    return v;
}

Position ClientSystem::screenToWorld(int x, int y, bool wrap) const
{
    return screenToWorldFrom(x, y, getPlayerPosition(), true, wrap);
}

Position ClientSystem::screenToWorldFrom(int x, int y, const Position& base, bool withZoom, bool wrap) const
{
    Position result(base);
    // The flag is set before the offset is added, so the addition already works on a position
    // marked as the caller asked.
    result.valid = wrap;
    result += getScreenOffset(x, y, withZoom);
    return result;
}
