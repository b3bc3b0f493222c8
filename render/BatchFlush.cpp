// The batch flush: the bound shader's GL state, then every stage's
// coordinates, colours, alphas, texture and filters, and one indexed draw of
// the whole batch per stage. Every GL call goes through the state cache's
// table of entry points.
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Position.h"
#include "game/defs/EntityBase.h"
#include "render/GraphicsSystem.h"
#include "render/LightingSystem.h"
#include "render/RenderEntity.h"
#include "render/RenderSurface.h"
#include "render/shaders/Shader.h"
#include "render/shaders/ShaderGL.h"

namespace {

const Color kWhite(1.0f, 1.0f, 1.0f);

// Replaces the top byte and keeps the lower three: 0x00112233 with alpha 128 becomes 0x80112233.
// The alpha must already be within 0 to 255.
void setAlphaByte(PackedRGBAColor& color, uint32_t alpha) { color.value = (color.value & 0x00FFFFFFu) | (alpha << 24); }

// floor(255 a + 0.5) within 0..255; a value that is not a number gives 0.
uint32_t alphaByte(float alpha)
{
    // An alpha of 0.5 gives floor(128.0), so 128. The upper limit is applied before the cast,
    // because converting an out-of-range float to an integer is undefined.
    const float scaled = std::floor(255.0f * alpha + 0.5f);
    if (!(scaled > 0.0f))
        return 0;
    return scaled >= 255.0f ? 255u : static_cast<uint32_t>(scaled);
}

} // namespace

// Leaves the stage's colour in one of two places: batch.colors for a colour per vertex, or
// batch.constantColor for a single one. Vertex colours written here carry alpha 0, so
// generateStageAlphas has to run afterwards; the other order would wipe its alphas.
void GraphicsSystem::generateStageColors(StageColorMode mode, ColorGen colorGen, const ColorGenData& data,
                                         const RenderSurface* surface, bool unlitFlag, bool saveColors)
{
    VertexBatch& b = batch;
    const bool unlit = (surface && surface->unlit) || unlitFlag;
    const size_t n = b.positions.size();
    // The lights of the local player's level, asked once for the stage and only when a light is wanted.
    int level = -1;
    bool levelAsked = false;
    // Light is looked up by x and y on the player's level, so height plays no part. Without a
    // lighting system the result is white.
    const auto lightAt = [&](const Vector3& p) {
        if (!gLightingSystem)
            return kWhite;
        if (!levelAsked) {
            level = getClient().getPlayerPosition().level;
            levelAsked = true;
        }
        return gLightingSystem->getLightAt(Position(level, Vector2(p.x, p.y)));
    };
    const auto originLight = [&] { return unlit ? kWhite : lightAt(b.modelPosition); };
    bool constant = false;
    // Besides storing the colour, this marks it for the fill at the end of the function, which
    // vertex modes need.
    const auto setConstant = [&](const Color& c) {
        b.constantColor = c;
        constant = true;
    };

    switch (colorGen) {
    case kColorGenIdentity: setConstant(kWhite); break;
    case kColorGenVertex:
    case kColorGenVertexAndConstant: {
        b.colors.resize(n);
        if (saveColors)
            b.savedColors.resize(n);
        const bool withConstant = colorGen == kColorGenVertexAndConstant;
        for (size_t i = 0; i < n; ++i) {
            Color c = kWhite;
            if (!unlit) {
                const Vector3& p = b.positions[i];
                // The light is wanted at the vertex's place in the world, so the model's rotation
                // is applied when there is one, and then its position.
                c = lightAt((b.modelTransform ? b.modelRotation.transformTransposed(p) : p) + b.modelPosition);
            }
            // Saved before the stage's constant is multiplied in, so a later stage reading the
            // saved colours gets the bare light and can apply a constant of its own.
            if (saveColors)
                b.savedColors[i] = c;
            if (withConstant)
                c *= data.constant;
            b.colors[i] = c.toPackedRGBA(0.0f);
        }
        break;
    }
    case kColorGenConstant: setConstant(data.constant); break;
    case kColorGenOrigin: setConstant(originLight()); break;
    case kColorGenOriginAndConstant: setConstant(originLight() * data.constant); break;
    case kColorGenWave: setConstant(kWhite * data.wave.evaluate(0.0f)); break;
    case kColorGenCodeGenerated: {
        // Geometry without code colours (a skinned model, as a projected shadow) shows white: left as
        // they were, its vertices read 0 and drew nothing.
        b.colors.resize(n);
        // With 10 vertices and 6 code colours, the first 6 are copied and the last 4 become white.
        const size_t given = std::min(n, b.codeColors.size());
        std::copy(b.codeColors.begin(), b.codeColors.begin() + static_cast<std::ptrdiff_t>(given), b.colors.begin());
        std::fill(b.colors.begin() + static_cast<std::ptrdiff_t>(given), b.colors.end(), kWhite.toPackedRGBA(0.0f));
        break;
    }
    // Neither the vertex colours nor the constant colour is touched, so what the previous stage
    // left is used again.
    case kColorGenSameAsPreviousStage: break;
    case kColorGenEntityLight: {
        if (unlit || !b.entity) {
            setConstant(kWhite);
            break;
        }
        // The falloff is asked for because getLight returns both; the stage uses the colour alone.
        Color light;
        float falloff = 0.0f;
        b.entity->getLight(light, falloff);
        setConstant(light);
        break;
    }
    case kColorGenSaved:
    case kColorGenSavedAndConstant: {
        // Before any stage saved colours there are none: white.
        b.colors.resize(n);
        const bool withConstant = colorGen == kColorGenSavedAndConstant;
        for (size_t i = 0; i < n; ++i) {
            Color c = i < b.savedColors.size() ? b.savedColors[i] : kWhite;
            if (withConstant)
                c *= data.constant;
            b.colors[i] = c.toPackedRGBA(0.0f);
        }
        break;
    }
    case kColorGenSphere:
    case kColorGenSphereAndConstant: {
        const bool withConstant = colorGen == kColorGenSphereAndConstant;
        // Model lighting is for render entities with better lighting switched on; others get a
        // single light taken at the model's origin. On the first path constant stays false, so the
        // fill below does not overwrite the vertex colours.
        if (b.entity && dynamic_cast<RenderEntity*>(b.entity) && isBetterLightingOn())
            computeModelLighting(unlit, withConstant, data.constant);
        else
            setConstant(withConstant ? originLight() * data.constant : originLight());
        break;
    }
    default:
        if (unlit)
            setConstant(kWhite);
        break;
    }

    // In the vertex modes flushBatch points GL at the colour array and ignores constantColor, so a
    // single colour has to be copied to each vertex.
    if (constant && (mode == kStageColorVertexRGB || mode == kStageColorVertexRGBA)) {
        b.colors.resize(n);
        std::fill(b.colors.begin(), b.colors.end(), b.constantColor.toPackedRGBA(0.0f));
    }
}

