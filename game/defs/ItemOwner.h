// What items and inventories ask of the entity that holds them: the shared
// entity base answers these, server and client entities in their own way.
#pragma once

#include "game/enums/NameTables.h"

class InventoryBase;
class ItemBase;
class Stats;

class ItemOwner {
public:
    virtual ~ItemOwner() = default;

    virtual bool canUseItemRequirement(ItemRequirement requirement) = 0;
    virtual bool canUseItemSlot(ItemSlotType slot) = 0;
    // Null while the owner has none.
    virtual Stats* getStats() = 0;
    virtual InventoryBase* getInventory() = 0;
    virtual ItemBase* getItem(int bag, int slot) = 0;
    virtual bool hasFreeSlot(int bag) = 0;
    // Either item may be null.
    virtual void onItemAdded(int bag, int slot, ItemBase* item) = 0;
    virtual void onItemRemoved(int bag, int slot, ItemBase* item) = 0;
    // The Loot bag shows the equipment of one of the owner's own recruits.
    virtual bool isLootingRecruit() = 0;
    // Placing an item forced another out of the hands.
    virtual void onEquipConflict(ItemBase* placed, ItemBase* displaced) = 0;
};
