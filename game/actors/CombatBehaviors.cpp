/*
 * Runs an actor's behaviours against its current enemy as small state machines around the shared
 * actor_ pointer. Tuning is read from a database entry into data, or taken over by copy() from a
 * behaviour of the same class. shouldRun() weighs the enemy, its distance and the timers, start()
 * acts at once or sets up state that think() carries on, and end() tidies up. Timers are
 * registered with addTimer() in the constructors and hold back repeats. Start, think or an event
 * handler raises finished_, which the shouldContinue() of several classes reads.
 */
#include "game/actors/CombatBehaviors.h"

#include <cmath>

#include "engine/core/Math.h"
#include "engine/core/RandomSystem.h"
#include "engine/core/Report.h"
#include "engine/database/Database.h"
#include "engine/objects/Event.h"
#include "game/actors/Actor.h"
#include "game/actors/Item.h"
#include "game/actors/Skill.h"
#include "game/defs/DamageList.h"
#include "game/defs/GameDefinitions.h"
#include "game/defs/MonsterArchetype.h"
#include "game/defs/SkillDefinition.h"
#include "game/server/Game.h"
#include "render/model/ModelResource.h"

namespace {

// The enemy's distance, centre to centre; kNoDistance without one.
float enemyDistance(const Actor* actor, const Entity* enemy)
{
    return enemy ? actor->getDistance(enemy, false) : EntityBase::kNoDistance;
}

// The range [t, 1.1 t] of the cool-downs.
void setCoolDown(Timer& timer, float t) { timer.setMinMax(t, 1.1f * t); }

float readFloat(const DatabaseEntry* e, const char* key) { return e->getFloat(String(key)); }
bool readBool(const DatabaseEntry* e, const char* key) { return e->getBool(String(key)); }
int readInt(const DatabaseEntry* e, const char* key) { return e->getInt(String(key)); }
// Passes on the reference that getString gives, so text that must be kept is copied into a String
// of data.
const String& readText(const DatabaseEntry* e, const char* key) { return e->getString(String(key)); }

} // namespace

// ---------------------------------------------------------------- Melee

BehaviorMelee::BehaviorMelee() { addTimer(attackTimer_); }

// Takes over tuning only. The tracked enemy and the state of the chase stay this object's own, and
// a behaviour of another class changes nothing.
void BehaviorMelee::copy(const BehaviorBase* other)
{
    if (const BehaviorMelee* o = sameClass(this, other)) {
        data = o->data;
        attackTimer_.copyRange(o->attackTimer_);
    }
}

void BehaviorMelee::processActorData(DatabaseEntry* e)
{
    data.chaseTime = readFloat(e, "ChaseTime");
    data.chaseGiveUpSound = readText(e, "ChaseGiveUpSound");
    data.sprintChance = readFloat(e, "SprintChance");
}

// Being hidden only keeps the fight from starting: shouldContinue() does not ask, so an actor that
// hides in mid-fight goes on.
bool BehaviorMelee::shouldRun() { return actor_->getEnemy() && !actor_->isHidden(); }

bool BehaviorMelee::shouldContinue() { return !gaveUp_ && actor_->getEnemy(); }

// With no tracked enemy, the first think() takes the current one as new and notes its position
// before any movement is measured.
void BehaviorMelee::start()
{
    chaseElapsed_ = 0.0f;
    trackedEnemy_ = nullptr;
    chasing_ = false;
    chaseStart_.seconds = 0.0f;
    gaveUp_ = false;
}

void BehaviorMelee::end()
{
    // The sound and the way home belong to giving up alone. Clearing the enemies matters, because
    // shouldRun() would otherwise find the same enemy again at once.
    if (gaveUp_) {
        actor_->playSound(data.chaseGiveUpSound, kGiveUpSoundRange, 0);
        actor_->clearEnemies();
        actor_->setReturningHome(true);
    }
    actor_->setSprinting(false);
}

