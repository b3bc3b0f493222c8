// The interface's console commands and user variables. None is on the list
// of commands the server may send (flags 0).
#include <cmath>
#include <cstdlib>

#include "engine/commands/CommandSystem.h"
#include "engine/core/Report.h"
#include "engine/loc/Translation.h"
#include "ui/UIBindings.h"
#include "ui/UIMenu.h"
#include "ui/UISystem.h"
#include "ui/UIWidget.h"

namespace {

// Handlers read optional words through this without checking the count: a missing one reads as an
// empty string, which atoi then turns into 0. The static is needed because the result is a
// reference; otherwise it refers into args and lives no longer than they do.
const String& arg(const Array<String>& args, size_t index)
{
    static const String none;
    return index < args.size() ? args[index] : none;
}

// The first word names the widget. A non-null result also proves that gUISystem exists, so callers
// may use it without a second test.
UIWidget* widgetArg(const Array<String>& args) { return gUISystem ? gUISystem->findWidget(arg(args, 0)) : nullptr; }

void showMenuCommand(const Array<String>& args)
{
    if (gUISystem)
        gUISystem->showMenu(arg(args, 0), true);
}

void hideMenuCommand(const Array<String>& args)
{
    if (UIMenu* menu = gUISystem ? gUISystem->findMenu(arg(args, 0)) : nullptr)
        menu->hide();
}

void pushMenuCommand(const Array<String>& args)
{
    if (gUISystem)
        gUISystem->pushMenu(arg(args, 0));
}

void popMenuCommand(const Array<String>& args)
{
    if (!gUISystem)
        return;
    // Without a name the top menu goes; with one, the named menu is popped.
    if (arg(args, 0).empty())
        gUISystem->popTopMenu();
    else
        gUISystem->popMenu(arg(args, 0));
}

void toggleMenuCommand(const Array<String>& args)
{
    if (gUISystem)
        gUISystem->toggleMenu(arg(args, 0));
}

void pushPopMenuCommand(const Array<String>& args)
{
    if (gUISystem)
        gUISystem->pushPopMenu(arg(args, 0));
}

void refreshWidgetCommand(const Array<String>& args)
{
    if (UIWidget* widget = widgetArg(args))
        widget->refresh();
}

void selectWidgetCommand(const Array<String>& args)
{
    // The word is read as a number: "1" selects, while "0" or a missing word deselects.
    if (UIWidget* widget = widgetArg(args))
        widget->setSelected(std::atoi(arg(args, 1).c_str()) != 0);
}

// A covenant's name is typed by the player: it may name no folder but its own.
bool isSafeFolderName(const String& name)
{
    // An empty name would leave just "chars/", the folder that holds all the others. Any ".." is
    // refused wherever it stands, so "a..b" fails too.
    if (name.empty() || name.find("..") != String::npos)
        return false;
    for (char c : name)
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 32 || c == 127)
            return false;
    return true;
}

void setCovenantDirCommand(const Array<String>&)
{
    if (!gUserVarSystem)
        return;
    // The name comes from the user variable, not from the command's words.
    const String name = gUserVarSystem->getString("CovenantName");
    if (!isSafeFolderName(name)) {
        // The refused name may hold control characters, so it is escaped before it reaches the
        // log.
        reportWarning("Refused the covenant name %s as a folder\n", Translation::escapeText(name).c_str());
        return;
    }
    // The name Wolves gives chars/Wolves. On a refusal this line is not reached and CovenantDir
    // keeps its earlier value.
    gUserVarSystem->setString("CovenantDir", "chars/" + name);
}

// The words after the first `from` joined by single blanks.
String joinFrom(const Array<String>& args, size_t from)
{
    String out;
    for (size_t i = from; i < args.size(); ++i) {
        // Empty words are skipped and a blank is added only between words, so {"bag", "move", "",
        // "5"} from index 1 gives "move 5". Words that contain blanks are not quoted again, so
        // their bounds are lost in the result.
        if (args[i].empty())
            continue;
        if (!out.empty())
            out.push_back(' ');
        out += args[i];
    }
    return out;
}

