/*
 * Stocks a vendor's bag, renews it over time and keeps the books when items are sold to or by the
 * vendor. load reads the settings and gives each slot a type; fillSlot then makes whatever that
 * type calls for. Stocking waits for the first player: vendorLevel_ is -1 until setUpForPlayer or
 * a loaded save sets it, and update does no vendor work before that. Items pass through
 * putStockItem, which owns what it is given and deletes what it replaces, so an item that must
 * survive is removed from its slot first.
 */
#include "game/actors/Vendor.h"

#include <algorithm>

#include "engine/core/RandomSystem.h"
#include "engine/core/Report.h"
#include "engine/data/PackedData.h"
#include "engine/database/Database.h"
#include "game/actors/Inventory.h"
#include "game/actors/Item.h"
#include "game/actors/Player.h"
#include "game/defs/GameDefinitions.h"
#include "game/defs/MonsterType.h"
#include "game/server/Game.h"
#include "game/server/SpawnSystem.h"

namespace {

constexpr int kStockBag = kInventoryGroupIndexLoot;
// The first four slots: the basic consumables (or a gambler's random stock).
constexpr int kBaseSlots = 4;
// A guard's monster level lies this far around the vendor's level.
constexpr int kGuardLevelsBelow = 10;
constexpr int kGuardLevelsAbove = 5;

Item* newItemOf(DatabaseEntry* entry) { return SpawnSystem::newItem(entry, false); }

} // namespace

// Slots stay unassigned until load lays them out, and fillSlot empties an unassigned slot.
Vendor::Vendor()
{
    slotTypes_.assign(static_cast<size_t>(kNumSlots), kVendorSlotUnassigned);
    restockTimer_.setRegistered();
    getTimers().add(&restockTimer_);
    if (Inventory* inventory = getOwnInventory())
        inventory->setBagSize(kStockBag, kNumSlots);
}

Vendor::~Vendor()
{
    if (Inventory* inventory = getOwnInventory())
        for (int slot = 0; slot < kNumSlots; ++slot)
            inventory->deleteItem(kStockBag, slot);
}

// ---------------------------------------------------------------- set-up

void Vendor::load(const DatabaseEntry* entry)
{
    if (!entry)
        return;
    guardVendor_ = entry->getBool("GuardVendor");
    gambler_ = entry->getBool("Gambler");
    restockTimer_.setDuration(entry->getFloat("ItemChangeTime", 0.0f));
    magicChance_ = entry->getInt("MagicChance");
    minSpread_ = entry->getInt("MinSpread");
    maxSpread_ = entry->getInt("MaxSpread");
    aboveLevelChance_ = entry->getFloat("AboveLevelChance");
    aboveLevelSpread_ = entry->getInt("AboveLevelSpread");
    classSkewChance_ = entry->getFloat("ClassSkewChance");
    useVendorLevel_ = entry->getBool("UseVendorLevel");
    maxItemGenerationTries_ = entry->getInt("MaxItemGenerationTries");
    allowWeapons_ = entry->getBool("AllowWeapons");
    allowArmor_ = entry->getBool("AllowArmor");
    allowMisc_ = entry->getBool("AllowMisc");
    // Spelled as the entries store them.
    minGambleSuccessChance_ = entry->getInt("MinGambleSucessChance");
    maxGambleSuccessChance_ = entry->getInt("MaxGambleSucessChance");
    const int most = entry->getInt("MaxRandomItemsToGenerate");
    const int least = entry->getInt("MinRandomItemsToGenerate");
    // The smaller value goes first, so an entry with least 5 and most 3 still draws between 3 and
    // 5. The draw is made once per load and caps the fills of random slots.
    randomItemsToMake_ = RandomSystem::randomIntRange(std::min(least, most), std::max(least, most));
    // Last, because the layout depends on the guard and gambler flags read above.
    layOutSlots();
}

// With 24 slots, an ordinary vendor gets base stock in 0 to 3, random stock in 4 to 19, spares in
// 20 and 21, and buy-back in 22 and 23. The cast relies on the four base types standing next to
// each other in the enum, as does isBaseSlotType.
void Vendor::layOutSlots()
{
    const int n = slotCount_;
    for (int slot = 0; slot < n; ++slot) {
        VendorSlotType type = kVendorSlotRandom;
        if (guardVendor_)
            type = kVendorSlotGuard;
        else if (slot < kBaseSlots && !gambler_)
            type = static_cast<VendorSlotType>(kVendorSlotBaseHealth + slot);
        // Overrides the choice above, so guard vendors and gamblers have the same last four slots
        // as others.
        if (slot >= n - 4)
            type = slot >= n - 2 ? kVendorSlotBuyBack : kVendorSlotSpare;
        slotTypes_[static_cast<size_t>(slot)] = type;
    }
}

