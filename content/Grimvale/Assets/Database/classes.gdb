// The character classes: two to play and the one that ordinary monsters share.
// Each class's monsters take their attributes from "MonsterAttributes" and the
// class name without "Class"; other classes fall back to MonsterAttributesNpcBase.
// A new character's purse of two gold (StartingMoney in copper) pays for a first
// gift to a rival covenant and the trader's draughts.

// A shield-bearer whose resolve builds in the thick of a fight and fades after it.
ClassWarden
{
    Type                        Class
    Name                        "$$Warden$$"
    PlayerClass                 1
    OfficialClass               1
    StartingMoney               20000
    StartingItem                TravellersPack
    StartingItem                HealingDraught
    AutoStartItem               Hatchet
    Desc                        "$$WardenDesc$$"
    BaseSpeed                   160
    SkillTree                   WardenArms
    SkillTree                   WardenBulwark
    BaseStrength                14
    BaseDexterity               10
    BaseVitality                14
    BaseIntelligence            6
    BaseSpirit                  8
    StrengthPerLevel            2
    DexterityPerLevel           1
    VitalityPerLevel            2
    SpiritPerLevel              1
    DamageMultPerStr            2
    AttackPerDex                2
    DefensePerDex               1.5
    HealthPerVit                6
    HealthPerLevel              4
    CriticalPerInt              0.1
    HealthRegenPerSpr           0.05
    ResistancePerSpr            0.5
    SpecificMissTypePercent     0.05
    PowerName                   "$$Resolve$$"
    PowerColor                  "Gold"
    DecreasingPowerColor        "DarkGoldenrod"
    MaxPower                    100
    PowerStart                  0
    PowerGainOnHit              4
    PowerGainOnCriticalHit      4
    PowerGainOnCrushingBlow     6
    PowerGainOnDamage           2
    PowerGainOnBlockOrParry     5
    PowerGainOnKill             10
    PowerRegenOutsideCombat     -2
    CanDrainPower               1
    PowerDirection              1
    PowerTimer                  3
    PowerDecay                  1
    CombatHealthRegenMultiplier 0.5
    CombatPowerRegenMultiplier  1
    ItemRequirement             ArmorCloth
    ItemRequirement             ArmorLeather
    ItemRequirement             ArmorMail
    ItemRequirement             ArmorPlate
    ItemRequirement             WeaponAxe
    ItemRequirement             WeaponSword
    ItemRequirement             WeaponMace
    ItemRequirement             Shield
    ModelName                   "Chars/warden.mdl"
    SurfaceHead                 1
    SurfaceChest                2
    SurfaceLegs                 3
    SurfaceHandPrimary          4
    SurfaceHandSecondary        5
    Radius                      12
    Scale                       1
    Male                        1
    CombatEffectCriticalHit     "Effects/sparksLarge.mdl"
    CombatEffectCrushingBlow    "Effects/dustBurst.mdl"
    CombatEffectNormalHit       "Effects/sparks.mdl"
    CombatEffectBlock           "Effects/shieldFlash.mdl"
}

// A reader of old marks who draws on a well of mana that refills on its own.
ClassHexer
{
    Type                        Class
    Name                        "$$Hexer$$"
    PlayerClass                 1
    OfficialClass               1
    StartingMoney               20000
    StartingItem                TravellersPack
    StartingItem                ManaTonic
    AutoStartItem               RowanStaff
    Desc                        "$$HexerDesc$$"
    BaseSpeed                   160
    SkillTree                   HexerRunes
    SkillTree                   HexerMending
    BaseStrength                6
    BaseDexterity               9
    BaseVitality                9
    BaseIntelligence            15
    BaseSpirit                  13
    DexterityPerLevel           1
    VitalityPerLevel            1
    IntelligencePerLevel        2
    SpiritPerLevel              2
    DamageMultPerStr            1
    AttackPerDex                1.5
    DefensePerDex               1
    HealthPerVit                4
    HealthPerLevel              2
    PowerPerInt                 4
    PowerPerSpr                 2
    PowerRegenPerInt            0.02
    PowerRegenPerSpr            0.05
    CriticalPerInt              0.2
    HealthRegenPerSpr           0.04
    ResistancePerSpr            1
    SpecificMissTypePercent     0.03
    PowerName                   "$$Mana$$"
    PowerColor                  "RoyalBlue"
    DecreasingPowerColor        "MidnightBlue"
    MaxPower                    -1
    PowerStart                  -1
    PowerRegen                  1
    BasePowerRegen              0.5
    CanRegenPower               1
    MaxPowerOnLevelUp           1
    CombatHealthRegenMultiplier 0.5
    CombatPowerRegenMultiplier  0.75
    ItemRequirement             ArmorCloth
    ItemRequirement             ArmorLeather
    ItemRequirement             WeaponDagger
    ItemRequirement             WeaponStaff
    ItemRequirement             Mana
    ModelName                   "Chars/hexer.mdl"
    SurfaceHead                 1
    SurfaceChest                2
    SurfaceHandPrimary          3
    Radius                      11
    Scale                       0.95
    Male                        0
    CombatEffectCriticalHit     "Effects/runeFlash.mdl"
    CombatEffectNormalHit       "Effects/sparks.mdl"
}

// The class of ordinary monsters; the rules measure resistance against its damage.
ClassMonsterGeneric
{
    Type                        Class
    Name                        "$$Monster$$"
    HealthPerVit                3
    AttackPerDex                1
    DefensePerDex               1
    DamageMultPerStr            1
    SpecificMissTypePercent     0.02
    ModelName                   "Monsters/generic.mdl"
    Radius                      12
    Scale                       1
}

MonsterAttributesMonsterGeneric
{
    BaseStrength          8
    BaseDexterity         8
    BaseVitality          10
    BaseIntelligence      4
    BaseSpirit            4
    StrengthPerLevel      1.5
    DexterityPerLevel     1.2
    VitalityPerLevel      2
    IntelligencePerLevel  0.5
    SpiritPerLevel        0.5
    MinDamage             2
    MaxDamage             5
    MinDamagePerLevel     1.1
    MaxDamagePerLevel     1.8
    BaseArmor             4
    ArmorPerLevel         2.5
    BaseResistance        0
    ResistancePerLevel    1
}

// Every class without its own values: town folk and the playable classes' recruits.
MonsterAttributesNpcBase
{
    BaseStrength          10
    BaseDexterity         10
    BaseVitality          12
    BaseIntelligence      8
    BaseSpirit            8
    StrengthPerLevel      1
    DexterityPerLevel     1
    VitalityPerLevel      1.5
    IntelligencePerLevel  1
    SpiritPerLevel        1
    MinDamage             3
    MaxDamage             6
    MinDamagePerLevel     1
    MaxDamagePerLevel     1.5
    BaseArmor             6
    ArmorPerLevel         2
    ResistancePerLevel    0.5
}

// The menus' stand-in outside a game: the user's own skill points are spent
// on its trees. No one plays it.
ClassFake
{
    Type                        Class
    Name                        "$$FakeClass$$"
    PlayerClass                 0
    OfficialClass               0
    SkillTree                   WardenArms
    SkillTree                   WardenBulwark
}
