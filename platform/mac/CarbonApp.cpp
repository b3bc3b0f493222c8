#include "platform/mac/CarbonApp.h"

#include "platform/mac/CarbonWindow.h"

CarbonApp::CarbonApp() : TApplication("MenuBar", "main") { host::catchQuitSignals(); }

bool CarbonApp::processCommand(const host::Command& command)
{
    if (command.commandId != host::kCommandNew)
        return false;
    openMainWindow();
    return true;
}
