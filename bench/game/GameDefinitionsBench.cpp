// Creating the game definitions from a generated database of 10,000 items (each
// ordinary one gaining its quality variants), 500 monster types, 300 skills and
// 50 quest definitions, against loading that database alone in the same run.
// The counter defs_over_load is the time to create the definitions over the
// time to load the database. Skills are in the database but make no records
// until their record class joins the load order.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "engine/core/RandomSystem.h"
#include "engine/database/Database.h"
#include "game/defs/GameDefinitions.h"

namespace {

// Two database texts are generated once and kept, then read into a fresh Database for every
// measurement. GameDefinitions is built on top of that database, so loading comes first and
// tearDown must follow before the next load. Two of the benchmarks time the load and the creation
// separately, pausing the library's clock around the rest. The last one does both with its own
// clock and reports their ratio, which depends less on the machine than either time.
std::string generateItems()
{
    std::string text;
    // The quality words stand only in these 100 bases, and the items get them through Base.
    for (int i = 0; i < 100; ++i)
        text += "ItemBase" + std::to_string(i) + " { Type Item BaseOnly 1 Damage " + std::to_string(i) +
                " QualityTerrible Broken QualityPoor Worn QualityGood Fine QualityExcellent Masterwork }\n";
    for (int i = 0; i < 10000; ++i) {
        // Item237, for example, has Base ItemBase37 and ItemLevel 38.
        text += "Item" + std::to_string(i) + " {\n    Base ItemBase" + std::to_string(i % 100) + "\n    ItemLevel " +
                std::to_string(1 + i % 50) + "\n";
        // Of every 50 items one is unique and one belongs to the set: 200 of each, leaving 9,600
        // ordinary ones.
        if (i % 50 == 0)
            text += "    Unique 1\n";
        else if (i % 50 == 1)
            text += "    Set Moonlit\n";
        text += "}\n";
    }
    return text;
}

std::string generateRest()
{
    std::string text = "GameSystem {\n MaxLevel 50\n BaseXpNeededEachLevel 100\n TileSize 32\n GridSize 16\n"
                       " LevelTileWidth 64\n LevelTileHeight 64\n BlockTileWidth 16\n BlockTileHeight 16\n"
                       " TownGatePosition \"10 10\"\n NpcPositionSteward \"100 100\"\n NpcDirectionSteward South\n}\n";
    for (int i = 0; i < 10; ++i)
        text += "Archetype" + std::to_string(i) + " { Type MonsterArchetype InitChance 1 SpawnChance 1 }\n";
    // Monster123, for example, gets Archetype3 and levels 3 to 8. The highest MaxLevel is 44,
    // within the 50 of GameSystem.
    for (int i = 0; i < 500; ++i)
        text += "Monster" + std::to_string(i) + " { Type MonsterType Archetype Archetype" + std::to_string(i % 10) +
                " MinLevel " + std::to_string(i % 40) + " MaxLevel " + std::to_string(i % 40 + 5) + " }\n";
    for (int i = 0; i < 300; ++i)
        text += "Skill" + std::to_string(i) + " { Type Skill PowerNeeded " + std::to_string(i) + " }\n";
    for (int i = 0; i < 50; ++i)
        text += "Quest" + std::to_string(i) +
                " { Type Quest QuestType KillMonsters ReturnNpcType Steward NeedNpcType None RandomQuestChance 1 "
                "TextList a TextList b }\n";
    return text;
}

struct Texts {
    std::string items = generateItems();
    std::string rest = generateRest();
};

// Built on the first call and kept until exit; later calls only return the reference, so repeated
// loads read the same text.
const Texts& texts()
{
    static const Texts t;
    return t;
}

// Expects no database to exist, so each call needs a tearDown before the next.
void loadDatabase()
{
    Database::create();
    gDatabase->beginSubDatabase("items.gdb", 1, 2);
    gDatabase->readEntries(texts().items.data(), static_cast<int>(texts().items.size()));
    gDatabase->beginSubDatabase("system.gdb", 0, -1);
    gDatabase->readEntries(texts().rest.data(), static_cast<int>(texts().rest.size()));
}

// Definitions go before the database they were made from. BM_DatabaseLoadOnly also comes here
// without having created any, so GameDefinitions::destroy has to accept that.
void tearDown()
{
    GameDefinitions::destroy();
    Database::destroy();
}

double seconds(std::chrono::steady_clock::time_point from)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

void BM_DatabaseLoadOnly(benchmark::State& state)
{
    for (auto _ : state) {
        loadDatabase();
        benchmark::DoNotOptimize(gDatabase->getEntryCount());
        state.PauseTiming();
        tearDown();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DatabaseLoadOnly)->Unit(benchmark::kMillisecond);

void BM_CreateDefinitions(benchmark::State& state)
{
    // Made once around all iterations, as creating definitions needs it here while loading alone
    // does not.
    RandomSystem::create();
    for (auto _ : state) {
        state.PauseTiming();
        loadDatabase();
        state.ResumeTiming();
        GameDefinitions::create();
        benchmark::DoNotOptimize(gGameDefinitions->getNumQuestDefinitions());
        state.PauseTiming();
        tearDown();
        state.ResumeTiming();
    }
    RandomSystem::destroy();
}
BENCHMARK(BM_CreateDefinitions)->Unit(benchmark::kMillisecond);

// Both in one run, the best of a few each, as one ratio.
void BM_DefinitionsOverLoad(benchmark::State& state)
{
    RandomSystem::create();
    double ratio = 0.0;
    int variants = 0;
    for (auto _ : state) {
        // The best of three rounds is kept for each time separately, so the two may come from
        // different rounds. Loads of 40, 42 and 41 ms with creations of 22, 20 and 21 ms give 20 /
        // 40 = 0.5. The huge start values lose to any real time.
        double load = 1e9, define = 1e9;
        for (int i = 0; i < 3; ++i) {
            auto start = std::chrono::steady_clock::now();
            loadDatabase();
            load = std::min(load, seconds(start));
            // Creating the definitions adds the quality variants to the database as entries, so
            // the growth in the count is their number. It is read between the two timed stretches,
            // and the second reading must come before tearDown.
            const int before = gDatabase->getEntryCount();
            start = std::chrono::steady_clock::now();
            GameDefinitions::create();
            define = std::min(define, seconds(start));
            variants = gDatabase->getEntryCount() - before;
            tearDown();
        }
        ratio = define / load;
    }
    state.counters["defs_over_load"] = ratio;
    state.counters["variants"] = variants;
    RandomSystem::destroy();
}
// One iteration is enough, since the body repeats itself. The time the library prints includes the
// teardowns, so the counters are the figures to read.
BENCHMARK(BM_DefinitionsOverLoad)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
