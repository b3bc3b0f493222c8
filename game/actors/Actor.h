// The server object of every monster and non-player character: a creature set
// up from a monster type and its archetype, driven by its copies of the
// archetype's behaviours, with an enemy list chosen by threat and senses, a walk
// along found paths, a life from dying over corpse to fading out (or rising
// again), a generated name and the stat contributions of its type, its
// archetype and the world's difficulty.
//
// The virtual operations keep the creature's order; the one the actor adds
// follows them.
#pragma once

#include <cstdint>

#include "engine/core/Containers.h"
#include "engine/core/Position.h"
#include "engine/core/String.h"
#include "engine/core/Time.h"
#include "engine/core/Timer.h"
#include "game/actors/Sentient.h"
#include "game/world/PathFinder.h"

class BehaviorBase;
class MonsterArchetype;
class MonsterBaseInfo;
class MonsterType;
class SkillDefinition;

// One entity the actor is hostile to.
struct EnemyInfo {
    // Null once the entity is destroyed.
    SafePtr<Entity> entity;
    // Accumulated; -1 while the entity is no valid enemy.
    float threat = 0.0f;
    // The path test's cached answer and when it is asked again.
    Timer reachTimer;
    bool reachable = true;
};

// What an addition to an enemy's threat came from.
enum ThreatKind : int32_t {
    kThreatPlain = 0,
    kThreatDamage = 1,
    kThreatHealing = 2,
    kThreatSkill = 3,
    kThreatStrengthening = 4,
    kThreatSilentSkill = 5,
};

class Actor : public Sentient {
public:
    // The activity check runs this often.
    static constexpr float kActivityTimeMin = 0.5f;
    static constexpr float kActivityTimeMax = 0.6f;
    // The path test of an enemy is renewed this often.
    static constexpr float kReachTimeMin = 0.9f;
    static constexpr float kReachTimeMax = 1.1f;
    // A faded corpse: the fade, and the time until it is gone.
    static constexpr float kFadeOutTime = 5.0f;
    static constexpr float kFadeOutTimer = 5.5f;
    // Rings of grid cells searched around a raised corpse.
    static constexpr int kResurrectRings = 5;
    // Blockers a path search keeps clear of: within this of the actor.
    static constexpr float kBlockerRange = 400.0f;
    // A walk search that failed is not run again for this long when the same
    // goal is asked from the same cell: the failure is told at once instead.
    static constexpr float kWalkRetryTime = 0.5f;
    static constexpr float kSoundRange = 500.0f;
    // The AI covenant's hero must be this near to take the kill.
    static constexpr float kKillerHeroRange = 250.0f;
    // The loot a corpse can hold.
    static constexpr int kCorpseLootSlots = 16;
    // The quest record names its definition from this version, and holds the
    // inventory and skills from the next.
    static constexpr int kQuestRecordNamedVersion = 38;
    static constexpr int kQuestRecordFullVersion = 40;
    // More enhancements or skills than this in a quest record is damage.
    static constexpr int kMaxRecordedEnhancements = 64;
    static constexpr int kMaxRecordedSkills = 256;

    Actor();
    ~Actor() override;

    // The class "Actor" (parent "Sentient") with its four event types.
    static void registerClass();
    static void registerEvents();
    static void registerHandlers();
    static const Event* getPassToBehaviorEvent() { return sPassToBehaviorEvent; }
    static const Event* getHeardSoundEvent() { return sHeardSoundEvent; }

    // ----- Overrides of the entity, in its order -----

