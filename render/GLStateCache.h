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

    void setCull(bool enabled, GLenum face, bool force);
    void setDepthTest(bool enabled, bool force);
    void setDepthWrite(bool enabled, bool force);
    void setColorWrite(bool enabled, bool force);
    void setDepthFunc(GLenum function, bool force);
    void setBlend(bool enabled, GLenum source, GLenum destination, bool force);
    // A reference that is not a number never equals the cached one.
    void setAlphaTest(bool enabled, GLenum function, float reference, bool force);
    void setStencil(bool enabled, GLenum function, int reference, bool force);
    // Unless forced, skipped while the cached stencil test is off (the cache
    // keeps its actions) or when all three equal the cached ones.
    void setStencilOp(GLenum fail, GLenum depthFail, GLenum pass, bool force);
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
