/*
 * Builds small worlds from definition text and checks where the layout puts their levels: the main
 * path, side blocks, attached chains and dungeons, neighbour links, and what happens with sizes
 * that do not fit. Tests write an adventure with defineAdventure, lay it out with build or a
 * direct create, and read the result from the global gWorld by level index or through levelsOf.
 * Two tests skip the adventure, make a placement grid by hand and call a Section directly; they
 * reset the world while that Section still exists. Definitions must be in place before a world is
 * created, and a test that defines the same entries again first clears the world, the definitions
 * and the database.
 */
#include <map>
#include <memory>
#include <set>

#include "tests/game/world/WorldFixture.h"

namespace {

// Areas of 1 x 1 levels unless a test says otherwise.
const char* const kAreas =
    "One { Type Area Name One RandomLevelGenerator Normal MinWidth 1 MaxWidth 1 MinHeight 1 MaxHeight 1\n"
    "  DownGateName Down EntranceGateName Entrance UpGateName Up }\n"
    "Two { Base One MinWidth 2 MaxWidth 2 }\n"
    "Tall { Base One MinHeight 5 MaxHeight 5 }\n"
    "Wide { Base One MinWidth 1 MaxWidth 3 MinHeight 1 MaxHeight 2 }\n"
    "Deep { Base One MinDepth 2 MaxDepth 2 }\n"
    "Cave { Base One AreaDown Deep }\n"
    "Cellar { Base One RandomLevelGenerator Dungeon MinDepth 1 MaxDepth 1 }\n"
    "Wild { Base One DungeonChance 1 }\n";

// The helpers are static and keep nothing themselves: defineAdventure fills the definitions, build
// turns them into levels in gWorld, and levelsOf reads those levels back. They have to be called
// in that order.
class PlacementTest : public WorldTextTest {
protected:
    // An adventure "Adv" of one size and the sections given, with the test areas.
    static void defineAdventure(const std::string& size, const std::string& sections, const std::string& more = "")
    {
        // The Adv entry must list each section by name, so the names are cut from the text:
        // whatever stands before each '{', trimmed of blanks and newlines. Entries Band and Full
        // give " Section Band Section Full".
        std::string names;
        for (size_t start = 0; start < sections.size();) {
            const size_t open = sections.find('{', start);
            // The newline after the last closing brace has no '{' behind it, and that ends the
            // scan.
            if (open == std::string::npos)
                break;
            std::string name = sections.substr(start, open - start);
            name.erase(0, name.find_first_not_of(" \n"));
            name.erase(name.find_last_not_of(" \n") + 1);
            names += " Section " + name;
            // The scan goes on after the first '}' it meets, so a section has to be closed and
            // cannot hold nested braces.
            start = sections.find('}', open) + 1;
        }
        // The size text is put inside the braces of an entry and so consists of bare keys and
        // values, while sections and more must be whole entries.
        define(std::string(kAreas) + more + "Size { Type Info Name \"Standard\" " + size + " }\n" + sections +
               "Adv { Type Adventure WorldSize Size" + names + " }\n");
    }
    static bool build(uint32_t seed)
    {
        // The seed has to be set before create, because the layout is made during that call.
        gWorld->setSeed(seed);
        return gWorld->create("Adv", 0);
    }
    // Compares the level's own entry and not its Base chain, so a Deep level is not returned for
    // One. The result is in index order, which lets tests take the first element as the top of a
    // chain.
    static std::vector<const Level*> levelsOf(const char* areaEntry)
    {
        std::vector<const Level*> out;
        for (int i = 0; i < gWorld->getLevelCount(); ++i) {
            const Level* l = gWorld->getLevel(i);
            if (l->area->getEntry() == entry(areaEntry))
                out.push_back(l);
        }
        return out;
    }
};

// Blocks of random width and height are chained downwards, so each row must touch the one above in
// at least one column. If a block covers columns 2 to 4 and the next covers 4 to 5, they share
// column 4. Forty seeds vary the sizes and offsets.
TEST_F(PlacementTest, TheMainPathSharesAColumnWithTheRowAbove)
{
    defineAdventure("Width 7 Height 12 SectionLevelDepth 12 SectionMinLevelsMult 1",
                    "Path { Type Info Area Wide Area Wide Area Wide Area Wide Area Wide Area Wide Area Wide\n"
                    "  Area Wide Area Wide Area Wide Area Wide Area Wide EndArea Two }\n");
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(seed);
        ASSERT_TRUE(build(seed));
        // No start area: the first block covers the centre column.
        std::map<int, std::set<int>> columns;
        for (int i = 0; i < gWorld->getLevelCount(); ++i)
            columns[gWorld->getLevel(i)->gridY].insert(gWorld->getLevel(i)->gridX);
        // The fatal check comes before the subscript below, since operator[] would add an empty
        // row 0 and hide that it was missing.
        ASSERT_EQ(columns.count(0), 1u);
        // With seven columns the centre is 7 / 2 = 3, counted from 0.
        EXPECT_EQ(columns[0].count(3), 1u);
        for (const auto& [row, set] : columns) {
            if (row == 0)
                continue;
            // A gap between rows fails here. Without this stop, the subscript on the next line
            // would insert the missing row into the map that is being walked.
            ASSERT_EQ(columns.count(row - 1), 1u) << row;
            const std::set<int>& above = columns[row - 1];
            bool shared = false;
            for (int c : set)
                shared = shared || above.count(c) != 0;
            EXPECT_TRUE(shared) << "row " << row;
        }
        // The end area closes the path on the row after the last middle block.
        const auto end = levelsOf("Two");
        // Area Two is two wide and one high, so a single end block gives two levels, both in the
        // same row.
        ASSERT_EQ(end.size(), 2u);
        EXPECT_EQ(end[0]->gridY, gWorld->getSection(0)->getLastRow());
    }
}

