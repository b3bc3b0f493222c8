/*
 * Pins the game's rule formulas to worked numbers, from goal multipliers and hit chances to
 * prices, taxes, daylight and display texts. Each test passes settings as text to define and
 * checks what the resulting GameDefinitions computes. Leaving a setting out is often the point,
 * since a formula must then give a fixed answer instead of dividing by zero. A test that needs a
 * second set of settings destroys the definitions, then the database, and creates the database
 * anew; references from the earlier define must not be used after that.
 */
#include <cmath>
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "engine/core/ColorSystem.h"
#include "engine/core/Math.h"
#include "engine/core/Stats.h"
#include "engine/core/Time.h"
#include "tests/game/defs/DefsFixture.h"

TEST_F(DefsTest, GoalMultipliersPerLevelOfDifference)
{
    // The multiplier applies one factor per level between the two arguments: the hard one when the
    // second is higher, the easy one when it is lower. From 5 to 8 that is 1.2 three times, or
    // 1.728; from 8 to 5 it is 0.5 three times, or 0.125.
    const GameDefinitions& d = define("HardGoalEachLevel 1.2\n EasyGoalEachLevel 0.5");
    EXPECT_FLOAT_EQ(d.getGoalMult(5, 8), 1.2f * 1.2f * 1.2f);
    EXPECT_FLOAT_EQ(d.getGoalMult(8, 5), 0.125f);
    EXPECT_FLOAT_EQ(d.getGoalMult(7, 7), 1.0f);
    EXPECT_FLOAT_EQ(d.getGoalPercent(8, 5), 12.5f);
    EXPECT_FLOAT_EQ(d.getGoalPercent(3, 3), 100.0f);
    // Levels from the network may lie far apart: the answer comes at once.
    EXPECT_FLOAT_EQ(d.getGoalMult(INT_MAX, INT_MIN), 0.0f);
    // The distance is 4294967295 levels, which does not fit an int. 0.5 to that power underflows
    // to 0, and 1.2 to that power overflows to infinity.
    EXPECT_TRUE(std::isinf(d.getGoalMult(INT_MIN, INT_MAX)));
    GameDefinitions::destroy();
    Database::destroy();
    Database::create();
    // Factors whose product gets stuck on the smallest float, creeps or alternates.
    const GameDefinitions& odd = define("EasyGoalEachLevel 0.85\n HardGoalEachLevel -1");
    // Float rounding keeps this product above 0: near the bottom of the range, 3 of the smallest
    // steps x 0.85 = 2.55, which rounds back to 3.
    EXPECT_GT(odd.getGoalMult(INT_MAX, INT_MIN), 0.0f);
    EXPECT_LT(odd.getGoalMult(INT_MAX, INT_MIN), 1e-44f);
    EXPECT_FLOAT_EQ(odd.getGoalMult(0, 3), -1.0f);
    EXPECT_FLOAT_EQ(odd.getGoalMult(INT_MIN, INT_MAX), -1.0f); // an odd number of steps
    // 4000000000 steps are an even number, so the signs cancel.
    EXPECT_FLOAT_EQ(odd.getGoalMult(-2000000000, 2000000000), 1.0f);
    GameDefinitions::destroy();
    Database::destroy();
    Database::create();
    const GameDefinitions& creeping = define("EasyGoalEachLevel 0.99999994");
    // The factor is one float step below 1. Over 4294967295 levels it comes to about e to the
    // power -256, far less than the smallest float, so the answer is 0.
    EXPECT_FLOAT_EQ(creeping.getGoalMult(INT_MAX, INT_MIN), 0.0f);
    EXPECT_NEAR(creeping.getGoalMult(100, 0), std::pow(0.99999994, 100.0), 1e-6);
}

TEST_F(DefsTest, HitChances)
{
    const GameDefinitions& d = define("");
    EXPECT_FLOAT_EQ(d.getHitChance(10, 15), 0.5f); // a = 15
    // Here a is 1.5 times the first argument. When the defence is above a, the chance is 0.5 x a /
    // defence, so 0.5 x 15 / 30 = 0.25; otherwise it is 1 - 0.5 x defence / a. Both give 0.5 where
    // they meet.
    EXPECT_FLOAT_EQ(d.getHitChance(10, 30), 0.25f);
    EXPECT_FLOAT_EQ(d.getHitChance(10, 0), 1.0f);
    EXPECT_FLOAT_EQ(d.getHitChance(0, 7), 0.0f);
    EXPECT_FLOAT_EQ(d.getHitChance(20, 15), 0.75f); // 1 - 0.5 x 15 / 30
    EXPECT_FLOAT_EQ(d.getHitChance(-10, 0), 0.0f);  // no division by a defence of 0
}

