// The area editor's whole-level view on the real context over the staged
// sample world, in the same run (the figure is the counter "ratio"):
//   BM_WholeLevelView: one frame of the editor's view of the town's area file
//   laid out as the whole level, every tile queued and drawn, against the
//   game's own world pass over the town's level (camera, tile window, queue,
//   sort and batches) (goal: at most 1.5x).
// Each side ends with glFinish, so what the driver does is counted.
#include <GL/gl.h>

#include "bench/render/gl/GLBench.h"
#include "editors/AreaEditor.h"
#include "engine/core/Math.h"
#include "engine/database/Database.h"
#include "game/defs/GameDefinitions.h"
#include "game/world/Area.h"
#include "game/world/Level.h"
#include "game/world/World.h"
#include "net/ClientSystem.h"
#include "render/LightingSystem.h"
#include "render/RenderClient.h"
#include "render/model/ModelSystem.h"

namespace {

using Clock = std::chrono::steady_clock;

class InTown : public RenderClient {
public:
    Position getPlayerPosition() const override { return player; }
    bool isInGame() const override { return true; }
    int getCurrentLevel() const override { return player.level; }
    bool isGameStarted() const override { return true; }
    Position player;
};

struct EditorSetup {
    EditorSetup()
    {
        if (!setup.ready())
            return;
        copyStagedAssets(setup, {"Database", "Shaders", "Textures", "Models", "Fonts", "Levels"});
        gShaderSystem->init();
        ModelSystem::create();
        gModelSystem->registerLoaders();
        Database::create();
        gDatabase->load();
        GameDefinitions::create();
        LightingSystem::create();
        gLightingSystem->init();
        const Vector2 grid = gGameDefinitions->getGridSizeVector();
        Math::setPlacementGrid(grid.x, grid.y, gGameDefinitions->getGridOffset());
        LevelLayout::setLevelSize(gGameDefinitions->getLevelSize().x, gGameDefinitions->getLevelSize().y);
        World::registerAreaFileProcessor();
        World::createWorld();
        gWorld->setSeed(20240611u);
        if (!gWorld->create("World", 0))
            return;
        gWorld->addPlayer(-1, 0);
        gWorld->update();
        gUserVarSystem->setString("r_width", "640");
        gUserVarSystem->setString("r_height", "480");
        gUserVarSystem->setString("zoom", "1.4");
        setup.graphics->shutdownDisplay();
        setup.graphics->setup(0);
        client.player = Position(0, gGameDefinitions->getLevelSize() * 0.5f);
        setup.graphics->setClient(&client);
        ClientSystem::create();
        AreaEditor::create();
        AreaEditor::registerCommands();
        // The town's own area file, laid out as the whole level.
        String file = gWorld->getLevel(0)->area->areaFileName;
        if (file.substr(0, 7) == "Levels/")
            file = file.substr(7);
        gUserVarSystem->setString("EditorAreaFileName", file);
        gUserVarSystem->setString("EditorFullLevel", "1");
        gCommandSystem->execute("editor 1", true, CommandSource::Menu);
        gCommandSystem->execute("EditorLoadArea", true, CommandSource::Menu);
        ready = setup.ready() && gAreaEditor->getArea() && gAreaEditor->isFullLevelReady();
    }
    ~EditorSetup()
    {
        AreaEditor::destroy();
        ClientSystem::destroy();
        setup.graphics->setClient(nullptr);
        World::destroyWorld();
        LevelLayout::setLevelSize(0.0f, 0.0f);
        Math::setPlacementGrid(0.0f, 0.0f, 0.0f);
        LightingSystem::destroy();
        gResourceSystem->stopLoader();
        GameDefinitions::destroy();
        Database::destroy();
        ModelSystem::destroy();
    }
    void editorFrame()
    {
        setup.graphics->beginFrame();
        gAreaEditor->draw();
        glFinish();
    }
    void worldFrame()
    {
        GraphicsSystem& graphics = *setup.graphics;
        graphics.beginFrame();
        graphics.clearRenderSurfaces();
        graphics.setGameCamera(graphics.getZoom(), true);
        graphics.addLevelTiles(0.0f);
        graphics.drawRenderSurfaces();
        glFinish();
    }

    GLBenchShaderServices services;
    GLBenchSetup setup;
    InTown client;
    bool ready = false;
};

void BM_WholeLevelView(benchmark::State& state)
{
    EditorSetup world;
    if (!world.ready) {
        state.SkipWithError("no display, world or area");
        return;
    }
    GraphicsSystem& graphics = *world.setup.graphics;
    graphics.acquireContext(false);
    // Both once, then again once what they draw has loaded.
    world.editorFrame();
    world.worldFrame();
    const int depth = graphics.releaseContextFully();
    gResourceSystem->waitForAllLoads();
    graphics.reacquireContext(depth);
    Clock::duration subject{}, baseline{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        world.editorFrame();
        const auto t1 = Clock::now();
        world.worldFrame();
        const auto t2 = Clock::now();
        subject += t1 - t0;
        baseline += t2 - t1;
    }
    graphics.releaseContext();
    setRatio(state, subject, baseline);
}
BENCHMARK(BM_WholeLevelView)->Unit(benchmark::kMillisecond);

} // namespace
