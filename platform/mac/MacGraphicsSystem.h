// The renderer's platform half on the host layer: the display (a window or
// the captured full screen) with its drawing context, switching full screen
// out and back in with the application's activation, the display modes and
// anti-aliasing choices, the swap interval, gamma, cursors and the
// extension checks.
#pragma once

#include "engine/core/Containers.h"
#include "platform/host/Display.h"
#include "platform/host/GLContext.h"
#include "render/GraphicsSystem.h"

class TWindow;

struct MacUICursor {
    ResourceHandle image;
};

class MacGraphicsSystem : public GraphicsSystem {
public:
    static constexpr int kCursorCount = 9;

    MacGraphicsSystem();
    ~MacGraphicsSystem() override;

    int getPlatformValue() override { return 0; }
    bool createDisplay() override;
    void destroyDisplay() override;
    void* getWindowHandle() override { return nullptr; }
    void makeContextCurrent() override;
    void clearContextCurrent() override;
    void onApplicationActivated() override;
    void setPlatformCursor(int type) override;
    bool usesHardwareCursor(int) override { return true; }
    ResourceHandle getCursorTexture(int type) override;
    void onStartupComplete() override {}
    void swapBuffers() override;
    void applySwapInterval() override;
    void enumerateDisplayModes() override;
    void enumerateAntiAliasingFormats() override;
    void saveGamma() override;
    void setGamma(float gamma) override;
    void restoreGamma() override;
    void loadCursors() override;
    void onDestroy() override {}

    // The exponent of the display's transfer formula for a gamma, which is held to 0.5 ... 3.
    static float gammaExponent(float gamma);

    TWindow* getGameWindow() const { return gameWindow_; }
    host::GLContext* getContext() const { return context_; }
    bool isSwitchedOut() const { return switchedOut_; }

private:
    bool createFullScreenDisplay();
    bool createWindowedDisplay();
    bool choosePixelFormat(bool fullScreen, host::PixelFormat& format);
    host::PixelFormatRequest pixelFormatRequest(bool fullScreen, bool multisample);
    void checkExtensions();

    host::GLContext* context_ = nullptr;
    TWindow* gameWindow_ = nullptr;
    bool havePreviousMode_ = false;
    host::DisplayMode previousMode_;
    bool haveChosenMode_ = false;
    host::DisplayMode chosenMode_;
    bool switchedOut_ = false;
    host::GammaFormula savedGamma_;
    Array<MacUICursor> cursors_;
};