TEST_F(DefsTest, SellPercentFallsWithThePrice)
{
    const GameDefinitions& d = define("MinSellPercentPrice 1000\n MaxSellPercent 0.5\n MinSellPercent 0.25");
    EXPECT_FLOAT_EQ(d.getSellPercent(0), 0.5f);
    // The percent falls in a straight line up to the limit price: halfway, 0.5 - 0.25 x 500 / 1000
    // = 0.375. Beyond 1000 it stays at the minimum.
    EXPECT_FLOAT_EQ(d.getSellPercent(500), 0.375f);
    EXPECT_FLOAT_EQ(d.getSellPercent(1000), 0.25f);
    EXPECT_FLOAT_EQ(d.getSellPercent(5000), 0.25f);
    GameDefinitions::destroy();
    Database::destroy();
    Database::create();
    const GameDefinitions& zero = define("MinSellPercentPrice 0\n MaxSellPercent 0.5\n MinSellPercent 0.25");
    // With a limit price of 0 there is no line to follow, so even a price below it gets the
    // minimum percent.
    EXPECT_FLOAT_EQ(zero.getSellPercent(-10), 0.25f);
}

TEST_F(DefsTest, TradeRoutesGrowHourlyUpToTheirShareOfTheTaxes)
{
    // The payoff cost adds up the debt while it shrinks to 0. Large starts at -10 and gains 5 an
    // hour, so it needs 2 hours; the triangle 10 x 2 / 2 = 10, charged twice an hour with a
    // TaxPeriod of 1800 seconds, makes 20.
    const GameDefinitions& d = define(R"( TradeRouteSmallStart 2
 TradeRouteSmallIncreasePerHour 4
 TradeRouteSmallMaxPercent 0.5
 TradeRouteLargeStart -10
 TradeRouteLargeIncreasePerHour 5
 TradeRouteHugeStart -10
 TaxPeriod 1800)");
    Time age;
    age.set(1, 2, 30, 0.0f);                                           // 26.5 hours
    EXPECT_EQ(d.getTradeRouteValue(1000, kTradeRouteSmall, age), 108); // 26.5 x 4 + 2
    age.set(0, 2, 7, 30.0f);                                           // 2.125 hours: 10.5
    EXPECT_EQ(d.getTradeRouteValue(1000, kTradeRouteSmall, age), 11);
    age.set(100000, 0, 0, 0.0f);
    // After 100000 days growth alone would give millions; the cap is 1000 x 0.5.
    EXPECT_EQ(d.getTradeRouteValue(1000, kTradeRouteSmall, age), 500); // never above the share
    EXPECT_EQ(d.getTradeRouteValue(1000, kTradeRouteCount, age), 0);
    // ceil(100 / 5 x 2 x 0.5): the taxes lost before the value reaches 0.
    EXPECT_EQ(d.getTradeRoutePayoffCost(kTradeRouteLarge), 20);
    // Without growth a route in debt never pays off; one with nothing to pay costs nothing.
    EXPECT_EQ(d.getTradeRoutePayoffCost(kTradeRouteHuge), INT_MAX);
    EXPECT_EQ(d.getTradeRoutePayoffCost(kTradeRouteTiny), 0);
    GameDefinitions::destroy();
    Database::destroy();
    Database::create();
    const GameDefinitions& noPeriod = define("TradeRouteLargeStart -10\n TradeRouteLargeIncreasePerHour 5");
    // Without a TaxPeriod there is no number of payments per hour to work with, so the cost is
    // INT_MAX.
    EXPECT_EQ(noPeriod.getTradeRoutePayoffCost(kTradeRouteLarge), INT_MAX);
}

