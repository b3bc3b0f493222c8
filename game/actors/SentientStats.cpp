// A creature's numbers: the four phases of its stats, the damage of its
// attacks, the combat modifiers, regeneration, power, experience and levels.
//
// A recomputation asks every source for every stat in four phases. What the
// items and status effects give does not change while it runs, so it is summed
// once for all stats; what the skills give depends on their levels, so it is
// summed again whenever a stat that drives a skill's level changes.
#include <cmath>

#include "engine/core/RandomSystem.h"
#include "engine/core/Saturate.h"
#include "game/actors/Covenant.h"
#include "game/actors/Inventory.h"
#include "game/actors/Item.h"
#include "game/actors/Sentient.h"
#include "game/actors/Skill.h"
#include "game/actors/StatusEffect.h"
#include "game/defs/CharacterClass.h"
#include "game/defs/DamageList.h"
#include "game/defs/GameDefinitions.h"
#include "game/defs/StatusEffectBase.h"
#include "game/server/Game.h"

namespace {

// Stats numbered below Strength keep their values through a recomputation: isStatRecomputed turns
// them down, so the base attributes that levelUp raises stay free of bonuses.
constexpr int kFirstRecomputed = kCharacterStatStrength;
constexpr int kLastStat = kCharacterStatNum - 1;
// On the same scale as a weapon's speed times 1000, so bare hands act like a weapon of speed 1.5.
constexpr int kAttackSpeedUnarmed = 1500;

int32_t clampToInt(int64_t v) { return saturatingInt(v); }

// The rules multiply in single precision, as their data is written: 20 x 0.05
// is 1, not a hair above it.
int32_t floorOf(float v) { return saturatingInt(double(std::floor(v))); }
// The three roundings differ below zero: -2.5 gives -3 by floorOf, -2 by ceilOf and -2 by truncOf.
// Swapping one for another shifts results by a point.
int32_t ceilOf(float v) { return saturatingInt(double(std::ceil(v))); }
int32_t truncOf(float v) { return saturatingInt(double(v)); }
float asFloat(int v) { return static_cast<float>(v); }

// Relies on the attributes being numbered without a gap from Strength to Spirit, as does the copy
// loop in computeStatPhase.
bool isAttribute(int stat) { return stat >= kCharacterStatStrength && stat <= kCharacterStatSpirit; }

// Turns a summed bonus into one factor. Without definitions 0.5 gives 1.5 and -0.5 gives 1 / 1.5,
// about 0.67, so even a large negative sum shrinks a value without making it zero or negative.
float factor(float s)
{
    return gGameDefinitions ? gGameDefinitions->getBonusMult(s, false) : (s >= 0.0f ? 1.0f + s : 1.0f / (1.0f - s));
}

} // namespace

// What the sources give, summed over every stat for one recomputation.
struct Sentient::StatSources {
    // By item mode: 0 the raw values (phase 0), 1 the effective values (phase 1).
    int64_t items[2][kCharacterStatNum] = {};
    // Status effects: phase 0 (the attributes) and phase 1 changes, and multipliers.
    int64_t effects[2][kCharacterStatNum] = {};
    // Held as fractions: an effect's multiplier of 250 is added here as 0.25.
    float effectMult[kCharacterStatNum] = {};
    bool cantMove = false;
    // The relics' covenant, the same for every stat.
    Covenant* covenant = nullptr;
    // Skills: phase 0 and 1 changes and the multipliers, summed at the levels
    // the stats gave then; summed again once a stat that a skill's level
    // follows has changed.
    SkillList::StatSums skills;
    bool skillsSummed = false;
    // The stats that skill levels follow, and in the same order the values they had at the last
    // sum.
    Array<int> drivers;
    Array<int> driverValues;

    bool skillsCurrent(const Stats& stats) const
    {
        // Before the first sum driverValues is still empty, so the comparison below must not run.
        // With no drivers at all this flag alone causes the one sum that is needed.
        if (!skillsSummed)
            return false;
        for (int i = 0; i < drivers.count(); ++i)
            if (stats.get(drivers[static_cast<size_t>(i)]) != driverValues[static_cast<size_t>(i)])
                return false;
        return true;
    }
};

// ---------------------------------------------------------------- the phases

