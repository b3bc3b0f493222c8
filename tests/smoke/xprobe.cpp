// Looks at the X display the way a person would, for the smoke tests:
//   xprobe find NAME    prints "id width height x y" of the shown top-level window called NAME
//   xprobe findpid PID  the same for the shown window of the process PID (its _NET_WM_PID), for
//                       programs that share a title
//   xprobe place ID X Y moves the window to X, Y of the screen (there is no window manager to place it)
//   xprobe black ID     succeeds when every pixel of the window is black (it has been drawn)
//   xprobe close ID     asks the window to close, as its close button does
//   xprobe key ID CODE  presses and releases the key of the program's key code CODE in the window
//   xprobe hold ID CODE presses that key and leaves it down; xprobe release ID CODE lets it up
//   xprobe type ID TEXT types the letters, digits and blanks of TEXT into the window, with Shift for capitals
//   xprobe move ID X Y  moves the pointer to X, Y of the window
//   xprobe click ID X Y BUTTON
//                       moves there, then presses and releases the program's mouse
//                       button BUTTON (0 left, 1 right, 2 middle)
//   xprobe wheel ID X Y up|down
//                       moves there, then turns the wheel one notch
//   xprobe catch NAME W H SECONDS
//                       shows a window NAME of W x H and prints "click X Y BUTTON" (X's button) for
//                       the first press it gets, then waits for its release, within SECONDS; how the
//                       drivers' own tests see
//                       where a click lands
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <unistd.h>

namespace {

bool isShown(Display* display, Window window)
{
    XWindowAttributes attributes;
    return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
}

// The first shown window below parent, depth first, that matches.
template <class Matches>
bool findShownWindow(Display* display, Window parent, const Matches& matches, Window& out)
{
    Window root = 0, up = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, parent, &root, &up, &children, &count))
        return false;
    bool found = false;
    for (unsigned i = 0; i < count && !found; ++i) {
        found = matches(children[i]) && isShown(display, children[i]);
        if (found)
            out = children[i];
        else
            found = findShownWindow(display, children[i], matches, out);
    }
    if (children)
        XFree(children);
    return found;
}

bool findWindow(Display* display, const char* name, Window& out)
{
    auto titled = [display, name](Window window) {
        char* title = nullptr;
        if (!XFetchName(display, window, &title) || !title)
            return false;
        const bool same = std::strcmp(title, name) == 0;
        XFree(title);
        return same;
    };
    return findShownWindow(display, DefaultRootWindow(display), titled, out);
}

// By the window's _NET_WM_PID: several instances of a program share its title.
bool findWindowOfProcess(Display* display, unsigned long pid, Window& out)
{
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    auto owned = [display, pidAtom, pid](Window window) {
        Atom type = None;
        int format = 0;
        unsigned long items = 0, left = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &left,
                               &data) != Success ||
            !data)
            return false;
        const bool same =
            type == XA_CARDINAL && format == 32 && items == 1 && *reinterpret_cast<unsigned long*>(data) == pid;
        XFree(data);
        return same;
    };
    return findShownWindow(display, DefaultRootWindow(display), owned, out);
}

// The program's key codes are those of the PC keyboard, which the X server's
// keymap numbers 8 higher.
constexpr unsigned kKeycodeOffset = 8;
constexpr unsigned kShiftCode = 42;

// A real, rising time for each key event: the X input layer of the program
// takes a release followed at once by a press of the same key at the same time
// for the key's auto-repeat, so with CurrentTime on every event the second "n"
// of "disconnect" was lost whenever a slow frame found both in the queue.
Time eventTime()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<Time>(now.tv_sec) * 1000u + static_cast<Time>(now.tv_nsec / 1000000);
}

// Gives the window the keyboard focus (there is no window manager to do it),
// then sends it the key's press and release.
bool sendKey(Display* display, Window window, unsigned keycode, unsigned state, bool down)
{
    XEvent event{};
    event.xkey.type = down ? KeyPress : KeyRelease;
    event.xkey.display = display;
    event.xkey.window = window;
    event.xkey.root = DefaultRootWindow(display);
    event.xkey.subwindow = None;
    event.xkey.time = eventTime();
    event.xkey.same_screen = True;
    event.xkey.keycode = keycode;
    event.xkey.state = state;
    const bool sent = XSendEvent(display, window, True, down ? KeyPressMask : KeyReleaseMask, &event);
    XSync(display, False);
    // The program reads its input once a frame: a press and its release in
    // one frame would be one event to it.
    usleep(40000);
    return sent;
}

bool pressKey(Display* display, Window window, unsigned keycode, bool shift)
{
    bool ok = true;
    if (shift)
        ok = sendKey(display, window, kShiftCode + kKeycodeOffset, 0, true) && ok;
    const unsigned state = shift ? ShiftMask : 0;
    ok = sendKey(display, window, keycode, state, true) && ok;
    ok = sendKey(display, window, keycode, state, false) && ok;
    if (shift)
        ok = sendKey(display, window, kShiftCode + kKeycodeOffset, ShiftMask, false) && ok;
    return ok;
}

