/*
 * Moves actors that are not fighting: patrols around home, the walk back to it, keeping near or
 * clear of a leader, and roaming across a level. Distances and the settings in data decide whether
 * a behaviour starts and goes on; start() sets up or begins the move, think() carries it on where
 * needed and end() finishes it. Path finding reports back through processSimpleEvent(), which
 * orders no move itself but sets flags that the next shouldContinue(), think() or end() acts on.
 * Settings have to be read or copied before a behaviour starts.
 */
#include "game/actors/MovementBehaviors.h"

#include "engine/core/Math.h"
#include "engine/core/RandomSystem.h"
#include "engine/database/Database.h"
#include "engine/objects/Event.h"
#include "game/actors/Actor.h"
#include "game/actors/Player.h"
#include "game/defs/MonsterArchetype.h"
#include "game/server/Game.h"
#include "game/world/Level.h"
#include "game/world/PathFinder.h"
#include "game/world/World.h"

namespace {

constexpr int kBlockerMask = Game::kSolidMaskDefault;
// Within this of a point counts as there (square test).
constexpr float kArrivalReach = 0.5f;
// The idle sound goes to the living others around (keep all, not the source, alive).
constexpr int kCallFilter = kQueryKeepAll | kQueryExcludeSource | kQueryExcludeNotAlive;

// The entry is used without a check, so whoever calls the process functions must pass a real one.
float readFloat(const DatabaseEntry* e, const char* key) { return e->getFloat(String(key)); }
bool readBool(const DatabaseEntry* e, const char* key) { return e->getBool(String(key)); }
int readInt(const DatabaseEntry* e, const char* key) { return e->getInt(String(key)); }

float leaderDistance(const Actor* actor, const Entity* leader)
{
    return leader ? actor->getDistance(leader, false) : EntityBase::kNoDistance;
}

// A leader far off on a raid is not followed; without a covenant there is no raid.
Sentient* countingLeader(const Actor* actor) { return actor->getLeader(); }

} // namespace

// ---------------------------------------------------------------- Idle

BehaviorIdle::BehaviorIdle()
{
    // The timers have no range of their own until setTimerRanges() runs from copy() or
    // processBehaviorData().
    addTimer(thinkTimer_);
    addTimer(soundTimer_);
    addTimer(stayStillTimer_);
}

// Whoever changes the times in data has to call this afterwards, or the timers keep the ranges
// they had.
void BehaviorIdle::setTimerRanges()
{
    thinkTimer_.setMinMax(data.minIdleThinkTime, data.maxIdleThinkTime);
    soundTimer_.setMinMax(data.minIdleSoundTime, data.maxIdleSoundTime);
    stayStillTimer_.setMinMax(data.minStayStillTime, data.maxStayStillTime);
}

// Takes over the settings only, not a patrol in progress. The whole of data is replaced, with the
// two names from processActorData(), so an actor's own names have to be read after the copy.
void BehaviorIdle::copy(const BehaviorBase* other)
{
    if (const BehaviorIdle* o = sameClass(this, other)) {
        data = o->data;
        setTimerRanges();
    }
}

void BehaviorIdle::processBehaviorData(DatabaseEntry* e)
{
    data.minIdleThinkTime = readFloat(e, "MinIdleThinkTime");
    data.maxIdleThinkTime = readFloat(e, "MaxIdleThinkTime");
    data.minIdleSoundTime = readFloat(e, "MinIdleSoundTime");
    data.maxIdleSoundTime = readFloat(e, "MaxIdleSoundTime");
    data.minStayStillTime = readFloat(e, "MinStayStillTime");
    data.maxStayStillTime = readFloat(e, "MaxStayStillTime");
    data.idleSoundChance = readFloat(e, "IdleSoundChance");
    data.idleSoundAnswerChance = readFloat(e, "IdleSoundAnswerChance");
    data.idleDistance = readFloat(e, "IdleDistance");
    data.dontRunWhenTargeted = readBool(e, "DontRunWhenTargeted");
    data.dontMove = readBool(e, "DontMove");
    data.minSoundDistance = readFloat(e, "MinSoundDistance");
    data.maxSoundDistance = readFloat(e, "MaxSoundDistance");
    data.dontInterruptPatrol = readBool(e, "DontInterruptPatrol");
    setTimerRanges();
}

