// What parsing and building shaders ask of the graphics settings. The graphics
// service installs itself (ShaderSystem::setGraphicsSettings); without one the
// answers are those of a program that draws nothing.
#pragma once

class ShaderGraphicsSettings {
public:
    // Whether the compressed texture files can be uploaded.
    virtual bool useCompressedTextures() const = 0;
    // r_betterLighting, which makes sphere-mapped colours per vertex.
    virtual bool isBetterLightingOn() const = 0;

protected:
    ~ShaderGraphicsSettings() = default;
};
