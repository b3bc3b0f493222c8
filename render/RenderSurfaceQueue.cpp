// The frame's queue of render surfaces: surfaces taken from per-kind pools
// that only grow, each with its shader and 32-bit key, one sort of the draw
// list, and batches of consecutive surfaces of equal key and shader drawn
// through one flush each.
#include <utility>

#include "game/world/Level.h"
#include "render/GraphicsSystem.h"
#include "render/RenderSurface.h"
#include "render/shaders/Shader.h"

namespace {

// The surface at the used count, made when the pool has none there yet.
template <class Surface>
Surface* takeFrom(Array<Surface*>& pool, int& used)
{
    // A reused surface still holds what an earlier frame wrote, so the add methods rewrite every
    // field that draw reads. With three surfaces made and used at 3, a fourth is made; with used
    // at 1, the second is handed out again.
    if (used >= pool.count())
        pool.push_back(new Surface);
    return pool[static_cast<size_t>(used++)];
}

} // namespace

// The sort type leads both layouts, in the top three bits. At full alpha the shader id comes next
// and the order last, so surfaces of one shader end up side by side. Below it the order outranks
// pass and shader, because blending depends on the drawing order. With type 2, id 5 and order 3
// the key is 0x40005003 at alpha 1, and 0x40068005 at alpha 0.5 in pass 1.
void RenderSurface::setSortKey(int sortType, int shaderId, int order, float surfaceAlpha, int surfacePass)
{
    // Ids 32,768 apart give the same bits here, which is why drawRenderSurfaces compares the
    // shader pointers as well as the keys.
    const uint32_t id = static_cast<uint32_t>(shaderId) & 0x7FFFu;
    const uint32_t ordinal = static_cast<uint32_t>(order) & 0xFFFu;
    if (surfaceAlpha == 1.0f) {
        key = (static_cast<uint32_t>(sortType) & 7u) << 29 | id << 12 | ordinal;
        effectiveSortType = sortType;
        return;
    }
    // An opaque shader drawn with partial alpha has to blend, so it moves to the advanced
    // transparent type; the other types keep their place.
    const int type = sortType == kSortOpaque ? kSortAdvancedTransparent : sortType;
    key =
        (static_cast<uint32_t>(type) & 7u) << 29 | ordinal << 17 | (static_cast<uint32_t>(surfacePass) & 3u) << 15 | id;
    effectiveSortType = type;
}

// Drawing a surface appends its geometry to the current batch; the flush in drawRenderSurfaces
// comes later.
void TileRenderSurface::draw(bool keepVertexData)
{
    if (gGraphicsSystem)
        gGraphicsSystem->addTileQuad(lower, upper, keepVertexData, useColor, color, tileAlpha);
}

void BlendedTileRenderSurface::draw(bool keepVertexData)
{
    if (gGraphicsSystem && tile)
        gGraphicsSystem->addBlendedTileQuad(lower, upper, *tile, keepVertexData);
}

void ParticleRenderSurface::draw(bool)
{
    if (gGraphicsSystem)
        gGraphicsSystem->addParticleQuad(position, rotation, size, color, particleAlpha, time);
}

void BeamRenderSurface::draw(bool)
{
    if (gGraphicsSystem)
        gGraphicsSystem->addBeamStrip(start, end, segments, width, jitterMinimum, jitterMaximum, startWidth, endWidth,
                                      color, beamAlpha, seed);
}

void SwipeRenderSurface::draw(bool)
{
    if (gGraphicsSystem && swipe)
        gGraphicsSystem->addSwipeStrip(*swipe, color);
}

void GraphicsSystem::clearRenderSurfaces()
{
    // The surfaces stay allocated and are handed out again from the first. Pointers in the draw
    // list would then refer to reused surfaces, so the lists are emptied together with the counts.
    tilePoolUsed = 0;
    blendedTilePoolUsed = 0;
    particlePoolUsed = 0;
    beamPoolUsed = 0;
    swipePoolUsed = 0;
    modelPoolUsed = 0;
    drawList.clear();
    instanceList.clear();
    boneCaches.clear();
    drawKeys.clear();
}

void GraphicsSystem::queueWhole(RenderSurface* surface, Shader* shader, bool surfaceUnlit)
{
    surface->unlit = surfaceUnlit;
    surface->alpha = 1.0f;
    surface->pass = 0;
    surface->shader = shader;
    // The order of -1 is masked to 4,095 for all surfaces queued here, so those of one shader get
    // equal keys and can share a batch. The key must be set before queueSurface, which copies it.
    surface->setSortKey(shader->sortType, shader->id, -1, 1.0f, 0);
    queueSurface(surface);
}

void GraphicsSystem::queueSurface(RenderSurface* surface)
{
    // Both lists grow together: entry i of one belongs to entry i of the other until the sort. A
    // key changed after this point does not move its surface.
    drawList.push_back(surface);
    drawKeys.push_back(surface->key);
}

void GraphicsSystem::addTile(const Vector3& lower, const Vector3& upper, const ResourceHandle& shaderHandle,
                             bool tileUnlit, bool useColor, const Color& color, float tileAlpha)
{
    Shader* shader = getShader(shaderHandle);
    // Without a shader the method leaves before taking a surface, so the pool count stays equal to
    // the surfaces queued from it.
    if (!shader)
        return;
    TileRenderSurface* s = takeFrom(tilePool, tilePoolUsed);
    s->lower = lower;
    s->upper = upper;
    s->useColor = useColor;
    s->color = color;
    s->tileAlpha = tileAlpha;
    queueWhole(s, shader, tileUnlit);
}

