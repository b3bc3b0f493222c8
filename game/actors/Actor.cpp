// The actor's life: construction and its listener class, the setup from a
// monster type, the step with its death states, the choice among its
// behaviours, and what it answers as an entity and as a creature.
#include "game/actors/Actor.h"

#include <cmath>

#include "engine/core/Math.h"
#include "engine/core/Prefetch.h"
#include "engine/core/RandomSystem.h"
#include "engine/core/Report.h"
#include "engine/core/Saturate.h"
#include "engine/database/Database.h"
#include "engine/objects/ClassInfo.h"
#include "engine/objects/Event.h"
#include "game/actors/ActorCovenant.h"
#include "game/actors/Behavior.h"
#include "game/actors/Inventory.h"
#include "game/actors/Item.h"
#include "game/actors/Player.h"
#include "game/actors/Skill.h"
#include "game/defs/DamageList.h"
#include "game/defs/GameDefinitions.h"
#include "game/defs/MonsterArchetype.h"
#include "game/defs/MonsterBaseInfo.h"
#include "game/defs/MonsterType.h"
#include "game/defs/NameGenerator.h"
#include "game/defs/SkillDefinition.h"
#include "game/server/Game.h"
#include "game/server/SpawnSystem.h"
#include "game/world/World.h"

// Runs a monster or other computer-led creature from its setup to the removal of its corpse.
// setupMonster layers a monster type over its archetype, and later getters read those same two
// records, which may be null before then. While the actor lives, a step decides whether it is
// awake, refreshes its enemies, lets one behaviour of an ordered list think, and walks; once it is
// dead, the step only advances a death state machine. Stats, damage and rewards come from the base
// tables by level, scaled by difficulty and the archetype. deathHandled_ ties the two halves
// together: once set, loot, experience and score are no longer given.
ClassInfo* Actor::sClassInfo = nullptr;
const Event* Actor::sEnemyHealedEvent = nullptr;
const Event* Actor::sEnemyBuffedEvent = nullptr;
const Event* Actor::sPassToBehaviorEvent = nullptr;
const Event* Actor::sHeardSoundEvent = nullptr;

namespace {

// A move shorter than this in x and y is no move.
constexpr float kMoveEpsilon = 0.01f;

// Halves go up, towards positive infinity: 2.5 gives 3 and -2.5 gives -2. The result passes
// through saturatingInt because a plain cast of a double outside int's range is undefined.
int roundHalfUp(double value) { return saturatingInt(std::floor(value + 0.5)); }

int worldDifficulty() { return gWorld ? gWorld->getDifficulty() : 0; }

} // namespace

// The four timers are members of the actor, and the list from getTimers() is given their
// addresses. Only the activity timer starts here, so that checkActivity has an expiry to wait for;
// corpseTimer_ is started by becomeCorpse.
Actor::Actor()
{
    for (Timer* timer : {&activityTimer_, &sensesTimer_, &hearingTimer_, &corpseTimer_}) {
        timer->setRegistered();
        getTimers().add(timer);
    }
    activityTimer_.setMinMax(kActivityTimeMin, kActivityTimeMax);
    activityTimer_.start();
}

// behaviors_ owns the behaviours and current_ merely points at one of them, so the pointer is
// cleared before they are deleted. The running behaviour gets no end() call here.
Actor::~Actor()
{
    clearEnemies();
    current_ = nullptr;
    behaviors_.deleteMembers();
}

// ---------------------------------------------------------------- class registration

void Actor::registerClass()
{
    // Without a registry sClassInfo stays null. It is assigned from the registry's return value,
    // so registerHandlers, which dereferences it, can only run once this call has returned.
    sClassInfo = gClassInfoRegistry ? gClassInfoRegistry->registerClass("Actor", "Sentient", &Actor::registerEvents,
                                                                        &Actor::registerHandlers)
                                    : nullptr;
}

// registerHandlers hands these pointers on, so the event types must be registered before it runs.
// gEventSystem must exist by then; it is not tested.
void Actor::registerEvents()
{
    sEnemyHealedEvent = gEventSystem->registerEventType("EnemyHealed");
    sEnemyBuffedEvent = gEventSystem->registerEventType("EnemyBuffed");
    sPassToBehaviorEvent = gEventSystem->registerEventType("PassToBehavior");
    sHeardSoundEvent = gEventSystem->registerEventType("HeardSound");
}

void Actor::registerHandlers()
{
    sClassInfo->addHandler(sEnemyHealedEvent, makeEventHandler(&Actor::onEnemyHealed));
    sClassInfo->addHandler(sEnemyBuffedEvent, makeEventHandler(&Actor::onEnemyBuffed));
    sClassInfo->addHandler(sPassToBehaviorEvent, makeEventHandler(&Actor::onPassToBehavior));
    sClassInfo->addHandler(sHeardSoundEvent, makeEventHandler(&Actor::onHeardSound));
    // This event type belongs to Sentient; the actor registers none of its own for it and only
    // adds its handler.
    sClassInfo->addHandler(Sentient::getEventType(kEventEnemyKilled), makeEventHandler(&Actor::onEnemyKilled));
}

// ---------------------------------------------------------------- setup

void Actor::addStatusEffects(const Array<String>& names)
{
    // A name the database does not know is skipped, and without a database nothing is added. The
    // actor itself is passed along with each effect.
    for (const String& name : names)
        if (DatabaseEntry* entry = gDatabase ? gDatabase->findEntry(name) : nullptr)
            addStatusEffect(entry, this, 1);
}

