// The player's items: moving and using them, the powerup slots and item sets,
// items given to an NPC, identifying everything, picking items up, the
// starting items and which items suit a creature.
#include <algorithm>
#include <cmath>

#include "engine/core/Saturate.h"
#include "engine/database/Database.h"
#include "engine/loc/Translation.h"
#include "game/actors/Actor.h"
#include "game/actors/Covenant.h"
#include "game/actors/Inventory.h"
#include "game/actors/Item.h"
#include "game/actors/ItemGround.h"
#include "game/actors/Player.h"
#include "game/actors/Vendor.h"
#include "game/defs/GameDefinitions.h"
#include "game/server/Game.h"
#include "game/server/SpawnSystem.h"

namespace {

constexpr int kMain = kInventoryGroupIndexMain;
constexpr int kViewed = kInventoryGroupIndexLoot;
// Main's first slots hold the carried packs.
constexpr int kCarriedBagSlots = 4;

// This relies on the viewed bag and its loot bags having consecutive group numbers, from Loot to
// LootBag8.
bool isViewedBag(int bag) { return bag >= kInventoryGroupIndexLoot && bag <= kInventoryGroupIndexLootBag8; }

void addFunStat(Stats& stats, CharacterFunStat stat, int64_t amount)
{
    // The sum is made in 64 bits and only then narrowed: 2147483600 plus 100 would overflow an int
    // before it could be limited.
    stats.set(stat, saturatingInt(int64_t{stats.get(stat)} + amount));
}

} // namespace

int Player::powerupSlot(int i)
{
    // The result is a slot of Main. With a start of 20, powerup 2 lies in slot 22; without
    // definitions the start counts as 0.
    const int start = gGameDefinitions ? gGameDefinitions->getInventoryPowerupsStart() : 0;
    return start + i;
}

bool Player::mayTouchViewedBags(int fromBag, int toBag) const
{
    // Moves that stay within the player's own bags need no permission, so the rules below concern
    // only the bags of whatever is being viewed.
    if (!isViewedBag(fromBag) && !isViewedBag(toBag))
        return true;
    // A vendor's stock is bought, never taken.
    if (getVendor())
        return false;
    // The stash opens only to members of the covenant it was opened for. The test for -1 keeps out
    // a player without a covenant.
    if (interactionType_ == kInteractionAtCovenantStash)
        return interactionCovenant_ && getCovenantIndex() != -1 && interactionCovenant_ == getCovenant();
    if (interactionType_ == kInteractionAtHouse) {
        const Entity* house = interactionPartner_.get();
        // Without the test for -1, a player and a house that both lack a covenant would compare as
        // equal and the house would be open.
        return house && getCovenantIndex() != -1 && house->getCovenantIndex() == getCovenantIndex();
    }
    return true;
}

void Player::refreshEquipment()
{
    updateEquippedItems();
    updateStats(false);
}

// ---------------------------------------------------------------- moving

void Player::moveItem(int fromBag, int fromSlot, int toBag, int toSlot)
{
    Inventory* inventory = getOwnInventory();
    if (!inventory)
        return;
    // Only the first viewed bag counts here; the loot bags behind it are covered by
    // mayTouchViewedBags further down.
    const bool viewed = fromBag == kViewed || toBag == kViewed;
    Sentient* other = interactionSentient_.get();
    if (Vendor* vendor = getVendor()) {
        // Only the vendor's own rearranging of its stock.
        if (!(fromBag == kViewed && toBag == kViewed) || !vendor->canMoveBetweenSlots(fromSlot, toSlot))
            return;
    } else {
        // The bag of another creature may be touched only by a member of its covenant. Two
        // creatures without one both have -1, which must not count as a match.
        if (viewed && other && (getCovenantIndex() == -1 || other->getCovenantIndex() != getCovenantIndex()))
            return;
        if (!mayTouchViewedBags(fromBag, toBag))
            return;
    }
    String bookName;
    bool toShelf = false;
    if (toBag == kInventoryGroupIndexBookshelf) {
        // Every book has its own place on the shelf.
        if (const Item* book = dynamic_cast<const Item*>(inventory->getItem(fromBag, fromSlot))) {
            // The slot the caller asked for is ignored. The name is copied now, before the move,
            // because the message at the end needs it.
            toSlot = book->forcedItemSlot;
            bookName = book->getDisplayName(false);
            toShelf = true;
        }
    }
    // A book leaves the shelf only for an empty slot; otherwise an exchange could bring some other
    // item onto the shelf and past the rule of fixed places.
    if (fromBag == kInventoryGroupIndexBookshelf && inventory->getItem(toBag, toSlot))
        return;
    if (!inventory->moveItem(fromBag, fromSlot, toBag, toSlot)) {
        sendMessage("$$CantMoveItemHere$$", kMessageRefusal);
        return;
    }
    // Reached only after a successful move, so a refused one changes no stats.
    refreshEquipment();
    // The other creature's bag has changed too, so its stats are worked out again along with the
    // player's.
    if (viewed && other)
        other->updateStats(false);
    // A house's items count for every member of the covenant.
    if (fromBag == kInventoryGroupIndexHouse || toBag == kInventoryGroupIndexHouse)
        if (Covenant* covenant = getCovenant())
            covenant->updateMemberStats(nullptr);
    if (toShelf)
        sendMessage(bookName + " $$AddedToBookshelf$$", kMessageNotice);
}

