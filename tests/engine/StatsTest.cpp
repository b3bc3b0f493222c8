#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

#include "engine/core/RandomSystem.h"
#include "engine/core/Stats.h"
#include "engine/core/Timer.h"
#include "engine/data/PackedData.h"

namespace {

Stats block(std::initializer_list<int32_t> values)
{
    Stats s;
    s.resize(static_cast<int>(values.size()));
    int i = 0;
    for (int32_t v : values)
        s.set(i++, v);
    return s;
}

void expectValues(const Stats& s, std::initializer_list<int32_t> values)
{
    ASSERT_EQ(s.getCount(), static_cast<int>(values.size()));
    int i = 0;
    for (int32_t v : values) {
        EXPECT_EQ(s.get(i), v) << "value " << i;
        ++i;
    }
}

class RandomTimerTest : public ::testing::Test {
protected:
    void SetUp() override { RandomSystem::create(); }
    void TearDown() override { RandomSystem::destroy(); }
};

} // namespace

TEST(StatsTest, ResizeAndFill)
{
    Stats s;
    EXPECT_EQ(s.getCount(), 0);
    EXPECT_EQ(s.get(0), 0);

    s.resize(3);
    expectValues(s, {0, 0, 0});
    s.fill(4);
    s.resize(5); // new values are 0, old ones stay
    expectValues(s, {4, 4, 4, 0, 0});
    s.resize(2);
    expectValues(s, {4, 4});
    s.resize(-3);
    EXPECT_EQ(s.getCount(), 0);
}

TEST(StatsTest, IndexesOutsideTheBlockDoNothing)
{
    Stats s = block({1, 2, 3});
    for (int i : {-1, 3, 100, INT_MIN, INT_MAX}) {
        EXPECT_EQ(s.get(i), 0) << i;
        s.set(i, 9);
        s.add(i, 9);
        s.addCapped(i, 9, 10);
        s.subtractFloored(i, 9, 0);
    }
    expectValues(s, {1, 2, 3});
}

TEST(StatsTest, AddCapped)
{
    const struct {
        int32_t value, amount, ceiling, expected;
    } cases[] = {
        {8, 5, 10, 10}, {8, 5, 0, 13}, {8, 5, -3, 13},           {8, 1, 10, 9}, {8, 2, 10, 10}, {12, 0, 10, 10},
        {8, -5, 10, 3}, {8, 5, 1, 1},  {INT_MAX, 1, 0, INT_MAX},
    };
    for (const auto& c : cases) {
        Stats s = block({0, c.value});
        s.addCapped(1, c.amount, c.ceiling);
        EXPECT_EQ(s.get(1), c.expected) << c.value << " + " << c.amount << " cap " << c.ceiling;
        EXPECT_EQ(s.get(0), 0);
    }
}

TEST(StatsTest, SubtractFlooredAndAdd)
{
    const struct {
        int32_t value, amount, floor, expected;
    } cases[] = {
        {3, 5, 0, 0}, {10, 5, 0, 5}, {3, 5, -10, -2}, {3, -4, 0, 7}, {-5, 1, 0, 0}, {INT_MIN, 1, INT_MIN, INT_MIN},
    };
    for (const auto& c : cases) {
        Stats s = block({c.value});
        s.subtractFloored(0, c.amount, c.floor);
        EXPECT_EQ(s.get(0), c.expected) << c.value << " - " << c.amount << " floor " << c.floor;
    }

    Stats s = block({5, INT_MAX, INT_MIN});
    s.add(0, -7);
    s.add(1, 1); // saturates instead of wrapping
    s.add(2, -1);
    expectValues(s, {-2, INT_MAX, INT_MIN});
}

