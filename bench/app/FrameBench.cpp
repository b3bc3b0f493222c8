// One empty frame of the frame loop with every service that exists and no
// game, as a share of a 16.7 ms frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/Application.h"

namespace fs = std::filesystem;

namespace {

void BM_EmptyFrame(benchmark::State& state)
{
    std::string pattern = (fs::temp_directory_path() / "grimvale-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        std::abort();
    const fs::path saved = fs::current_path();
    setenv("XDG_DATA_HOME", pattern.c_str(), 1);
    fs::current_path(GRIMVALE_STAGE_DIR "/Grimvale");
    startupApplication(nullptr, nullptr);

    using Clock = std::chrono::steady_clock;
    Clock::duration spent{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        runFrame();
        spent += Clock::now() - t0;
    }
    const double frameUs = std::chrono::duration<double, std::micro>(spent).count() /
                           static_cast<double>(std::max<int64_t>(state.iterations(), 1));
    state.counters["frame_us"] = frameUs;
    // Of the 16.7 ms a frame may take at 60 frames a second.
    state.counters["share_of_16_7ms"] = frameUs / 16700.0;
    shutdownApplication(false);
    fs::current_path(saved);
    std::error_code ec;
    fs::remove_all(pattern, ec);
}
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMicrosecond);

} // namespace
