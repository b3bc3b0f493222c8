/*
 * Checks how colours are found by name, index and markup code, and how a colour value computes and
 * converts itself. The table tests use a fixture that creates the global colour system before each
 * test and destroys it afterwards; the name, arithmetic and conversion tests run without it, and
 * one test insists that it is absent. A capture object swaps the report sink while it lives, so a
 * test can assert the reported text or that nothing was reported.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

#include "engine/core/ColorSystem.h"
#include "engine/core/ColorType.h"
#include "engine/core/Markup.h"
#include "engine/core/Report.h"

namespace {

// Global because the sink is a plain function with no object to write to. A second capture inside
// the first would wipe the first one's lines.
std::vector<String> gLines;

void captureLine(int, const String& text) { gLines.push_back(text); }

// Collects what is reported while it lives.
struct ReportCapture {
    // This initialiser runs before the constructor body, so it holds the sink that was active
    // before captureLine replaces it.
    ReportSink previous = getReportSink();
    ReportCapture()
    {
        // The destructor leaves the lines in place, so those of an earlier capture must go here.
        gLines.clear();
        setReportSink(captureLine);
    }
    ~ReportCapture() { setReportSink(previous); }
};

class ColorTest : public testing::Test {
protected:
    void SetUp() override { ColorSystem::create(); }
    void TearDown() override { ColorSystem::destroy(); }
};

// EXPECT rather than ASSERT, so one call reports every wrong channel. Failures point into this
// function, which is why looping callers add a trace with the case.
void expectColor(const Color& c, float r, float g, float b)
{
    EXPECT_FLOAT_EQ(c.r, r);
    EXPECT_FLOAT_EQ(c.g, g);
    EXPECT_FLOAT_EQ(c.b, b);
}

struct TextColor {
    const char* text;
    float r, g, b;
};

} // namespace

// An unknown name gives 146, the same value as "None", while the empty name has its own value 148.
// Names are not trimmed: "Red " with its trailing blank is unknown.
TEST(ColorType, NamesAreCaseBlindAndQuiet)
{
    ReportCapture capture;
    struct Case {
        const char* name;
        int value;
    } cases[] = {
        {"White", 0},           {"red", 1},           {"RED", 1},   {"Black", 10},
        {"BlancheDalmond", 18}, {"lawngreen", 72},    {"Gold", 61}, {"Pop", 145},
        {"None", 146},          {"LightPurple", 147}, {"", 148},    {"NoSuchColour", 146},
        {"Red ", 146},
    };
    for (const Case& c : cases)
        EXPECT_EQ(colorTypeFromName(c.name), c.value) << c.name;
    EXPECT_TRUE(gLines.empty());
}

// Valid indices run from 0 to 148, so 149 is the first one past the end.
TEST_F(ColorTest, TableEntriesAndIndexBounds)
{
    const ColorSystem& cs = *gColorSystem;
    expectColor(cs.getColor(kColorRed), 1, 0, 0);
    expectColor(cs.getColor(kColorBlack), 0, 0, 0);
    expectColor(cs.getColor(kColorDarkSlateGrey), 0.184f, 0.31f, 0.31f);
    expectColor(cs.getColor(kColorUnnamed), 0.75f, 0, 0);
    // Out of range on either side (a markup code with missing or negative digits) is White.
    for (int index : {149, 1000, INT_MAX, -1, -48, INT_MIN})
        expectColor(cs.getColor(index), 1, 1, 1);

    // The constructor from an index looks in the same table and has the same fallback to White.
    expectColor(Color(kColorGold), 1, 0.843f, 0);
    expectColor(Color(-5), 1, 1, 1);
    expectColor(Color(149), 1, 1, 1);
}

TEST_F(ColorTest, MalformedMarkupCodesStayInTheTable)
{
    // Value characters below '0' make the parsed index negative; above '9' too large.
    const TextColor cases[] = {
        {"^c001", 1, 0, 0}, {"^c148", 0.75f, 0, 0}, {"^c-01", 1, 1, 1}, {"^c  1", 1, 1, 1},
        {"^c!!!", 1, 1, 1}, {"^c999", 1, 1, 1},     {"^c:::", 1, 1, 1},
    };
    for (const TextColor& c : cases) {
        SCOPED_TRACE(c.text);
        int kind = 0;
        int value = 0;
        // Even a malformed code parses successfully; the range check is left to the colour lookup.
        // If a character counts as its distance from '0', ':' is 10 and "^c:::" gives 1110, far
        // past 148.
        ASSERT_TRUE(parseMarkupCode(String(c.text), 0, kind, value));
        EXPECT_EQ(kind, 'c');
        expectColor(gColorSystem->getColor(value), c.r, c.g, c.b);
        expectColor(Color(value), c.r, c.g, c.b);
    }
}

TEST(ColorWithoutSystem, LeavesValuesAlone)
{
    // Holds after the fixture's tests only if ColorSystem::destroy() resets the global pointer to
    // null.
    ASSERT_EQ(gColorSystem, nullptr);
    // Without a table even a valid index gives black, not the White used for a bad index.
    expectColor(Color(kColorRed), 0, 0, 0);

    ReportCapture capture;
    Color out(0.1f, 0.2f, 0.3f);
    ColorSystem::getColorByName("Red", out);
    expectColor(out, 0.1f, 0.2f, 0.3f);
    ASSERT_EQ(gLines.size(), 1u);
    EXPECT_EQ(gLines[0], "Color system not available yet!\n");
}

// Text that is no colour name is read as up to three numbers. Missing ones are 0, a fourth is
// ignored, and a word that is no number counts as 0 but keeps its place: "bogus 0.5" puts 0.5 in
// green. Values above 1 are not clamped.
TEST_F(ColorTest, ParseColor)
{
    const TextColor cases[] = {
        {"Red", 1, 0, 0},
        {"red", 1, 0, 0},
        {"DARKORANGE", 1, 0.549f, 0},
        {"0.5 0.25 1", 0.5f, 0.25f, 1},
        {"0.5", 0.5f, 0, 0},
        {"  0.5\t0.25  ", 0.5f, 0.25f, 0},
        {"1 2 3 4", 1, 2, 3},
        {"", 0, 0, 0},
        {"None", 0, 0, 0},
        {"Pop", 0, 0, 0},
        {"bogus 0.5", 0, 0.5f, 0},
    };
    for (const TextColor& c : cases) {
        SCOPED_TRACE(c.text);
        expectColor(gColorSystem->parseColor(c.text), c.r, c.g, c.b);
        // No case expects 9, so a channel left unwritten shows up.
        Color out(9, 9, 9);
        ColorSystem::getColorByName(c.text, out);
        expectColor(out, c.r, c.g, c.b);
    }
}

// Codes have three digits padded with zeros. A bad index falls back to code 000, but an unknown
// name gives 146, as in colorTypeFromName.
TEST_F(ColorTest, ColorCodes)
{
    struct Case {
        int index;
        const char* code;
    } byIndex[] = {{0, "^c000"},   {5, "^c005"},   {61, "^c061"},   {145, "^c145"},
                   {148, "^c148"}, {149, "^c000"}, {1000, "^c000"}, {-1, "^c000"}};
    for (const Case& c : byIndex)
        EXPECT_EQ(ColorSystem::getColorCode(c.index), c.code) << c.index;

    ReportCapture capture;
    EXPECT_EQ(ColorSystem::getColorCode(String("White")), "^c000");
    EXPECT_EQ(ColorSystem::getColorCode(String("royalblue")), "^c121");
    EXPECT_EQ(ColorSystem::getColorCode(String("unknown")), "^c146");
    EXPECT_TRUE(gLines.empty());
}

TEST(Color, Arithmetic)
{
    Color a(0.5f, 0.25f, 1);
    Color b(0.25f, 0.5f, 0.5f);
    expectColor(a + b, 0.75f, 0.75f, 1.5f);
    expectColor(a - b, 0.25f, -0.25f, 0.5f);
    expectColor(a * 2, 1, 0.5f, 2);
    expectColor(2 * a, 1, 0.5f, 2);
    expectColor(a * b, 0.125f, 0.125f, 0.5f);
    // Traced: the sum is (0.75, 0.75, 1.5), doubled (1.5, 1.5, 3), then multiplied per channel to
    // (1.5, 0, 1.5). Nothing is clamped on the way.
    Color c = a;
    c += b;
    c *= 2;
    c *= Color(1, 0, 0.5f);
    expectColor(c, 1.5f, 0, 1.5f);
    c.set(0, 0, 0);
    EXPECT_TRUE(c.isBlack());
    // The black test is exact, with no tolerance for tiny values.
    EXPECT_FALSE(Color(0, 0, 1e-9f).isBlack());

    EXPECT_TRUE(a == Color(0.5f, 0.25f, 1));
    EXPECT_TRUE(a != b);
    Color nan(NAN, 0, 0);
    EXPECT_TRUE(nan != nan);
    EXPECT_FALSE(nan == nan);

    EXPECT_EQ(a[0], 0.5f);
    EXPECT_EQ(a[1], 0.25f);
    EXPECT_EQ(a[2], 1.0f);
    // An index outside 0 to 2 reads as 0 instead of touching other memory.
    EXPECT_EQ(a[3], 0.0f);
    EXPECT_EQ(a[-1], 0.0f);

    // Strictly inside the tolerance on every component.
    EXPECT_TRUE(Color(0.5f, 0.5f, 0.5f).isNear(Color(0.55f, 0.45f, 0.5f), 0.1f));
    // 0.25 is exact in binary, so the difference equals the tolerance and must fail. With
    // tolerance 0 a colour is not even near itself.
    EXPECT_FALSE(Color(0.5f, 0.5f, 0.5f).isNear(Color(0.5f, 0.5f, 0.75f), 0.25f));
    EXPECT_FALSE(Color(0.5f, 0.5f, 0.5f).isNear(Color(0.5f, 0.5f, 0.5f), 0.0f));
}

TEST(Color, Conversions)
{
    // Scaling happens only when the largest channel exceeds 1: (2, 1, 0) is halved, while (0.5,
    // 0.5, 0.5) stays as it is.
    struct Norm {
        Color in;
        float r, g, b;
    } norms[] = {
        {{2, 1, 0}, 1, 0.5f, 0},
        {{0.5f, 0.5f, 0.5f}, 0.5f, 0.5f, 0.5f},
        {{1, 0.2f, 0.4f}, 1, 0.2f, 0.4f},
        {{0, 0, 4}, 0, 0, 1},
    };
    for (Norm n : norms) {
        n.in.normalizeToMax();
        expectColor(n.in, n.r, n.g, n.b);
    }

    // Channels are clamped to 0..1, NaN counts as 0, and the result is rounded: 0.5 * 255 = 127.5
    // becomes 80 in hex.
    struct Hex {
        Color c;
        const char* text;
    } hexes[] = {
        {{1, 0.5f, 0}, "#ff8000"},  {{0, 0, 0}, "#000000"},   {{0.02f, 0.04f, 1}, "#050aff"},
        {{2, -1, 0.5f}, "#ff0080"}, {{NAN, 1, 1}, "#00ffff"},
    };
    for (const Hex& h : hexes)
        EXPECT_EQ(h.c.toHexString(), h.text);

    // Packing truncates where the hex text rounds: 127.5 becomes 7F and 0.25 * 255 = 63.75 becomes
    // 3F. From the top byte down the order is alpha, blue, green, red.
    struct Packed {
        Color c;
        float alpha;
        uint32_t value;
    } packs[] = {
        {{1, 1, 1}, 1, 0xFFFFFFFFu},
        {{0.5f, 0, 1}, 0.25f, 0x3FFF007Fu},
        {{2, -0.1f, NAN}, 0, 0x000000FFu},
        {{0, 0.999f, 0}, 1.5f, 0xFF00FE00u},
    };
    for (const Packed& p : packs)
        EXPECT_EQ(p.c.toPackedRGBA(p.alpha).value, p.value) << std::hex << p.value;
    PackedRGBAColor packed = Color(0.5f, 0, 1).toPackedRGBA(0.25f);
    EXPECT_EQ(packed.red(), 127);
    EXPECT_EQ(packed.green(), 0);
    EXPECT_EQ(packed.blue(), 255);
    EXPECT_EQ(packed.alpha(), 63);
}

// These conversions work on channels from 0 to 255, not 0 to 1. Five bits of red or blue decode to
// at most 31 * 8 = 248, six bits of green to 63 * 4 = 252.
TEST(Color, Rgb565)
{
    Color c;
    c.setFromRGB565(0xFFFF);
    expectColor(c, 248, 252, 248);
    c.setFromRGB565(0xF81F);
    expectColor(c, 248, 0, 248);
    EXPECT_EQ(Color(255, 255, 255).toRGB565(), 0xFFFF);
    // 300 is clamped to 255 and -5 to 0; 7.6 rounds to 8, which leaves 1 after the low three bits
    // are dropped.
    EXPECT_EQ(Color(300, -5, 7.6f).toRGB565(), 0xF801);

    // Decoding to floats and to bytes agree, and encoding undoes decoding.
    for (int v = 0; v <= 0xFFFF; ++v) {
        uint8_t bytes[4];
        Color::rgb565ToBytes(static_cast<uint16_t>(v), bytes);
        c.setFromRGB565(static_cast<uint16_t>(v));
        // ASSERT stops at the first bad value instead of printing thousands of failures.
        ASSERT_EQ(bytes[0], c.r) << v;
        ASSERT_EQ(bytes[1], c.g) << v;
        ASSERT_EQ(bytes[2], c.b) << v;
        ASSERT_EQ(bytes[3], 255);
        ASSERT_EQ(c.toRGB565(), v);
    }
}
