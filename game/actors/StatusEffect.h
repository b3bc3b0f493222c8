// The server's status effect: one loaded definition bound to one bearer (its
// owner, a creature) and the entity that caused it. It carries what happens on
// the server: its tick and total timers, health and power ticks, its reactions
// to the owner's events and hits, the damage it absorbs, what it adds to stats,
// damage and modifiers, its attachment and fading, its aura, and its end. The
// owner keeps its effects in insertion order and owns them.
#pragma once

#include "engine/core/Prefetch.h"
#include "engine/objects/SimpleData.h"
#include "game/defs/StatusEffectBase.h"

class DamageList;
class DatabaseEntry;
class Entity;
class Event;
class Sentient;
class Skill;
enum StatCalcPhase : int32_t;

class StatusEffect : public StatusEffectBase {
public:
    // The two blend times of a fade.
    static constexpr float kFadeTime = 2.0f;
    // How far the sounds of stolen life and burnt power carry.
    static constexpr float kHitSoundRange = 100.0f;

    StatusEffect();
    // Without finishing: detaches the model and deletes the triggered skills.
    ~StatusEffect() override;

    using StatusEffectBase::loadWithLevel;
    // The definition at the level, shaped by the inflicter's modifiers when it
    // is a creature; the four triggered skills made.
    void loadWithLevel(DatabaseEntry* definition, int level, Entity* inflicter);
    void setOwner(Sentient* owner);
    Sentient* getOwner() const { return owner_; }
    Entity* getInflicter() const;
    void setInflicter(Entity* inflicter);

    // Fading, the tick timer, the total timer.
    void start();
    // One step; true when the effect is to be removed.
    virtual bool update(Sentient* owner, float dt);
    // Asks the memory for what the owner's next step reads of the effect: its
    // timers and flags up to the tick's numbers, and the flags its creature's
    // own tests look at further on. Reads nothing.
    void prefetchStep() const
    {
        const char* start = reinterpret_cast<const char*>(this);
        prefetchMemory(start, static_cast<size_t>(reinterpret_cast<const char*>(&powerChangePercent + 1) - start));
        prefetchMemory(&removeOnEvent, sizeof(removeOnEvent));
        prefetchMemory(&absorbAllDamage, sizeof(absorbAllDamage));
    }
    // Just before the owner deletes the effect.
    void finish();

    // Asked of an effect already on the owner: whether other counts as this one.
    bool matches(const StatusEffectBase* other, const Entity* inflicter) const;
    // Takes a newer matching effect of the Combine rule into this one.
    void combine(StatusEffect* newer);
    // Neither raid condition fails.
    bool isActive() const;
    // Active, not ended, and its item set complete when it needs one.
    bool givesStats() const;

    void processSimpleEvent(SimpleEvent event, Entity* other);
    // The owner's hit and kill events, the payload rewound.
    void processEvent(Event* event);
    void absorbDamage(Entity* attacker, DamageType type, int& amount);
    // Kind 1 the flat damage, kind 3 the percent extras.
    void addDamage(int kind, DamageList& list);
    void getStatChange(CharacterStat stat, int& value, StatCalcPhase phase) const;
    float getStatMult(CharacterStat stat) const;

    void applyHealthTick(Sentient* owner);
    void applyPowerTick(Sentient* owner);
    void pulseAura();
    void attachEffectModel();
    void detachEffectModel();

    int getElementalType() const { return elementalType_; }
    bool isSuccessChecked() const { return successChecked_; }

private:
    // The trigger's skill fires when a fresh roll falls below SkillChance.
    void trigger(Skill* skill, Entity* target);
    void onSuccessfulHit(Event* event);
    // Anything for SuccessfulHit to do.
    bool reactsToHits() const;
    // A short-lived model at the position; null when it names none.
    Entity* createEffectModel(const String& model, const Entity* at) const;

    SafePtr<Entity> inflicter_;
    Sentient* owner_ = nullptr;
    Skill* onHitSkill_ = nullptr;
    Skill* whenHitSkill_ = nullptr;
    Skill* whenMissedSkill_ = nullptr;
    Skill* whenKilledSkill_ = nullptr;
    int elementalType_ = kDamageTypePhysical;
    bool successChecked_ = false;
    // Set while a triggered skill runs: its own hits and kills fire no trigger
    // of this effect, so an on-hit attack cannot call itself without end.
    bool firing_ = false;
};
