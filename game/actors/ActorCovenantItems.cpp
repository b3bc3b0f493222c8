// What an AI covenant does with the items it finds: the relic slots of its
// house, its members' equipment and its stash, selling what has no place, the
// loot of its kills and simulated battles, chests opened for it, its starting
// items and the guards it buys with its crystals.
#include <algorithm>
#include <cmath>

#include "engine/core/RandomSystem.h"
#include "engine/database/Database.h"
#include "engine/loc/Translation.h"
#include "game/actors/Actor.h"
#include "game/actors/ActorCovenant.h"
#include "game/actors/Chest.h"
#include "game/actors/Inventory.h"
#include "game/actors/Item.h"
#include "game/actors/Recruit.h"
#include "game/actors/Sentient.h"
#include "game/actors/Vendor.h"
#include "game/defs/CovenantDefinition.h"
#include "game/defs/GameDefinitions.h"
#include "game/server/Game.h"
#include "game/server/SpawnSystem.h"
#include "game/world/Area.h"
#include "game/world/Level.h"
#include "game/world/World.h"

namespace {

// An empty slot counts as 0, which lets getRelicSlotFor and buyGuardItem compare values without
// checking for an item first.
int valueOf(ItemBase* item) { return item ? item->getValue(true) : 0; }

// Decided by the definition's database type alone; a null item or one without a definition is not
// money.
bool isMoney(const ItemBase* item)
{
    const DatabaseEntry* entry = item ? item->getDefinition() : nullptr;
    return entry && entry->getType() == kDatabaseEntryTypeMoney;
}

} // namespace

// ---------------------------------------------------------------- the house's weakest slots

int Covenant::getWeakestRelicSlot()
{
    // The first empty slot ends the search at once. Otherwise the lowest value wins, and a tie
    // keeps the lower slot: relics worth 300, 120 and 120 give the second slot.
    int weakest = -1;
    int weakestValue = 0;
    for (int s = kFirstRelicSlot; s < kNumHouseSlots; ++s) {
        ItemBase* relic = getInventory()->getItem(kInventoryGroupIndexHouse, s);
        if (!relic)
            return s;
        const int v = relic->getValue(true);
        if (weakest < 0 || v < weakestValue) {
            weakest = s;
            weakestValue = v;
        }
    }
    return weakest;
}

int Covenant::getWeakestGuardSlot()
{
    // A slot counts as free not only when it is empty but also when its guard is missing or dead.
    // The returned slot can therefore still hold an item, which buyGuardItem has to sell and
    // remove.
    int weakest = -1;
    int weakestValue = 0;
    for (int s = 0; s < kNumGuardSlots; ++s) {
        ItemBase* item = getInventory()->getItem(kInventoryGroupIndexHouse, s);
        const Actor* guard = getGuard(s);
        if (!item || !item->hasGuardMonster() || !guard || guard->isDead())
            return s;
        const int v = item->getValue(true);
        if (weakest < 0 || v < weakestValue) {
            weakest = s;
            weakestValue = v;
        }
    }
    return weakest;
}

// ---------------------------------------------------------------- values

int ActorCovenant::getSaleValue(int value) const
{
    if (value <= 0 || !gGameDefinitions)
        return 0;
    // Without a covenant definition the percent is 0, so everything sells for nothing.
    const float percent = definition_ ? definition_->sellPercent : 0.0f;
    // With factors 0.25 and 0.5, a value of 1000 gives 125 and a value of 3 gives 0. The clamp
    // comes before the cast because converting a double outside the int range is undefined.
    const double gold = std::floor(static_cast<double>(value) * gGameDefinitions->getSellPercent(value) * percent);
    return static_cast<int>(std::clamp(gold, 0.0, 2147483647.0));
}

int ActorCovenant::sellItem(Item* item)
{
    // Selling only pays the hero. The item is neither removed nor deleted here, so the caller must
    // still deal with it.
    if (!item)
        return 0;
    // A purse is worth what it holds.
    const int gold = isMoney(item) ? std::max(0, item->count) : getSaleValue(item->getValue(true));
    addHeroGold(gold);
    return gold;
}