// Order matters here: class, level and base info come first because the base damage and armour
// getters read them back, and the archetype's part goes before the type's, which adds to it or
// replaces it. With a null type, or one without an archetype, the actor is left untouched.
// fromSave leaves out the archetype's learnable skills and the starting items.
void Actor::setupMonster(const MonsterType* type, int level, bool fromSave)
{
    if (!type || !type->archetype)
        return;
    monsterType_ = type;
    archetype_ = type->archetype;
    const MonsterArchetype& a = *archetype_;
    setClass(a.classIndex, false);
    getStats()->set(kCharacterStatLevel, level);
    setDefinition(type->entry);
    baseInfo_ = gGameDefinitions ? gGameDefinitions->getMonsterBaseInfo(a.classIndex) : nullptr;

    // The attribute stats must lie one after another from kCharacterStatBaseStrength, in the order
    // in which the base info counts its attributes.
    if (baseInfo_)
        for (int i = 0; i < MonsterBaseInfo::kAttributeCount; ++i)
            getStats()->set(kCharacterStatBaseStrength + i, baseInfo_->getAttribute(i, level));
    // These getters look up the level set above and baseInfo_. Without base info the damage comes
    // from Sentient and the armour is 0.
    getStats()->set(kCharacterStatMinDamage, getBaseMinDamage());
    getStats()->set(kCharacterStatMaxDamage, getBaseMaxDamage());
    getStats()->set(kCharacterStatArmor, getBaseArmor());

    const float speedMult = gGameDefinitions ? gGameDefinitions->getDifficultyMoveSpeedMult(worldDifficulty()) : 1.0f;
    // Only the walking speed is scaled by difficulty: a base of 5 with a factor of 1.1 gives 5.5,
    // stored as 6. The sprint speed is rolled once and kept. updateStatSpecific later hands out
    // one or the other as the movement stat.
    moveSpeed_ = roundHalfUp(static_cast<double>(a.baseSpeed) * speedMult);
    sprintSpeed_ = RandomSystem::randomIntRange(a.minSprintSpeed, a.maxSprintSpeed);
    activityDistance_ = a.idleDistance;
    setModel(a.modelName);
    setFaction(type->getFactionName());

    npc_ = a.npc;
    setAlpha(a.alpha);
    // Archetype and type resistances add up. The sum is made in 64 bits so that two large values
    // cannot overflow before saturatingInt sees them.
    for (int t = 0; t < kDamageTypeCount; ++t)
        resistance_[t] =
            saturatingInt(int64_t{a.baseResistance[static_cast<size_t>(t)]} + type->resistance[static_cast<size_t>(t)]);

    addStatusEffects(a.enhancements);
    if (gGame)
        gGame->cloneBehaviorStack(archetype_, this, behaviors_);
    for (const String& name : a.skills)
        addSkill(name);
    // The skill points are spent inside this call, over the skills held at that moment. The type's
    // skills and the death skill are added afterwards and get points only when spendSkillPoints
    // runs again, as on a level gain.
    if (!fromSave)
        addArchetypeSkills();
    addStatusEffects(type->enhancements);
    for (const String& name : type->skills)
        addSkill(name);

    // The type's death skill replaces the archetype's rather than joining it. deathSkill_ is set
    // only if the skill could be added, and becomeCorpse looks the skill up again by that
    // definition.
    const String& deathSkill = !type->deathSkill.empty() ? type->deathSkill : a.deathSkill;
    if (!deathSkill.empty())
        if (Skill* skill = addSkill(deathSkill))
            deathSkill_ = skill->getDefinition();

    setModel(!type->modelName.empty() ? type->modelName : a.modelName);
    setRadius(a.radius);
    // Only the seed is drawn here; getName makes the name from it when first asked.
    setNameSeed(RandomSystem::randomRaw(0));
    // Intensity and colour are taken as a pair from one source. A type's intensity of 0 means
    // unset and lets the archetype's light through, so a type cannot switch that light off with a
    // 0.
    if (type->lightIntensity > 0.0f) {
        setLightIntensity(type->lightIntensity);
        setLightColor(type->lightColor);
    } else if (a.lightIntensity > 0.0f) {
        setLightIntensity(a.lightIntensity);
        setLightColor(a.lightColor);
    }
    for (int surface : type->hideSurfaces)
        setMeshVisible(surface, false);
    for (int surface : a.hideSurfaces)
        setMeshVisible(surface, false);

    // Monsters placed together tend to hide together.
    const bool lastHidden = gGame && gGame->takeLastActorHidden();
    // The group bonus counts only for an archetype that can hide by itself. With a chance of 0.2
    // and an extra of 0.5, an actor set up after a hidden one hides with 0.7, otherwise with 0.2;
    // an archetype at 0 stays visible whatever came before.
    if (a.hideChance > 0.0f) {
        const float chance = a.hideChance + (lastHidden ? a.groupExtraHideChance : 0.0f);
        if (RandomSystem::randomFloat() < chance) {
            setHidden(true);
            if (gGame)
                gGame->setLastActorHidden(true);
        }
    }
    if (!a.canBeHurt)
        setEntityFlag(kFlagInvulnerable, true);

    // This stat holds the level, at least 1, and not the points of a skill: spendSkillPoints
    // starts one slot further on and leaves it alone. It is set before updateStats so that the
    // recount sees it.
    getStats()->set(kCharacterStatSkill1, level > 1 ? level : 1);
    updateStats(true);
    if (!fromSave) {
        for (DatabaseEntry* item : a.startingItems)
            equipItem(item, a.randomItems, 0);
        if (!a.randomItems && !a.startingItems.empty())
            updateStats(false);
    }
}

Skill* Actor::addSkillByName(const String& name)
{
    SkillList* list = getSkillList();
    if (!list)
        return nullptr;
    // The last argument is one more than the number of skills held, so 1 for the first. That is
    // the same offset from kCharacterStatSkill1 that slotOf in spendSkillPoints gives the first
    // skill of the list.
    return static_cast<Skill*>(list->addSkillByName(name, this, 0, getNumSkills() + 1));
}

// Required skills come first, then a distinct random choice, and the points are spent last so that
// both kinds compete for them. Does nothing for an archetype that does not use skill points.
void Actor::addArchetypeSkills()
{
    if (!archetype_ || !archetype_->useSkillPoints)
        return;
    for (const String& name : archetype_->requiredSkills)
        addSkillByName(name);
    if (archetype_->numRandomSkills > 0) {
        Array<int> picks;
        RandomSystem::pickDistinct(archetype_->randomSkills.count(), archetype_->numRandomSkills, picks);
        // Each picked index is checked against the list before use, so a pick that does not fit
        // adds no skill.
        for (int i : picks)
            if (archetype_->randomSkills.validIndex(i))
                addSkillByName(archetype_->randomSkills[static_cast<size_t>(i)]);
    }
    spendSkillPoints();
}

