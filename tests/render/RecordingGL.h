// A table of GL entry points that records each call as a line of text
// ("enable BLEND", "blendFunc 0x302 0x303", "color4f 1 1 1 0.5") instead of
// making it, for the tests of what the state cache and the drawing send to GL.
#pragma once

#include <GL/gl.h>

#include <cstdio>
#include <string>
#include <vector>

#include "render/GLEntryPoints.h"

namespace recording {

inline std::vector<std::string>& calls()
{
    static std::vector<std::string> lines;
    return lines;
}

inline std::string hex(unsigned value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", value);
    return text;
}

inline std::string capability(GLenum cap)
{
    switch (cap) {
    case GL_CULL_FACE: return "CULL_FACE";
    case GL_DEPTH_TEST: return "DEPTH_TEST";
    case GL_BLEND: return "BLEND";
    case GL_ALPHA_TEST: return "ALPHA_TEST";
    case GL_STENCIL_TEST: return "STENCIL_TEST";
    default: return hex(cap);
    }
}

inline std::string clientArray(GLenum array)
{
    switch (array) {
    case GL_VERTEX_ARRAY: return "VERTEX";
    case GL_TEXTURE_COORD_ARRAY: return "TEXTURE_COORD";
    case GL_COLOR_ARRAY: return "COLOR";
    default: return hex(array);
    }
}

inline std::string number(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

inline const GLEntryPoints& table()
{
    static const GLEntryPoints entries = {
        [](GLenum cap) { calls().push_back("enable " + capability(cap)); },
        [](GLenum cap) { calls().push_back("disable " + capability(cap)); },
        [](GLenum face) { calls().push_back("cullFace " + hex(face)); },
        [](GLboolean on) { calls().push_back("depthMask " + std::to_string(on)); },
        [](GLboolean r, GLboolean g, GLboolean b, GLboolean a) {
            calls().push_back("colorMask " + std::to_string(r) + " " + std::to_string(g) + " " + std::to_string(b) +
                              " " + std::to_string(a));
        },
        [](GLenum function) { calls().push_back("depthFunc " + hex(function)); },
        [](GLenum s, GLenum d) { calls().push_back("blendFunc " + hex(s) + " " + hex(d)); },
        [](GLenum function, GLclampf reference) {
            calls().push_back("alphaFunc " + hex(function) + " " + number(reference));
        },
        [](GLenum function, GLint reference, GLuint mask) {
            calls().push_back("stencilFunc " + hex(function) + " " + std::to_string(reference) + " " + hex(mask));
        },
        [](GLenum fail, GLenum depthFail, GLenum pass) {
            calls().push_back("stencilOp " + hex(fail) + " " + hex(depthFail) + " " + hex(pass));
        },
        [](GLenum, GLenum name, GLint value) {
            calls().push_back("texParameteri " + hex(name) + " " + hex(static_cast<unsigned>(value)));
        },
        [](GLenum array) { calls().push_back("enableClientState " + clientArray(array)); },
        [](GLenum array) { calls().push_back("disableClientState " + clientArray(array)); },
        [](GLint size, GLenum type, GLsizei stride, const void*) {
            calls().push_back("vertexPointer " + std::to_string(size) + " " + hex(type) + " " + std::to_string(stride));
        },
        [](GLint size, GLenum type, GLsizei stride, const void*) {
            calls().push_back("texCoordPointer " + std::to_string(size) + " " + hex(type) + " " +
                              std::to_string(stride));
        },
        [](GLint size, GLenum type, GLsizei stride, const void*) {
            calls().push_back("colorPointer " + std::to_string(size) + " " + hex(type) + " " + std::to_string(stride));
        },
        [](GLfloat r, GLfloat g, GLfloat b) {
            calls().push_back("color3f " + number(r) + " " + number(g) + " " + number(b));
        },
        [](GLfloat r, GLfloat g, GLfloat b, GLfloat a) {
            calls().push_back("color4f " + number(r) + " " + number(g) + " " + number(b) + " " + number(a));
        },
        [](GLenum mode, GLsizei count, GLenum type, const void*) {
            calls().push_back("drawElements " + hex(mode) + " " + std::to_string(count) + " " + hex(type));
        },
        [](GLenum, GLuint texture) { calls().push_back("bindTexture " + std::to_string(texture)); },
        [](GLenum face, GLenum mode) { calls().push_back("polygonMode " + hex(face) + " " + hex(mode)); },
        [](GLenum mode) { calls().push_back("begin " + hex(mode)); },
        [] { calls().push_back("end"); },
        [](GLfloat x, GLfloat y, GLfloat z) {
            calls().push_back("vertex3f " + number(x) + " " + number(y) + " " + number(z));
        },
        [](GLfloat u, GLfloat v) { calls().push_back("texCoord2f " + number(u) + " " + number(v)); },
        [](GLint factor, GLushort pattern) {
            calls().push_back("lineStipple " + std::to_string(factor) + " " + hex(pattern));
        },
        [](GLfloat w) { calls().push_back("lineWidth " + number(w)); },
        [](GLfloat x, GLfloat y) { calls().push_back("vertex2f " + number(x) + " " + number(y)); },
    };
    return entries;
}

} // namespace recording