// ---------------------------------------------------------------- places

int ActorCovenant::getRelicSlotFor(int value)
{
    // The comparison is strict: a relic of equal value is not displaced, and a relic worth 0 does
    // not even get an empty slot.
    const int s = getWeakestRelicSlot();
    return s >= 0 && valueOf(getInventory()->getItem(kInventoryGroupIndexHouse, s)) < value ? s : -1;
}

CovenantItemPlace ActorCovenant::findPlaceForItem(Item* item, bool allowStash)
{
    // This only searches and changes nothing, so takeLootShare can use it as a test. The place
    // stays without an inventory until something fits.
    CovenantItemPlace place;
    if (!item)
        return place;
    const int v = item->getValue(true);
    if (item->itemType == kItemTypeRelic) {
        if (const int s = getRelicSlotFor(v); s >= 0)
            return {getInventory(), kInventoryGroupIndexHouse, s};
    } else {
        // An empty equipment slot on any recruit returns at once, even after a weaker piece was
        // noted on an earlier one. With no empty slot the cheapest piece below the item's value is
        // replaced: an item worth 500 against 400, 150 and 600 goes to the second recruit.
        int best = 0;
        for (const Recruit* record : recruits_) {
            const int slot = record ? record->findEquipSlot(item) : kEquipedLocationNone;
            InventoryBase* held = record ? record->getInventory() : nullptr;
            // -1 (the hands in each other's way) and None are no slot at all.
            if (!held || slot < 0 || slot >= kEquipedLocationNone)
                continue;
            ItemBase* current = held->getItem(kInventoryGroupIndexEquipment, slot);
            if (!current)
                return {held, kInventoryGroupIndexEquipment, slot};
            const int w = current->getValue(true);
            // The check for a place already found is needed because best starts at 0, and no
            // positive value would ever be below that.
            if (w < v && (!place.inventory || w < best)) {
                place = {held, kInventoryGroupIndexEquipment, slot};
                best = w;
            }
        }
        if (place.inventory)
            return place;
    }
    // Relics that beat nothing in the house reach this point too, so they can still end up in the
    // Stash.
    if (!allowStash || !item->isTradeWorthy())
        return place;
    // Same rule as for equipment: the first empty slot, else the cheapest item worth less than the
    // new one.
    int best = 0;
    for (int s = 0; s < kStashSlots; ++s) {
        ItemBase* current = getInventory()->getItem(kInventoryGroupIndexStash, s);
        if (!current)
            return {getInventory(), kInventoryGroupIndexStash, s};
        const int w = current->getValue(true);
        if (w < v && (!place.inventory || w < best)) {
            place = {getInventory(), kInventoryGroupIndexStash, s};
            best = w;
        }
    }
    return place;
}

bool ActorCovenant::placeFoundItem(Item* item)
{
    // On true the chosen inventory holds the item. On false it still belongs to the caller,
    // although the hero has already been paid for it.
    if (!item)
        return false;
    // Done before the search, so both the place and a possible sale price are worked out on the
    // identified item.
    item->identify();
    const CovenantItemPlace place = findPlaceForItem(item, true);
    if (!place.inventory) {
        sellItem(item);
        return false;
    }
    // The inventory is compared as well as the bag, because the place may be in a recruit's
    // inventory. Only house relics have a display, and only Stash slots are named by offers.
    const bool house = place.inventory == getInventory() && place.bag == kInventoryGroupIndexHouse;
    const bool stash = place.inventory == getInventory() && place.bag == kInventoryGroupIndexStash;
    // The old item is sold before it is deleted, since the sale reads its value, and its display
    // goes while the slot is still filled.
    if (auto* old = dynamic_cast<Item*>(place.inventory->getItem(place.bag, place.slot))) {
        if (house)
            removeRelicDisplay(place.slot);
        sellItem(old);
        place.inventory->deleteItem(place.bag, place.slot);
    }
    // An offer that names the stash slot would hand over something else now.
    if (stash && gGame)
        for (int k = 0; k < gGame->getNumCovenants() && k < kMaxCovenants; ++k)
            if (getOutstandingTrade(k).offer.containsItemSlot(kTradeSideOffering, place.slot))
                withdrawOffer(k);
    // By now the slot is empty and the offers naming it are withdrawn. From here on the caller
    // must not delete the item.
    place.inventory->putItem(place.bag, place.slot, item);
    if (house)
        placeRelicDisplay(item, place.slot);
    // Runs for every recruit with an entity, whatever place was filled, so the wearer of a new
    // piece need not be looked up.
    for (int i = 0; i < recruits_.count(); ++i)
        if (Actor* actor = getRecruitEntity(i))
            actor->updateStats(false);
    return true;
}