// Shares the points out afresh on every call: the slots are emptied and the whole total for the
// level is spent again, so calling it twice gives nothing extra. Each round raises the skill whose
// next level has the lowest weighted cost. With two skills costing 1, then 2, at weight 1 and 4
// points, the first goes to 1, the second to 1, the first to 2, and the second's next 2 cannot be
// paid.
void Actor::spendSkillPoints()
{
    if (!archetype_ || !archetype_->useSkillPoints)
        return;
    Stats& stats = *getStats();
    // Added in 64 bits, as the archetype's points and the level's total could together pass the
    // range of an int.
    int64_t points = int64_t{archetype_->startingSkillPoints} +
                     (gGameDefinitions ? gGameDefinitions->getTotalSkillPoints(getStat(kCharacterStatLevel)) : 0);
    // Skill k of the list keeps its points in Skill1 + k + 1.
    const int count = std::min(getNumSkills(), kCharacterStatSkill60 - kCharacterStatSkill1);
    // For the last skill, k = count - 1, this gives Skill1 + count, which the limit on count keeps
    // at or below Skill60. A larger count would write into whatever stats follow.
    auto slotOf = [](int k) { return kCharacterStatSkill1 + k + 1; };
    for (int k = 0; k < count; ++k)
        stats.set(slotOf(k), 0);
    for (;;) {
        int best = -1;
        int bestScore = 0;
        int bestCost = 0;
        for (int k = 0; k < count; ++k) {
            const Skill* skill = getSkillByIndex(k);
            const SkillDefinition* d = skill ? skill->getDefinition() : nullptr;
            if (!d)
                continue;
            const int level = stats.get(slotOf(k));
            const int maximum = d->getMaxLevel();
            // A maximum of 0 or less means that the skill has no upper level.
            if (maximum > 0 && level >= maximum)
                continue;
            const int cost = skill->getCostForLevel(level);
            // A raise that costs nothing with no maximum would never end the spending.
            if (cost <= 0 && maximum <= 0)
                continue;
            const int score = roundHalfUp(static_cast<double>(cost) * d->comparePointsMult);
            // The strict comparison keeps the earlier skill on a tie, so the order of the skill
            // list decides between equal scores.
            if (best == -1 || score < bestScore) {
                best = k;
                bestScore = score;
                bestCost = cost;
            }
        }
        // The price compared is the real cost, not the weighted score. Spending ends when the
        // chosen skill is too dear, even if another is affordable: at 3 points, a skill of cost 4
        // and weight 0.5 scores 2 and beats one of cost 3 and weight 1, so the loop stops.
        if (best == -1 || points < bestCost)
            break;
        points -= bestCost;
        stats.add(slotOf(best), 1);
    }
}

int Actor::getNumLearnableSkills() const { return archetype_ && archetype_->useSkillPoints ? getNumSkills() : 0; }

// ---------------------------------------------------------------- the step

void Actor::update(float dt)
{
    Sentient::update(dt);
    // isDead() and the death state are separate: on the first step after a fatal blow the state
    // still reads alive, and updateDeath takes that as its cue to call die(). Nothing of the
    // living step runs for a dead actor.
    if (isDead()) {
        updateDeath();
        return;
    }
    // Decided before the block below, so an actor that wakes acts in the same step. The enemy list
    // is refreshed before think() so that the behaviours choose by the current enemies.
    checkActivity();
    if (active_) {
        scanForEnemies();
        updateEnemyList(dt);
        updateSkillAi();
        think(dt);
        // On a level that is not loaded the actor still thinks but does not walk.
        if (gWorld && gWorld->isLevelLoaded(getPosition().level))
            walk(dt);
    }
    // These three run for sleeping actors as well, so a figure that does not think still turns,
    // plays its idle animation and fades.
    faceWhileIdle();
    playIdleAnimation(false);
    updateVisibility();
}

// The stages are meant to run in order, 0, 1, 2, each giving the memory asked for by the one
// before time to arrive. Stage 0 therefore works with addresses alone and reads no field; stage 1
// reads the object; stage 2 follows the behaviour pointers fetched in stage 1.
void Actor::prefetchStep(int stage) const
{
    if (stage == 0) {
        // The path's steps are read one at a time while walking: the object
        // is asked for around them, the next step once the object is here.
        const char* at = reinterpret_cast<const char*>(this);
        const char* steps = reinterpret_cast<const char*>(path_.steps);
        const char* after = steps + sizeof(path_.steps);
        prefetchMemory(at, static_cast<size_t>(steps - at));
        prefetchMemory(after, static_cast<size_t>(at + sizeof(Actor) - after));
        return;
    }
    prefetchCreature(stage, active_);
    // A sleeping actor neither thinks nor walks: its behaviours and path wait.
    if (!active_)
        return;
    if (stage == 1) {
        prefetchMemory(behaviors_.data(), static_cast<size_t>(behaviors_.count()) * sizeof(BehaviorBase*));
        behaviorTimers_.prefetchCounting();
        // The index is tested against the array's size as well as the path's count, so the address
        // stays inside the array even if the count were too large.
        if (path_.stepIndex >= 0 && path_.stepIndex < path_.stepCount && path_.stepIndex < PathSteps::kMaxSteps)
            prefetchMemory(&path_.steps[path_.stepIndex], sizeof(Direction));
    } else if (stage == 2) {
        for (const BehaviorBase* behavior : behaviors_)
            prefetchMemory(behavior, 128);
    }
}

// Normally advances one death state per step: alive to dying, dying to dead, dead to fading out,
// then gone. Without a dying animation the first step goes straight to dead, and a resurrection
// leads from dead back to alive.
void Actor::updateDeath()
{
    if (archetype_ && archetype_->hiddenWhenDead)
        setHidden(true);
    switch (getDeathState()) {
    case kDeathStateAlive:
        die();
        // The animation's number is remembered so that the next state can tell whether this
        // animation is still the one playing.
        if (playAnimationByName("dying", kAnimationPriorityDying, kAnimationHold, false, false))
            dyingAnimation_ = getAnimation();
        else
            becomeCorpse();
        break;
    case kDeathStateDying:
        // Any one of the three ends the dying state: another animation took over, the last frame
        // is held, or the animation is over. Waiting for the finish alone could leave the actor
        // dying for ever after an interruption.
        if (getAnimation() != dyingAnimation_ || isAnimationHeld() || hasAnimationFinished())
            becomeCorpse();
        break;
    case kDeathStateDead:
        playDeadAnimation();
        if (corpseTimer_.isExpired()) {
            // A covenant's resurrection time raises its members (a Unique one
            // stays a corpse); without one the corpse fades.
            if (const Covenant* covenant = getCovenant(); covenant && covenant->getResurrectionTime(this) > 0.0f) {
                resurrect();
                break;
            }
            setDeathState(kDeathStateFadingOut);
            // The corpse timer is used a second time, now to measure the fade; the next state
            // waits for it.
            corpseTimer_.start(kFadeOutTimer);
            fadeTo(0.0f, kFadeOutTime);
        }
        break;
    case kDeathStateFadingOut:
        playDeadAnimation();
        if (!corpseTimer_.isExpired())
            break;
        // Falls through so that the deletion is asked for in this same step.
        setDeathState(kDeathStateGone);
        [[fallthrough]];
    case kDeathStateGone:
        // The actor may go on being updated in this state until it is deleted, so a delete event
        // already posted keeps it from asking again.
        if (gGame && !findPostedEvent(Entity::getDeleteEvent()))
            gGame->deleteEntity(this, false);
        break;
    }
}

