/*
 * Fills a status effect from its database entry at a given level and answers questions about its
 * strength, bonuses, worth and stacking. loadWithLevel stores the level first, because
 * readDefinition looks up a shared model by entry and level together; readKeys fills that model
 * once and copyReadValues copies it into the effect. Levelled values grow by the PerLevel entry's
 * amount for each level above 1. Afterwards weaken and reduceHealthChange alter this one effect
 * and may set ended, which makes the damage and dynamic stat getters contribute nothing and stops
 * the effect from matching a group.
 */
#include "game/defs/StatusEffectBase.h"

#include <cmath>
#include <memory>

#include "engine/core/Saturate.h"
#include "engine/database/Database.h"
#include "game/defs/EntryRead.h"
#include "game/defs/GameDefinitions.h"
#include "game/defs/ItemValueKind.h"
#include "game/defs/ModifierKeys.h"

using namespace entry_read;

// The fields read straight from a key of the entry. Levelled values add the
// per-level entry's value for each level above the first; Percent ones are
// stored as fractions.
// clang-format off
#define GV_STATUS_EFFECT_KEYS(X) \
    X(Text, name, Name) \
    X(Text, desc, Desc) \
    X(LevelledFloat, healthChange, HealthChange) \
    X(LevelledPercent, healthChangePercent, HealthChangePercent) \
    X(DamageType, damageType, DamageType) \
    X(LevelledFloat, powerChange, PowerChange) \
    X(LevelledPercent, powerChangePercent, PowerChangePercent) \
    X(LevelledFloat, tickTime, TickTime) \
    X(LevelledFloat, randomizeTickTime, RandomizeTickTime) \
    X(LevelledFloat, totalTime, TotalTime) \
    X(Bool, basicRegen, BasicRegen) \
    X(Bool, isPublicEffect, Public) \
    X(Bool, forever, Forever) \
    X(Bool, mustFocus, MustFocus) \
    X(Bool, mustPartiallyFocus, MustPartiallyFocus) \
    X(Bool, mustRemainUnknown, MustRemainUnknown) \
    X(Bool, mustHaveNoEnemy, MustHaveNoEnemy) \
    X(Bool, printFailure, PrintFailure) \
    X(EffectType, effectType, EffectType) \
    X(Text, combinedStatusEffect, CombinedStatusEffect) \
    X(Text, groupName, GroupName) \
    X(StatusType, statusType, StatusType) \
    X(SimpleEvent, removeOnEvent, RemoveOnEvent) \
    X(LevelledInt, damageOnHit, DamageOnHit) \
    X(LevelledFloat, damageOnHitPercent, DamageOnHitPercent) \
    X(Bool, removeOnDeath, RemoveOnDeath) \
    X(Text, effectModelName, EffectModelName) \
    X(Text, onHitEffectModelName, OnHitEffectModelName) \
    X(Text, whenHitEffectModelName, WhenHitEffectModelName) \
    X(Float, effectTime, EffectTime) \
    X(Text, effectTagName, EffectTagName) \
    X(Bool, itemSetEffect, ItemSetEffect) \
    X(Bool, cantAttack, CantAttack) \
    X(Bool, cantUseSkills, CantUseSkills) \
    X(Bool, cantUseSpells, CantUseSpells) \
    X(Bool, cantMove, CantMove) \
    X(Bool, damageBreaks, DamageBreaks) \
    X(Bool, skillUseBreaks, SkillUseBreaks) \
    X(Bool, attackedBreaks, AttackedBreaks) \
    X(LevelledInt, powerLeechPerHit, PowerLeechPerHit) \
    X(LevelledFloat, powerBurnPerHitPercent, PowerBurnPerHitPercent) \
    X(LevelledInt, strength, Strength) \
    X(LevelledInt, absorbDamage, AbsorbDamage) \
    X(Bool, absorbAllDamage, AbsorbAllDamage) \
    X(LevelledFloat, absorbDamageAwayFromPlayer, AbsorbDamageAwayFromPlayer) \
    X(LevelledFloat, absorbDamagePercent, AbsorbDamagePercent) \
    X(Bool, absorbTrapDamageOnly, AbsorbTrapDamageOnly) \
    X(LevelledInt, extraMinDamagePercentElemental, ExtraMinDamagePercentElemental) \
    X(LevelledInt, extraMaxDamagePercentElemental, ExtraMaxDamagePercentElemental) \
    X(LevelledPercent, lifeSteal, LifeSteal) \
    X(Bool, aura, Aura) \
    X(Bool, auraOffensive, AuraOffensive) \
    X(Bool, onlyWhenRaiding, OnlyWhenRaiding) \
    X(Bool, onlyWhenBeingRaided, OnlyWhenBeingRaided) \
    X(Bool, isPowerRegen, isPowerRegen) \
    X(Bool, informOthers, InformOthers) \
    X(Text, onHitSkill, OnHitSkill) \
    X(Text, whenHitSkill, WhenHitSkill) \
    X(Text, whenMissedSkill, WhenMissedSkill) \
    X(Text, whenKilledSkill, WhenKilledSkill) \
    X(LevelledFloat, skillChance, SkillChance) \
    X(LevelledFloat, strengthTime, StrengthTime) \
    X(Float, strengthEffectEasy, StrengthEffectEasy) \
    X(Float, strengthEffectHard, StrengthEffectHard) \
    X(Bool, checkSuccess, CheckSuccess)
