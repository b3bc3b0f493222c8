/*
 * Sends the state changes that the inline tests in the header let through, and records what was
 * asked for. Each send method makes its GL calls through the current entry-point table, then
 * stores the values, so the next unforced request is compared with them. Texture wrap is stored
 * for its getters only, and the filter is not stored at all.
 */
#include "render/GLStateCache.h"

void GLStateCache::sendCull(bool enabled, GLenum face)
{
    if (enabled) {
        gl_->enable(GL_CULL_FACE);
        gl_->cullFace(face);
    } else {
        gl_->disable(GL_CULL_FACE);
    }
    cullEnabled_ = enabled;
    // Stored even when culling goes off and GL was not given the face. That is harmless: switching
    // culling on again differs from cullEnabled_, so the face is sent then. Blending, alpha test
    // and stencil rely on the same rule.
    cullFace_ = face;
}

void GLStateCache::sendDepthTest(bool enabled)
{
    if (enabled)
        gl_->enable(GL_DEPTH_TEST);
    else
        gl_->disable(GL_DEPTH_TEST);
    depthTestEnabled_ = enabled;
}

void GLStateCache::sendDepthWrite(bool enabled)
{
    gl_->depthMask(enabled ? GL_TRUE : GL_FALSE);
    depthWriteEnabled_ = enabled;
}

void GLStateCache::sendColorWrite(bool enabled)
{
    const GLboolean value = enabled ? GL_TRUE : GL_FALSE;
    gl_->colorMask(value, value, value, value);
    colorWriteEnabled_ = enabled;
}

void GLStateCache::sendDepthFunc(GLenum function)
{
    gl_->depthFunc(function);
    depthFunc_ = function;
}

void GLStateCache::sendBlend(bool enabled, GLenum source, GLenum destination)
{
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

void GLStateCache::sendAlphaTest(bool enabled, GLenum function, float reference)
{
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

void GLStateCache::sendStencil(bool enabled, GLenum function, int reference)
{
    if (enabled) {
        gl_->enable(GL_STENCIL_TEST);
        // The all-ones mask makes every stencil bit count in the comparison.
        gl_->stencilFunc(function, reference, ~0u);
    } else {
        gl_->disable(GL_STENCIL_TEST);
    }
    stencilEnabled_ = enabled;
    stencilFunc_ = function;
    stencilReference_ = reference;
}

void GLStateCache::sendStencilOp(GLenum fail, GLenum depthFail, GLenum pass)
{
    gl_->stencilOp(fail, depthFail, pass);
    stencilFail_ = fail;
    stencilDepthFail_ = depthFail;
    stencilPass_ = pass;
}

void GLStateCache::setTextureWrap(GLenum s, GLenum t)
{
    gl_->texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLint>(s));
    gl_->texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLint>(t));
    // Remembers the last request, whichever texture was bound; it is not a reason to skip the next
    // one.
    wrapS_ = s;
    wrapT_ = t;
}

void GLStateCache::setTextureFilter(GLenum minification, GLenum magnification)
{
    gl_->texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(minification));
    gl_->texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(magnification));
}
