/*
 * Builds the drawable stages of a shader from its name and kind. ShaderFacts::build runs first and
 * fills the settings of the whole shader; then the stages come from a blended-tile name, from the
 * definition or from the row of the kind. Textures are requested through the resource system into
 * handles the stages hold, while a blended tile shares those of shaders already loaded. When
 * drawing, getStageTexture picks the texture or the current animation frame by the timer.
 */
#include "render/shaders/Shader.h"

#include <cmath>
#include <limits>

#include "engine/core/Math.h"
#include "engine/core/Report.h"
#include "engine/core/TimerSystem.h"
#include "engine/core/TokenParser.h"
#include "engine/files/FileSystem.h"
#include "engine/resources/ResourceSystem.h"
#include "render/GraphicsSystem.h"
#include "render/shaders/defs/ShaderSystem.h"

namespace {

// The one stage a shader without a definition gets, by its kind.
struct KindStage {
    ColorGen colorGen;
    AlphaGen alphaGen;
    // Used for both U and V.
    ShaderClampMode clamp;
    bool blend;
    ShaderBlendFactor source;
    ShaderBlendFactor destination;
};

// clang-format off
const KindStage kKindStages[] = {
    /* Plain             */ {kColorGenIdentity,      kAlphaGenIdentity,      kClampClamp,  false, kBlendOne,      kBlendZero},
    /* VertexLit         */ {kColorGenVertex,        kAlphaGenIdentity,      kClampRepeat, false, kBlendOne,      kBlendZero},
    /* BlendedTiles      */ {kColorGenIdentity,      kAlphaGenIdentity,      kClampClamp,  false, kBlendOne,      kBlendZero},
    /* SphereMapped      */ {kColorGenSphere,        kAlphaGenIdentity,      kClampRepeat, false, kBlendOne,      kBlendZero},
    /* AdditiveEffect    */ {kColorGenCodeGenerated, kAlphaGenCodeGenerated, kClampClamp,  true,  kBlendOne,      kBlendOne},
    /* TransparentEffect */ {kColorGenCodeGenerated, kAlphaGenCodeGenerated, kClampClamp,  true,  kBlendSrcAlpha, kBlendOneMinusSrcAlpha},
    /* Interface         */ {kColorGenCodeGenerated, kAlphaGenCodeGenerated, kClampToEdge, true,  kBlendSrcAlpha, kBlendOneMinusSrcAlpha},
    /* InterfaceTiled    */ {kColorGenCodeGenerated, kAlphaGenCodeGenerated, kClampRepeat, true,  kBlendSrcAlpha, kBlendOneMinusSrcAlpha},
    /* InterfaceTga      */ {kColorGenCodeGenerated, kAlphaGenCodeGenerated, kClampToEdge, true,  kBlendSrcAlpha, kBlendOneMinusSrcAlpha},
};
// clang-format on
static_assert(sizeof(kKindStages) / sizeof(kKindStages[0]) == kShaderKindInterfaceTga + 1);

// The table is indexed by the kind's number, so its rows must follow the order of ShaderKind. A
// kind outside the enumeration gets the Plain row.
const KindStage& kindStage(int kind)
{
    const bool known = kind >= 0 && kind <= kShaderKindInterfaceTga;
    return kKindStages[known ? kind : kShaderKindPlain];
}

// A definition's texture names carry any extension: the Plain kind's replaces it.
void requestStageTexture(const String& name, ResourceHandle& handle)
{
    if (name.empty() || !gResourceSystem)
        return;
    String file = name;
    FileSystem::setExtension(ShaderSystem::getTextureExtension(kShaderKindPlain), file);
    gResourceSystem->request(file, handle, kShaderKindPlain);
}

// The built shader in a slot, when it is loaded; never waits, since this runs on the loader thread.
const Shader* loadedShader(int slot)
{
    ResourceData data;
    if (!gResourceSystem || !gResourceSystem->getSlotData(slot, data) || !data.loaded)
        return nullptr;
    // The slot number comes from the text of a name and may belong to another type of resource;
    // the cast then gives null.
    return dynamic_cast<const Shader*>(data.resource);
}

const ResourceHandle& emptyHandle()
{
    // Static, because getStageTexture returns a reference that must outlive the call.
    static const ResourceHandle none;
    return none;
}

} // namespace

const ResourceHandle& ShaderStage::getTexture(bool useGivenTime, float time) const
{
    if (animationFrames.empty())
        return texture;
    float t = time;
    if (!useGivenTime)
        t = gTimerSystem ? gTimerSystem->getTime().seconds : 0.0f;
    // With three frames at rate 10, time 0.45 gives 4.5, floored to 4 and wrapped to frame 1.
    // Rounding down rather than towards zero keeps frames equally long across time 0.
    const double frame = std::floor(static_cast<double>(t) * animationRate);
    int index = 0;
    // Converting a product outside the int range is undefined: such a time shows the first frame.
    if (std::isfinite(frame) && frame >= std::numeric_limits<int>::min() && frame <= std::numeric_limits<int>::max())
        index = Math::forceRange(0, animationFrames.count() - 1, false, static_cast<int>(frame));
    if (!animationFrames.validIndex(index))
        index = 0;
    return animationFrames[static_cast<size_t>(index)];
}

Shader::~Shader() { stages.deleteMembers(); }

