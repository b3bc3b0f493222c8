// What a creature does: skills, timed actions with their progress bars, melee
// blows, and how it stands towards those who hunt it.
#include <algorithm>
#include <cmath>

#include "engine/core/Math.h"
#include "engine/core/Saturate.h"
#include "engine/objects/Event.h"
#include "game/actors/Actor.h"
#include "game/actors/Inventory.h"
#include "game/actors/Item.h"
#include "game/actors/Sentient.h"
#include "game/actors/Skill.h"
#include "game/actors/StatusEffect.h"
#include "game/defs/GameDefinitions.h"
#include "game/defs/SkillDefinition.h"
#include "game/defs/StatusEffectBase.h"
#include "game/server/Game.h"
#include "game/world/World.h"
#include "render/model/ModelResource.h"

namespace {

constexpr int kMessageKindWarning = 4;

} // namespace

// ---------------------------------------------------------------- skills

Skill* Sentient::addSkill(const String& name)
{
    // Null when the creature has no skill list, the same answer the lookups below give, so callers
    // must test the result.
    return skills_ ? static_cast<Skill*>(skills_->addSkillByName(name, this, -1, -1)) : nullptr;
}

Skill* Sentient::getSkill(int tree, int index) const
{
    return skills_ ? static_cast<Skill*>(skills_->findSkill(tree, index)) : nullptr;
}

Skill* Sentient::getSkillByIndex(int index) const { return skills_ ? skills_->getSkillAt(index) : nullptr; }

Skill* Sentient::getSkillByDefinition(const SkillDefinition* definition) const
{
    return skills_ ? static_cast<Skill*>(skills_->findSkillByDefinition(definition)) : nullptr;
}

int Sentient::getNumSkills() const { return skills_ ? skills_->getNumSkills() : 0; }

// A target the skill cannot take does not stop the use: the focus entity steps in, and when that
// does not fit either, the skill is still used with a null target.
void Sentient::useSkill(int tree, int index, Entity* target)
{
    Skill* skill = getSkill(tree, index);
    if (!skill)
        return;
    if (!(target && skill->canTarget(target))) {
        Entity* focus = getFocusEntity();
        target = focus && skill->canTarget(focus) ? focus : nullptr;
    }
    skill->use(this, target, 0, false);
}

// Unlike useSkill, this passes the target on without asking canTarget and never falls back to the
// focus entity; with hasTarget false the given target is ignored.
void Sentient::useSkillByDefinition(const SkillDefinition* definition, Entity* target, bool hasTarget, int value)
{
    if (Skill* skill = getSkillByDefinition(definition))
        skill->use(this, hasTarget ? target : nullptr, value, false);
}

Skill* Sentient::getBestSkill() const { return skills_ ? skills_->getBestSkill() : nullptr; }

void Sentient::updateSkillAi()
{
    if (skills_)
        skills_->chooseBestSkill(this);
}

// Raises the skill's stat by one. Both prices are checked before anything changes, so a refusal
// leaves points, money and skill as they were. Too few skill points end it silently, too little
// money sends a message.
void Sentient::increaseSkill(int tree, int index)
{
    Skill* skill = getSkill(tree, index);
    const int slot = skill ? skill->getSkillStat() : 0;
    // Slot 0 covers two cases, no such skill and a skill without a stat of its own. Going on would
    // dereference a null skill in the first.
    if (slot == 0)
        return;
    // The cost is taken at the current value, before the raise: going from 2 to 3 costs
    // getCostForLevel(2).
    const int cost = skill->getCostForLevel(stats_.get(slot));
    if (cost > stats_.get(kCharacterStatSkillPointsLeft))
        return;
    const int price = SkillDefinition::getTrainingPrice(cost);
    if (price > stats_.get(kCharacterStatMoney)) {
        sendMessage("$$NotEnoughMoney$$", kMessageKindWarning);
        return;
    }
    stats_.add(slot, 1);
    stats_.set(kCharacterStatLastSkillRaised, slot);
    stats_.subtractFloored(kCharacterStatSkillPointsLeft, cost, 0);
    stats_.subtractFloored(kCharacterStatMoney, price, 0);
    // The hook gets the new value, so it has to follow the add above; updateStats comes last so
    // that the recomputation sees the raised skill and the reduced points.
    skill->onLevelRaised(stats_.get(slot));
    updateStats(false);
}

