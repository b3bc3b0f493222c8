// The blocks around players on the sample world are populated once each, and a
// crowded table empties the level nobody has visited for longest.
#include "engine/resources/ResourceSystem.h"
#include "game/actors/Item.h"
#include "game/actors/ItemGround.h"
#include "game/actors/Player.h"
#include "game/actors/Secret.h"
#include "game/actors/Torch.h"
#include "game/server/SpawnSystem.h"
#include "render/model/ModelResource.h"
#include "render/model/ModelSupport.h"
#include "tests/game/server/GameWorldFixture.h"
#include "tests/support/ReportCapture.h"

namespace {

class GameSpawning : public PlayWorldTest {
protected:
    void SetUp() override
    {
        PlayWorldTest::SetUp();
        if (HasFatalFailure())
            return;
        SpawnSystem::create();
        gSpawnSystem->loadSettings();
        game->setRunning(true);
    }
    void TearDown() override
    {
        SpawnSystem::destroy();
        PlayWorldTest::TearDown();
    }
    std::string extraDatabase() const override
    {
        return "Statue { Type Object ObjectType SimpleAnimating Radius 10 }\n"
               "LayoutCoin { Base ItemDefaults Name \"Coin\" ItemType Other ObjectType Item }\n"
               "Marker { Type Object ObjectType Normal }\n";
    }
    // A model whose ObjectType names the entry, from the crate's parts.
    ResourceHandle layoutModel(const std::string& name, const std::string& entryName)
    {
        const std::string path = "Models/Test/" + name + ".mdl";
        tmp.write("app/Assets/" + path, "type 3d\ndir Models/Props\nskeleton crate.mds\nmesh crate.mdm\n"
                                        "skin crate.skn\nObjectType " +
                                            entryName + "\nanimations\n{\n\tidle crate_idle\n\t{\n\t}\n}\n");
        ResourceHandle handle;
        gResourceSystem->request(path, handle);
        return handle;
    }
    static int countSpawned(int level) { return gGame->getLevelData(level)->spawnedBlockCount; }
    static bool spawned(int level, int block) { return Game::isBlockSpawned(*gGame->getLevelData(level), block); }
    static int blockAt(const Position& p)
    {
        int level = -1, block = -1;
        gGame->getBlockIndex(p, level, block);
        return block;
    }
    // A first level of the world beyond the town that has a neighbourhood to load.
    static int wildLevel() { return 1; }
};

TEST_F(GameSpawning, TheBlocksAroundAPlayerArePopulatedOnceTheLevelHasLoaded)
{
    const int level = wildLevel();
    const Position middle(level, Vector2(levelWidth() * 0.5f, levelHeight() * 0.5f));
    addAt(level, middle.x, middle.y, new Player());
    steps(3);
    // Not loaded yet: asked again every step, nothing marked.
    EXPECT_EQ(countSpawned(level), 0);

    loadLevel(level);
    steps(1);
    // One ring of blocks a block apart: nine blocks, each once.
    EXPECT_EQ(countSpawned(level), 9);
    const float d = game->getSpawnStepDistance();
    for (float dy : {-d, 0.0f, d})
        for (float dx : {-d, 0.0f, d})
            EXPECT_TRUE(spawned(level, blockAt(Position(level, Vector2(middle.x + dx, middle.y + dy)))));
    const Time visited = game->getLevelData(level)->lastVisited;
    steps(20);
    EXPECT_EQ(countSpawned(level), 9);
    // The player's presence still counts as a visit.
    EXPECT_TRUE(visited < game->getLevelData(level)->lastVisited);
}

TEST_F(GameSpawning, APlayerInACornerCoversTheBlocksThatLieOnItsLevel)
{
    const int level = wildLevel();
    loadLevel(level);
    addAt(level, 10.0f, 10.0f, new Player());
    steps(1);
    // The points beyond the edge fall into the edge's blocks.
    EXPECT_EQ(countSpawned(level), 4);
    const int across = gGameDefinitions->getBlocksPerLevelX();
    for (int block : {0, 1, across, across + 1})
        EXPECT_TRUE(spawned(level, block)) << block;
}

TEST_F(GameSpawning, NothingIsPopulatedWithoutPlayersOrWhileNoGameRuns)
{
    const int level = wildLevel();
    loadLevel(level);
    EXPECT_FALSE(gSpawnSystem->populateBlock(level, 5, false));
    EXPECT_FALSE(game->spawnBlock(Position(level, Vector2(600.0f, 600.0f)), false));
    game->setRunning(false);
    addAt(level, 600.0f, 600.0f, new Player());
    steps(5);
    EXPECT_EQ(countSpawned(level), 0);
    // Quests may still force a block.
    EXPECT_TRUE(game->spawnBlock(Position(level, Vector2(600.0f, 600.0f)), true));
    EXPECT_EQ(countSpawned(level), 1);
    EXPECT_TRUE(game->spawnBlock(Position(level, Vector2(600.0f, 600.0f)), true));
    EXPECT_EQ(countSpawned(level), 1);
    // A position on no level has no block to spawn.
    EXPECT_FALSE(game->spawnBlock(Position(-1, Vector2()), true));
}

TEST_F(GameSpawning, ThePurgeTakesTheEarliestVisitedInactiveLevelAndTheHighestOnATie)
{
    auto visit = [this](int level, int block) {
        game->markBlockSpawned(*game->getLevelData(level), block);
        steps(1);
    };
    EXPECT_EQ(game->choosePurgeLevel(), -1);
    visit(3, 0);
    game->markBlockSpawned(*game->getLevelData(1), 0);
    visit(2, 4);
    // The town is never emptied.
    visit(0, 0);
    EXPECT_EQ(game->choosePurgeLevel(), 3);
    // An active level is passed over; 1 and 2 were visited at the same time.
    loadLevel(3);
    ASSERT_NE(std::find(game->getActiveLevels().begin(), game->getActiveLevels().end(), 3),
              game->getActiveLevels().end());
    EXPECT_EQ(game->choosePurgeLevel(), 2);
    game->purgeLevel(2);
    EXPECT_EQ(countSpawned(2), 0);
    EXPECT_FALSE(spawned(2, 4));
    EXPECT_EQ(game->choosePurgeLevel(), 1);
}

TEST_F(GameSpawning, ACrowdedTableEmptiesALevelWhichIsPopulatedAgainOnReturn)
{
    const int level = 2;
    loadLevel(level);
    game->markBlockSpawned(*game->getLevelData(level), 0);
    const float threshold = game->getPurgeEntitiesThreshold() * Game::kMaxEntities;
    Array<Entity*> crowd;
    for (int i = 0; static_cast<float>(game->countEntities()) < threshold; ++i)
        crowd.push_back(
            addAt(level, 100.0f + static_cast<float>(i % 50) * 16.0f, 100.0f + static_cast<float>(i / 50) * 16.0f));
    // What never goes with a purge: an item lying on the ground.
    Item* kept = SpawnSystem::newItem(entry("OakShield"), true);
    ItemGround* ground = ItemGround::placeItem(Position(level, Vector2(900.0f, 900.0f)), kept, true, true, false);
    ASSERT_NE(ground, nullptr);
    game->getLevelData(level)->respawns.push_back(MonsterSpawnData());
    // The level stays loaded but is no longer active.
    Game::onLevelDeactivated(level);

    const int before = game->countEntities();
    const int steps10s = static_cast<int>(game->getPurgeEntitiesTime() / 0.05f) + 2;
    steps(steps10s);
    EXPECT_EQ(countSpawned(level), 0);
    EXPECT_TRUE(game->getLevelData(level)->respawns.empty());
    // The level's bonus chest goes with the crowd.
    EXPECT_TRUE(game->isBonusChestPlaced(level));
    EXPECT_EQ(game->countEntities(), before - crowd.count() - 1);
    EXPECT_EQ(game->getEntity(ground->getEntityNumber()), ground);

    // A player coming back finds the blocks populated again.
    addAt(level, 400.0f, 400.0f, new Player());
    steps(1);
    EXPECT_GT(countSpawned(level), 0);
}

TEST_F(GameSpawning, ALayoutModelPlacesTheObjectItsEntryDescribes)
{
    const int level = wildLevel();
    loadLevel(level);
    const float tile = gGameDefinitions->getTileSize();
    const float grid = gGameDefinitions->getGridSize();

    Entity* statue = gSpawnSystem->placeObjectFromModel(level, 5, 7, layoutModel("statue", "Statue"), 3);
    ASSERT_NE(statue, nullptr);
    EXPECT_EQ(statue->getDefinition(), entry("Statue"));
    EXPECT_EQ(statue->getModelName(), "Models/Test/statue.mdl");
    EXPECT_EQ(statue->getDirection(), 3);
    EXPECT_FLOAT_EQ(statue->getPosition().x, 5 * tile + grid);
    EXPECT_FLOAT_EQ(statue->getPosition().y, 7 * tile + grid);
    EXPECT_EQ(game->getEntity(statue->getEntityNumber()), statue);

    // A layout item lies for ever where it was put.
    auto* coin = dynamic_cast<ItemGround*>(
        gSpawnSystem->placeObjectFromModel(level, 9, 9, layoutModel("coin", "LayoutCoin"), 6));
    ASSERT_NE(coin, nullptr);
    EXPECT_EQ(coin->getItem()->getDefinition(), entry("LayoutCoin"));
    EXPECT_FALSE(coin->getLyingTime() > 0.0f);
    EXPECT_EQ(coin->getDirection(), 6);

    // Kinds whose classes place them elsewhere, and models naming nothing, give nothing.
    EXPECT_EQ(gSpawnSystem->placeObjectFromModel(level, 2, 2, layoutModel("marker", "Marker"), 0), nullptr);
    EXPECT_EQ(gSpawnSystem->placeObjectFromModel(level, 2, 2, layoutModel("nothing", "NoSuchEntry"), 0), nullptr);
    EXPECT_EQ(gSpawnSystem->placeObjectFromModel(level, 2, 2, ResourceHandle(), 0), nullptr);

    // A saved object comes back on the tile of its position.
    layoutModel("saved", "Statue");
    Entity* again = gSpawnSystem->placeObjectAt(Position(level, Vector2(11 * tile + 20.0f, 4 * tile + 3.0f)), 1,
                                                "Models/Test/saved.mdl");
    ASSERT_NE(again, nullptr);
    EXPECT_FLOAT_EQ(again->getPosition().x, 11 * tile + grid);
    EXPECT_FLOAT_EQ(again->getPosition().y, 4 * tile + grid);
    EXPECT_EQ(again->getDirection(), 1);
}

// A loaded world takes each saved model once for all its objects; a reload in
// between takes the resource it looked at away, and the next object looks again.
TEST_F(GameSpawning, AModelTakenOnceServesEveryObjectAndIsLookedAtAgainAfterAReload)
{
    const int level = wildLevel();
    loadLevel(level);
    const float tile = gGameDefinitions->getTileSize();
    layoutModel("held", "Statue");
    SpawnSystem::ObjectModel held;
    SpawnSystem::holdObjectModel("Models/Test/held.mdl", held);
    ASSERT_NE(held.resource, nullptr);
    EXPECT_TRUE(held.held.direct);

    auto placeAt = [&](int column, int facing) {
        Entity* e = gSpawnSystem->placeObjectAt(Position(level, Vector2(column * tile, 6 * tile)), facing, held);
        EXPECT_NE(e, nullptr);
        if (e) {
            EXPECT_EQ(e->getDefinition(), entry("Statue"));
            EXPECT_EQ(e->getModelName(), "Models/Test/held.mdl");
            EXPECT_EQ(e->getDirection(), facing);
            EXPECT_EQ(game->getEntity(e->getEntityNumber()), e);
        }
        return e;
    };
    Entity* first = placeAt(4, 2);
    Entity* second = placeAt(7, 5);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->getModelHandle().getIndex(), held.held.handle.getIndex());
    EXPECT_EQ(second->getModelHandle().getIndex(), held.held.handle.getIndex());

