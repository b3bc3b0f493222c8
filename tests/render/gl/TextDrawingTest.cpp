// Text measured and drawn with a font of known glyphs (A 8 x 10, B 9 x 12,
// a space 4 wide, a caret 3 wide; entry 0 10 high; 2 between lines): the
// sizes as a table, the glyph quads the drawing adds (colour codes, the
// stack, "l", carets that start no code, shadows, newlines, tabs, the
// texture rectangles), the font switches, the larger fonts' glyphs, and a
// golden page in the sample fonts (GRIMVALE_KEEP_IMAGES=1 keeps
// build/golden/render/text_page.actual.tga).
#include "tests/render/gl/TextGLFixture.h"

namespace {

const std::vector<TextGLTest::Glyph> kAB = {
    {'A', 8, 10, 0.25f, 0.5f, 0.75f, 1.0f},
    {'B', 9, 12},
    {' ', 4, 10},
    {'^', 3, 10},
};

class TextDrawingTest : public TextGLTest {
protected:
    void SetUp() override
    {
        TextGLTest::SetUp();
        TextLayout layout;
        layout.spaceBetweenTextLines = 2.0f;
        graphics->setTextLayout(layout);
        ab = &font("ab", kAB);
    }
    std::vector<Quad> draw(const char* text, const Color& color = Color(0, 1, 0), bool shadow = false)
    {
        graphics->drawText(*ab, String(text), 100, 50, color, shadow, 0.5f);
        return quads();
    }

    const ResourceHandle* ab = nullptr;
};

TEST_F(TextDrawingTest, SizesFollowTheGlyphsTheLinesAndTheCodes)
{
    struct Case {
        const char* text;
        Vector2 size;
    };
    const Case cases[] = {
        {"AB", Vector2(19, 14)},           // 8 + 1 + 9 + 1, the taller glyph and the spacing
        {"AB\n", Vector2(19, 14)},         // a trailing empty line adds nothing
        {"A\n\nB", Vector2(10, 38)},       // the empty line as high as entry 0
        {"A\\nB", Vector2(10, 26)},        // backslash-n is a newline
        {"^c001A^c145B", Vector2(19, 14)}, // codes take no room
        {"^l000^c001A", Vector2(9, 12)},   // after "l" codes are still skipped
        {"^xA", Vector2(13, 12)},          // a caret of no code is a character
        {"A^c1", Vector2(13, 12)},         // too short for a code
        {"A^cx01", Vector2(13, 12)},       // not digits
        {"A\tB", Vector2(40, 14)},         // a tab: 5 x the space's 4 + 1
        {"A^f000B", Vector2(19, 14)},      // a font that cannot be loaded keeps the current one
        {"A^f999B", Vector2(19, 14)},      // beyond the font table: entry 0's, which names none
        {"", Vector2(0, 0)},
        {"xyz", Vector2(0, 0)}, // nothing the font has
    };
    for (const Case& c : cases)
        EXPECT_EQ(graphics->getTextSize(*ab, String(c.text)), c.size) << '"' << c.text << '"';

    UCString wide = L"A";
    wide.push_back(static_cast<wchar_t>(0x4E00));
    wide.push_back(L'B');
    EXPECT_EQ(graphics->getTextSize(*ab, wide), Vector2(19, 14)) << "a character beyond the code page is skipped";
    EXPECT_EQ(graphics->getTextSize(ResourceHandle(), String("AB")), Vector2()) << "no font";
}

TEST_F(TextDrawingTest, ColourCodesPushAndPopAroundTheGivenColour)
{
    ContextHold hold(*graphics);
    const PackedRGBAColor green = packed(Color(0, 1, 0), 0.5f);
    const PackedRGBAColor red = packed(Color(1, 0, 0), 0.5f);

    std::vector<Quad> q = draw("A^c001B^c145A");
    ASSERT_EQ(q.size(), 3u);
    EXPECT_EQ(q[0].color, green);
    EXPECT_EQ(q[1].color, red);
    EXPECT_EQ(q[2].color, green) << "145 pops back to the given colour";
    EXPECT_FLOAT_EQ(q[1].x0, 109.0f) << "the pen moves by the width and 1";
    EXPECT_FLOAT_EQ(q[2].x0, 119.0f);

    q = draw("^c145A");
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0].color, green) << "145 on an empty stack is the given colour";

    q = draw("^c001^c003A^c145B^c145A");
    ASSERT_EQ(q.size(), 3u);
    EXPECT_EQ(q[0].color, packed(Color(0, 0, 1), 0.5f));
    EXPECT_EQ(q[1].color, red) << "one pop goes back one colour";
    EXPECT_EQ(q[2].color, green);

    q = draw("^l000^c001A");
    ASSERT_EQ(q.size(), 1u) << "the code after l is skipped, not drawn";
    EXPECT_EQ(q[0].color, green) << "and not applied";

    q = draw("^xA");
    ASSERT_EQ(q.size(), 2u) << "a caret that starts no code is drawn";
    EXPECT_FLOAT_EQ(q[0].x1 - q[0].x0, 3.0f);
}

