/*
 * Fills a menu from parser tokens, passes frame and input calls on to its widgets and the selected
 * sub-menu, and runs command lists as the menu is shown and hidden. The widgets sit in one list
 * sorted by draw order: drawing runs from the front, so later widgets cover earlier ones, and
 * input runs from the back, so the topmost widget is asked first. Two flags, shown and stacked,
 * can each make the menu visible, and changing either goes through processShow or processHide.
 * Commands climb the parent links and are carried out by the outermost menu, so those links must
 * not form a ring.
 */
#include "ui/UIMenu.h"

#include "engine/commands/CommandSystem.h"
#include "engine/core/Report.h"
#include "engine/resources/ResourceSystem.h"
#include "engine/uservars/UserVarSystem.h"
#include "sound/SoundSystem.h"
#include "ui/UIBindings.h"
#include "ui/UISystem.h"
#include "ui/UIWidget.h"

UIMenu::~UIMenu() { deleteWidgets(); }

void UIMenu::deleteWidgets()
{
    // Each widget forgotten first, so nothing keeps pointing at it.
    while (!widgets.empty()) {
        UIWidget* widget = widgets.front();
        widgets.pop_front();
        // tabs holds plain pointers into the same widgets, so the entry has to go before the
        // delete.
        tabs.remove(widget);
        if (gUISystem)
            gUISystem->forgetWidget(widget);
        delete widget;
    }
    tabs.clear();
}

// ---------------------------------------------------------------- frame and input

void UIMenu::draw()
{
    if (!isVisible())
        return;
    UISystem::PassGuard guard;
    for (UIWidget* widget : widgets)
        widget->draw();
    // The sub-menu comes last and so covers this menu's own widgets. It checks its own visibility;
    // addSubMenu has set its shown flag for that.
    if (UIMenu* selected = getSelectedSubMenuMenu())
        selected->draw();
}

void UIMenu::update(float seconds)
{
    if (!isVisible())
        return;
    UISystem::PassGuard guard;
    for (UIWidget* widget : widgets)
        widget->update(seconds);
    if (UIMenu* selected = getSelectedSubMenuMenu())
        selected->update(seconds);
    // Asked for again on each update while the menu is visible; processHide makes the one matching
    // unpause call.
    if (pausesGame)
        UIBindings::pauseFromMenu();
}

bool UIMenu::keyPressed(int key, bool down, bool repeat)
{
    // alwaysHandleInput lets a hidden menu still receive keys.
    if (!isVisible() && !alwaysHandleInput)
        return false;
    UISystem::PassGuard guard;
    // The first widget that handles the key ends the search. Returning at once also means the
    // iterator isn't used again after a handler that may have changed the list.
    for (auto it = widgets.rbegin(); it != widgets.rend(); ++it)
        if ((*it)->handleKey(key, down, repeat))
            return true;
    return false;
}

bool UIMenu::mouseButton(int button, bool down, int x, int y)
{
    if (!isVisible() && !alwaysHandleInput)
        return false;
    UISystem::PassGuard guard;
    for (auto it = widgets.rbegin(); it != widgets.rend(); ++it)
        if ((*it)->mouseButton(button, down, x, y))
            return true;
    // Reached only when no widget of this menu took the button, so the menu's own widgets go
    // before those of the sub-menu.
    UIMenu* selected = getSelectedSubMenuMenu();
    return selected && selected->mouseButton(button, down, x, y);
}

bool UIMenu::mouseScroll(bool up)
{
    if (!isVisible() && !alwaysHandleInput)
        return false;
    UISystem::PassGuard guard;
    for (auto it = widgets.rbegin(); it != widgets.rend(); ++it)
        if ((*it)->mouseScroll(up))
            return true;
    return false;
}

