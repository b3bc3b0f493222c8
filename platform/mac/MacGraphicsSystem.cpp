/*
 * Sets up the drawing context on a captured display or in a game window, and takes it down again.
 * createDisplay() follows one of two paths, each choosing a pixel format before it creates the
 * context, and then looks up the extensions that context offers. A path that fails part way leaves
 * its pieces in the members, where destroyDisplay() finds and releases them. While full screen,
 * changes of the application's activity give the display back and later take it again. Gamma,
 * cursors and the lists of modes and sample counts are handled here too.
 */
#include "platform/mac/MacGraphicsSystem.h"

#include <algorithm>

#include "engine/core/Report.h"
#include "engine/platform/PlatformSystem.h"
#include "engine/platform/SystemInfo.h"
#include "platform/host/Window.h"
#include "platform/mac/CarbonWindow.h"
#include "render/shaders/defs/ShaderSystem.h"

namespace {

// The game window. Closing it ends the program, as the platform's quit does;
// the display deletes it. It keeps the origin of the mouse conversion up to
// date when it is moved.
class GameWindow : public TWindow {
public:
    explicit GameWindow(GraphicsSystem& graphics) : TWindow("MainWindow", "main"), graphics_(graphics) {}

    void close() override
    {
        // The base close() would delete this object while gameWindow_ still points to it, and
        // destroyDisplay() would then delete it a second time.
        if (gPlatformSystem)
            gPlatformSystem->quit();
    }
    void onMove() override
    {
        if (host::Window* w = getWindowRef()) {
            const host::Rect content = w->contentBounds();
            graphics_.setWindowPosition(content.left, content.top);
        }
    }

private:
    GraphicsSystem& graphics_;
};

} // namespace

MacGraphicsSystem::MacGraphicsSystem() = default;

// Harmless after an earlier destroyDisplay(), which leaves both pointers null and the mode flags
// cleared.
MacGraphicsSystem::~MacGraphicsSystem() { destroyDisplay(); }

bool MacGraphicsSystem::choosePixelFormat(bool fullScreen, host::PixelFormat& format)
{
    if (host::choosePixelFormat(pixelFormatRequest(fullScreen, true), format))
        return true;
    // The flag was set by the request just tried if that asked for samples. When it did not, a
    // second try would repeat the same request.
    if (!multisampleInUse)
        return false;
    // A sample count the display lacks: draw without multisampling rather than not at all.
    reportWarning("No display format with %d samples, drawing without anti-aliasing\n", r_antiAliasingSamples.getInt());
    multisampleInUse = false;
    return host::choosePixelFormat(pixelFormatRequest(fullScreen, false), format);
}

host::PixelFormatRequest MacGraphicsSystem::pixelFormatRequest(bool fullScreen, bool multisample)
{
    host::PixelFormatRequest request;
    request.fullScreen = fullScreen;
    request.doubleBuffer = true;
    request.colorSize = 8;
    request.depthSize = 24;
    request.stencilSize = 8;
    const int samples = r_antiAliasingSamples.isValid() ? r_antiAliasingSamples.getInt() : 0;
    // multisampleAvailable comes from enumerateAntiAliasingFormats(), so without that call no
    // samples are requested. This function only ever sets multisampleInUse; clearing it is left to
    // the callers.
    if (multisample && multisampleAvailable && samples > 0) {
        request.sampleBuffers = 1;
        request.samples = samples;
        multisampleInUse = true;
    }
    return request;
}

bool MacGraphicsSystem::createDisplay()
{
    // Cleared for each new display, as a value left from the last one would make
    // choosePixelFormat() believe samples had been requested.
    multisampleInUse = false;
    fullscreen = r_fullscreen.isValid() && r_fullscreen.getBool();
    if (!(fullscreen ? createFullScreenDisplay() : createWindowedDisplay()))
        return false;
    // Needs the context made above, because extensions and their functions are asked of the
    // drawing system.
    checkExtensions();
    setupAnisotropy();
    return true;
}

bool MacGraphicsSystem::createFullScreenDisplay()
{
    if (!host::captureDisplay())
        return false;
    if (!host::findBestDisplayMode(24, width, height, refreshRate >= 1 ? refreshRate : 0, chosenMode_))
        return false;
    haveChosenMode_ = true;
    // Has to be read before the switch below, or the mode to return to would be the program's own.
    havePreviousMode_ = host::getCurrentDisplayMode(previousMode_);
    host::switchDisplayMode(chosenMode_);

    host::PixelFormat format;
    if (!choosePixelFormat(true, format))
        return false;
    context_ = host::GLContext::create(format);
    if (!context_) {
        reportError("Couldn't create the drawing context: %s\n", host::videoError().c_str());
        return false;
    }
    acquireContext(true);
    setViewport(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height), true);
    if (!context_->attachFullScreen()) {
        reportError("Couldn't show the display full screen: %s\n", host::videoError().c_str());
        return false;
    }
    // Attaching may have made the context current on the full-screen window.
    makeContextCurrent();
    return true;
}