void Player::useItem(int bag, int slot)
{
    Inventory* inventory = getOwnInventory();
    if (isDead() || !inventory)
        return;
    // There is only one bag involved, so it is passed as both ends of the move.
    if (isViewedBag(bag) && !mayTouchViewedBags(bag, bag))
        return;
    // The item is looked at and counted before it is used, because the use may consume it and
    // leave the pointer dangling.
    const Item* item = dynamic_cast<const Item*>(inventory->getItem(bag, slot));
    if (item && item->canBeUsedFromInventory())
        addFunStat(getFunStats(), kCharacterFunStatPowerupsUsed, 1);
    inventory->useItem(bag, slot, this);
    // A powerup that was used up can leave a gap, which is closed before the equipment is
    // refreshed.
    compactPowerups();
    refreshEquipment();
}

void Player::compactPowerups()
{
    const Inventory* inventory = getOwnInventory();
    if (!inventory)
        return;
    // The moves below run from the empty slot to the next one and count on the two slots being
    // exchanged. With only the third filled, _ _ P becomes _ P _ and then P _ _. The first slot is
    // tested twice because the second step may just have filled its neighbour.
    auto empty = [&](int i) { return !inventory->getItem(kMain, powerupSlot(i)); };
    if (empty(0))
        moveItem(kMain, powerupSlot(0), kMain, powerupSlot(1));
    if (empty(1))
        moveItem(kMain, powerupSlot(1), kMain, powerupSlot(2));
    if (empty(0))
        moveItem(kMain, powerupSlot(0), kMain, powerupSlot(1));
}

void Player::shiftPowerupsUp()
{
    // Two exchanges turn the row around: A B C becomes C B A, then C A B, so the last powerup
    // comes to the front.
    moveItem(kMain, powerupSlot(0), kMain, powerupSlot(2));
    moveItem(kMain, powerupSlot(1), kMain, powerupSlot(2));
    compactPowerups();
}

void Player::shiftPowerupsDown()
{
    // The opposite turn: A B C becomes C B A, then B C A, so the first powerup goes to the end.
    moveItem(kMain, powerupSlot(0), kMain, powerupSlot(2));
    moveItem(kMain, powerupSlot(0), kMain, powerupSlot(1));
    compactPowerups();
}

void Player::switchItemSet()
{
    Inventory* inventory = getOwnInventory();
    if (!inventory)
        return;
    constexpr int kHands[] = {kEquipedLocationHandPrimary, kEquipedLocationHandSecondary};
    ItemBase* worn[2];
    ItemBase* backup[2];
    // All four slots are emptied before anything is put back, so no item is put where another
    // still lies. Backup slot 0 belongs to the primary hand and slot 1 to the secondary; an empty
    // slot travels across as null.
    for (int i = 0; i < 2; ++i) {
        worn[i] = inventory->getItem(kInventoryGroupIndexEquipment, kHands[i]);
        backup[i] = inventory->getItem(kInventoryGroupIndexBackup, i);
        inventory->removeItem(kInventoryGroupIndexEquipment, kHands[i]);
        inventory->removeItem(kInventoryGroupIndexBackup, i);
    }
    for (int i = 0; i < 2; ++i) {
        inventory->putItem(kInventoryGroupIndexEquipment, kHands[i], backup[i]);
        inventory->putItem(kInventoryGroupIndexBackup, i, worn[i]);
    }
    refreshEquipment();
}

// The town talks of a player's set, unique or artifact find.
void Player::onItemIdentified(Item* item)
{
    if (item && item->isSetUniqueOrArtifact() && gGame)
        gGame->triggerNpcChat(kChatDialogTypeFoundUniqueItem,
                              Translation::formatArgs("%s", item->getDisplayName(true).c_str()), kNpcTypeNone);
}

