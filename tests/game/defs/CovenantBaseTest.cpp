/*
 * Exercises CovenantBase through a small concrete subclass that supplies the virtual values and
 * records announcements, so a test can read back both the stored state and what was reported. The
 * plain tests run without loading definitions. The DefsTest ones call define() before they touch a
 * covenant, because power weights, taxes, names, colours and labels are worked out from
 * gGameDefinitions. Much of the checking is at the edges: indices outside the valid range, NaN and
 * infinite relations, and sums beyond the int range.
 */
#include <gtest/gtest.h>

#include <climits>
#include <limits>
#include <vector>

#include "engine/core/ColorSystem.h"
#include "engine/loc/Translation.h"
#include "game/defs/CovenantBase.h"
#include "game/defs/InventoryBase.h"
#include "tests/game/defs/DefsFixture.h"

namespace {

// What the server's and the client's covenants add: influence, route incomes
// and whether a player leads it, with a record of each announcement.
class TestCovenant : public CovenantBase {
public:
    // The time pointer is reduced to a flag, so a test can tell a timed change from an untimed one
    // without holding on to a pointer after the call.
    void treatyChanged(int other, CovenantTreaty treaty, const Time* time) override
    {
        treatyCalls.push_back({other, treaty, time != nullptr});
    }
    void tradeRouteChanged(int other, TradeRoute size, const Time* time) override
    {
        routeCalls.push_back({other, size, time != nullptr});
    }
    int getInfluence() const override { return influence; }
    // The same income comes back whatever the partner or route size, so the total shows how many
    // routes were counted.
    int getTradeRouteIncome(int, int, TradeRoute, const Time&) const override { return routeIncome; }
    bool playerControlled() const override { return player; }

    // Shared by both lists: value holds a CovenantTreaty in treatyCalls and a TradeRoute in
    // routeCalls, both as plain ints.
    struct Call {
        int other, value;
        bool timed;
    };
    std::vector<Call> treatyCalls, routeCalls;
    int influence = 0;
    int routeIncome = 0;
    bool player = false;
};

// An inventory that says when it goes.
class CountedInventory : public InventoryBase {
public:
    // The counter is held by reference and raised in the destructor, so it must be declared
    // outside the scope of whatever owns the inventory.
    explicit CountedInventory(int& deleted) : deleted_(deleted) {}
    ~CountedInventory() override { ++deleted_; }
    void setOwner(ItemOwner*) override {}
    ItemOwner* getOwner() override { return nullptr; }
    ItemBase* createItem() override { return nullptr; }
    PackedDataObject* getItemBaseline() override { return nullptr; }

private:
    int& deleted_;
};

// Their order gives the indices the tests expect, Human 0 and Elves 1. Elves has no ShortName,
// which brings out the fallback to the name.
const char* const kCovenants = R"(
Human { Type Covenant ShortName Humans Color RoyalBlue }
Elves { Type Covenant Color Green }
)";

} // namespace

TEST(CovenantBase, StartsWithItsInitialValues)
{
    TestCovenant c;
    EXPECT_EQ(c.getStats().getCount(), kCovenantStatCount);
    EXPECT_EQ(c.getStats().get(kCovenantStatMaxNPCs), 4);
    EXPECT_EQ(c.getStats().get(kCovenantStatMaxLifeStone), 100);
    EXPECT_EQ(c.getMoney(), 0);
    EXPECT_EQ(c.getPosition().level, -1);
    // Index 0 is a valid definition, so an unset index has to be -1 and not 0.
    EXPECT_EQ(c.getOwnIndex(), -1);
    EXPECT_EQ(c.getDefinitionIndex(), -1);
    EXPECT_EQ(c.getRaidingCovenant(), -1);
    EXPECT_EQ(c.getLevel(), 1);
    EXPECT_EQ(c.getRelationshipCount(), 0);
    EXPECT_FALSE(c.isEliminated());
}

TEST(CovenantBase, OwnsItsInventory)
{
    int deleted = 0;
    {
        TestCovenant c;
        EXPECT_EQ(c.getInventory(), nullptr);
        auto* first = new CountedInventory(deleted);
        c.setInventory(first);
        // Setting the pointer already held must not delete it. Otherwise the covenant would keep a
        // dangling pointer and delete it a second time later.
        c.setInventory(first);
        EXPECT_EQ(deleted, 0);
        // Replacing the inventory deletes the old one at once, while the new one lives until the
        // covenant is destroyed at the end of the scope. That makes the count 1 here and 2 after
        // it.
        c.setInventory(new CountedInventory(deleted));
        EXPECT_EQ(deleted, 1);
    }
    EXPECT_EQ(deleted, 2);
}

