// One concrete monster, read from a database entry of type "MonsterType": its
// names, level range, rarity, archetype, related monster types and what it adds
// to or overrides of its archetype.
#pragma once

#include <array>
#include <cstdint>

#include "engine/core/Color.h"
#include "engine/core/Containers.h"
#include "engine/core/String.h"
#include "game/enums/NameTables.h"

class Attachment;
class DatabaseEntry;
class MonsterArchetype;

class MonsterType {
public:
    // The difficulty of the current world (0 without a world).
    using WorldDifficultySource = int (*)();
    // Installed by the world; unset, there is no world and levels are as read.
    static void setWorldDifficultySource(WorldDifficultySource source);

    // Reads the entry. False when its archetype is missing: that is a critical
    // error, which ends the program where there is a platform to end it.
    bool load(DatabaseEntry* entry);
    // Resolves the monster types named by the entry; run once all types exist.
    void link();

    // The level range, raised by the world's difficulty when there is one.
    int getMinLevel() const;
    int getMaxLevel() const;
    bool isUnique() const { return rarity == kMonsterRarityUnique; }
    bool isLegend() const { return rarity == kMonsterRarityLegend; }
    // The type's faction, else the archetype's.
    const String& getFactionName() const;
    // The archetype's values; 0 without an archetype.
    float getInitChance() const;
    float getSpawnChance() const;
    float getXpMult() const;
    // One of the unique versions, each equally likely; null when there are none.
    MonsterType* getRandomUniqueVersion() const;
    // Null outside the list.
    MonsterType* getUniqueVersion(int i) const;
    int getUniqueVersionCount() const { return uniqueVersions.count(); }

    MonsterArchetype* archetype = nullptr;
    String name;
    String pluralName;
    // For a Unique, Legend or Boss type with a base entry: the base entry's Name.
    String baseName;
    Array<String> skills;
    Array<String> enhancements;
    std::array<int32_t, kDamageTypeCount> resistance{};
    std::array<float, kDamageTypeCount> damagePercent{};
    String deathSkill;
    String modelName;
    Array<Attachment*> attachments;
    float lightIntensity = 0.0f;
    Color lightColor;
    Array<int> hideSurfaces;
    Array<String> precache;
    String triggerName;
    String triggerOnDeath;
    DatabaseEntry* entry = nullptr;
    Array<String> uniqueVersionNames;
    Array<MonsterType*> uniqueVersions;
    String legendVersionName;
    MonsterType* legendVersion = nullptr;
    MonsterRarity rarity = kMonsterRarityNormal;
    MonsterType* parent = nullptr;
    String parentName;
    MonsterType* child = nullptr;
    String childName;
    MonsterType* base = nullptr;
    String baseTypeName;
    float scale = 0.0f;
    int32_t minLevel = 0;
    int32_t maxLevel = 0;
    int32_t typeIndex = -1;
    String factionName;
    bool vendor = false;
    bool secretMonster = false;
    String textFile;
    DatabaseEntry* music = nullptr;
    bool countAsKill = false;

private:
    int raiseByDifficulty(int level) const;
};