bool Sentient::isStatRecomputed(CharacterStat stat, StatCalcPhase phase) const
{
    // Decides whether updateStat may add contributions to a stat in a phase. A stat turned down
    // here can still be written by computeStatPhase, as XpNeeded is; it then keeps that plain
    // value.
    if (stat < kFirstRecomputed || stat > kLastStat)
        return false;
    if (stat >= kCharacterStatSkill1 && stat <= kCharacterStatSkill60)
        return false;
    switch (stat) {
    case kCharacterStatPower:
    case kCharacterStatLevel:
    case kCharacterStatXp:
    case kCharacterStatXpNeeded:
    case kCharacterStatClass:
    case kCharacterStatAttributePointsLeft:
    case kCharacterStatSkillPointsLeft: return false;
    case kCharacterStatMaxPower:
        // A class maximum of 1 or more is final, so items and effects can't move it. At 0 the stat
        // starts from 0 and takes bonuses; a negative maximum means it is derived from
        // Intelligence and Spirit, and bonuses apply too.
        if (characterClass_ && characterClass_->maxPower >= 1)
            return false;
        break;
    default: break;
    }
    // Attributes take flat bonuses in their own phase and the other stats in the derived one, so
    // nothing is added twice. Both groups go through the multiplier and final phases.
    if (phase == kStatCalcPhaseAttributes)
        return isAttribute(stat);
    if (phase == kStatCalcPhaseDerived)
        return !isAttribute(stat);
    return phase == kStatCalcPhaseMultipliers || phase == kStatCalcPhaseFinal;
}

// Rebuilds the stats from their base values, then brings health, power, light and scale into line
// with them. It must be called after a change of level or base attributes, as levelUp does. With
// fullHeal, health ends at the new maximum.
void Sentient::updateStats(bool fullHeal)
{
    StatSources sources;
    collectStatSources(sources);
    sources.covenant = getCovenant();
    // The pointer refers to a local object, so it is set only around the phases and must be
    // cleared before this method returns. While it is null, updateStat asks each source directly.
    statSources_ = &sources;
    // The phases must run in this order: the derived stats are computed from attributes that
    // already hold their flat bonuses, and the multipliers need the complete flat sums.
    for (int phase = 0; phase < kStatCalcPhaseCount; ++phase)
        computeStatPhase(static_cast<StatCalcPhase>(phase), fullHeal);
    statSources_ = nullptr;

    // The new maximum has to be in place before health is cut to it or filled from it.
    setMaxHealth(stats_.get(kCharacterStatMaxHealth));
    if (getHealth() > getMaxHealth())
        setHealth(getMaxHealth());
    if (stats_.get(kCharacterStatPower) > stats_.get(kCharacterStatMaxPower))
        stats_.set(kCharacterStatPower, stats_.get(kCharacterStatMaxPower));
    if (fullHeal)
        setHealth(getMaxHealth());
    // The damage the phases left in these two stats is replaced by the totals of a full damage
    // list without a skill. That list reads Strength as it stands after all phases, multiplier
    // included.
    DamageList damage;
    computeDamage(nullptr, damage);
    int minimum = 0;
    int maximum = 0;
    damage.getTotals(minimum, maximum);
    stats_.set(kCharacterStatMinDamage, minimum);
    stats_.set(kCharacterStatMaxDamage, maximum);
    if (stats_.get(kCharacterStatLightIntensity) > 100)
        stats_.set(kCharacterStatLightIntensity, 100);
    setLight(lightColor_, static_cast<float>(stats_.get(kCharacterStatLightIntensity)));
    // Size is a percentage: 125 becomes a scale of 1.25.
    const int size = stats_.get(kCharacterStatSize);
    setScale(size == 100 ? 1.0f : static_cast<float>(size) / 100.0f);
    // Comes last, when this member's stats are final, because the covenant recalculates from its
    // members.
    if (Covenant* covenant = getCovenant())
        covenant->recalculateFromMembers();
}

void Sentient::collectStatSources(StatSources& sources)
{
    if (inventory_)
        inventory_->sumAllStats(sources.items[0], sources.items[1]);
    for (const StatusEffect* effect : statusEffects_) {
        // An effect that gives no stats is skipped whole, so its cantMove doesn't count either.
        if (!effect->givesStats())
            continue;
        for (int s = 0; s < kCharacterStatNum; ++s) {
            const int change = effect->statChange.get(s);
            // The attributes' share also goes into the phase 1 row below, but it isn't read there,
            // since updateStat passes over attributes in that phase.
            if (isAttribute(s))
                sources.effects[0][s] += change;
            sources.effects[1][s] += change;
            sources.effectMult[s] += static_cast<float>(effect->statMult.get(s)) / 1000.0f;
        }
        sources.cantMove = sources.cantMove || effect->cantMove;
    }
    if (skills_)
        skills_->collectStatDrivers(sources.drivers);
}