void widgetCommandCommand(const Array<String>& args)
{
    // The widget's name is taken out and the command word put back in front: "widgetCommand bag
    // move 5" reaches the widget bag as "widgetCommand move 5". Menus, below, get their words
    // without such a prefix.
    if (UIWidget* widget = widgetArg(args))
        widget->widgetCommand("widgetCommand " + joinFrom(args, 1));
}

void sendCommandToMenuCommand(const Array<String>& args)
{
    UIMenu* menu = gUISystem ? gUISystem->findMenu(arg(args, 0)) : nullptr;
    // Nothing is sent when the command word itself is empty.
    if (menu && !arg(args, 1).empty())
        menu->menuCommand(joinFrom(args, 1));
}

void reloadMenusCommand(const Array<String>&)
{
    if (gUISystem)
        gUISystem->reloadMenus();
}

void setUIModeCommand(const Array<String>& args)
{
    if (gUISystem)
        gUISystem->setUIMode(gUIModeTable.nameToNum(arg(args, 0)));
}

void showHistoryCommand(const Array<String>&)
{
    if (!gUISystem)
        return;
    // With no widget under the mouse the name stays empty, and showTextFile then returns without
    // opening a menu or changing the current text.
    String name;
    if (UIWidget* widget = gUISystem->getWidgetUnderMouse(false))
        name = widget->getHistoryName();
    gUISystem->showTextFile(name, "Story");
}

void uiBusyCommand(const Array<String>&)
{
    if (gUISystem)
        gUISystem->setBusyCursor();
}

void setFocusCommand(const Array<String>& args)
{
    if (UIWidget* widget = widgetArg(args))
        gUISystem->setFocusWidget(widget);
}

// The local player's own stat is preferred. When no row is registered or the row answers false,
// the level comes from the ParsedCharacterLevel variable, and it is 0 without a variable system.
int playerLevelValue()
{
    int value = 0;
    if (!UIBindings::playerLevelStat(value))
        value = gUserVarSystem ? std::atoi(gUserVarSystem->getString("ParsedCharacterLevel").c_str()) : 0;
    return value;
}

// Places the widget on a straight line between two heights and leaves its x alone. With start 100,
// end 300 and level 25 the fraction is 0.25 and y becomes 150. The fraction is not clamped, so a
// level above 100 moves past the end.
void moveWidgetYCommand(const Array<String>& args)
{
    UIWidget* widget = widgetArg(args);
    if (!widget)
        return;
    const float start = static_cast<float>(std::atoi(arg(args, 1).c_str()));
    const float end = static_cast<float>(std::atoi(arg(args, 2).c_str()));
    // With another method name, or none, the fraction stays 0 and the widget goes to the start
    // height.
    float fraction = 0.0f;
    if (arg(args, 3).compareNoCase("ParsedCharacterLevel") == 0)
        fraction = static_cast<float>(playerLevelValue()) / 100.0f;
    widget->setPosition(Vector2(widget->getPosition().x, start + (end - start) * fraction));
}

// Stores the player's level, rounded to a multiple of 5, in the variable named by the first word.
// The NewMin method only ever raises the stored number; an unknown method changes nothing.
void calculateUserVarCommand(const Array<String>& args)
{
    const String& method = arg(args, 1);
    const bool newMin = method.compareNoCase("ParsedCharacterLevelNewMin") == 0;
    if (!gUserVarSystem || (!newMin && method.compareNoCase("ParsedCharacterLevel") != 0))
        return;
    const int value = playerLevelValue();
    // Adding 0.5 before the floor rounds to the nearest step: level 12 gives 2.9, so 2 and then
    // 10, while level 13 gives 3.1, so 3 and then 15.
    const int rounded = static_cast<int>(std::floor(static_cast<float>(value) / 5.0f + 0.5f)) * 5;
    // With 15 stored, level 16 rounds to 15 and is not written, while level 18 rounds to 20 and
    // is.
    if (newMin && rounded <= std::atoi(gUserVarSystem->getString(arg(args, 0)).c_str()))
        return;
    gUserVarSystem->setString(arg(args, 0), String::format("%d", rounded));
}

// The HelpTopic variable carries the current topic between commands, so it must be set before
// readHelpTopic or hideHelpTopicButton runs.
String currentHelpTopic() { return gUserVarSystem ? gUserVarSystem->getString("HelpTopic") : String(); }

