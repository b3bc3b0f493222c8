// Looks at the X display the way a person would, for the smoke tests:
//   xprobe find NAME    prints "id width height x y" of the shown top-level window called NAME
//   xprobe black ID     succeeds when every pixel of the window is black (it has been drawn)
//   xprobe close ID     asks the window to close, as its close button does
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool findWindow(Display* display, Window parent, const char* name, Window& out)
{
    Window root = 0, up = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, parent, &root, &up, &children, &count))
        return false;
    bool found = false;
    for (unsigned i = 0; i < count && !found; ++i) {
        char* title = nullptr;
        XWindowAttributes attributes;
        if (XFetchName(display, children[i], &title) && title) {
            found = std::strcmp(title, name) == 0 && XGetWindowAttributes(display, children[i], &attributes) &&
                    attributes.map_state == IsViewable;
            XFree(title);
            if (found)
                out = children[i];
        }
        if (!found)
            found = findWindow(display, children[i], name, out);
    }
    if (children)
        XFree(children);
    return found;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: xprobe find NAME | black ID | close ID\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "xprobe: no display\n");
        return 2;
    }
    const std::string command = argv[1];
    int status = 1;
    if (command == "find") {
        Window window = 0;
        XWindowAttributes a;
        if (findWindow(display, DefaultRootWindow(display), argv[2], window) &&
            XGetWindowAttributes(display, window, &a)) {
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
    }
    XCloseDisplay(display);
    return status;
}
