/*
 * Holds items in numbered bags and keeps the slots, the sizes of bags that are themselves items,
 * and the owner's notifications in step. InventoryBag::setItem changes one slot and tells the
 * owner; putItem builds on it by resizing the container bags and moving a conflicting hand item
 * into the carried bags. putItem checks nothing itself: moveItem and putInBag first ask
 * canTakeFrom and, directly or through placeInFirstFree, canPlace. Reading a stream goes slot by
 * slot over the existing bags, so an item already in a slot is updated in place.
 */
#include "game/defs/InventoryBase.h"

#include <algorithm>

#include "engine/data/PackedData.h"
#include "engine/database/Database.h"
#include "game/defs/ItemBase.h"
#include "game/defs/ItemOwner.h"

namespace {

// The groups whose first slots can hold bag items. After a change in one of them the container
// bags need new sizes, so deleteItem, removeItem and putItem test this before calling
// updateContainerBags.
bool isHolderGroup(int group)
{
    return group == kInventoryGroupIndexMain || group == kInventoryGroupIndexStash || group == kInventoryGroupIndexLoot;
}

// Relies on Bag1 to Bag4 being consecutive numbers, as do the loops and offsets below that step
// from one carried bag to the next.
bool isCarriedBag(int group) { return group >= kInventoryGroupIndexBag1 && group <= kInventoryGroupIndexBag4; }

// Where an item that may not be dropped or stashed may still go.
bool keepsBoundItems(int group)
{
    return group == kInventoryGroupIndexHouse || group == kInventoryGroupIndexMain ||
           group == kInventoryGroupIndexEquipment || isCarriedBag(group);
}

} // namespace

// ---------------------------------------------------------------------------
// Bags

InventoryBag::~InventoryBag()
{
    // Deletes straight from the slots and not through setItem, which would call getOwner: by the
    // time the bags are destroyed, the derived class that implements it is already gone.
    if (!borrowed)
        for (ItemBase* item : slots)
            delete item;
}

ItemBase* InventoryBag::getItem(int index) const
{
    return slots.validIndex(index) ? slots[static_cast<size_t>(index)] : nullptr;
}

void InventoryBag::setItem(int index, ItemBase* item)
{
    if (!slots.validIndex(index))
        return;
    ItemBase*& slot = slots[static_cast<size_t>(index)];
    if (slot == item)
        return;
    // The owner is told before the slot changes, so a callback that looks into this bag still
    // finds the old item there. Either item may be null, when a slot is filled or emptied.
    if (ItemOwner* owner = inventory ? inventory->getOwner() : nullptr) {
        owner->onItemRemoved(group, index, slot);
        owner->onItemAdded(group, index, item);
    }
    // Adds 1 for filling an empty slot, takes 1 for emptying one, and gives 0 when one item
    // replaces another.
    filled_ += (item ? 1 : 0) - (slot ? 1 : 0);
    slot = item;
    // Only the incoming item learns its group. The one that leaves is neither deleted nor changed,
    // so it keeps the number of the last bag it was in.
    if (item)
        item->setInventoryGroup(group);
}

void InventoryBag::resize(int size)
{
    slots.resize(static_cast<size_t>(std::max(size, 0)), nullptr);
    // Slots cut off may have held items, so the count is taken afresh instead of being adjusted.
    filled_ = countItems();
}

// A borrowed bag's items belong to another inventory: they only leave the slot.
void InventoryBag::deleteItem(int index)
{
    ItemBase* item = getItem(index);
    if (!item)
        return;
    // The slot is emptied before the delete, so the owner's callback still gets a live item and
    // the bag never holds a dangling pointer.
    setItem(index, nullptr);
    if (!borrowed)
        delete item;
}

int InventoryBag::findItemOfDefinition(const DatabaseEntry* entry) const
{
    if (!entry)
        return -1;
    for (int i = 0; i < getSize(); ++i) {
        const DatabaseEntry* d =
            slots[static_cast<size_t>(i)] ? slots[static_cast<size_t>(i)]->getDefinition() : nullptr;
        if (d && (d == entry || d->isDerivedFrom(entry)))
            return i;
    }
    return -1;
}

bool InventoryBag::tryStack(ItemBase* item)
{
    for (ItemBase* slotItem : slots) {
        if (inventory && inventory->canStack(slotItem, item)) {
            // The source index of -1 keeps stackInto from deleting the item, so the caller still
            // has the object after a true result, even when all of it was merged.
            inventory->stackInto(slotItem, item, 0, -1);
            return true;
        }
    }
    return false;
}

