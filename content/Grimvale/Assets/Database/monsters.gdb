// Monster archetypes, the monster types made from them and what they carry.

// ------------------------------------------------------------------ attachments

Torch
{
    Type        Attachment
    ModelName   "Props/torch.mdl"
    TagName     "HandSecondary"
    Scale       1
}
RustyHelm
{
    Type        Attachment
    ModelName   "Props/helmRusty.mdl"
    TagName     "Head"
    Scale       1
}
HornedHelm
{
    Type        Attachment
    ModelName   "Props/helmHorned.mdl"
    TagName     "Head"
    Scale       1.1
}
// Each skeleton draws its own helm; the rusty one twice as often.
AnyHelm
{
    Type             Attachment
    RandomAttachment RustyHelm
    RandomAttachment RustyHelm
    RandomAttachment HornedHelm
}

// ------------------------------------------------------------------ archetypes

Beasts
{
    Type                        MonsterArchetype
    Class                       ClassMonsterGeneric
    ArchetypeName               "$$Beast$$"
    // What a quest asks the player to bring back from them.
    QuestItemName               "$$QuestItemPelt$$"
    FactionName                 "Wilds"
    ModelName                   "Monsters/wolf.mdl"
    BaseAggressionRange         220
    BaseHidingAggressionRange   90
    BaseSpeed                   150
    MinSprintSpeed              180
    MaxSprintSpeed              230
    IdleDistance                1000
    InitChance                  1
    SpawnChance                 1
    AttackTime                  1.4
    AttackTimeSpread            0.2
    SensesTime                  0.5
    HearingTime                 1
    BaseResistanceCold          10
    BaseResistancePoison        5
    XpMult                      1
    ScoreForKill                10
    CanBeEaten                  1
    LootExtraMoney              0
    CanBeGuard                  1
    GuardValueMult              1
    CanBeAttacked               1
    CanBeSelected               1
    CanBeHurt                   1
    CanBeCriticallyHit          1
    CanGetDeepWounds            1
    CanLifeBeStolen             1
    CanTurn                     1
    CanMove                     1
    Follower                    Beasts
    // Quests may send them into town, and they rise up in numbers
    CanBeSpawned                1
    CanHaveUprising             1
    Skill                       "Pounce"
    Skill                       "Maul"
    Skill                       "Skulk"
    Skill                       "Spring"
    Radius                      14
    SelectRadius                18
    Scale                       1
    RandomScale                 1
    MinRandomScale              0.9
    MaxRandomScale              1.1
    OnSightSound                "Sounds/wolfGrowl.wav"
    AttackSoundNormalHit        "Sounds/bite.wav"
    AttackSoundNormalMiss       "Sounds/snap.wav"
    MinSkillWaitFullHealth      6
    MaxSkillWaitFullHealth      9
    MinSkillWaitLowHealth       2
    MaxSkillWaitLowHealth       4
    LowHealthPercent            0.3
    HideChance                  0.1
    DeathFadeTime               4
    Alpha                       1
    HealthMult                  1
    AttackMult                  1
    DefenseMult                 1
    ArmorMult                   1
    BehaviorStack               BeastPack
    IdleData                    BehaviorDataBeastIdle
    JumpData                    BehaviorDataBeastJump
    IdleSound                   "Sounds/wolfHowl.wav"
    IdleCallGroupName           CallGroupWolves
    ChaseTime                   10
    ChaseGiveUpSound            "Sounds/wolfWhine.wav"
    // The fight's music (Database/music.gdb)
    Music                       MusicBeasts
    SprintChance                0.5
    HealingHateMult             0.5
    EnemyStealthedAggressionMultiplier 0.5
    EnemyStealthedAggressionChance     0.5
}

