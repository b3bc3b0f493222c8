/*
 * Shows an SDL error box, but once video has started only from the thread that started it.
 */
#include <SDL2/SDL.h>

#include "platform/host/Alert.h"
#include "platform/host/Display.h"

namespace host {

void showAlertBox(const char* title, const char* message)
{
    if (displayVisible() && (!videoStarted() || isVideoThread()))
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title ? title : "", message ? message : "", nullptr);
}

} // namespace host
