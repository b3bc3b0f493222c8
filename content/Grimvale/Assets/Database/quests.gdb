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
    HasDestWorldLevel   1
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
    XpMinRewardPerMonster 40
    XpMaxRewardPerMonster 60
    ScoreBase           200
    TitleList           QuestTitleSighting
    TextList            QuestTextSighting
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
}