void addHelpTopicCommand(const Array<String>& args) { UIBindings::showHelpTopic(arg(args, 0)); }

void readHelpTopicCommand(const Array<String>&)
{
    if (!gUISystem)
        return;
    // A negative index means the topic was not found, and it must not be passed on as a topic to
    // mark.
    const int index = gUISystem->findHelpTopic(currentHelpTopic());
    if (index >= 0)
        UIBindings::markHelpTopicRead(index);
}

void hideHelpTopicButtonCommand(const Array<String>&)
{
    // Buttons are found by a naming rule: the topic Trading has its button in the menu
    // TradingButton.
    if (UIMenu* menu = gUISystem ? gUISystem->findMenu(currentHelpTopic() + "Button") : nullptr)
        menu->setShown(false, false);
}

void readAllHelpTopicsCommand(const Array<String>&)
{
    if (!gUISystem)
        return;
    // The result is ignored, so the buttons are hidden even when there is no player whose flags
    // could be set.
    UIBindings::setAllHelpTopicsSeen(true);
    for (UIMenu* button : gUISystem->getHelpTopicButtons())
        button->setShown(false, false);
}

// Clearing the flags offers the start topic already (the player's own rule).
void resetAllHelpTopicsCommand(const Array<String>&) { UIBindings::setAllHelpTopicsSeen(false); }

void repositionHelpTopicsCommand(const Array<String>&)
{
    if (gUISystem)
        gUISystem->layoutHelpTopicButtons();
}

// The story texts the game names; with no client (the interface alone) there is none.
void toggleWorldHistoryCommand(const Array<String>&)
{
    if (gUISystem)
        gUISystem->showStoryText(UIBindings::worldTextFile());
}

void showCharHistoryCommand(const Array<String>&)
{
    if (gUISystem)
        gUISystem->showTextFile(UIBindings::characterTextFile(), "StoryCharacter");
}

void showRescueTextCommand(const Array<String>&) { UIBindings::showRescueText(); }

// Both stay null until UISystem::setSlotCommands fills them, and until then the two slot commands
// do nothing.
UISystem::SlotCommand gSellHighlightedItem = nullptr;
UISystem::SlotCommand gClearUseSlot = nullptr;

void runSlotCommand(UISystem::SlotCommand command)
{
    if (!command || !gUISystem)
        return;
    // The target is looked up when the command runs, so it acts on whichever widget the mouse is
    // over at that moment.
    if (UIWidget* widget = gUISystem->getWidgetUnderMouse(false))
        command(widget);
}

void sellHighlightedItemCommand(const Array<String>&) { runSlotCommand(gSellHighlightedItem); }
void clearUseSlotCommand(const Array<String>&) { runSlotCommand(gClearUseSlot); }

// One row feeds both registerCommands and getCommandNames, so adding a row to kCommands is enough
// to register and list a command. The field order must match the braces in that table. internal is
// false only for reloadMenus, readAllHelpTopics and resetAllHelpTopics.
struct CommandRow {
    const char* name;
    CommandHandler handler;
    const char* format;
    const char* argNames;
    const char* description;
    bool internal;
};

