// The record of one skill as the database describes it: costs, targets, what it
// does at each level, what it asks of its user, how it is bought and raised.
// One per entry of type Skill, created and owned by the game definitions and
// read-only once loaded.
//
// Most numbers grow with the level through a second record, the per-level
// record (another Skill entry named by "PerLevel"): at level L a value reads as
// V + (L - 1) x the per-level record's V, and as V alone at level 0 or 1 or
// without a per-level record. Read them through the getters.
#pragma once

#include <array>
#include <cstdint>
#include <type_traits>

#include "engine/core/Containers.h"
#include "engine/core/Saturate.h"
#include "engine/core/Stats.h"
#include "engine/core/String.h"
#include "engine/objects/SimpleData.h"
#include "game/defs/ModifierKeys.h"
#include "game/enums/NameTables.h"

class CharacterClass;
class DamageList;
class SkillBase;
class SkillEntity;
class StatusEffectBase;

// The stats a skill (and a character) holds: CharacterStat 0 (BaseStrength) to
// 113 (Lives).
constexpr int kSkillStatCount = kModifierStatCount;
// Skill slots: Skill1 + 15 x tree + index, for four trees of fifteen skills.
constexpr int kSkillTreeCount = 4;
constexpr int kSkillsPerTree = 15;

// What a skill use check answers. checkUse gives 0 and 6 to 10, the skill object
// adds 12, and the server and the client their own checks.
enum SkillUseResult : int32_t {
    kSkillUseOk = 0,
    kSkillUseRefused = 1,
    kSkillUseRefusedQuietly = 2,
    kSkillUseDead = 3,
    kSkillUseNotLearnt = 4,
    kSkillUseNotReady = 5,
    kSkillUseNotEnoughPower = 6,
    kSkillUseNeedsEnemy = 7,
    kSkillUseNeedsTarget = 8,
    kSkillUseOutOfRange = 9,
    kSkillUseMissingState = 10,
    kSkillUseBlocked = 11,
    kSkillUseWeaponRequirement = 12,
    kSkillUseCantSee = 13,
    kSkillUseInViewOfEnemies = 14,
};

