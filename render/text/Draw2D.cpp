// Flat drawing over the world on the 640 x 480 virtual screen: the 2D state,
// the coordinate mapping, shader-textured images through the batch, a few
// immediate-mode quads, and the triangle overlay of the batch.
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>

#include "engine/resources/ResourceSystem.h"
#include "render/GraphicsSystem.h"
#include "render/shaders/Shader.h"
#include "render/textures/TextureResource.h"

// Replaces both matrices without saving them, so the world's must be loaded again before 3D
// drawing goes on. Afterwards x and y run from -1 to 1, the range that screenToDevice produces.
void GraphicsSystem::begin2D()
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-1.0, 1.0, -1.0, 1.0, 0.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    const GLEntryPoints& gl = getGL();
    gl.disableClientState(GL_VERTEX_ARRAY);
    gl.disableClientState(GL_TEXTURE_COORD_ARRAY);
    // With the depth test off, later drawing covers earlier drawing whatever its depth.
    stateCache.setDepthTest(false, false);
    stateCache.setDepthWrite(false, false);
}

// Sets state alone and leaves the matrices to begin2D.
void GraphicsSystem::set2DRenderState()
{
    stateCache.setDepthTest(false, false);
    stateCache.setDepthWrite(false, false);
    // The current face, functions and references are passed back in, so that just the enable flags
    // change.
    stateCache.setCull(false, stateCache.getCullFace(), false);
    stateCache.setAlphaTest(false, stateCache.getAlphaFunc(), stateCache.getAlphaReference(), false);
    stateCache.setStencil(false, stateCache.getStencilFunc(), stateCache.getStencilReference(), false);
    // A shader may have switched colour writes off, which would make flat drawing invisible.
    stateCache.setColorWrite(true, false);
}

Vector2 GraphicsSystem::screenToDevice(float x, float y)
{
    // The y axis is flipped because screen y grows downwards: (0, 0) becomes (-1, 1), (320, 240)
    // becomes (0, 0) and (640, 480) becomes (1, -1).
    return Vector2((x - 320.0f) / 320.0f, (240.0f - y) / 240.0f);
}

void GraphicsSystem::loadMatrix(GLenum matrixMode, const float matrix[16])
{
    // The matrix mode stays changed afterwards. OpenGL reads the 16 floats column by column.
    glMatrixMode(matrixMode);
    glLoadMatrixf(matrix);
}

void GraphicsSystem::loadCameraMatrix() { loadMatrix(GL_MODELVIEW, modelView); }

void GraphicsSystem::loadIdentity(GLenum matrixMode)
{
    glMatrixMode(matrixMode);
    glLoadIdentity();
}

void GraphicsSystem::setClearColor(float red, float green, float blue, float alpha)
{
    // Stores the colour for later clears; nothing is cleared here.
    glClearColor(red, green, blue, alpha);
}

// OpenGL's clear obeys the depth mask, so depth writes must be on; begin2D and set2DRenderState
// turn them off.
void GraphicsSystem::clearDepth() { glClear(GL_DEPTH_BUFFER_BIT); }

void GraphicsSystem::bindGLTexture(int glTexture)
{
    getGL().bindTexture(GL_TEXTURE_2D, static_cast<GLuint>(glTexture));
}

// Starts an empty batch for the shader. Nothing is drawn here, so geometry still waiting in the
// batch is lost unless it was flushed before.
void GraphicsSystem::bindShader(Shader* shader)
{
    VertexBatch& b = batch;
    b.shader = shader;
    b.modelPosition = Vector3();
    b.modelTransform = false;
    b.indices.clear();
    b.positions.clear();
    b.normals.clear();
    b.texCoords.clear();
    b.modifiedTexCoords.clear();
    b.colors.clear();
    b.savedColors.clear();
    b.codeColors.clear();
    // A null shader has no stages to clear. Alphas of stages beyond the shader's own count are
    // left as they were.
    const int stages = shader ? std::min(shader->getNumStages(), VertexBatch::kStageAlphaArrays) : 0;
    for (int k = 0; k < stages; ++k)
        b.stageAlphas[k].clear();
    b.entity = nullptr;
    b.shaderTime = 0.0f;
}

