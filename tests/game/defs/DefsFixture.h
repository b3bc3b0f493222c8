// A database read from text and the game definitions made from it.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/core/RandomSystem.h"
#include "engine/database/Database.h"
#include "game/defs/GameDefinitions.h"
#include "tests/support/FixtureDatabase.h"

class DefsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Database::create();
        RandomSystem::create();
    }
    void TearDown() override
    {
        GameDefinitions::destroy();
        RandomSystem::destroy();
        Database::destroy();
    }

    // One database file; parent -1 gives it no slot for run-time entries.
    static void read(const char* file, int index, int parent, const std::string& text)
    {
        gDatabase->beginSubDatabase(file, index, parent);
        gDatabase->readEntries(text.data(), static_cast<int>(text.size()));
    }
    static DatabaseEntry* entry(const std::string& name) { return gDatabase->findEntry(name); }

    // A GameSystem entry with the given keys; a sound geometry follows them, so
    // the test's own keys (read first) win.
    static std::string gameSystem(const std::string& keys)
    {
        return "GameSystem {\n" + keys +
               "\n TileSize 32\n GridSize 16\n LevelTileWidth 64\n LevelTileHeight 48\n BlockTileWidth 16\n"
               " BlockTileHeight 16\n}\n";
    }
    // The definitions of a folder of tests/fixtures/ (FixtureDatabase).
    GameDefinitions& defineFixture(const char* folder)
    {
        fixture.load(folder);
        GameDefinitions::create();
        return *gGameDefinitions;
    }
    static GameDefinitions& define(const std::string& gameSystemKeys, const std::string& more = std::string())
    {
        read("system.gdb", 0, -1, gameSystem(gameSystemKeys) + more);
        GameDefinitions::create();
        return *gGameDefinitions;
    }

    FixtureDatabase fixture;
};
