// The characters list and the unlock pass.
//
// getAvailableCharacters over 100 copies of the corpus's full character (each
// read into fresh objects, the shared covenant save looked for), against
// reading the same files' bytes raw; over_raw is the list's time over the raw
// reads' (goal: at most 3).
//
// applyUnlocks of 200 records (an AdventuresWon threshold and the record
// before as RequiresUnlock) against a profile of 30 adventures, against a
// plain loop making the same 200 comparisons on the same values: the count
// against the threshold, the required name against the names unlocked.
// over_plain is the pass's time over the loop's (goal: at most 5).
#include <benchmark/benchmark.h>
#include <strings.h>

#include <chrono>
#include <string>
#include <vector>

#include "bench/game/SampleServices.h"
#include "client/GameClient.h"
#include "client/PlayerClient.h"
#include "client/PlayerCovenantClient.h"
#include "engine/core/Report.h"
#include "engine/data/PackedData.h"
#include "tests/support/TempDir.h"

namespace {

double seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

constexpr int kCharacters = 100;
constexpr int kRecords = 200;
constexpr int kAdventures = 30;

void BM_AvailableCharactersAgainstRawReads(benchmark::State& state)
{
    SampleServices services(false);
    setReportSink([](int, const String&) {});
    TempDir tmp;
    gFileSystem->setDirectory(kDirUser, tmp.str());
    std::vector<char> bytes;
    PlayerClient player;
    PlayerCovenantClient covenant;
    if (!FileIO::readWholeFile(String(GRIMVALE_CORPUS_DIR) + "/fuzz_character/full_character", bytes) ||
        !player.readCharacter(bytes.data(), static_cast<int>(bytes.size()), &covenant)) {
        state.SkipWithError("the corpus's full character does not read");
        return;
    }
    std::vector<String> paths;
    for (int c = 0; c < kCharacters; ++c) {
        const String name = String::format("chars/Char%03d.chr", c);
        if (!gFileSystem->writeFileAtomic(name, kDirUser, bytes.data(), static_cast<int>(bytes.size()))) {
            state.SkipWithError("the characters cannot be written");
            return;
        }
        paths.push_back(gFileSystem->getFullPath(name, kDirUser));
    }
    double ours = 0.0, raw = 0.0;
    size_t rows = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        Array<Info> list;
        GameClient::getAvailableCharacters(list);
        rows = list.size();
        benchmark::DoNotOptimize(list.data());
        ours += seconds(start);
        start = std::chrono::steady_clock::now();
        for (const String& path : paths) {
            std::vector<char> data;
            benchmark::DoNotOptimize(FileIO::readWholeFile(path, data));
            benchmark::DoNotOptimize(data.data());
        }
        raw += seconds(start);
    }
    if (rows != kCharacters)
        state.SkipWithError("the list does not hold every character");
    state.counters["over_raw"] = ours / raw;
}
BENCHMARK(BM_AvailableCharactersAgainstRawReads)->Unit(benchmark::kMillisecond);

std::string unlockEntries()
{
    std::string text;
    for (int a = 0; a < kAdventures; ++a)
        text += "BenchAdventure" + std::to_string(a) + " { Type Adventure OfficialAdventure 1 }\n";
    for (int r = 0; r < kRecords; ++r) {
        text += "UnlockBench" + std::to_string(r) + " { Type Unlock UnlockName Bench" + std::to_string(r) +
                " AdventuresWon " + std::to_string(1 + r % 40);
        if (r > 0)
            text += " RequiresUnlock Bench" + std::to_string(r - 1);
        text += " }\n";
    }
    return text;
}

void BM_ApplyUnlocksAgainstPlainComparisons(benchmark::State& state)
{
    const std::string entries = unlockEntries();
    SampleServices services(false, entries.c_str());
    setReportSink([](int, const String&) {});
    TempDir tmp;
    gFileSystem->setDirectory(kDirUser, tmp.str());
    GameClient::create();
    gGameClient->buildUnlockList();
    gUserVarSystem->setString("NewUserName", "Bench");
    gGameClient->newUser();
    UserProfile* profile = gGameClient->getUserProfile();
    if (!profile || gGameClient->getUnlocks().count() < kRecords) {
        state.SkipWithError("no profile or records");
        return;
    }
    Stats character;
    character.resize(UserProfile::kStatCount);
    Stats fun;
    fun.resize(UserProfile::kFunStatCount);
    for (int a = 0; a < kAdventures; ++a)
        profile->recordWin(String::format("BenchAdventure%d", a), character, fun, nullptr);
    // The names the pass unlocks are there from the first pass on, as after a load.
    gGameClient->applyUnlocks();
    std::vector<int> thresholds;
    std::vector<std::string> required, unlocked;
    for (int r = 0; r < kRecords; ++r) {
        thresholds.push_back(1 + r % 40);
        required.push_back(r > 0 ? "Bench" + std::to_string(r - 1) : std::string());
    }
    for (const String& name : profile->getUnlocked())
        unlocked.push_back(name.c_str());
    const int count = profile->getNumAdventures();
    double ours = 0.0, plain = 0.0;
    int met = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        gGameClient->applyUnlocks();
        ours += seconds(start);
        start = std::chrono::steady_clock::now();
        met = 0;
        for (int r = 0; r < kRecords; ++r) {
            bool holds = count >= thresholds[static_cast<size_t>(r)];
            const std::string& need = required[static_cast<size_t>(r)];
            if (holds && !need.empty()) {
                bool found = false;
                for (size_t u = 0; u < unlocked.size() && !found; ++u)
                    found = strcasecmp(unlocked[u].c_str(), need.c_str()) == 0;
                holds = found;
            }
            met += holds ? 1 : 0;
        }
        benchmark::DoNotOptimize(met);
        plain += seconds(start);
    }
    state.counters["over_plain"] = ours / plain;
    state.counters["met"] = met;
    GameClient::destroy();
}
BENCHMARK(BM_ApplyUnlocksAgainstPlainComparisons)->Unit(benchmark::kMicrosecond);

} // namespace
