// The game clock on the host's monotonic millisecond counter.
#pragma once

#include "engine/core/TimerSystem.h"

class MacTimerSystem : public TimerSystem {
public:
    uint32_t getCurrentTime() override;
};