void BehaviorIdle::processActorData(DatabaseEntry* e)
{
    data.idleSoundAnimation = e->getString(String("IdleSoundAnimation"));
    data.idleSound = e->getString(String("IdleSound"));
}

bool BehaviorIdle::shouldRun() { return actor_->isPlayerNear(data.idleDistance) && !actor_->isHidden(); }

// A walk under way, or one still due back home, goes on after the last player has left. Otherwise
// the actor could be left standing at the far end of its patrol.
bool BehaviorIdle::shouldContinue() { return wandering_ || returning_ || actor_->isPlayerNear(data.idleDistance); }

// Forgets the old destination, so each start picks a new one and the first leg leads to it.
void BehaviorIdle::start()
{
    wandering_ = false;
    hasDestination_ = false;
    returning_ = false;
    thinkTimer_.start();
    soundTimer_.start();
    stayStillTimer_.start();
}

void BehaviorIdle::end()
{
    thinkTimer_.stop();
    soundTimer_.stop();
    stayStillTimer_.stop();
    // Only the patrol's own walk is stopped; a move ordered by something else is left alone.
    if (wandering_) {
        wandering_ = false;
        actor_->stopMoving();
    }
    soundAnimationPlaying_ = false;
}

// The patrol advances on the think timer only, while sounds and facing are looked at on each call.
// A sound animation holds the patrol back and a walk holds the sounds back, so the two do not
// overlap.
void BehaviorIdle::think(float)
{
    if (thinkTimer_.isExpired() && !soundAnimationPlaying_) {
        patrolStep();
        thinkTimer_.start();
    }
    if (!wandering_) {
        if (!soundAnimationPlaying_)
            idleSoundStep();
        else if (!actor_->isPlayingAnimation(data.idleSoundAnimation))
            soundAnimationPlaying_ = false;
    }
    // A standing actor turns to its enemy and is done, so a quest NPC that does so does not turn
    // to a player as well.
    Entity* enemy = actor_->getEnemy();
    if (!wandering_ && enemy && !data.dontMove && !actor_->isGuard()) {
        actor_->faceEntity(enemy, false);
        return;
    }
    if (actor_->isQuestNpc() && gGame) {
        // Only the nearest player counts; a farther one with this NPC in focus does not turn it.
        Entity* player = gGame->getNearestPlayer(actor_->getPosition());
        if (player && player->isSentient() && static_cast<Sentient*>(player)->getFocusEntity() == actor_)
            actor_->faceEntity(player, false);
    }
}

const Position& BehaviorIdle::getLegTarget() const { return returning_ ? actor_->getHome() : destination_; }

// One step of the walk to and fro between home and destination_. A leg starts when the stay-still
// time is over, is ordered again at each later step and ends in arrive(), which turns the
// direction round.
void BehaviorIdle::patrolStep()
{
    if (data.dontMove || actor_->isGuard() || actor_->isQuestNpc())
        return;
    const Entity* enemy = actor_->getEnemy();
    // An enemy that has this actor as its own enemy halts the patrol. returning_, destination_ and
    // the stay-still timer are left alone, so the same leg can be taken up again later.
    if (data.dontRunWhenTargeted && enemy && enemy->getEnemy() == actor_) {
        if (wandering_) {
            actor_->moveTo(actor_->getMovePosition());
            wandering_ = false;
        }
        return;
    }
    if (wandering_) {
        // There already: the next leg waits out the stay-still time.
        if (actor_->getPosition().isWithinSquare(getLegTarget(), kArrivalReach))
            arrive();
        else
            actor_->moveTo(getLegTarget());
        return;
    }
    if (!stayStillTimer_.isExpired())
        return;
    wandering_ = true;
    // arrive() keeps the destination, so the actor goes back and forth to the same point until
    // start() or a failed path drops it.
    if (!hasDestination_)
        pickDestination();
    // The point tried had no path; the next run of the think timer tries another.
    if (!hasDestination_) {
        wandering_ = false;
        return;
    }
    actor_->moveTo(getLegTarget());
}

