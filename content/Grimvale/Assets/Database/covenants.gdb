// The covenants that compete with the player's, the traits they may take and
// the lines the town's people say. Timers count seconds of game time; the times
// of wars and raids (MaxWarTime, MinimumTimeBetweenRaids, MediumRaidTime,
// LongRaidTime) are game minutes. Relations run 0..100.

// What every covenant kind shares.
CovenantCommon
{
    Type Covenant
    BaseOnly 1

    TimeBetweenSimilatedBattlesEasy 40
    TimeBetweenSimilatedBattlesAverage 30
    TimeBetweenSimilatedBattlesHard 25
    TimeBetweenSimilatedBattlesVeryHard 20
    PositiveRelationMultEasy 1.25
    PositiveRelationMultAverage 1
    PositiveRelationMultHard 0.85
    PositiveRelationMultVeryHard 0.7
    NegativeRelationMultEasy 0.7
    NegativeRelationMultAverage 1
    NegativeRelationMultHard 1.2
    NegativeRelationMultVeryHard 1.4

    TimePerAdventure 240
    TimeBetweenAdventures 90
    TimeBetweenRandomRelationChanges 30
    TimeBetweenGuardChanges 60
    AdventureTypeTime 20
    StopRaidTime 15

    RelationChangeMinNormal -1
    RelationChangeMaxNormal 1
    RelationChangeMinNonAggression 0
    RelationChangeMaxNonAggression 1
    RelationChangeMinMutualProtection 0.5
    RelationChangeMaxMutualProtection 1.5
    RelationChangeMinAlliance 1
    RelationChangeMaxAlliance 2
    RelationChangeMinEnemyOfFriend -3
    RelationChangeMaxEnemyOfFriend -1
    RelationChangeMinEnemyOfEnemy 1
    RelationChangeMaxEnemyOfEnemy 3
    RelationChangeMinFriendOfEnemy -2
    RelationChangeMaxFriendOfEnemy -0.5
    RelationChangeMinLongWar 0.5
    RelationChangeMaxLongWar 2
    RelationChangeMinWarStart -25
    RelationChangeMaxWarStart -15
    RelationChangeMinRaidStart -15
    RelationChangeMaxRaidStart -8
    RelationChangeMinSignedPeaceTreaty 5
    RelationChangeMaxSignedPeaceTreaty 10
    RelationChangeMinSignedNonAggressionPact 5
    RelationChangeMaxSignedNonAggressionPact 8
    RelationChangeMinSignedMutualProtectionPact 6
    RelationChangeMaxSignedMutualProtectionPact 10
    RelationChangeMinSignedAlliance 8
    RelationChangeMaxSignedAlliance 12
    RelationChangeMinDemandRejected -8
    RelationChangeMaxDemandRejected -3
    RelationChangeDemandAcceptedMult 0.5
    RelationChangeMinTradeIgnored -2
    RelationChangeMaxTradeIgnored -0.5
    RelationChangeMinWeakLifeStone -4
    RelationChangeMaxWeakLifeStone -1
    RelationChangeMinKilledEnemy 1
    RelationChangeMaxKilledEnemy 2
    MaxDistanceThreateningMonster 600
    RelationChangeMinKilledThreateningMonster 0.5
    RelationChangeMaxKilledThreateningMonster 1.5

    RelationChangeEqualTrade 2
    MaxRelationChangePersistentTrade 6
    RelationChangePersistentTradeMult 0.3
    RelationChangeCrapItemsMult 0.25
    MinComparisionGold 200
    RelationChangeMinDemand -6
    RelationChangeMaxDemand -2
    RelationChangeInfluenceMaxPerTrade 8
    MinComparisionInfluenceNumKills 3
    GenericValueChunkPercent 0.1
    RelationChangeCrystalsMaxPerTrade 8
    MinComparisionCrystals 2

    MaxWarTime 1440
    MaxWarRelation 30
    RelationStartRaidEasy 10
    RelationStartRaidAverage 15
    RelationStartRaidHard 20
    RelationStartRaidVeryHard 25
    RelationForPeaceTreatyEasy 30
    RelationForPeaceTreatyAverage 35
    RelationForPeaceTreatyHard 40
    RelationForPeaceTreatyVeryHard 45
    RelationForNonAggresionPact 60
    RelationForMutualProtectionPact 72
    RelationForAlliance 85
    RelationForAdventure 60
    RelationForAdventureMin 40
    RelationForAdventureChangeLowerLevel -4
    RelationForAdventureChangeHigherLevel 5
    MaxWeakLifeStone 0.3

    RaidChanceMultBadRelations 2
    RaidChanceMultEnemyOfAlly 1.5
    RaidChanceMultBeingRaided 0.5
    RaidChanceMultRaidedLately 0.4
    RaidChanceMultEnemyRaidingFriendTrade 1.1
    RaidChanceMultEnemyRaidingFriendNonAggressionPact 1.2
    RaidChanceMultEnemyRaidingFriendMutualProtectionPact 1.5
    RaidChanceMultEnemyRaidingFriendAlliance 2
    MinimumTimeBetweenRaids 30
    SlowStartTime 60
    LifeStoneDangerLevel 0.25
    LifeStoneThreatenedLevel 0.5
    LifeStoneDamagedLevel 0.8
    MediumRaidTime 20
    LongRaidTime 45

    // Raids: what makes a covenant want one, and what makes it go home.
    RaidChanceMultEnemyRaiding 1.2
    RaidChanceMultEnemyBeingRaided 1.3
    RaidChanceMultEnemyBeingRaidedByFriendTrade 1.1
    RaidChanceMultEnemyBeingRaidedByFriendNonAggressionPact 1.2
    RaidChanceMultEnemyBeingRaidedByFriendMutualProtectionPact 1.4
    RaidChanceMultEnemyBeingRaidedByFriendAlliance 1.8
    RaidChanceMultLifeStoneDanger 0.2
    RaidChanceMultLifeStoneThreatened 0.5
    RaidChanceMultLifeStoneDamaged 0.8
    StopRaidChanceChangeLifeStoneDanger -0.8
    StopRaidChanceChangeLifeStoneThreatened -0.4
    StopRaidChanceChangeLifeStoneDamaged -0.1
    StopRaidChanceChangeWinningRaid 0.2
    StopRaidChanceChangeWinningRaidWell 0.4
    StopRaidChanceChangeLosingRaid -0.3
    StopRaidChanceChangeLosingRaidBadly -0.6
    StopRaidChanceChangeBeingRaided -0.5
    StopRaidChanceChangeMediumRaid -0.4
    StopRaidChanceChangeLongRaid -1
    // A raid asked for by another covenant: both sides' damage against the
    // lifestone, and what the asker's share earns it.
    SharedRaidMinTotalDamagePercent 0.05
    SharedRaidMinDamagePercent 0.5
    SharedRaidSuccessMinRelation 4
    SharedRaidSuccessMaxRelation 8
    SharedRaidFailureMinRelation -8
    SharedRaidFailureMaxRelation -3

    // Each kind names its two traits.
    NumTraits 2
    BaseDemandValue 20

    DemandChanceStartX 0
    DemandChanceStartY 0.3
    DemandChanceEndX 100
    DemandChanceEndY 0.05
    TradeChanceStartX 0
    TradeChanceStartY 0.1
    TradeChanceEndX 100
    TradeChanceEndY 0.5
    GiftChanceStartX 50
    GiftChanceStartY 0
    GiftChanceEndX 100
    GiftChanceEndY 0.3
    RumorChanceStartX 0
    RumorChanceStartY 0.2
    RumorChanceEndX 100
    RumorChanceEndY 0.02
    RumorChanceQuick 0.5
    RumorChancePlanned 0.35
    RumorChanceCrafted 0.15
    ItemTradeChanceWithPlayer 0.2
    GiftChanceWithPlayer 0.1
    DemandChanceWithPlayer 0.15

    BaseFear 1
    MaxFear 4
    MinPowerDiff 0.5
    MaxPowerDiff 2
    TradeFactorRelation 0.01
    TradeFactorFear 0.05
    MinRezTime 30
    MaxRezTime 90
    HeroRezTimeMult 2

    RelationChangeTradeRouteStartTiny 2
    RelationChangeTradeRouteStartSmall 3
    RelationChangeTradeRouteStartMedium 4
    RelationChangeTradeRouteStartLarge 5
    RelationChangeTradeRouteStartHuge 6
    RelationForTradeRouteTiny 45
    RelationForTradeRouteSmall 55
    RelationForTradeRouteMedium 65
    RelationForTradeRouteLarge 75
    RelationForTradeRouteHuge 85
    RelationChangeTradeRouteVariance 0.25

    GiftChanceInfluence 0.4
    GiftChanceCrystals 0.3
    DemandChanceInfluence 0.4
    DemandChanceCrystals 0.3
    DemandChancePeace 0.1
    DemandChanceWar 0.05
    TradeChanceItem 0.5
    TradeChancePeace 0.2
    TradeChanceWar 0.05
    AgreementBonusMinRelation 60
    AgreementBonusMult 0.02

    StartNumRecruitsPerLevel 0.4
    StartRecruitMinLevelPercent 0.6
    StartRecruitMaxLevelPercent 1
    StartMoneyDropsBase 2
    StartMoneyDropsPerLevel 0.5
    StartNumRandomItems 3
    StartRandomItemMagicChance 20
    StartRandomItemMinSpread -2
    StartRandomItemMaxSpread 1
    StartNumRelicsPerLevel 0.2
    // Every member starts with one of each, made for its own level.
    BaseStartItem YewBow
    // A guard is changed for one worth at least this many times the old one's
    // sale, unless the crystals hold this many times the new one's price.
    MinGuardBoost 1.5
    IgnoreMinGuardBoostMult 4
    ChestChancePerBattle 0.1
    QuestChancePerBattle 0.05
    QuestXpMultMin 0.8
    QuestXpMultMax 1.2
    LifestoneHealthMult 1
    LifestoneRegenMult 1
    MinDifficultyLevel 0
    MinDifficultyModifier 0.9
    MaxDifficultyModifier 1.1

    // A mood holds up to (not including) its bound.
    MoodMaxValue 20
    MoodName Hostile
    MoodMaxValue 45
    MoodName Wary
    MoodMaxValue 75
    MoodName Friendly
    MoodMaxValue 101
    MoodName Devoted

    DamageForgetPerSec 2
    MaxNaturalHate 100
    SellPercent 0.4
    TradeAdvantage 0.1
    SharedAdventureXp 50
    RelationChangeMinStartedRumor -6
    RelationChangeMaxStartedRumor -2
    AlertTime 10

    // How fear grows and shrinks with the lifestones, raids, wars and pacts.
    FearMultLifeStoneDamaged 1.2
    FearMultLifeStoneThreatened 1.5
    FearMultLifeStoneDanger 2
    WinningRaidLifeStoneDifference 0.2
    WinningRaidWellLifeStoneDifference 0.4
    FearMultWinningRaidWell 0.5
    FearMultWinningRaid 0.75
    FearMultLosingRaidBadly 2
    FearMultLosingRaid 1.5
    FearMultWinningWarWell 0.6
    FearMultWinningWar 0.8
    FearMultLosingWarBadly 1.8
    FearMultLosingWar 1.3
    FearMultAlreadyRaidingSomeone 0.8
    FearMultEnemyAlreadyRaidingSomeone 0.8
    FearMultBeingRaided 1.3
    FearMultEnemyBeingRaided 0.8
    FearMultOtherWars 1.2
    FearMultEnemyOtherWars 0.85
    FearMultProtectionPacts 0.9
    FearMultEnemyProtectionPacts 1.1
    FearMultAlliances 0.85
    FearMultEnemyAlliances 1.15
    DemandFactorRelationCutoff 50
    DemandFactorRelation -0.02
    DemandFactorFear 0.3

    // Natural hate: up to MaxNaturalHate x NaturalHateMult lost at every diplomacy step.
    NaturalHateMult 0.01
    FriendNaturalHateMult 0.5
    EnemyNaturalHateMult 1.5

    // What broken treaties and routes cost the one who broke them.
    RelationChangeCancelledTreatyPeace -5
    RelationChangeCancelledTreatyNonAggressionPact -10
    RelationChangeCancelledTreatyMutualProtectionPact -15
    RelationChangeCancelledTreatyAlliance -20
    CancelledTreatyMultiplierNotMe 0.3
    RelationChangeCancelledTradeRouteTiny -2
    RelationChangeCancelledTradeRouteSmall -3
    RelationChangeCancelledTradeRouteMedium -4
    RelationChangeCancelledTradeRouteLarge -5
    RelationChangeCancelledTradeRouteHuge -6
    CancelledTradeRouteMultiplierNotMe 0.3
    RelationChangeMinDemandOfFriend -3
    RelationChangeMaxDemandOfFriend -1
    RelationChangeMinTradeWithEnemy -2
    RelationChangeMaxTradeWithEnemy -0.5
    AgreementWarMaxRelation 30
    CrystalsPercentNeededForTradeRoute 1.5
    TotalTradeChance 0.3
    TradeRelationFearMult 5

    // What goods are worth in relation, and how close an agreement must be to be proposed.
    RelationChangeMultMyCrystals 30
    RelationChangeMultTheirCrystals 10
    RelationChangeMultMyInfluence 30
    RelationChangeMultTheirInfluence 12
    RelationChangePersistentTradeExtraMult 0.5
    CloseToWantingTreaty 5
    CloseToWantingTradeRoute 5
    RelationForAgreementWar 30
    AgreementWarMult 0.2
    RelationForAgreementPeace 60
    AgreementPeaceMult 0.1
    AgreementPeaceMinRelation 40
    RelationForAgreementBreakTreaty 35
    AgreementBreakTreatyMultNonAggressionPact 0.5
    AgreementBreakTreatyMultMutualProtectionPact 0.6
    AgreementBreakTreatyMultAlliance 0.8
    RelationForAgreementBreakTrade 35
    AgreementBreakTradeMultTiny 0.3
    AgreementBreakTradeMultSmall 0.4
    AgreementBreakTradeMultMedium 0.5
    AgreementBreakTradeMultLarge 0.6
    AgreementBreakTradeMultHuge 0.7
    DemandChanceBreakTreaty 0.05
    DemandChanceBreakTradeRoute 0.05
    TradeChanceBreakTreaty 0.05
    TradeChanceBreakTradeRoute 0.05

    // Adventuring together, and the jealousy of the others.
    RelationChangeSharedAdventureXp 2
    SharedAdventureJealousMinRelation 40
    RelationChangeSharedAdventureJealous -2
    RelationChangeSharedAdventureDeath -3
    RelationChangeSharedAdventurePartnerDeath 2
    AlertAdventureTypeTimeMult 3
    DestroyBonusIfRaiding 1.5

    // What a covenant answers with: the general lines, then those of a mood.
    DiplomacyTextResponseOfferBlank "$$DiplomacyOfferBlank1$$"
    DiplomacyTextResponseOfferGood "$$DiplomacyOfferGood1$$"
    DiplomacyTextResponseOfferGood "$$DiplomacyOfferGood2$$"
    DiplomacyTextResponseOfferClose "$$DiplomacyOfferClose1$$"
    DiplomacyTextResponseOfferBad "$$DiplomacyOfferBad1$$"
    DiplomacyTextResponseOfferBad "$$DiplomacyOfferBad2$$"
    DiplomacyTextResponseTrade "$$DiplomacyTrade1$$"
    DiplomacyTextResponseGift "$$DiplomacyGift1$$"
    DiplomacyTextResponseDemand "$$DiplomacyDemand1$$"
    DiplomacyTextResponseDemand "$$DiplomacyDemand2$$"
    DiplomacyTextResponseTradeAccepted "$$DiplomacyTradeAccepted1$$"
    DiplomacyTextResponseTradeRejected "$$DiplomacyTradeRejected1$$"
    DiplomacyTextResponseDemandAccepted "$$DiplomacyDemandAccepted1$$"
    DiplomacyTextResponseDemandRejected "$$DiplomacyDemandRejected1$$"
    DiplomacyTextResponseTradeAcceptedConfirmation "$$DiplomacyTradeAcceptedConfirmation1$$"
    DiplomacyTextResponseTradeRejectedConfirmation "$$DiplomacyTradeRejectedConfirmation1$$"
    DiplomacyTextResponseDemandAcceptedConfirmation "$$DiplomacyDemandAcceptedConfirmation1$$"
    DiplomacyTextResponseDemandRejectedConfirmation "$$DiplomacyDemandRejectedConfirmation1$$"
    DiplomacyTextResponseOfferExpired "$$DiplomacyOfferExpired1$$"
    DiplomacyTextResponseNoTradePossible "$$DiplomacyNoTradePossible1$$"
    DiplomacyTextResponseCantAfford "$$DiplomacyCantAfford1$$"
    DiplomacyTextResponseDontWant "$$DiplomacyDontWant1$$"
    DiplomacyTextResponseGiftAccepted "$$DiplomacyGiftAccepted1$$"
    DiplomacyTextResponseDemandHostile "$$DiplomacyDemandHostile1$$"
    DiplomacyTextResponseGiftDevoted "$$DiplomacyGiftDevoted1$$"
}

