// Drawing services beside the surface queue: the frame-rate text, debug
// lines (on the 640 x 480 screen and in the world), cubes and the batch's
// normals, and the clock wipe of the cooldown displays.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "engine/core/TimerSystem.h"
#include "render/GraphicsSystem.h"
#include "render/shaders/Shader.h"

// Draws small extras beside the queue: the frame rate, debug lines with the boxes and normals made
// of them, and the clock wipe. drawLines owns the GL state the lines share and runs its caller's
// function between begin and end to get the vertices. The 2D lines and rectangles pass through
// traced first, which decides whether they are drawn as well; the 3D lines do not. The frame
// counter and sample time persist between calls, so the smoothed rate relies on one call per
// frame.
void GraphicsSystem::drawFps()
{
    if (!fps.isValid() || fps.getInt() == 0)
        return;
    ++fpsFrames;
    const Time now = gTimerSystem ? gTimerSystem->getTime() : Time();
    const float smooth = smoothFps.isValid() ? smoothFps.getFloat() : 0.0f;
    if (now > fpsSampleTime + smooth) {
        // The rate is the frames counted divided by the time they really took: 30 frames in 0.5
        // seconds give 60. Count and sample time then restart together.
        const double elapsed = (now - fpsSampleTime).toSeconds();
        if (elapsed > 0.0)
            fpsRate = static_cast<float>(fpsFrames / elapsed);
        fpsSampleTime = now;
        fpsFrames = 0;
    }
    // Rounded to whole milliseconds, so an unsmoothed frame of 16.7 ms counts as 17 and shows 58.8
    // fps. A frame under half a millisecond rounds to 0 and shows no text, as 0 cannot be divided
    // by.
    const long elapsedMs = std::lround(frameSeconds * 1000.0f);
    if (elapsedMs == 0)
        return;
    fpsText.assignFormat("%.1f fps", smooth > 0.0f ? fpsRate : 1000.0f / static_cast<float>(elapsedMs));
    drawText(fontDefault, fpsText, 10, 10, Color(1.0f, 1.0f, 1.0f), false, 1.0f);
}