void GraphicsSystem::drawImage(const ResourceHandle& handle, float x0, float y0, float x1, float y1, const Color& color,
                               float alpha, bool premultiply, bool flushUnlit, bool tiled, bool tiledToFit)
{
    // The options packed for the trace, one bit each: premultiplied and tiled gives 1 + 4 = 5.
    const int flags = (premultiply ? 1 : 0) | (flushUnlit ? 2 : 0) | (tiled ? 4 : 0) | (tiledToFit ? 8 : 0);
    if (!traced(DrawCall::kImage, handle, x0, y0, x1, y1, color, alpha, flags))
        return;
    Shader* shader = getShader(handle);
    if (!shader)
        return;
    bindShader(shader);
    // The colour is scaled here, yet alpha is still passed on in full: 0.8 at alpha 0.5 goes out
    // as 0.4 with alpha 0.5.
    const Color shown = premultiply ? color * alpha : color;
    if (!tiled && !tiledToFit) {
        addScreenQuad(Vector2(x0, y0), Vector2(x1, y1), shown, alpha);
    } else {
        const Vector2 repeats = computeTiling(Vector2(x1 - x0, y1 - y0), handle, tiledToFit);
        // Texture coordinates run from 0 to the number of repeats, so 2.5 repeats show two and a
        // half copies.
        addScreenQuadUV(Vector2(x0, y0), Vector2(x1, y1), shown, alpha, 0.0f, 0.0f, repeats.x, repeats.y);
    }
    flushBatch(nullptr, flushUnlit);
}

void GraphicsSystem::drawImageRects(const ResourceHandle& handle, const Array<ImageRect>& rects, float alpha,
                                    bool premultiply)
{
    bool draw = !rects.empty();
    // The call stands left of the && so that every rectangle is recorded, even after one has
    // answered false.
    for (const ImageRect& r : rects)
        draw = traced(DrawCall::kImage, handle, r.x0, r.y0, r.x1, r.y1, r.color, alpha, premultiply ? 1 : 0) && draw;
    Shader* shader = draw ? getShader(handle) : nullptr;
    if (!shader)
        return;
    // One bind and one flush serve all rectangles, where drawImage would flush for each.
    bindShader(shader);
    for (const ImageRect& r : rects)
        addScreenQuad(Vector2(r.x0, r.y0), Vector2(r.x1, r.y1), premultiply ? r.color * alpha : r.color, alpha);
    flushBatch(nullptr, false);
}

void GraphicsSystem::traceQueued(DrawCall::Operation operation, const ResourceHandle& handle,
                                 const ResourceHandle* shader, const Position3& position, float size,
                                 const Color& color, float alpha, int flags)
{
    if (!trace_)
        return;
    DrawCall call;
    call.operation = operation;
    call.handle = handle.getIndex();
    // A missing or invalid shader is recorded as -1.
    call.shader = shader && shader->isValid() ? shader->getIndex() : -1;
    call.position = position;
    // The record has no field of its own for the size, so x1 carries it.
    call.x1 = size;
    call.color = color;
    call.alpha = alpha;
    call.flags = flags;
    trace_->record(call);
}

bool GraphicsSystem::traced(DrawCall::Operation operation, const ResourceHandle& handle, float x0, float y0, float x1,
                            float y1, const Color& color, float alpha, int flags, const String& text, float lineWidth)
{
    // The result tells the caller whether to draw. With no trace that is always yes; with one, the
    // call is recorded and drawing depends on a display existing, so a trace also works without
    // one.
    if (!trace_)
        return true;
    DrawCall call;
    call.operation = operation;
    call.handle = handle.getIndex();
    call.x0 = x0;
    call.y0 = y0;
    call.x1 = x1;
    call.y1 = y1;
    call.color = color;
    call.alpha = alpha;
    call.flags = flags;
    call.text = text;
    call.lineWidth = lineWidth;
    trace_->record(call);
    return displayCreated_;
}