void GraphicsSystem::addBlendedTile(const Vector3& lower, const Vector3& upper, const Tile* tile, bool tileUnlit)
{
    if (!tile || shouldCullTile(lower, upper))
        return;
    Shader* shader = getShader(tile->shader);
    if (!shader)
        return;
    BlendedTileRenderSurface* s = takeFrom(blendedTilePool, blendedTilePoolUsed);
    s->lower = lower;
    s->upper = upper;
    s->tile = tile;
    queueWhole(s, shader, tileUnlit);
}

void GraphicsSystem::addParticle(const Position3& position, float rotation, float size, const Color& color,
                                 float particleAlpha, const ResourceHandle& shaderHandle, float time)
{
    // The trace comes before the shader lookup, so a particle whose shader is not found is still
    // recorded.
    traceQueued(DrawCall::kParticle, shaderHandle, nullptr, position, size, color, particleAlpha, 0);
    addParticle(position, rotation, size, color, particleAlpha, getShader(shaderHandle), time);
}

void GraphicsSystem::addParticle(const Position3& position, float rotation, float size, const Color& color,
                                 float particleAlpha, Shader* shader, float time)
{
    if (!shader)
        return;
    ParticleRenderSurface* s = takeFrom(particlePool, particlePoolUsed);
    s->position = position;
    s->rotation = rotation;
    s->size = size;
    s->color = color;
    s->particleAlpha = particleAlpha;
    s->time = time;
    queueWhole(s, shader, false);
}

void GraphicsSystem::addBeam(const Position3& start, const Position3& end, int segments, float width,
                             float jitterMinimum, float jitterMaximum, float startWidth, float endWidth,
                             const ResourceHandle& shaderHandle, const Color& color, float beamAlpha, uint32_t seed)
{
    Shader* shader = getShader(shaderHandle);
    if (!shader)
        return;
    BeamRenderSurface* s = takeFrom(beamPool, beamPoolUsed);
    s->start = start;
    s->end = end;
    s->segments = segments;
    s->width = width;
    s->jitterMinimum = jitterMinimum;
    s->jitterMaximum = jitterMaximum;
    s->startWidth = startWidth;
    s->endWidth = endWidth;
    s->color = color;
    s->beamAlpha = beamAlpha;
    s->seed = seed;
    queueWhole(s, shader, false);
}

void GraphicsSystem::addSwipe(const ResourceHandle& shaderHandle, const LinkedList<Line3d*>& swipe, const Color& color)
{
    Shader* shader = getShader(shaderHandle);
    if (!shader)
        return;
    SwipeRenderSurface* s = takeFrom(swipePool, swipePoolUsed);
    // The address of the caller's list is kept, not its lines: the list must live until
    // drawRenderSurfaces has run, and changes made before then are drawn.
    s->swipe = &swipe;
    s->color = color;
    queueWhole(s, shader, false);
}

void GraphicsSystem::sortRenderSurfaces()
{
    // By key in four passes of a byte each, from the lowest; a byte that every
    // key shares (the sort type, mostly) costs one count. The keys travel
    // beside their surfaces, so no pass reads a surface.
    const size_t n = drawList.size();
    // The first half holds the entries to read and the second half receives them; the halves
    // change roles after each pass that moves entries.
    sortScratch.resize(n * 2);
    SortEntry* from = sortScratch.data();
    SortEntry* to = from + n;
    for (size_t i = 0; i < n; ++i)
        from[i] = {drawKeys[i], drawList[i]};
    for (int shift = 0; shift < 32; shift += 8) {
        size_t counts[256] = {};
        for (size_t i = 0; i < n; ++i)
            ++counts[(from[i].key >> shift) & 0xFFu];
        // The test for n == 0 must come first, since from[0] does not exist in an empty list. A
        // skipped pass does not swap, so from stays the current half.
        if (n == 0 || counts[(from[0].key >> shift) & 0xFFu] == n)
            continue;
        size_t start = 0;
        // Each count becomes the first output place of its byte value: counts 2, 0, 3 turn into 0,
        // 2, 2.
        for (size_t& count : counts) {
            const size_t c = count;
            count = start;
            start += c;
        }
        // Reading in ascending order keeps entries of equal bytes in their former order. The later
        // passes rely on this, and surfaces of equal key stay in the order they were queued.
        for (size_t i = 0; i < n; ++i)
            to[counts[(from[i].key >> shift) & 0xFFu]++] = from[i];
        std::swap(from, to);
    }
    for (size_t i = 0; i < n; ++i)
        drawList[i] = from[i].surface;
}

void GraphicsSystem::drawRenderSurfaces()
{
    sortRenderSurfaces();
    const bool normals = showNormals.isValid() && showNormals.getInt() != 0;
    RenderSurface* previous = nullptr;
    for (RenderSurface* s : drawList) {
        // One batch has one model matrix: instance 4,096 shares instance 0's key.
        const bool joined = previous && previous->key == s->key && previous->shader == s->shader && previous->shader &&
                            previous->instance == s->instance && previous->shader->isBatchable();
        // The old batch is flushed before bindShader starts the next one, while its geometry and
        // state still stand.
        if (previous && !joined)
            flushBatch(previous, false);
        if (!previous || !joined) {
            bindShader(s->shader);
            s->start();
        }
        const bool keep = (batch.shader && batch.shader->needsVertexProcessing()) || normals;
        // A culled surface adds no geometry but still becomes the previous one, so it can open a
        // batch that later surfaces join.
        if (!s->shouldCull())
            s->draw(keep);
        previous = s;
    }
    // A batch is otherwise flushed by its successor, so the last one needs its own flush; an empty
    // list needs none.
    if (previous)
        flushBatch(previous, false);
}
