#include "platform/host/GLContext.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_opengl.h>

#include <cstring>
#include <map>
#include <tuple>

#include <dlfcn.h>
#include <link.h>
#include <malloc.h>

#include "platform/host/Display.h"
#include "platform/host/VideoState.h"
#include "platform/host/Window.h"

namespace host {

namespace {

using FormatKey = std::tuple<bool, bool, int, int, int, int, int>;

struct ContextState {
    // Probing a format costs a window and a context, so each answer is kept.
    std::map<FormatKey, PixelFormat> found;
    std::map<FormatKey, bool> missing;
    GLContext* context = nullptr;
    int maxSamples = -1;
};

ContextState& contexts()
{
    static ContextState s;
    return s;
}

} // namespace

// SDL unloads the GL libraries with the last GL window, but a thread that made
// a context current (the resource loader) runs their thread destructors when
// it ends, which may come after: keep them loaded for the process. The leak
// checker also runs after the drivers' own exit handlers would have unloaded
// them, and could not name their frames to suppress them.
void keepDriversLoaded()
{
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            if (info->dlpi_name && *info->dlpi_name)
                dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}

namespace {

// The software rasteriser takes some 64 KB of draw state for every change of
// texture in a frame and frees it all once the frame is drawn; a heap that
// gave that memory back to the system at once would fault all of it in again
// for every frame, which costs it more than the drawing.
void keepFreedDrawStateOnSoftwareGL()
{
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    if (renderer && (std::strstr(renderer, "llvmpipe") || std::strstr(renderer, "softpipe")))
        mallopt(M_TRIM_THRESHOLD, 64 << 20);
}

FormatKey keyOf(const PixelFormatRequest& r)
{
    return {r.fullScreen, r.doubleBuffer, r.colorSize, r.depthSize, r.stencilSize, r.sampleBuffers, r.samples};
}

// The context current on this thread, which a probe must give back.
struct CurrentContextGuard {
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    SDL_GLContext context = SDL_GL_GetCurrentContext();
    ~CurrentContextGuard()
    {
        if (context)
            SDL_GL_MakeCurrent(window, context);
        else
            SDL_GL_MakeCurrent(nullptr, nullptr);
    }
};

} // namespace

void usePixelFormat(const PixelFormat& format)
{
    const PixelFormatRequest& r = format.request;
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, r.colorSize);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, r.colorSize);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, r.colorSize);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, r.depthSize);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, r.stencilSize);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, r.doubleBuffer ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, r.sampleBuffers);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, r.samples);
}

bool choosePixelFormat(const PixelFormatRequest& request, PixelFormat& out)
{
    if (!startVideo())
        return false;
    ContextState& s = contexts();
    const FormatKey key = keyOf(request);
    if (s.missing.count(key))
        return false;
    auto it = s.found.find(key);
    if (it != s.found.end()) {
        out = it->second;
        return true;
    }
    PixelFormat format;
    format.request = request;
    usePixelFormat(format);
    SDL_Window* probe = SDL_CreateWindow("", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 16, 16,
                                         SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!probe) {
        s.missing[key] = true;
        return false;
    }
    // The probe is the first GL window: closing it would unload the drivers it loaded.
    keepDriversLoaded();
    bool ok = true;
    if (request.sampleBuffers > 0) {
        // Only a context tells how many samples the format really has.
        CurrentContextGuard guard;
        SDL_GLContext c = SDL_GL_CreateContext(probe);
        keepDriversLoaded();
        if (c) {
            GLint samples = 0;
            glGetIntegerv(GL_SAMPLES, &samples);
            format.samples = samples;
            SDL_GL_MakeCurrent(nullptr, nullptr);
            SDL_GL_DeleteContext(c);
        } else {
            ok = false;
        }
    }
    SDL_DestroyWindow(probe);
    if (!ok) {
        s.missing[key] = true;
        return false;
    }
    s.found[key] = format;
    out = format;
    return true;
}

