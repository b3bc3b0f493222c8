/*
 * Tests a single Level without building a world: its name, root and connectors, its defaults, its
 * random positions and the values it passes on from its Area. The fixture loads three small areas
 * from text, and a test points a plain Level at one of them or leaves the area null. Where a test
 * needs a generated level, generate() writes the loaded data by hand, so the reached blocks are
 * known exactly. Tests that predict a draw reseed the stream and repeat the draw themselves.
 */
#include <memory>

#include "tests/game/world/WorldFixture.h"

namespace {

class LevelTest : public WorldTextTest {
protected:
    void SetUp() override
    {
        WorldTextTest::SetUp();
        // Nameless leaves out Name so that the empty-name case can be tested. Corner limits its
        // blocks to 1 by 1, which confines the draws for an open position to block 0.
        define("Caves { Type Area Name \"Caves\" RandomLevelGenerator Cave }\n"
               "Nameless { Type Area RandomLevelGenerator Cave }\n"
               "Corner { Type Area Name \"Corner\" RandomLevelGenerator Normal MaxBlockWidth 1 MaxBlockHeight 1 }\n");
        caves.reset(loadArea("Caves"));
        nameless.reset(loadArea("Nameless"));
        corner.reset(loadArea("Corner"));
    }
    static float block() { return gGameDefinitions->getBlockSize().x; }
    // Loaded data of a generated level whose walk reached the given blocks.
    static void generate(Level& level, std::initializer_list<int> reached)
    {
        // Call this once per level: the pointer is simply replaced, whatever it held before.
        level.loadedData = new LevelLoadedData();
        level.loadedData->generated = true;
        // Sixteen blocks are four rows of four, indexed as row * 4 + column, so block 5 is column
        // 1, row 1.
        level.loadedData->reachableBlocks.assign(16, false);
        for (int b : reached)
            level.loadedData->reachableBlocks[static_cast<size_t>(b)] = true;
    }