// The two conditions are independent: an effect with neither is always active, and one with both
// needs the creature to be raiding and being raided at once.
bool Sentient::isEffectActive(const StatusEffectBase& effect) const
{
    if (effect.onlyWhenRaiding && !isRaiding())
        return false;
    return !(effect.onlyWhenBeingRaided && !isBeingRaided());
}

// Writes the phase's starting values first, then lets updateStat add the contributions in the loop
// at the end. Writing the start afresh is what keeps bonuses from piling up over repeated
// recomputations. The final phase has no starting values and only takes contributions.
void Sentient::computeStatPhase(StatCalcPhase phase, bool fullHeal)
{
    Stats& s = stats_;
    const CharacterClass* c = characterClass_;
    switch (phase) {
    case kStatCalcPhaseAttributes:
        for (int i = 0; i < kBaseAttributeCount; ++i)
            s.set(kCharacterStatStrength + i, s.get(kCharacterStatBaseStrength + i));
        break;
    case kStatCalcPhaseDerived: {
        s.set(kCharacterStatMaxHealth, getBaseMaxHealth());
        // Zero is a valid fixed maximum here; only a negative one selects the attribute formula.
        // The products are summed in 64 bits so that large values are clamped instead of
        // overflowing.
        if (c && c->maxPower >= 0)
            s.set(kCharacterStatMaxPower, c->maxPower);
        else if (c)
            s.set(kCharacterStatMaxPower, clampToInt(int64_t{s.get(kCharacterStatIntelligence)} * c->powerPerInt +
                                                     int64_t{s.get(kCharacterStatSpirit)} * c->powerPerSpr));
        else
            s.set(kCharacterStatMaxPower, 0);
        // A powerStart of 0 is honoured and starts the creature empty; a negative one means to
        // start full.
        if (fullHeal)
            s.set(kCharacterStatPower, c && c->powerStart >= 0 ? c->powerStart : s.get(kCharacterStatMaxPower));
        // Adding 0.5 before the floor rounds to the nearest percent, so a base size of 1.25 gives
        // 125.
        s.set(kCharacterStatSize, floorOf(getBaseSize() * 100.0f + 0.5f));
        s.set(kCharacterStatDefense, getBaseDefense());
        // Uses the Defense set on the line before, without the bonuses that the closing loop adds,
        // so the order matters. Defense 50 at 0.05 gives 2.5, rounded up to 3 for each of the five
        // ways to avoid a blow.
        const int d = hasSimpleDefenseOnly() || !c
                          ? 0
                          : ceilOf(asFloat(s.get(kCharacterStatDefense)) * c->specificMissTypePercent);
        for (CharacterStat avoid : {kCharacterStatBlock, kCharacterStatParry, kCharacterStatDeflection,
                                    kCharacterStatEvade, kCharacterStatDodge})
            s.set(avoid, d);
        s.set(kCharacterStatAttack, getBaseAttack());
        s.set(kCharacterStatArmor, getBaseArmor());
        s.set(kCharacterStatXpNeeded, getXpNeededAt(s.get(kCharacterStatLevel)));
        s.set(kCharacterStatMinDamage, getBaseMinDamage());
        s.set(kCharacterStatMaxDamage, getBaseMaxDamage());
        // Counted in hundredths of a health point: regenerate divides it by 100, while it takes
        // PowerRegen as whole points.
        s.set(kCharacterStatHealthRegen, c ? truncOf(asFloat(s.get(kCharacterStatSpirit)) * c->healthRegenPerSpr) : 0);
        s.set(kCharacterStatPowerRegen, 0);
        s.set(kCharacterStatMovement, baseSpeed_);
        for (int r = kCharacterStatResistancePhysical; r <= kCharacterStatResistanceMagic; ++r)
            s.set(r, getBaseResistance(static_cast<CharacterStat>(r)));
        const Item* weapon = getEquippedItem(kEquipedLocationHandPrimary);
        s.set(kCharacterStatAttackSpeed, weapon ? floorOf(weapon->getSpeed() * 1000.0f) : kAttackSpeedUnarmed);
        s.set(kCharacterStatLightIntensity, truncOf(lightIntensity_));
        // These have no base value but do collect bonuses, so without the reset each recomputation
        // would add to the previous result.
        for (CharacterStat zero : {kCharacterStatArmorPiercing, kCharacterStatExtraMoney, kCharacterStatItemsChance,
                                   kCharacterStatMagicChance, kCharacterStatDisarmTrap})
            s.set(zero, 0);
        break;
    }
    case kStatCalcPhaseMultipliers: {
        // Strength is read before the loop below applies its own multiplier. Strength 50 at 0.01 a
        // point gives 0.5, so a damage of 11 gains 5, the fraction dropped, and becomes 16.
        const float m = static_cast<float>(s.get(kCharacterStatStrength)) * (c ? c->damageMultPerStr : 0.0f);
        for (CharacterStat damage : {kCharacterStatMinDamage, kCharacterStatMaxDamage})
            s.set(damage, clampToInt(int64_t{s.get(damage)} + truncOf(asFloat(s.get(damage)) * m)));
        break;
    }
    default: break;
    }
    // Goes up in the order of the stat numbers. When a stat that drives a skill's level changes on
    // the way, the stats after it get the skills' sums at the new level, while those before it
    // keep what they got.
    for (int stat = kFirstRecomputed; stat <= kLastStat; ++stat)
        updateStat(static_cast<CharacterStat>(stat), phase);
}

