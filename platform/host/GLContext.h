// The OpenGL drawing context: a compatibility context with a chosen pixel
// format, drawn into a window or the captured display, and made current on
// whichever thread holds the renderer's context lock (the main thread or the
// loader). Only one context exists at a time.
#pragma once

#include <atomic>
#include <string>

namespace host {

class Window;

struct PixelFormatRequest {
    bool fullScreen = false;
    bool accelerated = false;
    bool noRecovery = false;
    bool doubleBuffer = true;
    int colorSize = 8;
    int depthSize = 24;
    int stencilSize = 8;
    int sampleBuffers = 0;
    int samples = 0;
};

struct PixelFormat {
    PixelFormatRequest request;
    // What the format really has.
    int samples = 0;
};

// False when the display offers no such format. Answers are remembered, so
// asking again costs nothing.
bool choosePixelFormat(const PixelFormatRequest& request, PixelFormat& out);
// Windows made from now on are drawn with this format.
void usePixelFormat(const PixelFormat& format);
// The most samples a multisampled format may have (GL_MAX_SAMPLES of a probe
// context); 0 when there is no drawing context to ask. Asked once.
int maxSampleCount();

class GLContext {
public:
    // Null when the context cannot be made (videoError tells why).
    static GLContext* create(const PixelFormat& format);
    ~GLContext();
    GLContext(const GLContext&) = delete;
    GLContext& operator=(const GLContext&) = delete;

    // Draws into the window from now on; it must be made with this context's format.
    bool attachWindow(Window* window);
    // Draws into the captured display; false when it is not captured.
    bool attachFullScreen();
    // Draws nowhere: the context keeps its objects.
    void detach();
    Window* drawable() const { return drawable_.load(); }

    // On the calling thread.
    bool makeCurrent();
    static void clearCurrent();

    void swapBuffers();
    bool setSwapInterval(int interval);

    const PixelFormat& format() const { return format_; }

private:
    GLContext() = default;

    PixelFormat format_;
    void* context_ = nullptr;
    // Where the context is current while it draws nowhere.
    Window* helper_ = nullptr;
    // Read by whichever thread makes the context current.
    std::atomic<Window*> drawable_{nullptr};
};

// An entry point of the current context's OpenGL; null when missing.
void* getGLProcAddress(const char* name);
// The GL extension string of the current context.
std::string getGLExtensions();

} // namespace host