bool UIMenu::getHighlightInfo(int x, int y, String& text, String& secondText, Vector2& areaPosition, Vector2& areaSize,
                              float& backgroundAlpha)
{
    if (!isVisible())
        return false;
    for (auto it = widgets.rbegin(); it != widgets.rend(); ++it) {
        UIWidget* widget = *it;
        // The cheap tests come first; a widget that has no text to give is passed over, and the
        // one beneath it gets its turn.
        if (!widget->isVisibleAndInside(x, y) || !widget->getShowHighlightInfo() ||
            !widget->getHighlightInfo(x, y, text, secondText))
            continue;
        // The area handed back is the widget's protected zone if it has one, otherwise its whole
        // rectangle.
        if (widget->getHasProtectedZone()) {
            areaPosition = widget->getProtectedZoneScreenPosition();
            areaSize = widget->getProtectedZoneSize();
        } else {
            areaPosition = widget->getScreenPosition();
            areaSize = widget->getSize();
        }
        backgroundAlpha = widget->getHighlightBackgroundAlpha();
        return true;
    }
    UIMenu* selected = getSelectedSubMenuMenu();
    return selected && selected->getHighlightInfo(x, y, text, secondText, areaPosition, areaSize, backgroundAlpha);
}

UIWidget* UIMenu::widgetAt(int x, int y, bool onlyWorldBlocking)
{
    if (!isVisible())
        return nullptr;
    for (auto it = widgets.rbegin(); it != widgets.rend(); ++it) {
        UIWidget* widget = *it;
        // Widgets that can't be clicked are looked through, so one lying beneath can be found.
        // With onlyWorldBlocking, those that don't block the world highlight are looked through as
        // well.
        if (widget->isVisible() && widget->getCanClick() && widget->isInside(x, y) &&
            (!onlyWorldBlocking || widget->getBlocksWorldHighlight()))
            return widget;
    }
    UIMenu* selected = getSelectedSubMenuMenu();
    return selected ? selected->widgetAt(x, y, onlyWorldBlocking) : nullptr;
}

// ---------------------------------------------------------------- reading

void UIMenu::load(TokenParser& parser)
{
    String token;
    while (parser.getToken(token, true)) {
        // A token that createWidget turns into a widget starts a widget block; any other token is
        // taken as a parameter of the menu itself.
        if (UIWidget* widget = UISystem::createWidget(token)) {
            // The block is read before the widget is added, because addWidget sorts by the draw
            // order and finishes the setup from the values read.
            widget->readBlock(parser);
            addWidget(widget);
        } else {
            parseParm(token, parser);
        }
    }
}

// Keys match without regard to case and take effect as they are read. "visible" can therefore run
// the show commands at once, with only those listed above it. "inGameOnly" takes no value, and the
// value of "MenuType" is read just to move the parser past it.
void UIMenu::parseParm(const String& key, TokenParser& parser)
{
    const auto is = [&key](const char* word) { return key.compareNoCase(word) == 0; };
    if (is("name"))
        name = parser.getString(false);
    else if (is("position"))
        position = UIWidget::readPair(parser);
    else if (is("size"))
        size = UIWidget::readPair(parser);
    else if (is("alwaysOnTop"))
        alwaysOnTop = parser.getBool(false);
    else if (is("alwaysOnBottom"))
        alwaysOnBottom = parser.getBool(false);
    else if (is("visible"))
        setShown(parser.getBool(false), false);
    else if (is("addShowCommand") || is("addShowStartCommand"))
        showCommands.push_back(parser.getString(false));
    else if (is("addShowEndCommand"))
        showEndCommands.push_back(parser.getString(false));
    else if (is("addHideCommand"))
        hideCommands.push_back(parser.getString(false));
    else if (is("addPlayerChangedCommand"))
        playerChangedCommands.push_back(parser.getString(false));
    else if (is("addSubMenu"))
        addSubMenu(gUISystem ? gUISystem->findMenu(parser.getString(false)) : nullptr);
    else if (is("fullScreen"))
        fullScreen = parser.getBool(false);
    else if (is("subMenu"))
        subMenu = parser.getBool(false);
    else if (is("allowedToReload"))
        allowedToReload = parser.getBool(false);
    else if (is("externalName"))
        externalName = parser.getString(false);
    else if (is("inGameOnly"))
        inGameOnly = true;
    else if (is("parent")) {
        // Cleared first so that a refused parent leaves the menu with none, not with the previous
        // one.
        parent = nullptr;
        setParent(gUISystem ? gUISystem->findMenu(parser.getString(false)) : nullptr);
    } else if (is("alwaysHandleInput"))
        alwaysHandleInput = parser.getBool(false);
    else if (is("pausesGame"))
        pausesGame = parser.getBool(false);
    else if (is("hideWhenPaused"))
        hideWhenPaused = parser.getBool(false);
    else if (is("MenuType"))
        parser.getString(false);
    else if (is("Music"))
        music = parser.getString(false);
    else if (is("loopSound")) {
        // The name is read even when there is no resource system, so the parser doesn't take it
        // for the next key.
        const String sound = parser.getString(false);
        if (!sound.empty() && gResourceSystem)
            gResourceSystem->request(sound, loopSound, 0);
    } else
        reportDeveloper("Unknown menu parm %s\n", key.c_str());
}

