// Saving and loading a full character: the seed corpus's character of the
// sample (inventory, a quest, use slots, two recruits, gates, a message).
//
// save is writeCharacter into a stream and its atomic write into the user
// folder, as saveCharacter does it, against the atomic write of the same
// bytes; load is loadCharacter, against reading the same file raw.
// over_raw is ours over the raw time (goal: at most 3).
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "bench/game/SampleServices.h"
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

const char* const kCharacterPath = "chars/Bench.chr";

// The full character of the corpus read into the player; false when it is not there or does not read.
bool readFullCharacter(PlayerClient& player, PlayerCovenantClient& covenant)
{
    std::vector<char> bytes;
    return FileIO::readWholeFile(String(GRIMVALE_CORPUS_DIR) + "/fuzz_character/full_character", bytes) &&
           player.readCharacter(bytes.data(), static_cast<int>(bytes.size()), &covenant);
}

void BM_SaveCharacterAgainstRawWrite(benchmark::State& state)
{
    SampleServices services(false);
    setReportSink([](int, const String&) {});
    TempDir tmp;
    gFileSystem->setDirectory(kDirUser, tmp.str());
    PlayerClient player;
    PlayerCovenantClient covenant;
    if (!readFullCharacter(player, covenant)) {
        state.SkipWithError("the corpus's full character does not read");
        return;
    }
    double ours = 0.0, raw = 0.0;
    int size = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        PackedData s;
        player.writeCharacter(s, &covenant);
        benchmark::DoNotOptimize(gFileSystem->writeFileAtomic(kCharacterPath, kDirUser, s.getData(), s.getSize()));
        ours += seconds(start);
        size = s.getSize();
        start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(gFileSystem->writeFileAtomic(kCharacterPath, kDirUser, s.getData(), s.getSize()));
        raw += seconds(start);
    }
    state.counters["over_raw"] = ours / raw;
    state.counters["bytes"] = size;
}
BENCHMARK(BM_SaveCharacterAgainstRawWrite)->Unit(benchmark::kMicrosecond);

void BM_LoadCharacterAgainstRawRead(benchmark::State& state)
{
    SampleServices services(false);
    setReportSink([](int, const String&) {});
    TempDir tmp;
    gFileSystem->setDirectory(kDirUser, tmp.str());
    PlayerClient player;
    PlayerCovenantClient covenant;
    if (!readFullCharacter(player, covenant)) {
        state.SkipWithError("the corpus's full character does not read");
        return;
    }
    PackedData s;
    player.writeCharacter(s, &covenant);
    if (!gFileSystem->writeFileAtomic(kCharacterPath, kDirUser, s.getData(), s.getSize())) {
        state.SkipWithError("the character cannot be written");
        return;
    }
    const String full = gFileSystem->getFullPath(kCharacterPath, kDirUser);
    double ours = 0.0, raw = 0.0;
    bool loaded = true;
    for (auto _ : state) {
        // The fresh objects are the caller's, not the load's: made before the clock starts.
        PlayerClient fresh;
        PlayerCovenantClient freshCovenant;
        auto start = std::chrono::steady_clock::now();
        loaded = fresh.loadCharacter("Bench", &freshCovenant) && loaded;
        ours += seconds(start);
        start = std::chrono::steady_clock::now();
        std::vector<char> data;
        benchmark::DoNotOptimize(FileIO::readWholeFile(full, data));
        benchmark::DoNotOptimize(data.data());
        raw += seconds(start);
    }
    if (!loaded)
        state.SkipWithError("the character does not load");
    state.counters["over_raw"] = ours / raw;
    state.counters["bytes"] = s.getSize();
}
BENCHMARK(BM_LoadCharacterAgainstRawRead)->Unit(benchmark::kMicrosecond);

} // namespace
