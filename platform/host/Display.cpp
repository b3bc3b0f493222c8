/*
 * Wraps SDL video around one process-wide state that holds the captured mode, the full-screen
 * window, the gamma formula and the cursors. Functions that need SDL running call startVideo
 * themselves, and the thread that gets there first becomes the video thread. Capturing only sets a
 * flag: switchDisplayMode stores a mode, fullScreenWindow builds the window when first asked, and
 * releaseDisplay takes it down again. Gamma goes through windows, so a formula is stored first and
 * can be applied again when further windows exist. The state has no lock.
 */
#include "platform/host/Display.h"

#include <SDL2/SDL.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

#include "platform/host/EventLoop.h"
#include "platform/host/VideoState.h"
#include "platform/host/Window.h"

namespace host {

namespace {

// The three ramps hold what getDisplayGamma last read and mean something only while original is
// true; formula likewise counts only while applied is true.
struct GammaState {
    bool original = false;
    Uint16 red[256], green[256], blue[256];
    bool applied = false;
    GammaFormula formula;
};

struct DisplayState {
    bool started = false;
    std::thread::id videoThread;
    TimerId pump = 0;
    bool captured = false;
    bool haveMode = false;
    // Valid only while haveMode is true.
    DisplayMode mode;
    Window* fullScreen = nullptr;
    GammaState gamma;
    SDL_Cursor* cursors[7] = {};
    bool cursorShown = true;
};

DisplayState& display()
{
    // Built on first use, so callers do not depend on the order in which static objects are
    // initialised.
    static DisplayState s;
    return s;
}

void pumpTimer(void*) { pumpEvents(); }

bool sameText(const char* a, const char* b) { return a && b && SDL_strcasecmp(a, b) == 0; }

void fillRamp(Uint16* ramp, float lo, float hi, float exponent)
{
    for (int i = 0; i < 256; ++i) {
        const double x = i / 255.0;
        double v = lo + (hi - lo) * std::pow(x, static_cast<double>(exponent));
        // Clamped because a formula may leave 0 to 1, and the result has to fit 16 bits. With
        // limits 0 and 1 and exponent 1, entry 128 becomes 32896.
        v = v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v);
        ramp[i] = static_cast<Uint16>(std::lround(v * 65535.0));
    }
}

// The exponent that puts the middle of the ramp where it is.
float rampExponent(const Uint16* ramp, float lo, float hi)
{
    // Inverts fillRamp at entry 128: there y = x ^ exponent, so the exponent is log(y) / log(x).
    // With limits 0 and 1, an entry of 32896 gives 1 and one near 16512 gives about 2.
    const double x = 128.0 / 255.0;
    const double span = static_cast<double>(hi) - lo;
    const double y = (ramp[128] / 65535.0 - lo) / (span != 0.0 ? span : 1.0);
    // A flat ramp or a middle outside the limits has no usable logarithm here, so it counts as
    // linear.
    if (!(y > 0.0 && y < 1.0))
        return 1.0f;
    return static_cast<float>(std::log(y) / std::log(x));
}

// Tries each window even after one fails. Without a window nothing could be set, which counts as
// failure.
bool applyRamps(const Uint16* r, const Uint16* g, const Uint16* b)
{
    bool all = true;
    bool any = false;
    forEachWindow([&](Window* w) {
        any = true;
        if (SDL_SetWindowGammaRamp(w->handle(), r, g, b) != 0)
            all = false;
    });
    return any && all;
}

} // namespace

bool startVideo()
{
    DisplayState& s = display();
    if (s.started)
        return true;
    // The program catches its own quit signals, and a closed window is its own event.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // The hints have to be in place before this call, since SDL reads the signal one while it
    // initialises.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return false;
    // SDL may switch text input on when video starts; it stays off until something asks for it.
    SDL_StopTextInput();
    s.started = true;
    s.videoThread = std::this_thread::get_id();
    s.pump = installTimer(0.0, 0.001, &pumpTimer, nullptr);
    return true;
}

void stopVideo()
{
    DisplayState& s = display();
    if (!s.started)
        return;
    // The full-screen window and the cursors are SDL objects, so they go before the subsystem that
    // backs them.
    releaseDisplay();
    for (SDL_Cursor*& c : s.cursors) {
        if (c)
            SDL_FreeCursor(c);
        c = nullptr;
    }
    removeTimer(s.pump);
    s.pump = 0;
    // Forgets both the formula and the saved ramps, so a later start begins with no gamma in
    // force.
    s.gamma = GammaState{};
    s.cursorShown = true;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    s.started = false;
}

bool videoStarted() { return display().started; }

std::string videoError() { return SDL_GetError(); }

const char* videoDriverName()
{
    const char* name = display().started ? SDL_GetCurrentVideoDriver() : nullptr;
    return name ? name : "";
}

