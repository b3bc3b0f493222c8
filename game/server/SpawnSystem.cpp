// The spawn system's settings, its weighted pools and its console commands.
#include "game/server/SpawnSystem.h"

#include <cmath>

#include "engine/commands/CommandSystem.h"
#include "engine/console/LogSystem.h"
#include "engine/core/RandomSystem.h"
#include "engine/core/Report.h"
#include "engine/core/Saturate.h"
#include "engine/database/Database.h"
#include "game/defs/GameDefinitions.h"

// Null until create runs and again after destroy, which is why the console commands test it before
// use.
SpawnSystem* gSpawnSystem = nullptr;

// ---------------------------------------------------------------- pools

void SpawnPool::add(DatabaseEntry* entry, float chance, int minLevel, int maxLevel)
{
    SpawnInfo info;
    info.entry = entry;
    info.chance = chance;
    // The maximum is settled first because the minimum is then clamped against it. A range of
    // 120..200 becomes 105..105 and a reversed 50..20 becomes 20..20, so a candidate always covers
    // at least one level and the loop below runs.
    info.maxLevel = clampLevel(maxLevel);
    info.minLevel = minLevel < 1 ? 1 : (minLevel > info.maxLevel ? info.maxLevel : minLevel);
    // Adding the chance to the sum of each covered level now spares pick a first pass over the
    // candidates. A chance of 2 for levels 3..5 raises sums_[3], sums_[4] and sums_[5] by 2.
    for (int level = info.minLevel; level <= info.maxLevel; ++level)
        sums_[static_cast<size_t>(level)] += chance;
    infos_.push_back(info);
}

// Draws a number scaled to the level's sum, then walks the candidates whose range holds the level
// until their running total passes it. With weights 1 and 3 the sum is 4: a draw of 0.5 takes the
// first, a draw of 2.5 the second.
DatabaseEntry* SpawnPool::pick(int level) const
{
    level = clampLevel(level);
    const float sum = sums_[static_cast<size_t>(level)];
    // Candidates that all weigh nothing give nothing (not the first of them).
    if (!(sum > 0.0f))
        return nullptr;
    const float r = RandomSystem::randomScaled(sum, 0);
    float total = 0.0f;
    DatabaseEntry* last = nullptr;
    for (const SpawnInfo& info : infos_) {
        if (level < info.minLevel || level > info.maxLevel)
            continue;
        total += info.chance;
        // A candidate without a positive weight can be neither the answer nor the fallback, though
        // a negative weight still lowers the running total.
        if (info.chance > 0.0f) {
            if (total > r)
                return info.entry;
            last = info.entry;
        }
    }
    // Summed in the same order as the level's sum, so only a negative weight
    // can leave the walk short of the draw.
    return last;
}

void SpawnPool::clear()
{
    // The list and the sums must be emptied together: sums left behind would let pick draw for
    // candidates that are gone.
    infos_.clear();
    sums_.fill(0.0f);
}

// ---------------------------------------------------------------- life

void SpawnSystem::create()
{
    if (!gSpawnSystem)
        gSpawnSystem = new SpawnSystem();
}

void SpawnSystem::destroy()
{
    // Deleting null does nothing, so this may be called without a create. Clearing the pointer
    // lets a later create build a new system.
    delete gSpawnSystem;
    gSpawnSystem = nullptr;
}

void SpawnSystem::loadSettings()
{
    const DatabaseEntry* e = gDatabase ? gDatabase->findEntry("SpawnSystem") : nullptr;
    if (!e) {
        reportError("SpawnSystem database entry not found!\n");
        return;
    }
    // The settings have to be read before the pools are built, since the level ranges of modifiers
    // and items are worked out from the spreads and maxNormalItemLevel_.
    readSettings(*e);
    loadSpawnPools();
    registerCommands();
}

