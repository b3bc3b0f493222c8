/*
 * Checks how GameDefinitions turns the text of a game system entry into typed values: tables, tile
 * and cell geometry, lists gathered from base entries, and families of keys indexed by enumeration
 * values. Each test hands key lines to the fixture's define() and reads the results back through
 * getters, with bad values and odd indices beside the good ones. Where errors matter, a
 * ReportCapture is set up before define() so that it collects their texts. The definitions and the
 * database are global, so a test that defines more than once destroys both and creates the
 * database again in between.
 */
#include <gtest/gtest.h>
#include <set>
#include <string>

#include "engine/core/ColorSystem.h"
#include "tests/game/defs/DefsFixture.h"
#include "tests/support/ReportCapture.h"

TEST_F(DefsTest, ExperienceTableKeepsThePreviousMultiplierWhereOneIsMissing)
{
    // The table has MaxLevel + 1 entries, here for levels 0 to 5. Level 0 starts at 1, level 2 has
    // no key and repeats the 1.5 of level 1, and the 0 written for level 4 counts as missing, so
    // levels 4 and 5 carry on the 2 of level 3.
    const GameDefinitions& d = define("MaxLevel 5\n XpMultEachLevel1 1.5\n XpMultEachLevel3 2\n XpMultEachLevel4 0");
    EXPECT_EQ(d.getXpMultEachLevel(), (Array<float>{1.0f, 1.5f, 1.5f, 2.0f, 2.0f, 2.0f}));
}

TEST_F(DefsTest, CellsPerTileRoundToTheNearestWholeCell)
{
    struct Case {
        const char* gridSize;
        // A tile is 32 units wide: 32 / 16 = 2, 32 / 20 = 1.6 gives 2, 32 / 12 = 2.67 gives 3, and
        // 32 / 64 = 0.5 gives 1 rather than 0.
        int cells;
    } cases[] = {{"16", 2}, {"20", 2}, {"12", 3}, {"64", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gridSize);
        const GameDefinitions& d = define(std::string("GridSize ") + c.gridSize + "\n GridOffset 4");
        EXPECT_EQ(d.getCellsPerTile(), c.cells);
        // The grid size stays as written even when it does not divide the tile: for 20 the vector
        // is 20 and its half 10, although two such cells cover 40 units.
        const float g = d.getGridSize();
        EXPECT_EQ(d.getGridSizeVector(), Vector2(g, g));
        EXPECT_EQ(d.getHalfGridSizeVector(), Vector2(g / 2, g / 2));
        EXPECT_EQ(d.getGridOffsetVector(), Vector2(4, 4));
        // The level is 64 by 48 tiles and a block 16 tiles wide, so 3 cells per tile give 192 by
        // 144 cells and blocks of 48.
        EXPECT_EQ(d.getLevelCellWidth(), 64 * c.cells);
        EXPECT_EQ(d.getLevelCellHeight(), 48 * c.cells);
        EXPECT_EQ(d.getBlockCellWidth(), 16 * c.cells);
        // The next pass defines the same entry with another size, so the old definitions go first,
        // then the database they were read from. The loop leaves a fresh database behind, also
        // after its last pass.
        GameDefinitions::destroy();
        Database::destroy();
        Database::create();
    }
}

TEST_F(DefsTest, LevelGeometryAndTheStartAndTownTiles)
{
    // Both positions are fractions of the level in tiles: the start is 0.5 * 64 = 32 and 0.25 * 48
    // = 12, the town centre 0.25 * 64 = 16 and 0.5 * 48 = 24.
    const GameDefinitions& d =
        define("BlockTileWidth 10\n BlockTileHeight 16\n StartPosition \"0.5 0.25\"\n TownCenterPosition \"0.25 0.5\"");
    // The getters write through references; -1 is no expected tile, so a value left unwritten
    // would show.
    int x = -1, y = -1;
    d.getStartTile(x, y);
    EXPECT_EQ(x, 32);
    EXPECT_EQ(y, 12);
    d.getTownCenterTile(x, y);
    EXPECT_EQ(x, 16);
    EXPECT_EQ(y, 24);
    EXPECT_EQ(d.getStartFraction(), Vector2(0.5f, 0.25f));
    EXPECT_EQ(d.getTileSizeVector(), Vector2(32, 32));
    EXPECT_EQ(d.getBlocksPerLevelX(), 6); // 64 / 10, whole blocks only
    EXPECT_EQ(d.getBlocksPerLevelY(), 3);
    // Sizes are in world units, tiles times 32: the level is 2048 by 1536, a block 10 * 32 = 320
    // by 16 * 32 = 512.
    EXPECT_EQ(d.getLevelSize(), Vector2(64 * 32, 48 * 32));
    EXPECT_EQ(d.getHalfLevelSize(), Vector2(32 * 32, 24 * 32));
    EXPECT_EQ(d.getBlockSize(), Vector2(320, 512));
    const Position town = d.getTownCenterPosition();
    EXPECT_EQ(town.level, 0);
    EXPECT_TRUE(town.valid);
    // The position is the tile number times 32, with no half tile added to reach its middle.
    EXPECT_EQ(town.toVector2(), Vector2(16 * 32, 24 * 32));
}

