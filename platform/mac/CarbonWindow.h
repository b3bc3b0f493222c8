// Windows as handler objects: TWindow turns the window's events into calls on
// its notification operations and on the input layer; MainWindow is the
// window the New command opens.
#pragma once

#include <cstdint>

#include "engine/core/String.h"
#include "platform/host/Window.h"
#include "platform/mac/CarbonEvents.h"

class TWindow : public TEventHandler {
public:
    // The window of that name from the interface file; without one the object holds no window.
    TWindow(const String& windowName, const String& interfaceFileName);
    // Disposes of the window when it holds one.
    ~TWindow() override;

    OSStatus handleEvent(host::CallChain& call, TCarbonEvent& event) override;
    host::EventTarget* eventTarget() override;

    virtual void show();
    virtual void hide();
    // Hides the window, then deletes the object.
    virtual void close();
    virtual void onDraw() {}
    virtual void onActivate() {}
    virtual void onDeactivate() {}
    virtual void onMove() {}
    virtual void onResize() {}
    // Height in the low 16 bits, width in the high 16; 0 is no answer.
    virtual uint32_t idealSize() { return 0; }
    virtual uint32_t minimumSize() { return 0; }
    virtual uint32_t maximumSize() { return 0; }
    // The close command is enabled.
    virtual bool commandStatus(const host::Command& command);
    virtual bool processCommand(const host::Command&) { return false; }

    host::Window* getWindowRef() const { return window_; }

    // The window and command event types the window's handler takes, beside the input ones.
    static constexpr int kEventTypeCount = 13;
    static const host::EventType kEventTypes[kEventTypeCount];

protected:
    void attachWindow(host::Window* window);

private:
    OSStatus answerSize(TCarbonEvent& event, uint32_t size);

    host::Window* window_ = nullptr;
};

class MainWindow : public TWindow {
public:
    MainWindow();
    bool processCommand(const host::Command&) override { return false; }
};

// Creates a MainWindow, cascades it on the main display and shows it.
void openMainWindow();
