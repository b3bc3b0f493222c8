// A skill's use: its checks, its timing, its deferred steps and its messages,
// the monsters' use check and the AI's priority.
#include "game/actors/Skill.h"

#include <cmath>

#include "engine/core/RandomSystem.h"
#include "engine/loc/Translation.h"
#include "game/actors/Sentient.h"
#include "game/defs/CharacterClass.h"
#include "game/defs/GameDefinitions.h"
#include "game/defs/SkillDefinition.h"
#include "game/defs/StatusEffectBase.h"
#include "game/server/Game.h"
#include "render/model/ModelResource.h"

namespace {

// Messages of refused uses go out with this kind, the power one with the other.
constexpr int kMessageKindRefused = 5;
constexpr int kMessageKindPower = 4;

// Returns null for codes without a text of their own, which showUseFailure takes as nothing to
// send. kSkillUseNotEnoughPower is not listed because that method handles it first.
const char* refusalText(int code)
{
    switch (code) {
    case kSkillUseDead: return "$$CantUseWhenDead$$";
    case kSkillUseNotLearnt: return "$$DontHaveSkill$$";
    case kSkillUseNotReady: return "$$CantUseYet$$";
    case kSkillUseNeedsEnemy: return "$$NeedAnEnemy$$";
    case kSkillUseNeedsTarget: return "$$CanOnlyUseInCombat$$";
    case kSkillUseOutOfRange: return "$$OutOfRange$$";
    case kSkillUseMissingState: return "$$MissingRequirement$$";
    case kSkillUseBlocked: return "$$BlockedFromUsing$$";
    case kSkillUseWeaponRequirement: return "$$DontMeetRequirements$$";
    case kSkillUseCantSee: return "$$CantSee$$";
    case kSkillUseInViewOfEnemies: return "$$InViewOfEnemies$$";
    default: return nullptr;
    }
}

// The time of the "skillMarker" in the owner's animation of that name; 0
// without the model, the animation or the marker.
float markerTime(const Sentient* owner, const String& animation)
{
    // A missing owner, record or marker all end as 0, which getTiming reads as no marker to wait
    // for.
    const Animation* record = owner ? owner->findAnimationRecord(animation) : nullptr;
    return record ? record->getCommandTime("skillMarker", 0.0f) : 0.0f;
}

} // namespace

// ---------------------------------------------------------------- the object

void Skill::setParent(SkillEntity* owner)
{
    SkillBase::setParent(owner);
    // Kept beside the base's parent so that later calls need no cast. It is null without an owner,
    // and the methods that use it test for that.
    sentient_ = owner ? owner->asSentient() : nullptr;
}

bool Skill::isPlayerOwned() const { return sentient_ && Game::isPlayer(sentient_); }

// Runs the base step and the use check for any skill; the rest concerns passive skills with a
// status effect, and only while contributes() holds.
void Skill::update(float seconds)
{
    SkillBase::update(seconds);
    updateUseCheck(seconds);
    const SkillDefinition* d = definition_;
    if (!d || !d->passive || !d->statusEffect || !sentient_ || !contributes(sentient_))
        return;
    // A learned passive skill keeps its status effect on its owner at the skill's level.
    DatabaseEntry* entry = d->statusEffect->getDefinition();
    const int level = getLevel();
    // Compares levels so that the effect is not added again at each step: a skill raised from 2 to
    // 3 finds the effect at 2 and adds it at 3, and the next step finds 3 and does nothing.
    if (sentient_->getStatusEffectLevel(entry) < level)
        sentient_->addStatusEffect(entry, sentient_, level);
}

// These cases match the work update() does beyond the base step: holding a player's flag at
// passed, running the use-check timer and keeping up a passive effect.
bool Skill::stepsWhileReady() const
{
    const SkillDefinition* d = definition_;
    return isPlayerOwned() || (d && (d->hasUseCheckTime() || (d->passive && d->statusEffect)));
}

