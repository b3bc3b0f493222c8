/*
 * Reads a skin's text into a list of surfaces, each pairing an id with a shader and a highlight
 * flag, and answers lookups by id. Reading requests each named shader through ModelSystem as it
 * goes. The setters share surfaceFor, which adds an entry for an unknown id, while the getters add
 * nothing and return neutral values.
 */
#include "render/model/Skin.h"

#include "engine/core/TokenParser.h"
#include "engine/files/FileSystem.h"
#include "render/model/ModelSupport.h"
#include "render/model/ModelSystem.h"

Resource* Skin::create(const String&, void* data, uint32_t size, int)
{
    return readTextResource<Skin>(data, size, [](Skin& skin, TokenParser& parser) { skin.read(parser); });
}

void Skin::read(TokenParser& parser)
{
    String prefix;
    String word;
    // A "dir" prefix applies to the surfaces after it, until the next "dir". Surfaces are appended
    // without a check for repeated ids; findSurface then returns the earliest.
    while (parser.getToken(word, true)) {
        if (word.equalsNoCase("dir")) {
            parser.getToken(prefix, false);
            FileSystem::normalizeDirectory(prefix);
        } else if (word.equalsNoCase("surface")) {
            ModelSurface surface;
            parser.getInt(surface.id, false);
            String shader;
            parser.getToken(shader, false);
            if (!shader.empty()) {
                surface.shaderName = prefix + shader;
                ModelSystem::requestShader(surface.shaderName, surface.shader, ModelShaderUse::Surface);
            }
            String flag;
            // Highlighting stays on when the flag is absent or is any other word.
            surface.highlight = !(parser.getToken(flag, false) && flag.equalsNoCase("noHighlight"));
            surfaces_.push_back(surface);
        }
    }
}

ModelSurface* Skin::findSurface(int id)
{
    for (ModelSurface& surface : surfaces_)
        if (surface.id == id)
            return &surface;
    return nullptr;
}

const ModelSurface* Skin::findSurface(int id) const { return const_cast<Skin*>(this)->findSurface(id); }

bool Skin::isSurfaceHighlighted(int id) const
{
    const ModelSurface* surface = findSurface(id);
    return surface && surface->highlight;
}

ResourceHandle Skin::getSurfaceShader(int id) const
{
    const ModelSurface* surface = findSurface(id);
    return surface ? surface->shader : ResourceHandle();
}

ModelSurface& Skin::surfaceFor(int id)
{
    if (ModelSurface* surface = findSurface(id))
        return *surface;
    ModelSurface added;
    added.id = id;
    added.highlight = true;
    surfaces_.push_back(added);
    return surfaces_.back();
}

void Skin::setSurfaceShader(int id, const ResourceHandle& handle) { surfaceFor(id).shader = handle; }

void Skin::setSurfaceShaderName(int id, const String& name)
{
    ModelSurface& surface = surfaceFor(id);
    surface.shaderName = name;
    // Without an installed requester the name changes but the surface keeps its previous handle.
    ModelSystem::requestShader(name, surface.shader, ModelShaderUse::Surface);
}

void Skin::copySurfaces(const Skin* other)
{
    // Copying from itself would otherwise clear the list before it is read; a null source leaves
    // the skin empty.
    if (other == this)
        return;
    surfaces_.clear();
    if (other)
        surfaces_ = other->surfaces_;
}