TEST(CovenantBase, RelationRecordsAreCreatedOnDemandUpToIndex31)
{
    TestCovenant c;
    // Even a read makes records, filling every index up to the one asked for. Asking for 5 creates
    // 0 to 5, hence the count of 6, each starting at relation 50 and Peace.
    EXPECT_FLOAT_EQ(c.getRelation(5), 50.0f);
    EXPECT_EQ(c.getTreaty(5), kCovenantTreatyPeace);
    EXPECT_EQ(c.getRelationshipCount(), 6);
    EXPECT_EQ(c.getTradeRoute(3), kTradeRouteNone);
    EXPECT_EQ(c.getTreatyTime(3), Time());
    EXPECT_EQ(c.getRelationshipCount(), 6);
    c.setRelation(31, 20.0f);
    EXPECT_EQ(c.getRelationshipCount(), 32);

    // Outside 0..31 nothing is made, reads give their defaults and writes nothing.
    TestCovenant far;
    for (int other : {32, -1, INT_MAX, INT_MIN}) {
        SCOPED_TRACE(other);
        far.setRelation(other, 90.0f);
        far.changeRelation(other, 10.0f);
        far.setTreaty(other, kCovenantTreatyWar, Time());
        far.setTradeRoute(other, kTradeRouteHuge);
        // An index out of range reads as 0, unlike a new record, which starts at 50. A caller
        // can't take the two for the same default.
        EXPECT_FLOAT_EQ(far.getRelation(other), 0.0f);
        EXPECT_EQ(far.getTreaty(other), kCovenantTreatyPeace);
        EXPECT_EQ(far.getTradeRoute(other), kTradeRouteNone);
        EXPECT_EQ(far.getTradeRouteTime(other), Time());
        EXPECT_FALSE(far.isHostile(other));
        EXPECT_FALSE(far.isFriendly(other));
        EXPECT_EQ(far.getTradeRouteIncomeWith(other), 0);
    }
    EXPECT_EQ(far.getRelationshipCount(), 0);
    EXPECT_TRUE(far.treatyCalls.empty());
    EXPECT_TRUE(far.routeCalls.empty());

    c.clearRelationships();
    EXPECT_EQ(c.getRelationshipCount(), 0);
    // Clearing drops the 20 set for index 31 above. This read builds the record again from its
    // starting value.
    EXPECT_FLOAT_EQ(c.getRelation(31), 50.0f);
}

TEST(CovenantBase, RelationsStayWithin0To100)
{
    TestCovenant c;
    struct Case {
        float set, change, expected;
    } cases[] = {
        {130.0f, 0.0f, 100.0f},
        {50.0f, -80.0f, 0.0f},
        {50.0f, 70.0f, 100.0f},
        {-5.0f, 0.0f, 0.0f},
        {40.0f, 2.5f, 42.5f},
        {std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f},
        {std::numeric_limits<float>::infinity(), 0.0f, 100.0f},
        {60.0f, -std::numeric_limits<float>::infinity(), 0.0f},
    };
    // Both calls hold the value to the range, one after the other: 50 is stored, then 50 - 80 =
    // -30 becomes 0. NaN has to be caught when it is set, since it fails every ordered comparison
    // and adding to it gives NaN again.
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.set << " " << k.change);
        c.setRelation(2, k.set);
        c.changeRelation(2, k.change);
        EXPECT_FLOAT_EQ(c.getRelation(2), k.expected);
    }
}

