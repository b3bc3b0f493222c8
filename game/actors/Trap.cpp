/*
 * Springs a trap in two timed steps and wraps it in an entity for traps on the ground. trip rolls
 * the trigger chance and posts Trigger; onTrigger tries the disarm, then the dud roll, then posts
 * Activate; onActivate fires the skill and adds alarm, sound and effect. The flags sprung_,
 * finished_ and active_ carry the state between these steps. TrapGround looks for a victim, calls
 * trip and polls isFinished to learn when to delete itself. The owner has to be set before the
 * definition is read, because the skill takes its parent there.
 */
#include "game/actors/Trap.h"

#include "engine/core/RandomSystem.h"
#include "engine/objects/ClassInfo.h"
#include "engine/objects/Event.h"
#include "game/actors/Player.h"
#include "game/actors/Projectile.h"
#include "game/actors/Skill.h"
#include "game/defs/EntryRead.h"
#include "game/defs/GameDefinitions.h"
#include "game/server/Game.h"

ClassInfo* Trap::sClassInfo = nullptr;
Event* Trap::sTriggerEvent = nullptr;
Event* Trap::sActivateEvent = nullptr;

Trap::Trap() = default;

Trap::~Trap()
{
    // Its timed events name it as their sender.
    if (gGame)
        gGame->cancelEventsFor(this);
    delete skill_;
}

void Trap::registerClass()
{
    sClassInfo = gClassInfoRegistry ? gClassInfoRegistry->registerClass("Trap", "Listener", &Trap::registerEvents,
                                                                        &Trap::registerHandlers)
                                    : nullptr;
}

void Trap::registerEvents()
{
    sTriggerEvent = gEventSystem->registerEventType("Trigger");
    sActivateEvent = gEventSystem->registerEventType("Activate");
}

// Needs sClassInfo and both event types, so registerEvents has to have run before it.
void Trap::registerHandlers()
{
    sClassInfo->addHandler(sTriggerEvent, makeEventHandler(&Trap::onTrigger));
    sClassInfo->addHandler(sActivateEvent, makeEventHandler(&Trap::onActivate));
}

// clang-format off
#define GV_TRAP_KEYS(X) \
    X(Float, triggerChance_, TriggerChance) \
    X(Float, shortDelayMin_, ShortDelayMin) \
    X(Float, shortDelayMax_, ShortDelayMax) \
    X(Float, longDelayMin_, LongDelayMin) \
    X(Float, longDelayMax_, LongDelayMax) \
    X(Float, groundTrapDelayMult_, GroundTrapDelayMult) \
    X(Float, dudChance_, DudChance) \
    X(Float, longDelayChance_, LongDelayChance) \
    X(Float, alarmChance_, AlarmChance) \
    X(Float, alarmRange_, AlarmRange) \
    X(Bool, silent_, Silent)
// clang-format on

namespace {

GV_ENTRY_RECORD(TrapDefinitionRecord, GV_TRAP_KEYS)

// What every trap of an entry holds alike: its texts (shared, not copied) and
// the name of its skill.
struct TrapSharedRecord {
    std::shared_ptr<const Trap::Texts> texts;
    String skillName;

    void read(const DatabaseEntry& e)
    {
        static const DatabaseKey kTriggerSound("TriggerSound");
        static const DatabaseKey kAlarmSound("AlarmSound");
        static const DatabaseKey kDisarmSound("DisarmSound");
        static const DatabaseKey kTrapSound("TrapSound");
        static const DatabaseKey kTrapEffect("TrapEffect");
        static const DatabaseKey kSkill("Skill");
        // Filled while still mutable, then handed over as pointer to const: traps that share it
        // can no longer change it.
        auto made = std::make_shared<Trap::Texts>();
        made->triggerSound = entry_read::readText(e, kTriggerSound);
        made->alarmSound = entry_read::readText(e, kAlarmSound);
        made->disarmSound = entry_read::readText(e, kDisarmSound);
        made->trapSound = entry_read::readText(e, kTrapSound);
        made->trapEffect = entry_read::readText(e, kTrapEffect);
        texts = std::move(made);
        skillName = entry_read::readText(e, kSkill);
    }
};

} // namespace

const Trap::Texts& Trap::texts() const
{
    // Stands in until a definition is read; its empty strings make playAtOwner and the effect step
    // do nothing.
    static const Texts kNone;
    return texts_ ? *texts_ : kNone;
}

