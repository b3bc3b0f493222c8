// The frame limiter's remainder and the sleep after a frame.
#pragma once

#include <cstdint>

class FrameLimiter {
public:
    // With maxFps below 1 no delay; otherwise the period (1000 / maxFps ms) less
    // the frame's working time (its elapsed time less the previous delay), or 0
    // when the work took longer than the period. The result is kept for the next call.
    unsigned delay(int maxFps, uint32_t elapsedMs);
    unsigned previous() const { return previous_; }

private:
    unsigned previous_ = 0;
};

// While inactive or hidden the program idles at 100 ms a frame.
constexpr unsigned kInactiveFrameSleep = 100;
unsigned frameSleepTime(bool windowActive, bool applicationHidden, unsigned limiterDelay);
