// The client's mirror against the real server game: the game section and the
// entity records as the game writes them, decoded without a change and
// applied from the committed objects.
#include <cmath>
#include <limits>
#include <map>
#include <memory>

#include "client/GameClient.h"
#include "client/StatusEffectClient.h"
#include "engine/data/PackedData.h"
#include "engine/data/PackedDataObject.h"
#include "game/actors/Covenant.h"
#include "game/quests/Quest.h"
#include "net/transport/NetState.h"
#include "net/transport/NetTypes.h"
#include "tests/game/server/SpawnWorldFixture.h"

namespace {

// The join's prototypes are the server's own baselines here.
class ServerBaselineClient : public GameClient {
public:
    // The client must read a section against the same prototype the server wrote it with. Without
    // a game there is none, and the answer is null.
    PackedDataObject* getBaseline(int type) override { return gGame ? gGame->getBaseline(type) : nullptr; }
};

// Server and client live in one process. What the server's writers produce is kept as packed
// objects, put into a NetState by hand and applied with commit(), so no connection is needed.
class GameClientTest : public SpawnWorldTest {
protected:
    void SetUp() override
    {
        SpawnWorldTest::SetUp();
        if (HasFatalFailure())
            return;
        // The baselines are written before the client is made, as its getBaseline() hands out the
        // game's own.
        game->writeBaselines(scratch_);
        gGameClient = new ServerBaselineClient;
    }
    void TearDown() override
    {
        // The client goes first, while the game it takes its baselines from is still there.
        GameClient::destroy();
        SpawnWorldTest::TearDown();
    }

    // The game section the server would send a player, in full.
    std::shared_ptr<PackedDataObject> writeSection(Entity* player)
    {
        // The player may be null, as in the tests that need no player's view. Values written
        // between startObject() and finishObject() are gathered in an object, and releaseObject()
        // passes its ownership to the shared pointer.
        PackedData s;
        s.packed = true;
        s.startObject(game->getBaseline(kNetworkObjectTypeGame), false);
        game->writeGameState(player, s);
        s.finishObject(true);
        return std::shared_ptr<PackedDataObject>(s.releaseObject());
    }
    static std::shared_ptr<PackedDataObject> writeEntity(const Entity& e)
    {
        PackedData s;
        s.packed = true;
        // An entity is written without a baseline. The data common to all kinds goes before the
        // kind's own, and the record has to read them in that order.
        s.startObject(nullptr, false);
        e.writePackedData(s);
        e.writeKindData(s);
        s.finishObject(true);
        return std::shared_ptr<PackedDataObject>(s.releaseObject());
    }
    // Reads an object back as a stream that sends every value.
    template <class F>
    static bool readBack(const PackedDataObject& object, F read)
    {
        // A change mask of nothing changed: every value comes from the object.
        PackedData source;
        source.packed = true;
        source.writeBool(false);
        source.rewind();
        // The cast is needed because startObjectRead() takes a pointer to a non-const object.
        source.startObjectRead(const_cast<PackedDataObject*>(&object), false);
        const bool ok = read(source);
        // The object stays the caller's, so the stream leaves it before going out of scope.
        source.clearObjectMode();
        return ok;
    }
    // Applies all that the state holds, so tests can store several objects first and commit them
    // once.
    void commit(NetState& state) { gGameClient->reapplyEntities(state); }

