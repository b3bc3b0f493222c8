// The Mac graphics display over the video system's offscreen driver: a real
// OpenGL compatibility context, windows without a screen.
#pragma once

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include "engine/commands/CommandSystem.h"
#include "engine/platform/PlatformSystem.h"
#include "engine/platform/SystemInfo.h"
#include "engine/uservars/UserVarSystem.h"
#include "platform/mac/MacGraphicsSystem.h"
#include "platform/mac/MacPlatformSystem.h"
#include "platform/mac/base/MacSystemInfo.h"

// Prepares the systems but opens no display: each test calls setup itself, after changing the
// variables it wants setup to see.
class DisplayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        PlatformSystem::install(new MacPlatformSystem);
        CommandSystem::create();
        UserVarSystemBase::install(new UserVarSystemBase());
        SystemInfo::install(new MacSystemInfo);
        SystemInfo::init();
        graphics = new MacGraphicsSystem;
        // GraphicsSystem takes ownership; graphics is kept for calls that need the Mac type and
        // must not be used after destroy.
        GraphicsSystem::install(graphics);
        graphics->init();
        // The size variables are set after init and before a test's setup, which makes the window
        // from them.
        gUserVarSystem->setString("r_width", "640");
        gUserVarSystem->setString("r_height", "480");
    }
    void TearDown() override
    {
        // The display is closed while the variables and the system information still exist. The
        // check covers a test that has already removed the graphics system.
        if (gGraphicsSystem)
            gGraphicsSystem->shutdownDisplay();
        GraphicsSystem::destroy();
        SystemInfo::remove();
        UserVarSystemBase::destroy();
        CommandSystem::destroy();
        PlatformSystem::destroy();
    }

    // Asks about the calling thread alone, as a current context is a per-thread state.
    static bool contextCurrentHere() { return SDL_GL_GetCurrentContext() != nullptr; }

    MacGraphicsSystem* graphics = nullptr;
};
