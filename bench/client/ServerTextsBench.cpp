// The server's damage texts on the client.
//
// Damage: 1,000 "dmg" lines of one message run through the command system as
// the client connection runs the server's lines, against 1,000 direct
// addDamageEvent calls on the same entity. over_direct is the lines' time over
// the direct calls' (goal: at most 10).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "bench/game/SampleServices.h"
#include "client/GameClient.h"
#include "engine/commands/CommandSystem.h"
#include "engine/core/Report.h"
#include "engine/data/PackedData.h"
#include "engine/data/PackedDataObject.h"
#include "game/actors/Entity.h"
#include "net/ClientSystem.h"
#include "net/transport/NetState.h"
#include "net/transport/NetTypes.h"

namespace {

double seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

class ServerBaselineClient : public GameClient {
public:
    PackedDataObject* getBaseline(int type) override { return gGame ? gGame->getBaseline(type) : nullptr; }
};

// The sample game with its first entity mirrored on the client.
class Scene {
public:
    Scene() : services_(false)
    {
        setReportSink([](int, const String&) {});
        ClientSystem::create();
        if (!gGame->startGame(false, 0, 0, 0, 0, "World", String()))
            return;
        PackedData scratch;
        gGame->writeBaselines(scratch);
        gGameClient = new ServerBaselineClient;
        GameClient::registerServerCommands();
        Entity* e = nullptr;
        for (int i = 0; i < Game::kMaxEntities && !e; ++i)
            e = gGame->getEntity(i);
        if (!e)
            return;
        PackedData s;
        s.packed = true;
        s.startObject(nullptr, false);
        e->writePackedData(s);
        e->writeKindData(s);
        s.finishObject(true);
        NetState state;
        state.store(std::shared_ptr<PackedDataObject>(s.releaseObject()), e->getNetworkObjectType(),
                    e->getEntityNumber());
        gGameClient->reapplyEntities(state);
        entity_ = gGameClient->getEntity(e->getEntityNumber());
    }
    ~Scene()
    {
        GameClient::destroy();
        ClientSystem::destroy();
    }
    EntityClient* entity() const { return entity_; }

private:
    SampleServices services_;
    EntityClient* entity_ = nullptr;
};

void BM_DamageTextsAgainstDirectCalls(benchmark::State& state)
{
    Scene scene;
    EntityClient* entity = scene.entity();
    if (!entity) {
        state.SkipWithError("no entity on the client");
        return;
    }
    constexpr int kTexts = 1000;
    const String line = String::format("dmg %d 12", entity->getEntityNumber());
    const String text = "12";
    double lines = 0.0, direct = 0.0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kTexts; ++i)
            gCommandSystem->execute(line, true, CommandSource::Server);
        lines += seconds(start);
        start = std::chrono::steady_clock::now();
        for (int i = 0; i < kTexts; ++i)
            entity->addDamageEvent(text);
        direct += seconds(start);
        benchmark::DoNotOptimize(entity->getDamageEvents().size());
        state.PauseTiming();
        // The texts age out, as a frame's update drops them.
        entity->update(1000.0f);
        state.ResumeTiming();
    }
    state.counters["over_direct"] = lines / direct;
    state.counters["texts"] = kTexts;
}
BENCHMARK(BM_DamageTextsAgainstDirectCalls)->Unit(benchmark::kMicrosecond);

} // namespace