// clang-format on

namespace {

// Composite keys, spelled and hashed once for every effect.
struct StatusEffectKeys : ModifierKeys {
    // One key per damage type, indexed by the type's number in readKeys.
    KeyFamily extraMinDamagePercent{"ExtraMinDamagePercent", gDamageTypeNames, kDamageTypeCount};
    KeyFamily extraMaxDamagePercent{"ExtraMaxDamagePercent", gDamageTypeNames, kDamageTypeCount};
};

// The static is built at the first call rather than during program start, so it does not depend on
// the order in which globals of different sources are initialised.
const StatusEffectKeys& keys()
{
    static const StatusEffectKeys k;
    return k;
}

// An index outside the array reads as 0, which adds nothing to a sum, so callers may pass a stat
// number unchecked.
float valueAt(const Array<float>& values, int i)
{
    return values.validIndex(i) ? values[static_cast<size_t>(i)] : 0.0f;
}

} // namespace

// The timers list holds pointers to the two member timers. The arrays get their full size here
// because readKeys and getDescription index them directly, without a range check; an effect that
// has read no entry then describes itself from zeros.
StatusEffectBase::StatusEffectBase()
{
    timers.add(&tickTimer);
    timers.add(&totalTimer);
    statChange.resize(kStatCount);
    statMult.resize(kStatCount);
    dynamicStatChange.assign(kDynamicStatCount, 0.0f);
    dynamicStatMult.assign(kDynamicStatCount, 0.0f);
    defendingDynamicStatChange.assign(kDynamicStatCount, 0.0f);
    defendingDynamicStatMult.assign(kDynamicStatCount, 0.0f);
}

// ---------------------------------------------------------------------------
// Per-level values

int32_t StatusEffectBase::levelledInt(const DatabaseEntry& e, const DatabaseKey& key) const
{
    // At level 4, a value of 10 with a per-level value of 3 gives 10 + 3 x 3 = 19. The sum is made
    // in 64 bits and then limited to the int range, so a huge per-level value at a high level
    // cannot wrap round to the opposite sign.
    const int32_t value = e.getInt(key, 0);
    if (!perLevelEntry || level <= 1)
        return value;
    const int64_t sum = int64_t{value} + int64_t{perLevelEntry->getInt(key, 0)} * (int64_t{level} - 1);
    return saturatingInt(static_cast<double>(sum));
}

float StatusEffectBase::levelledFloat(const DatabaseEntry& e, const DatabaseKey& key) const
{
    const float value = e.getFloat(key, 0.0f);
    if (!perLevelEntry || level <= 1)
        return value;
    return value + perLevelEntry->getFloat(key, 0.0f) * static_cast<float>(level - 1);
}