void Skill::onLevelRaised(int newLevel)
{
    const SkillDefinition* d = definition_;
    if (!sentient_ || !d)
        return;
    // The first level upgrades nothing; from level 2 on, each call upgrades once, so it must come
    // once per level gained.
    if (newLevel > 1 && d->upgradeItemType != kItemTypeOther)
        sentient_->upgradeEquippedItem(d->upgradeItemType);
    if (newLevel > 1 && d->addItemInList)
        sentient_->equipItemOrFallback(d->addItemInList);
    // Unlike the item changes this also applies at level 1. The amounts are added to the owner's
    // stats for good, so a second call for the same level would add them twice. Negative changes
    // are left out.
    if (d->applyStatsOnIncrease)
        for (int s = 0; s < kSkillStatCount; ++s)
            if (d->statChange.get(s) > 0)
                sentient_->getStats()->add(s, d->statChange.get(s));
}

// ---------------------------------------------------------------- use

void Skill::use(Sentient* owner, Entity* target, int kind, bool force)
{
    if (!definition_)
        return;
    // This form of the check keeps the exact reason, which showUseFailure needs. execute() checks
    // again with the target it settles on.
    const int code = checkUse(owner, target, kind, force);
    // Starts as failed so that a use refused by the check goes through the same clean-up as one
    // that fails in execute().
    int result = kSkillExecutionFailed;
    if (code == kSkillUseOk) {
        result = execute(owner, target, kind, force);
        if (result == kSkillExecutionDone) {
            // The reuse timer starts when the skill takes effect, not when a cast begins. Started
            // earlier, it would make the deferred steps fail the isReady() test.
            startReuseTimer();
            notifyUsed(owner, true);
            restartUseCheck();
            return;
        }
        // An earlier use is still under way. Leaving here avoids the idle animation and the
        // finished event below, which would disturb it.
        if (result == kSkillExecutionAlreadyPending)
            return;
    } else {
        showUseFailure(owner, code);
    }
    notifyUsed(owner, false);
    // A deferred use stops here: it is still running, so its animation must go on and it is not
    // finished yet.
    if (result != kSkillExecutionFailed || !owner)
        return;
    // The casting animation loops, so a later step that fails has to replace it, or the owner
    // would go on casting.
    if (kind != 0 && (!definition_->castingAnimation.empty() || !definition_->animation.empty()))
        owner->playAnimationByName("idle", kAnimationPriorityOverride, kAnimationLoop, false, false);
    // Also goes out when checkUse refused the use, before any kSimpleEventUseSkill was sent.
    owner->processSimpleEvent(kSimpleEventSkillFinished, nullptr);
}

int Skill::checkUse(Sentient* owner, Entity* target, int kind, bool force) const
{
    return checkUse(owner, target, kind, force, false);
}

// Meant for callers that need just yes or no, such as the AI. The order of tests differs from
// checkUse, so the reason is not passed on.
bool Skill::canUse(Sentient* owner, Entity* target, int kind, bool force) const
{
    return checkUse(owner, target, kind, force, true) == kSkillUseOk;
}