    PackedData scratch_;
};

TEST_F(GameClientTest, TheGameSectionDecodesWithoutAChangeAndAppliesFromTheCommittedObject)
{
    ASSERT_TRUE(game->startGame(false, 0, 1, 0, 4, "World", String()));
    // At least two covenants, so that the relations checked below include one between different
    // covenants.
    ASSERT_GT(game->getNumCovenants(), 1);
    Player* player = addPlayer(0, 300.0f, 300.0f);
    game->createQuest(entry("QuestCullTheWolves"), nullptr, 1);
    game->createQuest(entry("QuestLostPilgrim"), nullptr, 2);
    ASSERT_GE(game->getNumQuests(), 2);
    auto section = writeSection(player);

    // The section is decoded into a local, which lets the next checks tell reading from applying:
    // the client must still be empty after this.
    GameSection decoded;
    ASSERT_TRUE(readBack(*section, [&](PackedData& s) { return gGameClient->readGameSection(s, decoded, false); }));
    EXPECT_EQ(decoded.covenantCount, game->getNumCovenants());
    EXPECT_EQ(decoded.npcNames.count(), game->getNumNpcs());
    // Decoding changed nothing.
    EXPECT_EQ(gGameClient->getCovenantCount(), 0);
    EXPECT_EQ(gGameClient->getCovenant(0, false), nullptr);
    EXPECT_EQ(gGameClient->getQuestCount(), 0);

    NetState state;
    // The game section is no entity, so it is stored under its type with -1 for a number.
    state.store(section, kNetworkObjectTypeGame, -1);
    commit(state);
    ASSERT_EQ(gGameClient->getCovenantCount(), game->getNumCovenants());
    for (int c = 0; c < game->getNumCovenants(); ++c) {
        SCOPED_TRACE(c);
        Covenant* server = game->getCovenant(c);
        CovenantClient* mirror = gGameClient->getCovenant(c, false);
        ASSERT_NE(mirror, nullptr);
        // The server may count a covenant index it has nothing in; the mirror has an entry there
        // all the same.
        if (!server)
            continue;
        EXPECT_EQ(mirror->getOwnName(), server->getName());
        EXPECT_EQ(mirror->getDefinitionIndex(), server->getDefinitionIndex());
        EXPECT_EQ(mirror->isEliminated(), server->isEliminated());
        EXPECT_EQ(mirror->getHealth(), server->getHealth());
        for (int o = 0; o < game->getNumCovenants(); ++o)
            EXPECT_FLOAT_EQ(mirror->getRelation(o), server->getRelation(o));
        // What effects coloured by their owner's covenant are given.
        EntityClient member;
        // The index is all this entity is given, so the colour can come from nowhere but the
        // covenant's mirror.
        member.setCovenantIndex(c);
        // Called through the renderer's interface, as the effects do.
        const RenderClient& renderer = *gGameClient;
        EXPECT_EQ(renderer.getCovenantColor(&member), Color(static_cast<int>(server->getColor())));
    }
    // An entity that was given no covenant is coloured white.
    EntityClient loner;
    EXPECT_EQ(static_cast<const RenderClient&>(*gGameClient).getCovenantColor(&loner), Color(1.0f, 1.0f, 1.0f));
    ASSERT_EQ(gGameClient->getNpcCount(), game->getNumNpcs());
    for (int i = 0; i < game->getNumNpcs(); ++i)
        EXPECT_FALSE(gGameClient->getNpcName(i).empty());
    // One below and one past the valid range: both give an empty name.
    EXPECT_TRUE(gGameClient->getNpcName(-1).empty());
    EXPECT_TRUE(gGameClient->getNpcName(gGameClient->getNpcCount()).empty());
    ASSERT_EQ(gGameClient->getQuestCount(), game->getNumQuests());
    for (int q = 0; q < game->getNumQuests(); ++q) {
        const Quest* server = game->getQuest(q);
        const QuestClient* mirror = gGameClient->getQuest(q);
        // A quest slot empty on the server has to be empty on the client too, so that the indices
        // keep matching.
        ASSERT_EQ(server != nullptr, mirror != nullptr);
        if (server) {
            EXPECT_EQ(mirror->type, server->type);
            EXPECT_EQ(mirror->level, server->level);
            EXPECT_EQ(mirror->gameQuestIndex, q);
        }
    }
    EXPECT_TRUE(gGameClient->isGameStarted());
}

TEST_F(GameClientTest, TheFirstUpdateStartsTheGameOnceWithLevelZeroInTheClientsView)
{
    ASSERT_TRUE(game->startGame(false, 0, 1, 0, 4, "World", String()));
    // Index -1 asks for the client's own view, which must not exist before the first update, or
    // the check after the commit would prove nothing.
    ASSERT_EQ(gWorld->getPlayerLevelInfo(-1), nullptr);
    NetState state;
    state.store(writeSection(nullptr), kNetworkObjectTypeGame, -1);
    // A win reported in the message waits for the rest of it.
    gGameClient->setWon();
    // Nothing is pending yet, since the game has not started; the commit below starts it and only
    // then does the win show.
    EXPECT_FALSE(gGameClient->isWinPending());
    commit(state);
    EXPECT_TRUE(gGameClient->isGameStarted());
    EXPECT_TRUE(gGameClient->isWinPending());
    const PlayerLevelInfo* view = gWorld->getPlayerLevelInfo(-1);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->currentLevel, 0);
    // The town's ambience is asked for as its level comes into view, and let go with it.
    ASSERT_FALSE(gWorld->getLevelSoundFileName(0).empty());
    GameClient::onLevelLoaded(0);
    ASSERT_NE(gGameClient->getLevelSoundBank(0), nullptr);
    EXPECT_TRUE(gGameClient->getLevelSoundBank(0)->isValid());
    // The bank's entry stays after the unload, but its handle is no longer valid.
    GameClient::onLevelUnloaded(0);
    EXPECT_FALSE(gGameClient->getLevelSoundBank(0)->isValid());
    // Neither index is a level; the calls just have to return.
    GameClient::onLevelUnloaded(-1);
    GameClient::onLevelUnloaded(100000);
    // A new world empties the game until the next update starts it again.
    gGameClient->beginNewWorld();
    EXPECT_FALSE(gGameClient->isGameStarted());
    EXPECT_FALSE(gGameClient->isWinPending());
}