// Adds the alpha to what generateStageColors produced, as the top byte of each vertex colour or as
// batch.constantAlpha. The RGB modes return at once, because GL takes alpha as 1 when it is given
// three components.
void GraphicsSystem::generateStageAlphas(StageColorMode mode, AlphaGen alphaGen, float alphaConstant,
                                         const WaveForm& alphaWave, const RenderSurface* surface, int stageIndex)
{
    if (mode != kStageColorVertexRGBA && mode != kStageColorConstantRGBA)
        return;
    VertexBatch& b = batch;
    const size_t n = b.positions.size();
    // The surface's alpha scales the constant kinds; a batch without a surface counts as fully
    // opaque.
    const float a = surface ? surface->alpha : 1.0f;
    bool constant = false;
    float value = 0.0f;
    switch (alphaGen) {
    case kAlphaGenIdentity:
        value = a;
        constant = true;
        break;
    case kAlphaGenConstant:
        value = a * alphaConstant;
        constant = true;
        break;
    case kAlphaGenWave:
        value = a * alphaWave.evaluate(0.0f);
        constant = true;
        break;
    case kAlphaGenCodeGenerated: {
        b.colors.resize(n);
        // Code-given alpha bytes are used as they are, without the surface's alpha multiplied in.
        const size_t given = std::min(n, b.codeColors.size());
        for (size_t i = 0; i < given; ++i)
            setAlphaByte(b.colors[i], b.codeColors[i].alpha());
        // The rest take the surface's alpha, as the constant kinds do.
        for (size_t i = given; i < n; ++i)
            setAlphaByte(b.colors[i], alphaByte(a));
        break;
    }
    case kAlphaGenStageGenerated: {
        b.colors.resize(n);
        // Only nine stages keep an alpha per vertex: a later one shows whole.
        if (stageIndex < 0 || stageIndex >= VertexBatch::kStageAlphaArrays) {
            for (PackedRGBAColor& c : b.colors)
                setAlphaByte(c, 255);
            break;
        }
        // A vertex the blended geometry gave no byte reads 0, as that geometry's own growth does.
        const Array<unsigned char>& alphas = b.stageAlphas[stageIndex];
        for (size_t i = 0; i < n; ++i)
            setAlphaByte(b.colors[i], i < alphas.size() ? alphas[i] : 0u);
        break;
    }
    default: break;
    }
    if (!constant)
        return;
    // A surface alpha of 0.5 and a stage constant of 0.5 give 0.25 here, which becomes byte 64 in
    // the vertex mode. The unrounded value is kept for the constant mode.
    b.constantAlpha = value;
    if (mode == kStageColorVertexRGBA) {
        b.colors.resize(n);
        const uint32_t byte = alphaByte(value);
        for (PackedRGBAColor& c : b.colors)
            setAlphaByte(c, byte);
    }
}

