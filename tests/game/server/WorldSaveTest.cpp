// The world save on the sample adventure: a running world written, the Game
// reset, the file loaded back, and damaged or hostile files refused; and the
// game state record and baselines that joining clients decode against.
#include <sys/resource.h>

#include <zlib.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "engine/data/PackedDataObject.h"
#include "engine/data/PackedForms.h"
#include "game/actors/FactionSystem.h"
#include "game/actors/Torch.h"
#include "game/actors/Trigger.h"
#include "game/actors/Vendor.h"
#include "game/actors/Weather.h"
#include "game/quests/Quest.h"
#include "render/model/ModelResource.h"
#include "render/model/ModelSupport.h"
#include "tests/game/server/SpawnWorldFixture.h"
#include "tests/support/FileSizeLimit.h"

namespace {

namespace fs = std::filesystem;

class WorldSaveTest : public SpawnWorldTest {
protected:
    // Layout props and the figure models name these entries: the spawner can
    // then make a plain prop and a monster again from a saved model name.
    std::string extraDatabase() const override
    {
        return "Normal\n{\n ObjectType SimpleAnimating\n}\n"
               "Monster\n{\n Type MonsterType\n Archetype Townsfolk\n ObjectType Monster\n"
               " Name \"$$GreyWolf$$\"\n MinLevel 1\n MaxLevel 1\n Rarity Normal\n}\n";
    }