// Acts on a change only. think() calls this at every step of a flight, and without the early
// return each call would reset the give-up clock and draw the sprint anew. With a sprintChance of
// 0.25, about one chase in four is sprinted.
void BehaviorMelee::setChasing(bool chasing)
{
    if (chasing == chasing_)
        return;
    chasing_ = chasing;
    if (chasing) {
        chaseElapsed_ = 0.0f;
        actor_->setSprinting(RandomSystem::randomFloat() < data.sprintChance);
    }
    actor_->updateStats(false);
}

// With an item in the primary hand the stat is milliseconds: 1500 gives 1.5 seconds. Without one
// it scales the archetype's attack time, 1500 leaving it unchanged: a stat of 750 and an attack
// time of 2 give 1 second. A missing archetype counts as an attack time of 1.
float BehaviorMelee::getAttackInterval() const
{
    const float speed = static_cast<float>(actor_->getStat(kCharacterStatAttackSpeed));
    if (actor_->getEquippedItem(kEquipedLocationHandPrimary))
        return speed / 1000.0f;
    const MonsterArchetype* archetype = actor_->getArchetype();
    return speed / 1500.0f * (archetype ? archetype->getAttackTime() : 1.0f);
}

void BehaviorMelee::think(float)
{
    // While this flag is set mustContinue() holds the behaviour, so it is cleared before anything
    // below can return.
    if (waitingOnAnimation_ && actor_->isAnimationOver(waitAnimation_))
        waitingOnAnimation_ = false;
    Entity* enemy = actor_->getEnemy();
    // A change of enemy restarts the measuring from the new one's position; comparing with the old
    // enemy's position would look like a huge move.
    if (enemy != trackedEnemy_.get()) {
        trackedEnemy_ = enemy;
        if (enemy)
            trackedPosition_ = enemy->getPosition();
        setChasing(false);
    }
    Entity* tracked = trackedEnemy_.get();
    if (!tracked)
        return;

    // Fleeing: it moved at least 1 and away from the actor, within 90 degrees.
    const Vector2 moved = tracked->getPosition() - trackedPosition_;
    // Both directions start at the position of the last think. With the actor at x 0, an enemy
    // going from x 100 to 110 moves along this direction and flees; going to 90 it turns 180
    // degrees from it and does not. Wrapping makes headings of 170 and -170 differ by 20, not 340.
    const Vector2 away = trackedPosition_ - actor_->getPosition();
    const bool fleeing =
        moved.length() >= 1.0f && std::fabs(Math::wrapAngle(moved.getAngle() - away.getAngle())) <= 90.0f;
    const Time now = gGame ? gGame->getTime() : Time();
    // chaseStart_ is renewed at each fleeing step, so the lapse counts from the last one: an enemy
    // last seen fleeing at 10.0 ends the chase at the first think after 12.0.
    if (fleeing) {
        setChasing(true);
        chaseStart_ = now;
    } else if (now > chaseStart_ + kChaseLapse) {
        setChasing(false);
    }
    if (chasing_) {
        chaseElapsed_ += gGame ? gGame->getStepLength() : 0.0f;
        // Short pauses in the flight count too, since the chase outlasts them. A chaseTime of 0
        // sets no limit; with 8, the step that passes 8 seconds sets gaveUp_ and shouldContinue()
        // turns false.
        if (data.chaseTime > 0.0f && chaseElapsed_ > data.chaseTime)
            gaveUp_ = true;
    }

    // The order to move is renewed even within reach, so the actor keeps up with an enemy that
    // walks on. A blow needs a living target, the reach and a timer that has run out.
    actor_->moveToEntity(tracked);
    if (!tracked->isDead() && (tracked->getPosition() - actor_->getPosition()).length() < kMeleeReach &&
        !isRunning(attackTimer_)) {
        actor_->attack();
        attackTimer_.start(getAttackInterval());
        // Waits only if the attack really took over the animation; otherwise some other animation
        // would be waited for.
        if (actor_->getAnimationPriority() == kAnimationPriorityAttak) {
            waitingOnAnimation_ = true;
            waitAnimation_ = actor_->getAnimation();
        }
    }
    // Stored last, because the flight test above needs the position of the previous think.
    trackedPosition_ = tracked->getPosition();
}

