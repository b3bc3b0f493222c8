// The sample adventure's World built from fixed seeds, with the levels' map: the
// staged area files through the loader and the shader service on the sample
// shaders. The map's tests run on it alone; the game's (tests/game/server/
// GameWorldFixture.h) on the same World under a Game, with the same helpers.
#pragma once

#include <filesystem>

#include "engine/resources/ResourceSystem.h"
#include "game/world/Level.h"
#include "game/world/World.h"
#include "render/shaders/defs/ShaderSystem.h"
#include "tests/game/world/MapFixture.h"

// What a test of the levels does to the World's levels and the services under them.
struct LevelGround {
    static constexpr uint32_t kWorldSeed = 20240611u;

    // The staged area files copied into the test's assets, the shaders and the
    // area file processor.
    static void openLevelMap(const std::filesystem::path& assets)
    {
        namespace fs = std::filesystem;
        const fs::path levels = fs::path(GRIMVALE_STAGE_DIR) / "Grimvale/Assets/Levels";
        ASSERT_TRUE(fs::is_directory(levels)) << "build the stage target first";
        fs::copy(levels, assets / "Levels", fs::copy_options::recursive);
        ShaderSystem::create();
        gShaderSystem->init();
        World::registerAreaFileProcessor();
    }
    static void closeLevelMap()
    {
        gResourceSystem->stopLoader();
        ShaderSystem::destroy();
    }
    // The World from kWorldSeed; a listener to the levels joins before it is built.
    static void makeWorld(World::LevelListener onActivated = nullptr, World::LevelListener onDeactivated = nullptr)
    {
        World::createWorld();
        if (onActivated)
            gWorld->addLevelListener(onActivated, onDeactivated, false);
        gWorld->setSeed(kWorldSeed);
        ASSERT_TRUE(gWorld->create("World", 0));
    }

    static float levelWidth() { return gGameDefinitions->getLevelSize().x; }
    static float levelHeight() { return gGameDefinitions->getLevelSize().y; }
    // The first level with a neighbour in that slot, and the neighbour.
    static bool findNeighbours(int slot, int& level, int& neighbour)
    {
        for (level = 0; level < gWorld->getLevelCount(); ++level) {
            neighbour = gWorld->getConnectedLevel(level, slot);
            if (neighbour != -1)
                return true;
        }
        return false;
    }
    // The level loaded for a requester and laid out, as the World's frame does it.
    static Level& loadLevel(int index, int requester = 0)
    {
        Level* level = gWorld->getLevel(index);
        level->addLoadRequest(requester);
        gWorld->update();
        return *level;
    }
    // A loaded level whose every block is built and every cell open: the test
    // draws its own walls.
    static Level& openField(int index)
    {
        Level& level = loadLevel(index);
        LevelLoadedData& data = *level.loadedData;
        data.builtBlocks.assign(data.builtBlocks.size(), true);
        data.reachableBlocks.assign(data.builtBlocks.size(), true);
        data.collisionCells.assign(data.collisionCells.size(), false);
        data.sightCells.assign(data.sightCells.size(), false);
        return level;
    }
    static void wall(Level& level, int cx, int cy, bool sight = true)
    {
        const int i = cy * gGameDefinitions->getLevelCellWidth() + cx;
        level.loadedData->collisionCells[static_cast<size_t>(i)] = true;
        if (sight)
            level.loadedData->sightCells[static_cast<size_t>(i)] = true;
    }
    // The world position of a cell's centre.
    static Position cellCentre(int level, int cx, int cy)
    {
        const float g = gGameDefinitions->getGridSize();
        const float o = gGameDefinitions->getGridOffset();
        return Position(level, Vector2(o + g * static_cast<float>(cx), o + g * static_cast<float>(cy)));
    }
};

class MapWorldTest : public MapTest, public LevelGround {
protected:
    void SetUp() override
    {
        MapTest::SetUp();
        if (HasFatalFailure())
            return;
        prepareServices();
        if (HasFatalFailure())
            return;
        makeWorld();
    }
    void TearDown() override
    {
        World::destroyWorld();
        releaseServices();
        MapTest::TearDown();
    }
    // What the test needs before the World is built, and after it has gone.
    virtual void prepareServices() { openLevelMap(tmp.path() / "app/Assets"); }
    virtual void releaseServices() { closeLevelMap(); }
};
