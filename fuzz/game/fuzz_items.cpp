// Item and inventory streams from a damaged or hostile save or message: read in
// every form over a small item database, then written back, valued and
// described. The first byte picks the form; the rest is the stream.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/core/ColorSystem.h"
#include "engine/core/RandomSystem.h"
#include "engine/core/Report.h"
#include "engine/data/PackedData.h"
#include "engine/data/PackedDataObject.h"
#include "fuzz/game/FuzzDatabase.h"
#include "game/defs/GameDefinitions.h"
#include "game/defs/InventoryBase.h"
#include "game/defs/ItemBase.h"
#include "game/defs/ItemOwner.h"

namespace {

// The few entries a stream's references can resolve to: a weapon, a bag, a stacking potion, two
// modifiers of which one is a prefix, and a monster type with its archetype.
const char kDatabase[] = R"(
GameSystem
{
    GridSize 16
    BlockTileWidth 16
    BlockTileHeight 16
    ValueEachPointDps 10
    ValueEachPointArmor 2
    ValueEachPointBagSlot 6
    ValueEachPointTwoHanded 2
    ValueEachPointGuardLevel 50
    IntervalForPriceIncrease 500
    PriceIncreaseEachInterval 5
    MinSellPercent 0.25
    MaxSellPercent 0.5
    MinSellPercentPrice 1000
    GamblePercent 2
}
Beasts
{
    Type MonsterArchetype
    XpMult 1.5
    GuardValueMult 2
}
Wolf
{
    Type MonsterType
    Archetype Beasts
    Rarity Normal
    Level 3
}
Sword
{
    Type Item
    ItemTimer None
    ModifiersAllowed 1
    ValueMult 1
    ItemType HandBoth
    Speed 2
    MinDamageBase 3
    MaxDamageBase 5
    MagicRequirement Weapon
}
Pack
{
    Type Item
    ItemTimer None
    ValueMult 1
    ItemType Bag
    Size 6
}
Potion
{
    Type Item
    ItemTimer None
    ValueMult 1
    MaxStack 10
    MinHealthGainBase 5
}
Flaming
{
    Type MagicModifier
    Prefix 1
    MinFireDamageBase 2
    MaxFireDamageBase 4
}
OfStrength
{
    Type MagicModifier
    StatChangeStrengthBase 5
    CovMultTaxesBase 1.5
}
)";

// Says yes to each requirement and slot, so that no item is turned away on the owner's account.
// The inventory pointer is borrowed, and getItem and hasFreeSlot use it unchecked, so it must be
// set before either is called.
class FuzzOwner : public ItemOwner {
public:
    bool canUseItemRequirement(ItemRequirement) override { return true; }
    bool canUseItemSlot(ItemSlotType) override { return true; }
    Stats* getStats() override { return &stats; }
    InventoryBase* getInventory() override { return inventory; }
    ItemBase* getItem(int bag, int slot) override { return inventory->getItem(bag, slot); }
    bool hasFreeSlot(int bag) override { return inventory->hasFreeSlot(bag); }
    void onItemAdded(int, int, ItemBase*) override {}
    void onItemRemoved(int, int, ItemBase*) override {}
    bool isLootingRecruit() override { return looting; }
    void onEquipConflict(ItemBase*, ItemBase*) override {}

    Stats stats;
    InventoryBase* inventory = nullptr;
    bool looting = false;
};

class FuzzInventory : public InventoryBase {
public:
    void setOwner(ItemOwner* o) override { owner = o; }
    ItemOwner* getOwner() override { return owner; }
    ItemBase* createItem() override { return new ItemBase(); }
    PackedDataObject* getItemBaseline() override { return nullptr; }
    ItemOwner* owner = nullptr;
};

