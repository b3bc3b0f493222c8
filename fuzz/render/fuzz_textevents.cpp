// The text events of a character file from a damaged or hostile source, read
// by the graphics service (without a display) at the current save version:
// a count the bytes cannot hold reads nothing, what is read is aged, paged
// and planned with the counters always those of the list, and writing it
// back reads back the same texts.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/commands/CommandSystem.h"
#include "engine/core/Report.h"
#include "engine/data/PackedData.h"
#include "engine/platform/PlatformSystem.h"
#include "engine/uservars/UserVarSystem.h"
#include "fuzz/FuzzCheck.h"
#include "tests/support/TestGraphicsSystem.h"
#include "tests/support/TestPlatformSystem.h"
#include "tests/support/TestTimer.h"

namespace {

class InGame : public RenderClient {
public:
    bool isGameActive() const override { return true; }
};

struct Services {
    Services()
    {
        setReportSink([](int, const String&) {});
        PlatformSystem::install(new TestPlatformSystem);
        CommandSystem::create();
        UserVarSystemBase::install(new UserVarSystemBase());
        timer = new TestTimer;
        TimerSystem::install(timer);
        timer->update();
        graphics = new TestGraphicsSystem;
        GraphicsSystem::install(graphics);
        graphics->init();
        graphics->setClient(&client);
        gUserVarSystem->setString("ui_maxTextEventsSaved", "20");
    }
    TestTimer* timer = nullptr;
    TestGraphicsSystem* graphics = nullptr;
    InGame client;
};

void checkCounters(const GraphicsSystem& graphics)
{
    int events = 0;
    int active = 0;
    for (const auto& message : graphics.getTextMessages())
        if (message->type == TextMessage::kTypeTextEvent) {
            ++events;
            active += message->active ? 1 : 0;
        }
    fuzzCheck(graphics.getTextEventCount() == events && graphics.getActiveTextEvents() == active);
    fuzzCheck(graphics.getTextEventOffset() >= 0 && graphics.getTextEventOffset() <= events - active);
}

std::vector<String> eventTexts(const GraphicsSystem& graphics)
{
    std::vector<String> out;
    for (const auto& message : graphics.getTextMessages())
        if (message->type == TextMessage::kTypeTextEvent)
            out.push_back(message->text);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    static Services services;
    GraphicsSystem& graphics = *services.graphics;
    PackedData in;
    in.writeBytes(reinterpret_cast<const char*>(data), static_cast<int>(size));
    in.rewind();
    graphics.readTextEvents(51, in);
    checkCounters(graphics);
    if (in.isBad())
        fuzzCheck(graphics.getTextMessages().empty());

    PackedData out;
    graphics.writeTextEvents(out);
    const std::vector<String> read = eventTexts(graphics);
    out.rewind();
    graphics.readTextEvents(51, out);
    fuzzCheck(!out.isBad() && eventTexts(graphics) == read);

    // Half of them fade, some paging, a frame's pass, the history's limit.
    services.timer->advance(1500);
    graphics.updateTextMessages();
    checkCounters(graphics);
    for (size_t i = 0; i < size % 7; ++i)
        graphics.prevTextEvent();
    graphics.nextTextEvent();
    checkCounters(graphics);
    GraphicsSystem::TextMessagePass pass;
    graphics.planTextMessages(true, pass);
    fuzzCheck(static_cast<int>(pass.draws.size()) <= graphics.getTextEventCount());
    graphics.clearTextMessages();
    return 0;
}