// Same contract as placeFoundItem: false leaves an item that is already paid for with the caller.
bool ActorCovenant::giveItem(Item* item) { return placeFoundItem(item); }

// ---------------------------------------------------------------- finds

void ActorCovenant::announceUniqueFind(Item* item)
{
    // Callers announce before they place or sell, while the item is certain to exist.
    if (!item || !item->isSetUniqueOrArtifact() || !gGame)
        return;
    gGame->sendMessageToAll(Translation::makeToken("CovenantFoundUniqueItem", "%s %s",
                                                   Translation::escapeText(getName()).c_str(),
                                                   item->getDisplayName(true).c_str()),
                            3);
}

void ActorCovenant::takeLootShare(InventoryBase* container)
{
    InventoryBag* loot = container ? container->getBag(kInventoryGroupIndexLoot) : nullptr;
    // A covenant a player belongs to keeps nothing, and sells nothing of another's find.
    if (!loot || hasPlayerMember())
        return;
    for (int s = 0; s < loot->getSize(); ++s) {
        auto* item = dynamic_cast<Item*>(container->getItem(kInventoryGroupIndexLoot, s));
        // Tested before removal, so an item without a place stays in the container unsold.
        if (!item || !findPlaceForItem(item, true).inventory)
            continue;
        // Out of the container first: placing it may displace and sell another.
        container->removeItem(kInventoryGroupIndexLoot, s);
        announceUniqueFind(item);
        // placeFoundItem searches again after identifying the item and may refuse it. It has
        // already left the container, so nothing else would free it.
        if (!placeFoundItem(item))
            delete item;
    }
}

void ActorCovenant::lootMonster(Actor* monster)
{
    InventoryBase* held = monster ? monster->getOwnInventory() : nullptr;
    InventoryBag* loot = held ? held->getBag(kInventoryGroupIndexLoot) : nullptr;
    if (!loot)
        return;
    // Asked once for the whole bag, so all items of one kill are treated alike.
    const bool player = hasPlayerMember();
    for (int s = 0; s < loot->getSize(); ++s) {
        auto* item = dynamic_cast<Item*>(held->getItem(kInventoryGroupIndexLoot, s));
        if (!item)
            continue;
        announceUniqueFind(item);
        // The player's hero is paid, and the item stays for the player to take.
        if (player)
            sellItem(item);
        else if (placeFoundItem(item))
            held->removeItem(kInventoryGroupIndexLoot, s);
    }
}

