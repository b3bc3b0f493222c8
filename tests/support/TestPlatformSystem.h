// The platform's services without a display, for the tests, benchmarks and
// fuzz targets of the libraries that need no window and for the headless
// server and client of the network's tests: they link platform_mac_base, not
// the graphics and input classes that come with MacPlatformSystem.
#pragma once

#include "platform/mac/base/MacPlatformSystemBase.h"

class TestPlatformSystem : public MacPlatformSystemBase {
public:
    // No window to minimise.
    void minimize() override {}
};
