/*
 * Answers questions about a character's skills and counts down their reuse timers. A SkillBase
 * combines its definition with the level its owner has in it; a SkillListBase owns the skills,
 * rebuilds them when the character class changes and steps them. To keep a step cheap, the list
 * marks the slots that need updating in a bit set: findWork builds it, onReuseStarted adds to it
 * and stepSkills clears what has finished. Whatever changes the list must reset steppingKnown_,
 * since the marks and slot numbers are valid only for the list they were built from.
 */
#include "game/defs/SkillBase.h"

#include <bit>
#include <initializer_list>

#include "engine/core/Prefetch.h"
#include "game/defs/CharacterClass.h"
#include "game/defs/GameDefinitions.h"
#include "game/defs/SkillEntity.h"
#include "game/defs/SkillTree.h"
#include "game/defs/StatusEffectBase.h"

// ---------------------------------------------------------------------------
// SkillBase

SkillBase::SkillBase() { reuseTimer_.setRegistered(); }

void SkillBase::update(float seconds) { reuseTimer_.update(seconds); }

// Linked skills share the points of the last skill in their chain, so the stat returned is that of
// the chain's end. A basic skill or a slot without a stat anywhere on the way gives 0, as does a
// circle.
int SkillBase::getSkillStat() const
{
    // The chain stays within one list, so a chain that does not end is a
    // circle: the second walker, two links a step, catches up with the first.
    const SkillBase* skill = this;
    const SkillBase* ahead = this;
    for (;;) {
        if ((skill->definition_ && skill->definition_->basicSkill) ||
            getSkillSlotStat(skill->tree_, skill->index_) == 0)
            return 0;
        if (!skill->link_)
            return getSkillSlotStat(skill->tree_, skill->index_);
        skill = skill->link_;
        // Becomes null once it runs off the end and then can no longer equal skill, which is never
        // null here.
        ahead = ahead && ahead->link_ ? ahead->link_->link_ : nullptr;
        if (ahead == skill)
            return 0;
    }
}

int SkillBase::getLevel() const
{
    if (!definition_)
        return 0;
    // Tested before the owner, so a basic skill is level 1 even without one.
    if (definition_->basicSkill)
        return 1;
    if (!owner_)
        return 0;
    return definition_->getLevelForOwner(owner_, getSkillStat());
}

int SkillBase::getCostForLevel(int points) const { return definition_ ? definition_->getCostForLevel(points) : 0; }

void SkillBase::startReuseTimer()
{
    // The duration is fixed by the level at this moment; a later change of level does not alter a
    // running timer.
    reuseTimer_.start(definition_ ? definition_->getReuseTime(getLevel()) : 0.0f);
    // The list may have dropped this skill from its steps while it was ready, so it has to be told
    // that the timer runs again.
    if (list_)
        list_->onReuseStarted(this);
}

float SkillBase::getReuseFraction() const
{
    if (!definition_ || !reuseTimer_.isActive() || reuseTimer_.isExpired())
        return 0.0f;
    // The whole is worked out from the current level, not remembered from the start: 3 seconds
    // left of 12 give 0.25, and a change of level in between can make the fraction jump.
    const float reuse = definition_->getReuseTime(getLevel());
    return reuse != 0.0f ? reuseTimer_.getRemaining() / reuse : 0.0f;
}

SkillUseResult SkillBase::getUseResult(const SkillEntity* user, const Stats& stats, const SkillEntity* target,
                                       uint32_t stateMask) const
{
    if (!definition_)
        return kSkillUseNotLearnt;
    // Comes before the definition's own checks, so a wrong weapon is the reason reported even when
    // others apply.
    if (!meetsWeaponRequirement(user))
        return kSkillUseWeaponRequirement;
    return definition_->checkUse(user, stats, target, stateMask, getLevel());
}