TEST_F(TextDrawingTest, GlyphQuadsStandWhereThePenIs)
{
    ContextHold hold(*graphics);
    std::vector<Quad> q = draw("A");
    ASSERT_EQ(q.size(), 1u);
    EXPECT_FLOAT_EQ(q[0].x0, 100.0f);
    EXPECT_FLOAT_EQ(q[0].y0, 50.0f);
    EXPECT_FLOAT_EQ(q[0].x1, 108.0f);
    EXPECT_FLOAT_EQ(q[0].y1, 60.0f);
    // u from left to right, v from 1 - top at the top to 1 - bottom at the bottom.
    EXPECT_FLOAT_EQ(q[0].u0, 0.25f);
    EXPECT_FLOAT_EQ(q[0].v0, 0.5f);
    EXPECT_FLOAT_EQ(q[0].u1, 0.75f);
    EXPECT_FLOAT_EQ(q[0].v1, 0.0f);

    q = draw("AB", Color(1, 1, 1), true);
    ASSERT_EQ(q.size(), 4u) << "each glyph after its shadow";
    const PackedRGBAColor black = packed(Color(0, 0, 0), 0.5f);
    EXPECT_EQ(q[0].color, black);
    EXPECT_FLOAT_EQ(q[0].x0, 101.0f);
    EXPECT_FLOAT_EQ(q[0].y0, 51.0f);
    EXPECT_FLOAT_EQ(q[0].x1, 109.0f);
    EXPECT_FLOAT_EQ(q[0].y1, 61.0f);
    EXPECT_EQ(q[1].color, packed(Color(1, 1, 1), 0.5f));
    EXPECT_FLOAT_EQ(q[1].x0, 100.0f);
    EXPECT_EQ(q[2].color, black);
    EXPECT_FLOAT_EQ(q[2].x0, 110.0f);
    EXPECT_FLOAT_EQ(q[3].x0, 109.0f);

    q = draw("A\nB\tA");
    ASSERT_EQ(q.size(), 3u);
    EXPECT_FLOAT_EQ(q[1].x0, 100.0f) << "a new line starts at x";
    EXPECT_FLOAT_EQ(q[1].y0, 62.0f) << "below the line's height and the spacing";
    EXPECT_FLOAT_EQ(q[2].x0, 131.0f) << "9 for B, then the tab's 21";
}

TEST_F(TextDrawingTest, AFontCodeFlushesAndDrawsOnInTheDefinitionsFont)
{
    ContextHold hold(*graphics);
    // FontType 2, SmallDefault: the sample's "small", 11 high.
    std::vector<Quad> q = draw("A^f002BB");
    ASSERT_EQ(q.size(), 2u) << "the glyphs before the switch were flushed with their font";
    EXPECT_FLOAT_EQ(q[0].x0, 109.0f);
    EXPECT_FLOAT_EQ(q[0].y1 - q[0].y0, 11.0f);
    EXPECT_NE(graphics->getBatch().shader, graphics->getShader(fontOf(*ab)->shader));

    // FontType 0 names no font: the drawing ends there.
    q = draw("A^f000B");
    ASSERT_EQ(q.size(), 1u);
    EXPECT_FLOAT_EQ(q[0].x0, 100.0f);
    EXPECT_EQ(graphics->getBatch().shader, graphics->getShader(fontOf(*ab)->shader));

    graphics->bindShader(nullptr);
    graphics->drawText(ResourceHandle(), String("AB"), 0, 0, Color(1, 1, 1), false, 1.0f);
    EXPECT_TRUE(quads().empty()) << "no font draws nothing";
    EXPECT_EQ(graphics->getBatch().shader, nullptr);
}

