// The game state record and the world save on the sample content.
//
// State: Game::writeGameState for each of 8 players, as their clients' state
// messages carry it (against the record each acknowledged last), with 8 AI
// covenants and 64 quest slots; state_fraction is the 8 records of one step
// over the 50 ms step, first_state_fraction the 8 first ones (against the
// game's baseline).
// Goal: at most 0.005.
//
// Save and load: a sample world holding 1,400 saved entities (layout doors,
// torches, plates, traps and chests spread over its levels) written into a
// stream and read back on a reset Game, each over World::create of the same
// world measured in the same run (save_over_build, load_over_build; the load
// builds the world itself, so load_extra_over_build is what it adds).
// Goal: saving and loading each within 1x of the build.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "bench/game/GameServices.h"
#include "bench/game/SampleServices.h"
#include "engine/data/PackedDataObject.h"
#include "game/actors/ActorCovenant.h"
#include "game/actors/Player.h"
#include "game/server/SpawnSystem.h"

namespace {

constexpr double kStepSeconds = 0.05;
constexpr int kPlayers = 8;
constexpr int kCovenants = 8;
constexpr int kQuestSlots = 64;
constexpr int kSavedEntities = 1400;
constexpr uint32_t kSeed = 20240611u;

class SaveServices : public SampleServices {
public:
    SaveServices() : SampleServices(true)
    {
        SpawnSystem::create();
        gSpawnSystem->loadSettings();
        gGame->setRunning(true);
    }
    ~SaveServices()
    {
        gGame->clear();
        SpawnSystem::destroy();
    }
    SaveServices(const SaveServices&) = delete;
    SaveServices& operator=(const SaveServices&) = delete;
};

void BM_GameStateForEightPlayers(benchmark::State& state)
{
    SaveServices services;
    const char* kinds[] = {"Stoneguild", "Thornwardens", "AshenPact", "Duskriders", "Saltmarch", "Emberhold"};
    const Vector2 size = gGameDefinitions->getLevelSize();
    std::vector<ActorCovenant*> covenants;
    for (int i = 0; i < kCovenants; ++i) {
        auto* covenant = new ActorCovenant();
        gGame->addCovenant(covenant);
        covenant->setDefinitionIndex(gGameDefinitions->getCovenantDefinitionIndex(kinds[i % 6]));
        const float fx = 0.1f + 0.8f * static_cast<float>(i % 4) / 3.0f;
        const float fy = 0.2f + 0.6f * static_cast<float>(i / 4);
        covenant->setup(8, 1, Position(0, Vector2(fx * size.x, fy * size.y)));
        covenant->recalculateFromMembers();
        covenants.push_back(covenant);
    }
    for (ActorCovenant* covenant : covenants)
        covenant->initRelations();
    DatabaseEntry* definitions[] = {gDatabase->findEntry("QuestCullTheWolves"),
                                    gDatabase->findEntry("QuestLostPilgrim")};
    for (int i = 0; i < kQuestSlots; ++i)
        gGame->createQuest(definitions[i % 2], nullptr, 1 + i % 5);
    const int classIndex = gGameDefinitions->getCharacterClassIndexByEntryName("ClassWarden");
    std::vector<Player*> players;
    for (int i = 0; i < kPlayers; ++i) {
        Player* player = makeBenchCreature<Player>(i * 7, classIndex);
        gGame->addEntity(player);
        players.push_back(player);
    }
    // Each client's record goes against the last one it acknowledged: the
    // game's baseline at first, then its previous record (kept as the
    // connection keeps it).
    PackedDataObject* gameBaseline = gGame->getBaseline(kNetworkObjectTypeGame);
    std::vector<PackedDataObject*> previous(kPlayers, nullptr);
    double total = 0.0;
    double first = 0.0;
    int64_t bytes = 0;
    bool warm = false;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // One step's records, as the server sends them: the shared fields written once.
        gGame->beginStateRecords();
        for (int i = 0; i < kPlayers; ++i) {
            PackedData stream;
            stream.packed = true;
            stream.startObject(previous[static_cast<size_t>(i)] ? previous[static_cast<size_t>(i)] : gameBaseline,
                               false);
            gGame->writeGameState(players[static_cast<size_t>(i)], stream);
            stream.finishObject(true);
            delete previous[static_cast<size_t>(i)];
            previous[static_cast<size_t>(i)] = stream.releaseObject();
            bytes += warm ? stream.getSize() : 0;
        }
        gGame->endStateRecords();
        (warm ? total : first) += secondsSince(start);
        warm = true;
    }
    for (PackedDataObject* object : previous)
        delete object;
    const double steps = std::max(1.0, static_cast<double>(state.iterations()) - 1.0);
    state.counters["state_fraction"] = total / steps / kStepSeconds;
    state.counters["first_state_fraction"] = first / kStepSeconds;
    state.counters["bytes_per_record"] = static_cast<double>(bytes) / steps / kPlayers;
    state.counters["quests"] = gGame->getNumQuests();
    state.counters["covenants"] = gGame->getNumCovenants();
}
BENCHMARK(BM_GameStateForEightPlayers)->Unit(benchmark::kMicrosecond);

