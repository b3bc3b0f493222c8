// Models in the frame's queue: a surface per mesh surface and pass of an
// instance, posed once a frame into the bone caches and skinned into the
// batch in the model's own space; static models keep their skinned geometry.
#include <GL/gl.h>

#include "engine/core/Report.h"
#include "engine/files/FileSystem.h"
#include "game/defs/EntityBase.h"
#include "render/GraphicsSystem.h"
#include "render/RenderSurface.h"
#include "render/model/ModelFiles.h"
#include "render/model/ModelResource.h"
#include "render/model/ModelSupport.h"
#include "render/model/Skin.h"
#include "render/shaders/Shader.h"

namespace {

// Every value of one addModel call.
struct ModelDraw {
    EntityBase* entity;
    ModelResource* model;
    Skin* skin;
    int animation;
    float frame;
    // The reference members point at addModel's own arguments, so a ModelDraw must not outlive the
    // call that fills it.
    const Position3& position;
    const Matrix3x3& rotation;
    Direction direction;
    float scale;
    bool unlit;
    float alpha;
    bool useModelOffset;
    const Position3& lightPosition;
    const ResourceHandle& shaderOverride;
};

String strippedName(const Resource* resource)
{
    // A null resource gives an empty string, so the mismatch report can pass its pointers without
    // checking them.
    return resource ? FileSystem::stripDirectories(resource->getName()) : String();
}

} // namespace

// ---------------------------------------------------------------- the surface's slots

void ModelRenderSurface::start()
{
    if (!gGraphicsSystem)
        return;
    GraphicsSystem& g = *gGraphicsSystem;
    const Vector3 p = g.toRenderSpace(position);
    g.setBatchModelTransform(p, rotation, true);
    float matrix[16];
    // A shadow surface uses the same skinned vertices as the model. Only the matrix differs, built
    // from the light's position as well as the model's.
    if (shadow)
        g.buildShadowProjection(p, rotation, g.toRenderSpace(lightPosition), matrix);
    else
        g.buildObjectMatrix(p, rotation, matrix);
    g.loadMatrix(GL_MODELVIEW, matrix);
}

bool ModelRenderSurface::shouldCull()
{
    // Written as a negated comparison so that an alpha that is not a number is culled too.
    // addModel tests its alpha the same way.
    if (!(alpha > 0.0f))
        return true;
    return gGraphicsSystem && gGraphicsSystem->shouldCullModel(model, position, animation, frame, scale);
}

void ModelRenderSurface::draw(bool keepVertexData)
{
    if (gGraphicsSystem)
        gGraphicsSystem->addSkinnedSurface(entity, model, animation, frame, scale, surfaceIndex, instance,
                                           keepVertexData);
}

void ModelRenderSurface::end()
{
    // Undoes the matrix loaded by start. The default start of the other surface kinds loads none,
    // so without this their batch would be drawn in this model's space.
    if (gGraphicsSystem)
        gGraphicsSystem->loadCameraMatrix();
}

// ---------------------------------------------------------------- queueing

namespace {

// The shader of the mesh surface in the given skin, else in the model's own;
// the skin that supplied it.
ResourceHandle surfaceShader(const ModelResource& model, Skin* given, int surfaceId, Skin*& from)
{
    from = nullptr;
    // The choice is made per surface: a given skin that covers only some surface ids leaves the
    // rest to the model's own skin.
    if (given) {
        ResourceHandle handle = given->getSurfaceShader(surfaceId);
        if (handle.isValid()) {
            from = given;
            return handle;
        }
    }
    if (Skin* own = model.getSkin()) {
        ResourceHandle handle = own->getSurfaceShader(surfaceId);
        if (handle.isValid()) {
            from = own;
            return handle;
        }
    }
    return ResourceHandle();
}

} // namespace

