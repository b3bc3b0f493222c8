/*
 * Checks how covenant entries in definition text become CovenantDefinition objects, and how those
 * turn their values into chances, relations, moods and start-up amounts. The fixture loads the
 * same small set of entries before each test, and covenant() fetches one by name. Where a formula
 * is easier to follow from bare numbers, a test fills in a default-constructed definition by hand
 * instead. Such an object has no entry behind it, though its results can still depend on the
 * loaded game settings, such as MaxRecruits.
 */
#include <gtest/gtest.h>

#include <climits>

#include "game/defs/CovenantDefinition.h"
#include "tests/game/defs/DefsFixture.h"
#include "tests/support/ReportCapture.h"

namespace {

// Kind is BaseOnly: it yields no definition of its own but lends its keys to Human and Elves. The
// values mostly differ from key to key, so reading the wrong one shows up as a wrong number.
const char* const kCovenants = R"(
Sword { Type Item }
Shield { Type Item }
Kind { Type Covenant BaseOnly 1
    Trait Brave Trait Thrifty
    BaseStartItem Shield
    MoodMaxValue 20 MoodMaxValue 50 MoodMaxValue 80
    MoodName Angry MoodName Neutral MoodName Happy
    TradeChanceStartX 0 TradeChanceStartY 0.1 TradeChanceEndX 100 TradeChanceEndY 0.5
    RelationForAdventure 60 RelationForAdventureMin 40
    RelationForAdventureChangeHigherLevel 5 RelationForAdventureChangeLowerLevel -10
}
Human { Base Kind
    ShortName Humans
    Color RoyalBlue
    Trait Clever
    BaseStartItem Sword BaseStartItem NoSuchItem
    MoodMaxValue 10
    MaxWarTime 1500
    RelationStartRaidEasy 10 RelationStartRaidVeryHard 40
    RelationChangeCancelledTreatyAlliance -30 RelationChangeCancelledTreatyBreakTradeRoute -5
    RelationForTradeRouteHuge 90
    RelationChangeMinWarStart -20 RelationChangeMaxWarStart -10
    RelationChangeMinDemand -6 RelationChangeMaxDemand -2
    StartingRelationElves 70
    RaidChanceMultEnemyRaidingFriendTrade 1.1
    RaidChanceMultEnemyRaidingFriendNonAggressionPact 1.2
    RaidChanceMultEnemyRaidingFriendMutualProtectionPact 1.3
    RaidChanceMultEnemyRaidingFriendAlliance 1.4
    RaidChanceMultEnemyBeingRaidedByFriendTrade 2.1
    RaidChanceMultEnemyBeingRaidedByFriendNonAggressionPact 2.2
    RaidChanceMultEnemyBeingRaidedByFriendMutualProtectionPact 2.3
    RaidChanceMultEnemyBeingRaidedByFriendAlliance 2.4
}
Elves { Base Kind Color NotAColour GiftChanceStartY 0.3 GiftChanceEndY 0.7 }
)";

class CovenantDefinitionTest : public DefsTest {
protected:
    void SetUp() override
    {
        DefsTest::SetUp();
        define("MaxRecruits 6 MoneyChance 50 MinMoneyPerLevel 10 MaxMoneyPerLevel 30", kCovenants);
    }
    // Pass only the name of a covenant that isn't BaseOnly. Any other name gives index -1, for
    // which the lookup returns nullptr, and that is dereferenced here.
    static const CovenantDefinition& covenant(const char* name)
    {
        return *gGameDefinitions->getCovenantDefinition(gGameDefinitions->getCovenantDefinitionIndex(name));
    }
};

} // namespace

