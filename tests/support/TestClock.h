// A game clock whose millisecond counter the test sets.
#pragma once

#include "engine/core/TimerSystem.h"

class TestClock : public TimerSystem {
public:
    uint32_t getCurrentTime() override { return now; }
    uint32_t now = 0;
};