// clang-format off
const CommandRow kCommands[] = {
    {"showMenu", &showMenuCommand, "s", "menuName", "Shows a menu", true},
    {"hideMenu", &hideMenuCommand, "s", "menuName", "Hides a menu", true},
    {"pushMenu", &pushMenuCommand, "s", "menuName", "Pushes the menu on to the menu stack", true},
    {"popMenu", &popMenuCommand, "S", "menuName", "Pops off the top menu on to the menu stack", true},
    {"toggleMenu", &toggleMenuCommand, "s", "menuName", "toggles a menus visibility", true},
    {"pushPopMenu", &pushPopMenuCommand, "s", "menuName", "toggles a menus visibility using push/pop", true},
    {"refreshWidget", &refreshWidgetCommand, "s", "widgetName", "Refreshes a widget", true},
    {"selectWidget", &selectWidgetCommand, "sb", "widgetName selected", "Selects or widget (or deselects)", true},
    {"setCovenantDir", &setCovenantDirCommand, "", "", "Sets up the covenant directory", true},
    {"widgetCommand", &widgetCommandCommand, "ssSSSSSS", "widgetName widgetCommand parm1 parm2 parm3 parm4 parm5 parm6", "Sends a command to a widget", true},
    {"sendCommandToMenu", &sendCommandToMenuCommand, "sSSSSSS", "menuName command parm1 parm2 parm3 parm4 parm5 parm6", "Sends a command to a menu", true},
    {"reloadMenus", &reloadMenusCommand, "", "", "Reloads all of the menus", false},
    {"setUIMode", &setUIModeCommand, "s", "modeName", "Sets the UI mode", true},
    {"showHistory", &showHistoryCommand, "", "", "Shows the history of the highlighted item", true},
    {"toggleWorldHistory", &toggleWorldHistoryCommand, "", "", "Shows/hides the history for the world", true},
    {"showCharHistory", &showCharHistoryCommand, "", "", "Shows the history of the current char", true},
    {"showRescueText", &showRescueTextCommand, "", "", "Shows the rescue text from the current selected entity", true},
    {"sellHighlightedItem", &sellHighlightedItemCommand, "", "", "Sells the highlighted item", true},
    {"clearUseSlot", &clearUseSlotCommand, "", "", "Clears the highlighted use slot", true},
    {"setFocus", &setFocusCommand, "s", "widgetName", "Sets the focus to the specified widget", true},
    {"moveWidgetY", &moveWidgetYCommand, "sdds", "widgetName startX endX MethodName", "Moves the widget to a different position based on the parameters", true},
    {"calculateUserVar", &calculateUserVarCommand, "ss", "userVarName MethodName", "Sets the user var based on the method", true},
    {"addHelpTopic", &addHelpTopicCommand, "s", "helpTopicName", "Adds a help topic so the player can read it", true},
    {"readHelpTopic", &readHelpTopicCommand, "", "", "Marks that the player has read the current help topic", true},
    {"hideHelpTopicButton", &hideHelpTopicButtonCommand, "", "", "Hides the help topic button for the current help topic", true},
    {"readAllHelpTopics", &readAllHelpTopicsCommand, "", "", "Marks that the player has read all of the help topics", false},
    {"resetAllHelpTopics", &resetAllHelpTopicsCommand, "", "", "Marks that the player has not read any of the help topics", false},
    {"repositionHelpTopics", &repositionHelpTopicsCommand, "", "", "Reposition all of the help topics", true},
    {"uiBusy", &uiBusyCommand, "", "", "Tells the ui that the system is busy", true},
};
// clang-format on

bool readBool(const UserVarRef& var) { return var.isValid() && var.getBool(); }

} // namespace

// The handlers read these pointers at each run, so this may be called before or after
// registerCommands. Passing null switches a command off.
void UISystem::setSlotCommands(SlotCommand sellHighlightedItem, SlotCommand clearUseSlot)
{
    gSellHighlightedItem = sellHighlightedItem;
    gClearUseSlot = clearUseSlot;
}

void UISystem::registerCommands()
{
    // Without a command system nothing is registered and nothing is remembered for later, so the
    // system must exist before this call.
    if (!gCommandSystem)
        return;
    for (const CommandRow& row : kCommands)
        gCommandSystem->registerCommand(row.name, row.handler, row.format, row.argNames, row.description, row.internal,
                                        0);
}

Array<String> UISystem::getCommandNames()
{
    Array<String> out;
    for (const CommandRow& row : kCommands)
        out.push_back(row.name);
    return out;
}

// Binds each member to its named variable with a default given as text. The getters further down
// read through these members, so the names here are the ones users type.
void UISystem::registerUserVars()
{
    ui_inGameHealthBars.registerVar("ui_inGameHealthBars", "1");
    ui_playerHealthBar.registerVar("ui_playerHealthBar", "0");
    ui_showPlayerNames.registerVar("ui_showPlayerNames", "1");
    ui_hardwareCursor.registerVar("ui_hardwareCursor", "1");
    drawUI.registerVar("drawUI", "1");
    ui_showSimpleTips.registerVar("ui_showSimpleTips", "1");
    ui_constrainMouse.registerVar("ui_constrainMouse", "0");
    ui_showDamageNumbers.registerVar("ui_showDamageNumbers", "1");
    ui_showXpNumbers.registerVar("ui_showXpNumbers", "1");
    ui_hideNumbersDuringRaids.registerVar("ui_hideNumbersDuringRaids", "0");
    ui_showUseHints.registerVar("ui_showUseHints", "1");
    ui_maxTextEventsShown.registerVar("ui_maxTextEventsShown", "10");
    ui_autoAttack.registerVar("ui_autoAttack", "1");
    ui_disablePartyMemberDialog.registerVar("ui_disablePartyMemberDialog", "0");
    ui_useShowItemsToggle.registerVar("ui_useShowItemsToggle", "0");
}

