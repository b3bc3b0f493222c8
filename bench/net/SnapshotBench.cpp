// The state messages at their largest: 1,500 entity slots filled with plain
// entities (a tenth of them moving each step) around eight players whose
// view boxes cover them all, each client acknowledging every message, as on
// a good network. Timed: the server's sendSnapshots for the eight clients, as
// a fraction of the 50 ms step (goal: below a tenth), with the bytes each
// client is sent; and the client's decode and apply of one such message
// through the loopback queue, as a fraction of a 16.7 ms frame.
#include <benchmark/benchmark.h>

#include <chrono>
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
        NetAddress from = local(port);
        PackedData join = message(NetMessageType::JoinRequest, [](PackedData& m) {
            m.writeInt(1, 32);
            m.writeString("Bench");
            m.writeInt(100000, 32);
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
        const Position at = r->player->getPosition();
        PackedData update = message(NetMessageType::ClientUpdate, [&](PackedData& m) {
            m.writeInt(r->connection.getOutgoing() - 1, 32);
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
        gServerSystem->handleMessage(from, update);
    }

    GameServices services_;
    HeadlessMirror mirror_;
    std::vector<Entity*> entities_;
    int step_ = 0;
    int64_t sentBytes_ = 0;
    int sentMessages_ = 0;
};

Scene& scene()
{
    static Scene s;
    return s;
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

} // namespace
