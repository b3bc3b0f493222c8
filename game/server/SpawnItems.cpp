// Random items: the level around a base, the rarity climb, the base item or
// the set, unique or artifact item, its modifiers, and the loot that falls.
#include <algorithm>
#include <cmath>

#include "engine/core/RandomSystem.h"
#include "engine/core/Saturate.h"
#include "engine/database/Database.h"
#include "game/actors/Chest.h"
#include "game/actors/Item.h"
#include "game/actors/ItemGround.h"
#include "game/actors/Sentient.h"
#include "game/defs/GameDefinitions.h"
#include "game/server/SpawnSystem.h"
#include "game/world/World.h"

namespace {

const char* const kUniqueSpawnSound = "Sounds/Items/uniqueSpawn.ogg";

// Normal items get no modifiers here, nor do set, unique and artifact items; createRandomItem
// raises the number for fixed entries and for items that are always magic.
int modifierCountOf(int rarity)
{
    switch (rarity) {
    case kItemRarityCommon: return 1;
    case kItemRarityUncommon: return 2;
    case kItemRarityRare: return 3;
    case kItemRarityVeryRare: return 4;
    default: return 0;
    }
}

} // namespace

// The caller owns the result. A null entry gives null, so a pool pick can be passed in unchecked.
// createRandomItem passes false because it adds its modifiers first and applies them together at
// the end.
Item* SpawnSystem::newItem(DatabaseEntry* entry, bool applyModifiers)
{
    if (!entry)
        return nullptr;
    Item* item = new Item();
    item->setDefinition(entry);
    item->finishCreation();
    if (applyModifiers)
        item->applyMagicModifiers();
    return item;
}

// Chooses between two ranges. With base 20, chance 10 and maxAboveBase 3, draws of 0 to 9 out of
// 100 give a level from 21 to 23. Otherwise the level lies at or below the base, by as much as the
// spread allows.
int SpawnSystem::pickItemLevel(int baseLevel, int minSpread, int maxSpread, ItemRarity rarity, float aboveBaseChance,
                               int maxAboveBase) const
{
    // 64 bits keep the sums with the base level from overflowing before they are clamped.
    int64_t low = 0;
    int64_t high = 0;
    if (aboveBaseChance > static_cast<float>(RandomSystem::randomInt(100))) {
        low = int64_t{baseLevel} + 1;
        high = int64_t{baseLevel} + maxAboveBase;
    } else {
        // The spread always grows from MinLevelSpread, whatever spreads are passed.
        high = baseLevel;
        const int spread = getLevelSpread(minSpread, maxSpread, baseLevel);
        // The rarity widens or narrows the spread. A spread of 5 with a multiplier of 1.5 is
        // floored to 7, so base 20 gives 13 to 20.
        low = int64_t{baseLevel} - saturatingInt(std::floor(double(spread) * getLevelSpreadMult(rarity)));
    }
    // The lower end is clamped first because it then bounds the upper end, which keeps the range
    // from being reversed. A base of 0 without the bonus range ends as 1 to 1.
    low = std::clamp<int64_t>(low, 1, kMaxItemLevel);
    high = std::clamp<int64_t>(high, low, kMaxItemLevel);
    return RandomSystem::randomIntRange(static_cast<int>(low), static_cast<int>(high));
}

// The bonus is a percentage, so 100 doubles the chances. With chances of 50 and then 20, the first
// would reach 100 and is held at 75, leaving a factor of 1.33; the second becomes about 26.7 and
// uses up the rest. The slot for normal items stays 0.
void SpawnSystem::getEffectiveRarityChances(int magicBonus, std::array<float, kItemRarityCount>& out) const
{
    out.fill(0.0f);
    // What the bonus raises beyond the cap of one rarity passes to the next.
    float factor = 1.0f + static_cast<float>(magicBonus) / 100.0f;
    for (int k = kItemRarityCommon; k < kItemRarityCount; ++k) {
        const float chance = static_cast<float>(getItemRarityChance(k));
        float effective = chance;
        // A negative bonus gives a factor below 1 and changes nothing: it does not lower the
        // chances.
        if (factor > 1.0f) {
            // The cap is never below the chance itself, so a chance of 90 stays 90 and hands the
            // whole factor on.
            const float cap = std::max(chance, 75.0f);
            if (chance * factor <= cap) {
                effective = chance * factor;
                factor = 1.0f;
            } else {
                effective = cap;
                factor = chance * factor / cap;
            }
        }
        out[static_cast<size_t>(k)] = effective;
    }
}

