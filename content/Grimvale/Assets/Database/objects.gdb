// The world's objects: projectiles of every flight, traps with the skills they
// fire, doors of every kind with the key of the locked one, and gates.

// ------------------------------------------------------------------ projectiles
// Damage comes from whoever fires them; an entry only says how they fly.

// The network baseline of projectiles, and a plain homing bolt.
BaseProj
{
    Type                 Projectile
    ModelName            "Effects/bolt.mdl"
    ProjectileType       Normal
    Speed                300
    Radius               4
    SolidType            Transparent
}

// The hexer's bolt of pale fire.
HexBolt
{
    Base                 BaseProj
    Speed                360
    LightIntensity       0.6
    LightColor           "1 0.9 0.6"
    Explosion            "Effects/burst.mdl"
}

// The bone archers' arrow.
BoneArrowShot
{
    Base                 BaseProj
    Speed                420
}

// What an arrow trap looses at whoever set it off.
TrapArrowShot
{
    Base                 BaseProj
    Speed                480
}

// A ring of embers that spreads from where it starts and burns each foe once.
EmberRing
{
    Base                 BaseProj
    ProjectileType       Ring
    Speed                160
    StartDistance        8
    Life                 1.5
}

// A cone of frost breathed ahead; it hurts everyone inside every half second.
FrostBreath
{
    Base                 BaseProj
    ProjectileType       Ring
    Speed                0
    StartDistance        96
    ConeDegrees          90
    ConstantDamage       1
    DamageTime           0.5
    Life                 2
}

// Lightning that jumps from foe to foe, three at most.
ForkedLightning
{
    Base                 BaseProj
    ProjectileType       Beam
    Life                 0.6
    ChainTime            0.2
    MaxChains            3
    ChainDistance        160
    SourceTag            "WeaponTag"
    DestTag              "Overhead"
}

// A flask thrown in an arc that splashes into a ring of fire where it lands.
FireFlask
{
    Base                 BaseProj
    ProjectileType       Lob
    Speed                220
    LobSpeed             120
    Explosion            "Effects/burst.mdl"
    ExplosionProjectile  FlaskSplash
}
FlaskSplash
{
    Base                 EmberRing
    Speed                120
    Life                 0.8
}

// A spear thrown straight ahead; it flies until it strikes something.
ThrownSpear
{
    Base                 BaseProj
    ProjectileType       Straight
    Speed                400
}

// A stone hurled at where its target stood.
HurledStone
{
    Base                 BaseProj
    ProjectileType       StraightLob
    Speed                260
    LobSpeed             1.5
    LobVerticalAccel     20
}

// A siege engine's boulder: it falls where it was aimed and crushes all around.
ProjSiege
{
    Base                 BaseProj
    ProjectileType       StraightLob
    Speed                220
    LobSpeed             2
    LobVerticalAccel     20
}

// ------------------------------------------------------------------ traps

// The network baseline of ground traps and the base of every trap.
TrapBase
{
    Type                 Trap
    ObjectType           Trap
    ModelName            "Objects/spikes.mdl"
    TriggerChance        1
    ShortDelayMin        0.1
    ShortDelayMax        0.3
    LongDelayMin         1
    LongDelayMax         2
    GroundTrapDelayMult  1
    ThinkTime            0.5
    MaxTouchTime         0.5
    TriggerDistance      40
    SpawnChance          0
}

// The arrow trap of chests and doors.
TrapArrow
{
    Base                 TrapBase
    Skill                TrapArrowVolley
    TriggerSound         "Sounds/Traps/click.ogg"
    DisarmSound          "Sounds/Traps/disarm.ogg"
    TrapSound            "Sounds/Traps/arrow.ogg"
    LongDelayChance      0.2
    AlarmChance          0.25
    AlarmSound           "Sounds/Traps/alarm.ogg"
    AlarmRange           400
    SpawnChance          10
    MinLevel             1
    MaxLevel             105
    ModelName            "Objects/trapArrow.mdl"
}

