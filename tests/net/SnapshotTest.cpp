// The state messages of a game: players' clients get their relevant entities
// as deltas against acknowledged states, deletions that repeat until
// acknowledged, their player, sounds and the shared handle table, paced by
// their data rate; the clients decode each whole before applying it, and send
// their player's input back.
#include <cmath>

#include "engine/data/PackedDataObject.h"
#include "engine/data/PackedForms.h"
#include "engine/resources/ResourceSystem.h"
#include "game/actors/Actor.h"
#include "game/actors/Door.h"
#include "game/actors/Entity.h"
#include "game/actors/Gate.h"
#include "game/actors/ItemGround.h"
#include "game/actors/Player.h"
#include "game/actors/Projectile.h"
#include "game/actors/Trap.h"
#include "game/defs/GameDefinitions.h"
#include "tests/net/JoinFixture.h"
#include "tests/net/harness/SyntheticWorld.h"
#include "tests/support/ReportCapture.h"

namespace {

// A plain entity that makes others travel with it.
class Beam : public Entity {
public:
    Array<Entity*> dependents;
    void addDependents(Array<Entity*>& list) override
    {
        for (Entity* e : dependents)
            gServerSystem->addRelevantEntity(e, list);
    }
};

// One that names what goes with it when it is sent to a player.
class Flare : public Entity {
public:
    Entity* with = nullptr;
    void onSentTo(Entity* player) override { gServerLink->addRelevantEntity(player, with); }
};

class SnapshotTest : public JoinTest {
protected:
    // A single-player game with the host's client in it and its first states committed.
    void startInGame()
    {
        startLocalGame();
        ASSERT_TRUE(framesUntil(ClientSystem::kStateInGame, 40));
        frames(6);
        ASSERT_GT(mirror.getApplied(), 0);
        record = gServerSystem->getClients()[0];
        player = record->player;
        ASSERT_NE(player, nullptr);
    }

    // A plain entity added to the game at the offset from the player.
    Entity* addEntity(float dx, float dy, Entity* entity = nullptr)
    {
        if (!entity)
            entity = new Entity();
        const Position& at = player->getPosition();
        entity->setPosition(Position(at.level, Vector2(at.x + dx, at.y + dy)));
        EXPECT_GE(gGame->addEntity(entity), 0);
        return entity;
    }

    static std::vector<int> numbers(const Array<Entity*>& list)
    {
        std::vector<int> out;
        for (const Entity* e : list)
            out.push_back(e->getEntityNumber());
        return out;
    }

    // The server's state of the message the client committed last.
    uint64_t serverDigestOfLastCommit() const
    {
        const NetState* sent = record->connection.findSentState(gClientSystem->getConnection().getReceived());
        return sent ? digestState(*sent) : 0;
    }

    // A second client, never answering, with its player in the game.
    ClientData* addSilentPlayer(int port, const char* name)
    {
        NetAddress from = local(port);
        toServer(from, joinRequest(1, name, 6000, ""));
        ClientData* other = gServerSystem->findClientByAddress(from);
        EXPECT_NE(other, nullptr);
        if (!other)
            return nullptr;
        toServer(from, withId(NetMessageType::EnterRequest, other->clientId));
        HeadlessMirror writer;
        writer.setCharacter(name, "ClassWarden");
        toServer(from, message(NetMessageType::CharacterData, [&](PackedData& m) {
                     writer.writeCharacter(m, gWorld->getSizeEntryIndex(), gWorld->getSeed());
                 }));
        EXPECT_NE(other->player, nullptr);
        return other;
    }

    // The messages the server sent the client this frame, taken before the client reads them.
    std::vector<Taken> serverFrameOnly(uint32_t ms = 50)
    {
        gServerSystem->beginFrame(ms, false);
        gServerSystem->runFrame(static_cast<float>(ms) / 1000.0f);
        return takeLocal(NetworkSystem::getPort(gClientSystem->getSocket().address));
    }

    static int countHnd(const ClientData* r)
    {
        int n = 0;
        for (const SavedCommand& c : r->connection.getQueue())
            n += c.text.substr(0, 4) == "hnd " ? 1 : 0;
        return n;
    }