// Adds one phase's contributions to one stat, starting from the value it holds now. Calling it
// twice in the same phase would add them twice. It works from the prepared sums during updateStats
// and from the sources themselves otherwise, so a change to one path has to be matched in the
// other.
void Sentient::updateStat(CharacterStat stat, StatCalcPhase phase)
{
    if (!isStatRecomputed(stat, phase))
        return;
    StatSources* sources = statSources_;
    if (sources && skills_ && !sources->skillsCurrent(stats_)) {
        skills_->sumStats(this, sources->skills);
        // The recorded values must be those the sum was made with; otherwise skillsCurrent would
        // compare against the wrong levels and keep stale sums.
        sources->driverValues.clear();
        for (int stat : sources->drivers)
            sources->driverValues.push_back(stats_.get(stat));
        sources->skillsSummed = true;
    }
    const int old = stats_.get(stat);
    int result = old;
    if (phase == kStatCalcPhaseMultipliers) {
        float s = 0.0f;
        if (sources) {
            s = sources->effectMult[stat] + (skills_ ? sources->skills.mult[stat] : 0.0f);
        } else {
            for (const StatusEffect* effect : statusEffects_)
                s += effect->getStatMult(stat);
            if (skills_)
                s += skills_->getStatMult(this, stat);
        }
        // No multiplier leaves a value that a float holds exactly as it is.
        constexpr int kExactInFloat = 1 << 24;
        // Above 2 to the power of 24 a float can't hold every integer: 16777217 turns into
        // 16777216 even with a factor of 1. Such values therefore still take the calculation
        // below, while smaller ones leave early unchanged.
        if (s == 0.0f && old >= -kExactInFloat && old <= kExactInFloat)
            return;
        // Rounding up keeps a small positive value from dropping to 0: 10 with a factor of 1.25 is
        // 12.5 and becomes 13.
        result = ceilOf(asFloat(old) * factor(s));
    } else {
        int value = old;
        updateStatSpecific(stat, value, phase);
        int64_t total = value;
        const int mode = phase;
        if (sources) {
            // The prepared item sums have only two rows, for phases 0 and 1; the final phase must
            // not index them.
            if (mode <= 1)
                total += sources->items[mode][stat];
        } else if (inventory_) {
            total = inventory_->sumStat(stat, clampToInt(total), mode);
        }
        // Status effects add in phase 1, and in phase 0 to the attributes.
        if (phase != kStatCalcPhaseFinal) {
            if (sources) {
                total += sources->effects[phase][stat];
                // Has to follow the addition of the effects' changes, or a speed bonus from
                // another effect would set the creature moving again.
                if (stat == kCharacterStatMovement && sources->cantMove)
                    total = 0;
            } else {
                int value = clampToInt(total);
                for (const StatusEffect* effect : statusEffects_)
                    effect->getStatChange(stat, value, phase);
                total = value;
            }
        }
        if (skills_ && phase != kStatCalcPhaseFinal) {
            if (sources) {
                total += sources->skills.change[phase][stat];
            } else {
                int fromSkills = 0;
                skills_->getStatChange(this, stat, phase, fromSkills);
                total += fromSkills;
            }
        }
        // Unlike status effects and skills, relics are also asked in the final phase, after the
        // multipliers, so what they add there isn't multiplied.
        if (Covenant* covenant = sources ? sources->covenant : getCovenant()) {
            int withRelics = clampToInt(total);
            covenant->addRelicBonuses(stat, withRelics, phase);
            total = withRelics;
        }
        result = clampToInt(total);
    }
    stats_.set(stat, result);
}

