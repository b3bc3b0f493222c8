// A graphics service without a display, for the base class's own logic (the
// context lock, the limiter, the cursor rule): it counts what it is asked to do.
#pragma once

#include <atomic>

#include "render/GraphicsSystem.h"

class TestGraphicsSystem : public GraphicsSystem {
public:
    int getPlatformValue() override { return 0; }
    bool createDisplay() override
    {
        acquireContext(true);
        return true;
    }
    void destroyDisplay() override {}
    void* getWindowHandle() override { return nullptr; }
    void makeContextCurrent() override { ++madeCurrent; }
    void clearContextCurrent() override { ++cleared; }
    void onApplicationActivated() override {}
    void setPlatformCursor(int type) override { platformCursor = type; }
    bool usesHardwareCursor(int) override { return true; }
    ResourceHandle getCursorTexture(int) override { return ResourceHandle(); }
    void onStartupComplete() override {}
    void swapBuffers() override {}
    void applySwapInterval() override {}
    void enumerateDisplayModes() override { displayModes = modes; }
    void enumerateAntiAliasingFormats() override
    {
        ++antiAliasingProbes;
        antiAliasingFormats = formats;
        multisampleAvailable = !formats.empty();
    }
    void saveGamma() override {}
    void setGamma(float) override {}
    void restoreGamma() override {}
    void loadCursors() override {}
    void onDestroy() override {}

    void setExtensions(const String& extensions, bool compressedUpload)
    {
        extensionString = extensions;
        compressedTexImage2D = compressedUpload ? reinterpret_cast<GLFunction>(&noUpload) : nullptr;
    }
    // The view's side planes and the tiles' radius, as a test sets them.
    Array<Plane>& getPlanes() { return frustumPlanes; }
    void setTileCullRadius(float radius) { tileCullRadius = radius; }
    // The full-screen display given back to the desktop while the application is inactive.
    void setSuspended(bool suspended) { fullscreenSuspended = suspended; }
    void setSize(int w, int h, bool full)
    {
        width = w;
        height = h;
        fullscreen = full;
    }

    void setShadowModeValue(int mode) { shadowMode = mode; }

    std::atomic<int> madeCurrent{0};
    std::atomic<int> cleared{0};
    int platformCursor = -1;
    // What the display would list.
    Array<DisplayFormat> modes;
    Array<AntiAliasingPixelFormat> formats;
    int antiAliasingProbes = 0;

private:
    static void noUpload() {}
};
