// The GL calls the state cache and the drawing make, as one table of entry
// points. The graphics system hands the system's table to its users; a test
// swaps in a table of its own to record what would have reached GL.
#pragma once

#include <GL/gl.h>

struct GLEntryPoints {
    void (*enable)(GLenum capability);
    void (*disable)(GLenum capability);
    void (*cullFace)(GLenum face);
    void (*depthMask)(GLboolean enabled);
    void (*colorMask)(GLboolean red, GLboolean green, GLboolean blue, GLboolean alpha);
    void (*depthFunc)(GLenum function);
    void (*blendFunc)(GLenum source, GLenum destination);
    void (*alphaFunc)(GLenum function, GLclampf reference);
    void (*stencilFunc)(GLenum function, GLint reference, GLuint mask);
    void (*stencilOp)(GLenum fail, GLenum depthFail, GLenum pass);
    void (*texParameteri)(GLenum target, GLenum name, GLint value);
    // The batch flush and the flat drawing.
    void (*enableClientState)(GLenum array);
    void (*disableClientState)(GLenum array);
    void (*vertexPointer)(GLint size, GLenum type, GLsizei stride, const void* pointer);
    void (*texCoordPointer)(GLint size, GLenum type, GLsizei stride, const void* pointer);
    void (*colorPointer)(GLint size, GLenum type, GLsizei stride, const void* pointer);
    void (*color3f)(GLfloat red, GLfloat green, GLfloat blue);
    void (*color4f)(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha);
    void (*drawElements)(GLenum mode, GLsizei count, GLenum type, const void* indices);
    void (*bindTexture)(GLenum target, GLuint texture);
    void (*polygonMode)(GLenum face, GLenum mode);
    void (*begin)(GLenum mode);
    void (*end)();
    void (*vertex3f)(GLfloat x, GLfloat y, GLfloat z);
    void (*texCoord2f)(GLfloat s, GLfloat t);
    // The debug lines.
    void (*lineStipple)(GLint factor, GLushort pattern);
    void (*lineWidth)(GLfloat width);
    void (*vertex2f)(GLfloat x, GLfloat y);

    // The system's OpenGL.
    static const GLEntryPoints& system();
};
