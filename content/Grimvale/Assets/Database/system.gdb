// The rules of the game.
GameSystem
{
    GameName        "Grimvale"
    Version         "0.1"
    UsesSaveGames   1

    // Attributes, levels and experience
    MaxBaseStrength         250
    MaxBaseDexterity        250
    MaxBaseVitality         250
    MaxBaseIntelligence     250
    MaxBaseSpirit           250
    MaxLevel                50
    BaseXpNeededEachLevel   120
    XpMultEachLevel2        1.6
    XpMultEachLevel3        1.45
    XpMultEachLevel4        1.35
    XpMultEachLevel5        1.3
    XpMultEachLevel8        1.22
    XpMultEachLevel12       1.16
    XpMultEachLevel20       1.11
    XpMultEachLevel30       1.08
    XpMultEachLevel40       1.06
    EasyGoalEachLevel       0.85
    HardGoalEachLevel       1.1
    XpMultMonsterNormal     1
    XpMultMonsterCommon     1.1
    XpMultMonsterUncommon   1.25
    XpMultMonsterRare       1.5
    XpMultMonsterVeryRare   2
    XpMultMonsterUnique     4
    XpMultMonsterLegend     6
    XpMultMonsterBoss       10
    ScoreMultMonsterNormal  1
    ScoreMultMonsterCommon  1
    ScoreMultMonsterUncommon 1.5
    ScoreMultMonsterRare    2
    ScoreMultMonsterVeryRare 3
    ScoreMultMonsterUnique  8
    ScoreMultMonsterLegend  12
    ScoreMultMonsterBoss    25
    XpBonusWeakRecruits     1.25
    LevelDiscoveryXpMult    0.2
    SecretDiscoveryXpMult   0.35

    // Item values and prices
    ValueEachPointBagSlot               6
    ValueEachPointDps                   9
    ValueEachPointArmor                 3
    ValueEachPointDefense               2
    ValueEachPointHealthGain            0.6
    ValueEachPointPowerGain             0.6
    ValueEachPointAttribute             14
    ValueEachPointResistance            5
    ValueEachPointAttack                2
    ValueEachPointPower                 1.5
    ValueEachPointMaxPower              1.5
    ValueEachPointMaxHealth             1.2
    ValueEachPointHealthRegen           20
    ValueEachPointPowerRegen            18
    ValueEachPointMovement              25
    ValueEachPointHealthChangeOverTime  0.4
    ValueEachPointPowerChangeOverTime   0.4
    ValueEachPointTwoHanded             1.8
    ValueEachPointInfluence             30
    ValueEachPointTaxes                 40
    ValueEachPointLifestone             35
    ValueEachPointDiplomacy             30
    ValueEachPointTemporaryAttribute    4
    ValueEachPointTemporaryResistance   2
    ValueEachPointTemporaryMagicChance  3
    ValueEachPointTraining              12
    ValueEachPointGuardLevel            45
    ValueEachPointGuardLevelTax         6
    ValueEachPointExtraMoney            8
    ValueEachPointItemsChance           10
    ValueEachPointMagicChance           10
    ValueEachPointLightIntensity        2
    IntervalForPriceIncrease    500
    PriceIncreaseEachInterval   0.08
    ArmorValueMultCloth     0.8
    ArmorValueMultLeather   0.9
    ArmorValueMultMail      1.05
    ArmorValueMultPlate     1.2
    MinSellPercent          0.15
    MaxSellPercent          0.3
    MinSellPercentPrice     20000
    IdentifyCost            0.1
    TradeAdditionPercent    0.15
    GamblePercent           2.5
    BalanceNoneBase                 1
    BalanceNonePerLevel             0.1
    BalanceHealthBase               1
    BalanceHealthPerLevel           0.12
    BalanceManaBase                 1
    BalanceManaPerLevel             0.12
    BalanceFaithBase                1
    BalanceFaithPerLevel            0.12
    BalanceArmorClothBase           2
    BalanceArmorClothPerLevel       1.2
    BalanceArmorLeatherBase         3
    BalanceArmorLeatherPerLevel     1.6
    BalanceArmorMailBase            4
    BalanceArmorMailPerLevel        2.1
    BalanceArmorPlateBase           5
    BalanceArmorPlatePerLevel       2.6
    BalanceWeaponDaggerBase         2
    BalanceWeaponDaggerPerLevel     0.9
    BalanceWeaponAxeBase            3
    BalanceWeaponAxePerLevel        1.2
    BalanceWeaponSwordBase          3
    BalanceWeaponSwordPerLevel      1.1
    BalanceWeaponSwordTwoHandedBase 5
    BalanceWeaponSwordTwoHandedPerLevel 1.9
    BalanceWeaponMaceBase           3
    BalanceWeaponMacePerLevel       1.15
    BalanceWeaponStaffBase          4
    BalanceWeaponStaffPerLevel      1.6
    BalanceShieldBase               3
    BalanceShieldPerLevel           1.4
    BalanceCapeBase                 1
    BalanceCapePerLevel             0.5
    BalanceArmorPiecePercentHead        12
    BalanceArmorPiecePercentNeck        3
    BalanceArmorPiecePercentShoulders   8
    BalanceArmorPiecePercentBack        4
    BalanceArmorPiecePercentChest       26
    BalanceArmorPiecePercentWrists      5
    BalanceArmorPiecePercentHands       7
    BalanceArmorPiecePercentWaist       5
    BalanceArmorPiecePercentLegs        18
    BalanceArmorPiecePercentFeet        8
    BalanceArmorPiecePercentRing        2
    BalanceArmorPiecePercentJewelry     2
    BalanceArmorPiecePercentHandPrimary     0
    BalanceArmorPiecePercentHandSecondary   30
    BalanceArmorPiecePercentHandEither      0
    BalanceArmorPiecePercentHandBoth        0

    // Item and monster rarity, money and items on the ground
    ItemNormalColor         White
    ItemCommonColor         LightGrey
    ItemUncommonColor       LimeGreen
    ItemRareColor           DodgerBlue
    ItemVeryRareColor       MediumOrchid
    ItemSetColor            SpringGreen
    ItemUniqueColor         Gold
    ItemArtifactColor       DarkOrange
    ItemNormalTimeOnGroundMult      1
    ItemCommonTimeOnGroundMult      1
    ItemUncommonTimeOnGroundMult    1.5
    ItemRareTimeOnGroundMult        2
    ItemVeryRareTimeOnGroundMult    3
    ItemSetTimeOnGroundMult         4
    ItemUniqueTimeOnGroundMult      6
    ItemArtifactTimeOnGroundMult    10
    BaseItemTimeOnGround    90
    MonsterNormalColor      White
    MonsterCommonColor      LightGrey
    MonsterUncommonColor    LimeGreen
    MonsterRareColor        DodgerBlue
    MonsterVeryRareColor    MediumOrchid
    MonsterUniqueColor      Gold
    MonsterLegendColor      DarkOrange
    MonsterBossColor        Crimson
    MoneyChance             35
    MinMoneyPerLevel        2
    MaxMoneyPerLevel        9
    MaxMoney                99999999

    // Geometry
    TileSize        32
    GridSize        16
    GridOffset      8
    UnitsPerFoot    4
    LevelTileWidth  64
    LevelTileHeight 64
    BlockTileWidth  16
    BlockTileHeight 16

    // Combat sounds
    AttackSoundDeadlyHit    "Sounds/Combat/deadlyHit.snd"
    AttackSoundCriticalHit  "Sounds/Combat/criticalHit.snd"
    AttackSoundCrushingBlow "Sounds/Combat/crushingBlow.snd"
    AttackSoundDeepWounds   "Sounds/Combat/deepWounds.snd"
    AttackSoundNormalHit    "Sounds/Combat/hit.snd"
    AttackSoundBlock        "Sounds/Combat/block.snd"
    AttackSoundParry        "Sounds/Combat/parry.snd"
    AttackSoundNormalMiss   "Sounds/Combat/miss.snd"

    // The game client's cues, by what happens
    SoundNameItemPickup        "Sounds/UI/itemPickup.ogg"
    SoundNameQuestComplete     "Sounds/UI/questComplete.ogg"
    SoundNameQuestFailed       "Sounds/UI/questFailed.ogg"
    SoundNameMessageAlert      "Sounds/UI/messageAlert.ogg"
    SoundNameInvalidAction     "Sounds/UI/invalid.wav"
    SoundNameLostEffect        "Sounds/UI/lostEffect.ogg"
    SoundNameBuyItem           "Sounds/Items/coins.ogg"
    SoundNameSellItem          "Sounds/UI/sellItem.ogg"
    SoundNameUseSlot           "Sounds/UI/select.wav"
    SoundNameSkillIncrease     "Sounds/UI/skillIncrease.ogg"
    SoundNameAttributeIncrease "Sounds/UI/attributeIncrease.ogg"
    SoundNameWonGame           "Sounds/UI/wonGame.ogg"
    SoundNameLostGame          "Sounds/UI/lostGame.ogg"
    // The local player's: timed actions, the quest clock, low health
    SoundNameIdentifying          "Sounds/Player/identifying.ogg"
    SoundNameDoneIdentifying      "Sounds/Player/doneIdentifying.ogg"
    SoundNameOpeningChest         "Sounds/Player/openingChest.ogg"
    SoundNameSearchingSecretStash "Sounds/Player/searchingStash.ogg"
    SoundNameSearchingDeadBody    "Sounds/Player/searchingBody.ogg"
    SoundNameCreatingGate         "Sounds/Player/creatingGate.ogg"
    SoundNameTimeTick             "Sounds/Player/timeTick.ogg"
    SoundNameLowHealth            "Sounds/Player/lowHealth.ogg"
    // Kept loaded from the start: the gates' hum
    precache                   "Sounds/Objects/gate.ogg"

    // Music: the menus' piece, and how long pieces fade in and out, in seconds
    ThemeMusicName          "Music/theme.ogg"
    MusicFadeTime           2

    // Time of day, in hours
    RealToWorldTimeFactor   24
    SunriseStart            5
    SunriseEnd              7
    SunsetStart             19
    SunsetEnd               21

    MaxRecruits             4

    // Damage
    DirectDamagePercentPhysical     1
    DirectDamagePercentFire         0.7
    DirectDamagePercentCold         0.8
    DirectDamagePercentPoison       0.2
    DirectDamagePercentLightning    0.9
    DirectDamagePercentMagic        0.8
    DamageOverTimePercentPhysical   0
    DamageOverTimePercentFire       0.3
    DamageOverTimePercentCold       0.2
    DamageOverTimePercentPoison     0.8
    DamageOverTimePercentLightning  0.1
    DamageOverTimePercentMagic      0.2
    PvpDamageMult           0.5

    // Start and town: fractions of the level, positions in world units
    UseLevelStartPosition   0
    StartPosition           "0.5 0.55"
    TownCenterPosition      "0.5 0.5"
    TownGatePosition        "1024 1200"
    TownGatePosition        "840 1024"
    TownGatePosition        "1208 1024"
    NpcPositionWarmaster        "936 1096"
    NpcDirectionWarmaster       SouthEast
    NpcPositionApothecary       "1112 1096"
    NpcDirectionApothecary      SouthWest
    NpcPositionSteward          "1024 1120"
    NpcDirectionSteward         South
    NpcPositionRecruit          "904 984"
    NpcDirectionRecruit         East
    NpcPositionVendorBasic      "1144 984"
    NpcDirectionVendorBasic     West
    NpcPositionVendorWeapon     "968 936"
    NpcDirectionVendorWeapon    NorthEast
    NpcPositionVendorArmor      "1080 936"
    NpcDirectionVendorArmor     NorthWest
    NpcPositionVendorGuard      "1024 904"
    NpcDirectionVendorGuard     North
    NpcPositionGambler          "1176 1064"
    NpcDirectionGambler         West
    NpcPositionTutor            "872 1064"
    NpcDirectionTutor           East

    // Fonts, in "Fonts"
    FontDefault             "default"
    FontSmallDefault        "small"
    FontLargeDefault        "large"
    FontVeryLargeDefault    "huge"
    FontCriticalHit         "critical"
    FontXP                  "xp"
    FontItem                "item"

    // The interface's sounds (tools/soundgen makes them)
    SoundNameUISelect       "Sounds/UI/select.wav"
    SoundNameNewHelpTopic   "Sounds/UI/newHelpTopic.wav"

    // The renderer's built-in shaders: each names a texture that no shader file
    // defines, drawn as the renderer's kind for it (tools/texgen paints them)
    TextureNameUIBlack              "Textures/System/black.tga"
    TextureNameWhite                "Textures/System/white.tga"
    TextureNameCircle               "Textures/System/circle.tga"
    TextureNameX                    "Textures/System/x.tga"
    TextureNamePlus                 "Textures/System/plus.tga"
    TextureNameMinus                "Textures/System/minus.tga"
    TextureNameMissingTile          "Textures/System/missingTile.tga"
    TextureNameEmptyTile            "Textures/System/emptyTile.tga"
    TextureNameGradiantWhite        "Textures/System/gradientWhite.tga"
    TextureNameShadow               "Textures/System/shadow.tga"
    TextureNameProjectedShadow      "Textures/System/projectedShadow.tga"
    TextureNameOutlineCyan          "Textures/System/outlineCyan.tga"
    // The item slots' overlays (tools/uigen paints them)
    TextureNameEquipmentSlotHighlight    "Textures/UI/slotHighlight.tga"
    TextureNameEquipmentSlotHighlightBad "Textures/UI/slotHighlightBad.tga"
    TextureNameItemOutline               "Textures/UI/itemOutline.tga"
    TextureNameUnidentifiedItem          "Textures/UI/unidentified.tga"
    TextureNameOutlineGreen         "Textures/System/outlineGreen.tga"
    TextureNameOutlineWhite         "Textures/System/outlineWhite.tga"
    TextureNameOutlineOrange        "Textures/System/outlineOrange.tga"
    TextureNameOutlineBlue          "Textures/System/outlineBlue.tga"
    TextureNameOutlineRed           "Textures/System/outlineRed.tga"
    TextureNameEffectGlowSet        "Textures/System/glowSet.tga"
    TextureNameEffectGlowUnique     "Textures/System/glowUnique.tga"
    TextureNameEffectGlowArtifact   "Textures/System/glowArtifact.tga"

    CreateGateTime          6

    // Covenants, treaties and trade routes
    TradeRouteTinyStart             -4
    TradeRouteTinyMaxPercent        0.05
    TradeRouteTinyIncreasePerHour   1
    TradeRouteSmallStart            -8
    TradeRouteSmallMaxPercent       0.1
    TradeRouteSmallIncreasePerHour  2
    TradeRouteMediumStart           -16
    TradeRouteMediumMaxPercent      0.15
    TradeRouteMediumIncreasePerHour 3
    TradeRouteLargeStart            -30
    TradeRouteLargeMaxPercent       0.2
    TradeRouteLargeIncreasePerHour  4.5
    TradeRouteHugeStart             -50
    TradeRouteHugeMaxPercent        0.3
    TradeRouteHugeIncreasePerHour   6
    TreatyColorNone                 White
    TreatyColorPeace                PaleGreen
    TreatyColorWar                  Red
    TreatyColorRaid                 OrangeRed
    TreatyColorNonAggressionPact    LightBlue
    TreatyColorMutualProtectionPact SkyBlue
    TreatyColorAlliance             Gold
    TreatyColorGiveBribe            Khaki
    TreatyColorDemandBribe          Tomato
    TreatyColorBreakTreaty          Orange
    TreatyColorBreakTradeRoute      Salmon
    TradeRouteColorNone     White
    TradeRouteColorTiny     Tan
    TradeRouteColorSmall    Wheat
    TradeRouteColorMedium   Khaki
    TradeRouteColorLarge    Goldenrod
    TradeRouteColorHuge     Gold
    MaxInfluence            100000
    InfluenceMultDestroyedCovenant  0.25
    InfluenceMultCombatXp           1
    InfluenceMultSecretXp           2
    InfluenceMultQuestXp            4
    InfluenceMultExplorationXp      1.5
    TaxPeriod               300
    TaxMult                 12
    DifficultyTimeMultEasy      1.5
    DifficultyTimeMultAverage   1
    DifficultyTimeMultHard      0.75
    DifficultyTimeMultVeryHard  0.5
    CovenantPowerMultHouse      1
    CovenantPowerMultInfluence  1.5
    CovenantPowerMultPeople     1
    CovenantPowerMultItems      0.75
    CovenantPowerMultLifestone  2

    // Armour, resistance and resurrection
    ArmorAbsorbMultiplier       1
    ArmorMinAbsorbPercent       0.1
    ResistanceAbsorbMultiplier  1
    ResistanceMinAbsorbPercent  0.1
    ResistanceDotMultiplier     0.5
    ResurrectHealthPercent      0.5
    ResurrectPowerPercent       0.25

    // Interface and client presentation
    BookshelfSize               12
    DamageEventSpeed            40
    DamageEventMaxTime          1.6
    DamageEventFadeTime         0.6
    MaxSelectedEntityDistance   600
    OverHeadIconSize            12
    OverHeadIconAlpha           0.85
    UseHintOffset               "0 -40"
    UseHintOffset               "0 -56"
    UseHintFadeInSpeed          4
    UseHintFadeOutSpeed         2
    UseHintSize                 16
    DrawDistance                "480 480"
    MinSelectionSize            10
    OnScreenDistance            420
    LowHealthSoundWarningLevel  20

    // Monsters and respawning
    MonsterRespawnTime                  600
    MonsterRespawnTimePlayerKilled      1200
    RespawnMinPlayerDistance            640
    MonsterHealthIncreasePerExtraPlayer 0.4
    GuardHateMult                       1.5

    // Bonus chests and rewards
    BonusChestGoodDepth     3
    BonusChestGreatDepth    6
    BonusChestNormalName    "ChestBonusNormal"
    BonusChestDecentName    "ChestBonusDecent"
    BonusChestGoodName      "ChestBonusGood"
    BonusChestGreatName     "ChestBonusGreat"
    CombatEffectDeadlyHit   "Effects/deadlyHit.mdl"
    CombatEffectCriticalHit "Effects/criticalHit.mdl"
    CombatEffectCrushingBlow "Effects/crushingBlow.mdl"
    CombatEffectDeepWounds  "Effects/deepWounds.mdl"
    CombatEffectNormalHit   "Effects/hit.mdl"
    CombatEffectBlock       "Effects/block.mdl"
    CombatEffectParry       "Effects/parry.mdl"
    CombatEffectNormalMiss  ""
    RewardChestLevelBonus   2

    // World difficulty
    DifficultyMonsterLevelStartNormal       1
    DifficultyMonsterLevelStartChampion     20
    DifficultyMonsterLevelStartElite        35
    DifficultyMonsterLevelStartLegendary    45
    DifficultyLivesChangeNormal             0
    DifficultyLivesChangeChampion           -1
    DifficultyLivesChangeElite              -2
    DifficultyLivesChangeLegendary          -3
    DifficultyArmorMultNormal               1
    DifficultyArmorMultChampion             1.2
    DifficultyArmorMultElite                1.4
    DifficultyArmorMultLegendary            1.7
    DifficultyDefenseMultNormal             1
    DifficultyDefenseMultChampion           1.15
    DifficultyDefenseMultElite              1.3
    DifficultyDefenseMultLegendary          1.5
    DifficultyAttackMultNormal              1
    DifficultyAttackMultChampion            1.15
    DifficultyAttackMultElite               1.3
    DifficultyAttackMultLegendary           1.5
    DifficultyHealthMultNormal              1
    DifficultyHealthMultChampion            1.5
    DifficultyHealthMultElite               2
    DifficultyHealthMultLegendary           3
    DifficultyDamageMultNormal              1
    DifficultyDamageMultChampion            1.25
    DifficultyDamageMultElite               1.5
    DifficultyDamageMultLegendary           2
    DifficultyResistanceMultNormal          1
    DifficultyResistanceMultChampion        1.1
    DifficultyResistanceMultElite           1.2
    DifficultyResistanceMultLegendary       1.35
    DifficultyMoveSpeedMultNormal           1
    DifficultyMoveSpeedMultChampion         1.05
    DifficultyMoveSpeedMultElite            1.1
    DifficultyMoveSpeedMultLegendary        1.15

    // Rumours
    RumorCostPerLevelQuick          20
    RumorCostPerLevelPlanned        45
    RumorCostPerLevelWellCrafted    90
    RumorChanceQuick                0.4
    RumorChancePlanned              0.6
    RumorChanceWellCrafted          0.8
    RumorFailureChancePartial           4
    RumorFailureChanceComplete          3
    RumorFailureChanceUnknownBackfire   2
    RumorFailureChanceCompleteBackfire  1
    RumorMinPercentChange   0.05
    RumorMaxPercentChange   0.2

    // End of game and covenants
    WonGameText     "The vale is quiet again, and every banner in it is yours."
    WonGameText     "The last rival house has fallen. Grimvale remembers your name."
    LostGameText    "Your house is ash, and the vale has forgotten you."
    LostGameText    "The lifestone is cold. Another house rules the vale."
    MinAiCovenants  3
    MaxAiCovenants  6

    // Skill and attribute points
    BaseSkillPointsPerLevel         1
    LevelsBetweenSkillPointRaises   10
    SkillPointRaise                 1
    AttributePointsPerLevel         5
    ModelNameLevelUp                "Effects/levelUp.mdl"

    // Rules switches
    SpawnConnectingGates            1
    LevelUpOnDungeonDepth           0
    ClearKeysOnDungeonDepth         1
    UsingCovenants                  1
    WinConditionCovenantsEliminated 1
    WinConditionAllQuestsSolved     0
    ForceWin                        0
    LimitedLives                    0
    AutoTarget                      1

    // Score and trophies
    ScoreForSecret          50
    ScoreForSuperSecret     200
    DeathScoreMult          1
    DeathScoreMult          0.9
    DeathScoreMult          0.8
    DeathScoreMult          0.7
    DeathScoreMult          0.6
    DeathScoreMult          0.5
    KillAllMonstersScoreMult    1.25
    FoundAllSecretsScoreMult    1.25
    // Skill points of the user's profile that an adventure's trophy is worth
    BronzeTrophyPoints      3
    SilverTrophyPoints      6
    GoldTrophyPoints        10
    BonusFirstBloodScore            100
    BonusNoLivesLeftScore           500
    BonusBigPainScore               150
    BonusBigPainDamage              400
    BonusOverkillScore              75
    BonusOverkillDamageMult         3
    BonusKillingSpreeScore          120
    BonusKillingSpreeTime           12
    BonusKillingSpreeCount          6
    BonusSpecificKillingSpreeScore  200
    BonusSpecificKillingSpreeTime   20
    BonusSpecificKillingSpreeCount  5
    BonusCourageSpreeScore          150
    BonusCourageSpreeHealth         25
    BonusObjectKillingSpreeScore    80
    BonusObjectKillingSpreeTime     15
    BonusObjectKillingSpreeCount    5
    BonusMassacreScore              400
    BonusMassacreTime               8
    BonusMassacreCount              10
    BonusCloseCallScore             100
    BonusCloseCallMinHealth         10
    BonusCloseCallMaxHealth         40
    BonusNearDeathScore             250
    BonusNearDeathMinHealth         3
    BonusNearDeathMaxHealth         30

    // Interface switches
    ShowItemRarities            1
    ShowLineOfSight             0
    ShowSelectedEntityIcon      1
    ShowInGameDescriptions      1
    RightClickSelectsOnly       0
    ShowSkillDetails            1
    ShowStatusEffectDetails     1
    ShowItemDetails             1
    UseNewCharSkillBonuses      1
    ConfirmWin                  1
    UseUserDifficulty           1
    EitherButtonToUseItem       0
    PlayerGetsCreditForAllKills 0

    // Inventory slots
    InventorySize           60
    InventoryPowerupsStart  40
    InventoryNumPowerups    8
    InventoryKeysStart      48
    InventoryNumKeys        8
    InventoryTempSlot       59

    // Multiplayer
    ShouldShareScore        0
    ShouldShareKeys         1
    EntitySendDistX         900
    EntitySendDistY         700
    SendOnlyChatMessages    0
    WinConfirmTime          30

    // The server game: covenant start positions (fractions of the level) and
    // the relic pedestals around a lifestone (world units); one position for
    // each of MaxAiCovenants
    CovenantPosition        "0.25 0.25"
    CovenantPosition        "0.75 0.25"
    CovenantPosition        "0.25 0.75"
    CovenantPosition        "0.75 0.75"
    CovenantPosition        "0.5 0.2"
    CovenantPosition        "0.5 0.8"
    PedestalOffset          "-64 0"
    PedestalOffset          "64 0"
    PedestalOffset          "0 -64"
    PedestalOffset          "0 64"
    MaxRaidGroupSize        4
    MaxAdventureGroupSize   3
    PotentialRecruitArriveTime      600
    PotentialRecruitArriveChance    0.35
    XpDebtPerDeath          0.1
    SoulStoneXpReduction    0.5
    // Quests and world events
    MinInitialQuests        2
    MaxInitialQuests        4
    CreateQuestTries        10
    // The story starts at the town gate's bell.
    BeginningQuest          QuestBellAtTheGate
    QuestThreshold          2
    QuestChance             0.8
    QuestThreshold          5
    QuestChance             0.4
    QuestThreshold          8
    QuestChance             0.1
    EventChance             0.25
    NewQuestMinTime         240
    NewQuestMaxTime         480
    NewEventMinTime         600
    NewEventMaxTime         1200
    DeleteOldQuestsThreshold 10
    DeleteOldQuestsLevelDiff 8
    EasyQuestLevelDiff      2
    HardQuestLevelDiff      3
    MinLevelForHardQuests   5
    DeleteOldQuestsTime     300
    // Town NPCs, one per value
    NpcType                 Warmaster
    NpcType                 Apothecary
    NpcType                 Steward
    NpcType                 VendorBasic
    NpcType                 VendorWeapon
    NpcType                 VendorArmor
    NpcType                 VendorGuard
    NpcType                 Gambler
    // Spawning around players: one ring of blocks one block apart
    SpawnSteps              1
    SpawnStepDistance       512
    // Timed actions, in seconds
    MinIdentifyTime                 0.5
    BaseIdentifyTime                2
    IdentifyTimeIncreasePerLevel    0.5
    IdentifyTimeDecreasePerLevel    0.25
    MinChestOpenTime                0.5
    BaseChestOpenTime               1.5
    ChestOpenTimeIncreasePerLevel   0.25
    ChestOpenTimeDecreasePerLevel   0.1
    DynamicChatChance       0.3
    // Levels nobody visited for longest are emptied once the table is this full
    PurgeEntitiesTime       10
    PurgeEntitiesThreshold  0.8
}

