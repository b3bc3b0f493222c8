// The flat builders of the vertex batch: quads from four corners or four
// vertices, and the screen triangle and quads of the interface. Each grows
// the batch arrays once by what it adds and writes in place.
#include <algorithm>
#include <cmath>

#include "engine/core/RandomSystem.h"

#include "game/world/Level.h"
#include "render/GraphicsSystem.h"
#include "render/shaders/Shader.h"

namespace {

// Four vertices q0..q3 as two triangles (q0, q2, q1), (q0, q3, q2).
void writeQuadIndices(Array<int>& indices, int firstIndex, int base)
{
    // For base 4 the six indices are 4, 6, 5 and 4, 7, 6, so both triangles share the edge from q0
    // to q2 and wind the same way.
    int* out = indices.data() + firstIndex;
    out[0] = base;
    out[1] = base + 2;
    out[2] = base + 1;
    out[3] = base;
    out[4] = base + 3;
    out[5] = base + 2;
}

} // namespace

// Writes in place, so growBatchByQuad must have made room first and supplied base and firstIndex.
// The corners are stored as b, c, d, a, which gives a the coordinates (0, 0), b (0, 1), c (1, 1)
// and d (1, 0).
void GraphicsSystem::generateQuad(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d,
                                  const Color& color, float alpha, int base, int firstIndex)
{
    VertexBatch& v = batch;
    const size_t i = static_cast<size_t>(base);
    v.positions[i] = b;
    v.positions[i + 1] = c;
    v.positions[i + 2] = d;
    v.positions[i + 3] = a;
    v.texCoords[i] = {0.0f, 1.0f};
    v.texCoords[i + 1] = {1.0f, 1.0f};
    v.texCoords[i + 2] = {1.0f, 0.0f};
    v.texCoords[i + 3] = {0.0f, 0.0f};
    writeQuadIndices(v.indices, firstIndex, base);
    const PackedRGBAColor packed = color.toPackedRGBA(alpha);
    for (size_t k = 0; k < 4; ++k)
        v.codeColors[i + k] = packed;
}

int GraphicsSystem::growBatchByQuad(int& firstIndex)
{
    VertexBatch& v = batch;
    const int base = v.positions.count();
    firstIndex = v.indices.count();
    // Both counts are read before any array grows, since they are the places where the new quad
    // starts. With 8 vertices and 12 indices in the batch, base is 8, firstIndex is 12, and the
    // arrays end at 12 and 18.
    v.indices.resize(v.indices.size() + 6);
    // The geometry before may have left its coordinates or colours out: the
    // new vertices' stand at their own places.
    const size_t grown = static_cast<size_t>(base) + 4;
    v.positions.resize(grown);
    v.texCoords.resize(grown);
    v.codeColors.resize(grown);
    return base;
}

// Unlike the corner version this one makes its own room, so a caller must not grow the batch
// beforehand. Each vertex brings its own coordinates, colour and alpha.
void GraphicsSystem::generateQuad(const Vertex& a, const Vertex& b, const Vertex& c, const Vertex& d)
{
    VertexBatch& v = batch;
    int firstIndex = 0;
    const int base = growBatchByQuad(firstIndex);
    // The same b, c, d, a order as in the corner version, so the shared index pattern fits both.
    const Vertex* order[4] = {&b, &c, &d, &a};
    for (size_t k = 0; k < 4; ++k) {
        const size_t i = static_cast<size_t>(base) + k;
        v.positions[i] = order[k]->position;
        v.texCoords[i] = {order[k]->u, order[k]->v};
        v.codeColors[i] = order[k]->color.toPackedRGBA(order[k]->alpha);
    }
    writeQuadIndices(v.indices, firstIndex, base);
}

void GraphicsSystem::addScreenTriangle(const Vertex& a, const Vertex& b, const Vertex& c)
{
    VertexBatch& v = batch;
    const int base = v.positions.count();
    const Vertex* order[3] = {&a, &b, &c};
    // Brings both arrays to the length of the positions, so that the values pushed below land at
    // the index of their vertex even when earlier geometry left some out.
    v.texCoords.resize(static_cast<size_t>(base));
    v.codeColors.resize(static_cast<size_t>(base));
    for (const Vertex* vertex : order) {
        const Vector2 p = screenToDevice(vertex->position.x, vertex->position.y);
        v.positions.push_back(Vector3(p.x, p.y, 0.0f));
        v.texCoords.push_back({vertex->u, vertex->v});
        v.codeColors.push_back(vertex->color.toPackedRGBA(vertex->alpha));
    }
    v.indices.push_back(base);
    v.indices.push_back(base + 2);
    v.indices.push_back(base + 1);
}

