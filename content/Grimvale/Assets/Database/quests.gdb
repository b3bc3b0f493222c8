// Quest and world-event kinds: what each asks, pays and how often it comes up.
QuestCommon
{
    Type                Quest
    BaseOnly            1
    QuestType           None
    ReturnNpcType       Steward
    NeedNpcType         None
    HasWorldLevel       1
    ReturnForReward     1
    CanRemoveFromAge    1
    ActiveQuest         1
    QuestSolvedBit      -1
    DungeonCountMult    1
    MonsterRarityMultiplier 1
}

QuestCullTheWolves
{
    Base                QuestCommon
    QuestType           KillMonsters
    // One cull does not keep the town from asking for another
    DuplicatesAllowed   1
    NeedsMonsterType    1
    MinCountMult        6
    MaxCountMult        12
    XpMinRewardPerMonster 8
    XpMaxRewardPerMonster 14
    MoneyRewardMinMultiplier 0.5
    MoneyRewardMaxMultiplier 1
    ScoreBase           100
    ScorePerCount       10
    MinTime             900
    MaxTime             1800
    UseDifficultyTimeMult 1
    RandomQuestChance   4
    TitleList           QuestTitleCull
    TextList            QuestTextCull
}

QuestLostPilgrim
{
    Base                QuestCommon
    QuestType           RescueNpc
    ReturnToSpecificNpc 1
    MinHealth           0.3
    MaxHealth           0.6
    XpMinRewardPerMonster 20
    XpMaxRewardPerMonster 30
    ArmorReward         1
    MagicChance         20
    MinSpread           0
    MaxSpread           2
    ScoreBase           250
    MaxTime             0
    NeedRandomNpcName   1
    RandomQuestChance   2
    TitleList           QuestTitlePilgrim
    TextList            QuestTextPilgrim
}

QuestSealedLetter
{
    Base                QuestCommon
    QuestType           Delivery
    ReturnNpcType       Warmaster
    NeedNpcType         Warmaster
    AboveGroundOnly     1
    ScoreBase           150
    MinTime             600
    MaxTime             1200
    RandomQuestChance   2
    TitleList           QuestTitleLetter
    TextList            QuestTextLetter
}

EventGreyFever
{
    Base                QuestCommon
    QuestType           Plague
    ReturnNpcType       Apothecary
    NeedNpcType         Apothecary
    EventOnly           1
    Announce            1
    MinEventTime        120
    MaxEventTime        300
    SpreadChance        0.25
    EndChance           0.05
    DontEndNearPlayer   1
    MaxMonsters         6
    RandomEventChance   1
    TitleList           EventTitleFever
    TextList            EventTextFever
}

QuestBellAtTheGate
{
    Base                QuestCommon
    QuestType           Trigger
    TriggerName         "GateBell"
    QuestSolvedBit      1
    HasWorldLevel       0
    Optional            1
    AutoSolveQuest      1
    ScoreBase           50
    TitleList           QuestTitleBell
    TextList            QuestTextBell
}

// A unique monster seen in the wild: the spawn system reports it.
QuestUniqueSighting
{
    Base                QuestCommon
    QuestType           UniqueMonsterSpotted
    Announce            1
    // The sighting is moved onto the level where the monster was seen
    MaxSyncTries        50
    XpMinRewardPerMonster 40
    XpMaxRewardPerMonster 60
    ScoreBase           200
    TitleList           QuestTitleSighting
    TextList            QuestTextSighting
    RandomQuestChance   2
}

// The barrow dead stir: a world event that comes up by chance.
EventRestlessDead
{
    Base                QuestCommon
    QuestType           Uprising
    ActiveQuest         0
    CanRemoveFromAge    0
    ReturnForReward     0
    Announce            1
    MinEventTime        180
    MaxEventTime        360
    EndChance           0.1
    // Past the first levels the dead march on the town.
    TownAttackChance    0.2
    TownAttackMinLevel  3
    SiegeAttackChance   0.05
    RandomEventChance   2
    TitleList           EventTitleRestless
    TextList            EventTextRestless
}

// The tutorial's first lesson, given to a new first player and handed back to the Tutor.
QuestTutorialEquipWeapon
{
    Base                QuestCommon
    QuestType           TutorialEquipWeapon
    ReturnNpcType       Tutor
    HasWorldLevel       0
    CanRemoveFromAge    0
    ActiveQuest         0
    XpMinRewardPerMonster 5
    XpMaxRewardPerMonster 5
    ScoreBase           10
}

// The network baseline of quests; never offered.
BaseQuest
{
    Base                QuestCommon
    BaseOnly            0
    QuestType           None
}

// ------------------------------------------------------------------ quests set up by kind
// Made by their kind (Game::createQuestFromDefinition) or by the world's events;
// none of them is drawn at random yet.

// Shards of the old waystones lie about the woods and the moor.
QuestWaystoneShards
{
    Base                QuestCommon
    QuestType           LevelQuestItem
    MinCount            3
    MaxCount            5
    XpMinRewardPerMonster 10
    XpMaxRewardPerMonster 16
    MoneyRewardMinMultiplier 0.3
    MoneyRewardMaxMultiplier 0.6
    ScoreBase           120
    TitleList           QuestTitleShards
    TextList            QuestTextShards
    RandomQuestChance   2
}

// Trophies taken from a kind of monster.
QuestTrophies
{
    Base                QuestCommon
    QuestType           MonsterQuestItem
    NeedsMonsterType    1
    MinCountMult        2
    MaxCountMult        4
    XpMinRewardPerMonster 12
    XpMaxRewardPerMonster 18
    MoneyRewardMinMultiplier 0.4
    MoneyRewardMaxMultiplier 0.8
    ScoreBase           100
    TitleList           QuestTitleTrophies
    TextList            QuestTextTrophies
    RandomQuestChance   2
}

