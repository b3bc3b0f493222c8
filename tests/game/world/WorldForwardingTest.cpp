/*
 * Checks the World's calls that take a level index and pass the question on to the level, its area
 * or the adventure. Each test starts from the same sample world, built in SetUp from fixed seeds.
 * Expected answers are mostly read from the level or area itself, so a change to the sample
 * content seldom breaks them. Indices that name no level have to get a neutral answer, and tiles
 * or cells beyond a level's border have to land in the right neighbour.
 */
#include <climits>

#include "engine/core/ColorSystem.h"
#include "engine/loc/Translation.h"
#include "tests/game/world/WorldFixture.h"

namespace {

class WorldForwarding : public SampleWorldTest {
protected:
    void SetUp() override
    {
        // The base comes first, since it loads the definitions and makes the World that build
        // uses. If the build fails, the fatal assertion keeps the test body from running.
        SampleWorldTest::SetUp();
        ASSERT_TRUE(build(20240611u, 4242u));
    }
    // Read from the loaded definitions, so the tile tests hold for whatever level size the content
    // sets.
    static int tilesAcross() { return gGameDefinitions->getLevelTileWidth(); }
    static int tilesUp() { return gGameDefinitions->getLevelTileHeight(); }
    static Time seconds(float s)
    {
        Time t;
        t.setSeconds(s);
        return t;
    }
};

TEST_F(WorldForwarding, AnInvalidIndexGetsTheNeutralAnswer)
{
    // Just below the range, just past its end, and the smallest int.
    for (int i : {-1, gWorld->getLevelCount(), INT_MIN}) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(gWorld->isDungeonLevel(i));
        EXPECT_FALSE(gWorld->isLevelLoaded(i));
        EXPECT_EQ(gWorld->getRootLevel(i), nullptr);
        EXPECT_EQ(gWorld->getDownLevel(i), -1);
        for (const Position& p : {gWorld->getGatePosition(i), gWorld->getRandomOpenPosition(i),
                                  gWorld->getRandomPositionInBlock(i, 1, 1)}) {
            EXPECT_EQ(p.level, -1);
            EXPECT_EQ(p.toVector2(), Vector2());
        }
        EXPECT_EQ(gWorld->getLevelStartPosition(i, "West"), Vector2());
        EXPECT_FALSE(gWorld->isBlockReachable(i, 0, 0));
        // Without a level a block counts as empty but not as reachable.
        EXPECT_TRUE(gWorld->isBlockEmpty(i, 0, 0));
        EXPECT_EQ(gWorld->getNumTrapsForBlock(i), 0);
        int monsterLevel = 77;
        EXPECT_EQ(gWorld->pickSpawnMonsterType(i, monsterLevel), nullptr);
        EXPECT_EQ(gWorld->pickChestEntry(i), nullptr);
        EXPECT_EQ(gWorld->pickTrapEntry(i), nullptr);
        EXPECT_EQ(gWorld->getRarityChance(i, 1, false), 0.0f);
        EXPECT_EQ(gWorld->getNpcSpawnChance(i), 0.0f);
        EXPECT_FALSE(gWorld->trapsAllowed(i));
        EXPECT_FALSE(gWorld->canBePurged(i));
        EXPECT_FALSE(gWorld->isSecretLevel(i));
        EXPECT_FALSE(gWorld->uniqueMonstersAllowed(i));
        EXPECT_EQ(gWorld->getTreasureMapChestName(i), "");
        EXPECT_EQ(gWorld->getLevelTextFile(i), "");
        EXPECT_EQ(gWorld->getColorTransitionTime(i), 0.0f);
        const Color sun = gWorld->getSunColor(i, 12.0f);
        EXPECT_EQ(sun.r + sun.g + sun.b, 0.0f);
        EXPECT_EQ(gWorld->getLevelMapShader(i).getIndex(), -1);
        EXPECT_EQ(gWorld->getLevelSoundFileName(i), "");
        // These two return nothing; the test only asks that they come back from an invalid index
        // with a null pointer.
        gWorld->addMonsterType(i, nullptr);
        gWorld->removeQuestSpawns(i, nullptr);
    }
    EXPECT_FALSE(gWorld->usesMonsterType(nullptr, 0)) << "no type is used anywhere";
}

