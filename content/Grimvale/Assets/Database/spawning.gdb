// What the spawn system rolls: the chances of item rarities and level spreads,
// the loot of monsters by rarity, and the enchantments monsters are born with.

SpawnSystem
{
    // Rare and stronger monsters: a minor enchantment half the time, else a
    // normal one more often than a major one.
    MonsterEnchantmentNormalChance  50
    MonsterEnchantmentMajorChance   70

    // Loot by monster rarity: the chance of any loot, how many items, the
    // magic bonus and the levels above the monster's own.
    MonsterNormalItemChance         0.35
    MonsterNormalMinItems           1
    MonsterNormalMaxItems           1
    MonsterNormalIncreasedMagicChance 0
    MonsterNormalLevelIncrease      0
    MonsterCommonItemChance         0.5
    MonsterCommonMinItems           1
    MonsterCommonMaxItems           2
    MonsterCommonIncreasedMagicChance 10
    MonsterCommonLevelIncrease      0
    MonsterUncommonItemChance       0.65
    MonsterUncommonMinItems         1
    MonsterUncommonMaxItems         2
    MonsterUncommonIncreasedMagicChance 25
    MonsterUncommonLevelIncrease    1
    MonsterRareItemChance           0.8
    MonsterRareMinItems             1
    MonsterRareMaxItems             3
    MonsterRareIncreasedMagicChance 50
    MonsterRareLevelIncrease        1
    MonsterVeryRareItemChance       1
    MonsterVeryRareMinItems         2
    MonsterVeryRareMaxItems         3
    MonsterVeryRareIncreasedMagicChance 75
    MonsterVeryRareLevelIncrease    2
    MonsterUniqueItemChance         1
    MonsterUniqueMinItems           2
    MonsterUniqueMaxItems           4
    MonsterUniqueIncreasedMagicChance 150
    MonsterUniqueLevelIncrease      3
    MonsterLegendItemChance         1
    MonsterLegendMinItems           3
    MonsterLegendMaxItems           5
    MonsterLegendIncreasedMagicChance 200
    MonsterLegendLevelIncrease      4
    MonsterBossItemChance           1
    MonsterBossMinItems             4
    MonsterBossMaxItems             6
    MonsterBossIncreasedMagicChance 300
    MonsterBossLevelIncrease        5

    // Item rarities: how far below its base level an item may lie, and the
    // percent chance to climb from the rarity below.
    ItemNormalLevelSpreadMult       1
    ItemCommonLevelSpreadMult       1
    ItemCommonChance                30
    ItemUncommonLevelSpreadMult     0.8
    ItemUncommonChance              35
    ItemRareLevelSpreadMult         0.6
    ItemRareChance                  25
    ItemVeryRareLevelSpreadMult     0.5
    ItemVeryRareChance              15
    ItemSetLevelSpreadMult          0.5
    ItemSetChance                   10
    ItemUniqueLevelSpreadMult       0.4
    ItemUniqueChance                20
    ItemArtifactLevelSpreadMult     0.3
    ItemArtifactChance              5

    // Spreads of levels, growing from the minimum at level 0 to the maximum
    // at MaxNormalItemLevel.
    MinLevelSpread                  2
    MaxLevelSpread                  8
    MinItemDropLevelSpread          2
    MaxItemDropLevelSpread          6
    MaxItemDropLevelAboveBase       2
    ItemDropAboveBaseLevel          10
    MinModifierLevelSpread          3
    MaxModifierLevelSpread          10
    MaxNormalItemLevel              40
}

// ------------------------------------------------------------------ enchantments

// Names every enumerated key, so no enchantment leaves one to be reported.
EnhancementBase
{
    Type            MonsterEnhancement
    BaseOnly        1
    TextureName     "Textures/StatusEffects/enhancement.tga"
    DamageType      Physical
    EffectType      OnlyOneExact
    StatusType      Normal
    RemoveOnEvent   None
    Public          1
    Strength        10
    Forever         1
}