// The start and the end take one row each before the middle gets any. With a depth of 5 that
// leaves 5 - 1 - 1 = 3 rows for an area that asks for 5; with a depth of 1 nothing is left, and
// the band still grows to 2 rows to hold both ends.
TEST_F(PlacementTest, TheMiddleOfThePathFitsTheRowsLeft)
{
    struct Case {
        const char* what;
        int depth;
        int rows;
        int middleLevels;
    };
    const Case cases[] = {
        // 5 rows asked, 3 left between the start and the end.
        {"a tall middle area is cut", 5, 5, 3},
        // The band is shorter than start and end: no middle, the end right below the start.
        {"no room for a middle", 1, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        defineAdventure("Width 5 Height 9 SectionMinLevelsMult 1 SectionLevelDepth " + std::to_string(c.depth),
                        "Band { Type Info MinLevels 0 StartArea One Area Tall EndArea One }\n");
        ASSERT_TRUE(build(7));
        const Section* s = gWorld->getSection(0);
        // The first and last row are both part of the section, hence the + 1.
        EXPECT_EQ(s->getLastRow() - s->getFirstRow() + 1, c.rows);
        EXPECT_EQ(static_cast<int>(levelsOf("Tall").size()), c.middleLevels);
        // The section's own row count could be right while a level stands elsewhere, so the lowest
        // occupied row is taken from the levels too. Rows count from 0, which makes it rows - 1.
        int rowOfLast = -1;
        for (int i = 0; i < gWorld->getLevelCount(); ++i)
            rowOfLast = std::max(rowOfLast, gWorld->getLevel(i)->gridY);
        EXPECT_EQ(rowOfLast, c.rows - 1);
        // The next case defines the same entry names with other values, so the world goes first,
        // then the definitions and the database it was built from, and an empty database takes
        // their place.
        stopWorld();
        GameDefinitions::destroy();
        Database::destroy();
        Database::create();
    }
}

// MinLevels 0 gives a target of 0, and the path is still laid in full: depth 3 yields three
// levels. The second band has the same depth and a target of 9, so six side levels join the three
// on its path, within the 5 x 3 = 15 cells of its rows.
TEST_F(PlacementTest, AZeroTargetPlacesNoSideBlocks)
{
    defineAdventure("Width 5 Height 9 SectionLevelDepth 3 SectionMinLevelsMult 1",
                    "Band { Type Info MinLevels 0 StartArea One Area One Area One Area One Area One Area One }\n"
                    "Full { Type Info MinLevels 9 Area One Area One Area One Area One Area One Area One Area One\n"
                    "  Area One Area One Area One Area One Area One }\n");
    ASSERT_TRUE(build(3));
    // The first band: the start and two middle blocks, one per row, nothing beside them.
    EXPECT_EQ(gWorld->getSection(0)->getLevelCount(), 3);
    EXPECT_EQ(gWorld->getSection(0)->getTargetLevelCount(), 0);
    // The second band: three on the path, then side blocks up to nine levels.
    EXPECT_EQ(gWorld->getSection(1)->getLevelCount(), 9);
    // The first band fills rows 0 to 2, so the second begins at row 3.
    EXPECT_EQ(gWorld->getSection(1)->getFirstRow(), 3);
}

// Cave leads down to Deep, which has a fixed depth of 2, so two levels hang under it.
// DungeonChance 1 on Wild makes the Cellar certain. Together with the two grid levels, this covers
// both kinds of attached level with no chance involved.
TEST_F(PlacementTest, ChainsHangAtTheirParentsCellAndDungeonsOffTheGrid)
{
    defineAdventure("Width 3 Height 3 SectionLevelDepth 2 SectionMinLevelsMult 1",
                    "Band { Type Info MinLevels 0 MonsterLevelsFromDepth 4 StartArea Cave EndArea Wild\n"
                    "  Dungeon Cellar }\n");
    ASSERT_TRUE(build(11));
    const auto caves = levelsOf("Cave");
    const auto deep = levelsOf("Deep");
    const auto cellars = levelsOf("Cellar");
    ASSERT_EQ(caves.size(), 1u);
    ASSERT_EQ(deep.size(), 2u);
    ASSERT_EQ(cellars.size(), 1u);
    // Walks the chain from the top: every level is compared with the one before it, so depth and
    // monster level must rise by exactly one at each step, while the grid cell and the root level
    // stay those of the cave.
    const Level* parent = caves[0];
    for (const Level* level : deep) {
        EXPECT_EQ(level->gridX, caves[0]->gridX);
        EXPECT_EQ(level->gridY, caves[0]->gridY);
        EXPECT_EQ(level->depth, parent->depth + 1);
        EXPECT_EQ(level->monsterLevel, parent->monsterLevel + 1);
        EXPECT_EQ(level->parentLevel, parent);
        EXPECT_TRUE(level->isDungeon);
        EXPECT_EQ(const_cast<Level*>(level)->getRootLevel(), caves[0]);
        parent = level;
    }
    EXPECT_EQ(caves[0]->getDownLevel(), deep[0]->index);
    // -1 stands for no level, here below the end of the chain.
    EXPECT_EQ(deep[1]->getDownLevel(), -1);
    // The connectors name each other.
    Position p;
    int far = -1, back = -1;
    // The call returns the far level in far and, in back, the index of the matching connector
    // there. Following back from the cave must lead to the level where the walk began.
    ASSERT_TRUE(deep[0]->getPointConnector(0, p, far, back));
    EXPECT_EQ(far, caves[0]->index);
    EXPECT_EQ(caves[0]->pointConnectors[static_cast<size_t>(back)].connectedLevel, deep[0]->index);
    EXPECT_EQ(p.level, deep[0]->index);
    // A connector index that does not exist returns false and also overwrites far with -1, so the
    // index from the earlier call does not linger.
    EXPECT_FALSE(deep[0]->getPointConnector(5, p, far, back));
    EXPECT_EQ(far, -1);
    // Deep has no Name of its own and takes One from its Base; the number is the level's depth in
    // the chain.
    EXPECT_EQ(gWorld->getLevelName(deep[1]->index), "One lvl 2");

    const Level* wild = levelsOf("Wild")[0];
    // A dungeon gets -1 for both grid coordinates, unlike the chain levels above, which repeat
    // their parent's cell. It is still tied to the grid through parentLevel.
    EXPECT_EQ(cellars[0]->gridX, -1);
    EXPECT_EQ(cellars[0]->gridY, -1);
    EXPECT_EQ(cellars[0]->parentLevel, wild);
    EXPECT_EQ(cellars[0]->monsterLevel, wild->monsterLevel + 1);

    // Gate names come from the lower level's area: the first chain level is of
    // another record than the cave above it, the second of the same one.
    EXPECT_EQ(deep[0]->getGateName(caves[0]->index, true), "Entrance");
    // Both levels are Deep records, so the flag alone picks the name: true gives DownGateName and
    // false gives UpGateName.
    EXPECT_EQ(deep[1]->getGateName(deep[0]->index, true), "Down");
    EXPECT_EQ(deep[1]->getGateName(deep[0]->index, false), "Up");
}

// A refused block must cost nothing but a developer message: create still succeeds, the other
// levels stand and no error is raised. In the first case four blocks want rows 0 to 3 of a grid
// with two rows, so two are placed and two refused. In the third the start is at column 1 of 3,
// and a block two wide does not fit on either side of it.
TEST_F(PlacementTest, PlacementsThatLeaveTheGridAreRefused)
{
    struct Case {
        const char* what;
        const char* size;
        const char* section;
        int levels;
        int refused;
    };
    const Case cases[] = {
        {"main path below the last row", "Width 3 Height 2 SectionLevelDepth 4",
         "StartArea One Area One Area One Area One MinLevels 0", 2, 2},
        {"extra start block at the border edge", "Width 1 Height 2 SectionLevelDepth 2",
         "StartArea One EndArea One Area One MinLevels 5 NeedExtraStartArea 1", 2, 1},
        {"extra start block running past the grid", "Width 3 Height 2 SectionLevelDepth 1",
         "StartArea One Area Two MinLevels 3 NeedExtraStartArea 1", 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        defineAdventure(std::string(c.size) + " SectionMinLevelsMult 1",
                        std::string("Band { Type Info ") + c.section + " }\n");
        for (uint32_t seed = 1; seed <= 8; ++seed) {
            // A new capture for each seed keeps the refusals of earlier builds out of the count.
            ReportCapture capture;
            ASSERT_TRUE(build(seed));
            EXPECT_EQ(gWorld->getLevelCount(), c.levels) << seed;
            EXPECT_EQ(static_cast<int>(capture.at(kPrintDeveloper).size()), c.refused) << capture.joined();
            EXPECT_TRUE(capture.errors().empty());
            // Areas whose block was refused count as in use as well, so the loop covers the whole
            // list of the section.
            for (const Area* area : gWorld->getSection(0)->getAreas())
                EXPECT_TRUE(area->isInUse());
        }
        stopWorld();
        GameDefinitions::destroy();
        Database::destroy();
        Database::create();
    }
}

// Loop names itself as AreaDown, so only the nesting limit ends the chain. The grid level has
// depth 0 and each nested one adds 1, which puts the last level's depth at the limit and the total
// at one more than that.
TEST_F(PlacementTest, AnAreaThatLeadsBackToItselfNestsSixteenDeep)
{
    defineAdventure("Width 3 Height 3 SectionLevelDepth 1 SectionMinLevelsMult 1",
                    "Band { Type Info MinLevels 0 StartArea Loop }\n",
                    "Loop { Base One MinDepth 1 MaxDepth 1 AreaDown Loop }\n");
    ReportCapture capture;
    ASSERT_TRUE(build(5));
    EXPECT_EQ(gWorld->getLevelCount(), 1 + Section::kMaxAttachNesting);
    EXPECT_EQ(gWorld->getLevel(gWorld->getLevelCount() - 1)->depth, Section::kMaxAttachNesting);
    // The limit is reported once for the whole chain, not once per level.
    EXPECT_EQ(capture.at(kPrintWarning).size(), 1u) << capture.joined();
}

// The cellar is reached as a dungeon and has a chain of its own. Its two connectors are one up to
// the wild level and one down to the pit; attaching the pit twice would show as a third connector
// and a fourth level.
TEST_F(PlacementTest, ADungeonChainsLastLevelGetsItsAttachedLevelsOnce)
{
    defineAdventure("Width 3 Height 3 SectionLevelDepth 1 SectionMinLevelsMult 1",
                    "Band { Type Info MinLevels 0 StartArea Wild Dungeon CellarWithChain }\n",
                    "Pit { Base One MinDepth 1 MaxDepth 1 }\n"
                    "CellarWithChain { Base Cellar AreaDown Pit }\n");
    ASSERT_TRUE(build(9));
    // The wild level, the cellar under it and one pit under the cellar.
    ASSERT_EQ(gWorld->getLevelCount(), 3);
    const auto cellar = levelsOf("CellarWithChain");
    ASSERT_EQ(cellar.size(), 1u);
    EXPECT_EQ(cellar[0]->getNumPointConnectors(), 2);
    EXPECT_EQ(levelsOf("Pit").size(), 1u);
}

// Works on a 6 x 3 grid without an adventure, so every block stands at a known cell. The arguments
// of placeArea are width, height, column, row and whether the block belongs to the path.
TEST_F(PlacementTest, HolesAreFoundBetweenThePathAndTheRowEdges)
{
    define(kAreas);
    WorldSize size;
    size.width = 6;
    size.height = 3;
    gWorld->createPlacementGrid(size);
    Section section(*gWorld, 0);
    Area* path = section.loadArea("One");
    Area* side = section.loadArea("One");
    // Row 0: the path at 1, a side block at the right border (5): the row
    // reaches the border, so its gap gives no hole.
    ASSERT_TRUE(section.placeArea(path, 1, 1, 1, 0, true));
    ASSERT_TRUE(section.placeArea(side, 1, 1, 5, 0, false));
    // Rows 1-2: the path at 4, a side block at the left border (0) two rows high.
    ASSERT_TRUE(section.placeArea(path, 1, 2, 4, 1, true));
    ASSERT_TRUE(section.placeArea(side, 1, 2, 0, 1, false));
    // An edge of -2 marks a row whose side block has reached the border on that side: the right
    // one in row 0, the left one in row 1.
    EXPECT_EQ(gWorld->getRowRightEdge(0), -2);
    EXPECT_EQ(gWorld->getRowLeftEdge(1), -2);
    EXPECT_FALSE(section.isHoleCell(3, 0));
    EXPECT_TRUE(section.isHoleCell(2, 1));
    EXPECT_FALSE(section.isHoleCell(4, 1)); // the path itself
    // The six are columns 1 to 3 in rows 1 and 2; row 0 adds none. findHole then returns the same
    // cells as one rectangle, 3 x 2 at (1, 1).
    EXPECT_EQ(section.countHoleCells(), 6);
    int x = -1, y = -1, w = 0, h = 0;
    ASSERT_TRUE(section.findHole(x, y, w, h));
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 1);
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);
    // A cell taken or off the grid is no longer free, and a refused block changes nothing.
    EXPECT_FALSE(section.isCellFree(0, 1));
    EXPECT_FALSE(section.isCellFree(6, 1));
    // This block would cover (4, 2), which the path holds, and (5, 2), which is free. The next
    // check shows that the free half was not claimed before the refusal.
    EXPECT_FALSE(section.placeArea(side, 2, 1, 4, 2, false));
    EXPECT_EQ(gWorld->getGridLevel(5, 2), nullptr);
    // The section is a local variable, so the world drops the levels placed through it while it
    // still exists.
    gWorld->reset();
}