int maxSampleCount()
{
    ContextState& s = contexts();
    if (s.maxSamples >= 0)
        return s.maxSamples;
    s.maxSamples = 0;
    if (!startVideo())
        return 0;
    usePixelFormat(PixelFormat());
    SDL_Window* probe = SDL_CreateWindow("", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 16, 16,
                                         SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!probe)
        return 0;
    {
        CurrentContextGuard guard;
        SDL_GLContext c = SDL_GL_CreateContext(probe);
        keepDriversLoaded();
        if (c) {
#ifndef GL_MAX_SAMPLES
#define GL_MAX_SAMPLES 0x8D57
#endif
            GLint samples = 0;
            glGetIntegerv(GL_MAX_SAMPLES, &samples);
            s.maxSamples = samples > 0 ? samples : 0;
            SDL_GL_MakeCurrent(nullptr, nullptr);
            SDL_GL_DeleteContext(c);
        }
    }
    SDL_DestroyWindow(probe);
    return s.maxSamples;
}

GLContext* GLContext::create(const PixelFormat& format)
{
    if (!startVideo())
        return nullptr;
    if (contexts().context) {
        SDL_SetError("a drawing context exists already");
        return nullptr;
    }
    usePixelFormat(format);
    WindowDescription description;
    description.width = 16;
    description.height = 16;
    Window* helper = Window::create(description);
    if (!helper)
        return nullptr;
    SDL_GLContext context = SDL_GL_CreateContext(helper->handle());
    keepDriversLoaded();
    if (!context) {
        const std::string why = SDL_GetError();
        delete helper;
        SDL_SetError("%s", why.c_str());
        return nullptr;
    }
    keepFreedDrawStateOnSoftwareGL();
    // Made current by the renderer's context lock only.
    SDL_GL_MakeCurrent(nullptr, nullptr);
    auto* glContext = new GLContext;
    glContext->format_ = format;
    glContext->context_ = context;
    glContext->helper_ = helper;
    contexts().context = glContext;
    return glContext;
}

GLContext::~GLContext()
{
    keepDriversLoaded();
    if (SDL_GL_GetCurrentContext() == context_)
        SDL_GL_MakeCurrent(nullptr, nullptr);
    SDL_GL_DeleteContext(context_);
    contexts().context = nullptr;
    delete helper_;
}

bool GLContext::attachWindow(Window* window)
{
    if (!window)
        return false;
    drawable_ = window;
    if (SDL_GL_GetCurrentContext() == context_)
        return SDL_GL_MakeCurrent(window->handle(), context_) == 0;
    return true;
}

bool GLContext::attachFullScreen()
{
    Window* window = fullScreenWindow();
    return window && attachWindow(window);
}

void GLContext::detach()
{
    drawable_ = nullptr;
    if (SDL_GL_GetCurrentContext() == context_)
        SDL_GL_MakeCurrent(helper_->handle(), context_);
}

bool GLContext::makeCurrent()
{
    Window* drawable = drawable_.load();
    Window* target = drawable ? drawable : helper_;
    return SDL_GL_MakeCurrent(target->handle(), context_) == 0;
}

void GLContext::clearCurrent() { SDL_GL_MakeCurrent(nullptr, nullptr); }

void GLContext::swapBuffers()
{
    if (Window* drawable = drawable_.load())
        SDL_GL_SwapWindow(drawable->handle());
}

bool GLContext::setSwapInterval(int interval) { return SDL_GL_SetSwapInterval(interval) == 0; }

void detachContextFrom(Window* window)
{
    GLContext* context = contexts().context;
    if (context && window && context->drawable() == window)
        context->detach();
}

void* getGLProcAddress(const char* name) { return name ? SDL_GL_GetProcAddress(name) : nullptr; }

std::string getGLExtensions()
{
    const GLubyte* text = glGetString(GL_EXTENSIONS);
    return text ? std::string(reinterpret_cast<const char*>(text)) : std::string();
}

} // namespace host
