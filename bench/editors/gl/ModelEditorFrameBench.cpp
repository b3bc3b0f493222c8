// The model editor's frame on the real context over the staged sample models,
// in the same run (the figure is the counter "ratio"):
//   BM_ModelEditorFrame: the editor's draw of the 30-bone figure in its idle
//   with the sword on the figure's weapon tag, against the same two models
//   queued by GraphicsSystem::addModel directly under the same camera, clears
//   and light (goal: at most 1.2x).
// Each side ends with glFinish, so what the driver does is counted.
#include <GL/gl.h>

#include "bench/render/gl/TownBench.h"
#include "client/EntityClient.h"
#include "editors/ModelEditor.h"
#include "engine/resources/ResourceSystem.h"

namespace {

struct EditorStage : TownBench {
    EditorStage()
    {
        if (!ready)
            return;
        ModelEditor::create();
        ModelEditor::registerCommands();
        gModelEditor->setActive(true);
        gUserVarSystem->setString("ModelEditorModel", "Models/Figure/figure.mdl");
        gUserVarSystem->setString("ModelEditorAttachmentModel", "Models/Items/sword.mdl");
        gUserVarSystem->setString("ModelEditorShowAttachment", "1");
        gModelEditor->update(0.0f);
        gResourceSystem->waitForAllLoads();
        gModelEditor->update(0.1f);
        ready = setup.ready() && gModelEditor->getModel() && gModelEditor->getAttachmentModel() &&
                gModelEditor->getCurrentTag() != -1;
    }
    ~EditorStage() { ModelEditor::destroy(); }
    void editorFrame()
    {
        setup.graphics->beginFrame();
        gModelEditor->draw();
        glFinish();
    }
    // What the editor draws, queued by hand.
    void directFrame()
    {
        GraphicsSystem& g = *setup.graphics;
        const EntityClient& figure = *gModelEditor->getModelEntity();
        const EntityClient& sword = *gModelEditor->getAttachmentEntity();
        g.beginFrame();
        g.setCamera(gModelEditor->getCameraTarget(), gModelEditor->getCameraEye(), gModelEditor->getZoom());
        g.clearBuffers();
        g.clearRenderSurfaces();
        gLightingSystem->clearLights();
        gLightingSystem->addLight(Position(-1, Vector2(900.0f, 1000.0f)), Color(1.0f, 1.0f, 1.0f), 100.0f, 0);
        Position3 at;
        Matrix3x3 rotation;
        figure.getWorldTransform(at, rotation);
        g.addModel(nullptr, figure.getModelHandle(), nullptr, figure.getAnimation(), figure.getAnimationTime(), at,
                   rotation, figure.getDirection(), 1.0f, false, 1.0f, false, false, at, ResourceHandle(), nullptr);
        figure.getTagTransform(gModelEditor->getCurrentTag(), at, rotation);
        g.addModel(nullptr, sword.getModelHandle(), nullptr, sword.getAnimation(), sword.getAnimationTime(), at,
                   rotation, sword.getDirection(), 1.0f, false, 1.0f, false, false, at, ResourceHandle(), nullptr);
        g.drawRenderSurfaces();
        glFinish();
    }
};

void BM_ModelEditorFrame(benchmark::State& state)
{
    EditorStage stage;
    if (!stage.ready) {
        state.SkipWithError("no display or models");
        return;
    }
    timeFramePair(
        state, *stage.setup.graphics, [&] { stage.editorFrame(); }, [&] { stage.directFrame(); });
}
BENCHMARK(BM_ModelEditorFrame)->Unit(benchmark::kMillisecond);

} // namespace
