/*
 * Computes the sample images pixel by pixel and lists them in a table of name, size, channel count
 * and painter. A caller walks the table, makes a Canvas of the row's size and hands it to the
 * row's painter, which writes through Canvas::set. The surface painters rest on a chain of
 * helpers: lattice hashes a point, noise blends four such points, fractal sums octaves of noise,
 * and cells scatters points for stones. Shapes such as rings and strokes come from distances to a
 * centre or a segment instead. The noise seeds are fixed constants, so repeated runs give the same
 * pictures.
 */
#include "tools/texgen/SampleTextures.h"

#include <algorithm>
#include <cmath>

#include "render/textures/TextureTools.h"

namespace {

constexpr float kPi = 3.14159265f;

// Clamps before it rounds, so a colour sum may run past the byte range without wrapping: 300 gives
// 255, -5 gives 0 and 127.5 gives 128. Painters count on this when they add highlights or fade an
// alpha below zero.
int clampByte(float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 255.0f))); }

// A repeatable value in [0, 1) for a lattice point.
float lattice(int x, int y, uint32_t seed)
{
    // The casts to unsigned come before the products, because unsigned overflow wraps by
    // definition while signed overflow would be undefined.
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    // Keeps 24 bits, which a float holds exactly. The largest result is 16777215 / 16777216, so
    // rounding cannot lift it to 1.
    return static_cast<float>(h & 0xFFFFFF) / static_cast<float>(0x1000000);
}

// Eases t with zero slope at 0 and 1, so neighbouring noise cells meet without a visible crease.
// For example, 0.25 becomes 0.15625, while 0.5 stays 0.5.
float smooth(float t) { return t * t * (3.0f - 2.0f * t); }

// Value noise that repeats every period lattice cells, so a texture tiles without a seam.
float noise(float x, float y, int period, uint32_t seed)
{
    // The cell is found with floor, not a cast, so the remainders below stay in [0, 1) for
    // negative coordinates too.
    const int x0 = static_cast<int>(std::floor(x));
    const int y0 = static_cast<int>(std::floor(y));
    const float fx = smooth(x - static_cast<float>(x0));
    const float fy = smooth(y - static_cast<float>(y0));
    auto at = [&](int cx, int cy) {
        // The remainder of a negative number is negative in C++, hence the second step: with
        // period 4, -1 becomes 3. Cell 4 becomes 0, which joins the right edge to the left.
        return lattice(((cx % period) + period) % period, ((cy % period) + period) % period, seed);
    };
    // Blends along x on the cell's upper and lower sides, then along y between the two results.
    // The blends stay between the four corner values, so the noise keeps their range.
    const float top = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * fx;
    const float bottom = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * fx;
    return top + (bottom - top) * fy;
}

// Octaves of noise over a size x size texture, starting at cells of the given count; in [0, 1].
float fractal(int x, int y, int size, int cells, int octaves, uint32_t seed)
{
    // Dividing by the summed weights brings the result back to the range of a single octave. Four
    // octaves weigh 0.5 + 0.25 + 0.125 + 0.0625 = 0.9375. At least one octave is needed, or the
    // division is zero by zero.
    float sum = 0.0f;
    float weight = 0.5f;
    float total = 0.0f;
    for (int o = 0; o < octaves; ++o) {
        // The cell count doubles with the octave. At size 128 and 4 cells, the first octave has
        // cells 32 pixels wide and the fourth has 32 cells of 4 pixels. The scale maps x = size
        // exactly onto the period, so each octave wraps at the image edge.
        const int period = cells << o;
        const float scale = static_cast<float>(period) / static_cast<float>(size);
        // Octaves take consecutive seeds, so seed 21 with four octaves uses 21 to 24.
        sum += weight * noise(static_cast<float>(x) * scale, static_cast<float>(y) * scale, period, seed + o);
        total += weight;
        weight *= 0.5f;
    }
    return sum / total;
}

