// The sample adventure "World", the Vale March: its world sizes, its two sections
// and the areas they are built from.
//
// Area entries and the area file each one reads (one "Levels/<name>.ara" per area):
//   AreaGrimvale          Levels/grimvale.ara          town, Normal, outdoor
//   AreaThornwood         Levels/thornwood.ara         wild, Normal, outdoor
//   AreaWoodcutterCamp    Levels/woodcutterCamp.ara    Thornwood's east neighbour, Normal, outdoor
//   AreaFernmoor          Levels/fernmoor.ara          wild, Normal, outdoor
//   AreaBarrow            Levels/barrow.ara            Cave
//   AreaBarrowDepths      Levels/barrowDepths.ara      Cave, the chain under the barrow
//   AreaSunkenCellar      Levels/sunkenCellar.ara      Dungeon, hung under wild levels by chance
//   AreaHiddenGlade       Levels/hiddenGlade.ara       secret, Normal, outdoor
//   AreaFennicksTreasure  Levels/fennicksTreasure.ara  secret treasure level, Dungeon
// Outdoor areas draw with "tiles/grass" and "map/ground", the others with
// "tiles/caveFloor" and "map/cave".

// ------------------------------------------------------------------ adventure

World
{
    Type                Adventure
    Name                "$$ValeMarch$$"
    MusicName           "Music/town.ogg"
    WorldSize           WorldSizeStandard
    WorldSize           WorldSizeLarge
    NumSecretLevels     2
    Secret              AreaHiddenGlade
    Secret              AreaFennicksTreasure
    Section             SectionValeMarch
    Section             SectionBarrowlands
    PlayerLives         3
    NumSecrets          2
    GreatTimeInSeconds  3600
    GreatTimeScoreMult  1.5
    GoodTimeInSeconds   7200
    GoodTimeScoreMult   1.2
    EpilogText          "$$ValeMarchEpilog$$"
    // The story page of the new-game menus and its spoken line.
    TextFile            "Text/valeMarch.txt"
    VoiceFile           "Sounds/Dialog/townGreeting.ogg"
    UnlockOnWin         ValeMarchAward
    // The game's own adventure: its wins go into the user's profile, with their trophies.
    OfficialAdventure   1
    BronzeTrophyMinScore    0
    SilverTrophyMinScore    2500
    GoldTrophyMinScore      6000
}

WorldSizeStandard
{
    Type                    Info
    Name                    "Standard"
    Width                   5
    Height                  8
    SectionLevelDepth       4
    SectionMinLevelsMult    1
}
WorldSizeLarge
{
    Type                    Info
    Name                    "Large"
    Width                   7
    Height                  12
    SectionLevelDepth       6
    SectionMinLevelsMult    1.5
}

// ------------------------------------------------------------------ sections

// The town, then woods and moor down to the edge of the barrowlands.
// Three monster levels over its four rows: the first area below the town is at a new
// character's level, as its packs come at a newcomer still alone.
SectionValeMarch
{
    Type                    Info
    MonsterLevelsFromDepth  3
    MonsterLevelsFromWidth  0.5
    StartArea               AreaGrimvale
    EndArea                 AreaFernmoor
    Area                    AreaThornwood
    Area                    AreaFernmoor
    Area                    AreaThornwood
    Area                    AreaFernmoor
    Dungeon                 AreaSunkenCellar
    Dungeon                 AreaSunkenCellar
    MinLevels               8
}

// Open moor between the barrow mounds.
SectionBarrowlands
{
    Type                    Info
    MonsterLevelsFromDepth  6
    MonsterLevelsFromWidth  0.5
    StartArea               AreaFernmoor
    EndArea                 AreaBarrow
    Area                    AreaBarrow
    Area                    AreaFernmoor
    Area                    AreaBarrow
    Area                    AreaThornwood
    Dungeon                 AreaSunkenCellar
    MinLevels               6
}

// ------------------------------------------------------------------ areas

// What every outdoor area shares.
AreaOutdoor
{
    Type                    Area
    BaseOnly                1
    RandomLevelGenerator    Normal
    DefaultShader           "tiles/grass"
    DefaultMapShader        "map/ground"
    // What a quest asks the player to gather there.
    QuestItemName           "$$QuestItemShard$$"
    QuestItemNamePlural     "$$QuestItemShards$$"
    MinWidth                1
    MaxWidth                1
    MinHeight               1
    MaxHeight               1
    MaxBlockFailures        20
    MaxLevelFailures        5
    DaySunColor             "1 0.95 0.85"
    DaySunIntensity         1
    NightSunColor           "0.35 0.4 0.6"
    NightSunIntensity       0.6
    ColorTransitionTime     2
    WeatherIntensityMult    1
    EntranceGateName        "CaveEntrance"
    DownGateName            "StairsDown"
    UpGateName              "StairsUp"
    PlayerCanCreateGate     1
    CanBePurged             1
    TrapsAllowed            1
    // Now and then a chest or a spike pit in a block
    ChestChancePerBlock     0.1
    MinChestsPerBlock       1
    MaxChestsPerBlock       1
    ChestSpawn              ChestPlain
    ChestSpawn              ChestTrapped
    ChestSpawn              ChestBreakableCrate
    TrapChancePerBlock      0.05
    MinTrapsPerBlock        1
    MaxTrapsPerBlock        1
    TrapSpawn               TrapSpikePit
    // What gathering quests look for here, and the chest a treasure map leads to
    QuestItem               WaystoneShard
    TreasureMapChestName    "ChestHoard"
}