// The reverse of increaseSkill: skill points come back, but money is paid again, and more of it.
void Sentient::decreaseSkill(int tree, int index)
{
    Skill* skill = getSkill(tree, index);
    const int slot = skill ? skill->getSkillStat() : 0;
    if (slot == 0)
        return;
    const int level = skill->getLevel();
    // A skill cannot go below the level it starts with, nor below 0. With a starting level of 1,
    // level 2 can be lowered and level 1 cannot.
    if (level <= skill->getDefinition()->startingSkillLevel || level <= 0)
        return;
    // One below the current value gives the cost that the last raise charged: at 3 the refund is
    // getCostForLevel(2), so raising and lowering by one point leaves the skill points even.
    const int refund = skill->getCostForLevel(stats_.get(slot) - 1);
    // Lowering costs three times the training price, so a training price of 50 becomes 150. The
    // multiplication saturates because a wrapped, negative price would pass the money check below.
    const int price = saturatingMultiply(3, SkillDefinition::getTrainingPrice(refund));
    if (price > stats_.get(kCharacterStatMoney)) {
        sendMessage("$$NotEnoughMoney$$", kMessageKindWarning);
        return;
    }
    stats_.subtractFloored(slot, 1, 0);
    stats_.add(kCharacterStatSkillPointsLeft, refund);
    stats_.subtractFloored(kCharacterStatMoney, price, 0);
    updateStats(false);
}

// One effect is enough to forbid use. cantUseSkills stops everything, cantUseSpells only a use
// that the caller declares a spell.
bool Sentient::canUseSkills(bool spell) const
{
    for (const StatusEffectBase* effect : statusEffects_)
        if (effect->cantUseSkills || (spell && effect->cantUseSpells))
            return false;
    return true;
}

bool Sentient::isAttackAllowed() const
{
    for (const StatusEffectBase* effect : statusEffects_)
        if (effect->cantAttack)
            return false;
    return true;
}

bool Sentient::hasBreakableEffect() const
{
    for (const StatusEffectBase* effect : statusEffects_)
        if (effect->damageBreaks)
            return true;
    return false;
}

int Sentient::getStatusEffectLevel(const DatabaseEntry* definition) const
{
    int level = 0;
    for (const StatusEffectBase* effect : statusEffects_)
        if (effect->getDefinition() == definition && effect->level > level)
            level = effect->level;
    return level;
}

// ---------------------------------------------------------------- timed actions

void Sentient::sendTimer(float seconds, TimedAction action)
{
    // Only a player has a client to show the bar. The text carries entity number, seconds and
    // action; 0 seconds with kTimedActionNone is what the cancelling methods send.
    if (gGame && Game::isPlayer(this))
        gGame->sendCommandToPlayer(this, String::format("timer %d %f %d", getEntityNumber(),
                                                        static_cast<double>(seconds), static_cast<int>(action)));
}

void Sentient::startTimedAction(TimedAction action, float seconds, const Event* eventType)
{
    // A repeated request leaves the running action and its time alone. This test must come before
    // the cancelling below, which would remove the pending event and let each repeat start the
    // wait anew.
    if (!eventType || findPostedEvent(eventType))
        return;
    cancelTimedActions();
    postEvent(gEventSystem->createEvent(eventType), seconds);
    sendTimer(seconds, action);
}

