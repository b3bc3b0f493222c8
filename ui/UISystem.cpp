/*
 * Owns the interface's menus and keeps the pointers into them consistent. Menus are built from
 * .mnu files through a table of factories keyed by keyword, join the menus list, and are then
 * shown directly or through menuStack, while the side stack arranges some of them in columns. The
 * renderer reaches the system through a small adapter made in init. Other lists and members only
 * refer to menus and widgets, so a menu must leave through deleteMenu, which clears those
 * references first. A reload replaces menus, so one requested under a PassGuard waits until the
 * outermost guard ends.
 */
#include "ui/UISystem.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/commands/CommandSystem.h"
#include "engine/console/DebugSystem.h"
#include "engine/core/Report.h"
#include "engine/core/TimerSystem.h"
#include "engine/core/TokenParser.h"
#include "engine/files/FileSystem.h"
#include "engine/resources/ResourceSystem.h"
#include "game/defs/GameDefinitions.h"
#include "render/GraphicsSystem.h"
#include "render/RenderUi.h"
#include "ui/UIConsoleBar.h"
#include "ui/UIDropDown.h"
#include "ui/UIFilePicker.h"
#include "ui/UIList.h"
#include "ui/UIMenu.h"
#include "ui/UIScrollBar.h"
#include "ui/UIText.h"
#include "ui/UITextureList.h"
#include "ui/UIValueControls.h"
#include "ui/UIVirtualKeyInput.h"
#include "ui/UIWidget.h"

// Null until create has finished the constructor, and still set while the destructor runs.
UISystem* gUISystem = nullptr;

namespace {

// The keyword is matched without regard to case. create must be set, while a null clone leaves
// copying to cloneWidget's fallback.
struct WidgetClass {
    String keyword;
    UISystem::WidgetCreate create = nullptr;
    UISystem::WidgetClone clone = nullptr;
};

struct MenuType {
    String name;
    UISystem::MenuCreate create = nullptr;
};

// The built-in classes first; a later registration of a keyword replaces its row.
struct Factories {
    Array<WidgetClass> widgets;
    Array<MenuType> menus;

    Factories()
    {
        widgets.push_back({"Widget", [] { return new UIWidget; }, nullptr});
        widgets.push_back({"ScrollBar", []() -> UIWidget* { return new UIScrollBar; }, nullptr});
        widgets.push_back({"CheckBox", []() -> UIWidget* { return new UICheckBox; }, nullptr});
        widgets.push_back({"Slider", []() -> UIWidget* { return new UISlider; }, nullptr});
        widgets.push_back({"Text", []() -> UIWidget* { return new UIText; }, nullptr});
        widgets.push_back({"TextInput", []() -> UIWidget* { return new UITextInput; }, nullptr});
        widgets.push_back({"VirtualKeyInput", []() -> UIWidget* { return new UIVirtualKeyInput; }, nullptr});
        widgets.push_back({"List", []() -> UIWidget* { return new UIList; }, nullptr});
        widgets.push_back({"ListButton", []() -> UIWidget* { return new UIListButton; }, nullptr});
        widgets.push_back({"DropDownBox", []() -> UIWidget* { return new UIDropDownBox; }, nullptr});
        widgets.push_back({"DropDownMenu", []() -> UIWidget* { return new UIDropDownMenu; }, nullptr});
        widgets.push_back({"TextureList", []() -> UIWidget* { return new UITextureList; }, nullptr});
        widgets.push_back({"FilePicker", []() -> UIWidget* { return new UIFilePicker; }, nullptr});
        menus.push_back({"Menu", [] { return new UIMenu; }});
    }
};

// A function static is built on first use, so a class registered from another file's static
// initialiser still finds the table with its built-in rows.
Factories& factories()
{
    static Factories table;
    return table;
}

template <class Row>
Row* findRow(Array<Row>& rows, const String& key)
{
    for (Row& row : rows) {
        // The key field has a different name in each row type; if constexpr compiles only the
        // branch that exists for this Row.
        const String& name = [&row]() -> const String& {
            if constexpr (std::is_same_v<Row, WidgetClass>)
                return row.keyword;
            else
                return row.name;
        }();
        if (name.compareNoCase(key) == 0)
            return &row;
    }
    return nullptr;
}

} // namespace

