// The services the map stands on over the sample content: the shipped assets and
// the staged models in a temporary tree, created in start-up order, the
// definitions' geometry where start-up puts it, and a fixed random seed. The
// game's fixture (tests/game/server/GameFixture.h) makes the Game on top.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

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
#include "render/model/ModelSystem.h"
#include "tests/support/ReportCapture.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFileSystem.h"
#include "tests/support/TestPlatformSystem.h"

// A derived SetUp must check HasFatalFailure() after calling this one: a failed assertion here
// only returns from this function, leaving the services uncreated.
class MapTest : public ::testing::Test {
protected:
    static constexpr uint32_t kSeed = 20240611;

    void SetUp() override
    {
        namespace fs = std::filesystem;
        // The parent directory has to exist first, since the copy below creates only the last part
        // of its target path.
        fs::create_directories(tmp.path() / "app");
        fs::copy(fs::path(GRIMVALE_SOURCE_DIR) / "content/Grimvale/Assets", tmp.path() / "app/Assets",
                 fs::copy_options::recursive);
        const fs::path models = fs::path(GRIMVALE_STAGE_DIR) / "Grimvale/Assets/Models";
        // Checked before any service is installed, so a missing stage tree ends the set-up with a
        // clear message.
        ASSERT_TRUE(fs::is_directory(models)) << "build the stage target first";
        // The staged models join the assets already copied. No overwrite option is given, so a
        // file present in both trees makes the copy throw.
        fs::copy(models, tmp.path() / "app/Assets/Models", fs::copy_options::recursive);
        // Both hooks run before the services exist: an override may work on files and strings but
        // must not use the global services.
        editAssets(tmp.path() / "app/Assets");
        const std::string extra = extraDatabase();
        // Written only when the test supplies entries; an empty string leaves no file behind.
        if (!extra.empty())
            tmp.write("app/Assets/Database/test.gdb", extra);

        PlatformSystem::install(new TestPlatformSystem);
        FileSystem::install(new TestFileSystem(tmp.str()), "Assets");
        ClassInfoRegistry::create();
        EventSystem::create();
        CommandSystem::create();
        UserVarSystem::install(new UserVarSystem);
        ColorSystem::create();
        RandomSystem::create();
        ResourceSystem::create();
        ModelSystem::create();
        Database::create();
        gEventSystem->init();
        gResourceSystem->init();
        gModelSystem->registerLoaders();
        {
            // The capture lasts for this block only, so reports made while loading are held back
            // and later ones are not.
            ReportCapture quiet;
            gDatabase->load();
            GameDefinitions::create();
        }
        // The geometry comes from the definitions, so this has to follow their creation.
        const Vector2 grid = gGameDefinitions->getGridSizeVector();
        Math::setPlacementGrid(grid.x, grid.y, gGameDefinitions->getGridOffset());
        LevelLayout::setLevelSize(gGameDefinitions->getLevelSize().x, gGameDefinitions->getLevelSize().y);
        // Seeding comes last, so draws made during start-up cannot shift the numbers a test sees.
        for (int stream = 0; stream < RandomSystem::kStreamCount; ++stream)
            RandomSystem::seedStream(stream, kSeed);
    }

    void TearDown() override
    {
        // The level size and placement grid are static state that would otherwise carry over into
        // the next test.
        LevelLayout::setLevelSize(0.0f, 0.0f);
        Math::setPlacementGrid(0.0f, 0.0f, 0.0f);
        // Services go in the exact reverse of their creation, so each is destroyed while those
        // created before it still exist.
        GameDefinitions::destroy();
        Database::destroy();
        ModelSystem::destroy();
        ResourceSystem::destroy();
        RandomSystem::destroy();
        ColorSystem::destroy();
        UserVarSystem::destroy();
        CommandSystem::destroy();
        EventSystem::destroy();
        ClassInfoRegistry::destroy();
        FileSystem::destroy();
        PlatformSystem::destroy();
    }

    // Entries of the test's own, loaded after the sample database.
    virtual std::string extraDatabase() const { return std::string(); }
    // Changes to the copied sample assets before anything reads them.
    virtual void editAssets(const std::filesystem::path&) {}
    // Usable only between SetUp and TearDown, while the database exists.
    static DatabaseEntry* entry(const char* name) { return gDatabase->findEntry(name); }

    // As a member it outlives TearDown, so the files are still there while the services shut down.
    TempDir tmp;
};
