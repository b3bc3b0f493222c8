/*
 * Draws a font from a table of polylines and describes it in text. For each glyph, makeStrokeFont
 * reserves a cell in the atlas, has segmentsOf scale the strokes to pixels, and sets alpha by how
 * many sample points lie within the pen's radius of a segment. Cells fill rows from left to right
 * in table order. Their rectangles are kept by character code, and the text is written from them
 * once every glyph has been placed.
 */
#include "tools/fontgen/StrokeFont.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace {

// A glyph on the grid: x from 0 to its width, y from 0 (the top of the
// capitals) through 2 (the top of the small letters) and 6 (the baseline)
// to 8 (the bottom of the descenders). Strokes are polylines of "xy" digit
// pairs, separated by blanks; a single point is a dot.
struct Glyph {
    char character;
    // In grid units, without the padding that makeStrokeFont adds on both sides.
    int width;
    // One character per coordinate limits the grid to 0 through 9. "0004 06" is a line from (0, 0)
    // to (0, 4) and a dot at (0, 6).
    const char* strokes;
};

// clang-format off
const Glyph kGlyphs[] = {
    {' ', 3, ""},
    {'!', 1, "0004 06"},
    {'"', 2, "0001 2021"},
    {'#', 4, "1016 3036 0242 0444"},
    {'$', 4, "413010010213334445361605 2026"},
    {'%', 4, "0640 11 35"},
    {'&', 4, "4612112031320405162644"},
    {'\'', 1, "0001"},
    {'(', 2, "20020527"},
    {')', 2, "00220507"},
    {'*', 4, "2125 0244 4204"},
    {'+', 4, "2125 0343"},
    {',', 1, "1607"},
    {'-', 4, "0343"},
    {'.', 1, "06"},
    {'/', 4, "0640"},
    {'0', 4, "103041453616050110 3115"},
    {'1', 4, "012026 0646"},
    {'2', 4, "01103041420646"},
    {'3', 4, "01103041423313 334445361605"},
    {'4', 4, "36300444"},
    {'5', 4, "4000033344453606"},
    {'6', 4, "30100105163645443303"},
    {'7', 4, "004016"},
    {'8', 4, "10304142331304051636454433 13020110"},
    {'9', 4, "43130201103041453616"},
    {':', 1, "02 06"},
    {';', 1, "12 1607"},
    {'<', 3, "310335"},
    {'=', 4, "0242 0444"},
    {'>', 3, "013305"},
    {'?', 4, "01103041422324 26"},
    {'@', 4, "34321214344341301001051646"},
    {'A', 4, "0602204246 0444"},
    {'B', 4, "06003041423303 3344453606"},
    {'C', 4, "4130100105163645"},
    {'D', 4, "00062644422000"},
    {'E', 4, "40000646 0333"},
    {'F', 4, "400006 0333"},
    {'G', 4, "41301001051636454323"},
    {'H', 4, "0006 4046 0343"},
    {'I', 2, "0020 1016 0626"},
    {'J', 4, "4045361605"},
    {'K', 4, "0006 400346"},
    {'L', 4, "000646"},
    {'M', 4, "0600234046"},
    {'N', 4, "06004640"},
    {'O', 4, "103041453616050110"},
    {'P', 4, "06003041423303"},
    {'Q', 4, "103041453616050110 2447"},
    {'R', 4, "06003041423303 2346"},
    {'S', 4, "413010010213334445361605"},
    {'T', 4, "0040 2026"},
    {'U', 4, "000516364540"},
    {'V', 4, "002640"},
    {'W', 4, "0016233640"},
    {'X', 4, "0046 4006"},
    {'Y', 4, "002340 2326"},
    {'Z', 4, "00400646"},
    {'[', 2, "20000727"},
    {'\\', 4, "0046"},
    {']', 2, "00202707"},
    {'^', 4, "022042"},
    {'_', 4, "0747"},
    {'`', 2, "0011"},
    {'a', 4, "12324346 4414051646"},
    {'b', 4, "00063645433202"},
    {'c', 4, "421203051646"},
    {'d', 4, "40461605031242"},
    {'e', 4, "044443321203051646"},
    {'f', 3, "30201116 0232"},
    {'g', 4, "42473808 461605031242"},
    {'h', 4, "0006 0312324346"},
    {'i', 1, "0206 00"},
    {'j', 2, "121708 10"},
    {'k', 4, "0006 420446"},
    {'l', 1, "0006"},
    {'m', 6, "0602 0312223336 3342526366"},
    {'n', 4, "0602 0312324346"},
    {'o', 4, "123243453616050312"},
    {'p', 4, "08023243453606"},
    {'q', 4, "48421203051646"},
    {'r', 3, "0602 031232"},
    {'s', 4, "4212031434453606"},
    {'t', 3, "10152636 0232"},
    {'u', 4, "0205163645 4246"},
    {'v', 4, "022642"},
    {'w', 6, "0216335662"},
    {'x', 4, "0246 4206"},
    {'y', 4, "0226 4218"},
    {'z', 4, "02420646"},
    {'{', 3, "302011130415162737"},
    {'|', 1, "0008"},
    {'}', 3, "001021233425261707"},
    {'~', 4, "0312233443"},
};
// clang-format on

