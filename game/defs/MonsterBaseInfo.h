// The attribute, damage, armour and resistance curves over the level for the
// monsters of one character class; the game definitions keep one per class.
#pragma once

#include <array>
#include <cstdint>

#include "engine/core/String.h"

class DatabaseEntry;

class MonsterBaseInfo {
public:
    static constexpr int kAttributeCount = 5;

    // From "MonsterAttributes" + the class's monster class name, else from
    // "MonsterAttributesNpcBase"; without either every value stays 0.
    void load(const String& monsterClassName);
    void load(const DatabaseEntry& entry);

    // base[i] + the integer part of level x perLevel[i] for Strength .. Spirit (0..4); 0 for any other i.
    int getAttribute(int i, int level) const;
    // The integer part of level x the per-level value, plus the base value.
    int getMinDamage(int level) const;
    int getMaxDamage(int level) const;
    int getArmor(int level) const;
    int getResistance(int level) const;

    std::array<int32_t, kAttributeCount> base{};
    std::array<float, kAttributeCount> perLevel{};
    float minDamage = 0.0f;
    float maxDamage = 0.0f;
    float minDamagePerLevel = 0.0f;
    float maxDamagePerLevel = 0.0f;
    float baseArmor = 0.0f;
    float armorPerLevel = 0.0f;
    float baseResistance = 0.0f;
    float resistancePerLevel = 0.0f;
};