// ---------------------------------------------------------------- slots

Item* Vendor::getStockItem(int slot) const
{
    const Inventory* inventory = getOwnInventory();
    return inventory ? dynamic_cast<Item*>(inventory->getItem(kStockBag, slot)) : nullptr;
}

VendorSlotType Vendor::getSlotType(int slot) const
{
    return slotTypes_.validIndex(slot) ? slotTypes_[static_cast<size_t>(slot)] : kVendorSlotUnassigned;
}

bool Vendor::isBaseSlotType(VendorSlotType type)
{
    return type >= kVendorSlotBaseHealth && type <= kVendorSlotBaseDrink;
}

const char* Vendor::baseEntryName(VendorSlotType type)
{
    switch (type) {
    case kVendorSlotBaseHealth: return "BasePotionHealth";
    case kVendorSlotBaseFood: return "BaseFood";
    case kVendorSlotBaseMana: return "BasePotionMana";
    case kVendorSlotBaseDrink: return "BaseDrink";
    default: return nullptr;
    }
}

// Takes ownership of the item in every case: without an inventory or with a slot out of range it
// is deleted. A null item just empties the slot. The item must not already lie in this slot, since
// the old content is deleted first.
void Vendor::putStockItem(int slot, Item* item)
{
    Inventory* inventory = getOwnInventory();
    if (!inventory || slot < 0 || slot >= slotCount_) {
        delete item;
        return;
    }
    inventory->deleteItem(kStockBag, slot);
    if (!item)
        return;
    inventory->putItem(kStockBag, slot, item);
    // A gambler's goods stay as they came, so the buyer does not see them identified by this step.
    if (!gambler_)
        item->identify();
}

// Shifts the buy-back slots by one: after A, B and C are sold in turn, C is the newer, B the
// older, and A has been deleted. With pieces above 0 a new item of that count is stocked and the
// passed one is left to the caller; otherwise the passed item itself is kept.
void Vendor::addSoldItem(Item* item, int pieces)
{
    if (!item)
        return;
    Inventory* inventory = getOwnInventory();
    if (Item* newer = getStockItem(kNewerBuyBackSlot)) {
        // Taken out before it is put in the older slot, so that the bag never holds the same item
        // twice.
        inventory->removeItem(kStockBag, kNewerBuyBackSlot);
        putStockItem(kOlderBuyBackSlot, newer);
    }
    Item* kept = item;
    if (pieces > 0) {
        kept = newItemOf(item->getDefinition());
        if (!kept)
            return;
        kept->count = pieces;
        kept->clearCachedValues();
    }
    putStockItem(kNewerBuyBackSlot, kept);
}

void Vendor::takeSoldItem(int slot, int mode)
{
    Item* item = getStockItem(slot);
    if (!item)
        return;
    Inventory* inventory = getOwnInventory();
    if (isBaseSlotType(getSlotType(slot))) {
        // Base stock never runs out: a fresh one takes the sold one's place.
        Item* fresh = newItemOf(item->getDefinition());
        // The buyer now has this very item, so it leaves the bag before putStockItem would delete
        // it. If a copy was sold, the old one stays and is deleted there.
        if (mode == kSoldItself)
            inventory->removeItem(kStockBag, slot);
        putStockItem(slot, fresh);
        return;
    }
    if (mode == kSoldItself) {
        if (!(item->isStack() && item->count >= 2))
            inventory->removeItem(kStockBag, slot);
        return;
    }
    // One piece was sold as a copy.
    if (item->count < 2) {
        inventory->deleteItem(kStockBag, slot);
        return;
    }
    // A stack of 3 goes to 2; a single piece was deleted above. The cached values belong to the
    // old count and are dropped.
    --item->count;
    item->clearCachedValues();
}

bool Vendor::isBuyBackSlot(int slot) const
{
    return slot >= 0 && slot < slotCount_ && getSlotType(slot) == kVendorSlotBuyBack;
}

// Base stock and buy-back are fixed at both ends, which leaves moves among random, guard, spare
// and unassigned slots.
bool Vendor::canMoveBetweenSlots(int from, int to) const
{
    // Both ends are checked: a source outside the stock is no stock slot.
    if (to < 1 || to >= slotCount_ || from < 0 || from >= slotCount_)
        return false;
    if (isBuyBackSlot(from) || isBuyBackSlot(to))
        return false;
    return !isBaseSlotType(getSlotType(from)) && !isBaseSlotType(getSlotType(to));
}

// The factor is 1 except for a filled buy-back slot, where it follows from the item's value.
float Vendor::getSlotPriceFactor(int slot)
{
    Item* item = isBuyBackSlot(slot) ? getStockItem(slot) : nullptr;
    if (!item || !gGameDefinitions)
        return 1.0f;
    return gGameDefinitions->getSellPercent(item->getValue(false));
}