TEST(CovenantBase, SettingTheSameTreatyOrRouteAgainAnnouncesNothing)
{
    TestCovenant c;
    Time start;
    start.set(1, 2, 3, 0.0f);
    c.setTreaty(4, kCovenantTreatyPeace, start); // already Peace
    EXPECT_TRUE(c.treatyCalls.empty());
    // A treaty that doesn't change leaves its time alone too, so the start passed above isn't
    // stored.
    EXPECT_EQ(c.getTreatyTime(4), Time());

    c.setTreaty(4, kCovenantTreatyWar, start);
    ASSERT_EQ(c.treatyCalls.size(), 1u);
    EXPECT_EQ(c.treatyCalls[0].other, 4);
    EXPECT_EQ(c.treatyCalls[0].value, kCovenantTreatyWar);
    EXPECT_TRUE(c.treatyCalls[0].timed);
    Time later = start + 600.0f;
    // Neither a later time nor a missing one replaces the stored start while the treaty stays War,
    // so the time keeps telling when the treaty began.
    c.setTreaty(4, kCovenantTreatyWar, later);
    c.setTreaty(4, kCovenantTreatyWar);
    EXPECT_EQ(c.treatyCalls.size(), 1u);
    EXPECT_EQ(c.getTreatyTime(4), start);

    // A real change without a time announces a null pointer and resets the stored time. Otherwise
    // the alliance would carry the start of the war.
    c.setTreaty(4, kCovenantTreatyAlliance);
    ASSERT_EQ(c.treatyCalls.size(), 2u);
    EXPECT_FALSE(c.treatyCalls[1].timed);
    EXPECT_EQ(c.getTreatyTime(4), Time());

    c.setTradeRoute(4, kTradeRouteSmall, start);
    c.setTradeRoute(4, kTradeRouteSmall);
    ASSERT_EQ(c.routeCalls.size(), 1u);
    EXPECT_EQ(c.routeCalls[0].value, kTradeRouteSmall);
    EXPECT_TRUE(c.routeCalls[0].timed);
    EXPECT_EQ(c.getTradeRouteTime(4), start);
}

TEST(CovenantBase, TreatyPredicates)
{
    // The predicates overlap: an allied treaty is also a pact, and a pact is also friendly. A
    // trade route alone makes a covenant at peace friendly without any pact, and a raid counts as
    // hostile just as war does.
    struct Case {
        CovenantTreaty treaty;
        TradeRoute route;
        bool allied, pact, friendly, hostile;
    } cases[] = {
        {kCovenantTreatyPeace, kTradeRouteNone, false, false, false, false},
        {kCovenantTreatyPeace, kTradeRouteTiny, false, false, true, false},
        {kCovenantTreatyWar, kTradeRouteNone, false, false, false, true},
        {kCovenantTreatyRaid, kTradeRouteNone, false, false, false, true},
        {kCovenantTreatyNonAggressionPact, kTradeRouteNone, false, true, true, false},
        {kCovenantTreatyMutualProtectionPact, kTradeRouteNone, true, true, true, false},
        {kCovenantTreatyAlliance, kTradeRouteNone, true, true, true, false},
        {kCovenantTreatyGiveBribe, kTradeRouteNone, false, false, false, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.treaty);
        TestCovenant c;
        c.setOwnIndex(0);
        c.setTreaty(3, k.treaty);
        c.setTradeRoute(3, k.route);
        EXPECT_EQ(c.isAllied(3), k.allied);
        EXPECT_EQ(c.hasPact(3), k.pact);
        EXPECT_EQ(c.isFriendly(3), k.friendly);
        EXPECT_EQ(c.isHostile(3), k.hostile);
        // Elimination overrides all four predicates, whatever treaty and route were set before it.
        c.setEliminated(true);
        EXPECT_FALSE(c.isAllied(3) || c.hasPact(3) || c.isFriendly(3) || c.isHostile(3));
    }
    // Never hostile towards itself, even at war.
    TestCovenant self;
    self.setOwnIndex(2);
    self.setTreaty(2, kCovenantTreatyWar);
    EXPECT_FALSE(self.isHostile(2));
}