TEST_F(CovenantDefinitionTest, EveryNonBaseEntryBecomesADefinitionFoundByItsExactName)
{
    const GameDefinitions& d = *gGameDefinitions;
    // Sword and Shield are items and Kind is base only, which leaves two. Their indices follow the
    // order of the text, not the alphabet.
    ASSERT_EQ(d.getNumCovenantDefinitions(), 2);
    EXPECT_EQ(d.getCovenantDefinitionIndex("Human"), 0);
    EXPECT_EQ(d.getCovenantDefinitionIndex("Elves"), 1);
    EXPECT_EQ(d.getCovenantDefinitionIndex("human"), -1);
    EXPECT_EQ(d.getCovenantDefinitionIndex("Kind"), -1);
    // Indices reach the game from messages and saves.
    for (int index : {-1, 2, INT_MAX, INT_MIN})
        EXPECT_EQ(d.getCovenantDefinition(index), nullptr) << index;
}

TEST_F(CovenantDefinitionTest, KeysAreReadThroughTheBaseChain)
{
    const CovenantDefinition& human = covenant("Human");
    EXPECT_EQ(human.shortName, "Humans");
    EXPECT_EQ(human.color, kColorRoyalBlue);
    EXPECT_EQ(covenant("Elves").color, kColorNone); // an unknown colour, quietly
    // MaxWarTime is given in minutes: 1500 = 1440 + 60, which is one day and one hour.
    EXPECT_EQ(human.maxWarTime.days, 1);
    EXPECT_EQ(human.maxWarTime.hours, 1);
    EXPECT_EQ(human.maxWarTime.minutes, 0);

    // Per-level and per-treaty values in value order; 0 outside the enumeration.
    EXPECT_FLOAT_EQ(human.getRelationStartRaid(kCovenantDifficultyLevelEasy), 10.0f);
    // No key sets the average level, so it reads as 0 without disturbing the levels on either
    // side.
    EXPECT_FLOAT_EQ(human.getRelationStartRaid(kCovenantDifficultyLevelAverage), 0.0f);
    EXPECT_FLOAT_EQ(human.getRelationStartRaid(kCovenantDifficultyLevelVeryHard), 40.0f);
    EXPECT_FLOAT_EQ(human.getRelationStartRaid(4), 0.0f);
    EXPECT_FLOAT_EQ(human.getRelationChangeCancelledTreaty(kCovenantTreatyAlliance), -30.0f);
    EXPECT_FLOAT_EQ(human.getRelationChangeCancelledTreaty(kCovenantTreatyBreakTradeRoute), -5.0f);
    EXPECT_FLOAT_EQ(human.getRelationChangeCancelledTreaty(-1), 0.0f);
    EXPECT_FLOAT_EQ(human.getRelationForTradeRoute(kTradeRouteHuge), 90.0f);
    EXPECT_FLOAT_EQ(human.getRelationForTradeRoute(kTradeRouteCount), 0.0f);

    // Repeated keys gather the entry's own values, then its bases'.
    ASSERT_EQ(human.getNumTraitNames(), 3);
    // Clever is Human's own trait. Brave and Thrifty follow from Kind in their written order, so
    // Thrifty is at 2.
    EXPECT_EQ(human.getTraitName(0), "Clever");
    EXPECT_EQ(human.getTraitName(2), "Thrifty");
    EXPECT_EQ(human.getTraitName(3), "");
    EXPECT_EQ(human.getTraitName(-1), "");
    ASSERT_EQ(human.getNumBaseStartItems(), 3);
    EXPECT_EQ(human.getBaseStartItem(0), entry("Sword"));
    // An unknown item keeps its place as a null entry, so the count stays 3 and Shield stays at
    // index 2. Callers have to check each item for null.
    EXPECT_EQ(human.getBaseStartItem(1), nullptr); // no such item
    EXPECT_EQ(human.getBaseStartItem(2), entry("Shield"));
    EXPECT_EQ(human.getBaseStartItem(3), nullptr);
    // The moods come from the first entry that has any: Human's one bound.
    EXPECT_EQ(human.moodMaxValues.count(), 1);
    // Each of the two lists finds its entry separately: the bounds come from Human and the names
    // from Kind. Their lengths can therefore differ, and a lookup must check both.
    EXPECT_EQ(human.moodNames.count(), 3);
}

