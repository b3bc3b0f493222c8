// The server's base of every living creature: monsters and NPCs (through the
// actor) and the player characters. To the entity it adds the 114 character
// stats, an owned inventory and skill list, status effects, a life state, a
// class, a party of a leader and followers, the entities that hold it as an
// enemy, the short-lived combat states its clients show, timed actions with
// their progress bars, melee blows timed on the attack animation, and the hooks
// through which combat, experience and status effects reach it.
//
// The virtual operations keep the entity's order; the ones this class adds
// follow in the order below, and the actor and the player append theirs.
#pragma once

#include <cstdint>

#include "engine/core/Color.h"
#include "engine/core/Containers.h"
#include "engine/core/Stats.h"
#include "engine/core/Timer.h"
#include "game/actors/Entity.h"

class CharacterClass;
class Event;
class Inventory;
class InventoryBag;
class Item;
class Skill;
class SkillDefinition;
class SkillList;
class StatusEffect;

// The four phases of a stat recomputation, run in this order.
enum StatCalcPhase : int32_t {
    kStatCalcPhaseAttributes = 0, // Strength .. Spirit from the base attributes
    kStatCalcPhaseDerived = 1,    // every derived stat from class and attributes, plus flat bonuses
    kStatCalcPhaseMultipliers = 2,
    kStatCalcPhaseFinal = 3,
    kStatCalcPhaseCount = 4,
};

// A creature's life state; the concrete classes move it along.
enum DeathState : int32_t {
    kDeathStateAlive = 0,
    kDeathStateDying = 1,
    kDeathStateDead = 2,
    kDeathStateFadingOut = 3,
    kDeathStateGone = 4,
};

// A recent combat state against one other entity.
struct CombatEvent {
    // -1 marks a free record.
    int entityNumber = -1;
    float remaining = 0.0f;
    EntityState kind = kEntityStateBlock;
};

class Sentient : public Entity {
public:
    static constexpr int kStatCount = kCharacterStatNum;
    // The equipment slots whose items the entity record shows.
    static constexpr int kShownLocationCount = 10;
    // How near an enemy must stand to notice a creature, and to keep it in combat.
    static constexpr float kNoticeRange = 300.0f;
    static constexpr float kCombatRange = 400.0f;
    // Seconds the level-up model shows.
    static constexpr float kLevelUpTime = 2.0f;
    // The stat value of LastSkillRaised before any skill was raised.
    static constexpr int kNoSkillRaised = -1;
    // The creature's level stops here.
    static constexpr int kMaxCreatureLevel = 100;
    // A teleport further than this ends the creature's projectiles within the reach.
    static constexpr float kLongJumpDistance = 100.0f;
    static constexpr float kOwnProjectileReach = 500.0f;

    Sentient();
    ~Sentient() override;

    // The class "Sentient" (parent "Entity") with its twelve event types.
    static void registerClass();
    static void registerEvents();
    static void registerHandlers();
    // Null before registration.
    static const Event* getEventType(int which);
    enum : int {
        kEventSuccessfulHit,
        kEventWhenHit,
        kEventWhenMissed,
        kEventWhenKilled,
        kEventEnemyKilled,
        kEventSuccessfulKill,
        kEventIdentifyItem,
        kEventUseSkill,
        kEventUseEntity,
        kEventAttack,
        kEventCreateGate,
        kEventResurrect,
        kEventCount,
    };
    // How long combat records live; the combat system hands over its
    // CombatEventTime when it loads (0 until then: a record ends next step).
    static void setCombatEventTime(float seconds) { sCombatEventTime = seconds; }
    static float getCombatEventTime() { return sCombatEventTime; }

    // ----- Overrides of the entity, in its order -----

