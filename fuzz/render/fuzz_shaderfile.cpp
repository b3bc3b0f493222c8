// Shader files from a damaged or hostile source: every block is read within
// the text, a block without its "}" ends there, and what is read holds together.
// Then each definition is built as the renderer builds it, with its stages,
// through a resource system without a loader thread or files: the texture
// requests are recorded in its slots and never load. Last a blended tile of
// every built shader, more than its nine layers when the file has them.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/ColorSystem.h"
#include "engine/core/Report.h"
#include "engine/files/FileSystem.h"
#include "engine/resources/ResourceSystem.h"
#include "fuzz/FuzzCheck.h"
#include "render/shaders/Shader.h"
#include "render/shaders/defs/ShaderSystem.h"

namespace {

// A stage's texture request: none for no name, else the name with the Plain kind's extension.
void checkRequest(const String& name, const ResourceHandle& handle)
{
    if (name.empty()) {
        fuzzCheck(!handle.isValid());
        return;
    }
    fuzzCheck(handle.isValid());
    fuzzCheck(FileSystem::hasExtension(gResourceSystem->getName(handle), "rtx"));
}

void checkStages(const ShaderDefinition& definition, const Shader& shader)
{
    fuzzCheck(shader.getNumStages() == definition.stages.count());
    for (int i = 0; i < shader.getNumStages(); ++i) {
        const ShaderDefinitionStage& source = *definition.stages[static_cast<size_t>(i)];
        const ShaderStage& stage = *shader.getStage(i);
        fuzzCheck(stage.colorGen == source.colorGen && stage.alphaGen == source.alphaGen &&
                  stage.colorMode == source.colorMode && stage.blendEnabled == source.blendEnabled);
        if (source.animationFrames.empty()) {
            checkRequest(source.textureName, stage.texture);
            fuzzCheck(stage.animationFrames.empty());
        } else {
            fuzzCheck(!stage.texture.isValid());
            fuzzCheck(stage.animationFrames.count() == source.animationFrames.count());
            for (int f = 0; f < stage.animationFrames.count(); ++f)
                checkRequest(source.animationFrames[static_cast<size_t>(f)],
                             stage.animationFrames[static_cast<size_t>(f)]);
        }
        // The file's rate at any time picks a frame of the list (or the texture).
        for (const float t : {0.0f, 1.5f, -7.0f, 3.0e9f, INFINITY, NAN}) {
            const ResourceHandle& shown = stage.getTexture(true, t);
            bool known = &shown == &stage.texture;
            for (const ResourceHandle& frame : stage.animationFrames)
                known = known || &shown == &frame;
            fuzzCheck(known);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = (setReportSink([](int, const String&) {}), ColorSystem::create(),
                         ShaderSystem::setShaderMaker(&Shader::make), true);
    (void)ready;
    if (size > 1 << 20)
        return 0;
    ResourceSystem::create();
    gResourceSystem->init();
    ShaderSystem::create();
    gShaderSystem->init();
    gShaderSystem->parseShaderText(data, static_cast<int>(size));
    std::vector<ResourceHandle> built;
    for (int i = 0; i < gShaderSystem->getNumDefinitions(); ++i) {
        const ShaderDefinition* definition = gShaderSystem->getDefinition(i);
        if (definition->id != i || definition->blendGroupHash != definition->blendGroup.getCaseSensitiveHash())
            __builtin_trap();
        if (!definition->stages.empty() && definition->blendGroup.empty())
            __builtin_trap();
        bool sphere = false;
        for (const ShaderDefinitionStage* stage : definition->stages) {
            sphere = sphere || stage->sphere;
            if (stage->colorMode != getStageColorMode(stage->colorGen, stage->alphaGen, false))
                __builtin_trap();
        }
        if (sphere && !definition->needsNormals)
            __builtin_trap();
        // The first definition of a name serves every shader of that name.
        const ShaderDefinition* first = gShaderSystem->findDefinition(definition->name);
        if (!first || first->id > definition->id)
            __builtin_trap();
        ShaderFacts shader;
        if (!shader.build(definition->name + ".sdr", kShaderKindPlain) && !definition->name.empty() &&
            definition->name.find('.') == String::npos)
            __builtin_trap();
        // The first definition of its name builds it; a name with an extension may name
        // another, and an empty one (a quoted "") is never requested.
        if (first != definition || definition->name.empty() || definition->name.find('.') != String::npos)
            continue;
        built.emplace_back();
        gShaderSystem->requestShader(definition->name, built.back(), kShaderKindPlain);
        const auto* drawn = dynamic_cast<const Shader*>(gShaderSystem->getShader(built.back()));
        fuzzCheck(drawn != nullptr);
        checkStages(*definition, *drawn);
    }
    if (!built.empty()) {
        std::vector<int> slots;
        for (int copy = 0; copy < 2; ++copy)
            for (const ResourceHandle& handle : built)
                slots.push_back(handle.getIndex());
        ResourceHandle tile;
        gShaderSystem->requestBlendedShader(slots.data(), static_cast<int>(slots.size()), tile);
        const auto* blended = dynamic_cast<const Shader*>(gShaderSystem->getShader(tile));
        fuzzCheck(blended != nullptr && blended->blended && !blended->cullEnabled);
        fuzzCheck(blended->getNumStages() <= Shader::kMaxBlendedStages);
        for (int i = 0; i < blended->getNumStages(); ++i)
            fuzzCheck(blended->getStage(i)->animationFrames.empty());
    }
    built.clear();
    // The shaders go with the slots; their handles find no system to call back.
    ResourceSystem::destroy();
    ShaderSystem::destroy();
    return 0;
}
