// The character sheet on the real context, in the same run (the figure is the
// counter "ratio"):
//   BM_CharacterSheet: the sample sheet (attributes with base values, combat
//   values, damage, resistances and money, about fifty stat values reading
//   the local player) updated and drawn, against as many plain widgets with
//   the texts the sheet showed, fixed, at the same places (goal: at most 2x).
//   Each side ends with glFinish; "tooltip_us" is the Strength tooltip built
//   once a frame beside it, not counted in the ratio.
#include <GL/gl.h>

#include "bench/client/gl/GameScreensBench.h"
#include "client/GameClient.h"
#include "client/PlayerClient.h"
#include "client/UIGameBindings.h"
#include "client/screens/GameScreens.h"
#include "engine/core/Report.h"
#include "engine/database/Database.h"
#include "game/defs/GameDefinitions.h"
#include "net/ClientSystem.h"
#include "ui/UIBindings.h"
#include "ui/UIMenu.h"
#include "ui/UISystem.h"
#include "ui/UIWidget.h"

namespace {

using Clock = std::chrono::steady_clock;

struct SheetSetup : GameScreensBench {
    SheetSetup() : GameScreensBench({"Database", "Shaders", "Textures", "Fonts", "UI"}, nullptr, true, false)
    {
        if (!started)
            return;
        PlayerClient* player = gGameClient->getPlayer();
        player->setCharacterClass(gGameDefinitions->getCharacterClassIndexByEntryName("ClassWarden"));
        player->setEntityName("Aldra");
        for (int stat = 0; stat < kCharacterStatNum; ++stat)
            player->getStats()->set(stat, 10 + stat % 17);
        player->getStats()->set(kCharacterStatMoney, 123456);
        gUISystem->pushMenu("Character");
        ready = gUISystem->isMenuVisible("Character");
    }

    bool ready = false;
};

void BM_CharacterSheet(benchmark::State& state)
{
    SheetSetup sheet;
    if (!sheet.ready) {
        state.SkipWithError("no display or no sample character sheet");
        return;
    }
    UIMenu* menu = gUISystem->findMenu("Character");
    UIWidget* strength = gUISystem->findWidget("Character::Strength");
    sheet.setup.graphics->acquireContext(false);
    sheet.setup.graphics->begin2D();
    sheet.setup.graphics->set2DRenderState();
    menu->update(0.0f);
    menu->draw();
    sheet.setup.graphics->releaseContext();
    gResourceSystem->waitForAllLoads();
    // The same places with the texts the sheet shows now, fixed.
    UIMenu plain;
    int widgets = 0;
    for (UIWidget* widget : menu->getWidgets()) {
        auto* w = new UIWidget;
        w->setPosition(widget->getScreenPosition());
        w->setSize(widget->getSize());
        w->setText(widget->getText());
        w->setColor(widget->getColor());
        if (widget->getTexture().isValid())
            w->setTexture("Textures/UI/panelSolid.tga");
        plain.addWidget(w);
        ++widgets;
    }
    plain.setShown(true, true);
    gResourceSystem->waitForAllLoads();
    if (!strength || widgets < 40) {
        state.SkipWithError("the sample sheet has fewer widgets");
        return;
    }
    sheet.setup.graphics->acquireContext(false);
    sheet.setup.graphics->begin2D();
    sheet.setup.graphics->set2DRenderState();
    Clock::duration subject{}, baseline{}, tooltip{};
    size_t length = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        menu->update(0.016f);
        menu->draw();
        glFinish();
        const auto t1 = Clock::now();
        plain.update(0.016f);
        plain.draw();
        glFinish();
        const auto t2 = Clock::now();
        String text, second;
        strength->getHighlightInfo(0, 0, text, second);
        length += text.length();
        const auto t3 = Clock::now();
        subject += t1 - t0;
        baseline += t2 - t1;
        tooltip += t3 - t2;
    }
    sheet.setup.graphics->releaseContext();
    benchmark::DoNotOptimize(length);
    setRatio(state, subject, baseline);
    state.counters["widgets"] = widgets;
    state.counters["tooltip_us"] = std::chrono::duration<double>(tooltip).count() * 1e6 / state.iterations();
    plain.deleteWidgets();
}
BENCHMARK(BM_CharacterSheet)->Unit(benchmark::kMicrosecond);

} // namespace