// X(kind, member, key) for the keys read straight from the entry, in the
// record's order. Kinds: Int, Float, Bool, Text, and the enumerations read by
// their name tables (an absent key reports an unknown empty name and gives the
// table's default).
// clang-format off
#define GV_SKILL_DEFINITION_KEYS(X) \
    X(Text, desc, Desc) \
    X(Int, powerAdded, PowerAdded) \
    X(Bool, powerAddedOnKill, PowerAddedOnKill) \
    X(Bool, needsEnemy, NeedsEnemy) \
    X(StatusType, requiredEnemyStatus, RequiredEnemyStatus) \
    X(SimpleEvent, enemyEvent, EnemyEvent) \
    X(Text, animation, Animation) \
    X(Text, castingAnimation, CastingAnimation) \
    X(Bool, attack, Attack) \
    X(Bool, magicAttack, MagicAttack) \
    X(Float, damagePerExtraRage, DamagePerExtraRage) \
    X(Int, extraEnemies, ExtraEnemies) \
    X(Bool, allEnemies, AllEnemies) \
    X(Bool, victimMustMove, VictimMustMove) \
    X(Bool, self, Self) \
    X(Bool, needsFriend, NeedsFriend) \
    X(Bool, allAllies, AllAllies) \
    X(Text, projectile, Projectile) \
    X(Bool, projNormalAttack, ProjNormalAttack) \
    X(Bool, projMagicAttack, ProjMagicAttack) \
    X(Bool, projStatusEffect, ProjStatusEffect) \
    X(Bool, projectileOnKill, ProjectileOnKill) \
    X(Float, healPercent, HealPercent) \
    X(Bool, explosion, Explosion) \
    X(SkillType, skillType, SkillType) \
    X(Float, basePriority, BasePriority) \
    X(Bool, saveForToughEnemies, SaveForToughEnemies) \
    X(Bool, combatOnly, CombatOnly) \
    X(Float, minRange, MinRange) \
    X(Float, maxRange, MaxRange) \
    X(Float, lineOfSightDegrees, LineOfSightDegrees) \
    X(Bool, useAllRage, UseAllRage) \
    X(Bool, interrupt, Interrupt) \
    X(Bool, alwaysWorks, AlwaysWorks) \
    X(Bool, dontLookAtTarget, DontLookAtTarget) \
    X(Text, dispelEffectName, DispelEffectName) \
    X(Int, dispelEffectStrength, DispelEffectStrength) \
    X(Text, cureEffectName, CureEffectName) \
    X(Float, cureEffectStrength, CureEffectStrength) \
    X(Text, alertFaction, AlertFaction) \
    X(Float, alertHateMult, AlertHateMult) \
    X(Int, monstersToSpawn, MonstersToSpawn) \
    X(Int, minMonstersToSpawn, MinMonstersToSpawn) \
    X(Int, maxMonstersToSpawn, MaxMonstersToSpawn) \
    X(Bool, blink, Blink) \
    X(Bool, teleport, Teleport) \
    X(Text, targetEffect, TargetEffect) \
    X(Text, areaEffect, AreaEffect) \
    X(Float, effectTime, EffectTime) \
    X(Bool, requiresShield, RequiresShield) \
    X(CharacterStat, statReq, StatReq) \
    X(Int, pointsReq, PointsReq) \
    X(Bool, stopAttacking, StopAttacking) \
    X(Bool, reverseProjectile, ReverseProjectile) \
    X(Bool, haltsPowerDrop, HaltsPowerDrop) \
    X(Bool, randomHateVictim, RandomHateVictim) \
    X(Float, windDistance, WindDistance) \
    X(Float, windPower, WindPower) \
    X(Float, shutDoorDistance, ShutDoorDistance) \
    X(Bool, suicide, Suicide) \
    X(Bool, showAttackTime, ShowAttackTime) \
    X(Float, comparePointsMult, ComparePointsMult) \
    X(Bool, turnLeft, TurnLeft) \
    X(Bool, turnRight, TurnRight) \
    X(Bool, statusEffectOnSelf, StatusEffectOnSelf) \
    X(Int, changePowerupTries, ChangePowerupTries) \
    X(ItemType, upgradeItemType, UpgradeItemType) \
    X(Bool, applyStatsOnIncrease, ApplyStatsOnIncrease) \
    X(Bool, tryToDisappear, TryToDisappear) \
    X(Text, name, Name) \
    X(Text, baseName, BaseName) \
    X(Text, textureName, TextureName) \
    X(Text, soundName, SoundName) \
    X(Float, reuseTime, ReuseTime) \
    X(Float, useCheckTime, UseCheckTime) \
    X(Float, useCheckChance, UseCheckChance) \
    X(Int, power, Power) \
    X(Float, hateChange, HateChange) \
    X(Float, silentHateChange, SilentHateChange) \
    X(Float, reduceAllHate, ReduceAllHate) \
    X(Int, projMinDamage, ProjMinDamage) \
    X(Int, projMaxDamage, ProjMaxDamage) \
    X(DamageType, projDamageType, ProjDamageType) \
    X(Float, projRadius, ProjRadius) \
    X(Int, projRadiusMinDamage, ProjRadiusMinDamage) \
    X(Int, projRadiusMaxDamage, ProjRadiusMaxDamage) \
    X(Int, minDamage, MinDamage) \
    X(Int, maxDamage, MaxDamage) \
    X(DamageType, damageType, DamageType) \
    X(Int, heal, Heal) \
    X(Float, castTime, CastTime) \
    X(Int, baseCost, BaseCost) \
    X(Int, costIncreasePerLevel, CostIncreasePerLevel) \
    X(Bool, passive, Passive) \
    X(Int, maxSkillLevel, MaxSkillLevel) \
    X(Int, startingSkillLevel, StartingSkillLevel) \
    X(Text, linked, Linked) \
    X(Bool, linkedEnd, LinkedEnd) \
    X(Bool, projectileDamage, ProjectileDamage) \
    X(Bool, radiusDamage, RadiusDamage) \
    X(Bool, basicSkill, BasicSkill) \
    X(Bool, hardCodedLocation, HardCodedLocation) \
    X(Bool, canAutoAttack, CanAutoAttack) \
    X(Bool, unhide, Unhide) \
    X(Bool, hide, Hide) \
    X(Bool, showSkillHint, ShowSkillHint) \
    X(Bool, noAttackers, NoAttackers) \
    X(Float, noiseRange, NoiseRange) \
    X(Bool, waitForAnim, WaitForAnim)