int InventoryBag::placeInFirstFree(ItemBase* item, int start, int count)
{
    if (!inventory)
        return 1;
    const int first = std::max(start, 0);
    // A count below 1 means up to the end of the bag. The sum is made in 64 bits so that a large
    // start and count cannot overflow. A negative start uses up part of the count: start -2 with
    // count 5 covers slots 0 to 2.
    const int end = count < 1 ? getSize() : static_cast<int>(std::min<int64_t>(int64_t{start} + count, getSize()));
    for (int i = first; i < end; ++i) {
        if (slots[static_cast<size_t>(i)] || !inventory->canPlace(item, group, i))
            continue;
        // Goes through the inventory and not through setItem, so that container bags are resized
        // and a hand conflict is resolved here too.
        inventory->putItem(group, i, item);
        return 0;
    }
    return 1;
}

int InventoryBag::countItems() const
{
    return static_cast<int>(std::count_if(slots.begin(), slots.end(), [](const ItemBase* i) { return i != nullptr; }));
}

int InventoryBag::lastOccupied() const
{
    for (int i = getSize() - 1; i >= 0; --i)
        if (slots[static_cast<size_t>(i)])
            return i;
    return -1;
}

// ---------------------------------------------------------------------------
// Inventory

InventoryBase::InventoryBase()
{
    for (int g = 0; g < kNumBags; ++g) {
        // A bag's place in the array is its group number; getBag and the stream loops depend on
        // the two being equal.
        bags_[g].group = static_cast<InventoryGroupIndex>(g);
        bags_[g].inventory = this;
    }
}

// The bags go from the last to the first, as members do.
InventoryBase::~InventoryBase() = default;

InventoryBag* InventoryBase::getBag(int group) { return group >= 0 && group < kNumBags ? &bags_[group] : nullptr; }

// Forwards to the virtual overload, so a derived class that overrides getBag changes the answer
// for const callers as well.
const InventoryBag* InventoryBase::getBag(int group) const { return const_cast<InventoryBase*>(this)->getBag(group); }

int InventoryBase::getContainerBag(int group, int slot)
{
    // Slot and container bag run in parallel: Main slot 2 holds Bag3, and Stash slot 5 holds
    // StashBag6. getContainerItem does the reverse, so the two must be changed together.
    if (group == kInventoryGroupIndexMain && slot >= 0 && slot < 4)
        return kInventoryGroupIndexBag1 + slot;
    if (group == kInventoryGroupIndexStash && slot >= 0 && slot < 8)
        return kInventoryGroupIndexStashBag1 + slot;
    if (group == kInventoryGroupIndexLoot && slot >= 0 && slot < 8)
        return kInventoryGroupIndexLootBag1 + slot;
    return kNoBag;
}

ItemBase* InventoryBase::getContainerItem(int bag)
{
    if (isCarriedBag(bag))
        return getItem(kInventoryGroupIndexMain, bag - kInventoryGroupIndexBag1);
    if (bag >= kInventoryGroupIndexStashBag1 && bag <= kInventoryGroupIndexStashBag8)
        return getItem(kInventoryGroupIndexStash, bag - kInventoryGroupIndexStashBag1);
    if (bag >= kInventoryGroupIndexLootBag1 && bag <= kInventoryGroupIndexLootBag8)
        return getItem(kInventoryGroupIndexLoot, bag - kInventoryGroupIndexLootBag1);
    return nullptr;
}

int InventoryBase::getBagSize(int group) const
{
    const InventoryBag* bag = getBag(group);
    return bag ? bag->getSize() : 0;
}

// Shrinking an owned bag from 16 to 8 slots is refused while slot 9 is occupied, but goes through
// when the last item is in slot 7. Asking for the present size succeeds without touching the
// slots.
bool InventoryBase::setBagSize(int group, int size)
{
    InventoryBag* bag = getBag(group);
    if (!bag)
        return false;
    size = std::max(size, 0);
    if (size == bag->getSize())
        return true;
    // Items of a borrowed bag belong elsewhere; an owned item is never let go.
    if (size < bag->getSize() && !bag->borrowed && bag->lastOccupied() >= size)
        return false;
    bag->resize(size);
    return true;
}