TEST_F(GameClientTest, MessagesPlayTheirCueByType)
{
    struct Case {
        int type;
        bool silent;
        int sound; // -1: none
    };
    // Type 4 plays sound 4 even when silent, type 0 plays sound 3 unless silent, and types 5, 2
    // and 6 play nothing.
    const Case cases[] = {
        {4, false, 4}, {4, true, 4}, {5, false, -1}, {2, false, -1}, {6, false, -1}, {0, false, 3}, {0, true, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << (c.silent ? " silent" : ""));
        // All sounds are counted before and after, so a message that plays a wrong cue beside the
        // right one fails too. With -1 expected no index matches and every difference must be 0.
        int before[GameClient::kSoundCount];
        for (int k = 0; k < GameClient::kSoundCount; ++k)
            before[k] = gGameClient->getSoundsPlayed(k);
        gGameClient->addMessage(c.type, "A text", c.silent);
        for (int k = 0; k < GameClient::kSoundCount; ++k)
            EXPECT_EQ(gGameClient->getSoundsPlayed(k) - before[k], k == c.sound ? 1 : 0) << "sound " << k;
    }
    gGameClient->showInvalidAction("No", true);
    // The two messages of type 4 above played sound 4 once each. The silent invalid action adds
    // nothing, so the total stays 2.
    EXPECT_EQ(gGameClient->getSoundsPlayed(4), 2);
}

TEST_F(GameClientTest, TheClockStepIsTheSectionsGapUnlessNoneOrOverASecond)
{
    ASSERT_TRUE(game->startGame(false, 0, 1, 0, 4, "World", String()));
    NetState state;
    auto send = [&](float seconds) {
        Time t;
        t.set(0, 8, 0, seconds);
        // The client sees the server's clock only through the section, so the gap between two
        // sends is the difference of their seconds.
        game->setTime(t);
        state.store(writeSection(nullptr), kNetworkObjectTypeGame, -1);
        commit(state);
        return gGameClient->getGameTimeStep();
    };
    // This result is not checked, as it has no earlier send of the test to be measured from.
    send(10.0f);
    // The gaps are 0, 0.25 and 3 seconds. The first and the last are replaced by a step of 1, and
    // only 0.25 is used as it is.
    EXPECT_FLOAT_EQ(send(10.0f), 1.0f);
    EXPECT_FLOAT_EQ(send(10.25f), 0.25f);
    EXPECT_FLOAT_EQ(send(13.25f), 1.0f);
}