// ---------------------------------------------------------------- life cycle

// The renderer's questions, answered by the interface.
class UISystem::Renderer : public RenderUi {
public:
    explicit Renderer(UISystem& ui) : ui_(ui) {}
    bool hasFullScreenMenu() const override { return ui_.isAnyFullScreenMenuVisible(); }
    bool isFullScreenMenuShowing() const override { return ui_.isFullScreenMenuShowing(); }
    bool isDrawUI() const override { return ui_.isDrawUI(); }
    void drawHelpBottom(float seconds) override { ui_.drawHelpBottom(seconds); }
    void updateAndDrawMenus(float seconds) override { ui_.frame(seconds); }
    void drawHelpTop(float seconds) override { ui_.drawHelpTop(seconds); }
    void draw() override { ui_.draw(); }
    void setBusyCursor() override { ui_.setBusyCursor(); }
    bool isShowingEffects() const override { return ui_.isAnyMenuUsingEffects(); }

private:
    // The system must outlive this object, and does: it deletes it in its own destructor.
    UISystem& ui_;
};

UISystem::UISystem()
{
    setupUITables();
    doubleClickTime.set(0, 0, 0, 0.5f);
}

UISystem::~UISystem()
{
    // The graphics system was given a pointer to the renderer, so that is taken back before the
    // delete.
    if (gGraphicsSystem && renderer_)
        gGraphicsSystem->setUi(nullptr);
    delete renderer_;
    if (gDebugSystem && gDebugSystem->getConsoleBar() == consoleBar_)
        gDebugSystem->setConsoleBar(nullptr);
    delete consoleBar_;
    // Menus go one by one through the removal path, so none keeps a pointer into another.
    while (!menus.empty())
        deleteMenu(menus.front());
}

// A second call keeps the existing system. Loading is left to init, because PassGuard reaches the
// system through gUISystem, which is set only after the constructor returns.
void UISystem::create()
{
    if (!gUISystem)
        gUISystem = new UISystem;
}

void UISystem::destroy()
{
    delete gUISystem;
    gUISystem = nullptr;
}

// Menus must be loaded before showMainMenu, which finds them by name and would quietly show
// nothing. renderer_ and consoleBar_ are made only if missing, so a later call reuses them.
void UISystem::init()
{
    initialised = false;
    readSettings();
    loadMenus(false);
    showMainMenu();
    registerCommands();
    registerUserVars();
    if (gGameDefinitions) {
        const String soundName = gGameDefinitions->getGameSystemText("SoundNameNewHelpTopic");
        if (!soundName.empty() && gResourceSystem)
            gResourceSystem->request(soundName, newHelpTopicSound);
    }
    if (gGraphicsSystem) {
        if (!renderer_)
            renderer_ = new Renderer(*this);
        gGraphicsSystem->setUi(renderer_);
    }
    if (gDebugSystem) {
        if (!consoleBar_)
            consoleBar_ = new UIConsoleBar;
        gDebugSystem->setConsoleBar(consoleBar_);
    }
    initialised = true;
}

// Compares addresses and never looks inside the menu, so it can be asked about a pointer whose
// menu may already be deleted.
bool UISystem::isRegistered(const UIMenu* menu) const
{
    return std::find(menus.begin(), menus.end(), menu) != menus.end();
}

// ---------------------------------------------------------------- factories

void UISystem::registerWidgetClass(const String& keyword, WidgetCreate create, WidgetClone clone)
{
    if (keyword.empty() || !create)
        return;
    if (WidgetClass* row = findRow(factories().widgets, keyword)) {
        // The row keeps its place and its first spelling. A null clone here also takes away the
        // earlier clone function.
        row->create = create;
        row->clone = clone;
        return;
    }
    factories().widgets.push_back({keyword, create, clone});
}

