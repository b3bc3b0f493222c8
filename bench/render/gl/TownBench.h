// The staged sample world on the real context, for the benchmarks that draw
// the town: definitions, models, lights and the world made, the 640 x 480
// window at zoom 1.4 and a client standing in the middle of the first level.
#pragma once

#include "bench/render/gl/GLBench.h"
#include "engine/core/Math.h"
#include "engine/database/Database.h"
#include "game/defs/GameDefinitions.h"
#include "game/world/Level.h"
#include "game/world/World.h"
#include "render/LightingSystem.h"
#include "render/RenderClient.h"
#include "render/model/ModelSystem.h"

// The sample's models, database and definitions, the placement grid and
// level size they give, and the seeded "World" made; false when it cannot be.
inline bool createSampleWorld()
{
    ModelSystem::create();
    gModelSystem->registerLoaders();
    Database::create();
    gDatabase->load();
    GameDefinitions::create();
    const Vector2 grid = gGameDefinitions->getGridSizeVector();
    Math::setPlacementGrid(grid.x, grid.y, gGameDefinitions->getGridOffset());
    LevelLayout::setLevelSize(gGameDefinitions->getLevelSize().x, gGameDefinitions->getLevelSize().y);
    World::registerAreaFileProcessor();
    World::createWorld();
    gWorld->setSeed(20240611u);
    return gWorld->create("World", 0);
}

class InTown : public RenderClient {
public:
    Position getPlayerPosition() const override { return player; }
    bool isInGame() const override { return true; }
    int getCurrentLevel() const override { return player.level; }
    bool isGameStarted() const override { return true; }
    Position player;
};

struct TownBench {
    TownBench()
    {
        if (!setup.ready())
            return;
        copyStagedAssets(setup, {"Database", "Shaders", "Textures", "Models", "Fonts", "Levels"});
        gShaderSystem->init();
        ModelSystem::create();
        gModelSystem->registerLoaders();
        Database::create();
        gDatabase->load();
        GameDefinitions::create();
        LightingSystem::create();
        gLightingSystem->init();
        const Vector2 grid = gGameDefinitions->getGridSizeVector();
        Math::setPlacementGrid(grid.x, grid.y, gGameDefinitions->getGridOffset());
        LevelLayout::setLevelSize(gGameDefinitions->getLevelSize().x, gGameDefinitions->getLevelSize().y);
        World::registerAreaFileProcessor();
        World::createWorld();
        gWorld->setSeed(20240611u);
        if (!gWorld->create("World", 0))
            return;
        gWorld->addPlayer(-1, 0);
        gWorld->update();
        // The game's window, with the tile size the definitions give.
        gUserVarSystem->setString("r_width", "640");
        gUserVarSystem->setString("r_height", "480");
        gUserVarSystem->setString("zoom", "1.4");
        setup.graphics->shutdownDisplay();
        setup.graphics->setup(0);
        client.player = Position(0, gGameDefinitions->getLevelSize() * 0.5f);
        setup.graphics->setClient(&client);
        ready = setup.ready();
    }
    ~TownBench()
    {
        setup.graphics->setClient(nullptr);
        World::destroyWorld();
        LevelLayout::setLevelSize(0.0f, 0.0f);
        Math::setPlacementGrid(0.0f, 0.0f, 0.0f);
        LightingSystem::destroy();
        gResourceSystem->stopLoader();
        GameDefinitions::destroy();
        Database::destroy();
        ModelSystem::destroy();
    }
    TownBench(const TownBench&) = delete;
    TownBench& operator=(const TownBench&) = delete;

    GLBenchShaderServices services;
    GLBenchSetup setup;
    InTown client;
    bool ready = false;
};