TEST(CovenantBase, PowerAndInfluenceAreViewsOntoTheStats)
{
    TestCovenant c;
    // Listed in the order of the power kinds, because the loop uses the kind as index. A new kind
    // needs its stat added here at the same place.
    const CovenantStat powerStats[] = {kCovenantStatHouse, kCovenantStatAbsoluteInfluence, kCovenantStatPeople,
                                       kCovenantStatItems, kCovenantStatLifeStone};
    for (int kind = 0; kind < kCovenantPowerCount; ++kind) {
        // The value differs for each kind, so two kinds mapped to each other's stat would fail the
        // check.
        c.setPower(kind, 10 + kind);
        EXPECT_EQ(c.getStats().get(powerStats[kind]), 10 + kind);
        EXPECT_EQ(c.getPower(kind), 10 + kind);
    }
    const CovenantStat influenceStats[] = {kCovenantStatInfluenceAdventure, kCovenantStatInfluenceCompetition,
                                           kCovenantStatInfluenceWorld, kCovenantStatInfluenceTransferred};
    for (int part = 0; part < CovenantBase::kInfluenceComponentCount; ++part) {
        c.setInfluenceComponent(part, 20 + part);
        EXPECT_EQ(c.getStats().get(influenceStats[part]), 20 + part);
        EXPECT_EQ(c.getInfluenceComponent(part), 20 + part);
    }
    // Kinds from outside the enumerations touch nothing.
    const Stats before = c.getStats();
    // 5 is the first value past the power kinds 0 to 4, where a bounds check that is off by one
    // would show.
    for (int bad : {-1, 5, INT_MAX}) {
        c.setPower(bad, 99);
        c.setInfluenceComponent(bad, 99);
        EXPECT_EQ(c.getPower(bad), 0);
        EXPECT_EQ(c.getInfluenceComponent(bad), 0);
    }
    // Every stat is compared with the copy, so a stray write into an unrelated one would be
    // noticed as well.
    for (int i = 0; i < kCovenantStatCount; ++i)
        EXPECT_EQ(c.getStats().get(i), before.get(i)) << i;
}

TEST_F(DefsTest, TotalPowerWeighsEachKind)
{
    define("CovenantPowerMultHouse 1.5 CovenantPowerMultInfluence 1.5 CovenantPowerMultPeople 1.5 "
           "CovenantPowerMultItems 1.5 CovenantPowerMultLifestone 1.5");
    TestCovenant c;
    c.setPower(kCovenantPowerHouse, 2);
    c.setPower(kCovenantPowerInfluence, 3);
    c.setPower(kCovenantPowerItems, 1);
    // (2 + 3 + 1) x 1.5 = 9. One more for people below makes 7 x 1.5 = 10.5.
    EXPECT_EQ(c.getTotalPower(), 9);
    c.setPower(kCovenantPowerPeople, 1); // 10.5 rounds up
    EXPECT_EQ(c.getTotalPower(), 11);
    // Five kinds at INT_MAX, each weighted by 1.5, go far beyond an int, so the total has to be
    // held at INT_MAX.
    for (int kind = 0; kind < kCovenantPowerCount; ++kind)
        c.setPower(kind, INT_MAX);
    EXPECT_EQ(c.getTotalPower(), INT_MAX);
}

TEST_F(DefsTest, IncomeAndMoneyHoldAtTheIntRange)
{
    define("BaseXpNeededEachLevel 100 MaxLevel 50 TaxMult 10 XpMultEachLevel1 2");
    TestCovenant c;
    c.influence = 101;
    // These 10 in taxes are the base of the sums below. Guard costs are taken off: 10 - 4 = 6.
    EXPECT_EQ(c.getTaxes(), 10);
    c.getStats().set(kCovenantStatGuardCosts, 4);
    EXPECT_EQ(c.getIncome(), 6);
    // Only covenants with a route add what it earns.
    c.routeIncome = 7;
    c.setTradeRoute(2, kTradeRouteSmall);
    c.setTradeRoute(5, kTradeRouteHuge);
    // Reading index 9 makes records up to 9 that have no route. They must add nothing, although
    // the override would return 7 for them too.
    c.getRelation(9);
    EXPECT_EQ(c.getTradeRouteIncomeWith(2), 7);
    EXPECT_EQ(c.getTradeRouteIncomeWith(3), 0);
    EXPECT_EQ(c.getIncome(), 10 + 7 + 7 - 4);

    // Sums are taken wide and held at the ends of the int range.
    c.routeIncome = INT_MAX;
    EXPECT_EQ(c.getIncome(), INT_MAX);
    c.routeIncome = 0;
    // Subtracting INT_MIN adds 2147483648, so costs alone can push the income over the upper end:
    // 10 + 2147483648 is held at INT_MAX.
    c.getStats().set(kCovenantStatGuardCosts, INT_MIN);
    EXPECT_EQ(c.getIncome(), INT_MAX);
    c.routeIncome = INT_MIN;
    c.getStats().set(kCovenantStatGuardCosts, INT_MAX);
    EXPECT_EQ(c.getIncome(), INT_MIN);

    c.addMoney(INT_MAX);
    c.addMoney(5);
    EXPECT_EQ(c.getMoney(), INT_MAX);
    // The first call gives INT_MAX + INT_MIN = -1. Only the second would pass the lower end, and
    // it is held there.
    c.addMoney(INT_MIN);
    c.addMoney(INT_MIN);
    EXPECT_EQ(c.getMoney(), INT_MIN);
    EXPECT_EQ(CovenantBase().getIncome(), 0);
}

