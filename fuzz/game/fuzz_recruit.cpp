// A recruit record, damaged or hostile, read the two ways the server reads one:
// the fields a joining client sends with its covenant, and the record of a
// world file. A record that is taken names only entries of their kinds and
// writes whole both ways.
#include <cstddef>
#include <cstdint>

#include "engine/database/Database.h"
#include "fuzz/game/SampleGame.h"
#include "game/actors/Recruit.h"

namespace {

void checkEntries(const Array<int>& indices, int type)
{
    for (int index : indices) {
        if (index == -1)
            continue;
        const DatabaseEntry* entry = gDatabase->getEntry(index);
        fuzzCheck(entry && entry->getType() == type);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    startSampleServices();
    if (size < 2 || size > 65536)
        return 0;
    // The first byte picks the reader, the second the save version of a world file.
    const bool worldFile = (data[0] & 1) != 0;
    const int version = data[1];
    PackedData stream;
    readInput(stream, data + 2, size - 2, !worldFile);
    Recruit recruit;
    const bool taken = worldFile ? recruit.read(version, stream) : recruit.readFields(stream, version);
    fuzzCheck(taken == !stream.isBad());
    if (!taken)
        return 0;
    checkEntries(Array<int>{recruit.monsterType}, kDatabaseEntryTypeMonsterType);
    checkEntries(recruit.enhancements, kDatabaseEntryTypeMonsterEnhancement);
    checkEntries(recruit.skills, kDatabaseEntryTypeSkill);
    PackedData out;
    out.packed = true;
    recruit.writeFields(out);
    recruit.write(out);
    fuzzCheck(!out.isBad());
    return 0;
}
