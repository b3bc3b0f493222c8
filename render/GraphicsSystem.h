// The renderer's singleton: owns the OpenGL context lock, the display
// settings and the frame's pacing, and leaves everything that touches the
// window system to its platform subclass through 20 operations.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/core/Containers.h"
#include "engine/core/FrameLimiter.h"
#include "engine/core/String.h"
#include "engine/resources/Resource.h"
#include "engine/resources/ResourceSystem.h"
#include "engine/uservars/UserVarSystem.h"
#include "render/shaders/defs/ShaderGraphicsSettings.h"

class CriticalSection;

struct DisplayFormat {
    int bitsPerPixel = 0;
    int width = 0;
    int height = 0;
    int refreshRate = 0;
};

struct AntiAliasingPixelFormat {
    int renderer = 0;
    int samples = 0;
};

// The installed one answers the shaders for the graphics settings.
class GraphicsSystem : public ShaderGraphicsSettings {
public:
    GraphicsSystem();
    virtual ~GraphicsSystem();
    GraphicsSystem(const GraphicsSystem&) = delete;
    GraphicsSystem& operator=(const GraphicsSystem&) = delete;

    // Deletes a previous instance and makes this one global.
    static void install(GraphicsSystem* graphics);
    // onDestroy, then deletes the instance.
    static void destroy();

    // ---- the platform's operations
    virtual int getPlatformValue() = 0;
    // Leaves the context lock held (forced) when it succeeds.
    virtual bool createDisplay() = 0;
    virtual void destroyDisplay() = 0;
    virtual void* getWindowHandle() = 0;
    virtual void makeContextCurrent() = 0;
    virtual void clearContextCurrent() = 0;
    virtual void onApplicationActivated() = 0;
    virtual void setPlatformCursor(int type) = 0;
    virtual bool usesHardwareCursor(int type) = 0;
    virtual ResourceHandle getCursorTexture(int type) = 0;
    virtual void onStartupComplete() = 0;
    virtual void swapBuffers() = 0;
    virtual void applySwapInterval() = 0;
    virtual void enumerateDisplayModes() = 0;
    virtual void enumerateAntiAliasingFormats() = 0;
    virtual void saveGamma() = 0;
    virtual void setGamma(float gamma) = 0;
    virtual void restoreGamma() = 0;
    virtual void loadCursors() = 0;
    virtual void onDestroy() = 0;

    // ---- life cycle
    // The context lock, "vidRestart" and the user variables.
    void init();
    // Opens the display and prepares GL; again from restart.
    void setup(int parameter);
    // "vidRestart": the display made anew, textures reloaded into the new context.
    void restart();
    void shutdownDisplay();
    // Run last by restart: what depends on the context rebuilds (the input layer).
    using RestartHook = void (*)();
    void setRestartHook(RestartHook hook) { restartHook_ = hook; }

    // ---- the context lock, recursive per thread
    // The context is made current at the outermost hold, or when forced.
    void acquireContext(bool force);
    // Cleared from the thread at the outermost release.
    void releaseContext();
    bool isContextOwner() const;
    // Gives up every level the calling thread holds and tells how many; none
    // when it holds none. reacquireContext takes them back.
    int releaseContextFully();
    void reacquireContext(int depth);

    // ---- small members
    // Milliseconds to sleep after a frame that lasted elapsedMs (the frame's elapsed time).
    unsigned getFrameSleepTime(uint32_t elapsedMs);
    void setCursor(int type, bool countFrame);
    // The interface's number of frames the busy cursor stays.
    void setMinBusyFrames(int frames) { minBusyFrames_ = frames; }
    int getCursorType() const { return cursorType; }
    void setWindowPosition(int x, int y);
    void getWindowPosition(int& x, int& y) const;
    bool hasExtension(const String& name, bool platform) const;
    void updateShadowMode();
    int getShadowMode() const { return shadowMode; }
    bool useCompressedTextures() const override;
    // r_groundDetail: 0 low, 1 normal, 2 high.
    int getGroundDetail() const;
    // False until the user variables are registered.
    bool isBetterLightingOn() const override;
    float getWidescreenScale() const;
    void clearBuffers();

    // One frame while nothing else draws: the changed display settings, a
    // clear and a swap, then the screenshot when its key was pressed.
    void drawFrame();

