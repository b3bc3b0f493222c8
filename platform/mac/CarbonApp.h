// The program's application object. Built first in main and destroyed last.
#pragma once

#include "platform/mac/CarbonEvents.h"

class CarbonApp : public TApplication {
public:
    // From here on SIGINT and SIGTERM quit as the platform's quit does.
    CarbonApp();

    // The New command opens a MainWindow; quit falls to the standard handler.
    bool processCommand(const host::Command& command) override;
};
