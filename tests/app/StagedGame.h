// A single-player game played in the application started on the staged
// sample: a fixed clock, 50 ms a frame, each frame waiting for every load it
// asked for (so the frames a start takes never depend on the loader's pace),
// a new profile with the Warden Aldra on the sample adventure, and the states
// a start goes through.
#pragma once

#include <cstdint>
#include <utility>

#include "app/Application.h"
#include "client/GameClient.h"
#include "client/PlayerClient.h"
#include "engine/commands/CommandSystem.h"
#include "engine/core/RandomSystem.h"
#include "engine/core/TimerSystem.h"
#include "engine/resources/ResourceSystem.h"
#include "engine/uservars/UserVarSystem.h"
#include "game/world/World.h"
#include "net/ClientSystem.h"
#include "tests/support/TestTimer.h"
#include "ui/UISystem.h"

class StagedGame {
public:
    // After startupApplication; the timer system owns the clock.
    void installClock()
    {
        clock = new TestTimer;
        clock->now = getFrameClock().current;
        TimerSystem::install(clock);
        clock->update();
    }
    void step()
    {
        clock->now += 50;
        runFrame();
        gResourceSystem->waitForAllLoads();
    }
    static bool run(const char* line) { return gCommandSystem->execute(line, false, CommandSource::Console); }
    static void setVar(const char* name, const char* value)
    {
        if (UserVar* var = gUserVarSystem->findVar(name, String(), true))
            var->setString(value, true);
    }
    // The profile made and the character chosen, as the new-user and new-game pages leave them.
    static bool newProfile(const char* profile)
    {
        for (const auto& [name, value] : {std::pair<const char*, const char*>{"UserName", profile},
                                          {"NewUserName", profile},
                                          {"PlayerName", "Aldra"},
                                          {"PlayerClass", "ClassWarden"},
                                          {"WorldName", "World"},
                                          {"CovenantDifficultyLevel", "Average"},
                                          {"WorldDifficultyLevel", "Normal"}})
            setVar(name, value);
        gGameClient->newUser();
        return gGameClient->getUserName() == profile;
    }
    static void seed(uint32_t value)
    {
        for (int stream = 0; stream < RandomSystem::kStreamCount; ++stream)
            RandomSystem::seedStream(stream, value);
    }
    // The local player stands on its loaded level.
    static bool entered()
    {
        const PlayerClient* player = gGameClient ? gGameClient->getPlayer() : nullptr;
        return gClientSystem->getState() == ClientSystem::kStateInGame && player && player->getBody() &&
               gWorld->isLevelLoaded(player->getPosition().level);
    }
    // Entered, and the game's first frame shown: the client has the server's first state and
    // shows the game's menus in place of the main menu.
    static bool playing()
    {
        return entered() && gGameClient->isGameStarted() && gUISystem && !gUISystem->isMenuVisible("Main");
    }
    // Frames until the game is playing, at most 400; the frames taken, or -1 when it is not.
    int stepUntilPlaying()
    {
        int frames = 0;
        for (; frames < 400 && !playing(); ++frames)
            step();
        return playing() ? frames : -1;
    }

    // A new profile's first game, seeded, until it is playing.
    bool startNewGame(const char* profile, uint32_t seedValue)
    {
        if (!newProfile(profile))
            return false;
        seed(seedValue);
        return run("start both 0") && stepUntilPlaying() >= 0;
    }

    TestTimer* clock = nullptr;
};
