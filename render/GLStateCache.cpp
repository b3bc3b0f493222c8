#include "render/GLStateCache.h"

void GLStateCache::setCull(bool enabled, GLenum face, bool force)
{
    if (!force && enabled == cullEnabled_ && (!enabled || face == cullFace_))
        return;
    if (enabled) {
        gl_->enable(GL_CULL_FACE);
        gl_->cullFace(face);
    } else {
        gl_->disable(GL_CULL_FACE);
    }
    cullEnabled_ = enabled;
    cullFace_ = face;
}

void GLStateCache::setDepthTest(bool enabled, bool force)
{
    if (!force && enabled == depthTestEnabled_)
        return;
    if (enabled)
        gl_->enable(GL_DEPTH_TEST);
    else
        gl_->disable(GL_DEPTH_TEST);
    depthTestEnabled_ = enabled;
}

void GLStateCache::setDepthWrite(bool enabled, bool force)
{
    if (!force && enabled == depthWriteEnabled_)
        return;
    gl_->depthMask(enabled ? GL_TRUE : GL_FALSE);
    depthWriteEnabled_ = enabled;
}

void GLStateCache::setColorWrite(bool enabled, bool force)
{
    if (!force && enabled == colorWriteEnabled_)
        return;
    const GLboolean value = enabled ? GL_TRUE : GL_FALSE;
    gl_->colorMask(value, value, value, value);
    colorWriteEnabled_ = enabled;
}

void GLStateCache::setDepthFunc(GLenum function, bool force)
{
    if (!force && function == depthFunc_)
        return;
    gl_->depthFunc(function);
    depthFunc_ = function;
}

void GLStateCache::setBlend(bool enabled, GLenum source, GLenum destination, bool force)
{
    if (!force && enabled == blendEnabled_ &&
        (!enabled || (source == blendSource_ && destination == blendDestination_)))
        return;
    if (enabled) {
        gl_->enable(GL_BLEND);
        gl_->blendFunc(source, destination);
    } else {
        gl_->disable(GL_BLEND);
    }
    blendEnabled_ = enabled;
    blendSource_ = source;
    blendDestination_ = destination;
}

void GLStateCache::setAlphaTest(bool enabled, GLenum function, float reference, bool force)
{
    if (!force && enabled == alphaTestEnabled_ &&
        (!enabled || (function == alphaFunc_ && reference == alphaReference_)))
        return;
    if (enabled) {
        gl_->enable(GL_ALPHA_TEST);
        gl_->alphaFunc(function, reference);
    } else {
        gl_->disable(GL_ALPHA_TEST);
    }
    alphaTestEnabled_ = enabled;
    alphaFunc_ = function;
    alphaReference_ = reference;
}

void GLStateCache::setStencil(bool enabled, GLenum function, int reference, bool force)
{
    if (!force && enabled == stencilEnabled_ &&
        (!enabled || (function == stencilFunc_ && reference == stencilReference_)))
        return;
    if (enabled) {
        gl_->enable(GL_STENCIL_TEST);
        gl_->stencilFunc(function, reference, ~0u);
    } else {
        gl_->disable(GL_STENCIL_TEST);
    }
    stencilEnabled_ = enabled;
    stencilFunc_ = function;
    stencilReference_ = reference;
}

void GLStateCache::setStencilOp(GLenum fail, GLenum depthFail, GLenum pass, bool force)
{
    if (!force &&
        (!stencilEnabled_ || (fail == stencilFail_ && depthFail == stencilDepthFail_ && pass == stencilPass_)))
        return;
    gl_->stencilOp(fail, depthFail, pass);
    stencilFail_ = fail;
    stencilDepthFail_ = depthFail;
    stencilPass_ = pass;
}

void GLStateCache::setTextureWrap(GLenum s, GLenum t)
{
    gl_->texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLint>(s));
    gl_->texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLint>(t));
    wrapS_ = s;
    wrapT_ = t;
}

void GLStateCache::setTextureFilter(GLenum minification, GLenum magnification)
{
    gl_->texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(minification));
    gl_->texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(magnification));
}
