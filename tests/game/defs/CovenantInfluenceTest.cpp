// The influence pool: its capped additions, unbounded losses, transfers and
// the gains that destroyed covenants and experience bring.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <string>

#include "game/defs/CovenantInfluence.h"
#include "tests/game/defs/DefsFixture.h"

namespace {

using Parts = std::array<int, 4>;

// Built without the cap: losses of negative amounts.
CovenantInfluence pool(const Parts& parts)
{
    CovenantInfluence p;
    for (int c = 0; c < 4; ++c)
        p.subtract(static_cast<CovenantInfluenceComponent>(c), -parts[static_cast<size_t>(c)]);
    return p;
}

Parts parts(const CovenantInfluence& p)
{
    return {p.get(kCovenantInfluenceComponentAdventure), p.get(kCovenantInfluenceComponentCompetition),
            p.get(kCovenantInfluenceComponentWorld), p.get(kCovenantInfluenceComponentTransferred)};
}

class CovenantInfluenceTest : public DefsTest {
protected:
    // The game definitions made again with another MaxInfluence, each set of
    // keys overriding the one before.
    void limit(int maxInfluence)
    {
        const std::string keys =
            "MaxInfluence " + std::to_string(maxInfluence) + "\n InfluenceMultDestroyedCovenant 0.5\n";
        if (limits_ == 0) {
            define(keys);
        } else {
            GameDefinitions::destroy();
            const std::string name = "Limit" + std::to_string(limits_);
            const std::string overridden = limits_ == 1 ? "GameSystem" : "Limit" + std::to_string(limits_ - 1);
            read((name + ".gdb").c_str(), -1, -1, name + " overrides " + overridden + " {\n" + keys + "}\n");
            GameDefinitions::create();
        }
        ++limits_;
    }

    int limits_ = 0;
};

} // namespace

TEST_F(CovenantInfluenceTest, AdditionsStopAtTheLimitAndATotalAboveItShrinksToIt)
{
    struct Case {
        int limit;
        Parts before;
        CovenantInfluenceComponent component;
        int amount;
        Parts after;
    };
    const Case cases[] = {
        {100, {40, 30, 20, 0}, kCovenantInfluenceComponentWorld, 50, {40, 30, 30, 0}},
        {100, {40, 30, 20, 0}, kCovenantInfluenceComponentWorld, 10, {40, 30, 30, 0}},
        {100, {10, 0, 0, 0}, kCovenantInfluenceComponentCompetition, -30, {10, -30, 0, 0}},
        // The limit was lowered under a total of 70.
        {50, {30, 20, 20, 0}, kCovenantInfluenceComponentAdventure, 5, {10, 20, 20, 0}},
        // A part is never raised past the limit, even when the total has room.
        {100, {0, 0, 0, -200}, kCovenantInfluenceComponentWorld, 150, {0, 0, 100, -200}},
        // Sums past 32 bits neither wrap nor overflow.
        {INT_MAX, {INT_MAX - 10, 0, 0, 0}, kCovenantInfluenceComponentWorld, INT_MAX, {INT_MAX - 10, 0, 10, 0}},
        {INT_MAX, {INT_MAX, INT_MAX, 0, 0}, kCovenantInfluenceComponentTransferred, 1, {INT_MAX, INT_MAX, 0, -INT_MAX}},
    };
    int defined = -1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit);
        if (c.limit != defined) {
            limit(c.limit);
            defined = c.limit;
        }
        CovenantInfluence p = pool(c.before);
        p.add(c.component, c.amount);
        EXPECT_EQ(parts(p), c.after);
    }
}

