// Skills and the skill trees of the playable classes. A skill's values grow per
// level through its PerLevel entry, which must come before the skill.
// Skills bought with skill points keep their points in the slot of their tree
// position; a skill with StatReq rises with that stat instead.

// Names every enumerated key, so no skill leaves one to be reported.
SkillDefaults
{
    Type                 Skill
    BaseOnly             1
    RequiredEnemyStatus  Normal
    EnemyEvent           None
    SkillType            DirectDamage
    StatReq              None
    UpgradeItemType      Other
    ProjDamageType       Physical
    DamageType           Physical
}

// ------------------------------------------------------------------ warden

// A wide swing that catches the enemy in front and one beside it.
WardenCleavePerLevel
{
    Base                 SkillDefaults
    MinDamage            2
    MaxDamage            3
}
WardenCleave
{
    Base                 SkillDefaults
    PerLevel             WardenCleavePerLevel
    BaseName             "$$WardenCleave$$"
    Desc                 "$$WardenCleaveDesc$$"
    TextureName          "Textures/Skills/wardenCleave.tga"
    Animation            "cleave"
    NeedsEnemy           1
    Attack               1
    ExtraEnemies         1
    // Past where a walk up to the enemy stops (one and a half cells beyond both bodies).
    MaxRange             32
    LineOfSightDegrees   120
    // The warden's plain blow: resolve starts at nothing and grows from hits, so this costs none.
    Power                0
    MinDamage            3
    MaxDamage            6
    // About as often as the first foes bite and strike, so a new warden holds a pack.
    ReuseTime            1.5
    BaseCost             1
    CostIncreasePerLevel 1
    MaxSkillLevel        10
    CanAutoAttack        1
}

// The shield's rim to the face: it breaks a spell being cast.
WardenShieldBashPerLevel
{
    Base                 SkillDefaults
    MinDamage            1
    MaxDamage            2
    HateChange           10
}
WardenShieldBash
{
    Base                 SkillDefaults
    PerLevel             WardenShieldBashPerLevel
    BaseName             "$$WardenShieldBash$$"
    Desc                 "$$WardenShieldBashDesc$$"
    TextureName          "Textures/Skills/wardenShieldBash.tga"
    Animation            "bash"
    NeedsEnemy           1
    Attack               1
    RequiresShield       1
    Interrupt            1
    MaxRange             32
    Power                25
    MinDamage            2
    MaxDamage            4
    HateChange           40
    ReuseTime            8
    BaseCost             2
    CostIncreasePerLevel 1
    MaxSkillLevel        5
}

// Allies near the warden stand firmer; the aura holds while the skill is learnt.
WardenRallyingPresence
{
    Base                 SkillDefaults
    BaseName             "$$WardenRallyingPresence$$"
    Desc                 "$$WardenRallyingPresenceDesc$$"
    TextureName          "Textures/Skills/wardenRallyingPresence.tga"
    SkillType            Buff
    Passive              1
    Self                 1
    StatusEffect         WardingAura
    BaseCost             2
    CostIncreasePerLevel 2
    MaxSkillLevel        5
}

// A deep breath between blows.
WardenSecondWindPerLevel
{
    Base                 SkillDefaults
    Heal                 12
    ReuseTime            -2
}
WardenSecondWind
{
    Base                 SkillDefaults
    PerLevel             WardenSecondWindPerLevel
    BaseName             "$$WardenSecondWind$$"
    Desc                 "$$WardenSecondWindDesc$$"
    TextureName          "Textures/Skills/wardenSecondWind.tga"
    SkillType            Heal
    Self                 1
    Power                40
    Heal                 30
    ReuseTime            45
    BaseCost             1
    CostIncreasePerLevel 1
    MaxSkillLevel        10
}

WardenArms
{
    Type                 SkillTree
    Name                 "$$WardenArms$$"
    StartingSkills       1
    Skill                WardenCleave
    Skill                WardenShieldBash
}
WardenBulwark
{
    Type                 SkillTree
    Name                 "$$WardenBulwark$$"
    Skill                WardenRallyingPresence
    Skill                WardenSecondWind
}

// ------------------------------------------------------------------ hexer