TEST(StatsTest, AssignmentCopiesThisBlocksCount)
{
    Stats target = block({1, 2, 3});
    target = block({7, 8, 9, 10, 11});
    expectValues(target, {7, 8, 9});

    // A smaller source gives what it has; it is never read past its end.
    target = block({5});
    expectValues(target, {5, 8, 9});

    const Stats source = block({4, 5});
    const Stats copy(source); // copy construction takes the whole block
    expectValues(copy, {4, 5});
}

TEST(TimerTest, NewTimer)
{
    const Timer t;
    EXPECT_FALSE(t.isActive());
    EXPECT_FALSE(t.isExpired());
    EXPECT_FALSE(t.isRegistered());
    EXPECT_EQ(t.getRemaining(), 0.0f);
    EXPECT_EQ(t.getDuration(), 0.0f);
    EXPECT_EQ(t.getMinimum(), 0.0f);
    EXPECT_EQ(t.getMaximum(), 0.0f);
}

TEST(TimerTest, CountsDownToExpiry)
{
    Timer t;
    t.start(5.0f);
    EXPECT_TRUE(t.isActive());
    EXPECT_FALSE(t.isExpired());
    t.update(2.0f);
    EXPECT_FLOAT_EQ(t.getRemaining(), 3.0f);
    EXPECT_FLOAT_EQ(t.getDuration(), 5.0f);
    t.update(10.0f);
    EXPECT_EQ(t.getRemaining(), 0.0f);
    EXPECT_TRUE(t.isExpired());

    t.start(0.0f);
    EXPECT_TRUE(t.isExpired());
}

TEST(TimerTest, StoppedTimerNeverExpires)
{
    Timer t;
    t.start(1.0f);
    t.update(1.0f);
    ASSERT_TRUE(t.isExpired());
    t.stop();
    EXPECT_FALSE(t.isExpired());
    EXPECT_FALSE(t.isActive());
    EXPECT_EQ(t.getRemaining(), 0.0f);
    EXPECT_EQ(t.getDuration(), 0.0f);

    Timer u;
    u.start(4.0f);
    u.stop();
    u.update(10.0f); // not counted while stopped
    EXPECT_FALSE(u.isExpired());
}

TEST(TimerTest, Ranges)
{
    Timer t;
    t.setRange(10.0f, 0.2f);
    EXPECT_FLOAT_EQ(t.getMinimum(), 8.0f);
    EXPECT_FLOAT_EQ(t.getMaximum(), 12.0f);
    t.setDuration(3.0f);
    EXPECT_EQ(t.getMinimum(), 3.0f);
    EXPECT_EQ(t.getMaximum(), 3.0f);
    t.setMinMax(1.0f, 2.0f);
    Timer u;
    u.copyRange(t);
    EXPECT_EQ(u.getMinimum(), 1.0f);
    EXPECT_EQ(u.getMaximum(), 2.0f);
    EXPECT_FALSE(u.isActive());
}

TEST(TimerTest, ListAdvancesActiveTimersOnly)
{
    Timer running, stopped, expired;
    running.start(5.0f);
    stopped.start(5.0f);
    stopped.stop();
    expired.start(1.0f);
    {
        Timers list;
        list.add(&running);
        list.add(nullptr);
        list.add(&stopped);
        list.add(&expired);
        EXPECT_TRUE(running.isRegistered());
        EXPECT_TRUE(stopped.isRegistered());
        list.update(2.0f);
    } // the list does not own its timers
    EXPECT_FLOAT_EQ(running.getRemaining(), 3.0f);
    EXPECT_FALSE(stopped.isExpired());
    EXPECT_TRUE(expired.isExpired());
    EXPECT_EQ(expired.getRemaining(), 0.0f);
    stopped.start(5.0f);
    EXPECT_FLOAT_EQ(stopped.getRemaining(), 5.0f);
}