    ClassInfo* getClassInfo() const override { return sClassInfo; }
    void update(float dt) override;
    void prefetchStep(int stage) const override;
    // Whether the next step weighs every skill for its use (the prefetch asks).
    virtual bool choosesSkills() const { return false; }
    // The item requirement test: None, the class's list, the extra list or a skill.
    bool canUseItemRequirement(ItemRequirement requirement) override;
    Stats* getStats() override { return &stats_; }
    int getStat(CharacterStat stat) const override { return stats_.get(stat); }
    InventoryBase* getInventory() override;
    ItemBase* getItem(int bag, int slot) override;
    bool hasFreeSlot(int bag) override;
    float getMoveSpeed() const override { return static_cast<float>(stats_.get(kCharacterStatMovement)); }
    // The skill's level hook once for each of its levels.
    void applySkill(SkillBase* skill) override;
    void getStatusEffects(Array<StatusEffectBase*>& out) const override;
    // The item definitions worn at ten locations, then Power and MaxPower.
    // What the creature shows it holds, then its power: one layout.
    void writeKindData(PackedData& stream) const override;
    static const PackedLayout& getPackedKindLayout();
    void takeDamage(int amount, Entity* attacker, bool overTime, bool silent) override;
    int heal(int amount, Entity* healer, bool notify) override;
    void handleBeingAttacked(Entity* attacker) override;
    bool canAddStatusEffect(StatusEffectBase* effect, Entity* inflicter) override;
    bool checkStatus(StatusType type) const override;
    // A new effect of the entry loaded at the level, inserted by its stacking rule.
    void addStatusEffect(DatabaseEntry* entry, Entity* inflicter, int level) override;
    // Nothing for an empty name or one without an entry.
    void addStatusEffect(const String& name, Entity* inflicter, int level) override;
    // To every status effect in list order.
    void processSimpleEvent(SimpleEvent event, Entity* other) override;
    void recordAttacker(EntityState kind, int entityNumber) override;
    // Every status effect in list order absorbs what it can; what is left.
    int modifyByStatusEffects(Entity* attacker, int amount, DamageType type) override;
    bool isTargetable() const override;
    void addEventTarget(Entity* entity) override;
    void removeEventTarget(Entity* entity) override;
    bool isAlly(Entity* other) const override;
    using Entity::canAttack;
    bool canAttack(Entity* other) const override;
    void getSoundName(int kind, String& out) const override;
    void computeDamage(Skill* skill, DamageList& list) override;
    void handleWhenHit(Entity* attacker, bool flag) override;
    void handleWhenMissed(Entity* attacker, int result) override;
    void teleportTo(const Position& position) override;
    bool isSentient() const override { return true; }
    Sentient* asSentient() final { return this; }
    bool canBeCriticallyHit() const override { return true; }
    bool canGetDeepWounds() const override { return true; }

    // ----- The operations a creature adds, in order -----

    virtual void updateStatSpecific(CharacterStat, int&, StatCalcPhase) {}
    virtual void onDamaged(int amount, Entity* attacker, bool overTime, bool silent);
    virtual void onSuccessfulHit(int damage, Entity* target, bool melee, bool critical, bool crushing, bool deepWound,
                                 bool overTime);
    virtual void onKill(Entity* victim);
    virtual void levelUp();
    // Null outside 0 .. 26.
    virtual InventoryBag* getBag(int index);
    virtual void regenerate();
    // No limit when range is 0 or less.
    virtual bool hasEnemiesNear(bool targetsMe, bool targetsParty, bool mustReach, float range) const;
    virtual void onPartyMemberAttacked(Entity*) {}
    virtual void onLeaderEngaged(Entity*) {}
    virtual bool isSparing(Entity*) const { return false; }
    virtual bool isFriendlyFaction(Entity* other) const;
    virtual void death(Entity* killer);
    virtual void getBaseDamage(DamageList& list);
    virtual float getStrengthDamageMultiplier() const;
    virtual void adjustDamage(DamageList&) {}
    virtual float getXpGainMultiplier() const { return 1.0f; }
    virtual float getXpValueMultiplier() const { return 1.0f; }
    virtual int getScoreForKill() const { return 0; }
    // The event goes to every status effect; released afterwards when asked.
    virtual void processEvent(Event* event, bool release);
    virtual void getPartyMembersInRange(Array<Sentient*>& out, float range) const;
    virtual bool useClassAsDatabaseEntry() const { return false; }
    virtual float getHealthMultiplier() const { return 1.0f; }
    virtual bool isItemTimerReady(ItemTimer) const { return true; }
    virtual void startItemTimer(ItemTimer, float) {}
    virtual bool isAttacking() const { return false; }
    // What a timed use and a target-less skill apply to.
    virtual Entity* getFocusEntity() const { return nullptr; }
    virtual bool isGuard() const { return false; }
    virtual int getBaseArmor() const { return 0; }
    virtual int getBaseDefense() const;
    virtual int getBaseAttack() const;
    virtual int getBaseMaxHealth() const;
    virtual int getBaseMinDamage() const { return 1; }
    virtual int getBaseMaxDamage() const { return 4; }
    virtual int getBaseResistance(CharacterStat resistance) const;
    virtual bool canGainXp() const { return true; }
    virtual float getBaseSize() const { return 1.0f; }
    // The player character passes messages and commands to its client.
    virtual void sendMessage(const String&, int) {}
    virtual bool hasSimpleDefenseOnly() const { return false; }
    virtual void noteHealAmount(int) {}
    virtual Entity* getKiller() const { return nullptr; }
    virtual void warpDirection() {}
    virtual void onItemIdentified(Item*) {}
    virtual bool isAtOwnCovenantNpc() const { return false; }
    virtual void sendCommand(const String&) {}
    virtual bool canLifeBeStolen() const { return true; }
    virtual void unlock(const String&) {}
    virtual bool countAsKill() const { return true; }