void BehaviorMelee::printDebug() const
{
    BehaviorBase::printDebug();
    if (const Entity* tracked = trackedEnemy_.get())
        reportLine("  Current enemy: %d\n", tracked->getEntityNumber());
    else
        reportLine("  Current enemy: none\n");
    if (chasing_)
        reportLine("  Chasing\n");
    if (waitingOnAnimation_)
        reportLine("  WaitingOnAnimation\n");
}

// ---------------------------------------------------------------- Ranged

BehaviorRanged::BehaviorRanged() { addTimer(shotTimer_); }

// The shot timer needs no copying: think() starts it with a length taken from data.
void BehaviorRanged::copy(const BehaviorBase* other)
{
    if (const BehaviorRanged* o = sameClass(this, other))
        data = o->data;
}

void BehaviorRanged::processActorData(DatabaseEntry* e)
{
    data.minFireRange = readFloat(e, "MinFireRange");
    data.maxFireRange = readFloat(e, "MaxFireRange");
    data.projName = readText(e, "ProjName");
    data.projAnim = readText(e, "ProjAnim");
    data.projDamage = readInt(e, "ProjDamage");
    data.projAttackSpeed = readFloat(e, "ProjAttackSpeed");
}

// Both ends belong to the band: with 100 and 400, an enemy at exactly 100 or 400 is shot at and
// one at 99 is not. It serves as both shouldRun() and shouldContinue(), so the behaviour stops as
// soon as the enemy leaves the band.
bool BehaviorRanged::isInBand() const
{
    const Entity* enemy = actor_->getEnemy();
    if (!enemy)
        return false;
    const float d = enemyDistance(actor_, enemy);
    return data.minFireRange <= d && d <= data.maxFireRange;
}

void BehaviorRanged::think(float)
{
    target_ = actor_->getEnemy();
    Entity* target = target_.get();
    // The behaviour keeps running between shots; the timer alone spaces them, projAttackSpeed
    // being the seconds from one to the next.
    if (!target || !isInBand() || isRunning(shotTimer_))
        return;
    // The same value as minimum and maximum makes the damage fixed.
    const DamageList damage(data.projDamage, data.projDamage, kDamageTypePhysical);
    Entity::createProjectile(data.projName, damage, false, false, actor_, target, target->getPosition(), nullptr, 0,
                             0.0f, DamageList(), nullptr);
    actor_->playAnimationByName(data.projAnim, kAnimationPriorityAttak, kAnimationPlayOnce, false, false);
    shotTimer_.start(data.projAttackSpeed);
    actor_->faceEntity(target, false);
}

// ---------------------------------------------------------------- Approach

void BehaviorApproach::copy(const BehaviorBase* other)
{
    if (const BehaviorApproach* o = sameClass(this, other))
        data = o->data;
}

void BehaviorApproach::processBehaviorData(DatabaseEntry* e)
{
    data.maxOptimalRange = readFloat(e, "MaxOptimalRange");
    data.maxRange = readFloat(e, "MaxRange");
}

bool BehaviorApproach::shouldRun()
{
    const Entity* enemy = actor_->getEnemy();
    return enemy && enemyDistance(actor_, enemy) > data.maxRange;
}

// Stops at a nearer distance than shouldRun() starts at, which keeps the actor from stuttering at
// one border. With maxOptimalRange 100 and maxRange 300 it sets off at 301, still walks at 200 and
// stops below 100.
bool BehaviorApproach::shouldContinue()
{
    const Entity* enemy = actor_->getEnemy();
    return enemy && !(enemyDistance(actor_, enemy) < data.maxOptimalRange);
}