    ClassInfo* getClassInfo() const override { return sClassInfo; }
    // A move of more than 0.01 raises Move; the first position is the home.
    void setPosition(const Position& position) override;
    void update(float dt) override;
    void prefetchStep(int stage) const override;
    bool choosesSkills() const override { return active_; }
    // The solid entities of an accepted type within kBlockerRange.
    void addNearbyBlockers(CollisionMap& map, const Vector2& halfExtent, int solidTypeMask) override;
    bool allowsState(EntityState state) const override;
    // The hostility test.
    bool canAttack(const SkillEntity* target) const override;
    bool canTurn() const override;
    NpcType getNpcType() const override;
    bool canStandAt(const Position& position) const override;
    void writeKindData(PackedData& stream) const override;
    // Less for each extra player in the game, then the creature's.
    void takeDamage(int amount, Entity* attacker, bool overTime, bool silent) override;
    void handleBeingAttacked(Entity* attacker) override;
    // The creature's part, then every behaviour.
    void processSimpleEvent(SimpleEvent event, Entity* other) override;
    void printDebugInfo() override;
    Entity* getEnemy() const override { return target_.get(); }
    // Whether the entity is listed (a dead actor: whether it is hostile to it).
    bool canAttack(Entity* other) const override;
    void getSoundName(int kind, String& out) const override;
    void getCombatEffectName(AttackSoundType kind, String& out) const override;
    // Where skills aim: the current target, else the actor itself.
    Position getHomePosition() const override;
    void teleportTo(const Position& position) override;
    DatabaseEntry* getMusicDatabaseEntry() const override;
    void onAddedToGame() override;
    bool canMove() const override;
    bool isInanimate() const override { return false; }
    bool isTrap() const override;
    bool canPurge() const override { return !questActor_ && !npc_; }
    void onTrigger(Entity* source, const String& name) override;
    bool isSentient() const override { return !isTrap(); }
    bool canBeCriticallyHit() const override;
    bool canGetDeepWounds() const override;
    // Health and power.
    void writeSaveData(PackedData& stream) const override;
    // A dead actor reads back as a corpse.
    void readSaveData(int version, PackedData& stream) override;
    NetworkObjectType getNetworkObjectType() const override { return kNetworkObjectTypeActor; }

    // ----- Overrides of the creature, in its order -----

    void updateStatSpecific(CharacterStat stat, int& value, StatCalcPhase phase) override;
    void onDamaged(int amount, Entity* attacker, bool overTime, bool silent) override;
    // Then spends the skill points the new level gives.
    void levelUp() override;
    bool hasEnemiesNear(bool targetsMe, bool targetsParty, bool mustReach, float range) const override;
    void onPartyMemberAttacked(Entity* attacker) override;
    void onLeaderEngaged(Entity* target) override;
    void getBaseDamage(DamageList& list) override;
    float getStrengthDamageMultiplier() const override { return 0.0f; }
    void adjustDamage(DamageList& list) override;
    float getXpGainMultiplier() const override;
    // An AI covenant's members leave their kills' loot on the corpse unless they adventure together.
    float getSpawnLootInWorldChance() const override;
    // The victim's loot goes to this actor's AI covenant.
    void onKilledBy(Entity* victim) override;
    float getXpValueMultiplier() const override;
    int getScoreForKill() const override;
    // Every behaviour, then the creature's part.
    void processEvent(Event* event, bool release) override;
    void getPartyMembersInRange(Array<Sentient*>& out, float range) const override;
    bool isGuard() const override { return guard_; }
    int getBaseArmor() const override;
    int getBaseDefense() const override;
    int getBaseAttack() const override;
    int getBaseMaxHealth() const override;
    int getBaseMinDamage() const override;
    int getBaseMaxDamage() const override;
    int getBaseResistance(CharacterStat resistance) const override;
    bool canGainXp() const override { return npc_; }
    float getBaseSize() const override;
    bool hasSimpleDefenseOnly() const override;
    Entity* getKiller() const override { return killer_.get(); }
    bool canLifeBeStolen() const override;
    bool countAsKill() const override;

    // ----- The actor's own virtual operation -----

    // "idleHiding" while hidden, else "idle", looping; priority 1 when low.
    virtual void playIdleAnimation(bool low);
    using Sentient::playIdleAnimation;

    // ----- Setup -----

    // The setup of a new actor from its type at the level; a setup from a save
    // neither adds random skills nor starting items.
    void setupMonster(const MonsterType* type, int level, bool fromSave);
    void addArchetypeSkills();
    // The cheapest raise first, until the points run out.
    void spendSkillPoints();
    int getNumLearnableSkills() const;
    // Appended with tree 0 and the next index.
    Skill* addSkillByName(const String& name);

    const MonsterType* getMonsterType() const { return monsterType_; }
    const MonsterArchetype* getArchetype() const { return archetype_; }
    const MonsterBaseInfo* getBaseInfo() const { return baseInfo_; }

    // ----- Behaviours -----

    void setBehavior(BehaviorBase* behavior);
    void updateBehaviorTimers(float dt);
    void chooseBehavior();
    void think(float dt);
    // The "PassToBehavior" handler: the current behaviour alone gets it.
    void passEventToBehavior(Event* event);
    BehaviorBase* getCurrentBehavior() const { return current_; }
    const Array<BehaviorBase*>& getBehaviors() const { return behaviors_; }
    // The current behaviour's type; -1 without one.
    int getCurrentBehaviorType() const;

    // ----- Enemies (ActorEnemies.cpp) -----

