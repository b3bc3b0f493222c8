// The input layer: state, repeat, the command texts and the mouse mapping.
#include "tests/ui/input/InputFixture.h"

#include "engine/console/DebugSystem.h"
#include "engine/input/VirtualKeySystem.h"
#include "tests/support/TestGraphicsSystem.h"

namespace {

// The first repeat is timed from the press, later ones from the repeat before. The frames end at
// 499, 501, 521, 536 and 836 ms; repeats come at 501, at 536 (35 ms on, past the 33) and at 836,
// where 300 ms still give one. The last number of a line is 1 for a repeat.
TEST_F(InputTest, HeldKeyRepeatsAfterTheDelayAtMostOncePerFrameAndStopsOnRelease)
{
    gInputSystem->keyDown(30);
    EXPECT_EQ(take(), Lines{"keyPress 30 1 0"});
    frame(499);
    EXPECT_TRUE(take().empty()) << "nothing for half a second";
    frame(2);
    EXPECT_EQ(take(), Lines{"keyPress 30 1 1"});
    frame(20);
    EXPECT_TRUE(take().empty()) << "the interval is a thirtieth of a second";
    frame(15);
    EXPECT_EQ(take(), Lines{"keyPress 30 1 1"});
    frame(300);
    EXPECT_EQ(take(), Lines{"keyPress 30 1 1"}) << "one repeat a frame however long it was";
    gInputSystem->keyUp(30);
    EXPECT_EQ(take(), Lines{"keyPress 30 0 0"});
    frame(1000);
    EXPECT_TRUE(take().empty());
    // -1 means that no key is repeating.
    EXPECT_EQ(gInputSystem->getRepeatKey(), -1);
}

TEST_F(InputTest, ASecondKeyTakesTheRepeatOverAndKeepsItWhenTheFirstIsReleased)
{
    gInputSystem->keyDown(30);
    frame(100);
    // The newer key gets a half second of its own: pressed at 100 ms, it first repeats in the
    // frame at 601.
    gInputSystem->keyDown(48);
    // Releasing a key that no longer owns the repeat must leave the repeat alone.
    gInputSystem->keyUp(30);
    EXPECT_EQ(take(), (Lines{"keyPress 30 1 0", "keyPress 48 1 0", "keyPress 30 0 0"}));
    frame(501);
    EXPECT_EQ(take(), Lines{"keyPress 48 1 1"});
    gInputSystem->keyUp(48);
    // Long enough for another repeat, had the release not ended it.
    frame(500);
    EXPECT_EQ(take(), Lines{"keyPress 48 0 0"});
}

TEST_F(InputTest, EveryWheelEventIsOneScroll)
{
    gInputSystem->mouseWheel(3);
    gInputSystem->mouseWheel(-2);
    gInputSystem->mouseWheel(0);
    EXPECT_EQ(take(), (Lines{"mouseScrollUp", "mouseScrollDown", "mouseScrollDown"}));
}

TEST_F(InputTest, DisplayPositionsMapIntoTheInterfaceSpaceOfTheWindow)
{
    auto* graphics = new TestGraphicsSystem;
    GraphicsSystem::install(graphics);
    graphics->setSize(1280, 960, false);
    graphics->setWindowPosition(100, 50);
    // The interface space is 640 by 480, half of this window: (740 - 100) / 2 = 320 and (530 - 50)
    // / 2 = 240.
    gInputSystem->setMouseFromWindow(740, 530);
    gInputSystem->mouseButtonEvent(0, true);
    EXPECT_EQ(take(), Lines{"buttonPress 0 1 320 240"});
    EXPECT_TRUE(gInputSystem->isMouseInScreen());

    // Outside the window: outside the screen too, without clamping.
    gInputSystem->setMouseFromWindow(50, 1200);
    int x = 0, y = 0;
    gInputSystem->getMousePosition(x, y);
    // (50 - 100) / 2 = -25, and below, (1200 - 50) / 2 = 575.
    EXPECT_EQ(x, -25);
    EXPECT_EQ(y, 575);
    EXPECT_FALSE(gInputSystem->isMouseInScreen());
    gInputSystem->mouseButtonEvent(0, false);
    EXPECT_EQ(take(), Lines{"buttonPress 0 0 -25 575"});
    // The fixture's TearDown does not touch the graphics system, so the test removes the one it
    // installed.
    GraphicsSystem::destroy();
}

TEST_F(InputTest, StateOfKeysAndButtonsPerFrame)
{
    // The second argument of the queries picks the question: true asks for a press since the frame
    // state was last cleared, false whether the key or button is down now.
    gInputSystem->keyDown(57);
    gInputSystem->keyUp(57);
    EXPECT_TRUE(gInputSystem->isKeyDown(57, true)) << "pressed and released between frames is seen as pressed";
    EXPECT_FALSE(gInputSystem->isKeyDown(57, false));
    gInputSystem->mouseButtonEvent(1, true);
    EXPECT_TRUE(gInputSystem->isMouseButtonDown(1, true));
    EXPECT_TRUE(gInputSystem->isMouseButtonDown(1, false));
    // Clears the presses of the frame but not what is held, so button 1 stays down.
    gInputSystem->clearFrameState();
    EXPECT_FALSE(gInputSystem->isKeyDown(57, true));
    EXPECT_FALSE(gInputSystem->isMouseButtonDown(1, true));
    EXPECT_TRUE(gInputSystem->isMouseButtonDown(1, false));
    gInputSystem->keyDown(20);
    // Takes back the press of one key, which still counts as held.
    gInputSystem->clearKeyPressed(20);
    EXPECT_FALSE(gInputSystem->isKeyDown(20, true));
    EXPECT_TRUE(gInputSystem->isKeyDown(20, false));
    // Forgets held keys and buttons too, and ends the repeat that key 20 had taken.
    gInputSystem->reset();
    EXPECT_FALSE(gInputSystem->isKeyDown(20, false));
    EXPECT_FALSE(gInputSystem->isMouseButtonDown(1, false));
    EXPECT_EQ(gInputSystem->getRepeatKey(), -1);
}

TEST_F(InputTest, CodesOutsideTheTablesAreRefused)
{
    // Keys run from 0 to 255 and buttons from 0 to 4, so 256 and 5 are the first numbers refused.
    // A refused press records nothing and does not become the repeat key.
    gInputSystem->keyDown(256);
    gInputSystem->keyDown(-1);
    gInputSystem->keyUp(300);
    gInputSystem->keyDownIfUp(1000);
    gInputSystem->mouseButtonEvent(5, true);
    gInputSystem->mouseButtonEvent(-1, true);
    gInputSystem->clearKeyPressed(256);
    EXPECT_TRUE(take().empty());
    EXPECT_FALSE(gInputSystem->isKeyDown(256, false));
    EXPECT_FALSE(gInputSystem->isKeyDown(300, true));
    EXPECT_FALSE(gInputSystem->isMouseButtonDown(5, false));
    EXPECT_EQ(gInputSystem->getRepeatKey(), -1);
}

TEST_F(InputTest, ModifierFlagsChangeTheStateOnlyOnAChange)
{
    // Two presses and two releases in a row give one line of each. Key 56 was not down, so its
    // release gives none.
    gInputSystem->keyDownIfUp(42);
    gInputSystem->keyDownIfUp(42);
    gInputSystem->keyUpIfHeld(42);
    gInputSystem->keyUpIfHeld(42);
    gInputSystem->keyUpIfHeld(56);
    EXPECT_EQ(take(), (Lines{"keyPress 42 1 0", "keyPress 42 0 0"}));
}

TEST_F(InputTest, MouseButtonNames)
{
    const char* names[] = {"LeftMouseButton", "RightMouseButton", "MouseButton3", "MouseButton4", "MouseButton5"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(InputSystem::getMouseButtonName(i), names[i]);
        EXPECT_EQ(InputSystem::getMouseButtonFromName(String(names[i]).c_str(), false), i);
    }
    EXPECT_EQ(InputSystem::getMouseButtonFromName("rightmousebutton", false), 1);
    EXPECT_EQ(InputSystem::getMouseButtonName(5), "");
    EXPECT_EQ(InputSystem::getMouseButtonFromName("Nose", false), -1);
    // The flag chooses the answer for an unknown name: -1 without it, button 0 with it.
    EXPECT_EQ(InputSystem::getMouseButtonFromName("Nose", true), 0);
}

TEST_F(InputTest, StartAndRestart)
{
    EXPECT_FALSE(gInputSystem->isStarted());
    EXPECT_TRUE(gInputSystem->start(nullptr));
    EXPECT_TRUE(gInputSystem->isStarted());
    // Held across the restart, which must let the key go and leave the system started.
    gInputSystem->keyDown(30);
    gInputSystem->restart();
    EXPECT_FALSE(gInputSystem->isKeyDown(30, false));
    EXPECT_TRUE(gInputSystem->isStarted());
    EXPECT_EQ(gUserVarSystem->getString("loc_keyboardType"), "0");
    EXPECT_EQ(gUserVarSystem->getString("i_debug"), "0");
}

TEST_F(InputTest, TheKeysCharacterIsShiftedWhileAShiftIsHeld)
{
    Translation::create();
    // A row holds the code, the name, the plain character and the shifted one.
    const char keyNames[] = "16 \"Q\" \"q\" \"Q\"\n";
    gTranslation->readKeyNames(keyNames, static_cast<int>(sizeof keyNames - 1));
    EXPECT_EQ(gInputSystem->getKeyCharacter(16, false), 'q');
    gInputSystem->keyDown(54);
    EXPECT_EQ(gInputSystem->getKeyCharacter(16, false), 'Q');
    // With true the held Shift is ignored.
    EXPECT_EQ(gInputSystem->getKeyCharacter(16, true), 'q');
    EXPECT_EQ(gInputSystem->getKeyName(16), "Q");
    EXPECT_EQ(gInputSystem->getKeyCode("q", false), 16);
}

TEST_F(InputTest, TheConsoleTypesAndANewBindingClearsThePressThatMadeIt)
{
    Translation::create();
    const char keyNames[] =
        "16 \"Q\" \"q\" \"Q\"\n30 \"A\" \"a\" \"A\"\n57 \"Space\" \" \" \" \"\n88 \"F12\" \"\" \"\"\n";
    gTranslation->readKeyNames(keyNames, static_cast<int>(sizeof keyNames - 1));

    DebugSystem::create();
    // consoleKey is told nothing of Shift, so the key is held in the input layer for the first
    // character to come out as a capital.
    gInputSystem->keyDown(42);
    gDebugSystem->consoleKey(16, true, false);
    gInputSystem->keyUp(42);
    // These give a, a space, nothing for 88, whose characters are empty, and q; after the first Q
    // the line reads "Qa q".
    for (int key : {30, 57, 88, 16})
        gDebugSystem->consoleKey(key, true, false);
    gDebugSystem->consoleKey(30, false, false); // a release types nothing
    EXPECT_EQ(gDebugSystem->getInputLine(), "Qa q");
    DebugSystem::destroy();

    VirtualKeySystem::create();
    gVirtualKeySystem->findOrCreate("VirtualJump", true);
    gInputSystem->keyDown(30);
    ASSERT_TRUE(gInputSystem->isKeyDown(30, true));
    EXPECT_TRUE(gVirtualKeySystem->bindKey("VirtualJump", 30, 0));
    EXPECT_FALSE(gInputSystem->isKeyDown(30, true)) << "the press that bound the key does not jump";
    EXPECT_TRUE(gInputSystem->isKeyDown(30, false));
    // A mouse button shares its number with no key: binding button 1 leaves key 1 alone.
    gInputSystem->keyDown(1);
    EXPECT_TRUE(gVirtualKeySystem->bindKey("VirtualJump", 1, 1));
    EXPECT_TRUE(gInputSystem->isKeyDown(1, true));
    VirtualKeySystem::destroy();
}

} // namespace