void BehaviorApproach::start() { actor_->moveToEntity(actor_->getEnemy()); }

void BehaviorApproach::end() { actor_->stopMoving(); }

// Orders the move again at each think, so that it follows an enemy that changes place.
void BehaviorApproach::think(float) { actor_->moveToEntity(actor_->getEnemy()); }

// ---------------------------------------------------------------- Retreat

BehaviorRetreat::BehaviorRetreat() { addTimer(coolDown_); }

void BehaviorRetreat::copy(const BehaviorBase* other)
{
    if (const BehaviorRetreat* o = sameClass(this, other)) {
        data = o->data;
        coolDown_.copyRange(o->coolDown_);
    }
}

void BehaviorRetreat::processBehaviorData(DatabaseEntry* e)
{
    data.minRange = readFloat(e, "MinRange");
    data.retreatTime = readFloat(e, "RetreatTime");
    data.onHit = readBool(e, "OnHit");
    data.whenHidden = readBool(e, "WhenHidden");
    data.dontRunWhenTargeted = readBool(e, "DontRunWhenTargeted");
    data.dontRunWhenHateEnemy = readBool(e, "DontRunWhenHateEnemy");
    data.retreatDistance = readFloat(e, "RetreatDistance");
    data.lowHealth = readFloat(e, "LowHealth");
    // retreatTime is the pause between retreats, not the length of one: 10 gives a pause of 10 to
    // 11 seconds.
    setCoolDown(coolDown_, data.retreatTime);
}

// The vetoes come first: being targeted by the enemy, threat towards it or a running cool-down
// wins over each reason to flee below. After them a single reason is enough.
bool BehaviorRetreat::shouldRun()
{
    const Entity* enemy = actor_->getEnemy();
    if (!enemy)
        return false;
    if (data.dontRunWhenTargeted && enemy->getEnemy() == actor_)
        return false;
    if (data.dontRunWhenHateEnemy && actor_->getThreat(enemy) > 0.0f)
        return false;
    if (isRunning(coolDown_))
        return false;
    if (enemyDistance(actor_, enemy) < data.minRange || wasHit_)
        return true;
    if (data.whenHidden && actor_->isHidden())
        return true;
    // A fraction of full health: with lowHealth 0.25, 24 of 100 flees and 25 does not. 0 turns the
    // test off, and the check for at least 1 keeps the division from a zero maximum.
    return data.lowHealth > 0.0f && actor_->getMaxHealth() >= 1 &&
           static_cast<float>(actor_->getHealth()) / static_cast<float>(actor_->getMaxHealth()) < data.lowHealth;
}

bool BehaviorRetreat::shouldContinue()
{
    const Entity* enemy = actor_->getEnemy();
    return enemy && !(data.dontRunWhenTargeted && enemy->getEnemy() == actor_) && !finished_;
}

void BehaviorRetreat::start()
{
    const Entity* enemy = actor_->getEnemy();
    Vector2 away = enemy ? actor_->getPosition() - enemy->getPosition() : Vector2();
    away.normalize();
    // Up to a quarter turn to either side, so the flight may go straight away from the enemy or
    // sideways, but not towards it.
    away.rotate(RandomSystem::randomRange(-90.0f, 90.0f));
    const Position aim = actor_->getPosition() + away * data.retreatDistance;
    // Preset to the aim, so there is a target even without a game to search for a free position.
    Position spot = aim;
    const int rings = gGameDefinitions ? gGameDefinitions->getCellsPerTile() : 0;
    if (gGame)
        gGame->findFreePosition(aim, rings, spot, actor_, false, false, true, 0);
    actor_->moveTo(spot);
}

void BehaviorRetreat::end()
{
    actor_->stopMoving();
    coolDown_.start();
    // The hit is used up here; left set, it would start another retreat once the cool-down has run
    // out.
    wasHit_ = false;
}

