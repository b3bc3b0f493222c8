// A menu file from a modder or a damaged disk, read as the UI system reads
// one: the menu type from the first token, the menu made by the factory, every
// key and widget block read by the menu with every widget class, the tabs
// collected; then the menu is shown, updated, drawn into a trace (no display),
// hidden and deleted. No read may pass the text and nothing may be left. The
// game's slot widgets and bag menus join the factories as the program has them.
// No resource service runs: a name asks for nothing, and a resource that
// no processor knows would end the run as a missing critical file.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "client/screens/GameScreens.h"
#include "engine/commands/CommandSystem.h"
#include "engine/core/ColorSystem.h"
#include "engine/core/Report.h"
#include "engine/core/TokenParser.h"
#include "engine/platform/PlatformSystem.h"
#include "engine/uservars/UserVarSystem.h"
#include "render/DrawTrace.h"
#include "tests/support/TestGraphicsSystem.h"
#include "tests/support/TestPlatformSystem.h"
#include "tests/support/TestTimer.h"
#include "ui/UIMenu.h"
#include "ui/UISystem.h"

namespace {

struct Services {
    Services()
    {
        setReportSink([](int, const String&) {});
        PlatformSystem::install(new TestPlatformSystem);
        CommandSystem::create();
        UserVarSystemBase::install(new UserVarSystemBase());
        ColorSystem::create();
        auto* timer = new TestTimer;
        TimerSystem::install(timer);
        timer->update();
        graphics = new TestGraphicsSystem;
        GraphicsSystem::install(graphics);
        graphics->setDrawTrace(&trace);
        registerGameScreens();
        UISystem::create();
    }
    TestGraphicsSystem* graphics = nullptr;
    DrawTrace trace;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Services services;
    // The text is copied so a read past it lands outside the allocation.
    const std::vector<uint8_t> text(data, data + size);
    const int length = static_cast<int>(text.size());
    UIMenu* menu = UISystem::createMenu(UISystem::readMenuType(text.data(), length));
    if (!menu)
        return 0;
    gUISystem->addMenu(menu);
    TokenParser parser;
    parser.setText(text.data(), length, false);
    menu->load(parser);
    menu->collectTabs();
    menu->setShown(true, false);
    menu->update(0.1f);
    menu->draw();
    String tip;
    String second;
    Vector2 areaPosition;
    Vector2 areaSize;
    float alpha = 0.0f;
    menu->getHighlightInfo(10, 10, tip, second, areaPosition, areaSize, alpha);
    menu->mouseButton(0, true, 10, 10);
    menu->hide();
    services.trace.clear();
    gUISystem->deleteMenu(menu);
    return 0;
}
