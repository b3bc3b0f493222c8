// The platform's services without a display, for the tests, benchmarks and
// fuzz targets of the libraries that need no window: they link
// platform_mac_base, not the graphics, input and network classes that come
// with MacPlatformSystem.
#pragma once

#include "platform/mac/base/MacPlatformSystemBase.h"

class TestPlatformSystem : public MacPlatformSystemBase {
public:
    // No window to minimise.
    void minimize() override {}
};
