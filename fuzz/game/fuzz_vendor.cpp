// A vendor's world-save record from a damaged or hostile world file, read into
// a vendor of the sample in a running game: a read that fails leaves the
// vendor level unset; what a read accepts is written back and must read again
// the same. The first byte picks the encoding; the rest is the record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/core/Report.h"
#include "engine/data/PackedData.h"
#include "game/actors/Inventory.h"
#include "game/actors/Item.h"
#include "game/actors/Vendor.h"
#include "game/defs/GameDefinitions.h"
#include "game/defs/MonsterType.h"
#include "game/world/Game.h"
#include "net/ServerSystem.h"
#include "tests/net/harness/GameServices.h"

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

Vendor* makeVendor()
{
    const MonsterType* type = gGameDefinitions->findMonsterType("NpcVendorBasic");
    check(type != nullptr);
    auto* vendor = new Vendor();
    vendor->setupMonster(type, 1, false);
    vendor->load(type->entry);
    return vendor;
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

    Vendor* vendor = makeVendor();
    vendor->readSaveData(0, record);
    check(vendor->getOwnInventory()->getBagSize(kInventoryGroupIndexLoot) <= InventoryBase::kMaxStreamBagSize);
    if (record.isBad()) {
        check(vendor->getVendorLevel() == -1);
        delete vendor;
        return 0;
    }
    check(vendor->getVendorLevel() >= -1 && vendor->getVendorLevel() <= gGameDefinitions->getMaxLevel());
    check(vendor->getOwnInventory()->getBagSize(kInventoryGroupIndexLoot) == Vendor::kNumSlots);
    PackedData back;
    back.packed = record.packed;
    vendor->writeSaveData(back);
    back.rewind();
    Vendor* again = makeVendor();
    // Written records name their entries, as files of the present version do.
    again->readSaveData(GameDefinitions::kFirstNamedRefVersion, back);
    check(!back.isBad());
    check(again->getVendorLevel() == vendor->getVendorLevel());
    for (int slot = 0; slot < Vendor::kNumSlots; ++slot) {
        const Item* a = vendor->getStockItem(slot);
        const Item* b = again->getStockItem(slot);
        check((a == nullptr) == (b == nullptr));
        check(!a || (a->getDefinition() == b->getDefinition() && a->count == b->count));
    }
    delete again;
    delete vendor;
    return 0;
}
