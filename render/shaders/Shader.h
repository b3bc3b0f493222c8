// A shader as the renderer draws it: the facts of its definition or kind
// (ShaderFacts, which the server game reads too) and its texture stages, each
// with its texture or animated list of textures and how it blends, clamps and
// colours. Built on the loader thread by the shader service's "sdr" processor
// once the graphics service has installed Shader::make.
#pragma once

#include "engine/core/Containers.h"
#include "engine/resources/Resource.h"
#include "render/shaders/defs/ShaderFacts.h"

// One drawable stage. It holds its textures: destroying it releases them.
struct ShaderStage : ShaderStageSettings {
    // The colours this stage generates are kept for the later stages whose
    // colour generation is Saved or SavedAndConstant.
    bool saveColors = false;
    ResourceHandle texture;
    Array<ResourceHandle> animationFrames;
    float animationRate = 0.0f;

    // The texture, or with animation frames the one of floor(t x rate) wrapped
    // into the list (Math::forceRange), t being the given time or else the
    // seconds of the timer's clock. A product that is not finite or leaves the
    // int range shows frame 0.
    const ResourceHandle& getTexture(bool useGivenTime, float time) const;
};

class Shader : public ShaderFacts {
public:
    // The batch keeps a per-vertex alpha for each stage of a blended tile.
    static constexpr int kMaxBlendedStages = 9;

    Shader() = default;
    ~Shader() override;

    // The shader service's maker (ShaderSystem::setShaderMaker).
    static ShaderFacts* make() { return new Shader; }

    // The facts, then the stages: a definition's, each texture and frame
    // requested with the Plain kind's extension; without a definition one
    // stage of the kind's row, its texture requested with the kind; a
    // blended-tile name through buildBlended. The caller holds the shader
    // service's lock.
    bool build(const String& name, int kind) override;
    // "BT" and resource indices of loaded shaders: the current texture of each
    // one's first stage, at most kMaxBlendedStages of them (the rest ignored
    // with one developer line); an index without a loaded shader with a stage
    // gives none.
    void buildBlended(const String& name);

    // False when the shader runs on its own time: the batch ends at it.
    bool isBatchable() const { return !useShaderTime; }
    // Vertex deformation, or normals while r_betterLighting is on.
    bool needsVertexProcessing() const;
    // The stage's texture at the timer's time; an empty handle for no such stage.
    const ResourceHandle& getStageTexture(int index) const;

    int getNumStages() const { return stages.count(); }
    const ShaderStage* getStage(int index) const
    {
        return stages.validIndex(index) ? stages[static_cast<size_t>(index)] : nullptr;
    }

    Array<ShaderStage*> stages;
    // A blended tile with a constituent of a constant colour.
    bool hasConstantColor = false;

private:
    void buildDefinitionStages(const ShaderDefinition& definition);
    void buildKindStage(const String& name, int kind);
};
