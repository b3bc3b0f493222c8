// The model service: an object without data whose one task is to register the
// six model file processors with the resource system at start-up. The model
// files name shaders, whose service lies above: it installs the function that
// requests them (setShaderRequester), and the readers ask through it.
#pragma once

#include "engine/core/String.h"
#include "engine/resources/Resource.h"

// What a model file wants a shader for; the shader service picks the kind.
enum class ModelShaderUse {
    Map,     // a model's "mapShader", as the maps draw it
    Surface, // a skin's mesh surface
};

using ModelShaderRequester = void (*)(const String& name, ResourceHandle& handle, ModelShaderUse use);

class ModelSystem {
public:
    static void create();
    static void destroy();

    // "mdl", "mds", "mdm", "mda", "tag" and "skn"; needs the resource system.
    void registerLoaders();

    // Null removes it; the readers then request no shader. Read on the loader thread.
    static void setShaderRequester(ModelShaderRequester requester);
    static void requestShader(const String& name, ResourceHandle& handle, ModelShaderUse use);
};

extern ModelSystem* gModelSystem;
