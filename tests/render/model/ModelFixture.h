// Models loaded the way the game loads them: files in a temporary asset
// folder, the resource system's loader thread and the model processors.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/RandomSystem.h"
#include "engine/core/TokenParser.h"
#include "engine/database/Database.h"
#include "game/defs/GameDefinitions.h"
#include "render/model/ModelResource.h"
#include "render/model/ModelSystem.h"
#include "tests/engine/ResourceFixture.h"
#include "tools/modelgen/ModelWriter.h"

class ModelTest : public ResourceTest {
protected:
    void SetUp() override
    {
        ResourceTest::SetUp();
        ModelSystem::create();
        gModelSystem->registerLoaders();
    }
    void TearDown() override
    {
        handles_.clear();
        ResourceTest::TearDown();
        ModelSystem::destroy();
    }

    void asset(const std::string& name, const Bytes& bytes) const
    {
        ResourceTest::asset(name, std::string(bytes.begin(), bytes.end()));
    }
    using ResourceTest::asset;

    // The model of the name, held for the rest of the test; null when it did not load.
    ModelResource* load(const std::string& name)
    {
        handles_.emplace_back();
        rs().request(name, handles_.back());
        return dynamic_cast<ModelResource*>(rs().get(handles_.back()));
    }

    std::vector<String> errors() const { return capture.errors(); }

private:
    std::vector<ResourceHandle> handles_;
};

// A model read from text alone: without a resource system no part is requested.
inline void readModelText(ModelResource& model, const std::string& text, const char* fileName = "test.mdl")
{
    TokenParser parser;
    parser.setText(text.data(), static_cast<int>(text.size()), true);
    model.read(parser, fileName);
}

// Game definitions with the given tile and grid cell sizes, for one test.
class GameSizes {
public:
    GameSizes(int tileSize, int gridSize)
    {
        Database::create();
        RandomSystem::create();
        const std::string text = "GameSystem {\n TileSize " + std::to_string(tileSize) + "\n GridSize " +
                                 std::to_string(gridSize) +
                                 "\n LevelTileWidth 64\n LevelTileHeight 48\n BlockTileWidth 16\n"
                                 " BlockTileHeight 16\n}\n";
        gDatabase->beginSubDatabase("system.gdb", 0, -1);
        gDatabase->readEntries(text.data(), static_cast<int>(text.size()));
        GameDefinitions::create();
    }
    ~GameSizes()
    {
        GameDefinitions::destroy();
        RandomSystem::destroy();
        Database::destroy();
    }
    GameSizes(const GameSizes&) = delete;
    GameSizes& operator=(const GameSizes&) = delete;
};