void Trap::readDefinition(DatabaseEntry* entry)
{
    if (!entry)
        return;
    const DatabaseEntry& e = *entry;
    const TrapDefinitionRecord& record = entry_read::cachedRecord<TrapDefinitionRecord>(e);
    GV_TRAP_KEYS(GV_ENTRY_RECORD_TAKE)
    const TrapSharedRecord& shared = entry_read::cachedRecord<TrapSharedRecord>(e);
    texts_ = shared.texts;
    delete skill_;
    // Cleared at once, because an entry without a skill returns just below and must not leave a
    // pointer to the deleted one.
    skill_ = nullptr;
    if (shared.skillName.empty())
        return;
    // Found before the skill is made: the record is the memo's, not ours.
    const SkillDefinition* definition =
        gGameDefinitions ? gGameDefinitions->findSkillDefinition(shared.skillName) : nullptr;
    // A skill is made even if no definition was found; fireSkill then returns early, while alarm,
    // sound and effect still happen.
    skill_ = new Skill();
    skill_->setDefinition(definition);
    skill_->setPosition(0, 0);
    skill_->build();
    // The parent is taken here only; a later setOwner does not pass the new owner on to the skill.
    skill_->setParent(owner_.get());
}

#undef GV_TRAP_KEYS

int Trap::getLevel() const
{
    const Entity* owner = owner_.get();
    return owner ? owner->getStat(kCharacterStatSkill1) : 0;
}

void Trap::trip(float window, Entity* victim)
{
    if (!victim || sprung_ || !gGame || !gEventSystem)
        return;
    // With a chance of 0.25 a draw of 0.1 goes on and a draw of 0.25 does not. A failed roll
    // leaves an earlier pending spring and its victim as they were.
    if (!(RandomSystem::randomFloat() < triggerChance_))
        return;
    // At most one Trigger is pending: a new successful roll replaces the old time and the old
    // victim.
    gGame->cancelEvents(sTriggerEvent, this);
    gGame->postDelayedEvent(gEventSystem->createEvent(sTriggerEvent), this, RandomSystem::randomRange(0.0f, window));
    victim_ = victim;
}

void Trap::cancelIfVictim(Entity* entity)
{
    // Only a pending Trigger is called off. Once onTrigger has posted Activate, the trap fires
    // even if the victim stops.
    if (entity && entity == victim_.get() && gGame)
        gGame->cancelEvents(sTriggerEvent, this);
}

// active_ is set only when the firing made an entity, so an empty firedEntity_ before that does
// not count as used up.
bool Trap::isFinished() const { return finished_ || (active_ && !firedEntity_); }

bool Trap::tryDisarm(Entity* victim)
{
    if (!victim || !gGameDefinitions)
        return false;
    const float chance = gGameDefinitions->getDisarmTrapChance(getLevel(), victim->getStat(kCharacterStatDisarmTrap));
    // A chance of 0 never disarms; with 0.3 a draw of 0.2 does and a draw of 0.3 does not.
    if (RandomSystem::randomFloat() >= chance)
        return false;
    playAtOwner(texts().disarmSound);
    victim->handleTrapDetected(this);
    return true;
}

void Trap::playAtOwner(const String& sound) const
{
    if (Entity* owner = owner_.get(); owner && !sound.empty())
        owner->playSound(sound, kSoundRange, 0);
}

void Trap::onTrigger(Event*)
{
    if (!owner_)
        return;
    // If the victim is gone by now, tryDisarm gets null and returns false, so the trap still goes
    // on to the dud roll and the delay.
    if (tryDisarm(victim_.get())) {
        finished_ = true;
        return;
    }
    // silent_ mutes this sound only; onActivate plays the alarm and trap sounds regardless.
    if (!silent_)
        playAtOwner(texts().triggerSound);
    sprung_ = true;
    // Rolled after the trigger sound, so a dud is heard like a working trap but posts no Activate.
    if (RandomSystem::randomFloat() < dudChance_) {
        finished_ = true;
        return;
    }
    const bool slow = RandomSystem::randomFloat() < longDelayChance_;
    float delay = slow ? RandomSystem::randomRange(longDelayMin_, longDelayMax_)
                       : RandomSystem::randomRange(shortDelayMin_, shortDelayMax_);
    // A drawn delay of 2 seconds with a multiplier of 0.5 fires a ground trap after 1 second.
    if (ground_)
        delay *= groundTrapDelayMult_;
    if (gGame && gEventSystem)
        gGame->postDelayedEvent(gEventSystem->createEvent(sActivateEvent), this, delay);
}

void Trap::fireSkill()
{
    Entity* owner = owner_.get();
    if (!skill_ || !owner)
        return;
    if (!skill_->getDefinition())
        return;
    if (skill_->isSummon()) {
        skill_->summonMonsters(owner, victim_.get());
        return;
    }
    if (skill_->isWind()) {
        skill_->applyWind(owner->getPosition());
        return;
    }
    if (skill_->isShutDoors()) {
        skill_->shutDoors(owner->getPosition());
        return;
    }
    // Only this branch sets firedEntity_. Summons, winds and shut doors leave it empty, so
    // onActivate marks the trap finished right after them.
    firedEntity_ = skill_->fireProjectile(owner, victim_.get(), owner->getPosition());
}

