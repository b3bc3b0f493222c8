// The town's characters by their NpcType (the monster type "Npc" + the type's
// name) and the wanderers who may be talked into a covenant.

// ------------------------------------------------------------------ town characters

TownNpcBase
{
    Base                        Townsfolk
    BaseOnly                    1
    GivesQuests                 1
    IdleData                    BehaviorDataTownStand
    NpcChat                     ChatTownGreeting
    NpcChat                     ChatTownVeteran
    NpcChat                     ChatRain
    NpcChat                     ChatTownAttackRepelled
    NpcChat                     ChatPlayerDeath
    NpcChat                     ChatFoundUniqueItem
}

ArchetypeNpcWarmaster
{
    Base                        TownNpcBase
    ArchetypeName               "$$NpcTypeWarmaster$$"
    NpcType                     Warmaster
    IntroText                   "IntroWarmaster"
    NpcChat                     ChatWarmaster
}
ArchetypeNpcApothecary
{
    Base                        TownNpcBase
    ArchetypeName               "$$NpcTypeApothecary$$"
    NpcType                     Apothecary
    IntroText                   "IntroApothecary"
    RandomNameFile              "npcsFemale"
    NpcChat                     ChatApothecary
}
ArchetypeNpcSteward
{
    Base                        TownNpcBase
    ArchetypeName               "$$NpcTypeSteward$$"
    NpcType                     Steward
    IntroText                   "IntroSteward"
    NpcChat                     ChatSteward
}
// The tutor stays only until the first lesson is learnt.
ArchetypeNpcTutor
{
    Base                        TownNpcBase
    ArchetypeName               "$$NpcTypeTutor$$"
    NpcType                     Tutor
    GivesQuests                 0
    IntroText                   "IntroTutor"
    NpcChat                     ChatTutor
}

NpcBase
{
    Type                        MonsterType
    BaseOnly                    1
    Level                       1
    Rarity                      Normal
}
NpcWarmaster
{
    Base                        NpcBase
    Archetype                   ArchetypeNpcWarmaster
    Name                        "$$NpcTypeWarmaster$$"
}
NpcApothecary
{
    Base                        NpcBase
    Archetype                   ArchetypeNpcApothecary
    Name                        "$$NpcTypeApothecary$$"
}
NpcSteward
{
    Base                        NpcBase
    Archetype                   ArchetypeNpcSteward
    Name                        "$$NpcTypeSteward$$"
}
NpcTutor
{
    Base                        NpcBase
    Archetype                   ArchetypeNpcTutor
    Name                        "$$NpcTypeTutor$$"
}

// ------------------------------------------------------------------ the vendors

ArchetypeNpcVendorBasic
{
    Base                        TownNpcBase
    ArchetypeName               "$$NpcTypeVendorBasic$$"
    NpcType                     VendorBasic
    IntroText                   "IntroVendorBasic"
}
ArchetypeNpcVendorWeapon
{
    Base                        TownNpcBase
    ArchetypeName               "$$NpcTypeVendorWeapon$$"
    NpcType                     VendorWeapon
    IntroText                   "IntroVendorWeapon"
}
ArchetypeNpcVendorArmor
{
    Base                        TownNpcBase
    ArchetypeName               "$$NpcTypeVendorArmor$$"
    NpcType                     VendorArmor
    IntroText                   "IntroVendorArmor"
    RandomNameFile              "npcsFemale"
}
ArchetypeNpcVendorGuard
{
    Base                        TownNpcBase
    ArchetypeName               "$$NpcTypeVendorGuard$$"
    NpcType                     VendorGuard
    IntroText                   "IntroVendorGuard"
}
ArchetypeNpcGambler
{
    Base                        TownNpcBase
    ArchetypeName               "$$NpcTypeGambler$$"
    NpcType                     Gambler
    IntroText                   "IntroGambler"
}