// ---------------------------------------------------------------- items for others

void Player::forceUse(int entityNumber, int bag, int slot)
{
    Entity* entity = gGame ? gGame->getEntity(entityNumber) : nullptr;
    auto* target = dynamic_cast<Sentient*>(entity);
    // The cast gives null for a missing entity as well as for one that is no Sentient, so this one
    // test covers both.
    if (!target || isDead() || target->isDead())
        return;
    const auto* actor = dynamic_cast<const Actor*>(target);
    // Only an Actor has to be an NPC; a target of another kind, such as a player, passes on to the
    // next test.
    if (actor && !actor->isNpc()) {
        sendMessage("$$InvalidCantGiveItemsMonsters$$", kMessageRefusal);
        return;
    }
    if (canAttack(static_cast<const SkillEntity*>(target))) {
        sendMessage("$$InvalidCantGiveItemsEnemies$$", kMessageRefusal);
        return;
    }
    Inventory* inventory = getOwnInventory();
    if (!inventory || (isViewedBag(bag) && !mayTouchViewedBags(bag, bag)))
        return;
    const Item* item = dynamic_cast<const Item*>(inventory->getItem(bag, slot));
    if (!item)
        return;
    // The sound comes before the use, since the item may be gone afterwards.
    if (!item->useSoundName.empty())
        playSound(item->useSoundName, kSoundRange, 0);
    // The item comes out of this player's inventory, but the target is the one who uses it.
    inventory->useItem(bag, slot, target);
}

void Player::forceFood(int entityNumber)
{
    int bag = 0, slot = 0;
    // A missing database entry is refused inside findBestItemOfBase, and the bag and slot mean
    // something only when it returns true.
    if (gDatabase && findBestItemOfBase(gDatabase->findEntry("BaseFood"), bag, slot))
        forceUse(entityNumber, bag, slot);
}

void Player::forcePotion(int entityNumber)
{
    int bag = 0, slot = 0;
    if (gDatabase && findBestItemOfBase(gDatabase->findEntry("BasePotionHealth"), bag, slot))
        forceUse(entityNumber, bag, slot);
}

// The highest item level wins and the first one found keeps a tie: levels 3, 7 and 7 give the
// first 7. Only the four carried bags are searched, not Main with its powerup slots. When nothing
// fits, the bag and slot are left as they were.
bool Player::findBestItemOfBase(const DatabaseEntry* base, int& bag, int& slot)
{
    const Inventory* inventory = getOwnInventory();
    if (!base || !inventory)
        return false;
    const ItemBase* best = nullptr;
    for (int b = kInventoryGroupIndexBag1; b <= kInventoryGroupIndexBag4; ++b)
        for (int s = 0; s < inventory->getBagSize(b); ++s) {
            const ItemBase* item = inventory->getItem(b, s);
            const DatabaseEntry* entry = item ? item->getDefinition() : nullptr;
            // The base entry itself counts as well as everything derived from it.
            if (!entry || (entry != base && !entry->isDerivedFrom(base)))
                continue;
            if (!best || item->itemLevel > best->itemLevel) {
                best = item;
                bag = b;
                slot = s;
            }
        }
    return best != nullptr;
}

void Player::identifyAll()
{
    Inventory* inventory = getOwnInventory();
    if (!inventory || !gGameDefinitions)
        return;
    const int cost = gGameDefinitions->getIdentifyAllCost(inventory);
    // A cost of zero ends the matter here, before any item is touched.
    if (cost == 0)
        return;
    if (cost > getStat(kCharacterStatMoney)) {
        sendMessage("$$DontHaveEnoughMoneyToIdentifyEverything$$", kMessageRefusal);
        return;
    }
    addMoney(-cost);
    for (int group = 0; group < InventoryBase::kNumBags; ++group) {
        // Naming the base class calls its getBag directly and bypasses any override.
        const InventoryBag* bag = inventory->InventoryBase::getBag(group);
        // A borrowed bag is passed over, so nothing in it is identified at this player's expense.
        if (bag->borrowed)
            continue;
        for (ItemBase* slotItem : bag->slots) {
            auto* item = dynamic_cast<Item*>(slotItem);
            // Items already known are skipped so that they are not announced a second time by
            // onItemIdentified.
            if (!item || item->identified || item->alwaysIdentified)
                continue;
            item->identify();
            onItemIdentified(item);
        }
    }
}

// ---------------------------------------------------------------- picking up