    // ---- viewport and screenshots
    struct Viewport {
        float x = 0.0f;
        float y = 0.0f;
        float width = 0.0f;
        float height = 0.0f;
    };
    // glViewport with each value rounded (floor(v + 0.5)); remembered when asked.
    void setViewport(float x, float y, float viewWidth, float viewHeight, bool remember);
    const Viewport& getViewport() const { return viewport; }
    // The key bound to "VirtualTakeScreenshot" went down this frame.
    bool isScreenshotKeyPressed() const;
    // Reads the back buffer of the remembered viewport (in a window 2 pixels
    // narrower and lower) under the context lock and writes the next free
    // "Screenshots/ss" + four digits in the format of r_screenshotType.
    void saveScreenshot();
    // The file part: pixels R, G, B, rows bottom-up. Nothing for a size not
    // above 0; false, with one line reported, when nothing was written.
    bool writeScreenshot(const uint8_t* pixels, int shotWidth, int shotHeight);
    // r_screenshotType 0 "jpg", 1 "png", any other value "tga".
    static const char* screenshotExtension(int type);
    // An uncompressed TGA of R, G, B (3 bytes per pixel) or R, G, B, A pixels,
    // rows as given (the file declares the lower-left origin), replacing the
    // file whole in the folder of directoryKind when it is closed.
    static bool writeTga(const uint8_t* pixels, int imageWidth, int imageHeight, int bytesPerPixel,
                         const String& fileName, int directoryKind);

    bool isFullscreen() const { return fullscreen; }
    int getWidth() const { return width; }
    int getHeight() const { return height; }
    int getFrameNumber() const { return frameNumber; }
    const Array<DisplayFormat>& getDisplayModes() const { return displayModes; }
    // Found on first use: probing makes a window and a context for each sample count.
    const Array<AntiAliasingPixelFormat>& getAntiAliasingFormats();
    bool isMultisampleAvailable();
    bool isMultisampleInUse() const { return multisampleInUse; }
    bool isDisplayStarted() const { return displayStarted != 0; }
    bool isFullscreenSuspended() const { return fullscreenSuspended; }
    int getContextDepth() const { return contextDepth; }

protected:
    using GLFunction = void (*)();

    // Extension entry points, null when missing.
    GLFunction lockArrays = nullptr;
    GLFunction unlockArrays = nullptr;
    GLFunction compressedTexImage2D = nullptr;
    int displayStarted = 0;
    int frameNumber = 0;
    String extensionString;
    String platformExtensionString;
    bool fullscreen = false;
    bool fullscreenSuspended = false;
    int width = 800;
    int height = 600;
    int windowX = 0;
    int windowY = 0;
    int refreshRate = 0;
    Array<DisplayFormat> displayModes;

    UserVarRef r_fullscreen, r_width, r_height, r_freq, r_mode, fps, maxFps, smoothFps, showCollisionGrid,
        showSightCollisionGrid, showSightGrid, monitorSync, r_shadows, showSkel, showTags, showNormals, showTris,
        drawModel, zoomVar, zoomMin, zoomMax, blendedTiles, autoBuildTextures, compressedTextures, filteringQuality,
        r_maxLights, r_textureUsage, r_trisRendered, r_CullModels, r_CullTiles, r_anisotropic, r_anisotropicValue,
        r_groundDetail, r_screenshotType, fullUseSlots, r_antiAliasingSamples, r_betterLighting, r_overheadView,
        r_bloom, r_bloomDarkenPasses, r_bloomBlur, r_bloomBlurDistance, r_bloomIntensity, r_bloomTextureSize,
        r_detailModels, r_topWindow, r_higherResFonts, r_gamma, ui_maxTextEventsSaved, ui_textEventsTime;

    int setupParameter = -1;
    int shadowMode = 0;
    float zoom = 1.0f;
    bool multisampleAvailable = false;
    bool multisampleInUse = false;
    Array<AntiAliasingPixelFormat> antiAliasingFormats;
    bool gammaSaved = false;
    bool gammaChanged = false;
    int busyFrames = 0;
    int cursorType = 0;
    int screenshotKey = -1;
    Viewport viewport;

private:
    // How the resource system's waiting get sees the lock.
    class ResourceLock : public ResourceContextLock {
    public:
        explicit ResourceLock(GraphicsSystem& graphics) : graphics_(graphics) {}
        bool ownsContext() override { return graphics_.isContextOwner(); }
        int releaseContext() override { return graphics_.releaseContextFully(); }
        void acquireContext(int depth) override { graphics_.reacquireContext(depth); }

    private:
        GraphicsSystem& graphics_;
    };

    void registerUserVars();
    void registerOptionLists();
    void findAntiAliasingFormats();
    void setDefaultGLState();
    void applyChangedSettings();
    static void vidRestartCommand(const Array<String>& args);

    FrameLimiter frameLimiter_;
    CriticalSection* contextLock = nullptr;
    std::atomic<int64_t> contextOwner{-1};
    int contextDepth = 0;
    int minBusyFrames_ = 0;
    bool antiAliasingFound_ = false;
    RestartHook restartHook_ = nullptr;
    ResourceLock resourceLock_{*this};
};

extern GraphicsSystem* gGraphicsSystem;