// The first test that fails decides the code, so the order also decides which message a player
// sees when several reasons apply.
int Skill::checkUse(Sentient* owner, Entity* target, int kind, bool force, bool tracesLast) const
{
    const SkillDefinition* d = definition_;
    if (!owner || !d)
        return kSkillUseRefused;
    // Force passes even a dead owner or an unlearned skill, but an owner and a definition are
    // still required.
    if (force)
        return kSkillUseOk;
    if (owner->isDead())
        return kSkillUseDead;
    if (!isLearned(owner))
        return kSkillUseNotLearnt;
    // Passes on whether the definition gives a cast time at this level, without the owner's
    // modifiers that getCastTime applies.
    if (!owner->canUseSkills(d->getCastTime(getLevel()) > 0.0f))
        return kSkillUseBlocked;
    // Asked of ordinary uses only. The flag can be cleared while a cast is running, and the
    // deferred steps must not fail because of that.
    if (kind == 0 && !useCheckPassed_)
        return kSkillUseRefused;
    if (!tracesLast) {
        const int code = checkTraces(owner, target);
        if (code != kSkillUseOk)
            return code;
    }
    if (!isReady())
        return kSkillUseNotReady;
    // Keeps a repeated use from restarting the skill's own animation. The code has no text in
    // refusalText, so the owner gets no message.
    if (kind == 0 && d->waitForAnim && owner->isPlayingAnimation(d->animation))
        return kSkillUseRefusedQuietly;
    if (!tracesLast && d->noAttackers && owner->isNoticedByEnemies())
        return kSkillUseInViewOfEnemies;
    const int code = getUseResult(owner, *owner->getStats(), target, owner->getFlags());
    // With tracesLast a failure here returns before the costlier tests below are run.
    if (!tracesLast || code != kSkillUseOk)
        return code;
    // Both late tests give the same plain refusal, since canUse compares the result with
    // kSkillUseOk alone.
    if (checkTraces(owner, target) != kSkillUseOk || (d->noAttackers && owner->isNoticedByEnemies()))
        return kSkillUseRefused;
    return kSkillUseOk;
}

int Skill::checkTraces(Sentient* owner, Entity* target) const
{
    const SkillDefinition* d = definition_;
    // A missing target passes here; only a target that exists is tested for reach.
    if (d->needsEnemy && target && !owner->canReach(target))
        return kSkillUseCantSee;
    if (!d->projectile.empty() && d->alwaysWorks && !owner->hasClearPathTo(owner->getHomePosition()))
        return kSkillUseCantSee;
    return kSkillUseOk;
}

// Carries out one step of a use: it starts the cast or the animation and leaves the rest to a
// deferred step, or takes effect at once. The kind says which step this is.
int Skill::execute(Sentient* owner, Entity* target, int kind, bool force)
{
    const SkillDefinition* d = definition_;
    if (!owner || !d)
        return kSkillExecutionFailed;
    // The given target counts here only for a skill that needs an enemy. Otherwise the checks use
    // the owner's enemy, while takeEffect still receives the original target as well.
    Entity* working = d->needsEnemy && target ? target : owner->getEnemy();
    // Force skips checkUse but not the power test: at a cost of 30, a forced use with 29 power
    // still fails.
    if (checkUse(owner, working, kind, force) != kSkillUseOk ||
        owner->getStat(kCharacterStatPower) < getPowerCost(owner))
        return kSkillExecutionFailed;
    // Sent at each step that passes the checks, so a use with both a cast and an animation sends
    // it more than once.
    owner->processSimpleEvent(kSimpleEventUseSkill, nullptr);
    const int timing = getTiming(kind, owner);
    float delay = 0.0f;
    bool showTimer = false;
    switch (timing) {
    case kSkillTimingCast:
        if (!d->castingAnimation.empty())
            owner->playAnimationByName(d->castingAnimation, kAnimationPrioritySpecialAttackStart, kAnimationLoop, false,
                                       false);
        // The delay includes the owner's modifiers, the same value getTiming used to choose a
        // cast.
        delay = getCastTime(owner);
        showTimer = true;
        break;
    case kSkillTimingAnimation:
        owner->playAnimationByName(d->animation, kAnimationPrioritySpecialAttack, kAnimationPlayOnce, true, false);
        // The effect waits for the marker, not for the end: with the marker at 0.4 seconds the
        // step is due then, while the animation plays on.
        delay = markerTime(owner, d->animation);
        break;
    default:
        // An ordinary use with no marker to wait for still shows its animation, but the effect
        // does not wait for it.
        if (kind == 0 && !d->animation.empty())
            owner->playAnimationByName(d->animation, kAnimationPrioritySpecialAttack, kAnimationPlayOnce, false, false);
        return takeEffect(owner, target, working) ? kSkillExecutionDone : kSkillExecutionFailed;
    }
    // A false answer is taken to mean that a use is already pending on the owner, and use() then
    // leaves that one alone.
    if (!owner->startSkillUse(this, delay, working, showTimer, timing))
        return kSkillExecutionAlreadyPending;
    return kSkillExecutionDeferred;
}

