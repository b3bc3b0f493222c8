// The state messages at their largest: 1,500 entity slots filled with plain
// entities (a tenth of them moving each step) around eight players whose
// view boxes cover them all, each client acknowledging every message, as on
// a good network. Timed: the server's sendSnapshots for the eight clients, as
// a fraction of the 50 ms step (goal: below a tenth), with the bytes each
// client is sent; and the client's decode and apply of one such message
// through the loopback queue, as a fraction of a 16.7 ms frame.
//
// And the real case: eight clients at 6000 bytes per second, each on the
// states it acknowledged a round trip of its own ago, among monsters of two
// warring factions as net_harness has them (their blows' effects too), the
// server running its frames of 5 ms as the harness does. Timed: the share of
// that real time that sendSnapshots takes (goal: at most 0.05 with about 590
// entities), with the entities in the game and what each client is sent
// against its rate.
#include <benchmark/benchmark.h>

#include <chrono>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Report.h"
#include "engine/data/PackedForms.h"
#include "game/actors/Entity.h"
#include "game/actors/Player.h"
#include "game/defs/GameDefinitions.h"
#include "game/server/Game.h"
#include "game/world/World.h"
#include "net/ClientSystem.h"
#include "net/ServerSystem.h"
#include "net/transport/NetworkSystem.h"
#include "tests/net/harness/Fighters.h"
#include "tests/net/harness/GameServices.h"
#include "tests/net/harness/HeadlessMirror.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kClients = 8;
constexpr int kFirstPort = 48100;
constexpr double kStepSeconds = 0.05;
constexpr double kFrameSeconds = 1.0 / 60.0;

NetAddress local(int port)
{
    NetAddress a;
    NetworkSystem::makeAddress(a, "127.0.0.1", port);
    NetworkSystem::markLocal(a);
    return a;
}

template <class Body>
PackedData message(NetMessageType type, Body body)
{
    PackedData m;
    m.packed = true;
    m.writeUInt(static_cast<uint32_t>(type), 8);
    body(m);
    return m;
}

// A client that joins, enters and sends its character, then answers by hand.
void joinSilently(const NetAddress& from, int rate)
{
    PackedData join = message(NetMessageType::JoinRequest, [&](PackedData& m) {
        m.writeInt(1, 32);
        m.writeString("Bench");
        m.writeInt(rate, 32);
        m.writeString(String());
    });
    gServerSystem->handleMessage(from, join);
    ClientData* r = gServerSystem->findClientByAddress(from);
    if (!r)
        return;
    PackedData enter = message(NetMessageType::EnterRequest, [&](PackedData& m) { m.writeUInt(r->clientId, 32); });
    gServerSystem->handleMessage(from, enter);
    HeadlessMirror writer;
    PackedData character = message(NetMessageType::CharacterData, [&](PackedData& m) {
        writer.writeCharacter(m, gWorld->getSizeEntryIndex(), gWorld->getSeed());
    });
    gServerSystem->handleMessage(from, character);
}

// A client's update: it has everything up to ack, and its player stands where it is.
PackedData clientUpdate(const ClientData* r, int ack)
{
    const Position at = r->player->getPosition();
    return message(NetMessageType::ClientUpdate, [&](PackedData& m) {
        m.writeInt(ack, 32);
        m.writeInt(r->connection.getReceived() + 1, 32);
        m.writeInt(-1, 32);
        m.startObject(nullptr, false);
        writePackedPosition(m, at, true);
        writePackedPosition(m, at, true);
        writePackedDirection(m, 0, true);
        m.writeInt(0, 32, true);
        m.writeInt(-1, 12, true);
        m.writeBool(false, true);
        m.finishObject(true);
        delete m.releaseObject();
        m.writeBool(false);
    });
}