bool displayVisible()
{
    // Before video starts there is no driver to ask, so the variable by which SDL chooses one
    // stands in for it.
    const char* driver = display().started ? SDL_GetCurrentVideoDriver() : std::getenv("SDL_VIDEODRIVER");
    if (sameText(driver, "offscreen") || sameText(driver, "dummy") || sameText(driver, "evdev"))
        return false;
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (wayland && *wayland);
}

// The stored id outlives stopVideo, hence the test of started first.
bool isVideoThread() { return display().started && display().videoThread == std::this_thread::get_id(); }

std::vector<DisplayMode> listDisplayModes()
{
    std::vector<DisplayMode> out;
    if (!startVideo())
        return out;
    // SDL returns a negative count on failure; the loop then does not run and the list stays
    // empty.
    const int count = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode m;
        if (SDL_GetDisplayMode(0, i, &m) != 0 || m.w <= 0 || m.h <= 0)
            continue;
        out.push_back(DisplayMode{static_cast<int>(SDL_BITSPERPIXEL(m.format)), m.w, m.h, m.refresh_rate});
    }
    return out;
}

bool getCurrentDisplayMode(DisplayMode& out)
{
    if (!startVideo())
        return false;
    SDL_DisplayMode m;
    // The desktop mode is the fallback when the current mode cannot be read or has no width.
    if ((SDL_GetCurrentDisplayMode(0, &m) != 0 || m.w <= 0) && (SDL_GetDesktopDisplayMode(0, &m) != 0 || m.w <= 0))
        return false;
    out = DisplayMode{static_cast<int>(SDL_BITSPERPIXEL(m.format)), m.w, m.h, m.refresh_rate};
    return true;
}

bool findBestDisplayMode(int bitsPerPixel, int width, int height, int refreshRate, DisplayMode& out)
{
    std::vector<DisplayMode> modes = listDisplayModes();
    DisplayMode current;
    // A display that lists no usable mode still shows its own.
    if (modes.empty() && getCurrentDisplayMode(current))
        modes.push_back(current);
    if (modes.empty())
        return false;
    // The smallest mode that holds the size, then the depth and the rate asked
    // for; without one that holds it, the largest.
    auto fits = [&](const DisplayMode& m) { return m.width >= width && m.height >= height; };
    // Lower is better. The 1LL << 40 offset puts modes that are too small behind those that fit,
    // and the negated area ranks the largest of them first. The multiplications leave room for
    // depth and then rate to break ties: for 1024x768, 32 bits at 60, the same size with 32 bits
    // at 75 scores 6291457 and beats 24 bits at 60 with 6291460.
    auto score = [&](const DisplayMode& m) {
        long long area = static_cast<long long>(m.width) * m.height;
        long long s = fits(m) ? area : -area + (1LL << 40);
        s = s * 4 + (m.bitsPerPixel == bitsPerPixel ? 0 : (m.bitsPerPixel > bitsPerPixel ? 1 : 2));
        s = s * 2 + (refreshRate > 0 && m.refreshRate != refreshRate ? 1 : 0);
        return s;
    };
    const DisplayMode* best = &modes[0];
    for (const DisplayMode& m : modes) {
        // Strictly lower, so of equal modes the first in the display's order wins.
        if (score(m) < score(*best))
            best = &m;
    }
    out = *best;
    return true;
}

bool captureDisplay()
{
    if (!startVideo())
        return false;
    display().captured = true;
    return true;
}

bool displayCaptured() { return display().captured; }

// The mode is remembered even without a capture or a window; an existing full-screen window
// changes at once, a later one starts with it.
void switchDisplayMode(const DisplayMode& mode)
{
    DisplayState& s = display();
    s.mode = mode;
    s.haveMode = true;
    if (s.fullScreen)
        s.fullScreen->setFullScreen(true, mode.width, mode.height, mode.refreshRate);
}

bool getCapturedMode(DisplayMode& out)
{
    const DisplayState& s = display();
    if (!s.captured || !s.haveMode)
        return false;
    out = s.mode;
    return true;
}

// The window belongs to this state and lives until releaseDisplay deletes it, so callers must not
// delete it or keep the pointer beyond that.
Window* fullScreenWindow()
{
    DisplayState& s = display();
    if (!s.captured)
        return nullptr;
    if (!s.fullScreen) {
        DisplayMode mode;
        // The current mode is needed only when none was chosen.
        if (!s.haveMode && !getCurrentDisplayMode(mode))
            return nullptr;
        if (s.haveMode)
            mode = s.mode;
        WindowDescription description;
        description.title = "Grimvale";
        description.width = mode.width;
        description.height = mode.height;
        description.fullScreen = true;
        s.fullScreen = Window::create(description);
        if (!s.fullScreen)
            return nullptr;
        // A display that keeps its mode still shows the window over all of it.
        s.fullScreen->setFullScreen(true, mode.width, mode.height, mode.refreshRate);
        s.fullScreen->show();
        s.fullScreen->bringToFront();
    }
    return s.fullScreen;
}

