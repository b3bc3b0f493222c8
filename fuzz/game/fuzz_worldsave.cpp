// A world save, damaged or hostile, read as loading a saved game reads it into
// a reset Game of the sample: what is taken must write again and that file
// must read back; whatever is refused leaves the Game to be reset.
#include <cstddef>
#include <cstdint>

#include "fuzz/game/SampleGame.h"
#include "game/server/Game.h"
#include "game/world/World.h"

namespace {

void resetAll()
{
    gGame->clear();
    gWorld->reset();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    startSampleServices();
    if (size > 262144)
        return 0;
    resetAll();
    PackedData file;
    file.setQuiet(true);
    file.writeBytes(reinterpret_cast<const char*>(data), static_cast<int>(size));
    file.rewind();
    if (gGame->readWorld(file)) {
        fuzzCheck(gGame->getNumLevelData() == gWorld->getLevelCount());
        PackedData again;
        gGame->writeWorld(again);
        resetAll();
        again.rewind();
        fuzzCheck(gGame->readWorld(again));
    }
    resetAll();
    return 0;
}