// The dying figure holds its last frame at a higher priority than "dead", so
// the corpse takes over from it by force.
void Actor::playDeadAnimation()
{
    // Force is used only while the dying animation is still the current one; later calls, one per
    // step, go by the normal priorities. The test for -1 keeps an actor without a recorded dying
    // animation from matching a figure that plays nothing.
    const bool overDying = dyingAnimation_ != -1 && getAnimation() == dyingAnimation_;
    playAnimationByName("dead", kAnimationPriorityDead, kAnimationLoop, overDying, false);
}

void Actor::checkActivity()
{
    // The answer is renewed only when the timer runs out; in between, active_ keeps its last
    // value.
    if (!activityTimer_.isExpired())
        return;
    activityTimer_.start();
    const bool wasActive = active_;
    const Covenant* covenant = getCovenant();
    // These actors stay awake at any distance: those not allowed to sleep, those a player leads,
    // and covenant members who are away.
    if (!canSleep_ || isLedByPlayer() || (covenant && covenant->isMemberAway(this))) {
        active_ = true;
        return;
    }
    float d = EntityBase::kNoDistance;
    if (gGame)
        gGame->getNearestPlayer(getPosition(), &d);
    if (active_) {
        // Only an actor with no behaviour or the sleep behaviour may fall asleep, so nothing under
        // way is cut off. With an activity distance of 20, a player at 19 wakes a sleeper, one at
        // 21 lets an unoccupied actor sleep, and at exactly 20 the state stays as it was.
        if ((!current_ || current_->getType() == kActorBehaviorSleep) && d > activityDistance_)
            active_ = false;
    } else if (d < activityDistance_) {
        active_ = true;
    }
    // A sleeping actor no longer runs updateEnemyList, so its list is emptied now instead of going
    // stale.
    if (wasActive && !active_)
        clearEnemies();
}

bool Actor::isSleepingOrIdle() const
{
    // An actor without a current behaviour has type -1 and counts as neither, so faceWhileIdle
    // does not turn it.
    const int type = getCurrentBehaviorType();
    return type == kActorBehaviorSleep || type == kActorBehaviorIdle;
}

// A quest giver looks at the player who talks to it; at rest a guard faces its
// covenant's lifestone and the covenant's other people turn their backs to it.
void Actor::faceWhileIdle()
{
    if (npc_ && archetype_ && archetype_->givesQuests && gGame) {
        Entity* player = gGame->getNearestPlayer(getPosition());
        if (player && player->isSentient() && static_cast<Sentient*>(player)->getFocusEntity() == this &&
            getDistance(player, false) < archetype_->maxLookAtDistance && canTurn() && isSleepingOrIdle())
            faceEntity(player, false);
    }
    // A guard passes whether or not it is an NPC; anyone else must be an NPC outside a party.
    if (!guard_ && !(npc_ && !isInParty()))
        return;
    const Covenant* covenant = getCovenant();
    const Entity* stone = covenant ? covenant->getLifestone() : nullptr;
    if (stone && isSleepingOrIdle())
        faceEntity(stone, !guard_);
}

void Actor::playIdleAnimation(bool low)
{
    const bool hidden = isHidden();
    const int priority = low      ? kAnimationPriorityOverride
                         : hidden ? kAnimationPriorityIdleHidden
                                  : kAnimationPriorityIdle;
    // The names are built once, on the first call, because living actors ask for this animation in
    // each step.
    static const AnimationName kIdle("idle");
    static const AnimationName kIdleHiding("idleHiding");
    playAnimationByName(hidden ? kIdleHiding : kIdle, priority, kAnimationLoop, false, false);
}

void Actor::updateVisibility()
{
    // Written as a negated comparison so that a distance that is not a number also switches the
    // effect off, along with 0 and negative ones.
    if (!archetype_ || !(archetype_->invisibleDistance > 0.0f))
        return;
    const Entity* nearest = getNearestEnemy();
    // Without an enemy no new fade is asked for, so the actor keeps the visibility it last had.
    if (!nearest)
        return;
    // With an invisible distance of 10, an enemy at 12 makes the actor fade out, while one at 10
    // or nearer brings back the archetype's own alpha.
    fadeTo(getDistance(nearest, false) > archetype_->invisibleDistance ? 0.0f : archetype_->alpha, 1.0f);
}

// ---------------------------------------------------------------- behaviours

int Actor::getCurrentBehaviorType() const { return current_ ? current_->getType() : -1; }

// Ends the old behaviour before starting the new one; null just stops the old. Setting the current
// behaviour again does nothing, so it is not restarted. The finished flag is cleared before
// start(), which leaves start() free to set it at once.
void Actor::setBehavior(BehaviorBase* behavior)
{
    if (behavior == current_)
        return;
    if (current_)
        current_->end();
    current_ = behavior;
    if (current_) {
        current_->setFinished(false);
        current_->start();
    }
}

// Gathers the timers of all behaviours into one list, so those of waiting behaviours run on too.
// Only the count is compared: a change to behaviors_ is noticed here when it alters the number of
// entries.
void Actor::updateBehaviorTimers(float dt)
{
    if (behaviorTimersTaken_ != behaviors_.count()) {
        for (BehaviorBase* behavior : behaviors_)
            behavior->moveTimersTo(behaviorTimers_);
        behaviorTimersTaken_ = behaviors_.count();
    }
    behaviorTimers_.update(dt);
}

