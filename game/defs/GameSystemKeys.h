// The keys of the "GameSystem" entry that GameDefinitions reads, as X-lists: each
// value becomes a member and a getter named after its key (get + key). Kinds:
// Int, Float, Bool, Text. A missing key reads as 0, false or empty text.
#pragma once

// X(kind, Key): single values, in the order of reading.
// clang-format off
#define GV_GAME_SYSTEM_SCALARS(X) \
    /* attributes, levels and experience */ \
    X(Int, MaxLevel) \
    X(Float, BaseXpNeededEachLevel) \
    X(Float, EasyGoalEachLevel) \
    X(Float, HardGoalEachLevel) \
    X(Float, XpBonusWeakRecruits) \
    X(Float, LevelDiscoveryXpMult) \
    X(Float, SecretDiscoveryXpMult) \
    /* item values and prices */ \
    X(Float, IntervalForPriceIncrease) \
    X(Float, PriceIncreaseEachInterval) \
    X(Float, ArmorValueMultCloth) \
    X(Float, ArmorValueMultLeather) \
    X(Float, ArmorValueMultMail) \
    X(Float, ArmorValueMultPlate) \
    X(Float, MinSellPercent) \
    X(Float, MaxSellPercent) \
    X(Int, MinSellPercentPrice) \
    X(Float, IdentifyCost) \
    X(Float, TradeAdditionPercent) \
    X(Float, GamblePercent) \
    /* money and items on the ground */ \
    X(Float, BaseItemTimeOnGround) \
    X(Int, MoneyChance) \
    X(Float, MinMoneyPerLevel) \
    X(Float, MaxMoneyPerLevel) \
    X(Int, MaxMoney) \
    /* geometry */ \
    X(Float, TileSize) \
    X(Float, GridSize) \
    X(Float, GridOffset) \
    X(Float, UnitsPerFoot) \
    X(Int, LevelTileWidth) \
    X(Int, LevelTileHeight) \
    X(Int, BlockTileWidth) \
    X(Int, BlockTileHeight) \
    /* time of day */ \
    X(Float, RealToWorldTimeFactor) \
    X(Float, SunsetStart) \
    X(Float, SunsetEnd) \
    X(Float, SunriseStart) \
    X(Float, SunriseEnd) \
    /* recruits and damage */ \
    X(Int, MaxRecruits) \
    X(Float, PvpDamageMult) \
    /* identity */ \
    X(Text, GameName) \
    X(Text, Version) \
    /* start and town */ \
    X(Bool, UseLevelStartPosition) \
    /* gates */ \
    X(Float, CreateGateTime) \
    /* covenants */ \
    X(Int, MaxInfluence) \
    X(Float, InfluenceMultDestroyedCovenant) \
    X(Float, InfluenceMultCombatXp) \
    X(Float, InfluenceMultSecretXp) \
    X(Float, InfluenceMultQuestXp) \
    X(Float, InfluenceMultExplorationXp) \
    X(Float, TaxPeriod) \
    X(Float, TaxMult) \
    /* armour, resistance and resurrection */ \
    X(Float, ArmorAbsorbMultiplier) \
    X(Float, ArmorMinAbsorbPercent) \
    X(Float, ResistanceAbsorbMultiplier) \
    X(Float, ResistanceMinAbsorbPercent) \
    X(Float, ResistanceDotMultiplier) \
    X(Float, ResurrectHealthPercent) \
    X(Float, ResurrectPowerPercent) \
    /* interface and client presentation */ \
    X(Int, BookshelfSize) \
    X(Float, DamageEventSpeed) \
    X(Float, DamageEventMaxTime) \
    X(Float, DamageEventFadeTime) \
    X(Float, MaxSelectedEntityDistance) \
    X(Float, OverHeadIconSize) \
    X(Float, OverHeadIconAlpha) \
    X(Float, UseHintFadeInSpeed) \
    X(Float, UseHintFadeOutSpeed) \
    X(Float, UseHintSize) \
    X(Float, MinSelectionSize) \
    X(Float, OnScreenDistance) \
    X(Int, LowHealthSoundWarningLevel) \
    /* monsters and respawning */ \
    X(Float, MonsterRespawnTime) \
    X(Float, MonsterRespawnTimePlayerKilled) \
    X(Float, RespawnMinPlayerDistance) \
    X(Float, MonsterHealthIncreasePerExtraPlayer) \
    X(Float, GuardHateMult) \
    /* bonus chests and rewards */ \
    X(Int, BonusChestGoodDepth) \
    X(Int, BonusChestGreatDepth) \
    X(Text, BonusChestNormalName) \
    X(Text, BonusChestDecentName) \
    X(Text, BonusChestGoodName) \
    X(Text, BonusChestGreatName) \
    X(Int, RewardChestLevelBonus) \
    /* rumours */ \
    X(Float, RumorFailureChancePartial) \
    X(Float, RumorFailureChanceComplete) \
    X(Float, RumorFailureChanceUnknownBackfire) \
    X(Float, RumorFailureChanceCompleteBackfire) \
    X(Float, RumorMinPercentChange) \
    X(Float, RumorMaxPercentChange) \
    /* end of game and covenants */ \
    X(Int, MinAiCovenants) \
    X(Int, MaxAiCovenants) \
    /* skill and attribute points */ \
    X(Int, BaseSkillPointsPerLevel) \
    X(Int, LevelsBetweenSkillPointRaises) \
    X(Int, SkillPointRaise) \
    X(Int, AttributePointsPerLevel) \
    X(Text, ModelNameLevelUp) \
    /* rules switches */ \
    X(Bool, SpawnConnectingGates) \
    X(Bool, LevelUpOnDungeonDepth) \
    X(Bool, ClearKeysOnDungeonDepth) \
    X(Bool, UsingCovenants) \
    X(Bool, WinConditionCovenantsEliminated) \
    X(Bool, WinConditionAllQuestsSolved) \
    X(Bool, ForceWin) \
    X(Bool, LimitedLives) \
    X(Bool, AutoTarget) \
    /* score and trophies */ \
    X(Int, ScoreForSecret) \
    X(Int, ScoreForSuperSecret) \
    X(Float, KillAllMonstersScoreMult) \
    X(Float, FoundAllSecretsScoreMult) \
    X(Int, BronzeTrophyPoints) \
    X(Int, SilverTrophyPoints) \
    X(Int, GoldTrophyPoints) \
    X(Int, BonusFirstBloodScore) \
    X(Int, BonusNoLivesLeftScore) \
    X(Int, BonusBigPainScore) \
    X(Int, BonusBigPainDamage) \
    X(Int, BonusOverkillScore) \
    X(Float, BonusOverkillDamageMult) \
    X(Int, BonusKillingSpreeScore) \
    X(Float, BonusKillingSpreeTime) \
    X(Int, BonusKillingSpreeCount) \
    X(Int, BonusSpecificKillingSpreeScore) \
    X(Float, BonusSpecificKillingSpreeTime) \
    X(Int, BonusSpecificKillingSpreeCount) \
    X(Int, BonusCourageSpreeScore) \
    X(Int, BonusCourageSpreeHealth) \
    X(Int, BonusObjectKillingSpreeScore) \
    X(Float, BonusObjectKillingSpreeTime) \
    X(Int, BonusObjectKillingSpreeCount) \
    X(Int, BonusMassacreScore) \
    X(Float, BonusMassacreTime) \
    X(Int, BonusMassacreCount) \
    X(Int, BonusCloseCallScore) \
    X(Int, BonusCloseCallMinHealth) \
    X(Int, BonusCloseCallMaxHealth) \
    X(Int, BonusNearDeathScore) \
    X(Int, BonusNearDeathMinHealth) \
    X(Int, BonusNearDeathMaxHealth) \
    /* interface switches */ \
    X(Bool, ShowItemRarities) \
    X(Bool, ShowLineOfSight) \
    X(Bool, ShowSelectedEntityIcon) \
    X(Bool, ShowInGameDescriptions) \
    X(Bool, RightClickSelectsOnly) \
    X(Bool, UsesSaveGames) \
    X(Bool, ShowSkillDetails) \
    X(Bool, ShowStatusEffectDetails) \
    X(Bool, ShowItemDetails) \
    X(Bool, UseNewCharSkillBonuses) \
    X(Bool, ConfirmWin) \
    X(Bool, UseUserDifficulty) \
    X(Bool, EitherButtonToUseItem) \
    X(Bool, PlayerGetsCreditForAllKills) \
    /* inventory */ \
    X(Int, InventorySize) \
    X(Int, InventoryPowerupsStart) \
    X(Int, InventoryNumPowerups) \
    X(Int, InventoryKeysStart) \
    X(Int, InventoryNumKeys) \
    X(Int, InventoryTempSlot) \
    /* multiplayer */ \
    X(Bool, ShouldShareScore) \
    X(Bool, ShouldShareKeys) \
    X(Float, EntitySendDistX) \
    X(Float, EntitySendDistY) \
    X(Bool, SendOnlyChatMessages) \
    X(Float, WinConfirmTime)

