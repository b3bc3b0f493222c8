/*
 * Monotonic time and sleeping on POSIX calls, unaffected by changes to the wall clock.
 */
#include "platform/host/Clock.h"

#include <cerrno>
#include <ctime>
#include <sched.h>

namespace host {

uint32_t milliseconds()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    const uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
    return static_cast<uint32_t>(ms);
}

void sleep(unsigned ms)
{
    if (ms == 0) {
        sched_yield();
        return;
    }
    timespec left{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    // nanosleep writes the unslept time back into left, so a signal interrupts the wait without
    // shortening it.
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {}
}

} // namespace host
