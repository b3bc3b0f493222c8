// The tuning record of one kind of covenant (a faction competing with the
// player's): names, crest, colour, start-up resources and the numbers that steer
// the covenant AI's diplomacy, trade, raids, fear and hatred. One per database
// entry of type Covenant, read once when the game definitions load and
// read-only afterwards.
#pragma once

#include <array>
#include <cstdint>

#include "engine/core/ColorType.h"
#include "engine/core/Containers.h"
#include "engine/core/String.h"
#include "engine/core/Time.h"
#include "engine/objects/SimpleData.h"
#include "game/enums/GameEnums.h"
#include "game/enums/NameTables.h"

// Turns one covenant database entry into a typed record, and answers questions about chances,
// relation changes and starting resources from it. GV_COVENANT_DEFINITION_KEYS is the single list
// behind the record: a row's kind selects a Field type in CovenantDefinition, its member becomes a
// field and its key is the name looked up in the entry. GV_COVENANT_RANDOM_RANGES pairs some of
// those fields as the two ends of a random getter. readDefinition has to run before any getter
// gives a tuned answer, because a fresh record holds only default values. The free functions at
// the end do not use these fields; they pick diplomacy lines from repeated keys of the same entry.
class CovenantBase;

// A chance as a straight line over the relation.
struct ChanceLine {
    // Change of the chance for each point of relation; negative for a chance that falls as
    // relations improve. A line through (0, 10) and (100, 60) has a slope of (60 - 10) / (100 - 0)
    // = 0.5. Equal X values would divide by zero, which is why a vertical line is handled apart.
    float slope = 0.0f;
    // The chance at relation 0, which need not be a chance the tuning names. Points (20, 0) and
    // (80, 60) give slope 1 and intercept 0 - 1 x 20 = -20, so a relation of 5 yields -15. With
    // slope and intercept both left at 0, an unread line answers 0 for every relation.
    float intercept = 0.0f;

    // The line through both points; a vertical one is 0 everywhere.
    static ChanceLine through(float startX, float startY, float endX, float endY);
    // The relation is held to 0..100; the result is not.
    float at(float relation) const;
};

