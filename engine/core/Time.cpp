/*
 * Holds time as days, hours, minutes and fractional seconds, and supplies its arithmetic,
 * ordering, streaming and text. Whatever sets or adds to a time first stores raw field values and
 * then has normalise() carry any excess or deficit upwards, from seconds to minutes to hours to
 * days. The comparisons go field by field, so they need both sides normalised. The text functions
 * either print the fields or fold them into one number of seconds.
 */
#include "engine/core/Time.h"

#include <climits>
#include <cmath>

#include "engine/core/Saturate.h"
#include "engine/data/PackedData.h"

namespace {

// Floor division and a remainder in [0, unit).
int64_t carry(int64_t& value, int64_t unit)
{
    // Integer division truncates towards zero, so a negative value needs the correction below: -1
    // with unit 60 gives q 0 and rem -1, which become -1 and 59.
    int64_t q = value / unit;
    int64_t rem = value % unit;
    if (rem < 0) {
        rem += unit;
        --q;
    }
    value = rem;
    return q;
}

} // namespace

void Time::set(int d, int h, int m, float s)
{
    days = d;
    hours = h;
    minutes = m;
    seconds = s;
    normalise();
}

void Time::setSeconds(float s)
{
    seconds = s;
    normalise();
}

void Time::addSeconds(float s)
{
    seconds += s;
    normalise();
}

// Every borrow is taken as often as needed, so any field values come out in
// normalised form (a difference of two normalised times needs at most one).
void Time::normalise()
{
    int64_t m = minutes;
    // Seconds already in range are left bit for bit, and an infinity or NaN is left too, because
    // neither could be converted to whole minutes.
    if (std::isfinite(seconds) && !(seconds >= 0.0f && seconds < 60.0f)) {
        // Rounding down makes negative seconds borrow: -30 gives whole -1 and rest 30.
        double whole = std::floor(static_cast<double>(seconds) / 60.0);
        // Beyond this many minutes the days field could not hold the result anyway.
        const double limit = 4.0e12;
        // 4.0e12 minutes are about 2.8e9 days, more than an int holds. Clamping also keeps the
        // cast to int64_t defined for huge floats.
        if (whole > limit)
            whole = limit;
        if (whole < -limit)
            whole = -limit;
        double rest = static_cast<double>(seconds) - whole * 60.0;
        auto w = static_cast<int64_t>(whole);
        float s = static_cast<float>(rest);
        // Rounding to float can land exactly on 60 (e.g. -1e-9 + 60).
        if (s >= 60.0f) {
            s = 0.0f;
            ++w;
        }
        // With the lower limit in force, rest is still far below zero and has to be brought back
        // into range.
        if (s < 0.0f)
            s = 0.0f;
        seconds = s;
        m += w;
    }
    // Minutes must carry before hours, since their excess feeds the hours: 23 h 75 min leaves 15
    // minutes, makes 24 hours, and so ends as 0 hours and one more day.
    int64_t h = static_cast<int64_t>(hours) + carry(m, 60);
    int64_t d = static_cast<int64_t>(days) + carry(h, 24);
    minutes = static_cast<int>(m);
    hours = static_cast<int>(h);
    days = saturatingInt(d);
}

void Time::write(PackedData& stream) const
{
    stream.writeInt(days, 32);
    stream.writeInt(hours, 32);
    stream.writeInt(minutes, 32);
    stream.writeFloat(seconds);
}

void Time::read(PackedData& stream)
{
    // Separate statements fix the order of the reads to that of write(); as arguments of one call
    // they could be evaluated in any order.
    int d = stream.readInt(32);
    int h = stream.readInt(32);
    int m = stream.readInt(32);
    float s = stream.readFloat();
    set(d, h, m, s);
}

bool Time::operator==(const Time& o) const
{
    return days == o.days && hours == o.hours && minutes == o.minutes && seconds == o.seconds;
}

bool Time::operator<(const Time& o) const
{
    // The largest differing unit decides. This holds for negative times too: one second below zero
    // is day -1, 23:59:59, and sorts before day 0.
    if (days != o.days)
        return days < o.days;
    if (hours != o.hours)
        return hours < o.hours;
    if (minutes != o.minutes)
        return minutes < o.minutes;
    return seconds < o.seconds;
}

