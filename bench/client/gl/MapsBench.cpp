// The two maps on the real context over the staged sample world, in the same
// run (the figure is the counter "ratio"):
//   BM_MiniMapWindowFill: the mini map's whole window at zoom 32 (128 x 128
//   tiles, one texel each from the 1 x 1 level of the tile's texture, scaled
//   by the smoothed explored value) against a plain loop copying the same
//   texels from pointers into the same mip images, looked up beforehand, in
//   a function of its own that starts a cache line (goal: at most 3x).
//   BM_MiniMapWindowFillMarked: the same with 200 map-marking entities in the
//   client's slots over the window, against the same plain loop whose
//   pointers lead to the marking entities' shaders where they stand.
//   BM_MiniMapFrameUpdate: the window's update of a frame whose camera stays
//   in its cell with nothing newly explored (the window is filled again only
//   when those change) against the same plain copy loop.
//   BM_MiniMapFrameUpdateMarked: the same with the 200 map-marking entities,
//   whose covered tiles every update looks at again.
//   BM_ExplorationStep: one exploration step of the world map around the
//   player, on a level cleared before each step so that every texel in range
//   is recomputed, against a plain loop over the same texels in range that
//   computes the same values from the points' distances and writes them with
//   the same colours, looked up beforehand (goal: at most 2x).
#include <GL/gl.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/render/gl/TownBench.h"
#include "client/GameClient.h"
#include "client/MiniMap.h"
#include "client/WorldMap.h"
#include "engine/core/Math.h"
#include "engine/database/Database.h"
#include "game/actors/Entity.h"
#include "game/defs/GameDefinitions.h"
#include "game/world/Level.h"
#include "game/world/World.h"
#include "net/transport/NetState.h"
#include "render/model/ModelSystem.h"
#include "render/textures/TextureResource.h"

namespace {

using Clock = std::chrono::steady_clock;

struct MapsSetup {
    MapsSetup()
    {
        if (!setup.ready())
            return;
        copyStagedAssets(setup, {"Database", "Shaders", "Textures", "Models", "Levels"});
        gShaderSystem->init();
        if (!createSampleWorld())
            return;
        gWorld->addPlayer(-1, 0);
        gWorld->update();
        gResourceSystem->waitForAllLoads();
        player = Position(0, gGameDefinitions->getLevelSize() * 0.5f);
        WorldMap::create();
        gWorldMap->init();
        gWorldMap->syncWithWorld();
        MiniMap::create();
        gMiniMap->init();
        gUserVarSystem->setString("miniMapZoom", "32");
        // Every texture the window shows, loaded.
        gMiniMap->updateWindow(player);
        gResourceSystem->waitForAllLoads();
        ready = gWorldMap->getLevelSize() > 0;
    }
    // count map-marking entities in the client's first slots, on a grid over level 0.
    void addMarkers(int count)
    {
        static const char kStone[] = "BenchMapStone { ModelName \"Props/crate.mdl\" AlwaysUseMapShader 1 MapShader "
                                     "\"map/cave\" }\n";
        gDatabase->beginSubDatabase("mapsBench.gdb", -1, -1);
        gDatabase->readEntries(kStone, static_cast<int>(std::strlen(kStone)));
        gGameClient = new GameClient;
        const float tile = gGameDefinitions->getTileSize(), grid = gGameDefinitions->getGridSize();
        NetState state;
        for (int i = 0; i < count; ++i) {
            const Position at(0, Vector2(static_cast<float>(4 + (i % 20) * 3) * tile + grid + 1.0f,
                                         static_cast<float>(4 + (i / 20) * 5) * tile + grid));
            Entity stone;
            stone.setDefinition(gDatabase->findEntry("BenchMapStone"));
            stone.setEntityNumber(i);
            stone.setPosition(at);
            stone.setMovePosition(at);
            PackedData s;
            s.packed = true;
            s.startObject(nullptr, false);
            stone.writePackedData(s);
            stone.writeKindData(s);
            s.finishObject(true);
            state.store(std::shared_ptr<PackedDataObject>(s.releaseObject()), stone.getNetworkObjectType(), i);
        }
        gGameClient->reapplyEntities(state);
        // The marking shader's texture loaded too.
        gMiniMap->updateWindow(player);
        gResourceSystem->waitForAllLoads();
    }
    ~MapsSetup()
    {
        delete gGameClient;
        gGameClient = nullptr;
        MiniMap::destroy();
        WorldMap::destroy();
        World::destroyWorld();
        LevelLayout::setLevelSize(0.0f, 0.0f);
        Math::setPlacementGrid(0.0f, 0.0f, 0.0f);
        gResourceSystem->stopLoader();
        GameDefinitions::destroy();
        Database::destroy();
        ModelSystem::destroy();
    }
    bool start(benchmark::State& state) const
    {
        if (!ready)
            state.SkipWithError("no display or no world");
        return ready;
    }