    fs::path savePath(const char* file) const { return tmp.path() / "data/Zornhold/User/chars" / file; }
    std::string fileBytes(const char* file) const
    {
        std::ifstream in(savePath(file), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    void writeFile(const char* file, const std::string& bytes) const
    {
        fs::create_directories(savePath(file).parent_path());
        std::ofstream(savePath(file), std::ios::binary) << bytes;
    }
    static std::string bytesOf(const PackedData& s) { return std::string(s.getData(), s.getData() + s.getSize()); }
    // The checksum trailer: a tag, then the CRC-32 of what stands before it.
    static constexpr size_t kTrailerBytes = 8;
    static std::string withoutTrailer(const std::string& file) { return file.substr(0, file.size() - kTrailerBytes); }
    static std::string withTrailer(const std::string& body)
    {
        const auto crc = static_cast<uint32_t>(
            crc32(0L, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())));
        std::string out = body + std::string("CRC", 4);
        for (int b = 0; b < 4; ++b)
            out.push_back(static_cast<char>((crc >> (8 * b)) & 0xff));
        return out;
    }
    // Where the saved entities begin in the running world's file: the same
    // file written with none of them.
    size_t entityListStart()
    {
        std::vector<Entity*> kept;
        for (int i = 0; i < Game::kMaxEntities; ++i)
            if (Entity* e = game->getEntity(i); game->isWrittenToSave(e))
                kept.push_back(e);
        for (Entity* e : kept)
            game->removeEntity(e);
        PackedData none;
        game->writeWorld(none);
        for (Entity* e : kept)
            game->addEntity(e);
        return static_cast<size_t>(none.getSize()) - kTrailerBytes - 4;
    }

    // A running sample world with a local player, cleared of what the spawner
    // cannot make again, then given its town folk and gates again, a prop, a living
    // and a dead monster, spawned blocks, quests with a hole, a front, unlocks.
    Player* startWorld()
    {
        game->clear();
        EXPECT_TRUE(game->startGame(false, 0, 1, 0, 0, "World", String()));
        // The clock moves on; what the steps spawned goes with the rest, the
        // AI covenants too (a loaded world makes new ones).
        steps(3);
        for (int i = 0; i < Game::kMaxEntities; ++i)
            if (Entity* e = game->getEntity(i))
                game->deleteEntity(e, true);
        game->deleteAllCovenants();
        // The town's folk and the gates stay out of the file, made anew on load.
        game->createTownNpcs();
        game->createGates();
        Player* player = addPlayer(0, 300.0f, 300.0f);
        link.localPlayer = player->getEntityNumber();
        EXPECT_NE(gSpawnSystem->placeObjectAt(Position(0, Vector2(520.0f, 520.0f)), 3, "Models/Props/crate.mdl"),
                  nullptr);
        Entity* living =
            gSpawnSystem->placeObjectAt(Position(0, Vector2(700.0f, 400.0f)), 2, "Models/Chars/townsfolk.mdl");
        Entity* dead =
            gSpawnSystem->placeObjectAt(Position(0, Vector2(400.0f, 700.0f)), 5, "Models/Chars/townsfolk.mdl");
        EXPECT_TRUE(living && dead);
        if (living)
            living->setHealth(3);
        if (dead)
            dead->setHealth(0);
        int level = 0, block = 0;
        game->getBlockIndex(Position(1, Vector2(100.0f, 100.0f)), level, block);
        game->markBlockSpawned(*game->getLevelData(1), block);
        game->createQuest(entry("QuestCullTheWolves"), nullptr, 1);
        game->createQuest(entry("QuestCullTheWolves"), nullptr, 1);
        // A quest that spawns nothing of its own, so the saved entities stay the test's.
        game->createQuest(entry("QuestBellAtTheGate"), nullptr, 1);
        game->deleteQuest(1);
        game->getWeather().addFront(Position(1, Vector2(800.0f, 800.0f)));
        game->addUnlock("HiddenClass");
        game->setTimeOfDay(19.25);
        return player;
    }

    struct Saved {
        std::string model;
        Position position;
        int facing;
        int health;
    };
    static std::vector<Saved> savedEntities()
    {
        std::vector<Saved> out;
        for (int i = 0; i < Game::kMaxEntities; ++i)
            if (Entity* e = gGame->getEntity(i); gGame->isWrittenToSave(e))
                out.push_back({e->getModelName().c_str(), e->getPosition(), e->getDirection(), e->getHealth()});
        return out;
    }

    // What a load must bring back of each saved entity that is not made anew.
    struct Kind {
        std::string definition;
        int type;
        Position position;
        int health;
        bool operator==(const Kind& o) const
        {
            return definition == o.definition && type == o.type && position.level == o.position.level &&
                   position.x == o.position.x && position.y == o.position.y && health == o.health;
        }
    };
    static std::vector<Kind> savedKinds()
    {
        std::vector<Kind> out;
        for (int i = 0; i < Game::kMaxEntities; ++i)
            if (Entity* e = gGame->getEntity(i); gGame->isWrittenToSave(e))
                out.push_back({e->getDefinition() ? e->getDefinition()->getName().c_str() : "",
                               static_cast<int>(e->getNetworkObjectType()), e->getPosition(), e->getHealth()});
        return out;
    }

    // The world saved, cleared and read back: every saved entity comes back of its kind, in order.
    void reloadAndExpectTheSameKinds()
    {
        const std::vector<Kind> before = savedKinds();
        PackedData written;
        game->writeWorld(written);
        game->clear();
        written.rewind();
        ReportCapture capture;
        ASSERT_TRUE(game->readWorld(written));
        const std::string said = capture.joined().c_str();
        EXPECT_EQ(said.find("could not be made again"), std::string::npos) << said;
        const std::vector<Kind> after = savedKinds();
        ASSERT_EQ(after.size(), before.size());
        for (size_t i = 0; i < after.size(); ++i)
            EXPECT_TRUE(after[i] == before[i])
                << i << " " << before[i].definition << " came back as " << after[i].definition << " at "
                << after[i].position.x << "," << after[i].position.y << " with " << after[i].health;
    }
};

TEST_F(WorldSaveTest, ASavedWorldLoadsBackAsItWasAndSavesTheSameBytes)
{
    startWorld();
    PackedData written;
    game->writeWorld(written);
    const std::vector<Saved> before = savedEntities();
    ASSERT_EQ(before.size(), 3u);
    EXPECT_GT(game->getTime().seconds, 0.0f);
    const uint32_t seed = gWorld->getSeed();
    const Time clock = game->getTime();
    const int fronts = game->getWeather().getNumFronts();
    ASSERT_EQ(fronts, 1);

    // The dots go from the file name, on saving and on loading alike.
    ASSERT_TRUE(game->saveWorld("my.world"));
    ASSERT_EQ(fileBytes("myworld.wld"), bytesOf(written));

    game->clear();
    gWorld->reset();
    ASSERT_EQ(game->countEntities(), 0);
    ASSERT_TRUE(game->startGame(true, 0, 1, 0, 0, String(), "my.world"));
    EXPECT_TRUE(game->isRunning());
    // The file holds no covenants, gates or town folk: the loaded world has
    // rivals, gates and NPCs of its own again.
    EXPECT_GE(game->getAiCovenantCount(), 3);
    EXPECT_EQ(game->getNumCovenants(), game->getAiCovenantCount());
    ASSERT_GT(game->getNumNpcs(), 0);
    for (int i = 0; i < game->getNumNpcs(); ++i) {
        ASSERT_NE(game->getNpc(i), nullptr) << i;
        EXPECT_EQ(game->getNpc(i)->getNpcType(), game->getNpcTypeAt(i)) << i;
    }
    int gates = 0;
    for (int i = 0; i < Game::kMaxEntities; ++i)
        if (Entity* e = game->getEntity(i); e && e->getNetworkObjectType() == kNetworkObjectTypeGate)
            ++gates;
    EXPECT_GT(gates, 0);
    for (int i = 0; i < Game::kMaxEntities; ++i)
        if (Entity* e = game->getEntity(i); e && e->getCovenant())
            game->deleteEntity(e, true);
    game->deleteAllCovenants();
    EXPECT_EQ(gWorld->getSeed(), seed);
    EXPECT_EQ(gWorld->getName(), "World");
    EXPECT_EQ(game->getNumLevelData(), gWorld->getLevelCount());
    EXPECT_EQ(game->getLevelData(1)->spawnedBlockCount, 1);
    EXPECT_TRUE(game->getTime() == clock);
    EXPECT_DOUBLE_EQ(game->getTimeOfDay(), 19.25);
    ASSERT_EQ(game->getNumQuests(), 3);
    EXPECT_NE(game->getQuest(0), nullptr);
    EXPECT_EQ(game->getQuest(1), nullptr);
    ASSERT_NE(game->getQuest(2), nullptr);
    EXPECT_EQ(game->getQuest(2)->gameQuestIndex, 2);
    EXPECT_EQ(game->getWeather().getNumFronts(), fronts);
    ASSERT_EQ(game->getNumUnlocks(), 1);
    EXPECT_EQ(game->getUnlockName(0), "HiddenClass");

    const std::vector<Saved> after = savedEntities();
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].model, before[i].model) << i;
        EXPECT_EQ(after[i].position.level, before[i].position.level) << i;
        EXPECT_FLOAT_EQ(after[i].position.x, before[i].position.x) << i;
        EXPECT_FLOAT_EQ(after[i].position.y, before[i].position.y) << i;
        EXPECT_EQ(after[i].facing, before[i].facing) << i;
        EXPECT_EQ(after[i].health, before[i].health) << i;
    }
    // The dead one comes back a corpse; each actor carries its own torch once,
    // the attachment itself not being saved.
    int corpses = 0, torches = 0;
    for (int i = 0; i < Game::kMaxEntities; ++i) {
        Entity* e = game->getEntity(i);
        if (auto* actor = dynamic_cast<Actor*>(e); actor && actor->getDeathState() == kDeathStateDead)
            ++corpses;
        int carrier = -1, tag = -1;
        if (e)
            e->getLinkIds(carrier, tag);
        if (carrier != -1 && !gGame->isRemadeOnLoad(gGame->getEntity(carrier)))
            ++torches;
    }
    EXPECT_EQ(corpses, 1);
    EXPECT_EQ(torches, 2);

    PackedData again;
    game->writeWorld(again);
    EXPECT_EQ(bytesOf(again), bytesOf(written));
}

