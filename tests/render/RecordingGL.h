// A table of GL entry points that records each call as a line of text
// ("enable BLEND", "blendFunc 0x302 0x303", "color4f 1 1 1 0.5") instead of
// making it, for the tests of what the state cache and the drawing send to GL.
// Only the test's own thread is recorded (see otherThreadCalls).
#pragma once

#include <GL/gl.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "render/GLEntryPoints.h"

namespace recording {

// Builds a GL function table whose entries turn their arguments into a line of text and hand it to
// record(), which appends it to one list shared by the whole program. Code under test calls GL
// through the table as usual; a test then reads calls() and compares the lines in order. The list
// outlives a single test, so a test that wants just its own calls has to start from an emptied
// one. Lines are compared as exact text, so a change in how a number or constant is written breaks
// the expected strings.
inline std::vector<std::string>& calls()
{
    static std::vector<std::string> lines;
    return lines;
}

// The thread that runs the tests: the lines are its alone.
inline const std::thread::id testThread = std::this_thread::get_id();

// Calls from any other thread (the resource loader uploading through a table
// installed under it), counted and left out, so two threads never write the lines.
inline std::atomic<int>& otherThreadCalls()
{
    // Atomic because several threads can count here at once, without a lock.
    static std::atomic<int> count{0};
    return count;
}

inline void record(std::string line)
{
    // The check comes before the list is touched: the vector has no lock, so a push from a second
    // thread would race with the test's own.
    if (std::this_thread::get_id() != testThread) {
        ++otherThreadCalls();
        return;
    }
    calls().push_back(std::move(line));
}

inline std::string hex(unsigned value)
{
    // "0x", eight digits and the terminator take 11 bytes for a 32-bit value, so 16 is enough.
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", value);
    return text;
}

inline std::string capability(GLenum cap)
{
    // Values without a name here still give a usable line: GL_LINE_STIPPLE is written as "0xb24".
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
    // %g keeps six significant digits and drops trailing zeros: 1.0f gives "1", 0.5f gives "0.5".
    // Expected strings must be written the same way.
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

inline const GLEntryPoints& table()
{
    // The entries are matched to the members of GLEntryPoints by position, not by name. Their
    // order must follow that struct: swapping two of the same signature, such as enable and
    // disable, still compiles and records the wrong word. The lambdas capture nothing, which is
    // what lets them convert to plain function pointers.
    static const GLEntryPoints entries = {
        [](GLenum cap) { record("enable " + capability(cap)); },
        [](GLenum cap) { record("disable " + capability(cap)); },
        [](GLenum face) { record("cullFace " + hex(face)); },
        [](GLboolean on) { record("depthMask " + std::to_string(on)); },
        [](GLboolean r, GLboolean g, GLboolean b, GLboolean a) {
            // std::to_string has no overload for GLboolean, an unsigned char, so the value is
            // promoted to int and GL_TRUE reads "1".
            record("colorMask " + std::to_string(r) + " " + std::to_string(g) + " " + std::to_string(b) + " " +
                   std::to_string(a));
        },
        [](GLenum function) { record("depthFunc " + hex(function)); },
        [](GLenum s, GLenum d) { record("blendFunc " + hex(s) + " " + hex(d)); },
        [](GLenum function, GLclampf reference) { record("alphaFunc " + hex(function) + " " + number(reference)); },
        [](GLenum function, GLint reference, GLuint mask) {
            record("stencilFunc " + hex(function) + " " + std::to_string(reference) + " " + hex(mask));
        },
        [](GLenum fail, GLenum depthFail, GLenum pass) {
            record("stencilOp " + hex(fail) + " " + hex(depthFail) + " " + hex(pass));
        },
        [](GLenum, GLenum name, GLint value) {
            // The target is left out of the line. The value is mostly an enum, so it is written in
            // hex: setting GL_TEXTURE_WRAP_S to GL_REPEAT gives "texParameteri 0x2802 0x2901".
            record("texParameteri " + hex(name) + " " + hex(static_cast<unsigned>(value)));
        },
        [](GLenum array) { record("enableClientState " + clientArray(array)); },
        [](GLenum array) { record("disableClientState " + clientArray(array)); },
        [](GLint size, GLenum type, GLsizei stride, const void*) {
            // The address is left out, since it differs from run to run and could not stand in an
            // expected line.
            record("vertexPointer " + std::to_string(size) + " " + hex(type) + " " + std::to_string(stride));
        },
        [](GLint size, GLenum type, GLsizei stride, const void*) {
            record("texCoordPointer " + std::to_string(size) + " " + hex(type) + " " + std::to_string(stride));
        },
        [](GLint size, GLenum type, GLsizei stride, const void*) {
            record("colorPointer " + std::to_string(size) + " " + hex(type) + " " + std::to_string(stride));
        },
        [](GLfloat r, GLfloat g, GLfloat b) { record("color3f " + number(r) + " " + number(g) + " " + number(b)); },
        [](GLfloat r, GLfloat g, GLfloat b, GLfloat a) {
            record("color4f " + number(r) + " " + number(g) + " " + number(b) + " " + number(a));
        },
        [](GLenum mode, GLsizei count, GLenum type, const void*) {
            // Six unsigned int indices drawn as triangles read "drawElements 0x4 6 0x1405"; the
            // index pointer is dropped like the array pointers above.
            record("drawElements " + hex(mode) + " " + std::to_string(count) + " " + hex(type));
        },
        [](GLenum, GLuint texture) { record("bindTexture " + std::to_string(texture)); },
        [](GLenum face, GLenum mode) { record("polygonMode " + hex(face) + " " + hex(mode)); },
        [](GLenum mode) { record("begin " + hex(mode)); },
        [] { record("end"); },
        [](GLfloat x, GLfloat y, GLfloat z) { record("vertex3f " + number(x) + " " + number(y) + " " + number(z)); },
        [](GLfloat u, GLfloat v) { record("texCoord2f " + number(u) + " " + number(v)); },
        [](GLint factor, GLushort pattern) { record("lineStipple " + std::to_string(factor) + " " + hex(pattern)); },
        [](GLfloat w) { record("lineWidth " + number(w)); },
        [](GLfloat x, GLfloat y) { record("vertex2f " + number(x) + " " + number(y)); },
    };
    return entries;
}

} // namespace recording