// The order of behaviors_ is the order of precedence. With A, B, C and B running, A is asked and
// may take over; if it declines, the loop reaches B and stops, and C is not asked. mustContinue()
// shuts out even A. A behaviour that should not continue is ended first, and may then be chosen
// again like the others.
void Actor::chooseBehavior()
{
    if (current_ && current_->mustContinue())
        return;
    if (current_ && !current_->shouldContinue())
        setBehavior(nullptr);
    for (BehaviorBase* behavior : behaviors_) {
        if (behavior == current_)
            return;
        if (behavior->shouldRun()) {
            setBehavior(behavior);
            return;
        }
    }
}

// Timers advance before the choice, so a behaviour whose wait ends in this step can be picked in
// it.
void Actor::think(float dt)
{
    updateBehaviorTimers(dt);
    chooseBehavior();
    if (current_)
        current_->think(dt);
}

void Actor::processSimpleEvent(SimpleEvent event, Entity* other)
{
    Sentient::processSimpleEvent(event, other);
    // The running behaviour handles the event and the others are merely told of it. current_ is
    // compared afresh for each entry, so if a handler switches behaviours, the rest are judged by
    // the new one.
    for (BehaviorBase* behavior : behaviors_) {
        if (behavior == current_)
            behavior->processSimpleEvent(event, other);
        else
            behavior->simpleEventNotification(event, other);
    }
}

void Actor::processEvent(Event* event, bool release)
{
    if (!event)
        return;
    for (BehaviorBase* behavior : behaviors_) {
        // Reading an event moves its read position, so each behaviour gets it from the start.
        event->rewind();
        behavior->processEvent(event);
    }
    // An AI covenant's quest hears the events of its members.
    if (auto* covenant = dynamic_cast<ActorCovenant*>(getCovenant()))
        covenant->questEvent(event);
    // Sentient comes last because it receives the release flag: the behaviours and the covenant
    // must be done with the event by then, and nothing here touches it afterwards.
    event->rewind();
    Sentient::processEvent(event, release);
}

// Reaches the running behaviour only, unlike processEvent, which offers the event to the whole
// list. The event is not released here.
void Actor::passEventToBehavior(Event* event)
{
    if (!event || !current_)
        return;
    event->rewind();
    current_->processEvent(event);
}

void Actor::onPassToBehavior(Event* event) { passEventToBehavior(event); }

void Actor::printDebugInfo()
{
    Sentient::printDebugInfo();
    if (current_)
        current_->printDebug();
    else
        reportLine("Current behavior: None\n");
}

// ---------------------------------------------------------------- life

void Actor::die()
{
    // Loot goes first, while deathHandled_ is still false: dropLoot returns at once when it is
    // set, and the killer, told from there, can still ask for the experience and score values.
    dropLoot(true);
    setDeathState(kDeathStateDying);
    // Takes back what the actor had posted while alive, so that a pending attack, skill or
    // identification does not go off after its death.
    for (int which : {kEventIdentifyItem, kEventUseSkill, kEventAttack})
        cancelPostedEvents(Sentient::getEventType(which));
    clearEnemies();
    const bool questConcern =
        questActor_ ||
        (archetype_ && (archetype_->canBeRescued || archetype_->canReceiveDelivery || archetype_->canBeEscorted));
    // The quests and covenants hear of a concerning death from the kill's handling.
    if (!questConcern && npc_ && getCovenantIndex() == -1 && gGame)
        gGame->announceDeath(this, getKiller(), false);
    if (gGame)
        gGame->queueMonsterRespawn(this, getKiller());
    if (monsterType_ && !monsterType_->triggerOnDeath.empty() && gGame)
        gGame->broadcastTrigger(this, monsterType_->triggerOnDeath);
    // From here on dropLoot does nothing, and getXpValueMultiplier and getScoreForKill return 0,
    // so one death is not rewarded twice.
    deathHandled_ = true;
}

void Actor::becomeCorpse()
{
    setDeathState(kDeathStateDead);
    const Covenant* covenant = getCovenant();
    const float rise = covenant ? covenant->getResurrectionTime(this) : 0.0f;
    // One timer serves both outcomes: a positive resurrection time wins, otherwise the archetype's
    // fade time counts, and without an archetype the wait is 0. When it runs out, updateDeath asks
    // the covenant again which of the two applies.
    corpseTimer_.start(rise > 0.0f ? rise : archetype_ ? archetype_->deathFadeTime : 0.0f);
    if (deathSkill_)
        if (Skill* skill = getSkillByDefinition(deathSkill_))
            skill->use(this, nullptr, 0, true);
}

// The killer's and its first follower's luck add to the archetype's own; the
// killer hears of the kill.
void Actor::dropLoot(bool inWorld)
{
    // This return also skips the call to the killer at the end, so a guard's or NPC's death is not
    // reported to the killer from here.
    if (deathHandled_ || guard_ || npc_)
        return;
    int itemsChance = archetype_ ? archetype_->lootExtraItemsChance : 0;
    int magicChance = archetype_ ? archetype_->lootExtraMagicChance : 0;
    Entity* killer = getKiller();
    if (killer) {
        itemsChance += killer->getStat(kCharacterStatItemsChance);
        magicChance += killer->getStat(kCharacterStatMagicChance);
        // A follower counts for half, in whole numbers: an archetype chance of 10, a killer with
        // 30 and a follower with 15 make 10 + 30 + 7 = 47.
        if (const Sentient* sentient = dynamic_cast<const Sentient*>(killer))
            if (const Sentient* follower = sentient->getFirstFollower()) {
                itemsChance += follower->getStat(kCharacterStatItemsChance) / 2;
                magicChance += follower->getStat(kCharacterStatMagicChance) / 2;
            }
    }
    // Without a killer, or when inWorld is false, the chance is 0.
    const float inWorldChance = inWorld && killer ? killer->getSpawnLootInWorldChance() : 0.0f;
    // What does not fall into the world lies in the corpse, which needs the room.
    if (Inventory* held = getOwnInventory()) {
        // The bag must have its size before the loot is made. It is only ever enlarged here; one
        // that already has more slots keeps them.
        const InventoryBag* bag = held->getBag(kInventoryGroupIndexLoot);
        if (!bag || bag->getSize() < kCorpseLootSlots)
            held->setBagSize(kInventoryGroupIndexLoot, kCorpseLootSlots);
    }
    if (gSpawnSystem)
        gSpawnSystem->dropMonsterLoot(this, inWorldChance, itemsChance, magicChance);
    // Told after the loot is made and before die() sets deathHandled_.
    if (killer)
        killer->onKilledBy(this);
}

