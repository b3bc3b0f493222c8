// Lists and list buttons read from menu files and clicked through the real
// input service: rows from an info procedure or a folder (loose, zipped or
// in the user folder), single and multiple selection, refreshes, commands
// run on select, the double click's redirect, the hidden list, the button's
// quoted value and folders from user variables that would leave their root.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/ReportCapture.h"
#include "tests/support/ZipWriter.h"
#include "tests/ui/UIChoosersFixture.h"
#include "ui/UIList.h"
#include "ui/UIScrollBar.h"

namespace {

class UIListTest : public UIChoosersTest {
protected:
    // Rows "Row0".. with values "v0"..
    static void addRows(int count)
    {
        for (int i = 0; i < count; ++i)
            addRow(("Row" + std::to_string(i)).c_str(), ("v" + std::to_string(i)).c_str());
    }
};

// A list at (100, 100), 200 x 100, rows of 12: eight rows, row r under y = 106 + 12 r.
std::string listOf(const std::string& keys)
{
    // The extra keys come last in the block. The list is called L in each test, so commands and
    // redirects reach it as menu name, two colons and L.
    return "List {\n internalName L\n position 100 100\n size 200 100\n itemHeight 12\n userVar picked\n" + keys +
           "\n}\n";
}
// The middle of a row: the list's top at 100 plus half the height of 12, so a click keeps 6 units
// from both neighbours.
int rowY(int row) { return 106 + 12 * row; }

TEST_F(UIListTest, ItemHeight12InAListOf100ShowsEightRowsAndTheBar)
{
    addRows(10);
    UIList* list = build<UIList>(listOf("infoProc testRows"));
    ASSERT_NE(list, nullptr);
    // 100 / 12 is 8.33, rounded down to whole rows. Ten rows don't fit into eight, so the bar is
    // needed.
    EXPECT_EQ(list->getVisibleRows(), 8);
    ASSERT_NE(list->getScrollBar(), nullptr);
    EXPECT_TRUE(list->getScrollBar()->isNeeded());
    const std::vector<Drawn> rows = drawn();
    ASSERT_EQ(rows.size(), 8u);
    EXPECT_EQ(rows[0].text, "Row0");
    EXPECT_EQ(rows[7].text, "Row7");
    EXPECT_EQ(rows[7].y, 100.0f + 7 * 12.0f);
    list->getScrollBar()->scroll(1);
    EXPECT_EQ(texts(drawn()).front(), "Row1");
    // itemAt answers with the index in the whole list, not in the view: one step of scrolling
    // makes the top row index 1.
    EXPECT_EQ(list->itemAt(150, rowY(0)), 1) << "the view's first row is under the top";
    EXPECT_EQ(list->itemAt(150, 99), -1);
    // (199 - 100) / 12 is 8, plus the scroll of 1 gives row 9, though only rows 1 to 8 are drawn.
    // After another step the sum is 10, which equals the number of rows, so the answer becomes -1.
    EXPECT_EQ(list->itemAt(150, 199), 9) << "below the last drawn row, inside the rectangle";
    list->getScrollBar()->scroll(1);
    EXPECT_EQ(list->itemAt(150, 199), -1) << "past the rows";
}

TEST_F(UIListTest, ADisabledRowIgnoresClicksAndIsRedWhenSelectedByIndex)
{
    addRow("Open", "a");
    addRow("Shut", "b", false);
    UIList* list = build<UIList>(listOf("infoProc testRows"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(texts(drawn()), (std::vector<std::string>{"Open", "^c004Shut"}));
    click(150, rowY(1));
    EXPECT_EQ(list->getSelectedIndex(), -1);
    EXPECT_EQ(var("picked"), "");
    // Selecting by index does not ask whether the row is enabled; only the click does.
    list->selectItem(1);
    EXPECT_EQ(var("picked"), "Shut") << "the user variable holds the row's text";
    // The selection's colour codes replace the disabled one rather than being added to it.
    EXPECT_EQ(texts(drawn()), (std::vector<std::string>{"Open", "^c001^l000Shut"}));
}

TEST_F(UIListTest, AListShownBeforeItsProcedureExistsFillsOnceTheProcedureIsThere)
{
    UIList* list = build<UIList>(listOf("infoProc laterRows"));
    ASSERT_NE(list, nullptr);
    // The procedure isn't registered yet. The list stays empty and asks again in later updates
    // instead of giving up.
    list->update(0.0f);
    EXPECT_TRUE(list->getItems().empty());
    static int calls = 0;
    gCommandSystem->registerInfoProc("laterRows", [](Array<Info>& out) {
        ++calls;
        Info row;
        row.label = "Tester";
        row.value = "Tester";
        out.push_back(row);
    });
    // The first update after the registration fills the list. The next one leaves the procedure
    // alone, so the counter stays at 1.
    list->update(0.0f);
    ASSERT_EQ(list->getItems().count(), 1);
    EXPECT_EQ(list->getItems()[0]->text, "Tester");
    list->update(0.0f);
    EXPECT_EQ(calls, 1) << "filled once, not every frame";
}

TEST_F(UIListTest, ARefreshKeepsTheSelectionInRangeElseRowZeroElseNone)
{
    addRows(5);
    // With userVarHoldsName 0 the variable takes the row's value instead of its text. The variable
    // named by ItemSelectedUserVar is 1 while a row is selected and 0 otherwise.
    UIList* list = build<UIList>(listOf("infoProc testRows\n userVarHoldsName 0\n ItemSelectedUserVar chosen"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(var("chosen"), "0");
    click(150, rowY(3));
    EXPECT_EQ(list->getSelectedIndex(), 3);
    EXPECT_EQ(var("picked"), "v3");
    EXPECT_EQ(var("chosen"), "1");
    list->refresh();
    EXPECT_EQ(list->getSelectedIndex(), 3);
    // Index 3 doesn't exist among two rows, so the refresh falls back to row 0 and writes that
    // row's value to the variable too.
    rows().resize(2);
    gCommandSystem->execute("refreshWidget M::L", true, CommandSource::Menu);
    EXPECT_EQ(list->getSelectedIndex(), 0);
    EXPECT_EQ(var("picked"), "v0");
    rows().clear();
    list->refresh();
    EXPECT_EQ(list->getSelectedIndex(), -1);
    String value;
    EXPECT_FALSE(list->getSelectedValue(value));
    // Unlike getSelectedValue, which reports failure, this one gives a single empty string. A
    // caller that loops over the values still runs once.
    Array<String> values;
    list->getSelectedValues(values);
    EXPECT_EQ(values, Array<String>{String()}) << "one empty value without a selection";
}

TEST_F(UIListTest, WithSeveralSelectableASecondClickClearsARowAndValuesComeInRowOrder)
{
    addRows(4);
    UIList* list = build<UIList>(listOf("infoProc testRows\n canSelectMultiple 1"));
    ASSERT_NE(list, nullptr);
    // Row 2 is clicked before row 0, yet the values come as v0, v2. Row 3 is clicked twice and
    // ends up cleared.
    click(150, rowY(2));
    click(150, rowY(0));
    click(150, rowY(3));
    click(150, rowY(3));
    Array<String> values;
    list->getSelectedValues(values);
    EXPECT_EQ(values, (Array<String>{"v0", "v2"}));
    // The single index is not used in this mode, so getSelectedValues is the way to read the
    // selection.
    EXPECT_EQ(list->getSelectedIndex(), -1);
    EXPECT_EQ(texts(drawn()), (std::vector<std::string>{"^c001^l000Row0", "Row1", "^c001^l000Row2", "Row3"}));
}

TEST_F(UIListTest, RunCommandOnSelectRunsTheRowsValueAndKeepsTheSelection)
{
    // The value of each row is a command text, which the list runs when the row is clicked.
    addRow("Mark", "mark ran");
    addRow("Hide", "menuCommand hide");
    UIList* list = build<UIList>(listOf("infoProc testRows\n runCommandOnSelect 1"));
    ASSERT_NE(list, nullptr);
    list->selectItem(0);
    click(150, rowY(0));
    EXPECT_EQ(marks(), "ran;");
    // The text goes through the list's own menu, so "hide" applies to M without naming it. The
    // click runs the command and does not move the selection off row 0.
    click(150, rowY(1));
    EXPECT_FALSE(menu("M")->isVisible()) << "the menu ran its own hide";
    EXPECT_EQ(list->getSelectedIndex(), 0);
}

TEST_F(UIListTest, TwoClicksOnOneRowWithinHalfASecondPressTheRedirect)
{
    addRows(3);
    UIList* list = build<UIList>(listOf("infoProc testRows\n doubleClickRedirect M::Go") +
                                 "Widget {\n internalName Go\n position 400 400\n size 40 20\n canClick 1\n"
                                 " addCommand \"mark go\"\n}\n");
    ASSERT_NE(list, nullptr);
    // The clicks fall at 0, 0.3, 0.9 and 1.3 s. The second is quick enough but on another row, the
    // third comes 0.6 s after it. The late click counts as a new first one, so the fourth, 0.4 s
    // later, completes the pair.
    click(150, rowY(0));
    wait(0.3f);
    click(150, rowY(1));
    EXPECT_EQ(marks(), "") << "a first click on another row";
    wait(0.6f);
    click(150, rowY(1));
    EXPECT_EQ(marks(), "") << "0.6 s apart";
    wait(0.4f);
    click(150, rowY(1));
    EXPECT_EQ(marks(), "go;");
}

TEST_F(UIListTest, AFolderListIsOfTheAssetsWithArchivesOrOfTheUserFolder)
{
    file("Saves/alpha.sav", "a");
    file("Saves/beta.txt", "b");
    ASSERT_TRUE(writeZip(assetPath("assets001.zip"), {{"Saves/gamma.sav", "g"}}));
    // The archive has to be on disk before this call for its files to be found.
    gFileSystem->openArchives();
    userFile("Saves/mine.sav", "m");
    UIList* assets = build<UIList>(listOf("directory Saves\n extension sav"));
    ASSERT_NE(assets, nullptr);
    std::vector<std::string> names;
    for (const UIListBaseItem* item : assets->getItems())
        names.push_back(item->text.c_str());
    // A folder gives its files in no fixed order, so the names are sorted before comparing. They
    // come without their extension.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"alpha", "gamma"}));
    // Built in a second menu beside the first list. The file type is written in capitals here and
    // in small letters in the next test; both are understood.
    UIList* user = build<UIList>(listOf("directory Saves\n extension sav\n fileType USER"), "N");
    ASSERT_NE(user, nullptr);
    ASSERT_EQ(user->getItems().count(), 1);
    EXPECT_EQ(user->getItems()[0]->text, "mine");
}

TEST_F(UIListTest, AFolderVariableThatLeavesItsRootListsNothingWithOneLine)
{
    userFile("Saves/mine.sav", "m");
    // This file lies directly in the user folder, where "Saves/.." leads. If the path were
    // followed, the list would show it.
    userFile("secret.sav", "s");
    UIList* list = build<UIList>(listOf("directoryVar listFolder\n extension sav\n fileType user\n"
                                        " refreshEachFrame 1"));
    ASSERT_NE(list, nullptr);
    gUserVarSystem->setString("listFolder", "Saves");
    gUISystem->frame(0.0f);
    EXPECT_EQ(list->getItems().count(), 1);
    // Capturing starts after the good folder was listed, so only the refused values are counted.
    ReportCapture capture;
    for (const char* refused : {"Saves/..", "Saves\\..\\x"}) {
        gUserVarSystem->setString("listFolder", refused);
        // The list refreshes in each of the three frames, yet a value is reported only the first
        // time: six refreshes make two lines.
        for (int frame = 0; frame < 3; ++frame)
            gUISystem->frame(0.0f);
        EXPECT_EQ(list->getItems().count(), 0) << refused;
    }
    EXPECT_EQ(capture.at(kPrintDeveloper).size(), 2u) << "one line for each refused value";
}

TEST_F(UIListTest, AHiddenListDrawsNoRowsAndTakesNoClicks)
{
    addRows(3);
    UIList* list = build<UIList>(listOf("infoProc testRows"));
    ASSERT_NE(list, nullptr);
    list->setVisible(false);
    EXPECT_TRUE(drawn().empty());
    click(150, rowY(1));
    EXPECT_EQ(list->getSelectedIndex(), -1);
    UIList* hidden = build<UIList>(listOf("infoProc testRows\n hideCondition AlwaysTrue"), "N");
    ASSERT_NE(hidden, nullptr);
    // With M hidden, a drawn row could only come from the list in N.
    gUISystem->showMenu("M", false);
    EXPECT_TRUE(drawn().empty()) << "hidden by its condition";
}

TEST_F(UIListTest, TheListButtonSendsItsCommandABlankAndTheQuotedValue)
{
    // One value holds a blank and the other a double slash; the quotes have to carry both through
    // the command text unchanged.
    addRow("Two words", "a b");
    addRow("Slashes", "x//y");
    const std::string button = "ListButton {\n position 400 400\n size 40 20\n canClick 1\n list M::L\n"
                               " listCommand mark\n}\n";
    UIList* list = build<UIList>(listOf("infoProc testRows\n userVarHoldsName 0") + button);
    ASSERT_NE(list, nullptr);
    click(410, 410);
    EXPECT_EQ(marks(), "") << "nothing without a selection";
    click(150, rowY(0));
    click(410, 410);
    click(150, rowY(1));
    click(410, 410);
    EXPECT_EQ(marks(), "a b;x//y;");
    // The name leads to an existing widget of the wrong class. The button then holds null instead
    // of treating it as a list.
    UIListButton* inert = build<UIListButton>("Widget {\n internalName W\n}\n"
                                              "ListButton {\n list N::W\n listCommand mark\n}\n",
                                              "N");
    ASSERT_NE(inert, nullptr);
    EXPECT_EQ(inert->getList(), nullptr) << "a widget that is not a list";
}

TEST_F(UIListTest, ARowsTooltipIsItsTwoTextsAndTheNeededBarHasNone)
{
    for (int i = 0; i < 10; ++i)
        addRow("Row", "v", true, "First line", "Second line");
    UIList* list = build<UIList>(listOf("infoProc testRows"));
    ASSERT_NE(list, nullptr);
    String text;
    String second;
    // The texts belong to the row under the point, not to the selected one; nothing is selected
    // here.
    EXPECT_TRUE(list->getHighlightInfo(150, rowY(2), text, second));
    EXPECT_EQ(text, "First line");
    EXPECT_EQ(second, "Second line");
    ASSERT_TRUE(list->getScrollBar()->isNeeded());
    // The same height as before, but x 290 is near the right edge of the list, which ends at 300,
    // where the bar lies.
    EXPECT_FALSE(list->getHighlightInfo(290, rowY(2), text, second)) << "over the bar";
    rows().resize(2);
    list->refresh();
    // The point at y 166 is inside the list's rectangle, but the two remaining rows end at 124.
    EXPECT_FALSE(list->getHighlightInfo(150, rowY(5), text, second)) << "no row there";
}

} // namespace
