/*
 * Keeps the program's SDL windows and turns what SDL reports about them into the host's own
 * events. A map from SDL window id to Window joins the two sides: create adds an entry, the
 * destructor removes it, and fromId finds the window an SDL event belongs to. pumpEvents drains
 * SDL's queue, translates keys, buttons and modifiers, and hands the results to the send
 * functions. Input, focus and close events are offered to the window's target and then to the
 * application's, while drawing, bounds, collapse and dispose events go to the window alone.
 */
#include "platform/host/Window.h"

#include <SDL2/SDL.h>

#include <map>

#include "platform/host/Display.h"
#include "platform/host/HostEvents.h"
#include "platform/host/VideoState.h"

namespace host {

namespace {

// The windows by SDL id. The pointers do not own: erasing an entry deletes nothing, and the Window
// destructor takes its own entry out.
std::map<uint32_t, Window*>& windows()
{
    static std::map<uint32_t, Window*> w;
    return w;
}

// Shared by SDL's quit event and by a window close nobody handled, so both reach the application
// as the same command.
EventRef quitCommandEvent()
{
    EventRef event = makeEvent(kEventClassCommand, kEventCommandProcess);
    event->setParameter(kParamDirectObject, Command{kCommandQuit, 0});
    return event;
}

// Unlike sendWindowEvent, this does not fall back to the application when the window leaves the
// event unhandled.
void sendToWindowOnly(Window* window, uint32_t kind)
{
    if (window)
        sendEvent(window->target(), makeEvent(kEventClassWindow, kind));
}

void sendToApplication(uint32_t kind) { sendEvent(applicationTarget(), makeEvent(kEventClassApplication, kind)); }

// The event tells only whether the origin or the size changed. The new values are not in it;
// contentBounds gives them.
void sendBoundsChanged(Window* window, uint32_t attributes)
{
    if (!window)
        return;
    EventRef event = makeEvent(kEventClassWindow, kEventWindowBoundsChanged);
    event->setParameter(kParamAttributes, attributes);
    sendEvent(window->target(), event);
}

// SDL numbers the eight left and right Ctrl, Shift, Alt and GUI keys in one unbroken run, so a
// range test covers them. Caps Lock lies outside that run.
bool isModifierKey(SDL_Scancode code)
{
    return (code >= SDL_SCANCODE_LCTRL && code <= SDL_SCANCODE_RGUI) || code == SDL_SCANCODE_CAPSLOCK;
}

void pumpWindowEvent(const SDL_WindowEvent& e)
{
    // Null when the id is no longer in the map. The application events below are sent even then.
    Window* window = Window::fromId(e.windowID);
    switch (e.event) {
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        if (window)
            sendWindowEvent(window, makeEvent(kEventClassWindow, kEventWindowActivated));
        // Sent whatever the window's handlers answered, and also when the focus only moves between
        // two windows of the program.
        sendToApplication(kEventAppActivated);
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        if (window)
            sendWindowEvent(window, makeEvent(kEventClassWindow, kEventWindowDeactivated));
        sendToApplication(kEventAppDeactivated);
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
        // Both are sent after the desktop has minimised the window, so a handler of the first
        // cannot prevent it.
        sendToWindowOnly(window, kEventWindowCollapsing);
        sendToWindowOnly(window, kEventWindowCollapsed);
        // A desktop without an application menu hides a program by minimising it.
        sendToApplication(kEventAppHidden);
        break;
    case SDL_WINDOWEVENT_EXPOSED: sendToWindowOnly(window, kEventWindowDrawContent); break;
    case SDL_WINDOWEVENT_MOVED: sendBoundsChanged(window, kBoundsOriginChanged); break;
    // SDL reports this for changes made by the user and by the program alike. The separate resized
    // event falls to the default case, so one resize is not announced twice.
    case SDL_WINDOWEVENT_SIZE_CHANGED: sendBoundsChanged(window, kBoundsSizeChanged); break;
    case SDL_WINDOWEVENT_CLOSE:
        // Closing the program's window quits, unless a handler took the close.
        if (!window ||
            sendWindowEvent(window, makeEvent(kEventClassWindow, kEventWindowClose)) == HandlerResult::NotHandled)
            sendEvent(applicationTarget(), quitCommandEvent());
        break;
    default: break;
    }
}

} // namespace

void forEachWindow(const std::function<void(Window*)>& visit)
{
    // Copied: a visit may close a window.
    const std::map<uint32_t, Window*> all = windows();
    // A visit may delete the window it is given, but not one still to come: the copy would hand
    // out that pointer all the same.
    for (const auto& [id, window] : all)
        visit(window);
}

Window* Window::create(const WindowDescription& description)
{
    if (!startVideo())
        return nullptr;
    // Hidden until show, so the caller can place the window first. SDL reads the OpenGL attributes
    // when it makes the window, so usePixelFormat has to come before create.
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
    if (description.fullScreen)
        flags |= SDL_WINDOW_BORDERLESS;
    SDL_Window* handle = SDL_CreateWindow(description.title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                          description.width > 0 ? description.width : 1,
                                          description.height > 0 ? description.height : 1, flags);
    if (!handle)
        return nullptr;
    // Done once the window exists, because SDL loads the OpenGL library while making it, and only
    // libraries already loaded are kept.
    keepDriversLoaded();
    auto* window = new Window;
    window->window_ = handle;
    window->target_ = newEventTarget();
    // Entered last, with the handle and target set, so a lookup cannot find a half-made window.
    windows()[SDL_GetWindowID(handle)] = window;
    return window;
}

Window::~Window()
{
    // The order matters. The context lets go while the SDL window still exists, and the dispose
    // event goes out while the target and the map entry are still there for its handlers. The
    // entry is erased before the SDL window is destroyed, because the id is read from the handle.
    // SDL events still queued for this id then find null.
    detachContextFrom(this);
    sendEvent(target_, makeEvent(kEventClassWindow, kEventWindowDispose));
    deleteEventTarget(target_);
    windows().erase(SDL_GetWindowID(window_));
    SDL_DestroyWindow(window_);
}

Window* Window::fromId(uint32_t id)
{
    // Looked up with find, since indexing the map would add a null entry for an unknown id.
    auto it = windows().find(id);
    return it == windows().end() ? nullptr : it->second;
}

void Window::show()
{
    SDL_ShowWindow(window_);
    // The gamma goes on the windows again, so that one shown after it was set has it too.
    applyAppliedGamma();
}

void Window::hide() { SDL_HideWindow(window_); }

bool Window::isVisible() const { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_SHOWN) != 0; }