bool InventoryBase::hasFreeSlot(int group)
{
    const InventoryBag* bag = getBag(group);
    return bag && bag->countItems() < bag->getSize();
}

int InventoryBase::countItems(int group) const
{
    const InventoryBag* bag = getBag(group);
    return bag ? bag->countItems() : 0;
}

bool InventoryBase::isBagBorrowed(int group) const
{
    const InventoryBag* bag = getBag(group);
    return bag && bag->borrowed;
}

InventoryBag* InventoryBase::markBagBorrowed(int group)
{
    InventoryBag* bag = getBag(group);
    if (bag)
        bag->borrowed = true;
    return bag;
}

ItemBase* InventoryBase::getItem(int group, int index) const
{
    const InventoryBag* bag = getBag(group);
    return bag ? bag->getItem(index) : nullptr;
}

bool InventoryBase::canTakeFrom(int group, int index) const
{
    // An empty slot has nothing to hold back, so moveItem can use the same test on a target slot
    // that is free.
    if (!getItem(group, index))
        return true;
    const int container = getContainerBag(group, index);
    // Loot bags follow their holders only while the Loot bag is borrowed.
    if (container == kNoBag || (group == kInventoryGroupIndexLoot && !isBagBorrowed(kInventoryGroupIndexLoot)))
        return true;
    return countItems(container) == 0;
}

bool InventoryBase::deleteItem(int group, int index)
{
    InventoryBag* bag = getBag(group);
    if (!bag || !canTakeFrom(group, index))
        return false;
    bag->deleteItem(index);
    if (isHolderGroup(group))
        updateContainerBags();
    return true;
}

// Takes the item out without deleting it, so whoever calls this has to keep hold of the pointer.
// An empty slot also gives true.
bool InventoryBase::removeItem(int group, int index)
{
    InventoryBag* bag = getBag(group);
    if (!bag || !canTakeFrom(group, index))
        return false;
    bag->setItem(index, nullptr);
    if (isHolderGroup(group))
        updateContainerBags();
    return true;
}

void InventoryBase::putItem(int group, int index, ItemBase* item)
{
    InventoryBag* bag = getBag(group);
    if (!bag)
        return;
    bag->setItem(index, item);
    if (isHolderGroup(group))
        updateContainerBags();
    // Checked after the item is in its slot. The conflicting item is moved from the other hand to
    // the first free carried slot; canPlace has to make sure beforehand that there is one. The
    // owner hears of it once the move has been tried.
    if (ItemBase* conflict = getHandConflict(item, group, index)) {
        putInBag(conflict, kInventoryGroupIndexBag1);
        if (ItemOwner* owner = getOwner())
            owner->onEquipConflict(item, conflict);
    }
}

void InventoryBase::findItem(const ItemBase* item, int& group, int& index) const
{
    group = 0;
    index = -1;
    if (!item)
        return;
    for (int g = 0; g < kNumBags; ++g) {
        // Compares pointers, so an equal item elsewhere is not a match. It searches this
        // inventory's own bags, not what an overridden getBag might return. The cast is needed
        // only because the array holds non-const pointers.
        const int i = bags_[g].slots.find(const_cast<ItemBase*>(item));
        if (i >= 0) {
            group = g;
            index = i;
            return;
        }
    }
}

void InventoryBase::findItemOfDefinition(const DatabaseEntry* entry, int& group, int& index) const
{
    group = 0;
    index = -1;
    for (int g = 0; g < kNumBags; ++g) {
        const int i = bags_[g].findItemOfDefinition(entry);
        if (i >= 0) {
            group = g;
            index = i;
            return;
        }
    }
}

// ---------------------------------------------------------------------------
// Stacking

bool InventoryBase::canStack(const ItemBase* target, const ItemBase* source) const
{
    if (!target || !source || target == source)
        return false;
    if (target->getDefinition() != source->getDefinition())
        return false;
    return target->maxStack >= 2 && target->count < target->maxStack;
}