// clang-format on

class SkillDefinition : public SimpleData {
public:
    using FieldInt = int32_t;
    using FieldFloat = float;
    using FieldBool = bool;
    using FieldText = String;
    using FieldStatusType = StatusType;
    using FieldSimpleEvent = SimpleEvent;
    using FieldSkillType = SkillType;
    using FieldDamageType = DamageType;
    using FieldCharacterStat = CharacterStat;
    using FieldItemType = ItemType;
    using DynamicStats = std::array<float, kDynamicStatCount>;

    SkillDefinition();
    ~SkillDefinition() override;
    SkillDefinition(const SkillDefinition&) = delete;
    SkillDefinition& operator=(const SkillDefinition&) = delete;

    // Reads every key of the entry; a null entry changes nothing.
    void readDefinition(DatabaseEntry* entry) override;

    // ----- Per-level values -----

    int getPowerNeeded(int level) const { return levelled(&SkillDefinition::power, level); }
    int getPowerAdded(int level) const { return levelled(&SkillDefinition::powerAdded, level); }
    int getExplosionDamage(int level) const { return levelled(&SkillDefinition::explosionDamage, level); }
    int getProjMinDamage(int level) const { return levelled(&SkillDefinition::projMinDamage, level); }
    int getProjMaxDamage(int level) const { return levelled(&SkillDefinition::projMaxDamage, level); }
    int getProjRadiusMinDamage(int level) const { return levelled(&SkillDefinition::projRadiusMinDamage, level); }
    int getProjRadiusMaxDamage(int level) const { return levelled(&SkillDefinition::projRadiusMaxDamage, level); }
    int getMinDamage(int level) const { return levelled(&SkillDefinition::minDamage, level); }
    int getMaxDamage(int level) const { return levelled(&SkillDefinition::maxDamage, level); }
    int getChangePowerupTries(int level) const { return levelled(&SkillDefinition::changePowerupTries, level); }
    // Heal, plus HealPercent (not levelled) of the target's maximum health.
    int getHeal(const SkillEntity* target, int level) const;
    int getStatChange(int level, int stat) const;
    // As a fraction; 1.0 at level 0.
    float getStatMult(int level, int stat) const;
    // getStatMult of MaxDamage; 0 when the flag is set.
    float getMaxDamageStatMult(int level, bool none) const;
    float getExplosionRange(int level) const { return levelled(&SkillDefinition::explosionRange, level); }
    float getReuseTime(int level) const { return levelled(&SkillDefinition::reuseTime, level); }
    float getUseCheckTime(int level) const { return levelled(&SkillDefinition::useCheckTime, level); }
    // False when the use-check time is 0 at every level.
    bool hasUseCheckTime() const { return useCheckTime != 0.0f || (perLevel && perLevel->useCheckTime != 0.0f); }
    float getUseCheckChance(int level) const { return levelled(&SkillDefinition::useCheckChance, level); }
    float getHateChange(int level) const { return levelled(&SkillDefinition::hateChange, level); }
    float getSilentHateChange(int level) const { return levelled(&SkillDefinition::silentHateChange, level); }
    float getReduceAllHate(int level) const { return levelled(&SkillDefinition::reduceAllHate, level); }
    float getCastTime(int level) const { return levelled(&SkillDefinition::castTime, level); }
    float getProjRadius(int level) const { return levelled(&SkillDefinition::projRadius, level); }
    float getDamagePerExtraRage(int level) const { return levelled(&SkillDefinition::damagePerExtraRage, level); }
    float getCureEffectStrength(int level) const { return levelled(&SkillDefinition::cureEffectStrength, level); }
    float getDamageMultAll(int level) const { return levelled(&SkillDefinition::damageMultAll, level); }
    // The type's own value, or the all-types value when the record has one.
    float getDamageMult(int damageType, int level) const;
    float getDynamicStatChange(int level, int dynamicStat) const;
    float getDynamicStatMult(int level, int dynamicStat) const;
    float getDefendingDynamicStatChange(int level, int dynamicStat) const;
    float getDefendingDynamicStatMult(int level, int dynamicStat) const;