bool Time::operator>(const Time& o) const { return o < *this; }

bool Time::operator>=(const Time& o) const { return !(*this < o); }

Time operator+(const Time& a, const Time& b)
{
    Time t;
    t.set(a.days + b.days, a.hours + b.hours, a.minutes + b.minutes, a.seconds + b.seconds);
    return t;
}

Time operator-(const Time& a, const Time& b)
{
    Time t;
    // Fields may go negative here and set() borrows: 1:00:00 minus 0:00:01 gives 1 hour and -1
    // second, which becomes 0:59:59.
    t.set(a.days - b.days, a.hours - b.hours, a.minutes - b.minutes, a.seconds - b.seconds);
    return t;
}

Time operator+(const Time& a, float s)
{
    Time t(a);
    t.addSeconds(s);
    return t;
}

String Time::toString(bool clock, float tolerance) const
{
    if (clock) {
        // Rounded down, so 59.9 seconds show as 59 and never as 60.
        int whole = static_cast<int>(std::floor(seconds));
        if (days > 0)
            return String::format("%2d:%02d:%02d:%02d", days, hours, minutes, whole);
        if (hours > 0)
            return String::format("%2d:%02d:%02d", hours, minutes, whole);
        return String::format("%2d:%02d", minutes, whole);
    }

    const double s = toSeconds();
    const char* one = "Second";
    const char* many = "Seconds";
    double v = s;
    // Minutes are the largest unit used here, so two hours read as 120 minutes.
    if (s >= 60.0) {
        v = s / 60.0;
        one = "Minute";
        many = "Minutes";
    }
    if (v > 1.0 - tolerance && v < 1.0 + tolerance)
        return String::format("%.0f $$%s$$", v, one);
    // The fraction has the sign of v, hence the test on both sides of zero. 150 seconds give v 2.5
    // and are shown with one decimal.
    double fraction = v - std::trunc(v);
    if (fraction > -tolerance && fraction < tolerance)
        return String::format("%.0f $$%s$$", v, many);
    return String::format("%.1f $$%s$$", v, many);
}

String Time::secondsToString(float s, bool clock, float tolerance)
{
    Time t;
    t.setSeconds(s);
    return t.toString(clock, tolerance);
}

String Time::durationToString(int d, int64_t milliseconds, bool fullWords)
{
    // Whole minutes apart first so that long durations keep their milliseconds.
    Time t;
    // For 3661000 ms this passes 61 minutes and 1.0 second, which set() turns into 1 h 1 min 1 s.
    t.set(0, 0, saturatingInt(milliseconds / 60000), static_cast<float>(milliseconds % 60000) / 1000.0f);
    t.days = saturatingInt(static_cast<int64_t>(t.days) + d);

    // Singular or plural follows the whole number that is shown.
    int wholeSeconds = static_cast<int>(t.seconds);
    String text;
    if (fullWords) {
        // Zero and negative parts add nothing, so a duration under one second gives an empty text.
        auto part = [&text](int n, const char* one, const char* many, const char* blank) {
            if (n >= 2)
                text.appendFormat("%d $$%s$$%s", n, many, blank);
            else if (n == 1)
                text.appendFormat("%d $$%s$$%s", n, one, blank);
        };
        part(t.days, "Day", "Days", " ");
        part(t.hours, "Hour", "Hours", " ");
        part(t.minutes, "Minute", "Minutes", " ");
        part(wholeSeconds, "Second", "Seconds", "");
    } else {
        if (t.days > 0)
            text.appendFormat("%d$$DaysAbrev$$ ", t.days);
        if (t.hours > 0)
            text.appendFormat("%d$$HoursAbrev$$ ", t.hours);
        if (t.minutes > 0)
            text.appendFormat("%d$$MinutesAbrev$$ ", t.minutes);
        if (wholeSeconds > 0)
            text.appendFormat("%d$$SecondsAbrev$$", wholeSeconds);
    }
    return text;
}

double Time::toSeconds() const { return ((static_cast<double>(days) * 24 + hours) * 60 + minutes) * 60 + seconds; }
