// The monotonic millisecond clock and sleeping.
#pragma once

#include <cstdint>

namespace host {

// Milliseconds since an arbitrary start, never going back; wraps after about 49.7 days.
uint32_t milliseconds();

// Sleeps for the given time; 0 gives up the rest of the time slice.
void sleep(unsigned ms);

} // namespace host
