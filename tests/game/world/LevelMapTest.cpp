#include <memory>
#include <string>

#include "game/world/Area.h"
#include "tests/game/world/MapWorldFixture.h"

namespace {

// A yard of 16 x 16 tiles in one block that fits every position: grass with a
// few tiles of each kind the cells and the blending tell apart (local tiles).
struct YardTile {
    int x, y;
    const char* shader;
};
// clang-format off
const YardTile kYardTiles[] = {
    {6, 5, "tiles/caveFloor"},  // beside (5, 5): another blend group
    {11, 5, "tiles/cobbles"},   // beside (10, 5): does not blend
    {2, 8, "tiles/wall"},       // blocks both
    {2, 10, "tiles/water"},     // blocks movement only
    {2, 12, "tiles/water"},     // under the crate
    {13, 2, "tiles/grassLush"}, // the ground detail's replacement
    {14, 2, "tiles/dirt"},      // and what replaces it
};
// clang-format on

class LevelMap : public MapWorldTest {
protected:
    std::string extraDatabase() const override
    {
        return "TestYard { Type Area AreaFileName \"Levels/testYard.ara\" RandomLevelGenerator Normal"
               " DefaultShader \"tiles/dirt\" DefaultMapShader \"map/ground\" }\n"
               "TestNarrow { Base TestYard MaxBlockWidth 3 }\n"
               "GroundDetailtestYardNormal { Replace \"tiles/grassLush\" With \"tiles/dirt\""
               " Replace \"tiles/grass\" }\n";
    }
    void prepareServices() override
    {
        MapWorldTest::prepareServices();
        AreaResource yard(16, 16);
        yard.addConnectionType("closed");
        AreaBlock* block = yard.addBlock();
        block->setName("Yard");
        for (int& edge : block->edges)
            edge = yard.findConnectionType("closed");
        auto shader = [&](const char* name) {
            int index = yard.findShader(name);
            if (index < 0) {
                AreaShaderInfo info;
                info.name = name;
                yard.shaders.push_back(info);
                index = yard.shaders.count() - 1;
            }
            return index;
        };
        for (int& tile : block->tiles)
            tile = shader("tiles/grass");
        for (const YardTile& t : kYardTiles)
            block->tiles[static_cast<size_t>(yard.tileIndex(t.x, t.y))] = shader(t.shader);
        for (const char* model : {"Models/Props/crate.mdl", "Models/Props/boulder.mdl"}) {
            AreaObjectInfo info;
            info.name = model;
            yard.objects.push_back(info);
        }
        block->objects[static_cast<size_t>(yard.tileIndex(2, 12))] = AreaBlockObject{0, 0};
        block->objects[static_cast<size_t>(yard.tileIndex(8, 12))] = AreaBlockObject{1, 0};
        block->objects[static_cast<size_t>(yard.tileIndex(12, 12))] = AreaBlockObject{1, 2};
        ASSERT_TRUE(yard.save("Levels/testYard.ara", kDirAssets));
    }
    void TearDown() override
    {
        if (borrowed)
            borrowed->area = borrowedArea;
        MapWorldTest::TearDown();
    }

    // A level of the World laid out from the yard: level 0's grid place, so the
    // tiles at its borders reach into real neighbours.
    Level& yardLevel(const char* areaName = "TestYard")
    {
        yardArea = std::make_unique<Area>();
        yardArea->load(entry(areaName));
        borrowed = gWorld->getLevel(0);
        borrowedArea = borrowed->area;
        borrowed->area = yardArea.get();
        return loadLevel(0);
    }
    // A level whose loaded data the test makes: generated, every block empty,
    // no area file.
    static Level& bare(Level& level)
    {
        auto* data = new LevelLoadedData;
        data->generated = true;
        data->loadCount = 1;
        data->blockGrid.assign(16, -1);
        data->builtBlocks.assign(16, false);
        const size_t cells =
            static_cast<size_t>(gGameDefinitions->getLevelCellWidth() * gGameDefinitions->getLevelCellHeight());
        data->collisionCells.assign(cells, false);
        data->sightCells.assign(cells, false);
        level.loadedData = data;
        return level;
    }
    // The first cell of a local tile of block (1, 1).
    static int cellX(int localX) { return (16 + localX) * 2; }
    static int cellY(int localY) { return (16 + localY) * 2; }
    static bool tileBlocked(Level& level, int localX, int localY)
    {
        bool all = true;
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < 2; ++i)
                all = level.isCellBlocked(cellX(localX) + i, cellY(localY) + j) && all;
        return all;
    }

    std::unique_ptr<Area> yardArea;
    Level* borrowed = nullptr;
    Area* borrowedArea = nullptr;
};