    GLBenchShaderServices services;
    GLBenchSetup setup;
    Position player;
    bool ready = false;
};

// The plain copy on a line of its own: inlined into the benchmark its loop
// took 14 or 21 us by where the linker happened to place the function.
[[gnu::noinline, gnu::aligned(64)]] void copyTexels(const uint8_t* const* sources, const float* explored, size_t count,
                                                    uint8_t* plain)
{
    static const uint8_t kBlack[4] = {0, 0, 0, 255};
    for (size_t i = 0; i < count; ++i) {
        uint8_t* out = plain + i * 4;
        const uint8_t* in = sources[i] ? sources[i] : kBlack;
        const float e = sources[i] ? explored[i] : 1.0f;
        if (e >= 1.0f) {
            std::memcpy(out, in, 4);
        } else if (e <= 0.0f) {
            std::memcpy(out, kBlack, 4);
        } else {
            out[0] = static_cast<uint8_t>(static_cast<float>(in[0]) * e);
            out[1] = static_cast<uint8_t>(static_cast<float>(in[1]) * e);
            out[2] = static_cast<uint8_t>(static_cast<float>(in[2]) * e);
            out[3] = in[3];
        }
    }
}

void fillWindow(benchmark::State& state, int markers)
{
    MapsSetup maps;
    if (!maps.start(state))
        return;
    if (markers > 0)
        maps.addMarkers(markers);
    // The town explored around the player, so that the window mixes explored,
    // half explored and black tiles.
    for (int step = 0; step < 8; ++step) {
        Position at = maps.player;
        at.x += static_cast<float>(step) * 96.0f;
        gWorldMap->explore(at);
    }
    // The baseline's sources: each tile's 1 x 1 level and its explored value, found beforehand.
    constexpr int kTiles = MiniMap::kTextureSize;
    std::vector<const uint8_t*> sources(static_cast<size_t>(kTiles * kTiles), nullptr);
    std::vector<float> explored(sources.size(), 0.0f);
    int cx = 0, cy = 0;
    gWorld->getGridCell(maps.player, cx, cy);
    const int originX = cx - kTiles / 2 - 1, originY = cy - kTiles / 2 - 1;
    for (int row = 0; row < kTiles; ++row)
        for (int column = 0; column < kTiles; ++column) {
            const int gx = originX + column, gy = originY + (kTiles - 1 - row);
            int level = -1, x = 0, y = 0;
            gWorld->getNeighbourTile(0, gx, gy, level, x, y);
            ResourceHandle shader = gGameClient ? gGameClient->getMapShaderAt(level, x, y) : ResourceHandle();
            if (!shader.isValid())
                shader = gWorld->getTileShaderAt(level, x, y, false);
            const TextureResource* texture = level >= 0 ? gGraphicsSystem->getShaderTexture(shader) : nullptr;
            const size_t i = static_cast<size_t>(row * kTiles + column);
            sources[i] = texture ? texture->getMip1() : nullptr;
            explored[i] = gWorldMap->getSmoothedExplored(0, gx, gy, false);
        }
    std::vector<uint8_t> plain(static_cast<size_t>(kTiles * kTiles * 4));
    Clock::duration subject{}, baseline{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        gMiniMap->updateWindow(maps.player);
        benchmark::DoNotOptimize(gMiniMap->getTexels());
        const auto t1 = Clock::now();
        copyTexels(sources.data(), explored.data(), sources.size(), plain.data());
        benchmark::DoNotOptimize(plain.data());
        const auto t2 = Clock::now();
        subject += t1 - t0;
        baseline += t2 - t1;
    }
    setRatio(state, subject, baseline);
}

void BM_MiniMapWindowFill(benchmark::State& state) { fillWindow(state, 0); }
BENCHMARK(BM_MiniMapWindowFill)->Unit(benchmark::kMicrosecond);

void BM_MiniMapWindowFillMarked(benchmark::State& state) { fillWindow(state, 200); }
BENCHMARK(BM_MiniMapWindowFillMarked)->Unit(benchmark::kMicrosecond);

// A frame's window update while the camera stays in its cell and nothing new
// is explored, against the same plain copy loop.
void frameUpdate(benchmark::State& state, int markers)
{
    MapsSetup maps;
    if (!maps.start(state))
        return;
    if (markers > 0)
        maps.addMarkers(markers);
    std::vector<const uint8_t*> sources(static_cast<size_t>(MiniMap::kTextureSize * MiniMap::kTextureSize),
                                        gMiniMap->getTexels());
    std::vector<uint8_t> plain(sources.size() * 4);
    gMiniMap->setCamera(maps.player, 1.0f);
    gGraphicsSystem->setGameCamera(1.0f, false);
    gMiniMap->update();
    Clock::duration subject{}, baseline{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        gMiniMap->update();
        benchmark::DoNotOptimize(gMiniMap->getTexels());
        const auto t1 = Clock::now();
        for (size_t i = 0; i < sources.size(); ++i)
            std::memcpy(plain.data() + i * 4, sources[i] + (i % 64) * 4, 4);
        benchmark::DoNotOptimize(plain.data());
        const auto t2 = Clock::now();
        subject += t1 - t0;
        baseline += t2 - t1;
    }
    setRatio(state, subject, baseline);
}

void BM_MiniMapFrameUpdate(benchmark::State& state) { frameUpdate(state, 0); }
BENCHMARK(BM_MiniMapFrameUpdate)->Unit(benchmark::kMicrosecond);

void BM_MiniMapFrameUpdateMarked(benchmark::State& state) { frameUpdate(state, 200); }
BENCHMARK(BM_MiniMapFrameUpdateMarked)->Unit(benchmark::kMicrosecond);

void BM_ExplorationStep(benchmark::State& state)
{
    MapsSetup maps;
    if (!maps.start(state))
        return;
    const Position player = maps.player;
    const int n = gWorldMap->getLevelSize();
    const float c = gGameDefinitions->getTileSize();
    int cellX = 0, cellY = 0;
    gWorld->getGridCell(player, cellX, cellY);
    const float centreX = static_cast<float>(cellX) * c + c / 2.0f;
    const float centreY = static_cast<float>(cellY) * c + c / 2.0f;
    const int steps = static_cast<int>(2.0f * WorldMap::kExploreRange / c);
    // The baseline's texels in range (all on the level here) and their colours, found beforehand.
    struct Texel {
        int index;
        float x, y;
        uint32_t color;
    };
    std::vector<Texel> inRange;
    for (int j = 0; j <= steps; ++j)
        for (int i = 0; i <= steps; ++i) {
            const float x = centreX - WorldMap::kExploreRange + static_cast<float>(i) * c;
            const float y = centreY - WorldMap::kExploreRange + static_cast<float>(j) * c;
            const int tx = static_cast<int>(std::floor(x / c)), ty = static_cast<int>(std::floor(y / c));
            if (tx >= 0 && ty >= 0 && tx < n && ty < n)
                inRange.push_back({tx + ty * n, x, y, gWorldMap->sampleTileColor(0, tx, ty)});
        }
    std::vector<uint32_t> plain(static_cast<size_t>(n * n), 0u);
    Clock::duration subject{}, baseline{};
    for (auto _ : state) {
        gWorldMap->clearLevel(0);
        std::fill(plain.begin(), plain.end(), 0u);
        const auto t0 = Clock::now();
        gWorldMap->explore(player);
        benchmark::DoNotOptimize(gWorldMap->getLevelTexels(0));
        const auto t1 = Clock::now();
        for (const Texel& t : inRange) {
            uint32_t& texel = plain[static_cast<size_t>(t.index)];
            const int stored = static_cast<int>(texel >> 24);
            if (stored >= 255)
                continue;
            const float d = std::hypot(t.x - player.x, t.y - player.y);
            int v = 0;
            if (d <= WorldMap::kExploreFull)
                v = 255;
            else if (d < WorldMap::kExploreRange)
                v = static_cast<int>(255.0f * (1.0f - (d - WorldMap::kExploreFull) / 100.0f));
            if (v > stored)
                texel = t.color | static_cast<uint32_t>(v) << 24;
        }
        benchmark::DoNotOptimize(plain.data());
        const auto t2 = Clock::now();
        subject += t1 - t0;
        baseline += t2 - t1;
    }
    setRatio(state, subject, baseline);
    state.counters["texels"] = static_cast<double>(inRange.size());
}
BENCHMARK(BM_ExplorationStep)->Unit(benchmark::kMicrosecond);

} // namespace