Vector2 GraphicsSystem::computeTiling(const Vector2& size, const ResourceHandle& shader, bool toFit)
{
    // Written as a negated test so that NaN is refused along with zero and negative sizes.
    if (!(size.x > 0.0f && size.y > 0.0f))
        return Vector2();
    const Vector2 texture = getShaderTextureSize(shader);
    if (!(texture.x > 0.0f && texture.y > 0.0f))
        return Vector2();
    Vector2 repeats(size.x / texture.x, size.y / texture.y);
    if (toFit) {
        // Rounds to whole copies, at least one: 100 over a 64 texture is 1.56 and becomes 2, while
        // 20 over 64 is 0.31 and becomes 1 instead of 0.
        repeats.x = std::max(1.0f, std::floor(repeats.x + 0.5f));
        repeats.y = std::max(1.0f, std::floor(repeats.y + 0.5f));
    }
    return repeats;
}

void GraphicsSystem::drawTextureQuad(int glTexture, float x0, float y0, float x1, float y1, const Color& color,
                                     float alpha, GLenum wrapMode, float uMin, float vMin, float uMax, float vMax,
                                     GLenum sourceBlend, GLenum destinationBlend)
{
    // The corners are not mapped by screenToDevice here; they must already be in the space of the
    // current matrices.
    stateCache.setBlend(true, sourceBlend, destinationBlend, false);
    bindGLTexture(glTexture);
    // Wrapping belongs to the bound texture in OpenGL, so this has to follow the bind.
    stateCache.setTextureWrap(wrapMode, wrapMode);
    const GLEntryPoints& gl = getGL();
    gl.begin(GL_TRIANGLES);
    emitColoredQuad(Vector3(x0, y0, 0.0f), Vector3(x1, y1, 0.0f), color, color, color, color, alpha, uMin, vMin, uMax,
                    vMax);
    gl.end();
}

void GraphicsSystem::emitTexturedQuad(const Vector3& p1, const Vector3& p2, const Vector3& p3, const Vector3& p4,
                                      const Color& color, float alpha, const TexCoords& t1, const TexCoords& t2,
                                      const TexCoords& t3, const TexCoords& t4)
{
    const GLEntryPoints& gl = getGL();
    // The three-component call sets alpha to 1 in OpenGL, so both branches agree. The colour stays
    // current for all six vertices. The caller must have begun GL_TRIANGLES.
    if (alpha != 1.0f)
        gl.color4f(color.r, color.g, color.b, alpha);
    else
        gl.color3f(color.r, color.g, color.b);
    // The corners go round the quad in order, and the two triangles share the diagonal from p2 to
    // p4.
    const Vector3* points[6] = {&p1, &p2, &p4, &p2, &p3, &p4};
    const TexCoords* coords[6] = {&t1, &t2, &t4, &t2, &t3, &t4};
    for (int i = 0; i < 6; ++i) {
        gl.texCoord2f(coords[i]->u, coords[i]->v);
        gl.vertex3f(points[i]->x, points[i]->y, points[i]->z);
    }
}

