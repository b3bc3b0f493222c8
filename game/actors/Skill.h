// The server's skill and skill list. A skill binds one definition to one owner
// and carries what is the owner's own: the reuse timer, the monsters' use-check
// timer and the AI's wish to use it. A use goes through the checks, then runs
// in up to three steps (the cast, the animation up to its "skillMarker", the
// effect), the deferred ones through the owner's UseSkill event. The list sums
// what its passive skills add to the owner's stats, damage and modifiers.
#pragma once

#include <cstdint>

#include "engine/core/Containers.h"
#include "engine/core/Timer.h"
#include "game/defs/SkillBase.h"
#include "game/enums/NameTables.h"

class DamageList;
class DatabaseEntry;
class Entity;
class Projectile;
class Sentient;
struct Position;

// Skill::getTiming.
enum SkillTiming : int32_t {
    kSkillTimingCast = 1,      // a cast time first
    kSkillTimingAnimation = 2, // the animation, acting at its "skillMarker"
    kSkillTimingNow = 3,
};

// Skill::execute.
enum SkillExecution : int32_t {
    kSkillExecutionFailed = 0,
    kSkillExecutionDone = 1,
    kSkillExecutionDeferred = 2,
    kSkillExecutionAlreadyPending = 3,
};

class Skill : public SkillBase {
public:
    // Monsters' use-check times vary by this fraction either way.
    static constexpr float kUseCheckVariance = 0.1f;

    Skill() = default;
    ~Skill() override = default;

    // The reuse timer, the use check, and a passive skill's status effect kept on its owner.
    void update(float seconds) override;
    // A player's skill, one with a use-check time or a passive one with a status effect.
    bool stepsWhileReady() const override;
    void setParent(SkillEntity* owner) override;
    // Item upgrades and permanent stats as a level is gained.
    void onLevelRaised(int newLevel) override;

    // kind 0 an ordinary use, 1 and 2 the deferred steps (2 also for item and
    // effect triggers, which act at once); force skips every check.
    void use(Sentient* owner, Entity* target, int kind, bool force);
    // A SkillUseResult, without side effects.
    int checkUse(Sentient* owner, Entity* target, int kind, bool force) const;
    // Whether checkUse gives kSkillUseOk; the tests that trace lines through the
    // level run last, as most uses fail on a cheaper test first.
    bool canUse(Sentient* owner, Entity* target, int kind, bool force) const;
    // A SkillExecution.
    int execute(Sentient* owner, Entity* target, int kind, bool force);
    // A SkillTiming.
    int getTiming(int kind, const Sentient* owner) const;
    int getPowerCost(const Sentient* owner) const;
    bool isLearned(const Sentient* owner) const;
    // Computes and keeps the AI's priority; 0 when the skill is not to be used.
    float computePriority(Sentient* owner);
    float getPriority() const { return priority_; }
    Entity* chooseTarget(Sentient* owner) const;
    // Whether a target the player chose suits the skill.
    bool canTarget(Entity* target) const;
    void restartUseCheck();
    void updateUseCheck(float dt);
    bool hasPassedUseCheck() const { return useCheckPassed_; }
    // The message of a use result code 3 to 14; nothing for the others.
    void showUseFailure(Sentient* owner, int code) const;
    void notifyUsed(Sentient* owner, bool success) const;

    // Values at the skill's level through the user's modifiers (plain without a user).
    float getHateChange(const Sentient* user) const;
    float getSilentHateChange(const Sentient* user) const;
    float getReduceAllHate(const Sentient* user) const;
    float getCastTime(const Sentient* user) const;

    // ----- Taking effect -----

    // The enemies a use reaches: the given target or the user's enemy, and
    // ExtraEnemies or AllEnemies of those the user may attack within MaxRange.
    void collectEnemyTargets(Sentient* user, Entity* target, Array<Entity*>& out) const;
    // The friend the use names, the user itself, and AllAllies within MaxRange.
    void collectFriendTargets(Sentient* user, Entity* target, Array<Entity*>& out) const;
    // The required status, the user's attitude and the victim's legs.
    bool isValidTarget(Sentient* user, Entity* target) const;
    // True when any target was collected, whether or not it passed the filter.
    bool applyToEnemies(Sentient* user, Entity* target);
    bool applyToFriends(Sentient* user, Entity* target);
    // The combat records that the required entity states stood for are used up.
    void consumeEntityStates(Sentient* user, Entity* target) const;
    // Up to five tries at a free spot: Blink near the user, Teleport at a
    // player's aim; the user stays when none is free.
    void teleport(Sentient* user) const;
    // MinDamage .. MaxDamage of DamageType at the level, scaled by the user's
    // SkillDamage (the list is cleared first).
    void getDirectDamage(const Sentient* user, DamageList& list) const;
    void addProjectileDamage(const Sentient* user, DamageList& list) const;
    // Doubled on the user's critical roll.
    void addRadiusDamage(const Sentient* user, DamageList& list) const;
    // Heal at the level and HealPercent of the target's maximum; doubled on
    // the user's critical heal roll.
    int getHealAmount(const Sentient* user, const Entity* target) const;
    // The hate changes of the use on a monster: against the user, or with
    // RandomHateVictim against another living sentient near the monster.
    void applyHate(Sentient* user, Entity* target) const;
    // Every monster of AlertFaction near the user turns on the user's enemy.
    void alertFaction(Sentient* user) const;
    // The summoned monsters beside the user, set on the enemy when one is given,
    // at the user's level (a trap's owner: the trap's level).
    void summonMonsters(Entity* user, Entity* enemy) const;
    // Each occupied one of the first three Main slots (at least the first)
    // gets the rarest usable item of that many random draws, when one is usable.
    void rerollPowerups(Sentient* user, int tries) const;
    // What a trap asks of its skill.
    bool isSummon() const;
    bool isWind() const;
    bool isShutDoors() const;