// The nearest and second nearest of a grid of jittered points that wraps
// around the texture: cobbles and rubble.
void cells(int x, int y, int size, int count, uint32_t seed, float& nearest, float& second, int& id)
{
    // The cell width stays a float because count need not divide size: 128 pixels in 6 cells gives
    // 21.33.
    const float cell = static_cast<float>(size) / static_cast<float>(count);
    const int cx = static_cast<int>(static_cast<float>(x) / cell);
    const int cy = static_cast<int>(static_cast<float>(y) / cell);
    nearest = 1e9f;
    second = 1e9f;
    id = 0;
    // Looking one cell to each side is enough for the nearest point. Jitter keeps points between
    // 0.2 and 0.8 of their cell, so the pixel's own cell has one within about 1.13 cell widths,
    // while a point two cells away is about 1.2 or more.
    for (int j = -1; j <= 1; ++j) {
        for (int i = -1; i <= 1; ++i) {
            const int gx = cx + i;
            const int gy = cy + j;
            // The hash takes the wrapped cell, but the position below uses the unwrapped one. Cell
            // -1 thus gets the jitter of the last cell while lying left of the image, and stones
            // continue across the border.
            const int wx = ((gx % count) + count) % count;
            const int wy = ((gy % count) + count) % count;
            const float px = (static_cast<float>(gx) + 0.2f + 0.6f * lattice(wx, wy, seed)) * cell;
            // The shifted seed gives y its own jitter; with the same seed the points would all lie
            // on their cells' diagonals.
            const float py = (static_cast<float>(gy) + 0.2f + 0.6f * lattice(wx, wy, seed + 7)) * cell;
            const float d = std::hypot(px - static_cast<float>(x) - 0.5f, py - static_cast<float>(y) - 0.5f);
            if (d < nearest) {
                // The old nearest must move to second before it is overwritten, or the gap between
                // the two would be lost.
                second = nearest;
                nearest = d;
                // Built from the wrapped cell, from 0 to count * count - 1, so a stone cut by the
                // border has one id on both sides and takes one shade.
                id = wy * count + wx;
            } else if (d < second) {
                second = d;
            }
        }
    }
}

// Colour channels on the 0 to 255 scale, kept as floats so they can be mixed before rounding.
struct Tint {
    float r, g, b;
};

// Mixes from base where the noise is 0 to light where it is 1. The noise is scaled by the width
// alone, so the canvas should be square to tile both ways.
void fillNoise(Canvas& c, Tint base, Tint light, int cellCount, uint32_t seed)
{
    for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) {
            const float n = fractal(x, y, c.width, cellCount, 4, seed);
            c.set(x, y, clampByte(base.r + (light.r - base.r) * n), clampByte(base.g + (light.g - base.g) * n),
                  clampByte(base.b + (light.b - base.b) * n));
        }
    }
}

// ---------------------------------------------------------------- ground tiles

void paintGrass(Canvas& c)
{
    for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) {
            const float n = fractal(x, y, c.width, 4, 4, 11);
            // Short blades: bright specks along a fine noise.
            const float blade = lattice(x, y, 12) > 0.93f ? 28.0f : 0.0f;
            // A blade adds its full 28 to green but half to red and nothing to blue, which turns
            // the speck yellowish. About 7 pixels in 100 pass the 0.93 threshold.
            c.set(x, y, clampByte(52 + 40 * n + blade * 0.5f), clampByte(96 + 60 * n + blade), clampByte(30 + 22 * n));
        }
    }
}

void paintGrassLush(Canvas& c)
{
    for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) {
            const float n = fractal(x, y, c.width, 8, 4, 21);
            // Two cells across the image make broad patches, which are added to green alone, so
            // the lushness varies without changing the brightness of red and blue.
            const float clump = fractal(x, y, c.width, 2, 2, 22);
            c.set(x, y, clampByte(30 + 30 * n), clampByte(100 + 70 * n + 30 * clump), clampByte(34 + 20 * n));
        }
    }
}

void paintDirt(Canvas& c)
{
    for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) {
            const float n = fractal(x, y, c.width, 4, 5, 31);
            // Halving the coordinates gives a block of 2 x 2 pixels one hash value, so a pebble is
            // a dark square and not a lone pixel.
            const float pebble = lattice(x / 2, y / 2, 32) > 0.96f ? -30.0f : 0.0f;
            c.set(x, y, clampByte(102 + 50 * n + pebble), clampByte(72 + 36 * n + pebble),
                  clampByte(44 + 22 * n + pebble));
        }
    }
}