TEST_F(TextDrawingTest, AFontFileOfOtherWordsAndMissingNumbersLoadsTheSameWay)
{
    root.write("app/Assets/Fonts/short.fnt", "big 12 indexes [ 5 300 -7 ");
    asset("Textures/Fonts/short.tga", tgaFile(8, 8, 4, std::vector<uint8_t>(256, 255)));
    const FontResource* f = fontOf(request("short"));
    ASSERT_TRUE(f);
    EXPECT_EQ(f->name, "short");
    EXPECT_EQ(f->size, 12);
    EXPECT_EQ(f->charIndexes[0], 5);
    EXPECT_EQ(f->charIndexes[1], -1) << "an index past the 256 records";
    EXPECT_EQ(f->charIndexes[2], -1);
    EXPECT_EQ(f->charIndexes[3], 0) << "missing numbers read 0";
    EXPECT_EQ(f->charData[7].width, 0);
    EXPECT_TRUE(graphics->getShader(f->shader)) << "the shader of Textures/Fonts/short.tga";
}

// The built-in fonts replaced: the default font's A is 10 high, the large font's 20 x 16.
class HigherResFontTest : public TextGLTest {
protected:
    void writeFonts() override
    {
        writeFont("default", {{'A', 8, 10}});
        writeFont("large", {{'A', 20, 16, 0.5f, 0.0f, 1.0f, 0.5f}});
    }
};

TEST_F(HigherResFontTest, GlyphsOfTheLargerFontAreScaledToTheLineHeight)
{
    const ResourceHandle& defaultFont = *graphics->getStandardResource(3);
    ASSERT_EQ(graphics->getHigherResFont(defaultFont).getIndex(), request("large").getIndex());
    set("r_higherResFonts", "1");
    EXPECT_EQ(graphics->getTextSize(defaultFont, String("A")), Vector2(13.5f, 10));
    ContextHold hold(*graphics);
    graphics->drawText(defaultFont, String("A"), 0, 0, Color(1, 1, 1), false, 1.0f);
    std::vector<Quad> q = quads();
    ASSERT_EQ(q.size(), 1u);
    EXPECT_FLOAT_EQ(q[0].x1 - q[0].x0, 12.5f);
    EXPECT_FLOAT_EQ(q[0].y1 - q[0].y0, 10.0f);
    EXPECT_FLOAT_EQ(q[0].u0, 0.5f) << "the larger font's rectangle";
    EXPECT_FLOAT_EQ(q[0].v1, 0.5f);

    set("r_higherResFonts", "0");
    EXPECT_EQ(graphics->getTextSize(defaultFont, String("A")), Vector2(9, 10));
}

TEST_F(TextGLTest, APageInTheSampleFonts)
{
    ContextHold hold(*graphics);
    clearScreen(0.12f, 0.14f, 0.2f);
    const ResourceHandle& small = *graphics->getStandardResource(2);
    const ResourceHandle& normal = *graphics->getStandardResource(3);
    const Color white(1, 1, 1);
    graphics->drawText(normal, String("The quick brown fox jumps over the lazy dog."), 20, 20, white, false, 1.0f);
    graphics->drawText(normal, String("THE FIVE BOXING WIZARDS JUMP QUICKLY 0123456789"), 20, 40, white, true, 1.0f);
    graphics->drawText(small, String("small: !\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~"), 20, 62, white, false, 1.0f);
    graphics->drawText(normal, String("^c001red ^c002green ^c003blue^c145^c145^c145 white ^c005yellow^c145 again"), 20,
                       84, white, true, 1.0f);
    graphics->drawText(normal, String("name\tlevel\tclass\nWren\t12\tHexer\nBrannoc\t9\tWarden"), 20, 110,
                       Color(0.8f, 0.9f, 1.0f), false, 1.0f);
    graphics->drawText(normal, String("default ^f003large ^f004huge ^f005critical ^f006xp ^f007item"), 20, 180, white,
                       true, 1.0f);
    graphics->drawText(normal, String("half seen"), 20, 230, white, true, 0.5f);
    graphics->drawRect2D(Vector2(10, 10), Vector2(630, 260), 1.0f, Color(1, 0.8f, 0.2f), 65535);
    graphics->drawLine2D(Vector2(10, 100), Vector2(630, 100), 1.0f, Color(0.5f, 0.5f, 0.5f), 0x0F0F);
    EXPECT_TRUE(golden::matchesGolden(grab(), "render", "text_page", golden::within(2).allowing(0.002, 40)));
}

} // namespace