// ---------------------------------------------------------------- base values

int Sentient::getBaseDefense() const
{
    return characterClass_ ? characterClass_->getDefenseFromDexterity(stats_.get(kCharacterStatDexterity)) : 0;
}

int Sentient::getBaseAttack() const
{
    return characterClass_ ? characterClass_->getAttackFromDexterity(stats_.get(kCharacterStatDexterity)) : 0;
}

int Sentient::getBaseMaxHealth() const
{
    const CharacterClass* c = characterClass_;
    if (!c)
        return 0;
    // The Vitality part is floored on its own before the level part is added: Vitality 25 at 10.5
    // gives 262, and level 3 at 5 brings it to 277.
    return clampToInt(int64_t{floorOf(asFloat(stats_.get(kCharacterStatVitality)) * c->healthPerVit)} +
                      int64_t{stats_.get(kCharacterStatLevel)} * c->healthPerLevel);
}

int Sentient::getBaseResistance(CharacterStat resistance) const
{
    // Spirit gives nothing against physical damage, so that resistance starts at 0 and rests on
    // bonuses alone.
    if (resistance == kCharacterStatResistancePhysical || !characterClass_)
        return 0;
    return floorOf(asFloat(stats_.get(kCharacterStatSpirit)) * characterClass_->resistancePerSpr);
}

float Sentient::getStrengthDamageMultiplier() const
{
    return characterClass_ ? static_cast<float>(stats_.get(kCharacterStatStrength)) * characterClass_->damageMultPerStr
                           : 0.0f;
}

int Sentient::getXpNeededAt(int level)
{
    // A damaged table must not make a level cost nothing: the level loop of
    // addXp would never end.
    const int needed = gGameDefinitions ? gGameDefinitions->getXpNeeded(level) : 1;
    return needed < 1 ? 1 : needed;
}

// ---------------------------------------------------------------- damage

void Sentient::computeDamage(Skill* skill, DamageList& list)
{
    // The order decides what gets multiplied. Base and kind 1 damage are scaled by kind 2; kind 3,
    // the skill's extra damage and the flag's blow come afterwards and count at face value.
    getBaseDamage(list);
    adjustDamage(list);
    addDamage(2, skill, list);
    addDamage(3, skill, list);
    if (skill) {
        // The same amount goes to both ends, which moves the range up without widening it.
        const int extra = truncOf(getModifier(kDynamicStatExtraDamage, skill, nullptr));
        list.add(extra, extra, kDamageTypePhysical);
    }
    // The debug flag of a blow that kills whatever it hits.
    constexpr uint32_t kFlagDeadlyBlows = 0x8;
    if (hasEntityFlag(kFlagDeadlyBlows))
        list.add(100000, 100000, kDamageTypePhysical);
}

void Sentient::getBaseDamage(DamageList& list)
{
    // Starts from the base methods and not from the MinDamage and MaxDamage stats, which
    // updateStats fills from this very list; reading them would feed the result back into itself.
    list.add(getBaseMinDamage(), getBaseMaxDamage(), kDamageTypePhysical);
    addDamage(1, nullptr, list);
}

void Sentient::addDamage(int kind, const Skill* skill, DamageList& list)
{
    switch (kind) {
    case 1:
        if (inventory_)
            inventory_->addEquipmentDamage(1, list);
        for (StatusEffect* effect : statusEffects_)
            effect->addDamage(1, list);
        if (skills_)
            skills_->addPassiveDamage(this, 1, list);
        break;
    case 2:
        for (int t = 0; t < kDamageTypeCount; ++t) {
            // All bonuses for a damage type are summed and turned into one factor, so they don't
            // compound. Strength counts for physical damage only.
            float s = t == kDamageTypePhysical ? getStrengthDamageMultiplier() : 0.0f;
            for (const StatusEffectBase* effect : statusEffects_)
                s += effect->getDamageMult(t);
            if (skills_)
                s += skills_->getDamageMult(this, t);
            if (skill)
                s += skill->getDamageMult(t);
            list.scaleType(factor(s), static_cast<DamageType>(t));
        }
        break;
    case 3:
        for (StatusEffect* effect : statusEffects_)
            effect->addDamage(3, list);
        break;
    default: break;
    }
}

// ---------------------------------------------------------------- combat modifiers