void paintCobbles(Canvas& c)
{
    for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) {
            float nearest = 0.0f;
            float second = 0.0f;
            int id = 0;
            cells(x, y, c.width, 6, 41, nearest, second, id);
            // The gap is zero midway between two stones and grows towards a stone's own point.
            // Distances of 8 and 9 pixels give 1, which is below 2.5 and so falls in the joint.
            const float edge = second - nearest;
            // The stone's id serves as a lattice coordinate, which gives the whole stone one
            // brightness between 0.75 and 1.
            const float stone = 0.75f + 0.25f * lattice(id, 0, 42);
            const float grain = fractal(x, y, c.width, 8, 3, 43);
            if (edge < 2.5f) {
                c.set(x, y, 46, 42, 38);
            } else {
                const float v = (110 + 50 * grain) * stone;
                c.set(x, y, clampByte(v), clampByte(v * 0.97f), clampByte(v * 0.9f));
            }
        }
    }
}

void paintWater(Canvas& c)
{
    for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) {
            const float u = static_cast<float>(x) / static_cast<float>(c.width);
            const float v = static_cast<float>(y) / static_cast<float>(c.height);
            // Whole periods across the texture, so it tiles.
            const float wave = std::sin(2 * kPi * (3 * u + 2 * v)) * 0.5f + std::sin(2 * kPi * (5 * u - 3 * v)) * 0.3f;
            const float n = fractal(x, y, c.width, 4, 3, 51);
            // Only crests add light; troughs are cut to zero and leave the noise colour alone. The
            // two sines reach at most 0.8 together, so the shine stays at or below 32.
            const float shine = std::max(0.0f, wave) * 40.0f;
            c.set(x, y, clampByte(28 + 20 * n + shine * 0.6f), clampByte(70 + 30 * n + shine),
                  clampByte(128 + 40 * n + shine));
        }
    }
}

void paintWall(Canvas& c)
{
    // On a 128 pixel canvas bricks are 32 x 16 with the mortar included. The eight rows are an
    // even number, so the half-brick shift still alternates where tiles meet vertically. A height
    // under 8 or a width under 4 would make a divisor zero.
    const int brickH = c.height / 8;
    const int brickW = c.width / 4;
    for (int y = 0; y < c.height; ++y) {
        const int row = y / brickH;
        const int shift = (row % 2) * brickW / 2;
        for (int x = 0; x < c.width; ++x) {
            // The shift wraps at the width, so a brick cut by the edge keeps its number. In row 1,
            // x = 120 gives 8 and x = 0 gives 16, both in brick 0, and they share one tone.
            const int bx = (x + shift) % c.width;
            const bool mortar = y % brickH < 2 || bx % brickW < 2;
            const float n = fractal(x, y, c.width, 8, 3, 61);
            if (mortar) {
                c.set(x, y, clampByte(150 + 20 * n), clampByte(140 + 20 * n), clampByte(120 + 20 * n));
            } else {
                const float tone = 0.8f + 0.2f * lattice((bx / brickW), row, 62);
                c.set(x, y, clampByte((120 + 50 * n) * tone), clampByte((70 + 30 * n) * tone),
                      clampByte((56 + 24 * n) * tone));
            }
        }
    }
}

void paintCaveFloor(Canvas& c) { fillNoise(c, {44, 40, 36}, {96, 88, 76}, 4, 71); }

void paintCaveRubble(Canvas& c)
{
    for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) {
            float nearest = 0.0f;
            float second = 0.0f;
            int id = 0;
            cells(x, y, c.width, 8, 81, nearest, second, id);
            const float n = fractal(x, y, c.width, 4, 4, 82);
            const float size = static_cast<float>(c.width) / 8.0f;
            // About six cells in ten hold a rock, a disc around the cell's point. With 16 pixel
            // cells its radius is 5.6 pixels.
            const bool rock = lattice(id, 1, 83) > 0.4f && nearest < size * 0.35f;
            // Losing 3 per pixel from the centre makes a rock look domed. At the rim it still has
            // 110 - 16.8 = 93.2 before noise, above the ground's highest value of 90, so rocks
            // stand out everywhere.
            const float v = rock ? 110 - nearest * 3 + 30 * n : 50 + 40 * n;
            c.set(x, y, clampByte(v), clampByte(v * 0.94f), clampByte(v * 0.86f));
        }
    }
}

