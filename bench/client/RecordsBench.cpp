// The player covenant's records at their largest.
//
// History: PlayerCovenantClient::recordHistory with the 16 covenants of a
// game of the sample, 600 game minutes in (601 snapshots kept), against
// copying the same covenant values into a plain array.
// over_plain is recordHistory's time over the copy's (goal: at most 3).
//
// Section: decoding and applying a covenant section with every bag of the
// covenant's inventory full and every recruit slot held, against the headless
// mirror's skip-reader of the same section. over_skip is the client's time
// over the skip-reader's (goal: at most 3).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "bench/game/SampleServices.h"
#include "client/GameClient.h"
#include "client/ItemClient.h"
#include "engine/core/Report.h"
#include "engine/data/PackedData.h"
#include "engine/data/PackedDataObject.h"
#include "engine/data/PackedForms.h"
#include "game/actors/ActorCovenant.h"
#include "game/actors/Sentient.h"
#include "net/ClientSystem.h"
#include "net/transport/NetState.h"
#include "net/transport/NetTypes.h"
#include "tests/net/harness/HeadlessMirror.h"

namespace {

double seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The server's own baselines stand for the join's prototypes.
class ServerBaselineClient : public GameClient {
public:
    PackedDataObject* getBaseline(int type) override { return gGame ? gGame->getBaseline(type) : nullptr; }
};

constexpr int kCovenants = 16;

// The sample game with its covenants mirrored on the client, 600 minutes in.
class Scene {
public:
    Scene() : services_(false)
    {
        setReportSink([](int, const String&) {});
        ClientSystem::create();
        ok_ = gGame->startGame(false, 0, 0, 0, 3, "World", String());
        // The sample defines a few kinds of covenant: more of the same kinds make sixteen.
        for (int c = gGame->getNumCovenants(); ok_ && c < kCovenants; ++c) {
            auto* covenant = new ActorCovenant();
            covenant->setDefinitionIndex(c % 3);
            covenant->getStats().set(kCovenantStatHouse, 10 * c);
            gGame->addCovenant(covenant);
        }
        PackedData scratch;
        gGame->writeBaselines(scratch);
        Time clock;
        clock.hours = 10;
        gGame->setTime(clock);
        gGameClient = new ServerBaselineClient;
        PackedData s;
        s.packed = true;
        s.startObject(gGame->getBaseline(kNetworkObjectTypeGame), false);
        gGame->writeGameState(nullptr, s);
        s.finishObject(true);
        NetState state;
        state.store(std::shared_ptr<PackedDataObject>(s.releaseObject()), kNetworkObjectTypeGame, -1);
        gGameClient->reapplyEntities(state);
        gGameClient->createPlayerCovenant();
    }
    ~Scene()
    {
        GameClient::destroy();
        ClientSystem::destroy();
    }
    bool ready() const { return ok_ && gGameClient->getCovenantCount() > 1; }

private:
    SampleServices services_;
    bool ok_ = false;
};

void BM_RecordHistoryAgainstPlainCopy(benchmark::State& state)
{
    Scene scene;
    if (!scene.ready()) {
        state.SkipWithError("the game did not start");
        return;
    }
    PlayerCovenantClient& covenant = *gGameClient->getPlayerCovenant();
    const int count = gGameClient->getCovenantCount();
    std::vector<CovenantHistorySnapshot> plain(static_cast<size_t>(count));
    covenant.recordHistory();
    double ours = 0.0, copy = 0.0;
    constexpr int kFrames = 64;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        for (int f = 0; f < kFrames; ++f)
            covenant.recordHistory();
        ours += seconds(start);
        start = std::chrono::steady_clock::now();
        for (int f = 0; f < kFrames; ++f)
            for (int c = 0; c < count; ++c) {
                const CovenantClient* from = gGameClient->getCovenant(c, false);
                CovenantHistorySnapshot& to = plain[static_cast<size_t>(c)];
                for (int p = 0; p < PlayerCovenantClient::kPowerCount; ++p)
                    to.power[p] = from ? from->getPower(p) : 0;
                for (int i = 0; i < CovenantBase::kInfluenceComponentCount; ++i)
                    to.influence[i] = from ? from->getInfluenceComponent(i) : 0;
            }
        benchmark::DoNotOptimize(plain.data());
        copy += seconds(start);
    }
    state.counters["over_plain"] = ours / copy;
    state.counters["covenants"] = count;
    state.counters["snapshots"] = covenant.getNumHistorySnapshots();
}
BENCHMARK(BM_RecordHistoryAgainstPlainCopy)->Unit(benchmark::kMicrosecond);

