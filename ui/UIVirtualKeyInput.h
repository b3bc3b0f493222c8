// The key-binding screen's capture: while visible it takes the next key or
// mouse press, binds it to the virtual key named by a user variable, warns
// through a menu when the key was in use and hides itself again.
#pragma once

#include "engine/uservars/UserVarSystem.h"
#include "ui/UIWidget.h"

class UIVirtualKeyInput : public UIWidget {
public:
    UIVirtualKeyInput();
    ~UIVirtualKeyInput() override;

    bool mouseButton(int button, bool down, int x, int y) override;
    bool keyPressed(int key, bool down) override;
    bool haveFocus() override { return true; }
    bool parseParm(const String& key, TokenParser& parser) override;

    void showDuplicateMenu();

private:
    void bind(int code, bool mouse);

    UserVarRef showUserVar;
    UserVarRef virtualKeyUserVar;
    String duplicateMenuName;
};