// Only a corpse at rest qualifies: not while the dying animation plays, nor once the fade has
// begun. Unique, legend and boss monsters are refused whatever the archetype says.
bool Actor::isRaisable() const
{
    if (!archetype_ || !archetype_->canBeRaised)
        return false;
    if (rarity_ == kMonsterRarityUnique || rarity_ == kMonsterRarityLegend || rarity_ == kMonsterRarityBoss)
        return false;
    return isDead() && getDeathState() == kDeathStateDead;
}

void Actor::resurrect()
{
    if (!isRaisable())
        return;
    // State and health have to be restored together: an actor marked alive with its health still
    // at 0 would be sent through die() again in its next step.
    setDeathState(kDeathStateAlive);
    setHidden(false);
    setHealth(getMaxHealth());
    // It blocks the way again, as it did before it fell.
    setSolid(true);
    // Forced, because the animation of the dead or dying figure may hold a higher priority than
    // idle.
    playAnimationByName("idle", kAnimationPriorityIdle, kAnimationLoop, true, false);
    if (Covenant* covenant = getCovenant()) {
        // A covenant member returns at the covenant's respawn point. Anyone else rises at a free
        // position near where it fell, or on the spot if none is found.
        teleportTo(covenant->getRespawnPosition(this));
        covenant->onHeroRevived(this);
    } else {
        Position spot;
        if (gGame && gGame->findFreePosition(getMovePosition(), kResurrectRings, spot, this, false, false, false, 0))
            teleportTo(spot);
    }
    respawnable_ = false;
    if (gGame)
        gGame->notifyQuestsOfResurrection(this);
}

// Without a covenant no corpse is brought back.
void Actor::removeCorpseIfFinal()
{
    // Skips the rest of the dying and the fade: the next updateDeath finds the gone state and asks
    // for the deletion. A living actor is left alone.
    if (isDead())
        setDeathState(kDeathStateGone);
}

// ---------------------------------------------------------------- home and roles

void Actor::setHomePosition(const Position& position)
{
    home_ = position;
    hasHome_ = true;
}

void Actor::setGuard(bool guard)
{
    guard_ = guard;
    // Setup may have hidden the actor by chance, and a guard has to be seen. Ending the guard duty
    // does not hide it again.
    if (guard)
        setHidden(false);
}

bool Actor::isLedByPlayer() const { return Game::isPlayer(getLeader()); }

bool Actor::isPlayerNear(float distance) const { return gGame && gGame->isPlayerWithin(getPosition(), distance); }

void Actor::setRarity(int rarity)
{
    rarity_ = rarity;
    updateStats(false);
}

bool Actor::isValidSkillTarget() const
{
    // NPCs of any kind but none and recruit are refused, and so are actors with a rescue, delivery
    // or escort role. A recruit becomes a target only once it belongs to a covenant; plain
    // monsters pass.
    const NpcType type = getNpcType();
    if (npc_ && type != kNpcTypeNone && type != kNpcTypeRecruit)
        return false;
    if (archetype_ && (archetype_->canBeRescued || archetype_->canReceiveDelivery || archetype_->canBeEscorted))
        return false;
    if (type == kNpcTypeRecruit)
        return getCovenantIndex() != -1;
    return true;
}

bool Actor::canBeSpawned() const { return archetype_ && archetype_->canBeSpawned; }

bool Actor::isSecretMonster() const
{
    return (archetype_ && archetype_->secretMonster) || (monsterType_ && monsterType_->secretMonster);
}

bool Actor::alwaysWanders() const { return questAlwaysWander_ || (archetype_ && archetype_->alwaysWander); }

DatabaseEntry* Actor::getIdleCallGroup() const { return archetype_ ? archetype_->idleCallGroup : nullptr; }

String Actor::getName() const
{
    // The random name is made on first request and kept in name_, even though the method is const.
    // If no name can be made, the monster type's name is returned and the attempt is repeated on
    // the next call.
    if (name_.empty() && archetype_ && !archetype_->randomNameFile.empty() && gNameGenerator)
        name_ = gNameGenerator->generateName(archetype_->randomNameFile, nameSeed_);
    if (!name_.empty())
        return name_;
    return monsterType_ ? monsterType_->name : String();
}

void Actor::setNameSeed(uint32_t seed)
{
    // A new seed drops the kept name so that getName makes another; the same seed keeps it.
    if (seed != nameSeed_)
        name_.clear();
    nameSeed_ = seed;
}

// ---------------------------------------------------------------- entity operations

void Actor::setPosition(const Position& position)
{
    // The move is announced before the position changes, so the behaviours that hear of it still
    // read the old one from getPosition().
    if (!getPosition().isWithinSquare(position, kMoveEpsilon))
        processSimpleEvent(kSimpleEventMove, nullptr);
    Sentient::setPosition(position);
    // The first position an actor is given becomes its home, unless one was set before; later
    // moves leave it alone.
    if (!hasHome_)
        setHomePosition(position);
}

bool Actor::allowsState(EntityState state) const
{
    // A recruit may have any state, other actors only the five below.
    if (recruit_)
        return true;
    return state == kEntityStateEvade || state == kEntityStateEnemyParry || state == kEntityStateEnemyDeflection ||
           state == kEntityStateEnemyDodge || state == kEntityStateEnemyDecentDistraction;
}

bool Actor::canAttack(const SkillEntity* target) const { return isHostileTo(dynamic_cast<const Entity*>(target)); }

bool Actor::canTurn() const { return archetype_ && archetype_->canTurn && getStat(kCharacterStatMovement) >= 1; }

NpcType Actor::getNpcType() const { return archetype_ ? archetype_->npcType : kNpcTypeNone; }

bool Actor::canStandAt(const Position& position) const
{
    return gGame && gGame->isPositionFree(position, const_cast<Actor*>(this), 0);
}