// X(kind, member, key) for every key, in the record's order. Kinds: Text, Float,
// Int, Time (whole game minutes), Color (a ColorType name, looked up quietly),
// Level (one float per CovenantDifficultyLevel, the key + the level's name),
// Treaty (one per CovenantTreaty), Route (one per TradeRoute size), Line (the
// key + StartX, StartY, EndX, EndY), Names (every value of a repeated key along
// the base chain), Entries (the same, each an entry name resolved through the
// database), FirstFloats and FirstNames (the values of the first entry along
// the base chain that has any).
// clang-format off
#define GV_COVENANT_DEFINITION_KEYS(X) \
    X(Text, shortName, ShortName) \
    X(Text, smallCrestName, SmallCrestName) \
    X(Text, crestName, CrestName) \
    X(Level, timeBetweenSimilatedBattles, TimeBetweenSimilatedBattles) \
    X(Level, positiveRelationMult, PositiveRelationMult) \
    X(Level, negativeRelationMult, NegativeRelationMult) \
    X(Float, timePerAdventure, TimePerAdventure) \
    X(Float, timeBetweenAdventures, TimeBetweenAdventures) \
    X(Float, timeBetweenRandomRelationChanges, TimeBetweenRandomRelationChanges) \
    X(Float, timeBetweenGuardChanges, TimeBetweenGuardChanges) \
    X(Float, adventureTypeTime, AdventureTypeTime) \
    X(Float, stopRaidTime, StopRaidTime) \
    X(Float, relationChangeMinNonAggression, RelationChangeMinNonAggression) \
    X(Float, relationChangeMaxNonAggression, RelationChangeMaxNonAggression) \
    X(Float, relationChangeMinMutualProtection, RelationChangeMinMutualProtection) \
    X(Float, relationChangeMaxMutualProtection, RelationChangeMaxMutualProtection) \
    X(Float, relationChangeMinAlliance, RelationChangeMinAlliance) \
    X(Float, relationChangeMaxAlliance, RelationChangeMaxAlliance) \
    X(Float, relationChangeMinNormal, RelationChangeMinNormal) \
    X(Float, relationChangeMaxNormal, RelationChangeMaxNormal) \
    X(Float, relationChangeMinEnemyOfFriend, RelationChangeMinEnemyOfFriend) \
    X(Float, relationChangeMaxEnemyOfFriend, RelationChangeMaxEnemyOfFriend) \
    X(Float, relationChangeMinEnemyOfEnemy, RelationChangeMinEnemyOfEnemy) \
    X(Float, relationChangeMaxEnemyOfEnemy, RelationChangeMaxEnemyOfEnemy) \
    X(Float, relationChangeMinFriendOfEnemy, RelationChangeMinFriendOfEnemy) \
    X(Float, relationChangeMaxFriendOfEnemy, RelationChangeMaxFriendOfEnemy) \
    X(Float, relationChangeMinLongWar, RelationChangeMinLongWar) \
    X(Float, relationChangeMaxLongWar, RelationChangeMaxLongWar) \
    X(Float, relationChangeMinWarStart, RelationChangeMinWarStart) \
    X(Float, relationChangeMaxWarStart, RelationChangeMaxWarStart) \
    X(Float, relationChangeMinRaidStart, RelationChangeMinRaidStart) \
    X(Float, relationChangeMaxRaidStart, RelationChangeMaxRaidStart) \
    X(Float, relationChangeMinSignedPeaceTreaty, RelationChangeMinSignedPeaceTreaty) \
    X(Float, relationChangeMaxSignedPeaceTreaty, RelationChangeMaxSignedPeaceTreaty) \
    X(Float, relationChangeMinSignedNonAggressionPact, RelationChangeMinSignedNonAggressionPact) \
    X(Float, relationChangeMaxSignedNonAggressionPact, RelationChangeMaxSignedNonAggressionPact) \
    X(Float, relationChangeMinSignedMutualProtectionPact, RelationChangeMinSignedMutualProtectionPact) \
    X(Float, relationChangeMaxSignedMutualProtectionPact, RelationChangeMaxSignedMutualProtectionPact) \
    X(Float, relationChangeMinSignedAlliance, RelationChangeMinSignedAlliance) \
    X(Float, relationChangeMaxSignedAlliance, RelationChangeMaxSignedAlliance) \
    X(Float, relationChangeMinDemandRejected, RelationChangeMinDemandRejected) \
    X(Float, relationChangeMaxDemandRejected, RelationChangeMaxDemandRejected) \
    X(Float, relationChangeDemandAcceptedMult, RelationChangeDemandAcceptedMult) \
    X(Float, relationChangeMinTradeIgnored, RelationChangeMinTradeIgnored) \
    X(Float, relationChangeMaxTradeIgnored, RelationChangeMaxTradeIgnored) \
    X(Float, relationChangeMinWeakLifeStone, RelationChangeMinWeakLifeStone) \
    X(Float, relationChangeMaxWeakLifeStone, RelationChangeMaxWeakLifeStone) \
    X(Float, relationChangeMinDemandOfFriend, RelationChangeMinDemandOfFriend) \
    X(Float, relationChangeMaxDemandOfFriend, RelationChangeMaxDemandOfFriend) \
    X(Float, relationChangeMinTradeWithEnemy, RelationChangeMinTradeWithEnemy) \
    X(Float, relationChangeMaxTradeWithEnemy, RelationChangeMaxTradeWithEnemy) \
    X(Float, relationChangeMinKilledEnemy, RelationChangeMinKilledEnemy) \
    X(Float, relationChangeMaxKilledEnemy, RelationChangeMaxKilledEnemy) \
    X(Float, maxDistanceThreateningMonster, MaxDistanceThreateningMonster) \
    X(Float, relationChangeMinKilledThreateningMonster, RelationChangeMinKilledThreateningMonster) \
    X(Float, relationChangeMaxKilledThreateningMonster, RelationChangeMaxKilledThreateningMonster) \
    X(Float, relationChangeEqualTrade, RelationChangeEqualTrade) \
    X(Float, maxRelationChangePersistentTrade, MaxRelationChangePersistentTrade) \
    X(Float, relationChangePersistentTradeMult, RelationChangePersistentTradeMult) \
    X(Float, relationChangePersistentTradeExtraMult, RelationChangePersistentTradeExtraMult) \
    X(Float, relationChangeCrapItemsMult, RelationChangeCrapItemsMult) \
    X(Int, minComparisionGold, MinComparisionGold) \
    X(Float, relationChangeMinDemand, RelationChangeMinDemand) \
    X(Float, relationChangeMaxDemand, RelationChangeMaxDemand) \
    X(Float, relationChangeInfluenceMaxPerTrade, RelationChangeInfluenceMaxPerTrade) \
    X(Float, relationChangeMultMyInfluence, RelationChangeMultMyInfluence) \
    X(Float, relationChangeMultTheirInfluence, RelationChangeMultTheirInfluence) \
    X(Int, minComparisionInfluenceNumKills, MinComparisionInfluenceNumKills) \
    X(Float, genericValueChunkPercent, GenericValueChunkPercent) \
    X(Float, relationChangeCrystalsMaxPerTrade, RelationChangeCrystalsMaxPerTrade) \
    X(Float, relationChangeMultMyCrystals, RelationChangeMultMyCrystals) \
    X(Float, relationChangeMultTheirCrystals, RelationChangeMultTheirCrystals) \
    X(Int, minComparisionCrystals, MinComparisionCrystals) \
    X(Time, maxWarTime, MaxWarTime) \
    X(Float, maxWarRelation, MaxWarRelation) \
    X(Level, relationStartRaid, RelationStartRaid) \
    X(Level, relationForPeaceTreaty, RelationForPeaceTreaty) \
    X(Float, relationForNonAggresionPact, RelationForNonAggresionPact) \
    X(Float, relationForMutualProtectionPact, RelationForMutualProtectionPact) \
    X(Float, relationForAlliance, RelationForAlliance) \
    X(Float, relationForAdventure, RelationForAdventure) \
    X(Float, relationForAdventureMin, RelationForAdventureMin) \
    X(Float, relationForAdventureChangeLowerLevel, RelationForAdventureChangeLowerLevel) \
    X(Float, relationForAdventureChangeHigherLevel, RelationForAdventureChangeHigherLevel) \
    X(Float, maxWeakLifeStone, MaxWeakLifeStone) \
    X(Float, raidChanceMultBadRelations, RaidChanceMultBadRelations) \
    X(Float, raidChanceMultEnemyOfAlly, RaidChanceMultEnemyOfAlly) \
    X(Float, raidChanceMultEnemyRaiding, RaidChanceMultEnemyRaiding) \
    X(Float, raidChanceMultEnemyBeingRaided, RaidChanceMultEnemyBeingRaided) \
    X(Float, raidChanceMultBeingRaided, RaidChanceMultBeingRaided) \
    X(Float, raidChanceMultRaidedLately, RaidChanceMultRaidedLately) \
    X(Float, raidChanceMultLifeStoneDanger, RaidChanceMultLifeStoneDanger) \
    X(Float, raidChanceMultLifeStoneThreatened, RaidChanceMultLifeStoneThreatened) \
    X(Float, raidChanceMultLifeStoneDamaged, RaidChanceMultLifeStoneDamaged) \
    X(Float, raidChanceMultEnemyRaidingFriendTrade, RaidChanceMultEnemyRaidingFriendTrade) \
    X(Float, raidChanceMultEnemyRaidingFriendNonAggressionPact, RaidChanceMultEnemyRaidingFriendNonAggressionPact) \
    X(Float, raidChanceMultEnemyRaidingFriendMutualProtectionPact, RaidChanceMultEnemyRaidingFriendMutualProtectionPact) \
    X(Float, raidChanceMultEnemyRaidingFriendAlliance, RaidChanceMultEnemyRaidingFriendAlliance) \
    X(Float, raidChanceMultEnemyBeingRaidedByFriendTrade, RaidChanceMultEnemyBeingRaidedByFriendTrade) \
    X(Float, raidChanceMultEnemyBeingRaidedByFriendNonAggressionPact, RaidChanceMultEnemyBeingRaidedByFriendNonAggressionPact) \
    X(Float, raidChanceMultEnemyBeingRaidedByFriendMutualProtectionPact, RaidChanceMultEnemyBeingRaidedByFriendMutualProtectionPact) \
    X(Float, raidChanceMultEnemyBeingRaidedByFriendAlliance, RaidChanceMultEnemyBeingRaidedByFriendAlliance) \
    X(Time, minimumTimeBetweenRaids, MinimumTimeBetweenRaids) \
    X(Float, slowStartTime, SlowStartTime) \
    X(Float, lifeStoneDangerLevel, LifeStoneDangerLevel) \
    X(Float, lifeStoneThreatenedLevel, LifeStoneThreatenedLevel) \
    X(Float, lifeStoneDamagedLevel, LifeStoneDamagedLevel) \
    X(Float, stopRaidChanceChangeLifeStoneDanger, StopRaidChanceChangeLifeStoneDanger) \
    X(Float, stopRaidChanceChangeLifeStoneThreatened, StopRaidChanceChangeLifeStoneThreatened) \
    X(Float, stopRaidChanceChangeLifeStoneDamaged, StopRaidChanceChangeLifeStoneDamaged) \
    X(Float, stopRaidChanceChangeWinningRaid, StopRaidChanceChangeWinningRaid) \
    X(Float, stopRaidChanceChangeWinningRaidWell, StopRaidChanceChangeWinningRaidWell) \
    X(Float, stopRaidChanceChangeLosingRaid, StopRaidChanceChangeLosingRaid) \
    X(Float, stopRaidChanceChangeLosingRaidBadly, StopRaidChanceChangeLosingRaidBadly) \
    X(Float, stopRaidChanceChangeBeingRaided, StopRaidChanceChangeBeingRaided) \
    X(Float, stopRaidChanceChangeMediumRaid, StopRaidChanceChangeMediumRaid) \
    X(Float, stopRaidChanceChangeLongRaid, StopRaidChanceChangeLongRaid) \
    X(Float, winningRaidLifeStoneDifference, WinningRaidLifeStoneDifference) \
    X(Float, winningRaidWellLifeStoneDifference, WinningRaidWellLifeStoneDifference) \
    X(Time, mediumRaidTime, MediumRaidTime) \
    X(Time, longRaidTime, LongRaidTime) \
    X(Int, numTraits, NumTraits) \
    X(Names, traitNames, Trait) \
    X(Float, baseDemandValue, BaseDemandValue) \
    X(Treaty, relationChangeCancelledTreaty, RelationChangeCancelledTreaty) \
    X(Float, cancelledTreatyMultiplierNotMe, CancelledTreatyMultiplierNotMe) \
    X(Float, totalTradeChance, TotalTradeChance) \
    X(Float, tradeRelationFearMult, TradeRelationFearMult) \
    X(Line, demandChanceLine, DemandChance) \
    X(Line, tradeChanceLine, TradeChance) \
    X(Line, giftChanceLine, GiftChance) \
    X(Line, rumorChanceLine, RumorChance) \
    X(Float, rumorChanceQuick, RumorChanceQuick) \
    X(Float, rumorChancePlanned, RumorChancePlanned) \
    X(Float, rumorChanceCrafted, RumorChanceCrafted) \
    X(Float, itemTradeChanceWithPlayer, ItemTradeChanceWithPlayer) \
    X(Float, giftChanceWithPlayer, GiftChanceWithPlayer) \
    X(Float, demandChanceWithPlayer, DemandChanceWithPlayer) \
    X(Float, baseFear, BaseFear) \
    X(Float, maxFear, MaxFear) \
    X(Float, fearMultLifeStoneDamaged, FearMultLifeStoneDamaged) \
    X(Float, fearMultLifeStoneThreatened, FearMultLifeStoneThreatened) \
    X(Float, fearMultLifeStoneDanger, FearMultLifeStoneDanger) \
    X(Float, fearMultWinningRaidWell, FearMultWinningRaidWell) \
    X(Float, fearMultWinningRaid, FearMultWinningRaid) \
    X(Float, fearMultLosingRaidBadly, FearMultLosingRaidBadly) \
    X(Float, fearMultLosingRaid, FearMultLosingRaid) \
    X(Float, fearMultWinningWarWell, FearMultWinningWarWell) \
    X(Float, fearMultWinningWar, FearMultWinningWar) \
    X(Float, fearMultLosingWarBadly, FearMultLosingWarBadly) \
    X(Float, fearMultLosingWar, FearMultLosingWar) \
    X(Float, fearMultAlreadyRaidingSomeone, FearMultAlreadyRaidingSomeone) \
    X(Float, fearMultEnemyAlreadyRaidingSomeone, FearMultEnemyAlreadyRaidingSomeone) \
    X(Float, fearMultBeingRaided, FearMultBeingRaided) \
    X(Float, fearMultEnemyBeingRaided, FearMultEnemyBeingRaided) \
    X(Float, fearMultOtherWars, FearMultOtherWars) \
    X(Float, fearMultEnemyOtherWars, FearMultEnemyOtherWars) \
    X(Float, fearMultProtectionPacts, FearMultProtectionPacts) \
    X(Float, fearMultEnemyProtectionPacts, FearMultEnemyProtectionPacts) \
    X(Float, fearMultAlliances, FearMultAlliances) \
    X(Float, fearMultEnemyAlliances, FearMultEnemyAlliances) \
    X(Float, minPowerDiff, MinPowerDiff) \
    X(Float, maxPowerDiff, MaxPowerDiff) \
    X(Float, tradeFactorRelation, TradeFactorRelation) \
    X(Float, tradeFactorFear, TradeFactorFear) \
    X(Float, demandFactorRelationCutoff, DemandFactorRelationCutoff) \
    X(Float, demandFactorRelation, DemandFactorRelation) \
    X(Float, demandFactorFear, DemandFactorFear) \
    X(Float, minRezTime, MinRezTime) \
    X(Float, maxRezTime, MaxRezTime) \
    X(Float, heroRezTimeMult, HeroRezTimeMult) \
    X(Route, relationChangeTradeRouteStart, RelationChangeTradeRouteStart) \
    X(Route, relationChangeCancelledTradeRoute, RelationChangeCancelledTradeRoute) \
    X(Route, relationForTradeRoute, RelationForTradeRoute) \
    X(Float, relationChangeTradeRouteVariance, RelationChangeTradeRouteVariance) \
    X(Float, cancelledTradeRouteMultiplierNotMe, CancelledTradeRouteMultiplierNotMe) \
    X(Float, relationForAgreementBreakTrade, RelationForAgreementBreakTrade) \
    X(Float, relationForAgreementBreakTreaty, RelationForAgreementBreakTreaty) \
    X(Float, relationForAgreementPeace, RelationForAgreementPeace) \
    X(Float, relationForAgreementWar, RelationForAgreementWar) \
    X(Route, agreementBreakTradeMult, AgreementBreakTradeMult) \
    X(Treaty, agreementBreakTreatyMult, AgreementBreakTreatyMult) \
    X(Float, agreementPeaceMult, AgreementPeaceMult) \
    X(Float, agreementWarMult, AgreementWarMult) \
    X(Float, agreementPeaceMinRelation, AgreementPeaceMinRelation) \
    X(Float, agreementWarMaxRelation, AgreementWarMaxRelation) \
    X(Float, giftChanceInfluence, GiftChanceInfluence) \
    X(Float, giftChanceCrystals, GiftChanceCrystals) \
    X(Float, demandChanceInfluence, DemandChanceInfluence) \
    X(Float, demandChanceCrystals, DemandChanceCrystals) \
    X(Float, demandChancePeace, DemandChancePeace) \
    X(Float, demandChanceWar, DemandChanceWar) \
    X(Float, demandChanceBreakTreaty, DemandChanceBreakTreaty) \
    X(Float, demandChanceBreakTradeRoute, DemandChanceBreakTradeRoute) \
    X(Float, tradeChanceItem, TradeChanceItem) \
    X(Float, tradeChancePeace, TradeChancePeace) \
    X(Float, tradeChanceWar, TradeChanceWar) \
    X(Float, tradeChanceBreakTreaty, TradeChanceBreakTreaty) \
    X(Float, tradeChanceBreakTradeRoute, TradeChanceBreakTradeRoute) \
    X(Float, agreementBonusMinRelation, AgreementBonusMinRelation) \
    X(Float, agreementBonusMult, AgreementBonusMult) \
    X(Color, color, Color) \
    X(Float, startNumRecruitsPerLevel, StartNumRecruitsPerLevel) \
    X(Float, startRecruitMinLevelPercent, StartRecruitMinLevelPercent) \
    X(Float, startRecruitMaxLevelPercent, StartRecruitMaxLevelPercent) \
    X(Float, startMoneyDropsBase, StartMoneyDropsBase) \
    X(Float, startMoneyDropsPerLevel, StartMoneyDropsPerLevel) \
    X(Int, startNumRandomItems, StartNumRandomItems) \
    X(Int, startRandomItemMagicChance, StartRandomItemMagicChance) \
    X(Int, startRandomItemMinSpread, StartRandomItemMinSpread) \
    X(Int, startRandomItemMaxSpread, StartRandomItemMaxSpread) \
    X(Float, startNumRelicsPerLevel, StartNumRelicsPerLevel) \
    X(Entries, baseStartItems, BaseStartItem) \
    X(Float, chestChancePerBattle, ChestChancePerBattle) \
    X(Float, questChancePerBattle, QuestChancePerBattle) \
    X(Float, questXpMultMin, QuestXpMultMin) \
    X(Float, questXpMultMax, QuestXpMultMax) \
    X(Float, lifestoneHealthMult, LifestoneHealthMult) \
    X(Float, lifestoneRegenMult, LifestoneRegenMult) \
    X(Int, minDifficultyLevel, MinDifficultyLevel) \
    X(Float, minDifficultyModifier, MinDifficultyModifier) \
    X(Float, maxDifficultyModifier, MaxDifficultyModifier) \
    X(FirstFloats, moodMaxValues, MoodMaxValue) \
    X(FirstNames, moodNames, MoodName) \
    X(Float, minGuardBoost, MinGuardBoost) \
    X(Float, ignoreMinGuardBoostMult, IgnoreMinGuardBoostMult) \
    X(Float, damageForgetPerSec, DamageForgetPerSec) \
    X(Float, maxNaturalHate, MaxNaturalHate) \
    X(Float, friendNaturalHateMult, FriendNaturalHateMult) \
    X(Float, enemyNaturalHateMult, EnemyNaturalHateMult) \
    X(Float, naturalHateMult, NaturalHateMult) \
    X(Float, sellPercent, SellPercent) \
    X(Float, tradeAdvantage, TradeAdvantage) \
    X(Float, crystalsPercentNeededForTradeRoute, CrystalsPercentNeededForTradeRoute) \
    X(Int, sharedAdventureXp, SharedAdventureXp) \
    X(Float, relationChangeSharedAdventureXp, RelationChangeSharedAdventureXp) \
    X(Float, sharedAdventureJealousMinRelation, SharedAdventureJealousMinRelation) \
    X(Float, relationChangeSharedAdventureJealous, RelationChangeSharedAdventureJealous) \
    X(Float, relationChangeSharedAdventureDeath, RelationChangeSharedAdventureDeath) \
    X(Float, relationChangeSharedAdventurePartnerDeath, RelationChangeSharedAdventurePartnerDeath) \
    X(Float, relationChangeMinStartedRumor, RelationChangeMinStartedRumor) \
    X(Float, relationChangeMaxStartedRumor, RelationChangeMaxStartedRumor) \
    X(Float, closeToWantingTreaty, CloseToWantingTreaty) \
    X(Float, closeToWantingTradeRoute, CloseToWantingTradeRoute) \
    X(Float, sharedRaidMinTotalDamagePercent, SharedRaidMinTotalDamagePercent) \
    X(Float, sharedRaidMinDamagePercent, SharedRaidMinDamagePercent) \
    X(Float, sharedRaidSuccessMinRelation, SharedRaidSuccessMinRelation) \
    X(Float, sharedRaidSuccessMaxRelation, SharedRaidSuccessMaxRelation) \
    X(Float, sharedRaidFailureMinRelation, SharedRaidFailureMinRelation) \
    X(Float, sharedRaidFailureMaxRelation, SharedRaidFailureMaxRelation) \
    X(Float, alertTime, AlertTime) \
    X(Float, alertAdventureTypeTimeMult, AlertAdventureTypeTimeMult) \
    X(Float, destroyBonusIfRaiding, DestroyBonusIfRaiding)

