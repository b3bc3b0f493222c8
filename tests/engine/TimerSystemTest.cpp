/*
 * Checks how a wrapping 32-bit millisecond counter is turned into a running Time, and how the
 * global timer is replaced and destroyed. TestClock lets a test move the counter by hand through
 * now; a following update adds the difference from the previous reading.
 */
#include <gtest/gtest.h>

#include "engine/core/TimerSystem.h"
#include "tests/support/TestClock.h"

TEST(TimerSystemTest, ElapsedAcrossTheWrapOfTheCounter)
{
    TestClock clock;
    // From 0xFFFFFFF0 it is 15 to the wrap value and 5 more from 0, so 20; plain unsigned
    // subtraction would give 21.
    struct Case {
        uint32_t previous;
        uint32_t current;
        uint32_t elapsed;
    } cases[] = {
        {0, 0, 0},
        {100, 116, 16},
        {0xFFFFFFF0u, 0xFFFFFFFFu, 15},
        // Wrapped: counted up to the wrap value, then on from 0.
        {0xFFFFFFF0u, 5, 20},
        {0xFFFFFFFFu, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(clock.getElapsed(c.previous, c.current), c.elapsed) << c.previous << " -> " << c.current;
}

TEST(TimerSystemTest, UpdateStartsTheClockThenAddsEachFrame)
{
    TestClock clock;
    clock.now = 0xFFFFFFF0u;
    clock.update();
    EXPECT_EQ(clock.getTime(), Time()) << "the first update only starts the clock";
    clock.now += 250;
    // The counter now reads 234, so 15 up to the wrap value plus 234 gives 249 ms, not 250.
    clock.update(); // across the wrap
    EXPECT_FLOAT_EQ(clock.getTime().seconds, 0.249f);
    clock.now += 1750;
    clock.update();
    EXPECT_NEAR(clock.getTime().seconds, 1.999f, 1e-4f);
    // A long gap keeps its high bits through the conversion.
    clock.now += 90061000u;
    clock.update();
    Time expected;
    expected.set(1, 1, 1, 2.999f);
    EXPECT_EQ(clock.getTime().days, expected.days);
    EXPECT_EQ(clock.getTime().hours, expected.hours);
    EXPECT_EQ(clock.getTime().minutes, expected.minutes);
    EXPECT_NEAR(clock.getTime().seconds, expected.seconds, 0.01f);
}

TEST(TimerSystemTest, InstallReplacesTheGlobalTimer)
{
    TimerSystem::install(new TestClock);
    TimerSystem* first = gTimerSystem;
    ASSERT_NE(first, nullptr);
    // This clock is allocated while the first is still installed, so the two addresses must
    // differ.
    TimerSystem::install(new TestClock);
    EXPECT_NE(gTimerSystem, first);
    TimerSystem::destroy();
    EXPECT_EQ(gTimerSystem, nullptr);
    // Destroying again with no timer installed must do nothing.
    TimerSystem::destroy();
}