// Only queues: it picks shaders, fills pooled surfaces and reserves an instance number. Posing and
// skinning wait until the queue is drawn and addSkinnedSurface runs, so the model must stay alive
// until then.
void GraphicsSystem::addModel(EntityBase* entity, const ResourceHandle& modelHandle, Skin* skin, int animation,
                              float frame, const Position3& position, const Matrix3x3& rotation, Direction direction,
                              float scale, bool modelUnlit, float modelAlpha, bool useModelOffset, bool shadow,
                              const Position3& lightPosition, const ResourceHandle& shaderOverride,
                              const Array<bool>* surfaceMask)
{
    // Traced before any test, so calls that end up drawing nothing are recorded as well. The last
    // argument packs two flags: 1 for shadow, 2 for unlit, 3 for both.
    traceQueued(DrawCall::kWorldModel, modelHandle, &shaderOverride, position, scale, Color(), modelAlpha,
                (shadow ? 1 : 0) | (modelUnlit ? 2 : 0));
    if (!(modelAlpha > 0.0f))
        return;
    ModelResource* model = resourceOf<ModelResource>(modelHandle);
    // Detail models need r_detailModels to exist and be on; when the variable is missing they are
    // left out.
    if (!model || (model->detailModel && !(r_detailModels.isValid() && r_detailModels.getBool())))
        return;
    if (!model->skeleton.isValid() || !model->mesh.isValid())
        return;
    const MeshResource* mesh = model->getMesh();
    if (!mesh)
        return;
    // The index that the push at the end of this method will fill: with 5 entries in the list,
    // this instance is 5. Nothing in between may add to instanceList.
    const int instance = instanceList.count();
    // The comparison is exact, so an alpha of 0.999 already takes the two translucent passes. A
    // shadow takes the single pass whatever its alpha.
    const bool opaque = modelAlpha == 1.0f || shadow;
    const ModelDraw values{entity,    model, skin,       animation,  frame,          position,      rotation,
                           direction, scale, modelUnlit, modelAlpha, useModelOffset, lightPosition, shaderOverride};
    // One surface of the instance in one pass.
    const auto queue = [&](int i, int pass, bool surfaceShadow) {
        const MeshSurface& part = mesh->getSurfaces()[static_cast<size_t>(i)];
        Skin* from = nullptr;
        // The skin is looked up by the mesh surface's id, while the queued surface keeps the index
        // i, which draw later hands to getSurface. The two need not be equal.
        ResourceHandle handle = surfaceShader(*values.model, values.skin, part.id, from);
        // Tested before the shader is replaced below, so a surface that no skin gives a shader
        // stays undrawn even as a shadow or with an override.
        if (!handle.isValid())
            return;
        // The shadow shader takes precedence over an override.
        if (surfaceShadow)
            handle = builtInShaders[kShaderProjectedShadow];
        else if (values.shaderOverride.isValid())
            handle = values.shaderOverride;
        Shader* shader = getShader(handle);
        if (!shader)
            return;
        // Tests the final shader, after any replacement, but asks the skin that supplied the
        // original one whether this surface is highlighted.
        if (shader->highlightsSurface && !(from && from->isSurfaceHighlighted(part.id)))
            return;
        ModelRenderSurface* s = nullptr;
        // The pool grows only when all its surfaces are in use. A reused one still holds the
        // values of an earlier draw, so every field has to be assigned below; a new field needs
        // its line here too.
        if (modelPoolUsed >= modelPool.count())
            modelPool.push_back(new ModelRenderSurface);
        s = modelPool[static_cast<size_t>(modelPoolUsed++)];
        s->model = values.model;
        s->skin = values.skin ? values.skin : values.model->getSkin();
        s->animation = values.animation;
        s->frame = values.frame;
        s->position = values.position;
        // The offset depends on the direction and moves the model in x and y only; the height
        // stays.
        if (values.useModelOffset) {
            const Vector2 offset = values.model->getOffset(values.direction);
            s->position += Vector3(offset.x, offset.y, 0.0f);
        }
        s->rotation = values.rotation;
        s->direction = values.direction;
        s->scale = values.scale;
        s->surfaceIndex = i;
        s->instance = instance;
        s->shadow = surfaceShadow;
        s->lightPosition = values.lightPosition;
        s->entity = values.entity;
        s->pass = pass;
        s->unlit = values.unlit;
        s->alpha = values.alpha;
        s->shader = shader;
        // For a translucent instance 3 with shader 5, the bits below the sort type are 3 << 17 | 1
        // << 15 | 5 = 425989 in pass 1 and 458757 in pass 2. The pass lies above the shader id, so
        // all pass 1 surfaces of an instance come before its pass 2 surfaces.
        s->setSortKey(shader->sortType, shader->id, instance, values.alpha, pass);
        queueSurface(s);
    };
    for (int i = 0; i < mesh->getNumSurfaces(); ++i) {
        // Surfaces past the end of the mask are drawn: a mask of 2 entries on a mesh of 4 surfaces
        // can hide only the first two.
        if (surfaceMask && i < surfaceMask->count() && !(*surfaceMask)[static_cast<size_t>(i)])
            continue;
        if (opaque) {
            queue(i, 0, shadow);
        } else {
            // Pass 1 lays down depth alone and pass 2 blends over it, so the far side of a
            // translucent model does not show through its near side.
            queue(i, 1, false);
            queue(i, 2, false);
        }
    }
    // -1 means not posed yet. The first surface of the instance to be skinned replaces it with the
    // index of its first bone in boneCaches.
    instanceList.push_back(-1);
}