// X(getter, min member, max member): get + getter draws in [min, max).
#define GV_COVENANT_RANDOM_RANGES(X) \
    X(RelationChangeNonAggression, relationChangeMinNonAggression, relationChangeMaxNonAggression) \
    X(RelationChangeMutualProtection, relationChangeMinMutualProtection, relationChangeMaxMutualProtection) \
    X(RelationChangeAlliance, relationChangeMinAlliance, relationChangeMaxAlliance) \
    X(RelationChangeNormal, relationChangeMinNormal, relationChangeMaxNormal) \
    X(RelationChangeEnemyOfFriend, relationChangeMinEnemyOfFriend, relationChangeMaxEnemyOfFriend) \
    X(RelationChangeEnemyOfEnemy, relationChangeMinEnemyOfEnemy, relationChangeMaxEnemyOfEnemy) \
    X(RelationChangeFriendOfEnemy, relationChangeMinFriendOfEnemy, relationChangeMaxFriendOfEnemy) \
    X(RelationChangeLongWar, relationChangeMinLongWar, relationChangeMaxLongWar) \
    X(RelationChangeWarStart, relationChangeMinWarStart, relationChangeMaxWarStart) \
    X(RelationChangeRaidStart, relationChangeMinRaidStart, relationChangeMaxRaidStart) \
    X(RelationChangeSignedPeaceTreaty, relationChangeMinSignedPeaceTreaty, relationChangeMaxSignedPeaceTreaty) \
    X(RelationChangeSignedNonAggressionPact, relationChangeMinSignedNonAggressionPact, \
      relationChangeMaxSignedNonAggressionPact) \
    X(RelationChangeSignedMutualProtectionPact, relationChangeMinSignedMutualProtectionPact, \
      relationChangeMaxSignedMutualProtectionPact) \
    X(RelationChangeSignedAlliance, relationChangeMinSignedAlliance, relationChangeMaxSignedAlliance) \
    X(RelationChangeDemandRejected, relationChangeMinDemandRejected, relationChangeMaxDemandRejected) \
    X(RelationChangeTradeIgnored, relationChangeMinTradeIgnored, relationChangeMaxTradeIgnored) \
    X(RelationChangeWeakLifeStone, relationChangeMinWeakLifeStone, relationChangeMaxWeakLifeStone) \
    X(RelationChangeDemandOfFriend, relationChangeMinDemandOfFriend, relationChangeMaxDemandOfFriend) \
    X(RelationChangeTradeWithEnemy, relationChangeMinTradeWithEnemy, relationChangeMaxTradeWithEnemy) \
    X(RelationChangeKilledEnemy, relationChangeMinKilledEnemy, relationChangeMaxKilledEnemy) \
    X(RelationChangeKilledThreateningMonster, relationChangeMinKilledThreateningMonster, \
      relationChangeMaxKilledThreateningMonster) \
    X(RelationChangeStartedRumor, relationChangeMinStartedRumor, relationChangeMaxStartedRumor) \
    X(DifficultyModifier, minDifficultyModifier, maxDifficultyModifier) \
    X(QuestXpMult, questXpMultMin, questXpMultMax) \
    X(SharedRaidSuccessRelation, sharedRaidSuccessMinRelation, sharedRaidSuccessMaxRelation) \
    X(SharedRaidFailureRelation, sharedRaidFailureMinRelation, sharedRaidFailureMaxRelation)