TEST_F(DefsTest, ListsCollectTheEntrysValuesBeforeThoseOfItsBases)
{
    // The base entry is read first, so it is in the database when define() reads an entry that
    // names it.
    read("base.gdb", 1, -1, R"(
RulesBase { TownGatePosition "10 20" WonGameText "Base win" DeathScoreMult 0.5 UseHintOffset "1 2" }
)");
    // A repeated key adds a value instead of replacing the last one. Two gates of its own and one
    // from the base make three, in that order.
    const GameDefinitions& d = define(R"( Base RulesBase
 TownGatePosition "100 200"
 TownGatePosition "300 400"
 WonGameText "Own win"
 DeathScoreMult 1
 DeathScoreMult 0.75
 UseHintOffset "3 4"
 TownCenterPosition "0.5 0.5")");
    ASSERT_EQ(d.getNumTownGatePositions(), 3);
    const Vector2 expected[] = {{100, 200}, {300, 400}, {10, 20}};
    for (int i = 0; i < 3; ++i) {
        const Position p = d.getTownGatePosition(i);
        EXPECT_EQ(p.level, 0);
        EXPECT_EQ(p.toVector2(), expected[i]);
    }
    // Any other number is the town centre.
    for (int i : {-1, 3, 1000}) {
        EXPECT_EQ(d.getTownGatePosition(i).toVector2(), d.getTownCenterPosition().toVector2()) << i;
        EXPECT_EQ(d.getTownGatePosition(i).level, 0);
    }
    // The multipliers line up as 1, 0.75, 0.5, the last from the base. An index outside the list
    // gives the neutral factor 1.
    EXPECT_FLOAT_EQ(d.getDeathScoreMult(0), 1.0f);
    EXPECT_FLOAT_EQ(d.getDeathScoreMult(2), 0.5f);
    EXPECT_FLOAT_EQ(d.getDeathScoreMult(3), 1.0f);
    EXPECT_FLOAT_EQ(d.getDeathScoreMult(-1), 1.0f);
    EXPECT_EQ(d.getUseHintOffsets(), (Array<Vector2>{{3, 4}, {1, 2}}));
    // The set drops repeats, so it shows that both texts turn up and no third one does. With two
    // texts drawn evenly, 200 draws that miss one are practically impossible.
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i)
        seen.insert(d.getRandomWonGameText());
    EXPECT_EQ(seen, (std::set<std::string>{"Own win", "Base win"}));
    // Neither entry has a text for a lost game; the empty list gives an empty text.
    EXPECT_EQ(d.getRandomLostGameText(), "");
}

