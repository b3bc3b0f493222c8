// The one owner of every menu: it reads the menu files of "UI" at start-up
// and on request, makes menus and widgets by their type names (the client's
// widget classes register themselves), keeps the menu stack, the side stack
// and the focus, drag and hover widgets, and offers lookups and the show and
// hide services. Deleting a widget or menu goes through forgetWidget and
// forgetMenu, so nothing keeps pointing at it.
#pragma once

#include "engine/core/Color.h"
#include "engine/core/Containers.h"
#include "engine/core/String.h"
#include "engine/core/Time.h"
#include "engine/core/Vector.h"
#include "ui/UIEnums.h"

class UIMenu;
class UIWidget;

class UISystem {
public:
    using WidgetCreate = UIWidget* (*)();
    using WidgetClone = UIWidget* (*)(const UIWidget& source);
    using MenuCreate = UIMenu* (*)();

    // Made once: the name tables are filled then.
    static void create();
    static void destroy();
    // Loads the menus and shows the main menu.
    void init();

    // ---- the factories; a keyword registered again replaces the earlier class
    static void registerWidgetClass(const String& keyword, WidgetCreate create, WidgetClone clone = nullptr);
    static void registerMenuType(const String& typeName, MenuCreate create);
    static UIMenu* createMenu(const String& typeName);
    static UIWidget* createWidget(const String& typeName);
    // A new widget of the source's class holding a copy of it; null for null.
    static UIWidget* cloneWidget(const UIWidget* source);

    // ---- loading
    // The menu class a menu file asks for: the word after a first "MenuType", else "Menu".
    static String readMenuType(const void* text, int length);
    // Asked for while a pass (input, update, draw) runs, a reload waits until it returns.
    void loadMenus(bool reload);
    void reloadMenus() { loadMenus(true); }
    bool isReloadPending() const { return reloadPending_; }

    // ---- the one removal path
    // Every reference of the system and of the other menus to the widget dropped.
    void forgetWidget(const UIWidget* widget);
    // The menu taken out of the registry and the stacks, its widgets forgotten,
    // other menus' parent and sub-menu entries cleared; the caller deletes it.
    void forgetMenu(const UIMenu* menu);
    // forgetMenu, then deletes it.
    void deleteMenu(UIMenu* menu);
    // A menu made at run time joins the registry, which owns it.
    void addMenu(UIMenu* menu);

    // ---- lookups
    UIMenu* findMenu(const String& menuName) const;
    UIWidget* findWidget(const String& path) const;
    UIWidget* findWidget(const String& menuName, const String& widgetName) const;
    bool isMenuVisible(const String& menuName) const;
    UIMenu* findMenuByFile(const String& path) const;
    const LinkedList<UIMenu*>& getMenus() const { return menus; }

    // ---- the menu stack and visibility
    void pushMenu(UIMenu* menu);
    void pushMenu(const String& menuName);
    void popMenu(UIMenu* menu);
    void popMenu(const String& menuName);
    void popTopMenu();
    void pushPopMenu(const String& menuName);
    void showMenu(const String& menuName, bool show);
    void toggleMenu(const String& menuName);
    void hideAllMenus();
    void showMainMenu();
    void showGameMenus();
    void runStartGameCommands();
    // Top first.
    Array<UIMenu*> getMenuStack() const;

    // ---- the side stack (bag menus)
    void addToSideStack(UIMenu* menu);
    void removeFromSideStack(UIMenu* menu);
    void layoutSideStack();
    void setSideStack(const Vector2& start, const Vector2& space);

    // ---- focus, drag, hover
    void setFocusWidget(UIWidget* widget) { focusWidget = widget; }
    bool isFocusWidget(const UIWidget* widget) const { return widget && widget == focusWidget; }
    void clearFocus() { focusWidget = nullptr; }
    UIWidget* getFocusWidget() const { return focusWidget; }
    void setDragWidget(UIWidget* widget) { dragWidget = widget; }
    UIWidget* getDragWidget() const { return dragWidget; }
    void clearDragWidget(const UIWidget* widget);
    void setHoverWidget(UIWidget* widget) { hoverWidget = widget; }
    UIWidget* getHoverWidget() const { return hoverWidget; }
    bool isHoveredWidget(const UIWidget* widget) const { return widget && widget == hoverWidget; }
    void setMouseRepeatWidget(UIWidget* widget, int button);
    UIWidget* getMouseRepeatWidget() const { return mouseRepeatWidget; }
    bool isDoubleClick(const Time& later, const Time& earlier) const;
    // The hovered widget is found anew by the input order, which the frame keeps.
    void refreshHoverWidget() {}
    const Color& getDefaultHoverColor() const { return defaultHoverColor; }
    void setDefaultHoverColor(const Color& value) { defaultHoverColor = value; }
    const Array<String>& getGameMenus() const { return gameMenus; }
    void setGameMenus(const Array<String>& names) { gameMenus = names; }
    void setStartGameCommands(const Array<String>& list) { startGameCommands = list; }
    // Where the client's messages go on the 640 x 480 screen: refusals and
    // short notes, relation changes, the event history.
    struct TextPositions {
        Vector2 center = Vector2(320.0f, 200.0f);
        Vector2 relationChange = Vector2(320.0f, 140.0f);
        Vector2 events = Vector2(10.0f, 360.0f);
    };
    const TextPositions& getTextPositions() const { return textPositions; }
    void setTextPositions(const TextPositions& positions) { textPositions = positions; }
    int getUIMode() const { return uiMode; }
    void setUIMode(int mode) { uiMode = mode; }
    bool isInitialised() const { return initialised; }

    // ---- the frame's pass over the visible menus, in registration order
    void update(float seconds);
    void draw();

    // ---- player events
    void notifyPlayerChanged();
    void notifyPlayerClassChanged(int classIndex);

    // ---- commands and time
    static bool getBlinkPhase(float period);
    static String getCaretText();
    static void executeCommand(const String& command);
    static void runCommands(const Array<String>& list);

    // Held while input, update or draw runs: a reload asked for meanwhile
    // runs when the outermost guard ends.
    class PassGuard {
    public:
        PassGuard();
        ~PassGuard();
        PassGuard(const PassGuard&) = delete;
        PassGuard& operator=(const PassGuard&) = delete;
    };

private:
    UISystem();
    ~UISystem();
    void loadMenusNow(bool reload);

    LinkedList<UIMenu*> menus;
    UIWidget* dragWidget = nullptr;
    UIMenu* helpBottomMenu = nullptr;
    UIWidget* helpBottomHelp = nullptr;
    UIMenu* helpTopMenu = nullptr;
    UIWidget* helpTopHelp = nullptr;
    UIWidget* focusWidget = nullptr;
    LinkedList<UIMenu*> sideStackMenus;
    Stack<UIMenu*> menuStack;
    Stack<UIMenu*> scratchStack;
    Time doubleClickTime;
    int uiMode = kModeNormal;
    UIWidget* hoverWidget = nullptr;
    Color defaultHoverColor;
    Vector2 sideStackStart;
    Vector2 sideStackSpace;
    Array<String> gameMenus;
    UIWidget* mouseRepeatWidget = nullptr;
    int mouseRepeatButton = -1;
    float mouseRepeatTimer = 0.0f;
    int mouseRepeatCount = 0;
    Array<String> startGameCommands;
    TextPositions textPositions;
    bool initialised = false;

    int passDepth_ = 0;
    bool reloadPending_ = false;
};

extern UISystem* gUISystem;