void InventoryBase::stackInto(ItemBase* target, ItemBase* source, int sourceGroup, int sourceIndex)
{
    // With a maxStack of 20, a target of 15 and a source of 8 make 23: the target becomes 20 and
    // the source keeps 3. With a source of 5 nothing is left over, and the source is deleted if
    // its slot was given.
    int64_t total = int64_t{target->count} + source->count;
    int64_t overflow = 0;
    if (total - target->maxStack > 0) {
        overflow = total - target->maxStack;
        total = target->maxStack;
    }
    if (total != target->count) {
        target->count = static_cast<int32_t>(total);
        // The cached values were worked out for the old count, so they are dropped whenever a
        // count changes.
        target->clearCachedValues();
    }
    if (overflow < 1) {
        if (sourceGroup != -1 && sourceIndex != -1)
            if (InventoryBag* bag = getBag(sourceGroup))
                bag->deleteItem(sourceIndex);
        return;
    }
    if (overflow != source->count) {
        source->count = static_cast<int32_t>(std::min<int64_t>(overflow, INT32_MAX));
        source->clearCachedValues();
    }
}

bool InventoryBase::tryStack(ItemBase* item, int group)
{
    for (int g = group;; ++g) {
        InventoryBag* bag = getBag(g);
        if (bag && bag->tryStack(item))
            return true;
        // The carried bags are searched one after the other.
        if (g < kInventoryGroupIndexBag1 || g >= kInventoryGroupIndexBag4)
            return false;
    }
}

// ---------------------------------------------------------------------------
// Placement

ItemBase* InventoryBase::getHandConflict(const ItemBase* item, int group, int index)
{
    if (!item)
        return nullptr;
    constexpr int kPrimary = kEquipedLocationHandPrimary;
    constexpr int kSecondary = kEquipedLocationHandSecondary;
    const bool equipment = group == kInventoryGroupIndexEquipment;
    // A recruit's equipment shows in the Loot bag, its hands at the same places.
    bool hands = equipment;
    if (!hands && group == kInventoryGroupIndexLoot && (index == kPrimary || index == kSecondary)) {
        ItemOwner* owner = getOwner();
        hands = owner && owner->isLootingRecruit();
    }
    if (!hands)
        return nullptr;
    // A two-handed item going into the primary hand conflicts with whatever the secondary hand
    // holds. The check below is the reverse: anything going into the secondary hand conflicts with
    // a two-handed item in the primary.
    if (item->itemType == kItemTypeHandBoth && index == kPrimary)
        return getItem(group, kSecondary);
    if (index == kSecondary) {
        ItemBase* primary = getItem(group, kPrimary);
        if (primary && primary->itemType == kItemTypeHandBoth)
            return primary;
    }
    return nullptr;
}

bool InventoryBase::canPlace(const ItemBase* item, int group, int index)
{
    // moveItem also passes what comes back from the target slot, which is null when that slot is
    // empty.
    if (!item)
        return true;
    if (!item->canPlaceAt(group, index, getOwner()))
        return false;
    if ((item->noDrop || item->noStash) && !keepsBoundItems(group))
        return false;
    // A bag item never goes into the bag it holds.
    int from = 0, at = -1;
    // A bag item lying in Main slot 0 holds Bag1, so Bag1 is refused as its target. An item that
    // is not in this inventory yet gives -1 and skips the test.
    findItem(item, from, at);
    if (at != -1 && getContainerBag(from, at) == group)
        return false;
    if (!getHandConflict(item, group, index))
        return true;
    // putItem will push the conflicting item into the carried bags, starting at Bag1 and going on
    // to Bag4, so one free slot in any of them is enough.
    for (int g = kInventoryGroupIndexBag1; g <= kInventoryGroupIndexBag4; ++g)
        if (hasFreeSlot(g))
            return true;
    return false;
}

bool InventoryBase::moveItem(int fromGroup, int fromIndex, int toGroup, int toIndex)
{
    if (fromGroup == toGroup && fromIndex == toIndex)
        return true;
    // Both ends must be slots: an item set outside a bag would be lost.
    if (fromIndex < 0 || fromIndex >= getBagSize(fromGroup) || toIndex < 0 || toIndex >= getBagSize(toGroup))
        return false;
    ItemBase* s = getItem(fromGroup, fromIndex);
    ItemBase* d = getItem(toGroup, toIndex);
    // Stacking comes before the swap: two stacks of the same definition are merged as far as the
    // target has room, and they trade places only when the target is full.
    if (canStack(d, s)) {
        stackInto(d, s, fromGroup, fromIndex);
        return true;
    }
    const int container = getContainerBag(toGroup, toIndex);
    // Moving an item onto a bag item that sits in a container slot puts it inside that bag instead
    // of swapping the two.
    if (s && d && container != kNoBag && d->itemType == kItemTypeBag) {
        if (!canTakeFrom(fromGroup, fromIndex))
            return false;
        if (hasFreeSlot(container))
            putInBag(s, container);
        return true;
    }
    if (!canTakeFrom(fromGroup, fromIndex) || !canTakeFrom(toGroup, toIndex))
        return false;
    // A swap needs both directions to be allowed, and both are checked before anything changes, so
    // a refusal leaves the inventory as it was.
    if (!canPlace(s, toGroup, toIndex) || !canPlace(d, fromGroup, fromIndex))
        return false;
    // Between the two calls the moved item stands in both slots. The second call overwrites the
    // old one with the displaced item, or empties it when there was none.
    putItem(toGroup, toIndex, s);
    putItem(fromGroup, fromIndex, d);
    return true;
}

