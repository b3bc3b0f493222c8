// What the flush prepares per batch and stage before GL sees it: the vertex
// deformations, the stage's texture coordinates, the colours of a model lit
// from its entity's light cube, and the colour mode of a stage in this batch.
#include <algorithm>
#include <cmath>

#include "engine/core/Math.h"
#include "engine/core/TimerSystem.h"
#include "game/defs/EntityBase.h"
#include "render/GraphicsSystem.h"
#include "render/LightingSystem.h"
#include "render/RenderEntity.h"
#include "render/RenderSurface.h"
#include "render/shaders/Shader.h"
#include "render/shaders/defs/ShaderSystem.h"

// Prepares the shared batch on the CPU before it is drawn. deformVertices moves the positions in
// place, applyUVModifiers builds modifiedTexCoords from texCoords, and computeModelLighting fills
// the colours from six directional ones kept on the lit entity for the frame. The colour mode
// query chooses between a stage's stored mode and one worked out for this batch. Normals may be
// fewer than positions, and the steps that use both allow for that.
void GraphicsSystem::setBatchModelTransform(const Vector3& position, const Matrix3x3& rotation, bool useRotation)
{
    batch.modelPosition = position;
    batch.modelRotation = rotation;
    batch.modelTransform = useRotation;
}

void GraphicsSystem::deformVertices()
{
    if (!batch.shader)
        return;
    Array<Vector3>& positions = batch.positions;
    const Array<Vector3>& normals = batch.normals;
    // Only the vertices that kept a normal move along it.
    const size_t withNormals = std::min(positions.size(), normals.size());
    // Deformations run in list order on the same positions, so a later one sees what the earlier
    // ones moved. The normals are not recomputed in between.
    for (const DeformVertsData& deform : batch.shader->deformations) {
        switch (deform.type) {
        case kDeformVertsOffset:
            for (size_t i = 0; i < withNormals; ++i)
                positions[i] += normals[i] * deform.offset;
            break;
        case kDeformVertsWave:
            for (size_t i = 0; i < withNormals; ++i) {
                Vector3& p = positions[i];
                // The y coordinate enters squared: the ripple the sample shaders were tuned with.
                const float w = deform.wave.evaluate((p.x + p.y * p.y + p.z) * deform.spread);
                p += normals[i] * w;
            }
            break;
        case kDeformVertsMinZ:
            // The clamp needs no normal, so it covers all positions and not just those with one.
            for (Vector3& p : positions)
                if (p.z < deform.minZ)
                    p.z = deform.minZ;
            break;
        default: break;
        }
    }
}

void GraphicsSystem::applyUVModifiers(const Array<UVModData>& modifiers)
{
    Array<TexCoords>& out = batch.modifiedTexCoords;
    // Starting from a fresh copy leaves texCoords untouched for the next stage. The modifiers
    // apply in list order, which matters: u = 0 offset by 0.5 and then scaled by 2 gives 1, the
    // other way round 0.5.
    out.assign(batch.texCoords.begin(), batch.texCoords.end());
    const auto fraction = [](float x) { return x - std::trunc(x); };
    for (const UVModData& mod : modifiers) {
        switch (mod.type) {
        case kUVModScroll: {
            // Scroll speeds count texture repeats per minute. At 90 seconds s is 1.5, so scrollU 3
            // gives 4.5, of which only the fraction 0.5 is added; dropping whole repeats keeps the
            // coordinates small.
            const float s = (gTimerSystem ? gTimerSystem->getTime().seconds : 0.0f) / 60.0f;
            const float du = fraction(s * mod.scrollU);
            const float dv = fraction(s * mod.scrollV);
            for (TexCoords& t : out) {
                t.u += du;
                t.v += dv;
            }
            break;
        }
        case kUVModScale:
            for (TexCoords& t : out) {
                t.u *= mod.scale;
                t.v *= mod.scale;
            }
            break;
        case kUVModOffset:
            for (TexCoords& t : out) {
                t.u += mod.offsetU;
                t.v += mod.offsetV;
            }
            break;
        default: break;
        }
    }
}

void GraphicsSystem::computeModelLighting(bool fullBright, bool tint, const Color& tintColor)
{
    // A batch without an entity, or with one that is no RenderEntity, keeps the colours it has.
    auto* current = dynamic_cast<RenderEntity*>(batch.entity);
    if (!current)
        return;
    // A weapon is lit as its bearer: the cube of the entity it hangs on.
    EntityBase* entity = batch.entity;
    RenderEntity* lit = current;
    if (EntityBase* linked = current->getLinkedEntity()) {
        if (auto* linkedRender = dynamic_cast<RenderEntity*>(linked)) {
            entity = linked;
            lit = linkedRender;
        }
    }
    // The cube is fetched once per lit entity and frame; further batches of the same entity, or of
    // a weapon linked to it, reuse it.
    if (lit->lightCubeFrame != frameNumber) {
        if (fullBright || !gLightingSystem) {
            for (Color& c : lit->lightCube)
                c = Color(1.0f, 1.0f, 1.0f);
        } else {
            Vector2 facing = Math::directionToVector2(entity->getDirection());
            facing.normalize();
            gLightingSystem->getSphereColors(entity->getPosition(), facing, lit->lightCube);
        }
        lit->lightCubeFrame = frameNumber;
    }
    // The tint goes into a copy, so the cached cube stays untinted for other batches.
    Color cube[6];
    for (int k = 0; k < 6; ++k)
        cube[k] = tint ? lit->lightCube[k] * tintColor : lit->lightCube[k];

    Array<PackedRGBAColor>& colors = batch.colors;
    const Array<Vector3>& normals = batch.normals;
    colors.resize(std::max(normals.size(), batch.positions.size()));
    bool uniform = true;
    // When the six sides are nearly equal, one colour goes to every vertex and the normals are not
    // read.
    for (int k = 1; k < 6 && uniform; ++k)
        uniform = cube[k].isNear(cube[0], 0.01f);
    if (uniform) {
        std::fill(colors.begin(), colors.end(), cube[0].toPackedRGBA(0.0f));
        return;
    }
    // A vertex without a normal takes no light.
    std::fill(colors.begin() + static_cast<std::ptrdiff_t>(normals.size()), colors.end(), PackedRGBAColor());
    for (size_t i = 0; i < normals.size(); ++i) {
        const Vector3& n = normals[i];
        // Each axis picks the side the normal faces and weighs it by the size of that component. A
        // normal of (0.6, 0.8, 0) takes 0.6 of cube[2] and 0.8 of cube[1].
        const Color c = cube[n.y > 0.0f ? 1 : 0] * std::fabs(n.y) + cube[n.x < 0.0f ? 3 : 2] * std::fabs(n.x) +
                        cube[n.z < 0.0f ? 5 : 4] * std::fabs(n.z);
        colors[i] = c.toPackedRGBA(0.0f);
    }
}

StageColorMode GraphicsSystem::getBatchStageColorMode(const ShaderStage& stage) const
{
    // The stored mode is not used for a surface whose alpha differs from 1; its mode is worked out
    // with the last argument true.
    if (batch.surface && batch.surface->alpha != 1.0f)
        return getStageColorMode(stage.colorGen, stage.alphaGen, true);
    if (stage.colorGen == kColorGenSphere || stage.colorGen == kColorGenSphereAndConstant)
        return getStageColorMode(stage.colorGen, stage.alphaGen, false);
    return stage.colorMode;
}
