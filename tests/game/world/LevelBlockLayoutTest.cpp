// The random block layout: the full-grid and the connected method on area files
// served by the resource system, with the level's sides and the area's limits.
#include <gtest/gtest.h>

#include "LevelFixture.h"

namespace {

class BlockLayoutTest : public LevelFileTest {};

Array<int> gridOf(const Level& level) { return level.loadedData->blockGrid; }

bool isClosed(const AreaResource& file, int type) { return file.isClosedConnection(type); }

TEST_F(BlockLayoutTest, TheSameSeedAndFileGiveTheSameGrid)
{
    // Ground is laid out by the full-grid method and Cave by the connected one.
    for (const char* area : {"Ground", "Cave"}) {
        SCOPED_TRACE(area);
        // Every call of loaded makes a new Level with its own Area, so a and b share the file and
        // the seed but no layout data. The fixture holds levels by pointer, so a stays valid while
        // later calls append more.
        const Level& a = loaded(area, 1234);
        const Level& b = loaded(area, 1234);
        ASSERT_TRUE(a.isGenerated());
        EXPECT_EQ(gridOf(a), gridOf(b));
        EXPECT_EQ(a.loadedData->reachableBlocks, b.loadedData->reachableBlocks);
        // Two seeds may give the same grid by chance, so one differing grid among seeds 1 to 9 is
        // enough and ends the loop.
        bool differs = false;
        for (uint32_t seed = 1; seed < 10 && !differs; ++seed)
            differs = gridOf(loaded(area, seed)) != gridOf(a);
        EXPECT_TRUE(differs) << "other seeds give other layouts";
    }
}

TEST_F(BlockLayoutTest, AllSidesClosedGiveClosedBordersAndMatchingInnerSides)
{
    for (uint32_t seed : {1u, 2u, 3u, 99u}) {
        const Level& level = loaded("Ground", seed);
        const AreaResource& file = *level.getAreaFile();
        // Positions count row by row from the bottom left: column 1 in row 2 is position 2 * 4 + 1
        // = 9. Row 3 therefore lies on the level's top side and row 0 on its bottom.
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column) {
                SCOPED_TRACE(testing::Message() << "seed " << seed << " at " << column << ", " << row);
                // A Normal level whose area has a block for every position fills them all.
                ASSERT_NE(at(level, column, row), -1);
                if (row == 3) {
                    EXPECT_TRUE(isClosed(file, side(level, column, row, kBlockEdgeTop)));
                }
                if (row == 0) {
                    EXPECT_TRUE(isClosed(file, side(level, column, row, kBlockEdgeBottom)));
                }
                if (column == 0) {
                    EXPECT_TRUE(isClosed(file, side(level, column, row, kBlockEdgeLeft)));
                }
                if (column == 3) {
                    EXPECT_TRUE(isClosed(file, side(level, column, row, kBlockEdgeRight)));
                }
                // Each block was chosen for what its left and lower neighbours offer.
                if (column < 3) {
                    // The arguments follow the order of placing: first the side already there,
                    // then the side of the block chosen to fit it. For position 9 that is its
                    // right side against the left side of position 10.
                    EXPECT_TRUE(file.connectionMatches(side(level, column, row, kBlockEdgeRight),
                                                       side(level, column + 1, row, kBlockEdgeLeft)));
                }
                if (row < 3) {
                    EXPECT_TRUE(file.connectionMatches(side(level, column, row, kBlockEdgeTop),
                                                       side(level, column, row + 1, kBlockEdgeBottom)));
                }
            }
    }
}