// Returns how many were really removed: asked for 5 with 3 random slots filled, it gives 3. The
// values are added to total, which is not reset here, so the caller sets its start value.
int Vendor::removeRandomStockItems(int count, int64_t& total)
{
    int removed = 0;
    Array<int> filled;
    for (; removed < count; ++removed) {
        // Listed anew each round, because the slot just emptied must not be drawn again.
        filled.clear();
        for (int slot = 0; slot < slotCount_; ++slot)
            if (getSlotType(slot) == kVendorSlotRandom && getStockItem(slot))
                filled.push_back(slot);
        if (filled.empty())
            break;
        const int slot = filled[static_cast<size_t>(RandomSystem::randomInt(filled.count()))];
        // The value is read first, as the next step deletes the item.
        total += getStockItem(slot)->getValue(true);
        putStockItem(slot, nullptr);
    }
    return removed;
}

Item* Vendor::makeGuardItem(int level)
{
    if (!gSpawnSystem || !gGameDefinitions)
        return nullptr;
    const int start = gGameDefinitions->getDifficultyMonsterLevelStart(ItemBase::getWorldInfo().difficulty);
    // Level 20 with a start of 1 gives 10 to 25; level 3 gives 1 to 8. If the difficulty starts at
    // 40, level 20 gives 40 to 40, because hi is never let below lo.
    const int lo = std::max(level - kGuardLevelsBelow, start);
    const int hi = std::max(level + kGuardLevelsAbove, lo);
    MonsterType* type = nullptr;
    DatabaseEntry* itemEntry = nullptr;
    if (!gSpawnSystem->pickGuardType(lo, hi, type, itemEntry))
        return nullptr;
    auto* item = new Item();
    item->setDefinition(itemEntry);
    item->setGuardMonster(type->entry);
    // Monster and count are set before finishCreation, which completes the item.
    item->count = kGuardPieces;
    item->finishCreation();
    return item;
}

void Vendor::fillSlot(int slot)
{
    const VendorSlotType type = getSlotType(slot);
    switch (type) {
    // When no guard can be made the slot is emptied, unlike a base slot, which keeps its content.
    case kVendorSlotGuard: putStockItem(slot, makeGuardItem(vendorLevel_)); return;
    case kVendorSlotBaseHealth:
    case kVendorSlotBaseFood:
    case kVendorSlotBaseMana:
    case kVendorSlotBaseDrink: {
        DatabaseEntry* base = gDatabase ? gDatabase->findEntry(baseEntryName(type)) : nullptr;
        Item* item = gSpawnSystem ? gSpawnSystem->createItemOfBase(vendorLevel_, base) : nullptr;
        // A level without a base item keeps what the slot holds.
        if (item)
            putStockItem(slot, item);
        return;
    }
    case kVendorSlotRandom: fillRandomSlot(slot); return;
    case kVendorSlotUnassigned: putStockItem(slot, nullptr); return;
    case kVendorSlotSpare:
    // Never refilled: these slots hold only what is put there by other means.
    case kVendorSlotBuyBack: return;
    }
}

bool Vendor::isAcceptableRandomItem(Item* item, Player* player) const
{
    const bool weapon = item->isWeapon();
    const bool armor = item->isArmor() || item->isShield();
    // Whatever is neither weapon, armor nor shield counts as misc.
    if ((weapon && !allowWeapons_) || (armor && !allowArmor_) || (!weapon && !armor && !allowMisc_))
        return false;
    // The roll is made only for unsuitable items: a chance of 0.75 turns down about three in four
    // of them, and 0 lets them all through.
    if (!Player::isItemSuitable(player, item) && RandomSystem::randomFloat() < classSkewChance_)
        return false;
    return item->canSpawnOnVendor;
}

void Vendor::fillRandomSlot(int slot)
{
    // A target of 0 or less sets no limit.
    if (randomItemsToMake_ >= 1 && randomItemsToMake_ <= randomItemsMade_)
        return;
    // The player serves only to judge whether an item suits a class; the level comes from
    // vendorLevel_.
    Player* player = gGame ? gGame->getRandomPlayer() : nullptr;
    if (!player || !gSpawnSystem)
        return;
    Item* found = nullptr;
    // Stops at the first acceptable item; rejected ones are deleted at once. With no tries
    // allowed, or none accepted, the slot ends up empty.
    for (int attempt = 0; attempt < maxItemGenerationTries_ && !found; ++attempt) {
        Item* item = gSpawnSystem->createRandomItem(vendorLevel_, magicChance_, minSpread_, maxSpread_,
                                                    aboveLevelChance_, aboveLevelSpread_, nullptr, kItemRarityNormal);
        if (item && !isAcceptableRandomItem(item, player)) {
            delete item;
            item = nullptr;
        }
        found = item;
    }
    // Counted even if nothing was found, so failed fills use up the target too.
    ++randomItemsMade_;
    if (!found) {
        putStockItem(slot, nullptr);
        return;
    }
    int pieces = found->count;
    // Stackable goods get a random stack size at a gambler as well; only single items carry the
    // success chance in their count.
    if (found->maxStack > 1)
        pieces = RandomSystem::randomIntRange(1, found->maxStack);
    else if (gambler_)
        // A gambler's piece count is the chance in percent that the gamble succeeds.
        pieces = RandomSystem::randomIntRange(minGambleSuccessChance_, maxGambleSuccessChance_);
    if (pieces != found->count) {
        found->count = pieces;
        found->clearCachedValues();
    }
    putStockItem(slot, found);
}

