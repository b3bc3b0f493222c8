// The record holders over 1,000 saved records of the sample's definitions.
//
// getRecordHolder finds the holder of every statistic (114 character, 29 fun
// and 13 other values, each monster pair of a type of the sample with its
// packed levels), against a plain maximum over the same values in the same
// loops. over_max is the holders' time over the maximum's (goal: at most 3).
// The records stay as they are between the rounds, as between the interface's
// asks, so the monster pairs' kill values are computed in the first round only.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "bench/game/SampleServices.h"
#include "client/SavedPlayerStats.h"
#include "engine/core/Report.h"
#include "game/defs/MonsterType.h"
#include "game/enums/NameTables.h"

namespace {

double seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

constexpr int kRecords = 1000;

void BM_RecordHoldersAgainstPlainMaximum(benchmark::State& state)
{
    SampleServices services(false);
    setReportSink([](int, const String&) {});
    Array<int> monsters;
    for (int i = 0; i < gGameDefinitions->getNumMonsterTypes(); ++i)
        if (const DatabaseEntry* e = gGameDefinitions->getMonsterType(i)->entry)
            monsters.push_back(e->getIndex());
    SavedPlayerStatsList list;
    uint32_t seed = 12345;
    auto next = [&seed](int range) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int>((seed >> 8) % static_cast<uint32_t>(range));
    };
    for (int r = 0; r < kRecords; ++r) {
        auto record = std::make_unique<SavedPlayerStats>();
        record->playerName = String::format("Hero%d", r);
        record->covenantName = "Oakhold";
        for (int i = 0; i < SavedPlayerStats::kNormalCount; ++i)
            record->normal.set(i, next(100000));
        record->normal.set(kCharacterStatClass, next(4));
        for (int i = 0; i < SavedPlayerStats::kFunCount; ++i)
            record->fun.set(i, next(100000));
        for (int pair : {8, 10, 12, 14}) {
            record->fun.set(pair, monsters.empty() ? -1 : monsters[static_cast<size_t>(next(monsters.count()))]);
            record->fun.set(pair + 1, (1 + next(30)) | (next(8) << 8) | ((1 + next(30)) << 16));
        }
        for (int i = 0; i < SavedPlayerStats::kOtherCount; ++i)
            record->other.set(i, next(100000));
        list.add(std::move(record));
    }
    struct Block {
        int type;
        int count;
    };
    const Block blocks[] = {{kStatTypeGlobalNormal, SavedPlayerStats::kNormalCount},
                            {kStatTypeGlobalFun, SavedPlayerStats::kFunCount},
                            {kStatTypeGlobalOther, SavedPlayerStats::kOtherCount}};
    double ours = 0.0, plain = 0.0;
    int64_t sum = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        for (const Block& b : blocks)
            for (int s = 0; s < b.count; ++s) {
                String text;
                int value = 0;
                list.getRecordHolder(b.type, s, text, value);
                sum += value;
                benchmark::DoNotOptimize(text.data());
            }
        ours += seconds(start);
        start = std::chrono::steady_clock::now();
        for (const Block& b : blocks)
            for (int s = 0; s < b.count; ++s) {
                int best = 0;
                const SavedPlayerStats* holder = nullptr;
                for (int r = 0; r < list.getCount(); ++r) {
                    const SavedPlayerStats* record = list.getRecord(r);
                    const Stats& values = b.type == kStatTypeGlobalNormal ? record->normal
                                          : b.type == kStatTypeGlobalFun  ? record->fun
                                                                          : record->other;
                    if (!holder || values.get(s) > best) {
                        best = values.get(s);
                        holder = record;
                    }
                }
                sum += best;
                benchmark::DoNotOptimize(holder);
            }
        plain += seconds(start);
    }
    benchmark::DoNotOptimize(sum);
    if (monsters.empty())
        state.SkipWithError("the sample has no monster types");
    state.counters["over_max"] = ours / plain;
}
BENCHMARK(BM_RecordHoldersAgainstPlainMaximum)->Unit(benchmark::kMillisecond);

} // namespace
