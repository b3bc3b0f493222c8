#include "game/world/StatSystem.h"

#include "game/world/Sentient.h"

StatSystem* gStatSystem = nullptr;

void StatSystem::create()
{
    if (!gStatSystem)
        gStatSystem = new StatSystem();
}

void StatSystem::destroy()
{
    delete gStatSystem;
    gStatSystem = nullptr;
}

StatSystem::StatSystem() { registerWithGame(); }

void StatSystem::onKill(Entity*, Entity* victim, int flag)
{
    if (!victim || !victim->isSentient() || !static_cast<const Sentient*>(victim)->countAsKill() || flag != 0)
        return;
    // Kills and deaths are statistics of the player characters, counted here
    // once the player character keeps them.
}