void BehaviorRetreat::processSimpleEvent(SimpleEvent event, Entity*)
{
    // A failed path ends the retreat as well as a successful one, since shouldContinue() would
    // otherwise wait on for an actor with nowhere to go.
    if (event == kSimpleEventPathFindingFailed || event == kSimpleEventPathFindingSuccess)
        finished_ = true;
}

void BehaviorRetreat::processEvent(Event* event)
{
    // The hit is remembered even during the cool-down, and then starts a retreat when that is over
    // unless a veto holds.
    if (data.onHit && event && event->getName().compareNoCase("SuccessfulHit") == 0)
        wasHit_ = true;
}

// ---------------------------------------------------------------- Suicide

void BehaviorSuicide::copy(const BehaviorBase* other)
{
    if (const BehaviorSuicide* o = sameClass(this, other))
        data = o->data;
}

void BehaviorSuicide::processActorData(DatabaseEntry* e) { data.maxSuicideRange = readFloat(e, "MaxSuicideRange"); }

bool BehaviorSuicide::shouldRun()
{
    const Entity* enemy = actor_->getEnemy();
    return enemy && enemyDistance(actor_, enemy) < data.maxSuicideRange;
}

// It dies in its next step.
void BehaviorSuicide::start()
{
    actor_->setHealth(0);
    finished_ = true;
}

// ---------------------------------------------------------------- Teleport

BehaviorTeleport::BehaviorTeleport() { addTimer(coolDown_); }

void BehaviorTeleport::copy(const BehaviorBase* other)
{
    if (const BehaviorTeleport* o = sameClass(this, other)) {
        data = o->data;
        coolDown_.copyRange(o->coolDown_);
    }
}

void BehaviorTeleport::processActorData(DatabaseEntry* e)
{
    data.minRange = readFloat(e, "MinRange");
    data.teleportTime = readFloat(e, "TeleportTime");
    setCoolDown(coolDown_, data.teleportTime);
}

bool BehaviorTeleport::shouldRun()
{
    const Entity* enemy = actor_->getEnemy();
    return enemy && !isRunning(coolDown_) && enemyDistance(actor_, enemy) < data.minRange;
}

// Where it aims may be a wall or off the level: the nearest spot it can stand
// on near there, else it stays.
void BehaviorTeleport::start()
{
    const Entity* enemy = actor_->getEnemy();
    if (!enemy || !gGame)
        return;
    Vector2 away = actor_->getPosition() - enemy->getPosition();
    away.normalize();
    // Measured from the actor, not the enemy: 50 away from it, it aims at a spot 250 away.
    const Position aim = actor_->getPosition() + away * kTeleportDistance;
    Position spot;
    if (gGame->findFreePosition(aim, kLandingRings, spot, actor_, false, false, false, 0))
        actor_->teleportTo(spot);
}

// ---------------------------------------------------------------- Spawner

BehaviorSpawner::BehaviorSpawner() { addTimer(coolDown_); }

void BehaviorSpawner::copy(const BehaviorBase* other)
{
    if (const BehaviorSpawner* o = sameClass(this, other)) {
        data = o->data;
        coolDown_.copyRange(o->coolDown_);
    }
}

void BehaviorSpawner::processBehaviorData(DatabaseEntry* e)
{
    data.maxRange = readFloat(e, "MaxRange");
    data.spawnTime = readFloat(e, "SpawnTime");
    const String& name = readText(e, "SpawnEntity");
    // An empty name, an unknown entry or no database leaves spawnEntity null; start() then only
    // runs the cool-down.
    DatabaseEntry* spawned = name.empty() || !gDatabase ? nullptr : gDatabase->findEntry(name);
    data.spawnEntity = spawned && spawned->getType() == kDatabaseEntryTypeActor ? spawned : nullptr;
    setCoolDown(coolDown_, data.spawnTime);
}

bool BehaviorSpawner::shouldRun()
{
    const Entity* enemy = actor_->getEnemy();
    return enemy && !isRunning(coolDown_) && enemyDistance(actor_, enemy) < data.maxRange;
}

