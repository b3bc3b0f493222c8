/*
 * Turns raw key, button and wheel events from a platform class into command lines, and keeps the
 * input state that the game queries. An event first updates the held and pressed arrays and then
 * runs its command, so the command's handler already sees the new state. Held state lasts until
 * release, while pressed state lasts until clearFrameState, which has to run after the frame's
 * readers. updateKeyRepeat polls the platform, repeats the newest key and refreshes the mouse,
 * whose position is kept in virtual screen units, not window pixels.
 */
#include "ui/input/InputSystem.h"

#include <cmath>

#include "engine/core/Report.h"
#include "engine/core/TimerSystem.h"
#include "engine/loc/Translation.h"
#include "engine/platform/SystemInfo.h"
#include "render/GraphicsSystem.h"

InputSystem* gInputSystem = nullptr;

namespace {

// The position in this table is the button index, so the order must stay.
const char* const kMouseButtonNames[InputSystem::kButtonCount] = {
    "LeftMouseButton", "RightMouseButton", "MouseButton3", "MouseButton4", "MouseButton5",
};

} // namespace

// The members start in the reset state; reset itself would ask the platform
// class, which does not exist yet while the base is being built.
InputSystem::InputSystem() = default;

// Takes ownership: the previous object is deleted, unless the same one is set again.
void InputSystem::set(InputSystem* input)
{
    if (gInputSystem && gInputSystem != input)
        delete gInputSystem;
    gInputSystem = input;
    KeyInput::setCurrent(input);
}

void InputSystem::destroy()
{
    // Cleared before the delete, so KeyInput never points to a destroyed object.
    KeyInput::setCurrent(nullptr);
    delete gInputSystem;
    gInputSystem = nullptr;
}

// ---------------------------------------------------------------- events

void InputSystem::run(const String& line)
{
    if (gCommandSystem)
        gCommandSystem->execute(line, true, CommandSource::Program);
}

Time InputSystem::now() { return gTimerSystem ? gTimerSystem->getTime() : Time(); }

void InputSystem::keyDown(int key)
{
    if (!validKey(key))
        return;
    keyHeld[key] = true;
    keyPressed[key] = true;
    // The numbers are key, down and repeat: key 30 sends "30 1 0" when pressed, "30 1 1" on repeat
    // and "30 0 0" on release.
    run(String::format("keyPress %d 1 0", key));
    // The newest key pressed repeats, even while an earlier one is held.
    repeatKey = key;
    nextRepeatTime = now() + (gSystemInfo ? gSystemInfo->keyRepeatDelay : 0.5f);
}

void InputSystem::keyUp(int key)
{
    if (!validKey(key))
        return;
    keyHeld[key] = false;
    run(String::format("keyPress %d 0 0", key));
    // Hold A, then B: B repeats. Releasing A changes nothing; releasing B stops the repeat, and A
    // does not take it up again.
    if (key == repeatKey)
        repeatKey = -1;
}

// The held test keeps a second report of the same key from sending another press and restarting
// the repeat delay.
void InputSystem::keyDownIfUp(int key)
{
    if (validKey(key) && !keyHeld[key])
        keyDown(key);
}

void InputSystem::keyUpIfHeld(int key)
{
    if (validKey(key) && keyHeld[key])
        keyUp(key);
}

void InputSystem::mouseButtonEvent(int button, bool down)
{
    if (!validButton(button))
        return;
    buttonHeld[button] = down;
    // A release leaves buttonPressed set, so a click that begins and ends within one frame is
    // still seen.
    if (down)
        buttonPressed[button] = true;
    run(String::format("buttonPress %d %d %d %d", button, down ? 1 : 0, mouseX, mouseY));
}

void InputSystem::setMouseFromWindow(int x, int y)
{
    int left = 0;
    int top = 0;
    // These defaults make the scale 1 when no window size is known, and avoid a division by zero.
    double width = kScreenWidth;
    double height = kScreenHeight;
    if (gGraphicsSystem) {
        gGraphicsSystem->getWindowPosition(left, top);
        if (gGraphicsSystem->getWidth() > 0 && gGraphicsSystem->getHeight() > 0) {
            width = gGraphicsSystem->getWidth();
            height = gGraphicsSystem->getHeight();
        }
    }
    // In a window 1600 wide with its left edge at 100, x = 900 gives 800 / 1600, half of
    // kScreenWidth. Adding 0.5 before floor rounds to the nearest unit, also for negative values
    // left of the window.
    mouseX = static_cast<int>(std::floor((x - left) / width * kScreenWidth + 0.5));
    mouseY = static_cast<int>(std::floor((y - top) / height * kScreenHeight + 0.5));
}

void InputSystem::mouseWheel(int delta) { run(delta >= 1 ? "mouseScrollUp" : "mouseScrollDown"); }

// ---------------------------------------------------------------- queries

bool InputSystem::isKeyDown(int key, bool pressedThisFrame) const
{
    if (!validKey(key))
        return false;
    return pressedThisFrame ? keyPressed[key] : keyHeld[key];
}

bool InputSystem::isMouseButtonDown(int button, bool pressedThisFrame) const
{
    if (!validButton(button))
        return false;
    return pressedThisFrame ? buttonPressed[button] : buttonHeld[button];
}

void InputSystem::getMousePosition(int& x, int& y) const
{
    x = mouseX;
    y = mouseY;
}

