#include "app/Application.h"
#include "platform/host/Display.h"
#include "platform/host/EventLoop.h"
#include "platform/mac/CarbonApp.h"

namespace {

void frameTimerCallback(void*) { runFrame(); }

} // namespace

int main()
{
    auto* app = new CarbonApp;
    startupApplication(nullptr, nullptr);
    // Every millisecond of the event loop; the frame's own sleep sets the real rate.
    const host::TimerId frameTimer = host::installTimer(0.0, 0.001, &frameTimerCallback, nullptr);
    host::installStandardApplicationHandler();
    // Returns when the program is asked to quit: the "quit" command, closing the window, SIGINT or SIGTERM.
    app->runEventLoop();
    host::removeTimer(frameTimer);
    shutdownApplication(true);
    delete app;
    host::stopVideo();
    return 0;
}