// Tries the eight neighbouring grid steps and takes the first free one. The actor is created
// beforehand because the test for a free position is made for it.
void BehaviorSpawner::start()
{
    if (data.spawnEntity && gGame) {
        Actor* spawned = new Actor();
        spawned->setDefinition(data.spawnEntity);
        bool placed = false;
        for (Direction d = 0; d < 8 && !placed; ++d) {
            const Position spot = actor_->getPosition() + Math::directionToGridStep(d);
            if (!gGame->isPositionFree(spot, spawned, 0))
                continue;
            spawned->setPosition(spot);
            spawned->setMovePosition(spot);
            // A negative result means it was not taken in, so this function still owns it and
            // deletes it below. The loop ends either way: another spot would not help a full
            // table.
            placed = gGame->addEntity(spawned) >= 0;
            break;
        }
        // Nowhere to stand, or no slot left in the table.
        if (!placed)
            delete spawned;
    }
    // Runs even when nothing was placed, so a blocked spawner waits before it tries again.
    coolDown_.start();
}

// ---------------------------------------------------------------- UseSkill

BehaviorUseSkill::BehaviorUseSkill() { addTimer(waitTimer_); }

bool BehaviorUseSkill::shouldRun()
{
    Skill* skill = actor_->getBestSkill();
    return skill && !isRunning(waitTimer_) && skill->canUse(actor_, actor_->getEnemy(), 0, false);
}

// Goes on while the posted use of the skill is pending, and after that while either of its
// animations plays, even once finished_ is set.
bool BehaviorUseSkill::shouldContinue()
{
    if (!finished_ && actor_->findPostedEvent(Sentient::getEventType(Sentient::kEventUseSkill)))
        return true;
    const int playing = actor_->getAnimation();
    // The test for -1 is needed because a stored index is -1 when its animation was not found, and
    // would match an actor that plays none.
    return playing != -1 && (playing == castingAnimation_ || playing == animation_);
}

void BehaviorUseSkill::start()
{
    Skill* skill = actor_->getBestSkill();
    // Asked again although shouldRun() did so: the best skill is fetched anew and must itself be
    // usable.
    if (!skill || !skill->canUse(actor_, actor_->getEnemy(), 0, false)) {
        finished_ = true;
        return;
    }
    Entity* target = skill->chooseTarget(actor_);
    skill->use(actor_, target, 0, false);
    if (target && actor_->canTurn())
        actor_->faceEntity(target, false);
    const MonsterArchetype* archetype = actor_->getArchetype();
    const float wait = archetype ? archetype->getSkillWait(actor_->getHealthFraction()) : 0.0f;
    // The wait depends on the health left. Without a positive one the timer stays off and the next
    // skill may follow at once.
    if (wait > 0.0f)
        waitTimer_.start(wait);
    const SkillDefinition* d = skill->getDefinition();
    castingAnimation_ = d ? actor_->findAnimationIndex(d->castingAnimation) : -1;
    animation_ = d ? actor_->findAnimationIndex(d->animation) : -1;
}

void BehaviorUseSkill::end()
{
    // Replaces whatever the skill left playing, at override priority.
    actor_->playAnimationByName("idle", kAnimationPriorityOverride, kAnimationLoop, false, false);
}

void BehaviorUseSkill::processSimpleEvent(SimpleEvent event, Entity*)
{
    if (event == kSimpleEventSkillFinished)
        finished_ = true;
}

// ---------------------------------------------------------------- Jump

BehaviorJump::BehaviorJump() { addTimer(attemptTimer_); }

void BehaviorJump::copy(const BehaviorBase* other)
{
    if (const BehaviorJump* o = sameClass(this, other))
        data = o->data;
}