float Sentient::getModifierBase(DynamicStat modifier) const
{
    const CharacterClass* c = characterClass_;
    const float intelligence = static_cast<float>(stats_.get(kCharacterStatIntelligence));
    switch (modifier) {
    case kDynamicStatCriticalHit:
    case kDynamicStatCriticalHeal:
    case kDynamicStatMagicCriticalHit: return intelligence * (c ? c->criticalPerInt : 0.0f) + 5.0f;
    case kDynamicStatCrushingBlow:
    case kDynamicStatStunningBlow:
    case kDynamicStatDeepWounds:
    case kDynamicStatMagicCrushingBlow: return 2.0f;
    // These act as multipliers and so start at 1: gainPower multiplies by the first of them, and a
    // start of 0 would wipe out the gain.
    case kDynamicStatPowerGainMult:
    case kDynamicStatGeneralPower:
    case kDynamicStatScoreKillMult:
    case kDynamicStatScoreItemMult:
    case kDynamicStatEscapeNotice:
    case kDynamicStatItemHealMult:
    case kDynamicStatItemPowerGainMult: return 1.0f;
    case kDynamicStatPowerRegen:
        return c ? c->basePowerRegen + static_cast<float>(stats_.get(kCharacterStatSpirit)) * c->powerRegenPerSpr +
                       intelligence * c->powerRegenPerInt
                 : 0.0f;
    // Starting from 0, such a modifier stays 0 under a multiplier until a flat change has been
    // added.
    default: return 0.0f;
    }
}

void Sentient::addModifierPhase(int phase, DynamicStat modifier, const Skill* skill, const DatabaseEntry* effect,
                                bool defending, float& value) const
{
    // Skills add in the first phase only; the last phase has no contributions.
    if (phase != 0)
        return;
    if (defending) {
        if (skills_)
            skills_->addDefendingDynamicStatChange(this, modifier, value);
        for (const StatusEffectBase* e : statusEffects_)
            e->addDefendingDynamicStatChange(false, modifier, value);
        return;
    }
    if (skill)
        skill->addOwnDynamicStatChange(modifier, value);
    if (skills_)
        skills_->addDynamicStatChange(this, modifier, skill, effect, value);
    for (const StatusEffectBase* e : statusEffects_)
        e->addDynamicStatChange(false, modifier, value);
}

// Returns a sum of fractions, not a factor: 0 means no change, and the callers pass it through
// factor.
float Sentient::getModifierMult(DynamicStat modifier, const Skill* skill, const DatabaseEntry* effect,
                                bool defending) const
{
    float s = 0.0f;
    if (defending) {
        if (skills_)
            s += skills_->getDefendingDynamicStatMult(this, modifier);
        for (const StatusEffectBase* e : statusEffects_)
            s += e->getDefendingDynamicStatMult(modifier);
        return s;
    }
    if (skill)
        s += skill->getOwnDynamicStatMult(modifier);
    if (skills_)
        s += skills_->getDynamicStatMult(this, modifier, skill, effect);
    for (const StatusEffectBase* e : statusEffects_)
        s += e->getDynamicStatMult(modifier);
    return s;
}

void Sentient::applyModifierToValue(DynamicStat modifier, const Skill* skill, const DatabaseEntry* effect,
                                    float& value) const
{
    // Flat changes come before the multiplier and are scaled with the base: 5 plus 3 at a factor
    // of 1.5 gives 12, not 10.5.
    addModifierPhase(0, modifier, skill, effect, false, value);
    value *= factor(getModifierMult(modifier, skill, effect, false));
    addModifierPhase(2, modifier, skill, effect, false, value);
}

float Sentient::getModifier(DynamicStat modifier, const Skill* skill, const DatabaseEntry* effect) const
{
    float value = getModifierBase(modifier);
    applyModifierToValue(modifier, skill, effect, value);
    return value;
}

void Sentient::applyModifier(DynamicStat modifier, const Skill* skill, const DatabaseEntry* effect, int& value) const
{
    float v = static_cast<float>(value);
    applyModifierToValue(modifier, skill, effect, v);
    // Drops the fraction toward zero, so 12.9 becomes 12 and -12.9 becomes -12.
    value = truncOf(v);
}

void Sentient::applyDefendingModifier(DynamicStat modifier, float& value) const
{
    // Works on the value passed in, without adding getModifierBase, and no skill or effect entry
    // narrows the contributions.
    addModifierPhase(0, modifier, nullptr, nullptr, true, value);
    value *= factor(getModifierMult(modifier, nullptr, nullptr, true));
    addModifierPhase(2, modifier, nullptr, nullptr, true, value);
}

// ---------------------------------------------------------------- regeneration and power

