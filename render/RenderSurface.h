// One queued piece of 3D drawing: its shader, its 32-bit sort key, whether it
// is lit, its alpha and pass, and what it does around its batch. The frame's
// queue (GraphicsSystem::addTile and the other add operations) takes surfaces
// from per-kind pools, sorts them by key and draws them in batches of one
// shader; the batch flush reads the alpha, pass and unlit flag.
#pragma once

#include <cstdint>

#include "engine/core/Color.h"
#include "engine/core/Containers.h"
#include "engine/core/Math.h"
#include "engine/core/Position.h"
#include "engine/core/Vector.h"

class EntityBase;
class ModelResource;
class Shader;
class Skin;
struct Tile;

class RenderSurface {
public:
    virtual ~RenderSurface() = default;

    // Runs for the first surface of a batch, before its geometry.
    virtual void start() {}
    // A culled surface adds no geometry (it still opens its batch).
    virtual bool shouldCull() { return false; }
    // Appends the surface's geometry to the batch; keep asks for normals too.
    virtual void draw(bool keepVertexData) = 0;
    // Runs after the batch this surface closed was drawn.
    virtual void end() {}

    // With alpha exactly 1: sortType << 29 | shaderId << 12 | order (12 bits).
    // Otherwise (type << 29 | order << 17 | pass << 15 | shaderId), where an
    // Opaque type becomes AdvancedTransparent: a translucent surface draws
    // after the opaque ones, each instance's passes together.
    void setSortKey(int sortType, int shaderId, int order, float surfaceAlpha, int surfacePass);

    Shader* shader = nullptr;
    uint32_t key = 0;
    // The sort type the key was built with.
    int effectiveSortType = 0;
    // The colour generators use white instead of the lights.
    bool unlit = false;
    float alpha = 1.0f;
    // 0 normal, 1 depth only, 2 blended (only models use 1 and 2).
    int pass = 0;
    // The model instance of the frame, -1 for every other surface: the key
    // keeps only 12 bits of it, so batches join only within one instance.
    int instance = -1;
};

// Ascending unsigned keys; equal keys in any order.
inline bool RenderSurfaceSortCompare(const RenderSurface* a, const RenderSurface* b) { return a->key < b->key; }

// A ground quad between two corners, optionally of one colour.
class TileRenderSurface : public RenderSurface {
public:
    void draw(bool keepVertexData) override;

    Vector3 lower;
    Vector3 upper;
    bool useColor = false;
    Color color{1.0f, 1.0f, 1.0f};
    float tileAlpha = 1.0f;
};

// A ground quad whose blended shader's stages fade by the tile's corner weights.
class BlendedTileRenderSurface : public RenderSurface {
public:
    void draw(bool keepVertexData) override;

    Vector3 lower;
    Vector3 upper;
    // The level's; it outlives the frame.
    const Tile* tile = nullptr;
};

// A camera-facing card (a particle, an overhead icon).
class ParticleRenderSurface : public RenderSurface {
public:
    void draw(bool keepVertexData) override;

    Position3 position{-1, Vector3()};
    float rotation = 0.0f;
    float size = 0.0f;
    Color color{1.0f, 1.0f, 1.0f};
    float particleAlpha = 1.0f;
    float time = 0.0f;
};

// A band cut into segments whose joints jitter by the seed.
class BeamRenderSurface : public RenderSurface {
public:
    void draw(bool keepVertexData) override;

    Position3 start{-1, Vector3()};
    Position3 end{-1, Vector3()};
    int segments = 1;
    float width = 1.0f;
    float jitterMinimum = 0.0f;
    float jitterMaximum = 0.0f;
    float startWidth = 1.0f;
    float endWidth = 1.0f;
    Color color{1.0f, 1.0f, 1.0f};
    float beamAlpha = 1.0f;
    uint32_t seed = 0;
};

// A trail through a swipe's segment records (the swipe's list, newest first).
class SwipeRenderSurface : public RenderSurface {
public:
    void draw(bool keepVertexData) override;

    const LinkedList<Line3d*>* swipe = nullptr;
    Color color{1.0f, 1.0f, 1.0f};
};

// One mesh surface of a posed model instance in one pass. Its batch is drawn
// in the model's own space: start loads the object (or shadow) matrix, end
// the camera's again.
class ModelRenderSurface : public RenderSurface {
public:
    ModelRenderSurface()
    {
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                rotation.m[r][c] = r == c ? 1.0f : 0.0f;
    }
    void start() override;
    // Alpha not above 0, or the model outside the view.
    bool shouldCull() override;
    void draw(bool keepVertexData) override;
    void end() override;

    ModelResource* model = nullptr;
    Skin* skin = nullptr;
    int animation = 0;
    float frame = 0.0f;
    Position3 position;
    Matrix3x3 rotation;
    Direction direction = 0;
    float scale = 1.0f;
    int surfaceIndex = 0;
    bool shadow = false;
    Position3 lightPosition;
    EntityBase* entity = nullptr;
};