TEST_F(DefsTest, NamesAndColourComeFromTheDefinition)
{
    define("", kCovenants);
    TestCovenant c;
    EXPECT_EQ(c.getName(), "");
    EXPECT_EQ(c.getColor(), kColorWhite);
    EXPECT_EQ(c.setDefinition("Elves"), 1);
    EXPECT_EQ(c.getName(), "Elves");
    EXPECT_EQ(c.getShortName(), "Elves"); // no short name
    EXPECT_EQ(c.getColor(), kColorGreen);
    c.setName("Greenleaf");
    // The definition has no short name, so the name set on the covenant is used. Once Human is
    // chosen below, its ShortName takes precedence over that set name.
    EXPECT_EQ(c.getShortName(), "Greenleaf");
    EXPECT_EQ(c.getDefinitionName(), "Elves");
    EXPECT_EQ(c.setDefinition("Human"), 0);
    EXPECT_EQ(c.getShortName(), "Humans");
    EXPECT_EQ(c.getDefinitionShortName(), "Humans");
    // An unknown name returns -1 and also drops the definition held before, so Human doesn't
    // linger.
    EXPECT_EQ(c.setDefinition("Dwarves"), -1);
    EXPECT_EQ(c.getDefinition(), nullptr);

    // A definition index from a message that names no definition.
    for (int index : {2, -7, INT_MAX}) {
        SCOPED_TRACE(index);
        TestCovenant mirror;
        // The setter takes an index without a matching definition, so the getters must cope: 2 is
        // one past the last of the two loaded.
        mirror.setDefinitionIndex(index);
        EXPECT_EQ(mirror.getDefinition(), nullptr);
        EXPECT_EQ(mirror.getName(), "");
        EXPECT_EQ(mirror.getDefinitionShortName(), "");
        EXPECT_EQ(mirror.getColor(), kColorWhite);
    }
}

TEST_F(DefsTest, CovenantLabelsKeepPlayerNamesFromMarkup)
{
    define("", kCovenants);
    const GameDefinitions& d = *gGameDefinitions;
    const String blue = ColorSystem::getColorCode(kColorRoyalBlue);
    const String pop = ColorSystem::getColorCode(kColorPop);
    EXPECT_EQ(d.getCovenantLabel(nullptr), "");
    EXPECT_EQ(d.getCovenantShortLabel(nullptr), "");

    TestCovenant ai;
    ai.setDefinition("Human");
    // The full name stands between $$ markers as a token for translation, while the short label
    // has none. Both begin with the covenant's colour and end with the pop code that closes it.
    EXPECT_EQ(d.getCovenantLabel(&ai), blue + "$$Human$$" + pop);
    EXPECT_EQ(d.getCovenantShortLabel(&ai), blue + "Humans" + pop);

    // A player's name is shown as it stands, but its markers mean nothing.
    TestCovenant player;
    player.player = true;
    player.setDefinition("Elves");
    const String name = "$$Evil$$^c001~<x@@>~##1##";
    player.setName(name);
    const String escaped = Translation::escapeText(name);
    // If escaping changed nothing, the label checks below would pass without proving anything.
    EXPECT_NE(escaped, name);
    EXPECT_EQ(d.getCovenantLabel(&player), ColorSystem::getColorCode(kColorGreen) + escaped + pop);
    // Elves has no ShortName, so the short label falls back to the player's name and needs the
    // same escaping as the full one.
    EXPECT_EQ(d.getCovenantShortLabel(&player), ColorSystem::getColorCode(kColorGreen) + escaped + pop);
    EXPECT_EQ(escaped.find("$$"), std::string::npos);
    EXPECT_EQ(escaped.find("^c"), std::string::npos);
    // A name chosen by a peer for a covenant not led by a player stays one token.
    ai.setName("a$$b");
    // Unescaped, the label would read $$a$$b$$ and the inner marker would close the token after
    // the a.
    EXPECT_EQ(d.getCovenantLabel(&ai), blue + "$$" + Translation::escapeText("a$$b") + "$$" + pop);
}