class Scene {
public:
    Scene() : services_(GameServices::defaultContent(), true)
    {
        setReportSink([](int, const String&) {});
        GameServices::setVar("ServerMaxPlayers", std::to_string(kClients));
        gServerSystem->startGame(false, 0, 0, 0, 0, "World", String());
        // The host's own client decodes through the queue; seven more answer by hand.
        mirror_.setRecordingCommits(false);
        gClientSystem->setMirror(&mirror_);
        gClientSystem->setupSocket(false);
        gClientSystem->createPlayer(false);
        gClientSystem->startClient(false);
        for (int i = 0; i < 40 && gClientSystem->getState() != ClientSystem::kStateInGame; ++i)
            GameServices::runNetworkFrame(50);
        for (int i = 1; i < kClients; ++i)
            addSilent(kFirstPort + i);
        const Player* host = gServerSystem->getClients()[0]->player;
        const Position at = host ? host->getPosition() : Position(0, Vector2());
        const float halfX = gGameDefinitions->getEntitySendDistX() * 0.9f;
        const float halfY = gGameDefinitions->getEntitySendDistY() * 0.9f;
        for (int i = 0; gGame->countEntities() < Game::kMaxEntities; ++i) {
            auto* e = new Entity();
            e->setPosition(
                Position(at.level, Vector2(at.x + halfX * static_cast<float>((i * 37) % 200 - 100) / 100.0f,
                                           at.y + halfY * static_cast<float>((i * 53) % 200 - 100) / 100.0f)));
            if (gGame->addEntity(e) < 0) {
                delete e;
                break;
            }
            entities_.push_back(e);
        }
        for (int i = 0; i < 4; ++i)
            frame();
    }

    bool ready() const
    {
        return gClientSystem->getState() == ClientSystem::kStateInGame && gServerSystem->countClients() == kClients &&
               gGame->countEntities() == Game::kMaxEntities;
    }

    // One step: a tenth of the entities move, every client is sent its state
    // and acknowledges it. The times of the send and of the host's decode.
    void frame(double* sendSeconds = nullptr, double* decodeSeconds = nullptr)
    {
        for (size_t i = static_cast<size_t>(step_ % 10); i < entities_.size(); i += 10) {
            Position p = entities_[i]->getPosition();
            float dx = (step_ / 10) % 2 == 0 ? 3.0f : -3.0f;
            entities_[i]->setPosition(Position(p.level, Vector2(p.x + dx, p.y)));
        }
        ++step_;
        for (ClientData* r : gServerSystem->getClients())
            if (r)
                r->snapshotTimer = 0.0f;
        Clock::time_point a = Clock::now();
        gServerSystem->sendSnapshots(0.0f);
        Clock::time_point b = Clock::now();
        gClientSystem->clientStart();
        Clock::time_point c = Clock::now();
        gClientSystem->clientRun(0.0f);
        gServerSystem->receiveMessages();
        for (int i = 1; i < kClients; ++i)
            acknowledge(kFirstPort + i);
        if (sendSeconds)
            *sendSeconds = std::chrono::duration<double>(b - a).count();
        if (decodeSeconds)
            *decodeSeconds = std::chrono::duration<double>(c - b).count();
    }

    int64_t getSentBytes() const { return sentBytes_; }
    int getSentMessages() const { return sentMessages_; }

private:
    void addSilent(int port)
    {
        joinSilently(local(port), 100000);
        drain(port);
    }

    // What the server sent the port: counted and dropped.
    void drain(int port)
    {
        NetSocket s;
        NetworkSystem::makeAddress(s.address, "127.0.0.1", port);
        while (gNetworkSystem->hasLocalPacket(s)) {
            PackedData m;
            NetAddress from;
            gNetworkSystem->receiveLocal(s, m, from);
            sentBytes_ += m.getSize();
            ++sentMessages_;
        }
    }

    // The silent client's update: it has taken everything it was sent.
    void acknowledge(int port)
    {
        drain(port);
        NetAddress from = local(port);
        ClientData* r = gServerSystem->findClientByAddress(from);
        if (!r || !r->player)
            return;
        PackedData update = clientUpdate(r, r->connection.getOutgoing() - 1);
        gServerSystem->handleMessage(from, update);
    }