// Weather fronts on the server: rain and wind that drift over the levels whose
// area has a positive WeatherIntensityMult. Times in seconds, speeds in world
// units per second, radii in level widths.
Weather
{
    MinFrontStartTime       90
    MaxFrontStartTime       360
    MaxFronts               4
    MinFrontIntensity       0.3
    MaxFrontIntensity       1
    MaxTotalIntensity       1
    MaxFrontWindSpeed       6
    MaxTotalWindSpeed       8
    MinFrontFadeUpTime      30
    MaxFrontFadeUpTime      90
    MinFrontTime            240
    MaxFrontTime            720
    MinFrontFadeDownTime    45
    MaxFrontFadeDownTime    120
    RandomChangeTime        20
    MinIntensityChange      -0.08
    MaxIntensityChange      0.1
    MinWindVelocityChange   -1
    MaxWindVelocityChange   1
    MinFrontSpeed           4
    MaxFrontSpeed           16
    MinFrontMinDistance     0.2
    MaxFrontMinDistance     0.45
    MinFrontMaxDistance     0.7
    MaxFrontMaxDistance     1.3
    // What the client makes of it: the rain loop by strength (above each
    // threshold), flashes played a letter per twentieth of a second ("a"
    // dark, "z" brightest) and thunder that follows sooner as the storm grows.
    LowestSunlightMult      0.6
    SoundLightRain          "Sounds/Weather/rainLight.ogg"
    SoundMediumRain         "Sounds/Weather/rainMedium.ogg"
    SoundHardRain           "Sounds/Weather/rainHard.ogg"
    SoundThunder            "Sounds/Weather/thunder.ogg"
    LightRainMinIntensity   0.05
    MediumRainMinIntensity  0.4
    HardRainMinIntensity    0.75
    RainSoundFadeTime       3
    LightningCheckTime      8
    BaseLightningChance     0.3
    MaxLightningIntensity   1.5
    LightningString         "az"
    LightningString         "azmaaz"
    LightningString         "amzzmaaaaamz"
    MaxThunderTime          6
}

// The lights of the frame. A point light fades from full at its radius to
// nothing at falloffMultiplier x radius; a model's light cube takes the
// direct and ambient shares of each light on its four sides, the sum of
// those times the top multiplier on top, and that times the bottom one below.
LightingSystem
{
    falloffMultiplier       2.0
    TopSphereColorMult      0.5
    BottomSphereColorMult   0.5
    AmbientSphereColorMult  0.3
    DirectSphereColorMult   0.7
}
