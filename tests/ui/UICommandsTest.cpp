// The interface's commands and user variables as the console, menus and the
// program run them, the settings of the "UISystem" entry and the help topics
// of the "HelpTopics" entry with their buttons.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

#include "engine/database/Database.h"
#include "tests/ui/UIFixture.h"
#include "ui/UIBindings.h"

namespace {

// Command lines go through gCommandSystem with a chosen source, and what they did is read back
// from menu visibility, user variables, captured reports and the "marks" variable. The fixture
// adds a database to the plain interface setup, because settings and help topics are parsed from
// entries there. Each test prepares its own menu files, entries and variables and then calls init
// itself, since init loads what exists at that moment; anything written later needs loadMenus or
// readHelpTopics. Bindings stand for the game, and a test that sets none sees the interface
// without a game behind it.
class UICommandsTest : public UITest {
protected:
    void SetUp() override
    {
        UITest::SetUp();
        Database::create();
        gDatabase->beginSubDatabase("ui.gdb", -1, -1);
    }
    void TearDown() override
    {
        // The interface goes down before the database, the reverse of SetUp, so the database
        // outlives the system that reads its entries.
        UITest::TearDown();
        Database::destroy();
    }
    static void entries(const char* text) { gDatabase->readEntries(text, static_cast<int>(std::strlen(text))); }
    // The second argument of execute is true for every source but the console, so the default
    // source may run internal commands while a console line is held to the open ones.
    static bool run(const std::string& line, CommandSource source = CommandSource::Program)
    {
        return gCommandSystem->execute(line.c_str(), source != CommandSource::Console, source);
    }
};

// Both entries sit in one text so that a single entries() call supplies them. Some values are
// chosen for their edge: EventsTextPosition has one number instead of two, Looting names no next
// topic, GameMenu appears twice, and no second mouse repeat time is given.
const char* kTopics = "HelpTopics\n{\n HelpTopic Moving\n HelpTopic Fighting\n HelpTopic Looting\n"
                      " StartHelpTopic Moving\n NextHelpTopicMoving Fighting\n NextHelpTopicFighting Looting\n}\n"
                      "UISystem\n{\n HelpTopicBasePosition \"320 20\"\n HelpTopicButtonOffset 40\n"
                      " HelpTopicButtonSize 32\n MinBusyFrames 2\n MouseFirstRepeatTime 0.5\n DefaultHoverColor Cyan\n"
                      " GameMenu Hud\n GameMenu Bar\n EventsTextPosition \"10\"\n}\n";

TEST_F(UICommandsTest, TheCommandsAreRegisteredInTheirOrderWithTheirTexts)
{
    // Registration is called directly, without init, so the test needs no menus and no entries.
    gUISystem->registerCommands();
    std::ostringstream table;
    for (const String& name : UISystem::getCommandNames()) {
        const CommandInfo* info = gCommandSystem->findCommand(name);
        ASSERT_NE(info, nullptr) << name.c_str();
        // Each command becomes one line of six fields parted by " | ". The lines follow the order
        // of getCommandNames, so the single comparison below catches a moved command as well as a
        // changed format, text or flag.
        table << name.c_str() << " | " << info->format.c_str() << " | " << info->argNames.c_str() << " | "
              << info->description.c_str() << " | " << (info->internal ? "internal" : "console") << " | " << info->flags
              << "\n";
    }
    std::ifstream golden(GRIMVALE_SOURCE_DIR "/tests/fixtures/ui/commands.txt");
    std::stringstream expected;
    // If the file cannot be opened, the expected text stays empty and the comparison fails against
    // a filled table instead of passing unnoticed.
    expected << golden.rdbuf();
    EXPECT_EQ(table.str(), expected.str());
}

TEST_F(UICommandsTest, TheConsoleRunsOnlyTheThreeOpenCommands)
{
    // The topics have to be in the database before init, which reads them.
    entries(kTopics);
    file("UI/a.mnu", "name Options\naddShowCommand \"mark options\"\n");
    gUISystem->init();
    ReportCapture report;
    run("showMenu Options", CommandSource::Console);
    EXPECT_FALSE(gUISystem->isMenuVisible("Options"));
    for (const char* open : {"reloadMenus", "readAllHelpTopics", "resetAllHelpTopics"})
        run(open, CommandSource::Console);
    EXPECT_EQ(report.joined().find("readAllHelpTopics"), String::npos);
    // The same line that did nothing from the console opens the menu when a menu sends it. The
    // show command of the menu then leaves "options;" in marks, which proves that it ran once and
    // that the console attempt never reached it.
    run("showMenu Options", CommandSource::Menu);
    EXPECT_TRUE(gUISystem->isMenuVisible("Options"));
    EXPECT_EQ(marks(), "options;");
}

class CommandedWidget : public UIWidget {
public:
    // Keeps only the latest command, which is enough because each test step sends one and then
    // looks.
    void widgetCommand(const String& command) override { received = command; }
    String received;
};

class CommandedMenu : public UIMenu {
public:
    void menuCommand(const String& command) override { received = command; }
    String received;
};

TEST_F(UICommandsTest, WidgetAndMenuCommandsAreHandedTheirWordsJoinedByBlanks)
{
    // The class and the menu type are registered before init, because init reads the menu files
    // and must be able to make objects for the names used in them.
    UISystem::registerWidgetClass("CommandedWidget", []() -> UIWidget* { return new CommandedWidget; });
    UISystem::registerMenuType("Commanded", []() -> UIMenu* { return new CommandedMenu; });
    file("UI/a.mnu", "name Inventory\nCommandedWidget { internalName Bag1 }\n");
    file("UI/b.mnu", "MenuType Commanded\nname Options\n");
    gUISystem->init();
    run("widgetCommand Inventory::Bag1 setPage 2");
    auto* widget = dynamic_cast<CommandedWidget*>(gUISystem->findWidget("Inventory::Bag1"));
    ASSERT_NE(widget, nullptr);
    // A widget gets the command word itself but not its own address: "widgetCommand
    // Inventory::Bag1 setPage 2" arrives as "widgetCommand setPage 2". A menu gets only the words
    // after its name, so the command below arrives as plain "hide".
    EXPECT_EQ(widget->received, "widgetCommand setPage 2");
    auto* options = dynamic_cast<CommandedMenu*>(menu("Options"));
    ASSERT_NE(options, nullptr);
    run("sendCommandToMenu Options hide");
    EXPECT_EQ(options->received, "hide");
    // Emptied first, or the "hide" of the earlier command would still be there and hide whether
    // the second line sent anything.
    options->received.clear();
    run("sendCommandToMenu Options");
    EXPECT_TRUE(options->received.empty()) << "without a command nothing is sent";
}

TEST_F(UICommandsTest, AUIModeLastsForOnePressAndAnUnknownNameGivesNormal)
{
    gUISystem->init();
    // The mode name is written in lower case here and in mixed case further down; both give the
    // same mode.
    run("setUIMode increaseskill");
    EXPECT_EQ(gUISystem->getUIMode(), kModeIncreaseSkill);
    gUISystem->mouseButtonEvent(0, false, 5, 5);
    EXPECT_EQ(gUISystem->getUIMode(), kModeIncreaseSkill) << "a release keeps it";
    gUISystem->mouseButtonEvent(0, true, 5, 5);
    EXPECT_EQ(gUISystem->getUIMode(), kModeNormal);
    // The press of a button that sets the mode leaves it on for the next press.
    file("UI/mode.mnu", "name Mode\nWidget { internalName Raise\n position 0 0\n size 20 20\n canClick 1\n"
                        " addCommand \"setUIMode IncreaseSkill\"\n}\n");
    // The file was written after init, so it has to be loaded explicitly before the menu can be
    // shown.
    gUISystem->loadMenus(true);
    gUISystem->showMenu("Mode", true);
    gUISystem->mouseButtonEvent(0, true, 5, 5);
    EXPECT_EQ(gUISystem->getUIMode(), kModeIncreaseSkill);
    gUISystem->mouseButtonEvent(0, true, 300, 300);
    EXPECT_EQ(gUISystem->getUIMode(), kModeNormal);
    // A mode other than normal is set first, so the check after the unknown name shows that it
    // resets the mode and does not merely leave it as it was.
    run("setUIMode IncreaseSkill");
    ReportCapture report;
    run("setUIMode Fast");
    EXPECT_NE(report.joined().find("Unknown UIMode name Fast"), String::npos);
    EXPECT_EQ(gUISystem->getUIMode(), kModeNormal);
}

TEST_F(UICommandsTest, TheStoryCommandsShowTheTextFilesTheGameNames)
{
    gUISystem->init();
    file("UI/story.mnu", "name Story\nWidget { internalName Text\n size 20 20\n}\n");
    file("UI/storychar.mnu", "name StoryCharacter\nWidget { internalName Text\n size 20 20\n}\n");
    gUISystem->loadMenus(true);
    // Without a game there is no text, and nothing opens.
    run("toggleWorldHistory");
    run("showCharHistory");
    run("showRescueText");
    EXPECT_EQ(gUISystem->getTextFile(), "");
    EXPECT_FALSE(gUISystem->isMenuVisible("Story"));
    int rescued = 0;
    UIBindings::World world;
    world.worldTextFile = [] { return String("Text/vale.txt"); };
    world.characterTextFile = [] { return String("Text/warden.txt"); };
    // The callback holds a reference to the local counter, so the binding must not outlive this
    // test's body.
    world.showRescueText = [&rescued] { ++rescued; };
    UIBindings::setWorld(world);
    run("toggleWorldHistory");
    EXPECT_EQ(gUISystem->getTextFile(), "Text/vale.txt");
    EXPECT_TRUE(gUISystem->isMenuVisible("Story"));
    run("toggleWorldHistory");
    EXPECT_FALSE(gUISystem->isMenuVisible("Story")) << "it toggles";
    run("showCharHistory");
    EXPECT_EQ(gUISystem->getTextFile(), "Text/warden.txt");
    EXPECT_TRUE(gUISystem->isMenuVisible("StoryCharacter"));
    run("showRescueText");
    EXPECT_EQ(rescued, 1);
    // The fixture clears the bindings too, but only after the local counter is gone; clearing here
    // drops the callback that refers to it in time.
    UIBindings::clear();
}

TEST_F(UICommandsTest, LevelCommandsRoundToFivesAndMoveByThePercentage)
{
    file("UI/a.mnu", "name Bar\nWidget { internalName Marker\n position 7 0 }\n");
    gUISystem->init();
    // Static so that the callback can read it without a capture, while the loop changes it from
    // row to row.
    static int level = 0;
    UIBindings::World world;
    world.playerLevelStat = [](int& value) {
        value = level;
        return true;
    };
    UIBindings::setWorld(world);
    struct Row {
        const char* method;
        int level;
        const char* before;
        const char* after;
    };
    // ParsedCharacterLevel gives the nearest multiple of five: 12 becomes 10, 13 becomes 15 and 2
    // becomes 0, whatever the variable held before. The method name is matched without case, and
    // an unknown method leaves the old value standing.
    const Row rows[] = {
        {"ParsedCharacterLevel", 12, "0", "10"},        {"ParsedCharacterLevel", 13, "0", "15"},
        {"parsedcharacterlevel", 2, "40", "0"},         {"ParsedCharacterLevelNewMin", 13, "15", "15"},
        {"ParsedCharacterLevelNewMin", 18, "15", "20"}, {"Other", 18, "15", "15"},
    };
    for (const Row& row : rows) {
        level = row.level;
        gUserVarSystem->setString("minLevel", row.before);
        run(std::string("calculateUserVar minLevel ") + row.method);
        EXPECT_EQ(gUserVarSystem->getString("minLevel"), row.after) << row.method << " " << row.level;
    }
    level = 25;
    UIWidget* marker = gUISystem->findWidget("Bar::Marker");
    // The stat is taken as a percentage of the way between the two positions: 100 + (300 - 100) *
    // 25 / 100 = 150. Only y moves; x keeps the 7 from the menu file.
    run("moveWidgetY Bar::Marker 100 300 ParsedCharacterLevel");
    EXPECT_EQ(marker->getPosition().y, 150.0f);
    EXPECT_EQ(marker->getPosition().x, 7.0f);
    // Height has neither a stat nor a user variable here, so it counts as 0 and the widget goes to
    // the first position.
    run("moveWidgetY Bar::Marker 100 300 Height");
    EXPECT_EQ(marker->getPosition().y, 100.0f);

    // Without a player the user variable stands for the stat.
    UIBindings::setWorld(UIBindings::World());
    // With 50 in the variable the widget ends halfway, at 100 + 200 * 0.5 = 200.
    gUserVarSystem->setString("ParsedCharacterLevel", "50");
    run("moveWidgetY Bar::Marker 100 300 ParsedCharacterLevel");
    EXPECT_EQ(marker->getPosition().y, 200.0f);
}

TEST_F(UICommandsTest, ACovenantFolderIsMadeOnlyOfASafeName)
{
    gUISystem->init();
    // The command replaces the last folder of this path, so "chars/Old" with the name Ravens
    // becomes "chars/Ravens".
    gUserVarSystem->setString("CovenantDir", "chars/Old");
    struct Row {
        const char* name;
        const char* dir;
    };
    // The order of the rows matters: CovenantDir is not reset between them, so a refused name
    // shows the folder left by the row before. A blank inside a name is accepted, while path
    // separators, a tab and an empty name are refused.
    const Row rows[] = {{"Ravens", "chars/Ravens"},    {"../etc", "chars/Ravens"}, {"a/b", "chars/Ravens"},
                        {"a\\b", "chars/Ravens"},      {"", "chars/Ravens"},       {"tab\there", "chars/Ravens"},
                        {"Red Hand", "chars/Red Hand"}};
    for (const Row& row : rows) {
        gUserVarSystem->setString("CovenantName", row.name);
        ReportCapture report;
        run("setCovenantDir");
        EXPECT_EQ(gUserVarSystem->getString("CovenantDir"), row.dir) << row.name;
        // A warning is due exactly when the folder was not made from this row's name. For the
        // empty name "chars/" differs from "chars/Ravens", so a warning is expected there as well.
        EXPECT_EQ(report.at(kPrintWarning).empty(), std::string(row.dir) == std::string("chars/") + row.name)
            << row.name;
    }
}

TEST_F(UICommandsTest, TextFilesAreOnlyRelativeResourceNames)
{
    file("UI/a.mnu", "name Story\naddShowCommand \"mark story\"\n");
    gUISystem->init();
    // The names cover an absolute path, a climb at the start, a climb hidden behind a folder and a
    // path with backslashes. Each is tried through both calls, and neither may store it.
    for (const char* bad : {"/etc/passwd", "../../secret.txt", "Texts/../../x.txt", "\\\\host\\share"}) {
        ReportCapture report;
        gUISystem->showTextFile(bad, "Story");
        gUISystem->showStoryText(bad);
        EXPECT_TRUE(gUISystem->getTextFile().empty()) << bad;
        EXPECT_FALSE(report.at(kPrintWarning).empty()) << bad;
    }
    // An empty name opens no menu, so a caller without a text does not leave an empty story on the
    // screen.
    gUISystem->showTextFile("", "Story");
    EXPECT_FALSE(gUISystem->isMenuVisible("Story"));
    gUISystem->showStoryText("Texts/world.txt");
    EXPECT_EQ(gUISystem->getTextFile(), "Texts/world.txt");
    EXPECT_TRUE(gUISystem->isMenuVisible("Story"));
    // The same call closes the menu that it opened before, so the showTextFile below starts from a
    // closed one and its opening can be seen.
    gUISystem->showStoryText("Texts/world.txt");
    EXPECT_FALSE(gUISystem->isMenuVisible("Story")) << "the story text toggles the menu";
    gUISystem->showTextFile("Texts/history.txt", "Story");
    EXPECT_EQ(gUISystem->getTextFile(), "Texts/history.txt");
    EXPECT_TRUE(gUISystem->isMenuVisible("Story")) << "pushed";
}

TEST_F(UICommandsTest, UserVariablesHaveTheirDefaultsAndTheNumbersHideDuringRaids)
{
    EXPECT_FALSE(gUISystem->isDrawUI()) << "false until registered";
    // Set before init on purpose: registering the variables must keep a value that is already
    // there instead of writing the default over it.
    gUserVarSystem->setString("ui_playerHealthBar", "1");
    gUISystem->init();
    EXPECT_TRUE(gUISystem->isInGameHealthBars());
    EXPECT_TRUE(gUISystem->isPlayerHealthBar()) << "a value read before wins";
    EXPECT_TRUE(gUISystem->isHardwareCursor());
    EXPECT_TRUE(gUISystem->isDrawUI());
    EXPECT_FALSE(gUISystem->isConstrainMouse());
    EXPECT_EQ(gUISystem->getMaxTextEventsShown(), 10);
    EXPECT_TRUE(gUISystem->isAutoAttack());
    EXPECT_FALSE(gUISystem->isUseShowItemsToggle());
    // Static for the same reason as a shared flag in any captureless callback: the test flips it
    // later and the binding sees the change at once.
    static bool raiding = true;
    UIBindings::World world;
    world.isCovenantInRaid = [] { return raiding; };
    UIBindings::setWorld(world);
    // The raid alone hides nothing. The numbers disappear only when the player is in a raid and
    // the variable asks for it, and they return as soon as the raid ends.
    EXPECT_TRUE(gUISystem->isShowDamageNumbers());
    gUserVarSystem->setString("ui_hideNumbersDuringRaids", "1");
    EXPECT_FALSE(gUISystem->isShowDamageNumbers());
    EXPECT_FALSE(gUISystem->isShowXpNumbers());
    raiding = false;
    EXPECT_TRUE(gUISystem->isShowXpNumbers());
}

TEST_F(UICommandsTest, SettingsAreReadFromTheEntryAndReachTheRenderer)
{
    entries(kTopics);
    gUISystem->init();
    const UISystem::Settings& s = gUISystem->getSettings();
    EXPECT_EQ(s.helpTopicBasePosition.x, 320.0f);
    EXPECT_EQ(s.helpTopicBasePosition.y, 20.0f);
    EXPECT_EQ(s.helpTopicButtonOffset, 40.0f);
    EXPECT_EQ(s.text.eventsTextPosition.x, 10.0f);
    EXPECT_EQ(s.text.eventsTextPosition.y, 0.0f) << "a missing number is 0";
    EXPECT_EQ(gUISystem->getMouseFirstRepeatTime(), 0.5f);
    // The entry gives no such time, so the setting stays at 0.
    EXPECT_EQ(gUISystem->getMouseOtherRepeatTime(), 0.0f);
    // A repeated GameMenu key adds to the list instead of replacing the earlier name.
    EXPECT_EQ(gUISystem->getGameMenus().size(), 2u);
    EXPECT_EQ(gUISystem->getDefaultHoverColor().b, gColorSystem->getColor(kColorCyan).b);
    // The text position must also have been handed on to the graphics service, not only kept in
    // the settings.
    EXPECT_EQ(graphics->getTextLayout().eventsTextPosition.x, 10.0f);
    // MinBusyFrames is 2, so the cursor stays busy through two draws and is released by the third.
    gUISystem->setBusyCursor();
    for (bool busy : {true, true, false}) {
        gUISystem->draw();
        EXPECT_EQ(gUISystem->isBusyCursor(), busy);
    }
}

TEST_F(UICommandsTest, HelpTopicButtonsLineUpBlinkAndSoundOnlyWhenNew)
{
    entries(kTopics);
    gUISystem->init();
    EXPECT_EQ(gUISystem->getNumHelpTopics(), 3);
    EXPECT_EQ(gUISystem->findHelpTopic("fighting"), 1);
    EXPECT_EQ(gUISystem->getNextHelpTopic(0), 1);
    // Looting is the last in the chain and has no next topic, which is reported as -1.
    EXPECT_EQ(gUISystem->getNextHelpTopic(2), -1);
    for (int i = 0; i < 3; ++i)
        gUISystem->showHelpTopicButton(i);
    // No topic has this index, so the call must leave the three buttons as they are.
    gUISystem->showHelpTopicButton(7);
    const Array<UIMenu*>& buttons = gUISystem->getHelpTopicButtons();
    ASSERT_EQ(buttons.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        // The row is centred on the base x of 320 with a step of 40: three buttons start at 320 -
        // 3 * 40 / 2 = 260 and follow at 300 and 340.
        EXPECT_EQ(buttons[i]->getPosition().x, 260.0f + 40.0f * static_cast<float>(i));
        EXPECT_EQ(buttons[i]->getPosition().y, 20.0f);
        EXPECT_TRUE(buttons[i]->isVisible());
    }
    UIWidget* button = buttons[1]->getWidgets().front();
    // The order of the two commands matters: the variable must name the topic before the help menu
    // is pushed.
    EXPECT_EQ(button->getCommands()[0], "setUserVar helpTopic Fighting");
    EXPECT_EQ(button->getCommands()[1], "pushMenu helpTopic");
    EXPECT_EQ(button->getHighlightText(), "$$HelpTopic$$ - $$HelpTitleFighting$$\n^c008$$LeftClickToRead$$");
    EXPECT_EQ(button->getSize().x, 32.0f);

    run("readAllHelpTopics");
    for (const UIMenu* b : buttons)
        EXPECT_FALSE(b->isVisible());
    // Topic 1 is offered again while the others stay hidden. Only visible buttons count for the
    // centring, so it stands at 320 - 40 / 2 = 300.
    gUISystem->showHelpTopicButton(1);
    EXPECT_TRUE(buttons[1]->isVisible());
    EXPECT_EQ(buttons[1]->getPosition().x, 300.0f) << "one visible button sits left of the centre by half a step";
    EXPECT_EQ(gUISystem->getHelpTopicButtons().size(), 3u) << "shown again, not made anew";

    // The command takes no argument; the topic whose button it hides comes from the user variable.
    gUserVarSystem->setString("HelpTopic", "Fighting");
    run("hideHelpTopicButton");
    EXPECT_FALSE(buttons[1]->isVisible());

    // A reload forgets the buttons' list; the next offer makes a new button.
    run("reloadMenus");
    EXPECT_TRUE(gUISystem->getHelpTopicButtons().empty());
    gUISystem->showHelpTopicButton(0);
    EXPECT_EQ(gUISystem->getHelpTopicButtons().size(), 1u);
}

TEST_F(UICommandsTest, AMissingTopicsEntryIsOneErrorAndNamesAreQuotedIntoTheButtonCommand)
{
    {
        // The capture lives only in this block, so the count of one error covers init and nothing
        // that follows.
        ReportCapture report;
        gUISystem->init();
        ASSERT_EQ(report.errors().size(), 1u);
        EXPECT_EQ(report.errors()[0], "HelpTopics database entry not found!\n");
        EXPECT_EQ(gUISystem->getNumHelpTopics(), 0);
    }
    // The test supplies its own setUserVar, taking two strings, so that the button's command line
    // can really be executed.
    gCommandSystem->registerCommand(
        "setUserVar", [](const Array<String>& a) { gUserVarSystem->setString(a[0], a[1]); }, "ss", "", "", false, 0);
    // The name holds a blank and a semicolon. Unquoted in the button's command it would break into
    // several words, and "mark x" could run as a command of its own; the empty marks at the end
    // rule that out.
    entries("HelpTopics\n{\n HelpTopic \"Two words;mark x\"\n}\n");
    // init found no entry, so the topics are read once more now that one exists.
    gUISystem->readHelpTopics();
    gUISystem->showHelpTopicButton(0);
    const UIWidget* button = gUISystem->getHelpTopicButtons()[0]->getWidgets().front();
    run(button->getCommands()[0].c_str());
    EXPECT_EQ(gUserVarSystem->getString("helpTopic"), "Two words;mark x");
    EXPECT_EQ(marks(), "");
}

} // namespace