void GraphicsSystem::addScreenQuad(const Vector2& topLeft, const Vector2& bottomRight, const Color& color, float alpha)
{
    int firstIndex = 0;
    const int base = growBatchByQuad(firstIndex);
    const Vector2 p = screenToDevice(topLeft.x, topLeft.y);
    const Vector2 q = screenToDevice(bottomRight.x, bottomRight.y);
    // The corners run bottom left, top left, top right, bottom right, so the texture's v of 1 lies
    // along the top edge of the screen rectangle.
    generateQuad(Vector3(p.x, q.y, 0.0f), Vector3(p.x, p.y, 0.0f), Vector3(q.x, p.y, 0.0f), Vector3(q.x, q.y, 0.0f),
                 color, alpha, base, firstIndex);
}

void GraphicsSystem::addScreenQuadUV(const Vector2& topLeft, const Vector2& bottomRight, const Color& color,
                                     float alpha, float ua, float va, float ub, float vb)
{
    const Vector2 p = screenToDevice(topLeft.x, topLeft.y);
    const Vector2 q = screenToDevice(bottomRight.x, bottomRight.y);
    // va belongs to the bottom edge and vb to the top, ua to the left and ub to the right. With 0,
    // 0, 1, 1 the result matches addScreenQuad.
    generateQuad(
        Vertex(Vector3(p.x, q.y, 0.0f), ua, va, color, alpha), Vertex(Vector3(p.x, p.y, 0.0f), ua, vb, color, alpha),
        Vertex(Vector3(q.x, p.y, 0.0f), ub, vb, color, alpha), Vertex(Vector3(q.x, q.y, 0.0f), ub, va, color, alpha));
}

void GraphicsSystem::addTileQuad(const Vector3& l, const Vector3& h, bool keep, bool useColor, const Color& color,
                                 float quadAlpha)
{
    VertexBatch& v = batch;
    const int base = v.positions.count();
    const int firstIndex = v.indices.count();
    const size_t grown = static_cast<size_t>(base) + 4;
    // growBatchByQuad is not used here because it would also grow the code colours, which a tile
    // supplies only when it has a colour of its own.
    v.indices.resize(v.indices.size() + 6);
    v.positions.resize(grown);
    v.texCoords.resize(grown);
    const size_t i = static_cast<size_t>(base);
    // The two corners at the far y take the upper z and the two at the near y the lower z, so a
    // tile whose bounds differ in height becomes a slope along y.
    v.positions[i] = Vector3(l.x, h.y, h.z);
    v.positions[i + 1] = Vector3(h.x, h.y, h.z);
    v.positions[i + 2] = Vector3(h.x, l.y, l.z);
    v.positions[i + 3] = Vector3(l.x, l.y, l.z);
    v.texCoords[i] = {0.0f, 1.0f};
    v.texCoords[i + 1] = {1.0f, 1.0f};
    v.texCoords[i + 2] = {1.0f, 0.0f};
    v.texCoords[i + 3] = {0.0f, 0.0f};
    if (keep) {
        // Resizing to the full vertex count, not by four, keeps each normal at its vertex's index
        // if earlier geometry added none. The normal points straight up even for a sloping tile.
        v.normals.resize(grown);
        for (size_t k = 0; k < 4; ++k)
            v.normals[i + k] = Vector3(0.0f, 0.0f, 1.0f);
    }
    if (useColor) {
        v.codeColors.resize(grown);
        const PackedRGBAColor packed = color.toPackedRGBA(quadAlpha);
        for (size_t k = 0; k < 4; ++k)
            v.codeColors[i + k] = packed;
    }
    writeQuadIndices(v.indices, firstIndex, base);
}

void GraphicsSystem::addBlendedTileQuad(const Vector3& l, const Vector3& h, const Tile& tile, bool keep)
{
    // The vertex count is taken before addTileQuad appends its four vertices, as the weights below
    // are written from that place on.
    const int base = batch.positions.count();
    addTileQuad(l, h, keep, false, Color(1.0f, 1.0f, 1.0f), 1.0f);
    // A shader with more stages than there are alpha arrays is cut to the arrays; without a shader
    // no weights are written.
    const int stages = batch.shader ? std::min(batch.shader->getNumStages(), VertexBatch::kStageAlphaArrays) : 0;
    const size_t count = static_cast<size_t>(base) + 4;
    for (int k = 0; k < stages; ++k) {
        Array<unsigned char>& alphas = batch.stageAlphas[k];
        // Vertices that had no weight for this stage get 0, so the array covers the whole batch
        // and the new bytes stand at their vertices.
        alphas.resize(count, 0);
        // Corners q0 .. q3, each with one byte per stage of the blended shader.
        for (size_t c = 0; c < 4; ++c) {
            const Array<unsigned char>& weights = tile.cornerWeights[c];
            alphas[static_cast<size_t>(base) + c] = weights.validIndex(k) ? weights[static_cast<size_t>(k)] : 0;
        }
    }
}