// What the barrows and cellars share.
AreaUnderground
{
    Type                    Area
    BaseOnly                1
    RandomLevelGenerator    Cave
    DefaultShader           "tiles/caveFloor"
    QuestItemName           "$$QuestItemRelic$$"
    QuestItemNamePlural     "$$QuestItemRelics$$"
    DefaultMapShader        "map/cave"
    MinWidth                1
    MaxWidth                1
    MinHeight               1
    MaxHeight               1
    MinBlocks               6
    MaxBlockFailures        20
    MaxLevelFailures        5
    DaySunColor             "0.45 0.45 0.55"
    DaySunIntensity         1
    NightSunColor           "0.45 0.45 0.55"
    NightSunIntensity       1
    ColorTransitionTime     1
    EntranceGateName        "BarrowDoor"
    DownGateName            "StairsDown"
    UpGateName              "StairsUp"
    CanBePurged             1
    TrapsAllowed            1
    // Now and then a chest or a spike pit in a block
    ChestChancePerBlock     0.1
    MinChestsPerBlock       1
    MaxChestsPerBlock       1
    ChestSpawn              ChestPlain
    ChestSpawn              ChestTrapped
    ChestSpawn              ChestBreakableCrate
    TrapChancePerBlock      0.05
    MinTrapsPerBlock        1
    MaxTrapsPerBlock        1
    TrapSpawn               TrapSpikePit
    // What gathering quests look for here, and the chest a treasure map leads to
    QuestItem               WaystoneShard
    TreasureMapChestName    "ChestHoard"
}

AreaGrimvale
{
    Base                    AreaOutdoor
    Name                    "$$Grimvale$$"
    AreaFileName            "Levels/grimvale.ara"
    SoundFileName           "Sounds/Levels/town.lsb"
    MusicName               "Music/town.ogg"
    SpawnGate               1
    AutoMap                 1
    PlayerCanCreateGate     0
    CanBePurged             0
    TrapsAllowed            0
    ChestChancePerBlock     0
    TrapChancePerBlock      0
    NpcSpawnChance          1
    StartPosition           "1024 1126"
}

AreaThornwood
{
    Base                    AreaOutdoor
    Name                    "$$Thornwood$$"
    AreaFileName            "Levels/thornwood.ara"
    MaxWidth                2
    MaxHeight               2
    MonsterChancePerBlock   0.6
    MinMonstersPerBlock     1
    // It may lie below the town: packs of two at most, for a newcomer still alone.
    MaxMonstersPerBlock     2
    NumMonsterTypesToUse    2
    MinMonsterLevelOffset   -1
    MaxMonsterLevelOffset   1
    MonsterSpawn            Beasts
    // Percent chances to climb from each rarity to the next
    MonsterChanceNormal     1
    MonsterChanceCommon     30
    MonsterChanceUncommon   10
    MonsterChanceRare       3
    MonsterChanceUnique     1
    MonsterNightChanceNormal    1
    MonsterNightChanceCommon    50
    MonsterNightChanceUncommon  20
    MonsterNightChanceRare      5
    MonsterNightChanceUnique    2
    UniqueMonstersAllowed   1
    DungeonChance           0.3
    SpawnGate               1
    AreaEast                AreaWoodcutterCamp
}

AreaWoodcutterCamp
{
    Base                    AreaOutdoor
    Name                    "$$WoodcutterCamp$$"
    AreaFileName            "Levels/woodcutterCamp.ara"
    NpcSpawnChance          0.5
    MonsterChancePerBlock   0.2
    MinMonstersPerBlock     1
    MaxMonstersPerBlock     1
    NumMonsterTypesToUse    1
    MonsterSpawn            Beasts
    MonsterChanceNormal     1
    MonsterChanceCommon     40
}

