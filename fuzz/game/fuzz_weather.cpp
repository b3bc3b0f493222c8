// The weather fronts of a world save from damaged or hostile bytes, on a world
// of two joined levels: what reads must write, read again and write the same
// bytes, and the fronts read must bear being asked and advanced. The first byte
// picks the encoding (high bit) and the save version (the rest).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/core/Position.h"
#include "engine/core/RandomSystem.h"
#include "engine/core/Report.h"
#include "engine/data/PackedData.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/game/FuzzDatabase.h"
#include "fuzz/game/FuzzRecords.h"
#include "game/actors/Weather.h"
#include "game/world/Level.h"
#include "game/world/World.h"

namespace {

const char* const kEntries = "Weather {\n MaxFronts 3\n MaxFrontIntensity 1\n MaxTotalIntensity -1\n"
                             " MaxFrontWindSpeed 5\n MaxTotalWindSpeed -1\n RandomChangeTime 0.1\n"
                             " MinIntensityChange -0.5\n MaxIntensityChange 0.5\n MinWindVelocityChange -2\n"
                             " MaxWindVelocityChange 2\n}\n";

// Runs once per process, as the initializer of a static in the entry point, so every input shares
// the same database and world. It returns true only to give that static a value.
bool setUp()
{
    setReportSink([](int, const String&) {});
    RandomSystem::create();
    createFuzzDatabase(kEntries, -1);
    LevelLayout::setLevelSize(2048.0f, 2048.0f);
    World::createWorld();
    WorldSize size;
    size.width = 2;
    size.height = 1;
    gWorld->createPlacementGrid(size);
    Level* levels[2];
    for (int x = 0; x < 2; ++x) {
        Level* level = new Level();
        // Taken before addLevel, so the index is the number of levels already in the world.
        level->index = gWorld->getLevelCount();
        level->gridX = x;
        level->gridY = 0;
        gWorld->addLevel(x, 0, level, false, false);
        levels[x] = level;
    }
    gWorld->connectLevels(levels[0], levels[1], kLevelEdgeOpen);
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = setUp();
    fuzzCheck(ready);
    // The first byte picks the encoding and the version, so an empty input has nothing to read.
    if (size < 1)
        return 0;
    PackedData stream;
    const int version = readVersionedRecord(stream, data, size);
    const bool packed = stream.packed;
    // Seeded again for each input: the random system outlives the input, and without this a result
    // could depend on the inputs run before it.
    RandomSystem::seedStream(0, 1);

    Weather weather;
    if (!weather.readSaveData(stream, version))
        return 0;
    fuzzCheck(weather.getNumFronts() <= weather.getTuning().maxFronts);

    PackedData once = writeSaveRecord(weather, packed);
    Weather again;
    // The first version with fronts, whatever version the input claimed, because the record was
    // just written in the present form.
    fuzzCheck(again.readSaveData(once, Weather::kLastSaveVersionWithoutFronts + 1));
    fuzzCheck(again.getNumFronts() == weather.getNumFronts());
    const PackedData twice = writeSaveRecord(again, packed);
    // Compared with the first write, not with the input, which may be of an older version. The
    // sizes are compared first so that memcmp stays inside both buffers.
    fuzzCheck(twice.getSize() == once.getSize() && std::memcmp(twice.getData(), once.getData(), once.getSize()) == 0);

    for (int step = 0; step < 8; ++step) {
        // Goes by slots, not by the number of fronts, since a slot may give null.
        for (int slot = 0; slot < again.getNumFrontSlots(); ++slot)
            if (const Front* front = again.getFront(slot)) {
                float intensity = 0.0f;
                Vector2 wind;
                again.getWeatherAt(front->getPosition(), intensity, wind);
                again.getWeatherAt(Position(1, Vector2(10.0f, 10.0f)), intensity, wind);
            }
        // Updating after the queries lets the first pass ask the fronts just as they were read;
        // eight steps of 0.5 advance them by 4 in all.
        again.update(0.5f);
    }
    return 0;
}
