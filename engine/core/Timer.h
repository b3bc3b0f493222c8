// Countdowns with a randomised length (spawns, cooldowns, weather), and a list of
// them advanced together.
#pragma once

#include "engine/core/Containers.h"
#include "engine/core/Prefetch.h"

class PackedData;

class Timers;

class Timer {
public:
    Timer() = default;
    // A copy takes the times, not the place in a list.
    Timer(const Timer& other);
    Timer& operator=(const Timer& other);
    ~Timer();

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
    friend class Timers;

    // An update would change it: running with time left.
    bool isCounting() const { return active_ && remaining_ > 0.0f; }
    // Tells the list once the timer counts again.
    void wake();

    bool active_ = false;
    bool registered_ = false;
    // In its list's counting ones.
    bool listed_ = false;
    float minimum_ = 0.0f;
    float maximum_ = 0.0f;
    float duration_ = 0.0f;
    float remaining_ = 0.0f;
    Timers* list_ = nullptr;
};

// Advances timers owned elsewhere; the list never deletes them. A timer joins
// one list at a time; whichever of the two goes first unhooks itself from the
// other.
class Timers {
public:
    Timers() = default;
    ~Timers();
    Timers(const Timers&) = delete;
    Timers& operator=(const Timers&) = delete;

    void add(Timer* timer);
    // Every timer counting down loses dt; the others are not looked at.
    void update(float dt)
    {
        // Most lists have none counting: their owners' steps pay no call.
        if (countingCount_ > 0)
            updateCounting(dt);
    }
    // Asks the memory for the timers the next update steps first; reads only
    // the list itself.
    void prefetchCounting() const
    {
        for (int i = 0; i < countingCount_ && i < kInPlace; ++i)
            prefetchMemory(counting_[i], sizeof(Timer));
    }
    // Every timer of this list joins other, in order; this one is left empty.
    void moveTo(Timers& other);

private:
    friend class Timer;

    Timer*& countingAt(int index)
    {
        return index < kInPlace ? counting_[index] : moreCounting_[static_cast<size_t>(index - kInPlace)];
    }
    void updateCounting(float dt);
    void addCounting(Timer* timer);
    void removeCounting(int index);
    void forget(Timer* timer);

    // Every creature's lists are asked every step, and few of their timers
    // count down at once: the count and the first of them come first, in the
    // line the owner's step reads anyway; any more wait in moreCounting_.
    // The order among them means nothing: a timer's update touches no other.
    static constexpr int kInPlace = 4;
    int countingCount_ = 0;
    Timer* counting_[kInPlace] = {};
    Array<Timer*> moreCounting_;
    Array<Timer*> all_;
};