TEST_F(CovenantDefinitionTest, ChanceLinesAtTheirEndsAndBetween)
{
    const CovenantDefinition& human = covenant("Human");
    const CovenantDefinition& elves = covenant("Elves");
    struct Case {
        // Halfway along the trade line the chance is 0.1 + 0.5 x 0.4 = 0.3. Relations of -20 and
        // 130 give the values at the ends, 0.1 and 0.5.
        float relation, trade, gift;
    } cases[] = {
        {-20.0f, 0.1f, 0.0f}, {0.0f, 0.1f, 0.0f}, {50.0f, 0.3f, 0.0f}, {100.0f, 0.5f, 0.0f}, {130.0f, 0.5f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.relation);
        EXPECT_NEAR(human.getTradeChance(c.relation), c.trade, 1e-6f);
        // No StartX or EndX: both 0, so the line is 0 everywhere.
        EXPECT_FLOAT_EQ(human.getGiftChance(c.relation), c.gift);
        // Elves sets both Y values but no X, so the two points share one X and no slope exists.
        // The line has to become 0 instead of dividing by zero.
        EXPECT_FLOAT_EQ(elves.getGiftChance(c.relation), 0.0f);
    }
    // The result is not held to 0..1.
    const ChanceLine steep = ChanceLine::through(0.0f, -1.0f, 10.0f, 1.0f);
    EXPECT_FLOAT_EQ(steep.at(0.0f), -1.0f);
    EXPECT_FLOAT_EQ(steep.at(100.0f), 19.0f);
}

TEST_F(CovenantDefinitionTest, AdventureRelationsAndMoods)
{
    const CovenantDefinition& elves = covenant("Elves");
    // Three levels up at 5 each: 60 + 3 x 5 = 75.
    EXPECT_FLOAT_EQ(elves.getRelationForAdventure(10, 13), 75.0f);
    EXPECT_FLOAT_EQ(elves.getRelationForAdventure(13, 10), 40.0f); // 90 by the step, the minimum holds
    EXPECT_FLOAT_EQ(elves.getRelationForAdventure(7, 7), 60.0f);
    // Levels far apart do not wrap round to a small difference.
    EXPECT_GT(elves.getRelationForAdventure(INT_MIN, INT_MAX), 1e10f);

    EXPECT_EQ(elves.getMoodName(-5.0f), "Angry");
    // Bounds are exclusive, and the first one above the relation picks the name. So 20 is already
    // past Angry, and 80 is past the last bound and has no name.
    EXPECT_EQ(elves.getMoodName(20.0f), "Neutral");
    EXPECT_EQ(elves.getMoodName(79.9f), "Happy");
    EXPECT_EQ(elves.getMoodName(80.0f), "");
    // Fewer names than bounds never reads past the names.
    CovenantDefinition shortOfNames;
    shortOfNames.moodMaxValues = {10.0f, 20.0f};
    shortOfNames.moodNames = {String("Low")};
    EXPECT_EQ(shortOfNames.getMoodName(5.0f), "Low");
    // 15 falls under the second bound, 20, but there is only one name, so the result is empty.
    EXPECT_EQ(shortOfNames.getMoodName(15.0f), "");
}

TEST_F(CovenantDefinitionTest, StartingRelations)
{
    const CovenantDefinition& human = covenant("Human");
    // The argument is a definition index. The key is built from the name of that definition, so
    // index 1 reads StartingRelationElves.
    EXPECT_FLOAT_EQ(human.getStartingRelation(1), 70.0f); // StartingRelationElves
    // A known covenant without a key gives 0, while an index that names no covenant gives the
    // neutral 50.
    EXPECT_FLOAT_EQ(human.getStartingRelation(0), 0.0f);  // no StartingRelationHuman key
    EXPECT_FLOAT_EQ(human.getStartingRelation(2), 50.0f); // no such definition
    EXPECT_FLOAT_EQ(human.getStartingRelation(-1), 50.0f);
    CovenantDefinition unread;
    // Index 1 is valid here, but this definition was never read from an entry, so there are no
    // keys to look in and 50 is returned.
    EXPECT_FLOAT_EQ(unread.getStartingRelation(1), 50.0f);
}

