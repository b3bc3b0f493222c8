/*
 * Holds the one statistics object and turns a kill into player counters, one for the killer and
 * one for the victim.
 */
#include "game/actors/StatSystem.h"

#include "game/actors/Player.h"
#include "game/actors/Sentient.h"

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

void StatSystem::onKill(Entity* killer, Entity* victim, int flag)
{
    if (!victim || !victim->isSentient() || !static_cast<const Sentient*>(victim)->countAsKill() || flag != 0)
        return;
    // A null or non-player killer just fails the cast, and the victim's death is still counted
    // below.
    if (auto* player = dynamic_cast<Player*>(killer))
        player->getFunStats().add(kCharacterFunStatKills, 1);
    if (auto* player = dynamic_cast<Player*>(victim))
        player->getFunStats().add(kCharacterFunStatDeaths, 1);
}
