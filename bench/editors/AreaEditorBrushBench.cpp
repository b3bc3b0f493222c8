// A brush stroke of the area editor in the same run as its baseline (the
// figure is the counter "ratio"):
//   BM_BrushStroke: a press of a radius-8 brush in the middle of the whole
//   level (289 tiles painted, the blended tiles around each invalidated)
//   against the same 289 AreaResource::setTileShader calls in a plain loop
//   (goal: at most 2x).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>

#include "editors/AreaEditor.h"
#include "engine/commands/CommandSystem.h"
#include "engine/core/Report.h"
#include "engine/database/Database.h"
#include "engine/files/FileSystem.h"
#include "engine/platform/PlatformSystem.h"
#include "engine/resources/ResourceSystem.h"
#include "engine/uservars/UserVarSystem.h"
#include "game/defs/GameDefinitions.h"
#include "game/world/AreaResource.h"
#include "game/world/Level.h"
#include "net/ClientSystem.h"
#include "render/shaders/defs/ShaderSystem.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFileSystem.h"
#include "tests/support/TestPlatformSystem.h"

namespace {

using Clock = std::chrono::steady_clock;

// The sample's geometry: a level of 4 x 4 blocks of 16 x 16 tiles.
const char* const kDefinitions = "GameSystem\n{\n TileSize 32\n GridSize 16\n GridOffset 8\n LevelTileWidth 64\n"
                                 " LevelTileHeight 64\n BlockTileWidth 16\n BlockTileHeight 16\n}\n";

struct BrushSetup {
    BrushSetup()
    {
        setReportSink([](int, const String&) {});
        PlatformSystem::install(new TestPlatformSystem);
        FileSystem::install(new TestFileSystem(root.str()), "Assets");
        CommandSystem::create();
        UserVarSystemBase::install(new UserVarSystemBase());
        // Requests queue and nothing loads: painting stores handles.
        ResourceSystem::create();
        ShaderSystem::create();
        Database::create();
        gDatabase->beginSubDatabase("bench.gdb", 0, -1);
        gDatabase->readEntries(kDefinitions, static_cast<int>(std::char_traits<char>::length(kDefinitions)));
        GameDefinitions::create();
        ClientSystem::create();
        AreaEditor::create();
        AreaEditor::registerCommands();
        run("editor 1");
        gUserVarSystem->setString("EditorFullLevel", "1");
        gAreaEditor->update();
        run("EditorTextureMode");
        gUserVarSystem->setString("EditorTexture", "tiles/grass");
        run("EditorBrushSize 8");
        // The middle of the level, as the camera shows it.
        const float t = gGameDefinitions->getTileSize();
        const Position middle(-1, Vector2(32.5f * t, 32.5f * t));
        const Vector2 at = gClientSystem->worldToScreenFrom(middle, Position(gAreaEditor->getCameraPosition()), true);
        x = static_cast<int>(std::lround(at.x));
        y = static_cast<int>(std::lround(at.y));
        gShaderSystem->requestShader("tiles/grass", shader);
    }
    ~BrushSetup()
    {
        shader = ResourceHandle();
        AreaEditor::destroy();
        ClientSystem::destroy();
        GameDefinitions::destroy();
        Database::destroy();
        ShaderSystem::destroy();
        ResourceSystem::destroy();
        UserVarSystemBase::destroy();
        CommandSystem::destroy();
        FileSystem::destroy();
        PlatformSystem::destroy();
        setReportSink(nullptr);
    }
    static void run(const char* line) { gCommandSystem->execute(line, true, CommandSource::Menu); }

    TempDir root;
    int x = 0;
    int y = 0;
    ResourceHandle shader;
};

void BM_BrushStroke(benchmark::State& state)
{
    BrushSetup setup;
    AreaResource* area = gAreaEditor->getArea();
    Level* level = gAreaEditor->getLevel();
    if (!area || !level || !gAreaEditor->isFullLevelReady()) {
        state.SkipWithError("no whole level");
        return;
    }
    // The same 289 tiles, by block and place in it, for the baseline.
    struct Target {
        int block;
        int x;
        int y;
    };
    std::vector<Target> targets;
    for (int i = -8; i <= 8; ++i)
        for (int j = -8; j <= 8; ++j) {
            int column = 0, row = 0, lx = 0, ly = 0;
            const int slot = level->tileToBlock(32 + i, 32 + j, column, row, lx, ly);
            targets.push_back({level->getBlockAt(slot), lx, ly});
        }
    Clock::duration subject{}, baseline{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        gAreaEditor->mouseButton(0, true, setup.x, setup.y);
        const auto t1 = Clock::now();
        for (const Target& target : targets)
            area->setTileShader(target.block, target.x, target.y, setup.shader);
        const auto t2 = Clock::now();
        gAreaEditor->mouseButton(0, false, setup.x, setup.y);
        subject += t1 - t0;
        baseline += t2 - t1;
    }
    const double s = std::chrono::duration<double>(subject).count();
    const double b = std::chrono::duration<double>(baseline).count();
    const double n = static_cast<double>(state.iterations());
    state.counters["ratio"] = b > 0 ? s / b : 0.0;
    state.counters["us"] = n > 0 ? s * 1e6 / n : 0.0;
    state.counters["baseline_us"] = n > 0 ? b * 1e6 / n : 0.0;
    state.counters["tiles"] = static_cast<double>(targets.size());
}
BENCHMARK(BM_BrushStroke)->Unit(benchmark::kMicrosecond);

} // namespace
