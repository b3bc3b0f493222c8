// The kill statistics: kills and deaths of the player characters, counted from
// the kill broadcast.
#pragma once

#include "game/actors/GameSystem.h"

class StatSystem : public GameSystem {
public:
    // Nothing when one exists.
    static void create();
    static void destroy();

    StatSystem();

    void onKill(Entity* killer, Entity* victim, int flag) override;
};

extern StatSystem* gStatSystem;
