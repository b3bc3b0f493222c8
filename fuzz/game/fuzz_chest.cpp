// A chest's world-save record from a damaged or hostile world file, read into a
// chest of the sample in a running game: what a read accepts is written back
// and must read again the same. The first byte picks the encoding; the rest is
// the record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/core/Report.h"
#include "engine/data/PackedData.h"
#include "engine/database/Database.h"
#include "game/actors/Chest.h"
#include "game/world/Game.h"
#include "net/ServerSystem.h"
#include "tests/net/harness/GameServices.h"

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

void checkContents(const Chest& chest)
{
    check(chest.getContents().count() <= Chest::kMaxSavedContents);
    for (const DatabaseEntry* entry : chest.getContents())
        check(Chest::isContentEntry(entry));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static GameServices services(GameServices::defaultContent(), true);
    setReportSink([](int, const String&) {});
    static bool started = gServerSystem->startGame(false, 0, 0, 0, 0, "World", String());
    check(started);
    if (size < 1 || size > 65536)
        return 0;
    PackedData record;
    record.packed = (data[0] & 1) != 0;
    record.setQuiet(true);
    record.writeBytes(reinterpret_cast<const char*>(data + 1), static_cast<int>(size - 1));
    record.rewind();

    Chest chest;
    chest.setDefinition(gDatabase->findEntry("ChestHoard"));
    chest.readSaveData(0, record);
    checkContents(chest);
    if (record.isBad()) {
        check(chest.getContents().empty());
        return 0;
    }
    PackedData back;
    back.packed = record.packed;
    chest.writeSaveData(back);
    back.rewind();
    Chest again;
    again.setDefinition(gDatabase->findEntry("ChestHoard"));
    again.readSaveData(0, back);
    check(!back.isBad());
    check(again.getContents() == chest.getContents());
    return 0;
}