    gResourceSystem->reloadExtension("mdl", true, -1);
    ASSERT_NE(held.held.unloads, ResourceSystem::getUnloadCount());
    Entity* third = placeAt(10, 1);
    ASSERT_NE(third, nullptr);
    EXPECT_NE(resourceOf<ModelResource>(third->getModelHandle()), nullptr);
}

// The sample's ruins keep a hollow stone between two red torches; the camps
// burn a white one. Populated from the staged area files, they are what the
// secret needs: an active secret with only red light around it.
TEST_F(GameSpawning, TheSampleRuinsHollowStoneStandsAmongRedTorchesOnly)
{
    const int tilesWide = gGameDefinitions->getLevelTileWidth();
    const int tilesHigh = gGameDefinitions->getLevelTileHeight();
    const float tile = gGameDefinitions->getTileSize();
    const float grid = gGameDefinitions->getGridSize();
    auto layoutCount = [&](int level, const char* model, Position& last) {
        int n = 0;
        for (int x = 0; x < tilesWide; ++x)
            for (int y = 0; y < tilesHigh; ++y) {
                ResourceHandle handle;
                LevelObjectCache* cache = nullptr;
                gWorld->getObjectCache(level, x, y, handle, cache);
                const ModelResource* resource = resourceOf<ModelResource>(handle);
                if (resource && resource->getName() == model) {
                    ++n;
                    last = Position(level, Vector2(x * tile + grid, y * tile + grid));
                }
            }
        return n;
    };
    int stoneLevel = -1;
    Position stoneAt;
    int whiteTorches = 0;
    for (int level = 0; level < gWorld->getLevelCount(); ++level) {
        loadLevel(level);
        Position at;
        whiteTorches += layoutCount(level, "Models/Layout/torchWhite.mdl", at);
        if (stoneLevel == -1 && layoutCount(level, "Models/Layout/hollowStone.mdl", at) > 0) {
            stoneLevel = level;
            stoneAt = at;
        }
    }
    ASSERT_NE(stoneLevel, -1) << "some level of the sample world has a ruin";
    EXPECT_GT(whiteTorches, 0) << "and some a camp";

    addAt(stoneLevel, stoneAt.x, stoneAt.y + 3.0f * tile, new Player());
    ReportCapture capture;
    ASSERT_TRUE(game->spawnBlock(stoneAt, true));
    gResourceSystem->waitForAllLoads();
    EXPECT_TRUE(capture.errors().empty()) << capture.errors().front().c_str();
    Secret* stone = nullptr;
    int red = 0;
    Array<Entity*> near;
    game->getEntitiesInRadius(stoneAt, Secret::kTorchRadius, false, near);
    for (Entity* e : near) {
        if (auto* secret = dynamic_cast<Secret*>(e))
            stone = secret;
        if (auto* torch = dynamic_cast<Torch*>(e)) {
            EXPECT_EQ(torch->getDefinition(), entry("ObjectRedTorch"));
            EXPECT_TRUE(torch->isLit());
            ++red;
        }
    }
    ASSERT_NE(stone, nullptr);
    EXPECT_EQ(stone->getDefinition(), entry("ObjectHollowStone"));
    EXPECT_EQ(stone->getSecretIndex(), Secret::kActiveSecretIndex);
    EXPECT_EQ(red, 2);
    game->setTimeOfDay(23.0);
    EXPECT_TRUE(stone->canOpenNow()) << "by night, with no quest solved";
    game->setTimeOfDay(12.0);
    EXPECT_FALSE(stone->canOpenNow());
}

} // namespace
