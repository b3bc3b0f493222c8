// The area editor's whole-level view on the real context over the staged
// sample world, in the same run (the figure is the counter "ratio"):
//   BM_WholeLevelView: one frame of the editor's view of the town's area file
//   laid out as the whole level, every tile queued and drawn, against the
//   game's own world pass over the town's level (camera, tile window, queue,
//   sort and batches) (goal: at most 1.5x).
// Each side ends with glFinish, so what the driver does is counted.
#include <GL/gl.h>

#include "bench/render/gl/TownBench.h"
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

struct EditorSetup : TownBench {
    EditorSetup()
    {
        if (!ready)
            return;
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
};

void BM_WholeLevelView(benchmark::State& state)
{
    EditorSetup world;
    if (!world.ready) {
        state.SkipWithError("no display, world or area");
        return;
    }
    timeFramePair(
        state, *world.setup.graphics, [&] { world.editorFrame(); }, [&] { world.worldFrame(); });
}
BENCHMARK(BM_WholeLevelView)->Unit(benchmark::kMillisecond);

} // namespace