// Tab number i stands for sub-menu number i, in widget order. Tabs are appended without clearing
// the array, so a second call without deleteWidgets in between would list them twice.
void UIMenu::collectTabs()
{
    for (UIWidget* widget : widgets) {
        if (widget->isSubMenuTab()) {
            tabs.push_back(widget);
            // Repeated after each tab so that the new one is marked unselected and the first stays
            // selected.
            selectSubMenu(0);
        }
    }
}

// ---------------------------------------------------------------- widgets

void UIMenu::addWidget(UIWidget* widget)
{
    if (!widget)
        return;
    insertSorted(widget);
    widget->setMenu(this);
    widget->finishSetup();
}

void UIMenu::insertSorted(UIWidget* widget)
{
    auto it = widgets.begin();
    // Stops at the first widget whose order isn't lower. With orders 1, 3, 5 a new 3 goes in as 1,
    // new 3, 3, 5, so it is drawn under the older 3 and asked for input after it.
    while (it != widgets.end() && (*it)->getDrawOrder() < widget->getDrawOrder())
        ++it;
    widgets.insert(it, widget);
}

// To be called after a widget's draw order changes, since the list doesn't sort itself. The widget
// also moves ahead of others with the same order.
void UIMenu::resortWidget(UIWidget* widget)
{
    widgets.remove(widget);
    insertSorted(widget);
}

// If two widgets share the name, the one nearer the front of the list is returned.
UIWidget* UIMenu::findWidget(const String& widgetName) const
{
    for (UIWidget* widget : widgets)
        if (widget->getInternalName() == widgetName)
            return widget;
    return nullptr;
}

void UIMenu::copyWidgetsFrom(UIMenu* other)
{
    // Copying from itself must be refused, because deleteWidgets would destroy the source first.
    if (!other || other == this)
        return;
    // This empties tabs too, and addWidget doesn't refill it; collectTabs has to run for the
    // copies to count as tabs.
    deleteWidgets();
    for (UIWidget* widget : other->widgets)
        addWidget(UISystem::cloneWidget(widget));
}

// ---------------------------------------------------------------- sub-menus

void UIMenu::selectSubMenu(int index)
{
    selectedSubMenu = index;
    for (size_t i = 0; i < tabs.size(); ++i)
        tabs[i]->setSelected(static_cast<int>(i) == index);
}

UIMenu* UIMenu::getSubMenu(int index) const
{
    return index >= 0 && index < static_cast<int>(subMenus.size()) ? subMenus[static_cast<size_t>(index)] : nullptr;
}

void UIMenu::addSubMenu(UIMenu* menu)
{
    if (!menu)
        return;
    // A menu file may name its own menu or one that holds it: drawing and commands would go round.
    if (menu->reachesThroughSubMenus(this) || isOrDescendsFrom(menu)) {
        reportDeveloper("Menu %s can't hold %s as a sub-menu\n", name.c_str(), menu->getName().c_str());
        return;
    }
    subMenus.push_back(menu);
    // The parent is set before the menu is shown, so the show commands run by setShown already
    // climb to the outermost menu. The check above has ruled out a ring, so setParent accepts it.
    menu->setParent(this);
    menu->setShown(true, false);
}

