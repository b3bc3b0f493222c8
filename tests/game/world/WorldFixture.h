// The World service over a database: text of a test's own (WorldTextTest) or the
// shipped sample content (SampleWorldTest), with the placement grid and level
// size that start-up copies from the game definitions.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/core/ColorSystem.h"
#include "engine/core/Math.h"
#include "engine/core/Position.h"
#include "engine/core/RandomSystem.h"
#include "engine/database/Database.h"
#include "game/defs/GameDefinitions.h"
#include "game/world/Area.h"
#include "game/world/Level.h"
#include "game/world/Section.h"
#include "game/world/World.h"
#include "tests/game/defs/SampleFixture.h"
#include "tests/support/ReportCapture.h"

// Copies the definitions' geometry where start-up puts it and makes the World.
inline void startWorld()
{
    const Vector2& grid = gGameDefinitions->getGridSizeVector();
    Math::setPlacementGrid(grid.x, grid.y, gGameDefinitions->getGridOffsetVector().x);
    const Vector2& level = gGameDefinitions->getLevelSize();
    LevelLayout::setLevelSize(level.x, level.y);
    World::createWorld();
}

inline void stopWorld()
{
    World::destroyWorld();
    LevelLayout::setLevelSize(0.0f, 0.0f);
    Math::setPlacementGrid(0.0f, 0.0f, 0.0f);
}

class WorldTextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ColorSystem::create();
        RandomSystem::create();
        Database::create();
    }
    void TearDown() override
    {
        stopWorld();
        GameDefinitions::destroy();
        Database::destroy();
        RandomSystem::destroy();
        ColorSystem::destroy();
    }

    // Two archetypes with a Normal type each (the wolf's pup names it as its
    // parent), level 64 x 64 tiles of 4 x 4 blocks.
    static std::string basics()
    {
        return "GameSystem {\n TileSize 32\n GridSize 16\n GridOffset 8\n LevelTileWidth 64\n LevelTileHeight 64\n"
               " BlockTileWidth 16\n BlockTileHeight 16\n DifficultyMonsterLevelStartNormal 1\n"
               " DifficultyMonsterLevelStartChampion 20\n}\n"
               "Wolves { Type MonsterArchetype InitChance 1 SpawnChance 2 }\n"
               "Dead { Type MonsterArchetype InitChance 3 SpawnChance 1 }\n"
               "Never { Type MonsterArchetype InitChance 0 SpawnChance 1 }\n"
               "Wolf { Type MonsterType Archetype Wolves MinLevel 1 MaxLevel 10 Rarity Normal ChildMonsterType Pup }\n"
               "Pup { Type MonsterType Archetype Wolves MinLevel 1 MaxLevel 3 Rarity Normal ParentMonsterType Wolf }\n"
               "Alpha { Type MonsterType Archetype Wolves MinLevel 5 MaxLevel 10 Rarity Rare }\n"
               "Skeleton { Type MonsterType Archetype Dead MinLevel 1 MaxLevel 20 Rarity Normal }\n"
               "Ghoul { Type MonsterType Archetype Dead MinLevel 8 MaxLevel 20 Rarity Normal }\n";
    }

    // Reads the basics and the test's entries, makes the definitions and the World.
    static void define(const std::string& entries)
    {
        const std::string text = basics() + entries;
        gDatabase->beginSubDatabase("system.gdb", 0, -1);
        gDatabase->readEntries(text.data(), static_cast<int>(text.size()));
        GameDefinitions::create();
        startWorld();
    }
    static DatabaseEntry* entry(const std::string& name) { return gDatabase->findEntry(name); }
    static Area* loadArea(const std::string& name)
    {
        Area* area = new Area();
        area->load(entry(name));
        return area;
    }
};

class SampleWorldTest : public SampleFixture {
protected:
    void SetUp() override
    {
        SampleFixture::SetUp();
        const Array<String> lines = loadDefinitions();
        for (const String& line : lines)
            ADD_FAILURE() << "loading reported: " << line;
        startWorld();
    }
    void TearDown() override
    {
        stopWorld();
        SampleFixture::TearDown();
    }

    // The sample adventure from fixed seeds.
    static bool build(uint32_t seed, uint32_t secretSeed, int sizeEntryIndex = -1)
    {
        gWorld->setSizeEntryIndex(sizeEntryIndex);
        gWorld->setSeed(seed);
        const bool built = gWorld->create("World", 0);
        gWorld->setSecretSeed(secretSeed);
        return built;
    }
};
