// Building worlds: the sample adventure, and synthetic adventures of three
// sections on a 10 x 20 and a 5 x 10 grid with chains, dungeons and neighbour
// levels. Counters: frame_fraction is one build over a 16.7 ms frame; us_per_level
// is one build over its level count, so the two grids side by side show whether
// the build grows with the level count alone; big_over_small is the ratio of the
// two grids' build times measured in one run.
//
// Loading levels: the nine levels of a sample neighbourhood, outdoor and
// underground, requested and laid out from the staged area files (already
// cached, as they are once a game runs), and one level of an area whose walks
// always fail, so every run is retried up to the bound: with the sample's retry
// limits, and with limits far beyond them. frame_fraction is one neighbourhood,
// or one such level, over a 16.7 ms frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/commands/CommandSystem.h"
#include "engine/core/ColorSystem.h"
#include "engine/core/Math.h"
#include "engine/core/Position.h"
#include "engine/core/RandomSystem.h"
#include "engine/database/Database.h"
#include "engine/files/FileSystem.h"
#include "engine/platform/PlatformSystem.h"
#include "engine/resources/ResourceSystem.h"
#include "engine/uservars/UserVarSystem.h"
#include "game/defs/GameDefinitions.h"
#include "game/world/Area.h"
#include "game/world/World.h"
#include "platform/mac/base/MacFileSystem.h"
#include "render/model/ModelSystem.h"
#include "tests/support/TestPlatformSystem.h"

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
        // An underground area whose walks can never reach enough blocks.
        const std::string synthetic = syntheticAdventure("Big", 10, 20, 6, 60) +
                                      syntheticAdventure("Small", 5, 10, 3, 15) +
                                      "BenchHopeless { Type Area AreaFileName \"Levels/barrow.ara\""
                                      " RandomLevelGenerator Cave MinBlocks 1000 MaxBlockFailures 20"
                                      " MaxLevelFailures 5 }\n"
                                      "BenchHostile { Base BenchHopeless MaxBlockFailures 2000000000"
                                      " MaxLevelFailures 2000000000 }\n";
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

// The staged area files and models through the resource system and its loader thread.
struct LevelSetup {
    LevelSetup()
    {
        setup();
        PlatformSystem::install(new TestPlatformSystem);
        const std::string assets = std::string(GRIMVALE_STAGE_DIR) + "/Grimvale/Assets";
        FileSystem::install(new MacFileSystem, "Assets");
        gFileSystem->setDirectory(kDirAssets, assets);
        CommandSystem::create();
        UserVarSystemBase::install(new UserVarSystemBase());
        ResourceSystem::create();
        gResourceSystem->init();
        ModelSystem::create();
        gModelSystem->registerLoaders();
        gWorld->init();
    }
};

void setupLevels() { static LevelSetup once; }

// What a player at a level holds loaded: the level, its grid neighbours and the
// levels their entrances lead to.
Array<Level*> neighbourhood(int centre)
{
    Array<Level*> levels;
    for (int d = -1; d < kConnectedLevelCount; ++d)
        if (Level* level = gWorld->getLevel(d < 0 ? centre : gWorld->getConnectedLevel(centre, d)))
            levels.push_backUnique(level);
    const int grid = levels.count();
    for (int i = 0; i < grid; ++i)
        for (int c = 0; c < levels[static_cast<size_t>(i)]->getNumPointConnectors(); ++c)
            if (Level* level =
                    gWorld->getLevel(levels[static_cast<size_t>(i)]->getPointConnectorRecord(c)->connectedLevel))
                levels.push_backUnique(level);
    return levels;
}

// Nine levels of one neighbourhood of the large sample world, outdoor and underground.
Array<Level*> sampleNeighbourhood()
{
    gWorld->setSizeEntryIndex(gDatabase->findEntry("WorldSizeLarge")->getIndex());
    for (uint32_t seed = 1; seed < 200; ++seed) {
        gWorld->setSeed(seed);
        gWorld->create("World", 0);
        gWorld->setSecretSeed(seed + 1);
        for (int i = 0; i < gWorld->getLevelCount(); ++i) {
            Array<Level*> levels = neighbourhood(i);
            if (levels.count() < 9)
                continue;
            levels.resize(9);
            bool outdoor = false;
            bool underground = false;
            for (const Level* level : levels)
                (level->area->randomLevelGenerator == kRandomLevelGeneratorNormal ? outdoor : underground) = true;
            if (outdoor && underground)
                return levels;
        }
    }
    return Array<Level*>();
}

void BM_LoadSampleNeighbourhood(benchmark::State& state)
{
    setupLevels();
    const Array<Level*> levels = sampleNeighbourhood();
    if (levels.empty()) {
        state.SkipWithError("no neighbourhood of nine levels");
        return;
    }
    // Every level once beforehand, so the area files and models are cached.
    for (int i = 0; i < gWorld->getLevelCount(); ++i) {
        gWorld->getLevel(i)->addLoadRequest(-1);
        gWorld->getLevel(i)->update();
        gWorld->getLevel(i)->removeLoadRequest(-1);
    }
    double total = 0.0;
    long loads = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (Level* level : levels) {
            level->addLoadRequest(-1);
            level->update();
        }
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++loads;
        for (Level* level : levels)
            level->removeLoadRequest(-1);
    }
    int underground = 0;
    for (const Level* level : levels)
        underground += level->area->randomLevelGenerator == kRandomLevelGeneratorNormal ? 0 : 1;
    state.counters["frame_fraction"] = total / static_cast<double>(loads) / kFrameSeconds;
    state.counters["levels"] = static_cast<double>(levels.count());
    state.counters["underground"] = static_cast<double>(underground);
    gWorld->setSizeEntryIndex(-1);
}
BENCHMARK(BM_LoadSampleNeighbourhood)->Unit(benchmark::kMicrosecond);

// The sample's retry limits, or limits far beyond any area's (the layout bounds them).
void loadLevelWhoseWalksAlwaysFail(benchmark::State& state, const char* areaName)
{
    setupLevels();
    Area area;
    area.load(gDatabase->findEntry(areaName));
    Level level;
    level.area = &area;
    double total = 0.0;
    long loads = 0;
    uint32_t seed = 1;
    for (auto _ : state) {
        level.seed = seed++;
        const auto start = std::chrono::steady_clock::now();
        level.addLoadRequest(0);
        level.update();
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++loads;
        level.removeLoadRequest(0);
    }
    state.counters["frame_fraction"] = total / static_cast<double>(loads) / kFrameSeconds;
}

void BM_LoadLevelWhoseWalksAlwaysFail(benchmark::State& state)
{
    loadLevelWhoseWalksAlwaysFail(state, "BenchHopeless");
}
BENCHMARK(BM_LoadLevelWhoseWalksAlwaysFail)->Unit(benchmark::kMicrosecond);

void BM_LoadLevelWhoseWalksAlwaysFailUnlimited(benchmark::State& state)
{
    loadLevelWhoseWalksAlwaysFail(state, "BenchHostile");
}
BENCHMARK(BM_LoadLevelWhoseWalksAlwaysFailUnlimited)->Unit(benchmark::kMillisecond);

} // namespace