// Picks the next step from the kind. With a cast time of 1.5 and a marker at 0.4, kind 0 gives the
// cast, kind 1 the animation and kind 2 the effect. Without a cast time kind 0 goes straight to
// the animation.
int Skill::getTiming(int kind, const Sentient* owner) const
{
    const SkillDefinition* d = definition_;
    if (kind == 2 || !d)
        return kSkillTimingNow;
    // Tests the modified time, so an owner whose modifiers bring it to 0 skips the cast step.
    if (kind == 0 && getCastTime(owner) > 0.0f)
        return kSkillTimingCast;
    if (d->animation.empty())
        return kSkillTimingNow;
    // A marker at time 0 counts like a missing one, as there is nothing to wait for.
    return markerTime(owner, d->animation) > 0.0f ? kSkillTimingAnimation : kSkillTimingNow;
}

int Skill::getPowerCost(const Sentient* owner) const
{
    if (!definition_)
        return 0;
    // The definition's cost at this level; the owner's modifiers then change it in place. Without
    // an owner it stays plain.
    int cost = definition_->getPowerNeeded(getLevel());
    if (owner)
        owner->applyModifier(kDynamicStatPowerNeeded, this, nullptr, cost);
    return cost;
}

bool Skill::isLearned(const Sentient* owner) const
{
    const SkillDefinition* d = definition_;
    if (!d || !owner)
        return false;
    if (d->basicSkill)
        return true;
    // Without a required stat, the skill's own stat slot must hold at least one point. Slot 0
    // means there is none, and the skill then counts as not learned.
    if (d->statReq == kCharacterStatNone) {
        const int slot = getSkillStat();
        return slot != 0 && owner->getStat(static_cast<CharacterStat>(slot)) > 0;
    }
    // Reaching the requirement is enough: with pointsReq 5, a stat of 5 passes and 4 does not.
    return owner->getStat(d->statReq) >= d->pointsReq;
}

bool Skill::contributes(const Sentient* owner) const
{
    return definition_ && meetsWeaponRequirement(owner) && isLearned(owner);
}

// Fills both lists on first request and again when the definition changes, hence the mutable
// fields. The skill's level plays no part, so raising it needs no refresh.
void Skill::listSetStats() const
{
    // Also covers a new skill without a definition: both pointers are null and the lists are
    // already empty.
    if (listedFor_ == definition_)
        return;
    listedFor_ = definition_;
    // Cleared before the null test, so that a skill that lost its definition does not keep the old
    // one's stats.
    changedStats_.clear();
    multipliedStats_.clear();
    if (!definition_)
        return;
    const SkillDefinition* perLevel = definition_->perLevel;
    for (int s = 0; s < kSkillStatCount; ++s) {
        // A stat with a base change of 0 but 2 per level must be listed too, or sums over the list
        // would miss it.
        if (definition_->statChange.get(s) != 0 || (perLevel && perLevel->statChange.get(s) != 0))
            changedStats_.push_back(s);
        if (definition_->statMult.get(s) != 0 || (perLevel && perLevel->statMult.get(s) != 0))
            multipliedStats_.push_back(s);
    }
}

// The reference is to the skill's own list, whose contents are replaced when a getter runs after a
// change of definition.
const Array<int>& Skill::getChangedStats() const
{
    listSetStats();
    return changedStats_;
}

const Array<int>& Skill::getMultipliedStats() const
{
    listSetStats();
    return multipliedStats_;
}

// ---------------------------------------------------------------- the use check

