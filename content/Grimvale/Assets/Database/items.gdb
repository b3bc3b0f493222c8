// Items: weapons, armour, potions and food, a tome, a bag, a guard writ, a set
// and a unique, and the magic modifiers that spawned items may carry. Damage
// keys are per second of the weapon's Speed (seconds between blows). Items and
// modifiers with a SpawnChance drop as loot; potions and food at every level.
// This file is listed in database.dbl with a parent slot, where the quality
// variants (Crude, Worn, Fine, Masterwork) of its ordinary items are made.

// ------------------------------------------------------------------ bases

// Every item names its timer, so none is reported as unknown.
ItemDefaults
{
    Type                Item
    BaseOnly            1
    ItemTimer           None
    ModifiersAllowed    1
    CanSpawnOnVendor    1
    ValueMult           1
    MaxStack            1
    DropSoundName       "Sounds/Items/drop.ogg"
}

// The network baseline of items; it never spawns.
BaseItem
{
    Base                ItemDefaults
    BaseOnly            0
    CanSpawnOnVendor    0
    Name                "$$BoneKnife$$"
    Desc                "$$BoneKnifeDesc$$"
    TextureName         "Textures/Items/boneKnife.tga"
    ItemType            HandEither
    ItemLevel           1
    Speed               1.1
    MinDamageBase       2
    MaxDamageBase       4
}

// Weapons and armour come in four qualities beside the ordinary one.
Equipment
{
    Base                ItemDefaults
    BaseOnly            1
    QualityTerrible     "Crude"
    QualityPoor         "Worn"
    QualityGood         "Fine"
    QualityExcellent    "Masterwork"
    ModifierLevelRequirement 0.5
}

Weapon
{
    Base                Equipment
    BaseOnly            1
    MagicRequirement    Weapon
    AttackSoundNormalHit    "Sounds/Weapons/hit.ogg"
    AttackSoundCriticalHit  "Sounds/Weapons/crit.ogg"
    AttackSoundNormalMiss   "Sounds/Weapons/swish.ogg"
    AttackSoundBlock        "Sounds/Weapons/block.ogg"
}

Armour
{
    Base                Equipment
    BaseOnly            1
    MagicRequirement    Armor
    AutoCalculateArmor  1
}

// ------------------------------------------------------------------ weapons

BoneKnife
{
    Base                Weapon
    Name                "$$BoneKnife$$"
    SpawnChance         1
    Desc                "$$BoneKnifeDesc$$"
    TextureName         "Textures/Items/boneKnife.tga"
    ItemType            HandEither
    ItemRequirement     WeaponDagger
    ItemLevel           1
    Speed               1.1
    MinDamageBase       2
    MinDamagePerLevel   0.4
    MaxDamageBase       4
    MaxDamagePerLevel   0.7
    DexterityReqBase    8
    DexterityReqPerLevel 0.5
}

Hatchet
{
    Base                Weapon
    Name                "$$Hatchet$$"
    SpawnChance         1
    TextureName         "Textures/Items/hatchet.tga"
    ItemType            HandPrimary
    ItemRequirement     WeaponAxe
    ItemLevel           2
    Speed               1.6
    MinDamageBase       3
    MinDamagePerLevel   0.6
    MaxDamageBase       6
    MaxDamagePerLevel   1
    StrengthReqBase     10
    StrengthReqPerLevel 1
}

ArmingSword
{
    Base                Weapon
    Name                "$$ArmingSword$$"
    SpawnChance         1
    Desc                "$$ArmingSwordDesc$$"
    TextureName         "Textures/Items/armingSword.tga"
    ItemType            HandPrimary
    ItemRequirement     WeaponSword
    ItemLevel           4
    MinLevel            3
    Speed               1.4
    MinDamageBase       4
    MinDamagePerLevel   0.7
    MaxDamageBase       7
    MaxDamagePerLevel   1.1
    StrengthReqBase     12
    StrengthReqPerLevel 1
}

WarMaul
{
    Base                Weapon
    Name                "$$WarMaul$$"
    SpawnChance         0.8
    TextureName         "Textures/Items/warMaul.tga"
    ItemType            HandPrimary
    ItemRequirement     WeaponMace
    ItemLevel           6
    MinLevel            5
    Speed               1.9
    MinDamageBase       5
    MinDamagePerLevel   0.8
    MaxDamageBase       9
    MaxDamagePerLevel   1.2
    StrengthReqBase     16
    StrengthReqPerLevel 1
}