// The content area without title bar and borders, in desktop coordinates. sendMouseEvent adds its
// corner to turn window positions into desktop ones.
Rect Window::contentBounds() const
{
    Rect r;
    SDL_GetWindowPosition(window_, &r.left, &r.top);
    SDL_GetWindowSize(window_, &r.width, &r.height);
    return r;
}

void Window::setContentBounds(const Rect& bounds)
{
    // SDL refuses a size below 1 and would keep the old one, so 0 by 0 becomes 1 by 1. The
    // position is passed on as it is, negative values included.
    SDL_SetWindowSize(window_, bounds.width > 0 ? bounds.width : 1, bounds.height > 0 ? bounds.height : 1);
    SDL_SetWindowPosition(window_, bounds.left, bounds.top);
}

void Window::cascade()
{
    SDL_Rect usable{0, 0, 0, 0};
    // Without usable bounds the steps count from the desktop's origin.
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0)
        usable = SDL_Rect{0, 0, 0, 0};
    int others = 0;
    // This window is left out, so calling cascade again does not push it further by itself.
    for (const auto& [id, w] : windows())
        others += w != this && w->isVisible() ? 1 : 0;
    // A title bar's height in from the corner, and as much again for each window already shown.
    const int step = 32;
    // With a usable area starting at 0, 27 and two other windows shown, the window goes to 96,
    // 123: three steps of 32 from each edge.
    SDL_SetWindowPosition(window_, usable.x + step * (1 + others), usable.y + step * (1 + others));
}

void Window::bringToFront() { SDL_RaiseWindow(window_); }

void Window::minimise() { SDL_MinimizeWindow(window_); }

bool Window::hasFocus() const { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_INPUT_FOCUS) != 0; }

bool Window::setFullScreen(bool on, int width, int height, int refreshRate)
{
    if (!on)
        return SDL_SetWindowFullscreen(window_, 0) == 0;
    // The pixel format stays 0, which leaves the choice to SDL.
    SDL_DisplayMode mode{};
    mode.w = width;
    mode.h = height;
    mode.refresh_rate = refreshRate;
    // Stored in the window first, because the switch to full screen below uses the mode the window
    // holds.
    SDL_SetWindowDisplayMode(window_, &mode);
    return SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN) == 0;
}

// The hidden event is not sent from here. It follows when pumpEvents meets SDL's minimised events.
void hideApplication()
{
    forEachWindow([](Window* w) { w->minimise(); });
}