// A bolt of pale fire thrown from afar.
HexerHexBoltPerLevel
{
    Base                 SkillDefaults
    Power                1
    ProjMinDamage        2
    ProjMaxDamage        3
}
HexerHexBolt
{
    Base                 SkillDefaults
    PerLevel             HexerHexBoltPerLevel
    BaseName             "$$HexerHexBolt$$"
    Desc                 "$$HexerHexBoltDesc$$"
    TextureName          "Textures/Skills/hexerHexBolt.tga"
    CastingAnimation     "cast"
    Animation            "throw"
    NeedsEnemy           1
    MagicAttack          1
    Projectile           "HexBolt"
    ProjectileDamage     1
    ProjMinDamage        4
    ProjMaxDamage        8
    ProjDamageType       Magic
    MaxRange             320
    LineOfSightDegrees   60
    Power                6
    CastTime             0.6
    ReuseTime            1
    BaseCost             1
    CostIncreasePerLevel 1
    MaxSkillLevel        10
}

// The mark that makes the bearer's blows feed the hexer.
HexerMarkOfHunger
{
    Base                 SkillDefaults
    BaseName             "$$HexerMarkOfHunger$$"
    Desc                 "$$HexerMarkOfHungerDesc$$"
    TextureName          "Textures/Skills/hexerMarkOfHunger.tga"
    SkillType            Debuff
    CastingAnimation     "cast"
    NeedsEnemy           1
    MaxRange             240
    Power                10
    ReuseTime            8
    StatusEffect         HexMark
    BaseCost             2
    CostIncreasePerLevel 2
    MaxSkillLevel        5
}

// Closes wounds on the hexer or on a friend.
HexerMendPerLevel
{
    Base                 SkillDefaults
    Power                2
    Heal                 8
}
HexerMend
{
    Base                 SkillDefaults
    PerLevel             HexerMendPerLevel
    BaseName             "$$HexerMend$$"
    Desc                 "$$HexerMendDesc$$"
    TextureName          "Textures/Skills/hexerMend.tga"
    SkillType            Heal
    CastingAnimation     "cast"
    Self                 1
    NeedsFriend          1
    MaxRange             200
    Power                15
    Heal                 25
    CastTime             1.5
    ReuseTime            4
    BaseCost             1
    CostIncreasePerLevel 1
    MaxSkillLevel        10
}

// Sharper with every point of Intelligence: one level at 20, another every 10.
HexerKeenMindPerLevel
{
    Base                 SkillDefaults
    PointsReq            10
    DynamicStatMultCriticalHit 0.05
}
HexerKeenMind
{
    Base                 SkillDefaults
    PerLevel             HexerKeenMindPerLevel
    BaseName             "$$HexerKeenMind$$"
    Desc                 "$$HexerKeenMindDesc$$"
    TextureName          "Textures/Skills/hexerKeenMind.tga"
    SkillType            Buff
    Passive              1
    StatReq              Intelligence
    PointsReq            20
    DynamicStatMultCriticalHit 0.1
    MaxSkillLevel        5
}

HexerRunes
{
    Type                 SkillTree
    Name                 "$$HexerRunes$$"
    StartingSkills       1
    Skill                HexerHexBolt
    Skill                HexerMarkOfHunger
}
HexerMending
{
    Type                 SkillTree
    Name                 "$$HexerMending$$"
    Skill                HexerMend
    Skill                HexerKeenMind
}

// ------------------------------------------------------------------ monsters
// The skills monsters name. They are basic skills: a monster that names one has
// it at level 1, and its use check decides when it may try it.

// The bone archers' shot from beyond a sword's reach.
BoneArrow
{
    Base                 SkillDefaults
    BaseName             "$$BoneArrow$$"
    Desc                 "$$BoneArrowDesc$$"
    BasicSkill           1
    SkillType            DirectDamage
    BasePriority         0.6
    Animation            "throw"
    NeedsEnemy           1
    Projectile           "BoneArrowShot"
    ProjectileDamage     1
    ProjMinDamage        3
    ProjMaxDamage        6
    MinRange             40
    MaxRange             260
    LineOfSightDegrees   60
    ReuseTime            2.5
    UseCheckTime         1.5
    UseCheckChance       0.6
}