// Goes to the entry on each call instead of the copied members, so it also serves keys that have
// no member. It uses the present level, which reduceHealthChange may have changed since loading.
// Without a definition the result is 0.
int StatusEffectBase::getInt(const String& key) const
{
    return getDefinition() ? levelledInt(*getDefinition(), DatabaseKey(key)) : 0;
}

float StatusEffectBase::getFloat(const String& key) const
{
    return getDefinition() ? levelledFloat(*getDefinition(), DatabaseKey(key)) : 0.0f;
}

// ---------------------------------------------------------------------------
// Loading

void StatusEffectBase::loadWithLevel(DatabaseEntry* entry, int effectLevel)
{
    // The level has to be in place before the read, since it is half of the key under which
    // readDefinition finds the values. The explicit read covers a new level on an unchanged entry.
    level = effectLevel;
    if (entry && entry == getDefinition())
        readDefinition(entry);
    else
        setDefinition(entry);
}

namespace {

// An entry read at one level.
struct ReadKey {
    const DatabaseEntry* entry = nullptr;
    int32_t level = 0;
    bool operator==(const ReadKey&) const = default;
};

struct ReadKeyHash {
    size_t operator()(const ReadKey& k) const
    {
        // Levels are small numbers that differ in few bits; the multiplication spreads them over
        // the whole word before they are mixed with the hash of the pointer.
        return std::hash<const void*>()(k.entry) ^ (std::hash<int32_t>()(k.level) * 0x9E3779B97F4A7C15ull);
    }
};

} // namespace

// Effects are made by the thousand from a few entries in a fight: each entry
// is read once at each level, and the copies take the values from there until
// the database changes.
void StatusEffectBase::readDefinition(DatabaseEntry* entry)
{
    if (!entry)
        return;
    // The memo is shared by all effects. Level belongs in the key because the stored values
    // already include the per-level increase, so one entry at levels 1 and 5 needs two models.
    static DatabaseMemo<ReadKey, std::unique_ptr<StatusEffectBase>, ReadKeyHash> read;
    std::unique_ptr<StatusEffectBase>& model = read.find(ReadKey{entry, level}).first;
    // An empty slot means this pair has not been read yet. The model needs its level before
    // readKeys, because the levelled readers take it from the object. It calls readKeys and not
    // readDefinition, which would look up the same slot again.
    if (!model) {
        model = std::make_unique<StatusEffectBase>();
        model->level = level;
        model->readKeys(entry);
    }
    copyReadValues(*model);
}

// Must cover whatever readKeys sets: a member in the key list is copied by the macro, but one read
// by separate code needs its own line here, or effects keep its old value. The level is not
// copied, as both sides share it. The timers and ended stay as they are, so reading again does not
// revive an ended effect, although its remaining strength goes back to full.
void StatusEffectBase::copyReadValues(const StatusEffectBase& from)
{
#define GV_STATUS_EFFECT_COPY_ROW(kind, member, key) member = from.member;
    GV_STATUS_EFFECT_KEYS(GV_STATUS_EFFECT_COPY_ROW)
#undef GV_STATUS_EFFECT_COPY_ROW
    perLevelEntry = from.perLevelEntry;
    statChange = from.statChange;
    statMult = from.statMult;
    dynamicStatChange = from.dynamicStatChange;
    dynamicStatMult = from.dynamicStatMult;
    defendingDynamicStatChange = from.defendingDynamicStatChange;
    defendingDynamicStatMult = from.defendingDynamicStatMult;
    entityStates = from.entityStates;
    remainingStrength = from.remainingStrength;
    extraMinDamagePercent = from.extraMinDamagePercent;
    extraMaxDamagePercent = from.extraMaxDamagePercent;
    auraDistance = from.auraDistance;
    auraStatusEffect = from.auraStatusEffect;
    damageMult = from.damageMult;
    alpha = from.alpha;
    successEndEffect = from.successEndEffect;
}

