// A world save, damaged or hostile, read as loading a saved game reads it into
// a reset Game of the sample: what is taken must write again and that file
// must read back; whatever is refused leaves the Game to be reset.
#include <cstddef>
#include <cstdint>

#include "engine/core/Report.h"
#include "engine/data/PackedData.h"
#include "game/world/Game.h"
#include "game/world/World.h"
#include "tests/net/harness/GameServices.h"

namespace {

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

void resetAll()
{
    gGame->clear();
    gWorld->reset();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static GameServices services(GameServices::defaultContent(), true);
    setReportSink([](int, const String&) {});
    if (size > 262144)
        return 0;
    resetAll();
    PackedData file;
    file.setQuiet(true);
    file.writeBytes(reinterpret_cast<const char*>(data), static_cast<int>(size));
    file.rewind();
    if (gGame->readWorld(file)) {
        check(gGame->getNumLevelData() == gWorld->getLevelCount());
        PackedData again;
        gGame->writeWorld(again);
        resetAll();
        again.rewind();
        check(gGame->readWorld(again));
    }
    resetAll();
    return 0;
}
