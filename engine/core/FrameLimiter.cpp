#include "engine/core/FrameLimiter.h"

unsigned FrameLimiter::delay(int maxFps, uint32_t elapsedMs)
{
    unsigned result = 0;
    if (maxFps >= 1) {
        const double period = 1000.0 / maxFps;
        // A frame slept away more than it took is counted as no work.
        const double work = elapsedMs > previous_ ? static_cast<double>(elapsedMs - previous_) : 0.0;
        result = work > period ? 0u : static_cast<unsigned>(period - work);
    }
    previous_ = result;
    return result;
}

unsigned frameSleepTime(bool windowActive, bool applicationHidden, unsigned limiterDelay)
{
    return windowActive && !applicationHidden ? limiterDelay : kInactiveFrameSleep;
}