void paintCaveWall(Canvas& c)
{
    for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) {
            const float n = fractal(x, y, c.width, 4, 5, 91);
            // Ridges where the noise crosses its middle: cracks in the rock.
            const float ridge = 1.0f - std::min(1.0f, std::fabs(n - 0.5f) * 14.0f);
            // The ridge is 1 where n is 0.5 and fades to 0 about 0.07 to either side. At 0.5 the
            // value is 40 + 30 - 30 = 40, while at 0.6 it is an undimmed 76, so the crack reads as
            // a dark line.
            const float v = 40 + 60 * n - 30 * ridge;
            c.set(x, y, clampByte(v), clampByte(v * 0.95f), clampByte(v * 1.02f));
        }
    }
}

// ---------------------------------------------------------------- map colours

void paintMapGround(Canvas& c) { fillNoise(c, {84, 124, 60}, {108, 150, 80}, 4, 101); }
// On these 32 pixel map images the fourth octave already has 32 cells, one per pixel, so more
// octaves would add no finer detail.
void paintMapCave(Canvas& c) { fillNoise(c, {76, 68, 60}, {100, 90, 80}, 4, 102); }
void paintMapWall(Canvas& c) { fillNoise(c, {44, 40, 38}, {64, 60, 56}, 4, 103); }

// ---------------------------------------------------------------- model skins

void paintFigureBody(Canvas& c)
{
    // The top quarter is skin, the rest a woven tunic with a seam down the middle.
    for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) {
            const float n = fractal(x, y, c.width, 8, 3, 111);
            // Rows 0 to 31 of a 128 pixel canvas are skin. Rows count from the top, so a model's
            // texture coordinates must place the head and hands there.
            if (y < c.height / 4) {
                c.set(x, y, clampByte(196 + 20 * n), clampByte(150 + 16 * n), clampByte(118 + 14 * n));
                continue;
            }
            // A checker of 2 x 2 pixel squares stands for the threads. The seam covers the three
            // columns centre - 1 to centre + 1, and its factor multiplies with the weave's: 0.88 *
            // 0.6 = 0.528.
            const bool weave = ((x / 2) + (y / 2)) % 2 == 0;
            const bool seam = std::abs(x - c.width / 2) < 2;
            const float v = (weave ? 1.0f : 0.88f) * (seam ? 0.6f : 1.0f);
            c.set(x, y, clampByte((70 + 30 * n) * v), clampByte((88 + 30 * n) * v), clampByte((130 + 40 * n) * v));
        }
    }
}

void paintFigureGear(Canvas& c)
{
    // Metal plates with rivets at their corners.
    const int plate = c.width / 4;
    for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) {
            const float n = fractal(x, y, c.width, 8, 3, 121);
            const int px = x % plate;
            const int py = y % plate;
            const bool seam = px == 0 || py == 0;
            // The rivet is a disc of 12 pixels near the plate's top left corner, spanning offsets
            // 2 to 5. It does not touch the seam at offset 0, so the order of the two overrides
            // below does not change the picture.
            const bool rivet = std::hypot(static_cast<float>(px) - 3.5f, static_cast<float>(py) - 3.5f) < 1.6f;
            // The last term lights a plate from above: it adds 30 in the top row and, on a 16
            // pixel plate, under 2 in the bottom row.
            float v = 130 + 50 * n + 30 * (1.0f - static_cast<float>(py) / static_cast<float>(plate));
            if (seam)
                v = 60;
            if (rivet)
                v = 210;
            c.set(x, y, clampByte(v), clampByte(v * 1.01f), clampByte(v * 1.05f));
        }
    }
}