void activateApplication()
{
    forEachWindow([](Window* w) {
        // SDL still counts a minimised window as shown, so it is restored here, while one put away
        // with hide stays hidden.
        if (w->isVisible()) {
            SDL_RestoreWindow(w->handle());
            w->bringToFront();
        }
    });
}

// The application is asked only when there is no window or its handlers left the event, and its
// answer is then the result. The close case in pumpWindowEvent relies on that answer to decide
// whether to quit.
HandlerResult sendWindowEvent(Window* window, const EventRef& event)
{
    if (window && sendEvent(window->target(), event) == HandlerResult::Handled)
        return HandlerResult::Handled;
    return sendEvent(applicationTarget(), event);
}

void sendKeyEvent(Window* window, uint32_t kind, uint32_t macKeyCode, uint32_t modifiers)
{
    EventRef event = makeEvent(kEventClassKeyboard, kind);
    // A modifier change carries no key code, so its handlers have to go by the modifier bits.
    if (kind != kEventRawKeyModifiersChanged)
        event->setParameter(kParamKeyCode, macKeyCode);
    event->setParameter(kParamKeyModifiers, modifiers);
    sendWindowEvent(window, event);
}

// Takes x and y relative to the window's content and sends both that position and the desktop one.
// For content at 300, 200 the point 10, 20 is also sent as 310, 220.
void sendMouseEvent(Window* window, uint32_t kind, uint32_t button, int x, int y, uint32_t modifiers, int wheelDelta)
{
    EventRef event = makeEvent(kEventClassMouse, kind);
    Rect origin;
    if (window)
        origin = window->contentBounds();
    event->setParameter(kParamWindowMouseLocation, Point{static_cast<float>(x), static_cast<float>(y)});
    event->setParameter(kParamMouseLocation,
                        Point{static_cast<float>(x + origin.left), static_cast<float>(y + origin.top)});
    event->setParameter(kParamKeyModifiers, modifiers);
    // Moves, drags and wheel steps carry no button parameter.
    if (kind == kEventMouseDown || kind == kEventMouseUp)
        event->setParameter(kParamMouseButton, button);
    // A step of -1 travels as 0xFFFFFFFF, and the receiver has to read it back as signed.
    if (kind == kEventMouseWheelMoved)
        event->setParameter(kParamMouseWheelDelta, static_cast<uint32_t>(wheelDelta));
    sendWindowEvent(window, event);
}

void pumpEvents()
{
    if (!videoStarted())
        return;
    SDL_Event e;
    // Handlers run inside this loop and may delete windows, so each event finds its window by id
    // again instead of keeping a pointer.
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
        case SDL_QUIT: sendEvent(applicationTarget(), quitCommandEvent()); break;
        case SDL_WINDOWEVENT: pumpWindowEvent(e.window); break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // Held keys repeat in the input layer, which times them itself.
            if (e.key.repeat)
                break;
            Window* window = Window::fromId(e.key.windowID);
            const uint32_t modifiers = modifierBits(e.key.keysym.mod);
            // Tested before the key table, which has no modifier keys and would drop them. Press
            // and release send the same kind of event, and the bits tell them apart.
            if (isModifierKey(e.key.keysym.scancode)) {
                sendKeyEvent(window, kEventRawKeyModifiersChanged, 0, modifiers);
                break;
            }
            // Code 0 is a real key, the A, so a key without a code is marked by -1 and the test
            // has to let 0 through.
            const int code = macKeyCode(e.key.keysym.scancode);
            if (code >= 0)
                sendKeyEvent(window, e.type == SDL_KEYDOWN ? kEventRawKeyDown : kEventRawKeyUp,
                             static_cast<uint32_t>(code), modifiers);
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            const uint32_t button = mouseButtonNumber(e.button.button);
            if (button == 0)
                break;
            sendMouseEvent(Window::fromId(e.button.windowID),
                           e.type == SDL_MOUSEBUTTONDOWN ? kEventMouseDown : kEventMouseUp, button, e.button.x,
                           e.button.y, modifierBits(SDL_GetModState()), 0);
            break;
        }
        case SDL_MOUSEMOTION:
            // The state is a mask of the buttons held during the motion; anything but 0 makes it a
            // drag.
            sendMouseEvent(Window::fromId(e.motion.windowID), e.motion.state ? kEventMouseDragged : kEventMouseMoved, 0,
                           e.motion.x, e.motion.y, modifierBits(SDL_GetModState()), 0);
            break;
        case SDL_MOUSEWHEEL: {
            int x = 0;
            int y = 0;
            // The pointer's position is asked of SDL, which gives it relative to the window that
            // has the mouse.
            SDL_GetMouseState(&x, &y);
            // SDL turns the sign round when the desktop scrolls in the flipped direction. Turning
            // it back makes a flipped -2 arrive as 2. Sideways scrolling is not passed on.
            const int delta = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
            sendMouseEvent(Window::fromId(e.wheel.windowID), kEventMouseWheelMoved, 0, x, y,
                           modifierBits(SDL_GetModState()), delta);
            break;
        }
        default: break;
        }
    }
}

