/*
 * Keeps a list of listening systems and passes each kill to them in the order they joined. Systems
 * add themselves on construction and leave in their destructor; the registry does not own them.
 */
#include "game/actors/GameSystem.h"

GameEventData* gGameEventData = nullptr;

GameSystem::~GameSystem()
{
    // The registry may already have been destroyed, or never created.
    if (gGameEventData)
        gGameEventData->unregisterSystem(this);
}

void GameSystem::registerWithGame()
{
    if (gGameEventData)
        gGameEventData->registerSystem(this);
}

void GameEventData::create()
{
    if (!gGameEventData)
        gGameEventData = new GameEventData();
}

void GameEventData::destroy()
{
    delete gGameEventData;
    gGameEventData = nullptr;
}

void GameEventData::registerSystem(GameSystem* system) { systems_.push_back(system); }

void GameEventData::unregisterSystem(const GameSystem* system)
{
    // Emptying the slot instead of erasing it keeps positions steady, so a system may be destroyed
    // during a broadcast.
    for (GameSystem*& slot : systems_)
        if (slot == system)
            slot = nullptr;
}

void GameEventData::broadcastKill(Entity* killer, Entity* victim, int flag)
{
    // By index: a listener that creates a system must not invalidate the walk.
    for (int i = 0; i < systems_.count(); ++i)
        if (GameSystem* system = systems_[static_cast<size_t>(i)])
            system->onKill(killer, victim, flag);
}