TEST_F(GameClientTest, EveryRecordKindOfTheSampleGameReadsBackAsItsEntity)
{
    ASSERT_TRUE(game->startGame(false, 0, 1, 0, 4, "World", String()));
    addPlayer(0, 300.0f, 300.0f);
    // One entity of each kind the game holds, through its real writer.
    std::map<int, Entity*> kinds;
    // emplace() keeps the entity already there, so each kind is stood for by the one with the
    // lowest index.
    for (int i = 0; i < Game::kMaxEntities; ++i)
        if (Entity* e = game->getEntity(i))
            kinds.emplace(e->getNetworkObjectType(), e);
    ASSERT_GE(kinds.size(), 3u);
    NetState state;
    for (auto& [type, entity] : kinds) {
        SCOPED_TRACE(type);
        auto object = writeEntity(*entity);
        EntityRecord record;
        const auto recordType = type; // the clang we build with cannot capture a structured binding
        // The record is first read by itself, so a fault in the format shows here and not as a
        // wrong mirror after the commit.
        ASSERT_TRUE(readBack(*object, [&](PackedData& s) { return record.read(s, recordType); }));
        EXPECT_EQ(record.definition, entity->getDefinitionIndex());
        EXPECT_EQ(record.health, entity->getHealth());
        EXPECT_EQ(record.position.level, entity->getPosition().level);
        EXPECT_FLOAT_EQ(record.position.x, entity->getPosition().x);
        // Entities are stored under their number, by which the client's mirror is looked up below.
        state.store(object, type, entity->getEntityNumber());
    }
    commit(state);
    for (auto& [type, entity] : kinds) {
        SCOPED_TRACE(type);
        const EntityClient* mirror = gGameClient->getEntity(entity->getEntityNumber());
        ASSERT_NE(mirror, nullptr);
        EXPECT_EQ(mirror->getEntityNumber(), entity->getEntityNumber());
        EXPECT_EQ(mirror->getDefinitionIndex(), entity->getDefinitionIndex());
        // New entities stand where they were sent, unsmoothed.
        EXPECT_FLOAT_EQ(mirror->getPosition().x, entity->getPosition().x);
        EXPECT_FLOAT_EQ(mirror->getPosition().y, entity->getPosition().y);
        EXPECT_EQ(mirror->getMaxHealth(), entity->getMaxHealth());
    }
    // A key gone from the committed state deletes its entity; a key of an
    // empty slot only goes.
    const auto first = kinds.begin();
    const int gone = first->second->getEntityNumber();
    state.remove(kNetworkObjectTypeEntity, gone);
    commit(state);
    EXPECT_EQ(gGameClient->getEntity(gone), nullptr);
}

TEST_F(GameClientTest, ACovenantPastTheEndIsMadeWithEveryOneBeforeIt)
{
    // Index 3 asked for on an empty list makes four covenants, 0 to 3, each knowing its own index.
    CovenantClient* third = gGameClient->getCovenant(3, true);
    ASSERT_NE(third, nullptr);
    for (int i = 0; i <= 3; ++i) {
        ASSERT_NE(gGameClient->getCovenant(i, false), nullptr);
        EXPECT_EQ(gGameClient->getCovenant(i, false)->getOwnIndex(), i);
    }
    // Asking again without the flag to create gives the same object, not a new one.
    EXPECT_EQ(third, gGameClient->getCovenant(3, false));
    // The flag to create does not widen the range: -1 and kMaxCovenants give null, so the last
    // usable index is one below the maximum.
    EXPECT_EQ(gGameClient->getCovenant(-1, true), nullptr);
    EXPECT_EQ(gGameClient->getCovenant(GameSection::kMaxCovenants, true), nullptr);
}

