// Loading and reading a generated database: 1 base for every 100 entries, every
// tenth entry overriding an earlier one. Loading should grow linearly with the
// entry count: the linearity counter is the time for 20,000 entries over ten
// times the time for 2,000 (goal: under 3).
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "engine/core/Report.h"
#include "engine/database/Database.h"

namespace {

std::string generate(int count)
{
    std::string text;
    text.reserve(static_cast<size_t>(count) * 96);
    const int bases = count / 100 + 1;
    for (int i = 0; i < bases; ++i)
        text += "Base" + std::to_string(i) + " { Type Item BaseOnly 1 Damage " + std::to_string(i) +
                " Speed 1.5 Tag a Tag b }\n";
    uint32_t seed = 12345;
    for (int i = bases; i < count; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const int base = static_cast<int>(seed >> 8) % bases;
        text += "Entry" + std::to_string(i);
        if (i % 10 == 0)
            text += " overrides Entry" + std::to_string(i / 2);
        text += " {\n    Base Base" + std::to_string(base) + "\n    Name \"Entry " + std::to_string(i) +
                "\"\n    Tag c\n}\n";
    }
    return text;
}

void loadInto(const std::string& text)
{
    Database::create();
    gDatabase->beginSubDatabase("generated.gdb", 0, -1);
    gDatabase->readEntries(text.data(), static_cast<int>(text.size()));
}

double secondsToLoad(const std::string& text)
{
    auto start = std::chrono::steady_clock::now();
    loadInto(text);
    auto end = std::chrono::steady_clock::now();
    Database::destroy();
    return std::chrono::duration<double>(end - start).count();
}

void BM_DatabaseLoad(benchmark::State& state)
{
    const std::string text = generate(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        loadInto(text);
        benchmark::DoNotOptimize(gDatabase->getEntryCount());
        state.PauseTiming();
        Database::destroy();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DatabaseLoad)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_DatabaseLoadLinearity(benchmark::State& state)
{
    const std::string small = generate(2000);
    const std::string large = generate(20000);
    double ratio = 0.0;
    for (auto _ : state) {
        // The best of a few runs each, so one slow run does not decide.
        double t2k = 1e9, t20k = 1e9;
        for (int i = 0; i < 3; ++i) {
            t2k = std::min(t2k, secondsToLoad(small));
            t20k = std::min(t20k, secondsToLoad(large));
        }
        ratio = t20k / (10.0 * t2k);
    }
    state.counters["t20k_over_10x_t2k"] = ratio;
}
BENCHMARK(BM_DatabaseLoadLinearity)->Unit(benchmark::kMillisecond)->Iterations(1);

// 20,000 lookups by name and 200,000 key reads through bases and overrides.
void BM_DatabaseReads(benchmark::State& state)
{
    const int count = 20000;
    loadInto(generate(count));
    Array<String> names;
    for (int i = 0; i < gDatabase->getEntryCount(); ++i)
        names.push_back(gDatabase->getEntryAt(i)->getName());
    const String keys[] = {"Damage", "speed", "Name", "Tag", "Missing"};
    for (auto _ : state) {
        int64_t sum = 0;
        uint32_t seed = 99;
        for (int i = 0; i < count; ++i) {
            seed = seed * 1664525u + 1013904223u;
            DatabaseEntry* e = gDatabase->findEntry(names[static_cast<size_t>((seed >> 8) % names.size())]);
            for (int k = 0; k < 10; ++k) {
                const String& key = keys[k % 5];
                sum += k % 2 ? e->getInt(key, 1) : static_cast<int64_t>(e->getString(key).size());
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * (count + 10 * count));
    Database::destroy();
}
BENCHMARK(BM_DatabaseReads)->Unit(benchmark::kMillisecond);

} // namespace
