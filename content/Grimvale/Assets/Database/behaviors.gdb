// How monsters and NPCs think. A monster archetype names its BehaviorStack: the
// behaviours it may run, the first the most urgent. A behaviour reads its
// tuning from the entry the archetype names in "<behaviour>Data" (IdleData,
// JumpData, ...), else from "BehaviorDataDefault<behaviour>"; a few of them
// read keys of the archetype entry itself (Melee, Ranged, Suicide, Teleport).
// Times are seconds, distances world units (a grid cell is 16).

// ------------------------------------------------------------------ stacks

// Wolves and hounds: a leap at whoever comes near, their bites, then the chase.
BeastPack
{
    Type        BehaviorStack
    Behavior    Jump
    Behavior    UseSkill
    Behavior    Melee
    Behavior    ReturnHome
    Behavior    Idle
    Behavior    Sleep
}

// Skeletons walk straight at the living and hit until one of them falls.
RestlessRanks
{
    Type        BehaviorStack
    Behavior    UseSkill
    Behavior    Melee
    Behavior    ReturnHome
    Behavior    Idle
    Behavior    Sleep
}

// Archers keep their distance: they step back from what comes too close,
// shoot from where they stand and walk up only to get in range.
BarrowArcherRanks
{
    Type        BehaviorStack
    Behavior    Retreat
    Behavior    Ranged
    Behavior    UseSkill
    Behavior    Approach
    Behavior    ReturnHome
    Behavior    Idle
    Behavior    Sleep
}

// Hexers blink away from a blade, cast, and fight hand to hand only when cornered.
BarrowHexerRanks
{
    Type        BehaviorStack
    Behavior    Teleport
    Behavior    UseSkill
    Behavior    Approach
    Behavior    Melee
    Behavior    ReturnHome
    Behavior    Idle
    Behavior    Sleep
}

// A cairn cannot move: it rattles and calls its wisps while the living are near.
CairnCall
{
    Type        BehaviorStack
    Behavior    Spawner
    Behavior    Sleep
}

// A covenant's members join its raid, heal at its lifestone and pray, and
// otherwise stroll like the townsfolk they were.
CovenantMemberRanks
{
    Type        BehaviorStack
    Behavior    TeleportRaid
    Behavior    LifestoneRegen
    Behavior    Pray
    Behavior    ReturnHome
    Behavior    Idle
    Behavior    Sleep
}

// The folk of the town stroll about their spot and go back to it.
TownStroll
{
    Type        BehaviorStack
    Behavior    ReturnHome
    Behavior    Idle
    Behavior    Sleep
}

// Barrow priests raise their fallen, pray when their power runs low and cast
// from a distance before they close in.
BarrowPriestRanks
{
    Type        BehaviorStack
    Behavior    RaiseDead
    Behavior    Pray
    Behavior    UseSkill
    Behavior    Approach
    Behavior    Melee
    Behavior    ReturnHome
    Behavior    Idle
    Behavior    Sleep
}

// Ghouls fight whoever comes near and feed on the dead in between.
GhoulPack
{
    Type        BehaviorStack
    Behavior    Melee
    Behavior    EatCorpse
    Behavior    ReturnHome
    Behavior    Idle
    Behavior    Sleep
}

// ------------------------------------------------------------------ data of the sample monsters

BehaviorDataPriestRaiseDead
{
    Type                BehaviorData
    MaxRange            320
    RaiseAnyFriendly    1
    RaiseTime           10
    AnimName            "cast"
    EffectName          "Effects/dustBurst.mdl"
    EffectTime          2
}

BehaviorDataPilgrimPray
{
    Type                BehaviorData
    MinPrayTime         20
    MaxPrayTime         40
}

BehaviorDataPriestPray
{
    Type                BehaviorData
    MinPrayTime         15
    MaxPrayTime         25
}

BehaviorDataGhoulEatCorpse
{
    Type                BehaviorData
    MaxRange            400
    SenseTime           4
    AnimName            "attack"
    MaxCorpsesToEat     3
    StatusEffect        Sated
    HealthRegen         0.25
    CanMove             1
    VictimEffect        "Effects/boneChips.mdl"
}

// Wolves howl to each other across the grove.
BehaviorDataBeastIdle
{
    Type                    BehaviorData
    MinIdleThinkTime        1
    MaxIdleThinkTime        2
    MinIdleSoundTime        6
    MaxIdleSoundTime        12
    MinStayStillTime        3
    MaxStayStillTime        6
    IdleSoundChance         0.3
    IdleSoundAnswerChance   0.8
    IdleDistance            800
    MinSoundDistance        300
    MaxSoundDistance        700
}

