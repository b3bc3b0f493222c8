// The widgets' bindings updated and drawn on the real context over the staged
// sample world, its fonts and texts, in the same run (the figure is the
// counter "ratio"):
//   BM_BoundWidgetsDrawn: 100 text widgets with two conditions and two text
//   sources each that read the local player, plus one widget per source of the
//   sample status menu, each asked for its visibility, its text built and
//   drawn, against the same widgets with the same texts fixed and no
//   conditions (goal: at most 2x).
// Each side ends with a flush and glFinish, so what the driver does is counted.
#include <GL/gl.h>

#include <memory>
#include <vector>

#include "bench/render/gl/TownBench.h"
#include "client/GameClient.h"
#include "client/UIGameBindings.h"
#include "engine/core/Math.h"
#include "engine/database/Database.h"
#include "engine/loc/Translation.h"
#include "game/defs/GameDefinitions.h"
#include "game/world/Level.h"
#include "game/world/World.h"
#include "net/ClientSystem.h"
#include "render/model/ModelSystem.h"
#include "ui/UIBindings.h"
#include "ui/UIEnums.h"
#include "ui/UISystem.h"
#include "ui/UIWidget.h"

namespace {

using Clock = std::chrono::steady_clock;

class Widget : public UIWidget {
public:
    // A bound widget reads the source given, or the two conditions and sources of the hundred.
    Widget(int i, UITextSource source = kSourceNone)
    {
        place(i);
        if (source != kSourceNone) {
            addTextSource(source, -1, String());
        } else {
            setShowCondition(kCondEntityValid);
            setHideCondition(kCondLowHealth);
            addTextSource(kSourcePlayerName, -1, String());
            addTextSource(kSourceBagCapacity, -1, String());
        }
    }
    // The same place with the text fixed.
    Widget(int i, const String& text)
    {
        place(i);
        addTextSource(kSourceText, -1, text);
    }

private:
    void place(int i)
    {
        setEntityType(kEntityPlayerClient);
        setPosition(Vector2(static_cast<float>(i % 5) * 124.0f, static_cast<float>(i / 5) * 20.0f));
        setSize(Vector2(120.0f, 18.0f));
    }
};

struct BindingsSetup {
    BindingsSetup()
    {
        if (!setup.ready())
            return;
        copyStagedAssets(setup, {"Database", "Shaders", "Textures", "Models", "Levels", "Fonts", "Loc", "UI"});
        gShaderSystem->init();
        if (!createSampleWorld())
            return;
        Translation::create();
        gTranslation->init();
        UISystem::create();
        gUISystem->readSettings();
        setupUITables();
        ClientSystem::create();
        GameClient::create();
        if (!gGameClient->createPlayer(false))
            return;
        gGameClient->getPlayer()->setEntityName("Aldra");
        gResourceSystem->waitForAllLoads();
        ready = true;
    }
    ~BindingsSetup()
    {
        if (drawing)
            setup.graphics->releaseContext();
        UIBindings::clear();
        GameClient::destroy();
        ClientSystem::destroy();
        UISystem::destroy();
        Translation::destroy();
        World::destroyWorld();
        LevelLayout::setLevelSize(0.0f, 0.0f);
        Math::setPlacementGrid(0.0f, 0.0f, 0.0f);
        gResourceSystem->stopLoader();
        GameDefinitions::destroy();
        Database::destroy();
        ModelSystem::destroy();
    }
    bool start(benchmark::State& state)
    {
        if (!ready) {
            state.SkipWithError("no display, world or player");
            return false;
        }
        setup.graphics->acquireContext(false);
        drawing = true;
        setup.graphics->begin2D();
        setup.graphics->set2DRenderState();
        return true;
    }

    GLBenchShaderServices services;
    GLBenchSetup setup;
    bool ready = false;
    bool drawing = false;
};

void drawAll(const std::vector<std::unique_ptr<Widget>>& widgets)
{
    for (const auto& w : widgets)
        if (w->isVisible())
            w->draw();
    gGraphicsSystem->flushBatch(nullptr, false);
    glFinish();
}

void BM_BoundWidgetsDrawn(benchmark::State& state)
{
    BindingsSetup bindings;
    if (!bindings.start(state))
        return;
    std::vector<std::unique_ptr<Widget>> bound, fixed;
    for (int i = 0; i < 100; ++i)
        bound.push_back(std::make_unique<Widget>(i));
    const UITextSource status[] = {kSourcePlayerNameAndTitle, kSourcePlayerClassName, kSourceAreaName,
                                   kSourceColoredGameTime,    kSourceBagCapacity,     kSourceColoredCovenantName};
    for (UITextSource source : status)
        bound.push_back(std::make_unique<Widget>(static_cast<int>(bound.size()), source));
    // The baseline draws the very texts the bound widgets show.
    for (size_t i = 0; i < bound.size(); ++i)
        fixed.push_back(std::make_unique<Widget>(static_cast<int>(i), bound[i]->buildSourceText()));
    // The fonts and every glyph page the texts use, loaded.
    drawAll(bound);
    drawAll(fixed);
    gResourceSystem->waitForAllLoads();
    Clock::duration subject{}, baseline{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        drawAll(bound);
        const auto t1 = Clock::now();
        drawAll(fixed);
        const auto t2 = Clock::now();
        subject += t1 - t0;
        baseline += t2 - t1;
    }
    setRatio(state, subject, baseline);
    state.counters["widgets"] = static_cast<double>(bound.size());
}
BENCHMARK(BM_BoundWidgetsDrawn)->Unit(benchmark::kMicrosecond);

} // namespace
