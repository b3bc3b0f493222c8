// The application frame: creates every service in a fixed order, initialises
// and starts them, runs one frame each time the event loop's timer fires, and
// at the end saves and destroys everything. Each phase (create, init, start-up,
// frame, shutdown, destroy) is one table of named steps run in order.
#pragma once

#include <cstdint>

#include "engine/core/Containers.h"
#include "engine/core/String.h"

void createSystems();
void initSystems();
// The two values are passed on unchanged: the first to the input service's
// start, the second to the graphics setup; both null here.
void startupApplication(void* inputStart, void* graphicsSetup);
void runFrame();
void shutdownApplication(bool save);
// Also the body of "saveAndExit".
void saveGameOnExit();
// Whether saveGameOnExit has anything to do: the game's rules say it uses saves.
bool gameUsesSaveGames();

// The frame clock: milliseconds of the timer at the previous and the current
// frame, and the elapsed milliseconds between them (wrap handled).
struct FrameClock {
    uint32_t previous = 0;
    uint32_t current = 0;
    uint32_t elapsed = 0;
};
const FrameClock& getFrameClock();
uint32_t getFrameElapsed();
float getFrameElapsedSeconds();

// The nine commands that start, leave and end games, "quit" first.
void registerApplicationCommands();
void quitCommand(const Array<String>& args);
// Ends whatever game runs: the client's player, the server's game and the world go.
void returnToMainMenu(const Array<String>& args = Array<String>());
// "start MODE LOAD": MODE "client" enters the server the client is joined to,
// "both" starts this program's own server game as well; LOAD non-zero loads
// the saved character.
void startCommand(const Array<String>& args);
// Starts "both" with the saved character of resumeGameChar; nothing without one.
void resumeGameCommand(const Array<String>& args);
// Whether the current user may play the class of that database entry.
bool isClassAvailable(const String& name);
bool isAdventureUnlocked(const String& name);

// Told the name of every step of the phases just before it runs.
using AppStepObserver = void (*)(const char* step);
void setAppStepObserver(AppStepObserver observer);