void SpawnSystem::readSettings(const DatabaseEntry& e)
{
    monsterEnchantmentNormalChance_ = e.getInt("MonsterEnchantmentNormalChance");
    monsterEnchantmentMajorChance_ = e.getInt("MonsterEnchantmentMajorChance");
    for (int r = 0; r < kMonsterRarityCount; ++r) {
        // The rarity's name is the middle of each key, so the names table and the arrays must keep
        // the same order.
        const String key = String("Monster") + gMonsterRarityNames[r];
        MonsterLoot& loot = monsterLoot_[static_cast<size_t>(r)];
        loot.itemChance = e.getFloat(key + "ItemChance");
        loot.minItems = e.getInt(key + "MinItems");
        loot.maxItems = e.getInt(key + "MaxItems");
        loot.increasedMagicChance = e.getInt(key + "IncreasedMagicChance");
        loot.levelIncrease = e.getInt(key + "LevelIncrease");
        loot.effectModel = e.getString(key + "EffectModel");
    }
    for (int r = 0; r < kItemRarityCount; ++r) {
        const String key = String("Item") + gItemRarityNames[r];
        levelSpreadMult_[static_cast<size_t>(r)] = e.getFloat(key + "LevelSpreadMult");
        itemRarityChance_[static_cast<size_t>(r)] = e.getInt(key + "Chance");
    }
    minLevelSpread_ = e.getInt("MinLevelSpread");
    maxLevelSpread_ = e.getInt("MaxLevelSpread");
    minItemDropLevelSpread_ = e.getInt("MinItemDropLevelSpread");
    maxItemDropLevelSpread_ = e.getInt("MaxItemDropLevelSpread");
    maxItemDropLevelAboveBase_ = e.getInt("MaxItemDropLevelAboveBase");
    itemDropAboveBaseLevel_ = e.getFloat("ItemDropAboveBaseLevel");
    minModifierLevelSpread_ = e.getInt("MinModifierLevelSpread");
    maxModifierLevelSpread_ = e.getInt("MaxModifierLevelSpread");
    maxNormalItemLevel_ = e.getInt("MaxNormalItemLevel");
    // The spreads divide by it.
    if (maxNormalItemLevel_ <= 0) {
        reportError("SpawnSystem: MaxNormalItemLevel must be above 0 (it is %d); 1 is used\n", maxNormalItemLevel_);
        maxNormalItemLevel_ = 1;
    }
}

// Growth is linear in the level and rounded to the nearest whole number by adding 0.5 before the
// floor. With minLevelSpread_ 5, spreads 5 and 25, level 50 and maxNormalItemLevel_ 100, the
// growth is 20 * 50 / 100 = 10 and the result 15. Working in double keeps the difference and the
// product from overflowing an int.
int SpawnSystem::getLevelSpread(int minSpread, int maxSpread, int level) const
{
    // maxNormalItemLevel_ is still 0 until the settings are read, so the division is guarded here
    // as well.
    const double divisor = maxNormalItemLevel_ > 0 ? maxNormalItemLevel_ : 1;
    const double growth = std::floor((double(maxSpread) - minSpread) * level / divisor + 0.5);
    return saturatingInt(double(minLevelSpread_) + growth);
}

