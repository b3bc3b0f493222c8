// Durations and points of game time: whole days, hours and minutes and
// fractional seconds, kept normalised after every change.
#pragma once

#include <cstdint>

#include "engine/core/String.h"

class PackedData;

class Time {
public:
    // Normalised: 0 <= seconds < 60, 0 <= minutes <= 59, 0 <= hours <= 23; days unbounded.
    int days = 0;
    int hours = 0;
    int minutes = 0;
    float seconds = 0.0f;

    Time() = default;
    Time(const Time&) = default;
    Time& operator=(const Time&) = default;

    void set(int d, int h, int m, float s);
    void setSeconds(float s);
    void addSeconds(float s);
    void normalise();
    // The whole time in seconds, days, hours and minutes folded in.
    double toSeconds() const;

    bool operator==(const Time& o) const;
    bool operator<(const Time& o) const;
    bool operator>(const Time& o) const;
    bool operator>=(const Time& o) const;

    // Days, hours and minutes as 32-bit integers, then the seconds as a float.
    void write(PackedData& stream) const;
    // Normalises what it read, so damaged data still gives a normalised time.
    void read(PackedData& stream);

    // clock set: " 1:02:03:04", " 2:03:04" or " 5:09" (whole seconds).
    // clock clear: the whole time in seconds or minutes with translation
    // tokens, e.g. "2.5 $$Seconds$$"; tolerance decides when a number is shown whole.
    String toString(bool clock, float tolerance) const;
    static String secondsToString(float s, bool clock, float tolerance);
    // Played-time text: "1 $$Hour$$ 1 $$Minute$$ 1 $$Second$$", or abbreviated
    // "1$$HoursAbrev$$ 1$$MinutesAbrev$$ 1$$SecondsAbrev$$" without fullWords.
    static String durationToString(int d, int64_t milliseconds, bool fullWords);
};

Time operator+(const Time& a, const Time& b);
Time operator-(const Time& a, const Time& b);
Time operator+(const Time& a, float s);