void UIMenu::setParent(UIMenu* menu)
{
    // Null passes and detaches the menu. If B's parent is A, then making B the parent of A is
    // refused, as the walk up from B meets A.
    if (menu && menu->isOrDescendsFrom(this)) {
        reportDeveloper("Menu %s can't have %s as its parent\n", name.c_str(), menu->getName().c_str());
        return;
    }
    parent = menu;
}

bool UIMenu::isOrDescendsFrom(const UIMenu* menu) const
{
    // The parents never form a ring, so the walk ends.
    for (const UIMenu* m = this; m; m = m->parent)
        if (m == menu)
            return true;
    return false;
}

// Walks down with its own stack instead of recursion, starting from this menu, so a menu reaches
// itself.
bool UIMenu::reachesThroughSubMenus(const UIMenu* menu) const
{
    Array<const UIMenu*> seen;
    Array<const UIMenu*> open{this};
    while (!open.empty()) {
        const UIMenu* m = open.back();
        open.pop_back();
        if (m == menu)
            return true;
        // A menu reached by two ways is opened once. If A holds B and C and both hold D, D is
        // stacked twice but its sub-menus are added only the first time.
        if (!seen.push_backUnique(m))
            continue;
        for (const UIMenu* sub : m->subMenus)
            open.push_back(sub);
    }
    return false;
}

void UIMenu::forgetMenu(const UIMenu* menu)
{
    if (parent == menu)
        parent = nullptr;
    for (auto it = subMenus.begin(); it != subMenus.end();) {
        if (*it == menu)
            it = subMenus.erase(it);
        else
            ++it;
    }
}

// ---------------------------------------------------------------- visibility

void UIMenu::setShown(bool value, bool silent)
{
    if (shown == value)
        return;
    if (value)
        processShow();
    else
        processHide();
    shown = value;
    if (!silent && gUISystem)
        gUISystem->refreshHoverWidget();
}

// Does for stacked what setShown does for shown, but refreshes the hover widget even when nothing
// changed.
void UIMenu::setVisible(bool value)
{
    if (stacked != value) {
        if (value)
            processShow();
        else
            processHide();
        stacked = value;
    }
    if (gUISystem)
        gUISystem->refreshHoverWidget();
}

void UIMenu::hide()
{
    // A stacked menu leaves through the UI system's popMenu; any other just loses its shown flag.
    if (stacked && gUISystem)
        gUISystem->popMenu(this);
    else
        setShown(false, false);
}

bool UIMenu::isVisible() const
{
    // Either flag is enough, then inGameOnly and hideWhenPaused can each still veto. The parent's
    // visibility isn't considered.
    if (!shown && !stacked)
        return false;
    if (inGameOnly && !UIBindings::isInGame())
        return false;
    return !(hideWhenPaused && UIBindings::isPaused());
}

void UIMenu::processShow()
{
    const bool first = !shownBefore;
    // Set before any command runs, so a show started from within one no longer counts as the
    // first.
    shownBefore = true;
    runCommands(showCommands);
    specificProcessShow(first);
    // Widgets are told after the show commands, so they can pick up what those have set, and
    // before the end commands, which can then act on widgets that are ready.
    for (UIWidget* widget : widgets)
        widget->menuShown(first);
    runCommands(showEndCommands);
    if (loopSound.isValid() && gSoundSystem)
        gSoundSystem->playSound(loopSound, -1, 0, true, Position3());
}

void UIMenu::processHide()
{
    runCommands(hideCommands);
    specificProcessHide();
    for (UIWidget* widget : widgets)
        widget->menuHidden();
    if (pausesGame)
        UIBindings::unpauseFromMenu();
    // Stopped by resource, because processShow keeps no handle to the sound it started.
    if (loopSound.isValid() && gSoundSystem)
        gSoundSystem->stopSoundsOfResource(loopSound);
}

void UIMenu::playerClassChanged(int classIndex)
{
    for (UIWidget* widget : widgets)
        widget->playerClassChanged(classIndex);
}

void UIMenu::playerChanged()
{
    runCommands(playerChangedCommands);
    for (UIWidget* widget : widgets)
        widget->playerChanged();
}