void GraphicsSystem::addParticleQuad(const Position3& position, float rotation, float size, const Color& color,
                                     float quadAlpha, float time)
{
    const float h = size * 0.5f;
    const Vector3 p = toRenderSpace(position);
    // The camera's second and third axes turned by the roll, as a roll matrix
    // times the camera's would give them, without building either.
    const float radians = rotation * Math::kDegreesToRadians;
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    const Vector3 cv(cameraRotation.m[1][0], cameraRotation.m[1][1], cameraRotation.m[1][2]);
    const Vector3 cw(cameraRotation.m[2][0], cameraRotation.m[2][1], cameraRotation.m[2][2]);
    // At a roll of 0 the quad lies along the camera's own axes; at 90 degrees v becomes cw and w
    // becomes -cv. Both stay in the view plane, so the particle faces the camera at any roll.
    const Vector3 v = cv * c + cw * s;
    const Vector3 w = cw * c - cv * s;
    int firstIndex = 0;
    const int base = growBatchByQuad(firstIndex);
    generateQuad(p + v * h - w * h, p + v * h + w * h, p - v * h + w * h, p - v * h - w * h, color, quadAlpha, base,
                 firstIndex);
    // There is one shader time for the whole batch, so among particles that share a batch the last
    // one added sets it.
    batch.shaderTime = time;
}

void GraphicsSystem::addBeamStrip(const Position3& start, const Position3& end, int segments, float width,
                                  float jitterMinimum, float jitterMaximum, float startWidth, float endWidth,
                                  const Color& color, float stripAlpha, uint32_t seed)
{
    // Restarting the stream from the beam's seed gives the same jitter each time the same beam is
    // built. The number and order of the draws from stream 3 below are part of that shape.
    RandomSystem::seedStream(3, seed);
    const int n = std::clamp(segments, 1, 256);
    const Vector3 s = toRenderSpace(start);
    const Vector3 e = toRenderSpace(end);
    const Vector3 d = e - s;
    const Vector3 eyeAt = toRenderSpace(eye);
    Vector3 b0;
    Vector3 b1;
    Vector3 a = s;
    for (int i = 0; i < n; ++i) {
        // The last piece ends exactly at the beam's end, without jitter. Inner points are offset
        // from the straight line and not from the previous point, so offsets do not add up. With n
        // = 4 they lie around 1/4, 1/2 and 3/4 of the way.
        Vector3 b = e;
        if (i + 1 < n) {
            b = s + d * (static_cast<float>(i + 1) / static_cast<float>(n));
            if (jitterMaximum > 0.0f) {
                const Vector3 unit = randomUnitVector3(3);
                b = b + unit * RandomSystem::randomRange(jitterMinimum, jitterMaximum, 3);
            }
        }
        // The widths are applied to both sides of the centre line, so a width of 4 makes a strip 8
        // across. With a single segment only the start and end widths count.
        const float wa = i == 0 ? startWidth : width;
        const float wb = i + 1 == n ? endWidth : width;
        // The cross product is perpendicular to the plane through the eye and this piece, which
        // turns the strip's flat side to the eye.
        Vector3 side = Vector3::cross(a - eyeAt, b - eyeAt);
        const float length = side.length();
        // When the eye is in line with the piece the product has no length; a zero side then
        // narrows the strip to a point there instead of dividing by zero.
        side = length > 0.0f ? side * (1.0f / length) : Vector3();
        // Later pieces start on the two end corners of the piece before, so the strip has no gaps
        // where it bends. These must be read before b0 and b1 are overwritten below.
        const Vector3 a0 = i == 0 ? a - side * wa : b0;
        const Vector3 a1 = i == 0 ? a + side * wa : b1;
        b1 = b + side * wb;
        b0 = b - side * wb;
        int firstIndex = 0;
        const int base = growBatchByQuad(firstIndex);
        generateQuad(a0, a1, b1, b0, color, stripAlpha, base, firstIndex);
        a = b;
    }
}

void GraphicsSystem::addSwipeStrip(const LinkedList<Line3d*>& swipe, const Color& color)
{
    const float count = static_cast<float>(swipe.size());
    int i = 0;
    const Line3d* previous = nullptr;
    for (const Line3d* q : swipe) {
        if (previous) {
            const Line3d& p = *previous;
            // u falls from 1 at the first line by 1 / count per line: four lines get 1, 0.75, 0.5
            // and 0.25. An empty list never reaches the division, and a single line draws nothing.
            const float up = 1.0f - static_cast<float>(i) / count;
            const float uq = 1.0f - static_cast<float>(i + 1) / count;
            // The colour is scaled by the line's alpha and the alpha is passed on as well, so a
            // fading line also darkens.
            const Color cp(color.r * p.alpha, color.g * p.alpha, color.b * p.alpha);
            const Color cq(color.r * q->alpha, color.g * q->alpha, color.b * q->alpha);
            generateQuad(Vertex(toRenderSpace(p.end), up, 0.0f, cp, p.alpha),
                         Vertex(toRenderSpace(p.start), up, 1.0f, cp, p.alpha),
                         Vertex(toRenderSpace(q->start), uq, 1.0f, cq, q->alpha),
                         Vertex(toRenderSpace(q->end), uq, 0.0f, cq, q->alpha));
            ++i;
        }
        previous = q;
    }
}
