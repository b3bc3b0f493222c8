/*
 * Creates behaviours by type or name, fills them from the database and copies them for actors. A
 * BehaviorStack turns the names in its entry into prototypes, each of which loads its data on
 * behalf of the owning archetype. When an actor needs its own set, cloneInto makes a new object of
 * each prototype's type, copies the values over and binds it to that actor. The order of the names
 * in the entry is kept through both steps, since it is the order of priority.
 */
#include "game/actors/Behavior.h"

#include "engine/core/Report.h"
#include "engine/database/Database.h"
#include "game/actors/CombatBehaviors.h"
#include "game/actors/CovenantBehaviors.h"
#include "game/actors/MovementBehaviors.h"
#include "game/defs/MonsterArchetype.h"

// The list keeps the timer's address, so the timer must live as long as whichever list holds it,
// including one it is later moved to.
void BehaviorBase::addTimer(Timer& timer)
{
    timer.setRegistered();
    timers_.add(&timer);
}

void BehaviorBase::printDebug() const { reportLine("Current behavior: %s\n", getTypeName().c_str()); }

// With a type name of Melee, the owner's "MeleeData" value names the data entry, and
// "BehaviorDataDefaultMelee" is the fallback. Without an owner entry or a database nothing is read
// and the construction values stay.
void BehaviorBase::loadData(const MonsterArchetype* owner)
{
    DatabaseEntry* ownerEntry = owner ? owner->entry : nullptr;
    if (!ownerEntry || !gDatabase)
        return;
    const String& dataName = ownerEntry->getString(String::format("%sData", getTypeName().c_str()));
    DatabaseEntry* data = nullptr;
    if (!dataName.empty()) {
        data = gDatabase->findEntry(dataName);
        if (!data)
            reportError("Couldn't find behavior data %s\n", dataName.c_str());
    }
    // Reached when the archetype names no data, and also when the named entry was reported
    // missing.
    if (!data)
        data = gDatabase->findEntry("BehaviorDataDefault" + getTypeName());
    if (data)
        processBehaviorData(data);
    // Runs even if no data entry was found. Coming last, it has the final word on a value that
    // both steps set.
    processActorData(ownerEntry);
}

BehaviorBase* createBehavior(int type)
{
    switch (type) {
    case kActorBehaviorSleep: return new BehaviorSleep();
    case kActorBehaviorIdle: return new BehaviorIdle();
    case kActorBehaviorMelee: return new BehaviorMelee();
    case kActorBehaviorReturnHome: return new BehaviorReturnHome();
    case kActorBehaviorRanged: return new BehaviorRanged();
    case kActorBehaviorApproach: return new BehaviorApproach();
    case kActorBehaviorRetreat: return new BehaviorRetreat();
    case kActorBehaviorSuicide: return new BehaviorSuicide();
    case kActorBehaviorTeleport: return new BehaviorTeleport();
    case kActorBehaviorSpawner: return new BehaviorSpawner();
    case kActorBehaviorFollowLeader: return new BehaviorFollowLeader();
    case kActorBehaviorAvoidLeader: return new BehaviorAvoidLeader();
    case kActorBehaviorTeleportToLeader: return new BehaviorTeleportToLeader();
    case kActorBehaviorUseSkill: return new BehaviorUseSkill();
    case kActorBehaviorAdventure: return new BehaviorAdventure();
    case kActorBehaviorJump: return new BehaviorJump();
    case kActorBehaviorRaiseDead: return new BehaviorRaiseDead();
    case kActorBehaviorDestroyCorpse: return new BehaviorDestroyCorpse();
    case kActorBehaviorEatCorpse: return new BehaviorEatCorpse();
    case kActorBehaviorTeleportRaid: return new BehaviorTeleportRaid();
    case kActorBehaviorPray: return new BehaviorPray();
    case kActorBehaviorLifestoneRegen: return new BehaviorLifestoneRegen();
    default:
        reportError("Could not create behavior %s\n", String::format("%d", type).c_str());
        return new BehaviorSleep();
    }
}

BehaviorBase* createBehaviorByName(const String& name) { return createBehavior(actorBehaviorFromName(name)); }

BehaviorBase* cloneBehavior(const BehaviorBase* behavior)
{
    if (!behavior)
        return nullptr;
    // Creating by the prototype's own type gives copy an object of the same class; for another
    // class it would take over nothing.
    BehaviorBase* clone = createBehavior(behavior->getType());
    if (clone)
        clone->copy(behavior);
    return clone;
}

// ---------------------------------------------------------------- the stack

void BehaviorStack::load(const String& entryName, const MonsterArchetype* owner)
{
    // Set before the names are read, because addBehavior hands the owner to loadData.
    owner_ = owner;
    const DatabaseEntry* entry = gDatabase ? gDatabase->findEntry(entryName) : nullptr;
    if (!entry)
        return;
    Array<String> names;
    entry->getStringValues(String("Behavior"), names);
    for (const String& name : names)
        addBehavior(name);
}

void BehaviorStack::addBehavior(const String& name)
{
    BehaviorBase* behavior = createBehaviorByName(name);
    if (!behavior)
        return;
    behavior->loadData(owner_);
    // The stack owns the behaviour from here on and deletes it in its destructor.
    behaviors_.push_back(behavior);
}

void BehaviorStack::cloneInto(Actor* actor, Array<BehaviorBase*>& out) const
{
    for (const BehaviorBase* prototype : behaviors_)
        if (BehaviorBase* clone = cloneBehavior(prototype)) {
            // A prototype is not bound to an actor, so each copy gets its own here.
            clone->setActor(actor);
            out.push_back(clone);
        }
}