void BehaviorJump::processBehaviorData(DatabaseEntry* e)
{
    data.minRange = readFloat(e, "MinRange");
    data.maxRange = readFloat(e, "MaxRange");
    data.attemptTime = readFloat(e, "AttemptTime");
    data.attemptChance = readFloat(e, "AttemptChance");
}

bool BehaviorJump::shouldRun()
{
    const Entity* enemy = actor_->getEnemy();
    if (!enemy || isRunning(attemptTimer_))
        return false;
    const float d = enemyDistance(actor_, enemy);
    if (d < data.minRange || d > data.maxRange)
        return false;
    // Asking has a side effect: within the range each question starts the timer, whether the draw
    // succeeds or not. With 5 seconds and a chance of 0.5 there is one draw at most every 5
    // seconds; without the timer, repeated questions would soon make the jump certain.
    attemptTimer_.start(data.attemptTime);
    return RandomSystem::randomFloat() < data.attemptChance;
}

void BehaviorJump::start()
{
    jumping_ = false;
    const Entity* enemy = actor_->getEnemy();
    if (!enemy || !gGame) {
        finished_ = true;
        return;
    }
    Vector2 v = enemy->getPosition() - actor_->getPosition();
    // The gap between the two edges, so that the leap ends beside the enemy and not inside it: 200
    // between centres with radii 20 and 30 leaves 150.
    const float gap = v.length() - enemy->getRadius() - actor_->getRadius();
    v.normalize();
    Position candidate = actor_->getPosition() + v * gap;
    candidate.snapToGrid();
    // Snapping may have moved the candidate onto something solid, so a free spot is searched
    // around it, and the way there must be clear.
    if (!gGame->findFreePosition(candidate, kLandingRings, landing_, actor_, false, false, false, 0) ||
        !actor_->hasClearLineTo(landing_)) {
        finished_ = true;
        return;
    }
    if (actor_->playAnimationByName("jump", kAnimationPrioritySpecialAttack, kAnimationPlayOnce, false, false)) {
        const Animation* animation = actor_->getAnimationRecord(actor_->getAnimation());
        startFrame_ = animation ? animation->getCommandFrame("startMarker") : 0;
        endFrame_ = animation ? animation->getCommandFrame("endMarker") : 0;
        jumpAnimation_ = actor_->getAnimation();
        // A frame rate that is no positive number gives no flight time to divide by.
        const float fps = actor_->getAnimationFps();
        if (startFrame_ != endFrame_ && fps > 0.0f && std::isfinite(fps)) {
            actor_->setMovePosition(landing_);
            actor_->faceTowards(landing_, false);
            // Markers at frames 10 and 25 with 30 frames a second give 0.5 seconds; a landing 150
            // away then needs a velocity of 300 a second.
            const float flight = static_cast<float>(endFrame_ - startFrame_) / fps;
            velocity_ = (landing_ - actor_->getPosition()) / flight;
            actor_->stopMoving();
            jumping_ = true;
            return;
        }
    }
    finished_ = true;
}

void BehaviorJump::think(float dt)
{
    // Another animation means that the jump is over or was interrupted; end() then puts the actor
    // on its landing.
    if (actor_->getAnimation() != jumpAnimation_) {
        finished_ = true;
        return;
    }
    // A leap its start refused (no markers, no frame rate) stays where it is.
    if (!jumping_)
        return;
    const float t = actor_->getAnimationTime();
    // The time is compared in frames. Before the start marker the actor stays put, between the
    // markers it flies, and from the end marker on it is set exactly on the landing, which removes
    // the rounding of the steps.
    if (t >= static_cast<float>(startFrame_) && t < static_cast<float>(endFrame_))
        actor_->setPosition(actor_->getPosition() + velocity_ * dt);
    else if (t >= static_cast<float>(endFrame_))
        actor_->setPosition(landing_);
}

void BehaviorJump::end()
{
    // A refused leap may already have filled landing_, so only the flag tells whether to move
    // there.
    if (jumping_)
        actor_->setPosition(landing_);
    jumping_ = false;
}
