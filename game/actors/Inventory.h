// The server's inventory: the shared 27 bags and the creature that owns them
// (none for a covenant's or a recruit record's inventory). Bags it does not
// own are asked of the owner, who may be showing a stash or another's loot.
#pragma once

#include "game/defs/InventoryBase.h"
#include "game/enums/NameTables.h"

class DamageList;
class GameBase;
class Sentient;

class Inventory : public InventoryBase {
public:
    Inventory() = default;
    ~Inventory() override = default;

    // A bag that does not own its items is the owner's to give.
    InventoryBag* getBag(int group) override;
    // Only a creature owns an inventory.
    void setOwner(ItemOwner* owner) override;
    ItemOwner* getOwner() override;
    ItemBase* createItem() override;
    // Items are written whole, against no baseline.
    PackedDataObject* getItemBaseline() override { return nullptr; }

    Sentient* getSentient() const { return owner_; }
    // The server's game; null without one.
    GameBase* getGame() const;

    // The item at the place used by the user; one used up leaves its slot and
    // is deleted. False when nothing there was used.
    bool useItem(int bag, int index, Sentient* user);

    // The Equipment bag, then the Bookshelf; returns the new total.
    int sumStat(CharacterStat stat, int total, int mode);
    int sumBagStat(int bag, CharacterStat stat, int total, int mode);
    // The same for every stat at once, in modes 0 and 1: each total of stat i
    // gains each item's value of stat i.
    void sumAllStats(int64_t (&raw)[kCharacterStatNum], int64_t (&effective)[kCharacterStatNum]);
    // Each of the 18 equipment slots adds its item's damage.
    void addEquipmentDamage(int mode, DamageList& list);
    // The equipped items' step (their set bonuses); true when any changed.
    bool updateEquipped(Sentient* sentient);

private:
    Sentient* owner_ = nullptr;
};
