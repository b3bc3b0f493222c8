// What a creature's skills add to its stats, damage and combat modifiers.
#include "game/actors/Sentient.h"
#include "game/actors/Skill.h"
#include "game/defs/DamageList.h"
#include "game/defs/SkillDefinition.h"

SkillBase* SkillList::createSkill() { return new Skill(); }

// The cast holds because createSkill makes nothing but Skill objects.
Skill* SkillList::getSkillAt(int i) const { return static_cast<Skill*>(getSkill(i)); }

int SkillList::indexOf(const SkillBase* skill) const
{
    for (int i = 0; i < getNumSkills(); ++i)
        if (getSkill(i) == skill)
            return i;
    return -1;
}

// Skills are ranked by computePriority, and only a priority above 0 can win, so the result and
// bestSkill_ are null when nothing is worth using. The strict comparison keeps the earlier of
// equals: priorities 0, 3, 3 choose the second skill.
Skill* SkillList::chooseBestSkill(Sentient* owner)
{
    bestSkill_ = nullptr;
    float best = 0.0f;
    for (int i = 0; i < getNumSkills(); ++i) {
        Skill* skill = getSkillAt(i);
        const float p = skill->computePriority(owner);
        if (p > best) {
            best = p;
            bestSkill_ = skill;
        }
    }
    return bestSkill_;
}

namespace {

// Whether the skill's definition or its per-level record sets the stat's multiplier.
bool setsStatMult(const SkillDefinition* d, int stat)
{
    return d->statMult.get(stat) != 0 || (d->perLevel && d->perLevel->statMult.get(stat) != 0);
}

} // namespace

// Serves phases 0 and 1 alike and leaves value untouched for any other. Skills with
// applyStatsOnIncrease are left out. A skill without a definition must not count as contributing,
// since the definition is read unchecked after that test, here and in the other sums.
void SkillList::getStatChange(const Sentient* owner, CharacterStat stat, int phase, int& value) const
{
    if (phase != 0 && phase != 1)
        return;
    // The sum runs in 64 bits and is clamped once at the end, so an overshoot on the way does no
    // harm: 2147483600 plus 100 minus 200 gives 2147483500.
    int64_t total = value;
    for (int i = 0; i < getNumSkills(); ++i) {
        const Skill* skill = getSkillAt(i);
        const SkillDefinition* d = skill->getDefinition();
        if (skill->contributes(owner) && !d->applyStatsOnIncrease)
            total += d->getStatChange(skill->getLevel(), stat);
    }
    value = saturatingInt(total);
}

// Multipliers add up rather than compound: skills giving 10 and 15 yield 25, and with no skill
// that applies the result is 0.
float SkillList::getStatMult(const Sentient* owner, CharacterStat stat) const
{
    float s = 0.0f;
    for (int i = 0; i < getNumSkills(); ++i) {
        const Skill* skill = getSkillAt(i);
        if (skill->contributes(owner) && setsStatMult(skill->getDefinition(), stat))
            s += skill->getDefinition()->getStatMult(skill->getLevel(), stat);
    }
    return s;
}

// Does in one pass over the skills what getStatChange and getStatMult do one stat at a time, so a
// change to their rules must be made here as well. Each change goes into both slots because
// getStatChange treats phases 0 and 1 the same.
void SkillList::sumStats(const Sentient* owner, StatSums& sums) const
{
    sums = StatSums();
    for (int i = 0; i < getNumSkills(); ++i) {
        const Skill* skill = getSkillAt(i);
        if (!skill->contributes(owner))
            continue;
        const SkillDefinition* d = skill->getDefinition();
        const int level = skill->getLevel();
        if (!d->applyStatsOnIncrease)
            for (int stat : skill->getChangedStats()) {
                const int change = d->getStatChange(level, stat);
                sums.change[0][stat] += change;
                sums.change[1][stat] += change;
            }
        for (int stat : skill->getMultipliedStats())
            sums.mult[stat] += d->getStatMult(level, stat);
    }
}

// Whether a skill contributes at the moment is not asked, so its required stat is listed even
// while it adds nothing. Each stat appears once.
void SkillList::collectStatDrivers(Array<int>& out) const
{
    for (int i = 0; i < getNumSkills(); ++i) {
        const SkillDefinition* d = getSkill(i)->getDefinition();
        if (d && d->statReq != kCharacterStatNone && d->statReq < kCharacterStatNum)
            out.push_backUnique(d->statReq);
    }
}

