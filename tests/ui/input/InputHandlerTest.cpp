// The application-level input handler with events as the host makes them:
// raw Mac key codes through the language's keyboard mapping, modifier flags,
// buttons, the wheel and the application's activation.
#include "tests/ui/input/InputFixture.h"

#include <SDL2/SDL_scancode.h>

#include "platform/host/HostEvents.h"
#include "platform/host/Window.h"

namespace {

// Sends events as the host would and reads the commands that come out. The mapping is loaded
// before the start, since raw key codes become the program's codes through it.
class InputHandlerTest : public InputTest {
protected:
    void SetUp() override
    {
        InputTest::SetUp();
        loadKeyboardMapping();
        ASSERT_TRUE(gInputSystem->start(nullptr));
        // Drops whatever the start recorded.
        take();
    }
    // The scancode becomes a raw Mac code here, and the handler maps that to the program's code. A
    // Shift key has no raw code: macKeyCode gives -1, which the cast would turn into 0xFFFFFFFF.
    static void key(uint32_t kind, int scancode, uint32_t modifiers = 0)
    {
        host::sendKeyEvent(nullptr, kind, static_cast<uint32_t>(host::macKeyCode(scancode)), modifiers);
    }
    // The event carries the whole set of modifiers now held, not the one that changed; finding the
    // change is left to the receiving side.
    static void modifiers(uint32_t bits) { host::sendKeyEvent(nullptr, host::kEventRawKeyModifiersChanged, 0, bits); }
};

TEST_F(InputHandlerTest, KeysOfTheHostReachTheInputLayerAsTheProgramsKeyCodes)
{
    struct Key {
        int scancode;
        int code;
    };
    const Key keys[] = {
        {SDL_SCANCODE_ESCAPE, 1},   {SDL_SCANCODE_TAB, 15},       {SDL_SCANCODE_RETURN, 28},
        {SDL_SCANCODE_UP, 200},     {SDL_SCANCODE_DOWN, 208},     {SDL_SCANCODE_LEFT, 203},
        {SDL_SCANCODE_RIGHT, 205},  {SDL_SCANCODE_HOME, 199},     {SDL_SCANCODE_END, 207},
        {SDL_SCANCODE_PAGEUP, 201}, {SDL_SCANCODE_PAGEDOWN, 209}, {SDL_SCANCODE_BACKSPACE, 14},
        {SDL_SCANCODE_A, 30},       {SDL_SCANCODE_1, 2},
    };
    // Each key is released before the next is pressed, and the last number stays 0 because these
    // are presses and not repeats.
    for (const Key& k : keys) {
        key(host::kEventRawKeyDown, k.scancode);
        key(host::kEventRawKeyUp, k.scancode);
        const std::string down = "keyPress " + std::to_string(k.code) + " 1 0";
        const std::string up = "keyPress " + std::to_string(k.code) + " 0 0";
        EXPECT_EQ(take(), (Lines{down, up})) << "scancode " << k.scancode;
    }
}

TEST_F(InputHandlerTest, ModifierFlagsBecomeShiftOptionAndControl)
{
    // Three flags in one event become three presses, in the order Shift (42), Option (56), Control
    // (29).
    modifiers(host::kModifierShift | host::kModifierOption | host::kModifierControl);
    EXPECT_EQ(take(), (Lines{"keyPress 42 1 0", "keyPress 56 1 0", "keyPress 29 1 0"}));
    // The same flags again are no change, so nothing is pressed twice.
    modifiers(host::kModifierShift | host::kModifierOption | host::kModifierControl);
    EXPECT_TRUE(take().empty());
    modifiers(0);
    EXPECT_EQ(take(), (Lines{"keyPress 42 0 0", "keyPress 56 0 0", "keyPress 29 0 0"}));
    // Shift let go that was never reported down: nothing.
    modifiers(0);
    EXPECT_TRUE(take().empty());
    EXPECT_EQ(host::modifierBits(0x0001 /* left shift */), host::kModifierShift);
}

TEST_F(InputHandlerTest, RawCodesThatMapOutsideTheKeyTablesAreRefused)
{
    host::sendKeyEvent(nullptr, host::kEventRawKeyDown, 300, 0);
    host::sendKeyEvent(nullptr, host::kEventRawKeyUp, 300, 0);
    // The value that a scancode without a Mac code ends up as when its -1 is cast to unsigned.
    host::sendKeyEvent(nullptr, host::kEventRawKeyDown, 0xFFFFFFFFu, 0);
    EXPECT_TRUE(take().empty());
    EXPECT_EQ(host::macKeyCode(SDL_SCANCODE_LSHIFT), -1) << "modifiers come as flags";
}

TEST_F(InputHandlerTest, CommandTabHAndMMinimiseInsteadOfPressing)
{
    key(host::kEventRawKeyDown, SDL_SCANCODE_TAB, host::kModifierCommand);
    EXPECT_TRUE(take().empty());
    EXPECT_TRUE(gSystemInfo->applicationHidden);
    EXPECT_FALSE(gSystemInfo->windowActive);
    // The application is still hidden from the Tab here, so these two are checked for making no
    // key press.
    key(host::kEventRawKeyDown, SDL_SCANCODE_M, host::kModifierCommand);
    key(host::kEventRawKeyDown, SDL_SCANCODE_H, host::kModifierCommand);
    EXPECT_TRUE(take().empty());
    // Activation brings it back.
    sendEvent(host::applicationTarget(), host::makeEvent(host::kEventClassApplication, host::kEventAppActivated));
    EXPECT_FALSE(gSystemInfo->applicationHidden);
    EXPECT_TRUE(gSystemInfo->windowActive);
    // Command does not swallow every key: the press of Q goes through as code 16.
    key(host::kEventRawKeyDown, SDL_SCANCODE_Q, host::kModifierCommand);
    EXPECT_EQ(take(), Lines{"keyPress 16 1 0"});
    sendEvent(host::applicationTarget(), host::makeEvent(host::kEventClassApplication, host::kEventAppHidden));
    EXPECT_TRUE(gSystemInfo->applicationHidden);
}

TEST_F(InputHandlerTest, ButtonsAreNumberedFromZeroAndCommandClickIsTheRightButton)
{
    struct Click {
        uint32_t hostButton;
        uint32_t modifiers;
        int button;
    };
    // The host counts buttons from 1 and the program from 0. Host button 1 with Command held gives
    // 1, the same as host button 2.
    const Click clicks[] = {{1, 0, 0}, {2, 0, 1}, {3, 0, 2}, {1, host::kModifierCommand, 1}};
    for (const Click& c : clicks) {
        host::sendMouseEvent(nullptr, host::kEventMouseDown, c.hostButton, 10, 20, c.modifiers, 0);
        host::sendMouseEvent(nullptr, host::kEventMouseUp, c.hostButton, 10, 20, c.modifiers, 0);
        const std::string b = std::to_string(c.button);
        EXPECT_EQ(take(), (Lines{"buttonPress " + b + " 1 10 20", "buttonPress " + b + " 0 10 20"}));
    }
    host::sendMouseEvent(nullptr, host::kEventMouseDown, 9, 10, 20, 0, 0);
    EXPECT_TRUE(take().empty()) << "no such button";
}

TEST_F(InputHandlerTest, AClickOutsideTheScreenIsReportedAndPassedOn)
{
    // Builds the event by hand so that the handler's result can be read as well as the recorded
    // line.
    auto down = [](int x, int y) {
        host::EventRef e = host::makeEvent(host::kEventClassMouse, host::kEventMouseDown);
        e->setParameter(host::kParamMouseButton, 1u);
        e->setParameter(host::kParamMouseLocation, host::Point{static_cast<float>(x), static_cast<float>(y)});
        return host::sendEvent(host::applicationTarget(), e);
    };
    EXPECT_EQ(down(100, 100), host::HandlerResult::Handled);
    // 700 lies beyond the 640 units of the interface's width. The press is recorded all the same,
    // but NotHandled leaves the event to others.
    EXPECT_EQ(down(700, 100), host::HandlerResult::NotHandled);
    EXPECT_EQ(take(), (Lines{"buttonPress 0 1 100 100", "buttonPress 0 1 700 100"}));
}

TEST_F(InputHandlerTest, WheelAndMotion)
{
    host::sendMouseEvent(nullptr, host::kEventMouseWheelMoved, 0, 5, 5, 0, 3);
    host::sendMouseEvent(nullptr, host::kEventMouseWheelMoved, 0, 5, 5, 0, -2);
    host::sendMouseEvent(nullptr, host::kEventMouseWheelMoved, 0, 5, 5, 0, 0);
    // Just the sign of a turn counts, not its size, and a turn of 0 goes down.
    EXPECT_EQ(take(), (Lines{"mouseScrollUp", "mouseScrollDown", "mouseScrollDown"}));
    // A drag moves the known mouse position as plain motion would, with no button named in the
    // event.
    host::sendMouseEvent(nullptr, host::kEventMouseDragged, 0, 33, 44, 0, 0);
    int x = 0, y = 0;
    gInputSystem->getMousePosition(x, y);
    EXPECT_EQ(x, 33);
    EXPECT_EQ(y, 44);
}

} // namespace