struct Point {
    float x;
    float y;
};

struct Segment {
    Point a;
    Point b;
};

// Projects p onto the segment's line and clamps to its ends, which gives strokes round caps. From
// (0, 0) to (10, 0), the point (13, 4) has t = 1.3, clamped to 1, and a distance of 5. A segment
// of no length keeps t at 0, so a dot becomes a disc.
float distanceToSegment(const Point& p, const Segment& s)
{
    const float dx = s.b.x - s.a.x;
    const float dy = s.b.y - s.a.y;
    // This is the squared length, as the projection needs; no root is taken.
    const float length = dx * dx + dy * dy;
    float t = length > 0.0f ? ((p.x - s.a.x) * dx + (p.y - s.a.y) * dy) / length : 0.0f;
    t = std::clamp(t, 0.0f, 1.0f);
    const float ex = s.a.x + t * dx - p.x;
    const float ey = s.a.y + t * dy - p.y;
    return std::sqrt(ex * ex + ey * ey);
}

// The glyph's polylines as segments in the cell's pixels.
std::vector<Segment> segmentsOf(const Glyph& glyph, float pad, float unit)
{
    std::vector<Segment> out;
    std::vector<Point> line;
    // Ends a polyline: n points give n - 1 segments, a single point gives one of no length, and no
    // points give nothing, so the space glyph yields an empty list.
    const auto finish = [&] {
        if (line.size() == 1)
            out.push_back({line[0], line[0]});
        for (size_t i = 1; i < line.size(); ++i)
            out.push_back({line[i - 1], line[i]});
        line.clear();
    };
    for (const char* c = glyph.strokes; *c; ++c) {
        if (*c == ' ') {
            finish();
            continue;
        }
        // A lone last digit is dropped; stepping over a pair here would carry c past the
        // terminator.
        if (!c[1])
            break;
        line.push_back({pad + static_cast<float>(c[0] - '0') * unit, pad + static_cast<float>(c[1] - '0') * unit});
        ++c;
    }
    // The last polyline has no blank after it, so it is closed here.
    finish();
    return out;
}

// The attribute lets the compiler check the arguments against the format.
void appendFormat(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void appendFormat(std::string& out, const char* format, ...)
{
    // vsnprintf cuts longer text to 255 characters; the lines written below are far shorter.
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    out += text;
}

} // namespace