// clang-format on

class CovenantDefinition : public SimpleData {
public:
    using FieldText = String;
    using FieldFloat = float;
    using FieldInt = int32_t;
    using FieldTime = Time;
    using FieldColor = ColorType;
    using FieldLevel = std::array<float, kCovenantDifficultyLevelCount>;
    using FieldTreaty = std::array<float, kCovenantTreatyCount>;
    using FieldRoute = std::array<float, kTradeRouteCount>;
    using FieldLine = ChanceLine;
    using FieldNames = Array<String>;
    using FieldEntries = Array<DatabaseEntry*>;
    using FieldFirstFloats = Array<float>;
    using FieldFirstNames = Array<String>;

    // The trade offer components that getOfferChance knows.
    static constexpr int kTradeTypeInfluence = 1;
    // The record has a chance for an item only in a trade (TradeChanceItem); there is no matching
    // GiftChance or DemandChance key. These type numbers have gaps between them, so they serve for
    // comparison and not as an index into an array.
    static constexpr int kTradeTypeItem = 7;
    // The reverse of the item case: crystals have a key for gifts and one for demands
    // (GiftChanceCrystals, DemandChanceCrystals) but none for a plain trade. Influence has the
    // same pair of keys.
    static constexpr int kTradeTypeCrystals = 8;
    // This type alone does not say which treaty is offered, so getOfferChance takes the treaty as
    // a separate argument. Peace and war have their own keys for demands and for trades, and none
    // for gifts.
    static constexpr int kTradeTypeTreaty = 11;
    // getStartNumRelics never gives more.
    static constexpr int kMaxStartRelics = 4;
    // What getStartingRelation answers without both definitions.
    static constexpr float kDefaultStartingRelation = 50.0f;

