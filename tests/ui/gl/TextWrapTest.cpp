// A text widget wraps in the sample font: at its width less 24 pixels, a word
// wider than that alone on its line, the size of the moment a "text" key is
// read, and a page of ten lines in a box for four scrolled by its keys.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "engine/resources/ResourceSystem.h"
#include "tests/ui/gl/MenuGLFixture.h"
#include "ui/UIMenu.h"
#include "ui/UIScrollBar.h"
#include "ui/UIText.h"

namespace {

// Builds menus of one text widget and asks the widget how it broke its lines. SetUp loads the font
// and measures a line in it, so the tests compare with measured sizes and not with fixed glyph
// widths.
class TextWrapTest : public MenuDrawingTest {
protected:
    void SetUp() override
    {
        MenuDrawingTest::SetUp();
        // The font loaded first, so the texts read from the menu measure in it.
        UIWidget probe;
        probe.setFont("Fonts/default.fnt");
        gResourceSystem->waitForAllLoads();
        font = probe.getFont();
        lineHeight = gGraphicsSystem->getTextSize(font, UCString(L"Test")).y;
    }
    // Writes a menu with a single text widget, reloads the menus and returns that widget, or null
    // when the menu is not found or its first widget is no UIText. The keys reach the file in the
    // order given.
    UIText* build(const std::string& keys)
    {
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before the menus are reloaded.
        std::ofstream(root.path() / "app/Assets/UI/wrap.mnu")
            << "name Wrap\nvisible 1\nText {\n font Fonts/default.fnt\n"
            << keys << "\n}\n";
        gUISystem->reloadMenus();
        UIMenu* menu = gUISystem->findMenu("Wrap");
        return menu ? dynamic_cast<UIText*>(menu->getWidgets().front()) : nullptr;
    }
    float width(const UCString& text) const { return gGraphicsSystem->getTextSize(font, text).x; }

    ResourceHandle font;
    float lineHeight = 0.0f;
};

TEST_F(TextWrapTest, LinesBreakBeforeTheWordThatPassesTheWidthLessTwentyFour)
{
    ASSERT_GT(lineHeight, 0.0f);
    // 124 less 24 leaves 100 pixels for a line.
    UIText* text = build(" size 124 200\n text \"the quick brown fox jumps over the lazy dog and runs far away\"");
    ASSERT_NE(text, nullptr);
    ASSERT_GT(text->getLines().count(), 2);
    UCString joined;
    for (const UCString& line : text->getLines()) {
        // Spaces at a line's end are cut before measuring. On a line of spaces alone
        // find_last_not_of gives npos, and npos + 1 is 0: an empty string.
        EXPECT_LE(width(line.substr(0, line.find_last_not_of(L' ') + 1)), 100.0f + width(UCString(L" ")));
        joined += line;
    }
    // Lines keep the space they broke at, so joining them gives the source back.
    EXPECT_EQ(joined, UCString(L"the quick brown fox jumps over the lazy dog and runs far away"));
}

TEST_F(TextWrapTest, AWordWiderThanTheLineStaysWholeOnALineOfItsOwn)
{
    UIText* text = build(" size 60 200\n text \"a extraordinarilylongword b\"");
    ASSERT_NE(text, nullptr);
    ASSERT_EQ(text->getLines().count(), 3);
    EXPECT_EQ(text->getLines()[0], UCString(L"a "));
    EXPECT_EQ(text->getLines()[1], UCString(L"extraordinarilylongword "));
    EXPECT_EQ(text->getLines()[2], UCString(L"b"));
}

TEST_F(TextWrapTest, ATextKeyBeforeTheSizeWrapsAtTheSizeOfThatMoment)
{
    UIText* early = build(" text \"one two three\"\n size 600 200");
    ASSERT_NE(early, nullptr);
    EXPECT_EQ(early->getLines().count(), 3) << "no width yet: a word a line";
    UIText* late = build(" size 600 200\n text \"one two three\"");
    ASSERT_NE(late, nullptr);
    EXPECT_EQ(late->getLines().count(), 1);
}

TEST_F(TextWrapTest, TenLinesInABoxForFourPageByThreeAndEndShowsTheLastAlone)
{
    const float spacing = gUISystem->getSettings().text.spaceBetweenTextLines;
    // The cast drops a fraction and the 1 more than makes up for it: at 16.3 a line, 65.2 becomes
    // 65, then 66, room for four lines but not five.
    const int height = static_cast<int>(4.0f * (lineHeight + spacing)) + 1;
    UIText* text = build(" size 300 " + std::to_string(height) +
                         "\n keyboardControl 1\n text \"L0\\nL1\\nL2\\nL3\\nL4\\nL5\\nL6\\nL7\\nL8\\nL9\"");
    ASSERT_NE(text, nullptr);
    ASSERT_EQ(text->getLines().count(), 10);
    EXPECT_EQ(text->getVisibleLines(), 4);
    text->updateText();
    EXPECT_EQ(text->getWideText(), UCString(L"L0\nL1\nL2\nL3\n"));
    EXPECT_TRUE(text->getScrollBar()->isVisible());
    gUISystem->setFocusWidget(text);
    // 209 is Page Down. It moves by three of the four visible lines, so L3 ends the first page and
    // opens the second.
    EXPECT_TRUE(text->handleKey(209, true, false)) << "the main menu, full-screen, takes the interface's keys first";
    text->updateText();
    EXPECT_EQ(text->getWideText(), UCString(L"L3\nL4\nL5\nL6\n"));
    // 207 is End: the last line goes to the top of the box with nothing below it.
    EXPECT_TRUE(text->handleKey(207, true, false));
    text->updateText();
    EXPECT_EQ(text->getWideText(), UCString(L"L9\n"));
}

TEST_F(TextWrapTest, CarriageReturnsBeforeLineFeedsChangeNothing)
{
    UIText* text = build(" size 300 200");
    ASSERT_NE(text, nullptr);
    const std::string lf = "first line\nsecond\n";
    const std::string crlf = "first line\r\nsecond\r\n";
    text->setText(lf.data(), static_cast<int>(lf.size()), false, true);
    // A copy, because the next setText replaces the widget's lines.
    const Array<UCString> expected = text->getLines();
    text->setText(crlf.data(), static_cast<int>(crlf.size()), false, true);
    EXPECT_EQ(text->getLines(), expected);
    // The final line feed ends the second line and starts no third.
    EXPECT_EQ(expected.count(), 2);
}

} // namespace