TEST_F(GameClientTest, SectionsBeyondTheClientsBoundsFailTheRead)
{
    // A hand-written section: the clock, the difficulty and a count.
    struct Case {
        const char* name;
        int covenants;
        float timeOfDay;
        int npcs;
    };
    // Each case breaks one bound and keeps the other values ordinary, so its name tells which one
    // failed.
    const Case cases[] = {
        {"65 covenants", 65, 12.0f, 0},
        {"time of day not finite", 0, std::numeric_limits<float>::infinity(), 0},
        {"1,501 NPCs", 0, 12.0f, 1501},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PackedData s;
        s.packed = true;
        s.setQuiet(true);
        // These are written straight into the stream, not into an object, in the order the section
        // is read; rewind() then takes the reader back to the start.
        Time().write(s);
        s.writeInt(1, 32);
        s.writeInt(c.covenants, 32);
        s.writeFloat(c.timeOfDay);
        s.beginWriteArray(c.npcs);
        s.endWriteArray();
        s.rewind();
        GameSection out;
        EXPECT_FALSE(gGameClient->readGameSection(s, out, false));
    }
}

TEST_F(GameClientTest, PositionsSmoothAtOneSpeedOverTheStepAndSnapFromAfar)
{
    const float tile = gGameDefinitions->getTileSize();
    // Keeps the quarter-tile steps below well above the tolerance of 0.01.
    ASSERT_GT(tile, 1.0f);
    EntityClient e;
    // Position and target are made equal first, so the entity is at rest and the next target alone
    // sets the speed.
    e.setPosition(Position(0, Vector2(100.0f, 100.0f)));
    e.setNetworkPosition(Position(0, Vector2(100.0f, 100.0f)));
    e.snapToTarget();
    // Half a tile in one step of 1 s: half way after 0.5 s, there after 1 s.
    e.setNetworkPosition(Position(0, Vector2(100.0f + tile / 2, 100.0f)));
    EXPECT_TRUE(e.isMoving());
    e.moveTowardsTarget(0.5f, false);
    EXPECT_NEAR(e.getPosition().x, 100.0f + tile / 4, 0.01f);
    // 0.5 and 0.6 make 1.1 seconds, more than the step of 1. The entity must stop at the target
    // and not run a tenth past it.
    e.moveTowardsTarget(0.6f, false);
    EXPECT_FLOAT_EQ(e.getPosition().x, 100.0f + tile / 2);
    EXPECT_FALSE(e.isMoving());
    // Further than a tile: there at once.
    e.setNetworkPosition(Position(0, Vector2(100.0f + 3 * tile, 100.0f)));
    // From half a tile to three tiles is a jump of 2.5. The position changes in
    // setNetworkPosition() itself, with no call to move.
    EXPECT_FLOAT_EQ(e.getPosition().x, 100.0f + 3 * tile);
    EXPECT_FALSE(e.isMoving());
}

