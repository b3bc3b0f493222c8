/*
 * Pins down the enum tables that translate between numbers and names: their order, size, default,
 * label and lookup behavior. The order test flattens each table into a TableCase through
 * describe() and joined(), then compares it with a literal copy of the expected contents. The
 * other tests call nameToNum and numToName directly and use a ReportCapture to see which lookups
 * report an error. A new enum value therefore needs its name and the new count entered here as
 * well.
 */
#include <gtest/gtest.h>

#include "game/enums/GameEnums.h"
#include "tests/support/ReportCapture.h"

namespace {

// Walks the values from 0 to count() - 1 and fetches each name through numToName, so the lookup by
// number is exercised along with the table. A value with an empty name would leave a doubled or
// trailing space and fail the comparison.
template <class T>
String joined(const EnumNames<T>& table)
{
    String out;
    for (int i = 0; i < table.count(); ++i) {
        if (i)
            out += ' ';
        out += table.numToName(static_cast<T>(i));
    }
    return out;
}

// Holds plain strings and ints in place of the enum type, so that tables of different types fit
// into one array of cases.
struct TableCase {
    String name; // the name printed for unknown values
    int count;
    // Kept as an int because a default need not be one of the named values: CompareFunction has 5
    // names, numbered 0 to 4, and defaults to 5.
    int defaultValue;
    String names; // in value order
};

// Fills the fields in the order TableCase declares them; the aggregate initialization depends on
// that order.
template <class T>
TableCase describe(const EnumNames<T>& table)
{
    return {table.getEnumName(), table.count(), static_cast<int>(table.getDefault()), joined(table)};
}

} // namespace

// Data files, saves and messages store the numbers: every table keeps this exact order.
TEST(GameEnums, TablesHoldTheirNamesInValueOrder)
{
    struct Case {
        TableCase actual;
        TableCase expected;
    } cases[] = {
        {describe(gChatDialogTypeTable),
         {"ChatDialogType", 28, 0,
          "Normal Any UniqueMonster ScoutKilled RenegadeKilled AssassinKilled TownAttackRepelled ThiefKilled "
          "RescueNpcDied DeliveryNpcDied EscortNpcDied Rain RescuedNpc RescuedMe CuredMePoison CuredMePetrify "
          "CuredPlague PlayerDestroyedCovenant CovenantDestroyedCovenant MonstersDestroyedCovenant BossKilled "
          "NpcKilledByUniqueMonster NpcKilledByNormalMonster FoundUniqueItem PlayerDeath CovenantDefendedRaid "
          "CovenantDefendedPlayerRaid PlayerDefendedRaid"}},
        {describe(gItemTimerTable), {"ItemTimer", 5, 0, "None HealthPotion ManaPotion Food Drink"}},
        {describe(gQuestTypeTable),
         {"QuestType", 68, 0,
          "None BossKnight BossLord BossPrince BossKing KillMonsters UniqueMonsterSpotted Assassin "
          "MonsterQuestItem LevelQuestItem TownTraps Recruit KillMonsterGroup RescueNpc ClearLevel ScoutLocation "
          "Delivery CrystalGain CrystalLoss InfluenceGain InfluenceLoss Uprising Renegade RenegadeAttack "
          "GhostRevenge Revenge War Escort TreasureMap MonsterQuest PoisonedSupply DeadlyPoison Petrify Plague "
          "NewNpc TownAttack GuardBreaksFree TutorialEquipWeapon TutorialUseSlot TutorialInvestigateHouse "
          "TutorialTalkToQuestGivers TutorialTalkToVendors TutorialCovenantTrade Thief Kidnapping Siege "
          "WanderingVendor MonsterScout ArmorsmithMonsterQuestItem WeaponsmithMonsterQuestItem "
          "ArmorsmithLevelQuestItem WeaponsmithLevelQuestItem StoryKillVoskScout StoryVoskArmy StoryVoskGraves "
          "StoryBellamOrvanDassel StoryKillBellamPartner StoryBellamRescue StoryMorratFindItem "
          "StoryKillMorratGuard StoryMorratHorde StoryKillQuellinMage StoryQuellinNullifier StoryQuellinArmy "
          "WarAgainstBarbarians Meeting TutorialGetQuest Trigger"}},
        {describe(gCovenantTreatyTable),
         {"CovenantTreaty", 11, 0,
          "None Peace War Raid NonAggressionPact MutualProtectionPact Alliance GiveBribe DemandBribe BreakTreaty "
          "BreakTradeRoute"}},
        {describe(gTradeRouteTable), {"TradeRoute", 6, 0, "None Tiny Small Medium Large Huge"}},
        {describe(gCovenantResponseTable),
         {"CovenantResponse", 21, 0,
          "None OfferBlank OfferGood OfferClose OfferBad Trade Gift Demand TradeAccepted TradeRejected "
          "DemandAccepted DemandRejected TradeAcceptedConfirmation TradeRejectedConfirmation "
          "DemandAcceptedConfirmation DemandRejectedConfirmation OfferExpired NoTradePossible CantAfford DontWant "
          "GiftAccepted"}},
        {describe(gAttackSoundTypeTable),
         {"AttackSoundType", 8, 0, "DeadlyHit CriticalHit CrushingBlow DeepWounds NormalHit Block Parry NormalMiss"}},
        {describe(gCovenantMultiplierTypeTable),
         {"CovenantMultiplier", 14, 0,
          "None Influence Taxes Adventure LifeStone DiplomacyNegative DiplomacyPositive Recruiting StartWar "
          "StartRaid Honor Gifts Demands Trading"}},
        {describe(gFontTypeTable),
         {"FontType", 8, 0, "None Default SmallDefault LargeDefault VeryLargeDefault CriticalHit XP Item"}},
        {describe(gInWayAlphaTypeTable), {"InWayAlphaType", 5, 0, "Never Normal South East Below"}},
        {describe(gObjectTypeTable),
         {"ObjectType", 11, 0, "Normal Door Torch Secret Item Monster Chest Trap Gate Trigger SimpleAnimating"}},
        {describe(gNpcTypeTable),
         {"NpcType", 13, 0,
          "None Warmaster Apothecary Steward Recruit OneShot VendorBasic VendorWeapon VendorArmor VendorGuard "
          "Gambler Tutor VendorWandering"}},
        {describe(gSimpleDirectionTable),
         {"Direction", 8, 0, "North NorthEast East SouthEast South SouthWest West NorthWest"}},
        {describe(gSolidTypeTable), {"SolidType", 3, 0, "Normal Gate Transparent"}},
        {describe(gCovenantPowerTable), {"CovenantPower", 5, 0, "House Influence People Items Lifestone"}},
        {describe(gRumorPlanningTable), {"RumorPlanning", 3, 0, "Quick Planned WellCrafted"}},
        {describe(gCompareFunctionTable), {"CompareFunction", 5, 5, "> >= = < <="}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.actual.name, c.expected.name);
        // The expected name is added to the message because a bare count or default would not tell
        // which table failed.
        EXPECT_EQ(c.actual.count, c.expected.count) << c.expected.name;
        EXPECT_EQ(c.actual.defaultValue, c.expected.defaultValue) << c.expected.name;
        EXPECT_EQ(c.actual.names, c.expected.names) << c.expected.name;
    }
    // Numbers the code and other formats spell out.
    EXPECT_EQ(kQuestTypePlague, 33);
    EXPECT_EQ(kQuestTypeNewNpc, 34);
    // The last of 68 quest types, hence 67; adding one at the end leaves this line valid but
    // changes the count above.
    EXPECT_EQ(kQuestTypeTrigger, 67);
    EXPECT_EQ(kChatDialogTypeBossKilled, 20);
    EXPECT_EQ(kNpcTypeVendorWandering, 12);
}