void focus(Display* display, Window window)
{
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    XSync(display, False);
}

// The pointer warped there, and the motion told to the window as well.
bool movePointer(Display* display, Window window, int x, int y)
{
    XWarpPointer(display, None, window, 0, 0, 0, 0, x, y);
    XEvent event{};
    event.xmotion.type = MotionNotify;
    event.xmotion.display = display;
    event.xmotion.window = window;
    event.xmotion.root = DefaultRootWindow(display);
    event.xmotion.time = CurrentTime;
    event.xmotion.x = x;
    event.xmotion.y = y;
    event.xmotion.same_screen = True;
    const bool sent = XSendEvent(display, window, True, PointerMotionMask, &event);
    XSync(display, False);
    // A frame to read the position before a press comes.
    usleep(100000);
    return sent;
}

bool sendButton(Display* display, Window window, int x, int y, unsigned button, bool down)
{
    XEvent event{};
    event.xbutton.type = down ? ButtonPress : ButtonRelease;
    event.xbutton.display = display;
    event.xbutton.window = window;
    event.xbutton.root = DefaultRootWindow(display);
    event.xbutton.time = CurrentTime;
    event.xbutton.x = x;
    event.xbutton.y = y;
    event.xbutton.button = button;
    event.xbutton.state = down ? 0 : (Button1Mask << (button - 1));
    event.xbutton.same_screen = True;
    const bool sent = XSendEvent(display, window, True, down ? ButtonPressMask : ButtonReleaseMask, &event);
    XSync(display, False);
    usleep(40000);
    return sent;
}

