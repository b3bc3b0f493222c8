// The class preview's model widget on the real context over the staged sample
// models and menus, in the same run (the figure is the counter "ratio"):
//   BM_ModelWidgetFrame: the widget's update and draw of the class's figure
//   with the sword on its weapon tag, against the same two models queued by
//   GraphicsSystem::addModel directly under the same camera and clear
//   (goal: at most 1.2x).
// Each side ends with glFinish, so what the driver does is counted.
#include <GL/gl.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "bench/render/gl/TownBench.h"
#include "client/EntityClient.h"
#include "client/screens/UIModelWidget.h"
#include "engine/resources/ResourceSystem.h"
#include "ui/UIMenu.h"

namespace {

struct PreviewStage : TownBench {
    PreviewStage()
    {
        if (!ready)
            return;
        copyStagedAssets(setup, {"UI"});
        UIModelWidget::registerWidgetClass();
        std::ifstream file(setup.root.path() / "app/Assets/UI/classpreview.mnu", std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        menu = std::make_unique<UIMenu>();
        TokenParser parser;
        parser.setText(text.data(), static_cast<int>(text.size()), false);
        menu->load(parser);
        widget = dynamic_cast<UIModelWidget*>(menu->findWidget("Figure"));
        if (!widget)
            return;
        widget->update(0.0f);
        gResourceSystem->waitForAllLoads();
        widget->update(0.1f);
        ready = setup.ready() && widget->getAttachmentTagIndex(0) != -1;
    }
    void widgetFrame()
    {
        setup.graphics->beginFrame();
        widget->update(0.0f);
        widget->draw();
        glFinish();
    }
    // What the widget draws, queued by hand.
    void directFrame()
    {
        GraphicsSystem& g = *setup.graphics;
        const EntityClient& figure = *widget->getEntity();
        const EntityClient& sword = *widget->getAttachment(0);
        g.beginFrame();
        const Position3 target(-1, Vector3(1000.0f, 1000.0f, 0.0f));
        Position3 eye(target);
        eye += g.getViewOffset();
        g.setCamera(target, eye, widget->getZoom());
        g.clearDepth();
        g.clearRenderSurfaces();
        Position3 at;
        Matrix3x3 rotation;
        figure.getWorldTransform(at, rotation);
        g.addModel(nullptr, figure.getModelHandle(), nullptr, figure.getAnimation(), figure.getAnimationTime(), at,
                   rotation, figure.getDirection(), 1.0f, true, 1.0f, false, false, at, ResourceHandle(), nullptr);
        figure.getTagTransform(widget->getAttachmentTagIndex(0), at, rotation);
        g.addModel(nullptr, sword.getModelHandle(), nullptr, sword.getAnimation(), sword.getAnimationTime(), at,
                   rotation, sword.getDirection(), 1.0f, true, 1.0f, false, false, at, ResourceHandle(), nullptr);
        g.drawRenderSurfaces();
        g.begin2D();
        g.set2DRenderState();
        glFinish();
    }

    std::unique_ptr<UIMenu> menu;
    UIModelWidget* widget = nullptr;
};

void BM_ModelWidgetFrame(benchmark::State& state)
{
    PreviewStage stage;
    if (!stage.ready) {
        state.SkipWithError("no display, menu or models");
        return;
    }
    timeFramePair(
        state, *stage.setup.graphics, [&] { stage.widgetFrame(); }, [&] { stage.directFrame(); });
}
BENCHMARK(BM_ModelWidgetFrame)->Unit(benchmark::kMillisecond);

} // namespace