// Climbs one rarity at a time from the minimum and stops at the first failed roll. A high rarity
// therefore needs every step below it to succeed: chances of 75 and then 20 reach the second step
// in 15 of 100 cases.
ItemRarity SpawnSystem::rollItemRarity(int magicBonus, ItemRarity minRarity) const
{
    std::array<float, kItemRarityCount> chances;
    getEffectiveRarityChances(magicBonus, chances);
    int rarity = std::clamp<int>(minRarity, kItemRarityNormal, kItemRarityArtifact);
    for (int k = rarity + 1; k < kItemRarityCount; ++k) {
        if (!(chances[static_cast<size_t>(k)] > RandomSystem::randomScaled(100.0f)))
            break;
        rarity = k;
    }
    return static_cast<ItemRarity>(rarity);
}

// Each modifier rolls a level of its own from the base level, with the spreads for modifiers, so
// it does not depend on the level the item itself was given. Without an item, a coin flip decides
// between prefix and suffix.
DatabaseEntry* SpawnSystem::pickMagicModifier(const ItemBase* item, int baseLevel) const
{
    const int level = pickItemLevel(baseLevel, minModifierLevelSpread_, maxModifierLevelSpread_, kItemRarityNormal,
                                    itemDropAboveBaseLevel_, maxItemDropLevelAboveBase_);
    bool prefix = false;
    if (item && item->hasOnlySuffixes())
        prefix = true;
    else if (item && item->hasOnlyPrefixes())
        prefix = false;
    else
        prefix = RandomSystem::coinFlip();
    return getPool(prefix ? kPoolPrefixes : kPoolSuffixes).pick(level);
}

// The rarity is rolled first because both the level spread and the pool depend on it. The caller
// owns the item, and null is a normal result: the pool may offer nothing, or an item that must be
// magic may get no modifier.
Item* SpawnSystem::createRandomItem(int baseLevel, int magicBonus, int minSpread, int maxSpread, float aboveBaseChance,
                                    int maxAboveBase, DatabaseEntry* fixedEntry, ItemRarity minRarity)
{
    const ItemRarity rarity = rollItemRarity(magicBonus, minRarity);
    // A negative argument asks for the configured default, which is why callers pass -1; 0 is kept
    // as a real value.
    if (minSpread < 0)
        minSpread = minItemDropLevelSpread_;
    if (maxSpread < 0)
        maxSpread = maxItemDropLevelSpread_;
    if (aboveBaseChance < 0.0f)
        aboveBaseChance = itemDropAboveBaseLevel_;
    if (maxAboveBase < 0)
        maxAboveBase = maxItemDropLevelAboveBase_;
    const int itemLevel = pickItemLevel(baseLevel, minSpread, maxSpread, rarity, aboveBaseChance, maxAboveBase);

    Item* item = nullptr;
    int modifierRarity = rarity;
    if (fixedEntry) {
        item = newItem(fixedEntry, false);
        // A fixed entry keeps its own base whatever rarity was rolled, so the rarity can only show
        // in its modifiers and is capped to the highest one that has a modifier count.
        modifierRarity = std::min<int>(rarity, kItemRarityVeryRare);
    } else {
        PoolIndex pool = kPoolBaseItems;
        if (rarity == kItemRaritySet)
            pool = kPoolSetItems;
        else if (rarity == kItemRarityUnique)
            pool = kPoolUniqueItems;
        else if (rarity == kItemRarityArtifact)
            pool = kPoolArtifacts;
        item = newItem(getPool(pool).pick(itemLevel), false);
        // A magic base item must take modifiers; the second draw stays whatever it is.
        if (item && pool == kPoolBaseItems && rarity > kItemRarityNormal && !item->modifiersAllowed) {
            delete item;
            item = newItem(getPool(pool).pick(itemLevel), false);
        }
    }
    if (!item)
        return nullptr;

    int wanted = modifierCountOf(modifierRarity);
    // Tests the uncapped rarity: a fixed entry that rolled set or better asks for the maximum
    // number of modifiers rather than the 4 of a very rare item.
    if (fixedEntry && rarity >= kItemRaritySet)
        wanted = kMaxModifiers;
    if (item->alwaysMagic && modifierRarity < kItemRaritySet && wanted == 0)
        wanted = 1;
    int added = 0;
    // A try may add nothing, so the number of tries is limited to keep the loop finite. The item
    // may end up with fewer modifiers than wanted.
    for (int attempt = 0; attempt < kMaxModifiers * wanted && added < wanted; ++attempt)
        if (item->addMagicModifier(pickMagicModifier(item, baseLevel), -1.0f, false))
            ++added;
    // An item that must be magic is given up rather than returned plain.
    if (item->alwaysMagic && modifierRarity < kItemRaritySet && added == 0) {
        delete item;
        return nullptr;
    }
    item->applyMagicModifiers();
    if (item->itemType == kItemTypeTreasureMap && item->itemLevel != itemLevel) {
        // A treasure map takes the rolled level in place of the one it came with, and values
        // cached under the old level have to be dropped.
        item->itemLevel = itemLevel;
        item->clearCachedValues();
    }
    return item;
}