TEST_F(GameClientTest, StatusEffectsMatchOneToOneAndTheLocalPlayerHearsTheOnesThatEnd)
{
    const int smoulder = entry("Smoulder")->getIndex();
    const int skulking = entry("Skulking")->getIndex();
    const int hex = entry("HexMark")->getIndex();
    // A quest's entry, sent among the effects below to show that an index that is no status effect
    // is skipped.
    const int notAnEffect = entry("QuestLostPilgrim")->getIndex();
    const int lost = GameClient::kSoundLostEffect;
    EntityClient e;
    e.setEntityNumber(7);
    // The entity counts as the local player's because the numbers match, and only that lets its
    // lost effects be heard.
    gGameClient->setLocalEntityNumber(7);
    auto levels = [&] {
        std::vector<std::pair<int, int>> out;
        for (const StatusEffectClient* effect : e.getStatusEffects())
            out.push_back({effect->getDefinitionIndex(), effect->level});
        return out;
    };
    using Sent = Array<std::pair<int, int>>;

    // Two alike are two effects; one sent again keeps one of them.
    e.mergeStatusEffects(Sent{{smoulder, 1}, {smoulder, 1}, {notAnEffect, 1}});
    // Three were sent and two remain: both equal smoulders, without the quest.
    ASSERT_EQ(e.getStatusEffects().count(), 2);
    const StatusEffectClient* kept = e.getStatusEffects()[0];
    e.mergeStatusEffects(Sent{{smoulder, 1}});
    ASSERT_EQ(e.getStatusEffects().count(), 1);
    // The same pointer means that the effect was kept, not ended and made anew.
    EXPECT_EQ(e.getStatusEffects()[0], kept);
    // Another level is another effect.
    e.mergeStatusEffects(Sent{{smoulder, 2}});
    EXPECT_EQ(levels(), (std::vector<std::pair<int, int>>{{smoulder, 2}}));
    // Short effects without the keys end silently.
    e.mergeStatusEffects(Sent{});
    // Three smoulders have ended by now: the spare one of level 1, the kept one when level 2
    // replaced it, and level 2 itself.
    EXPECT_EQ(gGameClient->getSoundsPlayed(lost), 0);

    // PlayLostEffectSound: heard when it ends.
    e.mergeStatusEffects(Sent{{skulking, 1}});
    e.mergeStatusEffects(Sent{});
    EXPECT_EQ(gGameClient->getSoundsPlayed(lost), 1);
    // AlwaysPlayLostEffectSound: heard though a mark of its group stays.
    e.mergeStatusEffects(Sent{{hex, 1}, {hex, 2}});
    // Only the mark of level 1 ends here, which brings the count from 1 to 2.
    e.mergeStatusEffects(Sent{{hex, 2}});
    EXPECT_EQ(gGameClient->getSoundsPlayed(lost), 2);

    // Another entity's effects are never heard.
    EntityClient other;
    other.setEntityNumber(8);
    other.mergeStatusEffects(Sent{{skulking, 1}});
    // The same effect was heard when entity 7 lost it; here the number 8 is the only difference.
    other.mergeStatusEffects(Sent{});
    EXPECT_EQ(gGameClient->getSoundsPlayed(lost), 2);
}

TEST_F(GameClientTest, TheTimerBarEndsAtDeathUnlessItsKindOutlivesIt)
{
    for (int kind : {3, EntityClient::kTimerKindAfterDeath}) {
        SCOPED_TRACE(kind);
        EntityClient e;
        e.setMaxHealth(10);
        // Health 0 of 10 makes the entity dead before its timer starts.
        e.setHealth(0);
        e.setTimer(5.0f, kind);
        e.update(0.5f);
        // The kind that outlives death runs on to 0.5 seconds, and 5 more make 5.5, past its 5.
        // Kind 3 is already cleared by the first update, so both reach the same end state.
        if (kind == EntityClient::kTimerKindAfterDeath) {
            EXPECT_FLOAT_EQ(e.getTimerElapsed(), 0.5f);
            e.update(5.0f);
        }
        EXPECT_EQ(e.getTimerDuration(), 0.0f);
        EXPECT_EQ(e.getTimerKind(), 0);
    }
}

TEST_F(GameClientTest, AClientEntityAsksForItsModelWithoutWaitingAndDrawsOffTheServersStream)
{
    EntityClient e;
    e.setModel("Props/crate.mdl");
    // The handle is valid at once, while the model itself is only sure to be there after the wait.
    ASSERT_TRUE(e.getModelHandle().isValid());
    gResourceSystem->waitForAllLoads();
    ASSERT_NE(e.getModel(), nullptr);
    // Both streams get a known seed and their states are noted, so a single draw from either one
    // shows as a change.
    RandomSystem::seedStream(0, 42);
    RandomSystem::seedStream(EntityClient::kRandomStream, 42);
    const uint32_t server = gRandomSystem->getState(0);
    const uint32_t client = gRandomSystem->getState(EntityClient::kRandomStream);
    // Which of the idle's variants plays is the client's draw.
    EXPECT_EQ(e.findAnimationIndex("idle"), 0);
    // A draw from stream 0 would shift every later roll of the server, so the client's choice may
    // move only its own stream.
    EXPECT_EQ(gRandomSystem->getState(0), server);
    EXPECT_NE(gRandomSystem->getState(EntityClient::kRandomStream), client);
}

} // namespace