TEST_F(DefsTest, TaxesFollowTheExperienceTable)
{
    // Each level costs twice the one before: 100, 200, 400, with running totals of 100, 300 and
    // 700. Taxes pay TaxMult for each total that the value exceeds, not merely reaches, so 300
    // gives 10 and 301 gives 20.
    std::string keys = "BaseXpNeededEachLevel 100\n MaxLevel 50\n TaxMult 10\n";
    for (int n = 1; n <= 50; ++n)
        keys += " XpMultEachLevel" + std::to_string(n) + " 2\n";
    const GameDefinitions& d = define(keys);
    struct Case {
        int value;
        int taxes;
    } cases[] = {{99, 0}, {100, 0}, {101, 10}, {300, 10}, {301, 20}, {700, 20}, {701, 30}};
    for (const Case& c : cases)
        EXPECT_EQ(d.getTaxes(c.value), c.taxes) << c.value;
    EXPECT_EQ(d.getXpNeeded(1), 100);
    EXPECT_EQ(d.getXpNeeded(3), 400);
    // A level below the table costs as much as the first one.
    EXPECT_EQ(d.getXpNeeded(0), 100);
}

TEST_F(DefsTest, SkillPoints)
{
    const GameDefinitions& d =
        define("BaseSkillPointsPerLevel 2\n LevelsBetweenSkillPointRaises 10\n SkillPointRaise 1");
    EXPECT_EQ(d.getTotalSkillPoints(1), 0);
    EXPECT_EQ(d.getTotalSkillPoints(-5), 0);
    // Level 1 grants nothing. Levels 2 to 9 grant 2 points each, and 10 to 12 grant 3, as the
    // raise already applies at level 10: 16 + 9 = 25.
    EXPECT_EQ(d.getTotalSkillPoints(12), 8 * 2 + 3 * 3);
    // 25 / 10 gives two whole raises: 2 + 2 x 1 = 4.
    EXPECT_EQ(d.getSkillPointsForLevel(25), 4);
    GameDefinitions::destroy();
    Database::destroy();
    Database::create();
    const GameDefinitions& flat = define("BaseSkillPointsPerLevel 3");
    // No interval between raises is set, so the base value stands at any level and nothing is
    // divided by 0.
    EXPECT_EQ(flat.getSkillPointsForLevel(40), 3);
}

TEST_F(DefsTest, KillsAreStoredInTwoValuesWithOneByteALevel)
{
    const GameDefinitions& d = define("HardGoalEachLevel 2\n EasyGoalEachLevel 0.5",
                                      "Wolves { Type MonsterArchetype }\nWolf { Type MonsterType Archetype Wolves }");
    // Each kill takes two neighbouring slots, the monster type's index and then the packed levels.
    // The second kill starts at slot 2, so four slots are needed.
    Stats stats;
    stats.resize(4);
    d.recordKill(entry("Wolf"), 12, 3, 40, stats, 1);
    EXPECT_EQ(stats.get(1), entry("Wolf")->getIndex());
    EXPECT_EQ(stats.get(2), 12 | 3 << 8 | 40 << 16);
    // Levels out of 0..255 must not spill into the neighbouring byte.
    d.recordKill(nullptr, 300, -5, 70, stats, 2);
    // This kill overwrites the packed levels of the first, and having no monster type is stored as
    // -1. In slot 3, 300 is held at 255 and -5 at 0, while slot 1 still names Wolf.
    EXPECT_EQ(stats.get(2), -1);
    EXPECT_EQ(stats.get(3), 255 | 0 << 8 | 70 << 16);
    EXPECT_EQ(stats.get(1), entry("Wolf")->getIndex());
    EXPECT_EQ(d.getKillValue(10, 11, 1, 1.5f), 600); // 2 x 2 x 100 x 1.5
    // One level lower gives the factor 0.5, and a third argument of 0 brings no extra factor where
    // 1 brought 2 above: 0.5 x 100 = 50.
    EXPECT_EQ(d.getKillValue(10, 9, 0, 1.0f), 50);
}