    // ----- Accumulation for the skill's execution -----

    void addProjectileDamage(int level, DamageList& damage) const;
    void addRadiusDamage(int level, DamageList& damage) const;
    void addDirectDamage(int level, DamageList& damage) const;
    // Only mode 1 adds: the levelled StatChange of MinDamage and MaxDamage, Physical.
    void addStatDamage(int level, int mode, DamageList& damage) const;
    void addDynamicStatChange(int level, bool skip, int dynamicStat, float& sum) const;
    void addDefendingDynamicStatChange(int level, bool skip, int dynamicStat, float& sum) const;

    // ----- Queries -----

    DamageType getDamageType() const;
    bool hasItemRequirement(ItemRequirement requirement) const { return itemRequirement == requirement; }
    bool meetsEntityStateRequirements(uint32_t stateMask) const;
    // True for everything when the record names no skill and no effect.
    bool enhances(const SkillBase* skill, const DatabaseEntry* statusEffect) const;
    // Range (radii subtracted, a bound itself passes) and the cone in front of the user.
    bool isTargetInRange(const SkillEntity* user, const SkillEntity* target) const;
    // The client's stricter test before it sends a use: within 1.25 x MinRange
    // and 0.75 x MaxRange, no cone.
    bool isWellInRange(const SkillEntity* user, const SkillEntity* target) const;
    // 0 or one of the codes 6 to 10.
    SkillUseResult checkUse(const SkillEntity* user, const Stats& stats, const SkillEntity* target, uint32_t stateMask,
                            int level) const;
    // The weapon kinds in the user's hands (-1 for an empty hand) against
    // WeaponType and RequiresShield.
    bool meetsWeaponRequirement(int primaryHand, int secondaryHand) const;

    // ----- Levels and prices -----

    // 1 for a BasicSkill, else MaxSkillLevel (0: no limit).
    int getMaxLevel() const { return basicSkill ? 1 : maxSkillLevel; }
    bool isBoughtWithPoints() const { return statReq == kCharacterStatNone; }
    // The level of a stat-driven skill for a value of its StatReq stat.
    int getLevelFromStatValue(int value) const;
    // A skill bought with points is at the level of its slot's points, which
    // MaxSkillLevel does not cap; one without a slot is at level 0.
    int getLevelForOwner(const SkillEntity* owner, int slotStat) const;
    // The same from a stat block; a BasicSkill is at level 1.
    int getLevelFromStats(const Stats& stats, int slotStat) const;
    // How much of the StatReq stat the level after L still lacks, at least 0.
    int getMissingStatPoints(const Stats& stats, int level) const;
    // Skill points for the next point of a skill with L points; 0 for a
    // stat-driven skill.
    int getCostForLevel(int level) const;
    // The money that c skill points of training cost.
    static int getTrainingPrice(int skillPoints);
    // How many levels the points buy when the first costs `first` and each
    // further one `increment` more. Costs that never rise above 0 would buy
    // levels without end: the count stops at kMaxAffordableLevels.
    static int calculateSkillLevel(int first, int increment, int points);
    static constexpr int kMaxAffordableLevels = 1 << 20;

