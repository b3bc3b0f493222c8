/*
 * Connects six model file extensions to the functions that build their resources, and passes
 * shader requests from the readers on to an installed callback. The callback is file-wide state
 * rather than part of the service object, so requests do not depend on create having run.
 * registerLoaders does nothing unless the resource system already exists.
 */
#include "render/model/ModelSystem.h"

#include <atomic>

#include "engine/diag/MemorySystem.h"
#include "engine/resources/ResourceSystem.h"
#include "render/model/ModelFiles.h"
#include "render/model/ModelResource.h"
#include "render/model/Skin.h"
#include "render/model/TagsResource.h"

ModelSystem* gModelSystem = nullptr;

namespace {

std::atomic<ModelShaderRequester> installedRequester{nullptr};

} // namespace

void ModelSystem::create()
{
    if (!gModelSystem)
        gModelSystem = new ModelSystem;
}

void ModelSystem::destroy()
{
    delete gModelSystem;
    gModelSystem = nullptr;
}

void ModelSystem::registerLoaders()
{
    if (!gResourceSystem)
        return;
    const struct {
        const char* extension;
        ResourceCreateProc create;
    } processors[] = {
        {"mdl", &ModelResource::create},     {"mds", &SkeletonResource::create}, {"mdm", &MeshResource::create},
        {"mda", &AnimationResource::create}, {"tag", &TagsResource::create},     {"skn", &Skin::create},
    };
    for (const auto& p : processors)
        gResourceSystem->registerFileProcessor(p.extension, p.create, nullptr, kMemoryGraphics, true, String(), true,
                                               nullptr);
}

void ModelSystem::setShaderRequester(ModelShaderRequester requester) { installedRequester.store(requester); }

void ModelSystem::requestShader(const String& name, ResourceHandle& handle, ModelShaderUse use)
{
    // Loaded once into a local, so a requester removed by another thread between test and call
    // cannot lead to a null call.
    if (const ModelShaderRequester requester = installedRequester.load())
        requester(name, handle, use);
}
