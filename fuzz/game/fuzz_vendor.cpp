// A vendor's world-save record from a damaged or hostile world file, read into
// a vendor of the sample in a running game: a read that fails leaves the
// vendor level unset; what a read accepts is written back and must read again
// the same. The first byte picks the encoding; the rest is the record.
#include <cstddef>
#include <cstdint>

#include "fuzz/game/SampleGame.h"
#include "game/actors/Inventory.h"
#include "game/actors/Item.h"
#include "game/actors/Vendor.h"
#include "game/defs/GameDefinitions.h"
#include "game/defs/MonsterType.h"
#include "game/server/Game.h"

namespace {

Vendor* makeVendor()
{
    const MonsterType* type = gGameDefinitions->findMonsterType("NpcVendorBasic");
    fuzzCheck(type != nullptr);
    auto* vendor = new Vendor();
    vendor->setupMonster(type, 1, false);
    vendor->load(type->entry);
    return vendor;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    startSampleGame();
    PackedData record;
    if (!readRecordInput(record, data, size))
        return 0;

    Vendor* vendor = makeVendor();
    vendor->readSaveData(0, record);
    fuzzCheck(vendor->getOwnInventory()->getBagSize(kInventoryGroupIndexLoot) <= InventoryBase::kMaxStreamBagSize);
    if (record.isBad()) {
        fuzzCheck(vendor->getVendorLevel() == -1);
        delete vendor;
        return 0;
    }
    fuzzCheck(vendor->getVendorLevel() >= -1 && vendor->getVendorLevel() <= gGameDefinitions->getMaxLevel());
    fuzzCheck(vendor->getOwnInventory()->getBagSize(kInventoryGroupIndexLoot) == Vendor::kNumSlots);
    PackedData back = writeSaveRecord(*vendor, record.packed);
    Vendor* again = makeVendor();
    // Written records name their entries, as files of the present version do.
    again->readSaveData(GameDefinitions::kFirstNamedRefVersion, back);
    fuzzCheck(!back.isBad());
    fuzzCheck(again->getVendorLevel() == vendor->getVendorLevel());
    for (int slot = 0; slot < Vendor::kNumSlots; ++slot) {
        const Item* a = vendor->getStockItem(slot);
        const Item* b = again->getStockItem(slot);
        fuzzCheck((a == nullptr) == (b == nullptr));
        fuzzCheck(!a || (a->getDefinition() == b->getDefinition() && a->count == b->count));
    }
    delete again;
    delete vendor;
    return 0;
}
