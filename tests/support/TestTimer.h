// A game clock whose milliseconds the test sets.
#pragma once

#include "engine/core/TimerSystem.h"

class TestTimer : public TimerSystem {
public:
    uint32_t getCurrentTime() override { return now; }
    // Moves the clock on and lets the game time follow, as a frame does.
    void advance(uint32_t ms)
    {
        now += ms;
        update();
    }
    uint32_t now = 1000;
};
