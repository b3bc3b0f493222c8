// The first area below the town as a newcomer meets it: at a new character's level, and a
// pack of three of its own monsters (its types, its level, its rarity draws) falls to a
// fresh Warden who fights them as the single-player run does, with Tab and the key 1.
#include <gtest/gtest.h>

#include <cstdint>

#include "game/actors/Player.h"
#include "game/world/Level.h"
#include "game/world/World.h"
#include "tests/app/FightFixture.h"

namespace {

class FirstAreaFightTest : public FightFixture, public ::testing::WithParamInterface<uint32_t> {
protected:
    // The main path leaves the town into the grid row below it.
    static const Level* areaBelowTown()
    {
        const Level* town = gWorld->getLevel(gGameClient->getPlayer()->getPosition().level);
        for (int i = 0; town && i < gWorld->getLevelCount(); ++i)
            if (const Level* level = gWorld->getLevel(i);
                level->gridX == town->gridX && level->gridY == town->gridY + 1)
                return level;
        return nullptr;
    }
    // One round of the run's fight: Tab and the key 1, a second, the key 1, a second, twice,
    // then the second its step along the path takes.
    void fightRound()
    {
        for (int half = 0; half < 2; ++half) {
            press(15);
            for (int blow = 0; blow < 2; ++blow) {
                press(2);
                for (int i = 2; i < 20; ++i)
                    step();
            }
        }
        for (int i = 0; i < 20; ++i)
            step();
    }
};

TEST_P(FirstAreaFightTest, AFreshWardenBeatsAPackOfTheAreaBelowTheTown)
{
    Player* hero = startFight("Pack", GetParam());
    ASSERT_NE(hero, nullptr) << "a new game and its player";
    const Level* area = areaBelowTown();
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->monsterLevel, hero->getStat(kCharacterStatLevel)) << "a new character's level";

    for (int k = 0; k < 3; ++k) {
        Position spot;
        ASSERT_TRUE(openSpotNear(2.0f + static_cast<float>(k), spot));
        Actor* foe = gSpawnSystem->createRandomMonster(area->index, 0.0f, false, kMonsterRarityNormal);
        ASSERT_NE(foe, nullptr);
        ASSERT_TRUE(gSpawnSystem->placeMonster(foe, spot, nullptr));
        ASSERT_NE(shown(foe), nullptr);
    }
    // Two kills within the run's bound of the first one (100 s, some 20 rounds).
    const int kills = hero->getFunStat(kCharacterFunStatKills);
    for (int round = 0; round < 20 && hero->getFunStat(kCharacterFunStatKills) < kills + 2 && hero->getHealth() > 0;
         ++round)
        fightRound();
    EXPECT_GE(hero->getFunStat(kCharacterFunStatKills), kills + 2);
    EXPECT_GT(hero->getHealth(), 0) << "the Warden stands";
    ASSERT_TRUE(run("exitWithoutSave"));
}

INSTANTIATE_TEST_SUITE_P(Seeds, FirstAreaFightTest, ::testing::Range(1u, 13u));

} // namespace
