// One group of widgets read from a menu file ("UI/*.mnu"): a window, a bar,
// a dialog or a full page. It owns its widgets, kept sorted by draw order
// (among equal orders the one added last first), draws them from the front
// and offers input from the back, and runs its command lists when shown and
// hidden. A sub-menu is drawn and given input by its parent.
#pragma once

#include "engine/core/Containers.h"
#include "engine/core/String.h"
#include "engine/core/TokenParser.h"
#include "engine/core/Vector.h"
#include "engine/resources/Resource.h"

class UIWidget;

class UIMenu {
public:
    UIMenu() = default;
    UIMenu(const UIMenu&) = delete;
    UIMenu& operator=(const UIMenu&) = delete;

    // ---- the virtual operations, in their order
    virtual ~UIMenu();
    virtual void draw();
    virtual void update(float seconds);
    virtual Vector2 getSize() const { return size; }
    virtual bool keyPressed(int key, bool down, bool repeat);
    virtual bool mouseButton(int button, bool down, int x, int y);
    virtual void specificProcessShow(bool) {}
    virtual void specificProcessHide() {}
    virtual bool getHighlightInfo(int x, int y, String& text, String& secondText, Vector2& areaPosition,
                                  Vector2& areaSize, float& backgroundAlpha);
    virtual void parseParm(const String& key, TokenParser& parser);
    virtual void runCommands(const Array<String>& list);
    virtual void menuCommand(const String& command);
    virtual UIWidget* widgetAt(int x, int y, bool onlyWorldBlocking);

    // ---- reading
    void load(TokenParser& parser);
    void collectTabs();

    // ---- widgets
    void addWidget(UIWidget* widget);
    void insertSorted(UIWidget* widget);
    void resortWidget(UIWidget* widget);
    UIWidget* findWidget(const String& widgetName) const;
    void copyWidgetsFrom(UIMenu* other);
    // Every widget deleted, each forgotten by the UI system first.
    void deleteWidgets();
    const LinkedList<UIWidget*>& getWidgets() const { return widgets; }

    // ---- sub-menus and tabs
    void selectSubMenu(int index);
    int getSelectedSubMenu() const { return selectedSubMenu; }
    // Null outside the list, so an index no sub-menu has counts as none.
    UIMenu* getSubMenu(int index) const;
    UIMenu* getSelectedSubMenuMenu() const { return getSubMenu(selectedSubMenu); }
    void addSubMenu(UIMenu* menu);
    const Array<UIMenu*>& getSubMenus() const { return subMenus; }
    const Array<UIWidget*>& getTabs() const { return tabs; }
    // A parent whose own parents lead back here is refused, so commands cannot go round.
    void setParent(UIMenu* menu);
    UIMenu* getParent() const { return parent; }
    // Drops every reference to the menu (a parent, a sub-menu), before it is deleted.
    void forgetMenu(const UIMenu* menu);

    // ---- visibility
    void setShown(bool value, bool silent);
    void setVisible(bool value);
    void hide();
    bool isVisible() const;
    bool isShown() const { return shown; }
    bool isStacked() const { return stacked; }
    void processShow();
    void processHide();
    bool mouseScroll(bool up);
    void playerClassChanged(int classIndex);
    void playerChanged();
    void refreshAllWidgets();
    bool isUsingEffects() const;
    void unselectAll();

    // ---- fields
    const String& getName() const { return name; }
    void setName(const String& value) { name = value; }
    const String& getExternalName() const { return externalName; }
    const Vector2& getPosition() const { return position; }
    void setPosition(const Vector2& value) { position = value; }
    void setSize(const Vector2& value) { size = value; }
    const String& getFileName() const { return fileName; }
    void setFileName(const String& value) { fileName = value; }
    bool isFullScreen() const { return fullScreen; }
    bool isAlwaysOnTop() const { return alwaysOnTop; }
    bool isAlwaysOnBottom() const { return alwaysOnBottom; }
    bool isSubMenu() const { return subMenu; }
    bool isAllowedToReload() const { return allowedToReload; }
    bool isInGameOnly() const { return inGameOnly; }
    bool isAlwaysHandleInput() const { return alwaysHandleInput; }
    bool isPausesGame() const { return pausesGame; }
    bool isHideWhenPaused() const { return hideWhenPaused; }
    const String& getMusic() const { return music; }
    const ResourceHandle& getLoopSound() const { return loopSound; }
    const Array<String>& getShowCommands() const { return showCommands; }
    const Array<String>& getShowEndCommands() const { return showEndCommands; }
    const Array<String>& getHideCommands() const { return hideCommands; }
    const Array<String>& getPlayerChangedCommands() const { return playerChangedCommands; }
    const Array<String>& getSavedVarNames() const { return savedVarNames; }

protected:
    // This menu, or one of its parents, is the menu.
    bool isOrDescendsFrom(const UIMenu* menu) const;
    // The menu is this one or is reached through sub-menus from it.
    bool reachesThroughSubMenus(const UIMenu* menu) const;

    LinkedList<UIWidget*> widgets;
    Vector2 position;
    Vector2 size;
    String name;
    String externalName;
    bool shown = false;
    bool stacked = false;
    UIMenu* parent = nullptr;
    bool shownBefore = false;
    bool fullScreen = false;
    bool alwaysOnTop = false;
    bool alwaysOnBottom = false;
    bool subMenu = false;
    String fileName;
    bool allowedToReload = true;
    bool inGameOnly = false;
    bool alwaysHandleInput = false;
    bool pausesGame = false;
    bool hideWhenPaused = false;
    Array<UIMenu*> subMenus;
    int selectedSubMenu = -1;
    Array<UIWidget*> tabs;
    Array<String> showCommands;
    Array<String> showEndCommands;
    Array<String> hideCommands;
    Array<String> playerChangedCommands;
    Array<String> savedVarNames;
    Array<String> savedVarValues;
    String music;
    ResourceHandle loopSound;
};