template <class Emit>
void GraphicsSystem::drawLines(float lineWidth, const Color& color, bool dashed, int pattern, Emit emit)
{
    if (const Shader* white = getShader(builtInShaders[kShaderWhite]))
        bindTexture(white->getStageTexture(0));
    else
        bindTexture(ResourceHandle());
    stateCache.setTextureWrap(GL_REPEAT, GL_REPEAT);
    const GLEntryPoints& gl = getGL();
    gl.polygonMode(GL_FRONT_AND_BACK, GL_LINE);
    if (dashed) {
        gl.enable(GL_LINE_STIPPLE);
        // GL takes 16 bits and stretches each over 4 pixels: the pattern 0x00FF draws 32 pixels
        // and leaves out 32.
        gl.lineStipple(4, static_cast<GLushort>(pattern));
    }
    // The width has to be set before begin; GL rejects the call between begin and end.
    gl.lineWidth(lineWidth);
    gl.begin(GL_LINES);
    gl.color3f(color.r, color.g, color.b);
    emit(gl);
    gl.end();
    if (dashed)
        gl.disable(GL_LINE_STIPPLE);
    // Left at GL_LINE, later triangles would come out as outlines.
    gl.polygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

void GraphicsSystem::drawLine2D(const Vector2& a, const Vector2& b, float lineWidth, const Color& color, int stipple)
{
    if (!traced(DrawCall::kLine, builtInShaders[kShaderWhite], a.x, a.y, b.x, b.y, color, 1.0f, stipple, String(),
                lineWidth))
        return;
    // 65535 has all 16 bits set and means a solid line, so only smaller patterns turn the stipple
    // on.
    drawLines(lineWidth, color, stipple < 65535, stipple, [&](const GLEntryPoints& gl) {
        const Vector2 p = screenToDevice(a.x, a.y);
        const Vector2 q = screenToDevice(b.x, b.y);
        gl.vertex2f(p.x, p.y);
        gl.vertex2f(q.x, q.y);
    });
}

void GraphicsSystem::drawLine3D(const Vector3& a, const Vector3& b, float lineWidth, const Color& color, int stipple)
{
    // Solid is -1 here, unlike in drawLine2D.
    drawLines(lineWidth, color, stipple != -1, stipple, [&](const GLEntryPoints& gl) {
        gl.vertex3f(a.x, a.y, a.z);
        gl.vertex3f(b.x, b.y, b.z);
    });
}

void GraphicsSystem::drawDebugCube(const Position3& centre, float halfSize, const Color& color)
{
    const Vector3 c = toRenderSpace(centre);
    // Bits 0, 1 and 2 of i choose the side in x, y and z: corner 5 is high in x and z and low in
    // y. Going only from a clear bit to a set one draws each of the 12 edges once.
    const auto corner = [&](int i) {
        return Vector3(c.x + (i & 1 ? halfSize : -halfSize), c.y + (i & 2 ? halfSize : -halfSize),
                       c.z + (i & 4 ? halfSize : -halfSize));
    };
    // Corners that differ in one axis bit share an edge.
    for (int i = 0; i < 8; ++i)
        for (int bit = 1; bit < 8; bit <<= 1)
            if (!(i & bit))
                drawLine3D(corner(i), corner(i | bit), 1.0f, color, -1);
}

void GraphicsSystem::drawBatchNormals()
{
    const size_t count = std::min(batch.positions.size(), batch.normals.size());
    for (size_t i = 0; i < count; ++i) {
        // For a unit normal the line starts 0.25 behind the vertex and ends 4.75 in front of it.
        const Vector3 start = batch.positions[i] - batch.normals[i] * 0.25f;
        drawLine3D(start, start + batch.normals[i] * 5.0f, 1.0f, Color(1.0f, 1.0f, 1.0f), -1);
    }
}

void GraphicsSystem::drawRect2D(const Vector2& a, const Vector2& b, float lineWidth, const Color& color, int stipple)
{
    if (!traced(DrawCall::kRect, builtInShaders[kShaderWhite], a.x, a.y, b.x, b.y, color, 1.0f, stipple, String(),
                lineWidth))
        return;
    // The rectangle is one call in the trace, not its four lines.
    DrawTrace* const trace = trace_;
    trace_ = nullptr;
    const Vector2 corners[5] = {a, Vector2(b.x, a.y), b, Vector2(a.x, b.y), a};
    for (int i = 0; i < 4; ++i)
        drawLine2D(corners[i], corners[i + 1], lineWidth, color, stipple);
    // Every path after the trace was lifted must reach this, or later calls go unrecorded.
    trace_ = trace;
}

void GraphicsSystem::drawClockWipe(const ResourceHandle& handle, float x, float y, float w, float h, const Color& color,
                                   float alpha, float fraction)
{
    if (trace_) {
        // DrawCall has no field for the fraction, so it is recorded as text.
        String text;
        text.assignFormat("%g", fraction);
        if (!traced(DrawCall::kClockWipe, handle, x, y, x + w, y + h, color, alpha, 0, text))
            return;
    }
    Shader* shader = getShader(handle);
    if (!shader)
        return;
    bindShader(shader);
    const auto vertex = [&](float px, float py) {
        // Texture coordinates follow the place in the rectangle, so the image stands still while
        // the wipe moves over it. A side of zero length gets 0 instead of a division by zero.
        return Vertex(Vector3(px, py, 0.0f), w != 0.0f ? (px - x) / w : 0.0f, h != 0.0f ? (py - y) / h : 0.0f, color,
                      alpha);
    };
    const Vertex centre = vertex(x + w / 2.0f, y + h / 2.0f);
    // How much of one stretch of the edge is filled: half edges take an eighth of the turn, whole
    // edges a quarter. At fraction 0.5, a4 and a3 are 1, a2 is 0.5, and a1 and a0 are negative and
    // skipped, which leaves the left half drawn.
    const auto amount = [&](float start, float scale) { return std::min(1.0f, (fraction - start) * scale); };
    const float a0 = amount(0.875f, 8.0f);
    const float a1 = amount(0.625f, 4.0f);
    const float a2 = amount(0.375f, 4.0f);
    const float a3 = amount(0.125f, 4.0f);
    const float a4 = amount(0.0f, 8.0f);
    // From 12 o'clock clockwise: the right half of the top edge, the right,
    // bottom and left edges, the left half of the top edge.
    if (a0 > 0.0f)
        addScreenTriangle(centre, vertex(x + w, y), vertex(x + w / 2.0f + (w / 2.0f) * (1.0f - a0), y));
    if (a1 > 0.0f)
        addScreenTriangle(centre, vertex(x + w, y + h), vertex(x + w, y + h * (1.0f - a1)));
    if (a2 > 0.0f)
        addScreenTriangle(centre, vertex(x, y + h), vertex(x + w * a2, y + h));
    if (a3 > 0.0f)
        addScreenTriangle(centre, vertex(x, y), vertex(x, y + h * a3));
    if (a4 > 0.0f)
        addScreenTriangle(centre, vertex(x + w / 2.0f, y), vertex(x + (w / 2.0f) * (1.0f - a4), y));
    flushBatch(nullptr, false);
}