// 1,400 layout objects over the world's levels, on a grid of their own.
int placeSavedEntities()
{
    const char* models[] = {"Models/Layout/torch.mdl", "Models/Layout/ruinDoor.mdl", "Models/Layout/plate.mdl",
                            "Models/Layout/spikePit.mdl", "Models/Layout/hoardChest.mdl"};
    const Vector2 size = gGameDefinitions->getLevelSize();
    const int levels = gWorld->getLevelCount();
    const int perLevel = (kSavedEntities + levels - 1) / levels;
    const int across = 12;
    int placed = 0;
    for (int i = 0; i < kSavedEntities; ++i) {
        const int level = i / perLevel;
        const int k = i % perLevel;
        const Position at(level, Vector2(size.x * (0.05f + 0.9f * static_cast<float>(k % across) / across),
                                         size.y * (0.05f + 0.9f * static_cast<float>(k / across) / across)));
        if (gSpawnSystem->placeObjectAt(at, i % 8, models[i % 5]))
            ++placed;
    }
    return placed;
}

void BM_SaveAndLoadOverWorldBuild(benchmark::State& state)
{
    SaveServices services;
    double build = 0.0, save = 0.0, load = 0.0;
    int64_t runs = 0;
    int64_t bytes = 0;
    int placed = 0;
    bool loaded = true;
    for (auto _ : state) {
        gGame->clear();
        gWorld->reset();
        gWorld->setSeed(kSeed);
        auto start = std::chrono::steady_clock::now();
        gWorld->create("World", 0);
        // As a new world is made: its secret levels chosen.
        gWorld->setSecretSeed(kSeed + 1);
        build += secondsSince(start);
        gGame->createLevelData();
        gGame->setRunning(true);
        placed = placeSavedEntities();

        PackedData stream;
        start = std::chrono::steady_clock::now();
        gGame->writeWorld(stream);
        save += secondsSince(start);
        bytes = stream.getSize();

        gGame->clear();
        stream.rewind();
        start = std::chrono::steady_clock::now();
        loaded = gGame->readWorld(stream) && loaded;
        load += secondsSince(start);
        ++runs;
    }
    if (!loaded)
        state.SkipWithError("the saved world did not load");
    state.counters["save_over_build"] = save / build;
    state.counters["load_over_build"] = load / build;
    state.counters["load_extra_over_build"] = (load - build) / build;
    const double perRun = 1000.0 / static_cast<double>(std::max<int64_t>(runs, 1));
    state.counters["build_ms"] = build * perRun;
    state.counters["save_ms"] = save * perRun;
    state.counters["load_ms"] = load * perRun;
    state.counters["entities"] = placed;
    state.counters["file_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_SaveAndLoadOverWorldBuild)->Unit(benchmark::kMillisecond);

} // namespace
