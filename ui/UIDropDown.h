// Two controls that pop open under their title and hold the mouse while open,
// so the next press anywhere reaches them and closes them: a box whose
// choices come from an info procedure and whose pick goes into its user
// variable, and a menu of fixed choices each running its own command.
#pragma once

#include "engine/commands/CommandSystem.h"
#include "engine/core/Containers.h"
#include "engine/core/String.h"
#include "engine/core/Vector.h"
#include "engine/resources/Resource.h"
#include "ui/UIWidget.h"

// Declared without its header, since just pointers to it appear here.
class UIScrollBar;

// Takes its rows from a procedure and writes the picked value to the inherited user variable, so
// nothing but that variable remembers the pick.
class UIDropDownBox : public UIWidget {
public:
    UIDropDownBox();
    UIDropDownBox(const UIDropDownBox&) = delete;
    // Copying is barred: a copy would share the scroll bar, whose parent is the first box.
    UIDropDownBox& operator=(const UIDropDownBox&) = delete;
    ~UIDropDownBox() override;

    void draw() override;
    void update(float seconds) override;
    void refresh() override;
    bool repeatClick(int button, bool down) override;
    void click(int button, bool down, int x, int y) override;
    void menuShown(bool firstShowing) override;
    void finishSetup() override;
    bool parseParm(const String& key, TokenParser& parser) override;

    void fillChoices();
    int getVisibleRows() const;
    // Gives inclusive choice indexes; last is below first when the list is empty.
    void getVisibleRange(int& first, int& last) const;
    int choiceAt(int x, int y) const;
    Vector2 getRowPosition(int row) const;
    void selectChoice(int index);
    String getSelectedChoiceText() const;

    bool isOpen() const { return open; }
    const Array<Info>& getChoices() const { return choices; }
    UIScrollBar* getScrollBar() const { return scrollBar; }
    const Vector2& getBaseSize() const { return baseSize; }
    const Vector2& getMaxSize() const { return maxSize; }

private:
    void close();

    ResourceHandle arrowImage;
    ResourceHandle backgroundImage;
    ResourceHandle menuImage;
    Vector2 baseSize;
    Vector2 maxSize;
    Vector2 arrowSize;
    String infoProc;
    Array<Info> choices;
    // Null until finishSetup creates it and adds it to the menu. The destructor does not delete
    // it.
    UIScrollBar* scrollBar = nullptr;
    bool refreshEachFrame = false;
    // Changes together with size, selected and the bar's visibility, in click and close.
    bool open = false;
    // Run in the order they were added, after the value is stored.
    Array<String> selectCommands;
    ResourceHandle selectSound;
};

// One row of the fixed menu: the text shown and the command run when it is picked.
struct DropDownChoice {
    String label;
    String command;
};

// Unlike the box it stores no value; a pick has no effect beyond its command and the sound.
class UIDropDownMenu : public UIWidget {
public:
    UIDropDownMenu();
    UIDropDownMenu(const UIDropDownMenu&) = delete;
    // A copy would delete the same choices a second time.
    UIDropDownMenu& operator=(const UIDropDownMenu&) = delete;
    ~UIDropDownMenu() override;

    void draw() override;
    bool repeatClick(int button, bool down) override;
    void click(int button, bool down, int x, int y) override;
    bool parseParm(const String& key, TokenParser& parser) override;

    void addChoice(const String& label, const String& command);
    void setBaseSize(const Vector2& value);
    Vector2 getChoicePosition(int index) const;
    int choiceAt(int x, int y) const;
    void updateSize();
    void chooseChoice(int index);

    // The inherited selected flag is the open state, so there is no separate field to keep in
    // step.
    bool isOpen() const { return selected; }
    const Array<DropDownChoice*>& getChoices() const { return choices; }

private:
    Vector2 baseSize;
    Vector2 choiceSize;
    // Owned pointers, deleted in the destructor.
    Array<DropDownChoice*> choices;
    ResourceHandle backgroundImage;
    ResourceHandle selectSound;
};
