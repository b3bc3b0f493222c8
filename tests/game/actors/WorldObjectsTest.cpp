// The objects the spawn system lays into the sample levels: every kind a
// layout model names, random chests and ground traps of a level, the bonus
// chest of each level, and a generated level whose blocks hold them.
#include <set>

#include "engine/core/RandomSystem.h"
#include "game/actors/Actor.h"
#include "game/actors/Chest.h"
#include "game/actors/Door.h"
#include "game/actors/Item.h"
#include "game/actors/ItemGround.h"
#include "game/actors/Torch.h"
#include "game/server/SpawnSystem.h"
#include "game/world/Level.h"
#include "render/model/ModelResource.h"
#include "render/model/ModelSupport.h"
#include "tests/game/actors/ObjectPlayerFixture.h"

namespace {

class WorldObjectsTest : public ObjectPlayerTest {
protected:
    std::string extraDatabase() const override
    {
        return "TestGateDown { Base ObjectGate }\n"
               "TestBonusNone { Base ChestBase }\n";
    }
    static ResourceHandle model(const char* path)
    {
        ResourceHandle handle;
        gResourceSystem->request(path, handle);
        gResourceSystem->waitForAllLoads();
        return handle;
    }
    // A model naming the entry, from the crate's parts.
    ResourceHandle layoutModel(const std::string& name, const std::string& entryName)
    {
        const std::string path = "Models/Test/" + name + ".mdl";
        tmp.write("app/Assets/" + path, "type 3d\ndir Models/Props\nskeleton crate.mds\nmesh crate.mdm\n"
                                        "skin crate.skn\nObjectType " +
                                            entryName + "\nanimations\n{\n\tidle crate_idle\n\t{\n\t}\n}\n");
        return model(path.c_str());
    }
    template <class T>
    static std::vector<T*> all(NetworkObjectType kind, int level = -1)
    {
        std::vector<T*> found;
        for (int i = 0; i < Game::kMaxEntities; ++i)
            if (Entity* e = gGame->getEntity(i); e && e->getNetworkObjectType() == kind)
                if (level < 0 || e->getPosition().level == level)
                    found.push_back(static_cast<T*>(e));
        return found;
    }
    static std::multiset<std::string> groundItems(int level)
    {
        std::multiset<std::string> names;
        for (ItemGround* ground : all<ItemGround>(kNetworkObjectTypeItemGround, level))
            if (const Item* item = ground->getItem(); item && item->getDefinition())
                names.insert(item->getDefinition()->getName().c_str());
        return names;
    }
    static Position tileSpot(int level, int tx, int ty)
    {
        const float tile = gGameDefinitions->getTileSize();
        const float grid = gGameDefinitions->getGridSize();
        return Position(level, Vector2(static_cast<float>(tx) * tile + grid, static_cast<float>(ty) * tile + grid));
    }
    // The first tile of the loaded level whose layout model is the file.
    static bool findLayoutTile(int level, const char* file, int& tx, int& ty)
    {
        const int width = gGameDefinitions->getLevelTileWidth();
        const int height = gGameDefinitions->getLevelTileHeight();
        for (tx = 0; tx < width; ++tx)
            for (ty = 0; ty < height; ++ty) {
                ResourceHandle handle;
                LevelObjectCache* cache = nullptr;
                gWorld->getObjectCache(level, tx, ty, handle, cache);
                const ModelResource* resource = resourceOf<ModelResource>(handle);
                if (resource && resource->getName() == file)
                    return true;
            }
        return false;
    }
    static int blockOfTile(int tx, int ty)
    {
        const int bx = tx / gGameDefinitions->getBlockTileWidth();
        const int by = ty / gGameDefinitions->getBlockTileHeight();
        return bx + by * gGameDefinitions->getBlocksPerLevelX();
    }
};

TEST_F(WorldObjectsTest, EveryKindALayoutModelNamesIsPlacedOnItsTile)
{
    const int level = openMonsterLevel();
    ASSERT_GE(level, 1);
    const int monsterLevel = gWorld->getLevelMonsterLevel(level);

    Entity* door = gSpawnSystem->placeObjectFromModel(level, 10, 10, model("Models/Objects/door.mdl"), 2);
    ASSERT_NE(dynamic_cast<Door*>(door), nullptr);
    EXPECT_EQ(door->getDefinition(), entry("ObjectBaseDoor"));
    EXPECT_EQ(door->getModelName(), "Models/Objects/door.mdl");
    EXPECT_EQ(door->getDirection(), 2);
    EXPECT_EQ(door->getPosition().toVector2(), tileSpot(level, 10, 10).toVector2());
    EXPECT_EQ(game->getEntity(door->getEntityNumber()), door);

    auto* pit = dynamic_cast<TrapGround*>(
        gSpawnSystem->placeObjectFromModel(level, 12, 10, model("Models/Layout/spikePit.mdl"), 0));
    ASSERT_NE(pit, nullptr);
    EXPECT_EQ(pit->getDefinition(), entry("TrapSpikePit"));
    EXPECT_EQ(pit->getTrapLevel(), monsterLevel);
    ASSERT_NE(pit->getTrap(), nullptr) << "built";
    EXPECT_EQ(pit->getTrap()->getOwner(), pit);

    struct GateRow {
        const char* model;
        const char* entry;
        int type;
    };
    const GateRow gates[] = {{"Models/Layout/ringStart.mdl", "ObjectTeleportStart", kGateTypeTeleportStart},
                             {"Models/Layout/ringEnd.mdl", "ObjectTeleportEnd", kGateTypeTeleportEnd},
                             {nullptr, "TestGateDown", kGateTypeDown}};
    int x = 14;
    for (const GateRow& row : gates) {
        SCOPED_TRACE(row.entry);
        const ResourceHandle handle = row.model ? model(row.model) : layoutModel("gateDown", row.entry);
        auto* gate = dynamic_cast<Gate*>(gSpawnSystem->placeObjectFromModel(level, x, 20, handle, 3));
        ASSERT_NE(gate, nullptr);
        EXPECT_EQ(gate->getDefinition(), entry(row.entry));
        EXPECT_EQ(gate->getGateType(), row.type);
        EXPECT_EQ(gate->getDirection(), 3);
        x += 3;
    }

    // A chest at the level's monster level, facing as the layout says.
    auto* hoard = dynamic_cast<Chest*>(
        gSpawnSystem->placeObjectFromModel(level, 20, 10, model("Models/Layout/hoardChest.mdl"), 5));
    ASSERT_NE(hoard, nullptr);
    EXPECT_EQ(hoard->getDefinition(), entry("ChestHoard"));
    EXPECT_EQ(hoard->getLevel(), monsterLevel);
    EXPECT_EQ(hoard->getDirection(), 5);
    EXPECT_TRUE(hoard->isClosed());
}

TEST_F(WorldObjectsTest, ALayoutItemGoesIntoTheNearestChestThatTakesIt)
{
    const int level = openMonsterLevel();
    ASSERT_GE(level, 1);
    const ResourceHandle goblet = model("Models/Layout/goblet.mdl");

    // Laid before the chest: the chest collects it when placed.
    EXPECT_NE(gSpawnSystem->placeObjectFromModel(level, 21, 10, goblet, 0), nullptr);
    auto* hoard = dynamic_cast<Chest*>(
        gSpawnSystem->placeObjectFromModel(level, 20, 10, model("Models/Layout/hoardChest.mdl"), 5));
    ASSERT_NE(hoard, nullptr);
    EXPECT_EQ(hoard->getContents().count(), 1);
    EXPECT_TRUE(groundItems(level).empty());

    // Laid after it, beside it: into the chest, nothing on the ground.
    EXPECT_EQ(gSpawnSystem->placeObjectFromModel(level, 20, 11, goblet, 0), nullptr);
    ASSERT_EQ(hoard->getContents().count(), 2);
    EXPECT_EQ(hoard->getContents()[1], entry("HoardGoblet"));
    EXPECT_TRUE(groundItems(level).empty());

    // Beyond the chest's collect distance, though within 300: on the ground.
    ASSERT_LT(hoard->getCollectDistance(), 5 * gGameDefinitions->getTileSize());
    EXPECT_NE(dynamic_cast<ItemGround*>(gSpawnSystem->placeObjectFromModel(level, 25, 10, goblet, 0)), nullptr);
    EXPECT_EQ(hoard->getContents().count(), 2);
    EXPECT_EQ(groundItems(level), (std::multiset<std::string>{"HoardGoblet"}));

    // Opened, the hoard gives exactly what was laid beside it.
    Player* p = playerAt(0, 0, level);
    p->teleportTo(tileSpot(level, 20, 9));
    hoard->finishUse(p);
    EXPECT_FALSE(hoard->isClosed());
    EXPECT_EQ(groundItems(level), (std::multiset<std::string>{"HoardGoblet", "HoardGoblet", "HoardGoblet"}));
}

TEST_F(WorldObjectsTest, RandomChestsAndGroundTrapsOfALevel)
{
    const int level = openMonsterLevel();
    ASSERT_GE(level, 1);
    const int monsterLevel = gWorld->getLevelMonsterLevel(level);
    const std::set<std::string> pool = {"ChestPlain", "ChestTrapped", "ChestBreakableCrate"};
    RandomSystem::seedStream(0, 7);
    std::set<std::string> seen;
    for (int i = 0; i < 40; ++i) {
        Chest* chest = gSpawnSystem->createChest(level, nullptr, 0);
        ASSERT_NE(chest, nullptr);
        const std::string name = chest->getDefinition()->getName().c_str();
        EXPECT_EQ(pool.count(name), 1u) << name;
        seen.insert(name);
        EXPECT_GE(chest->getLevel(), 1);
        EXPECT_LE(chest->getLevel(), SpawnSystem::kMaxItemLevel);
        EXPECT_LT(chest->getEntityNumber(), 0) << "not in the game";
        delete chest;
    }
    EXPECT_EQ(seen, pool) << "every entry of the level's pool comes up";

    // An entry and a level given are taken as they are.
    Chest* locked = gSpawnSystem->createChest(level, entry("ChestLocked"), 7);
    ASSERT_NE(locked, nullptr);
    EXPECT_EQ(locked->getLevel(), 7);
    delete locked;

    // Spawned: into the game at a free spot near the position.
    const Position at = cell(30, 30, level);
    Chest* spawned = gSpawnSystem->spawnChest(at);
    ASSERT_NE(spawned, nullptr);
    EXPECT_EQ(game->getEntity(spawned->getEntityNumber()), spawned);
    EXPECT_EQ(spawned->getPosition().level, level);
    EXPECT_LE(spawned->getPosition().getDistanceTo(at), gGameDefinitions->getTileSize() * 4);

    TrapGround* made = gSpawnSystem->createGroundTrap(level, 5);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getDefinition(), entry("TrapSpikePit"));
    EXPECT_NE(made->getTrap(), nullptr);
    EXPECT_GE(made->getTrapLevel(), 1);
    delete made;
    TrapGround* pit = gSpawnSystem->spawnGroundTrap(cell(40, 30, level), -1);
    ASSERT_NE(pit, nullptr);
    EXPECT_EQ(game->getEntity(pit->getEntityNumber()), pit);
    // Drawn around the level's monster level by the item drop spreads.
    EXPECT_LE(std::abs(pit->getTrapLevel() - monsterLevel),
              gSpawnSystem->getMaxItemDropLevelSpread() + gSpawnSystem->getMaxItemDropLevelAboveBase() + 1);
}