// Tries a single random point around home, up to 250 away in x and 200 in y: a home at (1000,
// 1000) gives points from (750, 800) to (1250, 1200). On failure hasDestination_ stays false, as
// both callers come with it false.
void BehaviorIdle::pickDestination()
{
    const float y = RandomSystem::randomRange(-kPatrolHalfHeight, kPatrolHalfHeight);
    const float x = RandomSystem::randomRange(-kPatrolHalfWidth, kPatrolHalfWidth);
    Position candidate = actor_->getHome() + Vector2(x, y);
    // Snapped before the path test, so the point tested is the point walked to.
    candidate.snapToGrid();
    // The path is tested from home, not from where the actor stands, because the legs run between
    // these two points.
    if (gPathFinder && gPathFinder->findPathOnly(actor_, actor_->getHome(), candidate, nullptr, kBlockerMask)) {
        destination_ = candidate;
        hasDestination_ = true;
    }
}

// Flips the leg, so home follows the destination and the destination follows home. The restarted
// timer gives the pause between them.
void BehaviorIdle::arrive()
{
    wandering_ = false;
    stayStillTimer_.start();
    returning_ = !returning_;
    actor_->playIdleAnimation(true);
}

void BehaviorIdle::processSimpleEvent(SimpleEvent event, Entity*)
{
    if (event == kSimpleEventPathFindingSuccess) {
        arrive();
    } else if (event == kSimpleEventPathFindingFailed && wandering_) {
        // This only chooses a point. wandering_ stays true, so the next patrolStep() gives the
        // order to walk.
        hasDestination_ = false;
        pickDestination();
    }
}

// Makes one try each time the sound timer runs out. The chance is halved for a guard and raised by
// rarity: 0.2 for a guard of legend rarity becomes 0.2 * 0.5 * 1.5 = 0.15.
void BehaviorIdle::idleSoundStep()
{
    if (!soundTimer_.isExpired())
        return;
    // Restarted before the roll, so a failed try also waits for the timer again.
    soundTimer_.start();
    // A pending answer is used up by one try, whether or not a sound comes of it.
    float chance = answerPending_ ? data.idleSoundAnswerChance : data.idleSoundChance;
    answerPending_ = false;
    if (actor_->isGuard())
        chance *= 0.5f;
    switch (actor_->getRarity()) {
    case kMonsterRarityCommon:
    case kMonsterRarityUncommon: chance *= 1.1f; break;
    case kMonsterRarityRare:
    case kMonsterRarityVeryRare: chance *= 1.25f; break;
    case kMonsterRarityUnique:
    case kMonsterRarityLegend: chance *= 1.5f; break;
    default: break;
    }
    if (RandomSystem::randomFloat() > chance || !actor_->isPlayerNear(data.maxSoundDistance))
        return;
    // The sound's own range is the far distance; the near one has no place in a sound sent to clients.
    actor_->playSound(data.idleSound, data.maxSoundDistance, 0);
    // The flag follows the result, so an animation that did not start does not hold back the
    // patrol.
    if (actor_->playAnimationByName(data.idleSoundAnimation, kAnimationPriorityIdleSound, kAnimationPlayOnce, false,
                                    false))
        soundAnimationPlaying_ = true;
    // The call carries a 0 and the index of the caller's group, in the order in which
    // processEvent() reads them. An actor without a group makes its sound but calls nobody.
    const DatabaseEntry* group = actor_->getIdleCallGroup();
    if (group && gGame && gEventSystem && Actor::getPassToBehaviorEvent()) {
        Event* call = gEventSystem->createEvent(Actor::getPassToBehaviorEvent());
        call->writeInt(0u);
        call->writeInt(static_cast<uint32_t>(group->getIndex()));
        gGame->sendEventToEntitiesNear(actor_, call, data.idleDistance, kCallFilter);
    }
}