Restless
{
    Type                        MonsterArchetype
    Class                       ClassMonsterGeneric
    ArchetypeName               "$$Undead$$"
    QuestItemName               "$$QuestItemBoneCharm$$"
    FactionName                 "Barrows"
    ModelName                   "Monsters/skeleton.mdl"
    BaseAggressionRange         180
    BaseSpeed                   110
    MinSprintSpeed              120
    MaxSprintSpeed              140
    IdleDistance                1000
    InitChance                  1
    SpawnChance                 0.8
    AttackTime                  1.8
    AttackTimeSpread            0.1
    SensesTime                  1
    HearingTime                 2
    BaseResistancePhysical      5
    BaseResistanceCold          25
    BaseResistancePoison        50
    DamagePercentCold           0.2
    XpMult                      1.2
    ScoreForKill                12
    CanBeGuard                  1
    GuardValueMult              1
    CanBeBoss                   1
    CanBeRaised                 1
    CanBeEaten                  1
    // Quests may send them into town, raise them up or have them carry someone off
    CanBeSpawned                1
    CanHaveUprising             1
    CanKidnap                   1
    CanBeAttacked               1
    CanBeSelected               1
    CanBeHurt                   1
    CanBeCriticallyHit          1
    CanTurn                     1
    CanMove                     1
    Attachment                  AnyHelm
    Radius                      12
    SelectRadius                16
    Scale                       1
    LightIntensity              0.4
    LightColor                  "0.4 0.6 1"
    Enhancement                 "BoneArmour"
    DeathSkill                  "BoneBurst"
    AttackSoundNormalHit        "Sounds/boneHit.wav"
    CombatEffectNormalHit       "Effects/boneChips.mdl"
    MinSkillWaitFullHealth      8
    MaxSkillWaitFullHealth      12
    MinSkillWaitLowHealth       3
    MaxSkillWaitLowHealth       5
    LowHealthPercent            0.25
    HiddenWhenDead              0
    DeathFadeTime               6
    Alpha                       1
    HealthMult                  1
    AttackMult                  1
    DefenseMult                 1
    ArmorMult                   1
    BehaviorStack               RestlessRanks
    ChaseTime                   6
    SprintChance                0.2
    HealingHateMult             0.5
    EnemyStealthedAggressionMultiplier 0.5
    EnemyStealthedAggressionChance     0.3
}

// Skeleton archers: they shoot from a distance and step back from a blade.
BarrowArchers
{
    Base                        Restless
    ModelName                   "Monsters/skeletonArcher.mdl"
    BaseAggressionRange         240
    BehaviorStack               BarrowArcherRanks
    RetreatData                 BehaviorDataArcherRetreat
    ApproachData                BehaviorDataArcherApproach
    MinFireRange                80
    MaxFireRange                240
    ProjName                    "BoneArrowShot"
    ProjAnim                    "throw"
    ProjDamage                  4
    ProjAttackSpeed             2
}

// The barrows' hexers: bolts from afar, and a blink away from whoever closes in.
BarrowHexers
{
    Base                        Restless
    ModelName                   "Monsters/hexbones.mdl"
    BaseAggressionRange         220
    BehaviorStack               BarrowHexerRanks
    ApproachData                BehaviorDataHexerApproach
    MinRange                    48
    TeleportTime                8
    HealthMult                  0.8
}

// Heaps of bones that rattle and call up wisps; they never move.
BarrowCairns
{
    Base                        Restless
    ModelName                   "Monsters/cairn.mdl"
    BaseSpeed                   0
    MinSprintSpeed              0
    MaxSprintSpeed              0
    CanMove                     0
    CanTurn                     0
    CanBeRaised                 0
    BehaviorStack               CairnCall
    SpawnerData                 BehaviorDataCairnSpawner
    HealthMult                  2
}

// Priests of the barrows: they call their fallen back and pray for power.
BarrowPriests
{
    Base                        Restless
    ArchetypeName               "$$BarrowPriest$$"
    BehaviorStack               BarrowPriestRanks
    RaiseDeadData               BehaviorDataPriestRaiseDead
    PrayData                    BehaviorDataPriestPray
}

// The keepers of the depths' sealed halls: they stand where the barrow put
// them, and no call, quest or covenant brings one anywhere else.
BarrowWardens
{
    Base                        Restless
    ArchetypeName               "$$BarrowWarden$$"
    SpawnChance                 0
    CanBeGuard                  0
    CanBeBoss                   0
    CanBeRaised                 0
    CanBeEaten                  0
    CanBeSpawned                0
    CanHaveUprising             0
    CanKidnap                   0
}