void Sentient::addPowerWithin(int64_t amount)
{
    const int64_t maximum = stats_.get(kCharacterStatMaxPower);
    int64_t power = int64_t{stats_.get(kCharacterStatPower)} + amount;
    // Only a gain is capped at the maximum; a loss is bounded by 0 alone. With a maximum of 100,
    // 90 plus 20 gives 100, and 5 minus 20 gives 0.
    if (amount > 0 && power > maximum)
        power = maximum;
    if (power < 0)
        power = 0;
    stats_.set(kCharacterStatPower, clampToInt(power));
}

void Sentient::regenerate()
{
    if (isDead())
        return;
    const CharacterClass* c = characterClass_;
    const bool inCombat = isInCombat();
    float r = static_cast<float>(stats_.get(kCharacterStatHealthRegen)) / 100.0f +
              getModifier(kDynamicStatHealthRegen, nullptr, nullptr);
    // Combat scales only a positive rate; a negative one keeps its full size, in combat or out.
    if (r > 0.0f && inCombat && c)
        r *= c->combatHealthRegenMultiplier;
    heal(RandomSystem::randomRound(r), this, false);
    if (!c)
        return;
    if (c->canRegenPower || c->canDrainPower) {
        float p = static_cast<float>(stats_.get(kCharacterStatPowerRegen)) +
                  getModifier(kDynamicStatPowerRegen, nullptr, nullptr);
        if (p > 0.0f && inCombat)
            p *= c->combatPowerRegenMultiplier;
        // The sign of the rate needs the matching permission: a class that can only regenerate
        // ignores a negative rate, and one that can only drain ignores a positive one.
        const bool flows = (p > 0.0f && c->canRegenPower) || (p < 0.0f && c->canDrainPower);
        if (flows)
            addPowerWithin(RandomSystem::randomRound(p));
        if (c->powerRegen > 0 && flows)
            addPowerWithin(c->powerRegen);
        // The setting's sign picks gain or loss, and this applies even when the rate above doesn't
        // flow. A loss is rounded as a positive number and then negated.
        const float outside = c->powerRegenOutsideCombat;
        if (!inCombat && outside > 0.0f)
            addPowerWithin(RandomSystem::randomRound(outside));
        else if (!inCombat && outside < 0.0f)
            addPowerWithin(-int64_t{RandomSystem::randomRound(-outside)});
    }
    // Decay runs only while power isn't rising; restartPowerTimer sets that flag and
    // updatePowerTimer clears it once the time is up.
    if (c->powerDirection && stats_.get(kCharacterStatPowerRising) == 0)
        addPowerWithin(-int64_t{RandomSystem::randomRound(c->powerDecay)});
}

void Sentient::gainPower(float amount)
{
    float gain = getModifier(kDynamicStatPowerGainMult, nullptr, nullptr) * amount;
    // The lucky extra is the plain amount, without the multiplier: 10 at 1.5 gives 15, or 25 with
    // the extra.
    if (RandomSystem::randomScaled(100.0f) < getModifier(kDynamicStatExtraPowerGainChance, nullptr, nullptr))
        gain += amount;
    addPowerWithin(RandomSystem::randomRound(gain));
}

void Sentient::addPower(int amount) { addPowerWithin(amount); }

void Sentient::restartPowerTimer(bool rising)
{
    if (!characterClass_ || !characterClass_->powerDirection)
        return;
    if (rising) {
        stats_.set(kCharacterStatPowerRising, 1);
        powerTimer_.start(characterClass_->powerTimer);
    } else {
        // Only the flag is cleared; a running timer goes on, and updatePowerTimer waits for it
        // before starting it anew.
        stats_.set(kCharacterStatPowerRising, 0);
    }
}

void Sentient::updatePowerTimer()
{
    if (!characterClass_ || !characterClass_->powerDirection)
        return;
    if (powerTimer_.isActive() && !powerTimer_.isExpired())
        return;
    stats_.set(kCharacterStatPowerRising, 0);
    powerTimer_.start(characterClass_->powerTimer);
}

// ---------------------------------------------------------------- experience and levels