int Player::placePickedUpItem(Item* item)
{
    // Returns 0 when the item has its slot, 1 when there is no room and the caller keeps it, and 2
    // when it was merged into a stack and the caller must delete it.
    Inventory* inventory = getOwnInventory();
    if (!inventory || !gGameDefinitions)
        return 1;
    // A start of -1 means the item has no reserved slots in Main and goes to the ordinary bags.
    // Powerups are tested before keys, so a usable item that also has key names is stored as a
    // powerup.
    int start = -1, count = 0;
    if (item->canBeUsedFromInventory()) {
        start = gGameDefinitions->getInventoryPowerupsStart();
        count = gGameDefinitions->getInventoryNumPowerups();
    } else if (item->hasKeyNames()) {
        start = gGameDefinitions->getInventoryKeysStart();
        count = gGameDefinitions->getInventoryNumKeys();
    }
    // A pack is carried in one of Main's holder slots, or it could never be taken up.
    if (item->itemType == kItemTypeBag && inventory->placeInFirstFreeSlot(item, kMain, 0, kCarriedBagSlots) == 0)
        return 0;
    if (start < 0)
        return addItemToInventory(item, kInventoryGroupIndexBag1, false);
    // Onto a stack of its own slots first; what is left takes a free one.
    for (int slot = start; slot < start + count; ++slot) {
        ItemBase* held = inventory->getItem(kMain, slot);
        if (!inventory->canStack(held, item))
            continue;
        // An unchanged count is taken to mean that the item went in whole. A lower count is a
        // remainder, which goes on to the next slot: if 4 shrink to 2, those 2 are tried on the
        // remaining stacks.
        const int before = item->count;
        inventory->stackInto(held, item, -1, -1);
        if (item->count == before)
            return 2;
    }
    return inventory->placeInFirstFreeSlot(item, kMain, start, count) == 0 ? 0 : 1;
}

void Player::shareKey(const Item* key)
{
    if (!gGame || !gGameDefinitions || !gGameDefinitions->getShouldShareKeys())
        return;
    Array<Player*> others;
    gGame->getOtherPlayers(this, others);
    const int start = gGameDefinitions->getInventoryKeysStart();
    const int count = gGameDefinitions->getInventoryNumKeys();
    for (Player* other : others) {
        // Each player gets a copy of its own. Placing it is the last test in the chain, so a copy
        // deleted there was never put into an inventory; a player whose key slots are full simply
        // gets none.
        Item* copy = SpawnSystem::newItem(key->getDefinition(), false);
        Inventory* inventory = other ? other->getOwnInventory() : nullptr;
        if (!copy || !inventory || !copy->copyFrom(*key) ||
            inventory->placeInFirstFreeSlot(copy, kMain, start, count) != 0) {
            delete copy;
            continue;
        }
        copy->showPickupText(other);
    }
}

void Player::pickup(int entityNumber)
{
    auto* ground = dynamic_cast<ItemGround*>(gGame ? gGame->getEntity(entityNumber) : nullptr);
    // A relic on its pedestal only shows its item.
    if (isDead() || !ground || !ground->isLanded() || ground->isDisplayOnly() || !ground->getItem() ||
        !isWithinReach(ground))
        return;
    Inventory* inventory = getOwnInventory();
    Item* item = ground->getItem();
    if (!inventory || !gGameDefinitions)
        return;
    // Read now because the item may have been deleted by the time the ground object is removed at
    // the end.
    const bool fade = item->fadeOnPickup;

    // useItem works by bag and slot, so an item used at once must first pass through a temporary
    // slot of Main. That slot has to exist and be empty; otherwise the item stays on the ground.
    if (item->useOnPickup) {
        const int temp = gGameDefinitions->getInventoryTempSlot();
        if (temp < 0 || temp >= inventory->getBagSize(kMain) || inventory->getItem(kMain, temp)) {
            ground->playFallAnimation();
            sendMessage("$$NoRoomInInventory$$", kMessageRefusal);
            return;
        }
        // The count and the pickup text come before the use, which may consume the item.
        if (item->gem)
            addFunStat(getFunStats(), kCharacterFunStatGemsFound, 1);
        item->showPickupText(this);
        // The ground object gives up the item here, so deleting that object below does not concern
        // the item any more.
        inventory->putItem(kMain, temp, ground->releaseItem());
        useItem(kMain, temp);
        gGame->deleteEntity(ground, true);
        refreshEquipment();
        return;
    }

    bool placed = false;
    bool questItem = false;
    const DatabaseEntryType type = ground->getType();
    if (type == kDatabaseEntryTypeMoney) {
        // The amount is copied because the item is deleted before the branch ends.
        const int amount = item->count;
        addMoney(amount);
        addFunStat(getFunStats(), kCharacterFunStatGoldFound, amount);
        delete ground->releaseItem();
        placed = true;
    } else if (ground->getQuestEntry() && ground->getQuestEntry() == getDefinition() &&
               type == kDatabaseEntryTypeQuestItem) {
        // A soul stone pays back only the debt of the one who left it.
        if (ground->getOwner() != this)
            return;
        // The debt is reduced by the item's count, which must be read before the item is deleted
        // on the next line.
        reduceXpDebt(item->count);
        delete ground->releaseItem();
        placed = true;
    } else if (type == kDatabaseEntryTypeQuestItem) {
        questItem = true;
        placed = collectQuestItem(ground, true);
    } else {
        // The item is taken off the ground before it is placed, so that it has only one holder at
        // a time. Result 1 hands it back to the ground object.
        ground->releaseItem();
        const int result = placePickedUpItem(item);
        if (result == 1) {
            ground->setItem(item);
        } else {
            placed = true;
            if (result == 2) {
                delete item;
            } else {
                item->showPickupText(this);
                // The test mirrors placePickedUpItem: something stored as a powerup is not shared,
                // even if it has key names.
                if (item->hasKeyNames() && !item->canBeUsedFromInventory())
                    shareKey(item);
            }
            refreshEquipment();
        }
    }
    // The item still lies on the ground here. Only a quest item that was not collected gets the
    // message that no more are needed; everything else is put down to lack of room.
    if (!placed) {
        ground->playFallAnimation();
        sendMessage(questItem ? "$$AlreadyHaveAllWeNeed$$" : "$$NoRoomInInventory$$", kMessageRefusal);
        return;
    }
    if (fade)
        ground->startDisappearing();
    else
        gGame->deleteEntity(ground, true);
}