// Each SDL mask covers the left and the right key, so the sides are not told apart. Left Shift
// with right Ctrl gives 0x200 | 0x1000 = 0x1200. Other states, such as Num Lock, are dropped.
uint32_t modifierBits(unsigned sdlModifiers)
{
    uint32_t bits = 0;
    if (sdlModifiers & KMOD_SHIFT)
        bits |= kModifierShift;
    if (sdlModifiers & KMOD_CTRL)
        bits |= kModifierControl;
    if (sdlModifiers & KMOD_ALT)
        bits |= kModifierOption;
    if (sdlModifiers & KMOD_GUI)
        bits |= kModifierCommand;
    if (sdlModifiers & KMOD_CAPS)
        bits |= kModifierCapsLock;
    return bits;
}

// SDL counts the middle button as 2 and the right one as 3, the reverse of the host's numbers. 0
// means a button the host has no number for, and pumpEvents ignores it.
uint32_t mouseButtonNumber(int sdlButton)
{
    switch (sdlButton) {
    case SDL_BUTTON_LEFT: return 1;
    case SDL_BUTTON_RIGHT: return 2;
    case SDL_BUTTON_MIDDLE: return 3;
    case SDL_BUTTON_X1: return 4;
    case SDL_BUTTON_X2: return 5;
    default: return 0;
    }
}