bool InventoryBase::putInBag(ItemBase* item, int group)
{
    if (!item)
        return false;
    int g = 0, i = -1;
    // Looked up before placing, because afterwards the item stands in two slots and findItem might
    // report the new one.
    findItem(item, g, i);
    if (i != -1 && !canTakeFrom(g, i))
        return false;
    if (placeInFirstFreeSlot(item, group, 0, 0) == 0) {
        // Emptied through putItem, so that the container bag shrinks when the item was a bag held
        // in a holder slot.
        if (i != -1)
            putItem(g, i, nullptr);
        return true;
    }
    if (group != kInventoryGroupIndexEquipment || i == -1)
        return false;
    // Equipment with no free fitting slot falls back to the item's own location, where moveItem
    // can swap it with what is worn. This needs a source slot, so an item from outside the
    // inventory is refused above.
    const EquipedLocation location = item->getEquipLocation();
    return location != kEquipedLocationNone && moveItem(g, i, kInventoryGroupIndexEquipment, location);
}

int InventoryBase::placeInFirstFreeSlot(ItemBase* item, int group, int start, int count)
{
    InventoryBag* bag = getBag(group);
    if (!bag)
        return 1;
    if (bag->placeInFirstFree(item, start, count) == 0)
        return 0;
    if (!isCarriedBag(group))
        return 1;
    // start and count apply to the first bag only; the later carried bags are searched in full.
    for (int g = group + 1; g <= kInventoryGroupIndexBag4; ++g)
        if (bags_[g].placeInFirstFree(item, 0, 0) == 0)
            return 0;
    return 1;
}

void InventoryBase::updateContainerBags()
{
    // Gives each container bag the size of the item holding it, or 0 when the slot is empty.
    // setBagSize refuses to cut off owned items, so a bag that still has some beyond the new size
    // keeps its old size.
    auto follow = [this](int holderGroup, int firstBag, int n) {
        const int size = getBagSize(holderGroup);
        for (int i = 0; i < n && i < size; ++i) {
            const ItemBase* holder = getItem(holderGroup, i);
            setBagSize(firstBag + i, holder ? holder->size : 0);
        }
    };
    follow(kInventoryGroupIndexMain, kInventoryGroupIndexBag1, 4);
    if (isBagBorrowed(kInventoryGroupIndexLoot))
        follow(kInventoryGroupIndexLoot, kInventoryGroupIndexLootBag1, 8);
    follow(kInventoryGroupIndexStash, kInventoryGroupIndexStashBag1, 8);
}

void InventoryBase::setBagSizeFromStream(int group, int size)
{
    InventoryBag* bag = getBag(group);
    if (!bag)
        return;
    if (const ItemBase* holder = getContainerItem(group))
        size = holder->size;
    size = std::clamp(size, 0, kMaxStreamBagSize);
    if (size == bag->getSize())
        return;
    // resize only forgets the pointers it cuts off, so the items beyond the new size have to be
    // deleted first, while their slots still exist.
    for (int i = size; i < bag->getSize(); ++i)
        bag->deleteItem(i);
    bag->resize(size);
}

// ---------------------------------------------------------------------------
// Stream