TEST_F(DefsTest, CombatValues)
{
    const GameDefinitions& d = define("");
    Stats stats;
    stats.resize(kCharacterStatCount);
    EXPECT_FLOAT_EQ(d.getDamagePerSecond(nullptr), 0.0f);
    EXPECT_FLOAT_EQ(d.getDamagePerSecond(&stats), 0.0f);
    stats.set(kCharacterStatMinDamage, 10);
    stats.set(kCharacterStatMaxDamage, 20);
    EXPECT_FLOAT_EQ(d.getDamagePerSecond(&stats), 0.0f); // no attack speed
    stats.set(kCharacterStatAttackSpeed, 1500);
    // (10 + 20) / 2 = 15 damage every 1.5 seconds.
    EXPECT_FLOAT_EQ(d.getDamagePerSecond(&stats), 10.0f);

    // A second argument of 0 gives no chance at all, and large gaps either way end at exactly 0 or
    // 1.
    EXPECT_FLOAT_EQ(d.getDisarmTrapChance(5, 0), 0.0f);
    EXPECT_FLOAT_EQ(d.getDisarmTrapChance(5, 7), 0.6f);
    EXPECT_FLOAT_EQ(d.getDisarmTrapChance(5, 100), 1.0f);
    EXPECT_FLOAT_EQ(d.getDisarmTrapChance(50, 1), 0.0f);
    EXPECT_FLOAT_EQ(d.getBonusMult(0.5f, false), 1.5f);
    // A negative bonus divides instead of subtracting, so +0.5 and -0.5 cancel out: 1.5 x 1 / 1.5
    // = 1. With true as the second argument, the bonus comes back as it is.
    EXPECT_FLOAT_EQ(d.getBonusMult(-0.5f, false), 1.0f / 1.5f);
    EXPECT_FLOAT_EQ(d.getBonusMult(0.5f, true), 0.5f);

    // On a hit the avoidance is ignored, and critical with crushing ranks first, then critical,
    // crushing and deep wounds. On a miss the three hit flags are ignored; deflection shares the
    // parry sound, and dodge or an unknown avoidance gives the plain miss.
    struct Case {
        bool hit, critical, crushing, deep;
        int avoidance;
        AttackSoundType expected;
    } cases[] = {
        {true, true, true, true, 0, kAttackSoundTypeDeadlyHit},
        {true, true, false, true, 0, kAttackSoundTypeCriticalHit},
        {true, false, true, true, 0, kAttackSoundTypeCrushingBlow},
        {true, false, false, true, 0, kAttackSoundTypeDeepWounds},
        {true, false, false, false, 1, kAttackSoundTypeNormalHit},
        {false, true, true, true, kAvoidanceTypeBlock, kAttackSoundTypeBlock},
        {false, false, false, false, kAvoidanceTypeParry, kAttackSoundTypeParry},
        {false, false, false, false, kAvoidanceTypeDeflection, kAttackSoundTypeParry},
        {false, false, false, false, kAvoidanceTypeDodge, kAttackSoundTypeNormalMiss},
        {false, false, false, false, 99, kAttackSoundTypeNormalMiss},
    };
    for (const Case& c : cases)
        EXPECT_EQ(d.getAttackSoundType(c.hit, c.critical, c.crushing, c.deep, c.avoidance), c.expected);
}

TEST_F(DefsTest, ItemPricesAndMoney)
{
    const GameDefinitions& d = define(R"( ValueEachPointArmor 2.5
 IntervalForPriceIncrease 100
 PriceIncreaseEachInterval 2
 ArmorValueMultMail 1.75
 MinMoneyPerLevel 2
 MaxMoneyPerLevel 6
 MoneyChance 50
 ItemRareColor Yellow
 ItemCommonColor Grey)");
    EXPECT_FLOAT_EQ(d.getPointsValue(kItemValueKindArmor, 4), 10.0f);
    EXPECT_FLOAT_EQ(d.getPointsValue(kItemValueKindArmor, 0.5f), 1.25f);
    EXPECT_FLOAT_EQ(d.getPointsValue(-1, 4), 0.0f);
    // 300 / 100 gives three intervals, so the multiplier is 4 x 2 x 0.02 + 1 = 1.16.
    EXPECT_FLOAT_EQ(d.getPriceIncreaseMult(300), (3.0f + 1.0f) * 2.0f * 0.02f + 1.0f);
    EXPECT_FLOAT_EQ(d.getArmorValueMult(kItemRequirementArmorMail), 1.75f);
    // Plate has no multiplier set here and yields 0, while a shield yields 1 without a setting.
    EXPECT_FLOAT_EQ(d.getArmorValueMult(kItemRequirementArmorPlate), 0.0f);
    EXPECT_FLOAT_EQ(d.getArmorValueMult(kItemRequirementShield), 1.0f);
    EXPECT_FLOAT_EQ(d.getAverageMoney(10), 20.0f); // 4 x 0.5 x 10
    // Tomes and treasure maps are always white.
    EXPECT_EQ(d.getItemNameColorCode(kItemRarityRare, kItemTypeTome), ColorSystem::getColorCode(kColorWhite));
    EXPECT_EQ(d.getItemNameColorCode(kItemRarityRare, kItemTypeTreasureMap), ColorSystem::getColorCode(kColorWhite));
    EXPECT_EQ(d.getItemNameColorCode(kItemRarityRare, kItemTypeRing), ColorSystem::getColorCode(kColorYellow));

    // Rings and jewelry get the first of their numbered places, and a two-handed item goes to the
    // primary hand. An item for either hand names no single place, so it gives None, as bags do.
    struct Case {
        ItemType type;
        EquipedLocation location;
    } cases[] = {
        {kItemTypeHead, kEquipedLocationHead},
        {kItemTypeRing, kEquipedLocationRing1},
        {kItemTypeFeet, kEquipedLocationFeet},
        {kItemTypeJewelry, kEquipedLocationJewelry1},
        {kItemTypeHandPrimary, kEquipedLocationHandPrimary},
        {kItemTypeHandSecondary, kEquipedLocationHandSecondary},
        {kItemTypeHandEither, kEquipedLocationNone},
        {kItemTypeHandBoth, kEquipedLocationHandPrimary},
        {kItemTypeRanged, kEquipedLocationRanged},
        {kItemTypeBag, kEquipedLocationNone},
        {kItemTypeOther, kEquipedLocationNone},
    };
    for (const Case& c : cases)
        EXPECT_EQ(d.getEquipLocationOfType(c.type), c.location) << itemTypeName(c.type);
    EXPECT_EQ(d.getEquipLocationOfType(-1), kEquipedLocationNone);

    GameDefinitions::destroy();
    Database::destroy();
    Database::create();
    // Without an interval the price is left unchanged, even though an increase is set.
    EXPECT_FLOAT_EQ(define("PriceIncreaseEachInterval 2").getPriceIncreaseMult(300), 1.0f);
}