TEST_F(WorldObjectsTest, EachLevelGetsOneBonusChestByItsDepth)
{
    game->setRunning(true);
    // The sample's secret levels, added to the world as a game start adds them.
    gWorld->setSecretSeed(5u);
    game->resizeLevelData(gWorld->getLevelCount());
    int plain = -1, dungeon = -1, secret = -1;
    for (int i = 1; i < gWorld->getLevelCount(); ++i) {
        const Level* l = gWorld->getLevel(i);
        if (gWorld->isSecretLevel(i)) {
            if (secret < 0)
                secret = i;
        } else if (gWorld->isDungeonLevel(i) && l->depth < gGameDefinitions->getBonusChestGoodDepth()) {
            if (dungeon < 0)
                dungeon = i;
        } else if (!gWorld->isDungeonLevel(i) && plain < 0) {
            plain = i;
        }
    }
    ASSERT_GE(plain, 1);
    ASSERT_GE(dungeon, 1);
    ASSERT_GE(secret, 1);

    auto bonusChests = [](int level) {
        std::vector<Chest*> found;
        for (Chest* c : all<Chest>(kNetworkObjectTypeChest, level))
            if (c->isBonusChest())
                found.push_back(c);
        return found;
    };
    struct Row {
        int level;
        const char* entry;
    };
    for (const Row& row : {Row{plain, "ChestBonusNormal"}, Row{dungeon, "ChestBonusDecent"}}) {
        SCOPED_TRACE(row.entry);
        loadLevel(row.level);
        const std::vector<Chest*> found = bonusChests(row.level);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0]->getDefinition(), entry(row.entry));
        EXPECT_EQ(found[0]->getDirection(), 5);
        EXPECT_TRUE(found[0]->isOpeningReported());
        EXPECT_TRUE(game->isBonusChestPlaced(row.level));
        // Activated again: no second chest.
        Game::onLevelDeactivated(row.level);
        Game::onLevelActivated(row.level);
        EXPECT_EQ(bonusChests(row.level).size(), 1u);
    }
    // None in the town, on a secret level, or where one was opened.
    game->placeBonusChest(0);
    game->placeBonusChest(secret);
    game->placeBonusChest(-1);
    game->placeBonusChest(gWorld->getLevelCount());
    EXPECT_TRUE(bonusChests(0).empty());
    EXPECT_TRUE(bonusChests(secret).empty());
    int other = -1;
    for (int i = 1; i < gWorld->getLevelCount() && other < 0; ++i)
        if (i != plain && i != dungeon && !gWorld->isSecretLevel(i))
            other = i;
    ASSERT_GE(other, 1);
    // A bonus chest of that level opened (one placed by a quest, say).
    Chest opened;
    opened.setPosition(cell(10, 10, other));
    opened.setBonusChest(true);
    game->notifyQuestsOfChestOpened(nullptr, &opened);
    ASSERT_TRUE(game->isBonusChestOpened(other));
    game->placeBonusChest(other);
    EXPECT_TRUE(bonusChests(other).empty());
    EXPECT_FALSE(game->isBonusChestPlaced(other));
}