// A pressure plate that shuts every door around it.
TrapSlammingPlate
{
    Base                 TrapBase
    Skill                TrapSlamDoors
    TrapSound            "Sounds/Traps/slam.ogg"
    SpawnChance          4
    MinLevel             1
    MaxLevel             105
    ModelName            "Objects/trapSlammingPlate.mdl"
}

// A draughty grate that blows out the torches around it.
TrapDraughtGrate
{
    Base                 TrapBase
    Skill                TrapGust
    TrapSound            "Sounds/Traps/slam.ogg"
    ModelName            "Objects/trapDraughtGrate.mdl"
}

// Bones strung on a wire that wake the dead when touched.
TrapBoneRattle
{
    Base                 TrapBase
    Skill                TrapWakeBones
    TrapSound            "Sounds/Traps/alarm.ogg"
    ModelName            "Objects/trapBoneRattle.mdl"
}

// Spikes in the ground that shoot an arrow at whoever steps close.
TrapSpikePit
{
    Base                 TrapArrow
    ModelName            "Layout/spikePit.mdl"
    TrapEffect           "Effects/burst.mdl"
    TriggerDistance      48
    Silent               1
}

// ------------------------------------------------------------------ doors

// The network baseline of doors, and a plain wooden door.
ObjectBaseDoor
{
    Type                 Object
    ObjectType           Door
    ModelName            "Objects/door.mdl"
    Radius               16
}

ObjectDoubleDoor
{
    Base                 ObjectBaseDoor
    DoubleWide           1
}

// The barrow's door wants the barrow key.
ObjectLockedDoor
{
    Base                 ObjectBaseDoor
    RequiresKey          "BarrowKey"
    TrapChance           0.5
}

ObjectSecretDoor
{
    Base                 ObjectBaseDoor
    Secret               1
}

// A wall that is not there: it fades away once walked into.
ObjectIllusionWall
{
    Base                 ObjectBaseDoor
    Illusion             1
    FadeTime             1.5
}

ObjectSecretIllusion
{
    Base                 ObjectIllusionWall
    Secret               1
}

// A seal of bones across the alcove of a warden's hall in the barrow depths:
// no hand opens it, and it crumbles for good when the hall's warden falls.
ObjectWardenSeal
{
    Base                 ObjectIllusionWall
    RequiresKey          "WardenFallen"
    FadeTime             2
}

// Old planks that an axe goes through.
ObjectBreakableDoor
{
    Base                 ObjectBaseDoor
    CanAttack            1
    MinHealth            30
    MaxHealth            50
}

// The ruins' door, shut until the plate before it is stepped on.
ObjectRuinDoor
{
    Base                 ObjectBaseDoor
    RequiresKey          "RuinPlate"
}

// ------------------------------------------------------------------ torches and triggers

// The network baseline of torches: a torch on a pole that flickers, goes out
// in hard rain or a strong gust, lights from fire and dies from frost.
ObjectBaseTorch
{
    Type                 Object
    ObjectType           Torch
    ModelName            "Props/torch.mdl"
    Radius               8
    LightColor           "1 0.6 0.3"
    LightFalloff         8
    FlickerTime          0.15
    FlickerIntensity     0.25
    FlickerMaxDistance   2
    MaxWind              6
    MaxRain              0.5
    WeatherTime          2
    EffectedByFire       1
    EffectedByIce        1
}

// A torch that burns red: a few of them keep the hollow stone's secret.
ObjectRedTorch
{
    Base                 ObjectBaseTorch
    LightColor           "1 0.25 0.15"
}

// A torch of plain white flame: its light spoils the hollow stone's secret.
ObjectWhiteTorch
{
    Base                 ObjectBaseTorch
    LightColor           "1 1 1"
}