// What the spawner put into the world comes back of its kind where it stood:
// each monster type, spawned chest and ground trap has a model naming its entry.
TEST_F(WorldSaveTest, SpawnedMonstersChestsAndTrapsComeBackOfTheirKindsWhereTheyStood)
{
    startWorld();
    const Position at(1, Vector2(900.0f, 900.0f));
    for (const char* type : {"GreyWolf", "BarrowSkeleton", "RattlingCairn"})
        ASSERT_NE(gSpawnSystem->spawnMonsterByEntry(at, entry(type), 2), nullptr) << type;
    ASSERT_NE(gSpawnSystem->spawnChest(Position(1, Vector2(1300.0f, 900.0f))), nullptr);
    ASSERT_NE(gSpawnSystem->spawnGroundTrap(Position(1, Vector2(900.0f, 1300.0f)), -1), nullptr);
    ASSERT_EQ(savedKinds().size(), 8u);
    ASSERT_NO_FATAL_FAILURE(reloadAndExpectTheSameKinds());
}

// A saved chest or trap is made again from its model, which must name its own entry.
// The merchant and a cairn's wisp come back of their kinds; the quests' own
// folk are made again by their quests, once, and none of them ends the list.
TEST_F(WorldSaveTest, TheMerchantWispsAndQuestFolkLeaveTheEntitiesAfterThemWhole)
{
    startWorld();
    Actor* merchant = gSpawnSystem->spawnMonsterByEntry(Position(1, Vector2(900.0f, 900.0f)), entry("Merchant"), 5);
    ASSERT_NE(dynamic_cast<Vendor*>(merchant), nullptr);
    merchant->setHealth(merchant->getMaxHealth() - 1);
    // As the cairn's behaviour calls one up.
    auto* wisp = new Actor();
    wisp->setDefinition(entry("CairnWisp"));
    wisp->setPosition(Position(1, Vector2(1300.0f, 900.0f)));
    wisp->setMovePosition(wisp->getPosition());
    ASSERT_GE(game->addEntity(wisp), 0);
    Quest* recruit = nullptr;
    Quest* letter = nullptr;
    for (uint32_t seed = 1; seed < 40 && !(recruit && letter); ++seed) {
        RandomSystem::seedStream(0, seed);
        if (!recruit)
            recruit = game->createQuestFromDefinition(kQuestTypeRecruit, nullptr, 5);
        if (!letter)
            letter = game->createQuestFromDefinition(kQuestTypeDelivery, nullptr, 5);
    }
    ASSERT_TRUE(recruit && recruit->actor.get() && letter && letter->actor.get());
    const DatabaseEntry* recruitKind = recruit->actor->getDefinition();
    const DatabaseEntry* letterKind = letter->actor->getDefinition();
    // Layout props after all of them in the table.
    for (float x : {1500.0f, 1540.0f})
        ASSERT_NE(gSpawnSystem->placeObjectAt(Position(1, Vector2(x, 1500.0f)), 1, "Models/Props/crate.mdl"), nullptr);

    auto countOf = [](const DatabaseEntry* definition) {
        int n = 0;
        for (int i = 0; i < Game::kMaxEntities; ++i)
            if (const Entity* e = gGame->getEntity(i); e && e->getDefinition() == definition)
                ++n;
        return n;
    };
    const int vendorLevel = static_cast<Vendor*>(merchant)->getVendorLevel();
    ASSERT_EQ(countOf(recruitKind), 1);
    ASSERT_EQ(countOf(letterKind), 1);

    ASSERT_NO_FATAL_FAILURE(reloadAndExpectTheSameKinds());
    const Vendor* vendor = nullptr;
    const Actor* calledUp = nullptr;
    for (int i = 0; i < Game::kMaxEntities; ++i) {
        if (auto* v = dynamic_cast<const Vendor*>(game->getEntity(i)); v && v->getDefinition() == entry("Merchant"))
            vendor = v;
        if (auto* a = dynamic_cast<const Actor*>(game->getEntity(i)); a && a->getDefinition() == entry("CairnWisp"))
            calledUp = a;
    }
    ASSERT_NE(vendor, nullptr);
    EXPECT_EQ(vendor->getVendorLevel(), vendorLevel);
    ASSERT_NE(calledUp, nullptr);
    EXPECT_FLOAT_EQ(calledUp->getRadius(), 6.0f);
    EXPECT_EQ(countOf(recruitKind), 1) << "the recruit comes back through its quest's record";
    EXPECT_EQ(countOf(letterKind), 1) << "the letter's reader is made again by its quest";
}

