// The users list over a folder of 100 profiles.
//
// getAvailableUsers lists "chars" and loads every profile into a temporary
// one (each with 40 unlocked names, three adventures won and 20 kill and death
// records of the sample's archetypes), against reading the same files' bytes
// raw. over_raw is the list's time over the raw reads' (goal: at most 3).
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "bench/game/SampleServices.h"
#include "client/GameClient.h"
#include "client/UserProfile.h"
#include "engine/core/Report.h"
#include "tests/support/TempDir.h"

namespace {

double seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

constexpr int kUsers = 100;
constexpr const char* kAdventures = "BenchVale { Type Adventure OfficialAdventure 1 SilverTrophyMinScore 5000 }\n"
                                    "BenchFen { Type Adventure OfficialAdventure 1 }\n"
                                    "BenchMoor { Type Adventure OfficialAdventure 1 }\n";

void BM_AvailableUsersAgainstRawReads(benchmark::State& state)
{
    SampleServices services(false, kAdventures);
    setReportSink([](int, const String&) {});
    TempDir tmp;
    gFileSystem->setDirectory(kDirUser, tmp.str());
    // Each win saves the profile on the way.
    Array<DatabaseEntry*> archetypes;
    for (DatabaseEntry* e = gDatabase->getFirstEntryOfType(kDatabaseEntryTypeMonsterArchetype); e;
         e = gDatabase->getNextEntryOfType(e))
        archetypes.push_back(e);
    Stats character;
    character.resize(UserProfile::kStatCount);
    Stats fun;
    fun.resize(UserProfile::kFunStatCount);
    std::vector<String> paths;
    for (int u = 0; u < kUsers; ++u) {
        gUserVarSystem->setString("NewUserName", String::format("User%03d", u));
        UserProfile p;
        p.create();
        for (int n = 0; n < 40; ++n)
            p.unlock(String::format("Bestiary%d", n));
        for (const char* adventure : {"BenchVale", "BenchFen", "BenchMoor"}) {
            character.set(112, 1000 * u);
            p.recordWin(adventure, character, fun, nullptr);
        }
        for (int k = 0; k < 20 && !archetypes.empty(); ++k) {
            p.recordKill(archetypes[static_cast<size_t>(k) % archetypes.size()]->getIndex());
            p.recordDeath(archetypes[static_cast<size_t>(k + 7) % archetypes.size()]->getIndex());
        }
        p.save();
        paths.push_back(gFileSystem->getFullPath(UserProfile::pathOf(p.getName()), kDirUser));
    }
    double ours = 0.0, raw = 0.0;
    size_t rows = 0, bytes = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        Array<Info> list;
        GameClient::getAvailableUsers(list);
        rows = list.size();
        benchmark::DoNotOptimize(list.data());
        ours += seconds(start);
        start = std::chrono::steady_clock::now();
        bytes = 0;
        for (const String& path : paths) {
            std::vector<char> data;
            if (FileIO::readWholeFile(path, data))
                bytes += data.size();
            benchmark::DoNotOptimize(data.data());
        }
        raw += seconds(start);
    }
    if (rows != kUsers)
        state.SkipWithError("the list does not hold every user");
    state.counters["over_raw"] = ours / raw;
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_AvailableUsersAgainstRawReads)->Unit(benchmark::kMillisecond);

} // namespace