// Miners and smiths who value a fair trade above all.
Stoneguild
{
    Base CovenantCommon
    ShortName "$$StoneguildShort$$"
    SmallCrestName "Crests/stoneguildSmall"
    CrestName "Crests/stoneguild"
    Color Bronze
    StartingRelationHuman 55
    StartingRelationStoneguild 50
    StartingRelationThornwardens 35
    StartingRelationAshenPact 25
    StartingRelationDuskriders 40
    StartingRelationSaltmarch 60
    StartingRelationEmberhold 45
    RelationChangeEqualTrade 3
    SellPercent 0.45
    DiplomacyTextResponseOfferBad "$$DiplomacyStoneguildOfferBad1$$"
    Trait TraitMerchant
    Trait TraitDevout
}

// Keepers of the old woods, slow to trust.
Thornwardens
{
    Base CovenantCommon
    ShortName "$$ThornwardensShort$$"
    SmallCrestName "Crests/thornwardensSmall"
    CrestName "Crests/thornwardens"
    Color ForestGreen
    StartingRelationHuman 45
    StartingRelationStoneguild 35
    StartingRelationThornwardens 50
    StartingRelationAshenPact 10
    StartingRelationDuskriders 30
    StartingRelationSaltmarch 45
    StartingRelationEmberhold 30
    RelationForAdventure 65
    DiplomacyTextResponseDemandRejected "$$DiplomacyThornwardensDemandRejected1$$"
    Trait TraitPeaceable
    Trait TraitDevout
}

