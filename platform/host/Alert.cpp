/*
 * Reports fatal errors, ends the process and holds one atomic quit flag, so a thread may ask for
 * the end while another polls.
 */
#include "platform/host/Alert.h"

#include <atomic>
#include <cstdio>
#include <unistd.h>

namespace host {

namespace {
std::atomic<bool> gQuitRequested{false};
}

void fatalAlert(const char* title, const char* message)
{
    std::fprintf(stderr, "%s: %s\n", title ? title : "", message ? message : "");
    std::fflush(stderr);
}

void exitProcess(int status)
{
    // _exit does not flush stdio, so buffered output would be lost without this.
    std::fflush(nullptr);
    _exit(status);
}

void requestQuit() { gQuitRequested.store(true); }

bool quitRequested() { return gQuitRequested.load(); }

void clearQuitRequest() { gQuitRequested.store(false); }

} // namespace host
