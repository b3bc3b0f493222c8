// The AI of monsters and NPCs: small behaviours, each of which says every step
// whether it wants to run, whether it may go on and whether it must not be
// interrupted, and acts while it is the running one. An archetype's behaviours
// stand in a stack in priority order; the Game keeps one stack per archetype as
// prototypes, and every actor of the archetype gets copies of them.
#pragma once

#include "engine/core/Containers.h"
#include "engine/core/String.h"
#include "engine/core/Timer.h"
#include "game/enums/NameTables.h"

class Actor;
class DatabaseEntry;
class Entity;
class Event;
class MonsterArchetype;

class BehaviorBase {
public:
    BehaviorBase() = default;
    virtual ~BehaviorBase() = default;
    BehaviorBase(const BehaviorBase&) = delete;
    BehaviorBase& operator=(const BehaviorBase&) = delete;

    // Takes over the values read from the database and the timers' ranges of
    // a behaviour of the same class; nothing for null or another class.
    virtual void copy(const BehaviorBase* other) { (void)other; }
    // The keys of a behaviour data entry; absent keys read 0, false or empty.
    virtual void processBehaviorData(DatabaseEntry*) {}
    // The keys that belong on the archetype's own entry.
    virtual void processActorData(DatabaseEntry*) {}
    virtual ActorBehavior getType() const = 0;
    virtual bool shouldRun() = 0;
    virtual bool shouldContinue() = 0;
    virtual bool mustContinue() { return false; }
    virtual void start() {}
    virtual void end() {}
    virtual void think(float dt) = 0;
    // An event of the actor while this behaviour runs.
    virtual void processSimpleEvent(SimpleEvent, Entity*) {}
    // The same for the behaviours that do not run.
    virtual void simpleEventNotification(SimpleEvent, Entity*) {}
    // An event the actor received, its payload rewound.
    virtual void processEvent(Event*) {}
    // "Current behavior: %s\n" to the log.
    virtual void printDebug() const;

    void setActor(Actor* actor) { actor_ = actor; }
    Actor* getActor() const { return actor_; }
    // Every registered timer, running or not.
    void updateTimers(float dt) { timers_.update(dt); }
    // The registered timers go to another list (their actor's), which then
    // advances them.
    void moveTimersTo(Timers& list) { timers_.moveTo(list); }
    const String& getTypeName() const { return actorBehaviorName(getType()); }
    // The archetype entry's "<type>Data" entry, else "BehaviorDataDefault<type>",
    // then the archetype entry itself.
    void loadData(const MonsterArchetype* owner);
    bool isFinished() const { return finished_; }
    void setFinished(bool finished) { finished_ = finished; }

protected:
    // Registered timers are advanced by updateTimers.
    void addTimer(Timer& timer);
    // Active and not yet expired; a timer never started is not running.
    static bool isRunning(const Timer& timer) { return timer.isActive() && !timer.isExpired(); }
    // The other behaviour when it is of this one's class.
    template <class T>
    static const T* sameClass(const T* self, const BehaviorBase* other)
    {
        return other && other != self && other->getType() == self->getType() ? static_cast<const T*>(other) : nullptr;
    }

    Actor* actor_ = nullptr;
    bool finished_ = false;

private:
    Timers timers_;
};

// A new behaviour of the type, with its construction values; a value outside
// the table is reported and gives a BehaviorSleep.
BehaviorBase* createBehavior(int type);
// The name is looked up case-blind; an unknown one is reported and gives Sleep.
BehaviorBase* createBehaviorByName(const String& name);
// A new behaviour of the same type with the same data; null for null.
BehaviorBase* cloneBehavior(const BehaviorBase* behavior);

// One archetype's behaviours in priority order, the first the highest. They
// are prototypes: they never run.
class BehaviorStack {
public:
    BehaviorStack() = default;
    ~BehaviorStack() { behaviors_.deleteMembers(); }
    BehaviorStack(const BehaviorStack&) = delete;
    BehaviorStack& operator=(const BehaviorStack&) = delete;

    // Every "Behavior" value of the entry, in order; a missing entry leaves the
    // stack empty.
    void load(const String& entryName, const MonsterArchetype* owner);
    // Created by name, its data loaded for the owner, appended.
    void addBehavior(const String& name);
    // A copy of each prototype, in order, owned by the actor, appended to out.
    void cloneInto(Actor* actor, Array<BehaviorBase*>& out) const;

    const MonsterArchetype* getOwner() const { return owner_; }
    const Array<BehaviorBase*>& getBehaviors() const { return behaviors_; }

private:
    const MonsterArchetype* owner_ = nullptr;
    Array<BehaviorBase*> behaviors_;
};
