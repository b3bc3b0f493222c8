// The skill tree and the item labels on the real context, in the same run
// (the figure is the counter "ratio"):
//   BM_SkillTreeScreen: the sample's first skill tree for a warden with points
//   in both skills (the panel, the texts, the buttons, two full-display skill
//   slots with their levels, costs and link box, and their raise and lower
//   buttons) updated and drawn, against as many base widgets at the same
//   places, each with the widget's picture or its text of the moment fixed
//   (goal: at most 2x).
//   BM_GroundItemLabels: 200 items lying at 40 screen points, their labels
//   placed apart and drawn by the help pop-up and the label under the mouse
//   looked for, against the same 200 drawText calls of the labels at the
//   places the pop-up gave them (goal: at most 2x).
// Each side ends with glFinish.
#include <GL/gl.h>

#include <memory>
#include <vector>

#include "bench/client/gl/GameScreensBench.h"
#include "client/EntityClient.h"
#include "client/GameClient.h"
#include "client/PlayerClient.h"
#include "client/screens/GameScreens.h"
#include "client/screens/UIHelp.h"
#include "engine/core/Report.h"
#include "engine/database/Database.h"
#include "game/defs/GameDefinitions.h"
#include "game/defs/SkillTree.h"
#include "net/ClientSystem.h"
#include "net/transport/NetTypes.h"
#include "render/DrawTrace.h"
#include "ui/UIBindings.h"
#include "ui/UIMenu.h"
#include "ui/UISystem.h"

namespace {

using Clock = std::chrono::steady_clock;

// A client whose entity slots the benchmark fills itself.
class LabelClient : public GameClient {
public:
    EntityClient* getEntity(int n) const override
    {
        return n >= 0 && n < static_cast<int>(items.size()) ? items[static_cast<size_t>(n)].get() : nullptr;
    }
    std::vector<std::unique_ptr<EntityClient>> items;
};

struct ScreensSetup : GameScreensBench {
    ScreensSetup()
        : GameScreensBench({"Database", "Shaders", "Textures", "Fonts", "UI", "Loc"}, new LabelClient, false, true)
    {
        if (!started)
            return;
        client = static_cast<LabelClient*>(gGameClient);
        PlayerClient* player = gGameClient->getPlayer();
        player->setCharacterClass(gGameDefinitions->getCharacterClassIndexByEntryName("ClassWarden"));
        player->refreshSkills();
        player->getStats()->set(static_cast<CharacterStat>(getSkillSlotStat(0, 0)), 3);
        player->getStats()->set(static_cast<CharacterStat>(getSkillSlotStat(0, 1)), 2);
        player->getStats()->set(kCharacterStatSkillPointsLeft, 4);
        ready = player->getSkill(0, 0) != nullptr;
    }