void Actor::takeDamage(int amount, Entity* attacker, bool overTime, bool silent)
{
    // Extra players make a monster tougher by shrinking the damage, not by raising its health.
    // With 3 players and an increase of 0.5 the divisor is 2 x 0.5 + 1 = 2, so 25 damage becomes
    // 12.5 and is rounded up to 13. Rounding up keeps a small hit from turning into 0.
    const int players = gGame ? gGame->countPlayers() : 0;
    if (players > 1 && gGameDefinitions) {
        const double divisor =
            double(players - 1) * double(gGameDefinitions->getMonsterHealthIncreasePerExtraPlayer()) + 1.0;
        // A damaged setting must not divide by zero or turn the damage around.
        if (divisor > 0.0 && std::isfinite(divisor))
            amount = saturatingInt(std::ceil(double(amount) / divisor));
    }
    Sentient::takeDamage(amount, attacker, overTime, silent);
}

void Actor::getSoundName(int kind, String& out) const
{
    out.clear();
    if (archetype_)
        archetype_->getAttackSound(kind, out);
    // A kind the archetype has no sound for falls back to Sentient's. getCombatEffectName has no
    // such fallback and leaves the name empty.
    if (out.empty())
        Sentient::getSoundName(kind, out);
}

void Actor::getCombatEffectName(AttackSoundType kind, String& out) const
{
    out.clear();
    if (archetype_)
        archetype_->getCombatEffect(kind, out);
}

Position Actor::getHomePosition() const
{
    const Entity* target = target_.get();
    return target ? target->getPosition() : getPosition();
}

DatabaseEntry* Actor::getMusicDatabaseEntry() const
{
    if (monsterType_ && monsterType_->music)
        return monsterType_->music;
    return archetype_ ? archetype_->music : nullptr;
}

void Actor::onAddedToGame()
{
    Sentient::onAddedToGame();
    // Attachments of archetype and type are both added, whereas for music the type's entry
    // replaces the archetype's.
    if (archetype_)
        addAttachmentList(archetype_->attachments);
    if (monsterType_)
        addAttachmentList(monsterType_->attachments);
}

bool Actor::canMove() const { return archetype_ && archetype_->canMove; }

bool Actor::isTrap() const { return archetype_ && archetype_->trap; }

void Actor::onTrigger(Entity* source, const String& name)
{
    // An unset trigger name matches nothing, not even an empty trigger. Upper and lower case count
    // as the same.
    if (monsterType_ && !monsterType_->triggerName.empty() && monsterType_->triggerName.compareNoCase(name) == 0)
        addThreat(source, 1.0f, kThreatPlain);
}

bool Actor::canBeCriticallyHit() const { return archetype_ && archetype_->canBeCriticallyHit; }

bool Actor::canGetDeepWounds() const { return archetype_ && archetype_->canGetDeepWounds; }

// ---------------------------------------------------------------- creature operations

void Actor::updateStatSpecific(CharacterStat stat, int& value, StatCalcPhase phase)
{
    // The additions are made in one phase only; in more than one they would be counted repeatedly.
    // Damage and resistance add to the value reached so far, while movement replaces it. The
    // resistance stats must follow the order of the damage types, as their offset from physical is
    // the index into resistance_.
    if (phase != kStatCalcPhaseDerived)
        return;
    if (stat == kCharacterStatMinDamage)
        value = saturatingInt(int64_t{value} + getBaseMinDamage());
    else if (stat == kCharacterStatMaxDamage)
        value = saturatingInt(int64_t{value} + getBaseMaxDamage());
    else if (stat == kCharacterStatMovement)
        value = sprinting_ ? sprintSpeed_ : moveSpeed_;
    else if (stat >= kCharacterStatResistancePhysical && stat <= kCharacterStatResistanceMagic)
        value = saturatingInt(int64_t{value} + resistance_[stat - kCharacterStatResistancePhysical]);
}

void Actor::levelUp()
{
    Sentient::levelUp();
    // Runs after Sentient's part because the points are worked out from the level stat.
    spendSkillPoints();
}

// The own list first: it needs no reach test, and in a fight it mostly answers.
bool Actor::hasEnemiesNear(bool targetsMe, bool targetsParty, bool mustReach, float range) const
{
    // An enemy in the list that has this actor as its own enemy answers yes whatever flags and
    // range were passed; those count only for Sentient's search.
    for (const EnemyInfo& info : enemies_)
        if (const Entity* e = info.entity.get())
            if (e->getEnemy() == this)
                return true;
    return Sentient::hasEnemiesNear(targetsMe, targetsParty, mustReach, range);
}

void Actor::onPartyMemberAttacked(Entity* attacker) { addEnemy(attacker); }

void Actor::onLeaderEngaged(Entity* target) { addEnemy(target); }

void Actor::getBaseDamage(DamageList& list)
{
    // A maximum of 0 adds no physical entry. The weapon's damage comes on top of the actor's own
    // instead of replacing it.
    const int maximum = getBaseMaxDamage();
    if (maximum > 0)
        list.add(getBaseMinDamage(), maximum, kDamageTypePhysical);
    if (const Item* weapon = getEquippedItem(kEquipedLocationHandPrimary))
        weapon->addDamageToList(1, list);
}

void Actor::adjustDamage(DamageList& list)
{
    // Physical factors multiply, the other types add up. With physical damage of 10 to 20, an
    // archetype factor of 2 and no type factor give 20 to 40; fire shares of 0.25 from each of the
    // two then make 0.5, adding 10 to 20 fire damage. The physical range is read after its
    // scaling, so the other types grow with it.
    if (!archetype_)
        return;
    // An unset physical percentage reads 0: it leaves the damage as it is
    // rather than taking all of it away.
    for (float percent : {archetype_->damagePercent[0], monsterType_ ? monsterType_->damagePercent[0] : 0.0f})
        if (percent > 0.0f && percent != 1.0f)
            list.scaleType(percent, kDamageTypePhysical);
    int minimum = 0;
    int maximum = 0;
    list.getRange(kDamageTypePhysical, minimum, maximum);
    for (int t = kDamageTypeFire; t < kDamageTypeCount; ++t) {
        const size_t i = static_cast<size_t>(t);
        const float p = archetype_->damagePercent[i] + (monsterType_ ? monsterType_->damagePercent[i] : 0.0f);
        if (p > 0.0f)
            list.add(saturatingInt(double(minimum) * p), saturatingInt(double(maximum) * p),
                     static_cast<DamageType>(t));
    }
}