TEST_F(CovenantDefinitionTest, StartUpResourcesAreBoundedAndSaturate)
{
    CovenantDefinition d;
    d.startNumRelicsPerLevel = 0.5f;
    d.startNumRecruitsPerLevel = 1.0f;
    d.startRecruitMinLevelPercent = 0.0f;
    d.startRecruitMaxLevelPercent = 0.0001f;
    struct Case {
        int level, relics, recruits;
    } cases[] = {{1, 0, 1}, {8, 4, 6}, {9, 4, 6}, {10, 4, 6}, {1000, 4, 6}};
    // The level is bounded before it is multiplied: level 10 would give 10 x 0.5 = 5 relics, yet
    // it stays at 4. Half a relic at level 1 rounds down to 0. The tiny level percentages show
    // that a recruit's level doesn't drop below 1.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        EXPECT_EQ(d.getStartNumRelics(c.level), c.relics);
        EXPECT_EQ(d.getStartNumRecruits(c.level), c.recruits); // MaxRecruits 6
        EXPECT_EQ(d.getStartRecruitLevel(c.level), 1);
    }
    // ((2 + 3 x 1) x 0.5 x 20 x 3) = 150
    d.startMoneyDropsBase = 2.0f;
    d.startMoneyDropsPerLevel = 1.0f;
    // The 0.5 is MoneyChance 50 as a fraction, and 20 is the middle of MinMoneyPerLevel 10 and
    // MaxMoneyPerLevel 30, both set in SetUp. The level, 3, counts twice: once in the bracket and
    // once as the last factor.
    EXPECT_EQ(d.getStartMoneyDrops(3), 150);
    // Beyond the int range the result holds at its end instead of wrapping.
    d.startMoneyDropsBase = 1e30f;
    EXPECT_EQ(d.getStartMoneyDrops(3), INT_MAX);
    d.startMoneyDropsBase = -1e30f;
    EXPECT_EQ(d.getStartMoneyDrops(3), INT_MIN);
    d.startNumRelicsPerLevel = -1e30f;
    EXPECT_EQ(d.getStartNumRelics(1000), INT_MIN);
    d.minComparisionInfluenceNumKills = INT_MAX;
    EXPECT_EQ(d.getMinComparisionInfluence(1), INT_MAX);
}

TEST_F(CovenantDefinitionTest, RangesAndFactorsByTreaty)
{
    const CovenantDefinition& human = covenant("Human");
    // The value is drawn at random, so several draws are checked against the range. The lower end
    // may come up, the upper one may not.
    for (int i = 0; i < 20; ++i) {
        const float change = human.getRelationChangeWarStart();
        EXPECT_GE(change, -20.0f);
        EXPECT_LT(change, -10.0f);
    }
    // With false there is no draw: the result is the middle of -6 and -2.
    EXPECT_FLOAT_EQ(human.getRelationChangeDemand(false), -4.0f);
    EXPECT_EQ(human.getClassChance(3), 0.0f);

    // The three pacts have factors of their own. Every other value here, even one outside the
    // enumeration, falls back to the Trade factor. Values of 1.x belong to raiding and 2.x to
    // being raided, so mixing the two up would show.
    struct Case {
        int treaty;
        float raiding, raided;
    } cases[] = {
        {kCovenantTreatyNonAggressionPact, 1.2f, 2.2f},
        {kCovenantTreatyMutualProtectionPact, 1.3f, 2.3f},
        {kCovenantTreatyAlliance, 1.4f, 2.4f},
        {kCovenantTreatyPeace, 1.1f, 2.1f},
        {kCovenantTreatyWar, 1.1f, 2.1f},
        {kCovenantTreatyGiveBribe, 1.1f, 2.1f},
        {-3, 1.1f, 2.1f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.treaty);
        EXPECT_FLOAT_EQ(human.getRaidChanceMultEnemyRaidingFriend(c.treaty), c.raiding);
        EXPECT_FLOAT_EQ(human.getRaidChanceMultEnemyBeingRaidedByFriend(c.treaty), c.raided);
    }
}

