// The colour value of the whole program: red, green, blue as floats, usually
// 0..1 (colours decoded from 16-bit texture data use 0..255).
#pragma once

#include <cstdint>

#include "engine/core/String.h"

// 32 bits handed to GL as four bytes: red in the low byte, then green, blue, alpha.
struct PackedRGBAColor {
    uint32_t value = 0;

    constexpr PackedRGBAColor() = default;
    constexpr explicit PackedRGBAColor(uint32_t v) : value(v) {}
    constexpr uint8_t red() const { return static_cast<uint8_t>(value); }
    constexpr uint8_t green() const { return static_cast<uint8_t>(value >> 8); }
    constexpr uint8_t blue() const { return static_cast<uint8_t>(value >> 16); }
    constexpr uint8_t alpha() const { return static_cast<uint8_t>(value >> 24); }
    constexpr bool operator==(const PackedRGBAColor& o) const { return value == o.value; }
};
static_assert(sizeof(PackedRGBAColor) == 4, "vertex colours are four bytes");

class Color {
public:
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;

    constexpr Color() = default;
    constexpr Color(float red, float green, float blue) : r(red), g(green), b(blue) {}
    // The named colour of a table index (see ColorSystem::getColor); black while
    // there is no colour table yet.
    explicit Color(int index);

    void set(float red, float green, float blue)
    {
        r = red;
        g = green;
        b = blue;
    }

    Color& operator+=(const Color& o)
    {
        r += o.r;
        g += o.g;
        b += o.b;
        return *this;
    }
    Color operator+(const Color& o) const { return {r + o.r, g + o.g, b + o.b}; }
    Color operator-(const Color& o) const { return {r - o.r, g - o.g, b - o.b}; }
    Color& operator*=(float s)
    {
        r *= s;
        g *= s;
        b *= s;
        return *this;
    }
    Color operator*(float s) const { return {r * s, g * s, b * s}; }
    Color& operator*=(const Color& o)
    {
        r *= o.r;
        g *= o.g;
        b *= o.b;
        return *this;
    }
    Color operator*(const Color& o) const { return {r * o.r, g * o.g, b * o.b}; }
    // A component that is not a number never compares equal.
    bool operator==(const Color& o) const { return r == o.r && g == o.g && b == o.b; }
    bool operator!=(const Color& o) const { return !(*this == o); }

    // Component 0, 1 or 2; any other index reads 0.
    float operator[](int index) const;

    bool isBlack() const { return r == 0.0f && g == 0.0f && b == 0.0f; }
    // Each component strictly inside the other's plus or minus the tolerance.
    bool isNear(const Color& o, float tolerance) const;

    // Divides by the largest component when that is 1 or more.
    void normalizeToMax();
    // Each channel x 255, cut to an integer and limited to 0..255.
    PackedRGBAColor toPackedRGBA(float alpha) const;
    // "#rrggbb": each channel x 255, rounded and limited to 0..255, two hex digits.
    String toHexString() const;

    // 5:6:5 texture data, as 0..255 floats.
    void setFromRGB565(uint16_t v);
    uint16_t toRGB565() const;
    // Writes red, green, blue, alpha (255) into out[0..3].
    static void rgb565ToBytes(uint16_t v, uint8_t* out);
};

inline Color operator*(float s, const Color& c) { return c * s; }