// A generated sample level: the camp block's layout lays a hoard chest with a
// goblet beside it and a spike pit; the player who comes near finds them, the
// hoard opens to exactly the goblet and the pit trips at the player.
TEST_F(WorldObjectsTest, AGeneratedCampBlockHoldsItsHoardAndItsPit)
{
    int level = -1, tx = 0, ty = 0;
    for (int i = 1; i < gWorld->getLevelCount() && level < 0; ++i) {
        if (gWorld->isSecretLevel(i) || gWorld->isDungeonLevel(i))
            continue;
        loadLevel(i);
        if (findLayoutTile(i, "Models/Layout/hoardChest.mdl", tx, ty))
            level = i;
    }
    ASSERT_GE(level, 1) << "no sample level holds a camp";
    game->setRunning(true);
    const int block = blockOfTile(tx, ty);
    Player* p = playerAt(0, 0, level);
    p->teleportTo(tileSpot(level, tx, ty - 2));
    steps(1);
    ASSERT_TRUE(Game::isBlockSpawned(*game->getLevelData(level), block));

    Chest* hoard = nullptr;
    for (Chest* c : all<Chest>(kNetworkObjectTypeChest, level))
        if (c->getDefinition() == entry("ChestHoard"))
            hoard = c;
    ASSERT_NE(hoard, nullptr);
    EXPECT_EQ(hoard->getPosition().toVector2(), tileSpot(level, tx, ty).toVector2());
    ASSERT_EQ(hoard->getContents().count(), 1);
    EXPECT_EQ(hoard->getContents()[0], entry("HoardGoblet"));
    EXPECT_EQ(groundItems(level).count("HoardGoblet"), 0u);

    // A torch burns beside the hoard.
    Torch* torch = nullptr;
    for (Torch* t : all<Torch>(kNetworkObjectTypeTorch, level))
        if (t->getPosition().toVector2() == tileSpot(level, tx - 1, ty + 1).toVector2())
            torch = t;
    ASSERT_NE(torch, nullptr);
    EXPECT_TRUE(torch->isLit());
    EXPECT_EQ(torch->getDefinition(), entry("ObjectBaseTorch"));

    TrapGround* pit = nullptr;
    for (TrapGround* t : all<TrapGround>(kNetworkObjectTypeTrapGround, level))
        if (t->getDefinition() == entry("TrapSpikePit") &&
            t->getPosition().toVector2() == tileSpot(level, tx - 3, ty - 2).toVector2())
            pit = t;
    ASSERT_NE(pit, nullptr);
    EXPECT_FALSE(pit->isTripped());

    // The opening starts the player's timer; its end (the client's word)
    // gives the goblet.
    p->teleportTo(tileSpot(level, tx, ty - 1));
    hoard->use(p);
    ASSERT_TRUE(p->isUsing());
    hoard->finishUse(p);
    EXPECT_FALSE(hoard->isClosed());
    EXPECT_EQ(groundItems(level).count("HoardGoblet"), 1u);

    // Walking onto the pit trips it at the player.
    p->teleportTo(pit->getPosition());
    ASSERT_TRUE(stepUntil([&] { return pit->isTripped(); }, 40));
    EXPECT_EQ(pit->getTrap()->getVictim(), p);
}