// Only notes that an answer is due; the sound waits for this actor's own sound timer. Guards and
// actors of another group, or of none, take no notice.
void BehaviorIdle::processEvent(Event* event)
{
    if (!event || !Event::areSameEvents(event, Actor::getPassToBehaviorEvent()) || actor_->isGuard())
        return;
    const uint32_t kind = event->readInt();
    const int32_t group = static_cast<int32_t>(event->readInt());
    const DatabaseEntry* own = actor_->getIdleCallGroup();
    if (kind == 0 && own && group == own->getIndex())
        answerPending_ = true;
}

// ---------------------------------------------------------------- ReturnHome

bool BehaviorReturnHome::mayTeleportHome() const
{
    if (actor_->isGuard())
        return true;
    // An NPC of a covenant outside a party goes home too, once covenants exist.
    if (actor_->isNpc() && actor_->getCovenantIndex() == -1 && actor_->getNpcType() != kNpcTypeNone)
        return !actor_->hasEntityFlag(Entity::kFlagAwayFromTown);
    // Anyone else needs an archetype that can be rescued or receive a delivery; without an
    // archetype the answer is no.
    const MonsterArchetype* archetype = actor_->getArchetype();
    return archetype && (archetype->canBeRescued || archetype->canReceiveDelivery);
}

bool BehaviorReturnHome::shouldRun()
{
    // Within 100 of home no walk is started, but one begun farther out goes on to within 0.5. An
    // actor 90 away along one axis stays, one 110 away walks all the way.
    if (actor_->isLedByPlayer() || actor_->getPosition().isWithinSquare(actor_->getHome(), kHomeReach))
        return false;
    // After a failed walk the actor does not try again from the same spot, only once it has moved
    // off it.
    return !(hasFailedPosition_ && actor_->getPosition().isWithinSquare(failedPosition_, kArrivalReach));
}

bool BehaviorReturnHome::shouldContinue()
{
    return !finished_ && !actor_->getPosition().isWithinSquare(target_, kArrivalReach);
}

void BehaviorReturnHome::start()
{
    // Fixed for the whole walk: shouldContinue() and end() measure against this copy, even if home
    // changes meanwhile.
    target_ = actor_->getHome();
    hasFailedPosition_ = false;
    actor_->moveTo(target_);
}

void BehaviorReturnHome::processSimpleEvent(SimpleEvent event, Entity*)
{
    if (event == kSimpleEventPathFindingFailed) {
        // The teleport itself is left to end(). Actors that may not teleport remember the spot,
        // which keeps shouldRun() false there.
        if (mayTeleportHome()) {
            teleportNeeded_ = true;
        } else {
            failedPosition_ = actor_->getPosition();
            hasFailedPosition_ = true;
        }
        finished_ = true;
    } else if (event == kSimpleEventPathFindingSuccess) {
        finished_ = true;
    }
}

// Without a free spot at home the actor goes to the home point itself.
void BehaviorReturnHome::end()
{
    if (teleportNeeded_) {
        teleportNeeded_ = false;
        Position spot = target_;
        if (gGame)
            gGame->findFreePosition(target_, kHomeRings, spot, actor_, false, false, true, 0);
        actor_->teleportTo(spot);
    }
    actor_->setReturningHome(false);
}

// ---------------------------------------------------------------- FollowLeader

void BehaviorFollowLeader::copy(const BehaviorBase* other)
{
    if (const BehaviorFollowLeader* o = sameClass(this, other))
        data = o->data;
}

void BehaviorFollowLeader::processBehaviorData(DatabaseEntry* e)
{
    data.maxOptimalRange = readFloat(e, "MaxOptimalRange");
    data.maxRange = readFloat(e, "MaxRange");
}

// Starts beyond maxRange and stops inside maxOptimalRange. With 300 and 100 an actor sets off at
// 301 and walks until it is nearer than 100, so it does not stop and start at a single border.
bool BehaviorFollowLeader::shouldRun()
{
    const Sentient* leader = countingLeader(actor_);
    return leader && leaderDistance(actor_, leader) > data.maxRange;
}

