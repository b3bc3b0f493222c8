// The server game's step over a full table, and the questions entities ask the
// delayed-event queue, against the 50 ms budget of one step and against one
// hash-map lookup measured in the same run.
//
// Counters: step_budget is the mean time of Game::update(0.05) over 1500 plain
// entities, each fading and waiting for its deletion (3000 queued events), as
// a fraction of 50 ms (goal: at most 0.02). over_lookup is the time of one
// Entity::isUsing or findPostedEvent over the time of one hash-map lookup; it
// should not grow with the queue (300 against 3000 events).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/game/GameServices.h"
#include "engine/core/RandomSystem.h"
#include "engine/database/Database.h"
#include "engine/objects/ClassInfo.h"
#include "engine/objects/Event.h"
#include "game/actors/Entity.h"
#include "game/defs/GameDefinitions.h"
#include "game/server/Game.h"

namespace {

constexpr double kStepBudget = 0.05;

// The services over small GameSystem and FactionSystem entries, and the
// creatures' "UseEntity" type.
class Services : public GameServices {
public:
    Services()
        : GameServices("GameSystem {\n TileSize 32\n GridSize 16\n LevelTileWidth 64\n LevelTileHeight 64\n"
                       " BlockTileWidth 16\n BlockTileHeight 16\n RealToWorldTimeFactor 24\n}\n"
                       "FactionSystem {\n MaxHateReputation 20\n MaxDislikeReputation 40\n"
                       " MinLikeReputation 60\n MinLoveReputation 80\n}\n",
                       9),
          useEntity(gEventSystem->findEventType("UseEntity"))
    {
    }

    // count entities spread over the nine levels, each with a fade and its
    // deletion queued far ahead: two events apiece.
    static std::vector<Entity*> populate(int count)
    {
        std::vector<Entity*> entities;
        for (int i = 0; i < count; ++i) {
            auto* e = new Entity();
            e->setPosition(
                Position(i % 9, Vector2(static_cast<float>(i * 37 % 2048), static_cast<float>(i * 91 % 2048))));
            gGame->addEntity(e);
            e->fadeOutAndDelete(100000.0f);
            entities.push_back(e);
        }
        return entities;
    }

    const Event* useEntity;
};

double seconds(std::chrono::steady_clock::time_point from)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

void BM_GameStepFullTable(benchmark::State& state)
{
    Services services;
    Services::populate(Game::kMaxEntities);
    double total = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        gGame->update(0.05f);
        total += seconds(start);
    }
    state.counters["queued"] = gGame->getNumQueuedEvents();
    state.counters["step_budget"] = total / static_cast<double>(state.iterations()) / kStepBudget;
}
BENCHMARK(BM_GameStepFullTable)->Unit(benchmark::kMicrosecond);

// The queue's questions for the entities of a table of entityCount, in one run
// with the same number of hash-map lookups.
void BM_QueueQuestionsOverLookup(benchmark::State& state)
{
    Services services;
    const std::vector<Entity*> entities = Services::populate(static_cast<int>(state.range(0)));
    // The one user at the back of the queue, as the worst case of a walk.
    Entity* user = entities.back();
    user->postEvent(gEventSystem->createEvent(services.useEntity), 1000.0f);
    std::unordered_map<const void*, int> map;
    for (size_t i = 0; i < entities.size(); ++i)
        map.emplace(entities[i], static_cast<int>(i));

    constexpr int kRounds = 20000;
    double ratio = 0.0;
    for (auto _ : state) {
        double lookup = 1e9;
        double asked = 1e9;
        for (int repeat = 0; repeat < 3; ++repeat) {
            auto start = std::chrono::steady_clock::now();
            int found = 0;
            for (int i = 0; i < kRounds; ++i)
                found += map.find(entities[static_cast<size_t>(i) % entities.size()])->second;
            benchmark::DoNotOptimize(found);
            lookup = std::min(lookup, seconds(start));
            start = std::chrono::steady_clock::now();
            int using_ = 0;
            for (int i = 0; i < kRounds; ++i) {
                Entity* e = entities[static_cast<size_t>(i) % entities.size()];
                using_ += e->isUsing() ? 1 : 0;
                using_ += e->findPostedEvent(Entity::getFadeToEvent()) ? 1 : 0;
            }
            benchmark::DoNotOptimize(using_);
            // Two questions per round.
            asked = std::min(asked, seconds(start) / 2.0);
        }
        ratio = asked / lookup;
    }
    state.counters["queued"] = gGame->getNumQueuedEvents();
    state.counters["over_lookup"] = ratio;
}
BENCHMARK(BM_QueueQuestionsOverLookup)->Arg(150)->Arg(1500)->Unit(benchmark::kMillisecond);

} // namespace