TEST_F(WorldSaveTest, EveryChestAndTrapThatSpawnsHasAModelNamingItsEntry)
{
    static const DatabaseKey kSpawnChance("SpawnChance"), kModelName("ModelName");
    int checked = 0;
    for (DatabaseEntryType type : {kDatabaseEntryTypeChest, kDatabaseEntryTypeTrap})
        for (DatabaseEntry* e = gDatabase->getFirstEntryOfType(type); e; e = gDatabase->getNextEntryOfType(e)) {
            if (!(e->getFloat(kSpawnChance) > 0.0f))
                continue;
            String path = e->getString(kModelName);
            FileSystem::addDirectoryPrefix("Models", path);
            ResourceHandle model;
            gResourceSystem->request(path, model);
            const ModelResource* resource = resourceOf<ModelResource>(model);
            ASSERT_NE(resource, nullptr) << path.c_str();
            EXPECT_STREQ(resource->objectType.c_str(), e->getName().c_str()) << path.c_str();
            ++checked;
        }
    EXPECT_GE(checked, 5);
}

TEST_F(WorldSaveTest, TorchesTriggersAndFrontsLoadBackAsTheyWere)
{
    startWorld();
    struct Placed {
        const char* model;
        Vector2 at;
        bool on; // a torch lit, a trigger fired
    };
    const Placed placed[] = {
        {"Models/Layout/torch.mdl", Vector2(560.0f, 520.0f), false},
        {"Models/Layout/torch.mdl", Vector2(600.0f, 520.0f), true},
        {"Models/Layout/plate.mdl", Vector2(640.0f, 600.0f), true},
        {"Models/Layout/plate.mdl", Vector2(680.0f, 600.0f), false},
    };
    std::vector<Position> where;
    for (const Placed& p : placed) {
        Entity* e = gSpawnSystem->placeObjectAt(Position(0, p.at), 0, p.model);
        ASSERT_NE(e, nullptr) << p.model;
        where.push_back(e->getPosition());
        if (auto* torch = dynamic_cast<Torch*>(e))
            torch->setLit(p.on);
        else if (auto* trigger = dynamic_cast<Trigger*>(e); trigger && p.on)
            trigger->fire(nullptr);
    }
    game->getWeather().addFront(Position(2, Vector2(300.0f, 300.0f)));
    struct SavedFront {
        Position position;
        float intensity, inner, outer, fade;
    };
    auto fronts = [] {
        std::vector<SavedFront> out;
        const Weather& w = gGame->getWeather();
        for (int i = 0; i < w.getNumFrontSlots(); ++i)
            if (const Front* f = w.getFront(i))
                out.push_back(
                    {f->getPosition(), f->getIntensity(), f->getInnerRadius(), f->getOuterRadius(), f->getFade()});
        return out;
    };
    const std::vector<SavedFront> before = fronts();
    ASSERT_EQ(before.size(), 2u);
    ASSERT_TRUE(game->saveWorld("objects"));

    game->clear();
    gWorld->reset();
    ASSERT_TRUE(game->startGame(true, 0, 1, 0, 0, String(), "objects"));
    for (size_t k = 0; k < where.size(); ++k) {
        const Placed& p = placed[k];
        SCOPED_TRACE(p.model);
        Entity* found = nullptr;
        for (int i = 0; i < Game::kMaxEntities; ++i)
            if (Entity* e = game->getEntity(i); e && (dynamic_cast<Torch*>(e) || dynamic_cast<Trigger*>(e)) &&
                                                e->getPosition().level == 0 &&
                                                e->getPosition().getDistanceTo(where[k]) < 1.0f)
                found = e;
        ASSERT_NE(found, nullptr);
        if (auto* torch = dynamic_cast<Torch*>(found))
            EXPECT_EQ(torch->isLit(), p.on);
        else
            EXPECT_EQ(static_cast<Trigger*>(found)->isTriggered(), p.on);
    }
    const std::vector<SavedFront> after = fronts();
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].position.level, before[i].position.level);
        EXPECT_FLOAT_EQ(after[i].position.x, before[i].position.x);
        EXPECT_FLOAT_EQ(after[i].position.y, before[i].position.y);
        EXPECT_FLOAT_EQ(after[i].intensity, before[i].intensity);
        EXPECT_FLOAT_EQ(after[i].inner, before[i].inner);
        EXPECT_FLOAT_EQ(after[i].outer, before[i].outer);
        EXPECT_FLOAT_EQ(after[i].fade, before[i].fade);
    }
}

