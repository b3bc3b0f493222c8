// Countdowns with a randomised length (spawns, cooldowns, weather), and a list of
// them advanced together.
#pragma once

#include "engine/core/Containers.h"

class PackedData;

class Timer {
public:
    void setDuration(float t) { minimum_ = maximum_ = t; }
    // [t - t * variance, t + t * variance]
    void setRange(float t, float variance);
    void setMinMax(float min, float max)
    {
        minimum_ = min;
        maximum_ = max;
    }
    void copyRange(const Timer& other)
    {
        minimum_ = other.minimum_;
        maximum_ = other.maximum_;
    }
    float getMinimum() const { return minimum_; }
    float getMaximum() const { return maximum_; }

    // A length drawn from the range on random stream 0.
    void start();
    void start(float t);
    // Keeps the times; a stopped timer never expires.
    void stop() { active_ = false; }
    void update(float dt);

    bool isExpired() const { return active_ && remaining_ <= 0.0f; }
    bool isActive() const { return active_; }
    // 0 while stopped.
    float getRemaining() const { return active_ ? remaining_ : 0.0f; }
    float getDuration() const { return active_ ? duration_ : 0.0f; }

    void setRegistered() { registered_ = true; }
    bool isRegistered() const { return registered_; }

    // Active as a bool, then minimum, maximum, duration and remaining as floats.
    void write(PackedData& stream) const;
    // A time that is not a finite number marks the stream bad; on any failure
    // the timer stays as it was and the result is false.
    bool read(PackedData& stream);

private:
    bool active_ = false;
    bool registered_ = false;
    float minimum_ = 0.0f;
    float maximum_ = 0.0f;
    float duration_ = 0.0f;
    float remaining_ = 0.0f;
};

// Advances timers owned elsewhere; the list never deletes them.
class Timers {
public:
    void add(Timer* timer);
    void update(float dt);

private:
    // Every creature's lists are walked every step, and most owners register
    // a handful: those stay beside the owner, the rest in order after them.
    static constexpr int kInPlace = 6;
    Timer* inPlace_[kInPlace] = {};
    int inPlaceCount_ = 0;
    Array<Timer*> more_;
};