// The payload names the skill by its place in the list and its definition, so
// that a list rebuilt meanwhile cannot hand over a skill that has gone.
Event* Sentient::findPendingSkillUse(const Skill* skill) const
{
    Event* event = findPostedEvent(sEvents[kEventUseSkill]);
    if (!event || !skill)
        return event;
    // Skips the place in the list, the first value startSkillUse writes, to get to the definition
    // index.
    event->readInt();
    const int definition = static_cast<int32_t>(event->readInt());
    // The event is still posted and onUseSkillEvent reads it from its first value, so the read
    // position must be put back.
    event->rewind();
    return skill->getDefinition() && definition == skill->getDefinition()->getDefinitionIndex() ? event : nullptr;
}

// Asking again for the skill already being cast returns false and leaves that cast running; a
// pending use of another skill is cancelled and replaced.
bool Sentient::startSkillUse(Skill* skill, float castTime, Entity* target, bool tellClient, int value)
{
    if (!skill || findPendingSkillUse(skill))
        return false;
    cancelTimedActions();
    Event* event = gEventSystem->createEvent(sEvents[kEventUseSkill]);
    // The payload is place, definition, whether there is a target, the target, and the value.
    // onUseSkillEvent reads in exactly this order, and findPendingSkillUse relies on the first
    // two, so a change here must be made in all three. A -1 survives the unsigned write because
    // the readers cast back to int32_t.
    event->writeInt(static_cast<uint32_t>(skills_ ? skills_->indexOf(skill) : -1));
    event->writeInt(static_cast<uint32_t>(skill->getDefinition() ? skill->getDefinition()->getDefinitionIndex() : -1));
    event->writeBool(target != nullptr);
    event->writeTarget(target);
    event->writeInt(static_cast<uint32_t>(value));
    postEvent(event, castTime);
    if (tellClient)
        sendTimer(castTime, kTimedActionUsingSkill);
    return true;
}

void Sentient::onUseSkillEvent(Event* event)
{
    const int index = static_cast<int32_t>(event->readInt());
    const int definition = static_cast<int32_t>(event->readInt());
    const bool hasTarget = event->readBool();
    Entity* target = dynamic_cast<Entity*>(event->readTarget());
    const int value = static_cast<int32_t>(event->readInt());
    Skill* skill = getSkillByIndex(index);
    // The place is only a first guess. When another skill now stands there, the list is searched
    // by definition, and if that finds none the use lapses without effect.
    if (!skill || !skill->getDefinition() || skill->getDefinition()->getDefinitionIndex() != definition)
        skill = skills_ ? static_cast<Skill*>(skills_->findSkillByDefinitionIndex(definition)) : nullptr;
    if (skill)
        skill->use(this, hasTarget ? target : nullptr, value, false);
}

// There is no test for a pending identification, so a second call drops the first and starts the
// full time again.
void Sentient::startIdentifyItem(Item* item, float seconds)
{
    cancelTimedActions();
    Event* event = gEventSystem->createEvent(sEvents[kEventIdentifyItem]);
    event->writeTarget(item);
    postEvent(event, seconds);
    sendTimer(seconds, kTimedActionIdentifyingItem);
}

void Sentient::cancelSkillUse()
{
    // cancelTimedActions comes through here whenever a new action starts. Without this return,
    // each start would break off the current animation for idle and tell the status effects of a
    // skill that was never pending.
    if (!cancelPostedEvents(sEvents[kEventUseSkill]))
        return;
    playAnimationByName("idle", kAnimationPriorityIdle, kAnimationLoop, true, false);
    processSimpleEvent(kSimpleEventSkillFinished, nullptr);
    sendTimer(0.0f, kTimedActionNone);
}

void Sentient::cancelUseEntity()
{
    cancelPostedEvents(sEvents[kEventUseEntity]);
    sendTimer(0.0f, kTimedActionNone);
}

void Sentient::cancelTimedActions()
{
    // A skill use goes through its own method because it also has an animation and effects to
    // reset; the others only lose their events. The attack event is not in the list, so a blow
    // already under way still lands.
    cancelSkillUse();
    for (int which : {kEventUseEntity, kEventIdentifyItem, kEventCreateGate, kEventResurrect})
        cancelPostedEvents(sEvents[which]);
}

