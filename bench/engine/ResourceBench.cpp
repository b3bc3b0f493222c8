// Requesting, loading and getting 5,000 small files through the loader thread,
// from loose files and from an archive, against reading the same files with
// plain fread on one thread in the same run; and, to tell the loader's share
// from the file system's, against reading them through the file system alone.
// Each runs twice: with the loader free to take a core of its own, and with
// the main thread and the loader pinned to one core (goal: within 2.5x of
// fread), as on a machine whose other cores are busy.
#include <benchmark/benchmark.h>
#include <sched.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/files/FileSystem.h"
#include "engine/resources/ResourceSystem.h"
#include "engine/uservars/UserVarSystem.h"
#include "tests/support/TestFileSystem.h"
#include "tests/support/TestPlatformSystem.h"
#include "tests/support/ZipWriter.h"

namespace fs = std::filesystem;

namespace {

constexpr int kFiles = 5000;

// The same 5,000 texts of a few hundred bytes as loose files and inside an archive.
struct Files {
    Files()
    {
        std::string pattern = (fs::temp_directory_path() / "grimvale-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        root = pattern;
        const std::string assets = root + "/app/Assets";
        fs::create_directories(assets + "/Loose");
        std::vector<ZipItem> items;
        for (int i = 0; i < kFiles; ++i) {
            const std::string body(200 + i % 300, static_cast<char>('a' + i % 26));
            char name[32];
            std::snprintf(name, sizeof name, "%04d.txt", i);
            const std::string loose = std::string("Loose/") + name;
            FILE* f = std::fopen((assets + "/" + loose).c_str(), "wb");
            if (!f || std::fwrite(body.data(), 1, body.size(), f) != body.size())
                std::abort();
            std::fclose(f);
            looseNames.push_back(loose);
            fullPaths.push_back(assets + "/" + loose);
            const std::string packed = std::string("Packed/") + name;
            items.push_back({packed, body});
            packedNames.push_back(packed);
        }
        if (!writeZip(assets + "/bench.zip", items))
            std::abort();
        // As an installed game's folders are: not changed for a while.
        const auto installed = fs::file_time_type::clock::now() - std::chrono::hours(1);
        for (const auto& entry : fs::recursive_directory_iterator(root))
            if (entry.is_directory())
                fs::last_write_time(entry.path(), installed);
        fs::last_write_time(root, installed);
    }
    ~Files()
    {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    std::string root;
    std::vector<String> looseNames;
    std::vector<String> packedNames;
    std::vector<std::string> fullPaths;
};

Files& files()
{
    static Files f;
    return f;
}

size_t freadAll(const std::vector<std::string>& paths)
{
    size_t total = 0;
    std::vector<char> buffer;
    for (const std::string& p : paths) {
        FILE* f = std::fopen(p.c_str(), "rb");
        if (!f)
            continue;
        std::fseek(f, 0, SEEK_END);
        const long size = std::ftell(f);
        std::fseek(f, 0, SEEK_SET);
        buffer.resize(static_cast<size_t>(size));
        total += std::fread(buffer.data(), 1, buffer.size(), f);
        std::fclose(f);
    }
    return total;
}

// Pins the calling thread to the core it runs on while it lives; threads it
// starts meanwhile inherit the pin.
class OneCore {
public:
    OneCore()
    {
        pinned_ = sched_getaffinity(0, sizeof saved_, &saved_) == 0;
        if (!pinned_)
            return;
        cpu_set_t one;
        CPU_ZERO(&one);
        int cpu = sched_getcpu();
        if (cpu < 0 || !CPU_ISSET(cpu, &saved_))
            for (cpu = 0; cpu < CPU_SETSIZE && !CPU_ISSET(cpu, &saved_); ++cpu) {}
        CPU_SET(cpu, &one);
        pinned_ = sched_setaffinity(0, sizeof one, &one) == 0;
    }
    ~OneCore()
    {
        if (pinned_)
            sched_setaffinity(0, sizeof saved_, &saved_);
    }
    OneCore(const OneCore&) = delete;
    OneCore& operator=(const OneCore&) = delete;
    bool pinned() const { return pinned_; }

private:
    cpu_set_t saved_;
    bool pinned_ = false;
};

void loadThroughLoader(benchmark::State& state, const std::vector<String>& names)
{
    Files& f = files();
    // Before the loader starts, so that it inherits the core.
    std::unique_ptr<OneCore> oneCore(state.range(0) != 0 ? new OneCore : nullptr);
    if (oneCore && !oneCore->pinned()) {
        state.SkipWithError("cannot pin to one core");
        return;
    }
    PlatformSystem::install(new TestPlatformSystem);
    FileSystem::install(new TestFileSystem(f.root), "Assets");
    gFileSystem->openArchives();
    UserVarSystemBase::install(new UserVarSystemBase());

    using Clock = std::chrono::steady_clock;
    Clock::duration loaderTime{}, freadTime{}, fileSystemTime{};
    size_t loaded = 0;
    for (auto _ : state) {
        ResourceSystem::create();
        gResourceSystem->init();
        std::vector<ResourceHandle> handles(names.size());
        const auto t0 = Clock::now();
        for (size_t i = 0; i < names.size(); ++i)
            gResourceSystem->request(names[i], handles[i]);
        for (const ResourceHandle& h : handles) {
            Resource* r = gResourceSystem->get(h);
            loaded += r && r->getSize() > 0;
        }
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(freadAll(f.fullPaths));
        const auto t2 = Clock::now();
        std::vector<char> data;
        for (const String& name : names)
            benchmark::DoNotOptimize(gFileSystem->readFile(name, data));
        const auto t3 = Clock::now();
        loaderTime += t1 - t0;
        freadTime += t2 - t1;
        fileSystemTime += t3 - t2;
        handles.clear();
        ResourceSystem::destroy();
    }
    if (loaded != names.size() * state.iterations())
        state.SkipWithError("a file did not load");
    const double count = static_cast<double>(state.iterations()) * static_cast<double>(names.size());
    const double loaderSeconds = std::chrono::duration<double>(loaderTime).count();
    const double freadSeconds = std::chrono::duration<double>(freadTime).count();
    state.counters["files_per_s"] = loaderSeconds > 0 ? count / loaderSeconds : 0;
    state.counters["fread_files_per_s"] = freadSeconds > 0 ? count / freadSeconds : 0;
    // Goal: within 2x of plain fread with a free core, 2.5x on one.
    state.counters["one_core"] = oneCore ? 1 : 0;
    state.counters["ratio_to_fread"] = freadSeconds > 0 ? loaderSeconds / freadSeconds : 0;
    const double fileSystemSeconds = std::chrono::duration<double>(fileSystemTime).count();
    state.counters["ratio_to_filesystem"] = fileSystemSeconds > 0 ? loaderSeconds / fileSystemSeconds : 0;

    UserVarSystemBase::destroy();
    FileSystem::destroy();
    PlatformSystem::destroy();
}

void BM_LoaderLooseFiles(benchmark::State& state) { loadThroughLoader(state, files().looseNames); }
BENCHMARK(BM_LoaderLooseFiles)->ArgName("one_core")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_LoaderArchive(benchmark::State& state) { loadThroughLoader(state, files().packedNames); }
BENCHMARK(BM_LoaderArchive)->ArgName("one_core")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