float Actor::getSpawnLootInWorldChance() const
{
    // dropLoot asks this of the killer, not of the monster that fell. Without an AI covenant the
    // answer is 1; with one it is 0.5 if the covenant shares an adventure with a partner, and 0 if
    // the partner is -1.
    const auto* covenant = dynamic_cast<const ActorCovenant*>(getCovenant());
    if (!covenant)
        return 1.0f;
    return covenant->getSharedAdventurePartner() == -1 ? 0.0f : 0.5f;
}

// The recruits of a covenant catch up with its hero.
float Actor::getXpGainMultiplier() const
{
    const Covenant* covenant = getCovenant();
    const Sentient* hero = covenant ? covenant->getHero() : nullptr;
    if (!hero || hero == this || !gGameDefinitions)
        return 1.0f;
    const int level = getStat(kCharacterStatLevel);
    const int heroLevel = hero->getStat(kCharacterStatLevel);
    // At equal levels the experience decides, so a recruit on the hero's level still gets the
    // bonus until it has as much experience as the hero.
    const bool weaker =
        level < heroLevel || (level == heroLevel && getStat(kCharacterStatXp) < hero->getStat(kCharacterStatXp));
    return weaker ? gGameDefinitions->getXpBonusWeakRecruits() : 1.0f;
}

float Actor::getXpValueMultiplier() const
{
    if (deathHandled_ || !archetype_)
        return 0.0f;
    return archetype_->xpMult * (gGameDefinitions ? gGameDefinitions->getXpMultMonster(rarity_) : 1.0f);
}

int Actor::getScoreForKill() const
{
    if (deathHandled_ || !archetype_)
        return 0;
    const float mult = gGameDefinitions ? gGameDefinitions->getScoreMultMonster(rarity_) : 1.0f;
    // Rounded once at the end: a score of 25 with a factor of 1.5 is 37.5 and counts as 38.
    return roundHalfUp(double(archetype_->scoreForKill) * double(mult));
}

void Actor::getPartyMembersInRange(Array<Sentient*>& out, float range) const
{
    // The list may already hold entries from the caller, so the count before is compared rather
    // than testing for empty. Only if Sentient found nobody do the liked creatures nearby stand in
    // as the party.
    const int before = out.count();
    Sentient::getPartyMembersInRange(out, range);
    if (out.count() != before || !gGame)
        return;
    Array<Entity*> found;
    gGame->findEntitiesNear(const_cast<Actor*>(this), range, kQueryKeepLiked | kQueryExcludeSource, false, found);
    for (Entity* e : found)
        if (e->isSentient())
            out.push_back(static_cast<Sentient*>(e));
}

float Actor::getDifficultyScaled(int value, float (*mult)(const Entity*, int)) const
{
    // mult is one of Game's difficulty functions; it gets the actor as well as the difficulty, so
    // the factor can depend on both.
    return static_cast<float>(value) * mult(this, worldDifficulty());
}

int Actor::getBaseArmor() const
{
    if (!baseInfo_)
        return 0;
    const float armor = static_cast<float>(baseInfo_->getArmor(getStat(kCharacterStatLevel))) *
                        (archetype_ ? archetype_->armorMult : 1.0f);
    return saturatingInt(double(armor) * double(Game::getDifficultyArmorMult(this, worldDifficulty())));
}

int Actor::getBaseDefense() const
{
    const int base = Sentient::getBaseDefense();
    if (!archetype_)
        return base;
    // Both factors are applied before the single rounding: a base of 10 at a difficulty factor of
    // 1.5 and an archetype factor of 0.5 gives 7.5, so 8. Without an archetype the base is
    // returned with neither factor.
    return roundHalfUp(double(getDifficultyScaled(base, &Game::getDifficultyDefenseMult)) * archetype_->defenseMult);
}

int Actor::getBaseAttack() const
{
    const int base = Sentient::getBaseAttack();
    if (!archetype_)
        return base;
    return roundHalfUp(double(getDifficultyScaled(base, &Game::getDifficultyAttackMult)) * archetype_->attackMult);
}

int Actor::getBaseMaxHealth() const
{
    const int base = Sentient::getBaseMaxHealth();
    if (!archetype_)
        return base;
    return roundHalfUp(double(getDifficultyScaled(base, &Game::getDifficultyHealthMult)) * archetype_->healthMult);
}

int Actor::getBaseMinDamage() const
{
    // Without base info Sentient's value is returned as it is, with no difficulty factor.
    // setupMonster and updateStatSpecific both read the damage through here.
    if (!baseInfo_)
        return Sentient::getBaseMinDamage();
    const int base = baseInfo_->getMinDamage(getStat(kCharacterStatLevel));
    return roundHalfUp(getDifficultyScaled(base, &Game::getDifficultyDamageMult));
}

int Actor::getBaseMaxDamage() const
{
    if (!baseInfo_)
        return Sentient::getBaseMaxDamage();
    const int base = baseInfo_->getMaxDamage(getStat(kCharacterStatLevel));
    return roundHalfUp(getDifficultyScaled(base, &Game::getDifficultyDamageMult));
}

int Actor::getBaseResistance(CharacterStat resistance) const
{
    // Physical resistance comes from Sentient even when there is base info. The other kinds share
    // one value for the level, so differences between them come from resistance_.
    const int base = resistance == kCharacterStatResistancePhysical || !baseInfo_
                         ? Sentient::getBaseResistance(resistance)
                         : baseInfo_->getResistance(getStat(kCharacterStatLevel));
    return roundHalfUp(getDifficultyScaled(base, &Game::getDifficultyResistanceMult));
}

float Actor::getBaseSize() const
{
    // A scale of 0 or less counts as unset and passes the question on, from type to archetype to
    // the normal size of 1.
    if (monsterType_ && monsterType_->scale > 0.0f)
        return monsterType_->scale;
    if (archetype_ && archetype_->scale > 0.0f)
        return archetype_->scale;
    return 1.0f;
}

bool Actor::hasSimpleDefenseOnly() const { return archetype_ && archetype_->simpleDefenseOnly; }

bool Actor::canLifeBeStolen() const { return archetype_ && archetype_->canLifeBeStolen; }

bool Actor::countAsKill() const { return monsterType_ && monsterType_->countAsKill; }
