// Monsters the game spawns for itself, on the sample content.
//
// Populate: the nine blocks around a player who enters a fresh wild level
// (its layout's objects, random monsters with their rarities and enchantments),
// Game::spawnBlock for each as the step does it; populate_fraction is that
// time as a fraction of the 50 ms step.
//
// Step: Game::update with 1,400 monsters spawned by the spawn system around
// four players on four wild levels, the wilds' beasts among some of the
// barrows' dead so that they fight (step_fraction, goal: at most 0.05 of the 50 ms step on
// one core), and the same number spread over every level but the players'
// one, most of them asleep (asleep_fraction).
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "bench/game/GameServices.h"
#include "bench/game/SampleServices.h"
#include "game/actors/Actor.h"
#include "game/actors/Player.h"
#include "game/defs/MonsterType.h"
#include "game/server/SpawnSystem.h"
#include "game/world/Level.h"
#include "game/world/PathFinder.h"

namespace {

constexpr double kStepSeconds = 0.05;
constexpr int kMonsters = 1400;

std::vector<int> wildLevels()
{
    std::vector<int> out;
    for (int i = 1; i < gWorld->getLevelCount(); ++i)
        if (gWorld->getLevel(i)->hasMonsters())
            out.push_back(i);
    return out;
}

Player* addPlayer(int level, float x, float y)
{
    auto* player = new Player();
    const Position at(level, Vector2(x, y));
    player->setPosition(at);
    player->setMovePosition(at);
    gGame->addEntity(player);
    return player;
}

void loadLevel(int level)
{
    gWorld->getLevel(level)->addLoadRequest(-1);
    gWorld->update();
}

// Everything on the level but the player goes, and its blocks count as fresh.
void emptyLevel(int level, const Entity* keep)
{
    Array<int> numbers;
    gGame->getLevelEntityNumbers(level, numbers);
    for (int number : numbers)
        if (Entity* e = gGame->getEntity(number); e && e != keep)
            gGame->deleteEntity(e, true);
    gGame->purgeLevel(level);
}

void BM_PopulateNineBlocks(benchmark::State& state)
{
    SpawnServices services;
    const std::vector<int> levels = wildLevels();
    if (levels.empty()) {
        state.SkipWithError("no wild level");
        return;
    }
    const int level = levels.front();
    loadLevel(level);
    const Vector2 centre = gGameDefinitions->getLevelSize() * 0.5f;
    Player* player = addPlayer(level, centre.x, centre.y);
    const float d = gGame->getSpawnStepDistance();
    double total = 0.0;
    int64_t monsters = 0;
    for (auto _ : state) {
        emptyLevel(level, player);
        const auto start = std::chrono::steady_clock::now();
        for (int j = -1; j <= 1; ++j)
            for (int i = -1; i <= 1; ++i)
                gGame->spawnBlock(Position(level, Vector2(centre.x + static_cast<float>(i) * d,
                                                          centre.y + static_cast<float>(j) * d)),
                                  false);
        total += secondsSince(start);
        monsters += gGame->countEntities() - 1;
    }
    state.counters["populate_fraction"] = total / static_cast<double>(state.iterations()) / kStepSeconds;
    state.counters["entities_placed"] = static_cast<double>(monsters) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PopulateNineBlocks)->Unit(benchmark::kMicrosecond);

// Beasts with one of the dead in every fifteen (each of those wears a helm, an
// entity of its own, and the table holds 1,500), spawned by type at random
// spots of the levels.
void spawnCrowd(const std::vector<int>& levels, int count)
{
    const MonsterType* hound = gGameDefinitions->findMonsterType("MarshHound");
    const MonsterType* shade = gGameDefinitions->findMonsterType("BarrowShade");
    const Vector2 size = gGameDefinitions->getLevelSize();
    for (int i = 0; i < count; ++i) {
        const int level = levels[static_cast<size_t>(i) % levels.size()];
        const Position at(level, Vector2(RandomSystem::randomScaled(size.x), RandomSystem::randomScaled(size.y)));
        gSpawnSystem->spawnMonsterOfType(at, i % 15 == 7 ? shade : hound, 4, kMonsterRarityNormal);
    }
}

void timeSteps(benchmark::State& state, const char* counter)
{
    // Settle: the activity checks and the first senses.
    for (int i = 0; i < 20; ++i)
        gGame->update(0.05f);
    double total = 0.0;
    const int paths = gPathFinder ? gPathFinder->getSearchCount() : 0;
    const int queries = gGame->getEntityQueryCount();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        gGame->update(0.05f);
        total += secondsSince(start);
    }
    const double steps = static_cast<double>(state.iterations());
    state.counters[counter] = total / steps / kStepSeconds;
    state.counters["entities"] = gGame->countEntities();
    // What the step asks for, which a cheaper search must leave unchanged.
    if (gPathFinder)
        state.counters["paths"] = static_cast<double>(gPathFinder->getSearchCount() - paths) / steps;
    state.counters["queries"] = static_cast<double>(gGame->getEntityQueryCount() - queries) / steps;
}

void BM_StepWithMonstersFighting(benchmark::State& state)
{
    SpawnServices services;
    std::vector<int> levels = wildLevels();
    if (levels.size() < 4) {
        state.SkipWithError("fewer than four wild levels");
        return;
    }
    levels.resize(4);
    const Vector2 centre = gGameDefinitions->getLevelSize() * 0.5f;
    for (int level : levels) {
        loadLevel(level);
        addPlayer(level, centre.x, centre.y);
    }
    spawnCrowd(levels, kMonsters);
    timeSteps(state, "step_fraction");
}
BENCHMARK(BM_StepWithMonstersFighting)->Unit(benchmark::kMillisecond);

void BM_StepWithMonstersAsleepFarAway(benchmark::State& state)
{
    SpawnServices services;
    std::vector<int> levels = wildLevels();
    if (levels.size() < 2) {
        state.SkipWithError("fewer than two wild levels");
        return;
    }
    const int home = levels.front();
    loadLevel(home);
    const Vector2 centre = gGameDefinitions->getLevelSize() * 0.5f;
    addPlayer(home, centre.x, centre.y);
    levels.erase(levels.begin());
    spawnCrowd(levels, kMonsters);
    timeSteps(state, "asleep_fraction");
}
BENCHMARK(BM_StepWithMonstersAsleepFarAway)->Unit(benchmark::kMillisecond);

} // namespace