// A hollow standing stone: by night, among red torches, it opens the way to
// the treasure level.
ObjectHollowStone
{
    Type                 Object
    ObjectType           Secret
    ModelName            "Objects/gate.mdl"
    Solid                1
    SecretIndex          1
}

// The plate before the ruins' door: whoever steps on it opens the door.
TriggerRuinPlate
{
    Type                 Object
    ObjectType           Trigger
    ModelName            "Layout/plate.mdl"
    TriggerName          "RuinPlate"
    TriggerDistance      24
}

// ------------------------------------------------------------------ chests

// The network baseline of chests, and what every chest shares.
ChestBase
{
    Type                 Chest
    ObjectType           Chest
    ModelName            "Objects/chest.mdl"
    Radius               16
    Solid                1
    TimedAction          OpeningChest
    Save                 1
}

// An iron-bound chest of the wilds: a few random items, now and then the way
// to a hidden place.
ChestPlain
{
    Base                 ChestBase
    ItemChance           0.9
    MinItems             1
    MaxItems             3
    SecretLevelChance    0.05
    FadeTime             3
    SpawnChance          10
    ModelName            "Objects/chestPlain.mdl"
}

// The barrow's strongbox wants the barrow key and pays for it.
ChestLocked
{
    Base                 ChestPlain
    RequiresKey          "BarrowKey"
    IncreasedMagicChance 25
    SecretLevelChance    0
    SpawnChance          0
    ModelName            "Objects/chestLocked.mdl"
}

// Its lid is wired to whatever trap the level's pool holds.
ChestTrapped
{
    Base                 ChestPlain
    TrapChance           1
    AnyDirection         1
    SpawnChance          3
    ModelName            "Objects/chestTrapped.mdl"
}

// A crate that an axe opens as well as a hand.
ChestBreakableCrate
{
    Base                 ChestBase
    ModelName            "Objects/breakableCrate.mdl"
    CanAttack            1
    MinHealth            10
    MaxHealth            20
    ItemChance           0.5
    MinItems             1
    MaxItems             1
    FadeTime             2
    SpawnChance          5
}

// A hoard chest: whatever was laid beside it in the layout is what it holds.
ChestHoard
{
    Base                 ChestBase
    CollectDist          64
    ItemChance           0.5
    MinItems             1
    MaxItems             2
}

// The bonus chest waiting on each level, richer the deeper it lies.
ChestBonusNormal
{
    Base                 ChestBase
    ItemChance           1
    MinItems             2
    MaxItems             3
    FadeTime             3
    ModelName            "Objects/chestBonusNormal.mdl"
}
ChestBonusDecent
{
    Base                 ChestBonusNormal
    MinItems             3
    MaxItems             4
    IncreasedMagicChance 10
    ModelName            "Objects/chestBonusDecent.mdl"
}
ChestBonusGood
{
    Base                 ChestBonusNormal
    MinItems             3
    MaxItems             5
    IncreasedMagicChance 25
    ModelName            "Objects/chestBonusGood.mdl"
}
ChestBonusGreat
{
    Base                 ChestBonusNormal
    MinItems             4
    MaxItems             6
    IncreasedMagicChance 50
    ModelName            "Objects/chestBonusGreat.mdl"
}

// A silver goblet that a camp's hoard holds.
HoardGoblet
{
    Base                 ItemDefaults
    ObjectType           Item
    Name                 "$$HoardGoblet$$"
    ModelName            "Items/pouch.mdl"
    TextureName          "Textures/Items/soulStone.tga"
    ItemType             Other
    ModifiersAllowed     0
    AlwaysIdentified     1
    ItemLevel            1
    MagicModifier        OfTheOldCamp
    SpawnChance          0
}

// The goblet's worth to a trader: never rolled on spawned items.
OfTheOldCamp
{
    Type                 MagicModifier
    Name                 "$$OfTheOldCamp$$"
    StatChangeExtraMoneyBase 5
}