// The shards a skeleton throws off as it falls apart; only its death sets it off.
BoneBurst
{
    Base                 SkillDefaults
    BaseName             "$$BoneBurst$$"
    Desc                 "$$BoneBurstDesc$$"
    BasicSkill           1
    SkillType            Simple
    BasePriority         0
    Explosion            1
    ExplosionDamage      6
    ExplosionRange       48
    ExplosionDamageType  Physical
}

// A rain of embers over every enemy near the lich; they smoulder long after.
AshStorm
{
    Base                 SkillDefaults
    BaseName             "$$AshStorm$$"
    Desc                 "$$AshStormDesc$$"
    BasicSkill           1
    SkillType            Dot
    BasePriority         0.8
    CastingAnimation     "cast"
    CastTime             1.2
    NeedsEnemy           1
    AllEnemies           1
    MaxRange             140
    StatusEffect         Smoulder
    DamageType           Fire
    ReuseTime            10
    UseCheckTime         3
    UseCheckChance       0.5
}

// A beast leaps at an enemy that has lost its footing.
Pounce
{
    Base                 SkillDefaults
    BaseName             "$$Pounce$$"
    Desc                 "$$PounceDesc$$"
    BasicSkill           1
    SkillType            Situational
    RequiredEnemyStatus  Distracted
    BasePriority         0.9
    Animation            "claw"
    NeedsEnemy           1
    Attack               1
    MinDamage            4
    MaxDamage            8
    MaxRange             24
    ReuseTime            6
    UseCheckTime         2
    UseCheckChance       0.5
}

// The bite that ends it, for an enemy on its last legs.
Maul
{
    Base                 SkillDefaults
    BaseName             "$$Maul$$"
    Desc                 "$$MaulDesc$$"
    BasicSkill           1
    SkillType            Finish
    Animation            "claw"
    NeedsEnemy           1
    Attack               1
    MinDamage            6
    MaxDamage            10
    MaxRange             24
    ReuseTime            8
}

// Out of the grass again, once its skills' wait is over.
Spring
{
    Base                 SkillDefaults
    BaseName             "$$Spring$$"
    Desc                 "$$SpringDesc$$"
    BasicSkill           1
    SkillType            Simple
    Self                 1
    Unhide               1
    ReuseTime            1
}

// Down into the grass, out of sight, while nothing is watching.
Skulk
{
    Base                 SkillDefaults
    BaseName             "$$Skulk$$"
    Desc                 "$$SkulkDesc$$"
    BasicSkill           1
    SkillType            Stealth
    BasePriority         0.5
    Self                 1
    Hide                 1
    NoAttackers          1
    StatusEffect         Skulking
    ReuseTime            20
}

// ------------------------------------------------------------------ traps
// What the traps of objects.gdb do when they fire.

TrapArrowVolley
{
    Base                 SkillDefaults
    BaseName             "$$TrapArrowVolley$$"
    Projectile           "TrapArrowShot"
    ProjMinDamage        4
    ProjMaxDamage        8
    ProjDamageType       Physical
}

TrapSlamDoors
{
    Base                 SkillDefaults
    BaseName             "$$TrapSlamDoors$$"
    ShutDoorDistance     320
}

// A draught from the barrow's depths that blows out the torches around it.
TrapGust
{
    Base                 SkillDefaults
    BaseName             "$$TrapGust$$"
    WindDistance         160
    WindPower            8
}

// A bone rattle that wakes two skeletons beside it, set on whoever woke them.
TrapWakeBones
{
    Base                 SkillDefaults
    BaseName             "$$TrapWakeBones$$"
    MonstersToSpawn      2
    MonsterType          BarrowSkeleton
}

// ------------------------------------------------------------------ monsters' prayers

// A priest's quiet word that brings its power back over a few breaths.
SkillPrayer
{
    Base                 SkillDefaults
    BaseName             "$$SkillPrayer$$"
    Desc                 "$$SkillPrayerDesc$$"
    SkillType            Buff
    Self                 1
    CastingAnimation     "cast"
    CastTime             1.5
    ReuseTime            20
    StatusEffect         Prayerful
    MaxSkillLevel        1
}