bool BehaviorFollowLeader::shouldContinue()
{
    const Sentient* leader = countingLeader(actor_);
    return leader && !(leaderDistance(actor_, leader) < data.maxOptimalRange);
}

void BehaviorFollowLeader::start()
{
    actor_->moveToEntity(countingLeader(actor_));
    // Taken back in end(); the two calls have to stay paired.
    actor_->setSprinting(true);
}

void BehaviorFollowLeader::end()
{
    actor_->stopMoving();
    actor_->setSprinting(false);
}

// Ordered anew on each call, so the goal keeps up with a leader who walks on.
void BehaviorFollowLeader::think(float) { actor_->moveToEntity(countingLeader(actor_)); }

// ---------------------------------------------------------------- AvoidLeader

void BehaviorAvoidLeader::copy(const BehaviorBase* other)
{
    if (const BehaviorAvoidLeader* o = sameClass(this, other))
        data = o->data;
}

void BehaviorAvoidLeader::processBehaviorData(DatabaseEntry* e) { data.minRange = readFloat(e, "MinRange"); }

// A player who has the actor in focus in its talking mode keeps it still once
// the player's focus modes exist.
bool BehaviorAvoidLeader::shouldRun()
{
    const Sentient* leader = actor_->getLeader();
    return leader && leaderDistance(actor_, leader) <= data.minRange;
}

void BehaviorAvoidLeader::start()
{
    const Sentient* leader = actor_->getLeader();
    if (!leader) {
        finished_ = true;
        return;
    }
    // The vector from leader to actor points away from the leader. Starting one direction before
    // it, the three turns of the loop cover that direction and its neighbour on either side.
    Direction d = Math::previousDirection((actor_->getPosition() - leader->getPosition()).getDirection());
    Array<Position> free;
    for (int i = 0; i < 3; ++i, d = Math::nextDirection(d)) {
        const Position spot = actor_->getPosition() + Math::directionToGridStep(d);
        if (actor_->canStandAt(spot))
            free.push_back(spot);
    }
    // With no free spot, finished_ ends the behaviour through shouldContinue() and no move is
    // ordered.
    if (free.empty()) {
        finished_ = true;
        return;
    }
    actor_->moveTo(free[static_cast<size_t>(RandomSystem::randomInt(free.count()))]);
}

void BehaviorAvoidLeader::end() { actor_->stopMoving(); }

void BehaviorAvoidLeader::processSimpleEvent(SimpleEvent event, Entity*)
{
    if (event == kSimpleEventPathFindingFailed || event == kSimpleEventPathFindingSuccess)
        finished_ = true;
}

// ---------------------------------------------------------------- TeleportToLeader

void BehaviorTeleportToLeader::copy(const BehaviorBase* other)
{
    if (const BehaviorTeleportToLeader* o = sameClass(this, other))
        data = o->data;
}

void BehaviorTeleportToLeader::processBehaviorData(DatabaseEntry* e)
{
    data.maxOptimalRange = readFloat(e, "MaxOptimalRange");
    data.maxRange = readFloat(e, "MaxRange");
}

bool BehaviorTeleportToLeader::shouldRun()
{
    const Sentient* leader = countingLeader(actor_);
    if (!leader || !leader->isAlive())
        return false;
    // An actor near a raid target is not pulled away to a leader who is not near one.
    if (actor_->isNearRaidTarget() && !leader->isNearRaidTarget())
        return false;
    return leaderDistance(actor_, leader) > data.maxRange;
}