// Exiles sworn to the ash of a burnt city; quick to raid.
AshenPact
{
    Base CovenantCommon
    ShortName "$$AshenPactShort$$"
    SmallCrestName "Crests/ashenPactSmall"
    CrestName "Crests/ashenPact"
    Color Crimson
    StartingRelationHuman 20
    StartingRelationStoneguild 25
    StartingRelationThornwardens 10
    StartingRelationAshenPact 50
    StartingRelationDuskriders 35
    StartingRelationSaltmarch 30
    StartingRelationEmberhold 40
    RelationStartRaidAverage 25
    RaidChanceMultBadRelations 3
    DemandChanceStartY 0.45
    DiplomacyTextResponseDemand "$$DiplomacyAshenDemand1$$"
    Trait TraitWarlike
    Trait TraitDevout
}

// The kinds above are the AI covenants'; the player's covenant is the last kind.
// Wayfarers who sell their blades along the roads.
Duskriders
{
    Base CovenantCommon
    ShortName "$$DuskridersShort$$"
    SmallCrestName "Crests/duskridersSmall"
    CrestName "Crests/duskriders"
    Color Purple
    StartingRelationHuman 40
    StartingRelationStoneguild 40
    StartingRelationThornwardens 30
    StartingRelationAshenPact 35
    StartingRelationDuskriders 50
    StartingRelationSaltmarch 45
    StartingRelationEmberhold 35
    Trait TraitWarlike
    Trait TraitMerchant
}