void paintCrate(Canvas& c)
{
    // Planks with grain inside a dark frame.
    const int plank = c.height / 4;
    for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) {
            // Distance to the closest edge, 0 on the outermost pixels, so the test below 4 makes a
            // frame four pixels wide.
            const int border = std::min(std::min(x, y), std::min(c.width - 1 - x, c.height - 1 - y));
            // The sine repeats about every 7 pixels along x. The noise shifts its phase by up to 6
            // radians, nearly a whole band, which bends the straight stripes into wood grain.
            const float grain = std::sin(static_cast<float>(x) * 0.9f + 6.0f * fractal(x, y, c.width, 4, 3, 131));
            const float tone = 0.85f + 0.15f * lattice(y / plank, 0, 132);
            float r = (150 + 20 * grain) * tone;
            float g = (104 + 14 * grain) * tone;
            float b = (58 + 8 * grain) * tone;
            // Both conditions share one halving, so a plank gap that meets the frame is not
            // darkened twice.
            if (y % plank == 0 || border < 4) {
                r *= 0.5f;
                g *= 0.5f;
                b *= 0.5f;
            }
            c.set(x, y, clampByte(r), clampByte(g), clampByte(b));
        }
    }
}

// ---------------------------------------------------------------- built-in shapes

// The distance from the centre of the image, in pixels, and the radius that fills it.
float centreDistance(const Canvas& c, int x, int y)
{
    // Measures from the pixel's middle. In a 64 pixel image the centre lies between columns 31 and
    // 32, both half a pixel away, which keeps the shapes symmetrical. Callers work out their own
    // radius from the width.
    return std::hypot(static_cast<float>(x) + 0.5f - static_cast<float>(c.width) / 2.0f,
                      static_cast<float>(y) + 0.5f - static_cast<float>(c.height) / 2.0f);
}

// A flame of the sample sprite model: a tongue that narrows upward, its tip
// swaying from frame to frame, yellow at the core and red at the rim.
template <int Frame>
void paintFlame(Canvas& c)
{
    // The four frames step by a quarter turn: centre, right, centre, left, so the fourth leads
    // back to the first. As a template argument the frame number leaves a plain function of one
    // canvas, which is what the table stores.
    const float sway = 3.0f * std::sin(static_cast<float>(Frame) * 1.5708f);
    for (int y = 0; y < c.height; ++y) {
        // 0 at the bottom row, 1 at the top.
        const float up = 1.0f - (static_cast<float>(y) + 0.5f) / static_cast<float>(c.height);
        // Shrinks faster than a straight cone: near 12 pixels at the bottom and 12 * 0.5 * 0.8 =
        // 4.8 at half height.
        const float halfWidth = 12.0f * (1.0f - up) * (0.6f + 0.4f * (1.0f - up));
        // Squaring the height holds the base still and lets the tip take nearly the full sway.
        const float centre = static_cast<float>(c.width) / 2.0f + sway * up * up;
        for (int x = 0; x < c.width; ++x) {
            const float across = std::fabs(static_cast<float>(x) + 0.5f - centre);
            const float inside = halfWidth > 0.0f ? 1.0f - across / halfWidth : 0.0f;
            // Taking off part of the height cools the upper flame, so the yellow core fades to red
            // towards the tip.
            const float core = std::clamp(inside * 1.6f - up * 0.5f, 0.0f, 1.0f);
            // Green runs from 80 at the rim to 255 in the core. Alpha is full from a third of the
            // way in and 0 outside the tongue, where inside is negative.
            c.set(x, y, 255, clampByte(80.0f + 175.0f * core), clampByte(40.0f * core),
                  clampByte(std::clamp(inside * 3.0f, 0.0f, 1.0f) * 255.0f));
        }
    }
}

void paintBlack(Canvas& c)
{
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x)
            c.set(x, y, 0, 0, 0);
}

void paintWhite(Canvas& c)
{
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x)
            c.set(x, y, 255, 255, 255);
}

void paintCircle(Canvas& c)
{
    // Leaves two clear pixels at the sides, so the soft rim is not cut by the image edge. Alpha is
    // half at exactly this radius and goes from full to none over one pixel.
    const float radius = static_cast<float>(c.width) / 2.0f - 2.0f;
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x)
            c.set(x, y, 255, 255, 255, clampByte((radius - centreDistance(c, x, y) + 0.5f) * 255.0f));
}