TEST_F(DefsTest, InfluenceAndRumours)
{
    const GameDefinitions& d = define(R"( InfluenceMultCombatXp 0.1
 InfluenceMultExplorationXp 0.4
 RumorCostPerLevelPlanned 2.5
 RumorFailureChanceComplete 1)");
    EXPECT_FLOAT_EQ(d.getInfluenceMult(0), 0.1f);
    EXPECT_FLOAT_EQ(d.getInfluenceMult(3), 0.4f);
    EXPECT_FLOAT_EQ(d.getInfluenceMult(4), 0.0f);
    EXPECT_EQ(d.getRumorCost(kRumorPlanningPlanned, 3), 8); // ceil(7.5)
    EXPECT_EQ(d.getRumorCost(kRumorPlanningCount, 3), 0);
    // The roll is random, but a chance of 1 leaves a single outcome, so all repeats must agree.
    // With no chances set, the second loop expects 3 instead.
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(d.rollRumorFailure(), 1);
    GameDefinitions::destroy();
    Database::destroy();
    Database::create();
    const GameDefinitions& none = define("");
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(none.rollRumorFailure(), 3);
}

TEST_F(DefsTest, DaylightBlendsThroughSunriseAndSunset)
{
    const GameDefinitions& d = define("SunriseStart 6\n SunriseEnd 8\n SunsetStart 18\n SunsetEnd 20");
    const Color day(1, 1, 1), night(0, 0, 0.5f);
    EXPECT_TRUE(d.isNight(5.5f));
    EXPECT_TRUE(d.isNight(21));
    // Both outer edges belong to the day: night is strictly before SunriseStart or strictly after
    // SunsetEnd.
    EXPECT_FALSE(d.isNight(6));
    EXPECT_FALSE(d.isNight(20));
    // Night has a blue of 0.5 but a red of 0, so blue shows that the blend starts from the night
    // colour and not from black: at 7, halfway, it is 0.75.
    auto blue = [&](float t) { return d.getDaylightColor(t, day, night).b; };
    auto red = [&](float t) { return d.getDaylightColor(t, day, night).r; };
    EXPECT_FLOAT_EQ(red(3), 0.0f);
    EXPECT_FLOAT_EQ(red(7), 0.5f);
    EXPECT_FLOAT_EQ(blue(7), 0.75f);
    EXPECT_FLOAT_EQ(red(12), 1.0f);
    // 19.5 is three quarters through the sunset, which leaves a quarter of the day colour.
    EXPECT_FLOAT_EQ(red(19.5f), 0.25f);
    GameDefinitions::destroy();
    Database::destroy();
    Database::create();
    // Windows of no length switch at once instead of dividing by zero.
    const GameDefinitions& sudden = define("SunriseStart 6\n SunriseEnd 6\n SunsetStart 18\n SunsetEnd 18");
    // At the exact hour the new state already holds: full day at 6, full night at 18.
    EXPECT_FLOAT_EQ(sudden.getDaylightColor(6, day, night).r, 1.0f);
    EXPECT_FLOAT_EQ(sudden.getDaylightColor(18, day, night).r, 0.0f);
    EXPECT_FLOAT_EQ(sudden.getDaylightColor(12, day, night).r, 1.0f);
}

