// Building worlds: the sample adventure, and synthetic adventures of three
// sections on a 10 x 20 and a 5 x 10 grid with chains, dungeons and neighbour
// levels. Counters: frame_fraction is one build over a 16.7 ms frame; us_per_level
// is one build over its level count, so the two grids side by side show whether
// the build grows with the level count alone; big_over_small is the ratio of the
// two grids' build times measured in one run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/core/ColorSystem.h"
#include "engine/core/Math.h"
#include "engine/core/Position.h"
#include "engine/core/RandomSystem.h"
#include "engine/database/Database.h"
#include "game/defs/GameDefinitions.h"
#include "game/world/World.h"

namespace {

constexpr double kFrameSeconds = 0.0167;

std::string readSample(const char* file)
{
    std::ifstream in(std::string(GRIMVALE_SOURCE_DIR) + "/content/Grimvale/Assets/Database/" + file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Twelve areas per section, of one to two levels each way; a third hang chains,
// a third open a neighbour to the east, all may get dungeons.
std::string syntheticAdventure(const std::string& name, int width, int height, int depth, int minLevels)
{
    std::string text = "BenchArea { Type Area BaseOnly 1 RandomLevelGenerator Normal MinWidth 1 MaxWidth 2"
                       " MinHeight 1 MaxHeight 2 DungeonChance 0.2 SpawnGate 1 MonsterChancePerBlock 0.5"
                       " NumMonsterTypesToUse 2 MonsterSpawn Beasts MonsterSpawn Restless }\n"
                       "BenchChain { Base BenchArea MinDepth 1 MaxDepth 2 }\n"
                       "BenchCamp { Base BenchArea }\n"
                       "BenchDown { Base BenchArea AreaDown BenchChain }\n"
                       "BenchEast { Base BenchArea AreaEast BenchCamp }\n"
                       "BenchCellar { Base BenchArea RandomLevelGenerator Dungeon MinDepth 1 MaxDepth 3 }\n";
    text += name + "Size { Type Info Name \"Standard\" Width " + std::to_string(width) + " Height " +
            std::to_string(height) + " SectionLevelDepth " + std::to_string(depth) + " SectionMinLevelsMult 1 }\n";
    std::string sections;
    for (int s = 0; s < 3; ++s) {
        const std::string section = name + "Section" + std::to_string(s);
        text += section + " { Type Info MonsterLevelsFromDepth 5 MonsterLevelsFromWidth 0.5 MinLevels " +
                std::to_string(minLevels) + " StartArea BenchArea EndArea BenchDown";
        for (int a = 0; a < 12 * width / 5; ++a)
            text += a % 3 == 0 ? " Area BenchDown" : a % 3 == 1 ? " Area BenchEast" : " Area BenchArea";
        text += " Dungeon BenchCellar Dungeon BenchCellar Dungeon BenchCellar }\n";
        sections += " Section " + section;
    }
    text += name + " { Type Adventure WorldSize " + name + "Size" + sections + " NumSecretLevels 2 }\n";
    return text;
}

struct Setup {
    Setup()
    {
        ColorSystem::create();
        RandomSystem::create();
        Database::create();
        const char* files[] = {"system.gdb", "classes.gdb", "monsters.gdb", "world.gdb"};
        int index = 0;
        for (const char* file : files) {
            const std::string text = readSample(file);
            gDatabase->beginSubDatabase(file, index++, -1);
            gDatabase->readEntries(text.data(), static_cast<int>(text.size()));
        }
        const std::string synthetic =
            syntheticAdventure("Big", 10, 20, 6, 60) + syntheticAdventure("Small", 5, 10, 3, 15);
        gDatabase->beginSubDatabase("bench.gdb", index, -1);
        gDatabase->readEntries(synthetic.data(), static_cast<int>(synthetic.size()));
        GameDefinitions::create();
        const Vector2& grid = gGameDefinitions->getGridSizeVector();
        Math::setPlacementGrid(grid.x, grid.y, gGameDefinitions->getGridOffsetVector().x);
        const Vector2& level = gGameDefinitions->getLevelSize();
        LevelLayout::setLevelSize(level.x, level.y);
        World::createWorld();
    }
};

void setup() { static Setup once; }

// One build of the adventure, timed; the level count through out.
double timedBuild(const char* adventure, uint32_t seed, int& levels)
{
    const auto start = std::chrono::steady_clock::now();
    gWorld->setSeed(seed);
    gWorld->create(adventure, 0);
    gWorld->setSecretSeed(seed + 1);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    levels = gWorld->getLevelCount();
    return seconds;
}

void buildBenchmark(benchmark::State& state, const char* adventure)
{
    setup();
    double total = 0.0;
    long built = 0;
    long levels = 0;
    uint32_t seed = 1;
    for (auto _ : state) {
        int count = 0;
        total += timedBuild(adventure, seed++, count);
        levels += count;
        ++built;
    }
    state.counters["frame_fraction"] = total / static_cast<double>(built) / kFrameSeconds;
    state.counters["levels"] = static_cast<double>(levels) / static_cast<double>(built);
    state.counters["us_per_level"] = total * 1e6 / static_cast<double>(std::max(levels, 1L));
}

void BM_BuildSampleWorld(benchmark::State& state) { buildBenchmark(state, "World"); }
BENCHMARK(BM_BuildSampleWorld)->Unit(benchmark::kMicrosecond);

void BM_BuildGrid10x20(benchmark::State& state) { buildBenchmark(state, "Big"); }
BENCHMARK(BM_BuildGrid10x20)->Unit(benchmark::kMicrosecond);

void BM_BuildGrid5x10(benchmark::State& state) { buildBenchmark(state, "Small"); }
BENCHMARK(BM_BuildGrid5x10)->Unit(benchmark::kMicrosecond);

// Both grids over the same seeds in one run: the time ratio beside the level ratio.
void BM_Grid10x20Over5x10(benchmark::State& state)
{
    setup();
    double big = 0.0, small = 0.0;
    long bigLevels = 0, smallLevels = 0;
    for (auto _ : state)
        for (uint32_t seed = 1; seed <= 20; ++seed) {
            int count = 0;
            big += timedBuild("Big", seed, count);
            bigLevels += count;
            small += timedBuild("Small", seed, count);
            smallLevels += count;
        }
    state.counters["big_over_small"] = big / small;
    state.counters["levels_big_over_small"] = static_cast<double>(bigLevels) / static_cast<double>(smallLevels);
}
BENCHMARK(BM_Grid10x20Over5x10)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
