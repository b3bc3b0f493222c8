// A skin gives each mesh surface its shader. A ".skn" text file holds
//   dir folder
//   surface id shaderName [noHighlight]
// lines; any other word is skipped.
//
// A surface keeps the joined name of its shader and the shader itself,
// requested through the model service (ModelSystem::requestShader) when the
// shader service has installed its requester.
#pragma once

#include "engine/core/Containers.h"
#include "engine/core/String.h"
#include "engine/resources/Resource.h"

class TokenParser;

struct ModelSurface {
    int id = 0;
    ResourceHandle shader;
    String shaderName;
    bool highlight = true;
};

class Skin : public Resource {
public:
    // The "skn" processor; the text is not kept.
    static Resource* create(const String& name, void* data, uint32_t size, int loadArgument);

    void read(TokenParser& parser);

    const Array<ModelSurface>& getSurfaces() const { return surfaces_; }
    // The first surface of the id; null when none.
    ModelSurface* findSurface(int id);
    const ModelSurface* findSurface(int id) const;
    bool isSurfaceHighlighted(int id) const;
    // A new handle sharing the surface's shader; empty when there is no such surface.
    ResourceHandle getSurfaceShader(int id) const;
    // A surface that is missing is appended, highlighted.
    void setSurfaceShader(int id, const ResourceHandle& handle);
    // Requests the shader of the name into the surface.
    void setSurfaceShaderName(int id, const String& name);
    // This skin's surfaces become copies of other's; none without other.
    void copySurfaces(const Skin* other);

private:
    ModelSurface& surfaceFor(int id);

    Array<ModelSurface> surfaces_;
};
