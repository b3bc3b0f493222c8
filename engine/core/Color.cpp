/*
 * Converts float colours to and from byte and 16-bit forms. The packed and hex forms multiply
 * channels by 255 and so expect 0..1, while the 5:6:5 forms work on 0..255 directly. Packing cuts
 * where hex text rounds: a channel of 0.5 packs as 127 but is written as 80, which is 128.
 */
#include "engine/core/Color.h"

#include <cmath>

#include "engine/core/ColorSystem.h"

namespace {

// floor(x + 0.5) limited to 0..255; not-a-number gives 0.
int roundToByte(float x)
{
    float v = std::floor(x + 0.5f);
    // Negated so that not-a-number, which fails every comparison, also ends here and never reaches
    // the cast.
    if (!(v > 0.0f))
        return 0;
    if (v >= 255.0f)
        return 255;
    return static_cast<int>(v);
}

// x cut toward zero and limited to 0..255; a negative channel is 0, not its
// wrapped low byte.
uint32_t cutToByte(float x)
{
    if (!(x > 0.0f))
        return 0;
    if (x >= 255.0f)
        return 255;
    return static_cast<uint32_t>(x);
}

} // namespace

Color::Color(int index)
{
    if (gColorSystem)
        *this = gColorSystem->getColor(index);
}

float Color::operator[](int index) const
{
    switch (index) {
    case 0: return r;
    case 1: return g;
    case 2: return b;
    default: return 0.0f;
    }
}

bool Color::isNear(const Color& o, float tolerance) const
{
    auto inside = [tolerance](float v, float ref) { return v > ref - tolerance && v < ref + tolerance; };
    return inside(r, o.r) && inside(g, o.g) && inside(b, o.b);
}

void Color::normalizeToMax()
{
    float m = std::fmax(r, std::fmax(g, b));
    if (m >= 1.0f) {
        r /= m;
        g /= m;
        b /= m;
    }
}

PackedRGBAColor Color::toPackedRGBA(float alpha) const
{
    return PackedRGBAColor(cutToByte(r * 255.0f) | cutToByte(g * 255.0f) << 8 | cutToByte(b * 255.0f) << 16 |
                           cutToByte(alpha * 255.0f) << 24);
}

String Color::toHexString() const
{
    return String::format("#%02x%02x%02x", roundToByte(r * 255.0f), roundToByte(g * 255.0f), roundToByte(b * 255.0f));
}

void Color::setFromRGB565(uint16_t v)
{
    // The mask clears the green bits that share red's byte. The low bits are not filled in, so
    // 0xFFFF gives 248, 252, 248 rather than 255 each.
    r = static_cast<float>((v >> 8) & ~7);
    g = static_cast<float>((v & 0x7E0) >> 3);
    b = static_cast<float>((v & 31) * 8);
}

uint16_t Color::toRGB565() const
{
    int red = roundToByte(r);
    int green = roundToByte(g);
    int blue = roundToByte(b);
    return static_cast<uint16_t>((red >> 3) << 11 | (green >> 2) << 5 | (blue >> 3));
}

void Color::rgb565ToBytes(uint16_t v, uint8_t* out)
{
    out[0] = static_cast<uint8_t>((v >> 8) & 248);
    // The cast to a byte drops the red bits, which the multiplication has moved to bit 8 and
    // above.
    out[1] = static_cast<uint8_t>((v >> 5) * 4);
    out[2] = static_cast<uint8_t>(v * 8);
    out[3] = 255;
}
