// The behaviours an actor turns on its current enemy: close combat, shots from
// a distance, walking up, fleeing, dying at the enemy's side, jumping away or
// next to it, calling more monsters, and the skill its skill list proposes.
// Distances to the enemy are centre to centre; cool-downs keep counting while
// their behaviour does not run.
#pragma once

#include "engine/core/Position.h"
#include "engine/core/Time.h"
#include "engine/core/Vector.h"
#include "engine/objects/SimpleData.h"
#include "game/actors/Behavior.h"

// Walks up to the enemy and strikes at intervals, and watches whether it flees. A flight starts a
// chase, which may be sprinted and, after data.chaseTime seconds, given up.
class BehaviorMelee : public BehaviorBase {
public:
    // Blows land from this near (centre to centre).
    static constexpr float kMeleeReach = 96.0f;
    // An enemy that stops fleeing for this long ends the chase.
    static constexpr float kChaseLapse = 2.0f;
    static constexpr float kGiveUpSoundRange = 400.0f;

    BehaviorMelee();
    void copy(const BehaviorBase* other) override;
    void processActorData(DatabaseEntry* entry) override;
    ActorBehavior getType() const override { return kActorBehaviorMelee; }
    bool shouldRun() override;
    bool shouldContinue() override;
    // A blow under way is played to its end, even if the enemy is gone meanwhile.
    bool mustContinue() override { return waitingOnAnimation_; }
    void start() override;
    void end() override;
    void think(float dt) override;
    void printDebug() const override;

    bool isChasing() const { return chasing_; }
    bool hasGivenUp() const { return gaveUp_; }
    float getChaseElapsed() const { return chaseElapsed_; }
    bool isWaitingOnAnimation() const { return waitingOnAnimation_; }

    struct Data {
        // Seconds of chase before it gives up; 0 or less means that it does not.
        float chaseTime = 0.0f;
        String chaseGiveUpSound;
        // From 0 to 1, drawn once at the start of each chase.
        float sprintChance = 0.0f;
    };
    Data data;

private:
    void setChasing(bool chasing);
    // Seconds between blows.
    float getAttackInterval() const;

    // A safe pointer, since the enemy may vanish between two thinks; it is compared with the
    // actor's enemy to notice a change.
    SafePtr<Entity> trackedEnemy_;
    // Where the tracked enemy stood at the last think.
    Position trackedPosition_;
    bool chasing_ = false;
    float chaseElapsed_ = 0.0f;
    // The last time the enemy was seen fleeing, not the time the chase began.
    Time chaseStart_;
    bool gaveUp_ = false;
    Timer attackTimer_;
    bool waitingOnAnimation_ = false;
    // Means something only while waitingOnAnimation_ is set.
    int waitAnimation_ = -1;
};

// Shoots at an enemy within a band of distances and turns towards it. It gives no order to move,
// so closing in or backing off is left to other behaviours.
class BehaviorRanged : public BehaviorBase {
public:
    BehaviorRanged();
    void copy(const BehaviorBase* other) override;
    void processActorData(DatabaseEntry* entry) override;
    ActorBehavior getType() const override { return kActorBehaviorRanged; }
    bool shouldRun() override { return isInBand(); }
    bool shouldContinue() override { return isInBand(); }
    void think(float dt) override;

    struct Data {
        float minFireRange = 0.0f;
        float maxFireRange = 0.0f;
        String projName;
        String projAnim;
        int projDamage = 0;
        // Seconds between shots, so a larger value shoots more slowly.
        float projAttackSpeed = 0.0f;
    };
    Data data;

private:
    bool isInBand() const;

    Timer shotTimer_;
    SafePtr<Entity> target_;
};

// Walks towards the enemy from beyond maxRange until it is nearer than maxOptimalRange.
// maxOptimalRange should be the smaller of the two, or the walk could end as soon as it starts.
class BehaviorApproach : public BehaviorBase {
public:
    void copy(const BehaviorBase* other) override;
    void processBehaviorData(DatabaseEntry* entry) override;
    ActorBehavior getType() const override { return kActorBehaviorApproach; }
    bool shouldRun() override;
    bool shouldContinue() override;
    void start() override;
    void end() override;
    void think(float dt) override;

    struct Data {
        float maxOptimalRange = 0.0f;
        float maxRange = 0.0f;
    };
    Data data;
};

// Runs to a spot away from the enemy and then rests for the cool-down. It needs no think():
// start() orders the move and the result of the path finding ends it.
class BehaviorRetreat : public BehaviorBase {
public:
    BehaviorRetreat();
    void copy(const BehaviorBase* other) override;
    void processBehaviorData(DatabaseEntry* entry) override;
    ActorBehavior getType() const override { return kActorBehaviorRetreat; }
    bool shouldRun() override;
    bool shouldContinue() override;
    void start() override;
    void end() override;
    void think(float) override {}
    void processSimpleEvent(SimpleEvent event, Entity* other) override;
    void processEvent(Event* event) override;

