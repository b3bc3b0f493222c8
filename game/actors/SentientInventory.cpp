// What a creature carries and wears.
#include "engine/core/Saturate.h"
#include "engine/database/Database.h"
#include "game/actors/Inventory.h"
#include "game/actors/Item.h"
#include "game/actors/ItemGround.h"
#include "game/actors/Sentient.h"
#include "game/defs/GameDefinitions.h"
#include "game/defs/StatusEffectBase.h"
#include "game/server/SpawnSystem.h"

namespace {

// A chain of upgrade entries may lead round in a circle.
constexpr int kMaxUpgradeSteps = 64;

} // namespace

// Existing stacks are filled before a slot is used. After a result of 2 with deleteIfStacked the
// item is gone; after 2 without it, or after a failed placement, the item is still the caller's to
// keep or delete.
int Sentient::addItemToInventory(Item* item, int bag, bool deleteIfStacked)
{
    if (!item || !inventory_)
        return 1;
    // A stack that takes only part of the item leaves the rest in it (its count
    // drops), to go onto the next stack or into a slot; a whole merge leaves the
    // count as it was.
    int remaining = item->count;
    // With a count of 5, a stack that takes 3 leaves 2, so the loop goes on; if the next takes
    // both, the count still reads 2 and the merge is known to be whole.
    while (inventory_->tryStack(item, bag)) {
        if (item->count == remaining) {
            if (deleteIfStacked)
                delete item;
            return 2;
        }
        remaining = item->count;
    }
    return placeItem(item, bag);
}

int Sentient::placeItem(Item* item, int bag) { return inventory_ && inventory_->putInBag(item, bag) ? 0 : 1; }

Item* Sentient::getEquippedItem(EquipedLocation location) const
{
    // Null for an empty slot, and also for an item base that is not an Item.
    return inventory_ ? dynamic_cast<Item*>(inventory_->getItem(kInventoryGroupIndexEquipment, location)) : nullptr;
}

int Sentient::getEquippedDefinitionIndex(EquipedLocation location) const
{
    const ItemBase* item = inventory_ ? inventory_->getItem(kInventoryGroupIndexEquipment, location) : nullptr;
    return item ? item->getDefinitionIndex() : -1;
}

// The new item belongs to the caller, which must place it or delete it.
Item* Sentient::createItem(DatabaseEntry* entry) const
{
    if (!entry)
        return nullptr;
    Item* item = new Item();
    item->setDefinition(entry);
    item->finishCreation();
    item->applyMagicModifiers();
    return item;
}

// What was worn is deleted, not moved to a bag. Callers check the inventory beforehand, as it is
// used here without a test.
void Sentient::clearEquipmentFor(const Item* item)
{
    const EquipedLocation location = item->getEquipLocation();
    if (location == kEquipedLocationNone)
        return;
    inventory_->deleteItem(kInventoryGroupIndexEquipment, location);
    // A two-handed item also needs the second hand free.
    if (item->itemType == kItemTypeHandBoth)
        inventory_->deleteItem(kInventoryGroupIndexEquipment, kEquipedLocationHandSecondary);
}

void Sentient::equipItem(DatabaseEntry* entry, bool randomMagic, int level)
{
    if (!entry || !inventory_)
        return;
    if (!randomMagic) {
        Item* item = createItem(entry);
        clearEquipmentFor(item);
        // Nothing else holds an item that found no place.
        if (placeItem(item, kInventoryGroupIndexEquipment) != 0)
            delete item;
        return;
    }
    // A random magic item that does not fit is tried again two levels lower.
    if (level == 0)
        level = stats_.get(kCharacterStatLevel);
    // Level 7 tries 7, 5, 3 and 1; level 8 tries 8, 6, 4 and 2. A level of 0 passed in starts from
    // the creature's own level.
    for (; level >= 1; level -= 2) {
        Item* item = gSpawnSystem
                         ? gSpawnSystem->createRandomItem(level, 0, -1, -1, -1.0f, -1, entry, kItemRarityNormal)
                         : nullptr;
        // Without an item there is nothing to fit, so lower levels are not tried.
        if (!item)
            return;
        clearEquipmentFor(item);
        if (placeItem(item, kInventoryGroupIndexEquipment) == 0)
            return;
        delete item;
    }
}

// Unlike equipItem, this leaves worn equipment alone: it follows the chain of next items until one
// belongs at a free location, and gives up at the end of the chain or the step limit.
void Sentient::equipItemOrFallback(DatabaseEntry* entry)
{
    for (int step = 0; entry && inventory_ && step < kMaxUpgradeSteps; ++step) {
        Item* item = createItem(entry);
        const EquipedLocation location = item->getEquipLocation();
        // An item without a location is not checked for a free slot; the inventory alone decides
        // whether it fits.
        if (location == kEquipedLocationNone || !inventory_->getItem(kInventoryGroupIndexEquipment, location)) {
            if (placeItem(item, kInventoryGroupIndexEquipment) != 0)
                delete item;
            return;
        }
        // Read before the delete, since the item holds the link to the next entry.
        entry = item->nextItemInCycle;
        delete item;
    }
}

