// A fight in the application on the staged sample, played as a player plays it: foes
// spawned a few cells from the player, the keys pressed one frame each.
#pragma once

#include "client/GameClient.h"
#include "client/PlayerClient.h"
#include "engine/database/Database.h"
#include "game/actors/Actor.h"
#include "game/actors/Covenant.h"
#include "game/actors/Player.h"
#include "game/server/Game.h"
#include "game/server/SpawnSystem.h"
#include "tests/app/StagedApplicationFixture.h"
#include "tests/app/StagedGame.h"
#include "ui/input/InputSystem.h"

class FightFixture : public StagedApplicationTest, protected StagedGame {
protected:
    // Open ground a few cells from the player, on the side away from the covenant's lifestone,
    // which foes go for too; false when there is none.
    static bool openSpotNear(float cells, Position& spot)
    {
        PlayerClient* player = gGameClient->getPlayer();
        const float d = 32.0f * cells;
        const Covenant* own = gGame->getEntity(player->getEntityNumber())
                                  ? gGame->getEntity(player->getEntityNumber())->getCovenant()
                                  : nullptr;
        const Entity* stone = own ? own->getLifestone() : nullptr;
        float farthest = -1.0f;
        for (const Vector2& offset : {Vector2(d, 0.0f), Vector2(0.0f, d), Vector2(-d, 0.0f), Vector2(0.0f, -d)}) {
            Position at = player->getPosition() + offset;
            at.snapToGrid();
            const float away = stone ? at.getDistanceTo(stone->getPosition()) : 0.0f;
            if (player->canMoveTo(at, 5) && away > farthest) {
                farthest = away;
                spot = at;
            }
        }
        return farthest >= 0.0f;
    }
    // The application on the staged sample at 640 x 480 with a test clock, in a new game of
    // the seed: the server's player, or none when the game did not start.
    Player* startFight(const char* name, uint32_t seed)
    {
        tmp.write("Zornhold/User/user.cfg", "developer 1\nr_width 640\nr_height 480\n");
        startupApplication(nullptr, nullptr);
        installClock();
        if (!startNewGame(name, seed))
            return nullptr;
        return dynamic_cast<Player*>(gGame->getEntity(gGameClient->getPlayer()->getEntityNumber()));
    }
    // The monster's mirror once the client shows it in full.
    EntityClient* shown(const Actor* monster)
    {
        if (!monster)
            return nullptr;
        const int number = monster->getEntityNumber();
        EntityClient* mirror = nullptr;
        for (int i = 0; i < 200 && (!(mirror = gGameClient->getEntity(number)) || mirror->getAlpha() < 1.0f); ++i)
            step();
        return mirror;
    }
    // A monster of the entry and level a few cells from the player, on open ground, once the client shows it.
    EntityClient* spawnNear(const char* entry, float cells, int level = 1)
    {
        Position spot;
        if (!openSpotNear(cells, spot))
            return nullptr;
        return shown(gSpawnSystem->spawnMonsterByEntry(spot, gDatabase->findEntry(entry), level));
    }
    static bool alive(int number)
    {
        // The dead are taken away: a foe is looked up again each time.
        const Entity* foe = gGame->getEntity(number);
        return foe && foe->getHealth() > 0;
    }
    void press(int code)
    {
        gInputSystem->keyDown(code);
        step();
        gInputSystem->keyUp(code);
        step();
    }
};