TEST_F(DefsTest, KeyFamiliesFormedFromEnumerationNames)
{
    ReportCapture capture;
    // Each family joins fixed words with the name of an enumeration value, as in TradeRoute + Huge
    // + MaxPercent, and its getter takes that value as index. Renaming a value in such a list
    // therefore changes the key the data must use.
    const GameDefinitions& d = define(R"( MaxBaseStrength 40
 MaxBaseSpirit 25
 XpMultMonsterRare 1.5
 ScoreMultMonsterBoss 9
 ValueEachPointLightIntensity 0.25
 BalanceWeaponAxeBase 3
 BalanceCapePerLevel 0.125
 BalanceArmorPiecePercentChest 40
 ItemUniqueTimeOnGroundMult 4
 AttackSoundBlock sounds/block
 CombatEffectDeadlyHit effects/deadly
 DirectDamagePercentFire 0.75
 TradeRouteSmallStart -20
 TradeRouteHugeMaxPercent 0.3
 DifficultyTimeMultVeryHard 0.5
 CovenantPowerMultLifestone 2
 DifficultyMonsterLevelStartElite 30
 DifficultyHealthMultLegendary 3.5
 RumorChanceWellCrafted 0.8
 NpcPositionWarmaster "100 200"
 NpcDirectionSteward SouthWest
 NpcDirectionTutor Sideways
 NpcPositionGambler ""
 FontDefault default
 FontXP Fonts/xp.fnt
 ItemRareColor Yellow
 MonsterBossColor Red
 TreatyColorWar red
 TradeRouteColorTiny Green)");
    EXPECT_EQ(d.getMaxBaseAttribute(kCharacterStatBaseStrength), 40);
    EXPECT_EQ(d.getMaxBaseAttribute(kCharacterStatBaseSpirit), 25);
    EXPECT_EQ(d.getMaxBaseAttribute(5), 0); // Strength is no base attribute
    EXPECT_EQ(d.getMaxBaseAttribute(-1), 0);
    EXPECT_FLOAT_EQ(d.getXpMultMonster(kMonsterRarityRare), 1.5f);
    EXPECT_FLOAT_EQ(d.getScoreMultMonster(kMonsterRarityBoss), 9.0f);
    EXPECT_FLOAT_EQ(d.getValueEachPoint(kItemValueKindLightIntensity), 0.25f);
    EXPECT_FLOAT_EQ(d.getBalanceBase(kItemRequirementWeaponAxe), 3.0f);
    EXPECT_FLOAT_EQ(d.getBalancePerLevel(kItemRequirementCape), 0.125f);
    // This family is written in percent and read as a fraction, 40 becoming 0.4.
    // DirectDamagePercentFire and TradeRouteHugeMaxPercent below are written as fractions already
    // and come back unchanged.
    EXPECT_FLOAT_EQ(d.getBalanceArmorPiecePercent(kItemTypeChest), 0.4f);
    EXPECT_FLOAT_EQ(d.getBalanceArmorPiecePercent(kItemTypeOther), 0.0f);
    EXPECT_FLOAT_EQ(d.getItemTimeOnGroundMult(kItemRarityUnique), 4.0f);
    // Attack sounds and combat effects are two families of keys over the same enumeration.
    EXPECT_EQ(d.getAttackSound(kAttackSoundTypeBlock), "sounds/block");
    EXPECT_EQ(d.getCombatEffect(kAttackSoundTypeDeadlyHit), "effects/deadly");
    EXPECT_EQ(d.getAttackSound(kAttackSoundTypeCount), "");
    EXPECT_FLOAT_EQ(d.getDirectDamagePercent(kDamageTypeFire), 0.75f);
    EXPECT_FLOAT_EQ(d.getTradeRouteStart(kTradeRouteSmall), -20.0f);
    EXPECT_FLOAT_EQ(d.getTradeRouteMaxPercent(kTradeRouteHuge), 0.3f);
    EXPECT_FLOAT_EQ(d.getDifficultyTimeMult(kCovenantDifficultyLevelVeryHard), 0.5f);
    EXPECT_FLOAT_EQ(d.getCovenantPowerMult(kCovenantPowerLifestone), 2.0f);
    EXPECT_EQ(d.getDifficultyMonsterLevelStart(kWorldDifficultyLevelElite), 30);
    EXPECT_FLOAT_EQ(d.getDifficultyHealthMult(kWorldDifficultyLevelLegendary), 3.5f);
    EXPECT_FLOAT_EQ(d.getRumorChance(kRumorPlanningWellCrafted), 0.8f);

    EXPECT_TRUE(d.hasNpcPosition(kNpcTypeWarmaster));
    EXPECT_EQ(d.getNpcPosition(kNpcTypeWarmaster).level, 0);
    EXPECT_EQ(d.getNpcPosition(kNpcTypeWarmaster).toVector2(), Vector2(100, 200));
    EXPECT_FALSE(d.hasNpcPosition(kNpcTypeSteward));
    EXPECT_FALSE(d.hasNpcPosition(kNpcTypeGambler));
    EXPECT_FALSE(d.hasNpcPosition(kNpcTypeCount));
    // North is the answer for a type without a key, for an unknown direction name and for a number
    // out of range.
    EXPECT_EQ(d.getNpcDirection(kNpcTypeSteward), kSimpleDirectionSouthWest);
    EXPECT_EQ(d.getNpcDirection(kNpcTypeWarmaster), kSimpleDirectionNorth);
    EXPECT_EQ(d.getNpcDirection(kNpcTypeTutor), kSimpleDirectionNorth);
    EXPECT_EQ(d.getNpcDirection(-3), kSimpleDirectionNorth);
    // Comparing the whole list shows that the unknown name is reported once and that the lookups
    // with invalid numbers above report nothing.
    EXPECT_EQ(capture.errors(), std::vector<String>{"Unknown Direction name Sideways\n"});

    // A bare name gets the folder and the extension added, while a full path is left as it is.
    EXPECT_EQ(d.getFontName(kFontTypeDefault), "Fonts/default.fnt");
    EXPECT_EQ(d.getFontName(kFontTypeXP), "Fonts/xp.fnt");
    EXPECT_EQ(d.getFontName(kFontTypeItem), "");
    EXPECT_EQ(d.getFontName(kFontTypeNone), "");
    EXPECT_EQ(d.getFontName(9), d.getFontName(0));

    // Item, treaty and trade route getters return the colour itself; getItemColorCode() and,
    // despite its name, getMonsterColor() return the code text. The lower-case red of the treaty
    // shows that case does not matter in colour names.
    EXPECT_EQ(d.getItemColor(kItemRarityRare), kColorYellow);
    EXPECT_EQ(d.getItemColorCode(kItemRarityRare), ColorSystem::getColorCode(kColorYellow));
    EXPECT_EQ(d.getItemColorCode(kItemRarityCount), "");
    EXPECT_EQ(d.getMonsterColor(kMonsterRarityBoss), ColorSystem::getColorCode(kColorRed));
    EXPECT_EQ(d.getTreatyColor(kCovenantTreatyWar), kColorRed);
    EXPECT_EQ(d.getTradeRouteColor(kTradeRouteTiny), kColorGreen);
}