void UISystem::registerMenuType(const String& typeName, MenuCreate create)
{
    if (typeName.empty() || !create)
        return;
    if (MenuType* row = findRow(factories().menus, typeName)) {
        row->create = create;
        return;
    }
    factories().menus.push_back({typeName, create});
}

UIMenu* UISystem::createMenu(const String& typeName)
{
    const MenuType* row = findRow(factories().menus, typeName);
    return row ? row->create() : nullptr;
}

UIWidget* UISystem::createWidget(const String& typeName)
{
    const WidgetClass* row = findRow(factories().widgets, typeName);
    return row ? row->create() : nullptr;
}

UIWidget* UISystem::cloneWidget(const UIWidget* source)
{
    if (!source)
        return nullptr;
    // The classes that copy themselves; any other becomes a plain widget.
    UIWidget* copy = nullptr;
    // The clone functions are tried in row order until one returns a copy, so each must return
    // null for a class it does not handle.
    for (const WidgetClass& row : factories().widgets)
        if (row.clone && !copy)
            copy = row.clone(*source);
    if (!copy) {
        // Assigning through UIWidget copies the base part only; what a derived class adds is left
        // behind.
        copy = new UIWidget;
        *copy = *source;
    }
    // Until a menu adds it the copy belongs to none, so it cannot re-sort itself into its source's.
    copy->setMenu(nullptr);
    return copy;
}

// ---------------------------------------------------------------- loading

String UISystem::readMenuType(const void* text, int length)
{
    // Peeks with a parser of its own, so the menu's load still reads the text from the start, the
    // MenuType words included. An empty file counts as a plain Menu.
    TokenParser parser;
    parser.setText(text, length, false);
    String first;
    if (parser.getToken(first, true) && first.compareNoCase("MenuType") == 0)
        return parser.getString(true);
    return "Menu";
}

void UISystem::loadMenus(bool reload)
{
    // Code under a guard may still be using menus that a reload would delete, so the reload is
    // only noted and the outermost PassGuard runs it. A first load deletes nothing and goes ahead.
    if (passDepth_ > 0) {
        reloadPending_ = reloadPending_ || reload;
        if (reload)
            return;
    }
    // Covers the load itself too: a reload requested meanwhile starts after this one has ended,
    // not inside it.
    PassGuard guard;
    loadMenusNow(reload);
}

void UISystem::loadMenusNow(bool reload)
{
    // Names are kept because the pointers die with the old menus. With A below B, B is pushed here
    // first and A last, so A comes off first further down and the stack regains its old order.
    Stack<String> stackNames;
    if (reload) {
        sideStackMenus.clear();
        while (!menuStack.empty()) {
            stackNames.push(menuStack.top()->getName());
            popTopMenu();
        }
    }
    Array<String> files;
    if (gFileSystem)
        gFileSystem->listFiles("UI", "mnu", files, kDirAssets, false, false, true);
    for (const String& file : files) {
        const String path = "UI/" + file;
        // A reload replaces the menu that came from the same file. Menus made in code, such as the
        // help topic buttons, match no file and stay.
        UIMenu* old = reload ? findMenuByFile(path) : nullptr;
        if (old && !old->isAllowedToReload())
            continue;
        std::vector<char> text;
        if (!gFileSystem->readFile(path, text)) {
            reportDeveloper("Couldn't load menu %s\n", path.c_str());
            continue;
        }
        const int length = static_cast<int>(text.size());
        const String type = readMenuType(text.data(), length);
        UIMenu* menu = createMenu(type);
        if (!menu) {
            reportDeveloper("Unknown menu type %s\n", type.c_str());
            continue;
        }
        // The old menu goes only once its successor exists, so an unreadable file or an unknown
        // type leaves it in use. Its visibility has to be copied before the delete.
        if (old) {
            menu->setShown(old->isVisible(), false);
            deleteMenu(old);
        }
        menus.push_back(menu);
        menu->setFileName(path);
        TokenParser parser;
        parser.setText(text.data(), length, false);
        menu->load(parser);
        menu->collectTabs();
    }
    // Deleting the old menus set these pointers to null through forgetMenu, so they are looked up
    // afresh.
    helpBottomMenu = findMenu("HelpBottom");
    helpTopMenu = findMenu("HelpTop");
    // Only the help pop-up class names a labelled entity; any other widget of these names names none.
    helpBottomHelp = helpBottomMenu ? helpBottomMenu->findWidget("Help") : nullptr;
    helpTopHelp = helpTopMenu ? helpTopMenu->findWidget("Help") : nullptr;
    if (reload) {
        while (!stackNames.empty()) {
            // pushMenu ignores null, so a menu whose name is gone after the reload simply drops
            // out of the stack.
            pushMenu(findMenu(stackNames.top()));
            stackNames.pop();
        }
        // The old buttons stay registered as they were; an offered topic gets a new one.
        helpTopicButtons.clear();
    }
    readHelpTopics();
    if (reload && menusReloadedHook_)
        menusReloadedHook_();
}