// A neighbour area asks for the cell beside its parent but does not own it. Levels are numbered in
// the order they are placed: 0 at (2, 0), 1 at (1, 0), 2 at (0, 1), 3 for its camp and 4 for the
// late grid level at (1, 1).
TEST_F(PlacementTest, NeighbourLevelsNeverClaimAnotherLevelsCell)
{
    define(std::string(kAreas) + "WithEast { Base One AreaEast Camp }\nCamp { Base One Name Camp }\n");
    WorldSize size;
    size.width = 4;
    size.height = 2;
    gWorld->createPlacementGrid(size);
    Section section(*gWorld, 0);
    // (2, 0) is taken first: the camp east of (1, 0) is left out.
    ASSERT_TRUE(section.placeArea(section.loadArea("One"), 1, 1, 2, 0, true));
    {
        ReportCapture capture;
        ASSERT_TRUE(section.placeArea(section.loadArea("WithEast"), 1, 1, 1, 0, false));
        EXPECT_EQ(capture.at(kPrintDeveloper).size(), 1u) << capture.joined();
    }
    EXPECT_EQ(gWorld->getLevelCount(), 2);
    // The camp east of (0, 1) stands at (1, 1) off the grid; a grid level comes there later.
    ASSERT_TRUE(section.placeArea(section.loadArea("WithEast"), 1, 1, 0, 1, false));
    ASSERT_EQ(gWorld->getLevelCount(), 4);
    Level* parent = gWorld->getLevel(2);
    Level* camp = gWorld->getLevel(3);
    ASSERT_TRUE(section.placeArea(section.loadArea("One"), 1, 1, 1, 1, false));
    Level* late = gWorld->getLevel(4);
    // Joining looks at cells that touch, and the late level lies directly east of the parent. The
    // parent's east slot already holds the camp, so the late level's west slot stays empty.
    gWorld->joinGridNeighbours();
    // The link made first stays; every slot is answered by the level it names.
    EXPECT_EQ(parent->getConnectedLevel(kConnectedLevelEast), camp->index);
    EXPECT_EQ(camp->getConnectedLevel(kConnectedLevelWest), parent->index);
    EXPECT_EQ(late->getConnectedLevel(kConnectedLevelWest), -1);
    for (int i = 0; i < gWorld->getLevelCount(); ++i)
        for (int d = 0; d < kConnectedLevelCount; ++d) {
            // A slot without a neighbour holds -1, for which no level comes back, and the pair is
            // skipped.
            const Level* other = gWorld->getLevel(gWorld->getConnectedLevel(i, d));
            if (other) {
                // Opposite directions are four slots apart: the answer to slot 6 is slot (6 + 4) %
                // 8 = 2.
                EXPECT_EQ(other->getConnectedLevel((d + 4) % 8), i) << i << " " << d;
            }
        }
    gWorld->reset();
}

