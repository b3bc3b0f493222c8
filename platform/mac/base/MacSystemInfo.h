// The machine description on this platform: only the key-repeat timings are filled.
#pragma once

#include "engine/platform/SystemInfo.h"

class MacSystemInfo : public SystemInfo {
public:
    void fill() override;
};
