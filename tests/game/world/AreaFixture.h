// Area files read and written through the real resource system, file system and
// game definitions. Blocks are two by two tiles unless a test makes its own
// GameSystem entry; levels are eight by eight tiles (four by four blocks).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/RandomSystem.h"
#include "engine/core/TokenParser.h"
#include "engine/database/Database.h"
#include "game/defs/GameDefinitions.h"
#include "game/world/AreaResource.h"
#include "game/world/World.h"
#include "tests/engine/ResourceFixture.h"

class AreaTest : public ResourceTest {
protected:
    void SetUp() override
    {
        ResourceTest::SetUp();
        Database::create();
        RandomSystem::create();
        defineGame(gameSystemKeys(), entries());
        World::registerAreaFileProcessor();
    }
    void TearDown() override
    {
        GameDefinitions::destroy();
        RandomSystem::destroy();
        Database::destroy();
        ResourceTest::TearDown();
    }
    virtual std::string gameSystemKeys() const
    {
        return " TileSize 32\n GridSize 16\n GridOffset 8\n LevelTileWidth 8\n LevelTileHeight 8\n"
               " BlockTileWidth 2\n BlockTileHeight 2\n";
    }
    // Entries of the test's own beside the GameSystem entry.
    virtual std::string entries() const { return std::string(); }
    static void defineGame(const std::string& keys, const std::string& more)
    {
        const std::string text = "GameSystem {\n" + keys + "}\n" + more;
        gDatabase->beginSubDatabase("system.gdb", 0, -1);
        gDatabase->readEntries(text.data(), static_cast<int>(text.size()));
        GameDefinitions::create();
    }

    // An area read from text the way the loader reads a file.
    static std::unique_ptr<AreaResource> parse(const std::string& text)
    {
        auto area = std::make_unique<AreaResource>();
        TokenParser parser;
        parser.setText(text.data(), static_cast<int>(text.size()), false);
        area->load(parser);
        return area;
    }
};