TEST_F(BlockLayoutTest, ABottleneckLinesUpWithTheLevelsOpening)
{
    // makeLevel makes no request, because the sides must be set before update lays the level out
    // from them.
    Level& level = makeLevel("Ground", 77);
    level.edgeTypes[kBlockEdgeRight] = kLevelEdgeBottleneck;
    // An edge position counts blocks along its side: rows for the right side, columns for the top.
    // This opening belongs to column 3, row 2, which is position 11.
    level.edgePositions[kBlockEdgeRight] = 2;
    level.edgeTypes[kBlockEdgeTop] = kLevelEdgeBottleneck;
    level.edgePositions[kBlockEdgeTop] = 3;           // the first level's opening sits at the corner
    level.edgeTypes[kBlockEdgeLeft] = kLevelEdgeOpen; // asks for closed border blocks too
    level.addLoadRequest(0);
    level.update();
    const AreaResource& file = *level.getAreaFile();
    const int neck = file.getLevelBottleneckType();
    for (int row = 0; row < 4; ++row) {
        EXPECT_EQ(side(level, 3, row, kBlockEdgeRight) == neck, row == 2) << row;
        EXPECT_TRUE(row == 2 || isClosed(file, side(level, 3, row, kBlockEdgeRight))) << row;
        EXPECT_TRUE(isClosed(file, side(level, 0, row, kBlockEdgeLeft))) << row;
    }
    for (int column = 0; column < 4; ++column)
        EXPECT_EQ(side(level, column, 3, kBlockEdgeTop) == neck, column == 3) << column;
    EXPECT_EQ(level.getBorderRequirement(kBlockEdgeRight, 2), kRequireLevelBottleneck);
    EXPECT_EQ(level.getBorderRequirement(kBlockEdgeRight, 1), kRequireLevelEdgeClosed);
    EXPECT_EQ(level.getBorderRequirement(kBlockEdgeLeft, 2), kRequireLevelEdgeClosed);
}

TEST_F(BlockLayoutTest, AWidthLimitLeavesColumnsEmptyAndMakesABorder)
{
    const Level& narrow = loaded("Narrow", 5);
    EXPECT_EQ(narrow.getUsedWidth(), 3);
    EXPECT_EQ(narrow.getUsedHeight(), 4);
    const AreaResource& file = *narrow.getAreaFile();
    for (int row = 0; row < 4; ++row) {
        // With MaxBlockWidth 3 the columns 0 to 2 are used, so positions 3, 7, 11 and 15 stay at
        // -1 and column 2 has to close the level on the right.
        EXPECT_EQ(at(narrow, 3, row), -1);
        EXPECT_FALSE(narrow.isBlockPositionAllowed(3, row));
        ASSERT_NE(at(narrow, 2, row), -1);
        EXPECT_TRUE(isClosed(file, side(narrow, 2, row, kBlockEdgeRight)));
    }
    // A limit beyond the grid is the grid: its last column and row are the border.
    const Level& oversized = loaded("Oversized", 5);
    EXPECT_EQ(oversized.getUsedWidth(), 4);
    EXPECT_EQ(oversized.getUsedHeight(), 4);
    // Here i is a row for the right side and a column for the top. The file taken from the narrow
    // level serves again, since both entries name the same area file.
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(isClosed(file, side(oversized, 3, i, kBlockEdgeRight))) << i;
        EXPECT_TRUE(isClosed(file, side(oversized, i, 3, kBlockEdgeTop))) << i;
    }
    EXPECT_FALSE(oversized.isBlockPositionAllowed(4, 0));
    EXPECT_FALSE(oversized.isBlockPositionAllowed(-1, 0));
}

TEST_F(BlockLayoutTest, TheConnectedMethodGrowsAReachableLayoutFromRowZero)
{
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(seed);
        const Level& level = loaded("Cave", seed);
        const AreaResource& file = *level.getAreaFile();
        const BitArray& reached = level.loadedData->reachableBlocks;
        int reachedCount = 0;
        bool rowZero = false;
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column) {
                const bool r = reached[static_cast<size_t>(row * 4 + column)];
                reachedCount += r ? 1 : 0;
                rowZero = rowZero || (r && row == 0);
                if (r) {
                    EXPECT_NE(at(level, column, row), -1);
                }
                // Touching blocks agree on their shared side, whichever was placed first.
                if (column < 3 && at(level, column, row) != -1 && at(level, column + 1, row) != -1) {
                    const int right = side(level, column, row, kBlockEdgeRight);
                    const int left = side(level, column + 1, row, kBlockEdgeLeft);
                    EXPECT_TRUE(file.connectionMatches(right, left) || file.connectionMatches(left, right));
                }
            }
        EXPECT_TRUE(rowZero) << "the walk starts in row 0";
        // MinBlocks drives the retries but is no promise: once they are used up a smaller grid is
        // accepted, as DeadEnds shows with one block against a minimum of 10. These seeds must get
        // there within Cave's own limits.
        EXPECT_GE(reachedCount, 6) << "MinBlocks";
    }
}

