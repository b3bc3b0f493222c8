/*
 * Holds one host window per handler object and answers that window's events. The constructor finds
 * a description by name, creates the window and registers one handler for window, command and
 * input events. handleEvent() then offers each event to the input layer first, next to the command
 * handling, and last to the window cases, which call the virtual notifications. The window pointer
 * is null when no window was made and again after the dispose event, so its users check it first.
 */
#include "platform/mac/CarbonWindow.h"

#include "engine/platform/PlatformSystem.h"
#include "engine/platform/SystemInfo.h"
#include "platform/host/HostEvents.h"
#include "platform/mac/InputEvents.h"

namespace {

// The windows the interface file "main" describes.
bool findWindowDescription(const String& windowName, const String& interfaceFileName, host::WindowDescription& out)
{
    // Both names are compared without regard to case; on a mismatch out stays untouched.
    if (interfaceFileName.compareNoCase("main") != 0 || windowName.compareNoCase("MainWindow") != 0)
        return false;
    out.title = "Grimvale";
    out.width = 640;
    out.height = 480;
    return true;
}

} // namespace

// The number of rows must agree with kEventTypeCount, because attachWindow() passes that constant
// as the count.
const host::EventType TWindow::kEventTypes[TWindow::kEventTypeCount] = {
    {host::kEventClassWindow, host::kEventWindowClose},
    {host::kEventClassWindow, host::kEventWindowActivated},
    {host::kEventClassWindow, host::kEventWindowDeactivated},
    {host::kEventClassWindow, host::kEventWindowCollapsing},
    {host::kEventClassWindow, host::kEventWindowCollapsed},
    {host::kEventClassWindow, host::kEventWindowDispose},
    {host::kEventClassWindow, host::kEventWindowDrawContent},
    {host::kEventClassWindow, host::kEventWindowBoundsChanged},
    {host::kEventClassWindow, host::kEventWindowGetIdealSize},
    {host::kEventClassWindow, host::kEventWindowGetMinimumSize},
    {host::kEventClassWindow, host::kEventWindowGetMaximumSize},
    {host::kEventClassCommand, host::kEventCommandProcess},
    {host::kEventClassCommand, host::kEventCommandUpdateStatus},
};

TWindow::TWindow(const String& windowName, const String& interfaceFileName)
{
    host::WindowDescription description;
    if (!findWindowDescription(windowName, interfaceFileName, description))
        return;
    if (host::Window* window = host::Window::create(description))
        attachWindow(window);
}

TWindow::~TWindow()
{
    // Disposing sends the dispose event, which makes the handler forget the window.
    host::Window* window = window_;
    // The handler is still installed here, since the base class destructor removes it only
    // afterwards; that lets the dispose event reach handleEvent(). Deleting null does nothing.
    delete window;
    window_ = nullptr;
}

void TWindow::attachWindow(host::Window* window)
{
    // Must come before addEventTypes(), whose first call asks eventTarget() for the target of this
    // window.
    window_ = window;
    addEventTypes(kEventTypeCount, kEventTypes);
    addEventTypes(kInputEventTypeCount, kInputEventTypes);
}

host::EventTarget* TWindow::eventTarget() { return window_ ? window_->target() : nullptr; }

void TWindow::show()
{
    if (!window_)
        return;
    window_->show();
    window_->bringToFront();
}

void TWindow::hide()
{
    if (window_)
        window_->hide();
}

void TWindow::close()
{
    hide();
    // The object must have been made with new, and no member may be used after this; handleEvent()
    // therefore returns straight after close().
    delete this;
}

bool TWindow::commandStatus(const host::Command& command) { return command.commandId == host::kCommandClose; }

OSStatus TWindow::answerSize(TCarbonEvent& event, uint32_t size)
{
    // For example 0x028001E0 gives width 640 (0x0280) and height 480 (0x01E0). If either half is 0
    // the event stays unanswered, which is what the default size operations lead to.
    const uint32_t height = size & 0xFFFF;
    const uint32_t width = size >> 16;
    if (width == 0 || height == 0)
        return eventNotHandledErr;
    event.setParameter(host::kParamDimensions, host::Point{static_cast<float>(width), static_cast<float>(height)});
    return noErr;
}

OSStatus TWindow::handleEvent(host::CallChain& call, TCarbonEvent& event)
{
    OSStatus result = eventNotHandledErr;
    if (handleInputEvent(event, InputEventSource::Window, result))
        return result;

    if (event.getClass() == host::kEventClassCommand)
        return handleCommandEvent(*this, event);
    if (event.getClass() != host::kEventClassWindow)
        return eventNotHandledErr;

    switch (event.getKind()) {
    case host::kEventWindowDrawContent:
        // The next handlers run first, so onDraw() comes after whatever they do.
        host::callNextHandler(call, event.getEventRef());
        onDraw();
        return noErr;
    case host::kEventWindowActivated:
        host::callNextHandler(call, event.getEventRef());
        onActivate();
        // The mouse handling and the full-screen switching read this flag, so it has to follow
        // each activation and deactivation.
        if (gSystemInfo)
            gSystemInfo->windowActive = true;
        return noErr;
    case host::kEventWindowDeactivated:
        host::callNextHandler(call, event.getEventRef());
        onDeactivate();
        if (gSystemInfo)
            gSystemInfo->windowActive = false;
        return noErr;
    case host::kEventWindowBoundsChanged: {
        uint32_t attributes = 0;
        event.getParameter(host::kParamAttributes, attributes);
        if (attributes & host::kBoundsSizeChanged) {
            onResize();
            return noErr;
        }
        if (attributes & host::kBoundsOriginChanged) {
            onMove();
            return noErr;
        }
        return eventNotHandledErr;
    }
    case host::kEventWindowCollapsing:
    case host::kEventWindowCollapsed:
        // Left unhandled on purpose of the return value below, so the next handlers still see the
        // event.
        if (gPlatformSystem)
            gPlatformSystem->minimize();
        return eventNotHandledErr;
    case host::kEventWindowClose: close(); return noErr;
    case host::kEventWindowGetIdealSize: return answerSize(event, idealSize());
    case host::kEventWindowGetMinimumSize: return answerSize(event, minimumSize());
    case host::kEventWindowGetMaximumSize: return answerSize(event, maximumSize());
    case host::kEventWindowDispose:
        host::callNextHandler(call, event.getEventRef());
        // From here on show() and hide() do nothing and eventTarget() gives null, instead of
        // reaching a window that is being destroyed.
        window_ = nullptr;
        return noErr;
    default: return eventNotHandledErr;
    }
}

MainWindow::MainWindow() : TWindow("MainWindow", "main") {}

void openMainWindow()
{
    // No pointer is kept: the window's close event leads to TWindow::close(), which deletes the
    // object.
    auto* window = new MainWindow;
    if (host::Window* w = window->getWindowRef())
        w->cascade();
    window->show();
}