int Sentient::addXp(int level, int kind, float amount)
{
    if (!canGainXp())
        return 0;
    if (gGameDefinitions) {
        // The scaled amount is also what the covenant receives further down, so its influence
        // follows the same multipliers.
        if (kind == 1)
            amount *= gGameDefinitions->getSecretDiscoveryXpMult();
        else if (kind == 3)
            amount *= gGameDefinitions->getLevelDiscoveryXpMult();
    }
    const float f = gGameDefinitions ? gGameDefinitions->getGoalMult(stats_.get(kCharacterStatLevel), level) : 1.0f;
    const int gain = floorOf(100.0f * f * amount);
    int64_t xp = int64_t{stats_.get(kCharacterStatXp)} + payXpDebt(gain);
    // Read anew at each call, because levelUp replaces the needed amount through updateStats. The
    // lower bound of 1 keeps the loop finite and the remainder below from dividing by zero.
    auto needed = [this] { return int64_t{std::max(1, stats_.get(kCharacterStatXpNeeded))}; };
    // A creature already at the last level is held one point short: with 1000 needed, 1200 becomes
    // 999. One that reaches that level inside the loop keeps the remainder instead, so 2300
    // becomes 300.
    if (xp >= needed() && stats_.get(kCharacterStatLevel) > 99)
        xp = needed() - 1;
    while (xp >= needed()) {
        if (stats_.get(kCharacterStatLevel) > 99) {
            // At the last level only the whole multiples go.
            xp %= needed();
            break;
        }
        // Must precede levelUp, which changes the needed amount; the other way round, the next
        // level's price would be charged.
        xp -= needed();
        levelUp();
    }
    stats_.set(kCharacterStatXp, clampToInt(xp));
    if (Covenant* covenant = getCovenant()) {
        covenant->addInfluenceFromXp(level, kind, amount);
        covenant->onMemberXp(this, static_cast<float>(gain));
    }
    // The full gain, including any part that went to pay debt.
    return gain;
}

// Half of what goes to the debt still counts as experience, rounded up. A gain of 100 against a
// debt of 30 clears it and leaves 70 + 15 = 85; a gain of 101 against 500 leaves a debt of 399 and
// yields 51.
int Sentient::payXpDebt(int gain)
{
    const int64_t debt = stats_.get(kCharacterStatXpDebt);
    if (debt == 0)
        return gain;
    if (debt <= gain) {
        stats_.set(kCharacterStatXpDebt, 0);
        return clampToInt(int64_t{gain} - debt + (debt + 1) / 2);
    }
    stats_.set(kCharacterStatXpDebt, clampToInt(debt - gain));
    return clampToInt((int64_t{gain} + 1) / 2);
}

int Sentient::addXpDebt()
{
    const int64_t needed = stats_.get(kCharacterStatXpNeeded);
    const int64_t old = stats_.get(kCharacterStatXpDebt);
    const float perDeath = gGame ? gGame->getXpDebtPerDeath() : 0.0f;
    int64_t debt = old + int64_t{ceilOf(static_cast<float>(needed) * perDeath)};
    // Debt never grows past one level's need. With 1000 needed, 0.25 per death and 900 owed, the
    // debt stops at 1000 and the method returns the 100 really added.
    if (debt > needed)
        debt = needed;
    stats_.set(kCharacterStatXpDebt, clampToInt(debt));
    return clampToInt(debt - old);
}

void Sentient::reduceXpDebt(int amount)
{
    const int64_t debt = int64_t{stats_.get(kCharacterStatXpDebt)} - amount;
    stats_.set(kCharacterStatXpDebt, clampToInt(debt < 0 ? 0 : debt));
}

void Sentient::levelUp()
{
    const int level = stats_.get(kCharacterStatLevel);
    if (level > 99)
        return;
    stats_.set(kCharacterStatLevel, std::min(level + 1, kMaxCreatureLevel));
    if (const CharacterClass* c = characterClass_)
        for (int i = 0; i < kBaseAttributeCount; ++i) {
            int64_t value = int64_t{stats_.get(i)} + c->perLevel[static_cast<size_t>(i)];
            // A maximum below 1, as when there are no definitions, means no cap.
            const int maximum = gGameDefinitions ? gGameDefinitions->getMaxBaseAttribute(i) : 0;
            if (maximum >= 1 && value > maximum)
                value = maximum;
            stats_.set(i, clampToInt(value));
        }
    // Carries the raised base attributes and the new level into the other stats, XpNeeded among
    // them, before health and power are filled to the new maxima.
    updateStats(false);
    // A dead creature still gains the level but isn't given health, which would bring it back.
    if (isAlive()) {
        setHealth(getMaxHealth());
        if (characterClass_ && characterClass_->maxPowerOnLevelUp)
            stats_.set(kCharacterStatPower, stats_.get(kCharacterStatMaxPower));
    }
    if (getCovenant() && gGameDefinitions)
        createTimedAttachment(gGameDefinitions->getModelNameLevelUp(), "tag_helmet", kLevelUpTime);
}
