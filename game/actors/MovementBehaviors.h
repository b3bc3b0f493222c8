// The behaviours that move an actor when it is not fighting: sleeping, idling
// with a short patrol and idle sounds that others answer, the walk home, the
// party behaviours and the long roaming walk across a level.
#pragma once

#include "engine/core/Position.h"
#include "game/actors/Behavior.h"

// Does nothing, always: the last of a stack, so an actor always has a behaviour.
class BehaviorSleep : public BehaviorBase {
public:
    ActorBehavior getType() const override { return kActorBehaviorSleep; }
    bool shouldRun() override { return true; }
    bool shouldContinue() override { return true; }
    void think(float) override {}
};

// Walks legs between home and one destination with pauses between them; wandering_ tells whether a
// leg is being walked and returning_ which way it leads.
class BehaviorIdle : public BehaviorBase {
public:
    // The patrol's destination lies this far from home at most.
    static constexpr float kPatrolHalfWidth = 250.0f;
    // The two limits hold per axis, so before snapping a corner lies about 320 away, the root of
    // 250 * 250 + 200 * 200.
    static constexpr float kPatrolHalfHeight = 200.0f;

    BehaviorIdle();
    void copy(const BehaviorBase* other) override;
    void processBehaviorData(DatabaseEntry* entry) override;
    void processActorData(DatabaseEntry* entry) override;
    ActorBehavior getType() const override { return kActorBehaviorIdle; }
    bool shouldRun() override;
    bool shouldContinue() override;
    // Holds only while a leg is walked, not in the pause between two legs.
    bool mustContinue() override { return wandering_ && data.dontInterruptPatrol; }
    void start() override;
    void end() override;
    void think(float dt) override;
    void processSimpleEvent(SimpleEvent event, Entity* other) override;
    // The answer to another's idle sound.
    void processEvent(Event* event) override;

    bool isWandering() const { return wandering_; }
    bool isReturning() const { return returning_; }
    bool hasDestination() const { return hasDestination_; }
    const Position& getDestination() const { return destination_; }
    bool isAnswerPending() const { return answerPending_; }

    struct Data {
        float minIdleThinkTime = 0.0f;
        float maxIdleThinkTime = 0.0f;
        float minIdleSoundTime = 0.0f;
        float maxIdleSoundTime = 0.0f;
        float minStayStillTime = 0.0f;
        float maxStayStillTime = 0.0f;
        float idleSoundChance = 0.0f;
        // Takes the place of idleSoundChance for one try after a call from the same group.
        float idleSoundAnswerChance = 0.0f;
        // Also the range over which an idle call is sent to others.
        float idleDistance = 1000.0f;
        bool dontRunWhenTargeted = false;
        bool dontMove = false;
        float minSoundDistance = 500.0f;
        // Both the distance within which a player must be for a sound and the range the sound is
        // played with.
        float maxSoundDistance = 1000.0f;
        bool dontInterruptPatrol = false;
        // This name and the next come from processActorData(), the other settings from
        // processBehaviorData().
        String idleSoundAnimation;
        String idleSound;
    };
    Data data;

private:
    void setTimerRanges();
    void patrolStep();
    void pickDestination();
    void arrive();
    void idleSoundStep();
    const Position& getLegTarget() const;

    Timer thinkTimer_;
    Timer soundTimer_;
    Timer stayStillTimer_;
    bool wandering_ = false;
    bool hasDestination_ = false;
    Position destination_;
    // Set on arrival at the destination and cleared on arrival at home, so it is also true during
    // the pause at the far end.
    bool returning_ = false;
    bool soundAnimationPlaying_ = false;
    // Set by processEvent() and used up by the next try in idleSoundStep().
    bool answerPending_ = false;
};

// Walks the actor home. If the path fails, end() teleports those who may, and the others wait
// until they have moved from the spot.
class BehaviorReturnHome : public BehaviorBase {
public:
    // Decides only whether a walk starts; it does not end one begun farther out.
    static constexpr float kHomeReach = 100.0f;
    static constexpr int kHomeRings = 4;

