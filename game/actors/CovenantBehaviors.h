// The behaviours of special monsters and of the members of AI covenants:
// raising a fallen monster, blowing up a corpse, feeding on corpses, praying
// for power, healing at the covenant's lifestone and joining the covenant's
// raid. The corpse searches look at intervals and keep dead entities that
// belong to no covenant.
#pragma once

#include "engine/core/Containers.h"
#include "engine/core/String.h"
#include "engine/core/Timer.h"
#include "engine/objects/SimpleData.h"
#include "game/actors/Behavior.h"

// Pointers are enough for these three here, so their headers stay out of this one. A source file
// that looks inside an actor, entity or entry has to include them itself.
class Actor;
class DatabaseEntry;
class Entity;

class BehaviorRaiseDead : public BehaviorBase {
public:
    static constexpr int kAnimationPriority = 11;

    BehaviorRaiseDead();
    void copy(const BehaviorBase* other) override;
    void processBehaviorData(DatabaseEntry* entry) override;
    ActorBehavior getType() const override { return kActorBehaviorRaiseDead; }
    bool shouldRun() override;
    bool shouldContinue() override;
    void start() override;
    void think(float dt) override;

    // The first raisable corpse within range, in the query's order.
    Actor* findCorpse() const;
    Actor* getCorpse() const;

    // The defaults mean zero ranges and times and no entity, which is what a behaviour holds until
    // its data is filled in. The struct is public and plain, so it can be assigned as a whole.
    struct Data {
        float maxRange = 0.0f;
        bool raiseAnyFriendly = false;
        // A plain pointer: assigning Data copies the address and not the entry, and nothing in
        // this struct frees it.
        DatabaseEntry* raiseEntity = nullptr;
        float raiseTime = 0.0f;
        String animName;
        String effectName;
        float effectTime = 0.0f;
    };
    Data data;

private:
    Timer searchTimer_;
    // Held across frames, so the corpse can go away between the search and the raising. Code that
    // uses it has to test it again each time.
    SafePtr<Actor> corpse_;
    // Starts at -1 so that 0 remains free as a real value.
    int animation_ = -1;
};

class BehaviorDestroyCorpse : public BehaviorBase {
public:
    static constexpr float kBlastRadius = 100.0f;
    static constexpr int kBlastDamage = 25;

    BehaviorDestroyCorpse();
    void copy(const BehaviorBase* other) override;
    void processBehaviorData(DatabaseEntry* entry) override;
    ActorBehavior getType() const override { return kActorBehaviorDestroyCorpse; }
    bool shouldRun() override;
    // The behaviour never asks to go on once started. With think empty as well, whatever it does
    // has to be done in start; work that needs several frames would need both changed.
    bool shouldContinue() override { return false; }
    void start() override;
    void think(float) override {}

    Actor* findCorpse() const;

    struct Data {
        float maxRange = 0.0f;
        float destroyTime = 0.0f;
    };
    Data data;

private:
    // Kept in the object and not in findCorpse, which is const and cannot restart it.
    Timer searchTimer_;
};

class BehaviorEatCorpse : public BehaviorBase {
public:
    // A behaviour begins at kApproaching. The numbers are given explicitly and leave the class as
    // a plain int through getState, so renumbering affects code that compares that int.
    enum State { kApproaching = 0, kReady = 1, kEating = 2, kDone = 3 };
    static constexpr int kAnimationPriority = 9;
    static constexpr float kEffectTime = 5.0f;
    static constexpr float kSoundRange = 400.0f;

    BehaviorEatCorpse();
    void copy(const BehaviorBase* other) override;
    void processBehaviorData(DatabaseEntry* entry) override;
    ActorBehavior getType() const override { return kActorBehaviorEatCorpse; }
    bool shouldRun() override;
    bool shouldContinue() override;
    void start() override;
    void end() override;
    void think(float dt) override;
    void processSimpleEvent(SimpleEvent event, Entity* other) override;

    // The nearest edible corpse within range; an equally near later one does not replace it.
    Actor* findCorpse() const;
    int getState() const { return state_; }
    int getCorpsesEaten() const { return eaten_; }

    struct Data {
        float maxRange = 0.0f;
        float senseTime = 0.0f;
        String animName;
        int maxCorpsesToEat = 0;
        // Not owned: a copied Data points at the same entry.
        DatabaseEntry* statusEffect = nullptr;
        float healthRegen = 0.0f;
        Array<int> showSurface;
        bool canMove = false;
        String eatEffect;
        String victimEffect;
        String doneSoundName;
    };
    Data data;

private:
    // Private, so the step that ends a meal is taken only from within the class and state_ and
    // eaten_ stay under its control.
    void finishEating();

    Timer searchTimer_;
    SafePtr<Actor> corpse_;
    int state_ = kApproaching;
    // Counts corpses over the life of the object, unlike state_, which describes the current one;
    // data.maxCorpsesToEat is the setting that belongs to it.
    int eaten_ = 0;
    int animation_ = -1;
};

class BehaviorPray : public BehaviorBase {
public:
    static constexpr const char* kPrayerSkill = "SkillPrayer";

    BehaviorPray();
    void copy(const BehaviorBase* other) override;
    void processBehaviorData(DatabaseEntry* entry) override;
    ActorBehavior getType() const override { return kActorBehaviorPray; }
    bool shouldRun() override;
    bool shouldContinue() override;
    void start() override;
    void end() override;
    // Nothing happens per frame: start and end do the work, and shouldContinue decides how long
    // the prayer lasts.
    void think(float) override {}

    // A reference into the behaviour, valid only as long as the behaviour exists. It is const, so
    // a caller can read the timer but not restart it.
    const Timer& getPrayerTimer() const { return prayerTimer_; }

    struct Data {
        float minPrayTime = 0.0f;
        float maxPrayTime = 0.0f;
    };
    Data data;

private:
    // Const: it only looks at the state and starts nothing.
    bool lacksPower() const;

    Timer prayerTimer_;
};

// It overrides end but not start, so preparation that belongs to the lifestone cannot be expected
// at the start; usingLifestone_ is false until the behaviour's own code sets it.
class BehaviorLifestoneRegen : public BehaviorBase {
public:
    static constexpr float kUseDistance = 96.0f;

    void copy(const BehaviorBase* other) override;
    void processBehaviorData(DatabaseEntry* entry) override;
    ActorBehavior getType() const override { return kActorBehaviorLifestoneRegen; }
    bool shouldRun() override;
    bool shouldContinue() override;
    void end() override;
    void think(float dt) override;

    bool isUsingLifestone() const { return usingLifestone_; }

    struct Data {
        float maxDistance = 0.0f;
    };
    Data data;

private:
    Entity* getLifestone() const;

    bool usingLifestone_ = false;
};

// A single action like BehaviorDestroyCorpse: shouldContinue is false and think is empty, which
// leaves start to do everything. It keeps no state besides its data.
class BehaviorTeleportRaid : public BehaviorBase {
public:
    void copy(const BehaviorBase* other) override;
    void processBehaviorData(DatabaseEntry* entry) override;
    ActorBehavior getType() const override { return kActorBehaviorTeleportRaid; }
    bool shouldRun() override;
    bool shouldContinue() override { return false; }
    void start() override;
    void think(float) override {}

    struct Data {
        float maxRange = 0.0f;
        float maxRangeWithEnemy = 0.0f;
    };
    Data data;
};
