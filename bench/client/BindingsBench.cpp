// The widgets' bindings on the client.
//
// Bound: 100 text widgets with two conditions and two text sources each that
// read the local player, plus the sample status menu's sources, have their
// visibility asked and their texts built, against the same widgets with fixed
// texts and no conditions. over_fixed is the bound widgets' time over the fixed
// ones' (goal: at most 2). Drawing is the same for both and is not included.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "bench/game/SampleServices.h"
#include "client/GameClient.h"
#include "client/UIGameBindings.h"
#include "engine/core/Report.h"
#include "net/ClientSystem.h"
#include "ui/UIBindings.h"
#include "ui/UIEnums.h"
#include "ui/UIWidget.h"

namespace {

double seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

class Widget : public UIWidget {
public:
    explicit Widget(UITextSource source)
    {
        setEntityType(kEntityPlayerClient);
        addTextSource(source, -1, String());
    }
    explicit Widget(bool bound)
    {
        setEntityType(kEntityPlayerClient);
        if (bound) {
            setShowCondition(kCondEntityValid);
            setHideCondition(kCondLowHealth);
            addTextSource(kSourcePlayerName, -1, String());
            addTextSource(kSourceBagCapacity, -1, String());
        } else {
            addTextSource(kSourceText, -1, "A fixed text");
        }
    }
};

// The sample status menu's sources, one widget each.
void addStatusSources(std::vector<std::unique_ptr<Widget>>& out, bool bound)
{
    const UITextSource status[] = {kSourcePlayerNameAndTitle, kSourcePlayerClassName, kSourceAreaName,
                                   kSourceColoredGameTime,    kSourceBagCapacity,     kSourceColoredCovenantName};
    for (UITextSource source : status) {
        out.push_back(std::make_unique<Widget>(false));
        if (bound)
            out.back() = std::make_unique<Widget>(source);
    }
}

void BM_BoundWidgetsAgainstFixedTexts(benchmark::State& state)
{
    SampleServices services(false);
    setReportSink([](int, const String&) {});
    ClientSystem::create();
    if (!gGame->startGame(false, 0, 0, 0, 0, "World", String())) {
        state.SkipWithError("no game");
        ClientSystem::destroy();
        return;
    }
    GameClient::create();
    setupUITables();
    if (!gGameClient->createPlayer(false)) {
        state.SkipWithError("no player");
        GameClient::destroy();
        ClientSystem::destroy();
        return;
    }
    std::vector<std::unique_ptr<Widget>> bound, fixed;
    for (int i = 0; i < 100; ++i) {
        bound.push_back(std::make_unique<Widget>(true));
        fixed.push_back(std::make_unique<Widget>(false));
    }
    addStatusSources(bound, true);
    addStatusSources(fixed, false);
    double boundTime = 0.0, fixedTime = 0.0;
    size_t length = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        for (const auto& w : bound)
            length += (w->isVisible() ? 1 : 0) + w->buildSourceText().size();
        boundTime += seconds(start);
        start = std::chrono::steady_clock::now();
        for (const auto& w : fixed)
            length += (w->isVisible() ? 1 : 0) + w->buildSourceText().size();
        fixedTime += seconds(start);
    }
    benchmark::DoNotOptimize(length);
    state.counters["over_fixed"] = boundTime / fixedTime;
    state.counters["widgets"] = static_cast<double>(bound.size());
    UIBindings::clear();
    GameClient::destroy();
    ClientSystem::destroy();
}
BENCHMARK(BM_BoundWidgetsAgainstFixedTexts)->Unit(benchmark::kMicrosecond);

} // namespace
