/*
 * Turns a single key or mouse press into a binding for the virtual key whose name a user variable
 * holds, then sets the show variable to "0". Both kinds of press meet in bind, which opens the
 * duplicate menu if no binding was made.
 */
#include "ui/UIVirtualKeyInput.h"

#include "engine/input/VirtualKeySystem.h"
#include "ui/UISystem.h"

namespace {

constexpr int kKeyEscape = 1;
constexpr int kKeyConsole = 41;

} // namespace

UIVirtualKeyInput::UIVirtualKeyInput() { canClick = true; }

UIVirtualKeyInput::~UIVirtualKeyInput() = default;

bool UIVirtualKeyInput::parseParm(const String& key, TokenParser& parser)
{
    if (key.compareNoCase("ShowUserVar") == 0)
        showUserVar.registerVar(parser.getString(false), "");
    else if (key.compareNoCase("VirtualKeyUserVar") == 0)
        virtualKeyUserVar.registerVar(parser.getString(false), "");
    else if (key.compareNoCase("DuplicateMenuName") == 0)
        duplicateMenuName = parser.getString(false);
    else
        return UIWidget::parseParm(key, parser);
    return false;
}

void UIVirtualKeyInput::bind(int code, bool mouse)
{
    const String action = virtualKeyUserVar.isValid() ? virtualKeyUserVar.getString() : String();
    if (!gVirtualKeySystem || !gVirtualKeySystem->bindKey(action, code, mouse ? 1 : 0))
        showDuplicateMenu();
}

bool UIVirtualKeyInput::keyPressed(int key, bool down)
{
    if (!down || key == kKeyConsole)
        return false;
    // Escape binds nothing but still closes the capture, so it serves as cancel.
    if (key != kKeyEscape)
        bind(key, false);
    if (showUserVar.isValid())
        showUserVar.setString("0");
    return true;
}

bool UIVirtualKeyInput::mouseButton(int button, bool down, int, int)
{
    // This replaces the base's mouseButton whole and so tests visibility itself; keyPressed leaves
    // that to handleKey, which checks before calling it.
    if (!isVisible() || !down)
        return false;
    bind(button, true);
    if (showUserVar.isValid())
        showUserVar.setString("0");
    return true;
}

void UIVirtualKeyInput::showDuplicateMenu()
{
    if (!duplicateMenuName.empty() && gUISystem)
        gUISystem->pushMenu(duplicateMenuName);
}
