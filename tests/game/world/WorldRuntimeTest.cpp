/*
 * Checks a built world through the global gWorld: queries inside and outside the level list, load
 * and unload notices, positions that cross level borders, the difficulty that items and monsters
 * read, and rebuilding. The fixture builds a world from the same two numbers before each test, so
 * a test can compare concrete levels and names. The level listeners are plain functions without a
 * context argument, so they write into one shared vector, and each kind of event has its own
 * number range. One comparison of that vector therefore checks which events came, for which level,
 * and in what order.
 */
#include <climits>
#include <vector>

#include "game/defs/ItemBase.h"
#include "game/defs/MonsterType.h"
#include "tests/game/world/WorldDump.h"
#include "tests/game/world/WorldFixture.h"

namespace {

// Codes stay distinct for levels below 1000: level 4 loaded is 4, unloaded is -104, loaded for the
// view is 1004 and unloaded for the view is -1104.
std::vector<int> gHeard;

void heardLoaded(int level) { gHeard.push_back(level); }
void heardUnloaded(int level) { gHeard.push_back(-100 - level); }
void heardViewLoaded(int level) { gHeard.push_back(1000 + level); }
void heardViewUnloaded(int level) { gHeard.push_back(-1100 - level); }

class WorldRuntime : public SampleWorldTest {
protected:
    void SetUp() override
    {
        SampleWorldTest::SetUp();
        // A fatal failure in SetUp makes googletest skip the test body, so the tests can use
        // gWorld without checking the build themselves.
        ASSERT_TRUE(build(20240611u, 4242u));
        // Emptied after the build, so that notices given while building do not count either.
        gHeard.clear();
    }
    // The first level of an area entry's levels that stands deeper than the surface.
    static const Level* firstChainLevel()
    {
        // Goes by index, so the result is the lowest match. Callers must expect null when the
        // world has no such level.
        for (int i = 0; i < gWorld->getLevelCount(); ++i)
            if (gWorld->getLevel(i)->depth > 0 && gWorld->getLevel(i)->gridX >= 0)
                return gWorld->getLevel(i);
        return nullptr;
    }
};

TEST_F(WorldRuntime, LevelQueriesAnswerNeutrallyOutsideTheList)
{
    // One below the list, one past its end, and the largest int, where a check that adds one to
    // the index would overflow.
    for (int i : {-1, gWorld->getLevelCount(), INT_MAX}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(gWorld->getLevel(i), nullptr);
        EXPECT_EQ(gWorld->getConnectedLevel(i, kConnectedLevelNorth), -1);
        // The starting values differ from the neutral answers, which shows what the call writes: x
        // and y become 0, while depth keeps its 77.
        int x = 7, y = 7, depth = 77;
        gWorld->getLevelGridPosition(i, x, y, depth);
        EXPECT_EQ(x, 0);
        EXPECT_EQ(y, 0);
        EXPECT_EQ(depth, 77);
        EXPECT_EQ(gWorld->getLevelMonsterLevel(i), 1);
        EXPECT_EQ(gWorld->getLevelName(i), "");
        EXPECT_FALSE(gWorld->isGateLevel(i));
        EXPECT_EQ(gWorld->getSection(i), nullptr);
        EXPECT_EQ(gWorld->getSectionHighestMonsterLevel(i), 0);
        EXPECT_EQ(gWorld->getSectionEndPosition(i).level, -1);
    }
    // The level is valid here, so this call tries the direction argument instead.
    EXPECT_EQ(gWorld->getConnectedLevel(0, 8), -1);
    EXPECT_EQ(gWorld->getPositionLevelName(Position(-1, Vector2())), "");
    EXPECT_EQ(gWorld->findLevelOfAreaEntry(nullptr), nullptr);
}

TEST_F(WorldRuntime, LevelQueriesAnswerFromTheLevels)
{
    const Level* chain = firstChainLevel();
    ASSERT_NE(chain, nullptr);
    int x = 0, y = 0, depth = 0;
    // A chain level takes its grid place from its parent level; only the depth is its own.
    gWorld->getLevelGridPosition(chain->index, x, y, depth);
    EXPECT_EQ(x, chain->parentLevel->gridX);
    EXPECT_EQ(y, chain->parentLevel->gridY);
    EXPECT_EQ(depth, chain->depth);
    EXPECT_EQ(gWorld->getLevelMonsterLevel(chain->index), chain->monsterLevel);
    EXPECT_EQ(gWorld->getLevelName(0), "$$Grimvale$$");
    EXPECT_EQ(gWorld->getPositionLevelName(Position(chain->index, Vector2())),
              chain->area->name + " lvl " + std::to_string(chain->depth));
    EXPECT_EQ(gWorld->getNumSections(), 2);
    const Level* barrow = gWorld->findLevelOfAreaEntry(gDatabase->findEntry("AreaBarrow"));
    ASSERT_NE(barrow, nullptr);
    // Several levels can share an area entry, and the lookup must return the one with the lowest
    // index.
    for (int i = 0; i < barrow->index; ++i)
        EXPECT_NE(gWorld->getLevel(i)->area->getEntry(), barrow->area->getEntry());
    // The end of a section is the middle of its end area's first level.
    const Section* second = gWorld->getSection(1);
    const Position end = gWorld->getSectionEndPosition(1);
    EXPECT_EQ(end.level, second->getEndArea()->getLevels()[0]->index);
    EXPECT_EQ(end.toVector2(), gGameDefinitions->getHalfLevelSize());
}

TEST_F(WorldRuntime, ListenersHearLevelsLoadAndUnload)
{
    gWorld->addLevelListener(&heardLoaded, &heardUnloaded, false);
    gWorld->addLevelListener(&heardViewLoaded, &heardViewUnloaded, true);
    gWorld->notifyLevelLoaded(3, false);
    gWorld->notifyLevelLoaded(4, true);
    gWorld->notifyLevelUnloaded(5, false);
    gWorld->notifyLevelUnloaded(6, true);
    // The flag works differently for the two events. Loading level 4 with true reaches both
    // listeners (4, then 1004), but unloading level 6 with true reaches only the view's listener
    // (-1106).
    EXPECT_EQ(gHeard, (std::vector<int>{3, 4, 1004, -105, -1106}));
    // The frame's update runs only levels whose work is due.
    gHeard.clear();
    gWorld->update();
    EXPECT_TRUE(gHeard.empty());
    Level* level = gWorld->getLevel(2);
    ReportCapture capture;
    // The request only makes the work due; the loading itself happens in the next update.
    level->addLoadRequest(0);
    gWorld->update();
    // Without a resource system there is no area file: the level lays out empty, and
    // the view hears of it too, as a new level's resources are wanted.
    EXPECT_TRUE(level->isGenerated());
    EXPECT_EQ(gHeard, (std::vector<int>{2, 1002}));
    gHeard.clear();
    // The request is still held, but the level is already loaded, so a further update must not
    // announce it again.
    gWorld->update();
    EXPECT_TRUE(gHeard.empty());
    // Dropping the last request unloads at once, without an update, and only the ordinary listener
    // hears of it.
    level->removeLoadRequest(0);
    EXPECT_EQ(gHeard, std::vector<int>{-102});
    // Listeners stay across builds.
    ASSERT_TRUE(build(5u, 6u));
    gHeard.clear();
    gWorld->notifyLevelLoaded(1, false);
    EXPECT_EQ(gHeard, std::vector<int>{1});
}

TEST_F(WorldRuntime, PositionsCrossLevelBordersThroughTheWorld)
{
    const float width = gGameDefinitions->getLevelSize().x;
    for (int i = 0; i < gWorld->getLevelCount(); ++i) {
        const int east = gWorld->getConnectedLevel(i, kConnectedLevelEast);
        if (east == -1)
            continue;
        // Three units past the east border must become x = 3 in the eastern neighbour.
        Position p(i, Vector2(width + 3.0f, 5.0f));
        p.wrapToLevel();
        EXPECT_EQ(p.level, east);
        EXPECT_FLOAT_EQ(p.x, 3.0f);
        // Equal local coordinates in neighbouring levels lie exactly one level width apart, and
        // the western one comes out negative.
        const Vector2 d = Position(i, Vector2(10.0f, 10.0f)) - Position(east, Vector2(10.0f, 10.0f));
        EXPECT_FLOAT_EQ(d.x, -width);
        return;
    }
    // The loop returns after the first pair it has checked. Getting here means nothing was
    // compared, which must not pass as success.
    FAIL() << "no level with an east neighbour";
}

TEST_F(WorldRuntime, ItemsAndMonstersSeeTheWorldsDifficulty)
{
    // create takes no seed, so the seed has to be set before it.
    gWorld->setSeed(20240611u);
    ASSERT_TRUE(gWorld->create("World", kWorldDifficultyLevelChampion));
    int lowest = 100;
    for (int i = 0; i < gWorld->getLevelCount(); ++i)
        lowest = std::min(lowest, gWorld->getLevel(i)->monsterLevel);
    EXPECT_EQ(ItemBase::getWorldInfo().difficulty, kWorldDifficultyLevelChampion);
    EXPECT_EQ(ItemBase::getWorldInfo().lowestMonsterLevel, lowest);
    // Champion worlds start their monster levels at 20.
    EXPECT_GE(gWorld->getLevelMonsterLevel(0), 20);
    const MonsterType* hound = gGameDefinitions->findMonsterType("MarshHound");
    // The minLevel field itself stays unchanged; the getter adds 19 while this world stands, so a
    // minLevel of 1 would read as 20.
    EXPECT_EQ(hound->getMinLevel(), hound->minLevel + 19);
    World::destroyWorld();
    EXPECT_EQ(ItemBase::getWorldInfo().difficulty, 0);
    EXPECT_EQ(hound->getMinLevel(), hound->minLevel);
    EXPECT_EQ(gGateWorld, nullptr);
    EXPECT_EQ(gLevelLayout, nullptr);
}

TEST_F(WorldRuntime, RebuildsOnlyWhenSomethingChanged)
{
    const Level* before = gWorld->getLevel(0);
    // The call answers true whether or not it rebuilds, so the unchanged pointer to level 0 is
    // what shows that the world was kept.
    EXPECT_TRUE(gWorld->rebuildIfChanged(gWorld->getSizeEntryIndex(), 20240611u, "World"));
    EXPECT_EQ(gWorld->getLevel(0), before);
    const std::string dump = dumpWorld(*gWorld);
    EXPECT_TRUE(gWorld->rebuildIfChanged(gWorld->getSizeEntryIndex(), 99u, "World"));
    EXPECT_EQ(gWorld->getSeed(), 99u);
    EXPECT_NE(dumpWorld(*gWorld), dump);
    // Seed and name stay the same here, so the size alone must cause the rebuild.
    const int large = gDatabase->findEntry("WorldSizeLarge")->getIndex();
    EXPECT_TRUE(gWorld->rebuildIfChanged(large, 99u, "World"));
    EXPECT_EQ(gWorld->getGridWidth(), 0); // the grid lives only while building
    EXPECT_EQ(gWorld->getSelectedSize()->name, "Large");
}

TEST_F(WorldRuntime, NoAdventureAndNoWorldEntryIsCritical)
{
    // An empty database holds neither the named adventure nor a world entry to fall back on.
    Database::destroy();
    Database::create();
    // EXPECT_EXIT runs the call in a child process, so the exit ends neither the test program nor
    // this process's world.
    EXPECT_EXIT(gWorld->create("Nothing", 0), testing::ExitedWithCode(1), "Invalid Adventure!");
}

} // namespace