void Skill::restartUseCheck()
{
    if (isPlayerOwned()) {
        useCheckPassed_ = true;
        return;
    }
    const float t = definition_ ? definition_->getUseCheckTime(getLevel()) : 0.0f;
    // With no use-check time at this level, the flag and the timer stay as they are.
    if (!(t > 0.0f))
        return;
    // A time of 10 gives a wait between 9 and 11, which keeps monsters with the same skill from
    // acting in step.
    useCheckTimer_.start(RandomSystem::varyByPercent(t, kUseCheckVariance));
    useCheckPassed_ = false;
}

void Skill::updateUseCheck(float dt)
{
    if (isPlayerOwned()) {
        useCheckPassed_ = true;
        return;
    }
    // Without a use-check time the flag never changes, whatever the check
    // against the enemy finds: most monster skills, every step.
    if (!definition_ || !definition_->hasUseCheckTime())
        return;
    // A passed check is given up as soon as the skill can't be used on the current enemy. The
    // monster then waits out a new time and must pass another roll.
    if (useCheckPassed_ && sentient_ && !canUse(sentient_, sentient_->getEnemy(), 0, false))
        restartUseCheck();
    const int level = getLevel();
    const float t = definition_->getUseCheckTime(level);
    if (!(t > 0.0f))
        return;
    // Covers the first step of a new skill: the flag starts as passed, and this clears it until a
    // wait and a roll have gone by.
    if (!useCheckTimer_.isActive()) {
        restartUseCheck();
        return;
    }
    useCheckTimer_.update(dt);
    if (!useCheckTimer_.isExpired())
        return;
    // Each expiry rolls anew, so a skill that had passed and was not used can lose the flag again.
    // With a chance of 0.25, a roll of 0.2 passes and 0.3 does not.
    useCheckPassed_ = RandomSystem::randomFloat() < definition_->getUseCheckChance(level);
    useCheckTimer_.start(RandomSystem::varyByPercent(t, kUseCheckVariance));
}

// ---------------------------------------------------------------- what the owner learns

void Skill::showUseFailure(Sentient* owner, int code) const
{
    if (!owner)
        return;
    if (code == kSkillUseNotEnoughPower) {
        const CharacterClass* c = owner->getCharacterClass();
        // The class names its own power; the general token stands in for an owner without a class.
        const String power = c ? c->powerName : String("$$Power$$");
        owner->sendMessage(Translation::makeToken("NotEnoughPower", "%s", power.c_str()), kMessageKindPower);
        return;
    }
    if (const char* text = refusalText(code))
        owner->sendMessage(text, kMessageKindRefused);
}

void Skill::notifyUsed(Sentient* owner, bool success) const
{
    // Monsters use skills through the same path, so the test for a player belongs here.
    if (!owner || !definition_ || !gGame || !Game::isPlayer(owner))
        return;
    gGame->sendCommandToPlayer(owner,
                               String::format("usedSkill %d %d", definition_->getDefinitionIndex(), success ? 1 : 0));
}

// ---------------------------------------------------------------- modified values

float Skill::modified(float value, DynamicStat modifier, const Sentient* user) const
{
    // Modifiers work on the local copy of the value. Without a user the value comes back
    // unchanged.
    if (user)
        user->applyModifierToValue(modifier, this, nullptr, value);
    return value;
}

float Skill::getHateChange(const Sentient* user) const
{
    return definition_ ? modified(definition_->getHateChange(getLevel()), kDynamicStatHateChange, user) : 0.0f;
}

// Shares its modifier with getHateChange and getReduceAllHate, so one modifier on the user scales
// all three.
float Skill::getSilentHateChange(const Sentient* user) const
{
    return definition_ ? modified(definition_->getSilentHateChange(getLevel()), kDynamicStatHateChange, user) : 0.0f;
}

float Skill::getReduceAllHate(const Sentient* user) const
{
    return definition_ ? modified(definition_->getReduceAllHate(getLevel()), kDynamicStatHateChange, user) : 0.0f;
}