    GameServices services_;
    HeadlessMirror mirror_;
    std::vector<Entity*> entities_;
    int step_ = 0;
    int64_t sentBytes_ = 0;
    int sentMessages_ = 0;
};

// One scene of services at a time: each benchmark makes its own. The holders
// are made on first use, so they go at exit before the program's own globals.
std::unique_ptr<Scene>& sceneHolder()
{
    static std::unique_ptr<Scene> scene;
    return scene;
}

Scene& scene()
{
    void dropFightScene();
    dropFightScene();
    if (!sceneHolder())
        sceneHolder() = std::make_unique<Scene>();
    return *sceneHolder();
}

// ---------------------------------------------------------------- the fight

constexpr int kFightRate = 6000;
constexpr uint32_t kFightFrameMs = 5;

class FightScene {
public:
    explicit FightScene(int monsters) : services_(GameServices::defaultContent(), true), fighters_(7)
    {
        setReportSink([](int, const String&) {});
        GameServices::setVar("ServerMaxPlayers", std::to_string(kClients));
        gServerSystem->startGame(false, 0, 0, 0, 0, "World", String());
        // Round trips of 10 to 80 ms.
        for (int i = 0; i < kClients; ++i)
            clients_.push_back(Client{kFirstPort + i, static_cast<int>(2 + 2 * i), {}, -1});
        for (Client& c : clients_)
            join(c);
        const Position start(gGame->getStartLevel(), gGameDefinitions->getStartPosition().toVector2());
        const Vector2 spread(gGameDefinitions->getEntitySendDistX() * 0.8f,
                             gGameDefinitions->getEntitySendDistY() * 0.8f);
        fighters_.spawn(monsters, start, spread);
        // Two seconds for the fight to start and every client to hold its states.
        for (int i = 0; i < 400; ++i)
            frame();
    }

    bool ready() const { return gServerSystem->countClients() == kClients && fighters_.count() > 0; }

    // One server frame and what the clients do with what it sent; the
    // seconds sendSnapshots took in it.
    double frame()
    {
        const double before = gServerSystem->getSnapshotSeconds();
        gServerSystem->beginFrame(kFightFrameMs, false);
        gServerSystem->runFrame(static_cast<float>(kFightFrameMs) / 1000.0f);
        gServerSystem->endFrame();
        const double spent = gServerSystem->getSnapshotSeconds() - before;
        ++frames_;
        for (ClientData* r : gServerSystem->getClients())
            if (r && r->player)
                r->player->setEntityFlag(Entity::kFlagInvulnerable, true);
        if (frames_ % 200 == 0)
            fighters_.topUp();
        for (Client& c : clients_)
            answer(c);
        return spent;
    }

    int64_t getSentBytes() const { return sentBytes_; }
    int64_t getFrames() const { return frames_; }
    int countFighters() const { return fighters_.count(); }

private:
    struct Client {
        int port;
        int lagFrames;
        std::deque<std::pair<int64_t, int>> arrived; // frame, sequence
        int acknowledged;
    };

    static NetAddress remote(int port)
    {
        NetAddress a;
        NetworkSystem::makeAddress(a, "127.0.0.1", port);
        return a;
    }

    void join(Client& c) { joinSilently(remote(c.port), kFightRate); }

    // What arrived is taken; a round trip after a state arrived, the client acknowledges it.
    void answer(Client& c)
    {
        NetSocket s;
        s.address = remote(c.port);
        while (gNetworkSystem->hasLocalPacket(s)) {
            PackedData m;
            NetAddress from;
            gNetworkSystem->receiveLocal(s, m, from);
            sentBytes_ += m.getSize();
            m.packed = true;
            m.rewind();
            const auto type = static_cast<NetMessageType>(m.readUInt(8));
            if (type != NetMessageType::ServerState && type != NetMessageType::StartGame)
                continue;
            if (type == NetMessageType::ServerState)
                m.readInt(32);
            c.arrived.emplace_back(frames_, m.readInt(32));
        }
        int ack = c.acknowledged;
        while (!c.arrived.empty() && c.arrived.front().first + c.lagFrames <= frames_) {
            ack = std::max(ack, c.arrived.front().second);
            c.arrived.pop_front();
        }
        if (ack == c.acknowledged)
            return;
        c.acknowledged = ack;
        const NetAddress from = remote(c.port);
        ClientData* r = gServerSystem->findClientByAddress(from);
        if (!r || !r->player)
            return;
        PackedData update = clientUpdate(r, ack);
        gServerSystem->handleMessage(from, update);
    }