Greatsword
{
    Base                Weapon
    Name                "$$Greatsword$$"
    SpawnChance         0.6
    Desc                "$$GreatswordDesc$$"
    TextureName         "Textures/Items/greatsword.tga"
    ItemType            HandBoth
    ItemRequirement     WeaponSwordTwoHanded
    ItemLevel           8
    LevelRequirement    1
    LevelRequirementDiff -1
    Speed               2.6
    MinDamageBase       7
    MinDamagePerLevel   1.2
    MaxDamageBase       12
    MaxDamagePerLevel   1.8
    StrengthReqBase     18
    StrengthReqPerLevel 1.5
}

RowanStaff
{
    Base                Weapon
    Name                "$$RowanStaff$$"
    SpawnChance         0.8
    TextureName         "Textures/Items/rowanStaff.tga"
    ItemType            HandBoth
    ItemRequirement     WeaponStaff
    ItemLevel           3
    Speed               2.2
    MinDamageBase       3
    MinDamagePerLevel   0.6
    MaxDamageBase       6
    MaxDamagePerLevel   0.9
    IntelligenceReqBase 10
    IntelligenceReqPerLevel 1
    MagicRequirement    PowerRegenClass
}

YewBow
{
    Base                Weapon
    Name                "$$YewBow$$"
    SpawnChance         0.8
    TextureName         "Textures/Items/yewBow.tga"
    ItemType            Ranged
    ItemLevel           3
    Speed               1.8
    MinDamageBase       3
    MinDamagePerLevel   0.5
    MaxDamageBase       5
    MaxDamagePerLevel   0.8
    DexterityReqBase    12
    DexterityReqPerLevel 1
}

// ------------------------------------------------------------------ armour

LeatherCap
{
    Base                Armour
    Name                "$$LeatherCap$$"
    SpawnChance         1
    TextureName         "Textures/Items/leatherCap.tga"
    ItemType            Head
    ItemRequirement     ArmorLeather
    ItemLevel           1
}

MailHauberk
{
    Base                Armour
    Name                "$$MailHauberk$$"
    SpawnChance         0.8
    TextureName         "Textures/Items/mailHauberk.tga"
    ItemType            Chest
    ItemRequirement     ArmorMail
    ItemLevel           4
    MinLevel            3
    StrengthReqBase     12
    StrengthReqPerLevel 1
}

PlateGreaves
{
    Base                Armour
    Name                "$$PlateGreaves$$"
    SpawnChance         0.6
    TextureName         "Textures/Items/plateGreaves.tga"
    ItemType            Legs
    ItemRequirement     ArmorPlate
    ItemLevel           7
    LevelRequirement    1
    LevelRequirementDiff -1
    StrengthReqBase     16
    StrengthReqPerLevel 1
}

WoolCloak
{
    Base                Armour
    Name                "$$WoolCloak$$"
    SpawnChance         1
    TextureName         "Textures/Items/woolCloak.tga"
    ItemType            Back
    ItemRequirement     Cape
    ItemLevel           2
}

OakShield
{
    Base                Equipment
    Name                "$$OakShield$$"
    SpawnChance         1
    TextureName         "Textures/Items/oakShield.tga"
    ItemType            HandSecondary
    ItemRequirement     Shield
    MagicRequirement    Armor
    ItemLevel           2
    ArmorBase           6
    ArmorPerLevel       1.5
    DefenseBase         4
    DefensePerLevel     1
}

// ------------------------------------------------------------------ potions and food

// What every vendor keeps in stock: for each of these bases, the item derived
// from it with the highest level the vendor's level allows.
BasePotionHealth
{
    Base                ItemDefaults
    BaseOnly            1
}

BasePotionMana
{
    Base                ItemDefaults
    BaseOnly            1
}

BaseFood
{
    Base                ItemDefaults
    BaseOnly            1
}

BaseDrink
{
    Base                ItemDefaults
    BaseOnly            1
}

HealingDraught
{
    Base                BasePotionHealth
    Name                "$$HealingDraught$$"
    SpawnChance         2
    MinLevel            1
    MaxLevel            105
    Desc                "$$HealingDraughtDesc$$"
    TextureName         "Textures/Items/healingDraught.tga"
    ItemType            Drink
    CanBeUsed           1
    ModifiersAllowed    0
    AlwaysIdentified    1
    MaxStack            10
    ItemLevel           1
    MinHealthGainBase   25
    MaxHealthGainBase   40
    ItemTimer           HealthPotion
    ItemTimerTime       3
    UseSoundName        "Sounds/Items/drink.ogg"
}

