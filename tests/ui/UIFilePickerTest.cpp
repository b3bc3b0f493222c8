// The file picker read from a menu file over a temporary asset folder and
// clicked through the real input service: folders entered by a double click
// and left by Back, the paths it writes, folder picking, the typed name and
// what it may not hold, Ok turning Open, the info-procedure form, the double
// click's half second, and the hidden picker.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/ui/UIChoosersFixture.h"
#include "ui/UIBindings.h"
#include "ui/UIFilePicker.h"

namespace {

// A picker is built over a small folder tree, clicked by row and button, and judged by its
// entries, its current folder and the "picked" variable. A double click or Ok on a folder enters
// it; on a file either one accepts, which writes the variable, runs the success command and hides
// the menu. A refused choice goes to the showInvalidAction binding, whose texts are gathered in a
// static list shared by the tests. The positions assume a picker at (100, 60) of 300 by 240.
class UIFilePickerTest : public UIChoosersTest {
protected:
    void SetUp() override
    {
        UIChoosersTest::SetUp();
        // The list is static and outlives a single test, so it must be emptied before each one.
        refusals().clear();
        UIBindings::Flow flow;
        flow.showInvalidAction = [](const String& text) { refusals().push_back(text.c_str()); };
        UIBindings::setFlow(flow);
        // Sub gives a folder to enter, G.txt a file that matches the extension and H.dat one that
        // the list must leave out.
        file("Base/Sub/F.txt", "f");
        file("Base/G.txt", "g");
        file("Base/H.dat", "h");
    }
    // A function-local static, so that the callback can reach the list without capturing the
    // fixture.
    static std::vector<std::string>& refusals()
    {
        static std::vector<std::string> shown;
        return shown;
    }
    // The keys of a test are put at the end of the common block, so it states only what differs
    // from a plain file picker.
    UIFilePicker* picker(const std::string& keys)
    {
        return build<UIFilePicker>("FilePicker {\n position 100 60\n size 300 240\n baseDirectory Base\n"
                                   " addExtension TXT\n userVar picked\n successCommand \"mark done\"\n" +
                                   keys + "\n}\n");
    }
    static std::vector<std::string> names(const UIFilePicker& p)
    {
        std::vector<std::string> out;
        for (const FileDesc& d : p.getEntries())
            out.push_back(d.name.c_str());
        return out;
    }
    // Rows begin under the 30 of the header; the buttons stand in the last 15.
    static int rowY(int row, bool header = true) { return (header ? 90 : 60) + 15 * row + 7; }
    // No time passes between the two clicks, so they fall within the half second of a double
    // click.
    static void doubleClick(int row)
    {
        click(150, rowY(row));
        click(150, rowY(row));
    }
    // The picker ends at y = 300 and its buttons take the last 15, so 292 is about their middle.
    // Ok begins at x = 250, and 275 is well inside it.
    static void ok() { click(275, 292); }
    static void back() { click(135, 292); }
};

TEST_F(UIFilePickerTest, ADoubleClickEntersAFolderAndBackReturns)
{
    UIFilePicker* p = picker("");
    ASSERT_NE(p, nullptr);
    // Folders come before files. H.dat is missing because the extension does not match, while TXT
    // in the block matches .txt without regard to case.
    EXPECT_EQ(names(*p), (std::vector<std::string>{"Sub", "G.txt"}));
    doubleClick(0);
    EXPECT_EQ(p->getCurrentDirectory(), "/Sub");
    EXPECT_EQ(names(*p), std::vector<std::string>{"F.txt"});
    const std::vector<std::string> shown = texts(drawn());
    EXPECT_NE(std::find(shown.begin(), shown.end(), "Base/Sub"), shown.end()) << "the header shows the folder";
    back();
    // The top is an empty text and a folder below it begins with a slash, so the two cannot be
    // confused.
    EXPECT_EQ(p->getCurrentDirectory(), "");
    EXPECT_EQ(names(*p), (std::vector<std::string>{"Sub", "G.txt"}));
}

TEST_F(UIFilePickerTest, AFileInsideAFolderIsWrittenWithItsPathAndAtTheTopAlone)
{
    UIFilePicker* p = picker("");
    ASSERT_NE(p, nullptr);
    doubleClick(0);
    click(150, rowY(0));
    ok();
    // The current folder is "/Sub", but the path of a file is written without the leading slash.
    EXPECT_EQ(var("picked"), "Sub/F.txt") << "relative to the base folder";
    EXPECT_EQ(marks(), "done;");
    EXPECT_FALSE(menu("M")->isVisible()) << "accepting hides the menu";
    EXPECT_EQ(p->getCurrentDirectory(), "") << "and starts over at the top";
    gUISystem->showMenu("M", true);
    // A full second is longer than the double click time, so the clicks that follow cannot pair
    // with earlier ones.
    wait(1.0f);
    doubleClick(1);
    EXPECT_EQ(var("picked"), "G.txt") << "a double click on a file accepts it";
    EXPECT_EQ(marks(), "done;done;");
}

TEST_F(UIFilePickerTest, PickingAFolderWritesTheCurrentFolderWithoutASelection)
{
    UIFilePicker* p = picker("pickingFile 0");
    ASSERT_NE(p, nullptr);
    // An old value is put in first, so the empty text afterwards shows that the variable was
    // written and not just left unset.
    gUserVarSystem->setString("picked", "old");
    ok();
    EXPECT_EQ(var("picked"), "") << "the top is an empty text";
    EXPECT_EQ(marks(), "done;");
    gUISystem->showMenu("M", true);
    doubleClick(0);
    ok();
    // A picked folder keeps its leading slash, unlike the path of a file.
    EXPECT_EQ(var("picked"), "/Sub");
    EXPECT_TRUE(refusals().empty());
}

TEST_F(UIFilePickerTest, ATypedNameIsTakenOnlyWhenPlainAndOfTheExtension)
{
    UIFilePicker* p = picker("textBox 1\n tempUserVar typed");
    ASSERT_NE(p, nullptr);
    ASSERT_NE(p->getTextInput(), nullptr);
    gUserVarSystem->setString("picked", "kept");
    // Each name fails for a reason of its own: the wrong extension, nothing typed, a climb at the
    // start, an absolute path, a climb behind a real folder, a backslash, a colon and leading
    // dots.
    for (const char* refused :
         {"notes.dat", "", "../../x.txt", "/etc/x.txt", "Sub/../../x.txt", "a\\b.txt", "C:x.txt", "..txt"}) {
        gUserVarSystem->setString("typed", refused);
        ok();
        EXPECT_EQ(var("picked"), "kept") << refused;
    }
    // Eight names give exactly eight refusals, so none was passed over silently and none was
    // reported twice.
    EXPECT_EQ(refusals(), std::vector<std::string>(8, "$$NothingSelected$$"));
    EXPECT_EQ(marks(), "") << "the success command never ran";
    doubleClick(0);
    gUserVarSystem->setString("typed", "new.txt");
    ok();
    // The typed name is joined to the folder that is open. No such file exists in Sub, so a name
    // for a new file is accepted.
    EXPECT_EQ(var("picked"), "Sub/new.txt");
    EXPECT_EQ(marks(), "done;");
}

TEST_F(UIFilePickerTest, OkTurnsOpenOnAFolderRowAndOkAgainInside)
{
    UIFilePicker* p = picker("");
    ASSERT_NE(p, nullptr);
    ASSERT_NE(p->getOkButton(), nullptr);
    EXPECT_EQ(p->getOkButton()->getText(), "$$Ok$$");
    click(150, rowY(0));
    // The label follows the selected row: a folder turns it to Open, and entering the folder,
    // which leaves no folder selected, turns it back.
    EXPECT_EQ(p->getOkButton()->getText(), "Open");
    ok();
    EXPECT_EQ(p->getCurrentDirectory(), "/Sub") << "Ok on a folder opens it";
    EXPECT_EQ(p->getOkButton()->getText(), "Ok");
    EXPECT_TRUE(menu("M")->isVisible());
}

TEST_F(UIFilePickerTest, AnInfoProcedurePickerHasNoHeaderAndNoBack)
{
    addRow("First", "one");
    addRow("Second", "two");
    UIFilePicker* p = picker("infoProc testRows\n useIdentifier");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->getBackButton(), nullptr);
    ASSERT_NE(p->getCancelButton(), nullptr);
    EXPECT_EQ(p->getCancelButton()->getPosition().x, 180.0f);
    EXPECT_EQ(p->getOkButton()->getPosition().x, 250.0f);
    // Fourteen rows of 15 take 210 of the picker's 240.
    EXPECT_EQ(p->getVisibleRows(), 14);
    std::vector<std::string> shown = texts(drawn());
    // Sorted because the test cares which texts appear, not in what order they are drawn.
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, (std::vector<std::string>{"$$Cancel$$", "$$Ok$$", "First", "Second"})) << "no header";
    click(150, rowY(1, false));
    // Without a header the rows begin at the picker's top, so row 1 is hit at 60 + 15 + 7 = 82.
    ok();
    EXPECT_EQ(var("picked"), "two") << "the row's value";
}