    GameServices services_;
    Fighters fighters_;
    std::vector<Client> clients_;
    int64_t frames_ = 0;
    int64_t sentBytes_ = 0;
};

struct FightHolder {
    std::unique_ptr<FightScene> scene;
    int monsters = 0;
};

FightHolder& fightHolder()
{
    static FightHolder holder;
    return holder;
}

void dropFightScene() { fightHolder().scene.reset(); }

FightScene& fightScene(int monsters)
{
    FightHolder& h = fightHolder();
    if (h.scene && h.monsters != monsters)
        h.scene.reset();
    sceneHolder().reset();
    if (!h.scene) {
        h.monsters = monsters;
        h.scene = std::make_unique<FightScene>(monsters);
    }
    return *h.scene;
}

void BM_SendSnapshots(benchmark::State& state)
{
    Scene& s = scene();
    if (!s.ready()) {
        state.SkipWithError("the scene did not come up");
        return;
    }
    double total = 0;
    int64_t bytes = s.getSentBytes();
    int messages = s.getSentMessages();
    for (auto _ : state) {
        double send = 0;
        s.frame(&send);
        state.SetIterationTime(send);
        total += send;
    }
    double perFrame = total / static_cast<double>(state.iterations());
    state.counters["stepFraction"] = perFrame / kStepSeconds;
    int sent = s.getSentMessages() - messages;
    state.counters["bytesPerClient"] = sent > 0 ? static_cast<double>(s.getSentBytes() - bytes) / sent : 0.0;
}
BENCHMARK(BM_SendSnapshots)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ClientDecode(benchmark::State& state)
{
    Scene& s = scene();
    if (!s.ready()) {
        state.SkipWithError("the scene did not come up");
        return;
    }
    double total = 0;
    for (auto _ : state) {
        double decode = 0;
        s.frame(nullptr, &decode);
        state.SetIterationTime(decode);
        total += decode;
    }
    state.counters["frameFraction"] = total / static_cast<double>(state.iterations()) / kFrameSeconds;
}
BENCHMARK(BM_ClientDecode)->UseManualTime()->Unit(benchmark::kMillisecond);

// An iteration is a second of the server's frames among the fighters.
void BM_SendSnapshotsAmongFighters(benchmark::State& state)
{
    FightScene& s = fightScene(static_cast<int>(state.range(0)));
    if (!s.ready()) {
        state.SkipWithError("the scene did not come up");
        return;
    }
    const int64_t bytes = s.getSentBytes();
    const int64_t frames = s.getFrames();
    double spent = 0;
    for (auto _ : state) {
        double second = 0;
        for (uint32_t ms = 0; ms < 1000; ms += kFightFrameMs)
            second += s.frame();
        state.SetIterationTime(second);
        spent += second;
    }
    const double seconds = static_cast<double>(s.getFrames() - frames) * kFightFrameMs / 1000.0;
    state.counters["realTimeShare"] = seconds > 0 ? spent / seconds : 0.0;
    state.counters["entities"] = gGame->countEntities();
    state.counters["fighters"] = s.countFighters();
    state.counters["rateShare"] =
        seconds > 0 ? static_cast<double>(s.getSentBytes() - bytes) / (seconds * kClients * kFightRate) : 0.0;
}
BENCHMARK(BM_SendSnapshotsAmongFighters)
    ->ArgName("monsters")
    ->Arg(210)
    ->Arg(450)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