// ---------------------------------------------------------------- the removal path

void UISystem::forgetWidget(const UIWidget* widget)
{
    if (!widget)
        return;
    if (focusWidget == widget)
        focusWidget = nullptr;
    if (hoverWidget == widget)
        hoverWidget = nullptr;
    if (dragWidget == widget)
        dragWidget = nullptr;
    if (mouseRepeatWidget == widget) {
        mouseRepeatWidget = nullptr;
        mouseRepeatButton = -1;
    }
    if (mouseWidget == widget)
        mouseWidget = nullptr;
    if (helpBottomHelp == widget)
        helpBottomHelp = nullptr;
    if (helpTopHelp == widget)
        helpTopHelp = nullptr;
    // Widgets of the other menus that follow it.
    for (UIMenu* menu : menus)
        for (UIWidget* other : menu->getWidgets())
            if (other->getParentWidget() == widget)
                other->setParentWidget(nullptr);
}

// Clears what the system and the other menus hold on a menu, without deleting it. The menu must
// still be alive, because its widget list is read.
void UISystem::forgetMenu(const UIMenu* menu)
{
    if (!menu)
        return;
    for (UIWidget* widget : menu->getWidgets())
        forgetWidget(widget);
    menus.remove(const_cast<UIMenu*>(menu));
    sideStackMenus.remove(const_cast<UIMenu*>(menu));
    // pushMenu does not check for duplicates, so the whole stack is searched and every entry for
    // this menu goes, not just the topmost.
    Stack<UIMenu*> kept;
    while (!menuStack.empty()) {
        if (menuStack.top() != menu)
            kept.push(menuStack.top());
        menuStack.pop();
    }
    menuStack.pushStack(kept);
    for (UIMenu* other : menus)
        other->forgetMenu(menu);
    helpTopicButtons.erase(std::remove(helpTopicButtons.begin(), helpTopicButtons.end(), menu), helpTopicButtons.end());
    if (helpBottomMenu == menu)
        helpBottomMenu = nullptr;
    if (helpTopMenu == menu)
        helpTopMenu = nullptr;
}

// forgetMenu needs the live menu, hence the order. Null passes through both calls without effect.
void UISystem::deleteMenu(UIMenu* menu)
{
    forgetMenu(menu);
    delete menu;
}

// From here on the system owns the menu; its destructor deletes whatever is still in the list.
void UISystem::addMenu(UIMenu* menu)
{
    if (menu)
        menus.push_back(menu);
}

// ---------------------------------------------------------------- lookups

UIMenu* UISystem::findMenu(const String& menuName) const
{
    for (UIMenu* menu : menus)
        if (menu->getName() == menuName)
            return menu;
    return nullptr;
}

UIWidget* UISystem::findWidget(const String& path) const
{
    // "Hud::Health" splits at 3 into the menu "Hud" and, from 3 + 2 = 5, the widget "Health".
    // Without "::" the whole path is the menu name and the widget name is empty.
    const size_t split = path.find("::");
    if (split == String::npos)
        return findWidget(path, String());
    return findWidget(path.substr(0, split), path.substr(split + 2));
}