void SpawnSystem::loadSpawnPools()
{
    // Emptying the pools first keeps a second call from adding every candidate twice. It comes
    // before the database test, so without a database the pools end up empty rather than stale.
    for (SpawnPool& pool : pools_)
        pool.clear();
    if (!gDatabase)
        return;
    static const DatabaseKey kSpawnChance("SpawnChance"), kItemLevel("ItemLevel"),
        kAvailableAtMaxLevel("AvailableAtMaxLevel"), kPrefix("Prefix"), kNoDrop("NoDrop"), kMinLevel("MinLevel"),
        kMaxLevel("MaxLevel"), kArtifact("Artifact"), kUnique("Unique"), kSet("Set"),
        kEnhancementType("EnhancementType"), kNpcOnly("NpcOnly");
    // A definition's range reaches the spread of its level above it.
    auto rangeTop = [this](int itemLevel) {
        // The sum is made in 64 bits so that it cannot overflow before it is saturated. With
        // spreads 5 and 25 and maxNormalItemLevel_ 100, item level 20 gets a spread of 5 + 4 = 9
        // and a top of 29.
        return saturatingInt(int64_t{itemLevel} + getLevelSpread(minLevelSpread_, maxLevelSpread_, itemLevel));
    };
    auto each = [](DatabaseEntryType type, auto&& visit) {
        for (DatabaseEntry* e = gDatabase->getFirstEntryOfType(type); e; e = gDatabase->getNextEntryOfType(e))
            visit(e);
    };

    // Modifiers are added whatever their chance; pick passes over those that weigh nothing.
    each(kDatabaseEntryTypeMagicModifier, [&](DatabaseEntry* e) {
        const int itemLevel = e->getInt(kItemLevel);
        const int top = e->getBool(kAvailableAtMaxLevel) ? SpawnPool::kMaxLevel : rangeTop(itemLevel);
        pools_[e->getBool(kPrefix) ? kPoolPrefixes : kPoolSuffixes].add(e, e->getFloat(kSpawnChance), itemLevel, top);
    });

    // Runs before the walk over the items, so that any Item entry it adds is found by that walk.
    if (gGameDefinitions)
        gGameDefinitions->createQualityVariants();
    each(kDatabaseEntryTypeItem, [&](DatabaseEntry* e) {
        const float chance = e->getFloat(kSpawnChance);
        // The return leaves only this visit, not the walk. The negated test also turns away a
        // chance that is not a number, so the item pools hold positive weights only.
        if (!(chance > 0.0f) || e->getBool(kNoDrop))
            return;
        int minLevel = e->getInt(kMinLevel);
        int maxLevel = e->getInt(kMaxLevel);
        // The range is derived from the item level only when both limits are 0. A minimum of 0
        // with a maximum of 30 is passed on as it is and clamped to 1..30 by add.
        if (minLevel == 0 && maxLevel == 0) {
            minLevel = e->getInt(kItemLevel);
            maxLevel = rangeTop(minLevel);
        }
        // An item goes into exactly one pool and the first match wins: an artifact that is also
        // unique or part of a set counts as an artifact.
        PoolIndex pool = kPoolBaseItems;
        if (e->getBool(kArtifact))
            pool = kPoolArtifacts;
        else if (e->getBool(kUnique))
            pool = kPoolUniqueItems;
        else if (!e->getString(kSet).empty())
            pool = kPoolSetItems;
        pools_[pool].add(e, chance, minLevel, maxLevel);
    });

    each(kDatabaseEntryTypeMonsterEnhancement, [&](DatabaseEntry* e) {
        // This pool takes each kind that is neither Minor nor Major, an empty one included.
        // NpcOnly is tested first, so it outranks the kind.
        PoolIndex pool = kPoolEnhancements;
        const String& kind = e->getString(kEnhancementType);
        if (e->getBool(kNpcOnly))
            pool = kPoolNpcEnhancements;
        else if (kind.compareNoCase("Minor") == 0)
            pool = kPoolMinorEnhancements;
        else if (kind.compareNoCase("Major") == 0)
            pool = kPoolMajorEnhancements;
        pools_[pool].add(e, e->getFloat(kSpawnChance), e->getInt(kMinLevel), e->getInt(kMaxLevel));
    });

    each(kDatabaseEntryTypeTrap, [&](DatabaseEntry* e) {
        pools_[kPoolTraps].add(e, e->getFloat(kSpawnChance), e->getInt(kMinLevel), e->getInt(kMaxLevel));
    });
}

// ---------------------------------------------------------------- settings

