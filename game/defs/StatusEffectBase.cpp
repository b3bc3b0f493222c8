#include "game/defs/StatusEffectBase.h"

#include <cmath>

#include "engine/core/Saturate.h"
#include "engine/database/Database.h"
#include "game/defs/EntryRead.h"
#include "game/defs/GameDefinitions.h"
#include "game/defs/ItemValueKind.h"
#include "game/defs/ModifierKeys.h"

using namespace entry_read;

namespace {

// Composite keys, spelled and hashed once for every effect.
struct StatusEffectKeys : ModifierKeys {
    KeyFamily extraMinDamagePercent{"ExtraMinDamagePercent", gDamageTypeNames, kDamageTypeCount};
    KeyFamily extraMaxDamagePercent{"ExtraMaxDamagePercent", gDamageTypeNames, kDamageTypeCount};
};

const StatusEffectKeys& keys()
{
    static const StatusEffectKeys k;
    return k;
}

float valueAt(const Array<float>& values, int i)
{
    return values.validIndex(i) ? values[static_cast<size_t>(i)] : 0.0f;
}

} // namespace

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
    level = effectLevel;
    if (entry && entry == getDefinition())
        readDefinition(entry);
    else
        setDefinition(entry);
}

void StatusEffectBase::readDefinition(DatabaseEntry* entry)
{
    if (!entry)
        return;
    const DatabaseEntry& e = *entry;
    const StatusEffectKeys& k = keys();
#define GV_KEY(name) static const DatabaseKey name(#name)
    GV_KEY(PerLevel);
    GV_KEY(Name);
    GV_KEY(Desc);
    GV_KEY(HealthChange);
    GV_KEY(HealthChangePercent);
    GV_KEY(DamageType);
    GV_KEY(PowerChange);
    GV_KEY(PowerChangePercent);
    GV_KEY(TickTime);
    GV_KEY(RandomizeTickTime);
    GV_KEY(TotalTime);
    GV_KEY(BasicRegen);
    GV_KEY(Public);
    GV_KEY(Forever);
    GV_KEY(MustFocus);
    GV_KEY(MustPartiallyFocus);
    GV_KEY(MustRemainUnknown);
    GV_KEY(MustHaveNoEnemy);
    GV_KEY(PrintFailure);
    GV_KEY(EffectType);
    GV_KEY(CombinedStatusEffect);
    GV_KEY(GroupName);
    GV_KEY(StatusType);
    GV_KEY(RemoveOnEvent);
    GV_KEY(DamageOnHit);
    GV_KEY(DamageOnHitPercent);
    GV_KEY(RemoveOnDeath);
    GV_KEY(EffectModelName);
    GV_KEY(OnHitEffectModelName);
    GV_KEY(WhenHitEffectModelName);
    GV_KEY(EffectTime);
    GV_KEY(EffectTagName);
    GV_KEY(ItemSetEffect);
    GV_KEY(CantAttack);
    GV_KEY(CantUseSkills);
    GV_KEY(CantUseSpells);
    GV_KEY(CantMove);
    GV_KEY(EntityState);
    GV_KEY(DamageBreaks);
    GV_KEY(SkillUseBreaks);
    GV_KEY(AttackedBreaks);
    GV_KEY(PowerLeechPerHit);
    GV_KEY(PowerBurnPerHitPercent);
    GV_KEY(Strength);
    GV_KEY(AbsorbDamage);
    GV_KEY(AbsorbAllDamage);
    GV_KEY(AbsorbDamageAwayFromPlayer);
    GV_KEY(AbsorbDamagePercent);
    GV_KEY(AbsorbTrapDamageOnly);
    GV_KEY(ExtraMinDamagePercentElemental);
    GV_KEY(ExtraMaxDamagePercentElemental);
    GV_KEY(LifeSteal);
    GV_KEY(Alpha);
    GV_KEY(Aura);
    GV_KEY(AuraOffensive);
    GV_KEY(AuraDistance);
    GV_KEY(AuraStatusEffect);
    GV_KEY(OnlyWhenRaiding);
    GV_KEY(OnlyWhenBeingRaided);
    static const DatabaseKey kIsPowerRegen("isPowerRegen");
    GV_KEY(InformOthers);
    GV_KEY(OnHitSkill);
    GV_KEY(WhenHitSkill);
    GV_KEY(WhenMissedSkill);
    GV_KEY(WhenKilledSkill);
    GV_KEY(SkillChance);
    GV_KEY(StrengthTime);
    GV_KEY(StrengthEffectEasy);
    GV_KEY(StrengthEffectHard);
    GV_KEY(CheckSuccess);
    GV_KEY(SuccessEndEffect);
#undef GV_KEY
    auto pli = [this, &e](const DatabaseKey& key) { return levelledInt(e, key); };
    auto plf = [this, &e](const DatabaseKey& key) { return levelledFloat(e, key); };

    // Stored even when it names nothing.
    perLevelEntry = gDatabase ? gDatabase->findEntry(e.getString(PerLevel)) : nullptr;
    name = e.getString(Name);
    desc = e.getString(Desc);
    healthChange = plf(HealthChange);
    healthChangePercent = plf(HealthChangePercent) / 100.0f;
    damageType = damageTypeFromName(e.getString(DamageType));
    powerChange = plf(PowerChange);
    powerChangePercent = plf(PowerChangePercent) / 100.0f;
    tickTime = plf(TickTime);
    randomizeTickTime = plf(RandomizeTickTime);
    totalTime = plf(TotalTime);
    basicRegen = e.getBool(BasicRegen);
    isPublicEffect = e.getBool(Public);
    forever = e.getBool(Forever);
    mustFocus = e.getBool(MustFocus);
    mustPartiallyFocus = e.getBool(MustPartiallyFocus);
    mustRemainUnknown = e.getBool(MustRemainUnknown);
    mustHaveNoEnemy = e.getBool(MustHaveNoEnemy);
    printFailure = e.getBool(PrintFailure);
    effectType = statusEffectTypeFromName(e.getString(EffectType));
    combinedStatusEffect = e.getString(CombinedStatusEffect);
    groupName = e.getString(GroupName);
    statusType = statusTypeFromName(e.getString(StatusType));
    removeOnEvent = simpleEventFromName(e.getString(RemoveOnEvent));
    damageOnHit = pli(DamageOnHit);
    damageOnHitPercent = plf(DamageOnHitPercent);
    removeOnDeath = e.getBool(RemoveOnDeath);
    effectModelName = e.getString(EffectModelName);
    onHitEffectModelName = e.getString(OnHitEffectModelName);
    whenHitEffectModelName = e.getString(WhenHitEffectModelName);
    effectTime = e.getFloat(EffectTime, 0.0f);
    effectTagName = e.getString(EffectTagName);
    itemSetEffect = e.getBool(ItemSetEffect);

    for (int s = 0; s < kStatCount; ++s) {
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

    cantAttack = e.getBool(CantAttack);
    cantUseSkills = e.getBool(CantUseSkills);
    cantUseSpells = e.getBool(CantUseSpells);
    cantMove = e.getBool(CantMove);
    entityStates = 0;
    for (const String& state : readTexts(e, EntityState))
        entityStates |= 1u << entityStateFromName(state);
    damageBreaks = e.getBool(DamageBreaks);
    skillUseBreaks = e.getBool(SkillUseBreaks);
    attackedBreaks = e.getBool(AttackedBreaks);
    powerLeechPerHit = pli(PowerLeechPerHit);
    powerBurnPerHitPercent = plf(PowerBurnPerHitPercent);
    strength = pli(Strength);
    remainingStrength = strength;
    absorbDamage = pli(AbsorbDamage);
    absorbAllDamage = e.getBool(AbsorbAllDamage);
    absorbDamageAwayFromPlayer = plf(AbsorbDamageAwayFromPlayer);
    absorbDamagePercent = plf(AbsorbDamagePercent);
    absorbTrapDamageOnly = e.getBool(AbsorbTrapDamageOnly);
    for (int t = 0; t < kDamageTypeCount; ++t) {
        extraMinDamagePercent[static_cast<size_t>(t)] = pli(k.extraMinDamagePercent[t]);
        extraMaxDamagePercent[static_cast<size_t>(t)] = pli(k.extraMaxDamagePercent[t]);
    }
    extraMinDamagePercentElemental = pli(ExtraMinDamagePercentElemental);
    extraMaxDamagePercentElemental = pli(ExtraMaxDamagePercentElemental);
    lifeSteal = plf(LifeSteal) / 100.0f;
    alpha = e.getFloat(Alpha, 0.0f);
    aura = e.getBool(Aura);
    auraOffensive = e.getBool(AuraOffensive);
    // An effect read again from another entry keeps nothing of an earlier aura.
    auraDistance = aura ? plf(AuraDistance) : 0.0f;
    auraStatusEffect = aura ? readEntry(e, AuraStatusEffect) : nullptr;
    for (int t = 0; t < kDamageTypeCount; ++t)
        damageMult[static_cast<size_t>(t)] = plf(k.damageMult[t]);
    onlyWhenRaiding = e.getBool(OnlyWhenRaiding);
    onlyWhenBeingRaided = e.getBool(OnlyWhenBeingRaided);
    isPowerRegen = e.getBool(kIsPowerRegen);
    informOthers = e.getBool(InformOthers);
    onHitSkill = e.getString(OnHitSkill);
    whenHitSkill = e.getString(WhenHitSkill);
    whenMissedSkill = e.getString(WhenMissedSkill);
    whenKilledSkill = e.getString(WhenKilledSkill);
    skillChance = plf(SkillChance);
    strengthTime = plf(StrengthTime);
    strengthEffectEasy = e.getFloat(StrengthEffectEasy, 0.0f);
    strengthEffectHard = e.getFloat(StrengthEffectHard, 0.0f);
    checkSuccess = e.getBool(CheckSuccess);
    successEndEffect = checkSuccess ? readEntry(e, SuccessEndEffect) : nullptr;
}

// ---------------------------------------------------------------------------
// Queries

float StatusEffectBase::getTotalTime(const StatusEffectBase* perLevel, int atLevel) const
{
    if (perLevel && atLevel > 1)
        return totalTime + static_cast<float>(atLevel - 1) * perLevel->totalTime;
    return totalTime;
}

float StatusEffectBase::getStrengthEffect(float s, int holderLevel) const
{
    const float l = static_cast<float>(holderLevel);
    if (s > l)
        return 1.0f + (s - l) * (strengthEffectEasy - 1.0f);
    if (s == l)
        return 1.0f;
    const float fraction = s - std::trunc(s);
    return (1.0f - (1.0f - strengthEffectEasy) * (1.0f - fraction)) * std::pow(strengthEffectHard, l - std::ceil(s));
}

float StatusEffectBase::scaleByStrength(float x) const
{
    if (remainingStrength == strength)
        return x;
    if (strength < 1)
        return 0.0f;
    return static_cast<float>(remainingStrength) / static_cast<float>(strength) * x;
}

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
    if (!(healthChange < 0.0f))
        return;
    const float unit = level != 0 ? healthChange / static_cast<float>(level) : 0.0f;
    healthChange += amount;
    if (unit != 0.0f)
        level = saturatingInt(std::ceil(healthChange / unit));
    if (healthChange >= 0.0f)
        ended = true;
}

bool StatusEffectBase::isDistraction() const
{
    const uint32_t distractions =
        1u << kEntityStateMinorDistraction | 1u << kEntityStateDecentDistraction | 1u << kEntityStateMajorDistraction;
    return (entityStates & distractions) != 0;
}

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
    const float ticks = tickTime > 0.0f ? std::floor(totalTime / tickTime) : 0.0f;
    float value = d->getPointsValue(kItemValueKindHealthChangeOverTime, healthChange) * ticks +
                  d->getPointsValue(kItemValueKindPowerChangeOverTime, powerChange) * ticks;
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
    if (effectType == kStatusEffectTypeOnlyOneExact)
        return getDefinition() == other->getDefinition();
    return groupName == other->groupName;
}