TEST_F(LevelMap, CellsAreBlockedUntilTheLevelIsGenerated)
{
    Level* level = gWorld->getLevel(1);
    EXPECT_TRUE(level->isCellBlocked(40, 40)) << "no loaded data";
    EXPECT_TRUE(level->isCellSightBlocked(40, 40));
    level->addLoadRequest(0);
    EXPECT_TRUE(level->isCellBlocked(40, 40)) << "requested, not generated";
    gWorld->update();
    ASSERT_TRUE(level->isGenerated());
    // Somewhere in the middle of the sample level a cell is open.
    bool open = false;
    for (int c = 32; c < 96 && !open; ++c)
        open = !level->isCellBlocked(c, 64);
    EXPECT_TRUE(open);
    EXPECT_TRUE(level->isCellBlocked(-1, 64)) << "outside the level";
    EXPECT_TRUE(gWorld->isBlockedAt(Position(-1, Vector2(100.0f, 100.0f))));
    EXPECT_TRUE(gWorld->isSolidAt(Position(gWorld->getLevelCount(), Vector2(100.0f, 100.0f))));
}

TEST_F(LevelMap, WallsFollowTheLevelsSides)
{
    Level& level = bare(*gWorld->getLevel(2));
    level.edgeTypes = {kLevelEdgeAreaBorder, kLevelEdgeBottleneck, kLevelEdgeOpen, kLevelEdgeClosed};
    level.edgePositions = {1, 2, -1, -1};
    auto check = [&] {
        for (int y = 0; y < 128; ++y) {
            for (int x : {0, 127}) {
                // Left: a bottleneck at block row 2; right: open. The bottom is closed and the top
                // (an area border) opens at block column 1.
                bool wall = y == 0 || (y == 127 && !(x >= 32 && x < 64));
                if (x == 0 && !(y >= 64 && y < 96))
                    wall = true;
                ASSERT_EQ(level.isCellBlocked(x, y), wall) << x << ", " << y;
                ASSERT_EQ(level.isCellSightBlocked(x, y), wall) << x << ", " << y;
            }
        }
        for (int x = 1; x < 127; ++x) {
            EXPECT_TRUE(level.isCellBlocked(x, 0));
            EXPECT_EQ(level.isCellBlocked(x, 127), !(x >= 32 && x < 64)) << x;
            EXPECT_FALSE(level.isCellBlocked(x, 1)) << "one cell deep, " << x;
        }
        EXPECT_FALSE(level.isCellBlocked(1, 70));
    };
    check();
    // Built again from nothing, the same.
    level.resetCollision();
    EXPECT_FALSE(level.loadedData->builtBlocks[0]);
    check();
}

TEST_F(LevelMap, PositionsOutsideTheUsedWidthOrTheWalkAreBlocked)
{
    Area narrow;
    narrow.load(entry("TestNarrow"));
    Level level;
    level.area = &narrow;
    bare(level);
    EXPECT_FALSE(level.isCellBlocked(70, 40)) << "column 2";
    EXPECT_TRUE(level.isCellBlocked(100, 40)) << "column 3 is beyond MaxBlockWidth 3";
    level.loadedData->reachableBlocks.assign(16, true);
    level.loadedData->reachableBlocks[5] = false;
    EXPECT_TRUE(level.isCellBlocked(40, 40)) << "block 5 was not reached";
    EXPECT_FALSE(level.isCellBlocked(40, 10));
}

TEST_F(LevelMap, ShadersAndObjectsMarkTheCells)
{
    Level& level = yardLevel();
    ASSERT_TRUE(level.isGenerated());
    EXPECT_TRUE(tileBlocked(level, 2, 8));
    EXPECT_TRUE(level.isCellSightBlocked(cellX(2), cellY(8)));
    EXPECT_TRUE(tileBlocked(level, 2, 10));
    EXPECT_FALSE(level.isCellSightBlocked(cellX(2), cellY(10))) << "water can be seen across";
    // The crate becomes an entity: its water tile is open.
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i)
            EXPECT_FALSE(level.isCellBlocked(cellX(2) + i, cellY(12) + j));
    EXPECT_FALSE(tileBlocked(level, 5, 5));

    // The boulder's grid: a bottom row of four cells and two above, turned for facing 2.
    struct Cell {
        int dx, dy;
        bool blocked;
    };
    const Cell facing0[] = {{0, 0, true}, {3, 0, true},  {0, 1, false}, {1, 1, true},
                            {2, 1, true}, {3, 1, false}, {4, 0, false}};
    for (const Cell& c : facing0)
        EXPECT_EQ(level.isCellBlocked(cellX(8) + c.dx, cellY(12) + c.dy), c.blocked) << c.dx << ", " << c.dy;
    EXPECT_FALSE(level.isCellSightBlocked(cellX(8), cellY(12))) << "boulders do not block sight";
    int blocked = 0;
    for (int dy = 0; dy < 4; ++dy)
        for (int dx = 0; dx < 4; ++dx)
            blocked += level.isCellBlocked(cellX(12) + dx, cellY(12) + dy) ? 1 : 0;
    EXPECT_EQ(blocked, 6) << "turned, the same six cells";
    EXPECT_TRUE(level.isCellBlocked(cellX(12), cellY(12))) << "facing 2: the full column at x 0";
    EXPECT_TRUE(level.isCellBlocked(cellX(12), cellY(12) + 3));
    EXPECT_FALSE(level.isCellBlocked(cellX(12) + 1, cellY(12)));
}