    // The braces on each generated field make numbers and array elements 0 and leave the lists
    // empty. A record that was never read, or was read from a null entry, therefore has both ends
    // of each random range at 0 and chance lines that are flat at 0. Such a record can be queried,
    // but its zeros are not tuning values.
    CovenantDefinition() = default;
    // Being an override of a virtual destructor, it lets a record be destroyed through a
    // SimpleData pointer. The pointers in baseStartItems refer to database entries that were
    // looked up, not created, for this record, and the defaulted body holds no code to delete
    // them.
    ~CovenantDefinition() override = default;

    // Reads every key of the entry (its overrides and bases included); a null
    // entry changes nothing.
    void readDefinition(DatabaseEntry* entry) override;

    // Random in [min, max) of the pair (stream 0).
#define GV_COVENANT_RANGE_GETTER(getter, minMember, maxMember) float get##getter() const;
    // Declares one getter per row: the QuestXpMult row becomes "float getQuestXpMult() const;".
    // The macro brings its own semicolon, so none follows here, and the min and max arguments go
    // unused in a declaration. Each call draws afresh, so keep the result if the same value is
    // needed twice. With a range of -5 to -2 the result can be -5 but not -2.
    // RelationChangeMinDemand and RelationChangeMaxDemand are not in the list because their getter
    // needs the randomise flag.
    GV_COVENANT_RANDOM_RANGES(GV_COVENANT_RANGE_GETTER)
#undef GV_COVENANT_RANGE_GETTER