// Minor ones, for common and uncommon monsters.
EnhancementHardy
{
    Base                EnhancementBase
    Name                "$$EnhancementHardy$$"
    EnhancementType     Minor
    SpawnChance         1
    MinLevel            1
    MaxLevel            105
    StatMultMaxHealth   0.25
}
EnhancementSwiftFooted
{
    Base                EnhancementBase
    Name                "$$EnhancementSwiftFooted$$"
    EnhancementType     Minor
    SpawnChance         1
    MinLevel            1
    MaxLevel            105
    StatMultMovement    0.2
}

// Normal ones.
EnhancementIronHide
{
    Base                EnhancementBase
    Name                "$$EnhancementIronHide$$"
    EnhancementType     Normal
    SpawnChance         1
    MinLevel            1
    MaxLevel            105
    StatChangeArmor     20
}
EnhancementEmberTouched
{
    Base                EnhancementBase
    Name                "$$EnhancementEmberTouched$$"
    EnhancementType     Normal
    SpawnChance         1
    MinLevel            3
    MaxLevel            105
    StatChangeResistanceFire 30
    DamageMultFire      0.3
}

// Major ones, from level 5.
EnhancementBerserk
{
    Base                EnhancementBase
    Name                "$$EnhancementBerserk$$"
    EnhancementType     Major
    SpawnChance         1
    MinLevel            5
    MaxLevel            105
    StatMultAttackSpeed 0.3
    StatMultMaxDamage   0.25
}
EnhancementWarded
{
    Base                EnhancementBase
    Name                "$$EnhancementWarded$$"
    EnhancementType     Major
    SpawnChance         1
    MinLevel            5
    MaxLevel            105
    StatChangeResistanceMagic 40
    StatChangeResistanceCold 25
}

// For the rare town folk and wanderers only.
EnhancementWellTravelled
{
    Base                EnhancementBase
    Name                "$$EnhancementWellTravelled$$"
    NpcOnly             1
    SpawnChance         1
    MinLevel            1
    MaxLevel            105
    StatMultMaxHealth   0.15
}
EnhancementStreetwise
{
    Base                EnhancementBase
    Name                "$$EnhancementStreetwise$$"
    NpcOnly             1
    SpawnChance         1
    MinLevel            1
    MaxLevel            105
    StatChangeDefense   15
}

// What every monster of a rarity above Normal carries: a little more of
// everything the rarer it is. Never drawn as enchantments.
EnhancementRarityCommon
{
    Base                EnhancementBase
    Name                "$$EnhancementRarityCommon$$"
    StatMultMaxHealth   0.1
}
EnhancementRarityUncommon
{
    Base                EnhancementBase
    Name                "$$EnhancementRarityUncommon$$"
    StatMultMaxHealth   0.2
    StatMultMaxDamage   0.1
}
EnhancementRarityRare
{
    Base                EnhancementBase
    Name                "$$EnhancementRarityRare$$"
    StatMultMaxHealth   0.4
    StatMultMaxDamage   0.2
}
EnhancementRarityVeryRare
{
    Base                EnhancementBase
    Name                "$$EnhancementRarityVeryRare$$"
    StatMultMaxHealth   0.6
    StatMultMaxDamage   0.3
}
EnhancementRarityUnique
{
    Base                EnhancementBase
    Name                "$$EnhancementRarityUnique$$"
    StatMultMaxHealth   1
    StatMultMaxDamage   0.4
}
EnhancementRarityLegend
{
    Base                EnhancementBase
    Name                "$$EnhancementRarityLegend$$"
    StatMultMaxHealth   1.5
    StatMultMaxDamage   0.5
}
EnhancementRarityBoss
{
    Base                EnhancementBase
    Name                "$$EnhancementRarityBoss$$"
    StatMultMaxHealth   2
    StatMultMaxDamage   0.6
}

// What the town's folk and the wandering recruits carry.
// Town folk are not worn down by the town's fights.
EnhancementTownNpc
{
    Base                EnhancementBase
    Name                "$$EnhancementTownNpc$$"
    Public              0
    StatMultMaxHealth   4
}
EnhancementRecruitBasic
{
    Base                EnhancementBase
    Name                "$$EnhancementRoadWorn$$"
    Public              0
    StatMultMaxHealth   0.5
}
