#include "platform/host/Alert.h"

#include <SDL2/SDL.h>

#include <atomic>
#include <cstdio>
#include <unistd.h>

#include "platform/host/Display.h"

namespace host {

namespace {
std::atomic<bool> gQuitRequested{false};
}

void fatalAlert(const char* title, const char* message)
{
    std::fprintf(stderr, "%s: %s\n", title ? title : "", message ? message : "");
    std::fflush(stderr);
    if (displayVisible() && (!videoStarted() || isVideoThread()))
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title ? title : "", message ? message : "", nullptr);
}

void exitProcess(int status)
{
    std::fflush(nullptr);
    _exit(status);
}

void requestQuit() { gQuitRequested.store(true); }

bool quitRequested() { return gQuitRequested.load(); }

void clearQuitRequest() { gQuitRequested.store(false); }

} // namespace host