// Returns false when the height leaves no room for the grid, with out untouched, or when the rows
// run off the atlas, with out.pixels partly drawn and out.fnt not yet replaced.
bool makeStrokeFont(int height, FontAtlas& out)
{
    constexpr int kSize = FontAtlas::kSize;
    constexpr int kSamples = 4;
    constexpr int kGap = 2;
    // The pen thickens with the height. The pad is its radius rounded up to whole pixels, and the
    // eight grid steps share what remains: height 24 gives radius 1.45, pad 2 and unit 2.5, while
    // height 2 gives unit 0 and is refused.
    const float radius = 0.25f + 0.05f * static_cast<float>(height);
    const float pad = std::ceil(radius);
    const float unit = (static_cast<float>(height) - 2.0f * pad) / 8.0f;
    if (unit <= 0.0f)
        return false;

    struct Cell {
        int x = 0;
        int y = 0;
        int width = 0;
    };
    Cell cells[256];
    bool mapped[256] = {};
    out.pixels.assign(static_cast<size_t>(kSize) * kSize * 4, 0);
    // White ink: the colour is the vertex colour, the alpha the glyph's coverage.
    for (size_t i = 0; i < out.pixels.size(); i += 4)
        out.pixels[i] = out.pixels[i + 1] = out.pixels[i + 2] = 255;

    int x = kGap;
    int y = kGap;
    for (const Glyph& glyph : kGlyphs) {
        const int width = static_cast<int>(std::ceil(static_cast<float>(glyph.width) * unit + 2.0f * pad));
        // Starts a new row when the cell and the gap after it would cross the right edge. The gaps
        // keep filtered reads at a cell's edge from picking up a neighbour's ink.
        if (x + width + kGap > kSize) {
            x = kGap;
            y += height + kGap;
        }
        if (y + height + kGap > kSize)
            return false;
        // Unsigned, so that the code is a valid index into the 256 entries even where char is
        // signed.
        const auto code = static_cast<unsigned char>(glyph.character);
        cells[code] = {x, y, width};
        mapped[code] = true;
        const std::vector<Segment> segments = segmentsOf(glyph, pad, unit);
        for (int py = 0; py < height; ++py)
            for (int px = 0; px < width; ++px) {
                // Counts the hits among 4 x 4 points spread evenly over the pixel. 4 hits of 16
                // give an alpha of 64.
                int inked = 0;
                for (int sy = 0; sy < kSamples; ++sy)
                    for (int sx = 0; sx < kSamples; ++sx) {
                        const Point p{static_cast<float>(px) + (static_cast<float>(sx) + 0.5f) / kSamples,
                                      static_cast<float>(py) + (static_cast<float>(sy) + 0.5f) / kSamples};
                        for (const Segment& s : segments)
                            if (distanceToSegment(p, s) <= radius) {
                                ++inked;
                                // A sample counts once however many strokes cover it, so inked
                                // stays within 16 where strokes cross.
                                break;
                            }
                    }
                const size_t at = (static_cast<size_t>(y + py) * kSize + static_cast<size_t>(x + px)) * 4;
                out.pixels[at + 3] =
                    static_cast<uint8_t>(std::lround(255.0f * static_cast<float>(inked) / (kSamples * kSamples)));
            }
        x += width + kGap;
    }

    out.fnt.clear();
    appendFormat(out.fnt, "size %d\n\ncharIndexes\n{\n", height);
    // A mapped byte's index is the byte itself, the others get -1. The charData block must
    // therefore hold an entry for every byte, in order, or the indexes would point at the wrong
    // rectangles.
    for (int c = 0; c < 256; ++c)
        appendFormat(out.fnt, "%d%s", mapped[c] ? c : -1, c % 16 == 15 ? "\n" : " ");
    out.fnt += "}\n\ncharData\n{\n";
    const float texel = 1.0f / static_cast<float>(kSize);
    for (int c = 0; c < 256; ++c) {
        if (mapped[c]) {
            const Cell& cell = cells[c];
            // Left, top, right and bottom as fractions of the atlas, then the size in pixels. An x
            // of 64 becomes 0.25; right and bottom are the edges just past the last pixel.
            appendFormat(out.fnt, "%.6f %.6f %.6f %.6f %d %d\n", cell.x * texel, cell.y * texel,
                         (cell.x + cell.width) * texel, (cell.y + height) * texel, cell.width, height);
        } else {
            // Entry 0 gives an empty line its height.
            appendFormat(out.fnt, "0 0 0 0 0 %d\n", c == 0 ? height : 0);
        }
    }
    out.fnt += "}\n";
    return true;
}
