// Shared between the host's display, window and context files only.
#pragma once

#include <functional>

namespace host {

class Window;

// Every window the program has, the full-screen one included.
void forEachWindow(const std::function<void(Window*)>& visit);
// The window covering the captured display, made on first use; null while not captured.
Window* fullScreenWindow();
// A window about to go: the context stops drawing into it.
void detachContextFrom(Window* window);
// Keeps every library loaded so far (the GL drivers) loaded to the end.
void keepDriversLoaded();
// Puts the gamma in force (if any) on every window; false when a display refuses.
bool applyAppliedGamma();

} // namespace host
