#include "platform/mac/CarbonApp.h"

CarbonApp::CarbonApp() : TApplication("MenuBar", "main")
{
    host::catchQuitSignals();
}

bool CarbonApp::processCommand(const host::Command&)
{
    return false;
}