// ---------------------------------------------------------------- melee

String Sentient::getAttackAnimationName() const
{
    // The secondary hand is asked first: whatever is held there selects the shield animation,
    // regardless of the weapon.
    if (getEquippedItem(kEquipedLocationHandSecondary))
        return "attackOneHandWithShield";
    if (const Item* weapon = getEquippedItem(kEquipedLocationHandPrimary))
        return weapon->itemType == kItemTypeHandBoth ? "attackTwoHand" : "attackOneHand";
    return "attack";
}

// Starts the swing only; the blow itself is an event that falls due later and carries the enemy
// chosen now.
void Sentient::attack()
{
    Entity* enemy = getEnemy();
    if (!isAttackAllowed() || !enemy || enemy->hasEntityFlag(kFlagHiddenEntity))
        return;
    const String name = getAttackAnimationName();
    playAnimationByName(name, kAnimationPriorityAttak, kAnimationPlayOnce, false, false);
    faceEntity(enemy, false);
    // At most one blow is pending. With a marker at 0.4 seconds, calls at 0 and 0.3 give a single
    // blow at 0.7.
    cancelPostedEvents(sEvents[kEventAttack]);
    // The blow lands on the animation's marker: the one playing when it is of
    // that name, else one of the model's.
    const Animation* animation = getAnimationRecord(getAnimation());
    if (!animation || animation->name.compareNoCase(name) != 0)
        animation = findAnimationRecord(name);
    Event* event = gEventSystem->createEvent(sEvents[kEventAttack]);
    event->writeTarget(enemy);
    postEvent(event, animation ? animation->getCommandTime("attackMarker", 0.0f) : 0.0f);
}

void Sentient::useEntity(int entityNumber)
{
    // A client names the number: only what a living user could reach is used,
    // and through its own use, so a chest still takes its time and springs its trap.
    Entity* entity = gGame ? gGame->getEntity(entityNumber) : nullptr;
    if (!entity || entity == this || !isAlive() || entity->getPosition().level != getPosition().level ||
        !isInRange(entity, nullptr))
        return;
    entity->use(this);
}

// ---------------------------------------------------------------- enemies and reach

bool Sentient::isInCombat() const
{
    Entity* enemy = getEnemy();
    // The creature's own enemy counts up to kCombatRange, others only up to kNoticeRange below.
    // The qualified name calls the base's canAttack directly, bypassing the override this class
    // declares.
    if (enemy && enemy->isAlive() && EntityBase::canAttack(enemy) && getDistance(enemy, false) < kCombatRange)
        return true;
    return hasEnemiesNear(false, true, false, kNoticeRange);
}

Entity* Sentient::getNearestEventTarget(bool skipHidden, bool skipBreakable) const
{
    Entity* nearest = nullptr;
    float best = 0.0f;
    for (const SafePtr<Entity>& target : eventTargets_) {
        Entity* e = target.get();
        if (!e || !e->isAlive())
            continue;
        // Stealth counts as hidden here, although it is a separate state from the hidden flag.
        if (skipHidden && (e->hasEntityFlag(kFlagHiddenEntity) || e->hasFlag(kEntityStateStealthed)))
            continue;
        // Passes over creatures under an effect that damage would break. isSentient has to be
        // asked first, since it is what makes the static_cast valid.
        if (skipBreakable && e->isSentient() && static_cast<const Sentient*>(e)->hasBreakableEffect())
            continue;
        const float d = getDistance(e, false);
        // The first candidate is taken at any distance, so the starting 0 in best is never
        // compared. On a tie the earlier entry stays.
        if (!nearest || d < best) {
            nearest = e;
            best = d;
        }
    }
    return nearest;
}