// White strokes of the given half width along the segments, soft by a pixel.
void paintStrokes(Canvas& c, const float (*segments)[4], int count, float halfWidth)
{
    for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) {
            const float px = static_cast<float>(x) + 0.5f;
            const float py = static_cast<float>(y) + 0.5f;
            float best = 1e9f;
            for (int s = 0; s < count; ++s) {
                // Segment ends are fractions of the canvas, so the same shape fits other sizes:
                // 0.2 on 32 pixels is 6.4.
                const float ax = segments[s][0] * static_cast<float>(c.width);
                const float ay = segments[s][1] * static_cast<float>(c.height);
                const float bx = segments[s][2] * static_cast<float>(c.width);
                const float by = segments[s][3] * static_cast<float>(c.height);
                const float dx = bx - ax;
                const float dy = by - ay;
                // Position of the closest point along the segment. Clamping to its ends gives the
                // stroke round caps. The two ends must differ, or the squared length is zero and
                // the division fails.
                const float t = std::clamp(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
                best = std::min(best, std::hypot(px - ax - t * dx, py - ay - t * dy));
            }
            // Taking the smallest distance over the strokes keeps a crossing as even as a single
            // stroke. With a half width of 2 the alpha is full up to 1.5 pixels away and gone at
            // 2.5.
            c.set(x, y, 255, 255, 255, clampByte((halfWidth - best + 0.5f) * 255.0f));
        }
    }
}

void paintX(Canvas& c)
{
    static const float kSegments[][4] = {{0.2f, 0.2f, 0.8f, 0.8f}, {0.8f, 0.2f, 0.2f, 0.8f}};
    // The array decays to a pointer without its length, so the count must match the rows above.
    paintStrokes(c, kSegments, 2, 2.0f);
}

void paintPlus(Canvas& c)
{
    static const float kSegments[][4] = {{0.5f, 0.15f, 0.5f, 0.85f}, {0.15f, 0.5f, 0.85f, 0.5f}};
    paintStrokes(c, kSegments, 2, 2.0f);
}

void paintMinus(Canvas& c)
{
    static const float kSegments[][4] = {{0.15f, 0.5f, 0.85f, 0.5f}};
    paintStrokes(c, kSegments, 1, 2.0f);
}

void paintMissingTile(Canvas& c)
{
    // A loud checker: whoever sees it knows a tile's texture is missing.
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            // Squares of 8 pixels. A 64 pixel image holds eight each way, an even number, so the
            // checker carries on across neighbouring tiles.
            const bool light = ((x / 8) + (y / 8)) % 2 == 0;
            c.set(x, y, light ? 220 : 60, light ? 40 : 10, light ? 200 : 60);
        }
}

void paintEmptyTile(Canvas& c)
{
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            // Lines only the top and left edges: when the tile repeats, its neighbours supply the
            // other two and the grid stays one pixel wide.
            const bool line = x == 0 || y == 0;
            c.set(x, y, line ? 90 : 48, line ? 90 : 48, line ? 96 : 52);
        }
}

void paintGradientWhite(Canvas& c)
{
    // Dividing by height - 1 makes the bottom row exactly transparent, with the top row fully
    // opaque. The height must therefore be above 1.
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x)
            c.set(x, y, 255, 255, 255, clampByte(255.0f * (1.0f - static_cast<float>(y) / (c.height - 1))));
}

void paintShadow(Canvas& c)
{
    // Whole over the inner part and soft at the rim, so the blob's own alpha decides how dark it lies.
    const float radius = static_cast<float>(c.width) / 2.0f;
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            // Reaches 1 at 0.55 of the radius, so on 64 pixels the inner 17.6 are fully opaque.
            // The cubic on the next line eases both ends of the fade.
            const float t = std::clamp((1.0f - centreDistance(c, x, y) / radius) / 0.45f, 0.0f, 1.0f);
            c.set(x, y, 0, 0, 0, clampByte(255.0f * t * t * (3.0f - 2.0f * t)));
        }
}

void paintProjectedShadow(Canvas& c)
{
    // Longer than it is wide, as a body's shadow lies on the ground.
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            // Scales both axes so that the ellipse's rim lies at length 1. On 128 pixels its half
            // axes are 38.4 and 61.4.
            const float dx = (static_cast<float>(x) + 0.5f - c.width / 2.0f) / (c.width * 0.3f);
            const float dy = (static_cast<float>(y) + 0.5f - c.height / 2.0f) / (c.height * 0.48f);
            const float t = std::max(0.0f, 1.0f - std::hypot(dx, dy));
            // The root keeps the middle dark and drops quickly at the rim: t = 0.25 still gives 90
            // of the peak 180.
            c.set(x, y, 0, 0, 0, clampByte(180.0f * std::sqrt(t)));
        }
}

