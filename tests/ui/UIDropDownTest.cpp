// Drop-down boxes and menus read from menu files and pressed through the real
// input service: the open box's rows and bar, the capture that closes it on
// the next press, the pick into the user variable with its select commands,
// choices told apart without case, the menu's rows hit where they are drawn,
// its growth while open, and the hidden menu that draws nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/ui/UIChoosersFixture.h"
#include "ui/UIDropDown.h"
#include "ui/UIScrollBar.h"

namespace {

// Boxes and menus are built from text, clicked at screen positions and judged by what is drawn, by
// the "choice" variable and by marks. The first press opens the list, and the next one picks a row
// or closes it, except on the scroll bar, which leaves the box open. A box takes its choices from
// the rows added to testRows, whereas a menu lists them with a command each in its own block. The
// positions in the tests follow from the sizes in these blocks, so a change to one needs a change
// to the other.
class UIDropDownTest : public UIChoosersTest {};

// A box at (100, 100): closed 120 x 20, open 120 x 100, four rows of 20 from y = 120.
const char* const kBox = "DropDownBox {\n internalName Box\n position 100 100\n baseSize 120 20\n maxSize 120 100\n"
                         " infoProc testRows\n userVar choice\n addSelectCommand \"mark first\"\n"
                         " addSelectCommand \"mark second\"\n}\n";
// The middle of a visible row of the open box: row 0 spans 120 to 140 and is hit at 130. It counts
// rows on the screen, not choices, so after scrolling row 0 is no longer the first choice.
int rowY(int row) { return 130 + 20 * row; }

TEST_F(UIDropDownTest, AnOpenBoxShowsFourRowsAndSixChoicesBringTheBarWhichScrollsByRows)
{
    // Six choices against the (100 - 20) / 20 = 4 rows that fit, so two are left over and the bar
    // is needed.
    for (const char* name : {"A", "B", "C", "D", "E", "F"})
        addRow(name, name);
    UIDropDownBox* box = build<UIDropDownBox>(kBox);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getSize().y, 20.0f);
    EXPECT_EQ(box->getVisibleRows(), 4);
    UIScrollBar* bar = box->getScrollBar();
    ASSERT_NE(bar, nullptr);
    // The call is qualified because getPosition on a scroll bar gives the scroll position, as used
    // further down. The bar starts 16 left of the box's right edge at 220, directly under the
    // closed part, and is as high as the four rows.
    EXPECT_EQ(bar->UIWidget::getPosition().x, 204.0f);
    EXPECT_EQ(bar->UIWidget::getPosition().y, 120.0f);
    EXPECT_EQ(bar->getSize().y, 80.0f);
    EXPECT_FALSE(bar->isVisible()) << "hidden while closed";
    click(150, 110);
    ASSERT_TRUE(box->isOpen());
    EXPECT_EQ(box->getSize().y, 100.0f);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(gUISystem->getMouseWidget(), box);
    const std::vector<Drawn> rows = drawn();
    std::vector<std::string> shown;
    // Texts above 120 belong to the closed part of the box and are left out, so only the rows
    // remain.
    for (const Drawn& d : rows)
        if (d.y >= 120.0f)
            shown.push_back(d.text);
    EXPECT_EQ(shown, (std::vector<std::string>{"A", "B", "C", "D"}));
    // The bar's lower arrow: one row on, the box stays open.
    click(210, 195);
    EXPECT_TRUE(box->isOpen());
    EXPECT_EQ(bar->getPosition(), 1);
    // The press on the bar moved the mouse away from the box; it takes a frame for the box to
    // claim it again, and without it the next press outside could not close the box.
    gUISystem->frame(0.0f);
    EXPECT_EQ(gUISystem->getMouseWidget(), box) << "the box takes the mouse back from the bar";
    int first = 0;
    int last = 0;
    box->getVisibleRange(first, last);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, 4);
    // Scrolled by one, the top row stands for choice 1, and the visible range of 1 to 4 includes
    // both ends.
    EXPECT_EQ(box->choiceAt(150, rowY(0)), 1);
    click(500, 400);
    EXPECT_FALSE(box->isOpen());
    EXPECT_EQ(var("choice"), "") << "a press outside closes it unchanged";
    EXPECT_EQ(gUISystem->getMouseWidget(), nullptr);
    EXPECT_EQ(marks(), "");
}