float Skill::getCastTime(const Sentient* user) const
{
    return definition_ ? modified(definition_->getCastTime(getLevel()), kDynamicStatCastTime, user) : 0.0f;
}

void Skill::addOwnDynamicStatChange(DynamicStat modifier, float& value) const
{
    // Passive skills are left out because the skill list sums theirs for the owner; adding them
    // here too would count them twice.
    if (definition_ && !definition_->passive)
        value += definition_->getDynamicStatChange(getLevel(), modifier);
}

float Skill::getOwnDynamicStatMult(DynamicStat modifier) const
{
    // Gives 0, not 1, when the skill has no multiplier of its own.
    return definition_ && !definition_->passive ? definition_->getDynamicStatMult(getLevel(), modifier) : 0.0f;
}

// ---------------------------------------------------------------- the AI's choice

int Skill::getHealAmount(const Entity* target) const
{
    // The plain heal for the AI's estimate, without the user's critical roll that the public
    // overload makes.
    return definition_ ? definition_->getHeal(target, getLevel()) : 0;
}

Sentient* Skill::findMostWounded(Sentient* owner) const
{
    if (!owner || !definition_)
        return nullptr;
    Array<Sentient*> members;
    owner->getPartyMembersInRange(members, definition_->maxRange);
    Sentient* best = nullptr;
    // Starting at 1 leaves out members at full health. The strict comparison keeps the first of
    // equals: of 0.6, 0.4 and 0.4 the second member is chosen.
    float lowest = 1.0f;
    for (Sentient* member : members) {
        if (!member || !member->isAlive())
            continue;
        const float f = member->getHealthFraction();
        if (f < lowest) {
            lowest = f;
            best = member;
        }
    }
    return best;
}

float Skill::computePriority(Sentient* owner)
{
    // Reset first, so that each early return leaves 0 stored and not the priority of an earlier
    // call.
    priority_ = 0.0f;
    const SkillDefinition* d = definition_;
    if (!d || !useCheckPassed_ || !owner || !isReady() || d->passive)
        return priority_;
    Entity* enemy = owner->getEnemy();
    // Saved for tough enemies: those of a covenant (a monster's rarity joins
    // with the actors).
    if (d->saveForToughEnemies && !(enemy && enemy->getCovenantIndex() != -1))
        return priority_;
    // The use checks (a path test among them) come last: a skill that the
    // situation gives no priority answers 0 either way.
    const float p = d->basePriority;
    // Reads the enemy without a null test, so it may be called only where the enemy is known to
    // exist, as in the two cases below.
    auto resistanceFactor = [&]() {
        const DamageType type = d->getDamageType();
        const float resistance = static_cast<float>(enemy->getStat(damageTypeToStat(type)));
        return gGameDefinitions ? gGameDefinitions->getResistanceFactor(resistance, owner->getStat(kCharacterStatLevel))
                                : 0.0f;
    };
    auto takesEffect = [&](Entity* e) { return e && d->statusEffect && e->canAddStatusEffect(d->statusEffect, owner); };
    float priority = 0.0f;
    switch (d->skillType) {
    case kSkillTypeDot:
        // Falls as the enemy loses health: with p 0.8, health at 0.7 and a resistance factor of
        // 0.25 it is (0.8 - 0.3) * 0.75 = 0.375. For a nearly dead enemy it can drop below 0,
        // which counts as no wish to use the skill.
        if (takesEffect(enemy))
            priority = (p - (1.0f - enemy->getHealthFraction())) * (1.0f - resistanceFactor());
        break;
    case kSkillTypeDirectDamage:
        if (enemy)
            priority = p * (1.0f - resistanceFactor());
        break;
    case kSkillTypeSituational:
        // kStatusTypeNormal means that no status is required, and such a skill gets no priority
        // here.
        if (d->requiredEnemyStatus != kStatusTypeNormal && enemy && enemy->checkStatus(d->requiredEnemyStatus))
            priority = p;
        break;
    case kSkillTypeFinish:
        if (enemy) {
            const float f = enemy->getHealthFraction();
            // Ignores the base priority: health at 0.05 gives 1, at 0.15 gives 0.75, and from 0.2
            // up gives 0.
            priority = f < 0.1f ? 1.0f : f < 0.2f ? 0.75f : 0.0f;
        }
        break;
    case kSkillTypeHeal:
        if (Sentient* wounded = findMostWounded(owner)) {
            const int missing = wounded->getMaxHealth() - wounded->getHealth();
            // Waits until the whole heal would be of use. At 150 of 200 health 50 is missing: a
            // heal of 40 is considered, with priority p - 0.75, while one of 60 is not.
            if (missing >= getHealAmount(wounded))
                priority = p - wounded->getHealthFraction();
        }
        break;
    case kSkillTypeBuff:
        // chooseTarget finds someone only if the effect can still be added, so the buff is not
        // wished for when nobody can take it.
        if (chooseTarget(owner))
            priority = p;
        break;
    case kSkillTypeDebuff:
        if (takesEffect(enemy))
            priority = p;
        break;
    case kSkillTypeStealth:
        // A monster's own test of its target joins with the actors.
        priority = owner->hasFlag(kEntityStateStealthed) ? 0.0f : p;
        break;
    case kSkillTypeSimple: priority = p; break;
    default: break;
    }
    // These flags replace whatever the skill type gave above. With both set, unhide wins.
    if (d->unhide)
        priority = owner->isHidden() ? 1.0f : 0.0f;
    else if (d->hide)
        priority = owner->isHidden() ? 0.0f : 1.0f;
    // Run only for skills that still have a priority, which spares the others the line traces at
    // the end of canUse.
    if (priority > 0.0f && !canUse(owner, enemy, 0, false))
        priority = 0.0f;
    // A random part scaled by 5 percent of the priority, 0.02 for 0.4, varies the choice between
    // skills that would otherwise tie.
    if (priority > 0.0f)
        priority += RandomSystem::randomScaled(0.05f * priority);
    priority_ = priority;
    return priority_;
}