// Accepts a path below the resource root, such as texts/story.txt. A leading slash or backslash,
// any ".." and any colon are refused, the colon because it could name a drive, as in C:. Unlike
// isSafeFolderName, it allows slashes inside the name.
bool UISystem::isRelativeResourceName(const String& name)
{
    if (name.empty() || name[0] == '/' || name[0] == '\\' || name.find("..") != String::npos ||
        name.find(':') != String::npos)
        return false;
    for (char c : name)
        if (static_cast<unsigned char>(c) < 32)
            return false;
    return true;
}

void UISystem::showTextFile(const String& file, const String& menuName)
{
    // An empty name is the normal sign for no text, so it returns without a warning.
    if (file.empty())
        return;
    if (!isRelativeResourceName(file)) {
        reportWarning("Refused the text file %s\n", Translation::escapeText(file).c_str());
        return;
    }
    // Set before the command runs, so the new file is in place when the menu opens. A refused name
    // returns earlier and leaves the previous file standing.
    textFile = file;
    // With an empty menu name only the file is changed. Otherwise the name is quoted so that
    // pushMenu receives it as a single word.
    if (!menuName.empty())
        executeCommand("pushMenu " + CommandSystem::quoteArgument(menuName));
}

// Differs from showTextFile in toggling the fixed Story menu instead of pushing one, so a second
// call can close it again.
void UISystem::showStoryText(const String& file)
{
    if (file.empty())
        return;
    if (!isRelativeResourceName(file)) {
        reportWarning("Refused the text file %s\n", Translation::escapeText(file).c_str());
        return;
    }
    textFile = file;
    executeCommand("toggleMenu Story");
}

// These getters go through readBool, so a reference that is not valid reads as false, even where
// the registered default is "1".
bool UISystem::isInGameHealthBars() const { return readBool(ui_inGameHealthBars); }
bool UISystem::isPlayerHealthBar() const { return readBool(ui_playerHealthBar); }
bool UISystem::isShowPlayerNames() const { return readBool(ui_showPlayerNames); }
bool UISystem::isHardwareCursor() const { return readBool(ui_hardwareCursor); }
bool UISystem::isDrawUI() const { return readBool(drawUI); }
bool UISystem::isShowSimpleTips() const { return readBool(ui_showSimpleTips); }
bool UISystem::isConstrainMouse() const { return readBool(ui_constrainMouse); }
bool UISystem::isShowUseHints() const { return readBool(ui_showUseHints); }
int UISystem::getMaxTextEventsShown() const
{
    // An invalid reference gives 0 here, not the registered default of 10.
    return ui_maxTextEventsShown.isValid() ? ui_maxTextEventsShown.getInt() : 0;
}
bool UISystem::isAutoAttack() const { return readBool(ui_autoAttack); }
bool UISystem::isDisablePartyMemberDialog() const { return readBool(ui_disablePartyMemberDialog); }
bool UISystem::isUseShowItemsToggle() const { return readBool(ui_useShowItemsToggle); }

// The raid is asked about only when the hiding option is on. With no raid row registered the
// answer is false, and the plain ui_showDamageNumbers setting decides.
bool UISystem::isShowDamageNumbers() const
{
    if (readBool(ui_hideNumbersDuringRaids) && UIBindings::isCovenantInRaid())
        return false;
    return readBool(ui_showDamageNumbers);
}

// Follows the same raid rule as the damage numbers but ends in its own variable, so either kind
// can be switched off alone.
bool UISystem::isShowXpNumbers() const
{
    if (readBool(ui_hideNumbersDuringRaids) && UIBindings::isCovenantInRaid())
        return false;
    return readBool(ui_showXpNumbers);
}
