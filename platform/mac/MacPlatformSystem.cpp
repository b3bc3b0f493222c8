#include "platform/mac/MacPlatformSystem.h"

#include "engine/platform/SystemInfo.h"
#include "platform/host/Alert.h"
#include "platform/host/Display.h"
#include "render/GraphicsSystem.h"

void MacPlatformSystem::minimize()
{
    if (!gSystemInfo || gSystemInfo->applicationHidden)
        return;
    gSystemInfo->windowActive = false;
    gSystemInfo->applicationHidden = true;
    if (gGraphicsSystem)
        gGraphicsSystem->onApplicationActivated();
}

void MacPlatformSystem::showAlertOnDisplay(const char* title, const char* message)
{
    // Over a captured display the alert could not be seen: give the display back first.
    if (gGraphicsSystem && gGraphicsSystem->isFullscreen() && host::isVideoThread())
        host::releaseDisplay();
    host::showAlertBox(title, message);
}