bool MacGraphicsSystem::createWindowedDisplay()
{
    host::PixelFormat format;
    if (!choosePixelFormat(false, format))
        return false;
    context_ = host::GLContext::create(format);
    if (!context_) {
        reportError("Couldn't create the drawing context: %s\n", host::videoError().c_str());
        return false;
    }

    // Stored before the window is checked, so that destroyDisplay() also deletes an object that
    // got no window.
    gameWindow_ = new GameWindow(*this);
    host::Window* window = gameWindow_->getWindowRef();
    if (!window) {
        reportError("Couldn't create the game window: %s\n", host::videoError().c_str());
        return false;
    }
    // This sets the size; the origin of 0, 0 is only provisional, as cascade() moves the window
    // next.
    window->setContentBounds(host::Rect{0, 0, width, height});
    window->cascade();
    context_->attachWindow(window);
    gameWindow_->show();
    acquireContext(true);

    // Read once the window stands where it is shown, so that clicks map from its real place.
    const host::Rect content = window->contentBounds();
    // Takes the size the window really has, which can differ from the width and height asked for.
    setViewport(0.0f, 0.0f, static_cast<float>(content.width), static_cast<float>(content.height), true);
    setWindowPosition(content.left, content.top);
    return true;
}

void MacGraphicsSystem::checkExtensions()
{
    extensionString = host::getGLExtensions().c_str();
    // Reset first, so that no function of an earlier context remains when the new one lacks the
    // extension.
    lockArrays = nullptr;
    unlockArrays = nullptr;
    compressedTexImage2D = nullptr;
    if (hasExtension("GL_EXT_compiled_vertex_array", false)) {
        lockArrays = reinterpret_cast<GLFunction>(host::getGLProcAddress("glLockArraysEXT"));
        unlockArrays = reinterpret_cast<GLFunction>(host::getGLProcAddress("glUnlockArraysEXT"));
    }
    if (hasExtension("GL_ARB_texture_compression", false))
        compressedTexImage2D = reinterpret_cast<GLFunction>(host::getGLProcAddress("glCompressedTexImage2DARB"));
}

void MacGraphicsSystem::destroyDisplay()
{
    if (context_) {
        // Nobody may be drawing with it while it goes.
        acquireContext(false);
        host::GLContext* context = context_;
        // Cleared before the deletion, so that makeContextCurrent() and swapBuffers() find null
        // and not a context being destroyed.
        context_ = nullptr;
        delete context;
        releaseContext();
    }
    // The window goes after the context that was attached to it.
    delete gameWindow_;
    gameWindow_ = nullptr;
    // Either condition can hold alone: a display captured without a suitable mode has no chosen
    // mode, and a suspended one has a chosen mode but has already been released.
    if (host::displayCaptured() || haveChosenMode_) {
        if (havePreviousMode_)
            host::switchDisplayMode(previousMode_);
        host::releaseDisplay();
    }
    havePreviousMode_ = false;
    haveChosenMode_ = false;
    switchedOut_ = false;
    fullscreenSuspended = false;
}

void MacGraphicsSystem::makeContextCurrent()
{
    if (context_)
        context_->makeCurrent();
}

// Uses no member, so it also works once context_ is null.
void MacGraphicsSystem::clearContextCurrent() { host::GLContext::clearCurrent(); }

// Compares the window's activity with switchedOut_ and acts only when they disagree, so repeated
// calls with the same state do nothing. Windowed displays are left alone.
void MacGraphicsSystem::onApplicationActivated()
{
    if (!displayStarted || !fullscreen || !context_)
        return;
    const bool active = !gSystemInfo || gSystemInfo->windowActive;
    if (active && switchedOut_) {
        // Coming back needs the display captured and in the program's mode before the context is
        // attached to it again.
        host::captureDisplay();
        if (haveChosenMode_)
            host::switchDisplayMode(chosenMode_);
        acquireContext(false);
        context_->attachFullScreen();
        makeContextCurrent();
        releaseContext();
        switchedOut_ = false;
        fullscreenSuspended = false;
    } else if (!active && !switchedOut_) {
        // Leaving restores the desktop's mode while the display is still captured, then detaches
        // the context before the display is released.
        if (havePreviousMode_)
            host::switchDisplayMode(previousMode_);
        acquireContext(false);
        context_->detach();
        releaseContext();
        host::releaseDisplay();
        host::hideApplication();
        switchedOut_ = true;
        fullscreenSuspended = true;
    }
}

