// Monsters that think and fight, in the server game's step, against the 50 ms
// budget of one step.
//
// Counters of BM_AwakeActors: 1,400 actors of two hostile factions (wolves of
// the wilds and hounds of the barrows), 350 around each of four stand-in
// players on a loaded sample level, after two seconds to find each other;
// mean and p99 are the mean and the 99th percentile of Game::update(0.05) as a
// fraction of 50 ms (goals: at most 0.05 and at most 0.2); paths and queries
// are the path searches and the entity queries per step.
// BM_MostAsleep: the same table with 1,200 of them on far levels, asleep;
// mean the same fraction (goal: at most 0.01).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "bench/game/GameServices.h"
#include "bench/game/SampleServices.h"
#include "engine/core/Report.h"
#include "game/actors/Actor.h"
#include "game/actors/Player.h"
#include "game/defs/MonsterType.h"
#include "game/world/Level.h"

namespace {

constexpr double kStepBudget = 0.05;
constexpr int kActors = 1400;
constexpr int kPlayers = 4;
constexpr int kWarmUpSteps = 40;
constexpr int kMeasuredSteps = 200;

// Hounds of the beasts' kind that side with the barrows: two factions that hate
// each other, and no attachments to fill the table.
const char kEntries[] = R"(
BenchHound { Type MonsterType Archetype Beasts FactionName "Barrows" Name "$$MarshHound$$" MinLevel 1 MaxLevel 9 Rarity Normal }
)";

struct Figures {
    double mean = 0.0;
    double p99 = 0.0;
    double paths = 0.0;
    double queries = 0.0;
};

// A free spot within the square around the point, on its level; false after a few tries.
bool freeSpotNear(const Position& centre, float half, Entity* mover, Position& out)
{
    for (int tries = 0; tries < 20; ++tries) {
        const float y = RandomSystem::randomRange(-half, half);
        const float x = RandomSystem::randomRange(-half, half);
        out = centre + Vector2(x, y);
        out.snapToGrid();
        if (gGame->isPositionFree(out, mover, 0))
            return true;
    }
    return false;
}

Actor* addActor(const MonsterType* type, const Position& at)
{
    auto* actor = new Actor();
    actor->setupMonster(type, 3, false);
    actor->setPosition(at);
    actor->setMovePosition(at);
    if (gGame->addEntity(actor) < 0) {
        delete actor;
        return nullptr;
    }
    return actor;
}

// The players on level 0, the awake actors around them, the rest on the far
// levels; then the steps.
Figures run(int asleep)
{
    // A fight of this size fills the table with its blows' effects; what cannot
    // be added is said by the thousand.
    const ReportSink previous = getReportSink();
    setReportSink([](int, const String&) {});
    SampleServices services(true, kEntries);
    Level* field = gWorld->getLevel(0);
    field->addLoadRequest(0);
    gWorld->update();
    const MonsterType* kinds[] = {gGameDefinitions->findMonsterType("GreyWolf"),
                                  gGameDefinitions->findMonsterType("BenchHound")};
    const int classIndex = gGameDefinitions->getCharacterClassIndexByEntryName("ClassWarden");
    std::vector<Position> camps;
    for (int p = 0; p < kPlayers; ++p) {
        auto* player = makeBenchCreature<Player>(p, classIndex);
        const Position camp = field->getRandomOpenPosition();
        player->setPosition(camp);
        player->setMovePosition(camp);
        // Stand-ins: they take no harm, so the fight goes on while it is measured.
        player->setEntityFlag(Entity::kFlagInvulnerable, true);
        gGame->addEntity(player);
        camps.push_back(camp);
    }
    const int awake = kActors - asleep;
    for (int i = 0; i < awake; ++i) {
        Position at;
        Actor probe;
        probe.setRadius(14.0f);
        if (freeSpotNear(camps[static_cast<size_t>(i % kPlayers)], 350.0f, &probe, at))
            addActor(kinds[i % 2], at);
    }
    // The far levels are not loaded: nobody is near, so they sleep.
    const int levels = gWorld->getLevelCount();
    for (int i = 0; i < asleep; ++i) {
        const int level = 1 + i % std::max(levels - 1, 1);
        addActor(kinds[i % 2], Position(level, Vector2(static_cast<float>(200 + i * 37 % 1600),
                                                       static_cast<float>(200 + i * 91 % 1600))));
    }
    gResourceSystem->waitForAllLoads();
    for (int i = 0; i < kWarmUpSteps; ++i)
        gGame->update(0.05f);

    std::vector<double> times;
    const int paths = gPathFinder->getSearchCount();
    const int queries = gGame->getEntityQueryCount();
    for (int i = 0; i < kMeasuredSteps; ++i) {
        const auto from = std::chrono::steady_clock::now();
        gGame->update(0.05f);
        times.push_back(secondsSince(from) / kStepBudget);
    }
    Figures f;
    for (double t : times)
        f.mean += t;
    f.mean /= static_cast<double>(times.size());
    std::sort(times.begin(), times.end());
    f.p99 = times[static_cast<size_t>(static_cast<double>(times.size() - 1) * 0.99)];
    f.paths = static_cast<double>(gPathFinder->getSearchCount() - paths) / kMeasuredSteps;
    f.queries = static_cast<double>(gGame->getEntityQueryCount() - queries) / kMeasuredSteps;
    setReportSink(previous);
    return f;
}

void runAndReport(benchmark::State& state, int asleep)
{
    Figures f;
    for (auto _ : state)
        f = run(asleep);
    state.counters["mean"] = f.mean;
    state.counters["p99"] = f.p99;
    state.counters["paths"] = f.paths;
    state.counters["queries"] = f.queries;
}

void BM_AwakeActors(benchmark::State& state) { runAndReport(state, 0); }
BENCHMARK(BM_AwakeActors)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_MostAsleep(benchmark::State& state) { runAndReport(state, 1200); }
BENCHMARK(BM_MostAsleep)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
