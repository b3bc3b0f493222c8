// The real graphics system on the video system's offscreen driver, as the
// program runs it: the platform, a file system over a temporary asset folder,
// the resource system with its loader thread and the graphics service's
// texture processors, and a display. A benchmark's figure is the counter
// "ratio" against a baseline measured in the same run.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <initializer_list>
#include <string>

#include "engine/commands/CommandSystem.h"
#include "engine/core/ColorSystem.h"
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
#include "render/shaders/defs/ShaderSystem.h"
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

// The shader and colour services; declared before a GLBenchSetup, they go
// after the resources their shaders are.
struct GLBenchShaderServices {
    GLBenchShaderServices()
    {
        ShaderSystem::create();
        ColorSystem::create();
    }
    ~GLBenchShaderServices()
    {
        ShaderSystem::destroy();
        ColorSystem::destroy();
    }
};

// The staged sample's asset folders copied into the setup's asset folder.
inline void copyStagedAssets(const GLBenchSetup& setup, std::initializer_list<const char*> folders)
{
    namespace fs = std::filesystem;
    const fs::path staged = fs::path(GRIMVALE_STAGE_DIR) / "Grimvale/Assets";
    fs::create_directories(setup.root.path() / "app/Assets");
    for (const char* folder : folders)
        fs::copy(staged / folder, setup.root.path() / "app/Assets" / folder,
                 fs::copy_options::recursive | fs::copy_options::skip_existing);
}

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

// The subject's and the baseline's frames drawn once, again once what they draw
// has loaded, then timed in turn each iteration; the ratio set.
template <class Subject, class Baseline>
void timeFramePair(benchmark::State& state, GraphicsSystem& graphics, Subject subject, Baseline baseline)
{
    using Clock = std::chrono::steady_clock;
    graphics.acquireContext(false);
    subject();
    baseline();
    const int depth = graphics.releaseContextFully();
    gResourceSystem->waitForAllLoads();
    graphics.reacquireContext(depth);
    Clock::duration subjectTime{}, baselineTime{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        subject();
        const auto t1 = Clock::now();
        baseline();
        const auto t2 = Clock::now();
        subjectTime += t1 - t0;
        baselineTime += t2 - t1;
    }
    graphics.releaseContext();
    setRatio(state, subjectTime, baselineTime);
}
