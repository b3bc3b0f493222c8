/*
 * Gives a creature its server-side bags and totals what the items in them are worth. A borrowed
 * bag is looked up through the owner, while the stat, damage and set bonus passes call the base
 * lookup and so stay with this inventory's own bags. Those passes leave the arithmetic to each
 * item and only walk the slots. Using an item hands control to Item::use, whose true result tells
 * useItem to empty the slot and delete the item.
 */
#include "game/actors/Inventory.h"

#include <algorithm>

#include "engine/core/Saturate.h"
#include "game/actors/Item.h"
#include "game/actors/Sentient.h"
#include "game/defs/DamageList.h"
#include "game/server/Game.h"

InventoryBag* Inventory::getBag(int group)
{
    // Without an owner a borrowed bag is returned as it is, so callers still get a bag rather than
    // null.
    InventoryBag* bag = InventoryBase::getBag(group);
    if (bag && bag->borrowed && owner_)
        return owner_->getBag(group);
    return bag;
}

// An owner that is not a Sentient is stored as null, which also turns off the redirect of borrowed
// bags.
void Inventory::setOwner(ItemOwner* owner) { owner_ = dynamic_cast<Sentient*>(owner); }

ItemOwner* Inventory::getOwner() { return owner_; }

ItemBase* Inventory::createItem() { return new Item(); }

GameBase* Inventory::getGame() const { return gGame; }

bool Inventory::useItem(int bag, int index, Sentient* user)
{
    Item* item = dynamic_cast<Item*>(getItem(bag, index));
    if (!item || !item->use(user))
        return false;
    // The use may have moved things: only the item still in its slot leaves it.
    if (getItem(bag, index) == item && removeItem(bag, index))
        delete item;
    return true;
}

int Inventory::sumStat(CharacterStat stat, int total, int mode)
{
    // The Equipment result is the starting total for the Bookshelf: from 100, with 30 worn and 5
    // on the shelf, the passes return 130 and then 135.
    total = sumBagStat(kInventoryGroupIndexEquipment, stat, total, mode);
    return sumBagStat(kInventoryGroupIndexBookshelf, stat, total, mode);
}

int Inventory::sumBagStat(int bag, CharacterStat stat, int total, int mode)
{
    const InventoryBag* b = InventoryBase::getBag(bag);
    if (!b)
        return total;
    for (const ItemBase* item : b->slots)
        if (const Item* i = dynamic_cast<const Item*>(item))
            total = i->addStatToTotal(stat, total, mode);
    return total;
}

// Adds into the caller's 64-bit totals without clearing or clamping them, so the caller starts
// them at its base values and narrows them afterwards.
void Inventory::sumAllStats(int64_t (&raw)[kCharacterStatNum], int64_t (&effective)[kCharacterStatNum])
{
    for (int bag : {int(kInventoryGroupIndexEquipment), int(kInventoryGroupIndexBookshelf)}) {
        const InventoryBag* b = InventoryBase::getBag(bag);
        if (!b)
            continue;
        for (const ItemBase* item : b->slots) {
            if (const Item* i = dynamic_cast<const Item*>(item))
                i->addAllStats(raw, effective);
        }
    }
}

void Inventory::addEquipmentDamage(int mode, DamageList& list)
{
    const InventoryBag* b = InventoryBase::getBag(kInventoryGroupIndexEquipment);
    if (!b)
        return;
    for (int slot = 0; slot < kEquipedLocationCount; ++slot)
        if (const Item* item = dynamic_cast<const Item*>(b->getItem(slot)))
            item->addDamageToList(mode, list);
}

bool Inventory::updateEquipped(Sentient* sentient)
{
    const InventoryBag* b = InventoryBase::getBag(kInventoryGroupIndexEquipment);
    if (!b || !sentient || b->isEmpty())
        return false;
    // Every creature, every step: the slots are read in place, and only the
    // filled ones are asked.
    bool changed = false;
    // The slots are indexed directly below, so the smaller of the two sizes bounds the loop. Each
    // item is asked before changed is tested; the other way round, one new bonus would stop the
    // later items from being asked.
    const int slots = std::min(b->getSize(), static_cast<int>(kEquipedLocationCount));
    for (int slot = 0; slot < slots; ++slot)
        if (const ItemBase* base = b->slots[static_cast<size_t>(slot)])
            if (const Item* item = dynamic_cast<const Item*>(base))
                changed = item->applySetBonuses(sentient) || changed;
    return changed;
}
