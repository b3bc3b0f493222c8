// The spawn system over a small database read from text: the rules without the
// sample's numbers, so each test sets the chances and spreads it looks at.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/commands/CommandSystem.h"
#include "engine/core/RandomSystem.h"
#include "engine/database/Database.h"
#include "game/actors/Item.h"
#include "game/defs/GameDefinitions.h"
#include "game/server/SpawnSystem.h"
#include "tests/support/ReportCapture.h"

class SpawnTest : public ::testing::Test {
protected:
    static constexpr uint32_t kSeed = 4711;

    void SetUp() override
    {
        Database::create();
        RandomSystem::create();
        CommandSystem::create();
        for (int stream = 0; stream < RandomSystem::kStreamCount; ++stream)
            RandomSystem::seedStream(stream, kSeed);
    }
    void TearDown() override
    {
        SpawnSystem::destroy();
        GameDefinitions::destroy();
        CommandSystem::destroy();
        RandomSystem::destroy();
        Database::destroy();
    }

    // The geometry every database needs, then the test's entries; the spawn
    // system loads from them.
    SpawnSystem& load(const std::string& entries)
    {
        const std::string text = "GameSystem {\n TileSize 32\n GridSize 16\n LevelTileWidth 64\n"
                                 " LevelTileHeight 64\n BlockTileWidth 16\n BlockTileHeight 16\n}\n"
                                 "ItemBase { Type Item BaseOnly 1 ItemTimer None ModifiersAllowed 1 }\n" +
                                 entries;
        gDatabase->beginSubDatabase("test.gdb", 0, -1);
        gDatabase->readEntries(text.data(), static_cast<int>(text.size()));
        GameDefinitions::create();
        SpawnSystem::create();
        gSpawnSystem->loadSettings();
        return *gSpawnSystem;
    }
    // A SpawnSystem entry with the spreads below and the test's keys.
    static std::string settings(const std::string& keys)
    {
        return "SpawnSystem {\n" + keys +
               "\n MinLevelSpread 2\n MaxLevelSpread 8\n MinItemDropLevelSpread 2\n MaxItemDropLevelSpread 6\n"
               " MaxItemDropLevelAboveBase 3\n MinModifierLevelSpread 2\n MaxModifierLevelSpread 6\n"
               " MaxNormalItemLevel 40\n ItemNormalLevelSpreadMult 1\n}\n";
    }
    static DatabaseEntry* entry(const char* name) { return gDatabase->findEntry(name); }
    // The entries of a pool that hold the level, by name.
    static bool poolHolds(int pool, const char* name, int level)
    {
        const SpawnPool& p = gSpawnSystem->getPool(pool);
        for (int i = 0; i < p.count(); ++i)
            if (p.at(i).entry == entry(name))
                return p.at(i).minLevel <= SpawnPool::clampLevel(level) &&
                       SpawnPool::clampLevel(level) <= p.at(i).maxLevel;
        return false;
    }
};
