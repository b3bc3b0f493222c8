// What the quests and world events bring into the world: the strangers a quest
// is about (named after the first character class, "Warden"), the thief, the
// raiders' barricade, the unique monsters that bands and meetings are made of,
// and the effects they carry.

// ------------------------------------------------------------------ archetypes

// Strangers met because of a quest; never spawned among monsters.
QuestFolk
{
    Base                        PotentialRecruitBase
    BaseOnly                    0
    ArchetypeName               "$$NpcTypeOneShot$$"
    CanBeRaised                 0
    CanBeRescued                1
    CanReceiveDelivery          1
    CanBeEscorted               1
}

// The wanderers that prove themselves to a player who wants them in the
// covenant: they join through their quest, not by being asked.
ArchetypeNpcPotentialRecruitWarden
{
    Base                        PotentialRecruitBase
    BaseOnly                    0
    ArchetypeName               "$$RecruitWarden$$"
    CanBeRescued                1
    CanReceiveDelivery          1
    CanBeEscorted               1
}

// What raiders build before the town's gate: it stands, it does not fight.
RaiderWorks
{
    Base                        BarrowCairns
    ArchetypeName               "$$RaiderWorks$$"
    InitChance                  0
    SpawnChance                 0
    CanBeGuard                  0
    CanBeBoss                   0
    CanHaveUprising             0
    CanKidnap                   0
    CanBeSpawned                0
    HealthMult                  6
}

// ------------------------------------------------------------------ strangers

QuestFolkBase
{
    Type            MonsterType
    BaseOnly        1
    Archetype       QuestFolk
    MinLevel        1
    MaxLevel        40
    Rarity          Normal
}
NpcGhostWarden
{
    Base            QuestFolkBase
    Name            "$$QuestGhost$$"
}
NpcRevengeWarden
{
    Base            QuestFolkBase
    Name            "$$QuestMourner$$"
}
NpcRenegadeWarden
{
    Base            QuestFolkBase
    Name            "$$QuestRenegade$$"
}
NpcRescueWarden
{
    Base            QuestFolkBase
    Name            "$$QuestPilgrim$$"
}
NpcEscortWarden
{
    Base            QuestFolkBase
    Name            "$$QuestTraveller$$"
}
NpcDeliveryWarden
{
    Base            QuestFolkBase
    Name            "$$QuestLetterReader$$"
}
NpcVendorWanderingWarden
{
    Base            QuestFolkBase
    Name            "$$NpcTypeVendorWandering$$"
}
NpcThief
{
    Base            QuestFolkBase
    Name            "$$QuestThief$$"
}
RecruitWayfarer
{
    Base            RecruitBase
    Archetype       ArchetypeNpcPotentialRecruitWarden
    Name            "$$RecruitWayfarer$$"
}
MonsterTownAttackGate
{
    Type            MonsterType
    Archetype       RaiderWorks
    Name            "$$RaiderBarricade$$"
    MinLevel        1
    MaxLevel        40
    Rarity          Normal
}

// ------------------------------------------------------------------ unique monsters

// The barrow dead with names of their own; bands and meetings are made of them.
MordrakeThePale
{
    Type            MonsterType
    Archetype       Restless
    Name            "$$MordrakeThePale$$"
    MinLevel        3
    MaxLevel        12
    Rarity          Unique
    Scale           1.2
}
SisterVesk
{
    Type            MonsterType
    Archetype       BarrowHexers
    Name            "$$SisterVesk$$"
    MinLevel        3
    MaxLevel        12
    Rarity          Unique
    Skill           "BoneArrow"
}
Cairnfather
{
    Type            MonsterType
    Archetype       Restless
    Name            "$$Cairnfather$$"
    MinLevel        4
    MaxLevel        14
    Rarity          Unique
    Scale           1.3
}
HollowTam
{
    Type            MonsterType
    Archetype       BarrowArchers
    Name            "$$HollowTam$$"
    MinLevel        2
    MaxLevel        10
    Rarity          Unique
    Skill           "BoneArrow"
}
// A beast of the groves that the hunters have given a name.
Brindlehide
{
    Type            MonsterType
    Archetype       Beasts
    Name            "$$Brindlehide$$"
    MinLevel        3
    MaxLevel        12
    Rarity          Unique
    Scale           1.25
}

// ------------------------------------------------------------------ effects

// The thief in town: unseen until it shows itself at a stall.
StatusEffectThiefStealth
{
    Base                 EffectBase
    Name                 "$$ThiefStealth$$"
    Public               0
    EffectType           OnlyOne
    GroupName            Stealth
    Forever              1
    MustRemainUnknown    1
    EntityState          Stealthed
}