// Makes exactly the given entry, without a rarity roll. If no place is found the item is deleted
// and null returned; otherwise it lies in the world and is not the caller's to delete.
Item* SpawnSystem::createItem(DatabaseEntry* entry, const Position& position, DatabaseEntry* guardMonster,
                              bool wideSearch)
{
    Item* item = newItem(entry, true);
    if (!item)
        return nullptr;
    if (guardMonster)
        item->setGuardMonster(guardMonster);
    if (!ItemGround::placeItem(position, item, true, wideSearch, true)) {
        delete item;
        return nullptr;
    }
    return item;
}

// The base level is 0, so the rolled item level starts at 1 after clamping, and the modifiers are
// drawn from that same base. The -1 arguments select the default spreads and chances.
Item* SpawnSystem::dropRandomItem(DatabaseEntry* entry, const Position& position)
{
    Item* item = createRandomItem(0, 0, -1, -1, -1.0f, -1, entry, kItemRarityNormal);
    if (!item)
        return nullptr;
    if (!ItemGround::placeItem(position, item, false, false, true)) {
        delete item;
        return nullptr;
    }
    return item;
}

// Finds the strongest variant of a base that the level permits. With variants from levels 5, 12
// and 20, level 15 gives the one from 12. Among equal levels the first in the pool wins.
Item* SpawnSystem::createItemOfBase(int level, DatabaseEntry* baseEntry)
{
    if (!baseEntry)
        return nullptr;
    const SpawnPool& pool = getPool(kPoolBaseItems);
    const SpawnInfo* best = nullptr;
    for (int i = 0; i < pool.count(); ++i) {
        const SpawnInfo& info = pool.at(i);
        if (info.minLevel > level || (info.entry != baseEntry && !info.entry->isDerivedFrom(baseEntry)))
            continue;
        if (!best || info.minLevel > best->minLevel)
            best = &info;
    }
    return best ? newItem(best->entry, true) : nullptr;
}

// Draws the monster type and the guard item independently; lo and hi limit only the type. Both
// outputs are null whenever the result is false.
bool SpawnSystem::pickGuardType(int lo, int hi, MonsterType*& type, DatabaseEntry*& itemEntry) const
{
    type = nullptr;
    itemEntry = nullptr;
    if (!gGameDefinitions || !gDatabase)
        return false;
    Array<MonsterType*> types;
    gGameDefinitions->collectMonsterTypes(GameDefinitions::kCollectGuards, types, lo, hi);
    static const DatabaseKey kItemType("ItemType");
    Array<DatabaseEntry*> writs;
    for (DatabaseEntry* e = gDatabase->getFirstEntryOfType(kDatabaseEntryTypeItem); e;
         e = gDatabase->getNextEntryOfType(e))
        if (itemTypeFromName(e->getString(kItemType)) == kItemTypeGuard)
            writs.push_back(e);
    if (types.empty() || writs.empty())
        return false;
    type = types[static_cast<size_t>(RandomSystem::randomInt(types.count()))];
    itemEntry = writs[static_cast<size_t>(RandomSystem::randomInt(writs.count()))];
    return true;
}