// Ghouls fight like wolves and feed on the dead between fights.
Ghouls
{
    Base                        Beasts
    ArchetypeName               "$$GraveGhoul$$"
    FactionName                 "HollowCourt"
    BehaviorStack               GhoulPack
    EatCorpseData               BehaviorDataGhoulEatCorpse
    CanBeEaten                  0
    // A ghoul that wants the beasts off its graves may ask a player to see to them
    CanGiveMonsterQuest         1
}

// The folk of the town square; never spawned among monsters.
Townsfolk
{
    Type                        MonsterArchetype
    Class                       ClassMonsterGeneric
    ArchetypeName               "$$TownsPerson$$"
    FactionName                 "Town"
    ModelName                   "Chars/townsfolk.mdl"
    Npc                         1
    NpcType                     VendorBasic
    GivesQuests                 1
    // Only the strangers of a quest are rescued, given deliveries or escorted.
    CanBeRescued                0
    CanReceiveDelivery          0
    CanBeEscorted               0
    CanBeAttacked               0
    CanBeSelected               1
    CanTurn                     1
    CanMove                     1
    Attachment                  Torch
    BaseSpeed                   90
    IdleDistance                600
    Radius                      12
    SelectRadius                16
    Scale                       1
    MaxLookAtDistance           200
    RandomNameFile              "npcsMale"
    Alpha                       1
    HealthMult                  1
    AttackMult                  1
    DefenseMult                 1
    ArmorMult                   1
    BehaviorStack               TownStroll
    IdleData                    BehaviorDataTownIdle
    DeathFadeTime               10
}

// ------------------------------------------------------------------ monster types

