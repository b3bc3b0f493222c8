// What the server's and the client's status effects share: the values read from
// the effect's database entry at the effect's level, the tick and total timers,
// the remaining strength and the rules that decide whether two effects count as
// the same one for stacking.
#pragma once

#include <array>
#include <cstdint>

#include "engine/core/Containers.h"
#include "engine/core/Stats.h"
#include "engine/core/String.h"
#include "engine/core/Timer.h"
#include "engine/objects/SimpleData.h"
#include "game/enums/NameTables.h"

class CharacterClass;

class StatusEffectBase : public SimpleData {
public:
    // The stats BaseStrength .. Lives carry a change and a multiplier each.
    static constexpr int kStatCount = kCharacterStatLives + 1;

    StatusEffectBase();
    ~StatusEffectBase() override = default;
    // The timers list points into the object.
    StatusEffectBase(const StatusEffectBase&) = delete;
    StatusEffectBase& operator=(const StatusEffectBase&) = delete;

    // The entry's value, plus the PerLevel entry's value of the key x (level - 1)
    // above level 1.
    int getInt(const String& key) const override;
    float getFloat(const String& key) const override;
    // Reads every key; a null entry changes nothing.
    void readDefinition(DatabaseEntry* entry) override;
    // Stores the level, then reads the entry (again, when it is the current one).
    virtual void loadWithLevel(DatabaseEntry* entry, int effectLevel);

    const String& getName() const { return name; }
    bool isPublic() const { return isPublicEffect; }
    const String& getGroupName() const { return groupName; }
    StatusEffectType getEffectType() const { return effectType; }
    bool hasStatusType(StatusType type) const { return statusType == type; }
    // totalTime, plus perLevel's totalTime x (level - 1) above level 1.
    float getTotalTime(const StatusEffectBase* perLevel, int atLevel) const;
    // The factor on the duration for strength s against the holder's level.
    float getStrengthEffect(float s, int holderLevel) const;
    // x in proportion to the strength left.
    float scaleByStrength(float x) const;
    // Lowers the remaining strength to strength - amount; returns by how much.
    int weaken(int amount);
    // For damage over time: takes amount off the damage and rescales the level.
    void reduceHealthChange(float amount);
    bool allowsDamage() const { return ended || !absorbAllDamage; }
    bool isDistraction() const;
    bool boostsDeepWounds() const;
    bool boostsCrushingBlow() const;
    bool boostsCritical() const;
    // 0 when ended or for a type outside DamageType.
    float getDamageMult(int damageType) const;
    // Adds the value to sum unless skip is set, the effect has ended or the stat
    // is outside DynamicStat.
    void addDynamicStatChange(bool skip, int dynamicStat, float& sum) const;
    void addDefendingDynamicStatChange(bool skip, int dynamicStat, float& sum) const;
    // 0 when ended or outside DynamicStat.
    float getDynamicStatMult(int dynamicStat) const;
    float getDefendingDynamicStatMult(int dynamicStat) const;
    // What the effect is worth in item value points.
    float getPointsValue() const;
    // Counts as the same effect for stacking.
    bool matchesGroup(const StatusEffectBase* other) const;

    // The text the player reads, for a level and the level of the one it lands
    // on; perLevel holds the increase per level. characterClass names the power.
    String getDescription(const StatusEffectBase* perLevel, int atLevel, int enemyLevel,
                          const CharacterClass* characterClass) const;
    // Level 1, no per-level definition, enemy level 0.
    String getDescription(const CharacterClass* characterClass) const;

    // What every holder's step reads of each effect, together.
    Timers timers;
    Timer tickTimer;
    Timer totalTimer;
    bool ended = false;
    bool forever = false;
    bool removeOnDeath = false;
    bool mustRemainUnknown = false;
    bool mustHaveNoEnemy = false;
    bool mustFocus = false;
    bool mustPartiallyFocus = false;
    bool itemSetEffect = false;
    bool basicRegen = false;
    bool aura = false;
    // Read only when the tick comes, like the changes below.
    bool checkSuccess = false;
    // Bit 1 << EntityState per state.
    uint32_t entityStates = 0;
    String name;
    String desc;
    float tickTime = 0.0f;
    float randomizeTickTime = 0.0f;
    float totalTime = 0.0f;
    float healthChange = 0.0f;
    // HealthChangePercent / 100.
    float healthChangePercent = 0.0f;
    DamageType damageType = kDamageTypePhysical;
    float powerChange = 0.0f;
    // PowerChangePercent / 100.
    float powerChangePercent = 0.0f;
    bool isPowerRegen = false;
    bool isPublicEffect = true;
    // Per stat 0 .. 113.
    Stats statChange;
    // Per stat, in thousandths.
    Stats statMult;
    // Per DynamicStat.
    Array<float> dynamicStatChange;
    Array<float> dynamicStatMult;
    Array<float> defendingDynamicStatChange;
    Array<float> defendingDynamicStatMult;
    StatusEffectType effectType = kStatusEffectTypeNormal;
    String combinedStatusEffect;
    String groupName;
    StatusType statusType = kStatusTypeNormal;
    SimpleEvent removeOnEvent = kSimpleEventNone;
    bool printFailure = false;
    int32_t damageOnHit = 0;
    float damageOnHitPercent = 0.0f;
    bool cantAttack = false;
    bool cantUseSkills = false;
    bool cantUseSpells = false;
    bool cantMove = false;
    DatabaseEntry* perLevelEntry = nullptr;
    int32_t level = 0;
    bool damageBreaks = false;
    bool skillUseBreaks = false;
    bool attackedBreaks = false;
    int32_t powerLeechPerHit = 0;
    float powerBurnPerHitPercent = 0.0f;
    int32_t strength = 0;
    int32_t remainingStrength = 0;
    int32_t absorbDamage = 0;
    bool absorbAllDamage = false;
    float absorbDamageAwayFromPlayer = 0.0f;
    float absorbDamagePercent = 0.0f;
    bool absorbTrapDamageOnly = false;
    std::array<int32_t, kDamageTypeCount> extraMinDamagePercent{};
    std::array<int32_t, kDamageTypeCount> extraMaxDamagePercent{};
    int32_t extraMinDamagePercentElemental = 0;
    int32_t extraMaxDamagePercentElemental = 0;
    // LifeSteal / 100.
    float lifeSteal = 0.0f;
    std::array<float, kDamageTypeCount> damageMult{};
    bool auraOffensive = false;
    // Read only for an aura.
    float auraDistance = 0.0f;
    DatabaseEntry* auraStatusEffect = nullptr;
    String effectModelName;
    String onHitEffectModelName;
    String whenHitEffectModelName;
    float effectTime = 0.0f;
    String effectTagName;
    // 1 without the key.
    float alpha = 1.0f;
    bool onlyWhenRaiding = false;
    bool onlyWhenBeingRaided = false;
    bool informOthers = false;
    String onHitSkill;
    String whenHitSkill;
    String whenMissedSkill;
    String whenKilledSkill;
    float skillChance = 0.0f;
    float strengthTime = 0.0f;
    float strengthEffectEasy = 0.0f;
    float strengthEffectHard = 0.0f;
    // Read only when checkSuccess is set.
    DatabaseEntry* successEndEffect = nullptr;

private:
    // The reading itself, and the copy of what it sets from an effect read at the same level.
    void readKeys(DatabaseEntry* entry);
    void copyReadValues(const StatusEffectBase& from);
    int32_t levelledInt(const DatabaseEntry& e, const DatabaseKey& key) const;
    float levelledFloat(const DatabaseEntry& e, const DatabaseKey& key) const;
};