// What every vendor shares: its stock follows the player's level and one
// slot of it changes every few minutes while nobody browses it.
VendorBase
{
    Base                        NpcBase
    BaseOnly                    1
    Vendor                      1
    ItemChangeTime              240
    MagicChance                 10
    MinSpread                   1
    MaxSpread                   2
    AboveLevelChance            0.1
    AboveLevelSpread            2
    ClassSkewChance             0.5
    MaxItemGenerationTries      20
}
// Potions, food and odds and ends, and a little of everything else.
NpcVendorBasic
{
    Base                        VendorBase
    Archetype                   ArchetypeNpcVendorBasic
    Name                        "$$NpcTypeVendorBasic$$"
    AllowWeapons                1
    AllowArmor                  1
    AllowMisc                   1
}
NpcVendorWeapon
{
    Base                        VendorBase
    Archetype                   ArchetypeNpcVendorWeapon
    Name                        "$$NpcTypeVendorWeapon$$"
    AllowWeapons                1
    MagicChance                 25
}
NpcVendorArmor
{
    Base                        VendorBase
    Archetype                   ArchetypeNpcVendorArmor
    Name                        "$$NpcTypeVendorArmor$$"
    AllowArmor                  1
    MagicChance                 25
}
// Sells guards for a covenant's house and buys them back.
NpcVendorGuard
{
    Base                        VendorBase
    Archetype                   ArchetypeNpcVendorGuard
    Name                        "$$NpcTypeVendorGuard$$"
    GuardVendor                 1
}
// Nothing of its stock is known until it is paid for; each piece is a chance in a hundred.
NpcGambler
{
    Base                        VendorBase
    Archetype                   ArchetypeNpcGambler
    Name                        "$$NpcTypeGambler$$"
    Gambler                     1
    MagicChance                 60
    AllowWeapons                1
    AllowArmor                  1
    MinGambleSucessChance       20
    MaxGambleSucessChance       60
    MinRandomItemsToGenerate    0
    MaxRandomItemsToGenerate    0
}

// What each of them says besides the town's common lines.
ChatWarmaster
{
    Base ChatCommon
    DialogType Normal
    ChatText ChatWarmaster1
    ChatText ChatWarmaster2
}
ChatApothecary
{
    Base ChatCommon
    DialogType Normal
    ChatText ChatApothecary1
    ChatText ChatApothecary2
}
ChatSteward
{
    Base ChatCommon
    DialogType Normal
    ChatText ChatSteward1
    ChatText ChatSteward2
}
ChatTutor
{
    Base ChatCommon
    DialogType Normal
    DynamicChance 0
    ChatText ChatTutor1
    ChatText ChatTutor2
}

// ------------------------------------------------------------------ wanderers

// Folk met on the roads, who may join a covenant that asks them: nobody to
// rescue, deliver to or escort, so a player who talks to one may recruit it.
PotentialRecruitBase
{
    Base                        Townsfolk
    BaseOnly                    1
    NpcType                     None
    GivesQuests                 0
    CanBeRescued                0
    CanReceiveDelivery          0
    CanBeEscorted               0
    CanBeAttacked               1
    CanBeHurt                   1
    CanBeCriticallyHit          1
    IdleDistance                160
    IntroText                   "IntroRecruit"
    // A covenant's members rise again at its lifestone.
    CanBeRaised                 1
    BehaviorStack               CovenantMemberRanks
    PrayData                    BehaviorDataPilgrimPray
}
ArchetypeNpcPotentialRecruitWarrior
{
    Base                        PotentialRecruitBase
    ArchetypeName               "$$RecruitWarrior$$"
}
ArchetypeNpcPotentialRecruitRogue
{
    Base                        PotentialRecruitBase
    ArchetypeName               "$$RecruitRogue$$"
    RandomNameFile              "npcsFemale"
}
ArchetypeNpcPotentialRecruitMage
{
    Base                        PotentialRecruitBase
    ArchetypeName               "$$RecruitMage$$"
}
ArchetypeNpcPotentialRecruitPriest
{
    Base                        PotentialRecruitBase
    ArchetypeName               "$$RecruitPriest$$"
    RandomNameFile              "npcsFemale"
}

RecruitBase
{
    Type                        MonsterType
    BaseOnly                    1
    MinLevel                    1
    MaxLevel                    40
    Rarity                      Normal
}
RecruitSellsword
{
    Base                        RecruitBase
    Archetype                   ArchetypeNpcPotentialRecruitWarrior
    Name                        "$$RecruitSellsword$$"
}
RecruitCutpurse
{
    Base                        RecruitBase
    Archetype                   ArchetypeNpcPotentialRecruitRogue
    Name                        "$$RecruitCutpurse$$"
}
RecruitHedgeMage
{
    Base                        RecruitBase
    Archetype                   ArchetypeNpcPotentialRecruitMage
    Name                        "$$RecruitHedgeMage$$"
}
RecruitPilgrim
{
    Base                        RecruitBase
    Archetype                   ArchetypeNpcPotentialRecruitPriest
    Name                        "$$RecruitPilgrim$$"
    Skill                       "SkillPrayer"
}
