/*
 * Feeds keyboard and mouse events into gInputSystem, for the window's handler and the
 * application's alike. handleInputEvent() picks out the two event classes and passes them to a
 * keyboard or a mouse routine. Keys go through the translation's mapping and a range check before
 * they reach the key tables, and button presses and releases are sent after the position that
 * belongs to them. The answer decides whether the event travels on to further handlers.
 */
#include "platform/mac/InputEvents.h"

#include "engine/loc/Translation.h"
#include "engine/platform/PlatformSystem.h"
#include "engine/platform/SystemInfo.h"
#include "platform/host/Display.h"
#include "platform/host/HostEvents.h"
#include "ui/input/InputSystem.h"

const host::EventType kInputEventTypes[kInputEventTypeCount] = {
    {host::kEventClassMouse, host::kEventMouseDown},
    {host::kEventClassMouse, host::kEventMouseUp},
    {host::kEventClassMouse, host::kEventMouseMoved},
    {host::kEventClassMouse, host::kEventMouseDragged},
    {host::kEventClassMouse, host::kEventMouseWheelMoved},
    {host::kEventClassKeyboard, host::kEventRawKeyDown},
    {host::kEventClassKeyboard, host::kEventRawKeyUp},
    {host::kEventClassKeyboard, host::kEventRawKeyModifiersChanged},
};

namespace {

// These codes are compared with the result of mappedKey() and handed to the input system, so they
// are in the program's own numbering and not Mac virtual key codes.
constexpr int kKeyTab = 15;
constexpr int kKeyH = 35;
constexpr int kKeyM = 50;
constexpr int kKeyShift = 42;
constexpr int kKeyOption = 56;
constexpr int kKeyControl = 29;

uint32_t modifiersOf(const TCarbonEvent& event)
{
    uint32_t modifiers = 0;
    event.getParameter(host::kParamKeyModifiers, modifiers);
    return modifiers;
}

// The program's key code of the event's raw key; -1 when it has none that
// fits the key tables (the mapping passes unknown codes through unchanged).
int mappedKey(const TCarbonEvent& event)
{
    uint32_t raw = 0;
    // The upper limit is checked while the value is unsigned, so the casts to int below cannot
    // turn negative.
    if (!event.getParameter(host::kParamKeyCode, raw) || raw > 0xFFFF)
        return -1;
    // Without a translation the raw code itself is used, still subject to the range check that
    // protects the key tables.
    const int key = gTranslation ? gTranslation->mapKeyCode(static_cast<int>(raw)) : static_cast<int>(raw);
    return key >= 0 && key < InputSystem::kKeyCount ? key : -1;
}

void setPosition(const TCarbonEvent& event)
{
    host::Point where;
    // An event without a location leaves the last known position in place.
    if (event.getParameter(host::kParamMouseLocation, where))
        gInputSystem->setMouseFromWindow(static_cast<int>(where.x), static_cast<int>(where.y));
}

// 1 primary, 2 secondary, 3 middle...; with the command key a primary click is a secondary one.
int buttonOf(const TCarbonEvent& event)
{
    uint32_t button = 0;
    // The check is on the number counted from 1; the result counts from 0, so primary gives 0, and
    // primary with the command key becomes 2 and gives 1.
    if (!event.getParameter(host::kParamMouseButton, button) || button < 1 ||
        button > static_cast<uint32_t>(InputSystem::kButtonCount))
        return -1;
    if (button == 1 && (modifiersOf(event) & host::kModifierCommand))
        button = 2;
    return static_cast<int>(button) - 1;
}

void setModifier(uint32_t modifiers, uint32_t bit, int key)
{
    // The event carries the state of all modifiers, not the one that changed, so this runs for
    // keys whose state is the same as before; hence the conditional calls.
    if (modifiers & bit)
        gInputSystem->keyDownIfUp(key);
    else
        gInputSystem->keyUpIfHeld(key);
}

bool handleKeyboard(TCarbonEvent& event, InputEventSource source)
{
    switch (event.getKind()) {
    case host::kEventRawKeyDown: {
        const int key = mappedKey(event);
        // With the command key held, these three minimise the program, but only from the
        // application's handler. The return skips keyDown(), so the key is not entered as pressed.
        if (source == InputEventSource::Application && (modifiersOf(event) & host::kModifierCommand) &&
            (key == kKeyTab || key == kKeyH || key == kKeyM)) {
            if (gPlatformSystem)
                gPlatformSystem->minimize();
            return true;
        }
        if (key >= 0)
            gInputSystem->keyDown(key);
        return true;
    }
    case host::kEventRawKeyUp: {
        const int key = mappedKey(event);
        // A key without a usable code is dropped but still answered as handled.
        if (key >= 0)
            gInputSystem->keyUp(key);
        return true;
    }
    case host::kEventRawKeyModifiersChanged: {
        const uint32_t modifiers = modifiersOf(event);
        setModifier(modifiers, host::kModifierShift, kKeyShift);
        setModifier(modifiers, host::kModifierOption, kKeyOption);
        setModifier(modifiers, host::kModifierControl, kKeyControl);
        return true;
    }
    default: return false;
    }
}

// Without system information the window counts as active, and a click then does not activate the
// application.
bool windowActive() { return !gSystemInfo || gSystemInfo->windowActive; }

// Returns the answer; only called for the mouse kinds the handlers take.
OSStatus handleMouse(TCarbonEvent& event)
{
    switch (event.getKind()) {
    case host::kEventMouseDown: {
        const int button = buttonOf(event);
        if (button < 0)
            return eventNotHandledErr;
        // The position goes in before the button, so that the press belongs to the point clicked
        // and the screen test below uses that point.
        setPosition(event);
        gInputSystem->mouseButtonEvent(button, true);
        if (!windowActive())
            host::activateApplication();
        // A click outside the game's screen goes on to the system as well.
        return gInputSystem->isMouseInScreen() ? noErr : eventNotHandledErr;
    }
    case host::kEventMouseUp: {
        const int button = buttonOf(event);
        if (button < 0)
            return eventNotHandledErr;
        // Unlike a press, a release of a known button is answered as handled wherever the mouse
        // is.
        setPosition(event);
        gInputSystem->mouseButtonEvent(button, false);
        return noErr;
    }
    case host::kEventMouseMoved:
    case host::kEventMouseDragged: setPosition(event); return noErr;
    case host::kEventMouseWheelMoved: {
        uint32_t delta = 0;
        event.getParameter(host::kParamMouseWheelDelta, delta);
        // The low 16 bits are read as a signed number: 0xFFFFFFFD becomes 0xFFFD and then -3,
        // while 3 stays 3.
        gInputSystem->mouseWheel(static_cast<int16_t>(static_cast<uint16_t>(delta & 0xFFFF)));
        return noErr;
    }
    default: return eventNotHandledErr;
    }
}

} // namespace

bool handleInputEvent(TCarbonEvent& event, InputEventSource source, OSStatus& result)
{
    if (event.getClass() != host::kEventClassKeyboard && event.getClass() != host::kEventClassMouse)
        return false;
    // Still claimed as an input event, so the window's handler looks no further, but answered as
    // not handled so that it can travel on.
    if (!gInputSystem) {
        result = eventNotHandledErr;
        return true;
    }
    if (event.getClass() == host::kEventClassKeyboard) {
        result = handleKeyboard(event, source) ? noErr : eventNotHandledErr;
        return true;
    }
    result = handleMouse(event);
    return true;
}
