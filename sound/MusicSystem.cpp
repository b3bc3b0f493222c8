/*
 * Holds one global object whose init ties "ogg" files to MusicResource, provided the resource
 * system already exists; otherwise nothing is registered. A second create keeps the first object.
 */
#include "sound/MusicSystem.h"

#include "engine/diag/MemorySystem.h"
#include "engine/resources/ResourceSystem.h"
#include "sound/SoundResources.h"

MusicSystem* gMusicSystem = nullptr;

void MusicSystem::create()
{
    if (!gMusicSystem)
        gMusicSystem = new MusicSystem;
}

void MusicSystem::destroy()
{
    delete gMusicSystem;
    gMusicSystem = nullptr;
}

void MusicSystem::init()
{
    if (gResourceSystem)
        gResourceSystem->registerFileProcessor("ogg", &MusicResource::create, &MusicResource::createMissing,
                                               kMemoryMusic, true, String(), true, nullptr);
}