// ---------------------------------------------------------------- skinning

bool GraphicsSystem::hasCachedModelGeometry(const EntityBase* entity, const ModelResource* model, float scale) const
{
    // Cached positions are unscaled and belong to no entity, hence the exact scale of 1 and the
    // null entity. An empty index list means that nothing has been saved yet.
    return !entity && scale == 1.0f && model && drawModel.isValid() && drawModel.getInt() != 0 &&
           !model->geometryCache.indices.empty();
}

bool GraphicsSystem::canCacheModelGeometry(const EntityBase* entity, const ModelResource* model, float scale) const
{
    if (entity || scale != 1.0f || !model)
        return false;
    const MeshResource* mesh = model->getMesh();
    // The cache holds the geometry of one surface. With two, the second would overwrite the first,
    // and a hit would draw the same piece for both.
    return mesh && mesh->getNumSurfaces() < 2;
}

void GraphicsSystem::addCachedModelGeometry(ModelResource* model, bool keep)
{
    const ModelGeometryCache& cache = model->geometryCache;
    // Kept relative to the first vertex, so they stay right after whatever the batch holds.
    const int base = batch.positions.count();
    // With 40 vertices already in the batch, cached indices 0, 1, 2 become 40, 41, 42.
    for (int index : cache.indices)
        batch.indices.push_back(index + base);
    for (const Vector3& p : cache.positions)
        batch.positions.push_back(p);
    for (const Vector2& t : cache.texCoords)
        batch.texCoords.push_back(TexCoords{t.x, t.y});
    if (keep) {
        // Earlier surfaces may have added positions without normals. Padding to base first keeps
        // each normal at the same index as its position.
        batch.normals.resize(static_cast<size_t>(base));
        for (const Vector3& n : cache.normals)
            batch.normals.push_back(n);
    }
}

// Copies the surface just appended to the batch, so it has to run before anything else is added.
// firstIndex and base are the batch's index and vertex counts from before that surface.
void GraphicsSystem::saveModelGeometryCache(int firstIndex, int base, int indexCount, int vertexCount,
                                            ModelResource* model)
{
    ModelGeometryCache& cache = model->geometryCache;
    cache.indices.resize(static_cast<size_t>(indexCount));
    cache.positions.resize(static_cast<size_t>(vertexCount));
    cache.normals.resize(static_cast<size_t>(vertexCount));
    cache.texCoords.resize(static_cast<size_t>(vertexCount));
    // Subtracting base reverses the shift made when the triangles were appended, and
    // addCachedModelGeometry adds the base of its own batch again.
    for (int i = 0; i < indexCount; ++i)
        cache.indices[static_cast<size_t>(i)] = batch.indices[static_cast<size_t>(firstIndex + i)] - base;
    for (int j = 0; j < vertexCount; ++j) {
        const size_t from = static_cast<size_t>(base + j);
        cache.positions[static_cast<size_t>(j)] = batch.positions[from];
        cache.normals[static_cast<size_t>(j)] = from < batch.normals.size() ? batch.normals[from] : Vector3();
        cache.texCoords[static_cast<size_t>(j)] = Vector2(batch.texCoords[from].u, batch.texCoords[from].v);
    }
}

