// A family of monsters or a kind of non-player character, read from a database
// entry of type "MonsterArchetype": behaviour tuning, NPC roles, skills, items,
// loot, sounds, appearance, hiding and spawn chances. The monster types that
// name it list themselves here.
#pragma once

#include <array>
#include <cstdint>

#include "engine/core/Color.h"
#include "engine/core/Containers.h"
#include "engine/core/String.h"
#include "game/enums/GameEnums.h"
#include "game/enums/NameTables.h"

class Attachment;
class DatabaseEntry;
class MonsterType;
class NpcChat;

// X(kind, member, Key), in the order of reading. Kinds: Int, Float, Bool, Text,
// Entry (the entry the text names; null when none), Texts (every value of a
// repeatable key), Entries (the entries the values name, unknown ones
// skipped), Ints, Color (a colour name or three numbers), Attachments (the
// attachments the values name, unknown ones skipped), NpcChats (the NPC chats
// the values name, unknown ones skipped).
// clang-format off
#define GV_ARCHETYPE_KEYS_BEHAVIOUR(X) \
    X(Float, baseAggressionRange, BaseAggressionRange) \
    X(Float, baseHidingAggressionRange, BaseHidingAggressionRange) \
    X(Int, baseSpeed, BaseSpeed) \
    X(Int, minSprintSpeed, MinSprintSpeed) \
    X(Int, maxSprintSpeed, MaxSprintSpeed) \
    X(Float, idleDistance, IdleDistance) \
    X(Text, archetypeName, ArchetypeName) \
    X(Text, modelName, ModelName) \
    X(Text, factionName, FactionName) \
    X(Text, onSightSound, OnSightSound) \
    X(Text, onHateSound, OnHateSound) \
    X(Text, idleSound, IdleSound) \
    X(Text, deathSkill, DeathSkill) \
    X(Float, autoRezTime, AutoRezTime) \
    X(Bool, npc, Npc)

#define GV_ARCHETYPE_KEYS_ROLES(X) \
    X(Bool, givesQuests, GivesQuests) \
    X(Bool, canBeRescued, CanBeRescued) \
    X(Bool, canReceiveDelivery, CanReceiveDelivery) \
    X(Bool, canBeEscorted, CanBeEscorted) \
    X(Bool, canBeRaised, CanBeRaised) \
    X(Bool, canBeSpawned, CanBeSpawned) \
    X(Bool, canBeEaten, CanBeEaten) \
    X(Bool, canKidnap, CanKidnap) \
    X(Float, initChance, InitChance) \
    X(Float, spawnChance, SpawnChance) \
    X(Float, enemyStealthedAggressionMultiplier, EnemyStealthedAggressionMultiplier) \
    X(Float, enemyStealthedAggressionChance, EnemyStealthedAggressionChance) \
    X(Float, attackTime, AttackTime) \
    X(Float, attackTimeSpread, AttackTimeSpread) \
    X(Float, alpha, Alpha) \
    X(Float, sensesTime, SensesTime) \
    X(Float, hearingTime, HearingTime) \
    X(Float, healingHateMult, HealingHateMult)

#define GV_ARCHETYPE_KEYS_SKILLS(X) \
    X(Texts, skills, Skill) \
    X(Texts, requiredSkills, RequiredSkill) \
    X(Texts, randomSkills, RandomSkill) \
    X(Int, numRandomSkills, NumRandomSkills) \
    X(Bool, useSkillPoints, UseSkillPoints) \
    X(Entries, startingItems, StartingItem) \
    X(Bool, randomItems, RandomItems) \
    X(Texts, enhancements, Enhancement)

#define GV_ARCHETYPE_KEYS_LOOT_TO_LOOKS(X) \
    X(Int, lootExtraMoney, LootExtraMoney) \
    X(Int, lootExtraItemsChance, LootExtraItemsChance) \
    X(Int, lootExtraMagicChance, LootExtraMagicChance) \
    X(Entry, idleCallGroup, IdleCallGroupName) \
    X(Float, armorMult, ArmorMult) \
    X(Float, defenseMult, DefenseMult) \
    X(Float, attackMult, AttackMult) \
    X(Float, healthMult, HealthMult) \
    X(Float, invisibleDistance, InvisibleDistance) \
    X(Bool, canBeGuard, CanBeGuard) \
    X(Bool, canBeBoss, CanBeBoss) \
    X(Bool, canGiveMonsterQuest, CanGiveMonsterQuest) \
    X(Bool, canHaveUprising, CanHaveUprising) \
    X(Float, xpMult, XpMult) \
    X(Int, scoreForKill, ScoreForKill) \
    X(Text, questItemName, QuestItemName) \
    X(Text, randomNameFile, RandomNameFile) \
    X(Attachments, attachments, Attachment) \
    X(Entry, guardItem, GuardItem) \
    X(Float, guardValueMult, GuardValueMult) \
    X(Float, scale, Scale) \
    X(Float, radius, Radius) \
    X(Float, selectRadius, SelectRadius) \
    X(Float, lightIntensity, LightIntensity) \
    X(Color, lightColor, LightColor) \
    X(Ints, hideSurfaces, HideSurface) \
    X(Texts, precache, precache) \
    X(Int, startingSkillPoints, StartingSkillPoints) \
    X(Bool, canTurn, CanTurn) \
    X(Bool, canMove, CanMove) \
    X(Entries, followers, Follower) \
    X(Bool, canBeAttacked, CanBeAttacked) \
    X(Bool, canBeSelected, CanBeSelected) \
    X(Bool, canBeHurt, CanBeHurt) \
    X(Bool, canBeCriticallyHit, CanBeCriticallyHit) \
    X(Bool, canGetDeepWounds, CanGetDeepWounds) \
    X(Bool, canLifeBeStolen, CanLifeBeStolen) \
    X(Bool, npcGhost, NpcGhost) \
    X(Bool, npcRenegade, NpcRenegade) \
    X(Bool, npcThief, NpcThief) \
    X(Float, maxLookAtDistance, MaxLookAtDistance) \
    X(Int, headSurface, HeadSurface) \
    X(Texts, randomHeadTextures, randomHeadTexture) \
    X(Bool, simpleDefenseOnly, SimpleDefenseOnly) \
    X(Bool, randomScale, RandomScale) \
    X(Float, minRandomScale, MinRandomScale) \
    X(Float, maxRandomScale, MaxRandomScale)