TEST_F(BlockLayoutTest, DeadEndsAreRetriedInPlaceThenTheLevelThenAcceptedWithinTheBound)
{
    // One block closed all round: every start is a dead end and every walk fails.
    // Each run tries the level MaxLevelFailures (3) times, each try choosing the
    // block 1 + MaxBlockFailures (2) times; MaxLevelFailures + 1 runs in all.
    const Level& level = loaded("DeadEnds", 3);
    ASSERT_TRUE(level.isGenerated());
    // That makes 36 choices of the single block. The counter keeps growing through failed tries
    // and new runs, so it tells how often a block was chosen, not how many stand in the grid.
    EXPECT_EQ(level.loadedData->blockUses, (Array<int>{4 * 3 * 3}));
    int placed = 0;
    int reached = 0;
    for (int position = 0; position < 16; ++position) {
        placed += level.getBlockAt(position) == 0 ? 1 : 0;
        reached += level.loadedData->reachableBlocks[static_cast<size_t>(position)] ? 1 : 0;
        if (level.getBlockAt(position) == 0) {
            EXPECT_LT(position, 4) << "in row 0";
        }
    }
    EXPECT_EQ(placed, 1) << "the last grid stands";
    EXPECT_EQ(reached, 1);
}

TEST_F(BlockLayoutTest, AUseLimitHoldsThroughRetriesAndIsNotGivenBack)
{
    for (uint32_t seed = 1; seed <= 10; ++seed) {
        const Level& level = loaded("Unique", seed);
        // A use stays counted when the grid it was made for is thrown away. If an early try spent
        // the one use, the final grid has no such block, hence the check for at most one below.
        EXPECT_EQ(level.loadedData->blockUses[0], 1) << seed;
        int unique = 0;
        for (int position = 0; position < 16; ++position)
            unique += level.getBlockAt(position) == 0 ? 1 : 0;
        EXPECT_LE(unique, 1) << seed;
    }
}

TEST_F(BlockLayoutTest, WhenNothingFitsAClosedBlockIsAdded)
{
    // The stub opens upward and no block opens downward: the position above a stub
    // takes the sealed block. A sealed start is all there is.
    bool sawStub = false;
    for (uint32_t seed = 1; seed <= 8; ++seed) {
        SCOPED_TRACE(seed);
        capture.clear();
        const Level& level = loaded("Stub", seed);
        int stubs = 0;
        int sealed = 0;
        for (int position = 0; position < 16; ++position) {
            stubs += level.getBlockAt(position) == 0 ? 1 : 0;
            sealed += level.getBlockAt(position) == 1 ? 1 : 0;
        }
        // Both outcomes end with one sealed block: it is the start itself, or it was added above a
        // stub.
        EXPECT_EQ(sealed, 1);
        EXPECT_LE(stubs, 1);
        sawStub = sawStub || stubs == 1;
        const auto developer = capture.at(kPrintDeveloper);
        // The four numbers are the demands on the top, left, right and bottom sides. -1 leaves a
        // side free, and 0 is the index of the type open, which the stub below shows on its top. A
        // sealed start has no open side, so nothing is added.
        EXPECT_EQ(developer,
                  stubs == 1 ? std::vector<String>{"Added closed block: -1 -1 -1 0\n"} : std::vector<String>{});
    }
    EXPECT_TRUE(sawStub);
}

TEST_F(BlockLayoutTest, AnAreaFileWithoutBlocksLeavesEveryPositionEmpty)
{
    // These replace the files SetUp saved, so they must be written before a level asks for them.
    // Neither has a block; the ground file still names a shader and a connection type.
    asset("Levels/ground.ara", "1 tiles/grass\n1 open\n0\n");
    asset("Levels/cave.ara", "0\n0\n0\n");
    for (const char* area : {"Ground", "Cave"}) {
        const Level& level = loaded(area, 4);
        ASSERT_TRUE(level.isGenerated());
        EXPECT_EQ(gridOf(level), Array<int>(16, -1)) << area;
    }
}

} // namespace