int SpawnSystem::getItemRarityChance(int rarity) const
{
    return rarity >= 0 && rarity < kItemRarityCount ? itemRarityChance_[static_cast<size_t>(rarity)] : 0;
}

float SpawnSystem::getLevelSpreadMult(int rarity) const
{
    return rarity >= 0 && rarity < kItemRarityCount ? levelSpreadMult_[static_cast<size_t>(rarity)] : 0.0f;
}

const SpawnSystem::MonsterLoot& SpawnSystem::getMonsterLoot(int rarity) const
{
    // Static, so that the reference returned for an unknown rarity stays valid after the call.
    static const MonsterLoot kNone;
    return rarity >= 0 && rarity < kMonsterRarityCount ? monsterLoot_[static_cast<size_t>(rarity)] : kNone;
}

DatabaseEntry* SpawnSystem::pickEnchantment(MonsterRarity rarity, bool nonPlayerCharacter, int level) const
{
    // The major pool is what remains when both draws miss, and the second draw is made only after
    // the first has missed. With chances 60 and 50, draws of 70 and 30 lead to kPoolEnhancements,
    // while 70 and 80 leave the major pool.
    PoolIndex pool = kPoolMajorEnhancements;
    if (nonPlayerCharacter)
        pool = kPoolNpcEnhancements;
    else if (rarity == kMonsterRarityCommon || rarity == kMonsterRarityUncommon)
        pool = kPoolMinorEnhancements;
    else if (RandomSystem::randomInt(100) < monsterEnchantmentNormalChance_)
        pool = kPoolMinorEnhancements;
    else if (RandomSystem::randomInt(100) < monsterEnchantmentMajorChance_)
        pool = kPoolEnhancements;
    return getPool(pool).pick(level);
}

// ---------------------------------------------------------------- commands

namespace {

void printPlainLine(const String& text)
{
    if (gLogSystem)
        gLogSystem->print(text);
    else
        reportText(kPrintPlain, text);
}

// The count argument; 1 when it is missing.
int repeatCount(const Array<String>& args) { return args.count() > 1 && !args[1].empty() ? args[1].toInt() : 1; }

void randomModifierCommand(const Array<String>& args)
{
    if (!gSpawnSystem)
        return;
    const int level = args.count() > 0 ? args[0].toInt() : 0;
    // The count is parsed once, before the loop. A count of 0 or less prints nothing.
    for (int i = 0, n = repeatCount(args); i < n; ++i) {
        const DatabaseEntry* e = gSpawnSystem->pickMagicModifier(nullptr, level);
        printPlainLine(e ? String::format("\tMagicModifier\t%s\n", e->getName().c_str())
                         : String("Couldn't find a modifier!\n"));
    }
}

void randomEnchantmentCommand(const Array<String>& args)
{
    if (!gSpawnSystem)
        return;
    const int level = args.count() > 0 ? args[0].toInt() : 0;
    for (int i = 0, n = repeatCount(args); i < n; ++i) {
        // The Unique rarity gets past the Common and Uncommon shortcut, so the two chances decide
        // the pool anew on each pass. A missing level arrives as 0, which the pool clamps to 1.
        const DatabaseEntry* e = gSpawnSystem->pickEnchantment(kMonsterRarityUnique, false, level);
        printPlainLine(e ? String::format("\tEnhancement\t%s\n", e->getName().c_str())
                         : String("Couldn't find an enchantment!\n"));
    }
}

} // namespace

void SpawnSystem::registerCommands()
{
    if (!gCommandSystem)
        return;
    // The order of the argument names must match the handlers, which read the level from args[0]
    // and the count from args[1].
    gCommandSystem->registerCommand("randomModifier", randomModifierCommand, "iI", "level numItems",
                                    "Gets a random magic modifier", false, 0);
    gCommandSystem->registerCommand("randomEnchantment", randomEnchantmentCommand, "iI", "level numEnchantments",
                                    "Gets a random monster enchantment", false, 0);
}