// A window of its own that waits for one press.
int catchClick(Display* display, const char* name, int width, int height, int seconds)
{
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, width, height, 0, 0, 0);
    XStoreName(display, window, name);
    XSelectInput(display, window, ButtonPressMask | ButtonReleaseMask | ExposureMask);
    XMapWindow(display, window);
    XSync(display, False);
    const time_t end = time(nullptr) + seconds;
    int status = 1;
    bool released = false;
    // The window stays until the release, which the clicker sends to it as well.
    while (!released && time(nullptr) < end) {
        while (XPending(display) > 0 && !released) {
            XEvent event{};
            XNextEvent(display, &event);
            if (event.type == ButtonPress && status != 0) {
                std::printf("click %d %d %u\n", event.xbutton.x, event.xbutton.y, event.xbutton.button);
                std::fflush(stdout);
                status = 0;
            } else if (event.type == ButtonRelease && status == 0) {
                released = true;
            }
        }
        usleep(20000);
    }
    XDestroyWindow(display, window);
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    const bool typing = argc == 4 && (std::strcmp(argv[1], "key") == 0 || std::strcmp(argv[1], "type") == 0 ||
                                      std::strcmp(argv[1], "hold") == 0 || std::strcmp(argv[1], "release") == 0);
    const bool pointing = (argc == 5 && (std::strcmp(argv[1], "move") == 0 || std::strcmp(argv[1], "place") == 0)) ||
                          (argc == 6 && (std::strcmp(argv[1], "click") == 0 || std::strcmp(argv[1], "wheel") == 0));
    const bool dragging = argc == 8 && std::strcmp(argv[1], "drag") == 0;
    const bool catching = argc == 6 && std::strcmp(argv[1], "catch") == 0;
    if (argc != 3 && !typing && !pointing && !dragging && !catching) {
        std::fprintf(
            stderr,
            "usage: xprobe find NAME | findpid PID | place ID X Y | black ID | close ID | key ID CODE | hold ID CODE | "
            "release ID CODE | type ID TEXT | "
            "move ID X Y | click ID X Y BUTTON | wheel ID X Y up|down | "
            "drag ID X0 Y0 X1 Y1 BUTTON | catch NAME W H SECONDS\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "xprobe: no display\n");
        return 2;
    }
    const std::string command = argv[1];
    int status = 1;
    if (catching) {
        status = catchClick(display, argv[2], std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]));
    } else if (command == "find" || command == "findpid") {
        Window window = 0;
        XWindowAttributes a;
        const bool found = command == "find" ? findWindow(display, argv[2], window)
                                             : findWindowOfProcess(display, std::strtoul(argv[2], nullptr, 10), window);
        if (found && XGetWindowAttributes(display, window, &a)) {
            int x = 0, y = 0;
            Window child = 0;
            XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
            std::printf("%lu %d %d %d %d\n", static_cast<unsigned long>(window), a.width, a.height, x, y);
            status = 0;
        }
    } else if (command == "black") {
        const Window window = std::strtoul(argv[2], nullptr, 0);
        XWindowAttributes a;
        if (XGetWindowAttributes(display, window, &a)) {
            XImage* image = XGetImage(display, window, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
            if (image) {
                status = 0;
                for (int y = 0; y < a.height && status == 0; ++y)
                    for (int x = 0; x < a.width && status == 0; ++x)
                        if (XGetPixel(image, x, y) & 0xFFFFFF)
                            status = 1;
                XDestroyImage(image);
            }
        }
    } else if (command == "close") {
        const Window window = std::strtoul(argv[2], nullptr, 0);
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        status = XSendEvent(display, window, False, NoEventMask, &event) ? 0 : 1;
        XSync(display, False);
    } else if (command == "key" && typing) {
        const Window window = std::strtoul(argv[2], nullptr, 0);
        const unsigned code = static_cast<unsigned>(std::strtoul(argv[3], nullptr, 10));
        focus(display, window);
        status = code > 0 && code < 248 && pressKey(display, window, code + kKeycodeOffset, false) ? 0 : 1;
    } else if ((command == "hold" || command == "release") && typing) {
        const Window window = std::strtoul(argv[2], nullptr, 0);
        const unsigned code = static_cast<unsigned>(std::strtoul(argv[3], nullptr, 10));
        focus(display, window);
        status =
            code > 0 && code < 248 && sendKey(display, window, code + kKeycodeOffset, 0, command == "hold") ? 0 : 1;
    } else if (command == "type" && typing) {
        const Window window = std::strtoul(argv[2], nullptr, 0);
        focus(display, window);
        status = 0;
        for (const char* c = argv[3]; *c && status == 0; ++c) {
            const unsigned char u = static_cast<unsigned char>(*c);
            const char lower[2] = {static_cast<char>(std::tolower(u)), 0};
            const KeyCode keycode = XKeysymToKeycode(display, XStringToKeysym(*c == ' '   ? "space"
                                                                              : *c == '.' ? "period"
                                                                                          : lower));
            if (!(std::isalnum(u) || *c == ' ' || *c == '.') || keycode == 0 ||
                !pressKey(display, window, keycode, std::isupper(u)))
                status = 1;
        }
    } else if (dragging) {
        // Pressed at the first point, moved in steps slow enough for the program's frames to see
        // each, released at the last.
        const Window window = std::strtoul(argv[2], nullptr, 0);
        const int x0 = std::atoi(argv[3]);
        const int y0 = std::atoi(argv[4]);
        const int x1 = std::atoi(argv[5]);
        const int y1 = std::atoi(argv[6]);
        const int program = std::atoi(argv[7]);
        const unsigned button = program == 1 ? 3u : program == 2 ? 2u : 1u;
        focus(display, window);
        status = program >= 0 && program <= 2 && movePointer(display, window, x0, y0) &&
                         sendButton(display, window, x0, y0, button, true)
                     ? 0
                     : 1;
        constexpr int kSteps = 12;
        for (int i = 1; i <= kSteps && status == 0; ++i) {
            const int x = x0 + (x1 - x0) * i / kSteps;
            const int y = y0 + (y1 - y0) * i / kSteps;
            status = movePointer(display, window, x, y) ? 0 : 1;
            usleep(60000);
        }
        if (status == 0)
            status = sendButton(display, window, x1, y1, button, false) ? 0 : 1;
    } else if (command == "place") {
        const Window window = std::strtoul(argv[2], nullptr, 0);
        status = XMoveWindow(display, window, std::atoi(argv[3]), std::atoi(argv[4])) ? 0 : 1;
        XSync(display, False);
    } else if (pointing) {
        const Window window = std::strtoul(argv[2], nullptr, 0);
        const int x = std::atoi(argv[3]);
        const int y = std::atoi(argv[4]);
        focus(display, window);
        status = movePointer(display, window, x, y) ? 0 : 1;
        if (status == 0 && command == "click") {
            // The program's 0 left, 1 right, 2 middle are X's buttons 1, 3, 2.
            const int program = std::atoi(argv[5]);
            const unsigned button = program == 1 ? 3u : program == 2 ? 2u : 1u;
            status = program >= 0 && program <= 2 && sendButton(display, window, x, y, button, true) &&
                             sendButton(display, window, x, y, button, false)
                         ? 0
                         : 1;
        } else if (status == 0 && command == "wheel") {
            // X tells a wheel notch as a press and release of button 4 (up) or 5 (down).
            const bool up = std::strcmp(argv[5], "up") == 0;
            const unsigned button = up ? 4u : 5u;
            status = (up || std::strcmp(argv[5], "down") == 0) && sendButton(display, window, x, y, button, true) &&
                             sendButton(display, window, x, y, button, false)
                         ? 0
                         : 1;
        }
    }
    XCloseDisplay(display);
    return status;
}