    // ----- Identity and class -----

    DeathState getDeathState() const { return deathState_; }
    void setDeathState(DeathState state) { deathState_ = state; }
    // "Unknown class index %d" for an index without a class or its entry.
    void setClass(int classIndex, bool keepDefinition);
    const CharacterClass* getCharacterClass() const { return characterClass_; }
    int getFactionIndex() const { return factionIndex_; }
    // The faction of that name, made when there is none; an empty name is no faction.
    void setFaction(const String& name);
    void setHidden(bool hidden) { setEntityFlag(kFlagHiddenEntity, hidden); }
    bool isHidden() const { return hasEntityFlag(kFlagHiddenEntity); }
    bool isMale() const;
    bool canLevelUp() const { return stats_.get(kCharacterStatLevel) <= 99; }
    int getBaseSpeed() const { return baseSpeed_; }
    Array<ItemRequirement>& getExtraItemRequirements() { return extraItemRequirements_; }
    bool getAffectsParty() const { return affectsParty_; }
    void setAffectsParty(bool affects) { affectsParty_ = affects; }
    void setLightIntensity(float intensity) { lightIntensity_ = intensity; }
    void setLightColor(const Color& color) { lightColor_ = color; }

    // ----- Party -----

    Sentient* getLeader() const { return leader_.get(); }
    // The leader at the top of the chain of leaders (this creature without one).
    Sentient* getTopLeader() const;
    bool isInParty() const { return leader_ || !followers_.empty(); }
    Sentient* getFirstFollower() const;
    bool isInPartyWith(const Entity* other) const;
    // From the top leader: the leader, then its valid followers.
    void getPartyMembers(Array<Sentient*>& out) const;
    void getFollowerNumbers(Array<int>& out) const;
    int getNumFollowers() const { return followers_.count(); }
    bool canAddFollower(int maxPartySize) const;
    bool canAddFollower(const Sentient* candidate, int maxPartySize) const;
    void addFollower(Sentient* follower, int maxPartySize);
    void setLeader(Sentient* leader);
    void removeFollower(Sentient* follower);
    void disbandParty();
    void updatePartyShares();
    float getPartyShare() const { return partyShare_; }
    void receiveEvent(Event* event, bool release);
    void sendEventToParty(Event* event, bool includeLeader, bool release);
    void alertParty(Entity* attacker);
    void alertFollowers(Entity* target);

    // ----- Inventory and equipment -----

    Inventory* getOwnInventory() const { return inventory_; }
    // 2 stacked, 0 placed, anything else not placed.
    int addItemToInventory(Item* item, int bag, bool deleteIfStacked);
    // 0 placed (for the equipment at the item's location), 1 not.
    int placeItem(Item* item, int bag);
    int getEquippedDefinitionIndex(EquipedLocation location) const;
    Item* getEquippedItem(EquipedLocation location) const;
    // Starting and spawned equipment; the spawn system draws the random magic items.
    void equipItem(DatabaseEntry* entry, bool randomMagic, int level);
    void equipItemOrFallback(DatabaseEntry* entry);
    void upgradeEquippedItem(ItemType type);
    // Onto the ground at the creature's feet; an item that may not be dropped,
    // finds no spot or holds a bag's contents stays where it is.
    void dropItem(int bag, int index, Entity* receiver);
    void dropAllItems(int bag);
    bool hasKey(const String& keyName) const;
    void addMoney(int amount);
    bool isItemSetComplete(const StatusEffectBase* effect) const;
    void updateEquippedItems();