    LabelClient* client = nullptr;
    bool ready = false;
};

void BM_SkillTreeScreen(benchmark::State& state)
{
    ScreensSetup screens;
    if (!screens.ready || !gUISystem->findMenu("SkillTree1")) {
        state.SkipWithError("no display or no sample skill tree");
        return;
    }
    gUISystem->pushMenu("SkillTree1");
    UIMenu* tree = gUISystem->findMenu("SkillTree1");
    tree->update(0.0f);
    gResourceSystem->waitForAllLoads();
    // Each widget's base part with its picture, or its text as it reads now, fixed.
    UIMenu plain;
    for (UIWidget* widget : tree->getWidgets()) {
        UIWidget* w = nullptr;
        if (widget->getText().empty()) {
            w = new UIWidget(*widget);
        } else {
            w = new UIWidget;
            w->setText(widget->getText());
            w->setTextAlignment(widget->getTextAlignment());
        }
        w->setPosition(widget->getScreenPosition());
        w->setSize(widget->getSize());
        w->setParentWidget(nullptr);
        w->setMenu(nullptr);
        plain.addWidget(w);
    }
    plain.setShown(true, true);
    gResourceSystem->waitForAllLoads();
    screens.setup.graphics->acquireContext(false);
    screens.setup.graphics->begin2D();
    screens.setup.graphics->set2DRenderState();
    Clock::duration subject{}, baseline{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        tree->update(0.016f);
        tree->draw();
        glFinish();
        const auto t1 = Clock::now();
        plain.update(0.016f);
        plain.draw();
        glFinish();
        const auto t2 = Clock::now();
        subject += t1 - t0;
        baseline += t2 - t1;
    }
    screens.setup.graphics->releaseContext();
    setRatio(state, subject, baseline);
    state.counters["widgets"] = static_cast<double>(tree->getWidgets().size());
    plain.deleteWidgets();
}
BENCHMARK(BM_SkillTreeScreen)->Unit(benchmark::kMicrosecond);

void BM_GroundItemLabels(benchmark::State& state)
{
    ScreensSetup screens;
    const DatabaseEntry* kinds[] = {gDatabase ? gDatabase->findEntry("HealingDraught") : nullptr,
                                    gDatabase ? gDatabase->findEntry("ArmingSword") : nullptr,
                                    gDatabase ? gDatabase->findEntry("RyeBread") : nullptr};
    if (!screens.ready || !kinds[0] || !kinds[1] || !kinds[2]) {
        state.SkipWithError("no display or no sample items");
        return;
    }
    // Five items at each of 40 points spread over the screen's middle.
    constexpr int kItems = 200;
    constexpr int kPoints = 40;
    for (int i = 0; i < kItems; ++i) {
        const int point = i % kPoints;
        const int x = 80 + (point % 8) * 64;
        const int y = 120 + (point / 8) * 60;
        EntityRecord record;
        record.definition = kinds[i % 3]->getIndex();
        Position at = gClientSystem->screenToWorldFrom(x, y, gClientSystem->getPlayerPosition(), true, false);
        at.valid = true;
        record.position = record.movePosition = at;
        auto e = std::make_unique<EntityClient>();
        e->apply(record, kNetworkObjectTypeItemGround, true);
        e->setEntityNumber(i);
        e->setPosition(at);
        screens.client->items.push_back(std::move(e));
    }
    gUserVarSystem->setString("ui_useShowItemsToggle", "1");
    auto help = std::make_unique<UIHelp>();
    gResourceSystem->waitForAllLoads();
    // The labels and the places the pop-up gives them, for the baseline's calls.
    DrawTrace trace;
    gGraphicsSystem->setDrawTrace(&trace);
    help->draw();
    gGraphicsSystem->setDrawTrace(nullptr);
    std::vector<DrawCall> texts;
    for (const DrawCall& call : trace.getCalls())
        if (call.operation == DrawCall::kText)
            texts.push_back(call);
    if (static_cast<int>(texts.size()) != kItems || help->countPlacedBoxes() != kItems) {
        state.SkipWithError("the labels were not all drawn");
        return;
    }
    screens.setup.graphics->acquireContext(false);
    screens.setup.graphics->begin2D();
    screens.setup.graphics->set2DRenderState();
    Clock::duration subject{}, baseline{};
    int found = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        help->draw();
        found += help->getLabelEntity() ? 1 : 0;
        glFinish();
        const auto t1 = Clock::now();
        for (const DrawCall& call : texts)
            gGraphicsSystem->drawText(help->getFont(), call.text, static_cast<int>(call.x0), static_cast<int>(call.y0),
                                      call.color, false, 1.0f);
        glFinish();
        const auto t2 = Clock::now();
        subject += t1 - t0;
        baseline += t2 - t1;
    }
    screens.setup.graphics->releaseContext();
    benchmark::DoNotOptimize(found);
    setRatio(state, subject, baseline);
    state.counters["labels"] = kItems;
}
BENCHMARK(BM_GroundItemLabels)->Unit(benchmark::kMicrosecond);

} // namespace
