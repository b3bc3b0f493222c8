// The world map's exploration record on the sample World: what walking
// reveals, the smoothed values the mini map reads, the gates it records and
// the explored-map file with its older forms and its damage.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "client/GameClient.h"
#include "client/WorldMap.h"
#include "engine/commands/CommandSystem.h"
#include "engine/data/PackedData.h"
#include "engine/data/PackedForms.h"
#include "tests/game/world/MapWorldFixture.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/ReportCapture.h"

namespace {

// A client that sees everywhere but where the test hides.
class SightClient : public GameClient {
public:
    // With hiddenLevel at -1 no real level matches, so nothing is hidden until a test sets both
    // fields. The hidden part is everything from hiddenFromX eastward, that column's edge
    // included.
    bool isPositionVisible(const Position& p) const override { return !(p.level == hiddenLevel && p.x >= hiddenFromX); }
    int hiddenLevel = -1;
    float hiddenFromX = 0.0f;
};

// Holds one map that is already tied to the sample world. Tests that read a file back load it into
// a second WorldMap, so that what they check can only have come from the file.
class WorldMapTest : public MapWorldTest {
protected:
    void SetUp() override
    {
        MapWorldTest::SetUp();
        // A failed ASSERT in the base SetUp leaves only that function, so without this check the
        // map would be set up on a world that may not exist.
        if (HasFatalFailure())
            return;
        map.init();
        // The tests write 64 and 63 out as numbers, for instance for the last tile and for the
        // texels of a damaged level.
        ASSERT_EQ(map.getLevelSize(), 64);
        // The identity taken here, size id and seed, is what writeHeader puts into files and what
        // revealLevel asks for before it does anything.
        map.syncWithWorld();
        ASSERT_TRUE(map.hasWorldIdentity());
    }
    void TearDown() override
    {
        // A test that puts a client into gGameClient hands it over to this line. Where none was
        // made the pointer is null and the delete does nothing.
        delete gGameClient;
        MapWorldTest::TearDown();
    }

    static float tile() { return gGameDefinitions->getTileSize(); }
    // The explored amount is the texel's top byte, 0 to 255: 0x80000000 gives 128. The level must
    // already have a map, since getLevelTexels returns null otherwise.
    static int alpha(const WorldMap& m, int level, int x, int y)
    {
        return static_cast<int>(m.getLevelTexels(level)[x + y * m.getLevelSize()] >> 24);
    }
    std::filesystem::path userFile(const char* name) const { return tmp.path() / "data/Zornhold/User" / name; }
    void writeFile(const char* name, const PackedData& s) const
    {
        // Tests write their files before any save has had a reason to make the folder, and the
        // stream would not create it.
        std::filesystem::create_directories(userFile("chars"));
        std::ofstream(userFile(name), std::ios::binary).write(s.getData(), s.getSize());
    }
    // A level map of the file: the texels all of one value.
    void writeLevel(PackedData& s, int level, uint32_t texel, bool positions, int gates = 0) const
    {
        // Each level starts with a true bit, and a single false bit after the last one ends the
        // list. The caller writes that false itself, so that it can chain levels or leave the end
        // off.
        s.writeBool(true);
        s.writeInt(level, 32);
        for (int i = 0; i < map.getLevelSize() * map.getLevelSize(); ++i)
            s.writeUInt(texel, 32);
        // The older forms go straight from the texels to the next level's bit.
        if (!positions)
            return;
        writePackedPosition(s, Position(level, Vector2(100.0f, 200.0f)));
        s.writeInt(gates, 32);
        for (int g = 0; g < gates; ++g)
            writePackedPosition(s, Position(level, Vector2(10.0f * static_cast<float>(g), 5.0f)));
    }
    // A version of 0 leaves the version word out altogether, so that the file begins with the
    // world's size id.
    void writeHeader(PackedData& s, int version) const
    {
        if (version > 0)
            s.writeInt(version, 32);
        s.writeInt(map.getWorldSizeId(), 32);
        s.writeUInt(map.getWorldSeed(), 32);
    }

