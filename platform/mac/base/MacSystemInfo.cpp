/*
 * Assigns the two key-repeat timings as constants, without querying the machine.
 */
#include "platform/mac/base/MacSystemInfo.h"

void MacSystemInfo::fill()
{
    keyRepeatDelay = 0.5f;
    keyRepeatInterval = 1.0f / 30.0f;
}
