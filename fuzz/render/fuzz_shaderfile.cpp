// Shader files from a damaged or hostile source: every block is read within
// the text, a block without its "}" ends there, and what is read holds together.
#include <cstddef>
#include <cstdint>

#include "engine/core/ColorSystem.h"
#include "engine/core/Report.h"
#include "render/shaders/defs/ShaderSystem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = (setReportSink([](int, const String&) {}), ColorSystem::create(), true);
    (void)ready;
    if (size > 1 << 20)
        return 0;
    ShaderSystem::create();
    gShaderSystem->parseShaderText(data, static_cast<int>(size));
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
    }
    ShaderSystem::destroy();
    return 0;
}
