#include "game/world/StatSystem.h"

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
    if (!victim || flag != 0)
        return;
    // Kills and deaths are statistics of player characters, which count here
    // once they exist; so far no creature is a player.
}