// Those who hold the creature as an enemy let it go; each removal also takes
// the actor out of the list walked, so the walk goes over a copy.
void Sentient::dropFromEnemyLists()
{
    const Array<SafePtr<Entity>> targets = eventTargets_;
    // Entries whose entity is gone or is not an actor fail the cast and are passed over.
    for (const SafePtr<Entity>& target : targets)
        if (Actor* actor = dynamic_cast<Actor*>(target.get()))
            actor->removeEnemy(this);
}

void Sentient::shakeOffEnemies()
{
    // One enemy within kNoticeRange that can reach the creature is enough to keep all of them on
    // it.
    if (!hasEnemiesNear(false, false, true, kNoticeRange))
        dropFromEnemyLists();
}

bool Sentient::isWithinReachCell(const Entity* other) const
{
    if (!other)
        return false;
    if (other == this)
        return true;
    // Without definitions the grid is 0 and no distance is below it, so only the creature itself
    // passes.
    const float grid = gGameDefinitions ? gGameDefinitions->getGridSize() : 0.0f;
    return getDistance(other, true) < grid;
}

bool Sentient::canReach(const Entity* other) const
{
    if (!other)
        return false;
    if (isWithinReachCell(other))
        return true;
    // The other stands at the end of the path: it does not block its own way.
    return gGame && !gGame->isPathBlocked(getMovePosition(), other->getMovePosition(), Game::kSolidMaskDefault,
                                          const_cast<Sentient*>(this), const_cast<Entity*>(other), nullptr);
}

bool Sentient::hasClearPathTo(const Position& position) const
{
    // Only the creature itself is exempt, so an entity standing on the position can block the way,
    // unlike in canReach.
    return gGame && !gGame->isPathBlocked(getMovePosition(), position, Game::kSolidMaskDefault,
                                          const_cast<Sentient*>(this), nullptr, nullptr);
}

bool Sentient::hasClearLineTo(const Position& target) const
{
    if (!gGame || !gGameDefinitions)
        return false;
    const Position& start = getMovePosition();
    const Vector2 d = target - start;
    const float length = d.length();
    const float grid = gGameDefinitions->getGridSize();
    // A target in the creature's own cell has no grid point between; only the
    // entities on the way count.
    const float steps = grid > 0.0f ? std::max(std::fabs(d.x), std::fabs(d.y)) / grid : 0.0f;
    // Below one step there is nothing between the ends to test, and the division that follows
    // would be by zero for a target at the start.
    if (steps >= 1.0f && gWorld) {
        // Dividing by the longer axis moves at most one cell per step on either axis. With a grid
        // of 10 and an offset of (40, 20), steps is 4 and the step (10, 5); the loop tests (10,
        // 5), (20, 10) and (30, 15) from the start, and neither end.
        const Vector2 step = d / steps;
        const int points = static_cast<int>(std::lround(steps));
        for (int i = 1; i < points; ++i) {
            Position p = start + step * static_cast<float>(i);
            p.snapToGrid();
            if (gWorld->isBlockedAt(p))
                return false;
        }
    }
    // Each solid entity on the line answers for its own sight, as its flag or
    // its model says.
    Array<Entity*> near;
    // A circle around the start with the line's length as radius takes in the whole line, but also
    // entities beside and behind it, which the segment test below sorts out.
    gGame->getEntitiesInRadius(start, length, true, near);
    // The segment test works relative to the start, hence the zero vector and the subtraction. An
    // entity blocks when the line passes within its radius; one standing at the target is not
    // exempt.
    for (const Entity* e : near)
        if (e != this && e->isAlive() && e->isSolid() && e->blocksSight(true) &&
            Math::isNearSegment(Vector2(), d, e->getPosition() - start, e->getRadius()))
            return false;
    return true;
}

// The raid queries are the covenant's; a creature without one raids nothing.
bool Sentient::isRaiding() const { return false; }

bool Sentient::isBeingRaided() const { return false; }

bool Sentient::isNearRaidTarget() const { return false; }