void Vendor::restockAll()
{
    for (int slot = 0; slot < kNumSlots; ++slot)
        fillSlot(slot);
    restockTimer_.start();
}

void Vendor::setUpForPlayer(Player* player)
{
    if (!player)
        return;
    if (vendorLevel_ == -1) {
        // Set before restocking, because the fills take their item level from it.
        vendorLevel_ = player->getStat(kCharacterStatLevel);
        restockAll();
    }
    faceEntity(player, false);
}

bool Vendor::hasStealableStock()
{
    // Stocks a vendor no player has visited yet, so the answer does not depend on an earlier
    // visit. Without a player the scan below just finds the bag as it is.
    if (vendorLevel_ == -1)
        setUpForPlayer(gGame ? gGame->getRandomPlayer() : nullptr);
    if (isDead())
        return false;
    for (int slot = 0; slot < slotCount_; ++slot)
        if (getSlotType(slot) == kVendorSlotRandom && getStockItem(slot))
            return true;
    return false;
}

// ---------------------------------------------------------------- step

void Vendor::update(float dt)
{
    Actor::update(dt);
    // Goes on only for a vendor that the game holds under its own number and that has been
    // stocked.
    if (!gGame || getEntityNumber() < 0 || gGame->getEntity(getEntityNumber()) != this || vendorLevel_ == -1)
        return;
    Player* first = gGame->getPlayer(0);
    if (!first)
        return;
    const int wanted = useVendorLevel_ ? getStat(kCharacterStatLevel) : first->getStat(kCharacterStatLevel);
    if (wanted != vendorLevel_) {
        vendorLevel_ = wanted;
        // A level change renews the first four slots only; the others keep goods of the old level
        // until the timer picks them. Guard vendors wait for the timer throughout.
        if (!guardVendor_)
            for (int slot = 0; slot < kBaseSlots; ++slot)
                fillSlot(slot);
    }
    // Stock does not change under the first player's hands. The timer stays expired meanwhile, so
    // the renewal comes in the first step after the player leaves.
    if (first->getInteractionEntity() == this || !restockTimer_.isExpired())
        return;
    restockTimer_.start();
    // One slot per period, drawn from all of them; a draw that hits a spare or buy-back slot
    // changes nothing.
    fillSlot(RandomSystem::randomInt(kNumSlots));
}

InventoryBag* Vendor::getBag(int index)
{
    Inventory* inventory = getOwnInventory();
    // The qualified name calls the base version directly, past any override in Inventory.
    return inventory ? inventory->InventoryBase::getBag(index) : nullptr;
}

// ---------------------------------------------------------------- save data

void Vendor::writeSaveData(PackedData& stream) const
{
    Actor::writeSaveData(stream);
    // readSaveData takes the same order: actor, level in 32 bits, then inventory.
    stream.writeInt(vendorLevel_, 32);
    if (Inventory* inventory = getOwnInventory())
        inventory->write(stream, true);
}

void Vendor::readSaveData(int version, PackedData& stream)
{
    Actor::readSaveData(version, stream);
    const int level = stream.readInt(32);
    if (stream.isBad())
        return;
    const int maxLevel = gGameDefinitions ? gGameDefinitions->getMaxLevel() : Sentient::kMaxCreatureLevel;
    // -1 is valid: it is the level of a vendor saved before its first stocking.
    if (level < -1 || level > maxLevel) {
        stream.markBad("vendor level out of range");
        return;
    }
    Inventory* inventory = getOwnInventory();
    if (!inventory)
        return;
    inventory->read(stream, true, true, version);
    if (stream.isBad())
        return;
    // The stock bag keeps its 24 slots whatever the record held.
    inventory->setBagSizeFromStream(kStockBag, kNumSlots);
    // Taken over only after the whole record was read, so a bad stream leaves the former level
    // standing.
    vendorLevel_ = level;
    // The time left is not in the record, so a loaded vendor begins a full period.
    restockTimer_.start();
}