// Barrow iron glows faintly in the dark, which is all it is worth to a trader.
BarrowKey
{
    Base                 ItemDefaults
    Name                 "$$BarrowKey$$"
    TextureName          "Textures/Items/barrowKey.tga"
    ItemType             Other
    ModifiersAllowed     0
    AlwaysIdentified     1
    KeyName              "BarrowKey"
    ItemLevel            1
    MagicModifier        OfBarrowIron
}

// The key's own glow: never rolled on spawned items.
OfBarrowIron
{
    Type                 MagicModifier
    Name                 "$$OfBarrowIron$$"
    StatChangeLightIntensityBase 2
}

// ------------------------------------------------------------------ gates

// The gate a player learns on each level, and the network baseline of gates.
ObjectGate
{
    Type                 Object
    ObjectType           Gate
    ModelName            "Objects/gate.mdl"
    SoundName            "Sounds/Objects/gate.ogg"
    EffectName           "Effects/levelUp.mdl"
    SolidType            Gate
    // The client plays its hum while the gate leads somewhere.
    Gate                 1
}

ObjectTownGate
{
    Base                 ObjectGate
    TownGate             1
}

// The gate a raiding covenant opens beside the lifestone it raids.
ObjectRaidGate
{
    Base                 ObjectGate
}

// A ring of stones in the barrow that sends the traveller to its far twin.
ObjectTeleportStart
{
    Base                 ObjectGate
    TeleportStart        1
    GateName             "BarrowRing"
}
ObjectTeleportEnd
{
    Base                 ObjectGate
    TeleportEnd          1
    GateName             "BarrowRing"
}

// The ways between a level and the dungeon below it, joined in pairs by the game.
CaveEntrance
{
    Base                 ObjectGate
}
BarrowDoor
{
    Base                 ObjectGate
}
CellarHatch
{
    Base                 ObjectGate
}
StairsDown
{
    Base                 ObjectGate
}
StairsUp
{
    Base                 ObjectGate
}

// A covenant's lifestone: its members' strength keeps it whole, and it glows
// with what it has left. Its health is set by its covenant.
ObjectLifestone
{
    Type                 Object
    ModelName            "Objects/lifestone.mdl"
    Radius               24
    SolidType            Normal
    LifeStone            1
}

// One of the four pedestals around a lifestone that show the covenant's relics.
ObjectPedestal
{
    Type                 Object
    ModelName            "Objects/pedestal.mdl"
    Radius               12
    SolidType            Normal
    Pedestal             1
}

// Reward chests: a destroyed covenant's treasury, and the conquerors' hoard
// (the larger for a victory won alone).
ChestRewardSmall
{
    Base                 ChestBase
    ItemChance           1
    MinItems             2
    MaxItems             4
    IncreasedMagicChance 25
    FadeTime             3
}

ChestRewardMedium
{
    Base                 ChestRewardSmall
    MinItems             4
    MaxItems             6
    IncreasedMagicChance 50
}

ChestRewardLarge
{
    Base                 ChestRewardSmall
    MinItems             6
    MaxItems             9
    IncreasedMagicChance 100
}

// ------------------------------------------------------------------ a player covenant's base

// The covenant's shared stash beside its lifestone; the bookshelf and the
// player's own stash show the player's bags.
ObjectCovenantStash
{
    Type                 Object
    ModelName            "Objects/stash.mdl"
    Radius               16
    SolidType            Normal
    Stash                1
    PlayerStash          0
}
ObjectBookshelf
{
    Base                 ObjectCovenantStash
    ModelName            "Objects/bookshelf.mdl"
    Bookshelf            1
    PlayerStash          1
}
ObjectPlayerStash
{
    Base                 ObjectCovenantStash
    PlayerStash          1
}

// The pair a player opens from where it stands to its home gate.
ObjectPlayerGate
{
    Base                 ObjectGate
}