TEST_F(WorldSaveTest, DamagedAndHostileFilesAreRefusedWithTheirCauseAndNeverOverwritten)
{
    startWorld();
    ASSERT_TRUE(game->saveWorld("hero"));
    const std::string good = fileBytes("hero.wld");
    // The readers see what a file of an older build (no trailer) holds.
    const std::string body = withoutTrailer(good);
    auto withInt = [&](size_t at, int32_t value) {
        std::string bytes = body;
        for (int b = 0; b < 4; ++b)
            bytes[at + b] = static_cast<char>((static_cast<uint32_t>(value) >> (8 * b)) & 0xff);
        return bytes;
    };
    // Version, then the world name "World" and its 0 byte, difficulty, seed, the first record's bit count.
    const size_t afterName = 4 + 6;
    struct Case {
        const char* what;
        std::string bytes;
        const char* cause;
    };
    std::string foreign = body;
    foreign.replace(4, 5, "Mordo");
    std::string flipped = good;
    flipped[good.size() / 2] ^= 0x10;
    const std::vector<Case> cases = {
        {"truncated", body.substr(0, body.size() / 2), "damaged or cut short at byte"},
        {"empty", std::string(), "the file is empty or cannot be read"},
        {"version 0", withInt(0, 0), "a save version this build does not read"},
        {"version 52", withInt(0, 52), "a save version this build does not read"},
        {"an adventure the game lacks", foreign, "a world of an adventure the game does not have"},
        {"a record of another grid", withInt(afterName + 8, 7), "damaged or cut short at byte"},
        {"a huge record", withInt(afterName + 8, 0x7fffffff), "damaged or cut short at byte"},
        {"a flipped bit under the checksum", flipped, "its checksum does not match its contents"},
        {"the trailer cut short", good.substr(0, good.size() - 3),
         "bytes after the saved entities that are no checksum"},
        {"bytes after the end flag", body + "junk", "bytes after the saved entities that are no checksum"},
        {"bytes before the trailer", withTrailer(body + "junk"), "bytes between the saved entities and the checksum"},
    };
    for (const Case& c : cases) {
        writeFile("hero.wld", c.bytes);
        game->clear();
        ReportCapture capture;
        EXPECT_FALSE(game->startGame(true, 0, 1, 0, 0, String(), "hero")) << c.what;
        EXPECT_FALSE(game->isRunning()) << c.what;
        EXPECT_EQ(game->countEntities(), 0) << c.what;
        const std::vector<String> errors = capture.errors();
        ASSERT_EQ(errors.size(), 1u) << c.what << "\n" << capture.joined();
        EXPECT_EQ(errors[0].find("Couldn't load world chars/hero.wld: "), 0u) << c.what << ": " << errors[0];
        EXPECT_NE(errors[0].find(c.cause), String::npos) << c.what << ": " << errors[0];
        // Nothing runs, so nothing is saved over the file.
        EXPECT_FALSE(game->saveWorld("hero")) << c.what;
        EXPECT_EQ(fileBytes("hero.wld"), c.bytes) << c.what;
    }
    // Without the trailer, and with it, the file loads.
    for (const std::string& bytes : {body, good}) {
        writeFile("hero.wld", bytes);
        game->clear();
        EXPECT_TRUE(game->startGame(true, 0, 1, 0, 0, String(), "hero"));
    }
    {
        game->clear();
        fs::remove(savePath("hero.wld"));
        ReportCapture capture;
        EXPECT_FALSE(game->startGame(true, 0, 1, 0, 0, String(), "hero"));
        ASSERT_EQ(capture.errors().size(), 1u);
        EXPECT_EQ(capture.errors()[0], "Couldn't load world chars/hero.wld: there is no such file\n");
    }
}

