/*
 * Checks a list that holds one damage range for each type: adding, finding, scaling, reading and
 * rolling. The ranges are stored as floats and become ordered whole numbers when read, so the
 * tests can write odd values through the pointer from find() and look at what comes back. The
 * fixture creates the random system with a fixed seed before a test and destroys it afterwards, as
 * rolls draw from stream 0.
 */
#include <gtest/gtest.h>

#include "engine/core/RandomSystem.h"
#include "game/defs/DamageList.h"

namespace {

class DamageListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RandomSystem::create();
        RandomSystem::seedStream(0, 1234);
    }
    void TearDown() override { RandomSystem::destroy(); }
};

struct Range {
    int min, max;
    DamageType type;
    bool operator==(const Range&) const = default;
};

Range at(const DamageList& list, int i)
{
    Range r{};
    list.get(i, r.min, r.max, r.type);
    return r;
}

} // namespace

TEST_F(DamageListTest, AddKeepsOneComponentPerTypeInFirstAddedOrder)
{
    DamageList list;
    // The max of 3 is below the min of 5 and is raised to it. The Cold range of 0 to 0 adds no
    // component.
    list.add(5, 3, kDamageTypeFire);
    list.add(0, 0, kDamageTypeCold);
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(at(list, 0), (Range{5, 5, kDamageTypeFire}));

    list.add(2, 4, kDamageTypePhysical);
    // Fire becomes 5 + 1 = 6 to 5 + 6 = 11 and keeps its first place.
    list.add(1, 6, kDamageTypeFire);
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(at(list, 0), (Range{6, 11, kDamageTypeFire}));
    EXPECT_EQ(at(list, 1), (Range{2, 4, kDamageTypePhysical}));

    // A negative addition may pull max below min: it is raised to min.
    list.add(0, -10, kDamageTypePhysical);
    // 4 - 10 = -6 is below 2, so the max ends at 2.
    EXPECT_EQ(at(list, 1), (Range{2, 2, kDamageTypePhysical}));

    const DamageList started(3, 8, kDamageTypeMagic);
    EXPECT_EQ(at(started, 0), (Range{3, 8, kDamageTypeMagic}));
    DamageList copy;
    copy = list;
    EXPECT_EQ(copy.size(), 2);
    EXPECT_EQ(at(copy, 0), at(list, 0));
}

TEST_F(DamageListTest, ValuesAreTruncatedAndOrdered)
{
    DamageList list;
    DamageComponent* c = list.find(kDamageTypePoison, true);
    ASSERT_NE(c, nullptr);
    // Written directly, without the ordering that add() applies. Reading truncates to 7 and 2 and
    // then swaps them.
    c->min = 7.9f;
    c->max = 2.2f;
    EXPECT_EQ(at(list, 0), (Range{2, 7, kDamageTypePoison}));
    EXPECT_EQ(list.find(kDamageTypePoison, true), c);
    EXPECT_EQ(list.find(kDamageTypeCold, false), nullptr);

    int min = -1, max = -1;
    list.getRange(kDamageTypePoison, min, max);
    EXPECT_EQ(min, 2);
    EXPECT_EQ(max, 7);
    list.getRange(kDamageTypeLightning, min, max);
    EXPECT_EQ(min, 0);
    EXPECT_EQ(max, 0);

    // Out of range reads nothing.
    EXPECT_FALSE(list.get(1, min, max, c->type));
    EXPECT_FALSE(list.get(-1, min, max, c->type));
    EXPECT_EQ(min, 0);
    EXPECT_EQ(max, 0);
}

TEST_F(DamageListTest, ScalingTruncatesOnlyWhenRead)
{
    DamageList list;
    list.add(5, 7, kDamageTypePhysical);
    list.add(3, 3, kDamageTypeFire);
    int min, max;
    list.scale(1.0f);
    EXPECT_EQ(list.getTotals(min, max), 2);
    EXPECT_EQ(min, 8);
    EXPECT_EQ(max, 10);

    // 2.5 + 1.5 and 3.5 + 1.5: each component is truncated before summing.
    list.scale(0.5f);
    list.getTotals(min, max);
    // 2 + 1 = 3 and 3 + 1 = 4; summing before truncating would give 4 and 5.
    EXPECT_EQ(min, 3);
    EXPECT_EQ(max, 4);
    EXPECT_FLOAT_EQ(list.find(kDamageTypePhysical)->min, 2.5f);

    // Fire still holds 1.5, so it becomes 6. Scaling the absent Cold adds no component.
    list.scaleType(4.0f, kDamageTypeFire);
    list.scaleType(4.0f, kDamageTypeCold);
    EXPECT_EQ(list.size(), 2);
    EXPECT_EQ(at(list, 1), (Range{6, 6, kDamageTypeFire}));
}

TEST_F(DamageListTest, RollsStayInTheirRanges)
{
    DamageList empty;
    // Seeding with the value just drawn puts the stream in a known state, from which the next step
    // can be computed.
    const uint32_t before = gRandomSystem->step(0);
    RandomSystem::seedStream(0, before);
    EXPECT_EQ(empty.rollTotal(), 0);
    EXPECT_FALSE(empty.hasDamage());
    // An empty list draws nothing.
    EXPECT_EQ(gRandomSystem->step(0), before * RandomSystem::kMultiplier + RandomSystem::kIncrement);

    DamageList list;
    list.add(2, 4, kDamageTypePhysical);
    DamageComponent* reversed = list.find(kDamageTypeCold, true);
    reversed->min = 10.0f;
    reversed->max = 6.0f;
    EXPECT_TRUE(list.hasDamage());
    for (int i = 0; i < 200; ++i) {
        int amount = -1;
        DamageType type = kDamageTypeMagic;
        list.roll(1, amount, type);
        EXPECT_EQ(type, kDamageTypeCold);
        EXPECT_GE(amount, 6);
        EXPECT_LE(amount, 10);
        const int total = list.rollTotal();
        // Physical 2 to 4 plus Cold 6 to 10 gives 8 to 14.
        EXPECT_GE(total, 8);
        EXPECT_LE(total, 14);
    }
    int amount = -1;
    DamageType type = kDamageTypeMagic;
    list.roll(2, amount, type);
    EXPECT_EQ(amount, 0);

    DamageList negative;
    negative.add(-5, -1, kDamageTypeFire);
    EXPECT_FALSE(negative.hasDamage());
}