bool SkillBase::meetsWeaponRequirement(const SkillEntity* entity) const
{
    if (!definition_)
        return true;
    // A skill that asks for neither weapon nor shield passes without an entity; any other needs
    // one to look at.
    if (definition_->weaponType == kItemRequirementNone && !definition_->requiresShield)
        return true;
    if (!entity)
        return false;
    return definition_->meetsWeaponRequirement(entity->getEquippedItemRequirement(kEquipedLocationHandPrimary),
                                               entity->getEquippedItemRequirement(kEquipedLocationHandSecondary));
}

bool SkillBase::hasItemRequirement(ItemRequirement requirement) const
{
    return definition_ && definition_->hasItemRequirement(requirement);
}

bool SkillBase::shouldFaceTarget(const SkillEntity* user) const
{
    if (user && !user->canTurn())
        return false;
    return definition_ && definition_->needsEnemy && !definition_->allEnemies && !definition_->alwaysWorks;
}

float SkillBase::getDamageMult(int damageType) const
{
    return definition_ ? definition_->getDamageMult(damageType, getLevel()) : 0.0f;
}

bool SkillBase::hasCastTime() const { return definition_ && definition_->getCastTime(getLevel()) > 0.0f; }

bool SkillBase::needsEnemy() const { return definition_ && definition_->needsEnemy; }

bool SkillBase::stopsAttacking() const { return definition_ && definition_->stopAttacking; }

bool SkillBase::hasStateRequirement() const { return definition_ && definition_->requiredEntityStateOne != 0; }

bool SkillBase::requiresDistractedEnemy() const
{
    constexpr uint32_t kDistractedEnemy = (1u << kEntityStateEnemyMinorDistraction) |
                                          (1u << kEntityStateEnemyDecentDistraction) |
                                          (1u << kEntityStateEnemyMajorDistraction);
    // One of the three distraction states among the required ones is enough.
    return definition_ && (definition_->requiredEntityStateOne & kDistractedEnemy) != 0;
}

bool SkillBase::appliesDistraction() const
{
    return definition_ && definition_->statusEffect && definition_->statusEffect->isDistraction();
}

namespace {

// A single positive multiplier among the listed stats is enough; 0 and below do not count.
bool raisesMultiplier(const SkillDefinition* d, std::initializer_list<DynamicStat> stats)
{
    for (DynamicStat s : stats)
        if (d->getDynamicStatMult(1, s) > 0.0f)
            return true;
    return false;
}

} // namespace

bool SkillBase::causesDeepWounds() const
{
    if (!definition_)
        return false;
    const StatusEffectBase* e = definition_->statusEffect;
    return raisesMultiplier(definition_, {kDynamicStatDeepWounds}) || (e && e->boostsDeepWounds());
}

bool SkillBase::causesCrushingBlow() const
{
    if (!definition_)
        return false;
    const StatusEffectBase* e = definition_->statusEffect;
    return raisesMultiplier(definition_, {kDynamicStatCrushingBlow, kDynamicStatMagicCrushingBlow}) ||
           (e && e->boostsCrushingBlow());
}

bool SkillBase::causesCriticalHit() const
{
    if (!definition_)
        return false;
    const StatusEffectBase* e = definition_->statusEffect;
    return raisesMultiplier(definition_,
                            {kDynamicStatCriticalHit, kDynamicStatCriticalHeal, kDynamicStatMagicCriticalHit}) ||
           (e && e->boostsCritical());
}

// ---------------------------------------------------------------------------
// SkillListBase

void SkillListBase::clear()
{
    skills_.deleteMembers();
    // The slot marks refer to the deleted skills. A step in progress also sees this and does not
    // touch its skill again.
    steppingKnown_ = false;
}

SkillBase* SkillListBase::findSkill(int tree, int index) const
{
    for (SkillBase* s : skills_)
        if (s->getTree() == tree && s->getIndex() == index)
            return s;
    return nullptr;
}

SkillBase* SkillListBase::findSkillByName(const String& name) const
{
    for (SkillBase* s : skills_)
        if (s->getDefinition() && s->getDefinition()->getName() == name)
            return s;
    return nullptr;
}

SkillBase* SkillListBase::findSkillByDefinition(const SkillDefinition* definition) const
{
    for (SkillBase* s : skills_)
        if (s->getDefinition() == definition)
            return s;
    return nullptr;
}