UIWidget* UISystem::findWidget(const String& menuName, const String& widgetName) const
{
    const UIMenu* menu = findMenu(menuName);
    if (!menu) {
        reportError("Could not find menu %s\n", menuName.c_str());
        return nullptr;
    }
    UIWidget* widget = menu->findWidget(widgetName);
    if (!widget)
        reportError("Could not find widget %s\n", widgetName.c_str());
    return widget;
}

bool UISystem::isMenuVisible(const String& menuName) const
{
    const UIMenu* menu = findMenu(menuName);
    return menu && menu->isVisible();
}

UIMenu* UISystem::findMenuByFile(const String& path) const
{
    for (UIMenu* menu : menus)
        if (menu->getFileName() == path)
            return menu;
    return nullptr;
}

// ---------------------------------------------------------------- the menu stack

void UISystem::pushMenu(UIMenu* menu)
{
    if (!menu)
        return;
    menuStack.push(menu);
    menu->setVisible(true);
}

void UISystem::pushMenu(const String& menuName) { pushMenu(findMenu(menuName)); }

// Takes out the topmost entry for the menu, even from below others, which wait in scratchStack
// meanwhile. A menu that is not on the stack keeps its visibility.
void UISystem::popMenu(UIMenu* menu)
{
    if (!menu)
        return;
    bool found = false;
    while (!menuStack.empty()) {
        UIMenu* top = menuStack.top();
        menuStack.pop();
        if (top == menu) {
            found = true;
            break;
        }
        scratchStack.push(top);
    }
    menuStack.pushStack(scratchStack);
    // Hiding comes after the stack is put back together, so code that runs because of it does not
    // meet a half-emptied stack.
    if (found)
        menu->setVisible(false);
}

void UISystem::popMenu(const String& menuName) { popMenu(findMenu(menuName)); }

void UISystem::popTopMenu()
{
    if (menuStack.empty())
        return;
    UIMenu* top = menuStack.top();
    menuStack.pop();
    top->setVisible(false);
}

void UISystem::pushPopMenu(const String& menuName)
{
    UIMenu* menu = findMenu(menuName);
    if (!menu)
        return;
    // Visibility decides, not the stack: a menu shown by showMenu has no entry, so popMenu leaves
    // it as it is.
    if (!menu->isVisible())
        pushMenu(menu);
    else
        popMenu(menu);
}

void UISystem::showMenu(const String& menuName, bool show)
{
    if (UIMenu* menu = findMenu(menuName))
        menu->setShown(show, false);
}

void UISystem::toggleMenu(const String& menuName)
{
    if (UIMenu* menu = findMenu(menuName))
        menu->setShown(!menu->isVisible(), false);
}

void UISystem::hideAllMenus()
{
    // A copy: hiding runs commands, which may show or add menus.
    const Array<UIMenu*> all(menus.begin(), menus.end());
    // A command run by an earlier menu may have deleted this one, so its address is looked up
    // before the menu is touched.
    for (UIMenu* menu : all)
        if (std::find(menus.begin(), menus.end(), menu) != menus.end() && !menu->isSubMenu())
            menu->hide();
}

void UISystem::showMainMenu()
{
    hideAllMenus();
    dragWidget = nullptr;
    showMenu("Main", true);
    showMenu("Help", true);
}

void UISystem::showGameMenus()
{
    for (const String& menuName : Array<String>(gameMenus))
        showMenu(menuName, true);
}

void UISystem::runStartGameCommands() { runCommands(startGameCommands); }

Array<UIMenu*> UISystem::getMenuStack() const
{
    // Emptying a copy leaves the real stack alone. The result lists the topmost menu first.
    Stack<UIMenu*> copy = menuStack;
    Array<UIMenu*> out;
    while (!copy.empty()) {
        out.push_back(copy.top());
        copy.pop();
    }
    return out;
}

// ---------------------------------------------------------------- the side stack

void UISystem::addToSideStack(UIMenu* menu)
{
    if (!menu)
        return;
    sideStackMenus.push_back(menu);
    layoutSideStack();
}

void UISystem::removeFromSideStack(UIMenu* menu)
{
    sideStackMenus.remove(menu);
    layoutSideStack();
}