// Values at the ends of the int range must neither overflow nor loop without end. The first world
// has a negative height and gets no levels, yet create succeeds. The second has room and a chain
// of 2147483647 levels, so the level limit is what stops it.
TEST_F(PlacementTest, SizesFromDamagedDataEndWithinTheGridAndTheLevelLimit)
{
    defineAdventure("Width 100000 Height -3 SectionLevelDepth 2147483647 SectionMinLevelsMult 1000",
                    "Band { Type Info MinLevels 2147483647 StartArea Endless EndArea Huge Area Huge Area Flat\n"
                    "  Area Endless }\n",
                    "Huge { Base One MinWidth 2000000000 MaxWidth 2147483647 MinHeight -2147483647\n"
                    "  MaxHeight 2147483647 }\n"
                    "Flat { Base One MinWidth -2147483647 MaxWidth 0 MinHeight 2147483647 MaxHeight 2147483647 }\n"
                    "Bottomless { Base One MinDepth 2147483647 MaxDepth 2147483647 }\n"
                    "Endless { Base One AreaDown Bottomless }\n"
                    "Wider { Type Info Name \"Wider\" Width 2147483647 Height 2147483647 SectionLevelDepth 3 }\n"
                    "Vast { Type Adventure WorldSize Wider Section Band NumSecretLevels 2147483647 }\n");
    ReportCapture capture;
    // No rows: nothing fits, and every block is refused.
    ASSERT_TRUE(build(1));
    EXPECT_EQ(gWorld->getLevelCount(), 0);
    EXPECT_EQ(capture.at(kPrintWarning).size(), 1u) << capture.joined(); // the size is cut
    // The widest grid there is, and a chain that would never end.
    capture.clear();
    // Vast offers only the size Wider, which therefore has to be selected by its index before
    // create.
    gWorld->setSizeEntryIndex(entry("Wider")->getIndex());
    gWorld->setSeed(2);
    ASSERT_TRUE(gWorld->create("Vast", 0));
    gWorld->setSecretSeed(3);
    // The grid serves the layout only, so its width reads 0 once the world is made.
    EXPECT_EQ(gWorld->getGridWidth(), 0);
    // The limit has to be reached and may be passed by one level at most. Both counts are read
    // after the secret seed is set, so they hold with the huge NumSecretLevels too.
    EXPECT_LE(gWorld->getLevelCount(), World::kMaxLevels + 1);
    EXPECT_GE(gWorld->getLevelCount(), World::kMaxLevels);
    EXPECT_TRUE(capture.errors().empty());
}

