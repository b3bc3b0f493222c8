// Archive index build and entry lookups by name, against std::unordered_map
// lookups of the same names measured in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/files/ZipArchive.h"
#include "tests/support/TestFileSystem.h"
#include "tests/support/TestPlatformSystem.h"
#include "tests/support/ZipWriter.h"

namespace fs = std::filesystem;

namespace {

constexpr int kEntriesPerArchive = 20000;

// Two generated archives of 20k entries each, made once per run.
struct Archives {
    Archives()
    {
        std::string pattern = (fs::temp_directory_path() / "grimvale-bench-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so the pattern has to be a writable string
        // and root is taken from it only afterwards.
        if (!mkdtemp(pattern.data()))
            std::abort();
        root = pattern;
        fs::create_directories(root + "/app/Assets");
        const char* folders[] = {"Textures/Terrain", "Models/Monsters", "Sounds/Ambient", "Interface", "Database"};
        for (int a = 0; a < 2; ++a) {
            std::vector<ZipItem> items;
            for (int i = 0; i < kEntriesPerArchive; ++i) {
                // Archive 1 with entry 7 gives Sounds/Ambient/item1_7.dat, as 7 % 5 picks the
                // third folder. The archive number keeps all 40,000 names distinct, so none hides
                // another across the two archives or in the baseline map.
                std::string name =
                    std::string(folders[i % 5]) + "/item" + std::to_string(a) + "_" + std::to_string(i) + ".dat";
                items.push_back({name, "x", 0});
                names.push_back(name);
            }
            const std::string path = root + "/app/Assets/assets00" + std::to_string(a + 1) + ".zip";
            if (!writeZip(path, items))
                std::abort();
            paths.push_back(path);
        }
        // The full paths are joined once here, so the timed lookups do not pay for building
        // strings. The prefix is the same folder that the index benchmark passes to open.
        for (const std::string& n : names)
            fullPaths.push_back(root + "/app/Assets/" + n);
    }
    ~Archives()
    {
        std::error_code ec;
        // The overload with an error code reports a failed removal without throwing, which matters
        // in a destructor that runs at program exit.
        fs::remove_all(root, ec);
    }
    std::string root;
    std::vector<std::string> paths;
    std::vector<std::string> names;
    std::vector<String> fullPaths;
};

// Built on the first call and shared by both benchmarks, so the files are written once and stay on
// disk until exit.
Archives& archives()
{
    static Archives a;
    return a;
}

void BM_ArchiveIndexBuild(benchmark::State& state)
{
    Archives& a = archives();
    for (auto _ : state) {
        for (const std::string& p : a.paths) {
            // The archive lives inside the loop, so every open starts from an empty object and its
            // destruction counts towards the measured time too.
            ZipArchive archive;
            benchmark::DoNotOptimize(archive.open(p, a.root + "/app/Assets"));
        }
    }
    // The factor 2 is the number of archives the constructor writes and has to change together
    // with that loop.
    state.counters["entries_per_s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * 2 * kEntriesPerArchive, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ArchiveIndexBuild)->Unit(benchmark::kMillisecond);

void BM_ArchiveLookup(benchmark::State& state)
{
    Archives& a = archives();
    // The platform system is installed before the file system and destroyed after it; the archives
    // are opened once, outside the timed loop.
    PlatformSystem::install(new TestPlatformSystem);
    FileSystem::install(new TestFileSystem(a.root), "Assets");
    gFileSystem->openArchives();

    std::unordered_map<std::string, int> baseline;
    for (size_t i = 0; i < a.fullPaths.size(); ++i)
        baseline.emplace(a.fullPaths[i], static_cast<int>(i));

    using Clock = std::chrono::steady_clock;
    Clock::duration archiveTime{}, mapTime{};
    size_t found = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        // Each hit adds 1 to the total, which also keeps the lookups from being optimized away.
        for (const String& p : a.fullPaths)
            found += gFileSystem->findInArchives(p) != nullptr;
        const auto t1 = Clock::now();
        for (const String& p : a.fullPaths)
            found += baseline.find(p) != baseline.end();
        const auto t2 = Clock::now();
        archiveTime += t1 - t0;
        mapTime += t2 - t1;
    }
    // Every path must be found in both structures, so one iteration adds 80,000 and three add
    // 240,000; a single miss makes the totals differ.
    if (found != 2 * a.fullPaths.size() * state.iterations())
        state.SkipWithError("an entry was not found");
    const double lookups = static_cast<double>(state.iterations()) * static_cast<double>(a.fullPaths.size());
    const double archiveSeconds = std::chrono::duration<double>(archiveTime).count();
    const double mapSeconds = std::chrono::duration<double>(mapTime).count();
    // The guards give 0 instead of a division by zero when no time was accumulated.
    state.counters["entries_per_s"] = archiveSeconds > 0 ? lookups / archiveSeconds : 0;
    state.counters["map_entries_per_s"] = mapSeconds > 0 ? lookups / mapSeconds : 0;
    // How many times slower than the plain map: the archive lookups are case-blind over two archives.
    state.counters["ratio_to_map"] = mapSeconds > 0 ? archiveSeconds / mapSeconds : 0;
    FileSystem::destroy();
    PlatformSystem::destroy();
}
BENCHMARK(BM_ArchiveLookup)->Unit(benchmark::kMillisecond);

} // namespace