// Values, describes and tries to equip what each filled slot holds. The move comes last for a slot
// because it can change what the slot contains, so the item pointer is not used after it.
void exercise(InventoryBase& inventory, FuzzOwner& owner)
{
    String text;
    for (int g = 0; g < inventory.getNumBags(); ++g) {
        for (int i = 0; i < inventory.getBagSize(g); ++i) {
            ItemBase* item = inventory.getItem(g, i);
            if (!item)
                continue;
            item->getValue(true);
            item->getGamblePrice();
            item->getGuardUpkeep();
            ItemDescriptionContext context;
            context.showHints = true;
            // Slot 0 gets the full description, slot 1 the summary, and so on by even and odd.
            context.summary = (i & 1) != 0;
            item->getDescription(&owner, context, text);
            text.clear();
            inventory.moveItem(g, i, kInventoryGroupIndexEquipment, kEquipedLocationHandPrimary);
        }
    }
    gGameDefinitions->getIdentifyAllCost(&inventory);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Lines are expected by the thousand; only a crash or a sanitizer report counts.
    static bool ready = [] {
        setReportSink([](int, const String&) {});
        ColorSystem::create();
        RandomSystem::create();
        createFuzzDefinitions(kDatabase, sizeof(kDatabase) - 1, 1);
        return true;
    }();
    (void)ready;
    // Without a first byte there is no form to read; the upper bound also keeps the size well
    // within the int that writeBytes takes.
    if (size < 1 || size > 65536)
        return 0;
    // One bit for each choice, so they combine freely: 41 is 32 + 8 + 1, a packed stream read in
    // object mode as version 37. Bits 64 and 128 are used further down, for the object read and
    // the looting answer.
    const uint8_t form = data[0];
    const bool packed = (form & 1) != 0;
    const bool withNames = (form & 2) != 0;
    const bool allBags = (form & 4) != 0;
    const bool objectMode = (form & 8) != 0;
    const bool itemOnly = (form & 16) != 0;
    const int version = (form & 32) != 0 ? 37 : 40;

    PackedData stream;
    stream.packed = packed;
    stream.writeBytes(reinterpret_cast<const char*>(data + 1), static_cast<int>(size - 1));
    stream.rewind();
    if (objectMode)
        stream.startObjectRead(nullptr, (form & 64) != 0);

    FuzzOwner owner;
    owner.stats.resize(kCharacterStatCount);
    owner.looting = (form & 128) != 0;
    // Declared after the owner, so it is destroyed first and its owner pointer stays good to the
    // end.
    FuzzInventory inventory;
    inventory.setOwner(&owner);
    owner.inventory = &inventory;
    // Sized here because the single-item form never reads an inventory, yet exercise still moves
    // items into equipment.
    inventory.setBagSize(kInventoryGroupIndexEquipment, kEquipedLocationNone);
    inventory.markBagBorrowed(kInventoryGroupIndexLoot);
    if (itemOnly) {
        ItemBase item;
        // A refused item leaves the bags empty. An accepted one is written and read back over the
        // same object, and whatever that second read leaves is what gets copied into the bag.
        if (item.read(stream, withNames, version)) {
            PackedData back;
            item.write(back, withNames);
            back.rewind();
            static_cast<void>(item.read(back, withNames, version));
            inventory.setBagSize(kInventoryGroupIndexMain, 1);
            ItemBase* copy = inventory.createItem();
            copy->copyFrom(item);
            inventory.putItem(kInventoryGroupIndexMain, 0, copy);
        }
    } else {
        inventory.read(stream, allBags, withNames, version);
    }
    // The released object is the caller's to delete. This waits until reading is done, and runs
    // whether or not the read was accepted.
    if (objectMode) {
        stream.clearObjectMode();
        delete stream.releaseObject();
    }
    exercise(inventory, owner);
    PackedData back;
    inventory.write(back, withNames);
    back.rewind();
    // Has no owner, and takes the contents twice: once from the written bytes, once as a copy laid
    // over them.
    FuzzInventory mirror;
    mirror.read(back, true, withNames, GameDefinitions::kFirstNamedRefVersion);
    mirror.copyFrom(inventory);
    return 0;
}