    // ----- Skills -----

    SkillList* getSkillList() const { return skills_; }
    Skill* addSkill(const String& name);
    Skill* getSkill(int tree, int index) const;
    Skill* getSkillByIndex(int index) const;
    Skill* getSkillByDefinition(const SkillDefinition* definition) const;
    int getNumSkills() const;
    void useSkill(int tree, int index, Entity* target);
    void useSkillByDefinition(const SkillDefinition* definition, Entity* target, bool hasTarget, int value);
    Skill* getBestSkill() const;
    void updateSkillAi();
    // Raising and lowering a skill by one point for skill points and money.
    void increaseSkill(int tree, int index);
    void decreaseSkill(int tree, int index);
    bool canUseSkills(bool spell) const;
    bool isAttackAllowed() const;

    // ----- Timed actions and melee -----

    void startTimedAction(TimedAction action, float seconds, const Event* eventType);
    // False when a use of the same skill is pending.
    bool startSkillUse(Skill* skill, float castTime, Entity* target, bool tellClient, int value);
    void startIdentifyItem(Item* item, float seconds);
    void cancelSkillUse();
    void cancelUseEntity();
    void cancelTimedActions();
    void attack();
    String getAttackAnimationName() const;
    // The numbered entity's use, when this sentient is alive and the entity
    // is on its level within reach; nothing otherwise.
    void useEntity(int entityNumber);

    // ----- Enemies and reach -----

    bool isInCombat() const;
    // Within a grid cell, or a free path between the two.
    bool canReach(const Entity* other) const;
    // The part of canReach that needs no path test: itself, or within a grid cell.
    bool isWithinReachCell(const Entity* other) const;
    bool hasClearPathTo(const Position& position) const;
    // No blocked grid point and no solid entity that blocks sight on the
    // straight line (the jump test).
    bool hasClearLineTo(const Position& target) const;
    bool isNoticedByEnemies() const { return hasEnemiesNear(false, false, false, kNoticeRange); }
    Entity* getNearestEventTarget(bool skipHidden, bool skipBreakable) const;
    void dropFromEnemyLists();
    void shakeOffEnemies();
    void notifyEnemyBuffed(Entity* buffer, int amount);
    // The projectiles within radius that this creature fired are deleted.
    void deleteOwnProjectiles(float radius);
    bool isRaiding() const;
    bool isBeingRaided() const;
    bool isNearRaidTarget() const;
    CombatEvent* findCombatEvent(EntityState kind, int entityNumber);
    void clearCombatEvent(EntityState kind, int entityNumber);
    void updateCombatStates(float dt);
    int getNumEventTargets() const { return eventTargets_.count(); }
    const Array<CombatEvent>& getCombatEvents() const { return combatEvents_; }

    // ----- Status effects -----

    bool hasBreakableEffect() const;
    // The first effect of the list that counts as the given one.
    StatusEffect* findMatchingStatusEffect(const StatusEffectBase* effect, const Entity* inflicter) const;
    // Takes the effect over by its stacking rule (a dead creature deletes it).
    void insertStatusEffect(StatusEffect* effect, Entity* inflicter);
    // Each effect's step; the ones that end are finished and deleted.
    void updateStatusEffects(float dt);
    // Mark effects ended; they leave at the next update.
    void endAllStatusEffects();
    void endStatusEffect(const DatabaseEntry* definition);
    // The first effect of the group that the strength weakens.
    void dispelStatusEffect(const String& group, int strength);
    // A cure: every damage-over-time effect of the group loses that much per tick.
    void changeStatusEffectHealth(const String& group, float amount);
    int getNumStatusEffects() const { return statusEffects_.count(); }
    // Null outside the list.
    StatusEffect* getStatusEffect(int index) const;
    // An equipped item carries the bonus and enough of them are worn.
    bool hasSetBonus(const StatusEffectBase* bonus) const;
    // The highest level of the creature's effects of that definition; 0 without one.
    int getStatusEffectLevel(const DatabaseEntry* definition) const;
    // Neither raid condition fails.
    bool isEffectActive(const StatusEffectBase& effect) const;