// The minimum is certain and each further item up to the maximum has its own roll. From 1 to 4
// with an extra chance of 40, three rolls at 0.7 are made. A maximum at or below the minimum gives
// the minimum.
int SpawnSystem::rollItemCount(int minimum, int maximum, int extraItemsChance) const
{
    const float chance = 0.5f + static_cast<float>(extraItemsChance) / 200.0f;
    int count = minimum;
    for (int64_t i = minimum; i < maximum; ++i)
        if (RandomSystem::randomFloat() < chance)
            ++count;
    return count;
}

void SpawnSystem::dropLoot(float chance, int minimum, int maximum, int level, int extraItemsChance, int magicBonus,
                           float inWorldChance, const Position& position, Sentient* receiver, Entity* source)
{
    // One roll decides for the whole drop, before any item is counted. The chance is a fraction of
    // 1, not a percentage.
    if (RandomSystem::randomFloat() > chance)
        return;
    const int count = rollItemCount(minimum, maximum, extraItemsChance);
    for (int i = 0; i < count; ++i) {
        // Decided for each item, so one drop may be split between the receiver and the ground.
        // With a chance of 0 no random number is drawn.
        const bool toWorld = inWorldChance > 0.0f && inWorldChance > RandomSystem::randomFloat();
        dropLootItem(level, magicBonus, position, toWorld ? nullptr : receiver, source);
    }
}

void SpawnSystem::dropChestLoot(Chest* chest, int extraItemsChance, int magicBonus)
{
    if (!chest)
        return;
    // No receiver is passed, so every item is placed at the chest's position. The chest's own
    // magic chance adds to the bonus.
    dropLoot(chest->getItemChance(), chest->getMinItems(), chest->getMaxItems(), chest->getLevel(), extraItemsChance,
             chest->getIncreasedMagicChance() + magicBonus, 1.0f, chest->getPosition(), nullptr, chest);
}

void SpawnSystem::dropLootItem(int level, int magicBonus, const Position& position, Sentient* receiver, Entity* source)
{
    Item* item = createRandomItem(level, magicBonus, -1, -1, -1.0f, -1, nullptr, kItemRarityNormal);
    if (!item)
        return;
    // Chests never give what only a kill may.
    if (item->onlySpawnFromKills && !(source && source->isSentient())) {
        delete item;
        return;
    }
    if (receiver) {
        // The loot lies in the corpse; one that finds no room there is lost.
        const int placed = receiver->addItemToInventory(item, kInventoryGroupIndexLoot, true);
        // Only the results 0 and 2 leave the item with the receiver; after any other it still
        // belongs to this method.
        if (placed != 0 && placed != 2)
            delete item;
        return;
    }
    ItemGround* ground = ItemGround::placeItem(position, item, false, true, true);
    if (!ground) {
        delete item;
        return;
    }
    // Heard only for items placed in the world, since the branch for a receiver has already
    // returned.
    if (item->isSetUniqueOrArtifact())
        ground->playSound(kUniqueSpawnSound, kUniqueSpawnSoundRange, 0);
}

// A null entry lets the world pick one for the level, and a chest level of 0 asks for a roll
// around the level's monster level, or around 1 without a world. The chest is returned unplaced
// and belongs to the caller.
Chest* SpawnSystem::createChest(int levelIndex, DatabaseEntry* entry, int chestLevel)
{
    if (!entry && gWorld)
        entry = gWorld->pickChestEntry(levelIndex);
    if (!entry)
        return nullptr;
    if (chestLevel == 0) {
        const int base = gWorld ? gWorld->getLevelMonsterLevel(levelIndex) : 1;
        chestLevel = pickItemLevel(base, minItemDropLevelSpread_, maxItemDropLevelSpread_, kItemRarityNormal,
                                   itemDropAboveBaseLevel_, maxItemDropLevelAboveBase_);
    }
    auto* chest = new Chest();
    chest->setDefinition(entry);
    chest->setLevel(chestLevel);
    chest->randomize(levelIndex);
    return chest;
}
