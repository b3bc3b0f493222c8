// The frame loop with every service that exists and no game. The empty frame
// is timed with and without the renderer's drawFrame, in wall time and in the
// CPU time of the whole process (the software renderer's threads included);
// the idle program at 60 frames a second, as the sample's default.cfg sets it,
// is measured as the share of one core it takes (goal: under 0.25).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>

#include "app/Application.h"
#include "bench/app/StagedProgram.h"
#include "engine/uservars/UserVarSystem.h"
#include "render/GraphicsSystem.h"

namespace {

double processSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

void BM_EmptyFrame(benchmark::State& state)
{
    StartedProgram program;
    // As fast as the frames go: no limiter sleep inside the timed frames.
    gUserVarSystem->setString("maxFps", "0");
    using Clock = std::chrono::steady_clock;
    Clock::duration spent{};
    double frameCpu = 0.0, drawCpu = 0.0;
    int64_t frames = 0;
    for (auto _ : state) {
        const double c0 = processSeconds();
        const auto t0 = Clock::now();
        runFrame();
        spent += Clock::now() - t0;
        const double c1 = processSeconds();
        gGraphicsSystem->drawFrame(0.0f);
        drawCpu += processSeconds() - c1;
        frameCpu += c1 - c0;
        ++frames;
    }
    const double n = static_cast<double>(std::max<int64_t>(frames, 1));
    const double frameUs = std::chrono::duration<double, std::micro>(spent).count() / n;
    state.counters["frame_us"] = frameUs;
    state.counters["frame_cpu_us"] = frameCpu * 1e6 / n;
    state.counters["draw_cpu_us"] = drawCpu * 1e6 / n;
    state.counters["frame_cpu_without_draw_us"] = std::max(0.0, frameCpu - drawCpu) * 1e6 / n;
    // Of the 16.7 ms a frame may take at 60 frames a second.
    state.counters["share_of_16_7ms"] = frameUs / 16700.0;
}
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMicrosecond);

void BM_IdleAt60Fps(benchmark::State& state)
{
    StartedProgram program;
    gUserVarSystem->setString("maxFps", "60");
    double cores = 0.0, fps = 0.0;
    for (auto _ : state) {
        // Two seconds of frames, each with its limiter sleep, as the event loop runs them.
        using Clock = std::chrono::steady_clock;
        const double c0 = processSeconds();
        const auto t0 = Clock::now();
        int frames = 0;
        while (Clock::now() - t0 < std::chrono::seconds(2)) {
            runFrame();
            ++frames;
        }
        const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
        cores = (processSeconds() - c0) / wall;
        fps = frames / wall;
    }
    state.counters["cores"] = cores;
    state.counters["fps"] = fps;
}
BENCHMARK(BM_IdleAt60Fps)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