void UISystem::setSideStack(const Vector2& start, const Vector2& space)
{
    sideStackStart = start;
    sideStackSpace = space;
}

void UISystem::layoutSideStack()
{
    // Fills a column towards y 0, then starts another to the left. With start (800, 600), space
    // (10, 5) and menus 200 wide and 300, 250 and 100 high, the first two go to y 300 and 45. The
    // third would end at 40 - 100, below 0, so x becomes 800 - 210 = 590 and y 600 - 100 = 500.
    float x = sideStackStart.x;
    float y = sideStackStart.y;
    float columnWidth = 0.0f;
    for (UIMenu* menu : sideStackMenus) {
        const Vector2 menuSize = menu->getSize();
        if (menuSize.y == 0.0f)
            continue;
        if (y - menuSize.y < 0.0f) {
            columnWidth += sideStackSpace.x;
            x -= columnWidth;
            columnWidth = 0.0f;
            y = sideStackStart.y;
        }
        y -= menuSize.y;
        menu->setPosition(Vector2(x, y));
        y -= sideStackSpace.y;
        // The widest menu sets the column's width, so the step to the left clears all of the
        // column.
        columnWidth = std::max(menuSize.x, columnWidth);
    }
}

// ---------------------------------------------------------------- focus and drag

void UISystem::clearDragWidget(const UIWidget* widget)
{
    // Null drops whatever is being dragged; a widget ends the drag only if it is the one dragged.
    if (!widget || widget == dragWidget)
        dragWidget = nullptr;
}

bool UISystem::isDoubleClick(const Time& later, const Time& earlier) const
{
    return (later - earlier) < doubleClickTime;
}

// ---------------------------------------------------------------- the frame

void UISystem::notifyPlayerChanged()
{
    // The copy lets menus be added while playerChanged runs, but each menu in it must still exist
    // when its turn comes.
    for (UIMenu* menu : Array<UIMenu*>(menus.begin(), menus.end()))
        menu->playerChanged();
}

void UISystem::notifyPlayerClassChanged(int classIndex)
{
    // Walks the live list, so playerClassChanged must not add or remove menus.
    for (UIMenu* menu : menus)
        menu->playerClassChanged(classIndex);
}

// ---------------------------------------------------------------- commands and time

bool UISystem::getBlinkPhase(float period)
{
    // Written this way round, the test turns away NaN as well as 0 and negative periods; period <=
    // 0 would let NaN through.
    if (!(period > 0.0f))
        return false;
    const double seconds = gTimerSystem ? gTimerSystem->getTime().toSeconds() : 0.0;
    // On for one period, off for the next. With period 0.5, a time of 1.2 gives floor(2.4) = 2,
    // even and so on; 1.7 gives 3, off. Without a timer the time is 0 and the phase stays on.
    return static_cast<long long>(std::floor(seconds / period)) % 2 == 0;
}

String UISystem::getCaretText() { return getBlinkPhase(0.5f) ? String("_") : String(); }

void UISystem::executeCommand(const String& command)
{
    if (gCommandSystem)
        gCommandSystem->execute(command, true, CommandSource::Menu);
}

void UISystem::runCommands(const Array<String>& list)
{
    // A command may change the very list it came from, so the loop walks a copy.
    const Array<String> copy(list);
    for (const String& command : copy)
        executeCommand(command);
}

UISystem::PassGuard::PassGuard()
{
    if (gUISystem)
        ++gUISystem->passDepth_;
}

UISystem::PassGuard::~PassGuard()
{
    // The system may have been destroyed during the pass, and destroy leaves gUISystem null.
    if (!gUISystem)
        return;
    // Guards nest; only the one that brings the depth back to 0 starts a waiting reload.
    if (--gUISystem->passDepth_ == 0 && gUISystem->reloadPending_) {
        // Cleared first because loadMenus makes a guard of its own: with the flag still set, the
        // end of that guard would start another reload, and so on without end.
        gUISystem->reloadPending_ = false;
        gUISystem->loadMenus(true);
    }
}