    struct Data {
        float minRange = 0.0f;
        float retreatTime = 0.0f;
        // Lets a "SuccessfulHit" event set off a retreat.
        bool onHit = false;
        bool whenHidden = false;
        bool dontRunWhenTargeted = false;
        bool dontRunWhenHateEnemy = false;
        float retreatDistance = 0.0f;
        // Fraction of full health below which it flees; 0 switches this off.
        float lowHealth = 0.0f;
    };
    Data data;

private:
    Timer coolDown_;
    // Set by processEvent() and kept until end(), so a hit taken during the cool-down is not lost.
    bool wasHit_ = false;
};

// Kills the actor itself once an enemy is nearer than maxSuicideRange; the work is done in
// start().
class BehaviorSuicide : public BehaviorBase {
public:
    void copy(const BehaviorBase* other) override;
    void processActorData(DatabaseEntry* entry) override;
    ActorBehavior getType() const override { return kActorBehaviorSuicide; }
    bool shouldRun() override;
    bool shouldContinue() override { return !finished_; }
    void start() override;
    void think(float) override {}

    struct Data {
        float maxSuicideRange = 0.0f;
    };
    Data data;
};

// A single step away from an enemy that came nearer than minRange: everything happens in start(),
// so shouldContinue() is false.
class BehaviorTeleport : public BehaviorBase {
public:
    // How far it jumps away from the enemy.
    static constexpr float kTeleportDistance = 200.0f;
    // Rings searched for a spot it can stand on around where it aims.
    static constexpr int kLandingRings = 3;

    BehaviorTeleport();
    void copy(const BehaviorBase* other) override;
    void processActorData(DatabaseEntry* entry) override;
    ActorBehavior getType() const override { return kActorBehaviorTeleport; }
    bool shouldRun() override;
    bool shouldContinue() override { return false; }
    void start() override;
    // Starts whether or not a landing was found, so a cornered actor does not search again at
    // once.
    void end() override { coolDown_.start(); }
    void think(float) override {}

    struct Data {
        float minRange = 0.0f;
        float teleportTime = 0.0f;
    };
    Data data;

private:
    Timer coolDown_;
};

// Puts one new actor beside its own in each run, then waits for the cool-down, which start()
// itself sets going.
class BehaviorSpawner : public BehaviorBase {
public:
    BehaviorSpawner();
    void copy(const BehaviorBase* other) override;
    void processBehaviorData(DatabaseEntry* entry) override;
    ActorBehavior getType() const override { return kActorBehaviorSpawner; }
    bool shouldRun() override;
    bool shouldContinue() override { return false; }
    void start() override;
    void think(float) override {}

    struct Data {
        float maxRange = 0.0f;
        float spawnTime = 0.0f;
        // Kept only for an entry of type Actor.
        DatabaseEntry* spawnEntity = nullptr;
    };
    Data data;

private:
    Timer coolDown_;
};

class BehaviorUseSkill : public BehaviorBase {
public:
    BehaviorUseSkill();
    // Nothing to take over: the skill and the wait are asked of the actor at each start.
    void copy(const BehaviorBase*) override {}
    ActorBehavior getType() const override { return kActorBehaviorUseSkill; }
    bool shouldRun() override;
    bool shouldContinue() override;
    // The same test as shouldContinue(), so a skill once begun is not cut short for another
    // behaviour.
    bool mustContinue() override { return shouldContinue(); }
    void start() override;
    void end() override;
    void think(float) override {}
    void processSimpleEvent(SimpleEvent event, Entity* other) override;

private:
    Timer waitTimer_;
    int castingAnimation_ = -1;
    int animation_ = -1;
};

// Leaps to a free spot beside the enemy while the "jump" animation plays. The animation's two
// markers time the flight, and the actor is moved by setting its position, not by walking.
class BehaviorJump : public BehaviorBase {
public:
    static constexpr int kLandingRings = 3;

    BehaviorJump();
    void copy(const BehaviorBase* other) override;
    void processBehaviorData(DatabaseEntry* entry) override;
    ActorBehavior getType() const override { return kActorBehaviorJump; }
    bool shouldRun() override;
    bool shouldContinue() override { return !finished_; }
    // Holds on for the whole leap, since stopping halfway would leave the actor between start and
    // landing.
    bool mustContinue() override { return !finished_; }
    void start() override;
    void end() override;
    void think(float dt) override;

    bool isJumping() const { return jumping_; }
    const Position& getLanding() const { return landing_; }

    // These defaults hold until processBehaviorData() or copy() replaces them.
    struct Data {
        float minRange = 100.0f;
        float maxRange = 300.0f;
        float attemptTime = 5.0f;
        float attemptChance = 0.5f;
    };
    Data data;

private:
    Timer attemptTimer_;
    int startFrame_ = 0;
    int endFrame_ = 0;
    // Distance per second, reckoned so that the flight covers the whole way between the two
    // markers.
    Vector2 velocity_;
    int jumpAnimation_ = -1;
    // True only from an accepted start until end(); without it neither think() nor end() moves the
    // actor.
    bool jumping_ = false;
    Position landing_;
};
