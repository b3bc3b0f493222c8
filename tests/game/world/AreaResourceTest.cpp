// Area files on tiny two by two tile blocks: the reader, the writer with its
// pruning, the connection rules, the block draw and the editing operations.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>

#include "AreaFixture.h"

namespace {

using Required = std::array<int, kBlockEdgeCount>;

// What the writer makes of it, unchanged: nothing unused, names as tokens that read back.
const std::string kCanonical = "3\n"
                               "tiles/grass\n"
                               "tiles/dirt\n"
                               "\"tiles/my water\"\n"
                               "\n"
                               "5\n"
                               "open\n"
                               "levelEdgeClosed\n"
                               "levelBottleneck\n"
                               "closed\n"
                               "door\n"
                               "\n"
                               "1\n"
                               "Models/Props/crate.mdl\n"
                               "\n"
                               "block Meadow 2.500000 13 1 1 0\n"
                               "{\n"
                               "0 1 \n"
                               "2 -1 \n"
                               "\t0\n"
                               "1\t\t3\n"
                               "\t4\n"
                               "1 0 0 2\n"
                               "}\n"
                               "\n"
                               "block \"Den of \\\"rats\\\"\" 1.000000 15 0 0 1\n"
                               "{\n"
                               "1 1 \n"
                               "1 1 \n"
                               "\t0\n"
                               "0\t\t0\n"
                               "\t0\n"
                               "}\n"
                               "\n";

// The lists of a file whose blocks follow.
const std::string kLists = "2 tiles/grass tiles/dirt\n"
                           "4 open levelEdgeClosed closed door\n"
                           "1 Models/Props/crate.mdl\n";

// The canonical text needs no pruning, so reading and writing must cancel out exactly. A change to
// the number format, blanks or quoting in the writer shows up here.
TEST_F(AreaTest, ReadThenSaveGivesTheCanonicalTextByteForByte)
{
    auto area = parse(kCanonical);
    ASSERT_EQ(area->getNumBlocks(), 2);
    const AreaBlock* meadow = area->getBlock(0);
    EXPECT_EQ(meadow->getName(), "Meadow");
    EXPECT_FLOAT_EQ(meadow->weight, 2.5f);
    // 13 is 1 + 4 + 8: every edge bit but the second, which is the left edge.
    EXPECT_EQ(meadow->openEdges, 13);
    EXPECT_EQ(meadow->maxUse, 1);
    EXPECT_TRUE(meadow->alwaysHasMonsters);
    EXPECT_FALSE(meadow->alwaysHasChest);
    EXPECT_EQ(meadow->tiles, (Array<int>{0, 1, 2, -1}));
    // The four numbers are drawn around the block in the text and read in that order: above, left,
    // right, below.
    EXPECT_EQ(meadow->edges, (Array<int>{0, 1, 3, 4}));
    EXPECT_EQ(area->shaders[2].name, "tiles/my water");
    EXPECT_EQ(area->getBlock(1)->getName(), "Den of \"rats\"");
    EXPECT_TRUE(area->getBlock(1)->alwaysHasChest);

    // No edge uses levelBottleneck, yet it must be written: only shaders and objects are pruned,
    // connection types are not.
    EXPECT_EQ(area->writeText(), kCanonical);
    // The file has to hold the same bytes as writeText, so saving may not change line ends either.
    ASSERT_TRUE(area->save("Levels/den.ara", kDirAssets));
    EXPECT_EQ(tmp.read("app/Assets/Levels/den.ara"), kCanonical);
    EXPECT_EQ(capture.count(), 0u);
}

TEST_F(AreaTest, TilesAndObjectsAreAddressedWithRowZeroAtTheBottom)
{
    // Storage rows run from the top: (0, 1) is the first stored tile, (1, 0) the last.
    auto area = parse(kCanonical);
    int shader[2][2];
    // Both loops count in local coordinates, and tileIndex turns the rows over: with two rows the
    // index is (1 - y) * 2 + x, so (0, 0) is stored at 2.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            shader[x][y] = area->getBlock(0)->tiles[static_cast<size_t>(area->tileIndex(x, y))];
    EXPECT_EQ(shader[0][1], 0);
    EXPECT_EQ(shader[1][1], 1);
    EXPECT_EQ(shader[0][0], 2);
    EXPECT_EQ(shader[1][0], -1);
    // Outside positions must give -1. Plain arithmetic would make both of these 4, one past the
    // four tiles.
    EXPECT_EQ(area->tileIndex(2, 0), -1);
    EXPECT_EQ(area->tileIndex(0, -1), -1);

    // The object line "1 0 0 2" stands in storage row 0: local (1, 1).
    ResourceHandle model;
    // Starts with a value that no stored object has, so the 2 checked below must come from the
    // call.
    Direction facing = -1;
    EXPECT_EQ(area->getTileObject(0, 1, 1, model, facing), 0);
    EXPECT_EQ(facing, 2);
    // A tile without an object gives -1 and also resets the model handle, so a caller cannot go on
    // using the model of the tile before.
    EXPECT_EQ(area->getTileObject(0, 1, 0, model, facing), -1);
    EXPECT_FALSE(model.isValid());
    // A block index of -1, which is also what chooseBlock returns when nothing fits, is accepted
    // by the getters and gives nothing.
    EXPECT_EQ(area->getTileObject(-1, 0, 0, model, facing), -1);
    EXPECT_FALSE(area->getTileShader(-1, 0, 0).isValid());
    EXPECT_FALSE(area->getObjectModel(-1).isValid());
}

TEST_F(AreaTest, AFileEndingAfterTheListsHasNoBlocks)
{
    for (const std::string& text : {kLists, std::string(), std::string("nonsense")}) {
        auto area = parse(text);
        EXPECT_EQ(area->getNumBlocks(), 0) << text;
        // Deliberately the wrong size: the call fits the counters to the number of blocks, here
        // none, even though it finds no block.
        Array<int> uses{4, 4};
        const Required any{kRequireAnyInner, kRequireAnyInner, kRequireAnyInner, kRequireAnyInner};
        EXPECT_EQ(area->chooseBlock(any.data(), uses), -1);
        EXPECT_TRUE(uses.empty());
    }
    // The lists themselves are kept although no block follows them.
    EXPECT_EQ(parse(kLists)->connectionTypes, (Array<String>{"open", "levelEdgeClosed", "closed", "door"}));
}

TEST_F(AreaTest, HeaderValuesEndWithTheLineAndKeepTheirDefaults)
{
    // The four headers stop at different places. A value that is not on the line must keep its
    // default and not be taken from the "{" or the numbers below it.
    const auto area = parse(kLists + "block Plain\n{ 0 0 0 0 0 0 0 0 }\n"
                                     "block Weighted 0.5\n{ 0 0 0 0 0 0 0 0 }\n"
                                     "block Limited 2 5 3 0 1\n{ 0 0 0 0 0 0 0 0 }\n"
                                     "block\nNextLine 3\n{ 0 0 0 0 0 0 0 0 }\n");
    ASSERT_EQ(area->getNumBlocks(), 4);
    const AreaBlock* plain = area->getBlock(0);
    EXPECT_EQ(plain->getName(), "Plain");
    EXPECT_FLOAT_EQ(plain->weight, 1.0f);
    // 15 sets all four edge bits, so a block is open all round unless its header says otherwise.
    EXPECT_EQ(plain->openEdges, 15);
    // 0 means no limit on use, not that the block may not be used.
    EXPECT_EQ(plain->maxUse, 0);
    EXPECT_FALSE(plain->alwaysHasMonsters);
    EXPECT_FALSE(plain->alwaysHasChest);
    EXPECT_FLOAT_EQ(area->getBlock(1)->weight, 0.5f);
    EXPECT_EQ(area->getBlock(1)->openEdges, 15);
    const AreaBlock* limited = area->getBlock(2);
    EXPECT_EQ(limited->openEdges, 5);
    EXPECT_EQ(limited->maxUse, 3);
    EXPECT_FALSE(limited->alwaysHasMonsters);
    EXPECT_TRUE(limited->alwaysHasChest);
    // The name is the next token wherever it stands; the values follow it on its line.
    EXPECT_EQ(area->getBlock(3)->getName(), "NextLine");
    EXPECT_FLOAT_EQ(area->getBlock(3)->weight, 3.0f);
}

TEST_F(AreaTest, OnlyBlockRecordsCountBetweenTheLists)
{
    // The word that starts a record is compared whole and with its case: neither "Block" nor
    // "blocks" opens one, so only A and B are found.
    const auto area = parse(kLists + "// a comment\nstray words Block blocks\n"
                                     "block A\n{\n1 1\n0 0\n 2 1 2 3\n"
                                     "0 1 0 6\n" // storage row 1, column 0: local (0, 0)
                                     "5 0 0 1\n" // outside the grid: ignored
                                     "1 1\n"     // missing values read as 0
                                     "}\n"
                                     "unrelated\n"
                                     "block B\n{ 0 0"); // ends with the text
    ASSERT_EQ(area->getNumBlocks(), 2);
    const AreaBlock* a = area->getBlock(0);
    EXPECT_EQ(a->tiles, (Array<int>{1, 1, 0, 0}));
    EXPECT_EQ(a->edges, (Array<int>{2, 1, 2, 3}));
    ResourceHandle model;
    Direction facing = -1;
    EXPECT_EQ(area->getTileObject(0, 0, 0, model, facing), 0);
    EXPECT_EQ(facing, 6);
    // The short line "1 1" means column 1, storage row 1, which is local (1, 0). Object and facing
    // are missing and become 0, and the "}" on the next line still ends the block.
    EXPECT_EQ(area->getTileObject(0, 1, 0, model, facing), 0);
    EXPECT_EQ(facing, 0);
    EXPECT_EQ(area->getTileObject(0, 0, 1, model, facing), -1);
    // A block without "}" ends at the end of the text; what is missing reads as 0.
    EXPECT_EQ(area->getBlock(1)->tiles, (Array<int>{0, 0, 0, 0}));
    EXPECT_EQ(area->getBlock(1)->edges, (Array<int>{0, 0, 0, 0}));
}

TEST_F(AreaTest, ValuesOutsideTheirListsReadAsEmptyWithOneWarningPerFile)
{
    // The lists allow shaders 0 to 1, connections 0 to 3 and object 0. Each value below that
    // breaks a limit is counted, while -1 for a tile is a proper empty tile and is not.
    asset("Levels/bad.ara", kLists + "block A 1 15 0 0 0\n{\n7 -2\n1 -1\n9 1 -3 2\n"
                                     "0 0 4 1\n1 0 0 9\n}\n"
                                     "block B -1\n{ 5 5 5 5 0 0 0 0 }\n");
    ResourceHandle handle;
    // Goes through the resource system and not through parse, because the warning has to name the
    // file.
    rs().request("Levels/bad.ara", handle);
    auto* area = dynamic_cast<AreaResource*>(rs().get(handle));
    ASSERT_TRUE(area);
    const AreaBlock* a = area->getBlock(0);
    EXPECT_EQ(a->tiles, (Array<int>{-1, -1, 1, -1}));
    // An edge has no empty value, so 9 and -3 fall back to connection type 0, whereas a bad tile
    // becomes -1.
    EXPECT_EQ(a->edges, (Array<int>{0, 1, 0, 2}));
    EXPECT_EQ(a->objects[0].objectIndex, -1);
    // Only the bad facing 9 is replaced by 0; the object itself stays.
    EXPECT_EQ(a->objects[1].objectIndex, 0);
    EXPECT_EQ(a->objects[1].facing, 0);
    EXPECT_FLOAT_EQ(area->getBlock(1)->weight, 0.0f);
    const auto warnings = capture.at(kPrintWarning);
    ASSERT_EQ(warnings.size(), 1u);
    // In block A two tiles, two edges, one object and one facing make 6; in block B the negative
    // weight and four tiles of 5 make 5 more, 11 together.
    EXPECT_EQ(warnings[0], "Levels/bad.ara: 11 values outside their lists or ranges read as empty\n");
}

// A damaged file is read as far as it goes, with one line naming the file and what is wrong.
TEST_F(AreaTest, DamagedFilesAreNamedWithTheirCause)
{
    struct Case {
        const char* file;
        std::string text;
        const char* cause;
    };
    // In the random file the three zeros are three empty lists, which leaves six loose words. The
    // open file has all its numbers and lacks only the "}". In the negative file a 0 also stands
    // loose before the block, but the bad list is the cause named.
    const Case cases[] = {
        {"Levels/empty.ara", "", "it is empty"},
        {"Levels/huge.ara", "2000000000 a b c", "a list of 2000000000 names runs past the end of the text"},
        {"Levels/cut.ara", kLists + "block A\n{ 0 0 0", "block A is cut short"},
        {"Levels/open.ara", kLists + "block A\n{ 0 0 0 0 0 0 0 0\n1 1 0 2\n", "block A is cut short"},
        {"Levels/random.ara", "0 0 0 q7 %% zz (( ]] 9x", "6 words stand where a block belongs"},
        {"Levels/negative.ara", "-5 a 1 b 0 block X { 0 0 0 0 0 0 0 0 }", "a list of -5 names"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Each case must see only its own reports, since the first warning is the one compared.
        capture.clear();
        asset(c.file, c.text);
        ResourceHandle handle;
        rs().request(c.file, handle);
        // Damage does not make the load fail: an area still comes out, holding what could be read.
        ASSERT_NE(dynamic_cast<AreaResource*>(rs().get(handle)), nullptr);
        const auto warnings = capture.at(kPrintWarning);
        // Further warnings may follow; what matters is that the line naming the damage comes
        // first.
        ASSERT_GE(warnings.size(), 1u) << capture.joined();
        EXPECT_EQ(warnings[0], String::format("%s is damaged: %s; it is read as far as it goes\n", c.file, c.cause));
    }
    // A whole file says nothing.
    capture.clear();
    asset("Levels/whole.ara", kCanonical);
    ResourceHandle handle;
    rs().request("Levels/whole.ara", handle);
    ASSERT_NE(dynamic_cast<AreaResource*>(rs().get(handle)), nullptr);
    EXPECT_EQ(capture.count(), 0u) << capture.joined();
}

TEST_F(AreaTest, CountsNeverReachPastTheText)
{
    // The counts come straight from the text, so a reader that reserved or looped by them would
    // run far beyond these few words.
    for (const char* text : {"2000000000 a b c", "-5 a 1 b 0 block X", "3\n", "999999999 block"}) {
        auto area = parse(text);
        // No more names can come out than there are words to read, whatever the count claims.
        EXPECT_LE(area->shaders.count() + area->connectionTypes.count() + area->objects.count(), 6) << text;
    }
    auto area = parse("-5 a 1 b 0 block X");
    EXPECT_TRUE(area->shaders.empty());
    EXPECT_EQ(area->connectionTypes.count(), 0); // "a" was read as the count
    // The block after the odd lists is still found, even without a body.
    EXPECT_EQ(area->getNumBlocks(), 1);
}

TEST_F(AreaTest, BuiltInTypesAreFoundIgnoringCaseAndALaterDuplicateWins)
{
    // "CLOSED" at 0 and "Closed" at 3 are the same built-in type, and the later index is kept.
    auto area = parse("0\n7 CLOSED door LevelEdgeOpen Closed levelbottleneck wall cornerOnly\n0\n");
    EXPECT_EQ(area->getClosedType(), 3);
    EXPECT_EQ(area->getDoorType(), 1);
    EXPECT_EQ(area->getLevelEdgeOpenType(), 2);
    EXPECT_EQ(area->getLevelBottleneckType(), 4);
    EXPECT_EQ(area->getWallType(), 5);
    EXPECT_EQ(area->getCornerOnlyType(), 6);
    // A built-in type that the list does not name has the index -1.
    EXPECT_EQ(area->getLevelEdgeClosedType(), -1);
    EXPECT_EQ(area->getBottomOpenType(), -1);
    EXPECT_EQ(area->getLeftOpenType(), -1);
}

TEST_F(AreaTest, ConnectionMatchingFollowsTheTableInItsOrder)
{
    // 0 open, 1 levelEdgeClosed, 2 levelEdgeOpen, 3 levelBottleneck, 4 closed, 5 door, 6 wall,
    // 7 bottomOpen, 8 leftOpen, 9 cornerOnly, 10 river
    auto area = parse("0\n11 open levelEdgeClosed levelEdgeOpen levelBottleneck closed door wall bottomOpen "
                      "leftOpen cornerOnly river\n0\n");
    struct Case {
        const char* row;
        int required;
        Array<int> satisfiedBy;
    };
    // The relation is not the same in both directions: a required door accepts cornerOnly (9), but
    // a required cornerOnly accepts neither door nor itself, only 7 and 8. Swapping the two
    // arguments therefore changes results.
    const Case cases[] = {
        {"RequireLevelEdgeClosed", kRequireLevelEdgeClosed, {1, 4}},
        {"RequireLevelEdgeOpen", kRequireLevelEdgeOpen, {2}},
        {"RequireLevelBottleneck", kRequireLevelBottleneck, {3}},
        {"RequireAnyInner", kRequireAnyInner, {0, 4, 5, 6, 7, 8, 9, 10}},
        {"door", 5, {0, 4, 5, 6, 7, 8, 9, 10}},
        {"wall", 6, {0, 4, 5, 6, 7, 8, 9, 10}},
        {"bottomOpen", 7, {5, 6, 7, 9}},
        {"leftOpen", 8, {5, 6, 8, 9}},
        {"cornerOnly", 9, {7, 8}},
        {"any other index", 10, {5, 6, 10}},
        {"any other index (open)", 0, {0, 5, 6}},
        {"any other index (closed)", 4, {4, 5, 6}},
    };
    for (const Case& c : cases)
        for (int type = 0; type < 11; ++type)
            EXPECT_EQ(area->connectionMatches(c.required, type), c.satisfiedBy.find(type) >= 0)
                << c.row << " against type " << type;

    // Both closed types count, the one for the level's border and the inner one; a door does not.
    EXPECT_TRUE(area->isClosedConnection(1));
    EXPECT_TRUE(area->isClosedConnection(4));
    EXPECT_FALSE(area->isClosedConnection(5));
    EXPECT_FALSE(area->isClosedConnection(-1));

    // Missing built-ins take part as -1: without "door" and "wall" only the type itself matches.
    auto plain = parse("0\n2 open river\n0\n");
    EXPECT_TRUE(plain->connectionMatches(1, 1));
    EXPECT_FALSE(plain->connectionMatches(1, 0));
    // The index of levelEdgeClosed is -1 here, and so is that of closed. They must not match a
    // real type such as 0.
    EXPECT_FALSE(plain->connectionMatches(kRequireLevelEdgeClosed, 0));
    EXPECT_TRUE(plain->connectionMatches(kRequireAnyInner, 0));
}

TEST_F(AreaTest, ChoosingDrawsByWeightAmongTheBlocksThatFit)
{
    // Blocks: 0 closed on the left (weight 3), 1 closed on the left (weight 1), 2 open all round.
    auto area = parse("0\n3 open levelEdgeClosed closed\n0\n"
                      "block A 3\n{ -1 -1 -1 -1 0 1 0 0 }\n"
                      "block B 1\n{ -1 -1 -1 -1 0 2 0 0 }\n"
                      "block C 5\n{ -1 -1 -1 -1 0 0 0 0 }\n");
    // The second place is the left edge. Types 1 and 2 both satisfy it, so A and B fit; C has the
    // largest weight but an open left side.
    const Required leftBorder{kRequireAnyInner, kRequireLevelEdgeClosed, kRequireAnyInner, kRequireAnyInner};
    RandomSystem::seedStream(2, 77);
    // Starts empty; the first call gives it one counter for each block.
    Array<int> uses;
    int chosen[3] = {};
    // The result is used as an index without a check. That holds because A and B have no use
    // limit, so a block always fits.
    for (int i = 0; i < 4000; ++i)
        ++chosen[area->chooseBlock(leftBorder.data(), uses)];
    EXPECT_EQ(chosen[2], 0);
    // A has 3 of the 4 parts of the fitting weight, so 0.75; the weight 5 of C must not enter the
    // sum. The margin of 0.03 is more than four standard deviations for 4000 draws.
    EXPECT_NEAR(chosen[0] / 4000.0, 0.75, 0.03);
    // The call itself counts each block it returns, so the caller must not count it again.
    EXPECT_EQ(uses, (Array<int>{chosen[0], chosen[1], 0}));

    // The same seed gives the same draws.
    RandomSystem::seedStream(2, 77);
    Array<int> again;
    int first[3] = {};
    for (int i = 0; i < 4000; ++i)
        ++first[area->chooseBlock(leftBorder.data(), again)];
    EXPECT_EQ(again, uses);

    const Required bottleneck{kRequireLevelBottleneck, kRequireAnyInner, kRequireAnyInner, kRequireAnyInner};
    // None of the blocks has a bottleneck edge, and -1 says so; callers have to check for it.
    EXPECT_EQ(area->chooseBlock(bottleneck.data(), uses), -1);
}

TEST_F(AreaTest, ATotalWeightOfZeroPicksTheFirstCandidate)
{
    // With no weight to share out the draw cannot decide, so the first block that fits is taken
    // each time and B never comes up.
    auto area = parse("0\n1 open\n0\n"
                      "block A 0\n{ -1 -1 -1 -1 0 0 0 0 }\n"
                      "block B 0\n{ -1 -1 -1 -1 0 0 0 0 }\n");
    const Required any{kRequireAnyInner, kRequireAnyInner, kRequireAnyInner, kRequireAnyInner};
    Array<int> uses;
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(area->chooseBlock(any.data(), uses), 0);
}

TEST_F(AreaTest, AUseLimitHoldsWithinOneSetOfCountersAndTheyAreResized)
{
    auto area = parse("0\n1 open\n0\n"
                      "block Once 100 15 1\n{ -1 -1 -1 -1 0 0 0 0 }\n"
                      "block Often 0.001\n{ -1 -1 -1 -1 0 0 0 0 }\n");
    const Required any{kRequireAnyInner, kRequireAnyInner, kRequireAnyInner, kRequireAnyInner};
    Array<int> uses{0, 0, 0, 9}; // left from a file with more blocks
    // Once outweighs Often by 100000 to 1, so the first draw goes to it. The call also cuts the
    // four old counters down to two.
    EXPECT_EQ(area->chooseBlock(any.data(), uses), 0);
    EXPECT_EQ(uses.count(), 2);
    // Once has reached its limit of 1 and leaves the draw, so even the tiny weight of Often wins
    // every time. The limit is kept in the caller's counters; a new array starts it afresh.
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(area->chooseBlock(any.data(), uses), 1);
    EXPECT_EQ(uses, (Array<int>{1, 20}));
}

TEST_F(AreaTest, SavingDropsUnusedShadersAndObjectsAndRenumbers)
{
    auto area = parse("4 a b c d\n1 open\n3 m1 m2 m3\n"
                      "block A\n{ 3 1 3 -1 0 0 0 0\n0 0 2 0\n1 0 2 1\n}\n"
                      "block B\n{ 1 1 1 1 0 0 0 0\n0 1 0 3\n}\n");
    // Saving also changes the area in memory, so shader and object indexes taken before a save may
    // be wrong after it.
    ASSERT_TRUE(area->save("Levels/pruned.ara", kDirAssets));
    ASSERT_EQ(area->shaders.count(), 2);
    EXPECT_EQ(area->shaders[0].name, "b");
    EXPECT_EQ(area->shaders[1].name, "d");
    // Only b (1) and d (3) are used and become 0 and 1, so 3 1 3 turns into 1 0 1. The empty tile
    // stays -1.
    EXPECT_EQ(area->getBlock(0)->tiles, (Array<int>{1, 0, 1, -1}));
    EXPECT_EQ(area->getBlock(1)->tiles, (Array<int>{0, 0, 0, 0}));
    ASSERT_EQ(area->objects.count(), 2);
    EXPECT_EQ(area->objects[0].name, "m1");
    EXPECT_EQ(area->objects[1].name, "m3");
    // m2 is used nowhere and drops out, which moves m3 from 2 to 1.
    EXPECT_EQ(area->getBlock(0)->objects[0].objectIndex, 1);
    EXPECT_EQ(area->getBlock(0)->objects[1].objectIndex, 1);
    // Column 0 in storage row 1 is cell 1 * 2 + 0 = 2.
    EXPECT_EQ(area->getBlock(1)->objects[2].objectIndex, 0);
    // What was written reads back as what is in memory.
    auto back = parse(tmp.read("app/Assets/Levels/pruned.ara"));
    EXPECT_EQ(back->writeText(), area->writeText());
}

TEST_F(AreaTest, AFailedSaveWarnsAndLeavesTheOldFileWhole)
{
    asset("Levels/kept.ara", "old");
    auto area = parse(kCanonical);
    // A folder where the file's folder should be: nothing can be written below it.
    asset("Blocked", "a file");
    EXPECT_FALSE(area->save("Blocked/kept.ara", kDirAssets));
    const auto warnings = capture.at(kPrintWarning);
    ASSERT_EQ(warnings.size(), 1u);
    // The warning carries the name as it was passed to save, not a full path.
    EXPECT_EQ(warnings[0], "Blocked/kept.ara not saved correctly\n");
    EXPECT_EQ(tmp.read("app/Assets/Levels/kept.ara"), "old");

    // A save replaces the file whole and leaves nothing beside it.
    ASSERT_TRUE(area->save("Levels/kept.ara", kDirAssets));
    EXPECT_EQ(tmp.read("app/Assets/Levels/kept.ara"), kCanonical);
    int files = 0;
    // Counts the files in the folder, so a temporary file left behind by the save would show.
    for (const auto& entry : std::filesystem::directory_iterator(tmp.path() / "app/Assets/Levels"))
        files += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1);
}

TEST_F(AreaTest, RemovingAConnectionTypeRenumbersTheEdges)
{
    // Door has index 1. Edges that used it fall back to 0, and each higher index moves down by
    // one: 0 1 2 4 becomes 0 0 1 3.
    auto area = parse("0\n5 open door closed wall river\n0\n"
                      "block A\n{ -1 -1 -1 -1 0 1 2 4 }\n"
                      "block B\n{ -1 -1 -1 -1 3 2 1 0 }\n");
    EXPECT_EQ(area->getClosedType(), 2);
    area->removeConnectionType("door");
    EXPECT_EQ(area->connectionTypes, (Array<String>{"open", "closed", "wall", "river"}));
    EXPECT_EQ(area->getBlock(0)->edges, (Array<int>{0, 0, 1, 3}));
    EXPECT_EQ(area->getBlock(1)->edges, (Array<int>{2, 1, 0, 0}));
    // The remembered places of the built-in types must follow the list, or connection matching
    // would compare with the wrong types.
    EXPECT_EQ(area->getClosedType(), 1);
    EXPECT_EQ(area->getDoorType(), -1);
    area->removeConnectionType("Closed"); // names are exact here
    EXPECT_EQ(area->connectionTypes.count(), 4);

    // A new name goes to the end of the list; adding it again returns the index it has and makes
    // no second entry.
    EXPECT_EQ(area->addConnectionType("door"), 4);
    EXPECT_EQ(area->addConnectionType("door"), 4);
    EXPECT_EQ(area->getDoorType(), 4);
    // Searching by name respects case, unlike the recognition of built-in types while reading.
    EXPECT_EQ(area->findConnectionType("Door"), -1);
}

TEST_F(AreaTest, OpenEdgesAsTextOfFourCharacters)
{
    auto area = parse(kLists + "block A 1 5\n{ 0 0 0 0 0 0 0 0 }\n");
    // The characters run from the lowest bit up: 5 is 1 + 4, so the first and third are set. The
    // first character is the top edge.
    EXPECT_EQ(area->getOpenEdgesText(0), "1010");
    EXPECT_TRUE(area->isEdgeOpen(0, kBlockEdgeTop));
    EXPECT_FALSE(area->isEdgeOpen(0, kBlockEdgeLeft));
    EXPECT_FALSE(area->isEdgeOpen(-1, kBlockEdgeTop));
    area->setOpenEdgesText(0, "0110");
    // "0110" sets the second and third bits, 2 + 4 = 6.
    EXPECT_EQ(area->getBlock(0)->openEdges, 6);
    // Text that is not exactly four characters long changes nothing, not even in part.
    for (const char* ignored : {"", "011", "01101", "1111 "}) {
        area->setOpenEdgesText(0, ignored);
        EXPECT_EQ(area->getBlock(0)->openEdges, 6) << ignored;
    }
    EXPECT_EQ(area->getOpenEdgesText(3), "");
}

TEST_F(AreaTest, EditingANewArea)
{
    // createNew hands over a plain pointer, and the caller has to delete the area.
    std::unique_ptr<AreaResource> area(AreaResource::createNew());
    EXPECT_EQ(area->connectionTypes, (Array<String>{"open", "levelEdgeClosed", "levelBottleneck", "levelEdgeOpen"}));
    EXPECT_EQ(area->getLevelEdgeClosedType(), 1);
    EXPECT_EQ(area->getLevelBottleneckType(), 2);
    EXPECT_EQ(area->getLevelEdgeOpenType(), 3);

    AreaBlock* block = area->addBlock();
    EXPECT_EQ(block->tiles, (Array<int>{-1, -1, -1, -1}));
    // A new block's edges are 0, which means open only because "open" stands first in the list of
    // a new area.
    EXPECT_EQ(block->edges, (Array<int>{0, 0, 0, 0}));
    EXPECT_EQ(block->objects[0].objectIndex, -1);
    block->setName("First");
    area->addBlock()->setName("Second");

    asset("tiles/grass.txt", "x");
    asset("Models/box.txt", "x");
    ResourceHandle grass;
    ResourceHandle box;
    rs().request("tiles/grass.txt", grass);
    rs().request("Models/box.txt", box);
    // The first use of a shader adds it to the list; the next two calls find it there by its
    // handle, so one entry remains.
    area->setTileShader(0, 1, 1, grass);
    area->setTileShader(0, 0, 0, grass);
    area->setTileShader(1, 1, 0, grass);
    ASSERT_EQ(area->shaders.count(), 1);
    EXPECT_EQ(area->shaders[0].name, "tiles/grass.txt");
    EXPECT_EQ(area->findShader("TILES/Grass.txt"), 0);
    EXPECT_EQ(area->findShaderByHandle(grass), 0);
    EXPECT_EQ(area->findShaderByHandle(ResourceHandle()), -1);
    // (1, 1) is stored at index 1 and (0, 0) at index 2; the third call went to the other block.
    EXPECT_EQ(area->getBlock(0)->tiles, (Array<int>{-1, 0, 0, -1}));
    EXPECT_EQ(area->getTileShader(0, 1, 1).getIndex(), grass.getIndex());
    // An invalid handle empties the tile and adds no shader.
    area->setTileShader(0, 1, 1, ResourceHandle());
    EXPECT_EQ(area->getBlock(0)->tiles[1], -1);
    // A position outside the block and a block that does not exist are both ignored.
    area->setTileShader(0, 2, 0, grass); // outside the block
    area->setTileShader(5, 0, 0, grass);

    area->setTileObject(1, 0, 1, box, 4);
    EXPECT_EQ(area->findObjectByHandle(box), 0);
    ResourceHandle model;
    Direction facing = 0;
    EXPECT_EQ(area->getTileObject(1, 0, 1, model, facing), 0);
    EXPECT_EQ(model.getIndex(), box.getIndex());
    EXPECT_EQ(facing, 4);
    area->clearTileObject(1, 0, 1);
    EXPECT_EQ(area->getTileObject(1, 0, 1, model, facing), -1);
    EXPECT_FALSE(model.isValid());

    // Later blocks move up, so Second is now block 0; block indexes kept from before no longer
    // fit.
    area->removeBlock(0);
    ASSERT_EQ(area->getNumBlocks(), 1);
    EXPECT_EQ(area->getBlock(0)->getName(), "Second");
    area->removeBlock(3);
    EXPECT_EQ(area->getNumBlocks(), 1);
    EXPECT_EQ(area->getBlock(1), nullptr);

    // The cleared object is no longer in the file: saving prunes it.
    ASSERT_TRUE(area->save("Levels/new.ara", kDirAssets));
    EXPECT_TRUE(area->objects.empty());
    EXPECT_EQ(parse(tmp.read("app/Assets/Levels/new.ara"))->writeText(), area->writeText());
}

TEST_F(AreaTest, NamesThatAreNotPlainWordsStillReadBack)
{
    // Made directly and not by createNew, so the connection list starts empty and type i bears
    // names[i].
    auto area = std::make_unique<AreaResource>();
    // Each name would break as a bare word in its own way: a blank splits it, an empty one
    // vanishes, a quote or comment opener changes how the rest is read, and a backslash at the end
    // could swallow the closing quote.
    const String names[] = {"with blank", "", "tab\there", "say \"hi\"", "a//b", "slash/ok", "ends\\", "x/*y"};
    for (const String& name : names) {
        area->addConnectionType(name);
        area->addBlock()->setName(name);
    }
    auto back = parse(area->writeText());
    ASSERT_EQ(back->getNumBlocks(), area->getNumBlocks());
    for (int i = 0; i < area->getNumBlocks(); ++i) {
        EXPECT_EQ(back->getBlock(i)->getName(), names[i]);
        EXPECT_EQ(back->connectionTypes[static_cast<size_t>(i)], names[i]);
        // The default weight also shows that the name ended where it should and took nothing of
        // the header with it.
        EXPECT_FLOAT_EQ(back->getBlock(i)->weight, 1.0f) << names[i];
    }
}

TEST_F(AreaTest, AcquiringRequestsTheModelsWhileAnyoneHoldsThem)
{
    asset("Models/box.txt", "x");
    auto area = parse("1 tiles/grass\n1 open\n1 Models/box.txt\nblock A\n{ 0 0 0 0 0 0 0 0\n0 0 0 0\n}\n");
    // Reading an area records only the names of its models; the handles come with the first
    // acquire.
    EXPECT_FALSE(area->getObjectModel(0).isValid());
    area->acquire();
    area->acquire();
    EXPECT_TRUE(area->isAcquired());
    const ResourceHandle model = area->getObjectModel(0);
    ASSERT_TRUE(model.isValid());
    EXPECT_EQ(rs().getName(model), "Models/box.txt");
    // This falls to 1 after the last release although acquire ran twice: the area takes one
    // reference on the model, however many holders it has.
    EXPECT_EQ(slot(model).references, 2);
    area->release();
    // One holder is left, so the models must stay.
    EXPECT_TRUE(area->getObjectModel(0).isValid());
    area->release();
    EXPECT_FALSE(area->isAcquired());
    EXPECT_FALSE(area->getObjectModel(0).isValid());
    EXPECT_EQ(slot(model).references, 1);
    // One release too many takes nothing from the next holder.
    area->release();
    // The count stops at 0. If it went to -1, the next acquire would only bring it back to 0 and
    // its holder would have no models.
    EXPECT_EQ(area->getAcquireCount(), 0);
    area->acquire();
    EXPECT_TRUE(area->getObjectModel(0).isValid());
    area->release();
    EXPECT_FALSE(area->isAcquired());
}

TEST_F(AreaTest, TheLoaderMakesAnAreaThatDoesNotKeepTheFileBuffer)
{
    asset("Levels/den.ara", kCanonical);
    ResourceHandle handle;
    rs().request("Levels/den.ara", handle);
    auto* area = dynamic_cast<AreaResource*>(rs().get(handle));
    ASSERT_TRUE(area);
    // What the area needs is taken over into its own lists while loading, so it neither owns nor
    // points to the text of the file.
    EXPECT_FALSE(area->ownsData());
    EXPECT_EQ(area->getData(), nullptr);
    EXPECT_EQ(area->getNumBlocks(), 2);
    EXPECT_EQ(area->writeText(), kCanonical);
    // The processor is found by the extension; no file of this name is needed.
    const FileProcessorInfo* processor = rs().findFileProcessor("x.ara");
    ASSERT_TRUE(processor);
    EXPECT_EQ(processor->memoryType, kMemoryGeneral);
    EXPECT_TRUE(processor->readFile);
    EXPECT_TRUE(processor->reloadable);
    EXPECT_EQ(processor->fallback, nullptr);
    EXPECT_EQ(processor->chain, nullptr);
    EXPECT_EQ(capture.count(), 0u);
}

} // namespace