    // The fixture owns the areas; levels in the tests borrow raw pointers to them.
    std::unique_ptr<Area> caves;
    std::unique_ptr<Area> nameless;
    std::unique_ptr<Area> corner;
};

TEST_F(LevelTest, NamesRootsAndEntrances)
{
    struct Case {
        Area* area;
        int depth;
        const char* name;
    };
    // Depth 0 gives the bare name and depth 2 appends " lvl 2". Without a name or without an area
    // the result stays empty, with no depth suffix.
    const Case cases[] = {
        {caves.get(), 0, "Caves"}, {caves.get(), 2, "Caves lvl 2"}, {nameless.get(), 2, ""}, {nullptr, 1, ""}};
    for (const Case& c : cases) {
        Level level;
        level.area = c.area;
        level.depth = c.depth;
        EXPECT_EQ(level.getName(), c.name);
    }
    // A chain of three: the root is found by following parentLevel until a level has none, so top
    // is its own root.
    Level top, middle, bottom;
    middle.parentLevel = &top;
    bottom.parentLevel = &middle;
    EXPECT_EQ(top.getRootLevel(), &top);
    EXPECT_EQ(bottom.getRootLevel(), &top);
    EXPECT_EQ(top.getDownLevel(), -1);
    // The two connectors differ in target and in the last flag. The down level is 9, not the 7
    // added first, so the flag decides and not the order.
    top.addPointConnector(Position(), 7, 0, false);
    top.addPointConnector(Position(), 9, 0, true);
    EXPECT_EQ(top.getDownLevel(), 9);
    // A connector's position is valid whatever it was given.
    EXPECT_TRUE(top.pointConnectors[0].position.valid);
    // A fresh level: closed sides, no neighbours, monster level 1, the gate nowhere.
    EXPECT_EQ(top.edgeTypes, Array<LevelEdgeType>(4, kLevelEdgeClosed));
    EXPECT_EQ(top.connectedLevels, Array<int>(8, -1));
    EXPECT_EQ(top.monsterLevel, 1);
    EXPECT_EQ(top.gatePosition.level, -1);
    EXPECT_TRUE(top.gatePosition.valid);
    EXPECT_FALSE(top.isGenerated());
    EXPECT_FALSE(top.needsUpdate());
}

TEST_F(LevelTest, AnOpenPositionOfALevelNotGeneratedIsTheFirstDrawOnIt)
{
    Level level;
    level.index = 0;
    level.area = corner.get();
    for (uint32_t seed = 1; seed <= 30; ++seed) {
        // The same seed is set before the level's draw and again before the test's own, so both
        // start from the same number in stream 1.
        RandomSystem::seedStream(1, seed);
        const Position p = level.getRandomOpenPosition();
        RandomSystem::seedStream(1, seed);
        // x is drawn before y, in separate statements, because C++ leaves the order of evaluating
        // function arguments open. The range is one block, not the level's width, because of
        // Corner's limits.
        const float x = RandomSystem::randomScaled(block(), 1);
        const float y = RandomSystem::randomScaled(block(), 1);
        Position expected(0, Vector2(x, y));
        expected.snapToGrid();
        EXPECT_EQ(p.level, 0);
        EXPECT_EQ(p.toVector2(), expected.toVector2()) << seed;
        // The area's block limits keep it in the first block (snapped onto the grid).
        EXPECT_LE(p.x, block() + 8.0f);
    }
    level.setRandomGatePosition();
    EXPECT_TRUE(level.hasGatePosition);
    EXPECT_EQ(level.gatePosition.level, 0);
}

TEST_F(LevelTest, AnOpenPositionOfAGeneratedLevelLiesInAReachedBlock)
{
    Level level;
    level.index = 0;
    level.area = caves.get();
    generate(level, {5});
    EXPECT_TRUE(level.isGenerated());
    EXPECT_TRUE(level.isBlockReachable(1, 1));
    EXPECT_FALSE(level.isBlockReachable(0, 0));
    // Column 4 is past the last column, 3, and must read as not reachable.
    EXPECT_FALSE(level.isBlockReachable(4, 1));
    for (int i = 0; i < 50; ++i) {
        const Position p = level.getRandomOpenPosition();
        int column = -1, row = -1;
        // Block 5 is the only one marked as reached, so every draw has to end there. The assertion
        // stops at the first miss and prints the position.
        ASSERT_EQ(level.worldToBlock(p.x, p.y, column, row), 5) << p.x << " " << p.y;
    }
}

TEST_F(LevelTest, AnOpenPositionSearchEndsWhereTheWalkReachedNothingDrawn)
{
    // Draws only reach block 0; the walk reached block 3 alone.
    Level level;
    level.index = 0;
    level.area = corner.get();
    generate(level, {3});
    ReportCapture capture;
    const Position p = level.getRandomOpenPosition();
    // Exactly one developer report marks the search that gave up. The position still lies in block
    // 3, which no draw could hit, so it comes from the fallback.
    EXPECT_EQ(capture.at(kPrintDeveloper).size(), 1u);
    int column = -1, row = -1;
    EXPECT_EQ(level.worldToBlock(p.x, p.y, column, row), 3);
    EXPECT_EQ(p.level, 0);
    // Nothing reached at all: the middle of the level.
    level.loadedData->reachableBlocks.assign(16, false);
    capture.clear();
    const Position middle = level.getRandomOpenPosition();
    EXPECT_EQ(capture.at(kPrintDeveloper).size(), 1u);
    EXPECT_EQ(middle.toVector2(), gGameDefinitions->getHalfLevelSize());
}

TEST_F(LevelTest, APositionInABlockStaysInThatBlock)
{
    Level level;
    level.index = 0;
    RandomSystem::seedStream(0, 77u);
    for (int i = 0; i < 100; ++i) {
        // Column 2, row 1: x must lie between two and three block widths, y between one and two
        // block heights, edges included.
        const Position p = level.getRandomPositionInBlock(2, 1);
        ASSERT_EQ(p.level, 0);
        ASSERT_GE(p.x, 2 * block());
        ASSERT_LE(p.x, 3 * block());
        ASSERT_GE(p.y, block());
        ASSERT_LE(p.y, 2 * block());
    }
    // A block beyond the level never holds a draw: the search ends on the level's edge.
    const Position outside = level.getRandomPositionInBlock(9, 1);
    EXPECT_EQ(outside.level, 0);
    EXPECT_LT(outside.x, gGameDefinitions->getLevelSize().x);
}

TEST_F(LevelTest, TheAreasValuesThroughTheLevel)
{
    Level level;
    // With no area set, each getter has to answer with a neutral value instead of reading through
    // the null pointer.
    EXPECT_EQ(level.getMinMonsterLevel(), 1);
    EXPECT_EQ(level.pickChestEntry(), nullptr);
    EXPECT_FALSE(level.hasMonsters());
    EXPECT_EQ(level.getDefaultShader(), -1);
    EXPECT_TRUE(level.getSunColor(12.0f).isBlack());
    // The fields are set directly on the loaded area, before the level is pointed at it.
    caves->monsterChancePerBlock = 0.5f;
    caves->maxMonsterLevelOffset = 2;
    caves->areaDown = "Below";
    caves->autoMap = true;
    level.area = caves.get();
    level.setMonsterLevel(4);
    EXPECT_TRUE(caves->areTypesChosen());
    // The level's 4 plus the area's offset of 2 gives 6.
    EXPECT_EQ(level.getMaxMonsterLevel(), 6);
    EXPECT_TRUE(level.hasMonsters());
    EXPECT_EQ(level.getAreaDown(), "Below");
    EXPECT_TRUE(level.isAutoMap());
    int monsterLevel = 0;
    // The area offers no monster type, so the pick is null, yet the output argument is still
    // filled with the level's own 4.
    EXPECT_EQ(level.pickSpawnMonsterType(monsterLevel), nullptr);
    EXPECT_EQ(monsterLevel, 4);
    level.setMonsterLevelValue(9);
    EXPECT_EQ(level.monsterLevel, 9);
}

} // namespace