    // Random in [min, max) when randomise is set, else their mean.
    float getRelationChangeDemand(bool randomise) const;
    // No key feeds it; the AI's recruiting asks it with a class value.
    float getClassChance(int classValue) const;

    // Elements of the per-level, per-treaty and per-route arrays; 0 for a value
    // outside the enumeration.
    float getRelationStartRaid(int difficultyLevel) const;
    // The level is a plain int and counts from 0, so valid values run up to
    // kCovenantDifficultyLevelCount - 1. The 0 given for other values is no error mark: an entry
    // may well hold 0 for a valid level, and the caller cannot tell the two apart.
    float getRelationForPeaceTreaty(int difficultyLevel) const;
    // Gives the stored element with no random spread, so repeated calls agree.
    // CancelledTreatyMultiplierNotMe is a separate field and is not part of the result; a caller
    // that wants it applied has to multiply by it.
    float getRelationChangeCancelledTreaty(int treaty) const;
    // Unlike getRelationChangeTradeRouteStart, this adds no variance: the same size gives the same
    // number on every call. CancelledTradeRouteMultiplierNotMe is again a field of its own, left
    // for the caller to apply.
    float getRelationChangeCancelledTradeRoute(int routeSize) const;
    // Pass a valid size when the result is used as a minimum. The fallback of 0 is a bound that
    // any relation in 0..100 already meets, so an unknown size would look like a route the
    // covenant is always willing to open.
    float getRelationForTradeRoute(int routeSize) const;
    // The element v, spread by v x RelationChangeTradeRouteVariance both ways.
    float getRelationChangeTradeRouteStart(int routeSize) const;