#define GV_ARCHETYPE_KEYS_WAITS_TO_MUSIC(X) \
    X(Float, minSkillWaitFullHealth, MinSkillWaitFullHealth) \
    X(Float, maxSkillWaitFullHealth, MaxSkillWaitFullHealth) \
    X(Float, minSkillWaitLowHealth, MinSkillWaitLowHealth) \
    X(Float, maxSkillWaitLowHealth, MaxSkillWaitLowHealth) \
    X(Float, lowHealthPercent, LowHealthPercent) \
    X(Bool, alwaysWander, AlwaysWander) \
    X(Text, textFile, TextFile) \
    X(Float, hideChance, HideChance) \
    X(Float, groupExtraHideChance, GroupExtraHideChance) \
    X(Bool, hiddenWhenDead, HiddenWhenDead) \
    X(Float, deathFadeTime, DeathFadeTime) \
    X(Bool, hideFromMiniMap, HideFromMiniMap) \
    X(Float, minDistanceFromSameType, MinDistanceFromSameType) \
    X(Bool, trap, Trap) \
    X(Bool, secretMonster, SecretMonster) \
    X(Entry, questItem, QuestItem) \
    X(Float, questItemDropChance, QuestItemDropChance) \
    X(Text, introText, IntroText)

#define GV_ARCHETYPE_KEYS_CHATS_AND_MUSIC(X) \
    X(NpcChats, npcChats, NpcChat) \
    X(Entry, music, Music)
// clang-format on

class MonsterArchetype {
public:
    using FieldInt = int32_t;
    using FieldFloat = float;
    using FieldBool = bool;
    using FieldText = String;
    using FieldEntry = DatabaseEntry*;
    using FieldTexts = Array<String>;
    using FieldEntries = Array<DatabaseEntry*>;
    using FieldInts = Array<int>;
    using FieldColor = Color;
    using FieldAttachments = Array<Attachment*>;
    using FieldNpcChats = Array<NpcChat*>;

    // Reads every key of the entry through its overrides and bases.
    void load(DatabaseEntry* entry);

    // AttackTime x a random factor in [1 - AttackTimeSpread, 1 + AttackTimeSpread).
    float getAttackTime() const;
    // The pause between two skill uses at the given fraction of health left.
    float getSkillWait(float healthFraction) const;
    // Empty for a value outside AttackSoundType.
    void getAttackSound(int i, String& out) const;
    void getCombatEffect(int i, String& out) const;
    // The other archetype's entry is among this one's Follower entries.
    bool isFollower(const MonsterArchetype* other) const;
    // Unique and Legend types stay out of the list.
    void addMonsterType(MonsterType* type);
    // Every listed type whose level range holds the level, once each.
    void getMonsterTypesForLevel(int level, Array<MonsterType*>& out) const;
    // One of those, each equally likely; null when there is none.
    MonsterType* getRandomMonsterType(int level) const;
    const Array<MonsterType*>& getMonsterTypes() const { return monsterTypes; }

    String name;
    DatabaseEntry* entry = nullptr;
    // The class whose entry the Class key names; 0 when none.
    int32_t classIndex = 0;
#define GV_ARCHETYPE_FIELD(kind, member, key) Field##kind member{};
    GV_ARCHETYPE_KEYS_BEHAVIOUR(GV_ARCHETYPE_FIELD)
    // Read only for an NPC.
    NpcType npcType = kNpcTypeNone;
    GV_ARCHETYPE_KEYS_ROLES(GV_ARCHETYPE_FIELD)
    std::array<int32_t, kDamageTypeCount> baseResistance{};
    std::array<float, kDamageTypeCount> damagePercent{};
    GV_ARCHETYPE_KEYS_SKILLS(GV_ARCHETYPE_FIELD)
    std::array<String, kAttackSoundTypeCount> attackSound;
    GV_ARCHETYPE_KEYS_LOOT_TO_LOOKS(GV_ARCHETYPE_FIELD)
    std::array<String, kAttackSoundTypeCount> combatEffect;
    GV_ARCHETYPE_KEYS_WAITS_TO_MUSIC(GV_ARCHETYPE_FIELD)
    // MaxSkillWaitFullHealth or MaxSkillWaitLowHealth is above 0.
    bool hasSkillWait = false;
    GV_ARCHETYPE_KEYS_CHATS_AND_MUSIC(GV_ARCHETYPE_FIELD)
#undef GV_ARCHETYPE_FIELD

    // The types that name this archetype, except Unique and Legend ones; owned
    // by the game definitions.
    Array<MonsterType*> monsterTypes;
};