TEST_F(LevelMap, CellsKeepTheirFactsWhenTheViewHasLeft)
{
    Level& level = yardLevel();
    level.addLoadRequest(-1);
    gWorld->update();
    level.removeLoadRequest(-1);
    ASSERT_FALSE(level.loadedData->resourcesAcquired);
    const AreaResource* file = level.getAreaFile();
    ASSERT_NE(file, nullptr);
    ASSERT_FALSE(file->isAcquired());
    level.resetCollision();
    EXPECT_TRUE(tileBlocked(level, 2, 8)) << "the wall tile";
    EXPECT_TRUE(level.isCellBlocked(cellX(8), cellY(12))) << "the boulder";
    EXPECT_FALSE(tileBlocked(level, 5, 5));
    EXPECT_FALSE(file->isAcquired()) << "given back after the build";
}

TEST_F(LevelMap, TilesBlendAcrossGroupsAndCornersShareByCount)
{
    Level& level = yardLevel();
    const ResourceHandle grass = level.getTileShader(16 + 10, 16 + 10);
    ASSERT_TRUE(grass.isValid());

    // Surrounded by its own shader: (own, own), 255 and 0 at every corner.
    const Tile* inner = level.getTile(16 + 10, 16 + 10);
    ASSERT_NE(inner, nullptr);
    EXPECT_TRUE(inner->built);
    EXPECT_EQ(gResourceSystem->getName(inner->shader),
              String::format("BT %d %d.sdr", grass.getIndex(), grass.getIndex()));
    for (const Array<unsigned char>& corner : inner->cornerWeights)
        EXPECT_EQ(corner, (Array<unsigned char>{255, 0}));
    // Cobbles never blend: they count as the tile's own.
    const Tile* beside = level.getTile(16 + 10, 16 + 5);
    for (const Array<unsigned char>& corner : beside->cornerWeights)
        EXPECT_EQ(corner, (Array<unsigned char>{255, 0}));

    // Another group on the right: a third layer at a quarter of corners 1 and 2.
    const ResourceHandle cave = level.getTileShader(16 + 6, 16 + 5);
    ASSERT_TRUE(cave.isValid());
    const Tile* edge = level.getTile(16 + 5, 16 + 5);
    ASSERT_NE(edge, nullptr);
    const int low = std::min(grass.getIndex(), cave.getIndex());
    const int high = std::max(grass.getIndex(), cave.getIndex());
    EXPECT_EQ(gResourceSystem->getName(edge->shader), String::format("BT %d %d %d.sdr", grass.getIndex(), low, high));
    const int caveLayer = cave.getIndex() == low ? 1 : 2;
    for (int corner = 0; corner < 4; ++corner) {
        Array<unsigned char> expected = {255, 0, 0};
        if (corner == 1 || corner == 2)
            expected[static_cast<size_t>(caveLayer)] = 64;
        EXPECT_EQ(edge->cornerWeights[corner], expected) << "corner " << corner;
    }
    // The records are built once; the editor's change builds the nine again.
    EXPECT_EQ(level.getTile(16 + 5, 16 + 5), edge);
    level.invalidateTilesAround(16 + 6, 16 + 6);
    EXPECT_FALSE(edge->built);
    EXPECT_FALSE(edge->shader.isValid());
    EXPECT_EQ(level.getTile(16 + 5, 16 + 5)->cornerWeights[1][static_cast<size_t>(caveLayer)], 64);
    EXPECT_EQ(level.getTile(-1, 5), nullptr);
}