    WorldMap map;
};

TEST_F(WorldMapTest, WalkingRevealsTheGroundFullyNearFadingOutwardAndNeverLowersIt)
{
    // Needed before exploring: a level that is not loaded gets no map, and the texel reads below
    // would have nothing to read.
    loadLevel(0);
    // The player a little off its cell's centre, so that one sample point lies
    // 250 units to the east and one about 310 units away.
    const float c = tile();
    const float cx = 20.0f * c + c / 2.0f, cy = 20.0f * c + c / 2.0f;
    const Position player(0, Vector2(cx - 6.0f, cy - 12.0f));
    map.explore(player);
    ASSERT_NE(map.getLevelTexels(0), nullptr);
    // The figures below belong to one fade: full up to 200 units, then falling to nothing at 300.
    // At 250 that is 127.5, stored as 127, and 309.7 is already outside.
    EXPECT_EQ(alpha(map, 0, 20, 20), 255);
    // (28, 20) holds the point 250 units east: 255 x (1 - 50 / 100), truncated.
    EXPECT_EQ(alpha(map, 0, 28, 20), 127);
    // (29, 24) holds the point 309.7 units away.
    EXPECT_EQ(alpha(map, 0, 29, 24), 0);
    EXPECT_FLOAT_EQ(map.getExplored(0, 20, 20, true), 1.0f);

    // Walking far away keeps what was seen.
    map.explore(Position(0, Vector2(cx + 20.0f * c, cy + 20.0f * c)));
    // From 20 tiles away in both directions this tile would now earn 0, so the old value survives
    // only because exploring keeps the higher of the two.
    EXPECT_EQ(alpha(map, 0, 20, 20), 255);
    EXPECT_EQ(alpha(map, 0, 28, 20), 127);
    // Walking back next to it raises the faded tile to full.
    map.explore(Position(0, Vector2(28.0f * c + c / 2.0f, cy)));
    EXPECT_EQ(alpha(map, 0, 28, 20), 255);
}

TEST_F(WorldMapTest, GroundThePlayerCannotSeeStaysUnexplored)
{
    auto* client = new SightClient;
    gGameClient = client;
    loadLevel(0);
    const float c = tile();
    client->hiddenLevel = 0;
    // The border lies exactly on the western edge of column 22, so column 21 is the last one in
    // sight.
    client->hiddenFromX = 22.0f * c;
    map.explore(Position(0, Vector2(20.0f * c + c / 2.0f, 20.0f * c + c / 2.0f)));
    EXPECT_EQ(alpha(map, 0, 21, 20), 255);
    EXPECT_EQ(alpha(map, 0, 22, 20), 0);
    // Distance cannot explain the zero: column 24 is four tiles from the player, while column 28
    // still got 127 in the walk with nothing hidden.
    EXPECT_EQ(alpha(map, 0, 24, 20), 0);
}

TEST_F(WorldMapTest, ALevelThatIsNotLoadedGetsNoMap)
{
    // No loadLevel comes first here. The count of 0 below shows that not even an empty record is
    // left behind.
    map.explore(Position(0, Vector2(600.0f, 600.0f)));
    EXPECT_EQ(map.getLevelTexels(0), nullptr);
    EXPECT_EQ(map.getLevelMapCount(), 0);
}

TEST_F(WorldMapTest, TheSmoothedValueWeighsTheTileThriceAgainstItsThreeNeighbours)
{
    const int n = map.getLevelSize();
    // The second argument asks for the record to be made if the level has none.
    LevelMap* level = map.getLevelMap(0, true);
    ASSERT_NE(level, nullptr);
    auto set = [&](int x, int y, int a) { map.updateTexel(0, x, y, a); };
    // An even tile looks left and up, an odd one right and down.
    set(10, 10, 255);
    set(9, 10, 0);
    set(10, 9, 0);
    set(9, 9, 0);
    // Tile (10, 10) counts three times and its neighbours once each: (3 x 1 + 0 + 0 + 0) / 6 =
    // 0.5.
    EXPECT_FLOAT_EQ(map.getSmoothedExplored(0, 10, 10, true), 0.5f);
    set(11, 11, 255);
    set(12, 11, 255);
    set(11, 12, 255);
    set(12, 12, 0);
    // Here the neighbours are (12, 11), (11, 12) and (12, 12): (3 + 1 + 1 + 0) / 6.
    EXPECT_FLOAT_EQ(map.getSmoothedExplored(0, 11, 11, true), 5.0f / 6.0f);
    // 0.95 and more counts as fully explored.
    set(12, 12, 204);
    // 204 / 255 is 0.8, so the sum is 5.8 / 6 = 0.967, which passes 0.95 and is rounded up to 1.
    EXPECT_FLOAT_EQ(map.getSmoothedExplored(0, 11, 11, true), 1.0f);
    // A level without a map, and a tile off the grid with exact, are unexplored.
    EXPECT_FLOAT_EQ(map.getExplored(1, 0, 0, true), 0.0f);
    EXPECT_FLOAT_EQ(map.getExplored(0, -1, 0, true), 0.0f);
    EXPECT_FLOAT_EQ(map.getExplored(0, n, 0, true), 0.0f);
}

TEST_F(WorldMapTest, WithoutExactATileBeyondTheEdgeIsReadFromTheNeighbouringLevel)
{
    int level = -1, neighbour = -1;
    ASSERT_TRUE(findNeighbours(kConnectedLevelEast, level, neighbour));
    const int n = map.getLevelSize();
    int mapped = -1, mx = 0, my = 0;
    // Columns run from 0 to n - 1, so column n is the first one past the eastern edge. The world
    // says which level and which of its tiles lie there.
    gWorld->getNeighbourTile(level, n, 5, mapped, mx, my);
    ASSERT_EQ(mapped, neighbour);
    map.getLevelMap(level, true);
    // Nothing has made a record for the neighbour yet, so updateTexel has to create it for the
    // next read to find 1.
    map.updateTexel(neighbour, mx, my, 255);
    EXPECT_FLOAT_EQ(map.getExplored(level, n, 5, false), 1.0f);
    EXPECT_FLOAT_EQ(map.getExplored(level, n, 5, true), 0.0f);
}

TEST_F(WorldMapTest, RevealingALevelExploresEveryTileOfItsMap)
{
    map.revealLevel(0);
    EXPECT_EQ(map.getLevelTexels(0), nullptr) << "a level without a map stays without";
    map.getLevelMap(0, true);
    map.revealLevel(0);
    for (int y = 0; y < map.getLevelSize(); ++y)
        for (int x = 0; x < map.getLevelSize(); ++x)
            ASSERT_EQ(alpha(map, 0, x, y), 255);

    // This map has its size set by hand and never meets syncWithWorld, so it has a record to fill
    // but no identity.
    WorldMap unsynced;
    unsynced.setLevelSize(map.getLevelSize());
    unsynced.getLevelMap(0, true);
    unsynced.revealLevel(0);
    EXPECT_EQ(alpha(unsynced, 0, 0, 0), 0) << "without a world identity nothing is revealed";
}

TEST_F(WorldMapTest, GatesRecordTheLevelPositionAndTheConnectorTheyLeadTo)
{
    // A town gate on level 0 sets no level position; one further on does.
    map.recordGate(Position(0, Vector2(50.0f, 60.0f)), -1);
    // A null record, not just an invalid position: the call must not create a map as a side
    // effect.
    EXPECT_EQ(map.findLevelMap(0), nullptr);
    map.recordGate(Position(3, Vector2(70.0f, 80.0f)), -2);
    ASSERT_NE(map.findLevelMap(3), nullptr);
    EXPECT_TRUE(map.findLevelMap(3)->levelPosition.valid);
    EXPECT_FLOAT_EQ(map.findLevelMap(3)->levelPosition.x, 70.0f);
    // A destination of 0 records nothing.
    map.recordGate(Position(4, Vector2(70.0f, 80.0f)), 0);
    EXPECT_EQ(map.findLevelMap(4), nullptr);

    // A gate to another level is stored as its point connector's position.
    for (int l = 0; l < gWorld->getLevelCount(); ++l) {
        const Level* level = gWorld->getLevel(l);
        for (int i = 0; i < level->getNumPointConnectors(); ++i) {
            Position at;
            int connected = -1, connector = -1;
            // Destinations below 1 are not levels to recordGate, as the calls above show with 0,
            // -1 and -2, so such connectors cannot serve here.
            if (!level->getPointConnector(i, at, connected, connector) || connected < 1)
                continue;
            map.recordGate(Position(l, Vector2(11.0f, 22.0f)), connected);
            const LevelMap* record = map.findLevelMap(l);
            ASSERT_NE(record, nullptr);
            // The gate is stored under its connector's index, so the list must reach at least i +
            // 1 entries, whatever the earlier ones hold.
            ASSERT_GT(record->gatePositions.count(), i);
            EXPECT_FLOAT_EQ(record->gatePositions[static_cast<size_t>(i)].y, 22.0f);
            // One matching connector is enough. Running out of levels without one reaches the FAIL
            // below, so the test cannot pass without having checked anything.
            return;
        }
    }
    FAIL() << "the sample World has no point connector";
}

TEST_F(WorldMapTest, ThreeExploredLevelsWithGatesComeBackFromTheFile)
{
    for (int level : {0, 2, 5}) {
        LevelMap* record = map.getLevelMap(level, true);
        // The multiplier is odd, so within a level no two texels are equal, and a shifted or
        // swapped texel shows up in the comparison.
        for (size_t i = 0; i < record->texels.size(); ++i)
            record->texels[i] = static_cast<uint32_t>(i * 2654435761u + static_cast<uint32_t>(level));
        record->levelPosition = Position(level, Vector2(1.5f, 2.5f));
        // Gates 0 and 1 stay invalid on purpose. They must come back as invalid entries, because
        // dropping them would move gate 2 to another connector's index.
        record->gatePositions.resize(3);
        record->gatePositions[2] = Position(level, Vector2(300.0f, 400.0f));
    }
    ASSERT_TRUE(map.save("Hero"));
    EXPECT_TRUE(std::filesystem::exists(userFile("chars/Hero.map")));

    WorldMap loaded;
    loaded.setLevelSize(map.getLevelSize());
    ASSERT_TRUE(loaded.load("Hero"));
    EXPECT_EQ(loaded.getWorldSizeId(), map.getWorldSizeId());
    EXPECT_EQ(loaded.getWorldSeed(), map.getWorldSeed());
    EXPECT_EQ(loaded.getLevelMapCount(), 3);
    for (int level : {0, 2, 5}) {
        SCOPED_TRACE(level);
        const LevelMap* a = map.findLevelMap(level);
        const LevelMap* b = loaded.findLevelMap(level);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(a->texels, b->texels);
        EXPECT_TRUE(b->levelPosition.valid);
        EXPECT_FLOAT_EQ(b->levelPosition.y, 2.5f);
        ASSERT_EQ(b->gatePositions.count(), 3);
        EXPECT_FALSE(b->gatePositions[0].valid);
        EXPECT_TRUE(b->gatePositions[2].valid);
        EXPECT_FLOAT_EQ(b->gatePositions[2].x, 300.0f);
    }
    // A missing file leaves the map as it was.
    EXPECT_FALSE(loaded.load("Nobody"));
    EXPECT_EQ(loaded.getLevelMapCount(), 3);
}

TEST_F(WorldMapTest, OlderFilesWithoutAVersionOrWithoutPositionsRead)
{
    struct Case {
        const char* what;
        int version;
        int firstWord;
    };
    // The first word decides the form: 100001 is taken as the size id itself, while 34 is taken as
    // a version with the size id, 7, after it.
    for (const Case& c : {Case{"no version", 0, 100001}, Case{"version 34", 34, 7}}) {
        SCOPED_TRACE(c.what);
        PackedData s;
        if (c.version > 0)
            s.writeInt(c.version, 32);
        s.writeInt(c.firstWord, 32);
        s.writeUInt(99u, 32);
        writeLevel(s, 1, 0xff102030u, false);
        writeLevel(s, 4, 0x80000000u, false);
        s.writeBool(false);
        writeFile("chars/Old.map", s);

        WorldMap loaded;
        loaded.setLevelSize(map.getLevelSize());
        ASSERT_TRUE(loaded.load("Old"));
        EXPECT_EQ(loaded.getWorldSizeId(), c.firstWord);
        EXPECT_EQ(loaded.getWorldSeed(), 99u);
        ASSERT_NE(loaded.getLevelTexels(1), nullptr);
        EXPECT_EQ(loaded.getLevelTexels(1)[0], 0xff102030u);
        // This is the last texel of the second level, so it comes out right only if the reader
        // skipped nothing and read nothing extra before it.
        EXPECT_FLOAT_EQ(loaded.getExplored(4, 63, 63, true), 128.0f / 255.0f);
        EXPECT_FALSE(loaded.findLevelMap(1)->levelPosition.valid);
        EXPECT_TRUE(loaded.findLevelMap(1)->gatePositions.empty());
    }
}

TEST_F(WorldMapTest, ADamagedFileStopsAtTheDamageKeepingTheLevelsBeforeIt)
{
    const int levels = gWorld->getLevelCount();
    struct Case {
        const char* what;
        int level;
        int gates;
        bool cut;
    };
    // Valid levels run from 0 to levels - 1, and 65 is the first gate count over the limit. The
    // huge count must be refused before any room is made for it.
    for (const Case& c : {Case{"a level below 0", -1, 0, false}, Case{"a level the world lacks", levels, 0, false},
                          Case{"more than 64 gates", 3, 65, false}, Case{"a huge gate count", 3, 0x7fffffff, false},
                          Case{"texels past the end", 3, 0, true}}) {
        SCOPED_TRACE(c.what);
        PackedData s;
        writeHeader(s, WorldMap::kSaveVersion);
        // An intact level with one gate comes first. It has to survive whatever is wrong with the
        // level after it.
        writeLevel(s, 2, 0xff00ff00u, true, 1);
        s.writeBool(true);
        s.writeInt(c.level, 32);
        // The cut file ends after 100 of the 4096 texels, with no positions and no closing bit.
        for (int i = 0; i < (c.cut ? 100 : 64 * 64); ++i)
            s.writeUInt(0xffffffffu, 32);
        if (!c.cut) {
            writePackedPosition(s, Position(3, Vector2(1.0f, 1.0f)));
            // The count stands alone: its gates never follow.
            s.writeInt(c.gates, 32);
            // A level the reader must not reach.
            writeLevel(s, 6, 0xffffffffu, true, 0);
            s.writeBool(false);
        }
        writeFile("chars/Bad.map", s);

        WorldMap loaded;
        loaded.setLevelSize(map.getLevelSize());
        ReportCapture report;
        EXPECT_FALSE(loaded.load("Bad"));
        // Exactly one report per damaged file: the reader stops at the first fault and does not go
        // on to complain about the data behind it.
        ASSERT_EQ(report.errors().size(), 1u);
        EXPECT_NE(report.errors()[0].find("chars/Bad.map"), String::npos) << report.errors()[0];
        ASSERT_NE(loaded.getLevelTexels(2), nullptr);
        EXPECT_EQ(loaded.getLevelTexels(2)[0], 0xff00ff00u);
        EXPECT_EQ(loaded.findLevelMap(2)->gatePositions.count(), 1);
        // In the gate cases the texels and the position of level 3 were readable, but a level that
        // fails part way is not kept at all.
        EXPECT_EQ(loaded.findLevelMap(3), nullptr);
        EXPECT_EQ(loaded.findLevelMap(6), nullptr);
        // Covers the cases whose bad level is -1 or one past the last, which the two lookups above
        // would not notice.
        EXPECT_LE(loaded.getLevelMapCount(), 1);
    }
}

TEST_F(WorldMapTest, ADottedNameSavesAndLoadsTheSameFileInsideTheCharacterFolder)
{
    EXPECT_EQ(WorldMap::getFileName("Sir.Bob"), "chars/Sir.map");
    // The folders go first and the rest is cut at its first dot: "x.y.z" becomes "x". For ".."
    // nothing remains, which gives an empty file name instead of a bare extension.
    EXPECT_EQ(WorldMap::getFileName("../../x.y.z"), "chars/x.map");
    EXPECT_EQ(WorldMap::getFileName("a/b\\c"), "chars/c.map");
    EXPECT_EQ(WorldMap::getFileName(".."), "");
    EXPECT_FALSE(map.save(""));

    map.getLevelMap(1, true)->texels[7] = 0xff123456u;
    ASSERT_TRUE(map.save("Sir.Bob"));
    WorldMap loaded;
    loaded.setLevelSize(map.getLevelSize());
    ASSERT_TRUE(loaded.load("Sir.Bob"));
    EXPECT_EQ(loaded.getLevelTexels(1)[7], 0xff123456u);
}

TEST_F(WorldMapTest, AFailedWriteIsReportedAndKeepsTheOldFile)
{
    map.getLevelMap(0, true);
    ASSERT_TRUE(map.save("Hero"));
    const auto before = std::filesystem::file_size(userFile("chars/Hero.map"));
    // Two more levels make the second save differ from the first, so the old file and a new one
    // could not be confused by size.
    map.getLevelMap(1, true);
    map.getLevelMap(2, true);
    ReportCapture report;
    {
        // The texels of one level alone take 64 x 64 x 4 = 16384 bytes, far over this limit. The
        // block ends the limit before the file is looked at again.
        FileSizeLimit limit(4096);
        EXPECT_FALSE(map.save("Hero"));
    }
    EXPECT_FALSE(report.errors().empty());
    EXPECT_EQ(std::filesystem::file_size(userFile("chars/Hero.map")), before);
    WorldMap loaded;
    loaded.setLevelSize(map.getLevelSize());
    ASSERT_TRUE(loaded.load("Hero"));
    // One level, not three: the file still holds the first save and is readable as a whole.
    EXPECT_EQ(loaded.getLevelMapCount(), 1);
}

TEST_F(WorldMapTest, AMapOfAnotherWorldIsEmptiedAtTheNextComparison)
{
    PackedData s;
    s.writeInt(WorldMap::kSaveVersion, 32);
    s.writeInt(map.getWorldSizeId(), 32);
    // The size id matches and only the seed differs, so the seed alone must be enough to tell two
    // worlds apart.
    s.writeUInt(map.getWorldSeed() + 1, 32);
    writeLevel(s, 0, 0xffffffffu, true, 0);
    s.writeBool(false);
    writeFile("chars/Elsewhere.map", s);
    ASSERT_TRUE(map.load("Elsewhere"));
    EXPECT_EQ(map.getLevelMapCount(), 1);
    // Loading accepts a file from any world and keeps its identity. Only this comparison empties
    // the map and takes over the current world's identity, so it has to follow a load.
    map.syncWithWorld();
    EXPECT_EQ(map.getLevelMapCount(), 0);
    EXPECT_EQ(map.getWorldSeed(), gWorld->getSeed());
}

TEST_F(WorldMapTest, ClearMapWithoutAWorldOrALevelDoesNothing)
{
    map.getLevelMap(0, true);
    map.updateTexel(0, 3, 3, 255);
    // The global borrows the fixture's own member, so it must be cleared again before the test
    // ends and the member goes away.
    gWorldMap = &map;
    // No client connection: no current level.
    gCommandSystem->execute("clearMap", false, CommandSource::Console);
    EXPECT_EQ(alpha(map, 0, 3, 3), 255);
    // The second run has no world either. The map keeps its texels by itself, so they can still be
    // read afterwards.
    World::destroyWorld();
    gCommandSystem->execute("clearMap", false, CommandSource::Console);
    EXPECT_EQ(alpha(map, 0, 3, 3), 255);
    gWorldMap = nullptr;
}

TEST_F(WorldMapTest, AStartLevelWhoseAreaSaysAutoMapIsExploredWhenTheGameStarts)
{
    ASSERT_TRUE(gWorld->getLevel(0)->isAutoMap()) << "the sample's town is mapped from the start";
    gGameClient = new GameClient;
    gWorldMap = &map;
    gGameClient->revealAutoMapLevel();
    gWorldMap = nullptr;
    ASSERT_NE(map.getLevelTexels(0), nullptr);
    EXPECT_EQ(alpha(map, 0, 0, 0), 255);
    EXPECT_EQ(alpha(map, 0, 63, 63), 255);
    // Only the level the game starts on is revealed, and no record is made for another.
    EXPECT_EQ(map.findLevelMap(1), nullptr);
}

} // namespace