    // ----- Stats, experience and power -----

    void updateStats(bool fullHeal);
    void computeStatPhase(StatCalcPhase phase, bool fullHeal);
    void updateStat(CharacterStat stat, StatCalcPhase phase);
    bool isStatRecomputed(CharacterStat stat, StatCalcPhase phase) const;
    // The base value of a combat modifier through its three phases.
    float getModifier(DynamicStat modifier, const Skill* skill, const DatabaseEntry* effect) const;
    // The three phases on a value the caller gives; an integer is truncated back.
    void applyModifier(DynamicStat modifier, const Skill* skill, const DatabaseEntry* effect, int& value) const;
    void applyModifierToValue(DynamicStat modifier, const Skill* skill, const DatabaseEntry* effect,
                              float& value) const;
    void applyDefendingModifier(DynamicStat modifier, float& value) const;
    float getModifierBase(DynamicStat modifier) const;
    // Kind 1 flat contributions, 2 per-type multipliers, 3 percent extras.
    void addDamage(int kind, const Skill* skill, DamageList& list);
    void gainPower(float amount);
    void addPower(int amount);
    void restartPowerTimer(bool rising);
    void updatePowerTimer();
    // The gain before debt.
    int addXp(int level, int kind, float amount);
    int payXpDebt(int gain);
    int addXpDebt();
    void reduceXpDebt(int amount);
    // The experience a level needs, at least 1.
    static int getXpNeededAt(int level);

protected:
    // Owned, in insertion order.
    Array<StatusEffect*> statusEffects_;
    // The creature's part of prefetchStep; acting is whether the coming step
    // weighs its skills and spends power on them.
    void prefetchCreature(int stage, bool acting) const;

private:
    struct StatSources;

    static ClassInfo* sClassInfo;
    static const Event* sEvents[kEventCount];
    static const Event* sEnemyHealedEvent;
    static const Event* sEnemyBuffedEvent;
    static float sCombatEventTime;

    void onIdentifyItemEvent(Event* event);
    void onUseSkillEvent(Event* event);
    void onUseEntityEvent(Event* event);
    void onAttackEvent(Event* event);

    // A timer text to the creature's own client; nothing for a creature without one.
    void sendTimer(float seconds, TimedAction action);
    // Posts an event of this creature carrying one target through processEvent.
    void raiseTargetEvent(int which, Entity* target);
    void sendToEventTargets(const Event* type, Entity* second, int amount);
    // The pending UseSkill event of that skill, or of any skill when null.
    Event* findPendingSkillUse(const Skill* skill) const;
    Item* createItem(DatabaseEntry* entry) const;
    // Takes out whatever is equipped where the item goes.
    void clearEquipmentFor(const Item* item);
    void addModifierPhase(int phase, DynamicStat modifier, const Skill* skill, const DatabaseEntry* effect,
                          bool defending, float& value) const;
    float getModifierMult(DynamicStat modifier, const Skill* skill, const DatabaseEntry* effect, bool defending) const;
    void collectStatSources(StatSources& sources);
    // Up to MaxPower for a gain, not below 0 for a loss.
    void addPowerWithin(int64_t amount);

    Stats stats_;
    Inventory* inventory_ = nullptr;
    SkillList* skills_ = nullptr;
    DeathState deathState_ = kDeathStateAlive;
    int factionIndex_ = -1;
    const CharacterClass* characterClass_ = nullptr;
    Array<ItemRequirement> extraItemRequirements_;
    int baseSpeed_ = 0;
    SafePtr<Sentient> leader_;
    Array<SafePtr<Sentient>> followers_;
    Array<SafePtr<Entity>> eventTargets_;
    float partyShare_ = 1.0f;
    Array<CombatEvent> combatEvents_;
    Timer powerTimer_;
    float lightIntensity_ = 0.0f;
    Color lightColor_;
    bool affectsParty_ = true;
    // Set while updateStats runs.
    StatSources* statSources_ = nullptr;
};