// Uses the cached geometry when there is some. Otherwise it poses the instance if no earlier
// surface has, skins the one mesh surface into the batch, and saves the result when the model
// qualifies.
void GraphicsSystem::addSkinnedSurface(EntityBase* entity, ModelResource* model, int animation, float frame,
                                       float scale, int surfaceIndex, int instance, bool keep)
{
    if (hasCachedModelGeometry(entity, model, scale)) {
        addCachedModelGeometry(model, keep);
        return;
    }
    const SkeletonResource* skeleton = model && model->skeleton.isValid() ? model->getSkeleton() : nullptr;
    const MeshResource* mesh = model && model->mesh.isValid() ? model->getMesh() : nullptr;
    const Animation* record = model ? model->getAnimation(animation) : nullptr;
    const AnimationResource* frames = record ? record->getAnimationResource() : nullptr;
    // An instance number is valid only for the list it was queued with; the default of -1 and
    // numbers past the end draw nothing.
    if (!skeleton || !mesh || !frames || instance < 0 || instance >= instanceList.count())
        return;
    const int bones = skeleton->getNumBones();
    if (bones != frames->getNumBones()) {
        // Once per model and animation: a model in view would say it every frame.
        const std::string key = std::string(model->getName().c_str()) + "\n" + std::to_string(animation);
        // insert reports true only for a new key, so the set itself limits the message to one. The
        // line break in the key keeps the name and the number apart.
        if (reportedBoneMismatches_.insert(key).second)
            reportError("Number of bones mismatch: model - %s, anim - %s\n", strippedName(skeleton).c_str(),
                        strippedName(frames).c_str());
        return;
    }
    setBatchEntity(entity);

    // A reference into the list, so the assignment below is seen by the instance's other surfaces.
    // A translucent model of 3 surfaces comes here 6 times and is posed once.
    int& first = instanceList[static_cast<size_t>(instance)];
    if (first == -1) {
        // The entity's shown animation blends in during the first frame.
        const AnimationResource* previous = nullptr;
        float previousFrame = 0.0f;
        if (entity && frame < 1.0f) {
            const Animation* shown = model->getAnimation(entity->getShownAnimation());
            previous = shown ? shown->getAnimationResource() : nullptr;
            previousFrame = entity->getBlendTime();
        }
        first = boneCaches.count();
        // With 30 bones in use, a model of 25 gets first = 30 and the array grows to 55. The list
        // keeps an index and not a pointer, because growing may move the array.
        boneCaches.resize(static_cast<size_t>(first + bones));
        poseSkeleton(*skeleton, *frames, frame, previous, previousFrame, boneCaches.data() + first);
    }
    // Taken only after the resize above, which could leave an earlier pointer dangling.
    const BoneCache* pose = boneCaches.data() + first;

    const MeshSurface* part = mesh->getSurface(surfaceIndex);
    // With drawModel at 0 no geometry is added, but the pose is still made, so the skeleton lines
    // below can be shown alone.
    if (part && drawModel.isValid() && drawModel.getInt() != 0) {
        // Both counts must be read before anything is appended: they shift the triangle indices
        // and tell the cache where this surface begins.
        const int base = batch.positions.count();
        const int firstIndex = batch.indices.count();
        for (int t = 0; t < part->numTris; ++t)
            for (int k = 0; k < 3; ++k)
                batch.indices.push_back(part->tris[t].index[k] + base);
        const bool cacheable = canCacheModelGeometry(entity, model, scale);
        // A cacheable surface gets normals even when the caller wants none, since a later draw
        // from the cache may ask for them.
        const bool normals = keep || cacheable;
        batch.positions.resize(static_cast<size_t>(base + part->numVerts));
        batch.texCoords.resize(static_cast<size_t>(base + part->numVerts));
        if (normals)
            batch.normals.resize(static_cast<size_t>(base + part->numVerts));
        const MdmWeight* weights = mesh->getWeights();
        for (int j = 0; j < part->numVerts; ++j) {
            const MdmVertex& v = part->verts[j];
            Vector3 position(0.0f, 0.0f, 0.0f);
            for (int w = 0; w < v.weightCount; ++w) {
                const MdmWeight& weight = weights[v.firstWeight + w];
                // The mesh may name bones the skeleton lacks.
                if (weight.bone >= bones)
                    continue;
                const BoneCache& b = pose[weight.bone];
                // Each weight carries its own position in its bone's space, which is turned and
                // moved by the bone and then added by its share. Shares of 0.75 and 0.25 that land
                // at x = 10 and x = 14 give x = 11.
                position += (b.matrix.transformTransposed(weight.position) + b.position) * weight.weight;
            }
            if (normals) {
                Vector3 normal = v.normal;
                // The normal follows the vertex's first weight alone, not a blend. Without
                // weights, or when the skeleton lacks that bone, the mesh's normal is used
                // unturned.
                if (v.weightCount > 0 && weights[v.firstWeight].bone < bones)
                    normal = pose[weights[v.firstWeight].bone].matrix.transformTransposed(v.normal);
                normal.normalize();
                batch.normals[static_cast<size_t>(base + j)] = normal;
            }
            // Scaled after skinning, about the model's origin. The normals need no change, as a
            // uniform scale keeps their direction.
            batch.positions[static_cast<size_t>(base + j)] = scale != 1.0f ? position * scale : position;
            batch.texCoords[static_cast<size_t>(base + j)] = TexCoords{v.u, v.v};
        }
        if (cacheable)
            saveModelGeometryCache(firstIndex, base, part->numTris * 3, part->numVerts, model);
    }

    if (showSkel.isValid() && showSkel.getInt() != 0) {
        for (int i = 0; i < bones; ++i) {
            const int parent = skeleton->getParent(i);
            // A root bone has parent -1 and gets no line. The joints are scaled like the vertices
            // so that the lines fit the drawn model.
            if (parent != -1)
                drawLine3D(pose[parent].position * scale, pose[i].position * scale, 1.0f, Color(1.0f, 1.0f, 1.0f), -1);
        }
    }
}