// Keys that can repeat are gathered along the Base chain, the entry's own values first: Second
// from SagaTwo, then First from Saga. Single values such as TextFile and PlayerLives come from the
// base when the entry does not set them.
TEST_F(PlacementTest, TheAdventuresKeysFollowItsBaseChain)
{
    defineAdventure("Width 3 Height 3 SectionLevelDepth 1", "Band { Type Info StartArea One }\n",
                    "Saga { Type Adventure BaseOnly 1 WorldSize Size Section Band BeginningQuest First\n"
                    "  PlayerStatusEffect Blessed UnlockOnWin ClassHexer TextFile \"Sagas/saga.txt\" PlayerLives 2 }\n"
                    "SagaTwo { Base Saga BeginningQuest Second UnlockOnWin AdventureThree MusicName \"Saga\"\n"
                    "  GreatTimeInSeconds 600 GreatTimeScoreMult 2 GoodTimeInSeconds 1200 GoodTimeScoreMult 1.5 }\n");
    gWorld->setSeed(4);
    ASSERT_TRUE(gWorld->create("SagaTwo", 0));
    EXPECT_EQ(gWorld->getLevelCount(), 1);
    ASSERT_EQ(gWorld->getNumBeginningQuests(), 2);
    EXPECT_EQ(gWorld->getBeginningQuest(0), "Second");
    EXPECT_EQ(gWorld->getBeginningQuest(1), "First");
    // An index past the end gives an empty string.
    EXPECT_EQ(gWorld->getBeginningQuest(2), "");
    ASSERT_EQ(gWorld->getNumPlayerStatusEffects(), 1);
    EXPECT_EQ(gWorld->getPlayerStatusEffect(0), "Blessed");
    ASSERT_EQ(gWorld->getNumUnlocksOnWin(), 2);
    EXPECT_EQ(gWorld->getUnlockOnWin(1), "ClassHexer");
    EXPECT_EQ(gWorld->getTextFile(), "Sagas/saga.txt");
    EXPECT_EQ(gWorld->getMusicName(), "Saga");
    EXPECT_EQ(gWorld->getAdventurePlayerLives(), 2);
    EXPECT_EQ(gWorld->getGreatTimeInSeconds(), 600);
    EXPECT_FLOAT_EQ(gWorld->getGreatTimeScoreMult(), 2.0f);
    EXPECT_EQ(gWorld->getGoodTimeInSeconds(), 1200);
    EXPECT_FLOAT_EQ(gWorld->getGoodTimeScoreMult(), 1.5f);
}

