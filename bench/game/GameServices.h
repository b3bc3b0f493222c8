// The services the server game stands on, over a database read from text, for
// the game's benchmarks.
#pragma once

#include <chrono>
#include <string>

#include "engine/core/RandomSystem.h"
#include "engine/database/Database.h"
#include "engine/objects/ClassInfo.h"
#include "engine/objects/Event.h"
#include "game/actors/Sentient.h"
#include "game/defs/CharacterClass.h"
#include "game/defs/GameDefinitions.h"
#include "game/server/Game.h"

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

inline double secondsSince(std::chrono::steady_clock::time_point from)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

// The i-th creature of a table 60 wide, 30 apart, of the class with its base
// attributes and its skills taken up; not yet in the game.
template <class T = Sentient>
T* makeBenchCreature(int i, int classIndex, T* s = new T())
{
    s->setPosition(Position(0, Vector2(static_cast<float>(i % 60 * 30), static_cast<float>(i / 60 * 30))));
    s->setClass(classIndex, false);
    if (const CharacterClass* c = s->getCharacterClass())
        for (int a = 0; a < kBaseAttributeCount; ++a)
            s->getStats()->set(a, c->getBaseAttribute(a));
    s->update(0.0f);
    return s;
}