AreaFernmoor
{
    Base                    AreaOutdoor
    Name                    "$$Fernmoor$$"
    AreaFileName            "Levels/fernmoor.ara"
    MaxWidth                2
    MonsterChancePerBlock   0.5
    MinMonstersPerBlock     1
    MaxMonstersPerBlock     2
    NumMonsterTypesToUse    2
    MinMonsterLevelOffset   0
    MaxMonsterLevelOffset   1
    // It may lie beside the town: its dead are no stronger than a new warden's first foes.
    MinDesiredMonsterLevelOffset    0
    MaxDesiredMonsterLevelOffset    1
    MonsterSpawn            Beasts
    MonsterSpawn            Restless
    DesiredMonsterSpawn     Restless
    DesiredChanceMult       2
    MonsterChanceNormal     1
    MonsterChanceCommon     30
    MonsterChanceUncommon   10
    MonsterChanceRare       3
    MonsterNightChanceNormal    1
    MonsterNightChanceCommon    40
    MonsterNightChanceUncommon  15
    MonsterNightChanceRare      5
    DungeonChance           0.2
    SpawnGate               1
    WeatherIntensityMult    1.5
}

AreaBarrow
{
    Base                    AreaUnderground
    Name                    "$$Barrow$$"
    AreaFileName            "Levels/barrow.ara"
    MaxHeight               2
    MonsterChancePerBlock   0.7
    MinMonstersPerBlock     1
    MaxMonstersPerBlock     3
    NumMonsterTypesToUse    2
    MinMonsterLevelOffset   0
    MaxMonsterLevelOffset   2
    MonsterSpawn            Restless
    MonsterChanceNormal     1
    MonsterChanceCommon     40
    MonsterChanceUncommon   20
    MonsterChanceRare       5
    MonsterChanceBoss       1
    MonsterNightChanceNormal    1
    MonsterNightChanceCommon    40
    MonsterNightChanceUncommon  20
    MonsterNightChanceRare      5
    MonsterNightChanceBoss      1
    UniqueMonstersAllowed   1
    SpawnGate               1
    AreaDown                AreaBarrowDepths
}

AreaBarrowDepths
{
    Base                    AreaUnderground
    Name                    "$$BarrowDepths$$"
    AreaFileName            "Levels/barrowDepths.ara"
    MinDepth                1
    MaxDepth                2
    MonsterChancePerBlock   0.8
    MinMonstersPerBlock     1
    MaxMonstersPerBlock     3
    NumMonsterTypesToUse    2
    MinMonsterLevelOffset   0
    MaxMonsterLevelOffset   2
    MonsterSpawn            Restless
    // Priests raise the fallen of the depths and ghouls feed on them.
    MonsterSpawn            BarrowPriests
    MonsterSpawn            Ghouls
    MonsterChanceNormal     1
    MonsterChanceCommon     40
    MonsterChanceUncommon   25
    MonsterChanceRare       8
    MonsterChanceBoss       2
    MonsterNightChanceNormal    1
    MonsterNightChanceCommon    40
    MonsterNightChanceUncommon  25
    MonsterNightChanceRare      8
    MonsterNightChanceBoss      2
}

AreaSunkenCellar
{
    Base                    AreaUnderground
    Name                    "$$SunkenCellar$$"
    AreaFileName            "Levels/sunkenCellar.ara"
    RandomLevelGenerator    Dungeon
    MinDepth                1
    MaxDepth                2
    MonsterChancePerBlock   0.5
    MinMonstersPerBlock     1
    MaxMonstersPerBlock     2
    NumMonsterTypesToUse    1
    MonsterSpawn            Beasts
    MonsterSpawn            Restless
    MonsterChanceNormal     1
    MonsterChanceCommon     40
    MonsterChanceUncommon   20
    MonsterNightChanceNormal    1
    MonsterNightChanceCommon    40
    MonsterNightChanceUncommon  20
    EntranceGateName        "CellarHatch"
}

// ------------------------------------------------------------------ secret areas

AreaHiddenGlade
{
    Base                    AreaOutdoor
    Name                    "$$HiddenGlade$$"
    AreaFileName            "Levels/hiddenGlade.ara"
    SpawnChance             1
    SecretLevel             1
    PlayerCanCreateGate     0
    MonsterChancePerBlock   0.4
    MinMonstersPerBlock     1
    MaxMonstersPerBlock     2
    NumMonsterTypesToUse    1
    MonsterSpawn            Beasts
    MonsterChanceNormal     1
    MonsterChanceCommon     40
    MonsterChanceRare       20
    MonsterNightChanceNormal    1
    MonsterNightChanceCommon    40
    MonsterNightChanceRare      20
}

// Never drawn by weight: every world gets it once, as its treasure level.
AreaFennicksTreasure
{
    Base                    AreaUnderground
    Name                    "$$FennicksTreasure$$"
    AreaFileName            "Levels/fennicksTreasure.ara"
    RandomLevelGenerator    Dungeon
    SecretLevel             1
    MinBlocks               4
}

// ------------------------------------------------------------------ ground detail

// "GroundDetail", the area file's name and the ground detail setting: at low
// detail the woods draw their lush grass and their paths as plain grass, so
// fewer shaders blend.
GroundDetailthornwoodLow
{
    Replace                 "tiles/grassLush"
    With                    "tiles/grass"
    Replace                 "tiles/dirt"
    With                    "tiles/grass"
}
