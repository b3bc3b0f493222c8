// The frame a player sees in town, in the program on the staged sample at
// 640 x 480 (the figure is the counter "ratio"):
//   BM_TownFrameWithInterface: a new game's first level with the HUD, the
//   inventory opened by its hot key, the traveller's pack opened by a right
//   click on its bag place and the tooltip of the pack the mouse rests on,
//   drawn, against the same frame with drawUI 0, in turn in the same run
//   (goal: at most 1.5x). Each frame ends with glFinish.
#include <benchmark/benchmark.h>

#include <chrono>

#include "bench/app/StagedProgram.h"
#include "bench/render/gl/GLBench.h"
#include "render/GraphicsSystem.h"
#include "ui/UIMenu.h"
#include "ui/UISystem.h"
#include "ui/UIWidget.h"
#include "ui/input/InputSystem.h"

namespace {

using Clock = std::chrono::steady_clock;

// The mouse at the middle of a widget, in display coordinates as the platform reports them (the
// window is 640 x 480).
void restOn(const UIWidget& widget)
{
    const Vector2 middle = widget.getScreenPosition() + widget.getSize() * 0.5f;
    int left = 0, top = 0;
    gGraphicsSystem->getWindowPosition(left, top);
    gInputSystem->setMouseFromWindow(left + static_cast<int>(middle.x), top + static_cast<int>(middle.y));
}

Clock::duration timedFrame(bool interface)
{
    gUserVarSystem->setString("drawUI", interface ? "1" : "0");
    const auto t0 = Clock::now();
    gGraphicsSystem->drawFrame(0.016f);
    finishDrawing();
    return Clock::now() - t0;
}

void BM_TownFrameWithInterface(benchmark::State& state)
{
    PlayingProgram program("r_width 640\nr_height 480\n");
    if (!program.startNewGame("Bench", 7)) {
        state.SkipWithError("the game did not start");
        return;
    }
    // The inventory's hot key, as the player presses it.
    const int key = gInputSystem->getKeyCode("I", false);
    gInputSystem->keyDown(key);
    program.step();
    gInputSystem->keyUp(key);
    program.step();
    UIWidget* pack = gUISystem->findWidget("Inventory", "Bag0");
    if (!pack) {
        state.SkipWithError("no bag place in the inventory");
        return;
    }
    restOn(*pack);
    program.step();
    gInputSystem->mouseButtonEvent(1, true);
    program.step();
    gInputSystem->mouseButtonEvent(1, false);
    // The tooltip shows once the mouse has rested a moment.
    for (int i = 0; i < 20; ++i)
        program.step();
    String title, text;
    Vector2 anchor, anchorSize;
    float alpha = 0.0f;
    gUISystem->getHoverInfo(title, text, anchor, anchorSize, alpha);
    if (!gUISystem->isMenuVisible("Inventory") || !gUISystem->isMenuVisible("bag0") || title.empty()) {
        state.SkipWithError("the inventory, the bag or the tooltip is not shown");
        return;
    }
    // Both frames once, so what they draw has loaded.
    timedFrame(true);
    timedFrame(false);
    gResourceSystem->waitForAllLoads();
    Clock::duration subject{}, baseline{};
    for (auto _ : state) {
        subject += timedFrame(true);
        baseline += timedFrame(false);
    }
    gUserVarSystem->setString("drawUI", "1");
    setRatio(state, subject, baseline);
    program.run("exitWithoutSave");
}
BENCHMARK(BM_TownFrameWithInterface)->Unit(benchmark::kMicrosecond);

} // namespace