    // The factor of the pact kind; any other treaty gives the trade factor.
    float getRaidChanceMultEnemyRaidingFriend(int treaty) const;
    // The counterpart for an enemy that a friend is raiding, with its own four keys (trade,
    // non-aggression pact, mutual protection pact, alliance). The fallback is the trade factor and
    // not a neutral 1: if that key is 1.5, a peace treaty or an unknown number also gives 1.5. The
    // caller must therefore first decide that the raider counts as a friend. A new pact kind would
    // get the trade factor until it is given a case here and in the getter above.
    float getRaidChanceMultEnemyBeingRaidedByFriend(int treaty) const;

    // The chance of one component of an offer (trade types above).
    float getOfferChance(bool isDemand, bool isGift, int tradeType, int treaty) const;
    // Takes only the relation, with no trade type or treaty, so the bonus cannot differ between
    // the components of one offer. Its tuning keys are AgreementBonusMinRelation and
    // AgreementBonusMult.
    float getAgreementBonus(float relation) const;
    // Not the same as the field relationForAdventure, which is the bare number of its key and
    // knows nothing of levels. The record keeps one change for a lower level and another for a
    // higher one, so treat the order of the two arguments as significant and do not swap them.
    float getRelationForAdventure(int levelA, int levelB) const;

    // Reads the line built from DemandChanceStartX, StartY, EndX and EndY; no random draw happens
    // here. Demands may well fall as relations improve: (0, 80) to (50, 30) has slope -1 and
    // intercept 80, so relation 20 gives 60 but relation 100 gives -20. Callers have to cope with
    // a result below 0. DemandChanceWithPlayer is not applied.
    float getDemandChance(float relation) const { return demandChanceLine.at(relation); }
    // Relations outside 0..100 are cut to the nearer end first, so 130 gives the same chance as
    // 100 and -10 the same as 0. TotalTradeChance, TradeRelationFearMult and
    // ItemTradeChanceWithPlayer are separate fields that do not enter this number.
    float getTradeChance(float relation) const { return tradeChanceLine.at(relation); }
    // The line runs on beyond its two tuning points; only the relation is limited, not to
    // StartX..EndX but to 0..100. For (50, 0) to (100, 25) the slope is 0.5 and the intercept -25,
    // so relation 20 gives -15 and not the 0 of the start point. GiftChanceWithPlayer is not
    // applied.
    float getGiftChance(float relation) const { return giftChanceLine.at(relation); }
    // For a chance that does not depend on the relation, the entry needs equal Y values and
    // different X values: (0, 15) to (100, 15) is 15 everywhere. Equal X values make the line
    // vertical, and the chance is then 0 whatever the Y values are. RumorChanceQuick,
    // RumorChancePlanned and RumorChanceCrafted are fields of their own and are not mixed in.
    float getRumorChance(float relation) const { return rumorChanceLine.at(relation); }

