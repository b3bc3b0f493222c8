/*
 * Checks the random streams against a second copy of their arithmetic: known outputs for known
 * seeds, the value range of the draws, and how far a draw moves its stream. The fixture builds the
 * global system before a test and destroys it after. Most checks either run a seeded stream beside
 * a locally built RandomSystem stepped by hand, or use forceFloat to choose the next float, so
 * that a range can be tested at its exact ends. Since a draw moves its stream on, a forced value
 * serves one draw and must be set again for the next.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>

#include "engine/core/RandomSystem.h"

namespace {

class RandomTest : public testing::Test {
protected:
    void SetUp() override { RandomSystem::create(); }
    void TearDown() override { RandomSystem::destroy(); }

    // The seed whose next step gives the wanted state, so that a test can pick
    // the float the next draw sees.
    static uint32_t seedBefore(uint32_t wanted)
    {
        // An odd number is its own inverse modulo 8, so the start has three correct low bits. Each
        // round doubles them, 3, 6, 12, 24, 48, which passes 32 before the loop ends. An even
        // multiplier would have no inverse at all.
        uint32_t inverse = RandomSystem::kMultiplier; // Newton: a^-1 mod 2^32
        for (int i = 0; i < 5; ++i)
            inverse *= 2u - RandomSystem::kMultiplier * inverse;
        // Undoes wanted = seed * multiplier + increment; unsigned wraparound supplies the modulo
        // 2^32.
        return (wanted - RandomSystem::kIncrement) * inverse;
    }

    // Makes the next draw of the stream return k / 32768.
    static void forceFloat(int stream, uint32_t k) { RandomSystem::seedStream(stream, seedBefore(k << 16)); }
};

} // namespace

TEST_F(RandomTest, GoldenSequence)
{
    // From state 0 the product vanishes, so the first value is the increment alone.
    RandomSystem::seedStream(0, 0);
    const uint32_t raw[] = {1013904223u, 1196435762u, 3519870697u, 2868466484u, 1649599747u};
    for (uint32_t expected : raw)
        EXPECT_EQ(RandomSystem::randomRaw(0), expected);

    // The floats are 15-bit fractions and fit a float exactly, which is why they can be compared
    // with EXPECT_EQ. The first is 1337 / 32768.
    RandomSystem::seedStream(3, 12345);
    const float floats[] = {0.040802001953125f, 0.0330810546875f,   0.0863037109375f,
                            0.269805908203125f, 0.820037841796875f, 0.22491455078125f};
    for (float expected : floats)
        EXPECT_EQ(RandomSystem::randomFloat(3), expected);
}

TEST_F(RandomTest, EqualSeedsEqualSequencesAndStreamsIndependent)
{
    // Streams 1 and 4 must start from the same seed, or the comparison below would prove nothing.
    for (int s = 0; s < RandomSystem::kStreamCount; ++s)
        RandomSystem::seedStream(s, 777);
    uint32_t first[20];
    for (uint32_t& v : first)
        v = RandomSystem::randomRaw(1);
    // Draws on 0, 2 and 3 do not move 4; 4 then repeats what 1 gave.
    for (int i = 0; i < 50; ++i) {
        RandomSystem::randomInt(10, 0);
        RandomSystem::randomFloat(2);
        RandomSystem::randomRange(1, 2, 3);
    }
    for (uint32_t v : first)
        EXPECT_EQ(RandomSystem::randomRaw(4), v);

    // Instances built directly keep stream state of their own, so stepping one must not disturb
    // the other.
    RandomSystem a;
    RandomSystem b;
    a.setSeed(2, 99);
    b.setSeed(2, 99);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(a.step(2), b.step(2));
}

// Callers that replay a seed depend on this: a draw that skipped its step for a trivial range, or
// took two, would shift everything drawn after it.
TEST_F(RandomTest, EveryDrawTakesOneStep)
{
    struct Case {
        int stream;
        std::function<void()> draw;
    } cases[] = {
        {2, [] { RandomSystem::randomFloat(2); }},
        {2, [] { RandomSystem::randomRange(-5, 5, 2); }},
        {2, [] { RandomSystem::randomScaled(10, 2); }},
        {2, [] { RandomSystem::randomInt(7, 2); }},
        {2, [] { RandomSystem::randomInt(0, 2); }},
        {2, [] { RandomSystem::randomIntRange(3, 9, 2); }},
        {2, [] { RandomSystem::coinFlip(2); }},
        // The stream-0 forms draw even when the outcome is certain.
        {0, [] { RandomSystem::randomRound(2.0f); }},
        {0, [] { RandomSystem::varyByPercent(10, 0); }},
    };
    for (const Case& c : cases) {
        RandomSystem::seedStream(c.stream, 4242);
        c.draw();
        // The reference takes one step in place of the draw. The next raw value then matches only
        // if the draw took exactly one step too.
        RandomSystem reference;
        reference.setSeed(c.stream, 4242);
        reference.step(c.stream);
        EXPECT_EQ(RandomSystem::randomRaw(c.stream), reference.step(c.stream));
    }
}

TEST_F(RandomTest, RangesAtTheirEnds)
{
    // k = 0 gives the float 0, k = 32767 the largest float below 1.
    for (uint32_t k : {0u, 16384u, 32767u}) {
        SCOPED_TRACE(k);
        forceFloat(1, k);
        EXPECT_EQ(RandomSystem::randomInt(1, 1), 0);
        forceFloat(1, k);
        EXPECT_EQ(RandomSystem::randomIntRange(5, 5, 1), 5);
        forceFloat(1, k);
        EXPECT_EQ(RandomSystem::randomInt(0, 1), 0);
        forceFloat(1, k);
        EXPECT_EQ(RandomSystem::randomInt(-4, 1), 0);
        forceFloat(1, k);
        // The bound itself must stay out of reach even with the largest float, where rounding in
        // float arithmetic could lift the product up to it.
        int big = RandomSystem::randomInt(INT_MAX, 1);
        EXPECT_GE(big, 0);
        EXPECT_LT(big, INT_MAX);
        forceFloat(1, k);
        int wide = RandomSystem::randomIntRange(INT_MIN, INT_MAX, 1);
        // The full int range has 2^32 values, so one step of k is worth 2^32 / 32768 = 131072. For
        // k = 16384 that gives INT_MIN + 2^31 = 0. The sum needs 64 bits because the offset alone
        // can exceed INT_MAX.
        EXPECT_EQ(wide, static_cast<int>(INT_MIN + int64_t(k) * 131072));
        forceFloat(1, k);
        float f = RandomSystem::randomRange(2.0f, 3.0f, 1);
        EXPECT_GE(f, 2.0f);
        EXPECT_LT(f, 3.0f);
    }
    // 10 * 32767 / 32768 is 9.9997, cut to 9. The inclusive range -3..3 has seven values, so its
    // top draw is 6.9998, cut to 6, and lands on 3.
    forceFloat(1, 32767);
    EXPECT_EQ(RandomSystem::randomInt(10, 1), 9);
    forceFloat(1, 32767);
    EXPECT_EQ(RandomSystem::randomIntRange(-3, 3, 1), 3);
    forceFloat(1, 0);
    EXPECT_EQ(RandomSystem::randomIntRange(-3, 3, 1), -3);
    // 16383 is the last k below one half and 16384 is exactly one half, so the coin is true only
    // for floats under 0.5.
    forceFloat(1, 16383);
    EXPECT_TRUE(RandomSystem::coinFlip(1));
    forceFloat(1, 16384);
    EXPECT_FALSE(RandomSystem::coinFlip(1));

    RandomSystem::seedStream(1, 5);
    for (int i = 0; i < 2000; ++i) {
        int v = RandomSystem::randomIntRange(-2, 4, 1);
        ASSERT_GE(v, -2);
        ASSERT_LE(v, 4);
        // The second argument is a fraction, not a percentage: 0.25 spreads 100 over 75 up to, but
        // not including, 125.
        float p = RandomSystem::varyByPercent(100.0f, 0.25f);
        ASSERT_GE(p, 75.0f);
        ASSERT_LT(p, 125.0f);
    }
}

TEST_F(RandomTest, RandomRound)
{
    // A low draw rounds away from zero and a high one towards it, for either sign. The chance of
    // rounding away is the fractional part: one half for 2.5, a quarter for -1.25.
    forceFloat(0, 0);
    EXPECT_EQ(RandomSystem::randomRound(2.5f), 3);
    forceFloat(0, 32767);
    EXPECT_EQ(RandomSystem::randomRound(2.5f), 2);
    forceFloat(0, 0);
    EXPECT_EQ(RandomSystem::randomRound(-1.25f), -2);
    forceFloat(0, 32767);
    EXPECT_EQ(RandomSystem::randomRound(-1.25f), -1);
    forceFloat(0, 0);
    // Values beyond the int range are clamped, since converting such a float to int is undefined.
    EXPECT_EQ(RandomSystem::randomRound(1.0e20f), INT_MAX);

    RandomSystem::seedStream(0, 2024);
    const int n = 40000;
    int twos = 0;
    int minusTwos = 0;
    double sum = 0;
    for (int i = 0; i < n; ++i) {
        // A whole number has no fraction to round by, so it must come back unchanged on every
        // draw.
        twos += RandomSystem::randomRound(2.0f) == 2;
        int r = RandomSystem::randomRound(-1.25f);
        ASSERT_TRUE(r == -1 || r == -2);
        minusTwos += r == -2;
        sum += RandomSystem::randomRound(0.7f);
    }
    EXPECT_EQ(twos, n);
    // With 40000 draws the standard deviation of these means is about 0.002, so 0.02 leaves wide
    // room while still catching a biased rounding.
    EXPECT_NEAR(minusTwos / double(n), 0.25, 0.02);
    EXPECT_NEAR(sum / n, 0.7, 0.02);
}

TEST_F(RandomTest, PickDistinct)
{
    Array<int> out;
    RandomSystem::seedStream(3, 1);
    // Asking for five out of three yields just the three there are. The order is random, hence the
    // sorted copy.
    RandomSystem::pickDistinct(3, 5, out, 3);
    Array<int> sorted = out;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (Array<int>{0, 1, 2}));

    // Same picks as swapping within a real pool of 0..n-1.
    for (uint32_t seed : {12345u, 7u, 99999u}) {
        for (int n : {1, 5, 40}) {
            RandomSystem::seedStream(3, seed);
            RandomSystem::pickDistinct(n, n, out, 3);
            RandomSystem reference;
            reference.setSeed(3, seed);
            Array<int> pool;
            for (int i = 0; i < n; ++i)
                pool.push_back(i);
            Array<int> expected;
            // The chosen entry trades places with the last live one, then r shrinks past it, so no
            // value can come up twice.
            for (int r = n; r > 0; --r) {
                float f = static_cast<float>((reference.step(3) >> 16) & 0x7FFF) / 32768.0f;
                int i = std::min(static_cast<int>(r * f), r - 1);
                expected.push_back(pool[i]);
                std::swap(pool[i], pool[r - 1]);
            }
            EXPECT_EQ(out, expected) << seed << " " << n;
            // Both sides must have stepped once per pick, including the last pick, where only one
            // value is left.
            EXPECT_EQ(RandomSystem::randomRaw(3), reference.step(3));
        }
    }
    RandomSystem::seedStream(3, 12345);
    RandomSystem::pickDistinct(5, 5, out, 3);
    // The first four draws are small enough to choose index 0, and the fifth has no choice.
    // Picking 0 moves 4 to the front, picking 4 moves 3 there, and so on down to 1.
    EXPECT_EQ(out, (Array<int>{0, 4, 3, 2, 1}));

    // A huge range costs only the picks.
    RandomSystem::pickDistinct(INT_MAX, 4, out, 3);
    ASSERT_EQ(out.count(), 4);
    for (int v : out)
        EXPECT_GE(v, 0);
    sorted = out;
    std::sort(sorted.begin(), sorted.end());
    // unique returns the end only when no neighbours are equal, which after sorting means no
    // duplicates at all.
    EXPECT_EQ(std::unique(sorted.begin(), sorted.end()), sorted.end());

    // With nothing to pick, the array keeps its old contents instead of being cleared.
    out = {7, 8};
    RandomSystem::pickDistinct(0, 3, out, 3);
    RandomSystem::pickDistinct(4, 0, out, 3);
    RandomSystem::pickDistinct(-2, 3, out, 3);
    EXPECT_EQ(out, (Array<int>{7, 8}));
}

TEST_F(RandomTest, LifecycleAndBadStreams)
{
    RandomSystem* first = gRandomSystem;
    ASSERT_NE(first, nullptr);
    RandomSystem::create();
    EXPECT_EQ(gRandomSystem, first);

    // Seeded before the bad calls, so that the last comparison shows that none of them touched a
    // valid stream.
    RandomSystem::seedStream(4, 10);
    EXPECT_EQ(gRandomSystem->step(6), 0u);
    EXPECT_EQ(gRandomSystem->step(-1), 0u);
    gRandomSystem->setSeed(-1, 3);
    gRandomSystem->setSeed(6, 3);
    RandomSystem reference;
    reference.setSeed(4, 10);
    EXPECT_EQ(RandomSystem::randomRaw(4), reference.step(4));

    // The static calls must survive without a system: draws give 0 and seeding does nothing.
    // TearDown then destroys a second time.
    RandomSystem::destroy();
    EXPECT_EQ(gRandomSystem, nullptr);
    EXPECT_EQ(RandomSystem::randomRaw(0), 0u);
    EXPECT_EQ(RandomSystem::randomInt(10), 0);
    RandomSystem::seedStream(0, 1);
}