    // ----- Texts (translation keys, tokens and colour codes) -----

    // The tooltip of a skill slot for a character with these stats and class;
    // skip money leaves the training price out (recruits pay none).
    void getDescriptionText(const Stats& stats, const CharacterClass* characterClass, int slotStat, bool skipMoney,
                            String& text) const;
    void appendLevelEffects(int level, const Stats& stats, const CharacterClass* characterClass, String& text) const;
    // Nothing when the skill is maxed.
    void appendNextPointCostText(const Stats& stats, int slotStat, bool skipMoney, String& text) const;
    void appendDecreaseCostText(const Stats& stats, int slotStat, String& text) const;
    // A BasicSkill from level 1 on, or at MaxSkillLevel when it has one.
    bool isMaxed(int level) const
    {
        return (basicSkill && level >= 1) || (maxSkillLevel != 0 && level >= maxSkillLevel);
    }

    // ----- The record's values, named after their keys -----

#define GV_SKILL_DEFINITION_FIELD(kind, member, key) Field##kind member{};
    GV_SKILL_DEFINITION_KEYS(GV_SKILL_DEFINITION_FIELD)
#undef GV_SKILL_DEFINITION_FIELD

    // "StatusEffect", loaded at level 1, and that effect's per-level effect;
    // both owned, null without the key.
    StatusEffectBase* statusEffect = nullptr;
    StatusEffectBase* statusEffectPerLevel = nullptr;
    // Read only when Explosion is set.
    int32_t explosionDamage = 0;
    float explosionRange = 0.0f;
    DamageType explosionDamageType = kDamageTypePhysical;
    // "ProjAdditionalDir": every value, the entry's then its bases'.
    Array<int32_t> projAdditionalDir;
    // Bit s for each EntityState s named by "RequiredEntityState-One" (one of
    // them must hold) and "RequiredEntityState-All" (all must hold).
    uint32_t requiredEntityStateOne = 0;
    uint32_t requiredEntityStateAll = 0;
    std::array<float, kDamageTypeCount> damageMult{};
    float damageMultAll = 0.0f;
    // Read only when MonstersToSpawn or MaxMonstersToSpawn is above 0.
    DatabaseEntry* monsterArchetype = nullptr;
    DatabaseEntry* monsterType = nullptr;
    MonsterRarity minMonsterRarity = kMonsterRarityNormal;
    // None unless the entry has the key.
    ItemRequirement weaponType = kItemRequirementNone;
    ItemRequirement itemRequirement = kItemRequirementNone;
    // 114 values each; StatMult in thousandths.
    Stats statChange;
    Stats statMult;
    DynamicStats dynamicStatChange{};
    DynamicStats dynamicStatMult{};
    DynamicStats defendingDynamicStatChange{};
    DynamicStats defendingDynamicStatMult{};
    DatabaseEntry* addItemInList = nullptr;
    // Shared with the game definitions, not owned.
    const SkillDefinition* perLevel = nullptr;
    Array<const SkillDefinition*> enhancedSkills;
    Array<const DatabaseEntry*> enhancedStatusEffects;

private:
    template <class T>
    T levelled(T SkillDefinition::*field, int level) const;
    // The per-level rule for one element of an array member.
    float levelledElement(const DynamicStats SkillDefinition::*field, int index, int level, bool fromLevel2) const;
    void readStats(const DatabaseEntry& entry);
    void readStatusEffect(const DatabaseEntry& entry);
    void deleteStatusEffects();
};

template <class T>
T SkillDefinition::levelled(T SkillDefinition::*field, int level) const
{
    const T own = this->*field;
    if (!perLevel || level == 0)
        return own;
    if constexpr (std::is_integral_v<T>)
        return saturatingInt(double(own) + (double(level) - 1.0) * double(perLevel->*field));
    else
        return own + static_cast<T>(level - 1) * (perLevel->*field);
}