// A recruit waiting at the town's recruiting post.
QuestWayfarer
{
    Base                QuestCommon
    QuestType           Recruit
    ReturnNpcType       Recruit
    NeedRandomNpcName   1
    MinLevelChange      -1
    MaxLevelChange      1
    MinCountMult        3
    MaxCountMult        6
    XpMinRewardPerMonster 6
    XpMaxRewardPerMonster 10
    ScoreBase           80
    MaxTime             0
    TitleList           QuestTitleWayfarer
    TextList            QuestTextWayfarer
    RandomQuestChance   1
}

// A map found on the road, leading to a hoard.
QuestHoardMap
{
    Base                QuestCommon
    QuestType           TreasureMap
    ReturnForReward     0
    ScoreBase           150
    TitleList           QuestTitleHoardMap
    TextList            QuestTextHoardMap
}

// Named dead of the barrows who walk together.
QuestBarrowBand
{
    Base                QuestCommon
    QuestType           KillMonsterGroup
    MinCount            2
    MaxCount            2
    MinLevelChange      -2
    MaxLevelChange      2
    LegendChance        0
    XpMinRewardPerMonster 30
    XpMaxRewardPerMonster 45
    MoneyRewardMinMultiplier 1
    MoneyRewardMaxMultiplier 2
    ScoreBase           300
    TitleList           QuestTitleBarrowBand
    TextList            QuestTextBarrowBand
    RandomQuestChance   1
}

// Two named monsters of rival kinds meet on the moor; left alone, war follows.
EventMootOnTheMoor
{
    Base                QuestCommon
    QuestType           Meeting
    Announce            1
    MinCount            2
    MaxCount            2
    MinLevelChange      -2
    MaxLevelChange      2
    LegendChance        0
    MinEventTime        120
    MaxEventTime        240
    ScoreBase           200
    TitleList           EventTitleMoot
    TextList            EventTextMoot
    RandomEventChance   1
}

// Two kinds of the wild fall out with each other.
EventFeud
{
    Base                QuestCommon
    QuestType           War
    Announce            1
    HasWorldLevel       0
    ActiveQuest         0
    ReputationMult      2
    // Wide enough to reach the court below the barrows, whose dead may fall out with it
    MinLevelChange      -3
    MaxLevelChange      10
    MinEventTime        300
    MaxEventTime        600
    TitleList           EventTitleFeud
    TextList            EventTextFeud
    RandomEventChance   1
}

// Spike pits dug into the streets by night.
EventSpikedStreets
{
    Base                QuestCommon
    QuestType           TownTraps
    Announce            1
    HasWorldLevel       0
    MinCount            2
    MaxCount            3
    ScoreBase           60
    TitleList           EventTitleSpikes
    TextList            EventTextSpikes
    RandomEventChance   1
}

// Raiders build a barricade before the town or a covenant's house and come out of it.
EventRaidersAtTheGate
{
    Base                QuestCommon
    QuestType           TownAttack
    Announce            1
    HasWorldLevel       0
    AttackTownCenterChance 0.5
    MaxDistance         160
    MinCount            3
    MaxCount            5
    MinEventTime        30
    MaxEventTime        60
    TownAttackChance    0.5
    ScoreBase           250
    TitleList           EventTitleRaiders
    TextList            EventTextRaiders
    RandomEventChance   1
}

// A thief goes from stall to stall.
EventStallThief
{
    Base                QuestCommon
    QuestType           Thief
    Announce            1
    HasWorldLevel       0
    LevelChange         0
    MinItemsStolen      1
    MaxItemsStolen      2
    MinEventTime        60
    MaxEventTime        120
    ShowThiefChance     0.3
    StealItemChance     0.3
    ThiefLeaveChance    0.2
    EffectModelName     "Effects/dustBurst.mdl"
    ScoreBase           120
    TitleList           EventTitleThief
    TextList            EventTextThief
    RandomEventChance   1
}

// Someone has fouled the town's flour or its ale, and prices climb.
EventFouledStores
{
    Base                QuestCommon
    QuestType           PoisonedSupply
    Announce            1
    // What makes the stores safe again lies on the quest's level.
    MinCount            2
    MaxCount            3
    StartMult           1.5
    MultChange          0.25
    MaxMult             3
    SupplyChangeChance  0.2
    MinEventTime        120
    MaxEventTime        240
    TitleList           EventTitleFouled
    // What was fouled, named in the quest's texts; a line with "Food" in it fouls the food.
    TextList            "$$FouledFood$$"
    TextList            "$$FouledAle$$"
    RandomEventChance   1
}

// The barrow dead drag their rattling cairns to the walls and hurl bone at the town.
EventBarrowSiege
{
    Base                QuestCommon
    QuestType           Siege
    ActiveQuest         0
    CanRemoveFromAge    0
    ReturnForReward     0
    Announce            1
    MonsterType         RattlingCairn
    MinCount            2
    MaxCount            3
    MinEventTime        20
    MaxEventTime        40
    ProjectileChance    0.5
    DamageMult          1.5
    EndChance           0.02
    TitleList           EventTitleSiege
    TextList            EventTextSiege
    RandomEventChance   1
}

// A grave ghoul that keeps its peace asks for the beasts that dig at its graves.
QuestGhoulsGrudge
{
    Base                QuestCommon
    QuestType           MonsterQuest
    XpMinRewardPerMonster 20
    XpMaxRewardPerMonster 30
    MoneyRewardMinMultiplier 0.5
    MoneyRewardMaxMultiplier 1
    ScoreBase           150
    TitleList           QuestTitleGhoulsGrudge
    TextList            QuestTextGhoulsGrudge
    RandomQuestChance   1
}