void StatusEffectBase::readKeys(DatabaseEntry* entry)
{
    const DatabaseEntry& e = *entry;
    const StatusEffectKeys& k = keys();
    // These readers carry the names of the kinds in the key list, such as readLevelledInt for
    // LevelledInt. A new kind in the list needs a reader of the matching name in scope where the
    // rows are expanded.
    auto readLevelledInt = [this](const DatabaseEntry& from, const DatabaseKey& key) { return levelledInt(from, key); };
    auto readLevelledFloat = [this](const DatabaseEntry& from, const DatabaseKey& key) {
        return levelledFloat(from, key);
    };
    auto readLevelledPercent = [this](const DatabaseEntry& from, const DatabaseKey& key) {
        // The division comes after the levels are added: 10 with 5 per level at level 3 is 20,
        // stored as 0.2.
        return levelledFloat(from, key) / 100.0f;
    };
    auto readDamageType = [](const DatabaseEntry& from, const DatabaseKey& key) {
        return damageTypeFromName(readText(from, key));
    };
    auto readEffectType = [](const DatabaseEntry& from, const DatabaseKey& key) {
        return statusEffectTypeFromName(readText(from, key));
    };
    auto readStatusType = [](const DatabaseEntry& from, const DatabaseKey& key) {
        return statusTypeFromName(readText(from, key));
    };
    auto readSimpleEvent = [](const DatabaseEntry& from, const DatabaseKey& key) {
        return simpleEventFromName(readText(from, key));
    };
    auto pli = [this, &e](const DatabaseKey& key) { return levelledInt(e, key); };
    auto plf = [this, &e](const DatabaseKey& key) { return levelledFloat(e, key); };

    // Stored even when it names nothing.
    static const DatabaseKey kPerLevel("PerLevel");
    // Has to come before the rows below, because the levelled readers add nothing while
    // perLevelEntry is null. With no database or no matching entry, each value stays at its level
    // 1 amount.
    perLevelEntry = gDatabase ? gDatabase->findEntry(e.getString(kPerLevel)) : nullptr;
    GV_STATUS_EFFECT_KEYS(GV_ENTRY_READ_ROW)

    for (int s = 0; s < kStatCount; ++s) {
        // The per-level part is added before the conversion, so a multiplier of 0.25 with 0.05 per
        // level is 0.35 at level 3 and is stored as about 350.
        statChange.set(s, pli(k.statChange[s]));
        // Thousandths, truncated.
        statMult.set(s, saturatingInt(static_cast<double>(plf(k.statMult[s]) * 1000.0f)));
    }
    for (int d = 0; d < kDynamicStatCount; ++d) {
        const size_t i = static_cast<size_t>(d);
        dynamicStatChange[i] = plf(k.dynamicStatChange[d]);
        dynamicStatMult[i] = plf(k.dynamicStatMult[d]);
        defendingDynamicStatChange[i] = plf(k.defendingDynamicStatChange[d]);
        defendingDynamicStatMult[i] = plf(k.defendingDynamicStatMult[d]);
    }

    static const DatabaseKey kEntityState("EntityState");
    // Starts from no bits, so states of an earlier entry do not linger. A state numbered 3 sets
    // the bit with value 8, and naming it twice changes nothing.
    entityStates = 0;
    for (const String& state : readTexts(e, kEntityState))
        entityStates |= 1u << entityStateFromName(state);
    // Relies on the rows above having read strength, just as the aura and success fields further
    // down rely on aura and checkSuccess. Moving any of them above the rows would test stale
    // values.
    remainingStrength = strength;
    for (int t = 0; t < kDamageTypeCount; ++t) {
        extraMinDamagePercent[static_cast<size_t>(t)] = pli(k.extraMinDamagePercent[t]);
        extraMaxDamagePercent[static_cast<size_t>(t)] = pli(k.extraMaxDamagePercent[t]);
    }
    // An effect read again from another entry keeps nothing of an earlier aura.
    static const DatabaseKey kAuraDistance("AuraDistance"), kAuraStatusEffect("AuraStatusEffect");
    auraDistance = aura ? plf(kAuraDistance) : 0.0f;
    auraStatusEffect = aura ? readEntry(e, kAuraStatusEffect) : nullptr;
    for (int t = 0; t < kDamageTypeCount; ++t)
        damageMult[static_cast<size_t>(t)] = plf(k.damageMult[t]);
    // Without the key the bearer keeps its look: a fade to 0 would hide it.
    static const DatabaseKey kAlpha("Alpha");
    alpha = e.getFloat(kAlpha, 1.0f);
    static const DatabaseKey kSuccessEndEffect("SuccessEndEffect");
    successEndEffect = checkSuccess ? readEntry(e, kSuccessEndEffect) : nullptr;
}