ManaTonic
{
    Base                BasePotionMana
    Name                "$$ManaTonic$$"
    SpawnChance         1.5
    MinLevel            1
    MaxLevel            105
    TextureName         "Textures/Items/manaTonic.tga"
    ItemType            Drink
    ItemRequirement     Mana
    CanBeUsed           1
    ModifiersAllowed    0
    AlwaysIdentified    1
    MaxStack            10
    MinPowerGainBase    15
    MaxPowerGainBase    25
    ItemTimer           ManaPotion
    ItemTimerTime       3
    UseSoundName        "Sounds/Items/drink.ogg"
}

// Warms the blood for a while: a use effect instead of a gain.
EmberBrew
{
    Base                BaseDrink
    Name                "$$EmberBrew$$"
    SpawnChance         0.5
    MinLevel            1
    MaxLevel            105
    TextureName         "Textures/Items/emberBrew.tga"
    ItemType            Drink
    CanBeUsed           1
    ModifiersAllowed    0
    AlwaysIdentified    1
    MaxStack            5
    ItemLevel           3
    StatusEffect        EmberBrewWarmth
    ItemTimer           Drink
    ItemTimerTime       30
}

RyeBread
{
    Base                BaseFood
    Name                "$$RyeBread$$"
    SpawnChance         1.5
    MinLevel            1
    MaxLevel            105
    TextureName         "Textures/Items/ryeBread.tga"
    ItemType            Food
    CanBeUsed           1
    ModifiersAllowed    0
    AlwaysIdentified    1
    MaxStack            20
    MinHealthGainBase   10
    MaxHealthGainBase   15
    HealthGainPercent   0.2
    ItemTimer           Food
    ItemTimerTime       20
}

// ------------------------------------------------------------------ other items

TomeOfEmbers
{
    Base                ItemDefaults
    Name                "$$TomeOfEmbers$$"
    Desc                "$$TomeOfEmbersDesc$$"
    TextureName         "Textures/Items/tomeOfEmbers.tga"
    ItemType            Tome
    ModifiersAllowed    0
    AlwaysIdentified    1
    ForcedItemSlot      2
    TextFile            "Texts/tomeOfEmbers.txt"
    MagicModifier       OfTheHearth
}

TravellersPack
{
    Base                ItemDefaults
    Name                "$$TravellersPack$$"
    TextureName         "Textures/Items/travellersPack.tga"
    ItemType            Bag
    ModifiersAllowed    0
    Size                8
}

GuardWrit
{
    Base                ItemDefaults
    Name                "$$GuardWrit$$"
    TextureName         "Textures/Items/guardWrit.tga"
    ItemType            Guard
    ModifiersAllowed    0
    AlwaysIdentified    1
}

// A purse of coins on the ground: its pieces are the amount.
Coins
{
    Base                ItemDefaults
    Type                Money
    Name                "$$Coins$$"
    ModelName           "Items/pouch.mdl"
    TextureName         "Textures/Items/coins.tga"
    ModifiersAllowed    0
    CanSpawnOnVendor    0
    AlwaysIdentified    1
    MaxStack            1000000000
    DropSoundName       "Sounds/Items/coins.ogg"
}

// Carried to the hermit of the old shrine by the quests that ask for it.
WaystoneShard
{
    Base                ItemDefaults
    Type                QuestItem
    Name                "$$WaystoneShard$$"
    ModelName           "Items/pouch.mdl"
    TextureName         "Textures/Items/waystoneShard.tga"
    ModifiersAllowed    0
    CanSpawnOnVendor    0
    AlwaysIdentified    1
}

// Opens a gate home where the bearer stands; never used up.
HearthCharm
{
    Base                ItemDefaults
    Name                "$$HearthCharm$$"
    Desc                "$$HearthCharmDesc$$"
    TextureName         "Textures/Items/hearthCharm.tga"
    ItemType            Other
    CanBeUsed           1
    ModifiersAllowed    0
    AlwaysIdentified    1
    TeleportHome        1
    MinHealthGainBase   10
    MaxHealthGainBase   10
    ItemTimer           Drink
    ItemTimerTime       60
    UseSoundName        "Sounds/Items/charm.ogg"
}