TEST_F(WorldForwarding, ValidIndicesAskTheLevelAndItsArea)
{
    const Level* chain = nullptr;
    // Stops at the first dungeon level, which has a parent to compare with.
    for (int i = 0; i < gWorld->getLevelCount() && !chain; ++i)
        if (gWorld->getLevel(i)->isDungeon)
            chain = gWorld->getLevel(i);
    ASSERT_NE(chain, nullptr);
    EXPECT_TRUE(gWorld->isDungeonLevel(chain->index));
    EXPECT_FALSE(gWorld->isDungeonLevel(0));
    // Asked through the parent, because a level and its parent have to lead to the same root.
    EXPECT_EQ(gWorld->getRootLevel(chain->index), chain->parentLevel->getRootLevel());
    EXPECT_EQ(gWorld->getDownLevel(chain->parentLevel->index), chain->parentLevel->getDownLevel());
    EXPECT_FALSE(gWorld->isLevelLoaded(0)) << "nothing holds a level yet";
    // An empty connector name falls back to the start position of the area.
    EXPECT_EQ(gWorld->getLevelStartPosition(0, ""), gWorld->getLevel(0)->area->startPosition);
    const Area* town = gWorld->getLevel(0)->area;
    EXPECT_EQ(gWorld->getNpcSpawnChance(0), town->npcSpawnChance);
    EXPECT_EQ(gWorld->trapsAllowed(0), town->trapsAllowed);
    EXPECT_EQ(gWorld->canBePurged(0), town->canBePurged);
    EXPECT_EQ(gWorld->getLevelSoundFileName(0), town->soundFileName);
    EXPECT_TRUE(gWorld->isSecretLevel(gWorld->getFirstSecretLevel()));
    EXPECT_EQ(gWorld->getLevelMusicName(0), "Music/town.ogg") << "the town names the adventure's piece";
    EXPECT_EQ(gWorld->getMusicName(), "Music/town.ogg");
}

TEST_F(WorldForwarding, TilesOutsideALevelMapIntoItsNeighbours)
{
    // Tiles count from 0 at the south-west corner, so -1 lies in the west or south neighbour and w
    // or h in the east or north one. With w = 64, x = -3 becomes 61 of the western level and x =
    // 66 becomes 2 of the eastern one.
    const int w = tilesAcross();
    const int h = tilesUp();
    struct Case {
        int x, y;
        // The value -2 cannot be mistaken for an empty neighbour, which is -1.
        int slot; // -2: the level itself
        int mappedX, mappedY;
    };
    // clang-format off
    const Case cases[] = {
        {-1, -1, kConnectedLevelSouthWest, w - 1, h - 1},
        {-1, 5,  kConnectedLevelWest,      w - 1, 5},
        {-3, h,  kConnectedLevelNorthWest, w - 3, 0},
        {7, -2,  kConnectedLevelSouth,     7, h - 2},
        {7, 9,   -2,                       7, 9},
        {0, h + 1, kConnectedLevelNorth,   0, 1},
        {w, -1,  kConnectedLevelSouthEast, 0, h - 1},
        {w + 2, 3, kConnectedLevelEast,    2, 3},
        {w, h,   kConnectedLevelNorthEast, 0, 0},
    };
    // clang-format on
    for (int i = 0; i < gWorld->getLevelCount(); ++i)
        for (const Case& c : cases) {
            // No expected answer is -9, so an output that is left unwritten fails the checks.
            int level = -9, x = -9, y = -9;
            gWorld->getNeighbourTile(i, c.x, c.y, level, x, y);
            // Where the slot is empty, -1 is expected as the level, yet the mapped tile is still
            // checked.
            const int expected = c.slot == -2 ? i : gWorld->getConnectedLevel(i, c.slot);
            ASSERT_EQ(level, expected) << "level " << i << " tile " << c.x << ", " << c.y;
            EXPECT_EQ(x, c.mappedX);
            EXPECT_EQ(y, c.mappedY);
        }

    // Somewhere a slot is empty: the tile lies in no level.
    bool sawEmpty = false;
    // The flag makes sure that an empty slot really turned up; without it the loop could pass
    // having checked nothing.
    for (int i = 0; i < gWorld->getLevelCount(); ++i)
        if (gWorld->getConnectedLevel(i, kConnectedLevelSouthWest) == -1) {
            int level = 0, x = 0, y = 0;
            gWorld->getNeighbourTile(i, -1, -1, level, x, y);
            EXPECT_EQ(level, -1);
            sawEmpty = true;
        }
    EXPECT_TRUE(sawEmpty);

    // Cells use the level's size in cells.
    const int cells = gGameDefinitions->getLevelCellWidth();
    int level = 0, x = 0, y = 0;
    // Column cells is the first one past the eastern border, so it becomes column 0 of the east
    // neighbour while the row stays 4.
    gWorld->getNeighbourCell(0, cells, 4, level, x, y);
    EXPECT_EQ(level, gWorld->getConnectedLevel(0, kConnectedLevelEast));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 4);
    gWorld->getNeighbourCell(-1, 3, 4, level, x, y);
    EXPECT_EQ(level, -1);

    // Cells round down and not toward zero: y = -1 has to give cell -1, since cell 0 would put a
    // point outside the level inside it.
    gWorld->getGridCell(Position(2, Vector2(100.0f, -1.0f)), x, y);
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, -1);
    int column = 0, row = 0;
    // Blocks are numbered row by row, four to a row: 9 = 2 * 4 + 1 is column 1 of row 2.
    World::getBlockColumnRow(9, column, row);
    EXPECT_EQ(column, 1);
    EXPECT_EQ(row, 2);
}