// A generated ruin: its door is shut to every hand until a player steps on
// the plate before it.
TEST_F(WorldObjectsTest, AGeneratedRuinsPlateOpensItsDoor)
{
    int level = -1, tx = 0, ty = 0;
    for (int i = 1; i < gWorld->getLevelCount() && level < 0; ++i) {
        if (gWorld->isSecretLevel(i) || gWorld->isDungeonLevel(i))
            continue;
        loadLevel(i);
        if (findLayoutTile(i, "Models/Layout/ruinDoor.mdl", tx, ty))
            level = i;
    }
    ASSERT_GE(level, 1) << "no sample level holds a ruin";
    game->setRunning(true);
    Player* p = playerAt(0, 0, level);
    p->teleportTo(tileSpot(level, tx, ty - 6));
    steps(1);
    Door* door = nullptr;
    for (Door* d : all<Door>(kNetworkObjectTypeDoor, level))
        if (d->getPosition().toVector2() == tileSpot(level, tx, ty).toVector2())
            door = d;
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(door->getDefinition(), entry("ObjectRuinDoor"));
    // Without the plate the door is locked to the player.
    p->teleportTo(tileSpot(level, tx, ty + 1));
    door->finishUse(p);
    EXPECT_EQ(door->getState(), kDoorStateClosed);
    // The plate two tiles before it.
    p->teleportTo(tileSpot(level, tx, ty - 2));
    ASSERT_TRUE(stepUntil([&] { return door->isOpen(); }, 80));
}

