// The sample's barrow priests and grave ghouls on a level whose area spawns
// them, in a running game: a priest calls a fallen skeleton back, a ghoul
// walks to a corpse and feeds on it, each through its own behaviour stack.
#include <vector>

#include "engine/database/Database.h"
#include "game/defs/MonsterArchetype.h"
#include "game/world/Area.h"
#include "game/world/Level.h"
#include "tests/game/actors/CovenantWorldFixture.h"

namespace {

class PriestAndGhoul : public CovenantWorld {
protected:
    static constexpr float kStep = 0.05f;

    // The first level of the World whose area spawns the archetype, -1 when none.
    static int levelSpawning(const char* archetype)
    {
        auto* wanted = const_cast<MonsterArchetype*>(gGameDefinitions->findMonsterArchetype(archetype));
        if (!wanted)
            return -1;
        for (int i = 0; i < gWorld->getLevelCount(); ++i)
            if (const Area* area = gWorld->getLevel(i)->area; area && area->getMonsterSpawns().find(wanted) >= 0)
                return i;
        return -1;
    }

    // The level laid open with a watching player out of the monsters' sight,
    // and the monster of the type at its middle.
    Actor* standOn(int level, const char* type)
    {
        openField(level);
        centre = Position(level, gGameDefinitions->getLevelSize() * 0.5f);
        Player* watcher = addPlayer(level, centre.x - 600.0f, centre.y, 5);
        watcher->setEntityFlag(Entity::kFlagInvulnerable, true);
        return addMonster(type, 5, centre);
    }

    // A skeleton falls beside the monster every few seconds (a corpse lies
    // only a few seconds before it fades) until the test is met or a minute
    // of game time has passed; true when it was met.
    template <class Met>
    bool skeletonsFallUntil(Met met)
    {
        for (int step = 0; step < static_cast<int>(60.0f / kStep); ++step) {
            if (step % static_cast<int>(4.0f / kStep) == 0) {
                Actor* skeleton =
                    addMonster("BarrowSkeleton", 3, Position(centre.level, centre.toVector2() + Vector2(90, 0)));
                if (!skeleton)
                    return false;
                skeleton->kill();
                fallen.emplace_back(skeleton);
            }
            game->update(kStep);
            if (met())
                return true;
        }
        return false;
    }

    Position centre;
    std::vector<SafePtr<Actor>> fallen;
};

TEST_F(PriestAndGhoul, APriestRaisesAFallenSkeleton)
{
    const int level = levelSpawning("BarrowPriests");
    ASSERT_GE(level, 0) << "no area spawns barrow priests";
    Actor* priest = standOn(level, "BarrowPriest");
    ASSERT_NE(priest, nullptr);
    const bool raised = skeletonsFallUntil([&] {
        // Killed, a skeleton is dying by the end of the step: one standing with
        // its health back was raised.
        for (const SafePtr<Actor>& f : fallen)
            if (f && f->isAlive() && f->getHealth() > 0)
                return true;
        return false;
    });
    EXPECT_TRUE(raised);
    EXPECT_TRUE(priest->isAlive());
}

TEST_F(PriestAndGhoul, AGhoulFeedsOnACorpseAndIsSated)
{
    const int level = levelSpawning("Ghouls");
    ASSERT_GE(level, 0) << "no area spawns ghouls";
    Actor* ghoul = standOn(level, "GraveGhoul");
    ASSERT_NE(ghoul, nullptr);
    const DatabaseEntry* sated = gDatabase->findEntry("Sated");
    ASSERT_NE(sated, nullptr);
    ghoul->setHealth(ghoul->getMaxHealth() / 2);
    const int hungry = ghoul->getHealth();
    const bool fed = skeletonsFallUntil([&] { return ghoul->getStatusEffectLevel(sated) >= 1; });
    EXPECT_TRUE(fed);
    EXPECT_GT(ghoul->getHealth(), hungry);
    // What it fed on is gone for good.
    int gone = 0;
    for (const SafePtr<Actor>& f : fallen)
        gone += !f || f->getDeathState() == kDeathStateGone ? 1 : 0;
    EXPECT_GE(gone, 1);
}

} // namespace