void ActorCovenant::openChestForCovenant(Chest* chest, Sentient* member, int level)
{
    // The hero may be missing too. The chest is then still opened, with both chance bonuses at 0
    // and no experience given.
    if (!member)
        member = getHero();
    if (!chest || !gSpawnSystem)
        return;
    // A chest that leads to a secret level gives its finder secret experience.
    if (chest->leadsToSecretLevel()) {
        // The level parameter serves only this experience; the items below are made at the chest's
        // own level.
        if (member && gWorld)
            member->addXp(gWorld->getLevelMonsterLevel(level), 1, 1.0f);
        // Leaves before any roll, so such a chest yields no items.
        return;
    }
    // With a chance of 0.3, a draw of 0.4 leaves the chest empty and a draw of 0.2 goes on to the
    // items.
    if (RandomSystem::randomFloat() > chest->getItemChance())
        return;
    // The first bonus raises how many items are rolled, the second is added to the chest's own
    // magic chance for each item.
    const int itemsChance = member ? member->getStat(kCharacterStatItemsChance) : 0;
    const int magicChance = member ? member->getStat(kCharacterStatMagicChance) : 0;
    const int count = gSpawnSystem->rollItemCount(chest->getMinItems(), chest->getMaxItems(), itemsChance);
    const bool player = hasPlayerMember();
    for (int i = 0; i < count; ++i) {
        Item* item = gSpawnSystem->createRandomItem(chest->getLevel(), chest->getIncreasedMagicChance() + magicChance,
                                                    -1, -1, -1.0f, -1, nullptr, kItemRarityNormal);
        if (!item)
            continue;
        // Chests never give what only a kill may.
        if (item->onlySpawnFromKills) {
            // The discarded item has used up its turn and is not drawn again, so fewer than count
            // items may come out.
            delete item;
            continue;
        }
        announceUniqueFind(item);
        // Unlike a monster's loot, these items lie in no bag a player could take them from, so
        // they are deleted once sold.
        if (player) {
            sellItem(item);
            delete item;
        } else if (!placeFoundItem(item)) {
            delete item;
        }
    }
}

void ActorCovenant::simulateChests(int level, Sentient* member)
{
    const Level* onLevel = gWorld ? gWorld->getLevel(level) : nullptr;
    if (!onLevel || !onLevel->area || !gSpawnSystem)
        return;
    const int n = onLevel->area->getNumChestsForBlock(false);
    for (int i = 0; i < n; ++i) {
        Chest* chest = gSpawnSystem->createChest(level, nullptr, 0);
        if (!chest)
            continue;
        // A null member is allowed here, since the hero is then used. The chest is not taken over,
        // so it must be deleted each round.
        openChestForCovenant(chest, member, level);
        delete chest;
    }
}

// ---------------------------------------------------------------- starting items

void ActorCovenant::createStartingItems(int level)
{
    if (!definition_ || !gSpawnSystem)
        return;
    // Takes over the item: it ends up in an inventory or is deleted, after being sold to the hero.
    // Null is ignored, so failed creations can be passed straight in.
    auto place = [this](Item* item) {
        if (item && !placeFoundItem(item))
            delete item;
    };
    if (level > 0)
        for (int i = 0; i < recruits_.count(); ++i) {
            const Actor* actor = getRecruitEntity(i);
            if (!actor)
                continue;
            // The items are made at this recruit's level, but the place is searched among all
            // recruits, so another one may end up wearing them.
            for (int b = 0; b < definition_->getNumBaseStartItems(); ++b)
                if (DatabaseEntry* base = definition_->getBaseStartItem(b))
                    place(gSpawnSystem->createItemOfBase(actor->getStat(kCharacterStatLevel), base));
        }
    // Level 6 is the first to get random items.
    if (level > 5)
        for (int i = 0; i < definition_->startNumRandomItems; ++i) {
            Item* item = gSpawnSystem->createRandomItem(
                level, definition_->startRandomItemMagicChance, definition_->startRandomItemMinSpread,
                definition_->startRandomItemMaxSpread, -1.0f, -1, nullptr, kItemRarityNormal);
            if (item)
                item->identify();
            place(item);
        }
    for (int i = 0; i < definition_->getStartNumRelics(level); ++i) {
        const float r = RandomSystem::randomFloat();
        // A draw below 0.33 gives Relic1, from 0.67 up Relic3, and anything between, such as 0.5,
        // Relic2.
        const char* name = r < 0.33f ? "Relic1" : r >= 0.67f ? "Relic3" : "Relic2";
        DatabaseEntry* entry = gDatabase ? gDatabase->findEntry(name) : nullptr;
        Item* relic =
            entry ? gSpawnSystem->createRandomItem(level, 0, -1, -1, -1.0f, -1, entry, kItemRarityNormal) : nullptr;
        if (relic)
            relic->identify();
        place(relic);
    }
}