    ActorBehavior getType() const override { return kActorBehaviorReturnHome; }
    bool shouldRun() override;
    bool shouldContinue() override;
    void start() override;
    void end() override;
    void think(float) override {}
    void processSimpleEvent(SimpleEvent event, Entity* other) override;

    // Guards, the NPCs of no party and those a quest cares for go home at once
    // when they cannot walk there.
    bool mayTeleportHome() const;

private:
    Position target_;
    // Means something only while hasFailedPosition_ is true.
    Position failedPosition_;
    bool hasFailedPosition_ = false;
    // Carries the decision from processSimpleEvent() to end(), where the teleport is made.
    bool teleportNeeded_ = false;
};

class BehaviorFollowLeader : public BehaviorBase {
public:
    void copy(const BehaviorBase* other) override;
    void processBehaviorData(DatabaseEntry* entry) override;
    ActorBehavior getType() const override { return kActorBehaviorFollowLeader; }
    bool shouldRun() override;
    bool shouldContinue() override;
    void start() override;
    void end() override;
    void think(float dt) override;

    struct Data {
        // Has to be smaller than maxRange, or a run could end as soon as it began.
        float maxOptimalRange = 0.0f;
        float maxRange = 0.0f;
    };
    Data data;
};

// Steps aside by one grid step when the leader is within minRange. It ends when the step is done
// or has failed, or when the leader is far enough away.
class BehaviorAvoidLeader : public BehaviorBase {
public:
    void copy(const BehaviorBase* other) override;
    void processBehaviorData(DatabaseEntry* entry) override;
    ActorBehavior getType() const override { return kActorBehaviorAvoidLeader; }
    bool shouldRun() override;
    bool shouldContinue() override { return !finished_ && shouldRun(); }
    void start() override;
    void end() override;
    void think(float) override {}
    void processSimpleEvent(SimpleEvent event, Entity* other) override;

    struct Data {
        float minRange = 0.0f;
    };
    Data data;
};

class BehaviorTeleportToLeader : public BehaviorBase {
public:
    static constexpr int kTries = 10;

    void copy(const BehaviorBase* other) override;
    void processBehaviorData(DatabaseEntry* entry) override;
    ActorBehavior getType() const override { return kActorBehaviorTeleportToLeader; }
    bool shouldRun() override;
    // All the work is done in start(), so there is nothing to go on with.
    bool shouldContinue() override { return false; }
    void start() override;
    void think(float) override {}

    struct Data {
        // Half the side of the square around the leader in which a place is sought.
        float maxOptimalRange = 0.0f;
        float maxRange = 0.0f;
    };
    Data data;
};

// Roams towards a random goal of the level in short legs. Events only change flags and the failure
// count; think() does the planning and orders the moves.
class BehaviorAdventure : public BehaviorBase {
public:
    // Steps without leaving a 0.5 square before the walk starts over.
    static constexpr int kStuckLimit = 20;

    void copy(const BehaviorBase* other) override;
    void processBehaviorData(DatabaseEntry* entry) override;
    ActorBehavior getType() const override { return kActorBehaviorAdventure; }
    bool shouldRun() override;
    bool shouldContinue() override { return shouldRun(); }
    void end() override;
    void think(float dt) override;
    void processSimpleEvent(SimpleEvent event, Entity* other) override;

    bool hasGoal() const { return hasGoal_; }
    // Holds a goal only while hasGoal() is true; getLegEnd() depends on hasLeg() in the same way.
    const Position& getGoal() const { return goal_; }
    bool hasLeg() const { return hasLeg_; }
    const Position& getLegEnd() const { return legEnd_; }

    struct Data {
        float stepDistance = 0.0f;
        float maxRandomOffset = 0.0f;
        // The goal outlasts this many failures in a row; one more drops it.
        int maxFailuresToChangeFinalGoal = 0;
    };
    Data data;

private:
    void pickGoal();
    void pickLeg();

    bool hasGoal_ = false;
    Position goal_;
    bool hasLeg_ = false;
    Position legEnd_;
    // Set when a goal or leg is chosen or dropped by an event, and by end(); cleared once think()
    // has ordered the move.
    bool moveNeeded_ = false;
    int failures_ = 0;
    Position lastPosition_;
    int stuckCount_ = 0;
};