TEST_F(DefsTest, ScalarKeysAndTheGameSystemTexts)
{
    const GameDefinitions& d = define(R"( Version "0.7 beta"
 UsesSaveGames 1
 InventorySize 48
 TaxPeriod 90.5
 ShowItemRarities 0
 SoundNameUISelect ui/select)");
    EXPECT_EQ(d.getVersion(), "0.7 beta");
    EXPECT_TRUE(d.getUsesSaveGames());
    EXPECT_FALSE(d.getShowItemRarities());
    EXPECT_EQ(d.getInventorySize(), 48);
    EXPECT_FLOAT_EQ(d.getTaxPeriod(), 90.5f);
    EXPECT_EQ(d.getMaxMoney(), 0); // absent
    // This getter takes the full key name as text, and a key that is absent gives an empty text.
    EXPECT_EQ(d.getGameSystemText("SoundNameUISelect"), "ui/select");
    EXPECT_EQ(d.getGameSystemText("TextureNameWhite"), "");
}

TEST_F(DefsTest, DivisorsOfTheGeometryMustBePositive)
{
    ReportCapture capture;
    const GameDefinitions& d = define("GridSize 0\n BlockTileWidth 0\n BlockTileHeight -4");
    EXPECT_EQ(capture.errors(), (std::vector<String>{"GameSystem GridSize must be positive, not 0!\n",
                                                     "GameSystem BlockTileWidth must be positive, not 0!\n",
                                                     "GameSystem BlockTileHeight must be positive, not -4!\n"}));
    // With no valid grid size there are 0 cells per tile, and the cell counts built on that become
    // 0 too instead of coming from a division by zero.
    EXPECT_EQ(d.getCellsPerTile(), 0);
    EXPECT_EQ(d.getLevelCellWidth(), 0);
    EXPECT_EQ(d.getGridSizeVector(), Vector2());
    EXPECT_EQ(d.getBlocksPerLevelX(), 0);
    EXPECT_EQ(d.getBlocksPerLevelY(), 0);
    // The rejected -4 is stored as 0, so one value stands for every unusable divisor.
    EXPECT_EQ(d.getBlockTileHeight(), 0);
    EXPECT_EQ(d.getLevelSize(), Vector2(64 * 32, 48 * 32)); // needs no divisor
}

TEST_F(DefsTest, MaxLevelIsHeldToTheExperienceTablesRange)
{
    {
        // This capture ends with the block, so the one made later holds the second message alone.
        ReportCapture capture;
        const GameDefinitions& d = define("MaxLevel -3\n BaseXpNeededEachLevel 100");
        EXPECT_EQ(capture.errors(), std::vector<String>{"GameSystem MaxLevel -3 is negative; using 0!\n"});
        EXPECT_EQ(d.getMaxLevel(), 0);
        // MaxLevel 0 still leaves one entry, the 1 of level 0.
        EXPECT_EQ(d.getXpMultEachLevel(), Array<float>{1.0f});
        // Level 10 lies beyond that table; the answer is the plain base of 100.
        EXPECT_EQ(d.getXpNeeded(10), 100);
        EXPECT_EQ(d.getTaxes(1000000), 0);
    }
    GameDefinitions::destroy();
    Database::destroy();
    Database::create();
    ReportCapture capture;
    const GameDefinitions& d = define("MaxLevel 2000000000");
    EXPECT_EQ(capture.errors(), std::vector<String>{"GameSystem MaxLevel 2000000000 is above 10000; using 10000!\n"});
    EXPECT_EQ(d.getMaxLevel(), GameDefinitions::kMaxLevelLimit);
    // The limit bounds the table's memory: 10001 floats here, where two billion levels would take
    // about 8 GB.
    EXPECT_EQ(d.getXpMultEachLevel().count(), GameDefinitions::kMaxLevelLimit + 1);
}
