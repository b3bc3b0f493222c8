// Players among the world's objects on an opened-up level 0 of the sample world:
// doors, traps and gates made from their sample entries as the level's objects
// are, and helpers to place them by grid cell.
#pragma once

#include <string>

#include "game/actors/Door.h"
#include "game/actors/Gate.h"
#include "game/actors/Projectile.h"
#include "game/actors/Trap.h"
#include "tests/game/actors/PlayerFixture.h"

class ObjectPlayerTest : public PlayerTest {
protected:
    void SetUp() override
    {
        PlayerTest::SetUp();
        if (!HasFatalFailure())
            field = &openField(0);
    }

    static Position cell(int cx, int cy, int level = 0) { return cellCentre(level, cx, cy); }
    // An object of the entry at the cell, in the game and built, as the level's
    // objects are made.
    template <class T>
    static T* object(const char* entry, int cx, int cy, int facing = 0, int level = 0)
    {
        auto* made = new T();
        made->setDefinition(gDatabase->findEntry(entry));
        const Position at = cell(cx, cy, level);
        made->setDirection(facing);
        made->setPosition(at);
        made->setMovePosition(at);
        gGame->addEntity(made);
        made->build();
        return made;
    }
    // A joined player standing on the cell.
    Player* playerAt(int cx, int cy, int level = 0)
    {
        Player* p = join();
        p->teleportTo(cell(cx, cy, level));
        link.commands.clear();
        return p;
    }
    // The first level with monsters of level 1 or more, opened up; -1 for none.
    static int openMonsterLevel()
    {
        for (int level = 1; level < gWorld->getLevelCount(); ++level)
            if (gWorld->getLevelMonsterLevel(level) >= 1) {
                openField(level);
                return level;
            }
        return -1;
    }
    int soundsOf(const char* file) const
    {
        int n = 0;
        for (const RecordingLink::Sound& s : link.sounds)
            if (s.file == file)
                ++n;
        return n;
    }
    // Steps until the condition holds, at most n.
    template <class F>
    static bool stepUntil(F condition, int n = 200)
    {
        for (int i = 0; i < n; ++i) {
            if (condition())
                return true;
            steps(1);
        }
        return condition();
    }

    Level* field = nullptr;
};