// Null means there is nobody to use the skill on, such as a heal with no wounded member or an
// attack without an enemy.
Entity* Skill::chooseTarget(Sentient* owner) const
{
    const SkillDefinition* d = definition_;
    if (!d || !owner)
        return nullptr;
    if (d->skillType == kSkillTypeHeal)
        return findMostWounded(owner);
    if (d->skillType == kSkillTypeBuff) {
        if (!d->statusEffect)
            return nullptr;
        Array<Sentient*> candidates;
        if (owner->getAffectsParty())
            owner->getPartyMembersInRange(candidates, d->maxRange);
        // The owner comes last, so party members are served first; without getAffectsParty the
        // owner is the only candidate.
        candidates.push_back(owner);
        // Takes the first living candidate that can receive the effect, with no ranking among
        // them.
        for (Sentient* c : candidates)
            if (c && c->isAlive() && c->canAddStatusEffect(d->statusEffect, owner))
                return c;
        return nullptr;
    }
    return d->self ? owner : owner->getEnemy();
}

bool Skill::canTarget(Entity* target) const
{
    const SkillDefinition* d = definition_;
    if (!d || !target || !sentient_)
        return false;
    // Tested before needsEnemy, so a skill with both flags follows the friend rules alone.
    if (d->needsFriend) {
        // An NPC suits when it has no covenant (-1) or the owner's own; the ally and faction tests
        // below are not asked for it.
        if (target->getNpcType() != kNpcTypeNone)
            return target->getCovenantIndex() == -1 || target->getCovenantIndex() == sentient_->getCovenantIndex();
        return target == sentient_ || sentient_->isAlly(target) || sentient_->isFriendlyFaction(target);
    }
    if (d->needsEnemy)
        return sentient_->EntityBase::canAttack(target);
    // A skill that needs neither friend nor enemy accepts no chosen target.
    return false;
}
