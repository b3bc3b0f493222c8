// The parts of a character file that the skill subsystem reads: a recruit and
// the known-gate lists of both modes, in both encodings, from damaged or
// hostile bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/core/Report.h"
#include "engine/data/PackedData.h"
#include "fuzz/game/FuzzDatabase.h"
#include "fuzz/game/FuzzRecords.h"
#include "game/defs/GameDefinitions.h"
#include "game/defs/GateInfoList.h"
#include "game/defs/InventoryBase.h"
#include "game/defs/ItemBase.h"
#include "game/defs/RecruitBase.h"

namespace {

struct FuzzInventory : InventoryBase {
    void setOwner(ItemOwner*) override {}
    ItemOwner* getOwner() override { return nullptr; }
    ItemBase* createItem() override { return new ItemBase(); }
    PackedDataObject* getItemBaseline() override { return nullptr; }
};

struct FuzzRecruit : RecruitBase {
    FuzzRecruit() { inventory = new FuzzInventory(); }
};

const char* const kEntries = "Sellsword { Type Actor }\nCut { Type Actor }\n";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool quiet = (setReportSink([](int, const String&) {}), true);
    (void)quiet;
    if (size < 2)
        return 0;
    // The first byte picks the encoding and the save version.
    PackedData stream;
    const int version = readVersionedRecord(stream, data, size);
    const bool packed = stream.packed;
    createFuzzDefinitions(kEntries, std::char_traits<char>::length(kEntries), -1);

    FuzzRecruit recruit;
    static_cast<void>(recruit.read(version, stream));
    PackedData again;
    again.packed = packed;
    recruit.write(again);

    for (bool sectionMode : {false, true}) {
        stream.rewind();
        GateInfoList gates;
        gates.sectionMode = sectionMode;
        static_cast<void>(gates.read(stream, version));
        gates.readKnownFlags(stream);
        gates.write(again);
    }

    destroyFuzzDefinitions();
    return 0;
}