// ---------------------------------------------------------------- starting items

void Player::giveStartingItem(DatabaseEntry* entry, int group)
{
    Item* item = SpawnSystem::newItem(entry, true);
    if (!item)
        return;
    Inventory* inventory = getOwnInventory();
    // A pack goes to a holder slot first, whatever group was asked for; only when those are full
    // is it treated like other items.
    if (item->itemType == kItemTypeBag && inventory &&
        inventory->placeInFirstFreeSlot(item, kMain, 0, kCarriedBagSlots) == 0)
        return;
    const int result = addItemToInventory(item, group, true);
    if (result != 0 && result != 2)
        delete item;
}

void Player::giveStartingItems()
{
    const DatabaseEntry* entry = getDefinition();
    if (!entry || !gDatabase)
        return;
    // The requirements are met by the class's own attributes.
    updateStats(false);
    Stats& stats = *getStats();
    // The starting money is added to what the player already has, in 64 bits and then limited to
    // an int.
    stats.set(kCharacterStatMoney,
              saturatingInt(int64_t{stats.get(kCharacterStatMoney)} + entry->getInt("StartingMoney")));
    Array<String> names;
    entry->getStringValues("StartingItem", names);
    for (const String& name : names)
        giveStartingItem(gDatabase->findEntry(name), kInventoryGroupIndexBag1);
    entry->getStringValues("AutoStartItem", names);
    for (const String& name : names)
        giveStartingItem(gDatabase->findEntry(name), kInventoryGroupIndexEquipment);
    // One refresh after all the items are in takes the place of one for each.
    refreshEquipment();
}

bool Player::isItemSuitable(Sentient* sentient, const ItemBase* item)
{
    // An item whose requirement the creature does not meet is never suitable; the rules below only
    // narrow down armour further.
    if (!sentient || !item || !sentient->canUseItemRequirement(item->itemRequirement))
        return false;
    const ItemRequirement kind = item->itemRequirement;
    // Everything but cloth to plate armour is suitable once its requirement is met. The comparison
    // relies on the kinds being numbered from lightest to heaviest.
    if (!item->isArmor() || kind < kItemRequirementArmorCloth || kind > kItemRequirementArmorPlate)
        return true;
    // The heaviest kind the creature wears and the next lighter one.
    int heaviest = kItemRequirementArmorCloth;
    // The search runs down from plate and stops above cloth, so cloth remains the answer when
    // nothing heavier can be worn.
    for (int k = kItemRequirementArmorPlate; k > kItemRequirementArmorCloth; --k)
        if (sentient->canUseItemRequirement(static_cast<ItemRequirement>(k))) {
            heaviest = k;
            break;
        }
    // If the heaviest kind is two above cloth, that kind and the one below it suit, but cloth
    // itself does not. If it is cloth, only cloth suits.
    return kind == heaviest || (heaviest > kItemRequirementArmorCloth && kind == heaviest - 1);
}