// Salt-traders of the marsh coast, friends to anyone with coin.
Saltmarch
{
    Base CovenantCommon
    ShortName "$$SaltmarchShort$$"
    SmallCrestName "Crests/saltmarchSmall"
    CrestName "Crests/saltmarch"
    Color LightSteelBlue
    StartingRelationHuman 55
    StartingRelationStoneguild 60
    StartingRelationThornwardens 45
    StartingRelationAshenPact 30
    StartingRelationDuskriders 45
    StartingRelationSaltmarch 50
    StartingRelationEmberhold 40
    Trait TraitMerchant
    Trait TraitPeaceable
}

// Smiths of the burning hills, proud and quick to take offence.
Emberhold
{
    Base CovenantCommon
    ShortName "$$EmberholdShort$$"
    SmallCrestName "Crests/emberholdSmall"
    CrestName "Crests/emberhold"
    Color OrangeRed
    StartingRelationHuman 35
    StartingRelationStoneguild 45
    StartingRelationThornwardens 30
    StartingRelationAshenPact 40
    StartingRelationDuskriders 35
    StartingRelationSaltmarch 40
    StartingRelationEmberhold 50
    Trait TraitWarlike
    Trait TraitMerchant
}

Human
{
    Base CovenantCommon
    ShortName "$$HumanShort$$"
    SmallCrestName "Crests/humanSmall"
    CrestName "Crests/human"
    Color RoyalBlue
    StartingRelationHuman 50
    StartingRelationStoneguild 55
    StartingRelationThornwardens 45
    StartingRelationAshenPact 20
    StartingRelationDuskriders 40
    StartingRelationSaltmarch 55
    StartingRelationEmberhold 35
    TradeChanceStartY 0.15
    DiplomacyTextResponseTradeAccepted "$$DiplomacyHumanTradeAccepted1$$"
    Trait TraitMerchant
    Trait TraitPeaceable
    Trait TraitDevout
}

