// The relations screen drawn on the real context over the sample's pages,
// fonts and crests, in the same run (the figure is the counter "ratio"):
//   BM_RelationOverview: the overview of 32 covenants (496 pairs of a relation,
//   a treaty and a trade-route line, and the 32 covenants' small menus) against
//   its own line calls replayed raw (goal: at most 2x).
//   BM_PowerGraph: the power page over 40 recorded minutes of 32 covenants
//   (32 x 20 segments and the labels) against its own line calls replayed raw
//   (goal: at most 2x).
// Each side ends with a flush and glFinish, so what the driver does is counted.
#include <GL/gl.h>

#include <vector>

#include "bench/render/gl/TownBench.h"
#include "client/CovenantClient.h"
#include "client/GameClient.h"
#include "client/PlayerCovenantClient.h"
#include "client/UIGameBindings.h"
#include "client/screens/GameScreens.h"
#include "client/screens/UIRelationsMenu.h"
#include "engine/core/Math.h"
#include "engine/database/Database.h"
#include "engine/loc/Translation.h"
#include "game/defs/GameDefinitions.h"
#include "game/world/Level.h"
#include "game/world/World.h"
#include "net/ClientSystem.h"
#include "render/DrawTrace.h"
#include "render/model/ModelSystem.h"
#include "tests/client/screens/RelationsPages.h"
#include "ui/UIBindings.h"
#include "ui/UIEnums.h"
#include "ui/UISystem.h"

namespace {

constexpr int kCovenants = 32;

struct RelationsSetup {
    RelationsSetup()
    {
        if (!setup.ready())
            return;
        copyStagedAssets(
            setup, {"Database", "Shaders", "Textures", "Models", "Levels", "Fonts", "Loc", "UI", "Crests", "Traits"});
        gShaderSystem->init();
        if (!createSampleWorld())
            return;
        Translation::create();
        gTranslation->init();
        UISystem::create();
        gUISystem->readSettings();
        setupUITables();
        registerClientBindings();
        registerGameScreens();
        ClientSystem::create();
        GameClient::create();
        if (!gGameClient->createPlayer(false) || !loadScreen())
            return;
        makeCovenants();
        screen->setShown(true, false);
        screen->update(0.0f);
        gResourceSystem->waitForAllLoads();
        ready = true;
    }
    ~RelationsSetup()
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
    bool loadScreen()
    {
        screen = loadRelationsMenus(true);
        return screen && screen->getMainMenu() && screen->getPowerCompareMenu();
    }
    // Every pair with a relation, a treaty and a trade route; 40 minutes of history.
    void makeCovenants()
    {
        const int kinds = gGameDefinitions->getNumCovenantDefinitions();
        for (int i = 0; i < kCovenants; ++i)
            gGameClient->getCovenant(i, true)->setDefinitionIndex(i % kinds);
        PlayerCovenantClient* own = gGameClient->getPlayerCovenant();
        if (!own)
            own = &gGameClient->createPlayerCovenant();
        own->setOwnIndex(kCovenants - 1);
        gGameClient->setCovenantCount(kCovenants);
        for (int i = 0; i < kCovenants; ++i)
            for (int j = 0; j < kCovenants; ++j)
                if (i != j) {
                    CovenantClient* c = gGameClient->getCovenant(i, false);
                    c->setRelation(j, static_cast<float>((i * 7 + j * 13) % 100));
                    c->setTreaty(j, (i + j) % 2 ? kCovenantTreatyWar : kCovenantTreatyAlliance);
                    c->setTradeRoute(j, kTradeRouteSmall);
                }
        for (int minute = 0; minute < 40; ++minute) {
            Time at;
            at.minutes = minute;
            WorldHistorySnapshot* snapshot = own->getHistorySnapshot(at);
            for (int c = 0; c < snapshot->covenants.count(); ++c)
                for (int k = 0; k < 5; ++k)
                    snapshot->covenants[static_cast<size_t>(c)].power[k] = 10 + minute * (c + 1) + k;
        }
        for (int c = 0; c < kCovenants; ++c)
            for (int k = 0; k < 5; ++k)
                gGameClient->getCovenant(c, false)->setPower(k, 50 + c * 3 + k);
    }
    bool start(benchmark::State& state)
    {
        if (!ready) {
            state.SkipWithError("no display, sample pages or covenants");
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
    UIRelationsMenu* screen = nullptr;
    bool ready = false;
    bool drawing = false;
};

void finish()
{
    gGraphicsSystem->flushBatch(nullptr, false);
    glFinish();
}

// The page drawn by the screen against the lines it drew, replayed.
void timePage(benchmark::State& state, RelationsSetup& relations, size_t expectedLines)
{
    UIRelationsMenu& screen = *relations.screen;
    DrawTrace trace;
    gGraphicsSystem->setDrawTrace(&trace);
    screen.draw();
    gGraphicsSystem->setDrawTrace(nullptr);
    std::vector<DrawCall> lines;
    for (const DrawCall& call : trace.getCalls())
        if (call.operation == DrawCall::kLine)
            lines.push_back(call);
    if (lines.size() != expectedLines) {
        state.SkipWithError("the page drew another number of lines");
        return;
    }
    timeFramePair(
        state, *gGraphicsSystem,
        [&] {
            screen.draw();
            finish();
        },
        [&] {
            for (const DrawCall& call : lines)
                gGraphicsSystem->drawLine2D(Vector2(call.x0, call.y0), Vector2(call.x1, call.y1), call.lineWidth,
                                            call.color, call.flags);
            finish();
        });
    state.counters["lines"] = static_cast<double>(lines.size());
}

void BM_RelationOverview(benchmark::State& state)
{
    RelationsSetup relations;
    if (!relations.start(state))
        return;
    constexpr size_t kPairs = kCovenants * (kCovenants - 1) / 2;
    timePage(state, relations, kPairs * 3 + 3);
}
BENCHMARK(BM_RelationOverview)->Unit(benchmark::kMicrosecond);

void BM_PowerGraph(benchmark::State& state)
{
    RelationsSetup relations;
    if (!relations.start(state))
        return;
    relations.screen->menuCommand("ShowPowerCompare");
    timePage(state, relations, kCovenants * 20);
}
BENCHMARK(BM_PowerGraph)->Unit(benchmark::kMicrosecond);

} // namespace
