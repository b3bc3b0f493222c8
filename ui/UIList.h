// A column of text rows with its own scroll bar, filled from a folder listing
// or an info procedure, where the player selects one row or several; and a
// button that runs its command with the selected value of a list.
#pragma once

#include "engine/commands/CommandSystem.h"
#include "engine/core/Containers.h"
#include "engine/core/String.h"
#include "engine/core/Time.h"
#include "engine/core/Vector.h"
#include "engine/uservars/UserVarSystem.h"
#include "ui/UIWidget.h"

class UIScrollBar;

struct UIListBaseItem {
    String text;
    String value;
    String highlightText;
    String highlightText2;
    bool enabled = true;
};

class UIList : public UIWidget {
public:
    UIList();
    UIList(const UIList&) = delete;
    UIList& operator=(const UIList&) = delete;
    ~UIList() override;

    void draw() override;
    void update(float seconds) override;
    void refresh() override;
    void setVisible(bool value) override;
    void click(int button, bool down, int x, int y) override;
    bool getHighlightInfo(int x, int y, String& text, String& secondText) override;
    void menuShown(bool firstShowing) override;
    void finishSetup() override;
    bool parseParm(const String& key, TokenParser& parser) override;

    int getVisibleRows() const;
    // Rows below the last drawn one but inside the rectangle count.
    int itemAt(int x, int y) const;
    void fillItems();
    void selectItem(int index);
    bool getSelectedValue(String& out) const;
    void getSelectedValues(Array<String>& out) const;

    const Array<UIListBaseItem*>& getItems() const { return items; }
    int getSelectedIndex() const { return selectedIndex; }
    const Array<bool>& getSelectedFlags() const { return selectedFlags; }
    UIScrollBar* getScrollBar() const { return scrollBar; }
    int getItemHeight() const { return itemHeight; }

private:
    void deleteItems();
    void resizeItems(int count);
    int firstVisible() const;

    Array<UIListBaseItem*> items;
    String directory;
    String extension;
    int directoryKind = 0;
    int itemHeight = 10;
    int selectedIndex = -1;
    Array<bool> selectedFlags;
    int lastClickedIndex = -1;
    Time lastClickTime;
    UserVarRef directoryVar;
    UserVarRef itemSelectedUserVar;
    String infoProc;
    // Filled while its procedure was not registered yet (a menu shown at start-up, before the game's lists).
    bool waitingForProc = false;
    bool refreshEachFrame = false;
    bool canSelectMultiple = false;
    bool runCommandOnSelect = false;
    UIScrollBar* scrollBar = nullptr;
    Vector2 scrollBarOffset;
    Vector2 scrollBarSize;
    bool userVarHoldsName = true;
    String doubleClickRedirect;
    bool selectFirstItem = false;
    Array<Info> infoRows;
    // The last folder value refused, so a refusal is reported once.
    String refusedFolder;
};

class UIListButton : public UIWidget {
public:
    UIListButton();
    ~UIListButton() override;

    void click(int button, bool down, int x, int y) override;
    bool parseParm(const String& key, TokenParser& parser) override;

    UIList* getList() const { return list; }
    const String& getListCommand() const { return listCommand; }

private:
    UIList* list = nullptr;
    String listCommand;
    String listPath;
};
