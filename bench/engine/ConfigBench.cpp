// Loading a 2,000-line configuration file from the disk into user variables,
// timed against a plain baseline over the same file in the same run: read with
// an ifstream, split at blanks and stored in an unordered_map. The ratio is the figure.
// Reading binding lines must grow linearly: 100,000 "VirtualKey" lines against
// ten times 10,000 (goal: under 3).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <unordered_map>
#include <vector>

#include "engine/files/FileSystem.h"
#include "engine/input/VirtualKeySystem.h"
#include "engine/uservars/UserVarSystem.h"

namespace {

using Clock = std::chrono::steady_clock;
// Counts the comment lines too: every 50th line is one, so 40 comments leave 1,960 settings.
constexpr int kLines = 2000;

// Shaped like default.cfg: names, numbers, quoted texts, flags and comments.
std::string configText()
{
    static const char* const prefixes[] = {"r_", "d_", "snd_", "n_", "ui_", "loc_", "i_", ""};
    std::string out;
    // The fixed seed makes a build write the same text in every run, so its figures can be
    // compared.
    uint32_t state = 12345;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        // The low bits of such a generator repeat after a few steps, which the small remainders
        // taken below would show, so they are dropped.
        return state >> 8;
    };
    for (int i = 0; i < kLines; ++i) {
        if (i % 50 == 0) {
            out += "// section " + std::to_string(i / 50) + "\n";
            continue;
        }
        out += prefixes[next() % 8];
        // The line number keeps each name unique whatever the prefix, so both loads must end with
        // one entry per setting.
        out += "setting" + std::to_string(i);
        switch (next() % 4) {
        case 0: out += " " + std::to_string(next() % 10000); break;
        case 1: out += " " + std::to_string(next() % 100) + "." + std::to_string(next() % 1000); break;
        case 2: out += " \"Folder/File " + std::to_string(next() % 500) + ".txt\""; break;
        default: out += " word" + std::to_string(next() % 50); break;
        }
        if (next() % 3 == 0)
            out += " Save";
        if (next() % 10 == 0)
            out += " vidRestart";
        out += "\n";
    }
    return out;
}

std::string writeConfigFile()
{
    const std::string name = "grimvale-config-bench-" + std::to_string(getpid()) + ".cfg";
    std::string path = (std::filesystem::temp_directory_path() / name).string();
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the path is returned.
    std::ofstream(path, std::ios::binary) << configText();
    return path;
}

// Does the least a loader could: it neither parses quotes nor separates flags, and its map is
// freed before it returns, inside the timed span.
size_t baselineLoad(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    std::unordered_map<std::string, std::string> values;
    std::string line;
    while (std::getline(buffer, line)) {
        if (line.empty() || line[0] == '/')
            continue;
        // Cuts at the first blank only: "setting7 word3 Save" gives the name "setting7" and the
        // value "word3 Save".
        size_t blank = line.find(' ');
        std::string name = line.substr(0, blank);
        std::string value = blank == std::string::npos ? std::string() : line.substr(blank + 1);
        values[name] = value;
    }
    return values.size();
}

void BM_ConfigLoad(benchmark::State& state)
{
    const std::string path = writeConfigFile();
    Clock::duration subject{}, baseline{};
    double lines = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        size_t count = 0;
        {
            // The inner block puts the destruction of the variables and the buffer inside the
            // subject's time, as the baseline's call does with its own.
            UserVarSystemBase vars;
            std::vector<char> data;
            if (FileIO::readWholeFile(path, data))
                vars.readConfigText(data.data(), static_cast<int>(data.size()), true);
            count = vars.getVars().size();
        }
        auto t1 = Clock::now();
        size_t base = baselineLoad(path);
        auto t2 = Clock::now();
        benchmark::DoNotOptimize(count);
        benchmark::DoNotOptimize(base);
        // A ratio means something only if both sides stored the same number of names, here 1,960.
        if (count != base)
            state.SkipWithError("the loads disagree");
        subject += t1 - t0;
        baseline += t2 - t1;
        lines += kLines;
    }
    std::remove(path.c_str());
    const double s = std::chrono::duration<double>(subject).count();
    const double b = std::chrono::duration<double>(baseline).count();
    state.counters["ratio"] = b > 0 ? s / b : 0.0;
    state.counters["line_ns"] = lines > 0 ? s * 1e9 / lines : 0.0;
    state.counters["baseline_line_ns"] = lines > 0 ? b * 1e9 / lines : 0.0;
}
BENCHMARK(BM_ConfigLoad);

// Seconds to read a user.cfg of count bindings, each of another virtual key.
double secondsForBindings(int count)
{
    std::string text;
    // The action names all differ while the keys repeat after twelve: i = 0 and i = 12 both give
    // F1.
    for (int i = 0; i < count; ++i)
        text += "VirtualKey VirtualAction" + std::to_string(i) + " \"F" + std::to_string(i % 12 + 1) + "\"\n";
    // Created anew outside the timed span, so the count checked below starts afresh for each call.
    VirtualKeySystem::create();
    const auto t0 = Clock::now();
    {
        UserVarSystem vars;
        vars.readConfigText(text.data(), static_cast<int>(text.size()), false);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    // Must be read before the system is destroyed.
    const bool all = gVirtualKeySystem->getCount() == count;
    VirtualKeySystem::destroy();
    return all ? seconds : -1.0;
}

void BM_VirtualKeyLinesLinearity(benchmark::State& state)
{
    double ratio = 0.0, largeMs = 0.0;
    for (auto _ : state) {
        double small = 1e9, large = 1e9;
        for (int i = 0; i < 3; ++i) {
            // The fastest of three runs is the least disturbed one. A lost binding returns -1,
            // which also wins the minimum and so reaches the check below.
            small = std::min(small, secondsForBindings(10000));
            large = std::min(large, secondsForBindings(100000));
        }
        if (small <= 0 || large <= 0) {
            state.SkipWithError("a binding was lost");
            return;
        }
        // Linear growth gives about 1: 10 ms against 100 ms is 100 / (10 * 10). Quadratic growth
        // would give about 10.
        ratio = large / (10.0 * small);
        largeMs = large * 1000.0;
    }
    state.counters["t100k_over_10x_t10k"] = ratio;
    state.counters["t100k_ms"] = largeMs;
}
// One iteration is enough, since the body repeats its own measurements; the counters are the
// result, as the reported time covers all six loads and building their texts.
BENCHMARK(BM_VirtualKeyLinesLinearity)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
