// The mechanism of a trap on a chest, a door or the ground. It is no entity but a
// listener of two timed events of its own: "Trigger" decides whether the victim
// disarms it, whether it is a dud or when it fires; "Activate" fires it. A trap
// gets its chance to spring when its owner is opened or approached; firing uses
// its skill (monsters, a wind, shut doors or a projectile), may raise an alarm
// that monsters hear, plays its sounds and shows an effect.
//
// A ground trap is the entity of a trap lying on the ground: it watches for a
// player (or, when a quest asks, any living creature) within its trigger
// distance, can be sprung by a named trigger, and goes once its trap is used up.
#pragma once

#include <memory>

#include "engine/core/String.h"
#include "engine/core/Timer.h"
#include "engine/objects/Listener.h"
#include "game/actors/Entity.h"

class ClassInfo;
class Event;
class Skill;

class Trap : public Listener {
public:
    // How far the trap's sounds carry.
    static constexpr float kSoundRange = 200.0f;
    // Seconds the effect of a firing stands.
    static constexpr float kEffectLifetime = 5.0f;

    Trap();
    ~Trap() override;
    Trap(const Trap&) = delete;
    Trap& operator=(const Trap&) = delete;

    // The class "Trap" (parent "Listener") with its events "Trigger" and "Activate".
    static void registerClass();
    static void registerEvents();
    static void registerHandlers();
    static const Event* getTriggerEvent() { return sTriggerEvent; }
    static const Event* getActivateEvent() { return sActivateEvent; }
    ClassInfo* getClassInfo() const override { return sClassInfo; }

    // The trap's keys and its skill, whose parent is the owner: the owner comes first.
    void readDefinition(DatabaseEntry* entry) override;

    void setOwner(Entity* owner) { owner_ = owner; }
    Entity* getOwner() const { return owner_.get(); }
    // The owner's Skill1; 0 without an owner.
    int getLevel() const;
    // One chance to spring within the window of seconds; nothing without a
    // victim or once sprung.
    void trip(float window, Entity* victim);
    // The victim stopped: its pending spring is called off.
    void cancelIfVictim(Entity* entity);
    // Used up: finished, or its firing made an entity that is gone now.
    bool isFinished() const;
    bool tryDisarm(Entity* victim);

    // The two event handlers; the events carry nothing.
    void onTrigger(Event* event);
    void onActivate(Event* event);

    void setGround(bool ground) { ground_ = ground; }
    bool isGround() const { return ground_; }
    bool isSprung() const { return sprung_; }
    bool isActive() const { return active_; }
    Entity* getVictim() const { return victim_.get(); }
    Entity* getFiredEntity() const { return firedEntity_.get(); }
    Skill* getSkill() const { return skill_; }
    float getTriggerChance() const { return triggerChance_; }

    // The sounds and effect of the trap's entry, shared by every trap of it.
    struct Texts {
        String triggerSound;
        String alarmSound;
        String disarmSound;
        String trapSound;
        String trapEffect;
    };
    const Texts& texts() const;

private:
    static ClassInfo* sClassInfo;
    static Event* sTriggerEvent;
    static Event* sActivateEvent;

    void playAtOwner(const String& sound) const;
    // The skill's part of a firing.
    void fireSkill();

    SafePtr<Entity> owner_;
    SafePtr<Entity> victim_;
    float triggerChance_ = 0.0f;
    std::shared_ptr<const Texts> texts_;
    float shortDelayMin_ = 0.0f;
    float shortDelayMax_ = 0.0f;
    float longDelayMin_ = 0.0f;
    float longDelayMax_ = 0.0f;
    float groundTrapDelayMult_ = 0.0f;
    float dudChance_ = 0.0f;
    float longDelayChance_ = 0.0f;
    float alarmChance_ = 0.0f;
    float alarmRange_ = 0.0f;
    Skill* skill_ = nullptr;
    bool sprung_ = false;
    bool finished_ = false;
    SafePtr<Entity> firedEntity_;
    bool active_ = false;
    bool ground_ = false;
    bool silent_ = false;
};

class TrapGround : public Entity {
public:
    // A quest's ground traps spring for any living creature within the distance.
    static constexpr int kVictimQueryFlags = 0x41;

    TrapGround();
    ~TrapGround() override;

    // The entity keys, then ThinkTime (the check's period, varied by 10
    // percent), MaxTouchTime, TriggerDistance and TriggerName; the trap's keys
    // are read from the same entry by build.
    void readDefinition(DatabaseEntry* entry) override;
    // The trap of the ground trap's own entry.
    void build() override;
    // The trap's level, not the entity's level.
    void setLevel(int level) override { trapLevel_ = level; }
    // The trap level for Skill1.
    int getStat(CharacterStat stat) const override;
    void update(float dt) override;
    void onTrigger(Entity* user, const String& name) override;
    bool isTrap() const override { return true; }
    NetworkObjectType getNetworkObjectType() const override { return kNetworkObjectTypeTrapGround; }

    Trap* getTrap() const { return trap_; }
    int getTrapLevel() const { return trapLevel_; }
    bool isTripped() const { return tripped_; }
    bool isDone() const { return done_; }
    float getMaxTouchTime() const { return maxTouchTime_; }
    float getTriggerDistance() const { return triggerDistance_; }
    const String& getTriggerName() const { return triggerName_; }
    const Timer& getThinkTimer() const { return thinkTimer_; }
    void setQuestTrap(bool quest) { questTrap_ = quest; }
    bool isQuestTrap() const { return questTrap_; }
    void setAnyEntityTrigger(bool any) { anyEntityTrigger_ = any; }
    bool isAnyEntityTrigger() const { return anyEntityTrigger_; }

private:
    void tripBy(Entity* victim);

    bool tripped_ = false;
    int trapLevel_ = 1;
    Trap* trap_ = nullptr;
    float maxTouchTime_ = 0.0f;
    float triggerDistance_ = 0.0f;
    Timer thinkTimer_;
    bool questTrap_ = false;
    bool anyEntityTrigger_ = false;
    String triggerName_;
    // The used-up trap has been reported and its deletion posted.
    bool done_ = false;
};