BehaviorDataBeastJump
{
    Type            BehaviorData
    MinRange        80
    MaxRange        220
    AttemptTime     4
    AttemptChance   0.4
}

BehaviorDataArcherRetreat
{
    Type                    BehaviorData
    MinRange                60
    RetreatTime             4
    RetreatDistance         120
    LowHealth               0.25
    DontRunWhenTargeted     0
}

BehaviorDataArcherApproach
{
    Type                BehaviorData
    MaxOptimalRange     180
    MaxRange            240
}

BehaviorDataHexerApproach
{
    Type                BehaviorData
    MaxOptimalRange     150
    MaxRange            220
}

BehaviorDataCairnSpawner
{
    Type            BehaviorData
    MaxRange        250
    SpawnTime       30
    SpawnEntity     CairnWisp
}

BehaviorDataTownIdle
{
    Type                    BehaviorData
    MinIdleThinkTime        2
    MaxIdleThinkTime        4
    MinIdleSoundTime        20
    MaxIdleSoundTime        40
    MinStayStillTime        8
    MaxStayStillTime        16
    IdleSoundChance         0.1
    IdleSoundAnswerChance   0.2
    IdleDistance            600
    MinSoundDistance        200
    MaxSoundDistance        500
    DontRunWhenTargeted     1
}

// The town's own people keep to their places, where a player finds them again;
// they still greet the square now and then.
BehaviorDataTownStand
{
    Type                    BehaviorData
    MinIdleThinkTime        2
    MaxIdleThinkTime        4
    MinIdleSoundTime        20
    MaxIdleSoundTime        40
    MinStayStillTime        8
    MaxStayStillTime        16
    IdleSoundChance         0.1
    IdleSoundAnswerChance   0.2
    IdleDistance            600
    MinSoundDistance        200
    MaxSoundDistance        500
    DontMove                1
}

// The wolves' howls answer one another.
CallGroupWolves
{
    Type    Info
}

// What a cairn calls up: a pale light with no will of its own.
CairnWisp
{
    Type        Actor
    ModelName   "Monsters/wisp.mdl"
    Radius      6
    SolidType   Transparent
    ObjectType  Monster
}

// ------------------------------------------------------------------ defaults

// A covenant's raiders go back through the gate when far from the raided
// lifestone and not in a close fight; its members heal at their own.
BehaviorDataDefaultTeleportRaid
{
    Type                BehaviorData
    MaxRange            1200
    MaxRangeWithEnemy   300
}

BehaviorDataDefaultLifestoneRegen
{
    Type                BehaviorData
    MaxDistance         400
}

BehaviorDataDefaultDestroyCorpse
{
    Type                BehaviorData
    MaxRange            250
    DestroyTime         12
}

BehaviorDataDefaultIdle
{
    Type                    BehaviorData
    MinIdleThinkTime        1
    MaxIdleThinkTime        3
    MinIdleSoundTime        8
    MaxIdleSoundTime        16
    MinStayStillTime        4
    MaxStayStillTime        8
    IdleSoundChance         0.2
    IdleSoundAnswerChance   0.5
    IdleDistance            800
    MinSoundDistance        300
    MaxSoundDistance        700
}

BehaviorDataDefaultApproach
{
    Type                BehaviorData
    MaxOptimalRange     100
    MaxRange            200
}

BehaviorDataDefaultRetreat
{
    Type                BehaviorData
    MinRange            48
    RetreatTime         5
    RetreatDistance     96
}

BehaviorDataDefaultSpawner
{
    Type            BehaviorData
    MaxRange        200
    SpawnTime       30
}

BehaviorDataDefaultJump
{
    Type            BehaviorData
    MinRange        100
    MaxRange        300
    AttemptTime     5
    AttemptChance   0.5
}

BehaviorDataDefaultFollowLeader
{
    Type                BehaviorData
    MaxOptimalRange     48
    MaxRange            96
}

BehaviorDataDefaultAvoidLeader
{
    Type        BehaviorData
    MinRange    20
}

BehaviorDataDefaultTeleportToLeader
{
    Type                BehaviorData
    MaxOptimalRange     64
    MaxRange            900
}

BehaviorDataDefaultAdventure
{
    Type                            BehaviorData
    StepDistance                    256
    MaxRandomOffset                 64
    MaxFailuresToChangeFinalGoal    3
}
