// Windows with their event target, and the pump that turns the video
// system's events into host events: keys as Mac virtual key codes, mouse
// buttons numbered from 1, positions on the desktop and in the window.
// Events a window's handlers leave go on to the application target.
#pragma once

#include <cstdint>
#include <string>

#include "platform/host/EventLoop.h"

struct SDL_Window;

namespace host {

struct Rect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

struct WindowDescription {
    std::string title;
    int width = 640;
    int height = 480;
    // Covers the captured display (DisplayMode), without frame.
    bool fullScreen = false;
};

class Window {
public:
    // Hidden at first; drawn with the drawing context's pixel format. Null
    // when the video system cannot make it (videoError tells why).
    static Window* create(const WindowDescription& description);
    // Sends the dispose event to the window's handlers first.
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    EventTarget* target() const { return target_; }
    SDL_Window* handle() const { return window_; }
    static Window* fromId(uint32_t id);

    void show();
    void hide();
    bool isVisible() const;
    // The content area on the desktop; the frame lies outside it.
    Rect contentBounds() const;
    void setContentBounds(const Rect& bounds);
    // Moves the window near the top left of the main display, below other windows' title bars.
    void cascade();
    void bringToFront();
    void minimise();
    bool hasFocus() const;

    // Full screen on the captured display at the given size, or back to a window.
    bool setFullScreen(bool on, int width, int height, int refreshRate);

private:
    Window() = default;

    SDL_Window* window_ = nullptr;
    EventTarget* target_ = nullptr;
};

// Sends an event to the window's handlers and, when they leave it, to the application's.
HandlerResult sendWindowEvent(Window* window, const EventRef& event);
// Keys and clicks the host makes into events (also for tests): with the
// window null they go to the application target alone.
void sendKeyEvent(Window* window, uint32_t kind, uint32_t macKeyCode, uint32_t modifiers);
void sendMouseEvent(Window* window, uint32_t kind, uint32_t button, int x, int y, uint32_t modifiers, int wheelDelta);

// One pass over the video system's queue; the event loop runs it every millisecond.
void pumpEvents();

// The Mac virtual key code of a key of the video system's (SDL scancode); -1 when it has none.
int macKeyCode(int scancode);
// The modifier bits (HostEvents.h) of the video system's modifier state.
uint32_t modifierBits(unsigned sdlModifiers);
// 1 primary, 2 secondary, 3 middle, 4 and 5 the side buttons; 0 for others.
uint32_t mouseButtonNumber(int sdlButton);

} // namespace host
