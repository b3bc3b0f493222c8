// The tuning record of one quest or world-event kind: one per database entry of
// type Quest, read once when the game definitions load and read-only afterwards.
#pragma once

#include <cstdint>

#include "engine/core/Containers.h"
#include "engine/core/String.h"
#include "engine/objects/SimpleData.h"
#include "game/enums/GameEnums.h"

// X(kind, member, key) for every key, in the record's order. Kinds: Int, Float,
// Bool, Text, Entry (an entry named by the text), OptionalEntry (the same, but
// only for a non-empty text), List (every value of a repeated key), Quest (a
// QuestType name), Npc (an NpcType name).
// clang-format off
#define GV_QUEST_DEFINITION_KEYS(X) \
    X(Quest, questType, QuestType) \
    X(Float, minCountMult, MinCountMult) \
    X(Float, maxCountMult, MaxCountMult) \
    X(Int, minCount, MinCount) \
    X(Int, maxCount, MaxCount) \
    X(Int, count, Count) \
    X(Float, dungeonCountMult, DungeonCountMult) \
    X(Int, xpMinRewardPerMonster, XpMinRewardPerMonster) \
    X(Int, xpMaxRewardPerMonster, XpMaxRewardPerMonster) \
    X(Float, moneyRewardMinMultiplier, MoneyRewardMinMultiplier) \
    X(Float, moneyRewardMaxMultiplier, MoneyRewardMaxMultiplier) \
    X(Bool, armorReward, ArmorReward) \
    X(Bool, weaponReward, WeaponReward) \
    X(Int, scoreBase, ScoreBase) \
    X(Int, scorePerCount, ScorePerCount) \
    X(Entry, itemReward, ItemReward) \
    X(Int, magicChance, MagicChance) \
    X(Int, minSpread, MinSpread) \
    X(Int, maxSpread, MaxSpread) \
    X(Float, aboveLevelChance, AboveLevelChance) \
    X(Int, aboveLevelSpread, AboveLevelSpread) \
    X(Int, maxItemGenerationTries, MaxItemGenerationTries) \
    X(Float, classSkewChance, ClassSkewChance) \
    X(Float, legendChance, LegendChance) \
    X(Float, minTime, MinTime) \
    X(Float, maxTime, MaxTime) \
    X(Bool, boss, Boss) \
    X(Bool, announce, Announce) \
    X(Bool, eventOnly, EventOnly) \
    X(Float, minPercentChange, MinPercentChange) \
    X(Float, maxPercentChange, MaxPercentChange) \
    X(Float, minEventTime, MinEventTime) \
    X(Float, maxEventTime, MaxEventTime) \
    X(Float, uprisingChance, UprisingChance) \
    X(Float, formGroupChance, FormGroupChance) \
    X(Float, overthrowAttemptChance, OverthrowAttemptChance) \
    X(Float, overthrowFailureWarChance, OverthrowFailureWarChance) \
    X(Float, monsterQuestChance, MonsterQuestChance) \
    X(Float, dragIntoWarChance, DragIntoWarChance) \
    X(Float, supplyChangeChance, SupplyChangeChance) \
    X(Float, spreadChance, SpreadChance) \
    X(Float, spawnChance, SpawnChance) \
    X(Float, gateOutChance, GateOutChance) \
    X(Float, gateInChance, GateInChance) \
    X(Float, poisonedSupplyChance, PoisonedSupplyChance) \
    X(Float, deadlyPoisonChance, DeadlyPoisonChance) \
    X(Float, petrifyChance, PetrifyChance) \
    X(Float, plagueChance, PlagueChance) \
    X(Float, siegeAttackChance, SiegeAttackChance) \
    X(Float, rescueChance, RescueChance) \
    X(Float, deathChance, DeathChance) \
    X(Float, ghostRevengeChance, GhostRevengeChance) \
    X(Float, revengeChance, RevengeChance) \
    X(Float, generalRevengeChance, GeneralRevengeChance) \
    X(Float, showThiefChance, ShowThiefChance) \
    X(Float, stealItemChance, StealItemChance) \
    X(Float, thiefLeaveChance, ThiefLeaveChance) \
    X(Float, recruitChance, RecruitChance) \
    X(Float, groupAttackChance, GroupAttackChance) \
    X(Float, projectileChance, ProjectileChance) \
    X(Float, npcGatherSuccessChance, NpcGatherSuccessChance) \
    X(Float, npcGatherFailureChance, NpcGatherFailureChance) \
    X(Float, npcGatherRescueChance, NpcGatherRescueChance) \
    X(Float, assassinChance, AssassinChance) \
    X(Float, kidnapChance, KidnapChance) \
    X(Float, trapChance, TrapChance) \
    X(Float, townAttackChance, TownAttackChance) \
    X(Int, townAttackMinLevel, TownAttackMinLevel) \
    X(Float, endChance, EndChance) \
    X(Bool, endOnSuccess, EndOnSuccess) \
    X(Int, minEventLevelDiff, MinEventLevelDiff) \
    X(Int, maxEventLevelDiff, MaxEventLevelDiff) \
    X(Int, levelChange, LevelChange) \
    X(List, titleList, TitleList) \
    X(List, textList, TextList) \
    X(Int, startSuccess, StartSuccess) \
    X(Float, successMult, SuccessMult) \
    X(Int, minSuccess, MinSuccess) \
    X(Int, minLevelChange, MinLevelChange) \
    X(Int, maxLevelChange, MaxLevelChange) \
    X(Int, minLevel, MinLevel) \
    X(Float, minGameTime, MinGameTime) \
    X(Float, reputationMult, ReputationMult) \
    X(Bool, returnForReward, ReturnForReward) \
    X(Bool, returnToMonster, ReturnToMonster) \
    X(Bool, returnToSpecificNpc, ReturnToSpecificNpc) \
    X(Npc, returnNpcType, ReturnNpcType) \
    X(Npc, needNpcType, NeedNpcType) \
    X(Float, reputationChange, ReputationChange) \
    X(Float, startMult, StartMult) \
    X(Float, multChange, MultChange) \
    X(Float, maxMult, MaxMult) \
    X(OptionalEntry, statusEffect, StatusEffect) \
    X(Bool, duplicatesAllowed, DuplicatesAllowed) \
    X(Float, attackTownCenterChance, AttackTownCenterChance) \
    X(Float, maxDistance, MaxDistance) \
    X(Int, maxMonsters, MaxMonsters) \
    X(Text, effectModelName, EffectModelName) \
    X(Float, monsterRarityMultiplier, MonsterRarityMultiplier) \
    X(Bool, canRemoveFromAge, CanRemoveFromAge) \
    X(Bool, useDifficultyTimeMult, UseDifficultyTimeMult) \
    X(Bool, hasUniqueMonster, HasUniqueMonster) \
    X(Bool, important, Important) \
    X(Float, minHealth, MinHealth) \
    X(Float, maxHealth, MaxHealth) \
    X(Bool, needsMonsterType, NeedsMonsterType) \
    X(Int, forceLevel, ForceLevel) \
    X(Text, nextQuest, NextQuest) \
    X(Bool, canSolveFromClient, CanSolveFromClient) \
    X(Int, levelBonus, LevelBonus) \
    X(Bool, alwaysHigherLevel, AlwaysHigherLevel) \
    X(Bool, hasWorldLevel, HasWorldLevel) \
    X(Bool, hasDestWorldLevel, HasDestWorldLevel) \
    X(Bool, aboveGroundOnly, AboveGroundOnly) \
    X(Bool, tutorialEnd, TutorialEnd) \
    X(Int, minItemsStolen, MinItemsStolen) \
    X(Int, maxItemsStolen, MaxItemsStolen) \
    X(Text, monsterType, MonsterType) \
    X(Float, damageMult, DamageMult) \
    X(Float, safeRange, SafeRange) \
    X(Float, playerNearDistance, PlayerNearDistance) \
    X(Bool, noEventsNearPlayer, NoEventsNearPlayer) \
    X(Float, monsterSpawnChanceMult, MonsterSpawnChanceMult) \
    X(Text, defaultMonster, DefaultMonster) \
    X(Entry, defaultItem, DefaultItem) \
    X(Int, defaultLevel, DefaultLevel) \
    X(Entry, defaultArea, DefaultArea) \
    X(Bool, alwaysAdd, AlwaysAdd) \
    X(Int, maxSyncTries, MaxSyncTries) \
    X(Text, announceSound, AnnounceSound) \
    X(Bool, activeQuest, ActiveQuest) \
    X(Bool, dontEndNearPlayer, DontEndNearPlayer) \
    X(Bool, canPickupExtra, CanPickupExtra) \
    X(Int, questSolvedBit, QuestSolvedBit) \
    X(Float, alpha, Alpha) \
    X(Float, randomQuestChance, RandomQuestChance) \
    X(Float, randomEventChance, RandomEventChance) \
    X(Bool, autoGiveToPlayer, AutoGiveToPlayer) \
    X(Bool, autoGiveToPlayerWhenCompleted, AutoGiveToPlayerWhenCompleted) \
    X(Bool, autoShowQuest, AutoShowQuest) \
    X(Bool, autoSolveQuest, AutoSolveQuest) \
    X(Bool, unlockClass, UnlockClass) \
    X(Bool, entitiesAlreadySpawned, EntitiesAlreadySpawned) \
    X(Text, triggerName, TriggerName) \
    X(Bool, optional, Optional) \
    X(Bool, hideLevel, HideLevel) \
    X(Bool, needRandomNpcName, NeedRandomNpcName)
