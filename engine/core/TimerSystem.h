// The game clock: the platform's millisecond counter, advanced once per frame
// into a running Time. The platform installs its subclass; code reaches it
// through gTimerSystem.
#pragma once

#include <cstdint>

#include "engine/core/Time.h"

class TimerSystem {
public:
    TimerSystem() = default;
    virtual ~TimerSystem() = default;
    TimerSystem(const TimerSystem&) = delete;
    TimerSystem& operator=(const TimerSystem&) = delete;

    // Deletes a previous timer and makes this one global.
    static void install(TimerSystem* timer);
    static void destroy();

    // The platform's millisecond counter; it wraps at 32 bits.
    virtual uint32_t getCurrentTime() = 0;

    void init() {}
    // Once per frame: the first call only starts the clock.
    void update();

    // Milliseconds from previous to current, across one wrap of the counter.
    uint32_t getElapsed(uint32_t previous, uint32_t current) const;
    const Time& getTime() const { return time_; }

private:
    uint32_t wrap_ = 0xFFFFFFFFu;
    uint32_t previous_ = 0;
    uint32_t current_ = 0;
    Time time_;
    bool started_ = false;
};

extern TimerSystem* gTimerSystem;