// A fight with its effects in the air: every entity the save holds comes
// back. GRIMVALE_SAVE_ROUNDS=RUNSxROUNDS sets how many (the long form 10x10).
TEST_F(WorldSaveTest, AWorldSavedMidFightComesBackWithEveryEntity)
{
    int runs = 1, rounds = 2;
    if (const char* v = std::getenv("GRIMVALE_SAVE_ROUNDS")) {
        ASSERT_EQ(std::sscanf(v, "%dx%d", &runs, &rounds), 2) << v;
    }
    const char* const kinds[] = {"GreyWolf", "BarrowSkeleton"};
    int effectsInTheAir = 0;
    int trips = 0;
    for (int run = 0; run < runs; ++run) {
        RandomSystem::seedStream(0, 7000u + static_cast<uint32_t>(run));
        for (int round = 0; round < rounds; ++round) {
            SCOPED_TRACE(testing::Message() << "run " << run << " round " << round);
            Player* player = startWorld();
            const Position at = player->getPosition();
            for (int i = 0; i < 10; ++i) {
                const float angle = static_cast<float>(i) * 0.628f;
                const Position near(at.level, Vector2(at.x + 60.0f * std::cos(angle), at.y + 60.0f * std::sin(angle)));
                ASSERT_NE(gSpawnSystem->spawnMonsterByEntry(near, entry(kinds[i % 2]), 3), nullptr);
            }
            // Thirty seconds of it, the player never falling.
            player->setEntityFlag(Entity::kFlagInvulnerable, true);
            steps(600);
            for (int i = 0; i < Game::kMaxEntities; ++i)
                if (Entity* e = game->getEntity(i); e && e->findPostedEvent(Entity::getDeleteEvent()))
                    ++effectsInTheAir;
            ASSERT_GT(savedKinds().size(), 10u);
            ASSERT_NO_FATAL_FAILURE(reloadAndExpectTheSameKinds());
            EXPECT_EQ(game->getWorldLoadLostCount(), 0);
            ++trips;
        }
    }
    std::printf("%d round trips after a fight, %d fleeting entities in the air when saved\n", trips, effectsInTheAir);
    EXPECT_GT(effectsInTheAir, 0) << "no fight left effects to leave out";
}

// A file of the last build, whose save held a fleeting effect among the
// entities: the effect is skipped with its line and every entity after it read.
TEST_F(WorldSaveTest, AnOldFileWithAnEffectAmongTheEntitiesLosesOnlyTheEffect)
{
    startWorld();
    ASSERT_NE(gSpawnSystem->placeObjectAt(Position(0, Vector2(560.0f, 520.0f)), 0, "Models/Layout/torch.mdl"), nullptr);
    const std::vector<Kind> before = savedKinds();
    const size_t start = entityListStart();
    PackedData full;
    game->writeWorld(full);
    // The effect as the last build wrote it: its head, and a plain entity's
    // empty record. Its model names no entry (those of the sample's effects
    // name one here, so that props can be made).
    Entity* effect = game->createEntity("Props/boulder.mdl", Position(0, Vector2(310.0f, 310.0f)), 5.0f);
    ASSERT_NE(effect, nullptr);
    EXPECT_FALSE(game->isWrittenToSave(effect));
    PackedData record;
    record.writeBool(true);
    effect->writeSaveHeader(record);
    const std::string bytes = withoutTrailer(bytesOf(full));
    const std::string old = bytes.substr(0, start) + bytesOf(record) + bytes.substr(start);

    game->clear();
    PackedData stream;
    stream.writeBytes(old.data(), static_cast<int>(old.size()));
    stream.rewind();
    ReportCapture capture;
    ASSERT_TRUE(game->readWorld(stream)) << game->getWorldLoadProblem().c_str();
    EXPECT_EQ(game->getWorldLoadLostCount(), 1);
    EXPECT_EQ(capture.at(kPrintWarning).size(), 1u) << capture.joined();
    EXPECT_NE(capture.joined().find("Models/Props/boulder.mdl"), String::npos) << capture.joined();
    const std::vector<Kind> after = savedKinds();
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i)
        EXPECT_TRUE(after[i] == before[i])
            << i << " " << before[i].definition << " came back as " << after[i].definition << " at "
            << after[i].position.x << "," << after[i].position.y;
}

