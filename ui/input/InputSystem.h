// The input layer: the state of 256 keys and 5 mouse buttons, the mouse in
// the 640 x 480 interface space and one repeating key. Every event becomes a
// command text run at once ("keyPress", "buttonPress", "mouseScrollUp",
// "mouseScrollDown"). The platform derives its class, installs it and feeds
// it from its event handlers; everything here runs on the main thread.
#pragma once

#include "engine/commands/CommandSystem.h"
#include "engine/core/String.h"
#include "engine/core/Time.h"
#include "engine/input/KeyInput.h"
#include "engine/uservars/UserVarSystem.h"

class InputSystem : public KeyInput {
public:
    static constexpr int kKeyCount = 256;
    static constexpr int kButtonCount = 5;
    static constexpr int kScreenWidth = 640;
    static constexpr int kScreenHeight = 480;

    InputSystem();
    ~InputSystem() override = default;
    InputSystem(const InputSystem&) = delete;
    InputSystem& operator=(const InputSystem&) = delete;

    // Deletes a previous input object and installs this one.
    static void set(InputSystem* input);
    static void destroy();

    // ---- the platform's operations
    // The pointer in display coordinates; false when positions come with the events.
    virtual bool getPlatformMousePosition(int& x, int& y) = 0;
    virtual void setPlatformMousePosition(int x, int y) = 0;
    virtual bool platformStart(void* platformValue) = 0;
    virtual void platformShutdown() = 0;
    // Once per frame, for a platform that polls.
    virtual void poll() = 0;
    // The platform's own state, cleared with every reset.
    virtual void clearSpecific() = 0;

    // ---- events (codes outside 0..255 and buttons outside 0..4 are refused)
    void keyDown(int key);
    void keyUp(int key);
    void keyDownIfUp(int key);
    void keyUpIfHeld(int key);
    void mouseButtonEvent(int button, bool down);
    // Display coordinates to the interface space, without clamping.
    void setMouseFromWindow(int x, int y);
    void mouseWheel(int delta);

    // ---- queries
    bool isKeyDown(int key, bool pressedThisFrame) const override;
    bool isMouseButtonDown(int button, bool pressedThisFrame) const;
    void getMousePosition(int& x, int& y) const;
    bool isMouseInScreen() const;
    void clearKeyPressed(int key) override;
    int getKeyCharacter(int key, bool ignoreShift) const override;
    String getKeyName(int key) const;
    int getKeyCode(const String& name, bool useDefault) const;
    static String getMouseButtonName(int button);
    static int getMouseButtonFromName(const String& name, bool defaultToLeft);
    int getRepeatKey() const { return repeatKey; }
    bool isStarted() const { return started; }

    // ---- frame and life cycle
    // loc_keyboardType, i_debug and "getKeyboardTypes".
    void init();
    bool start(void* platformValue);
    void updateKeyRepeat();
    void updateMouse();
    void clearFrameState();
    void restart();
    void shutdown();
    void clearKeyState();
    void reset();

private:
    static bool validKey(int key) { return key >= 0 && key < kKeyCount; }
    static bool validButton(int button) { return button >= 0 && button < kButtonCount; }
    static void run(const String& line);
    static Time now();
    static void keyboardTypesInfo(Array<Info>& out);

    bool buttonHeld[kButtonCount] = {};
    int mouseX = 0;
    int mouseY = 0;
    bool keyPressed[kKeyCount] = {};
    bool keyHeld[kKeyCount] = {};
    bool buttonPressed[kButtonCount] = {};
    int repeatKey = -1;
    Time nextRepeatTime;
    bool started = false;
    UserVarRef keyboardTypeVar;
    UserVarRef debugVar;
};

extern InputSystem* gInputSystem;