namespace {

TEST_F(WorldMapTest, TheSmoothedValueBeyondALevelsEdgeIsTheNeighboursAsTheFourSingleReadsGiveIt)
{
    int level = -1, neighbour = -1;
    ASSERT_TRUE(findNeighbours(kConnectedLevelEast, level, neighbour));
    const int n = map.getLevelSize();
    // A pattern of explored values over the level and everything around it.
    for (int l = 0; l < gWorld->getLevelCount(); ++l) {
        // Every level gets a record, because the window below reaches into the neighbours and two
        // tiles past them, where a missing map would read as 0.
        LevelMap* record = map.getLevelMap(l, true);
        // The pattern steps by 37 from tile to tile, by 64 from row to row and by 11 from level to
        // level, modulo 256, so a read from the wrong tile next door or the wrong level gives
        // another value.
        for (size_t i = 0; i < record->texels.size(); ++i)
            record->texels[i] = static_cast<uint32_t>((i * 37u + static_cast<size_t>(l) * 11u) % 256u) << 24;
    }
    int neighbours[9];
    WorldMap::getNeighbourLevels(level, neighbours);
    const ExploredNeighbourhood around = map.getNeighbourhood(level, neighbours);
    // With n = 64 both axes run from -66 to 129. The rows step by 3, an odd number, so that even
    // and odd rows alternate and both smoothing directions are tried.
    for (int y = -n - 2; y < 2 * n + 2; y += 3)
        for (int x = -n - 2; x < 2 * n + 2; ++x) {
            // The lowest bit also tells odd from even below zero: -65 is odd and looks right to
            // -64, -66 is even and looks left to -67.
            const int sx = (x & 1) ? 1 : -1, sy = (y & 1) ? 1 : -1;
            const float e = (3.0f * map.getExplored(level, x, y, false) + map.getExplored(level, x + sx, y, false) +
                             map.getExplored(level, x, y + sy, false) + map.getExplored(level, x + sx, y + sy, false)) /
                            6.0f;
            // The same rounding up as in the smoothed value, without which tiles from 0.95 to just
            // under 1 would differ.
            const float expected = e >= 0.95f ? 1.0f : e;
            ASSERT_FLOAT_EQ(map.getSmoothedExplored(level, x, y, false), expected) << x << ", " << y;
            // The window's reads give the very same value, not one merely close.
            ASSERT_EQ(around.smoothed(x, y), map.getSmoothedExplored(level, x, y, false)) << x << ", " << y;
        }
}

} // namespace