// Follows only the selected sub-menu at each level; the unselected ones aren't refreshed.
void UIMenu::refreshAllWidgets()
{
    // Bounded, so a chain of sub-menus that loops cannot hang.
    UIMenu* menu = this;
    for (int depth = 0; menu && depth < 64; ++depth) {
        for (UIWidget* widget : menu->widgets)
            widget->refresh();
        menu = menu->getSelectedSubMenuMenu();
    }
}

bool UIMenu::isUsingEffects() const
{
    if (!isVisible())
        return false;
    for (const UIWidget* widget : widgets)
        if (widget->usingEffects())
            return true;
    return false;
}

// Tabs are widgets too, so they lose their mark, while selectedSubMenu stays as it was.
void UIMenu::unselectAll()
{
    for (UIWidget* widget : widgets)
        widget->setSelected(false);
}

// ---------------------------------------------------------------- commands

void UIMenu::runCommands(const Array<String>& list)
{
    // A sub-menu hands its list upwards, so a "hide" in it hides the outermost menu and not just
    // the page.
    if (parent) {
        parent->runCommands(list);
        return;
    }
    // A copy: a command may change the list it came from.
    const Array<String> copy(list);
    for (const String& command : copy)
        menuCommand(command);
}

void UIMenu::menuCommand(const String& command)
{
    // Needed here as well as in runCommands, because a single command can come in directly.
    if (parent) {
        parent->menuCommand(command);
        return;
    }
    String commandName;
    Array<String> args;
    if (gCommandSystem)
        gCommandSystem->parseCommandLine(command, commandName, args, CommandSource::Menu);
    // Anything but menuCommand goes on whole, as does every command when there is no command
    // system, since the name then stays empty. "menuCommand selectSubMenu 1" gives args of
    // "selectSubMenu" and "1" and selects the second sub-menu.
    if (commandName != "menuCommand") {
        UISystem::executeCommand(command);
        return;
    }
    // With no argument the word is empty and matches none of the branches; an unknown word is
    // likewise ignored.
    const String word = args.empty() ? String() : args[0];
    const auto is = [&word](const char* text) { return word.compareNoCase(text) == 0; };
    if (is("selectSubMenu")) {
        selectSubMenu(args.size() > 1 ? args[1].toInt() : 0);
    } else if (is("hide")) {
        hide();
    } else if (is("unselectAll")) {
        unselectAll();
    } else if (is("saveUserVars")) {
        // Replaces the earlier snapshot. The two arrays run in step: value i belongs to name i.
        // Only widgets of the menu carrying out the command are looked at.
        savedVarNames.clear();
        savedVarValues.clear();
        for (UIWidget* widget : widgets) {
            const UserVarRef& ref = widget->getUserVarRef();
            if (ref.isValid()) {
                savedVarNames.push_back(ref.getName());
                savedVarValues.push_back(ref.getString());
            }
        }
    } else if (is("applyUserVars")) {
        // Compares the current values with the snapshot. If a variable that needs a video restart
        // was saved as "0" and is now "1", a restart is due.
        bool restart = false;
        for (size_t i = 0; i < savedVarNames.size(); ++i) {
            const UserVar* var = gUserVarSystem ? gUserVarSystem->findVar(savedVarNames[i], "", false) : nullptr;
            if (var && var->needsVideoRestart() &&
                gUserVarSystem->getString(savedVarNames[i]).compareNoCase(savedVarValues[i]) != 0)
                restart = true;
        }
        // Done after the loop, so several changed variables cause one restart.
        if (restart)
            menuCommand("vidRestart");
    } else if (is("restoreUserVars")) {
        // The snapshot is kept, so the values can be restored more than once.
        for (size_t i = 0; i < savedVarNames.size(); ++i)
            if (gUserVarSystem)
                gUserVarSystem->setString(savedVarNames[i], savedVarValues[i]);
    } else if (is("resetToDefaultUserVars")) {
        // Covers only variables named in the last saveUserVars. Their saved values stay, so
        // restoreUserVars can still undo the reset.
        for (const String& varName : savedVarNames)
            if (UserVar* var = gUserVarSystem ? gUserVarSystem->findVar(varName, "", false) : nullptr)
                var->resetToDefault();
    }
}
