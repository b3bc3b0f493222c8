// The fixed-function state the drawing sets again and again (culling, depth,
// colour writes, blending, alpha test, stencil), as last given to GL: a
// request for the value GL already has is skipped. Force sends it anyway, for
// the start-up pass that brings GL and the cache into agreement and for code
// that changed GL behind the cache's back. Texture wrap and filter belong to
// the bound texture, so those setters always reach GL. Only the holder of the
// context lock calls it.
#pragma once

#include <GL/gl.h>

#include "render/GLEntryPoints.h"

class GLStateCache {
public:
    GLStateCache() = default;

    // The skip tests are inline: most requests repeat the last value.
    void setCull(bool enabled, GLenum face, bool force)
    {
        if (force || enabled != cullEnabled_ || (enabled && face != cullFace_))
            sendCull(enabled, face);
    }
    void setDepthTest(bool enabled, bool force)
    {
        if (force || enabled != depthTestEnabled_)
            sendDepthTest(enabled);
    }
    void setDepthWrite(bool enabled, bool force)
    {
        if (force || enabled != depthWriteEnabled_)
            sendDepthWrite(enabled);
    }
    void setColorWrite(bool enabled, bool force)
    {
        if (force || enabled != colorWriteEnabled_)
            sendColorWrite(enabled);
    }
    void setDepthFunc(GLenum function, bool force)
    {
        if (force || function != depthFunc_)
            sendDepthFunc(function);
    }
    void setBlend(bool enabled, GLenum source, GLenum destination, bool force)
    {
        if (force || enabled != blendEnabled_ ||
            (enabled && (source != blendSource_ || destination != blendDestination_)))
            sendBlend(enabled, source, destination);
    }
    // A reference that is not a number never equals the cached one.
    void setAlphaTest(bool enabled, GLenum function, float reference, bool force)
    {
        if (force || enabled != alphaTestEnabled_ ||
            (enabled && (function != alphaFunc_ || !(reference == alphaReference_))))
            sendAlphaTest(enabled, function, reference);
    }
    void setStencil(bool enabled, GLenum function, int reference, bool force)
    {
        if (force || enabled != stencilEnabled_ ||
            (enabled && (function != stencilFunc_ || reference != stencilReference_)))
            sendStencil(enabled, function, reference);
    }
    // Unless forced, skipped while the cached stencil test is off (the cache
    // keeps its actions) or when all three equal the cached ones.
    void setStencilOp(GLenum fail, GLenum depthFail, GLenum pass, bool force)
    {
        if (force ||
            (stencilEnabled_ && (fail != stencilFail_ || depthFail != stencilDepthFail_ || pass != stencilPass_)))
            sendStencilOp(fail, depthFail, pass);
    }
    void setTextureWrap(GLenum s, GLenum t);
    void setTextureFilter(GLenum minification, GLenum magnification);

    // Null puts the system's GL back.
    void setEntryPoints(const GLEntryPoints* table) { gl_ = table ? table : &GLEntryPoints::system(); }
    const GLEntryPoints& getEntryPoints() const { return *gl_; }

    bool isCullEnabled() const { return cullEnabled_; }
    GLenum getCullFace() const { return cullFace_; }
    bool isDepthTestEnabled() const { return depthTestEnabled_; }
    bool isDepthWriteEnabled() const { return depthWriteEnabled_; }
    GLenum getDepthFunc() const { return depthFunc_; }
    bool isColorWriteEnabled() const { return colorWriteEnabled_; }
    bool isBlendEnabled() const { return blendEnabled_; }
    GLenum getBlendSource() const { return blendSource_; }
    GLenum getBlendDestination() const { return blendDestination_; }
    GLenum getWrapS() const { return wrapS_; }
    GLenum getWrapT() const { return wrapT_; }
    bool isAlphaTestEnabled() const { return alphaTestEnabled_; }
    GLenum getAlphaFunc() const { return alphaFunc_; }
    float getAlphaReference() const { return alphaReference_; }
    bool isStencilEnabled() const { return stencilEnabled_; }
    GLenum getStencilFunc() const { return stencilFunc_; }
    int getStencilReference() const { return stencilReference_; }
    GLenum getStencilFail() const { return stencilFail_; }
    GLenum getStencilDepthFail() const { return stencilDepthFail_; }
    GLenum getStencilPass() const { return stencilPass_; }

private:
    // The GL calls of a request that was not skipped, and the values stored.
    void sendCull(bool enabled, GLenum face);
    void sendDepthTest(bool enabled);
    void sendDepthWrite(bool enabled);
    void sendColorWrite(bool enabled);
    void sendDepthFunc(GLenum function);
    void sendBlend(bool enabled, GLenum source, GLenum destination);
    void sendAlphaTest(bool enabled, GLenum function, float reference);
    void sendStencil(bool enabled, GLenum function, int reference);
    void sendStencilOp(GLenum fail, GLenum depthFail, GLenum pass);

    const GLEntryPoints* gl_ = &GLEntryPoints::system();
    bool cullEnabled_ = false;
    GLenum cullFace_ = 0;
    bool depthTestEnabled_ = false;
    bool depthWriteEnabled_ = false;
    GLenum depthFunc_ = 0;
    bool colorWriteEnabled_ = true;
    bool blendEnabled_ = false;
    GLenum blendSource_ = 0;
    GLenum blendDestination_ = 0;
    GLenum wrapS_ = 0;
    GLenum wrapT_ = 0;
    bool alphaTestEnabled_ = false;
    GLenum alphaFunc_ = 0;
    float alphaReference_ = 0.0f;
    bool stencilEnabled_ = false;
    GLenum stencilFunc_ = GL_ALWAYS;
    int stencilReference_ = 0;
    GLenum stencilFail_ = GL_KEEP;
    GLenum stencilDepthFail_ = GL_KEEP;
    GLenum stencilPass_ = GL_KEEP;
};
