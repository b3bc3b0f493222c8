// A chest's world-save record from a damaged or hostile world file, read into a
// chest of the sample in a running game: what a read accepts is written back
// and must read again the same. The first byte picks the encoding; the rest is
// the record.
#include <cstddef>
#include <cstdint>

#include "engine/database/Database.h"
#include "fuzz/game/SampleGame.h"
#include "game/actors/Chest.h"
#include "game/server/Game.h"

namespace {

void checkContents(const Chest& chest)
{
    fuzzCheck(chest.getContents().count() <= Chest::kMaxSavedContents);
    for (const DatabaseEntry* entry : chest.getContents())
        fuzzCheck(Chest::isContentEntry(entry));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    startSampleGame();
    PackedData record;
    if (!readRecordInput(record, data, size))
        return 0;

    Chest chest;
    chest.setDefinition(gDatabase->findEntry("ChestHoard"));
    chest.readSaveData(0, record);
    checkContents(chest);
    if (record.isBad()) {
        fuzzCheck(chest.getContents().empty());
        return 0;
    }
    PackedData back = writeSaveRecord(chest, record.packed);
    Chest again;
    again.setDefinition(gDatabase->findEntry("ChestHoard"));
    again.readSaveData(0, back);
    fuzzCheck(!back.isBad());
    fuzzCheck(again.getContents() == chest.getContents());
    return 0;
}