// Does no harm when nothing is captured. The window is taken out of the state before teardown, and
// the drawing context is detached before the window it draws to is deleted.
void releaseDisplay()
{
    DisplayState& s = display();
    s.captured = false;
    s.haveMode = false;
    if (s.fullScreen) {
        Window* w = s.fullScreen;
        s.fullScreen = nullptr;
        detachContextFrom(w);
        w->setFullScreen(false, 0, 0, 0);
        delete w;
    }
}

bool getDisplayGamma(GammaFormula& out)
{
    GammaState& g = display().gamma;
    bool read = false;
    // The first window that answers supplies the ramps; they stay in the state for
    // restoreDisplayGamma to write back.
    forEachWindow([&](Window* w) {
        if (!read && SDL_GetWindowGammaRamp(w->handle(), g.red, g.green, g.blue) == 0)
            read = true;
    });
    if (!read)
        return false;
    g.original = true;
    out.redMin = g.red[0] / 65535.0f;
    out.redMax = g.red[255] / 65535.0f;
    out.redExponent = rampExponent(g.red, out.redMin, out.redMax);
    out.greenMin = g.green[0] / 65535.0f;
    out.greenMax = g.green[255] / 65535.0f;
    out.greenExponent = rampExponent(g.green, out.greenMin, out.greenMax);
    out.blueMin = g.blue[0] / 65535.0f;
    out.blueMax = g.blue[255] / 65535.0f;
    out.blueExponent = rampExponent(g.blue, out.blueMin, out.blueMax);
    return true;
}

// With no window open this returns false, yet applyAppliedGamma can still use the stored formula
// later.
bool setDisplayGamma(const GammaFormula& formula)
{
    GammaState& g = display().gamma;
    g.applied = true;
    g.formula = formula;
    return applyAppliedGamma();
}

bool applyAppliedGamma()
{
    const GammaState& g = display().gamma;
    // No formula in force means there is nothing to do, which counts as success.
    if (!g.applied)
        return true;
    Uint16 r[256], gr[256], b[256];
    fillRamp(r, g.formula.redMin, g.formula.redMax, g.formula.redExponent);
    fillRamp(gr, g.formula.greenMin, g.formula.greenMax, g.formula.greenExponent);
    fillRamp(b, g.formula.blueMin, g.formula.blueMax, g.formula.blueExponent);
    return applyRamps(r, gr, b);
}

void restoreDisplayGamma()
{
    GammaState& g = display().gamma;
    if (!g.applied)
        return;
    g.applied = false;
    if (g.original) {
        applyRamps(g.red, g.green, g.blue);
        return;
    }
    // Without ramps read earlier, a linear ramp takes their place: entry i becomes i * 257.
    Uint16 identity[256];
    fillRamp(identity, 0.0f, 1.0f, 1.0f);
    applyRamps(identity, identity, identity);
}

// Leaves out untouched when no formula is in force.
bool getAppliedGamma(GammaFormula& out)
{
    const GammaState& g = display().gamma;
    if (g.applied)
        out = g.formula;
    return g.applied;
}

void setSystemCursor(SystemCursor cursor)
{
    if (!startVideo())
        return;
    // Indexed by SystemCursor, so the order must follow the enum. Both arrows share one shape, as
    // do the closed and the open hand.
    static const SDL_SystemCursor kinds[] = {
        SDL_SYSTEM_CURSOR_ARROW,   SDL_SYSTEM_CURSOR_ARROW,     SDL_SYSTEM_CURSOR_SIZEALL, SDL_SYSTEM_CURSOR_HAND,
        SDL_SYSTEM_CURSOR_SIZEALL, SDL_SYSTEM_CURSOR_CROSSHAIR, SDL_SYSTEM_CURSOR_WAIT,
    };
    const int index = static_cast<int>(cursor);
    if (index < 0 || index >= 7)
        return;
    // Created on first use and kept until stopVideo frees it; a failed creation leaves null and is
    // tried again next time.
    SDL_Cursor*& c = display().cursors[index];
    if (!c)
        c = SDL_CreateSystemCursor(kinds[index]);
    if (c)
        SDL_SetCursor(c);
}

void showSystemCursor(bool visible)
{
    if (!startVideo())
        return;
    SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
    // systemCursorShown reports this flag rather than asking SDL, so visibility has to be changed
    // through here to keep the two in step.
    display().cursorShown = visible;
}

bool systemCursorShown() { return display().cursorShown; }

} // namespace host