    void addEnemy(Entity* entity);
    void removeEnemy(Entity* entity);
    void clearEnemies();
    // Every listed entity of the covenant.
    void forgetCovenantEnemies(const Covenant* covenant);
    void addThreat(Entity* source, float amount, int kind);
    // 0 when the entity is not listed.
    float getThreat(const Entity* entity) const;
    void reduceThreat(float fraction);
    Entity* getNearestEnemy() const;
    void updateEnemyList(float dt);
    void scanForEnemies();
    float getAggressionRange(const Entity* target) const;
    // The "HeardSound" handler.
    void onHeardSound(Event* event);
    // Not while the hearing timer runs: the handler would return at once.
    bool heedsSounds() const override { return !(hearingTimer_.isActive() && !hearingTimer_.isExpired()); }
    void chooseKiller(Entity* source);
    // The hostility test of the entity base.
    bool isHostileTo(const Entity* entity) const;
    const Array<EnemyInfo>& getEnemies() const { return enemies_; }
    int getNumEnemies() const { return enemies_.count(); }

    // ----- Movement (ActorMovement.cpp) -----

    void moveTo(const Position& goal);
    // Nothing for null.
    void moveToEntity(Entity* target);
    void stopMoving();
    void setSprinting(bool sprinting);
    bool isSprinting() const { return sprinting_; }
    void walk(float dt);
    bool isMoving() const { return moving_; }
    const Position& getMoveGoal() const { return moveGoal_; }
    Entity* getMoveTarget() const { return moveTarget_.get(); }
    const PathSteps& getPath() const { return path_; }

    // ----- Life -----

    void die();
    void becomeCorpse();
    void dropLoot(bool inWorld);
    void resurrect();
    // A dead actor whose covenant would not bring it back goes.
    void removeCorpseIfFinal();
    bool isRaisable() const;
    void kill() { setHealth(0); }
    bool isActive() const { return active_; }
    void setCanSleep(bool canSleep) { canSleep_ = canSleep; }
    void checkActivity();
    void updateVisibility();
    const Timer& getCorpseTimer() const { return corpseTimer_; }

    // ----- Home and roles -----

    // The home; the first position the actor was given.
    const Position& getHome() const { return home_; }
    void setHomePosition(const Position& position);
    bool hasHome() const { return hasHome_; }
    // A guard is made visible.
    void setGuard(bool guard);
    bool isNpc() const { return npc_; }
    bool isLedByPlayer() const;
    bool isPlayerNear(float distance) const;
    int getRarity() const { return rarity_; }
    void setRarity(int rarity);
    bool isReturningHome() const { return returningHome_; }
    void setReturningHome(bool returning) { returningHome_ = returning; }
    bool isRecruit() const { return recruit_; }
    // A covenant's hero rather than a basic recruit.
    bool isHero() const { return hero_; }
    void setHero(bool hero) { hero_ = hero; }
    void setRecruit(bool recruit) { recruit_ = recruit; }
    bool isQuestActor() const { return questActor_; }
    void setQuestActor(bool questActor) { questActor_ = questActor; }
    bool isQuestNpc() const { return questNpc_; }
    void setQuestNpc(bool questNpc) { questNpc_ = questNpc; }
    void setQuestAlwaysWander(bool wander) { questAlwaysWander_ = wander; }
    bool isRespawnable() const { return respawnable_; }
    void setRespawnable(bool respawnable) { respawnable_ = respawnable; }
    // A passive actor looks for no enemies to attack (captives, quest NPCs).
    bool isPassive() const { return passive_; }
    void setPassive(bool passive) { passive_ = passive; }
    bool isIntroSaid() const { return introSaid_; }
    void setIntroSaid(bool said) { introSaid_ = said; }
    bool isDeathHandled() const { return deathHandled_; }

    // ----- Queries for the others -----

    bool isValidSkillTarget() const;
    bool canBeSpawned() const;
    bool isSecretMonster() const;
    bool alwaysWanders() const;
    // The archetype's idle call group entry; null without one.
    DatabaseEntry* getIdleCallGroup() const;
    int getBaseSpeedValue() const { return moveSpeed_; }
    int getSprintSpeed() const { return sprintSpeed_; }

    // ----- Name -----

    // The generated name, else the type's name.
    String getName() const;
    void setNameSeed(uint32_t seed);
    uint32_t getNameSeed() const { return nameSeed_; }

    // ----- Quest record (ActorRecord.cpp) -----

