// The fatal alert's text, the quit request and ending the process.
#pragma once

namespace host {

// Writes "title: message" to stderr at once.
void fatalAlert(const char* title, const char* message);
// Shows the alert in a message box and waits for the user where a display can
// be seen (from the thread that owns the windows, or before there are any).
// Apart from fatalAlert, so that a program without windows links no video.
void showAlertBox(const char* title, const char* message);

// Flushes every open stdio stream (the log among them) and ends the process
// without running static destructors, which other threads may still be using.
[[noreturn]] void exitProcess(int status);

// Asks the application event loop to return; it polls this flag.
void requestQuit();
bool quitRequested();
// The loop uses the request up as it returns.
void clearQuitRequest();

} // namespace host
