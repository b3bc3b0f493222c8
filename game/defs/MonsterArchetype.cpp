/*
 * Fills an archetype from its database entry and answers questions about it during play. The key
 * lists that load expands also declare the fields, so a key added to a list is both stored and
 * read. Monster types join through addMonsterType, and the level queries then search that list.
 * Timings and type choices are drawn afresh on each call, so callers that need a steady value must
 * keep it.
 */
#include "game/defs/MonsterArchetype.h"

#include "engine/core/RandomSystem.h"
#include "game/defs/EntryRead.h"
#include "game/defs/GameDefinitions.h"
#include "game/defs/KeyFamily.h"
#include "game/defs/MonsterType.h"

using namespace entry_read;

namespace {

template <class T, size_t N, class Read>
void readFamily(const DatabaseEntry& e, const KeyFamily& keys, std::array<T, N>& out, Read read)
{
    // Stops at the shorter of the family and the array; elements past the last key keep their
    // values.
    for (int i = 0; i < keys.count() && static_cast<size_t>(i) < N; ++i)
        out[static_cast<size_t>(i)] = read(e, keys[i]);
}

void copyAt(const std::array<String, kAttackSoundTypeCount>& texts, int i, String& out)
{
    if (i >= 0 && i < kAttackSoundTypeCount)
        out = texts[static_cast<size_t>(i)];
    else
        out.clear();
}

} // namespace

void MonsterArchetype::load(DatabaseEntry* definition)
{
    if (!definition)
        return;
    entry = definition;
    name = definition->getName();
    const DatabaseEntry& e = *definition;

// X(Int, baseSpeed, BaseSpeed) becomes baseSpeed = readInt(e, k), with k made from "BaseSpeed".
// The braces let each use have its own k, and being static it is built once for all archetypes.
#define GV_ARCHETYPE_READ(kind, member, key) \
    { \
        static const DatabaseKey k(#key); \
        member = read##kind(e, k); \
    }
    static const DatabaseKey kClass("Class");
    classIndex = gGameDefinitions ? gGameDefinitions->getCharacterClassIndexByEntryName(e.getString(kClass)) : 0;
    // Must come before the NPC type, because this list reads the npc flag that decides whether the
    // type is looked up.
    GV_ARCHETYPE_KEYS_BEHAVIOUR(GV_ARCHETYPE_READ)
    static const DatabaseKey kNpcType("NpcType");
    npcType = npc ? gNpcTypeTable.nameToNum(e.getString(kNpcType)) : kNpcTypeNone;
    GV_ARCHETYPE_KEYS_ROLES(GV_ARCHETYPE_READ)
    static const KeyFamily resistanceKeys("BaseResistance", gDamageTypeNames, kDamageTypeCount);
    static const KeyFamily damagePercentKeys("DamagePercent", gDamageTypeNames, kDamageTypeCount);
    readFamily(e, resistanceKeys, baseResistance, readInt);
    readFamily(e, damagePercentKeys, damagePercent, readFloat);
    GV_ARCHETYPE_KEYS_SKILLS(GV_ARCHETYPE_READ)
    static const KeyFamily attackSoundKeys("AttackSound", gAttackSoundTypeTable);
    readFamily(e, attackSoundKeys, attackSound, readText);
    GV_ARCHETYPE_KEYS_LOOT_TO_LOOKS(GV_ARCHETYPE_READ)
    static const KeyFamily combatEffectKeys("CombatEffect", gAttackSoundTypeTable);
    readFamily(e, combatEffectKeys, combatEffect, readText);
    // Fills the two maximum waits from which hasSkillWait is derived next.
    GV_ARCHETYPE_KEYS_WAITS_TO_MUSIC(GV_ARCHETYPE_READ)
    hasSkillWait = maxSkillWaitFullHealth > 0.0f || maxSkillWaitLowHealth > 0.0f;
    GV_ARCHETYPE_KEYS_CHATS_AND_MUSIC(GV_ARCHETYPE_READ)
#undef GV_ARCHETYPE_READ
}

float MonsterArchetype::getAttackTime() const
{
    // An attack time of 2 with a spread of 0.25 gives between 1.5 and 2.5.
    return attackTime * RandomSystem::randomRange(1.0f - attackTimeSpread, 1.0f + attackTimeSpread, 0);
}

float MonsterArchetype::getSkillWait(float healthFraction) const
{
    if (!hasSkillWait)
        return 0.0f;
    // Below the threshold the low-health range applies unchanged, however little health is left.
    if (healthFraction < lowHealthPercent)
        return RandomSystem::randomRange(minSkillWaitLowHealth, maxSkillWaitLowHealth, 0);
    // With LowHealthPercent at 1 or above only full health gets here: it waits
    // as at full health instead of dividing by zero.
    const float span = 1.0f - lowHealthPercent;
    // Zero at the threshold, where the range meets the low-health one, and 1 at full health. With
    // a threshold of 0.25, health 0.625 gives 0.375 / 0.75 = 0.5, so minimum waits of 4 (low) and
    // 8 (full) blend to 6.
    const float t = span > 0.0f ? (healthFraction - lowHealthPercent) / span : 1.0f;
    const float min = minSkillWaitLowHealth + t * (minSkillWaitFullHealth - minSkillWaitLowHealth);
    const float max = maxSkillWaitLowHealth + t * (maxSkillWaitFullHealth - maxSkillWaitLowHealth);
    return RandomSystem::randomRange(min, max, 0);
}

void MonsterArchetype::getAttackSound(int i, String& out) const { copyAt(attackSound, i, out); }

void MonsterArchetype::getCombatEffect(int i, String& out) const { copyAt(combatEffect, i, out); }

bool MonsterArchetype::isFollower(const MonsterArchetype* other) const
{
    // Entries are compared by pointer, so an archetype that has not been loaded follows nobody.
    return other && other->entry && followers.find(other->entry) >= 0;
}

void MonsterArchetype::addMonsterType(MonsterType* type)
{
    // Repeats are not filtered here; getMonsterTypesForLevel drops them when it gathers its
    // matches.
    if (type && !type->isUnique() && !type->isLegend())
        monsterTypes.push_back(type);
}

void MonsterArchetype::getMonsterTypesForLevel(int level, Array<MonsterType*>& out) const
{
    out.clear();
    // Both ends of the level range are included.
    for (MonsterType* type : monsterTypes)
        if (type->getMinLevel() <= level && level <= type->getMaxLevel())
            out.push_backUnique(type);
}

MonsterType* MonsterArchetype::getRandomMonsterType(int level) const
{
    Array<MonsterType*> types;
    getMonsterTypesForLevel(level, types);
    if (types.empty())
        return nullptr;
    const int i = RandomSystem::randomInt(types.count(), 0);
    // An index outside the list falls back to the first type.
    return types.validIndex(i) ? types[static_cast<size_t>(i)] : types[0];
}