TEST_F(LevelMap, TileQueriesWithoutLoadedDataAnswerNoShader)
{
    Level* level = gWorld->getLevel(3);
    ASSERT_EQ(level->loadedData, nullptr);
    EXPECT_FALSE(level->getTileShader(5, 5).isValid());
    EXPECT_FALSE(level->getMapShader(5, 5).isValid());
    EXPECT_EQ(level->getTile(5, 5), nullptr);
    ResourceHandle model = gWorld->getLevelMapShader(3);
    ASSERT_TRUE(model.isValid());
    LevelObjectCache unused;
    LevelObjectCache* cache = &unused;
    level->getObjectCache(5, 5, model, cache);
    EXPECT_FALSE(model.isValid()) << "the handle is released";
    EXPECT_EQ(cache, nullptr);

    // Where no level lies the World falls back on the level's default shader when asked.
    int lonely = -1;
    for (int i = 0; i < gWorld->getLevelCount() && lonely == -1; ++i)
        if (gWorld->getConnectedLevel(i, kConnectedLevelSouthWest) == -1)
            lonely = i;
    ASSERT_NE(lonely, -1);
    EXPECT_EQ(gWorld->getTileShaderAt(lonely, -1, -1, true).getIndex(), gWorld->getLevel(lonely)->getDefaultShader());
    EXPECT_TRUE(gWorld->getLevel(lonely)->getDefaultShader() >= 0);
    EXPECT_FALSE(gWorld->getTileShaderAt(lonely, -1, -1, false).isValid());
}

TEST_F(LevelMap, ObjectsVaryOnceAndMapsDrawMarkers)
{
    Level& level = yardLevel();
    ResourceHandle model;
    LevelObjectCache* cache = nullptr;
    level.getObjectCache(16 + 2, 16 + 12, model, cache);
    ASSERT_NE(cache, nullptr);
    EXPECT_TRUE(cache->initialised);
    EXPECT_GE(cache->facing, 0);
    EXPECT_LT(cache->facing, 8);
    EXPECT_GE(cache->scale, 0.9f);
    EXPECT_LE(cache->scale, 1.1f);
    EXPECT_EQ(cache->alpha, 1.0f);
    const LevelObjectCache first = *cache;
    LevelObjectCache* again = nullptr;
    level.getObjectCache(16 + 2, 16 + 12, model, again);
    EXPECT_EQ(again, cache);
    EXPECT_EQ(again->facing, first.facing);
    EXPECT_EQ(again->scale, first.scale);
    // The boulder turns only as placed and keeps its size.
    level.getObjectCache(16 + 12, 16 + 12, model, cache);
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(cache->facing, 2);
    EXPECT_EQ(cache->scale, 1.0f);
    level.getObjectCache(16 + 5, 16 + 5, model, cache);
    EXPECT_EQ(cache, nullptr);
    EXPECT_FALSE(model.isValid());

    // The maps: an open tile shows its shader, the boulder its own map shader,
    // a wall tile its shader.
    EXPECT_EQ(level.getMapShader(16 + 5, 16 + 5).getIndex(), level.getTileShader(16 + 5, 16 + 5).getIndex());
    ResourceHandle wallMap;
    gShaderSystem->requestShader("map/wall", wallMap);
    EXPECT_EQ(level.getMapShader(16 + 8, 16 + 12).getIndex(), wallMap.getIndex());
    EXPECT_EQ(level.getMapShader(16 + 2, 16 + 8).getIndex(), level.getTileShader(16 + 2, 16 + 8).getIndex());
    // A block the walk did not reach shows the area's default shader.
    level.loadedData->reachableBlocks.assign(16, true);
    level.loadedData->reachableBlocks[0] = false;
    EXPECT_EQ(level.getMapShader(3, 3).getIndex(), yardArea->defaultShader.getIndex());
    EXPECT_EQ(gWorld->getMapShaderAt(0, 3, 3, false).getIndex(), yardArea->defaultShader.getIndex());
}

TEST_F(LevelMap, GroundDetailReplacesShadersBySetting)
{
    Level& level = yardLevel();
    const ResourceHandle grass = level.getTileShader(16 + 5, 16 + 5);
    const ResourceHandle lush = level.getTileShader(16 + 13, 16 + 2);
    ASSERT_NE(grass.getIndex(), lush.getIndex());
    // Normal detail: lush grass is drawn as dirt; the Replace without a With is ignored.
    gWorld->setGroundDetail(1);
    level.getTile(16 + 13, 16 + 2);
    level.applyGroundDetail();
    EXPECT_TRUE(level.loadedData->tiles.empty());
    const ResourceHandle dirt = level.getTileShader(16 + 13, 16 + 2);
    EXPECT_NE(dirt.getIndex(), lush.getIndex());
    EXPECT_EQ(level.getTileShader(16 + 5, 16 + 5).getIndex(), grass.getIndex());
    EXPECT_EQ(dirt.getIndex(), level.getTileShader(16 + 14, 16 + 2).getIndex());
    // High detail: every tile its own again.
    gWorld->setGroundDetail(2);
    level.applyGroundDetail();
    EXPECT_EQ(level.getTileShader(16 + 13, 16 + 2).getIndex(), lush.getIndex());
}

} // namespace