// Takes the first free grid point out of kTries random ones around the leader. If none is free the
// actor stays where it is, and the behaviour has to be chosen again for another round.
void BehaviorTeleportToLeader::start()
{
    const Sentient* leader = countingLeader(actor_);
    if (!leader || !gGame)
        return;
    // Half the side of a square, not a radius: with 100 a corner lies about 141 from the leader.
    const float r = data.maxOptimalRange;
    for (int i = 0; i < kTries; ++i) {
        const float y = RandomSystem::randomRange(-r, r);
        const float x = RandomSystem::randomRange(-r, r);
        Position candidate = leader->getPosition() + Vector2(x, y);
        candidate.snapToGrid();
        // Adding the offset can carry the point into another level; such points are passed over.
        if (candidate.level != leader->getPosition().level || !gGame->isPositionFree(candidate, actor_, 0))
            continue;
        actor_->teleportTo(candidate);
        actor_->clearEnemies();
        return;
    }
}

// ---------------------------------------------------------------- Adventure

void BehaviorAdventure::copy(const BehaviorBase* other)
{
    if (const BehaviorAdventure* o = sameClass(this, other))
        data = o->data;
}

void BehaviorAdventure::processBehaviorData(DatabaseEntry* e)
{
    data.stepDistance = readFloat(e, "StepDistance");
    data.maxRandomOffset = readFloat(e, "MaxRandomOffset");
    data.maxFailuresToChangeFinalGoal = readInt(e, "MaxFailuresToChangeFinalGoal");
}

// A covenant's hero in its party roams too, once covenants exist.
bool BehaviorAdventure::shouldRun() { return actor_->alwaysWanders(); }

// The goal is kept for a later run and only the leg is dropped. moveNeeded_ makes the next think()
// give an order even though the goal is not new.
void BehaviorAdventure::end()
{
    actor_->stopMoving();
    hasLeg_ = false;
    moveNeeded_ = true;
}

void BehaviorAdventure::think(float)
{
    if (actor_->getPosition().isWithinSquare(lastPosition_, kArrivalReach)) {
        if (++stuckCount_ > kStuckLimit) {
            hasLeg_ = false;
            hasGoal_ = false;
            stuckCount_ = 0;
        }
    } else {
        lastPosition_ = actor_->getPosition();
    }
    if (!hasGoal_ || goal_.level != actor_->getPosition().level)
        pickGoal();
    if (!hasLeg_)
        pickLeg();
    if (moveNeeded_) {
        // With a goal but no leg, the goal is less than one step away and is walked to directly.
        actor_->moveTo(hasLeg_ ? legEnd_ : goal_);
        moveNeeded_ = false;
    }
}

void BehaviorAdventure::pickGoal()
{
    const Level* level = gWorld ? gWorld->getLevel(actor_->getPosition().level) : nullptr;
    if (!level)
        return;
    goal_ = level->getRandomOpenPosition();
    hasGoal_ = true;
    // A leg towards the old goal is of no use; think() plans a new one right after this.
    hasLeg_ = false;
    moveNeeded_ = true;
}

void BehaviorAdventure::pickLeg()
{
    if (!hasGoal_)
        return;
    Vector2 d = goal_ - actor_->getPosition();
    // With a step of 100 and a goal 250 away the leg ends 100 along the straight line, plus a
    // scatter. With less than 100 left no leg is set.
    if (d.length() < data.stepDistance)
        return;
    d.normalize();
    const Vector2 scatter = randomUnitVector2() * data.maxRandomOffset;
    legEnd_ = actor_->getPosition() + d * data.stepDistance + scatter * RandomSystem::randomFloat();
    legEnd_.snapToGrid();
    hasLeg_ = true;
    moveNeeded_ = true;
}

void BehaviorAdventure::processSimpleEvent(SimpleEvent event, Entity*)
{
    if (event == kSimpleEventPathFindingFailed) {
        // Counts failures in a row. With a limit of 3 the first three only ask for a new leg, and
        // the fourth drops the goal.
        if (++failures_ > data.maxFailuresToChangeFinalGoal) {
            failures_ = 0;
            hasGoal_ = false;
        } else {
            hasLeg_ = false;
        }
        moveNeeded_ = true;
    } else if (event == kSimpleEventPathFindingSuccess) {
        failures_ = 0;
        // Success means the end of the leg if there was one, otherwise the goal itself.
        if (hasLeg_)
            hasLeg_ = false;
        else
            hasGoal_ = false;
        moveNeeded_ = true;
    }
}
