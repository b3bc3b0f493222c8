/*
 * Checks that Time carries overflow and borrows into the larger fields, so that hours, minutes and
 * seconds stay non-negative and the sign of a negative time lives in days. Values are mostly built
 * through set and compared field by field, and the same normalised form is then checked under
 * arithmetic, ordering and the text forms. Expected strings keep their $$...$$ tokens, as Time
 * leaves translation to a later step.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "engine/core/Time.h"

namespace {

Time makeTime(int d, int h, int m, float s)
{
    Time t;
    t.set(d, h, m, s);
    return t;
}

// Whole fields must match exactly, while seconds may differ by a few units in the last place.
void expectFields(const Time& t, int d, int h, int m, float s)
{
    EXPECT_EQ(t.days, d);
    EXPECT_EQ(t.hours, h);
    EXPECT_EQ(t.minutes, m);
    EXPECT_FLOAT_EQ(t.seconds, s);
}

} // namespace

TEST(Time, SetNormalises)
{
    struct Case {
        int d, h, m;
        float s;
        int ed, eh, em;
        float es;
    } cases[] = {
        {0, 0, 0, 3725.5f, 0, 1, 2, 5.5f},
        {0, 25, 61, 0.0f, 1, 2, 1, 0.0f},
        {0, 23, 59, 60.0f, 1, 0, 0, 0.0f},
        {0, 0, 0, 59.75f, 0, 0, 0, 59.75f},
        {2, 47, 120, 0.0f, 4, 1, 0, 0.0f},
        // Borrows of more than one unit still end in normalised form.
        {0, 0, 0, -3600.0f, -1, 23, 0, 0.0f},
        {0, 0, -61, 0.0f, -1, 22, 59, 0.0f},
        {1, -49, 0, 0.0f, -2, 23, 0, 0.0f},
        {0, 0, 0, -0.5f, -1, 23, 59, 59.5f},
    };
    // Borrows go upward from the seconds: -0.5 s becomes 59.5 with minute -1, which becomes 59
    // with hour -1, then 23 with day -1. For {1, -49, 0}, -49 hours are -3 days plus 23 hours,
    // which gives day -2.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.d << " " << c.h << " " << c.m << " " << c.s);
        expectFields(makeTime(c.d, c.h, c.m, c.s), c.ed, c.eh, c.em, c.es);
    }
    Time zero;
    expectFields(zero, 0, 0, 0, 0.0f);
}

TEST(Time, ExtremeSecondsStayDefined)
{
    Time t;
    // 3.0e38 fits in a float but is about 3.5e33 days, far beyond int, so days must saturate
    // instead of going through an undefined conversion.
    t.setSeconds(3.0e38f);
    EXPECT_EQ(t.days, INT_MAX);
    EXPECT_GE(t.hours, 0);
    EXPECT_LE(t.hours, 23);
    EXPECT_GE(t.minutes, 0);
    EXPECT_LE(t.minutes, 59);

    t.set(0, 0, 0, -3.0e38f);
    EXPECT_EQ(t.days, INT_MIN);

    Time n;
    // NaN must not reach an integer field: days stay 0 and the NaN remains in seconds.
    n.setSeconds(NAN);
    EXPECT_EQ(n.days, 0);
    EXPECT_TRUE(std::isnan(n.seconds));
}

TEST(Time, Arithmetic)
{
    // The difference borrows through every field.
    expectFields(makeTime(1, 0, 0, 0) - makeTime(0, 0, 0, 1), 0, 23, 59, 59);
    expectFields(makeTime(0, 2, 0, 0) - makeTime(0, 3, 0, 0), -1, 23, 0, 0);
    expectFields(makeTime(0, 0, 59, 30) + makeTime(0, 0, 0, 45), 0, 1, 0, 15);
    expectFields(makeTime(0, 23, 59, 59) + 1.5f, 1, 0, 0, 0.5f);

    Time t = makeTime(0, 0, 0, 30);
    t.addSeconds(45);
    expectFields(t, 0, 0, 1, 15);
    // setSeconds replaces the seconds but keeps the minute already there: 1 minute plus 125 s is
    // 3:05, not 2:05.
    t.setSeconds(125);
    expectFields(t, 0, 0, 3, 5);
}

TEST(Time, Comparisons)
{
    Time a = makeTime(0, 1, 2, 3);
    Time same = makeTime(0, 1, 2, 3);
    EXPECT_TRUE(a == same);
    EXPECT_FALSE(a < same);
    EXPECT_FALSE(a > same);
    EXPECT_TRUE(a >= same);

    // Each field decides only when the larger ones are equal.
    const Time ordered[] = {makeTime(-1, 23, 59, 59), makeTime(0, 0, 0, 0), makeTime(0, 0, 0, 0.5f),
                            makeTime(0, 0, 1, 0),     makeTime(0, 1, 0, 0), makeTime(1, 0, 0, 0)};
    for (size_t i = 0; i + 1 < std::size(ordered); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(ordered[i] < ordered[i + 1]);
        EXPECT_TRUE(ordered[i + 1] > ordered[i]);
        EXPECT_TRUE(ordered[i + 1] >= ordered[i]);
        EXPECT_FALSE(ordered[i] >= ordered[i + 1]);
        EXPECT_FALSE(ordered[i] == ordered[i + 1]);
    }
}

TEST(Time, ClockText)
{
    // Seconds are cut, not rounded, so 59.99 shows 59. The leading unit is padded with a space and
    // the later ones with zeros, and minutes show even when they are zero.
    struct Case {
        Time t;
        const char* text;
    } cases[] = {
        {makeTime(1, 2, 3, 4.9f), " 1:02:03:04"}, {makeTime(0, 0, 5, 9), " 5:09"},
        {makeTime(0, 2, 3, 4), " 2:03:04"},       {makeTime(0, 0, 0, 59.99f), " 0:59"},
        {makeTime(12, 0, 0, 0), "12:00:00:00"},   {makeTime(0, 0, 0, 3725.5f), " 1:02:05"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.t.toString(true, 0.01f), c.text);
    EXPECT_EQ(Time::secondsToString(3725.5f, true, 0.01f), " 1:02:05");
}

TEST(Time, WordText)
{
    // The tolerance of 0.01 lets 1.005 count as 1, which selects the singular. From 60 s on the
    // unit is minutes and stays so: 86400 s reads 1440 minutes, not one day.
    struct Case {
        float seconds;
        const char* text;
    } cases[] = {
        {1.0f, "1 $$Second$$"},     {1.005f, "1 $$Second$$"},     {30.0f, "30 $$Seconds$$"},
        {2.5f, "2.5 $$Seconds$$"},  {0.5f, "0.5 $$Seconds$$"},    {60.0f, "1 $$Minute$$"},
        {90.0f, "1.5 $$Minutes$$"}, {7200.0f, "120 $$Minutes$$"}, {86400.0f, "1440 $$Minutes$$"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Time::secondsToString(c.seconds, false, 0.01f), c.text) << c.seconds;
    EXPECT_EQ(makeTime(0, 2, 0, 0).toString(false, 0.01f), "120 $$Minutes$$");
}

TEST(Time, DurationText)
{
    // Whole days inside the milliseconds add to the separate day count: 1 day plus 90061000 ms (1
    // day, 1 hour, 1 minute, 1 second) reads 2 days. Parts of a second are dropped, zero units are
    // skipped, and a trailing space remains when no seconds follow.
    struct Case {
        int days;
        int64_t ms;
        bool full;
        const char* text;
    } cases[] = {
        {0, 3661000, true, "1 $$Hour$$ 1 $$Minute$$ 1 $$Second$$"},
        {0, 3661000, false, "1$$HoursAbrev$$ 1$$MinutesAbrev$$ 1$$SecondsAbrev$$"},
        {0, 500, true, ""},
        {0, 500, false, ""},
        {0, 1500, true, "1 $$Second$$"},
        {0, 2999, true, "2 $$Seconds$$"},
        {0, 7320000, true, "2 $$Hours$$ 2 $$Minutes$$ "},
        {1, 90061000, true, "2 $$Days$$ 1 $$Hour$$ 1 $$Minute$$ 1 $$Second$$"},
        {1, 0, true, "1 $$Day$$ "},
        {3, 0, false, "3$$DaysAbrev$$ "},
        // Long play times keep their seconds.
        {0, int64_t(100) * 86400000 + 7999, true, "100 $$Days$$ 7 $$Seconds$$"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Time::durationToString(c.days, c.ms, c.full), c.text) << c.days << " " << c.ms;
}
