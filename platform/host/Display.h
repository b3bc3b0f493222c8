// The video system: the main display's modes, capturing it for full screen,
// its gamma, the system cursors and whether a user can see anything at all.
// Everything here runs on the main thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host {

// Starts the video system once (and the event pump with it); false when there
// is no video driver.
bool startVideo();
// Closes every window and stops the video system.
void stopVideo();
bool videoStarted();
// Why the last video call failed.
std::string videoError();
// The name of the video driver in use ("x11", "offscreen"...); empty before startVideo.
const char* videoDriverName();
// A display a person looks at, where a message box can be seen.
bool displayVisible();
// The thread that started the video system; windows belong to it.
bool isVideoThread();

struct DisplayMode {
    int bitsPerPixel = 0;
    int width = 0;
    int height = 0;
    int refreshRate = 0;
};

// The main display's modes in the display's order; modes without a size are left out.
std::vector<DisplayMode> listDisplayModes();
bool getCurrentDisplayMode(DisplayMode& out);
// The mode that best fits the size (at least as large), and the refresh rate
// unless it is 0; false when the display has none.
bool findBestDisplayMode(int bitsPerPixel, int width, int height, int refreshRate, DisplayMode& out);

// Full screen: the captured display shows the chosen mode in a window that
// covers it (made when the drawing context attaches to it). Releasing the
// display closes that window and gives the desktop its own mode back.
bool captureDisplay();
bool displayCaptured();
void switchDisplayMode(const DisplayMode& mode);
bool getCapturedMode(DisplayMode& out);
void releaseDisplay();

// Minimises every window of the program; brings them back to the front.
void hideApplication();
void activateApplication();

// The transfer formula of the main display, per colour: value = min + (max - min) * x ^ exponent.
struct GammaFormula {
    float redMin = 0.0f, redMax = 1.0f, redExponent = 1.0f;
    float greenMin = 0.0f, greenMax = 1.0f, greenExponent = 1.0f;
    float blueMin = 0.0f, blueMax = 1.0f, blueExponent = 1.0f;
};
// False when the display has no gamma to read.
bool getDisplayGamma(GammaFormula& out);
// Applies to every window shown now and later; false when the display refuses,
// the formula is kept all the same.
bool setDisplayGamma(const GammaFormula& formula);
// The display's own settings again.
void restoreDisplayGamma();
// The formula last set, false when none is in force.
bool getAppliedGamma(GammaFormula& out);

enum class SystemCursor { Arrow, AliasArrow, ClosedHand, PointingHand, OpenHand, Cross, Watch };
// Displays without cursors ignore these.
void setSystemCursor(SystemCursor cursor);
void showSystemCursor(bool visible);
bool systemCursorShown();

} // namespace host
