// A recruit record, damaged or hostile, read the two ways the server reads one:
// the fields a joining client sends with its covenant, and the record of a
// world file. A record that is taken names only entries of their kinds and
// writes whole both ways.
#include <cstddef>
#include <cstdint>

#include "engine/core/Report.h"
#include "engine/data/PackedData.h"
#include "engine/database/Database.h"
#include "game/actors/Recruit.h"
#include "tests/net/harness/GameServices.h"

namespace {

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

void checkEntries(const Array<int>& indices, int type)
{
    for (int index : indices) {
        if (index == -1)
            continue;
        const DatabaseEntry* entry = gDatabase->getEntry(index);
        check(entry && entry->getType() == type);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static GameServices services(GameServices::defaultContent(), true);
    setReportSink([](int, const String&) {});
    if (size < 2 || size > 65536)
        return 0;
    // The first byte picks the reader, the second the save version of a world file.
    const bool worldFile = (data[0] & 1) != 0;
    const int version = data[1];
    PackedData stream;
    stream.packed = !worldFile;
    stream.setQuiet(true);
    stream.writeBytes(reinterpret_cast<const char*>(data + 2), static_cast<int>(size - 2));
    stream.rewind();
    Recruit recruit;
    const bool taken = worldFile ? recruit.read(version, stream) : recruit.readFields(stream, version);
    check(taken == !stream.isBad());
    if (!taken)
        return 0;
    checkEntries(Array<int>{recruit.monsterType}, kDatabaseEntryTypeMonsterType);
    checkEntries(recruit.enhancements, kDatabaseEntryTypeMonsterEnhancement);
    checkEntries(recruit.skills, kDatabaseEntryTypeSkill);
    PackedData out;
    out.packed = true;
    recruit.writeFields(out);
    recruit.write(out);
    check(!out.isBad());
    return 0;
}
