// A built shader as the server game and the frame's sort read it: the settings
// of its definition (collision, sight, blend group, sort, id), or those its
// kind gives a name that no definition has. The drawing's state (stages and
// their textures) is the renderer's Shader, built on top of these facts; the
// shader service makes that one where the renderer runs (ShaderSystem::setShaderMaker).
#pragma once

#include "engine/resources/Resource.h"
#include "render/shaders/defs/ShaderDefinition.h"

class ShaderFacts : public Resource, public ShaderSettings {
public:
    // 1 for a blended-tile shader, 0 for the others: reloading selects by it.
    int getSubType() const override { return blended ? 1 : 0; }

    // From the definition of the name (extension ignored), or from the name
    // and the kind when no definition has it; true when a definition served
    // (the shader then keeps the definition's id). Reads the definitions: the
    // caller holds the shader service's lock.
    virtual bool build(const String& name, int kind);

    // The texture of a shader that no definition has: the name without its
    // extension, and the kind's texture extension added.
    static String textureNameFor(const String& name, int kind);

    bool blended = false;
};
