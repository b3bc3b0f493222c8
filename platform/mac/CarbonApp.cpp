#include "platform/mac/CarbonApp.h"

#include "platform/host/Folders.h"
#include "platform/mac/CarbonWindow.h"

CarbonApp::CarbonApp() : TApplication("MenuBar", "main")
{
    host::catchQuitSignals();
    // Every archive of the asset folders stays open: a few hundred must not run out.
    host::raiseOpenFileLimit();
}

bool CarbonApp::processCommand(const host::Command& command)
{
    if (command.commandId != host::kCommandNew)
        return false;
    openMainWindow();
    return true;
}