void Sentient::upgradeEquippedItem(ItemType type)
{
    if (!inventory_ || !gGameDefinitions)
        return;
    auto upgradeAt = [this](EquipedLocation location) {
        const ItemBase* old = inventory_->getItem(kInventoryGroupIndexEquipment, location);
        // An empty location, or an item at the end of its chain, stays as it is.
        if (!old || !old->nextItemInCycle)
            return;
        // Created before the old item is deleted, because the entry is read from the old one.
        Item* item = createItem(old->nextItemInCycle);
        inventory_->deleteItem(kInventoryGroupIndexEquipment, location);
        if (placeItem(item, kInventoryGroupIndexEquipment) != 0)
            delete item;
    };
    // Both hands are upgraded separately, each along its own item's chain.
    if (type == kItemTypeHandBoth) {
        upgradeAt(kEquipedLocationHandPrimary);
        upgradeAt(kEquipedLocationHandSecondary);
        return;
    }
    const EquipedLocation location = gGameDefinitions->getEquipLocationOfType(type);
    if (location != kEquipedLocationNone)
        upgradeAt(location);
}

namespace {

constexpr int kMessageKindWarning = 4;

// The traders of a town: what they take from the Loot bag they do not give back.
bool isVendor(const Entity* e)
{
    // A missing receiver counts as no NPC, so a drop without one is never refused as a sale to a
    // vendor.
    switch (e ? e->getNpcType() : kNpcTypeNone) {
    case kNpcTypeVendorBasic:
    case kNpcTypeVendorWeapon:
    case kNpcTypeVendorArmor:
    case kNpcTypeVendorGuard:
    case kNpcTypeGambler:
    case kNpcTypeVendorWandering: return true;
    default: return false;
    }
}

} // namespace

// The checks run first and the bag is changed last, so a drop that fails at any point leaves the
// item in its slot. Only the vendor refusal sends the player a message; the other cases end
// silently.
void Sentient::dropItem(int bag, int index, Entity* receiver)
{
    if (!inventory_)
        return;
    Item* item = dynamic_cast<Item*>(inventory_->getItem(bag, index));
    if (!item || item->noDrop)
        return;
    if (bag == kInventoryGroupIndexLoot && isVendor(receiver)) {
        sendMessage("$$CantDropItem$$", kMessageKindWarning);
        return;
    }
    // A bag that still holds items stays: it cannot leave its slot.
    if (!inventory_->canTakeFrom(bag, index))
        return;
    if (!ItemGround::placeItem(getPosition(), item, false, false, true))
        return;
    // Taken out of the slot, not deleted: the item now lies on the ground.
    inventory_->removeItem(bag, index);
    updateStats(false);
}

void Sentient::dropAllItems(int bag)
{
    // Without an inventory the size is 0 and nothing happens. Items that dropItem turns down
    // remain in the bag.
    const int size = inventory_ ? inventory_->getBagSize(bag) : 0;
    for (int i = 0; i < size; ++i)
        dropItem(bag, i, nullptr);
}

bool Sentient::hasKey(const String& keyName) const
{
    if (!inventory_)
        return false;
    for (int bag = 0; bag < InventoryBase::kNumBags; ++bag) {
        const InventoryBag* b = inventory_->InventoryBase::getBag(bag);
        // Empty slots are null and are passed over.
        for (const ItemBase* item : b->slots)
            if (item && item->matchesKeyName(keyName))
                return true;
    }
    return false;
}

void Sentient::addMoney(int amount)
{
    // Summed in 64 bits so that a large amount cannot overflow before the limits apply. With a
    // maximum of 1000, 990 plus 50 gives 1000, and 990 minus 2000 gives 0.
    int64_t money = int64_t{stats_.get(kCharacterStatMoney)} + amount;
    const int maximum = gGameDefinitions ? gGameDefinitions->getMaxMoney() : INT32_MAX;
    if (money > maximum)
        money = maximum;
    if (money < 0)
        money = 0;
    stats_.set(kCharacterStatMoney, saturatingInt(money));
}

bool Sentient::isItemSetComplete(const StatusEffectBase* effect) const
{
    if (!effect || !inventory_)
        return false;
    int count = 0;
    int size = 0;
    for (int slot = 0; slot < kEquipedLocationCount; ++slot) {
        const ItemBase* item = inventory_->getItem(kInventoryGroupIndexEquipment, slot);
        const int n = item ? item->getSetBonusItemCount(effect) : 0;
        if (n > 0) {
            ++count;
            // The size needed comes from the items themselves; if they differ, the last one in
            // slot order decides.
            size = n;
        }
    }
    // Two worn items of a set of three give 2 against 3, so the set is incomplete. The test for at
    // least one keeps 0 against 0 from counting as complete.
    return count >= 1 && count >= size;
}
