// A hero a covenant has taken into its service: what the server's and the
// client's recruits share (monster type, stats, inventory, monster
// enhancements, skills and name seed) and its form in save files.
#pragma once

#include <cstdint>

#include "engine/core/Containers.h"
#include "engine/core/Stats.h"

class InventoryBase;
class MonsterType;
class PackedData;

class RecruitBase {
public:
    // Save files before this version hold a fixed number of stat values.
    static constexpr int kFirstCountedStatsVersion = 50;

    RecruitBase();
    // Deletes the inventory.
    virtual ~RecruitBase();
    RecruitBase(const RecruitBase&) = delete;
    RecruitBase& operator=(const RecruitBase&) = delete;

    // Definitions by their entry names, as in every save file.
    virtual void write(PackedData& stream);
    // Names the database no longer has read as -1. False when the stream failed
    // (a count the data cannot hold fails it before anything is made).
    [[nodiscard]] virtual bool read(int version, PackedData& stream);

    // Null without a monster type.
    MonsterType* getMonsterType() const;
    float getDamagePerSecond() const;
    int getNumSkills() const { return skills.count(); }
    // -1 outside the list.
    int getSkill(int i) const { return skills.validIndex(i) ? skills[static_cast<size_t>(i)] : -1; }
    // How many stat values a save file of that version holds before counted stats.
    static int getStoredStatCount(int version);

    // The CharacterStat values BaseStrength..Lives.
    Stats stats;
    // Made by the subclass, deleted here.
    InventoryBase* inventory = nullptr;
    // Database indices of the monster enhancement entries, and of the skills in
    // the order of the recruit's skill list.
    Array<int> enhancements;
    Array<int> skills;
    // Database index of the monster type entry; -1 for none.
    int monsterType = -1;
    uint32_t nameSeed = 0;

private:
    static void writeEntries(const Array<int>& indices, PackedData& stream);
    [[nodiscard]] static bool readEntries(Array<int>& indices, PackedData& stream);
};