TEST_F(UIFilePickerTest, TwoClicksFourTenthsApartAreADoubleClickSixTenthsAreNot)
{
    UIFilePicker* p = picker("");
    ASSERT_NE(p, nullptr);
    click(150, rowY(0));
    wait(0.6f);
    click(150, rowY(0));
    EXPECT_EQ(p->getCurrentDirectory(), "");
    // The time runs from the latest click. The second click came too late to finish a pair, but it
    // starts a new one that the third completes after 0.4 seconds.
    wait(0.4f);
    click(150, rowY(0));
    EXPECT_EQ(p->getCurrentDirectory(), "/Sub");
}

TEST_F(UIFilePickerTest, AFolderWhoseNameReadsAsAPathIsNotEntered)
{
    // A real folder whose name merely contains two dots. It is listed like any other, yet neither
    // the double click nor Ok goes into it.
    file("Base/a..b/x.txt", "x");
    UIFilePicker* p = picker("");
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(names(*p), (std::vector<std::string>{"Sub", "a..b", "G.txt"}));
    doubleClick(1);
    EXPECT_EQ(p->getCurrentDirectory(), "");
    click(150, rowY(1));
    ok();
    EXPECT_EQ(p->getCurrentDirectory(), "");
}

TEST_F(UIFilePickerTest, AHiddenPickerDrawsNothing)
{
    UIFilePicker* p = picker("");
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(drawn().empty());
    p->setVisible(false);
    std::vector<std::string> shown = texts(drawn());
    // The file's name and the header's folder are looked for separately, since they are drawn by
    // different parts of the picker.
    EXPECT_EQ(std::find(shown.begin(), shown.end(), "G.txt"), shown.end());
    EXPECT_EQ(std::find(shown.begin(), shown.end(), "Base"), shown.end());
}

} // namespace