// ---------------------------------------------------------------- guards

void ActorCovenant::buyGuard()
{
    // A timer that was never started lets the first call through.
    if (guardTimer_.isActive() && !guardTimer_.isExpired())
        return;
    // Restarted before the conditions are checked, so an attempt that fails also waits a full
    // period.
    guardTimer_.start();
    if (!gGame || !definition_ || getIncome() < 0 || isAlerted())
        return;
    // The vendor only has to be alive; the candidate is newly made at the hero's level, not taken
    // from a stock.
    const Actor* vendor = gGame->getNpcByType(kNpcTypeVendorGuard);
    Sentient* hero = getHero();
    if (!vendor || !vendor->isAlive() || !hero)
        return;
    if (Item* candidate = Vendor::makeGuardItem(hero->getStat(kCharacterStatLevel)))
        buyGuardItem(candidate);
}

bool ActorCovenant::buyGuardItem(Item* candidate)
{
    if (!candidate || !definition_) {
        delete candidate;
        return false;
    }
    // The old item may be one whose guard is dead; it is still sold and its upkeep still counted.
    const int s = getWeakestGuardSlot();
    auto* old = s >= 0 ? dynamic_cast<Item*>(getInventory()->getItem(kInventoryGroupIndexHouse, s)) : nullptr;
    const int w = valueOf(old);
    const int v = candidate->getValue(true);
    const int oldSale = getSaleValue(w);
    const int64_t crystals = getMoney();
    const int oldUpkeep = old ? old->getGuardUpkeep() : 0;
    // The old item's sale and upkeep count towards the new one. With 800 crystals and an old sale
    // of 250, a price of 1050 passes and 1051 is refused; with income 10 and old upkeep 5, the new
    // upkeep may reach 15. The last test wants a price of at least the old sale times
    // minGuardBoost, unless the crystals cover the price ignoreMinGuardBoostMult times. For an
    // empty slot the old sale is 0, so that test never refuses.
    const bool refused = s < 0 || w > v || v > crystals + oldSale ||
                         candidate->getGuardUpkeep() > int64_t{getIncome()} + oldUpkeep ||
                         (static_cast<float>(v) < static_cast<float>(oldSale) * definition_->minGuardBoost &&
                          static_cast<float>(crystals) < static_cast<float>(v) * definition_->ignoreMinGuardBoostMult);
    if (refused) {
        delete candidate;
        return false;
    }
    if (old) {
        // The sale comes before the payment because the price may depend on it. It goes to the
        // covenant's crystals, not to the hero's gold as in sellItem.
        addMoney(oldSale);
        deleteGuard(s);
        getInventory()->deleteItem(kInventoryGroupIndexHouse, s);
    }
    // Capped at the money at hand so the balance cannot be pushed below 0: 800 plus 250 less 1050
    // leaves exactly 0.
    addMoney(-std::min(v, getMoney()));
    getInventory()->putItem(kInventoryGroupIndexHouse, s, candidate);
    spawnGuard(candidate, s);
    // Comes last, once the money, the slot and the guard are all in their new state.
    recalculateFromMembers();
    return true;
}

// ---------------------------------------------------------------- the kill's loot

void Actor::onKilledBy(Entity* victim)
{
    // This actor is the killer and the argument is the one killed. Killers outside an AI covenant
    // do nothing here, and a victim that is not an Actor becomes null, which lootMonster ignores.
    if (auto* covenant = dynamic_cast<ActorCovenant*>(getCovenant()))
        covenant->lootMonster(dynamic_cast<Actor*>(victim));
}