    void writeQuestRecord(PackedData& stream) const;
    // The actor of a record, set up; null when the stream went bad (it is then
    // marked) and for a monster type the database does not know (the record is
    // read to its end, and a warning says so).
    static Actor* readQuestRecord(PackedData& stream, int version);

protected:
    // The behaviours in priority order, owned.
    Array<BehaviorBase*>& behaviorList() { return behaviors_; }

private:
    static ClassInfo* sClassInfo;
    static const Event* sEnemyHealedEvent;
    static const Event* sEnemyBuffedEvent;
    static const Event* sPassToBehaviorEvent;
    static const Event* sHeardSoundEvent;

    // getAggressionRange with the attitude towards the target known.
    float aggressionRangeAt(const Entity* target, int attitude) const;

    void onEnemyHealed(Event* event);
    void onEnemyBuffed(Event* event);
    void onEnemyKilled(Event* event);
    void onPassToBehavior(Event* event);

    // The death states, one step.
    void updateDeath();
    void playDeadAnimation();
    // The steps every actor runs, active or not.
    void faceWhileIdle();
    bool isSleepingOrIdle() const;
    // Whether the listed entry is a valid enemy, and whether it can be reached.
    bool isValidEnemy(const EnemyInfo& info) const;
    bool isReachable(EnemyInfo& info);
    // The entry of the entity; -1 when none.
    int findEnemy(const Entity* entity) const;
    void unlistAt(int index);
    // The goal's cell or the target changed: a new path is needed.
    void setMoveGoal(const Position& goal, Entity* target);
    // Whether the rest of the path ends where a search for the target at goal would stop at once.
    bool pathStillReaches(const Position& goal, const Entity* target) const;
    void searchPath();
    // The walk's failure: the path dropped and the behaviours told.
    void failWalk();
    float getDifficultyScaled(int value, float (*mult)(const Entity*, int)) const;
    void addStatusEffects(const Array<String>& names);

    const MonsterType* monsterType_ = nullptr;
    const MonsterArchetype* archetype_ = nullptr;
    const MonsterBaseInfo* baseInfo_ = nullptr;

    bool hasHome_ = false;
    Position home_;

    Array<EnemyInfo> enemies_;
    SafePtr<Entity> target_;
    Timer sensesTimer_;
    Timer hearingTimer_;
    SafePtr<Entity> killer_;
    // Damage taken from each covenant's members since the actor last died.
    struct CovenantDamage {
        int covenant = -1;
        float amount = 0.0f;
    };
    Array<CovenantDamage> covenantDamage_;

    Position moveGoal_;
    bool moving_ = false;
    bool pathNeeded_ = false;
    bool readyForNextStep_ = true;
    Position nextWaypoint_;
    bool headingToWaypoint_ = false;
    Direction pathDirection_ = 0;
    SafePtr<Entity> moveTarget_;
    PathSteps path_;
    // The last failed walk search: its start and goal cells, its target and
    // until when a request for the same goal is answered by that failure.
    bool walkFailed_ = false;
    bool walkFailedToTarget_ = false;
    Position walkFailedFrom_;
    Position walkFailedGoal_;
    SafePtr<Entity> walkFailedTarget_;
    Time walkRetryAfter_;
    // Whether the walk's search for the current goal would repeat that failure.
    bool repeatsFailedWalk(const Position& from, const Entity* target) const;
    void rememberFailedWalk(const Position& from, Entity* target);

    Array<BehaviorBase*> behaviors_;
    BehaviorBase* current_ = nullptr;
    // The behaviours' timers in one list, so a step looks at the counting ones
    // alone; filled whenever the behaviours changed in number.
    Timers behaviorTimers_;
    int behaviorTimersTaken_ = 0;

    Timer corpseTimer_;
    const SkillDefinition* deathSkill_ = nullptr;
    bool deathHandled_ = false;
    int dyingAnimation_ = -1;

    bool active_ = false;
    Timer activityTimer_;
    float activityDistance_ = 0.0f;
    bool canSleep_ = true;

    int moveSpeed_ = 0;
    int sprintSpeed_ = 0;
    bool sprinting_ = false;
    int resistance_[kDamageTypeCount] = {};

    bool npc_ = false;
    bool guard_ = false;
    bool recruit_ = false;
    bool hero_ = false;
    bool questActor_ = false;
    bool passive_ = false;
    bool questNpc_ = false;
    bool questAlwaysWander_ = false;
    bool returningHome_ = false;
    bool respawnable_ = true;
    bool introSaid_ = false;
    int rarity_ = kMonsterRarityNormal;

    uint32_t nameSeed_ = 0;
    mutable String name_;
};
