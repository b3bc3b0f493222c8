/*
 * Passes each time request straight to the host clock, keeping no state.
 */
#include "platform/mac/base/MacTimerSystem.h"

#include "platform/host/Clock.h"

uint32_t MacTimerSystem::getCurrentTime() { return host::milliseconds(); }
