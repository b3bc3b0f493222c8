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
#include "engine/resources/Resource.h"
#include "engine/uservars/UserVarSystem.h"
#include "render/text/TextMessage.h"
#include "ui/UIEnums.h"

class UIConsoleBar;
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
    // Reads the settings, registers the commands and user variables, loads
    // the menus, shows the main menu and installs the renderer's answers.
    void init();

    // ---- settings of the "UISystem" entry; read once, at init
    void readSettings();
    struct Settings {
        // The text messages' places, which the renderer takes as they are.
        TextLayout text;
        Vector2 helpTopicBasePosition;
        float helpTopicButtonOffset = 0.0f;
        float helpTopicButtonSize = 0.0f;
        Vector2 miniMapMaskPosition;
        Vector2 miniMapMaskSize;
        float minRelationForColoring = 0.0f;
        float maxRelationForColoring = 0.0f;
        Vector2 worldMapKeyPosition;
        float worldMapKeyLineSpace = 0.0f;
        float worldMapKeyMarkerSize = 0.0f;
        float worldMapKeyTextOffset = 0.0f;
        String worldMapKeyFontName;
        String scrollbarUp;
        String scrollbarDown;
        String scrollbarLeft;
        String scrollbarRight;
        String scrollbarBar;
        String scrollbarBackground;
        String scrollbarBarHoriz;
        String scrollbarBackgroundHoriz;
        int minBusyFrames = 0;
        Vector2 relationsCenter;
        float relationsRadius = 0.0f;
        Vector2 relationPicturePos;
        Vector2 relationNamePos;
        bool showItemRarityOutlines = false;
    };
    const Settings& getSettings() const { return settings; }
    float getMouseFirstRepeatTime() const { return mouseFirstRepeatTime; }
    float getMouseOtherRepeatTime() const { return mouseOtherRepeatTime; }
    void setMouseRepeatTimes(float first, float other)
    {
        mouseFirstRepeatTime = first;
        mouseOtherRepeatTime = other;
    }

    // ---- help topics of the "HelpTopics" entry; read at the end of every load
    void readHelpTopics();
    int getNumHelpTopics() const { return helpTopicNames.count(); }
    int findHelpTopic(const String& name) const;
    const String& getHelpTopicName(int index) const;
    int getNextHelpTopic(int index) const;
    const String& getStartHelpTopic() const { return startHelpTopic; }
    void showHelpTopicButton(int index);
    bool hasHelpTopicButton(int index) const;
    bool showHiddenHelpTopicButton(int index);
    void addHelpTopicButton(UIMenu* menu);
    void layoutHelpTopicButtons();
    const Array<UIMenu*>& getHelpTopicButtons() const { return helpTopicButtons; }

    // ---- commands and user variables
    void registerCommands();
    void registerUserVars();
    // The command names in their registration order.
    static Array<String> getCommandNames();
    // A relative resource name under the asset root: no "..", no leading "/" or backslash, no drive.
    static bool isRelativeResourceName(const String& name);
    // Only a relative resource name (no "..", no leading "/") is taken.
    void showTextFile(const String& textFile, const String& menuName);
    void showStoryText(const String& textFile);
    const String& getTextFile() const { return textFile; }
    bool isInGameHealthBars() const;
    bool isPlayerHealthBar() const;
    bool isShowPlayerNames() const;
    bool isHardwareCursor() const;
    bool isDrawUI() const;
    bool isShowSimpleTips() const;
    bool isConstrainMouse() const;
    bool isShowDamageNumbers() const;
    bool isShowXpNumbers() const;
    bool isShowUseHints() const;
    int getMaxTextEventsShown() const;
    bool isAutoAttack() const;
    bool isDisablePartyMemberDialog() const;
    bool isUseShowItemsToggle() const;

    // ---- the factories; a keyword registered again replaces the earlier class
    static void registerWidgetClass(const String& keyword, WidgetCreate create, WidgetClone clone = nullptr);
    static void registerMenuType(const String& typeName, MenuCreate create);
    static UIMenu* createMenu(const String& typeName);
    static UIWidget* createWidget(const String& typeName);
    // A new widget of the source's class holding a copy of it; null for null.
    static UIWidget* cloneWidget(const UIWidget* source);
    // What "sellHighlightedItem" and "clearUseSlot" do with the widget under
    // the mouse: the client's slot classes answer; unset, nothing happens.
    using SlotCommand = void (*)(UIWidget* underMouse);
    static void setSlotCommands(SlotCommand sellHighlightedItem, SlotCommand clearUseSlot);

    // ---- loading
    // The menu class a menu file asks for: the word after a first "MenuType", else "Menu".
    static String readMenuType(const void* text, int length);
    // Asked for while a pass (input, update, draw) runs, a reload waits until it returns.
    void loadMenus(bool reload);
    void reloadMenus() { loadMenus(true); }
    // Told after each reload, when the old menus and widgets have gone (the editors find theirs again).
    using MenusReloadedHook = void (*)();
    void setMenusReloadedHook(MenusReloadedHook hook) { menusReloadedHook_ = hook; }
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
    // A second start for the same widget changes nothing, not even the button.
    void startMouseRepeat(UIWidget* widget, int button);
    void stopMouseRepeat(const UIWidget* widget);
    UIWidget* getMouseRepeatWidget() const { return mouseRepeatWidget; }
    int getMouseRepeatCount() const { return mouseRepeatCount; }
    // The widget that holds the mouse: every button event goes to its repeatClick.
    void setMouseWidget(UIWidget* widget) { mouseWidget = widget; }
    // Only when the widget is the current one.
    void clearMouseWidget(const UIWidget* widget);
    UIWidget* getMouseWidget() const { return mouseWidget; }
    bool isDoubleClick(const Time& later, const Time& earlier) const;
    // The widget under the mouse becomes the hovered one, once initialised.
    void refreshHoverWidget();
    const Color& getDefaultHoverColor() const { return defaultHoverColor; }
    void setDefaultHoverColor(const Color& value) { defaultHoverColor = value; }
    const Array<String>& getGameMenus() const { return gameMenus; }
    void setGameMenus(const Array<String>& names) { gameMenus = names; }
    void setStartGameCommands(const Array<String>& list) { startGameCommands = list; }
    int getUIMode() const { return uiMode; }
    void setUIMode(int mode)
    {
        uiMode = mode;
        ++uiModeSets;
    }
    bool isInitialised() const { return initialised; }

    // ---- input order and dispatch
    // First to take input first; the last is drawn first.
    void collectMenusInInputOrder(bool stopAtFullScreen, bool includeAlwaysHandleInput, Array<UIMenu*>& out);
    UIWidget* getWidgetUnderMouse(bool onlyWorldBlocking);
    bool keyPressed(int key, bool down, bool repeat);
    bool mouseButton(int button, bool down, int x, int y);
    // A mode set by setUIMode lasts for one press.
    bool mouseButtonEvent(int button, bool down, int x, int y);
    bool mouseScroll(bool up);

    // ---- the frame
    void update(float seconds);
    // update, then the menus drawn from the last of the input order to the first.
    void frame(float seconds);
    // The dragged widget at the mouse, then the cursor.
    void draw();
    void drawHelpBottom(float seconds);
    void drawHelpTop(float seconds);
    int getCursorType();
    void setBusyCursor();
    bool isBusyCursor() const;
    // A visible full-screen menu takes input (the world gets no clicks).
    bool isFullScreenMenuShowing();
    // Any registered menu is visible and full-screen (the world is not drawn).
    bool isAnyFullScreenMenuVisible() const;
    String getMenuMusic();
    bool isAnyMenuUsingEffects();
    // Empty texts: no tooltip.
    void getHoverInfo(String& title, String& text, Vector2& anchorPosition, Vector2& anchorSize,
                      float& backgroundAlpha);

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
    bool isRegistered(const UIMenu* menu) const;
    void drawHelpMenu(UIMenu* menu, float seconds);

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
    // Counts setUIMode calls, so a press can tell a mode it set from one it ends.
    unsigned uiModeSets = 0;
    UIWidget* hoverWidget = nullptr;
    Color defaultHoverColor;
    Vector2 sideStackStart;
    Vector2 sideStackSpace;
    Array<String> gameMenus;
    UIWidget* mouseRepeatWidget = nullptr;
    UIWidget* mouseWidget = nullptr;
    Array<UIMenu*> inputOrderMenus;
    Array<UIMenu*> fullScreenScratch;
    float mouseFirstRepeatTime = 0.5f;
    float mouseOtherRepeatTime = 0.25f;
    int mouseRepeatButton = -1;
    float mouseRepeatTimer = 0.0f;
    int mouseRepeatCount = 0;
    Array<String> startGameCommands;
    bool initialised = false;
    Settings settings;
    Array<String> helpTopicNames;
    Array<String> nextHelpTopics;
    String startHelpTopic;
    Array<UIMenu*> helpTopicButtons;
    ResourceHandle newHelpTopicSound;
    String textFile;
    UserVarRef ui_inGameHealthBars;
    UserVarRef ui_playerHealthBar;
    UserVarRef ui_showPlayerNames;
    UserVarRef ui_hardwareCursor;
    UserVarRef drawUI;
    UserVarRef ui_showSimpleTips;
    UserVarRef ui_constrainMouse;
    UserVarRef ui_showDamageNumbers;
    UserVarRef ui_showXpNumbers;
    UserVarRef ui_hideNumbersDuringRaids;
    UserVarRef ui_showUseHints;
    UserVarRef ui_maxTextEventsShown;
    UserVarRef ui_autoAttack;
    UserVarRef ui_disablePartyMemberDialog;
    UserVarRef ui_useShowItemsToggle;
    class Renderer;
    Renderer* renderer_ = nullptr;
    // The debug console's bar, installed by init.
    UIConsoleBar* consoleBar_ = nullptr;

    int passDepth_ = 0;
    bool reloadPending_ = false;
    MenusReloadedHook menusReloadedHook_ = nullptr;
};

extern UISystem* gUISystem;
