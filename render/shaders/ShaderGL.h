// The GL values of the shader files' words. The definitions keep OpenGL's
// numbers without its header (render/shaders/defs/ShaderDefinition.h); the
// drawing hands them to GL through these, and the build holds each to GL's.
#pragma once

#include <GL/gl.h>

#include "render/shaders/defs/ShaderDefinition.h"

// The casts translate nothing: they are right only because the asserts below hold the numbers
// equal.
inline GLenum toGL(ShaderBlendFactor factor) { return static_cast<GLenum>(factor); }
// kCompareNone is left out of the asserts, being no GL comparison; it must not be handed on as a
// test function.
inline GLenum toGL(ShaderComparison comparison) { return static_cast<GLenum>(comparison); }
inline GLenum toGL(ShaderStencilAction action) { return static_cast<GLenum>(action); }
inline GLenum toGL(ShaderClampMode mode) { return static_cast<GLenum>(mode); }
inline GLenum toGL(ShaderCullFace face) { return static_cast<GLenum>(face); }

// The enumerators are listed by hand, so a value added to one of these enumerations needs its own
// term here, or it goes unchecked.
static_assert(kBlendZero == GL_ZERO && kBlendOne == GL_ONE && kBlendSrcColor == GL_SRC_COLOR &&
              kBlendOneMinusSrcColor == GL_ONE_MINUS_SRC_COLOR && kBlendSrcAlpha == GL_SRC_ALPHA &&
              kBlendOneMinusSrcAlpha == GL_ONE_MINUS_SRC_ALPHA && kBlendDstAlpha == GL_DST_ALPHA &&
              kBlendOneMinusDstAlpha == GL_ONE_MINUS_DST_ALPHA && kBlendDstColor == GL_DST_COLOR &&
              kBlendOneMinusDstColor == GL_ONE_MINUS_DST_COLOR && kBlendSrcAlphaSaturate == GL_SRC_ALPHA_SATURATE);
static_assert(kCompareNever == GL_NEVER && kCompareLess == GL_LESS && kCompareEqual == GL_EQUAL &&
              kCompareLEqual == GL_LEQUAL && kCompareGreater == GL_GREATER && kCompareNotEqual == GL_NOTEQUAL &&
              kCompareGEqual == GL_GEQUAL && kCompareAlways == GL_ALWAYS);
static_assert(kStencilKeep == GL_KEEP && kStencilZero == GL_ZERO && kStencilReplace == GL_REPLACE &&
              kStencilIncr == GL_INCR && kStencilDecr == GL_DECR && kStencilInvert == GL_INVERT);
// Not every gl.h defines GL_CLAMP_TO_EDGE; with one that lacks it this line does not compile.
static_assert(kClampClamp == GL_CLAMP && kClampRepeat == GL_REPEAT && kClampToEdge == GL_CLAMP_TO_EDGE);
static_assert(kCullFront == GL_FRONT && kCullBack == GL_BACK);