    // Plain entities in every slot left, all inside the player's view box.
    std::vector<Entity*> fillTheView()
    {
        std::vector<Entity*> added;
        const float halfX = gGameDefinitions->getEntitySendDistX() * 0.9f;
        const float halfY = gGameDefinitions->getEntitySendDistY() * 0.9f;
        for (int i = 0; gGame->countEntities() < Game::kMaxEntities; ++i)
            added.push_back(addEntity(halfX * static_cast<float>((i * 37) % 200 - 100) / 100.0f,
                                      halfY * static_cast<float>((i * 53) % 200 - 100) / 100.0f));
        return added;
    }

    // The server's messages of one frame handed to the client; the sizes of its state messages.
    std::vector<int> stateFrame()
    {
        std::vector<int> sizes;
        for (Taken& t : serverFrameOnly()) {
            if (t.type == NetMessageType::ServerState)
                sizes.push_back(t.body.getSize());
            toClient(gClientSystem->getServerAddress(), std::move(t.body));
        }
        gClientSystem->clientRun(0.05f);
        return sizes;
    }

    float distanceToPlayer(const Entity* e) const { return e->getPosition().getDistanceTo(player->getPosition()); }

    ClientData* record = nullptr;
    Player* player = nullptr;
};

TEST_F(SnapshotTest, AClientInGameCommitsTheStatesTheServerSent)
{
    startInGame();
    EXPECT_EQ(record->state, ClientData::kStateInGame);
    EXPECT_EQ(mirror.getPlayerEntityNumber(), player->getEntityNumber());
    EXPECT_TRUE(mirror.hasEntity(player->getEntityNumber()));
    // The start's warp reached the client, which confirmed it.
    EXPECT_GE(mirror.getWarps(), 1);
    EXPECT_FALSE(player->isWarpPending());
    frames(10);
    ASSERT_GT(mirror.getCommits().count(), 10);
    for (const HeadlessMirror::Commit& c : mirror.getCommits()) {
        const NetState* sent = record->connection.findSentState(c.sequence);
        if (sent) {
            EXPECT_EQ(c.digest, digestState(*sent)) << "message " << c.sequence;
        }
    }
    EXPECT_EQ(mirror.getCommits().back().digest, serverDigestOfLastCommit());
    // The client's updates flow back, one per frame to a local server.
    EXPECT_GT(record->connection.getReceived(), 10);
    EXPECT_EQ(record->refusedInputs, 0);
}

// The pause after a message follows its length at the client's rate, within the bounds.
TEST_F(SnapshotTest, PacingFollowsTheRateWithinItsBounds)
{
    struct Case {
        const char* what;
        int rate;
        const char* maximum;
        int bytes;
        bool local;
        float timer;
    };
    const Case cases[] = {
        {"500 is served at 1000", 500, "10000", 972, false, 1.0f},
        {"972 bytes at 1000", 1000, "10000", 972, false, 1.0f},
        {"50000 held to the maximum", 50000, "10000", 972, false, 0.1f},
        {"150000 served at 100000", 150000, "200000", 9972, false, 0.1f},
        {"100 bytes at 10000 raised to 0.05", 10000, "10000", 100, false, 0.05f},
        {"a local client always 0.05", 1000, "10000", 9972, true, 0.05f},
    };
    gServerSystem->setupSocket(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gServerSystem->stop();
        gServerSystem->setupSocket(false);
        setVar("n_serverMaxDataRate", c.maximum);
        NetAddress from = c.local ? local(42000) : loopback(42000);
        toServer(from, joinRequest(1, "Pace", c.rate, ""));
        ClientData* r = gServerSystem->findClientByAddress(from);
        ASSERT_NE(r, nullptr);
        gServerSystem->scheduleNextSnapshot(r, c.bytes);
        EXPECT_NEAR(r->snapshotTimer, c.timer, 1e-5f);
    }
}

TEST_F(SnapshotTest, ALocalClientGetsOneStateEveryFourthFrameOf16Ms)
{
    startInGame();
    int before = gClientSystem->getReceivedCount(NetMessageType::ServerState);
    frames(40, 16);
    EXPECT_EQ(gClientSystem->getReceivedCount(NetMessageType::ServerState) - before, 10);
}

TEST_F(SnapshotTest, RelevanceIsAStrictBoxThenTheEntitysAndThePlayersOwnRules)
{
    startInGame();
    const float halfX = gGameDefinitions->getEntitySendDistX();
    const float halfY = gGameDefinitions->getEntitySendDistY();
    Entity* inside = addEntity(halfX - 1.0f, 0.0f);
    Entity* edgeX = addEntity(halfX, 0.0f);
    Entity* edgeY = addEntity(0.0f, -halfY);
    Entity* always = addEntity(halfX + 100.0f, 0.0f);
    always->setAlwaysRelevant(true);
    Entity* carried = addEntity(halfX + 200.0f, 0.0f);
    carried->attachTo(inside, String());
    Entity* carriedByFar = addEntity(halfX + 300.0f, 0.0f);
    carriedByFar->attachTo(edgeX, String());
    // A beam in the box takes its two far ends along, each once, right after it.
    auto* beam = static_cast<Beam*>(addEntity(10.0f, 0.0f, new Beam));
    Entity* source = addEntity(-halfX - 50.0f, 0.0f);
    beam->dependents = {source, inside, source};
    auto* flare = static_cast<Flare*>(addEntity(-10.0f, 0.0f, new Flare));
    Entity* flareSource = addEntity(0.0f, halfY + 50.0f);
    flare->with = flareSource;

    Array<Entity*> list;
    gServerSystem->collectRelevantEntities(player, list);
    std::vector<int> got = numbers(list);
    auto has = [&](const Entity* e) { return std::count(got.begin(), got.end(), e->getEntityNumber()); };
    EXPECT_EQ(has(inside), 1);
    EXPECT_EQ(has(edgeX), 0);
    EXPECT_EQ(has(edgeY), 0);
    EXPECT_EQ(has(always), 1);
    EXPECT_EQ(has(carried), 1);
    EXPECT_EQ(has(carriedByFar), 0);
    EXPECT_EQ(has(beam), 1);
    EXPECT_EQ(has(source), 1);
    EXPECT_EQ(has(flareSource), 1);
    EXPECT_EQ(has(player), 1);
    // Slot order, the dependents after their source.
    auto at = [&](const Entity* e) { return std::find(got.begin(), got.end(), e->getEntityNumber()) - got.begin(); };
    EXPECT_EQ(at(source), at(beam) + 1);
    EXPECT_LT(at(inside), at(always));
    EXPECT_EQ(list.count(), static_cast<int>(got.size()));
    EXPECT_FALSE(gServerSystem->isInPlayerView(player, edgeX));
}

// Every kind's record reads on the client as its writer wrote it.
TEST_F(SnapshotTest, TheRecordsOfEveryKindDecode)
{
    startInGame();
    struct Case {
        const char* what;
        Entity* entity;
        int type;
    };
    const Case cases[] = {
        {"plain", new Entity, kNetworkObjectTypeEntity},
        {"actor", new Actor, kNetworkObjectTypeActor},
        {"gate", new Gate, kNetworkObjectTypeGate},
        {"door", new Door, kNetworkObjectTypeDoor},
        {"ground item", new ItemGround, kNetworkObjectTypeItemGround},
        {"projectile", new Projectile, kNetworkObjectTypeProjectile},
        {"trap", new TrapGround, kNetworkObjectTypeTrapGround},
    };
    float dx = 20.0f;
    std::vector<int> numbers;
    for (const Case& c : cases) {
        EXPECT_EQ(c.entity->getNetworkObjectType(), c.type) << c.what;
        addEntity(dx, 10.0f, c.entity);
        numbers.push_back(c.entity->getEntityNumber());
        dx += 20.0f;
    }
    int drops = gClientSystem->getConnection().getDropLog().getTotal();
    int applied = mirror.getApplied();
    frames(2);
    // The first state with them all was taken whole (a kind without a home may leave the game later).
    EXPECT_EQ(gClientSystem->getConnection().getDropLog().getTotal(), drops);
    EXPECT_GT(mirror.getApplied(), applied);
    for (size_t i = 0; i < numbers.size(); ++i) {
        if (gGame->getEntity(numbers[i])) {
            EXPECT_TRUE(mirror.hasEntity(numbers[i])) << cases[i].what;
        }
    }
    EXPECT_EQ(mirror.getCommits().back().digest, serverDigestOfLastCommit());
}

TEST_F(SnapshotTest, AnEntityThatLeavesIsDeletedOnceAndComesBackInFull)
{
    startInGame();
    Entity* e = addEntity(100.0f, 0.0f);
    const int n = e->getEntityNumber();
    frames(6);
    ASSERT_TRUE(mirror.hasEntity(n));
    // Unchanged, it writes nothing, not even its number.
    frames(4);
    for (int i = 0; i < 3; ++i) {
        frames(4);
        EXPECT_EQ(std::count(mirror.getLastRecords().begin(), mirror.getLastRecords().end(), n), 0);
    }
    EXPECT_TRUE(mirror.hasEntity(n));

    const Position at = e->getPosition();
    e->setPosition(Position(at.level, Vector2(at.x + 5000.0f, at.y)));
    frames(6);
    EXPECT_FALSE(mirror.hasEntity(n));
    EXPECT_FALSE(record->isDeletionQueued(n)) << "acknowledged";
    e->setPosition(at);
    frames(6);
    ASSERT_TRUE(mirror.hasEntity(n));
    EXPECT_EQ(mirror.getCommits().back().digest, serverDigestOfLastCommit());
}

// The acknowledgements held back: the entity leaves and comes back, and a
// reused slot takes another kind, all within one round trip.
TEST_F(SnapshotTest, LeavingAndComingBackWithinOneRoundTripEndsAsTheServerHasIt)
{
    startInGame();
    Entity* e = addEntity(100.0f, 0.0f);
    Entity* reused = addEntity(-100.0f, 0.0f);
    const int n = e->getEntityNumber();
    const int r = reused->getEntityNumber();
    frames(6);
    ASSERT_TRUE(mirror.hasEntity(n));
    std::vector<Taken> held;
    const Position at = e->getPosition();
    auto keep = [&](std::vector<Taken> taken) {
        for (Taken& t : taken)
            held.push_back(std::move(t));
    };
    e->setPosition(Position(at.level, Vector2(at.x + 5000.0f, at.y)));
    keep(serverFrameOnly());
    keep(serverFrameOnly());
    e->setPosition(at);
    gGame->deleteEntity(reused, true);
    ASSERT_TRUE(gGame->getEntity(r) == nullptr);
    keep(serverFrameOnly());
    EXPECT_TRUE(record->isDeletionQueued(n));
    EXPECT_TRUE(record->isDeletionQueued(r));
    const NetAddress server = gClientSystem->getServerAddress();
    for (Taken& t : held)
        toClient(server, std::move(t.body));
    frames(6);
    EXPECT_TRUE(mirror.hasEntity(n));
    EXPECT_FALSE(mirror.hasEntity(r));
    EXPECT_EQ(mirror.getCommits().back().digest, serverDigestOfLastCommit());
    EXPECT_EQ(record->getDeletionCount(), 0);
}

TEST_F(SnapshotTest, AGameDeletionReachesOnlyTheClientsThatHadTheEntity)
{
    startInGame();
    ClientData* other = addSilentPlayer(43000, "Bram");
    ASSERT_NE(other, nullptr);
    const Position at = player->getPosition();
    other->player->setPosition(Position(at.level, Vector2(at.x + 10000.0f, at.y)));
    Entity* e = addEntity(50.0f, 0.0f);
    frames(6);
    const int n = e->getEntityNumber();
    ASSERT_TRUE(mirror.hasEntity(n));
    gGame->deleteEntity(e, true);
    ASSERT_EQ(gGame->getEntity(n), nullptr);
    EXPECT_TRUE(record->isDeletionQueued(n));
    EXPECT_FALSE(other->isDeletionQueued(n));
    frames(6);
    EXPECT_FALSE(mirror.hasEntity(n));
}

TEST_F(SnapshotTest, TheDeletionQueueHoldsEachNumberOnceWithItsNewestStamp)
{
    ClientData r;
    r.queueDeletion(7);
    r.queueDeletion(7);
    r.queueDeletion(1499);
    r.queueDeletion(1500);
    r.queueDeletion(-1);
    EXPECT_EQ(r.getDeletionCount(), 2);
    Array<SavedEntityToDelete> queued;
    r.getDeletions(queued);
    ASSERT_EQ(queued.count(), 2);
    EXPECT_EQ(queued[0].entity, 7);
    r.onAcknowledged(0);
    EXPECT_EQ(r.getDeletionCount(), 0);
}

TEST_F(SnapshotTest, TheInputRecordMovesThePlayerOnlyWithValuesTheGameCanHold)
{
    startInGame();
    const Position start = player->getPosition();
    struct Case {
        const char* what;
        Position position;
        int target;
    };
    const Case cases[] = {
        {"a level the world has not", Position(100000, Vector2(start.x, start.y)), -1},
        {"x not finite", Position(start.level, Vector2(std::nanf(""), start.y)), -1},
        {"y not finite", Position(start.level, Vector2(start.x, INFINITY)), -1},
        {"target past the table", start, 1500},
        {"target below -1", start, -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlayerInput input;
        input.position = c.position;
        input.movePosition = c.position;
        input.actionTarget = c.target;
        mirror.forceInput(input);
        int refused = record->refusedInputs;
        frames(2);
        EXPECT_GT(record->refusedInputs, refused);
        EXPECT_EQ(player->getPosition().level, start.level);
        EXPECT_EQ(player->getPosition().x, start.x);
    }
    // A small step is taken, facing and all.
    PlayerInput step;
    step.position = Position(start.level, Vector2(start.x + 2.0f, start.y));
    step.movePosition = Position(start.level, Vector2(start.x + 20.0f, start.y));
    step.facing = 3;
    mirror.forceInput(step);
    frames(1);
    int refused = record->refusedInputs;
    frames(2);
    EXPECT_EQ(record->refusedInputs, refused);
    EXPECT_FLOAT_EQ(player->getPosition().x, start.x + 2.0f);
    EXPECT_EQ(player->getDirection(), 3);
}

TEST_F(SnapshotTest, PausedTheClientGameStandsStillButItsUpdatesGoEveryFrame)
{
    startInGame();
    setVar("paused", "1");
    int updates = mirror.getUpdates();
    int received = record->connection.getReceived();
    uint32_t steps = gServerSystem->getStepCount();
    frames(8);
    EXPECT_EQ(mirror.getUpdates(), updates);
    EXPECT_EQ(record->connection.getReceived(), received + 8);
    EXPECT_EQ(gServerSystem->getStepCount(), steps);
    setVar("paused", "0");
    frames(2);
    EXPECT_GT(mirror.getUpdates(), updates);
}

TEST_F(SnapshotTest, AStateThatDoesNotReadWholeIsDroppedWhole)
{
    startInGame();
    record->queueCommand("hnd 7 Sounds/drop.wav");
    std::vector<Taken> taken;
    for (int i = 0; i < 4 && taken.empty(); ++i)
        taken = serverFrameOnly();
    ASSERT_FALSE(taken.empty());
    ASSERT_EQ(taken.back().type, NetMessageType::ServerState);
    PackedData whole = taken.back().body;
    int received = gClientSystem->getConnection().getReceived();
    int applied = mirror.getApplied();
    for (int cut : {1, 8}) {
        PackedData shortened;
        shortened.writeBytes(whole.getData(), whole.getSize() - cut);
        toClient(gClientSystem->getServerAddress(), shortened);
        EXPECT_EQ(gClientSystem->getHandleName(7), "");
        EXPECT_EQ(mirror.getApplied(), applied);
        EXPECT_EQ(gClientSystem->getConnection().getReceived(), received);
    }
    toClient(gClientSystem->getServerAddress(), whole);
    EXPECT_EQ(gClientSystem->getHandleName(7), "Sounds/drop.wav");
    EXPECT_EQ(mirror.getApplied(), applied + 1);
}

// A view fuller than one message can carry fills in over the following ones:
// each within the largest message, the player's own entity first, then the
// nearest; what a message leaves out comes in the next.
TEST_F(SnapshotTest, ACrowdedViewFillsInOverMessagesWithinTheLimitNearestFirst)
{
    startInGame();
    // The crowd's records take about 24 KB in all.
    constexpr int kLimit = 6000;
    gServerSystem->setMessageLimit(kLimit);
    const std::vector<Entity*> crowd = fillTheView();
    std::vector<int> sizes;
    int first = -1;
    for (int i = 0; i < 40; ++i) {
        const int committed = mirror.getApplied();
        for (int size : stateFrame())
            sizes.push_back(size);
        if (first < 0 && mirror.getApplied() > committed) {
            // The first message on the crowd: some of it, the nearest.
            first = i;
            float farthestHeld = 0.0f, nearestMissing = 1e30f;
            int held = 0;
            for (const Entity* e : crowd) {
                if (mirror.hasEntity(e->getEntityNumber())) {
                    ++held;
                    farthestHeld = std::max(farthestHeld, distanceToPlayer(e));
                } else {
                    nearestMissing = std::min(nearestMissing, distanceToPlayer(e));
                }
            }
            EXPECT_GT(held, 0);
            EXPECT_LT(held, static_cast<int>(crowd.size()));
            EXPECT_LE(farthestHeld, nearestMissing);
            EXPECT_TRUE(mirror.hasEntity(player->getEntityNumber()));
        }
    }
    ASSERT_GE(first, 0);
    ASSERT_GT(sizes.size(), 2u);
    for (int size : sizes)
        EXPECT_LE(size, kLimit);
    int missing = 0;
    for (const Entity* e : crowd)
        missing += mirror.hasEntity(e->getEntityNumber()) ? 0 : 1;
    EXPECT_EQ(missing, 0);
    EXPECT_GT(record->deferredRecords, 0);
    EXPECT_EQ(mirror.getCommits().back().digest, serverDigestOfLastCommit());
}

// A message the packet layer would not carry is not built again as large:
// the next is at most half its size, and goes.
TEST_F(SnapshotTest, AMessageThatCouldNotGoIsFollowedByOneOfHalfItsSize)
{
    // A remote client at the highest rate, among monsters.
    setVar("n_serverMaxDataRate", "100000");
    setVar("n_clientRecvDataRate", "100000");
    startNetworkServer();
    ASSERT_TRUE(gServerSystem->startGame(false, 0, 0, 0, 0, "World", String()));
    ASSERT_TRUE(gClientSystem->createPlayer(false));
    joinByAddress();
    ASSERT_TRUE(framesUntil(ClientSystem::kStateJoined, 100, 20));
    gClientSystem->startClient(true);
    ASSERT_TRUE(framesUntil(ClientSystem::kStateInGame, 100, 20));
    frames(10, 20);
    record = gServerSystem->getClients()[0];
    player = record->player;
    ASSERT_NE(player, nullptr);
    // As if the layer carried three times what it does.
    gServerSystem->setMessageLimit(3 * kMaxMessageBytes);
    const MonsterType* wolf = gGameDefinitions->findMonsterType("GreyWolf");
    ASSERT_NE(wolf, nullptr);
    const float halfX = gGameDefinitions->getEntitySendDistX() * 0.9f;
    const float halfY = gGameDefinitions->getEntitySendDistY() * 0.9f;
    std::vector<Entity*> crowd;
    for (int i = 0; gGame->countEntities() < Game::kMaxEntities; ++i) {
        auto* actor = new Actor();
        actor->setupMonster(wolf, 3, false);
        // Fractions everywhere: a long record each.
        actor->setLight(Color(0.3f, 0.6f, 0.9f), 0.37f);
        actor->setExtra(Vector2(0.1f * static_cast<float>(i), 0.7f));
        actor->setScale(1.13f);
        actor->setAlpha(0.77f);
        crowd.push_back(addEntity(halfX * static_cast<float>((i * 37) % 200 - 100) / 100.0f + 0.25f,
                                  halfY * static_cast<float>((i * 53) % 200 - 100) / 100.0f + 0.5f, actor));
    }
    ReportCapture report;
    const int before = record->connection.getOutgoing();
    int refusedBytes = 0;
    for (int i = 0; i < 100 && gClientSystem->getConnection().getReceived() < before + 3; ++i) {
        frame(20);
        if (refusedBytes == 0)
            refusedBytes = record->failedBytes;
    }
    ASSERT_GT(refusedBytes, kMaxMessageBytes);
    EXPECT_EQ(report.errors().size(), 1u);
    // The client took the message after it.
    EXPECT_GE(gClientSystem->getConnection().getReceived(), before + 1);
    EXPECT_EQ(record->failedBytes, 0);
    for (int i = 0; i < 100; ++i)
        frame(20);
    int missing = 0;
    for (const Entity* e : crowd)
        missing += mirror.hasEntity(e->getEntityNumber()) ? 0 : 1;
    EXPECT_EQ(missing, 0);
}

// A client whose state does not fit a message even without entities cannot be
// served: it is dropped with one line that names it and says why.
TEST_F(SnapshotTest, AClientThatCannotBeServedIsDroppedWithOneLine)
{
    startInGame();
    gServerSystem->setMessageLimit(16);
    const NetAddress address = record->address;
    ReportCapture report;
    frames(4);
    EXPECT_EQ(gServerSystem->countClients(), 0);
    const std::vector<String> warnings = report.at(kPrintWarning);
    int lines = 0;
    for (const String& line : warnings)
        lines += line.find("Client \"\" at " + NetworkSystem::getAddressText(address) + " dropped") != String::npos;
    EXPECT_EQ(lines, 1);
}

// An entity's object as it stands is one object in the states of every client
// that holds it, however many clients there are.
TEST_F(SnapshotTest, ClientsHoldingAnEntityShareOneObjectOfIt)
{
    startInGame();
    ClientData* other = addSilentPlayer(43003, "Bram");
    ASSERT_NE(other, nullptr);
    Entity* e = addEntity(50.0f, 0.0f);
    frames(6);
    const int type = e->getNetworkObjectType(), id = e->getEntityNumber();
    const NetState* mine = record->connection.findSentState(record->connection.getOutgoing() - 1);
    const NetState* theirs = other->connection.findSentState(other->connection.getOutgoing() - 1);
    ASSERT_NE(mine, nullptr);
    ASSERT_NE(theirs, nullptr);
    ASSERT_NE(mine->find(type, id), nullptr);
    EXPECT_EQ(mine->find(type, id), theirs->find(type, id));
}

TEST_F(SnapshotTest, SoundsReachTheClientsThatCanHearThem)
{
    startInGame();
    ClientData* other = addSilentPlayer(43001, "Bram");
    ASSERT_NE(other, nullptr);
    // Sound requests take handles; without the loader nothing is read (the
    // models of the players, made before, come from archives not mounted here).
    ResourceSystem::create();
    // The late joiner's StartGame carried the names announced before it came.
    EXPECT_EQ(countHnd(other), 0);
    const Position at = player->getPosition();
    Player* far = other->player;
    far->setPosition(Position(at.level, Vector2(at.x + 300.0f, at.y)));
    record->sounds.clear();
    other->sounds.clear();
    auto queued = [](const ClientData* r) { return r->sounds.count(); };

    // The owner's player hears it whatever the range; another only nearer than the range.
    gGame->playSound("Sounds/step.wav", player->getEntityNumber(), at, 0.0f, 0, false);
    EXPECT_EQ(queued(record), 1);
    EXPECT_EQ(queued(other), 0);
    gGame->playSound("Sounds/step.wav", -1, at, 300.0f, 0, false);
    EXPECT_EQ(queued(record), 2);
    EXPECT_EQ(queued(other), 0) << "the range is strict";
    gGame->playSound("Sounds/step.wav", -1, at, 300.5f, 0, false);
    EXPECT_EQ(queued(record), 3);
    EXPECT_EQ(queued(other), 1);
    // Own-player-only reaches no other, however near.
    gGame->playSound("Sounds/bell.wav", far->getEntityNumber(), at, 5000.0f, 0, true);
    EXPECT_EQ(queued(other), 2);
    EXPECT_EQ(queued(record), 3);
    gGame->playSound("", player->getEntityNumber(), at, 0.0f, 0, false);
    EXPECT_EQ(queued(record), 3);
    // Each name is announced once, to every player.
    EXPECT_EQ(countHnd(record), 2);
    EXPECT_EQ(countHnd(other), 2);

    // At a low rate they pile up: the oldest go past 256.
    for (int i = 0; i < 300; ++i)
        gGame->playSound("Sounds/step.wav", far->getEntityNumber(), at, 0.0f, 0, true);
    EXPECT_EQ(queued(other), ClientData::kMaxSounds);

    // The client plays what its table holds, with its own handle, once.
    struct Played {
        int count = 0;
        int owner = -2;
    };
    static Played played;
    played = Played();
    ClientSystem::FrameServices hooks;
    hooks.playSound = [](const ResourceHandle& sound, int owner, const Position&, float) {
        EXPECT_TRUE(sound.isValid());
        ++played.count;
        played.owner = owner;
    };
    gClientSystem->setFrameServices(hooks);
    frames(4);
    EXPECT_EQ(played.count, 3);
    EXPECT_EQ(played.owner, -1);
    EXPECT_NE(gClientSystem->getHandleName(gServerSystem->getHandleNames().count() - 1), "");
    played = Played();
    Array<ReceivedSound> unknown;
    unknown.push_back(ReceivedSound{4000, 1, at, 0.0f});
    unknown.push_back(ReceivedSound{-1, 1, at, 0.0f});
    gClientSystem->playSounds(unknown);
    EXPECT_EQ(played.count, 0);
    gClientSystem->setFrameServices(ClientSystem::FrameServices());

    ResourceSystem::destroy();
    // A client that joins now gets every name in its StartGame.
    ClientData* late = addSilentPlayer(43002, "Cato");
    ASSERT_NE(late, nullptr);
    EXPECT_EQ(countHnd(late), 2);
}

TEST_F(SnapshotTest, SharedHandles)
{
    // hnd 5 on an empty table makes six entries, 0 to 4 empty.
    ASSERT_TRUE(gCommandSystem->execute("hnd 5 Sounds/bell.wav", true, CommandSource::Server));
    EXPECT_EQ(gClientSystem->getHandleCount(), 6);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(gClientSystem->getHandleName(i), "");
        EXPECT_FALSE(gClientSystem->getHandle(i).isValid());
    }
    EXPECT_EQ(gClientSystem->getHandleName(5), "Sounds/bell.wav");
    EXPECT_EQ(gClientSystem->getHandle(-1).getIndex(), -1);
    EXPECT_EQ(gClientSystem->getHandle(6).getIndex(), -1);
    EXPECT_EQ(gClientSystem->getHandleName(6), "");

    struct Case {
        int index;
        const char* name;
        bool taken;
    };
    const Case cases[] = {
        {0, "Models/orc.mdl", true},
        {4095, "a.ogg", true},
        {4096, "a.ogg", false},
        {-1, "a.ogg", false},
        {1, "../up.wav", false},
        {1, "/abs.wav", false},
        {1, "\\abs.wav", false},
        {1, "c:drive.wav", false},
        {1, "Sounds/x.txt", false},
        {1, "Sounds/x.WAV", true},
        {1, "", false},
        // The combat sounds are banks.
        {2, "Sounds/Combat/hit.snd", true},
        {2, "Sounds/Levels/town.lsb", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int refused = gClientSystem->getRefusedHandles();
        gClientSystem->setHandle(c.index, c.name);
        EXPECT_EQ(gClientSystem->getRefusedHandles(), refused + (c.taken ? 0 : 1));
        if (c.taken) {
            EXPECT_EQ(gClientSystem->getHandleName(c.index), c.name);
        }
    }
    // The server's commands reach only what the server may send: hnd is on that list.
    const CommandInfo* info = gCommandSystem->findCommand("hnd");
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(info->flags & kCommandFromServer);
    EXPECT_TRUE(info->internal);
}

} // namespace