TEST_F(WorldForwarding, MonsterLevelLookupPicksByFraction)
{
    for (bool skipDungeons : {false, true}) {
        SCOPED_TRACE(skipDungeons);
        // Taken from a level in the middle of the world, so that the monster level looked up does
        // exist.
        const int m = gWorld->getLevel(gWorld->getLevelCount() / 2)->monsterLevel;
        std::vector<Level*> exact;
        for (int i = 0; i < gWorld->getLevelCount(); ++i) {
            Level* l = gWorld->getLevel(i);
            // Rebuilds the list the lookup should choose from, in index order, leaving out levels
            // with a parent when dungeons are skipped.
            if (l->hasMonsters() && l->monsterLevel == m && !(skipDungeons && l->parentLevel))
                exact.push_back(l);
        }
        // An empty list is acceptable only when dungeons are skipped, as this monster level may
        // occur just below a parent.
        if (exact.empty()) {
            EXPECT_TRUE(skipDungeons) << "monster level " << m;
            continue;
        }
        // Fraction 0 picks the first match and 1 the last, not one past it; a fraction below 0 is
        // held at the first.
        EXPECT_EQ(gWorld->findLevelByMonsterLevel(m, 0.0f, skipDungeons), exact.front());
        EXPECT_EQ(gWorld->findLevelByMonsterLevel(m, 1.0f, skipDungeons), exact.back());
        EXPECT_EQ(gWorld->findLevelByMonsterLevel(m, 0.999f, skipDungeons), exact.back());
        EXPECT_EQ(gWorld->findLevelByMonsterLevel(m, -3.0f, skipDungeons), exact.front());
    }
    // A monster level far above every level in the world finds nothing and gives null.
    EXPECT_EQ(gWorld->findLevelByMonsterLevel(100000, 0.5f, false), nullptr);
}

TEST_F(WorldForwarding, TimeGoalsAndTheirText)
{
    // The sample's great time is 3600 s at 1.5, its good time 7200 s at 1.2.
    EXPECT_TRUE(gWorld->isGreatTime(seconds(3599.5f)));
    EXPECT_FALSE(gWorld->isGreatTime(seconds(3600.0f))) << "a tie is not better";
    EXPECT_FLOAT_EQ(gWorld->getTimeScoreMult(seconds(100.0f)), 1.5f);
    // Exactly 3600 s misses the great time but is still good, hence 1.2; at exactly 7200 s both
    // are missed and the factor is 1.
    EXPECT_FLOAT_EQ(gWorld->getTimeScoreMult(seconds(3600.0f)), 1.2f);
    EXPECT_FLOAT_EQ(gWorld->getTimeScoreMult(seconds(7200.0f)), 1.0f);
    Time late;
    // A single hour would still beat the good time of 7200 s, so the leading 1 has to be a longer
    // span than that.
    late.set(1, 0, 0, 0.0f);
    EXPECT_FALSE(gWorld->isGoodTime(late));

    String text;
    gWorld->getTimeGoalsText(seconds(5000.0f), text);
    // 5000 s is 3600 + 23 * 60 + 20, hence 1:23:20. Each goal stands between its own colour code
    // and code 145, so the colour does not run on into the next line.
    const String expected = Translation::makeToken("CurrentTime", "%s", " 1:23:20") + "\n\n" +
                            ColorSystem::getColorCode(1) + Translation::makeToken("GreatTime", "%s", " 1:00:00") +
                            ColorSystem::getColorCode(145) + "\n" + ColorSystem::getColorCode(2) +
                            Translation::makeToken("GoodTime", "%s", " 2:00:00") + ColorSystem::getColorCode(145);
    EXPECT_EQ(text, expected);
}

TEST_F(WorldForwarding, GatesLivesAndDifficulty)
{
    // With 1 as the last argument the name is a fixed one; with 2, as below, it comes from the
    // level the gate leads to.
    EXPECT_EQ(gWorld->getGateName(0, 1, true, 1), "ObjectGate");
    const Level* chain = nullptr;
    for (int i = 0; i < gWorld->getLevelCount() && !chain; ++i)
        if (gWorld->getLevel(i)->isDungeon)
            chain = gWorld->getLevel(i);
    ASSERT_NE(chain, nullptr);
    const int upper = chain->parentLevel->index;
    // The connected level is told which level the gate stands in and which way it leads, so both
    // directions are compared.
    for (bool down : {true, false})
        EXPECT_EQ(gWorld->getGateName(upper, chain->index, down, 2), chain->getGateName(upper, down));
    // With no connected level there is nothing to ask, and the name is empty.
    EXPECT_EQ(gWorld->getGateName(upper, -1, true, 2), "");

    EXPECT_EQ(gWorld->getPlayerLives(), 3);
    gWorld->setSeed(20240611u);
    // The second argument is the difficulty: at 0 the adventure's three lives stand, at 3 they
    // come down to the floor of one.
    ASSERT_TRUE(gWorld->create("World", 3));
    EXPECT_EQ(gWorld->getPlayerLives(), 1) << "never below one life";
}

} // namespace
