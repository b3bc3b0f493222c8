// The services the server game stands on, over a database read from text, for
// the game's benchmarks.
#pragma once

#include <string>

#include "engine/core/RandomSystem.h"
#include "engine/database/Database.h"
#include "engine/objects/ClassInfo.h"
#include "engine/objects/Event.h"
#include "game/defs/GameDefinitions.h"
#include "game/world/Game.h"

class GameServices {
public:
    // The game with records for that many levels.
    GameServices(const std::string& database, int levels)
    {
        Database::create();
        gDatabase->beginSubDatabase("system.gdb", 0, -1);
        gDatabase->readEntries(database.data(), static_cast<int>(database.size()));
        RandomSystem::create();
        GameDefinitions::create();
        ClassInfoRegistry::create();
        EventSystem::create();
        gEventSystem->init();
        Game::create();
        gClassInfoRegistry->setupAll();
        gGame->resizeLevelData(levels);
    }
    ~GameServices()
    {
        Game::destroy();
        EventSystem::destroy();
        ClassInfoRegistry::destroy();
        GameDefinitions::destroy();
        RandomSystem::destroy();
        Database::destroy();
    }
    GameServices(const GameServices&) = delete;
    GameServices& operator=(const GameServices&) = delete;
};