void paintRing(Canvas& c, int r, int g, int b)
{
    // Stops 6 pixels short of the sides. The line fades over 3 pixels inward and outward, so it
    // ends before the image does.
    const float radius = static_cast<float>(c.width) / 2.0f - 6.0f;
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            const float d = std::fabs(centreDistance(c, x, y) - radius);
            // Transparent pixels carry the ring's colour too, so texture filtering does not blend
            // a foreign colour into the soft edge.
            c.set(x, y, r, g, b, clampByte(255.0f * std::max(0.0f, 1.0f - d / 3.0f)));
        }
}

void paintGlow(Canvas& c, int r, int g, int b)
{
    const float radius = static_cast<float>(c.width) / 2.0f;
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            // The floor at 0 is needed in the corners, which lie beyond the radius: raising a
            // negative number to the power 1.5 gives NaN.
            const float t = std::max(0.0f, 1.0f - centreDistance(c, x, y) / radius);
            c.set(x, y, r, g, b, clampByte(255.0f * std::pow(t, 1.5f)));
        }
}

// The table stores functions that take nothing but a canvas, so a colour variant needs its own
// small wrapper.
void paintOutlineCyan(Canvas& c) { paintRing(c, 0, 255, 255); }
void paintOutlineGreen(Canvas& c) { paintRing(c, 40, 255, 40); }
void paintOutlineWhite(Canvas& c) { paintRing(c, 255, 255, 255); }
void paintOutlineOrange(Canvas& c) { paintRing(c, 255, 140, 0); }
void paintOutlineBlue(Canvas& c) { paintRing(c, 40, 90, 255); }
void paintOutlineRed(Canvas& c) { paintRing(c, 255, 30, 30); }
void paintGlowSet(Canvas& c) { paintGlow(c, 60, 255, 90); }
void paintGlowUnique(Canvas& c) { paintGlow(c, 255, 210, 60); }
void paintGlowArtifact(Canvas& c) { paintGlow(c, 255, 110, 40); }

} // namespace

// Coordinates must lie inside the canvas, as no bounds are tested. The casts keep the low 8 bits,
// so 256 would turn into 0 and computed colours have to pass through clampByte first. With three
// channels the alpha is dropped.
void Canvas::set(int x, int y, int r, int g, int b, int a)
{
    uint8_t* p = pixels.data() + (static_cast<size_t>(y) * width + x) * channels;
    p[0] = static_cast<uint8_t>(r);
    p[1] = static_cast<uint8_t>(g);
    p[2] = static_cast<uint8_t>(b);
    if (channels == 4)
        p[3] = static_cast<uint8_t>(a);
}

namespace {

// The renderer's generated effect images, turned top row first.
void copyGenerated(Canvas& canvas, void (*paint)(std::vector<uint8_t>&))
{
    // The generator fills this buffer with three bytes a pixel and no row padding. The canvas must
    // match the size it paints, because the copy takes its row length from the canvas.
    std::vector<uint8_t> pixels;
    paint(pixels);
    for (int y = 0; y < canvas.height; ++y)
        for (int x = 0; x < canvas.width; ++x) {
            // Reads rows from the end: canvas row 0 comes from the buffer's last row.
            const uint8_t* p = pixels.data() + (static_cast<size_t>(canvas.height - 1 - y) * canvas.width + x) * 3;
            canvas.set(x, y, p[0], p[1], p[2]);
        }
}

void paintEffectWhiteStar(Canvas& c) { copyGenerated(c, &TextureTools::paintWhiteStar); }
void paintEffectWhiteSwipe(Canvas& c) { copyGenerated(c, &TextureTools::paintWhiteSwipe); }
void paintEffectSwipeSquare(Canvas& c) { copyGenerated(c, &TextureTools::paintSwipeSquare); }

} // namespace

