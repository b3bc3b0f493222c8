// An explored-map file, damaged or hostile, read as loading a character reads
// it while the sample's World stands: the read keeps every level map it
// accepts within the World's levels and the level's size, and what it kept
// writes and reads back the same.
#include <cstddef>
#include <cstdint>

#include "client/WorldMap.h"
#include "engine/data/PackedData.h"
#include "fuzz/game/SampleGame.h"
#include "game/world/World.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    startSampleGame();
    if (size > (1u << 20))
        return 0;
    static WorldMap map;
    static bool ready = [] {
        map.init();
        return map.getLevelSize() > 0;
    }();
    fuzzCheck(ready);
    map.syncWithWorld();
    PackedData stream;
    stream.writeBytes(reinterpret_cast<const char*>(data), static_cast<int>(size));
    stream.rewind();
    map.read(stream, "fuzz input");
    const size_t texels = static_cast<size_t>(map.getLevelSize()) * static_cast<size_t>(map.getLevelSize());
    for (int level = -1; level <= gWorld->getLevelCount(); ++level) {
        const LevelMap* record = map.findLevelMap(level);
        if (!record)
            continue;
        fuzzCheck(level >= 0 && level < gWorld->getLevelCount());
        fuzzCheck(record->texels.size() == texels);
        fuzzCheck(record->gatePositions.count() <= WorldMap::kMaxGatePositions);
    }
    PackedData again;
    map.write(again);
    again.rewind();
    WorldMap copy;
    copy.setLevelSize(map.getLevelSize());
    fuzzCheck(copy.read(again, "fuzz copy"));
    fuzzCheck(copy.getLevelMapCount() == map.getLevelMapCount());
    return 0;
}