TEST_F(CovenantInfluenceTest, LossesHaveNoFloorAndTransfersCanLoseInfluence)
{
    limit(100);
    CovenantInfluence p = pool({10, 0, 0, 0});
    p.subtract(kCovenantInfluenceComponentTransferred, 25);
    EXPECT_EQ(parts(p), (Parts{10, 0, 0, -25}));
    EXPECT_EQ(p.getTotal(), -15);
    // Held at the int32 range instead of wrapping.
    p.subtract(kCovenantInfluenceComponentTransferred, INT_MAX);
    p.subtract(kCovenantInfluenceComponentTransferred, INT_MAX);
    EXPECT_EQ(p.get(kCovenantInfluenceComponentTransferred), INT_MIN);
    EXPECT_EQ(pool({INT_MAX, INT_MAX, 0, 0}).getTotal(), INT_MAX);

    // A full target takes nothing; the source loses the amount all the same.
    CovenantInfluence from = pool({5, 0, 0, 0});
    CovenantInfluence full = pool({50, 30, 20, 0});
    CovenantInfluence::transfer(from, full, 30);
    EXPECT_EQ(parts(from), (Parts{5, 0, 0, -30}));
    EXPECT_EQ(parts(full), (Parts{50, 30, 20, 0}));
    CovenantInfluence roomy = pool({0, 0, 0, 10});
    CovenantInfluence::transfer(from, roomy, 30);
    EXPECT_EQ(parts(roomy), (Parts{0, 0, 0, 40}));
    EXPECT_EQ(from.get(kCovenantInfluenceComponentTransferred), -60);

    CovenantInfluence copy;
    copy.copyFrom(from);
    EXPECT_EQ(parts(copy), parts(from));
    copy.clear();
    EXPECT_EQ(parts(copy), (Parts{0, 0, 0, 0}));
    // A component outside the four reads 0 and changes nothing.
    copy.add(kCovenantInfluenceComponentCount, 5);
    copy.subtract(static_cast<CovenantInfluenceComponent>(-1), 5);
    EXPECT_EQ(copy.get(kCovenantInfluenceComponentCount), 0);
    EXPECT_EQ(copy.getTotal(), 0);
}

TEST_F(CovenantInfluenceTest, WithoutALimitNothingIsEverAdded)
{
    define("InfluenceMultDestroyedCovenant 0.5");
    CovenantInfluence p;
    p.add(kCovenantInfluenceComponentAdventure, 40);
    p.addWorldFromXp(100, 1.0f);
    CovenantInfluence giver;
    CovenantInfluence::transfer(giver, p, 30);
    EXPECT_EQ(p.gainFromDestroyedCovenant(pool({10, 10, 10, 0}), 1.0f), 15);
    EXPECT_EQ(parts(p), (Parts{0, 0, 0, 0}));
}

TEST_F(CovenantInfluenceTest, DestroyingACovenantGainsItsEarnedInfluenceRoundedUp)
{
    limit(100);
    struct Case {
        Parts victim;
        float multiplier;
        int gain;
    };
    // InfluenceMultDestroyedCovenant 0.5; what the victim was given does not count.
    const Case cases[] = {
        {{10, 10, 10, 100}, 1.0f, 15},
        {{1, 1, 1, 0}, 1.0f, 2},
        {{10, 0, 0, 0}, 1.5f, 8},
        {{-4, 0, 0, 50}, 1.0f, -2},
        {{INT_MAX, INT_MAX, INT_MAX, 0}, 1.0f, INT_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gain);
        CovenantInfluence winner = pool({20, 0, 0, 0});
        EXPECT_EQ(winner.gainFromDestroyedCovenant(pool(c.victim), c.multiplier), c.gain);
        EXPECT_EQ(winner.get(kCovenantInfluenceComponentCompetition), std::min(c.gain, 80));
    }
    // The gain is returned as computed even when the pool is full.
    CovenantInfluence full = pool({100, 0, 0, 0});
    EXPECT_EQ(full.gainFromDestroyedCovenant(pool({10, 10, 10, 0}), 1.0f), 15);
    EXPECT_EQ(parts(full), (Parts{100, 0, 0, 0}));
}

TEST_F(CovenantInfluenceTest, ExperienceAddsTheScaledValueRoundedDown)
{
    limit(1000);
    CovenantInfluence p;
    p.addAdventureFromXp(25, 0.5f);
    p.addWorldFromXp(7, 1.9f);
    EXPECT_EQ(parts(p), (Parts{12, 0, 13, 0}));
    // Multiplied in float: 10 x 0.7f is 7 there.
    p.addWorldFromXp(10, 0.7f);
    EXPECT_EQ(p.get(kCovenantInfluenceComponentWorld), 20);
    // The cap holds for them as for any addition.
    p.addAdventureFromXp(5000, 1.0f);
    EXPECT_EQ(p.getTotal(), 1000);
    EXPECT_EQ(p.get(kCovenantInfluenceComponentAdventure), 980);
}
