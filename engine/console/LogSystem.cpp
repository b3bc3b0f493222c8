/*
 * Keeps the one log object and passes its text to the debug console, if there is one.
 */
#include "engine/console/LogSystem.h"

#include "engine/console/DebugSystem.h"

LogSystemBase* gLogSystem = nullptr;

void LogSystemBase::install(LogSystemBase* log)
{
    LogSystemBase* previous = gLogSystem;
    gLogSystem = log;
    // Installing the current object again must not delete it.
    if (previous != log)
        delete previous;
}

void LogSystemBase::destroy()
{
    delete gLogSystem;
    gLogSystem = nullptr;
}

void LogSystem::print(const String& text)
{
    if (gDebugSystem)
        gDebugSystem->printLine(text);
}

void LogSystem::printDeveloper(const String& text)
{
    if (gDebugSystem)
        gDebugSystem->printDeveloper(text);
}