// Taken up, it is spent at once for the score it holds.
EmberGem
{
    Base                ItemDefaults
    Name                "$$EmberGem$$"
    ModelName           "Items/pouch.mdl"
    TextureName         "Textures/Items/emberGem.tga"
    ItemType            Other
    CanBeUsed           1
    UseOnPickup         1
    UseStatChanges      1
    Gem                 1
    ModifiersAllowed    0
    AlwaysIdentified    1
    CanSpawnOnVendor    0
    MagicModifier       OfGlitter
    MinPowerGainBase    5
    MaxPowerGainBase    5
    PickupText          "GemPickedUp"
    RandomDirection     1
    FadeOnPickup        1
}

// What a fallen player leaves where it died. Its pieces are the experience the
// death cost; the player who picks it up again pays that much of its debt back.
ObjectSoulStone
{
    Base                ItemDefaults
    Type                QuestItem
    Name                "$$SoulStone$$"
    Desc                "$$SoulStoneDesc$$"
    ModelName           "Items/pouch.mdl"
    TextureName         "Textures/Items/soulStone.tga"
    ItemType            Other
    ModifiersAllowed    0
    CanSpawnOnVendor    0
    AlwaysIdentified    1
    MaxStack            1000000000
}

// The gem's worth: never rolled on spawned items.
OfGlitter
{
    Type                MagicModifier
    Name                "$$OfGlitter$$"
    StatChangeScoreBase 25
}

// ------------------------------------------------------------------ a set and a unique

// Worn, the helm shows on the head, glowing as a set's piece does.
MarchWardenHelm
{
    Base                LeatherCap
    Name                "$$MarchWardenHelm$$"
    ItemLevel           5
    Set                 MarchWardenSet
    UseModelName        "Props/helmHorned.mdl"
    ShowOnBody          1
    TagName             "Head"
    Scale               0.4
}

MarchWardenCoat
{
    Base                MailHauberk
    Name                "$$MarchWardenCoat$$"
    ItemLevel           5
    Set                 MarchWardenSet
}

MarchWardenSet
{
    SetName                     "$$MarchWardenSet$$"
    Item                        MarchWardenHelm
    Item                        MarchWardenCoat
    PartialBonusCount           2
    PartialBonusStatusEffect    MarchWardenPair
    FullBonusStatusEffect       MarchWardenWhole
}

GreymawsFang
{
    Base                BoneKnife
    Name                "$$GreymawsFang$$"
    Desc                "$$GreymawsFangDesc$$"
    Unique              1
    ItemLevel           6
    MagicModifier       Blazing
    MagicModifier       OfTheFox
}

// ------------------------------------------------------------------ effects of items

// Names every enumerated key, so no effect leaves one to be reported.
ItemEffectDefaults
{
    Type            StatusEffect
    BaseOnly        1
    DamageType      Physical
    EffectType      OnlyOne
    StatusType      Normal
    RemoveOnEvent   None
    Public          1
    Strength        10
}

EmberBrewWarmth
{
    Base                ItemEffectDefaults
    Name                "$$EmberBrewWarmth$$"
    GroupName           EmberBrew
    TotalTime           60
    StatChangeResistanceCold 15
}

MarchWardenPair
{
    Base                ItemEffectDefaults
    Name                "$$MarchWardenPair$$"
    GroupName           MarchWardenPair
    Forever             1
    ItemSetEffect       1
    StatChangeVitality  4
}

MarchWardenWhole
{
    Base                ItemEffectDefaults
    Name                "$$MarchWardenWhole$$"
    GroupName           MarchWardenWhole
    Forever             1
    ItemSetEffect       1
    StatChangeArmor     20
}

// ------------------------------------------------------------------ magic modifiers

// Prefixes.
Keen
{
    Type                MagicModifier
    Prefix              1
    Name                "$$Keen$$"
    SpawnChance         1
    MagicRequirement    Weapon
    ItemLevel           2
    DamageMultBase      0.1
    DamageMultPerLevel  0.01
}

Blazing
{
    Type                MagicModifier
    Prefix              1
    Name                "$$Blazing$$"
    SpawnChance         0.8
    MagicRequirement    Weapon
    ItemLevel           4
    MinLevel            3
    MinFireDamageBase   1
    MinFireDamagePerLevel 0.5
    MaxFireDamageBase   2
    MaxFireDamagePerLevel 0.8
}