// ---------------------------------------------------------------------------
// Queries

float StatusEffectBase::getTotalTime(const StatusEffectBase* perLevel, int atLevel) const
{
    // A total of 10 seconds with 2 per level lasts 14 at level 3. The totalTime of an effect
    // loaded above level 1 already holds its increase, so passing perLevel as well would add the
    // levels a second time.
    if (perLevel && atLevel > 1)
        return totalTime + static_cast<float>(atLevel - 1) * perLevel->totalTime;
    return totalTime;
}

float StatusEffectBase::getStrengthEffect(float s, int holderLevel) const
{
    const float l = static_cast<float>(holderLevel);
    // Above the holder's level the factor grows in a straight line: strength 12 against level 10
    // with strengthEffectEasy 1.1 gives 1 + 2 x 0.1 = 1.2. At equal strength and level the
    // duration is unchanged.
    if (s > l)
        return 1.0f + (s - l) * (strengthEffectEasy - 1.0f);
    if (s == l)
        return 1.0f;
    const float fraction = s - std::trunc(s);
    return (1.0f - (1.0f - strengthEffectEasy) * (1.0f - fraction)) * std::pow(strengthEffectHard, l - std::ceil(s));
}

float StatusEffectBase::scaleByStrength(float x) const
{
    // Comes first so that an effect without strength, where both numbers are 0, returns x whole.
    // The test after it keeps the division away from zero. With 5 of 20 strength left, 8 becomes
    // 2.
    if (remainingStrength == strength)
        return x;
    if (strength < 1)
        return 0.0f;
    return static_cast<float>(remainingStrength) / static_cast<float>(strength) * x;
}

// The target is measured from the full strength, not from what is left, so equal calls do not add
// up. From strength 20, an amount of 5 leaves 15 and returns 5; a second 5 returns 0; then 8
// leaves 12 and returns 3. Reaching 0 ends the effect, and one whose strength is 0 ends at any
// amount that is not negative.
int StatusEffectBase::weaken(int amount)
{
    const int32_t target = saturatingInt(static_cast<double>(std::max<int64_t>(int64_t{strength} - amount, 0)));
    if (target == 0)
        ended = true;
    if (remainingStrength > target) {
        const int difference = saturatingInt(static_cast<double>(int64_t{remainingStrength} - target));
        remainingStrength = target;
        return difference;
    }
    return 0;
}

void StatusEffectBase::reduceHealthChange(float amount)
{
    // Healing and zero are left alone; only a negative healthChange is damage.
    if (!(healthChange < 0.0f))
        return;
    // The damage per level has to be taken before healthChange is altered. With -30 at level 3 the
    // unit is -10; taking off 15 leaves -15, and 1.5 rounds up to level 2. Level 0 gives no unit,
    // so the level then stays as it is.
    const float unit = level != 0 ? healthChange / static_cast<float>(level) : 0.0f;
    healthChange += amount;
    if (unit != 0.0f)
        level = saturatingInt(std::ceil(healthChange / unit));
    // Nothing is left to deal, so the effect ends instead of turning into healing.
    if (healthChange >= 0.0f)
        ended = true;
}

bool StatusEffectBase::isDistraction() const
{
    // One mask for the three grades, so a single matching bit is enough.
    const uint32_t distractions =
        1u << kEntityStateMinorDistraction | 1u << kEntityStateDecentDistraction | 1u << kEntityStateMajorDistraction;
    return (entityStates & distractions) != 0;
}