TEST(TimerTest, AListOfManyAdvancesEveryOneOnce)
{
    // More timers than the list keeps in place: the later ones count down too,
    // each by one step.
    Timer timers[9];
    Timers list;
    for (int i = 0; i < 9; ++i) {
        timers[i].start(static_cast<float>(10 + i));
        list.add(&timers[i]);
    }
    list.update(1.0f);
    for (int i = 0; i < 9; ++i)
        EXPECT_FLOAT_EQ(timers[i].getRemaining(), static_cast<float>(9 + i)) << i;
}

// The list steps only the timers counting down, so a timer that starts,
// stops or is read after it joined must still be stepped; a copy is not in
// the list; and a timer or list that goes first leaves nothing behind.
TEST(TimerTest, AListFollowsItsTimersThroughStartsStopsMovesAndEnds)
{
    Timer late, again, loaded, copied;
    auto* list = new Timers;
    for (Timer* t : {&late, &again, &loaded, &copied})
        list->add(t);
    list->add(&late); // twice changes nothing
    again.start(1.0f);
    list->update(1.0f);
    EXPECT_TRUE(again.isExpired());
    late.start(3.0f);
    again.start(4.0f);
    {
        Timer source;
        source.start(6.0f);
        PackedData stream;
        source.write(stream);
        stream.rewind();
        ASSERT_TRUE(loaded.read(stream));
    }
    copied = late; // takes the times, and counts in its own list
    Timer copy(late);
    list->update(1.0f);
    EXPECT_FLOAT_EQ(late.getRemaining(), 2.0f);
    EXPECT_FLOAT_EQ(again.getRemaining(), 3.0f);
    EXPECT_FLOAT_EQ(loaded.getRemaining(), 5.0f);
    EXPECT_FLOAT_EQ(copied.getRemaining(), 2.0f);
    EXPECT_FLOAT_EQ(copy.getRemaining(), 3.0f);

    // A stopped timer keeps its time; started again it counts again.
    again.stop();
    list->update(1.0f);
    again.start(2.0f);
    list->update(0.5f);
    EXPECT_FLOAT_EQ(again.getRemaining(), 1.5f);

    // Moved, the timers count in the other list alone.
    Timers other;
    list->moveTo(other);
    list->update(1.0f);
    EXPECT_FLOAT_EQ(late.getRemaining(), 0.5f);
    other.update(0.25f);
    EXPECT_FLOAT_EQ(late.getRemaining(), 0.25f);
    EXPECT_FLOAT_EQ(again.getRemaining(), 1.25f);

    // A timer gone before its list, and a list gone before its timers.
    {
        Timer brief;
        other.add(&brief);
        brief.start(1.0f);
    }
    other.update(0.25f);
    EXPECT_TRUE(late.isExpired());
    delete list;
    {
        Timers shortLived;
        shortLived.add(&copy);
    }
    copy.start(1.0f);
    copy.update(0.5f);
    EXPECT_FLOAT_EQ(copy.getRemaining(), 0.5f);
}

TEST_F(RandomTimerTest, StartDrawsTheDurationFromTheRange)
{
    RandomSystem::seedStream(0, 5);
    Timer t;
    t.setRange(10.0f, 0.2f);
    float low = 100.0f, high = 0.0f;
    for (int i = 0; i < 2000; ++i) {
        t.start();
        ASSERT_TRUE(t.isActive());
        ASSERT_EQ(t.getRemaining(), t.getDuration());
        low = std::min(low, t.getDuration());
        high = std::max(high, t.getDuration());
    }
    EXPECT_GE(low, 8.0f);
    EXPECT_LT(high, 12.0f);
    EXPECT_LT(low, 8.1f); // the whole range is used
    EXPECT_GT(high, 11.9f);

    // Drawn from stream 0.
    RandomSystem::seedStream(0, 42);
    t.start();
    RandomSystem::seedStream(0, 42);
    EXPECT_EQ(t.getDuration(), RandomSystem::randomRange(8.0f, 12.0f, 0));

    t.setDuration(3.0f);
    t.start();
    EXPECT_EQ(t.getDuration(), 3.0f);
}