// ---------------------------------------------------------------- a model at once

void GraphicsSystem::drawModelNow(const ResourceHandle& handle, Skin* skin, int animation, float frame,
                                  const Position3& position, const Matrix3x3& rotation, Direction direction,
                                  float scale, bool modelUnlit)
{
    const ModelResource* model = resourceOf<ModelResource>(handle);
    if (!model || model->type == kModelType2d)
        return;
    // Uses the frame's own queue for a single model, so it must not be called while other surfaces
    // are queued and waiting to be drawn.
    clearRenderSurfaces();
    // With alpha 1 and no shadow, each surface takes the single opaque pass. The null entity lets
    // a model at scale 1 use its geometry cache.
    addModel(nullptr, handle, skin, animation, frame, position, rotation, direction, scale, modelUnlit, 1.0f, false,
             false, Position3(), ResourceHandle(), nullptr);
    drawRenderSurfaces();
}

void GraphicsSystem::drawUIModel(const ResourceHandle& handle, const Vector2& topLeft, const Vector2& size,
                                 Direction direction, float scale)
{
    // The trace holds the box, the direction and the scale as its text.
    if (trace_ && !traced(DrawCall::kModel, handle, topLeft.x, topLeft.y, topLeft.x + size.x, topLeft.y + size.y,
                          Color(1.0f, 1.0f, 1.0f), 1.0f, direction, String::format("%g", static_cast<double>(scale))))
        return;
    const Position3 origin(-1, Vector3(0.0f, 0.0f, 0.0f));
    setCamera(origin, Position3(-1, viewOffset), 1.0f);
    // A box at (100, 50) of size (80, 60) centres the view on (140, 80). The size has no other
    // effect: the model is not fitted to the box.
    centerViewportOn(topLeft + size * 0.5f);
    glClear(GL_DEPTH_BUFFER_BIT);
    stateCache.setDepthTest(true, false);
    stateCache.setDepthWrite(true, false);
    Matrix3x3 rotation;
    rotation.setFromDirection(direction);
    drawModelNow(handle, nullptr, 0, 0.0f, origin, rotation, direction, scale, true);
    // Puts back the full viewport and the flat drawing state, which the camera and the centring
    // above replaced; later 2D drawing relies on both.
    setViewport(viewport.x, viewport.y, viewport.width, viewport.height, false);
    begin2D();
}
