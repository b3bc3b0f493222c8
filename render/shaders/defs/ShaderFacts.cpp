/*
 * Fills the settings of a shader from the definition of its name or, without one, from the kind it
 * was requested with. The result tells which: true only for a definition. Blended tiles return
 * before the lookup, so no definition applies to them.
 */
#include "render/shaders/defs/ShaderFacts.h"

#include "engine/files/FileSystem.h"
#include "render/shaders/defs/ShaderSystem.h"

bool ShaderFacts::build(const String& name, int kind)
{
    String base = name;
    FileSystem::removeExtension(base);

    if (kind == kShaderKindBlendedTiles) {
        // Its stages are the first stages of the shaders it blends, the renderer's to build.
        cullEnabled = false;
        blended = true;
        return false;
    }

    if (const ShaderDefinition* definition = gShaderSystem ? gShaderSystem->findDefinition(base) : nullptr) {
        // Copies the settings alone, not the definition's name or stages.
        static_cast<ShaderSettings&>(*this) = *definition;
        return true;
    }

    // A texture of the name, set up for what asked for it.
    const String texture = textureNameFor(base, kind);
    // Each case writes only what differs from the defaults, so the object must be freshly made.
    switch (kind) {
    case kShaderKindVertexLit: cullEnabled = false; break;
    case kShaderKindSphereMapped: needsNormals = true; break;
    case kShaderKindInterface:
    case kShaderKindInterfaceTiled:
    case kShaderKindInterfaceTga:
        cullEnabled = false;
        writeDepth = false;
        testDepth = false;
        useMipMaps = false;
        sortType = kSortTransparent;
        break;
    case kShaderKindAdditiveEffect:
        cullEnabled = false;
        writeDepth = false;
        sortType = kSortAdditive;
        break;
    case kShaderKindTransparentEffect:
        cullEnabled = false;
        writeDepth = false;
        sortType = kSortTransparent;
        break;
    default: break;
    }
    blendGroup = texture;
    blendGroupHash = texture.getCaseSensitiveHash();
    return false;
}

String ShaderFacts::textureNameFor(const String& name, int kind)
{
    String texture = name;
    // Removed first, since the next call adds the kind's extension only where none is present.
    FileSystem::removeExtension(texture);
    FileSystem::addExtensionIfMissing(ShaderSystem::getTextureExtension(kind), texture);
    return texture;
}
