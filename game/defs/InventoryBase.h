// What every inventory shares (a player's, a covenant's, a recruit's, and the
// client's mirror of them): 27 bags, one per InventoryGroupIndex, the rules of
// what may go where, stacking, moving and swapping, and the stream form. The
// derived classes give the owner, the item class and the baseline of the
// object-mode stream.
#pragma once

#include "engine/core/Containers.h"
#include "engine/core/Prefetch.h"
#include "game/enums/NameTables.h"

class DatabaseEntry;
class InventoryBase;
class ItemBase;
class ItemOwner;
class PackedData;
class PackedDataObject;

class InventoryBag {
public:
    InventoryBag() = default;
    // Deletes its items unless it is borrowed.
    ~InventoryBag();
    InventoryBag(const InventoryBag&) = delete;
    InventoryBag& operator=(const InventoryBag&) = delete;

    int getSize() const { return slots.count(); }
    // Null outside the bag.
    ItemBase* getItem(int index) const;
    // Ignores an index outside the bag and an unchanged item; tells the owner.
    void setItem(int index, ItemBase* item);
    // Deletes the item; a borrowed bag only empties the slot.
    void deleteItem(int index);
    // The first slot holding an item of the entry or of one based on it; -1 when none.
    int findItemOfDefinition(const DatabaseEntry* entry) const;
    // Stacks the item onto the first stack that takes it (also when part of it remains).
    bool tryStack(ItemBase* item);
    // 0 when placed, 1 when no slot of the range takes it.
    int placeInFirstFree(ItemBase* item, int start, int count);
    int countItems() const;
    // The same count, kept as the slots change: creatures ask for their
    // equipment every step.
    bool isEmpty() const { return filled_ == 0; }
    // The index of the last occupied slot, -1 for an empty bag.
    int lastOccupied() const;
    // New slots are empty; slots cut off let their items go uncounted.
    void resize(int size);

    // Written through setItem and resize only, which keep the count.
    Array<ItemBase*> slots;
    // Shows items owned elsewhere: they are not deleted with it, and a partial read skips it.
    bool borrowed = false;
    InventoryGroupIndex group = kInventoryGroupIndexMain;
    InventoryBase* inventory = nullptr;

private:
    int filled_ = 0;
};

class InventoryBase {
public:
    static constexpr int kNumBags = kInventoryGroupIndexCount;
    // A stream asking for a larger bag is damaged.
    static constexpr int kMaxStreamBagSize = 4096;
    // The group of "no bag".
    static constexpr int kNoBag = kInventoryGroupIndexCount;

    InventoryBase();
    virtual ~InventoryBase();
    InventoryBase(const InventoryBase&) = delete;
    InventoryBase& operator=(const InventoryBase&) = delete;

    // Null outside 0 .. 26.
    virtual InventoryBag* getBag(int group);
    const InventoryBag* getBag(int group) const;
    // Asks the memory for what the step's look at the equipment reads first:
    // the inventory's first line and the bag; reads nothing.
    void prefetchEquipment() const
    {
        prefetchMemory(this, 64);
        prefetchMemory(&bags_[kInventoryGroupIndexEquipment], sizeof(InventoryBag));
    }
    virtual void setOwner(ItemOwner* owner) = 0;
    // May be null.
    virtual ItemOwner* getOwner() = 0;
    // A new empty item of the side's item class.
    virtual ItemBase* createItem() = 0;
    // The object every slot of an object-mode stream is compared with (the
    // game's item baseline); may be null.
    virtual PackedDataObject* getItemBaseline() = 0;

    // The container bag held in a slot of Main (Bag1..4), Stash (StashBag1..8) or
    // Loot (LootBag1..8); kNoBag for any other slot.
    static int getContainerBag(int group, int slot);
    // The item in the slot holding the bag; null for other bags.
    ItemBase* getContainerItem(int bag);

    int getNumBags() const { return kNumBags; }
    int getBagSize(int group) const;
    // Resizes when different. Never drops an owned item: shrinking past an
    // occupied slot is refused (false).
    bool setBagSize(int group, int size);
    bool hasFreeSlot(int group);
    int countItems(int group) const;
    bool isBagBorrowed(int group) const;
    InventoryBag* markBagBorrowed(int group);

    ItemBase* getItem(int group, int index) const;
    // False when the slot holds a bag item whose bag still holds items.
    bool deleteItem(int group, int index);
    bool removeItem(int group, int index);
    void putItem(int group, int index, ItemBase* item);
    // The item may leave its slot: not a bag item whose bag still holds items.
    bool canTakeFrom(int group, int index) const;

    // (0, -1) when absent.
    void findItem(const ItemBase* item, int& group, int& index) const;
    void findItemOfDefinition(const DatabaseEntry* entry, int& group, int& index) const;

    bool canStack(const ItemBase* target, const ItemBase* source) const;
    void stackInto(ItemBase* target, ItemBase* source, int sourceGroup, int sourceIndex);
    bool tryStack(ItemBase* item, int group);

    ItemBase* getHandConflict(const ItemBase* item, int group, int index);
    bool canPlace(const ItemBase* item, int group, int index);
    bool moveItem(int fromGroup, int fromIndex, int toGroup, int toIndex);
    // True when the item was really placed.
    bool putInBag(ItemBase* item, int group);
    int placeInFirstFreeSlot(ItemBase* item, int group, int start, int count);

    void updateContainerBags();
    // A container bag whose holding item exists takes that item's Size; the
    // stream's size otherwise. Owned items beyond the new size are deleted, as
    // the stream has no slots for them.
    void setBagSizeFromStream(int group, int size);

    // Which bags a write takes: the inventory's own; the borrowed ones as what
    // their holder lends now (a vendor's stock, a body's loot), as the player's
    // client is to show them; or the own ones with the bags that only show
    // what others hold left empty, as the character's file keeps them.
    enum class WrittenBags { Own, Lent, OwnWithoutViews };
    void write(PackedData& stream, bool withNames, WrittenBags which = WrittenBags::Own);
    // A damaged stream (bag group beyond the last, an absurd bag size) is marked bad.
    void read(PackedData& stream, bool allBags, bool withNames, int version);
    void copyFrom(InventoryBase& other);

private:
    // A present slot's item that has no place here: its fields are taken off the stream.
    static void skipItem(PackedData& stream, bool withNames, int version);
    void readSlot(PackedData& stream, int group, int index, bool withNames, int version);

    InventoryBag bags_[kNumBags];
};