TEST(GameEnums, NamesMatchInAnyCase)
{
    // Has to exist before the lookups, since the final count covers what is reported during its
    // lifetime.
    ReportCapture capture;
    EXPECT_EQ(gSimpleDirectionTable.nameToNum("northwest"), kSimpleDirectionNorthWest);
    EXPECT_EQ(gQuestTypeTable.nameToNum("KILLMONSTERS"), kQuestTypeKillMonsters);
    EXPECT_EQ(gCovenantMultiplierTypeTable.nameToNum("lifestone"), kCovenantMultiplierTypeLifeStone);
    EXPECT_EQ(gFontTypeTable.nameToNum("xp"), kFontTypeXP);
    // The symbols must match as a whole: "<" is also the start of "<=", and ">=" starts with ">",
    // which stands earlier in the table.
    EXPECT_EQ(gCompareFunctionTable.nameToNum("<"), kCompareFunctionLess);
    EXPECT_EQ(gCompareFunctionTable.nameToNum(">="), kCompareFunctionGreaterEqual);
    EXPECT_EQ(capture.count(), 0u);
}

TEST(GameEnums, UnknownNamesGiveTheDefaultAndAreReportedUnlessQuiet)
{
    ReportCapture capture;
    EXPECT_EQ(gSimpleDirectionTable.nameToNum("Sideways"), kSimpleDirectionNorth);
    // The name in the table is a single "=", so "==" is unknown. The result is the count, 5, which
    // no valid name yields.
    EXPECT_EQ(gCompareFunctionTable.nameToNum("=="), kCompareFunctionCount);
    // "Boss" begins several quest names, such as BossKnight, yet a partial name is not accepted.
    EXPECT_EQ(gQuestTypeTable.nameToNum("Boss"), kQuestTypeNone);
    EXPECT_EQ(gQuestTypeTable.nameToNum(""), kQuestTypeNone);
    // Compares the full list, so each of the four lookups must report exactly one line, in call
    // order. The label is the table's own name, which is "Direction" for gSimpleDirectionTable.
    EXPECT_EQ(capture.errors(),
              (std::vector<String>{"Unknown Direction name Sideways\n", "Unknown CompareFunction name ==\n",
                                   "Unknown QuestType name Boss\n", "Unknown QuestType name \n"}));
    // Drops the four lines above so that the count below covers just the quiet lookups.
    capture.clear();
    // The third argument silences an empty name, and the second silences an unknown one such as
    // "Baker". The default is returned either way.
    EXPECT_EQ(gQuestTypeTable.nameToNum("", false, true), kQuestTypeNone);
    EXPECT_EQ(gNpcTypeTable.nameToNum("Baker", true), kNpcTypeNone);
    EXPECT_EQ(capture.count(), 0u);
    // Values outside a table have no name.
    EXPECT_EQ(gTradeRouteTable.numToName(static_cast<TradeRoute>(6)), "");
    EXPECT_EQ(gTradeRouteTable.numToName(static_cast<TradeRoute>(-1)), "");
    // The second argument wraps the name in $$ marks, the form used for text that is to be
    // translated.
    EXPECT_EQ(gTradeRouteTable.numToName(kTradeRouteHuge, true), "$$Huge$$");
}