GreyWolf
{
    Type            MonsterType
    Archetype       Beasts
    Name            "$$GreyWolf$$"
    PluralName      "$$GreyWolves$$"
    MinLevel        1
    MaxLevel        8
    Rarity          Common
    UniqueVersion   OldGreymaw
    ChildMonsterType WolfCub
    CountAsKill     1
    ObjectType      Monster
    ModelName       "Monsters/greyWolf.mdl"
}
WolfCub
{
    Type              MonsterType
    Archetype         Beasts
    Name              "$$WolfCub$$"
    PluralName        "$$WolfCubs$$"
    MinLevel          1
    MaxLevel          4
    Rarity            Normal
    Scale             0.7
    ParentMonsterType GreyWolf
    CountAsKill       1
    ObjectType      Monster
    ModelName       "Monsters/wolfCub.mdl"
}
// The hounds of the wet lowlands, the commonest spawn of the wild areas.
MarshHound
{
    Type            MonsterType
    Archetype       Beasts
    Name            "$$MarshHound$$"
    PluralName      "$$MarshHounds$$"
    MinLevel        1
    MaxLevel        12
    Rarity          Normal
    CountAsKill     1
    ObjectType      Monster
    ModelName       "Monsters/marshHound.mdl"
}
// The old leader of the grey wolves, met once in a world.
OldGreymaw
{
    Base            GreyWolf
    Name            "$$OldGreymaw$$"
    Rarity          Unique
    MinLevel        5
    MaxLevel        10
    Scale           1.3
    BaseResistanceFire 10
    BaseMonsterType GreyWolf
    ObjectType      Monster
    ModelName       "Monsters/oldGreymaw.mdl"
}
BarrowSkeleton
{
    Type            MonsterType
    Archetype       Restless
    Name            "$$BarrowSkeleton$$"
    PluralName      "$$BarrowSkeletons$$"
    MinLevel        3
    MaxLevel        12
    Rarity          Uncommon
    LegendVersion   AshenLich
    CountAsKill     1
    ObjectType      Monster
    ModelName       "Monsters/barrowSkeleton.mdl"
}
// What is left of the barrow folk, the commonest spawn of the barrows.
BarrowShade
{
    Type            MonsterType
    Archetype       Restless
    Name            "$$BarrowShade$$"
    PluralName      "$$BarrowShades$$"
    MinLevel        2
    MaxLevel        16
    Rarity          Normal
    CountAsKill     1
    ObjectType      Monster
    ModelName       "Monsters/barrowShade.mdl"
}
BoneArcher
{
    Type            MonsterType
    Archetype       Restless
    Name            "$$BoneArcher$$"
    PluralName      "$$BoneArchers$$"
    MinLevel        5
    MaxLevel        14
    Rarity          Rare
    Skill           "BoneArrow"
    HideSurface     2
    CountAsKill     1
    ObjectType      Monster
    ModelName       "Monsters/boneArcher.mdl"
}
// The lord of the barrows, waiting at the bottom of his halls.
HollowKing
{
    Type            MonsterType
    Archetype       Restless
    Name            "$$HollowKing$$"
    Level           12
    Rarity          Boss
    Scale           1.5
    LightIntensity  0.8
    LightColor      "DeepSkyBlue"
    FactionName     "HollowCourt"
    CountAsKill     1
    ObjectType      Monster
    ModelName       "Monsters/hollowKing.mdl"
}
AshenLich
{
    Type            MonsterType
    Archetype       Restless
    Name            "$$AshenLich$$"
    MinLevel        15
    MaxLevel        30
    Rarity          Legend
    BaseResistanceFire 40
    DeathSkill      "AshStorm"
    ObjectType      Monster
    ModelName       "Monsters/ashenLich.mdl"
}
BarrowBowman
{
    Type            MonsterType
    Archetype       BarrowArchers
    Name            "$$BarrowBowman$$"
    PluralName      "$$BarrowBowmen$$"
    MinLevel        2
    MaxLevel        14
    Rarity          Normal
    Skill           "BoneArrow"
    CountAsKill     1
    ObjectType      Monster
    ModelName       "Monsters/barrowBowman.mdl"
}
BarrowHexer
{
    Type            MonsterType
    Archetype       BarrowHexers
    Name            "$$BarrowHexer$$"
    PluralName      "$$BarrowHexers$$"
    MinLevel        4
    MaxLevel        16
    Rarity          Normal
    Skill           "BoneArrow"
    CountAsKill     1
    ObjectType      Monster
    ModelName       "Monsters/barrowHexer.mdl"
}
RattlingCairn
{
    Type            MonsterType
    Archetype       BarrowCairns
    Name            "$$RattlingCairn$$"
    PluralName      "$$RattlingCairns$$"
    MinLevel        3
    MaxLevel        16
    Rarity          Normal
    CountAsKill     1
    ObjectType      Monster
    ModelName       "Monsters/rattlingCairn.mdl"
}
Merchant
{
    Type            MonsterType
    Archetype       Townsfolk
    Name            "$$Merchant$$"
    Level           5
    Rarity          Normal
    Vendor          1
    ObjectType      Monster
    ModelName       "Monsters/merchant.mdl"
}
// The network baseline of monsters: never spawned, its levels lie beyond any level.
MonsterOrc
{
    Type            MonsterType
    Archetype       Beasts
    Name            "$$GreyWolf$$"
    PluralName      "$$GreyWolves$$"
    MinLevel        100000
    MaxLevel        100000
    Rarity          Normal
}

// The barrow depths spawn both; quests and layouts name them too.
BarrowPriest
{
    Type            MonsterType
    Archetype       BarrowPriests
    Name            "$$BarrowPriest$$"
    PluralName      "$$BarrowPriests$$"
    MinLevel        4
    MaxLevel        16
    Rarity          Normal
    Skill           "SkillPrayer"
    CountAsKill     1
}
GraveGhoul
{
    Type            MonsterType
    Archetype       Ghouls
    Name            "$$GraveGhoul$$"
    PluralName      "$$GraveGhouls$$"
    MinLevel        3
    MaxLevel        14
    Rarity          Normal
    CountAsKill     1
}
// The keeper of a sealed hall in the barrow depths: its fall is the word
// that crumbles the seal across the hall's alcove.
BarrowWarden
{
    Type            MonsterType
    Archetype       BarrowWardens
    Name            "$$BarrowWarden$$"
    PluralName      "$$BarrowWardens$$"
    MinLevel        6
    MaxLevel        16
    Rarity          Rare
    Scale           1.2
    TriggerOnDeath  "WardenFallen"
    CountAsKill     1
    ObjectType      Monster
    ModelName       "Monsters/barrowWarden.mdl"
}