SkillBase* SkillListBase::findSkillByDefinitionIndex(int databaseIndex) const
{
    for (SkillBase* s : skills_)
        if (s->getDefinition() && s->getDefinition()->getDefinitionIndex() == databaseIndex)
            return s;
    return nullptr;
}

// A definition already in the list keeps its skill object, and only its place, owner and build are
// renewed. Repeated calls therefore do not create duplicates.
SkillBase* SkillListBase::addSkill(const SkillDefinition* definition, SkillEntity* owner, int tree, int index)
{
    if (!definition)
        return nullptr;
    SkillBase* skill = findSkillByDefinition(definition);
    if (!skill) {
        skill = createSkill();
        if (!skill)
            return nullptr;
        skills_.push_back(skill);
    }
    skill->setDefinition(definition);
    skill->setPosition(tree, index);
    skill->build();
    skill->setParent(owner);
    skill->list_ = this;
    // A timer started before the skill joined counts like any other: the
    // next step finds it.
    steppingKnown_ = false;
    return skill;
}

SkillBase* SkillListBase::addSkillByName(const String& name, SkillEntity* owner, int tree, int index)
{
    // From now on refresh leaves the list alone when the class changes. This holds even if the
    // name is not found and nothing is added.
    fixed_ = true;
    return addSkill(gGameDefinitions ? gGameDefinitions->findSkillDefinition(name) : nullptr, owner, tree, index);
}

void SkillListBase::rebuild(SkillEntity* owner, const CharacterClass* characterClass)
{
    // A rebuild for the same class keeps the existing skill objects, which addSkill then finds
    // again.
    if (characterClass != class_)
        clear();
    if (characterClass)
        for (int t = 0; t < characterClass->getSkillTreeCount(); ++t)
            if (const SkillTree* tree = characterClass->getSkillTree(t))
                for (int i = 0; i < tree->getNumSkills(); ++i)
                    addSkill(tree->getSkill(i), owner, t, i);
    // Done in a second pass because a skill may link to one that is added after it. A name not in
    // the list clears the link.
    for (SkillBase* s : skills_)
        if (s->getDefinition() && !s->getDefinition()->linked.empty())
            s->setLink(findSkillByName(s->getDefinition()->linked));
    // Without this, refresh would see a new class and rebuild on every call.
    class_ = characterClass;
    onRebuilt(owner, characterClass);
}

// Without a class nothing is stepped, so the timers stand still. Otherwise the skills are stepped
// even right after a rebuild; the result tells only whether one took place.
bool SkillListBase::refresh(float seconds, SkillEntity* owner, const CharacterClass* characterClass)
{
    if (!characterClass)
        return false;
    bool rebuilt = false;
    if (!fixed_ && characterClass != class_) {
        rebuild(owner, characterClass);
        rebuilt = true;
    }
    stepSkills(seconds);
    return rebuilt;
}

// The slot is trusted only if it still holds this very skill, as a number kept from an earlier
// list could mark a different one.
void SkillListBase::onReuseStarted(const SkillBase* skill)
{
    // While the list is not known, the next step finds the timer counting.
    if (steppingKnown_ && skill && skills_.validIndex(skill->slot_) &&
        skills_[static_cast<size_t>(skill->slot_)] == skill)
        setWork(skill->slot_, true);
}

// Each stage needs what the one before it brought in: the list object, then its pointer array,
// then the skills. Unless every skill is asked for, the last stage fetches only the marked ones,
// and nothing while the marks are out of date.
void SkillListBase::prefetchStep(int stage, size_t skillBytes, bool everySkill) const
{
    if (stage == 0) {
        prefetchMemory(this, sizeof(SkillListBase));
    } else if (stage == 1) {
        prefetchMemory(skills_.data(), static_cast<size_t>(skills_.count()) * sizeof(SkillBase*));
    } else if (stage == 2 && everySkill) {
        for (const SkillBase* skill : skills_)
            prefetchMemory(skill, skillBytes);
    } else if (stage == 2 && steppingKnown_) {
        for (int i = nextWork(0); i >= 0; i = nextWork(i + 1))
            prefetchMemory(skills_[static_cast<size_t>(i)], skillBytes);
    }
}