void InventoryBase::write(PackedData& stream, bool withNames, WrittenBags which)
{
    PackedDataObject* baseline = getItemBaseline();
    stream.writeInt(kNumBags, 32, false);
    for (int g = 0; g < kNumBags; ++g) {
        // getBag is virtual, so for a borrowed bag it can return the bag being lent at this
        // moment, while bags_ holds this inventory's own.
        const InventoryBag* lent = which == WrittenBags::Lent && bags_[g].borrowed ? getBag(g) : nullptr;
        const InventoryBag& bag = lent ? *lent : bags_[g];
        const bool view = g >= kInventoryGroupIndexLoot && g <= kInventoryGroupIndexLootBag8;
        // A view left empty still writes its size and one absent object per slot, so read finds
        // the same layout in all three modes.
        const bool leftEmpty = which == WrittenBags::OwnWithoutViews && view;
        stream.writeInt(bag.getSize(), 32, true);
        for (const ItemBase* slot : bag.slots) {
            const ItemBase* item = leftEmpty ? nullptr : slot;
            stream.beginWriteObject(item != nullptr, baseline);
            if (item)
                item->write(stream, withNames);
            stream.endWriteObject();
        }
    }
}

void InventoryBase::skipItem(PackedData& stream, bool withNames, int version)
{
    ItemStreamRecord scratch;
    ItemBase::readRecord(stream, withNames, version, scratch);
}

void InventoryBase::readSlot(PackedData& stream, int group, int index, bool withNames, int version)
{
    InventoryBag& bag = bags_[group];
    // Reading into the existing item keeps pointers to it valid. If the read fails, the item is
    // removed from its slot.
    if (ItemBase* existing = bag.getItem(index)) {
        if (!existing->read(stream, withNames, version))
            bag.deleteItem(index);
        return;
    }
    // A borrowed bag never owns an item: there is nobody to let go of a new one.
    ItemBase* item = bag.borrowed ? nullptr : createItem();
    if (!item) {
        // The item's fields must be consumed even when there is no object to put them in, or the
        // next slot would start reading in the middle of this one.
        skipItem(stream, withNames, version);
        return;
    }
    if (!item->read(stream, withNames, version)) {
        delete item;
        return;
    }
    putItem(group, index, item);
}

void InventoryBase::read(PackedData& stream, bool allBags, bool withNames, int version)
{
    PackedDataObject* baseline = getItemBaseline();
    const int n = stream.readInt(32);
    if (stream.isBad())
        return;
    if (n < 0 || n > kNumBags) {
        stream.markBad("inventory with a bag group beyond the last");
        return;
    }
    // A stream with fewer bags than kNumBags is accepted, and the bags beyond its count keep what
    // they hold.
    for (int g = 0; g < n; ++g) {
        const int s = stream.readInt(32);
        if (stream.isBad())
            return;
        if (s < 0 || s > kMaxStreamBagSize) {
            stream.markBad("inventory bag of an impossible size");
            return;
        }
        // Each slot carries at least its present flag.
        if (!stream.checkReadCount(s, PackedData::kMinBoolBits, PackedData::kMinBoolBytes))
            return;
        setBagSizeFromStream(g, s);
        InventoryBag& bag = bags_[g];
        // A partial read leaves borrowed bags' items alone but still walks through their slots, to
        // keep the stream position right.
        const bool skipBag = !allBags && bag.borrowed;
        for (int j = 0; j < s; ++j) {
            const bool present = stream.beginReadObject(baseline);
            // A container sized by its holding item may have fewer slots than were written.
            if (skipBag || j >= bag.getSize()) {
                if (present)
                    skipItem(stream, withNames, version);
            } else if (!present) {
                bag.deleteItem(j);
            } else {
                readSlot(stream, g, j, withNames, version);
            }
            stream.endReadObject();
            if (stream.isBad())
                return;
        }
    }
}

void InventoryBase::copyFrom(InventoryBase& other)
{
    for (int g = 0; g < kNumBags; ++g) {
        InventoryBag& bag = bags_[g];
        // Emptied slot by slot, so that the owner is told of each item that leaves and the owned
        // ones are deleted. A borrowed bag then gets the new size but no copies, since it may not
        // own items.
        for (int i = 0; i < bag.getSize(); ++i)
            bag.deleteItem(i);
        bag.resize(other.getBagSize(g));
        if (bag.borrowed)
            continue;
        for (int i = 0; i < bag.getSize(); ++i) {
            const ItemBase* source = other.getItem(g, i);
            if (!source)
                continue;
            ItemBase* copy = createItem();
            if (copy && copy->copyFrom(*source))
                bag.setItem(i, copy);
            else
                delete copy;
        }
    }
}