// Traits. Factors not named stay 1.
TraitMerchant
{
    Type CovenantTrait
    Name "$$TraitMerchant$$"
    Desc "$$TraitMerchantDesc$$"
    TextureName "Traits/merchant"
    CovMultTrading 1.25
    CovMultTaxes 1.1
}

TraitWarlike
{
    Type CovenantTrait
    Name "$$TraitWarlike$$"
    Desc "$$TraitWarlikeDesc$$"
    TextureName "Traits/warlike"
    CovMultStartWar 1.5
    CovMultStartRaid 1.4
    CovMultDiplomacyPositive 0.8
    ConflictingTrait TraitPeaceable
}

TraitPeaceable
{
    Type CovenantTrait
    Name "$$TraitPeaceable$$"
    Desc "$$TraitPeaceableDesc$$"
    TextureName "Traits/peaceable"
    CovMultStartWar 0.5
    CovMultStartRaid 0.6
    CovMultDiplomacyPositive 1.2
    ConflictingTrait TraitWarlike
}

TraitDevout
{
    Type CovenantTrait
    Name "$$TraitDevout$$"
    Desc "$$TraitDevoutDesc$$"
    TextureName "Traits/devout"
    CovMultLifeStone 1.2
    CovMultHonor 1.3
    CovMultGifts 1.1
}