// The table is built on the first call and lives until the program ends, so the reference stays
// valid. A row's channel count must suit its painter: a shape held in alpha, such as the white
// circle, would come out as a plain white square with three channels.
const std::vector<SampleTexture>& sampleTextures()
{
    // clang-format off
    static const std::vector<SampleTexture> table = {
        // The effects' images, as the generateTextures command paints them.
        {"Textures/Effects/whiteStar.tga",   16, 16, 3, &paintEffectWhiteStar},
        {"Textures/Effects/whiteSwipe.tga",  64, 64, 3, &paintEffectWhiteSwipe},
        {"Textures/Effects/swipeSquare.tga", 64, 64, 3, &paintEffectSwipeSquare},
        // The ground and wall tiles of Shaders/tiles.sdr.
        {"Textures/Tiles/grass.tga",      128, 128, 3, &paintGrass},
        {"Textures/Tiles/grassLush.tga",  128, 128, 3, &paintGrassLush},
        {"Textures/Tiles/dirt.tga",       128, 128, 3, &paintDirt},
        {"Textures/Tiles/cobbles.tga",    128, 128, 3, &paintCobbles},
        {"Textures/Tiles/water.tga",      128, 128, 3, &paintWater},
        {"Textures/Tiles/wall.tga",       128, 128, 3, &paintWall},
        {"Textures/Tiles/caveFloor.tga",  128, 128, 3, &paintCaveFloor},
        {"Textures/Tiles/caveRubble.tga", 128, 128, 3, &paintCaveRubble},
        {"Textures/Tiles/caveWall.tga",   128, 128, 3, &paintCaveWall},
        // What the maps show of a tile (Shaders/map.sdr).
        {"Textures/Map/ground.tga", 32, 32, 3, &paintMapGround},
        {"Textures/Map/cave.tga",   32, 32, 3, &paintMapCave},
        {"Textures/Map/wall.tga",   32, 32, 3, &paintMapWall},
        // The surfaces of the sample models' skins.
        {"Textures/Models/figure_body.tga", 128, 128, 3, &paintFigureBody},
        {"Textures/Models/figure_gear.tga", 64,  64,  3, &paintFigureGear},
        {"Textures/Models/crate.tga",       64,  64,  3, &paintCrate},
        // The frames of the sprite model Models/Effects/flame.mdl.
        {"Textures/Effects/flame1.tga",     32,  64,  4, &paintFlame<0>},
        {"Textures/Effects/flame2.tga",     32,  64,  4, &paintFlame<1>},
        {"Textures/Effects/flame3.tga",     32,  64,  4, &paintFlame<2>},
        {"Textures/Effects/flame4.tga",     32,  64,  4, &paintFlame<3>},
        // The renderer's built-in shaders, named by the "GameSystem" entry.
        {"Textures/System/black.tga",           8,   8,   3, &paintBlack},
        {"Textures/System/white.tga",           8,   8,   3, &paintWhite},
        {"Textures/System/circle.tga",          64,  64,  4, &paintCircle},
        {"Textures/System/x.tga",               32,  32,  4, &paintX},
        {"Textures/System/plus.tga",            32,  32,  4, &paintPlus},
        {"Textures/System/minus.tga",           32,  32,  4, &paintMinus},
        {"Textures/System/missingTile.tga",     64,  64,  3, &paintMissingTile},
        {"Textures/System/emptyTile.tga",       64,  64,  3, &paintEmptyTile},
        {"Textures/System/gradientWhite.tga",   64,  64,  4, &paintGradientWhite},
        {"Textures/System/shadow.tga",          64,  64,  4, &paintShadow},
        {"Textures/System/projectedShadow.tga", 128, 128, 4, &paintProjectedShadow},
        {"Textures/System/outlineCyan.tga",     64,  64,  4, &paintOutlineCyan},
        {"Textures/System/outlineGreen.tga",    64,  64,  4, &paintOutlineGreen},
        {"Textures/System/outlineWhite.tga",    64,  64,  4, &paintOutlineWhite},
        {"Textures/System/outlineOrange.tga",   64,  64,  4, &paintOutlineOrange},
        {"Textures/System/outlineBlue.tga",     64,  64,  4, &paintOutlineBlue},
        {"Textures/System/outlineRed.tga",      64,  64,  4, &paintOutlineRed},
        {"Textures/System/glowSet.tga",         64,  64,  4, &paintGlowSet},
        {"Textures/System/glowUnique.tga",      64,  64,  4, &paintGlowUnique},
        {"Textures/System/glowArtifact.tga",    64,  64,  4, &paintGlowArtifact},
    };
    // clang-format on
    return table;
}