// Like the other two boost queries, this looks only at the multiplier and does not consult ended,
// unlike getDynamicStatMult.
bool StatusEffectBase::boostsDeepWounds() const { return valueAt(dynamicStatMult, kDynamicStatDeepWounds) > 0.0f; }

bool StatusEffectBase::boostsCrushingBlow() const
{
    return valueAt(dynamicStatMult, kDynamicStatCrushingBlow) > 0.0f ||
           valueAt(dynamicStatMult, kDynamicStatMagicCrushingBlow) > 0.0f;
}

bool StatusEffectBase::boostsCritical() const
{
    return valueAt(dynamicStatMult, kDynamicStatCriticalHit) > 0.0f ||
           valueAt(dynamicStatMult, kDynamicStatCriticalHeal) > 0.0f ||
           valueAt(dynamicStatMult, kDynamicStatMagicCriticalHit) > 0.0f;
}

float StatusEffectBase::getDamageMult(int type) const
{
    if (ended || type < 0 || type >= kDamageTypeCount)
        return 0.0f;
    const float mult = damageMult[static_cast<size_t>(type)];
    // Physical damage has two sources: the multiplier of the maximum damage stat, kept in
    // thousandths, and the type's own fraction. A stored 250 and a fraction of 0.1 give 0.35.
    if (type == kDamageTypePhysical)
        return static_cast<float>(statMult.get(kCharacterStatMaxDamage)) / 1000.0f + mult;
    return mult;
}

void StatusEffectBase::addDynamicStatChange(bool skip, int dynamicStat, float& sum) const
{
    if (!skip && !ended)
        sum += valueAt(dynamicStatChange, dynamicStat);
}

void StatusEffectBase::addDefendingDynamicStatChange(bool skip, int dynamicStat, float& sum) const
{
    if (!skip && !ended)
        sum += valueAt(defendingDynamicStatChange, dynamicStat);
}

float StatusEffectBase::getDynamicStatMult(int dynamicStat) const
{
    return ended ? 0.0f : valueAt(dynamicStatMult, dynamicStat);
}

float StatusEffectBase::getDefendingDynamicStatMult(int dynamicStat) const
{
    return ended ? 0.0f : valueAt(defendingDynamicStatMult, dynamicStat);
}

float StatusEffectBase::getPointsValue() const
{
    const GameDefinitions* d = gGameDefinitions;
    if (!d)
        return 0.0f;
    // Only whole ticks count: 10 seconds at 3 seconds a tick is 3. A tick time of 0 means no ticks
    // and avoids the division. The random part of the tick time and the strength factor play no
    // part.
    const float ticks = tickTime > 0.0f ? std::floor(totalTime / tickTime) : 0.0f;
    float value = d->getPointsValue(kItemValueKindHealthChangeOverTime, healthChange) * ticks +
                  d->getPointsValue(kItemValueKindPowerChangeOverTime, powerChange) * ticks;
    // Temporary bonuses are worth their points per minute, so 30 seconds counts half. Both loops
    // include their last stat and depend on the stats between the two names being consecutive in
    // the enum.
    const float minutes = totalTime / 60.0f;
    for (int s = kCharacterStatStrength; s <= kCharacterStatSpirit; ++s)
        value += minutes * d->getPointsValue(kItemValueKindTemporaryAttribute, statChange.get(s));
    for (int s = kCharacterStatResistancePhysical; s <= kCharacterStatResistanceMagic; ++s)
        value += minutes * d->getPointsValue(kItemValueKindTemporaryResistance, statChange.get(s));
    value += minutes * d->getPointsValue(kItemValueKindTemporaryMagicChance, statChange.get(kCharacterStatMagicChance));
    return value;
}

bool StatusEffectBase::matchesGroup(const StatusEffectBase* other) const
{
    if (!other || ended || other->ended)
        return false;
    // Only this effect's type picks the rule, so asking the other way round can give a different
    // answer. An exact type compares entries by pointer, whatever the level; other types compare
    // group names.
    if (effectType == kStatusEffectTypeOnlyOneExact)
        return getDefinition() == other->getDefinition();
    return groupName == other->groupName;
}