namespace {

// Answers only for level 0 with an empty name, so asking for any other level would give (0, 0) and
// fail the check on the snapped position.
Vector2 levelStart(int level, const String& name) { return level == 0 && name.empty() ? Vector2(70, 90) : Vector2(); }

} // namespace

TEST_F(DefsTest, StartPositionOnTheGridOrTheFirstLevel)
{
    const GameDefinitions& d = define("StartPosition \"0.5 0.25\"\n GridOffset 0");
    // The placement grid is shared state in Math, so it is set from these definitions before any
    // position is asked for and put back at the end.
    Math::setPlacementGrid(d.getGridSize(), d.getGridSize(), d.getGridOffset());
    Position start = d.getStartPosition();
    EXPECT_EQ(start.level, 0);
    EXPECT_EQ(start.toVector2(), Vector2(32 * 32, 11 * 32));
    GameDefinitions::destroy();
    Database::destroy();
    Database::create();
    const GameDefinitions& fromLevel = define("UseLevelStartPosition 1\n GridOffset 0");
    EXPECT_EQ(fromLevel.getStartPosition().toVector2(), Vector2()); // no world to ask
    GameDefinitions::setLevelStartPositionSource(levelStart);
    // 70 / 16 = 4.375 rounds to 4 and 90 / 16 = 5.625 rounds to 6, giving 64 and 96.
    EXPECT_EQ(fromLevel.getStartPosition().toVector2(), Vector2(64, 96)); // snapped to the 16-unit grid
    // The source is static and outlives this test, so it is cleared for the tests that follow. The
    // checks above use EXPECT, which does not return early, so a failed one does not skip this.
    GameDefinitions::setLevelStartPositionSource(nullptr);
    Math::setPlacementGrid(0, 0, 0);
    // An offset of -1 means no entry and passes through unchanged instead of becoming 9.
    EXPECT_EQ(GameDefinitions::offsetIndex(10, -1), -1);
    EXPECT_EQ(GameDefinitions::offsetIndex(10, 3), 13);
}

TEST_F(DefsTest, TreatyAndTradeRouteTexts)
{
    const GameDefinitions& d = define(R"( TreatyColorPeace Green
 TradeRouteColorSmall Yellow
 TradeRouteSmallStart -20
 TradeRouteSmallMaxPercent 0.25
 TradeRouteSmallIncreasePerHour 1.5)");
    const String pop = ColorSystem::getColorCode(kColorPop);
    // The closing pop code ends the treaty's colour, so text appended after it is not tinted.
    EXPECT_EQ(d.getTreatyText(kCovenantTreatyPeace), ColorSystem::getColorCode(kColorGreen) + "$$TreatyPeace$$" + pop);
    EXPECT_EQ(d.getTreatyDescription(kCovenantTreatyPeace),
              d.getTreatyText(kCovenantTreatyPeace) + "\n\n$$TreatyPeaceDesc$$");
    EXPECT_EQ(d.getTreatyDescription(kCovenantTreatyAlliance),
              d.getTreatyText(kCovenantTreatyAlliance) + "\n\n$$TreatyAllianceDesc$$");
    // War has no description token, so its text ends after the blank line.
    EXPECT_EQ(d.getTreatyDescription(kCovenantTreatyWar), d.getTreatyText(kCovenantTreatyWar) + "\n\n");
    // The stored share 0.25 is shown as 25%, and a negative start value keeps its sign.
    EXPECT_EQ(d.getTradeRouteDescription(kTradeRouteSmall),
              ColorSystem::getColorCode(kColorYellow) + "$$TradeRouteSmall$$" + pop +
                  " Trade Route\n\nStart value: -20 Taxes\nMax value: 25% of Base Taxes\nIncrease Per Hour: 1.5\n");
}
