// The sample content's services for the game's benchmarks: its database,
// definitions and World built from a fixed seed and, with files, the staged
// assets through the resource system, the models and the shaders.
#pragma once

#include <cstring>

#include "engine/commands/CommandSystem.h"
#include "engine/core/ColorSystem.h"
#include "engine/core/Math.h"
#include "engine/core/Position.h"
#include "engine/core/RandomSystem.h"
#include "engine/database/Database.h"
#include "engine/files/FileSystem.h"
#include "engine/objects/ClassInfo.h"
#include "engine/objects/Event.h"
#include "engine/platform/PlatformSystem.h"
#include "engine/resources/ResourceSystem.h"
#include "engine/uservars/UserVarSystem.h"
#include "game/defs/GameDefinitions.h"
#include "game/server/Game.h"
#include "game/server/SpawnSystem.h"
#include "game/world/PathFinder.h"
#include "game/world/World.h"
#include "platform/mac/base/MacFileSystem.h"
#include "render/model/ModelSystem.h"
#include "render/shaders/defs/ShaderSystem.h"
#include "tests/support/TestPlatformSystem.h"

// Everything goes again with the object.
class SampleServices {
public:
    // Entries of the benchmark's own, when given, are read after the sample database.
    explicit SampleServices(bool files, const char* extraEntries = nullptr)
    {
        PlatformSystem::install(new TestPlatformSystem);
        FileSystem::install(new MacFileSystem, "Assets");
        // Points the asset directory at the staged tree first, so that it is in place for the
        // loading further down.
        gFileSystem->setDirectory(kDirAssets, String(GRIMVALE_STAGE_DIR) + "/Grimvale/Assets");
        ColorSystem::create();
        RandomSystem::create();
        CommandSystem::create();
        UserVarSystemBase::install(new UserVarSystemBase());
        ClassInfoRegistry::create();
        EventSystem::create();
        gEventSystem->init();
        Database::create();
        // Without files these three systems are never created, so a benchmark that passes false
        // must not use their globals.
        if (files) {
            ResourceSystem::create();
            gResourceSystem->init();
            ShaderSystem::create();
            gShaderSystem->init();
            ModelSystem::create();
            gModelSystem->registerLoaders();
        }
        gDatabase->load();
        if (extraEntries) {
            gDatabase->beginSubDatabase("bench.gdb", -1, -1);
            // The length comes from strlen, so the extra text has to end in a null and is read
            // only up to the first one.
            gDatabase->readEntries(extraEntries, static_cast<int>(std::strlen(extraEntries)));
            gDatabase->compactTables();
        }
        // Created only once the sample and extra entries are all read, because the grid and level
        // sizes fetched next come from these definitions.
        GameDefinitions::create();
        const Vector2& grid = gGameDefinitions->getGridSizeVector();
        Math::setPlacementGrid(grid.x, grid.y, gGameDefinitions->getGridOffsetVector().x);
        const Vector2& level = gGameDefinitions->getLevelSize();
        LevelLayout::setLevelSize(level.x, level.y);
        // Each stream starts from the same fixed seed before the world is built, so that runs draw
        // the same numbers and their timings stay comparable.
        for (int stream = 0; stream < RandomSystem::kStreamCount; ++stream)
            RandomSystem::seedStream(stream, 20240611u);
        World::createWorld();
        if (files)
            World::registerAreaFileProcessor();
        // The seed has to be set before create, which builds the levels from it.
        gWorld->setSeed(20240611u);
        gWorld->create("World", 0);
        Game::create();
        gClassInfoRegistry->setupAll();
        gGame->createLevelData();
        PathFinder::create();
        // Remembered so that the destructor takes down the resource, shader and model systems only
        // if they were created here.
        files_ = files;
    }
    ~SampleServices()
    {
        // Teardown runs in reverse order of creation, except that the three file-backed systems go
        // before the definitions, although they were created earlier than those.
        PathFinder::destroy();
        Game::destroy();
        World::destroyWorld();
        if (files_) {
            // The loader stops first, so that it is not still at work while the models, shaders
            // and resources go.
            gResourceSystem->stopLoader();
            ModelSystem::destroy();
            ShaderSystem::destroy();
            ResourceSystem::destroy();
        }
        // The level size and placement grid are static state that would outlive this object, so
        // both return to zero.
        LevelLayout::setLevelSize(0.0f, 0.0f);
        Math::setPlacementGrid(0.0f, 0.0f, 0.0f);
        GameDefinitions::destroy();
        Database::destroy();
        EventSystem::destroy();
        ClassInfoRegistry::destroy();
        UserVarSystemBase::destroy();
        CommandSystem::destroy();
        RandomSystem::destroy();
        ColorSystem::destroy();
        FileSystem::destroy();
        PlatformSystem::destroy();
    }
    // A copy would destroy the same global systems a second time.
    SampleServices(const SampleServices&) = delete;
    SampleServices& operator=(const SampleServices&) = delete;

private:
    bool files_ = false;
};

// The sample's services with the spawn system, a running game.
class SpawnServices : public SampleServices {
public:
    // The base constructor has already built the world and game, with files, when this body runs.
    SpawnServices() : SampleServices(true)
    {
        SpawnSystem::create();
        gSpawnSystem->loadSettings();
        gGame->setRunning(true);
    }
    ~SpawnServices()
    {
        // The game is emptied while the spawn system still exists; the base destructor destroys
        // the game itself afterwards.
        gGame->clear();
        SpawnSystem::destroy();
    }
    SpawnServices(const SpawnServices&) = delete;
    SpawnServices& operator=(const SpawnServices&) = delete;
};