bool SkillListBase::hasWork(int slot) const
{
    if (slot < kWorkBits)
        return (work_ >> slot) & 1u;
    // Slots beyond work_ continue in moreWork_, whose first word is number 0: at 64 bits a word,
    // slot 130 is bit 2 of moreWork_[1]. A word not yet made means no work.
    const size_t word = static_cast<size_t>(slot / kWorkBits - 1);
    return word < moreWork_.size() && ((moreWork_[word] >> (slot % kWorkBits)) & 1u);
}

void SkillListBase::setWork(int slot, bool on)
{
    uint64_t* word = &work_;
    if (slot >= kWorkBits) {
        const size_t index = static_cast<size_t>(slot / kWorkBits - 1);
        if (index >= moreWork_.size())
            moreWork_.resize(index + 1, 0);
        // Taken after the resize, which may move the words.
        word = &moreWork_[index];
    }
    const uint64_t bit = uint64_t{1} << (slot % kWorkBits);
    *word = on ? (*word | bit) : (*word & ~bit);
}

int SkillListBase::nextWorkBeyond(int from) const
{
    if (from < kWorkBits)
        from = kWorkBits;
    // The count includes work_ as word 0, hence the <= here and the - 1 in the index.
    for (int w = from / kWorkBits; w <= moreWork_.count(); ++w) {
        uint64_t bits = moreWork_[static_cast<size_t>(w - 1)];
        // Only the first word can hold slots before the starting one; from 130 the lowest two bits
        // are masked off.
        if (w == from / kWorkBits)
            bits &= ~uint64_t{0} << (from % kWorkBits);
        if (bits)
            return w * kWorkBits + std::countr_zero(bits);
    }
    return -1;
}

void SkillListBase::findWork()
{
    work_ = 0;
    moreWork_.clear();
    for (int i = 0; i < skills_.count(); ++i) {
        SkillBase* s = skills_[static_cast<size_t>(i)];
        s->slot_ = i;
        // Kept in the skill so that stepSkills can decide from it whether a skill with no timer
        // running stays marked.
        s->stepsWhileReady_ = s->stepsWhileReady();
        if (s->stepsWhileReady_ || s->isReuseCounting())
            setWork(i, true);
    }
    steppingKnown_ = true;
}

// Skipping a skill skips nothing: its update would only take time off a reuse
// timer that has none left. A timer started during the walk is stepped in this
// step when its skill comes later in the list, as in a walk over every skill.
void SkillListBase::stepSkills(float seconds)
{
    if (!steppingKnown_)
        findWork();
    // The next slot is looked up after each update, so marks set by that update are seen.
    for (int i = nextWork(0); i >= 0; i = nextWork(i + 1)) {
        SkillBase* s = skills_[static_cast<size_t>(i)];
        s->update(seconds);
        if (!steppingKnown_) {
            // The list changed under the step: the skills after this one
            // still take theirs, unless it went with the old list.
            const int at = skills_.find(s);
            // The position was looked up by pointer alone, because the skill may have been deleted
            // along with the old list. The new marks must be in place before the walk goes on or
            // ends.
            findWork();
            if (at < 0)
                return;
            // Continues from the skill's new position. Its mark needs no clearing, as findWork has
            // just judged it.
            i = at;
            continue;
        }
        // A finished timer takes the skill out of later steps until onReuseStarted marks it again.
        if (!s->stepsWhileReady_ && !s->isReuseCounting())
            setWork(i, false);
    }
}

// Returns the first skill in list order that requires this stat and lacks points in it at its
// current level.
SkillBase* SkillListBase::findSkillLackingStat(const Stats& stats, int stat) const
{
    for (SkillBase* s : skills_) {
        const SkillDefinition* d = s->getDefinition();
        if (d && d->statReq == stat && d->getMissingStatPoints(stats, s->getLevel()) > 0)
            return s;
    }
    return nullptr;
}