void GraphicsSystem::emitColoredQuad(const Vector3& a, const Vector3& b, const Color& c1, const Color& c2,
                                     const Color& c3, const Color& c4, float alpha, float uMin, float vMin, float uMax,
                                     float vMax)
{
    struct Corner {
        Vector3 position;
        const Color* color;
        float u;
        float v;
    };
    // a and b are opposite corners: a takes uMin and vMin, b takes uMax and vMax. c1 to c4 go
    // round from (a.x, b.y) through b and (b.x, a.y) to a, and z follows y, so the quad may slope.
    const Corner corners[6] = {
        {Vector3(a.x, b.y, b.z), &c1, uMin, vMax}, {Vector3(b.x, b.y, b.z), &c2, uMax, vMax},
        {Vector3(b.x, a.y, a.z), &c3, uMax, vMin}, {Vector3(a.x, b.y, b.z), &c1, uMin, vMax},
        {Vector3(b.x, a.y, a.z), &c3, uMax, vMin}, {Vector3(a.x, a.y, a.z), &c4, uMin, vMin},
    };
    const GLEntryPoints& gl = getGL();
    // An alpha of 1 or more is sent as plain RGB, which OpenGL treats as alpha 1.
    const bool withAlpha = alpha < 1.0f;
    for (const Corner& corner : corners) {
        if (withAlpha)
            gl.color4f(corner.color->r, corner.color->g, corner.color->b, alpha);
        else
            gl.color3f(corner.color->r, corner.color->g, corner.color->b);
        gl.texCoord2f(corner.u, corner.v);
        gl.vertex3f(corner.position.x, corner.position.y, corner.position.z);
    }
}

TextureResource* GraphicsSystem::getShaderTexture(const ResourceHandle& handle)
{
    const Shader* shader = getShader(handle);
    if (!shader || !gResourceSystem)
        return nullptr;
    // The first stage stands for the whole shader: its texture gives the size and id used below.
    const ResourceHandle& texture = shader->getStageTexture(0);
    return texture.isValid() ? dynamic_cast<TextureResource*>(gResourceSystem->get(texture)) : nullptr;
}

Vector2 GraphicsSystem::getShaderTextureSize(const ResourceHandle& shader)
{
    const TextureResource* texture = getShaderTexture(shader);
    // The zero size for a shader without a texture is what computeTiling tests before dividing.
    return texture ? Vector2(static_cast<float>(texture->getWidth()), static_cast<float>(texture->getHeight()))
                   : Vector2();
}

int GraphicsSystem::getShaderTextureId(const ResourceHandle& shader)
{
    const TextureResource* texture = getShaderTexture(shader);
    // -1 means no texture, so callers must test for it before binding.
    return texture ? texture->glTexture : -1;
}

void GraphicsSystem::drawTriangleOverlay()
{
    const GLEntryPoints& gl = getGL();
    // A white texture leaves the lines in the plain current colour.
    if (const Shader* white = getShader(builtInShaders[kShaderWhite]))
        bindTexture(white->getStageTexture(0));
    else
        bindTexture(ResourceHandle());
    gl.color3f(1.0f, 1.0f, 1.0f);
    // The value 2 shows hidden edges too; other values keep the depth test as it is.
    if (showTris.isValid() && showTris.getInt() == 2)
        stateCache.setDepthTest(false, false);
    gl.polygonMode(GL_FRONT_AND_BACK, GL_LINE);
    // With the colour array off, the white set above applies to every vertex.
    gl.disableClientState(GL_COLOR_ARRAY);
    gl.disableClientState(GL_TEXTURE_COORD_ARRAY);
    gl.enableClientState(GL_VERTEX_ARRAY);
    // Reads the batch in place as tightly packed floats, so this must run before bindShader clears
    // the positions and indices.
    gl.vertexPointer(3, GL_FLOAT, 0, batch.positions.data());
    // The extension may be absent, so both pointers are tested; the lock covers all the positions
    // that the indices use.
    const auto lock = reinterpret_cast<PFNGLLOCKARRAYSEXTPROC>(lockArrays);
    if (lock)
        lock(0, batch.positions.count());
    gl.drawElements(GL_TRIANGLES, batch.indices.count(), GL_UNSIGNED_INT, batch.indices.data());
    if (const auto unlock = reinterpret_cast<PFNGLUNLOCKARRAYSEXTPROC>(unlockArrays))
        unlock();
    // Fill mode has to return, or later polygons would be drawn as outlines. The colour and
    // texture coordinate arrays stay disabled.
    gl.polygonMode(GL_FRONT_AND_BACK, GL_FILL);
}
