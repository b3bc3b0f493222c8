// A playable (and recruitable) character class, read from a database entry of
// type "Class": starting attributes, gains per level, how attributes turn into
// derived values, how the power resource behaves, skill trees, the item
// requirements it meets, its model and its combat effects.
#pragma once

#include <array>
#include <cstdint>

#include "engine/core/Color.h"
#include "engine/core/Containers.h"
#include "engine/core/String.h"
#include "engine/objects/SimpleData.h"
#include "game/enums/GameEnums.h"
#include "game/enums/NameTables.h"

class SkillTree;

class CharacterClass : public SimpleData {
public:
    static constexpr int kAttributeCount = 5;

    CharacterClass() = default;
    ~CharacterClass() override = default;

    // Reads every key through the entry's overrides and bases; a null entry changes nothing.
    void readDefinition(DatabaseEntry* entry) override;

    // 0 for a location outside the table.
    int getSurface(int location) const;
    // The base class's index, or this class's own when it has none.
    int getBaseClassIndex() const { return baseClassIndex != -1 ? baseClassIndex : classIndex; }
    int getAttackFromDexterity(int dexterity) const;
    int getDefenseFromDexterity(int dexterity) const;
    // Empty for a value outside the table.
    void getCombatEffect(int attackSoundType, String& out) const;
    // Starting value of base attribute 0..4 (Strength .. Spirit); 0 for any other.
    int getBaseAttribute(int i) const;
    // True for None and for every requirement the class lists.
    bool canUseItemRequirement(int requirement) const;
    // Null outside 0..count - 1.
    SkillTree* getSkillTree(int i) const;
    int getSkillTreeCount() const { return skillTrees.count(); }

    float damageMultPerStr = 0.0f; // DamageMultPerStr / 100
    float attackPerDex = 0.0f;
    float healthPerVit = 0.0f;
    int32_t powerPerInt = 0;
    float powerRegenPerInt = 0.0f;
    float criticalPerInt = 0.0f;
    int32_t powerPerSpr = 0;
    float healthRegenPerSpr = 0.0f;
    float powerRegenPerSpr = 0.0f;
    float resistancePerSpr = 0.0f;
    // Base attribute points gained at each level-up, Strength .. Spirit.
    std::array<int32_t, kAttributeCount> perLevel{};
    float powerGainOnHit = 0.0f;
    float powerGainOnCriticalHit = 0.0f;
    float powerGainOnCrushingBlow = 0.0f;
    float powerGainOnDeepWounds = 0.0f;
    float powerGainOnDamage = 0.0f;
    float powerGainOnBlockOrParry = 0.0f;
    float powerGainOnKill = 0.0f;
    float powerRegenOutsideCombat = 0.0f;
    bool powerDirection = false;
    float powerTimer = 0.0f;
    bool canRegenPower = false;
    bool canDrainPower = false;
    // Negative: Intelligence x powerPerInt + Spirit x powerPerSpr.
    int32_t maxPower = 0;
    // Negative: start at the maximum.
    int32_t powerStart = 0;
    int32_t powerRegen = 0;
    float powerDecay = 0.0f;
    float specificMissTypePercent = 0.0f;
    float combatPowerRegenMultiplier = 0.0f;
    float combatHealthRegenMultiplier = 0.0f;
    float basePowerRegen = 0.0f;
    int32_t healthPerLevel = 0;
    bool maxPowerOnLevelUp = false;
    String name;
    String desc;
    int32_t classIndex = 0;
    int32_t baseClassIndex = -1;
    String powerName;
    Color powerColor;
    Color decreasingPowerColor;
    float defensePerDex = 0.0f;
    // Owned by the game definitions.
    Array<SkillTree*> skillTrees;
    Array<ItemRequirement> itemRequirements;
    // Mesh surface showing the equipment worn at each EquipedLocation.
    std::array<int32_t, kEquipedLocationCount> surface{};
    String modelName;
    float radius = 0.0f;
    float scale = 0.0f;
    bool male = false;
    std::array<String, kAttackSoundTypeCount> combatEffect;
    Array<int32_t> baseAttributes = Array<int32_t>(kAttributeCount, 0);
};