// X(kind, Name, prefix, Source, suffix): one value per value of an enumeration,
// keyed prefix + the value's name + suffix and read with get + Name (value);
// a value outside the enumeration reads as 0 or empty text. Sources name the
// enumerations (BaseAttribute: the first five CharacterStat values).
#define GV_GAME_SYSTEM_FAMILIES(X) \
    X(Int, MaxBaseAttribute, "Max", BaseAttribute, "") \
    X(Float, XpMultMonster, "XpMultMonster", MonsterRarity, "") \
    X(Float, ScoreMultMonster, "ScoreMultMonster", MonsterRarity, "") \
    X(Float, ValueEachPoint, "ValueEachPoint", ItemValueKind, "") \
    X(Float, BalanceBase, "Balance", ItemRequirement, "Base") \
    X(Float, BalancePerLevel, "Balance", ItemRequirement, "PerLevel") \
    X(Float, ItemTimeOnGroundMult, "Item", ItemRarity, "TimeOnGroundMult") \
    X(Text, AttackSound, "AttackSound", AttackSoundType, "") \
    X(Float, DirectDamagePercent, "DirectDamagePercent", DamageType, "") \
    X(Float, DamageOverTimePercent, "DamageOverTimePercent", DamageType, "") \
    X(Float, TradeRouteStart, "TradeRoute", TradeRoute, "Start") \
    X(Float, TradeRouteMaxPercent, "TradeRoute", TradeRoute, "MaxPercent") \
    X(Float, TradeRouteIncreasePerHour, "TradeRoute", TradeRoute, "IncreasePerHour") \
    X(Float, DifficultyTimeMult, "DifficultyTimeMult", CovenantDifficultyLevel, "") \
    X(Float, CovenantPowerMult, "CovenantPowerMult", CovenantPower, "") \
    X(Text, CombatEffect, "CombatEffect", AttackSoundType, "") \
    X(Int, DifficultyMonsterLevelStart, "DifficultyMonsterLevelStart", WorldDifficultyLevel, "") \
    X(Int, DifficultyLivesChange, "DifficultyLivesChange", WorldDifficultyLevel, "") \
    X(Float, DifficultyArmorMult, "DifficultyArmorMult", WorldDifficultyLevel, "") \
    X(Float, DifficultyDefenseMult, "DifficultyDefenseMult", WorldDifficultyLevel, "") \
    X(Float, DifficultyAttackMult, "DifficultyAttackMult", WorldDifficultyLevel, "") \
    X(Float, DifficultyHealthMult, "DifficultyHealthMult", WorldDifficultyLevel, "") \
    X(Float, DifficultyDamageMult, "DifficultyDamageMult", WorldDifficultyLevel, "") \
    X(Float, DifficultyResistanceMult, "DifficultyResistanceMult", WorldDifficultyLevel, "") \
    X(Float, DifficultyMoveSpeedMult, "DifficultyMoveSpeedMult", WorldDifficultyLevel, "") \
    X(Float, RumorCostPerLevel, "RumorCostPerLevel", RumorPlanning, "") \
    X(Float, RumorChance, "RumorChance", RumorPlanning, "")
// clang-format on