void MacGraphicsSystem::setPlatformCursor(int type)
{
    static const host::SystemCursor kinds[] = {
        host::SystemCursor::Arrow,        host::SystemCursor::AliasArrow, host::SystemCursor::ClosedHand,
        host::SystemCursor::PointingHand, host::SystemCursor::OpenHand,   host::SystemCursor::Cross,
        host::SystemCursor::Watch,
    };
    const bool hardware = gUserVarSystem && gUserVarSystem->getInt("ui_hardwareCursor") != 0;
    if (hardware) {
        // Types count from 1: type 1 picks kinds[0], the arrow, and type 7 picks kinds[6], the
        // watch. Other types keep the shape set before.
        if (type >= 1 && type <= 7)
            host::setSystemCursor(kinds[type - 1]);
        if (!host::systemCursorShown())
            host::showSystemCursor(true);
    } else if (host::systemCursorShown()) {
        host::showSystemCursor(false);
    }
}

ResourceHandle MacGraphicsSystem::getCursorTexture(int type)
{
    // An index outside the array gives a default handle instead of reading past its end.
    if (!cursors_.validIndex(type))
        return ResourceHandle();
    return cursors_[static_cast<size_t>(type)].image;
}

// Does not acquire the context itself, unlike applySwapInterval().
void MacGraphicsSystem::swapBuffers()
{
    if (context_)
        context_->swapBuffers();
}

void MacGraphicsSystem::applySwapInterval()
{
    if (!context_)
        return;
    acquireContext(false);
    // Displays without a swap interval keep drawing as fast as they can.
    context_->setSwapInterval(monitorSync.isValid() ? monitorSync.getInt() : 1);
    releaseContext();
}

void MacGraphicsSystem::enumerateDisplayModes()
{
    // The list is filled once and then kept, so later calls add no duplicates.
    if (!displayModes.empty())
        return;
    for (const host::DisplayMode& mode : host::listDisplayModes())
        displayModes.push_back(DisplayFormat{mode.bitsPerPixel, mode.width, mode.height, mode.refreshRate});
}

void MacGraphicsSystem::enumerateAntiAliasingFormats()
{
    antiAliasingFormats.clear();
    // Rebuilt together with the list, so it is true exactly when at least one sample count was
    // found.
    multisampleAvailable = false;
    // Counts above what the driver can do would only make windows to be refused.
    const int most = std::min(32, host::maxSampleCount());
    for (int samples = 2; samples <= most; ++samples) {
        host::PixelFormatRequest request;
        request.sampleBuffers = 1;
        request.samples = samples;
        host::PixelFormat format;
        // A format may be granted with another count than requested. If a request for 3 yields 4
        // samples, 3 is left out and 4 is listed on its own turn, so no count appears twice.
        if (host::choosePixelFormat(request, format) && format.samples == samples) {
            antiAliasingFormats.push_back(AntiAliasingPixelFormat{0, samples});
            multisampleAvailable = true;
        }
    }
}

void MacGraphicsSystem::saveGamma()
{
    // A display without gamma keeps the plain formula.
    host::GammaFormula formula;
    if (host::getDisplayGamma(formula))
        savedGamma_ = formula;
    // Set even when the display gave no formula, since restoreGamma() does nothing without it.
    gammaSaved = true;
}

float MacGraphicsSystem::gammaExponent(float gamma)
{
    // The limits keep the division away from zero: gamma 0 is raised to 0.5 and gives 2.0, gamma
    // 2.0 gives 0.5, and gamma 4.0 is lowered to 3.0 and gives about 0.33.
    const float limited = gamma < 0.5f ? 0.5f : (gamma > 3.0f ? 3.0f : gamma);
    return 1.0f / limited;
}

void MacGraphicsSystem::setGamma(float gamma)
{
    const float exponent = gammaExponent(gamma);
    // Starts from the saved formula, so that only the three exponents differ from it.
    host::GammaFormula formula = savedGamma_;
    formula.redExponent = exponent;
    formula.greenExponent = exponent;
    formula.blueExponent = exponent;
    host::setDisplayGamma(formula);
    gammaChanged = true;
}

void MacGraphicsSystem::restoreGamma()
{
    // Acts only after a change by setGamma(); clearing the flag makes a second call do nothing.
    if (gammaSaved && gammaChanged) {
        host::restoreDisplayGamma();
        gammaChanged = false;
    }
}

void MacGraphicsSystem::loadCursors()
{
    // The order is that of the cursor types, with type 1 at index 0, as in setPlatformCursor().
    static const char* const kImages[] = {
        "Textures/cursors/normalCursor.tga", "Textures/cursors/attackCursor.tga",  "Textures/cursors/lootCursor.tga",
        "Textures/cursors/useCursor.tga",    "Textures/cursors/grabbedCursor.tga", "Textures/cursors/talkCursor.tga",
        "Textures/cursors/busyCursor.tga",
    };
    cursors_.clear();
    // Sized before the check for the shader system, so that valid indexes still give default
    // handles when no images can be requested.
    cursors_.resize(kCursorCount);
    if (!gShaderSystem)
        return;
    // Kinds 1 to 7; their pixels are read from the TGA itself.
    for (int kind = 1; kind <= 7; ++kind)
        gShaderSystem->requestShader(kImages[kind - 1], cursors_[static_cast<size_t>(kind)].image,
                                     kShaderKindInterfaceTga);
}