// A size counts only if the adventure lists it. Each failed create returns false, and a valid
// index set afterwards works without any cleanup in between.
TEST_F(PlacementTest, WithoutASizeToSelectNothingIsLaidOut)
{
    defineAdventure("Width 3 Height 3 SectionLevelDepth 1", "Band { Type Info StartArea One }\n",
                    "Other { Type Info Name \"Other\" Width 2 Height 2 }\n"
                    "OnlyOther { Type Adventure WorldSize Other Section Band }\n");
    ReportCapture capture;
    EXPECT_FALSE(gWorld->create("OnlyOther", 0));
    EXPECT_EQ(capture.errors(), std::vector<String>{"No world size selected for OnlyOther"});
    EXPECT_FALSE(gWorld->isCreated());
    EXPECT_EQ(gWorld->getLevelCount(), 0);
    // A size entry named by index that the adventure does not offer.
    capture.clear();
    gWorld->setSizeEntryIndex(entry("Other")->getIndex());
    EXPECT_FALSE(gWorld->create("Adv", 0));
    EXPECT_EQ(capture.errors(), std::vector<String>{"No world size selected for Adv"});
    // And one naming no entry at all.
    gWorld->setSizeEntryIndex(0x7fff0000);
    EXPECT_FALSE(gWorld->create("Adv", 0));
    gWorld->setSizeEntryIndex(entry("Size")->getIndex());
    EXPECT_TRUE(gWorld->create("Adv", 0));
    EXPECT_EQ(gWorld->getLevelCount(), 1);
}

} // namespace
