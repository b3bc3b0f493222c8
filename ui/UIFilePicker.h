// A file dialog inside a menu: a black panel listing the subfolders and the
// files of chosen extensions of a folder below the assets (or the rows of an
// info procedure), with Back, Cancel and Ok buttons, an optional name field
// and its own bar. Ok writes the chosen path, relative to the base folder,
// into the linked user variable, runs the success command and hides the menu.
#pragma once

#include "engine/core/Containers.h"
#include "engine/core/String.h"
#include "engine/core/Time.h"
#include "engine/core/Vector.h"
#include "engine/resources/Resource.h"
#include "engine/uservars/UserVarSystem.h"
#include "ui/UIWidget.h"

class UIScrollBar;
class UITextInput;

struct FileDesc {
    String name;
    String value;
    bool isDirectory = false;
};

class UIFilePicker : public UIWidget {
public:
    static constexpr float kRowHeight = 15.0f;

    UIFilePicker();
    UIFilePicker(const UIFilePicker&) = delete;
    UIFilePicker& operator=(const UIFilePicker&) = delete;
    ~UIFilePicker() override;

    void draw() override;
    void update(float seconds) override;
    void click(int button, bool down, int x, int y) override;
    void menuShown(bool firstShowing) override;
    void finishSetup() override;
    bool parseParm(const String& key, TokenParser& parser) override;
    void widgetCommand(const String& command) override;

    void fillEntries();
    int getVisibleRows() const;
    Vector2 getRowPosition(int row) const;
    int rowAt(int x, int y) const;
    bool isDoubleClick(int index) const;
    bool hasAllowedExtension(const String& name) const;
    bool canAccept() const;
    void enterDirectory(int row);
    void reset();
    String getResultPath() const;
    void storeResult();

    const Array<FileDesc>& getEntries() const { return entries; }
    int getSelectedIndex() const { return selectedIndex; }
    const String& getCurrentDirectory() const { return currentDirectory; }
    UIWidget* getOkButton() const { return okButton; }
    UIWidget* getBackButton() const { return backButton; }
    UIWidget* getCancelButton() const { return cancelButton; }
    UITextInput* getTextInput() const { return textInput; }
    UIScrollBar* getScrollBar() const { return scrollBar; }

private:
    float headerHeight() const { return infoProc.empty() ? 30.0f : 0.0f; }
    void accept();
    UIWidget* addButton(const Vector2& where, const char* label, const char* word);
    String tempValue() const;

    String baseDirectory;
    String currentDirectory;
    Array<String> extensions;
    ResourceHandle backgroundImage;
    Array<FileDesc> entries;
    int selectedIndex = -1;
    Time lastClickTime;
    UIWidget* cancelButton = nullptr;
    UIWidget* okButton = nullptr;
    UIWidget* backButton = nullptr;
    UITextInput* textInput = nullptr;
    UIScrollBar* scrollBar = nullptr;
    bool pickingFile = true;
    String successCommand;
    String infoProc;
    bool textBox = false;
    UserVarRef tempUserVar;
    bool useIdentifier = false;
    // Set while accepting, so a success command that asks for "ok" again cannot go round.
    bool accepting = false;
};