Sturdy
{
    Type                MagicModifier
    Prefix              1
    Name                "$$Sturdy$$"
    SpawnChance         1
    MagicRequirement    Armor
    ItemLevel           3
    StatChangeArmorBase 8
    StatChangeArmorPerLevel 2
}

Swift
{
    Type                MagicModifier
    Prefix              1
    Name                "$$Swift$$"
    SpawnChance         0.6
    MagicRequirement    Weapon
    ItemLevel           5
    WeaponSpeedBase     0.08
}

// Suffixes.
OfTheBear
{
    Type                MagicModifier
    Name                "$$OfTheBear$$"
    SpawnChance         1
    ItemLevel           3
    StatChangeStrengthBase 2
    StatChangeStrengthPerLevel 1
}

OfTheFox
{
    Type                MagicModifier
    Name                "$$OfTheFox$$"
    SpawnChance         1
    ItemLevel           3
    StatChangeDexterityBase 2
    StatChangeDexterityPerLevel 1
}

OfMending
{
    Type                MagicModifier
    Name                "$$OfMending$$"
    SpawnChance         0.8
    MagicRequirement    Armor
    ItemLevel           4
    StatChangeHealthRegenBase 50
    StatChangeHealthRegenPerLevel 10
}

OfTithes
{
    Type                MagicModifier
    Name                "$$OfTithes$$"
    SpawnChance         0.4
    ItemLevel           6
    MinLevel            5
    CovMultTaxesBase    1.05
    CovMultTaxesPerLevel 0.01
}

// A tome's own lore: known to every reader, never rolled on spawned items.
OfTheHearth
{
    Type                MagicModifier
    Name                "$$OfTheHearth$$"
    StatChangeResistanceFireBase 5
}

// ------------------------------------------------------------------ relics

// The treasures a covenant keeps on the pedestals of its house; the blessings
// they are found with (OfTithes and the like) bear on the covenant's dealings.
// They are never found as loot.
RelicBase
{
    Base                ItemDefaults
    BaseOnly            1
    ItemType            Relic
    MagicRequirement    Relic
    AlwaysIdentified    1
    CanSpawnOnVendor    0
    TextureName         "Textures/Items/hearthCharm.tga"
}
Relic1
{
    Base                RelicBase
    Name                "$$RelicCenser$$"
    ItemLevel           4
    MagicModifier       BlessingOfTithes
}
Relic2
{
    Base                RelicBase
    Name                "$$RelicReliquary$$"
    ItemLevel           8
    MagicModifier       BlessingOfTheCouncil
}
Relic3
{
    Base                RelicBase
    Name                "$$RelicCrown$$"
    ItemLevel           12
    MagicModifier       BlessingOfTheCouncil
    MagicModifier       BlessingOfTheBanner
}

// The relics' own blessings; never rolled on spawned items.
BlessingOfTithes
{
    Type                MagicModifier
    Name                "$$BlessingOfTithes$$"
    MagicRequirement    Relic
    CovMultTaxesBase    1.05
}
BlessingOfTheCouncil
{
    Type                MagicModifier
    Name                "$$BlessingOfTheCouncil$$"
    MagicRequirement    Relic
    CovMultInfluenceBase 1.1
}
BlessingOfTheBanner
{
    Type                MagicModifier
    Name                "$$BlessingOfTheBanner$$"
    MagicRequirement    Relic
    CovMultLifeStoneBase 1.1
}

// The bag a new player covenant's stash starts with.
Bag1
{
    Base                ItemDefaults
    Name                "$$Bag1$$"
    TextureName         "Textures/Items/travellersPack.tga"
    ItemType            Bag
    ModifiersAllowed    0
    Size                8
}

// Two larger bags for the bag menus' other layouts; they never spawn.
PeddlersSatchel
{
    Base                ItemDefaults
    Name                "$$PeddlersSatchel$$"
    TextureName         "Textures/Items/peddlersSatchel.tga"
    ItemType            Bag
    ModifiersAllowed    0
    Size                12
}
MuleBasket
{
    Base                ItemDefaults
    Name                "$$MuleBasket$$"
    TextureName         "Textures/Items/muleBasket.tga"
    ItemType            Bag
    ModifiersAllowed    0
    Size                16
}