// The lines of the town's people. Each line is a translation key whose text may
// name the player with ##1##.
ChatCommon
{
    Type NpcChat
    BaseOnly 1
    MinLevel 1
    MaxLevel 100
    ChanceEachChat 1
    DynamicChance 0.25
    DynamicTimeLimit 8
}

ChatTownGreeting
{
    Base ChatCommon
    DialogType Normal
    ChatText ChatTownGreeting1
    ChatText ChatTownGreeting2
    ChatText ChatTownGreeting3
}

// The voices of chat lines, by translation key; a line without one is silent.
DialogSoundSystem
{
    ChatTownGreeting1 "Sounds/Dialog/townGreeting.ogg"
}

ChatTownVeteran
{
    Base ChatCommon
    DialogType Normal
    MinLevel 10
    ChatText ChatTownVeteran1
    ChatText ChatTownVeteran2
}

ChatRain
{
    Base ChatCommon
    DialogType Rain
    ChatText ChatRain1
    ChatText ChatRain2
}

ChatPlayerDeath
{
    Base ChatCommon
    DialogType PlayerDeath
    DynamicChance 0.5
    ChatText ChatPlayerDeath1
    ChatText ChatPlayerDeath2
}

ChatFoundUniqueItem
{
    Base ChatCommon
    DialogType FoundUniqueItem
    DynamicChance 0.5
    ChatText ChatFoundUniqueItem1
    ChatText ChatFoundUniqueItem2
}

ChatTownAttackRepelled
{
    Base ChatCommon
    DialogType TownAttackRepelled
    DynamicChance 1
    ChatText ChatTownAttackRepelled1
}

ChatBossKilled
{
    Base ChatCommon
    DialogType BossKilled
    DynamicChance 1
    ChatText ChatBossKilled1
}