// More saved entities than the table holds (a hostile file): those that find
// no slot are read past, each record by the reader of its kind, and the file
// is still read to its end.
TEST_F(WorldSaveTest, EntitiesNoSlotTakesAreReadPastToTheEndOfTheFile)
{
    startWorld();
    ASSERT_NE(gSpawnSystem->spawnChest(Position(0, Vector2(800.0f, 500.0f))), nullptr);
    for (const char* model : {"Models/Layout/torch.mdl", "Models/Layout/plate.mdl", "Models/Layout/ruinDoor.mdl"})
        ASSERT_NE(gSpawnSystem->placeObjectAt(Position(0, Vector2(600.0f, 600.0f)), 0, model), nullptr) << model;
    const size_t saved = savedKinds().size();
    const size_t start = entityListStart();
    PackedData full;
    game->writeWorld(full);
    const std::string bytes = withoutTrailer(bytesOf(full));
    const size_t endFlag = bytes.size() - 4;
    const std::string list = bytes.substr(start, endFlag - start);
    const size_t copies = Game::kMaxEntities / saved + 2;
    std::string hostile = bytes.substr(0, start);
    for (size_t i = 0; i < copies; ++i)
        hostile += list;
    hostile += bytes.substr(endFlag);
    for (const std::string& file : {hostile, withTrailer(hostile)}) {
        game->clear();
        PackedData stream;
        stream.writeBytes(file.data(), static_cast<int>(file.size()));
        stream.rewind();
        ReportCapture capture;
        ASSERT_TRUE(game->readWorld(stream)) << game->getWorldLoadProblem().c_str();
        EXPECT_GT(game->getWorldLoadLostCount(), 0);
        EXPECT_LE(capture.at(kPrintWarning).size(), 16u);
        EXPECT_EQ(game->countEntities(), Game::kMaxEntities);
    }
}

// Any one byte of a saved world flipped: refused with the line that names the
// file, or (in a file of an older build, which has no checksum) loaded whole;
// never the end of the program, and the file stays as it is.
// GRIMVALE_SAVE_FLIPS=all flips every byte of the older form too.
TEST_F(WorldSaveTest, AnySingleByteFlippedIsRefusedWithItsLineOrLoadsAndIsNeverOverwritten)
{
    startWorld();
    ASSERT_TRUE(game->saveWorld("hero"));
    const std::string good = fileBytes("hero.wld");
    const std::string body = withoutTrailer(good);
    const bool all = std::getenv("GRIMVALE_SAVE_FLIPS") != nullptr;
    // Every byte of each model name, and a stride over the rest.
    std::set<size_t> older;
    for (size_t i = 0; i < body.size(); i += all ? 1 : 7)
        older.insert(i);
    for (size_t at = body.find("Models/"); at != std::string::npos; at = body.find("Models/", at + 1))
        for (size_t i = at; i < body.size() && body[i] != 0; ++i)
            older.insert(i);
    int refused = 0, loaded = 0;
    auto tryFile = [&](const std::string& bytes, bool mustRefuse, size_t at) {
        writeFile("hero.wld", bytes);
        game->clear();
        ReportCapture capture;
        const bool ok = game->loadWorld("hero");
        if (ok) {
            EXPECT_FALSE(mustRefuse) << at;
            ++loaded;
        } else {
            const std::vector<String> errors = capture.errors();
            ASSERT_FALSE(errors.empty()) << at;
            EXPECT_EQ(errors.back().find("Couldn't load world chars/hero.wld: "), 0u) << at << errors.back();
            EXPECT_FALSE(game->saveWorld("hero")) << at;
            ++refused;
        }
        EXPECT_EQ(fileBytes("hero.wld"), bytes) << at;
    };
    for (size_t i = 0; i < good.size(); ++i) {
        std::string bytes = good;
        bytes[i] = static_cast<char>(bytes[i] ^ 0xa5);
        ASSERT_NO_FATAL_FAILURE(tryFile(bytes, true, i));
    }
    for (size_t i : older) {
        std::string bytes = body;
        bytes[i] = static_cast<char>(bytes[i] ^ 0xa5);
        ASSERT_NO_FATAL_FAILURE(tryFile(bytes, false, i));
    }
    std::printf("%zu bytes with the checksum, %zu of the older form: %d refused, %d loaded\n", good.size(),
                older.size(), refused, loaded);
}

TEST_F(WorldSaveTest, AFailedWriteKeepsTheOldFileAndNamesThePath)
{
    startWorld();
    ASSERT_TRUE(game->saveWorld("hero"));
    const std::string old = fileBytes("hero.wld");
    game->setTimeOfDay(3.0);
    // Files may not grow past a few bytes: the temporary file cannot be written.
    ReportCapture capture;
    bool saved = false;
    {
        FileSizeLimit limit(16);
        saved = game->saveWorld("hero");
    }
    EXPECT_FALSE(saved);
    ASSERT_FALSE(capture.errors().empty());
    EXPECT_EQ(capture.errors().back(), "Couldn't save world chars/hero.wld\n");
    EXPECT_EQ(fileBytes("hero.wld"), old);
}