// Goes by the key's place on the keyboard, not by the letter it types: the key right of Tab gives
// 0x0C even where the layout prints an A on it. The codes follow no order that could be computed,
// hence the table.
int macKeyCode(int scancode)
{
    switch (static_cast<SDL_Scancode>(scancode)) {
    case SDL_SCANCODE_A: return 0x00;
    case SDL_SCANCODE_S: return 0x01;
    case SDL_SCANCODE_D: return 0x02;
    case SDL_SCANCODE_F: return 0x03;
    case SDL_SCANCODE_H: return 0x04;
    case SDL_SCANCODE_G: return 0x05;
    case SDL_SCANCODE_Z: return 0x06;
    case SDL_SCANCODE_X: return 0x07;
    case SDL_SCANCODE_C: return 0x08;
    case SDL_SCANCODE_V: return 0x09;
    case SDL_SCANCODE_NONUSBACKSLASH: return 0x0A;
    case SDL_SCANCODE_B: return 0x0B;
    case SDL_SCANCODE_Q: return 0x0C;
    case SDL_SCANCODE_W: return 0x0D;
    case SDL_SCANCODE_E: return 0x0E;
    case SDL_SCANCODE_R: return 0x0F;
    case SDL_SCANCODE_Y: return 0x10;
    case SDL_SCANCODE_T: return 0x11;
    case SDL_SCANCODE_1: return 0x12;
    case SDL_SCANCODE_2: return 0x13;
    case SDL_SCANCODE_3: return 0x14;
    case SDL_SCANCODE_4: return 0x15;
    case SDL_SCANCODE_6: return 0x16;
    case SDL_SCANCODE_5: return 0x17;
    case SDL_SCANCODE_EQUALS: return 0x18;
    case SDL_SCANCODE_9: return 0x19;
    case SDL_SCANCODE_7: return 0x1A;
    case SDL_SCANCODE_MINUS: return 0x1B;
    case SDL_SCANCODE_8: return 0x1C;
    case SDL_SCANCODE_0: return 0x1D;
    case SDL_SCANCODE_RIGHTBRACKET: return 0x1E;
    case SDL_SCANCODE_O: return 0x1F;
    case SDL_SCANCODE_U: return 0x20;
    case SDL_SCANCODE_LEFTBRACKET: return 0x21;
    case SDL_SCANCODE_I: return 0x22;
    case SDL_SCANCODE_P: return 0x23;
    case SDL_SCANCODE_RETURN: return 0x24;
    case SDL_SCANCODE_L: return 0x25;
    case SDL_SCANCODE_J: return 0x26;
    case SDL_SCANCODE_APOSTROPHE: return 0x27;
    case SDL_SCANCODE_K: return 0x28;
    case SDL_SCANCODE_SEMICOLON: return 0x29;
    case SDL_SCANCODE_BACKSLASH: return 0x2A;
    // The same code as the backslash: ISO keyboards report their key beside Return under this
    // scancode.
    case SDL_SCANCODE_NONUSHASH: return 0x2A;
    case SDL_SCANCODE_COMMA: return 0x2B;
    case SDL_SCANCODE_SLASH: return 0x2C;
    case SDL_SCANCODE_N: return 0x2D;
    case SDL_SCANCODE_M: return 0x2E;
    case SDL_SCANCODE_PERIOD: return 0x2F;
    case SDL_SCANCODE_TAB: return 0x30;
    case SDL_SCANCODE_SPACE: return 0x31;
    case SDL_SCANCODE_GRAVE: return 0x32;
    case SDL_SCANCODE_BACKSPACE: return 0x33;
    case SDL_SCANCODE_ESCAPE: return 0x35;
    case SDL_SCANCODE_KP_PERIOD: return 0x41;
    case SDL_SCANCODE_KP_MULTIPLY: return 0x43;
    case SDL_SCANCODE_KP_PLUS: return 0x45;
    // Num Lock stands where a Mac keypad has its Clear key.
    case SDL_SCANCODE_NUMLOCKCLEAR: return 0x47;
    case SDL_SCANCODE_KP_DIVIDE: return 0x4B;
    case SDL_SCANCODE_KP_ENTER: return 0x4C;
    case SDL_SCANCODE_KP_MINUS: return 0x4E;
    case SDL_SCANCODE_KP_EQUALS: return 0x51;
    case SDL_SCANCODE_KP_0: return 0x52;
    case SDL_SCANCODE_KP_1: return 0x53;
    case SDL_SCANCODE_KP_2: return 0x54;
    case SDL_SCANCODE_KP_3: return 0x55;
    case SDL_SCANCODE_KP_4: return 0x56;
    case SDL_SCANCODE_KP_5: return 0x57;
    case SDL_SCANCODE_KP_6: return 0x58;
    case SDL_SCANCODE_KP_7: return 0x59;
    // The keypad codes skip 0x5A, so 8 and 9 are not simply 0x52 plus the digit.
    case SDL_SCANCODE_KP_8: return 0x5B;
    case SDL_SCANCODE_KP_9: return 0x5C;
    case SDL_SCANCODE_F5: return 0x60;
    case SDL_SCANCODE_F6: return 0x61;
    case SDL_SCANCODE_F7: return 0x62;
    case SDL_SCANCODE_F3: return 0x63;
    case SDL_SCANCODE_F8: return 0x64;
    case SDL_SCANCODE_F9: return 0x65;
    case SDL_SCANCODE_F11: return 0x67;
    case SDL_SCANCODE_F13: return 0x69;
    // Print Screen, Scroll Lock and Pause share the codes of F13, F14 and F15, so the program
    // cannot tell the two keys of a pair apart.
    case SDL_SCANCODE_PRINTSCREEN: return 0x69;
    case SDL_SCANCODE_F16: return 0x6A;
    case SDL_SCANCODE_F14: return 0x6B;
    case SDL_SCANCODE_SCROLLLOCK: return 0x6B;
    case SDL_SCANCODE_F10: return 0x6D;
    case SDL_SCANCODE_F12: return 0x6F;
    case SDL_SCANCODE_F15: return 0x71;
    case SDL_SCANCODE_PAUSE: return 0x71;
    // The Mac's Help key, which sits in the place of Insert.
    case SDL_SCANCODE_INSERT: return 0x72;
    case SDL_SCANCODE_HOME: return 0x73;
    case SDL_SCANCODE_PAGEUP: return 0x74;
    case SDL_SCANCODE_DELETE: return 0x75;
    case SDL_SCANCODE_F4: return 0x76;
    case SDL_SCANCODE_END: return 0x77;
    case SDL_SCANCODE_F2: return 0x78;
    case SDL_SCANCODE_PAGEDOWN: return 0x79;
    case SDL_SCANCODE_F1: return 0x7A;
    case SDL_SCANCODE_LEFT: return 0x7B;
    case SDL_SCANCODE_RIGHT: return 0x7C;
    case SDL_SCANCODE_DOWN: return 0x7D;
    case SDL_SCANCODE_UP: return 0x7E;
    // pumpEvents sends nothing for such a key.
    default: return -1;
    }
}

} // namespace host