TEST_F(CovenantDefinitionTest, OfferChanceByComponent)
{
    CovenantDefinition d;
    // Each field gets its own number, so the chance that comes back tells which field was read.
    d.tradeChanceItem = 1;
    d.demandChanceInfluence = 2;
    d.giftChanceInfluence = 3;
    d.demandChanceCrystals = 4;
    d.giftChanceCrystals = 5;
    d.demandChancePeace = 6;
    d.tradeChancePeace = 7;
    d.demandChanceWar = 8;
    d.tradeChanceWar = 9;
    d.demandChanceBreakTreaty = 10;
    d.tradeChanceBreakTreaty = 11;
    d.demandChanceBreakTradeRoute = 12;
    d.tradeChanceBreakTradeRoute = 13;
    d.agreementBonusMinRelation = 60;
    d.agreementBonusMult = 0.5f;
    using C = CovenantDefinition;
    // With neither flag set, the offer is a trade. Items use one chance whatever the flags are,
    // influence and crystals have chances only for demands and gifts, and treaties only for
    // demands and trades. Combinations without a field, such as an alliance or type 2, give 0.
    struct Case {
        bool demand, gift;
        int type, treaty;
        float chance;
    } cases[] = {
        {true, true, C::kTradeTypeItem, 0, 1},
        {true, false, C::kTradeTypeInfluence, 0, 2},
        {false, true, C::kTradeTypeInfluence, 0, 3},
        {false, false, C::kTradeTypeInfluence, 0, 0},
        {true, false, C::kTradeTypeCrystals, 0, 4},
        {false, true, C::kTradeTypeCrystals, 0, 5},
        {true, false, C::kTradeTypeTreaty, kCovenantTreatyPeace, 6},
        {false, false, C::kTradeTypeTreaty, kCovenantTreatyPeace, 7},
        {false, true, C::kTradeTypeTreaty, kCovenantTreatyPeace, 0},
        {true, false, C::kTradeTypeTreaty, kCovenantTreatyWar, 8},
        {false, false, C::kTradeTypeTreaty, kCovenantTreatyWar, 9},
        {true, false, C::kTradeTypeTreaty, kCovenantTreatyBreakTreaty, 10},
        {false, false, C::kTradeTypeTreaty, kCovenantTreatyBreakTreaty, 11},
        {true, false, C::kTradeTypeTreaty, kCovenantTreatyBreakTradeRoute, 12},
        {false, false, C::kTradeTypeTreaty, kCovenantTreatyBreakTradeRoute, 13},
        {true, false, C::kTradeTypeTreaty, kCovenantTreatyAlliance, 0},
        {true, false, 2, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.demand << c.gift << " " << c.type << " " << c.treaty);
        EXPECT_FLOAT_EQ(d.getOfferChance(c.demand, c.gift, c.type, c.treaty), c.chance);
    }
    EXPECT_FLOAT_EQ(d.getAgreementBonus(59.0f), 0.0f);
    // The bonus grows from the minimum relation: (70 - 60) x 0.5 = 5. Below the minimum it is 0,
    // so 59 doesn't turn into a penalty of -0.5.
    EXPECT_FLOAT_EQ(d.getAgreementBonus(70.0f), 5.0f);
}