TEST_F(WorldSaveTest, OnePathRuleForSavingAndLoading)
{
    struct Case {
        const char* name;
        const char* path; // null: refused
    };
    const Case cases[] = {
        {"my.world", "chars/myworld.wld"}, {"hero", "chars/hero.wld"}, {"..", nullptr},
        {"../../etc/x", nullptr},          {"a\\b", nullptr},          {"", nullptr},
        {"line\nbreak", nullptr},
    };
    for (const Case& c : cases) {
        String path;
        const bool ok = Game::makeWorldSavePath(c.name, path);
        EXPECT_EQ(ok, c.path != nullptr) << c.name;
        if (ok && c.path) {
            EXPECT_EQ(path, c.path) << c.name;
        }
    }
    // Without a running game or without a local player nothing is written.
    game->clear();
    EXPECT_FALSE(game->saveWorld("hero"));
    EXPECT_FALSE(fs::exists(savePath("hero.wld")));
}

TEST_F(WorldSaveTest, AVersionFourFileHasNoFactionRecord)
{
    startWorld();
    // Version 4 by hand: no quests, no faction record, no weather fronts.
    PackedData old;
    old.writeInt(4, 32);
    old.writeString(gWorld->getName());
    old.writeInt(gWorld->getDifficulty(), 32);
    old.writeUInt(gWorld->getSeed(), 32);
    for (int i = 0; i < game->getNumLevelData(); ++i)
        game->getLevelData(i)->write(old);
    game->getTime().write(old);
    old.writeDouble(7.5);
    old.writeBool(true);
    old.writeBool(false);
    old.writeUInt(0, 32);
    old.writeStringArray(Array<String>());
    old.writeBool(false);
    writeFile("old.wld", bytesOf(old));
    game->clear();
    ASSERT_TRUE(game->startGame(true, 0, 1, 0, 0, String(), "old"));
    EXPECT_DOUBLE_EQ(game->getTimeOfDay(), 7.5);
    EXPECT_TRUE(game->hasLeftStartLevel());
    EXPECT_EQ(game->getNumQuests(), 0);
    EXPECT_EQ(game->getWeather().getNumFronts(), 0);
}

// The state record against the Game's baseline: no covenants, a hole in the
// quests, the NPCs and the flags.
TEST_F(WorldSaveTest, TheGameStateRecordReadsAgainstItsBaseline)
{
    // Without covenants: their records are the covenants' own.
    startWorld();
    ASSERT_EQ(game->getQuest(1), nullptr);
    PackedData s;
    s.packed = true;
    s.startObject(game->getBaseline(kNetworkObjectTypeGame), false);
    game->writeGameState(nullptr, s);
    s.finishObject(true);
    delete s.releaseObject();
    s.rewind();
    s.startObjectRead(game->getBaseline(kNetworkObjectTypeGame), false);
    Time clock;
    clock.read(s);
    EXPECT_TRUE(clock == game->getTime());
    EXPECT_EQ(s.readInt(32), 1);
    EXPECT_EQ(s.readInt(32), 0);
    EXPECT_FLOAT_EQ(s.readFloat(), static_cast<float>(game->getTimeOfDay()));
    EXPECT_EQ(s.beginReadArray(), game->getNumNpcs());
    for (int i = 0; i < game->getNumNpcs(); ++i) {
        s.readInt(32);
        s.readString();
    }
    s.endReadArray();
    ASSERT_EQ(s.beginReadArray(), 3);
    for (int i = 0; i < 3; ++i) {
        const bool present = s.beginReadObject(game->getBaseline(kNetworkObjectTypeQuest));
        EXPECT_EQ(present, i != 1) << i;
        if (present) {
            Quest copy;
            copy.readPackedData(s, false, false, Game::kWorldSaveVersion);
            EXPECT_EQ(copy.definition, game->getQuest(i)->definition) << i;
        }
        s.endReadObject();
    }
    s.endReadArray();
    EXPECT_FLOAT_EQ(s.readFloat(), 1.0f);
    EXPECT_FLOAT_EQ(s.readFloat(), 1.0f);
    s.readFloat();
    readPackedVector2(s);
    EXPECT_FALSE(s.readBool());
    EXPECT_FALSE(s.readBool());
    EXPECT_FALSE(s.isBad());
    s.clearObjectMode();
    delete s.releaseObject();
}

TEST_F(WorldSaveTest, EveryBuiltKindHasABaselineAndKindFourteenNone)
{
    for (int kind = 0; kind < kNetworkObjectTypeCount; ++kind) {
        const PackedDataObject* base = game->getBaseline(kind);
        if (kind == kNetworkObjectTypeUnused)
            EXPECT_TRUE(!base || base->getParmCount() == 0) << kind;
        else
            EXPECT_TRUE(base && base->getParmCount() > 0) << kind;
    }
    // The actor's baseline is a whole monster: more than a plain entity.
    EXPECT_GT(game->getBaseline(kNetworkObjectTypeActor)->getParmCount(),
              game->getBaseline(kNetworkObjectTypeEntity)->getParmCount());
}

} // namespace