// Draws the batch once per shader stage over the same positions and indices. State shared by the
// stages is set first, then each stage supplies its coordinates, blend, colours and texture before
// its draw. The surface's end() is called on the early return as well, so an empty batch still
// finishes its surface.
void GraphicsSystem::flushBatch(RenderSurface* surface, bool unlit)
{
    VertexBatch& b = batch;
    const Shader* shader = b.shader;
    if (b.indices.empty() || !shader) {
        if (surface)
            surface->end();
        return;
    }
    // The surface is recorded for the duration of the flush and cleared at the end. Deforming
    // comes before the vertex count and pointer are taken, so both describe the final positions.
    b.surface = surface;
    deformVertices();

    stateCache.setCull(shader->cullEnabled, toGL(shader->cullFace), false);
    stateCache.setDepthFunc(toGL(shader->depthFunc), false);
    stateCache.setDepthTest(shader->testDepth, false);
    // Pass 2 never writes depth and pass 1, below, never writes colour, whatever the shader asks.
    // Other passes, and batches without a surface, follow the shader.
    stateCache.setDepthWrite(surface && surface->pass == 2 ? false : shader->writeDepth, false);
    stateCache.setColorWrite(surface && surface->pass == 1 ? false : shader->writeColor, false);
    stateCache.setStencil(shader->stencilEnabled, toGL(shader->stencilFunc), shader->stencilRef, false);
    stateCache.setStencilOp(toGL(shader->stencilFail), toGL(shader->stencilDepthFail), toGL(shader->stencilPass),
                            false);

    const GLEntryPoints& gl = getGL();
    const size_t n = b.positions.size();
    // GL reads a coordinate for every vertex.
    if (b.texCoords.size() < n)
        b.texCoords.resize(n);
    gl.enableClientState(GL_VERTEX_ARRAY);
    gl.vertexPointer(3, GL_FLOAT, 0, b.positions.data());
    // The lock entry point may be null, in which case drawing goes on without it. Once locked, the
    // positions must not change or move until the unlock after the stage loop.
    const auto lock = reinterpret_cast<PFNGLLOCKARRAYSEXTPROC>(lockArrays);
    if (lock)
        lock(0, static_cast<GLsizei>(n));

    // A filtering variable that is not valid counts as quality 1.
    const int quality = filteringQuality.isValid() ? filteringQuality.getInt() : 1;
    const int stageCount = shader->getNumStages();
    for (int k = 0; k < stageCount; ++k) {
        const ShaderStage& stage = *shader->getStage(k);
        gl.enableClientState(GL_TEXTURE_COORD_ARRAY);
        const TexCoords* coords = b.texCoords.data();
        // Modified coordinates go to a separate array, so the next stage starts again from the
        // unmodified ones.
        if (!stage.uvMods.empty()) {
            applyUVModifiers(stage.uvMods);
            coords = b.modifiedTexCoords.data();
        }
        gl.texCoordPointer(2, GL_FLOAT, 0, coords);

        // A surface that is not fully opaque overrides the stage's own blend, so that its alpha
        // fades the stage.
        if (surface && surface->alpha != 1.0f)
            stateCache.setBlend(true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, false);
        else
            stateCache.setBlend(stage.blendEnabled, toGL(stage.sourceBlend), toGL(stage.destBlend), false);

        const StageColorMode mode = getBatchStageColorMode(stage);
        // Colours first, then alphas: the colour step resets the alpha byte of the vertices it
        // writes.
        generateStageColors(mode, stage.colorGen, stage.colorGenData, surface, unlit, stage.saveColors);
        generateStageAlphas(mode, stage.alphaGen, stage.alphaConstant, stage.alphaWave, surface, k);
        switch (mode) {
        case kStageColorVertexRGB:
        case kStageColorVertexRGBA:
            // GL reads a colour for every vertex.
            if (b.colors.size() < n)
                b.colors.resize(n);
            gl.enableClientState(GL_COLOR_ARRAY);
            // Three components with a stride of 4 step over the alpha byte. In the four-component
            // call, stride 0 means tightly packed, which is also 4 bytes per vertex.
            if (mode == kStageColorVertexRGB)
                gl.colorPointer(3, GL_UNSIGNED_BYTE, 4, b.colors.data());
            else
                gl.colorPointer(4, GL_UNSIGNED_BYTE, 0, b.colors.data());
            break;
        case kStageColorConstantRGB:
            // With the array still enabled GL would read vertex colours and ignore the current
            // colour. That colour is set again for each such stage, as a draw from a colour array
            // leaves it undefined.
            gl.disableClientState(GL_COLOR_ARRAY);
            gl.color3f(b.constantColor.r, b.constantColor.g, b.constantColor.b);
            break;
        case kStageColorConstantRGBA:
            gl.disableClientState(GL_COLOR_ARRAY);
            gl.color4f(b.constantColor.r, b.constantColor.g, b.constantColor.b, b.constantAlpha);
            break;
        }

        stateCache.setAlphaTest(stage.alphaTestEnabled, toGL(stage.alphaTestFunc), stage.alphaTestRef, false);
        // Wrap and filter belong to the bound texture in GL, so binding has to come before them.
        bindTexture(stage.getTexture(shader->useShaderTime, b.shaderTime));
        stateCache.setTextureWrap(toGL(stage.clampU), toGL(stage.clampV));
        // Without filtering the nearest texel is taken. With mipmaps, quality 1 picks the nearest
        // level and quality 2 blends two levels; another quality, or a shader without mipmaps,
        // gives plain linear filtering.
        if (!shader->useFiltering)
            stateCache.setTextureFilter(GL_NEAREST, GL_NEAREST);
        else if (shader->useMipMaps && quality == 1)
            stateCache.setTextureFilter(GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR);
        else if (shader->useMipMaps && quality == 2)
            stateCache.setTextureFilter(GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR);
        else
            stateCache.setTextureFilter(GL_LINEAR, GL_LINEAR);
        // Indices are read as 32-bit values from client memory, three for each triangle.
        gl.drawElements(GL_TRIANGLES, b.indices.count(), GL_UNSIGNED_INT, b.indices.data());
    }

    // Unlocked before the debug drawing below, which may set up arrays of its own.
    if (const auto unlock = reinterpret_cast<PFNGLUNLOCKARRAYSEXTPROC>(unlockArrays))
        unlock();
    // Arrays left enabled would make a later draw read this batch's pointers, even after their
    // storage had moved.
    gl.disableClientState(GL_COLOR_ARRAY);
    gl.disableClientState(GL_VERTEX_ARRAY);
    gl.disableClientState(GL_TEXTURE_COORD_ARRAY);

    if (showNormals.isValid() && showNormals.getInt() != 0)
        drawBatchNormals();
    if (showTris.isValid() && showTris.getInt() != 0)
        drawTriangleOverlay();

    // With 36 indices and 2 stages, 12 triangles are added to the first counter and 24 to the
    // second. The debug overlays are not included in these sums.
    const int triangles = b.indices.count() / 3;
    trianglesDrawn += triangles;
    trianglePasses += triangles * stageCount;
    if (surface)
        surface->end();
    b.surface = nullptr;
}