bool InputSystem::isMouseInScreen() const
{
    // The far edges are outside: the last valid x is kScreenWidth - 1.
    return mouseX >= 0 && mouseX < kScreenWidth && mouseY >= 0 && mouseY < kScreenHeight;
}

void InputSystem::clearKeyPressed(int key)
{
    if (validKey(key))
        keyPressed[key] = false;
}

int InputSystem::getKeyCharacter(int key, bool ignoreShift) const
{
    if (!gTranslation)
        return 0;
    // Either key is enough to count as shift.
    const bool shifted = !ignoreShift && (keyHeld[42] || keyHeld[54]);
    return gTranslation->getKeyCharacter(key, shifted);
}

String InputSystem::getKeyName(int key) const { return gTranslation ? gTranslation->getKeyName(key) : String(); }

int InputSystem::getKeyCode(const String& name, bool useDefault) const
{
    return gTranslation ? gTranslation->findKeyCode(name, useDefault) : -1;
}

String InputSystem::getMouseButtonName(int button)
{
    return validButton(button) ? String(kMouseButtonNames[button]) : String();
}

int InputSystem::getMouseButtonFromName(const String& name, bool defaultToLeft)
{
    for (int i = 0; i < kButtonCount; ++i) {
        if (name.compareNoCase(kMouseButtonNames[i]) == 0)
            return i;
    }
    // 0 is the left button's index; without the default an unknown name gives -1.
    return defaultToLeft ? 0 : -1;
}

// ---------------------------------------------------------------- frame and life cycle

void InputSystem::init()
{
    keyboardTypeVar.registerVar("loc_keyboardType", "0");
    debugVar.registerVar("i_debug", "0");
    if (gCommandSystem)
        gCommandSystem->registerInfoProc("getKeyboardTypes", &keyboardTypesInfo);
}

void InputSystem::keyboardTypesInfo(Array<Info>& out)
{
    if (!gTranslation)
        return;
    const int count = gTranslation->getKeyboardMappingCount();
    for (int i = 0; i < count; ++i) {
        Info info;
        info.label = gTranslation->getKeyboardMappingName(i);
        info.value = String::format("%d", i);
        out.push_back(info);
    }
}

bool InputSystem::start(void* platformValue)
{
    // On failure nothing is cleared and started is not set.
    if (!platformStart(platformValue))
        return false;
    clearSpecific();
    reportLine("Input initialized\n");
    started = true;
    return true;
}

void InputSystem::updateKeyRepeat()
{
    // Polled first, so a release that has just arrived stops the repeat before the time is
    // checked.
    poll();
    if (repeatKey != -1) {
        const Time current = now();
        if (current >= nextRepeatTime) {
            run(String::format("keyPress %d 1 1", repeatKey));
            // Counted from now, not from the missed time, so a slow frame causes one repeat and no
            // burst.
            nextRepeatTime = current + (gSystemInfo ? gSystemInfo->keyRepeatInterval : 1.0f / 30.0f);
        }
    }
    updateMouse();
}

void InputSystem::updateMouse()
{
    int x = 0;
    int y = 0;
    if (!getPlatformMousePosition(x, y))
        return;
    setMouseFromWindow(x, y);
    const int clampedX = mouseX < 0 ? 0 : (mouseX >= kScreenWidth ? kScreenWidth - 1 : mouseX);
    const int clampedY = mouseY < 0 ? 0 : (mouseY >= kScreenHeight ? kScreenHeight - 1 : mouseY);
    // Must be worked out before the clamped values overwrite the position.
    const bool clamped = clampedX != mouseX || clampedY != mouseY;
    mouseX = clampedX;
    mouseY = clampedY;
    // The system cursor is moved back only in windowed mode, with the window active and
    // ui_constrainMouse not 0. The stored position is clamped in any case.
    if (!clamped || !gGraphicsSystem || gGraphicsSystem->isFullscreen())
        return;
    if (gSystemInfo && !gSystemInfo->windowActive)
        return;
    if (!gUserVarSystem || gUserVarSystem->getInt("ui_constrainMouse") == 0)
        return;
    int left = 0;
    int top = 0;
    gGraphicsSystem->getWindowPosition(left, top);
    // The inverse of setMouseFromWindow: virtual units are scaled to the window's size, then its
    // corner is added.
    setPlatformMousePosition(
        static_cast<int>(std::floor(mouseX / static_cast<double>(kScreenWidth) * gGraphicsSystem->getWidth() + left)),
        static_cast<int>(std::floor(mouseY / static_cast<double>(kScreenHeight) * gGraphicsSystem->getHeight() + top)));
}

void InputSystem::clearFrameState()
{
    for (bool& b : keyPressed)
        b = false;
    for (bool& b : buttonPressed)
        b = false;
}

void InputSystem::restart()
{
    platformShutdown();
    // Between shutdown and start, so that no key or button stays held across the restart.
    reset();
    start(nullptr);
}

void InputSystem::shutdown() { platformShutdown(); }

// Clears silently: no release commands run for keys that were held.
void InputSystem::clearKeyState()
{
    for (bool& b : keyHeld)
        b = false;
    for (bool& b : keyPressed)
        b = false;
    for (bool& b : buttonHeld)
        b = false;
    for (bool& b : buttonPressed)
        b = false;
    clearSpecific();
}

void InputSystem::reset()
{
    clearKeyState();
    mouseX = 0;
    mouseY = 0;
    repeatKey = -1;
}
