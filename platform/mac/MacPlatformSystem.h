// The platform services on the host layer, with the display's part of them.
#pragma once

#include "platform/mac/base/MacPlatformSystemBase.h"

class MacPlatformSystem : public MacPlatformSystemBase {
public:
    void minimize() override;

protected:
    void showAlertOnDisplay(const char* title, const char* message) override;
};
