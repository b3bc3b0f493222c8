/*
 * Manages the one global clock and turns the growth of a millisecond counter between update()
 * calls into seconds added to a running Time.
 */
#include "engine/core/TimerSystem.h"

TimerSystem* gTimerSystem = nullptr;

void TimerSystem::install(TimerSystem* timer)
{
    // Installing the clock that is already in place must not delete it.
    if (gTimerSystem != timer)
        delete gTimerSystem;
    gTimerSystem = timer;
}

void TimerSystem::destroy()
{
    delete gTimerSystem;
    gTimerSystem = nullptr;
}

uint32_t TimerSystem::getElapsed(uint32_t previous, uint32_t current) const
{
    if (current < previous)
        return current + (wrap_ - previous);
    return current - previous;
}

void TimerSystem::update()
{
    if (!started_) {
        // The counter may start at any value, so the first reading serves only as the base for the
        // next difference.
        current_ = getCurrentTime();
        started_ = true;
        return;
    }
    previous_ = current_;
    current_ = getCurrentTime();
    const uint32_t elapsed = getElapsed(previous_, current_);
    // In two halves, so the count keeps its high bits through the float.
    const float ms = static_cast<float>(elapsed >> 16) * 65536.0f + static_cast<float>(elapsed & 0xFFFFu);
    time_.addSeconds(ms / 1000.0f);
}