TEST_F(UIDropDownTest, APickWritesTheValueOrTheTextAndRunsTheSelectCommandsInOrder)
{
    addRow("Mono", "2");
    addRow("Plain", "");
    UIDropDownBox* box = build<UIDropDownBox>(kBox);
    ASSERT_NE(box, nullptr);
    click(150, 110);
    click(150, rowY(0));
    EXPECT_EQ(var("choice"), "2");
    EXPECT_EQ(marks(), "first;second;");
    EXPECT_FALSE(box->isOpen());
    // The variable holds only "2"; the text shown is found by looking that value up among the
    // choices.
    EXPECT_EQ(box->getSelectedChoiceText(), "Mono");
    click(150, 110);
    click(150, rowY(1));
    EXPECT_EQ(var("choice"), "Plain") << "an empty value is the text";
    click(150, 110);
    // Row 3 lies at y = 190, still inside the open box that ends at 200, but only two choices
    // exist. The press closes the box and keeps the earlier value.
    click(150, rowY(3));
    EXPECT_EQ(var("choice"), "Plain") << "a press under the last choice picks nothing";
    EXPECT_FALSE(box->isOpen());
}

TEST_F(UIDropDownTest, ValuesThatDifferInCaseShowTheFirstChoicesText)
{
    // Two values that differ only in case cannot be told apart by the lookup, so the first match
    // wins for every spelling.
    addRow("Upper", "Dolby");
    addRow("Lower", "dolby");
    UIDropDownBox* box = build<UIDropDownBox>(kBox);
    ASSERT_NE(box, nullptr);
    for (const char* value : {"Dolby", "dolby", "DOLBY"}) {
        gUserVarSystem->setString("choice", value);
        EXPECT_EQ(box->getSelectedChoiceText(), "Upper") << value;
        EXPECT_EQ(texts(drawn()), std::vector<std::string>{"Upper"});
    }
    // A value that no choice has gives an empty text, not the first choice.
    gUserVarSystem->setString("choice", "none");
    EXPECT_EQ(box->getSelectedChoiceText(), "");
}

TEST_F(UIDropDownTest, AMenuInAPlacedMenuDrawsItsRowsWhereTheyAreHit)
{
    const std::string widget = "DropDownMenu {\n internalName File\n text File\n position 10 20\n baseSize 60 15\n"
                               " choiceSize 60 15\n addChoice Open \"mark open\"\n addChoice Save \"mark save\"\n"
                               " addChoice Quit \"mark quit\"\n}\n";
    // The menu stands at (200, 100) and the widget at (10, 20) inside it, so it is on the screen
    // at (210, 120). This offset makes drawing and hit testing disagree if either one leaves out
    // the menu's position.
    UIDropDownMenu* dropDown = build<UIDropDownMenu>(widget, "M", "position 200 100");
    ASSERT_NE(dropDown, nullptr);
    click(220, 125);
    ASSERT_TRUE(dropDown->isOpen());
    EXPECT_EQ(dropDown->getSize().y, 15.0f + 45.0f) << "three choices of 15 grow it by 45";
    std::vector<Drawn> rows;
    for (const Drawn& d : drawn())
        if (d.text != "File")
            rows.push_back(d);
    ASSERT_EQ(rows.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(rows[static_cast<size_t>(i)].x, 210.0f);
        // The row is found by height alone: x = 0 is far left of the rows at 210 and still gives
        // the right index.
        EXPECT_EQ(dropDown->choiceAt(0, static_cast<int>(rows[static_cast<size_t>(i)].y) + 7), i);
    }
    click(215, static_cast<int>(rows[1].y) + 7);
    EXPECT_EQ(marks(), "save;");
    EXPECT_FALSE(dropDown->isOpen());
    EXPECT_EQ(dropDown->getSize().y, 15.0f);
    click(220, 125);
    // Open, the widget reaches from 120 to 120 + 15 + 45 = 180, so y = 190 is just below the last
    // row.
    click(215, 120 + 60 + 10);
    EXPECT_EQ(marks(), "save;") << "the 15 under the last row pick nothing";
    EXPECT_FALSE(dropDown->isOpen());
}

TEST_F(UIDropDownTest, AHiddenMenuOrBoxDrawsNothing)
{
    addRow("Mono", "2");
    const std::string widgets = std::string(kBox) +
                                "DropDownMenu {\n text File\n position 300 20\n baseSize 60 15\n choiceSize 60 15\n"
                                " addChoice Open \"mark open\"\n}\n";
    UIDropDownMenu* dropDown = build<UIDropDownMenu>(widgets);
    ASSERT_NE(dropDown, nullptr);
    // Gives the box a chosen text, so there is something to draw before it is hidden.
    gUserVarSystem->setString("choice", "2");
    EXPECT_EQ(texts(drawn()), (std::vector<std::string>{"File", "Mono"}));
    dropDown->setVisible(false);
    // build returned only the drop-down menu, so the box is looked up among the widgets of the
    // same menu.
    for (UIWidget* w : menu("M")->getWidgets())
        if (dynamic_cast<UIDropDownBox*>(w))
            w->setVisible(false);
    EXPECT_TRUE(drawn().empty());
    EXPECT_TRUE(drawnOf(DrawCall::kImage).empty());
}

} // namespace