// A recruit in the server's form: its inventory holds an item in every slot given.
void writeRecruit(PackedData& s, int type, const InventoryClient& inventory, int entity)
{
    s.writeInt(type, 32);
    Stats stats;
    stats.resize(Sentient::kStatCount);
    stats.write(s);
    const_cast<InventoryClient&>(inventory).write(s, false);
    s.writeInt(entity, 32);
    s.writeUInt(3, 32);
    for (int i = 0; i < 3; ++i)
        s.writeInt(i, 32);
    s.writeUInt(77, 32);
    s.writeInt(5, 32);
    for (int i = 0; i < 5; ++i)
        s.writeInt(i, 32);
}

// Every bag of the inventory ten slots long and full.
void fill(InventoryClient& inventory, int perBag)
{
    DatabaseEntry* bread = gDatabase->findEntry("RyeBread");
    for (int g = 0; g < InventoryBase::kNumBags; ++g) {
        inventory.setBagSize(g, perBag);
        for (int i = 0; i < perBag; ++i) {
            auto* item = new ItemClient;
            item->setDefinition(bread);
            inventory.putItem(g, i, item);
        }
    }
}

PackedData fullSection()
{
    InventoryClient stash, held;
    fill(stash, 10);
    fill(held, 2);
    const DatabaseEntry* wolf = gDatabase->findEntry("GreyWolf");
    const int type = wolf ? wolf->getIndex() : 0;
    const int slots = gGameDefinitions->getMaxRecruits();
    PackedData s;
    s.packed = true;
    s.writeString("The Bench Band");
    writePackedPosition(s, Position(0, Vector2(100.0f, 100.0f)));
    s.writeInt(0, 32);
    stash.write(s, false);
    s.writeInt(slots, 32);
    for (int slot = 0; slot < slots; ++slot) {
        s.writeInt(slot, 32);
        writeRecruit(s, type, held, 100 + slot);
    }
    for (int i = 0; i < 7; ++i)
        s.writeInt(i, 32);
    for (int i = 0; i < 4; ++i)
        s.writeBool(i == 1);
    s.writeInt(-1, 32);
    s.writeInt(800, 32);
    s.writeInt(1000, 32);
    s.writeBool(true);
    writeRecruit(s, type, held, 200);
    return s;
}

void BM_CovenantSectionAgainstSkipReader(benchmark::State& state)
{
    Scene scene;
    if (!scene.ready()) {
        state.SkipWithError("the game did not start");
        return;
    }
    PackedData section = fullSection();
    PlayerCovenantClient& covenant = *gGameClient->getPlayerCovenant();
    HeadlessMirror skipper;
    double ours = 0.0, skip = 0.0;
    bool ok = true;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        section.rewind();
        CovenantSection decoded;
        ok = PlayerCovenantClient::decode(section, decoded) && ok;
        covenant.apply(decoded);
        ours += seconds(start);
        start = std::chrono::steady_clock::now();
        section.rewind();
        ok = skipper.readCovenantState(section, *gClientSystem) && ok;
        skip += seconds(start);
    }
    if (!ok)
        state.SkipWithError("the section did not read");
    state.counters["over_skip"] = ours / skip;
    state.counters["bytes"] = section.getSize();
}
BENCHMARK(BM_CovenantSectionAgainstSkipReader)->Unit(benchmark::kMicrosecond);

} // namespace