    // Start-up resources of a covenant of the given level.
    int getMinComparisionInfluence(int level) const;
    // The tuning is a pair of percentages, StartRecruitMinLevelPercent and
    // StartRecruitMaxLevelPercent, so recruit levels are set relative to the covenant's level and
    // not as fixed numbers.
    int getStartRecruitLevel(int level) const;
    // StartNumRecruitsPerLevel is a float while the answer is a whole number, so the key may hold
    // a fraction. At 0.5 per level, level 4 comes to exactly 2, but level 5 comes to 2.5 and
    // cannot be returned as it is.
    int getStartNumRecruits(int level) const;
    // Counts drops, not gold. It has two keys, StartMoneyDropsBase and StartMoneyDropsPerLevel,
    // whereas recruits and relics have only a per-level key and so no separate amount that is
    // independent of the level.
    int getStartMoneyDrops(int level) const;
    // The cap kMaxStartRelics holds however high the level or the key is. With
    // StartNumRelicsPerLevel at 0.25, level 8 comes to 2, while level 30 would come to 7.5 and is
    // held to 4. Raising the key alone therefore changes nothing for covenants already at the cap.
    int getStartNumRelics(int level) const;

    // The bound for a loop over getBaseStartItem, with indices from 0 to the count - 1. Names that
    // found no entry are counted too, so the loop must test each pointer for null. Items are
    // gathered along the whole base chain: an entry with two items whose base has three gives
    // five, and an entry adds to its base's items instead of replacing them.
    int getNumBaseStartItems() const { return baseStartItems.count(); }
    // Null for an index outside the list (and for a name that found no entry).
    DatabaseEntry* getBaseStartItem(int i) const;
    // The length of the list gathered from the Trait keys along the base chain. It is not the
    // field numTraits, which is a number of its own from the key NumTraits and need not equal this
    // count; use this one to bound getTraitName.
    int getNumTraitNames() const { return traitNames.count(); }
    // Empty for an index outside the list.
    String getTraitName(int i) const;

    // The name of the first mood whose bound lies above the value; empty when
    // none does or that mood has no name.
    String getMoodName(float value) const;
    // This kind's attitude at the start towards the kind of that index:
    // "StartingRelation" + its name, read when asked.
    float getStartingRelation(int otherDefinitionIndex) const;

    // Each field is named after its key: shortName from "ShortName" and so on.
#define GV_COVENANT_DEFINITION_FIELD(kind, member, key) Field##kind member{};
    // A row such as X(Level, relationStartRaid, RelationStartRaid) becomes "FieldLevel
    // relationStartRaid{};", so a new kind needs a Field alias above before a row can use it. The
    // key argument is dropped here. Some names differ from their key: traitNames comes from Trait,
    // demandChanceLine from DemandChance, baseStartItems from BaseStartItem. The fields are public
    // and not const, so staying read-only after loading is a rule for callers to keep.
    // moodMaxValues and moodNames belong together by index, and the two lists can differ in
    // length.
    GV_COVENANT_DEFINITION_KEYS(GV_COVENANT_DEFINITION_FIELD)
#undef GV_COVENANT_DEFINITION_FIELD
};

// Diplomacy texts: the lines a covenant answers with, repeated keys of its
// definition entry.

// One value of the key (through the entry and its bases) chosen on stream 0;
// empty without a covenant, a definition or any value.
String getRandomCovenantText(const CovenantBase* covenant, const String& key);
// A line of "DiplomacyTextResponse" + the response's name + the mood, coloured
// by the response; a mood without lines falls back to the general ones.
String getDiplomacyResponseText(const CovenantBase* covenant, int response, const String& mood);