bool Shader::build(const String& name, int kind)
{
    const bool defined = ShaderFacts::build(name, kind);
    // The name of a blended tile lists resource indices, not a texture, so it must not reach the
    // two routes below. ShaderFacts::build returns false for this kind.
    if (kind == kShaderKindBlendedTiles) {
        buildBlended(name);
        return defined;
    }
    if (defined) {
        String base = name;
        FileSystem::removeExtension(base);
        // ShaderFacts::build copied only the settings, so the definition is looked up again for
        // its stages.
        if (const ShaderDefinition* definition = gShaderSystem ? gShaderSystem->findDefinition(base) : nullptr)
            buildDefinitionStages(*definition);
        return true;
    }
    buildKindStage(name, kind);
    return false;
}

void Shader::buildDefinitionStages(const ShaderDefinition& definition)
{
    for (const ShaderDefinitionStage* source : definition.stages) {
        auto* stage = new ShaderStage;
        stages.push_back(stage);
        // Frames, when there are any, stand for the texture.
        if (!source->animationFrames.empty()) {
            // A frame with an empty name keeps its place with an empty handle, so the other frames
            // keep their timing.
            stage->animationFrames.resize(source->animationFrames.size());
            for (size_t i = 0; i < source->animationFrames.size(); ++i)
                requestStageTexture(source->animationFrames[i], stage->animationFrames[i]);
            stage->animationRate = source->animationRate;
        } else {
            requestStageTexture(source->textureName, stage->texture);
        }
        // Copies just the settings shared by both types; the texture, frames and rate set above
        // are not part of them.
        static_cast<ShaderStageSettings&>(*stage) = *source;
    }
}

void Shader::buildKindStage(const String& name, int kind)
{
    auto* stage = new ShaderStage;
    stages.push_back(stage);
    // The kind goes along as the load argument, where the textures of a definition pass Plain.
    if (gResourceSystem)
        gResourceSystem->request(textureNameFor(name, kind), stage->texture, kind);
    const KindStage& row = kindStage(kind);
    stage->colorGen = row.colorGen;
    stage->alphaGen = row.alphaGen;
    stage->clampU = row.clamp;
    stage->clampV = row.clamp;
    stage->blendEnabled = row.blend;
    stage->sourceBlend = row.source;
    stage->destBlend = row.destination;
    // Derived from the two generations, so it comes after both are set.
    stage->colorMode = getStageColorMode(stage->colorGen, stage->alphaGen, false);
}

void Shader::buildBlended(const String& name)
{
    String words = name;
    // An extension would otherwise stick to the last index. "BT 12 40" then gives the layers of
    // slots 12 and 40.
    FileSystem::removeExtension(words);
    TokenParser parser;
    parser.setText(words.data(), words.length(), false);
    String word;
    parser.getToken(word, true); // "BT"
    bool reported = false;
    while (parser.getToken(word, true)) {
        // Counts stages built, not words read, so an index that gives no stage does not use up a
        // place.
        if (stages.count() >= kMaxBlendedStages) {
            if (!reported)
                reportDeveloper("Blended shader %s has more than %d layers; the rest are left out\n", name.c_str(),
                                kMaxBlendedStages);
            reported = true;
            continue;
        }
        const Shader* constituent = loadedShader(word.toInt());
        const ShaderStage* first = constituent ? constituent->getStage(0) : nullptr;
        if (!first)
            continue;
        auto* stage = new ShaderStage;
        // Must be taken before the push. If the first index gives no stage, the next one that does
        // becomes the base layer.
        const bool firstStage = stages.empty();
        stages.push_back(stage);
        // Taken once, at build time: an animated constituent stays on the frame it shows now.
        stage->texture = constituent->getStageTexture(0);
        stage->colorGen = kColorGenVertex;
        stage->clampU = kClampRepeat;
        stage->clampV = kClampRepeat;
        // The base layer is drawn without blending; each later one is blended over it by its own
        // alpha and reuses the vertex colours.
        if (!firstStage) {
            stage->alphaGen = kAlphaGenStageGenerated;
            stage->blendEnabled = true;
            stage->sourceBlend = kBlendSrcAlpha;
            stage->destBlend = kBlendOneMinusSrcAlpha;
            stage->colorGen = kColorGenSameAsPreviousStage;
        }
        if (first->colorGen == kColorGenVertexAndConstant || first->colorGen == kColorGenConstant) {
            stage->colorGen = firstStage ? kColorGenVertexAndConstant : kColorGenSavedAndConstant;
            stage->colorGenData.constant = first->colorGenData.constant;
            hasConstantColor = true;
        }
        stage->colorMode = getStageColorMode(stage->colorGen, stage->alphaGen, false);
    }
    // A constant may come from any layer, so this waits until all stages exist. With layers plain,
    // constant, plain, the third can no longer take the colours of the previous stage, which
    // include the constant; it takes those saved by the first. The colour modes set in the loop
    // are replaced.
    if (hasConstantColor && !stages.empty()) {
        stages[0]->saveColors = true;
        stages[0]->colorMode = kStageColorVertexRGB;
        for (size_t i = 1; i < stages.size(); ++i) {
            if (stages[i]->colorGen == kColorGenSameAsPreviousStage)
                stages[i]->colorGen = kColorGenSaved;
            stages[i]->colorMode = kStageColorVertexRGBA;
        }
    }
    // ShaderFacts::build sets both as well; repeated here, they also hold when buildBlended is
    // called on its own.
    cullEnabled = false;
    blended = true;
}

bool Shader::needsVertexProcessing() const
{
    if (hasVertexDeformation)
        return true;
    // Normals alone cost vertex processing only while better lighting is on.
    return needsNormals && gGraphicsSystem && gGraphicsSystem->isBetterLightingOn();
}

const ResourceHandle& Shader::getStageTexture(int index) const
{
    const ShaderStage* stage = getStage(index);
    return stage ? stage->getTexture(false, 0.0f) : emptyHandle();
}