// A generated warden's hall of the barrow depths: no hand opens the seal of
// its alcove, and the fall of its warden crumbles it for good.
TEST_F(WorldObjectsTest, AGeneratedWardensHallOpensWhenItsWardenFalls)
{
    int level = -1, tx = 0, ty = 0;
    for (int i = 1; i < gWorld->getLevelCount() && level < 0; ++i) {
        loadLevel(i);
        if (findLayoutTile(i, "Models/Layout/wardenSeal.mdl", tx, ty))
            level = i;
    }
    ASSERT_GE(level, 1) << "no sample level holds a warden's hall";
    game->setRunning(true);
    Player* p = playerAt(0, 0, level);
    p->setEntityFlag(Entity::kFlagInvulnerable, true);
    p->teleportTo(tileSpot(level, tx, ty - 6));
    steps(1);
    SafePtr<Door> seal;
    for (Door* d : all<Door>(kNetworkObjectTypeDoor, level))
        if (d->getPosition().toVector2() == tileSpot(level, tx, ty).toVector2())
            seal = d;
    ASSERT_TRUE(seal);
    EXPECT_EQ(seal->getDefinition(), entry("ObjectWardenSeal"));
    Actor* warden = nullptr;
    for (Actor* a : all<Actor>(kNetworkObjectTypeActor, level))
        if (a->getDefinition() == entry("BarrowWarden"))
            warden = a;
    ASSERT_NE(warden, nullptr);
    EXPECT_EQ(warden->getPosition().toVector2(), tileSpot(level, tx, ty - 3).toVector2());
    // The player's hand does not open it.
    p->teleportTo(tileSpot(level, tx, ty - 1));
    seal->finishUse(p);
    EXPECT_EQ(seal->getState(), kDoorStateClosed);
    // The warden falls: its word goes out as it dies, and the seal crumbles away.
    warden->kill();
    ASSERT_TRUE(stepUntil([&] { return !seal || !seal->isSolid(); }, 5));
    ASSERT_TRUE(stepUntil([&] { return !seal; }, 80));
    EXPECT_TRUE(gGame->isPositionFree(tileSpot(level, tx, ty), p, 0));
}

} // namespace