// Only physical damage is raised, through the maximum damage multiplier of passive skills; other
// types get 0.
float SkillList::getDamageMult(const Sentient* owner, int damageType) const
{
    if (damageType != kDamageTypePhysical)
        return 0.0f;
    float s = 0.0f;
    for (int i = 0; i < getNumSkills(); ++i) {
        const Skill* skill = getSkillAt(i);
        const SkillDefinition* d = skill->getDefinition();
        if (skill->contributes(owner) && d->passive && setsStatMult(d, kCharacterStatMaxDamage))
            s += d->getStatMult(skill->getLevel(), kCharacterStatMaxDamage);
    }
    return s;
}

void SkillList::addPassiveDamage(const Sentient* owner, int damageKind, DamageList& list) const
{
    if (damageKind != 1)
        return;
    for (int i = 0; i < getNumSkills(); ++i) {
        const Skill* skill = getSkillAt(i);
        const SkillDefinition* d = skill->getDefinition();
        if (skill->contributes(owner) && d->passive)
            d->addStatDamage(skill->getLevel(), 1, list);
    }
}

// The skill argument is the one whose modifier is wanted, and own is the one that may improve it;
// enhances decides whether the two belong together.
float SkillList::getDynamicStatMult(const Sentient* owner, DynamicStat modifier, const Skill* skill,
                                    const DatabaseEntry* effect) const
{
    float s = 0.0f;
    for (int i = 0; i < getNumSkills(); ++i) {
        const Skill* own = getSkillAt(i);
        const SkillDefinition* d = own->getDefinition();
        if (own->contributes(owner) && d->passive && d->enhances(skill, effect))
            s += d->getDynamicStatMult(own->getLevel(), modifier);
    }
    return s;
}

void SkillList::addDynamicStatChange(const Sentient* owner, DynamicStat modifier, const Skill* skill,
                                     const DatabaseEntry* effect, float& value) const
{
    for (int i = 0; i < getNumSkills(); ++i) {
        const Skill* own = getSkillAt(i);
        const SkillDefinition* d = own->getDefinition();
        if (!own->contributes(owner) || !d->passive || !d->enhances(skill, effect))
            continue;
        const int level = own->getLevel();
        value += d->getDynamicStatChange(level, modifier);
        // Rage beyond the skill's own cost hits harder.
        const float perRage = d->getDamagePerExtraRage(level);
        // With 80 power, a skill that needs 50 and a rate of 0.5 per point, 15 is added. The
        // subtraction is done in 64 bits so that extreme values cannot overflow an int.
        if (modifier == kDynamicStatExtraDamage && perRage > 0.0f)
            value +=
                static_cast<float>(int64_t{owner->getStat(kCharacterStatPower)} - d->getPowerNeeded(level)) * perRage;
    }
}

// There is no passive or enhances test here, unlike in getDynamicStatMult: every contributing
// skill counts in defence.
float SkillList::getDefendingDynamicStatMult(const Sentient* owner, DynamicStat modifier) const
{
    float s = 0.0f;
    for (int i = 0; i < getNumSkills(); ++i) {
        const Skill* own = getSkillAt(i);
        if (own->contributes(owner))
            s += own->getDefinition()->getDefendingDynamicStatMult(own->getLevel(), modifier);
    }
    return s;
}

void SkillList::addDefendingDynamicStatChange(const Sentient* owner, DynamicStat modifier, float& value) const
{
    for (int i = 0; i < getNumSkills(); ++i) {
        const Skill* own = getSkillAt(i);
        if (own->contributes(owner))
            value += own->getDefinition()->getDefendingDynamicStatChange(own->getLevel(), modifier);
    }
}

// One contributing skill with the requirement is enough, so the search stops at the first.
bool SkillList::allowsItemRequirement(const Sentient* owner, ItemRequirement requirement) const
{
    for (int i = 0; i < getNumSkills(); ++i) {
        const Skill* skill = getSkillAt(i);
        if (skill->contributes(owner) && skill->hasItemRequirement(requirement))
            return true;
    }
    return false;
}
