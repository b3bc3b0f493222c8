// The real graphics system on the video system's offscreen driver, as the
// program runs it: the platform, a file system over a temporary asset folder,
// the resource system with its loader thread and the graphics service's
// texture processors, and a display. A benchmark's figure is the counter
// "ratio" against a baseline measured in the same run.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "engine/commands/CommandSystem.h"
#include "engine/core/RandomSystem.h"
#include "engine/files/FileSystem.h"
#include "engine/input/VirtualKeySystem.h"
#include "engine/platform/PlatformSystem.h"
#include "engine/platform/SystemInfo.h"
#include "engine/resources/ResourceSystem.h"
#include "engine/uservars/UserVarSystem.h"
#include "platform/mac/MacGraphicsSystem.h"
#include "platform/mac/MacPlatformSystem.h"
#include "platform/mac/base/MacSystemInfo.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFileSystem.h"

class GLBenchSetup {
public:
    GLBenchSetup()
    {
        PlatformSystem::install(new MacPlatformSystem);
        FileSystem::install(new TestFileSystem(root.str()), "Assets");
        CommandSystem::create();
        UserVarSystemBase::install(new UserVarSystemBase());
        VirtualKeySystem::create();
        ResourceSystem::create();
        gResourceSystem->init();
        RandomSystem::create();
        SystemInfo::install(new MacSystemInfo);
        SystemInfo::init();
        graphics = new MacGraphicsSystem;
        GraphicsSystem::install(graphics);
        graphics->init();
        gUserVarSystem->setString("autoBuildTextures", "0");
        gUserVarSystem->setString("r_width", "64");
        gUserVarSystem->setString("r_height", "64");
        graphics->setup(0);
    }
    ~GLBenchSetup()
    {
        // The textures go while their context stands.
        gResourceSystem->stopLoader();
        ResourceSystem::destroy();
        graphics->shutdownDisplay();
        GraphicsSystem::destroy();
        SystemInfo::remove();
        RandomSystem::destroy();
        VirtualKeySystem::destroy();
        UserVarSystemBase::destroy();
        CommandSystem::destroy();
        FileSystem::destroy();
        PlatformSystem::destroy();
    }
    GLBenchSetup(const GLBenchSetup&) = delete;
    GLBenchSetup& operator=(const GLBenchSetup&) = delete;

    bool ready() const { return graphics->isDisplayStarted(); }

    TempDir root;
    MacGraphicsSystem* graphics = nullptr;
};

inline void setRatio(benchmark::State& state, std::chrono::steady_clock::duration subject,
                     std::chrono::steady_clock::duration baseline)
{
    const double s = std::chrono::duration<double>(subject).count();
    const double b = std::chrono::duration<double>(baseline).count();
    const double n = static_cast<double>(state.iterations());
    state.counters["ratio"] = b > 0 ? s / b : 0.0;
    state.counters["us"] = n > 0 ? s * 1e6 / n : 0.0;
    state.counters["baseline_us"] = n > 0 ? b * 1e6 / n : 0.0;
}