    // The skill's own entries when it is being used and is not passive.
    void addOwnDynamicStatChange(DynamicStat modifier, float& value) const;
    float getOwnDynamicStatMult(DynamicStat modifier) const;
    // The skill's passive contributions count: learned, its weapon in hand.
    bool contributes(const Sentient* owner) const;

    Sentient* getSentientOwner() const { return sentient_; }
    // The stats whose StatChange, and whose StatMult, the definition or its
    // per-level record sets: the only ones a sum over every stat needs to visit.
    const Array<int>& getChangedStats() const;
    const Array<int>& getMultipliedStats() const;

    // ----- World objects -----

    // The skill's projectile from the user at the target (or at the aim
    // position without one); null when none is made.
    Projectile* fireProjectile(Entity* user, Entity* target, const Position& aim);
    // Every open door within ShutDoorDistance of the position shuts, unless it
    // is secret, an illusion or breakable.
    void shutDoors(const Position& position) const;
    // At the target from the user's aim, then one more for each
    // ProjAdditionalDir turn of the user's facing; the facing is restored.
    void fireProjectiles(Sentient* user, Entity* target);
    // Without a target at the user's aim position, the user turning to it
    // unless DontLookAtTarget.
    void fireAtAim(Sentient* user);
    // Every projectile near the user that flies at it turns back at its
    // source, its damage multiplier raised by DamageMultAll.
    void reverseProjectiles(Sentient* user);
    // The weather's gust of WindDistance and WindPower at the position.
    void applyWind(const Position& position) const;

private:
    // With tracesLast the reach and clear-path tests and the enemies' notice
    // come after every other test; only the success of the result is kept.
    int checkUse(Sentient* owner, Entity* target, int kind, bool force, bool tracesLast) const;
    // The reach to the target and the clear path home of the skill's definition.
    int checkTraces(Sentient* owner, Entity* target) const;
    // What the skill does when it takes effect; false when it is refused.
    bool takeEffect(Sentient* owner, Entity* target, Entity* working);
    // The list scaled by the user's SkillDamage.
    void scaleBySkillDamage(const Sentient* user, DamageList& list) const;
    // Among the party within MaxRange, the living member with the lowest
    // health fraction below 1; null when none.
    Sentient* findMostWounded(Sentient* owner) const;
    int getHealAmount(const Entity* target) const;
    // The owner is a player: its skills always pass the use check.
    bool isPlayerOwned() const;
    float modified(float value, DynamicStat modifier, const Sentient* user) const;

    void listSetStats() const;

    float priority_ = 0.0f;
    Timer useCheckTimer_;
    bool useCheckPassed_ = true;
    Sentient* sentient_ = nullptr;
    // Definitions are read-only once loaded: the lists hold while it stays.
    mutable const SkillDefinition* listedFor_ = nullptr;
    mutable Array<int> changedStats_;
    mutable Array<int> multipliedStats_;
};

class SkillList final : public SkillListBase {
public:
    // What the contributing skills add to every stat at once.
    struct StatSums {
        // By stat phase (0 and 1).
        int64_t change[2][kCharacterStatNum] = {};
        float mult[kCharacterStatNum] = {};
    };

    SkillList() = default;
    ~SkillList() = default;

    SkillBase* createSkill() override;
    // A rebuilt list holds new skill objects.
    void onRebuilt(SkillEntity*, const CharacterClass*) override { bestSkill_ = nullptr; }

    Skill* getSkillAt(int i) const;
    // The index in the list; -1 when absent.
    int indexOf(const SkillBase* skill) const;

    // Every skill's priority; the first with the highest above 0 is kept.
    Skill* chooseBestSkill(Sentient* owner);
    Skill* getBestSkill() const { return bestSkill_; }

    // Phases 0 and 1: StatChange at level of the skills without ApplyStatsOnIncrease.
    void getStatChange(const Sentient* owner, CharacterStat stat, int phase, int& value) const;
    float getStatMult(const Sentient* owner, CharacterStat stat) const;
    void sumStats(const Sentient* owner, StatSums& sums) const;
    // The stats that the skills' levels follow (their StatReq), once each.
    void collectStatDrivers(Array<int>& out) const;
    // Damage type 0 only: the passive skills' multiplier of MaxDamage.
    float getDamageMult(const Sentient* owner, int damageType) const;
    // Damage kind 1 only: each passive skill's StatChange of MinDamage and MaxDamage.
    void addPassiveDamage(const Sentient* owner, int damageKind, DamageList& list) const;
    float getDynamicStatMult(const Sentient* owner, DynamicStat modifier, const Skill* skill,
                             const DatabaseEntry* effect) const;
    void addDynamicStatChange(const Sentient* owner, DynamicStat modifier, const Skill* skill,
                              const DatabaseEntry* effect, float& value) const;
    float getDefendingDynamicStatMult(const Sentient* owner, DynamicStat modifier) const;
    void addDefendingDynamicStatChange(const Sentient* owner, DynamicStat modifier, float& value) const;
    bool allowsItemRequirement(const Sentient* owner, ItemRequirement requirement) const;

private:
    Skill* bestSkill_ = nullptr;
};