void Trap::onActivate(Event*)
{
    fireSkill();
    Entity* owner = owner_.get();
    // The alarm has its own roll and does not depend on what the skill did.
    if (RandomSystem::randomFloat() < alarmChance_) {
        playAtOwner(texts().alarmSound);
        if (owner && gGame)
            gGame->broadcastHeardSound(owner, victim_.get(), alarmRange_, kQueryKeepAll | kQueryExcludeNotAlive);
    }
    playAtOwner(texts().trapSound);
    if (const String& effect = texts().trapEffect; owner && !effect.empty() && gGame)
        gGame->createEntity(effect, owner->getPosition(), kEffectLifetime);
    // With a fired entity the trap lasts as long as that entity does; without one it ends here.
    if (firedEntity_)
        active_ = true;
    else
        finished_ = true;
}

// ---------------------------------------------------------------- on the ground

TrapGround::TrapGround()
{
    setSolid(false);
    getTimers().add(&thinkTimer_);
}

// The trap's own destructor cancels its timed events, so none arrives after the ground trap is
// gone.
TrapGround::~TrapGround() { delete trap_; }

// clang-format off
#define GV_TRAP_GROUND_KEYS(X) \
    X(Float, thinkTime, ThinkTime) \
    X(Float, maxTouchTime_, MaxTouchTime) \
    X(Float, triggerDistance_, TriggerDistance) \
    X(Text, triggerName_, TriggerName)
// clang-format on

namespace {
GV_ENTRY_RECORD(TrapGroundDefinitionRecord, GV_TRAP_GROUND_KEYS)
} // namespace

void TrapGround::readDefinition(DatabaseEntry* entry)
{
    Entity::readDefinition(entry);
    if (!entry)
        return;
    const DatabaseEntry& e = *entry;
    // A local, not a field: the key list names it beside the fields, so it must be declared before
    // the list is expanded below.
    float thinkTime = 0.0f;
    const TrapGroundDefinitionRecord& record = entry_read::cachedRecord<TrapGroundDefinitionRecord>(e);
    GV_TRAP_GROUND_KEYS(GV_ENTRY_RECORD_TAKE)
    thinkTimer_.setRange(thinkTime, 0.1f);
}

#undef GV_TRAP_GROUND_KEYS

void TrapGround::build()
{
    // A repeated build starts over with a fresh trap, whose pending events go with the old one.
    delete trap_;
    trap_ = new Trap();
    // Owner first: reading the definition gives the skill this entity as its parent.
    trap_->setOwner(this);
    trap_->setGround(true);
    trap_->setDefinition(getDefinition());
}

// Trap::getLevel asks its owner for Skill1, so this is how a trap level of 12 reaches the disarm
// chance as 12.
int TrapGround::getStat(CharacterStat stat) const { return stat == kCharacterStatSkill1 ? trapLevel_ : 0; }

void TrapGround::tripBy(Entity* victim)
{
    if (trap_)
        trap_->trip(maxTouchTime_, victim);
    // Set even if the chance roll failed, so coming near gives one chance in all. onTrigger does
    // not look at it, so a named trigger can still call trip again.
    tripped_ = true;
}

void TrapGround::update(float dt)
{
    Entity::update(dt);
    if (done_)
        return;
    // A missing trap counts as used up, so build must come before the first update.
    if (!trap_ || trap_->isFinished()) {
        // Reported and deleted once, however long the deletion waits.
        done_ = true;
        if (gGame)
            gGame->notifyQuestsOfTrap(this);
        postEvent(gEventSystem->createEvent(Entity::getDeleteEvent()), 0.0f);
        return;
    }
    if (tripped_)
        return;
    // A timer that was never started does not hold the check back, so the first update looks for a
    // victim at once.
    if (thinkTimer_.isActive() && !thinkTimer_.isExpired())
        return;
    thinkTimer_.start();
    if (!gGame)
        return;
    if (anyEntityTrigger_) {
        Array<Entity*> found;
        gGame->findEntitiesNear(this, triggerDistance_, kVictimQueryFlags, true, found);
        if (!found.empty())
            tripBy(found[0]);
        return;
    }
    Entity* player = gGame->getNearestPlayer(getPosition());
    if (player && getDistance(player, false) < triggerDistance_)
        tripBy(player);
}

void TrapGround::onTrigger(Entity* user, const String& name)
{
    // An entity without a trigger name never matches, not even a broadcast of an empty name.
    if (!triggerName_.empty() && name.compareNoCase(triggerName_) == 0)
        tripBy(user);
}