// clang-format on

class QuestDefinition : public SimpleData {
public:
    using FieldInt = int32_t;
    using FieldFloat = float;
    using FieldBool = bool;
    using FieldText = String;
    using FieldEntry = DatabaseEntry*;
    using FieldOptionalEntry = DatabaseEntry*;
    using FieldList = Array<String>;
    using FieldQuest = QuestType;
    using FieldNpc = NpcType;

    // A new record is already in a defined state, because each generated field carries a {}
    // initializer: numbers are 0, flags false, entry pointers null, and the two enum fields hold
    // the value zero. Numeric fields look the same after a read that found no key, so zero cannot
    // tell an unread record from one whose entry left the key out. This matters most for
    // multipliers: an entry without MaxMult yields 0.0, not a neutral 1.0.
    QuestDefinition() = default;
    // Strings and arrays release their own storage. The entry pointers are not deleted here: they
    // are results of database lookups that the record merely refers to, so they must not be used
    // after the entries they point to are gone.
    ~QuestDefinition() override = default;

    // Reads every key of the entry (its overrides and bases included); a null
    // entry changes nothing.
    void readDefinition(DatabaseEntry* entry) override;

    // Each field is named after its key: questType from "QuestType" and so on.
#define GV_QUEST_DEFINITION_FIELD(kind, member, key) Field##kind member{};
    // Each row declares one public field whose type is the alias named Field plus the kind: X(Int,
    // minCount, MinCount) becomes FieldInt minCount{}, an int32_t starting at 0. Adding a row is
    // enough to get the field, its index, its hashed key and its read. A new kind needs two more
    // things, a Field alias above and a read function of the same suffix beside readDefinition.
    // Entry and OptionalEntry share one pointer type and differ just in how they are read. The
    // third argument is also the key's spelling in the database, so changing it changes which data
    // is found, while renaming the member does not.
    GV_QUEST_DEFINITION_KEYS(GV_QUEST_DEFINITION_FIELD)
#undef GV_QUEST_DEFINITION_FIELD
};
