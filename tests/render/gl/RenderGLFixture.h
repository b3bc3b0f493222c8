// The real graphics system of the platform (MacGraphicsSystem) with a real
// OpenGL context under the video system's offscreen driver, over the
// platform's file system in a temporary folder (see TestFileSystem.h: the
// asset folder root/app/Assets, the user folder root/data/Zornhold/User and
// its asset override folder root/data/Zornhold/Assets). The display opens
// with openDisplay; "autoBuildTextures" is 0 unless a test sets it.
//
//   TEST_F(RenderGLTest, Something)
//   {
//       openDisplay(640, 480);
//       ContextHold hold(*graphics);      // GL calls from the test
//       ... draw ...
//       EXPECT_TRUE(golden::matchesGolden(grab(), "render", "something", golden::within(2)));
//   }
#pragma once

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/commands/CommandSystem.h"
#include "engine/core/RandomSystem.h"
#include "engine/files/FileSystem.h"
#include "engine/input/VirtualKeySystem.h"
#include "engine/platform/PlatformSystem.h"
#include "engine/platform/SystemInfo.h"
#include "engine/uservars/UserVarSystem.h"
#include "platform/mac/MacGraphicsSystem.h"
#include "platform/mac/MacPlatformSystem.h"
#include "platform/mac/base/MacSystemInfo.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/ReportCapture.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFileSystem.h"

class RenderGLTest : public ::testing::Test {
protected:
    // The context current on the test's thread while it lives (the graphics system's lock).
    class ContextHold {
    public:
        explicit ContextHold(GraphicsSystem& graphics) : graphics_(graphics) { graphics_.acquireContext(false); }
        ~ContextHold() { graphics_.releaseContext(); }
        ContextHold(const ContextHold&) = delete;
        ContextHold& operator=(const ContextHold&) = delete;

    private:
        GraphicsSystem& graphics_;
    };

    void SetUp() override
    {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        PlatformSystem::install(new MacPlatformSystem);
        FileSystem::install(new TestFileSystem(root.str()), "Assets");
        CommandSystem::create();
        UserVarSystemBase::install(new UserVarSystemBase());
        VirtualKeySystem::create();
        beforeInit();
        RandomSystem::create();
        SystemInfo::install(new MacSystemInfo);
        SystemInfo::init();
        graphics = new MacGraphicsSystem;
        GraphicsSystem::install(graphics);
        graphics->init();
        set("autoBuildTextures", "0");
    }
    void TearDown() override
    {
        if (gGraphicsSystem)
            gGraphicsSystem->shutdownDisplay();
        GraphicsSystem::destroy();
        SystemInfo::remove();
        RandomSystem::destroy();
        VirtualKeySystem::destroy();
        UserVarSystemBase::destroy();
        CommandSystem::destroy();
        FileSystem::destroy();
        PlatformSystem::destroy();
    }

    // Runs before the graphics system's init: where a test adds key bindings or configuration.
    virtual void beforeInit() {}

    // A window of the size (the graphics system's setup, as the program's start runs it).
    void openDisplay(int width = 640, int height = 480)
    {
        set("r_width", std::to_string(width));
        set("r_height", std::to_string(height));
        graphics->setup(0);
        ASSERT_TRUE(graphics->isDisplayStarted()) << "no display";
    }

    static void set(const char* name, const std::string& value) { gUserVarSystem->setString(name, value.c_str()); }
    static void run(const String& line) { gCommandSystem->execute(line, true, CommandSource::Console); }

    // The whole back buffer of the window, top row first (take a ContextHold first).
    golden::Image grab() const { return golden::readBackBuffer(0, 0, graphics->getWidth(), graphics->getHeight()); }

    std::filesystem::path assetPath(const std::string& name) const { return root.path() / "app/Assets" / name; }
    std::filesystem::path userPath(const std::string& name) const { return root.path() / "data/Zornhold/User" / name; }
    std::filesystem::path overridePath(const std::string& name) const
    {
        return root.path() / "data/Zornhold/Assets" / name;
    }
    static std::vector<uint8_t> readBytes(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    TempDir root;
    MacGraphicsSystem* graphics = nullptr;
};
