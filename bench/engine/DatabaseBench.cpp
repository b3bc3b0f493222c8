// Loading and reading a generated database: 1 base for every 100 entries, every
// tenth entry overriding an earlier one. Loading should grow linearly with the
// entry count: the linearity counter is the time for 20,000 entries over ten
// times the time for 2,000 (goal: under 3); so should loading and reading a
// file whose every entry is based on the one before. Lookups of entries by name
// and of keys within an entry are measured against std::unordered_map lookups
// of the same names in the same run (goal: within 2x).
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <unordered_map>
#include <vector>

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
    gDatabase->compactTables();
}

// Every entry based on the one before, as a hostile or careless file may be.
std::string generateChain(int count)
{
    std::string text = "Chain0 { Type Item Damage 1 }\n";
    for (int i = 1; i < count; ++i)
        text += "Chain" + std::to_string(i) + " { Base Chain" + std::to_string(i - 1) + " Tag" + std::to_string(i) +
                " " + std::to_string(i) + " }\n";
    return text;
}

// Loading, then reading a few keys of every entry as the definitions do.
double secondsToLoadAndRead(const std::string& text)
{
    setReportSink([](int, const String&) {});
    auto start = std::chrono::steady_clock::now();
    loadInto(text);
    int64_t sum = 0;
    for (int i = 0; i < gDatabase->getEntryCount(); ++i) {
        const DatabaseEntry* e = gDatabase->getEntryAt(i);
        sum += e->getType() + e->getInt("Damage") + e->getInt("Missing") + e->getString("Name").size();
    }
    benchmark::DoNotOptimize(sum);
    auto end = std::chrono::steady_clock::now();
    Database::destroy();
    setReportSink(nullptr);
    return std::chrono::duration<double>(end - start).count();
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

void BM_DatabaseChainLinearity(benchmark::State& state)
{
    const std::string small = generateChain(2000);
    const std::string large = generateChain(20000);
    double ratio = 0.0, largeSeconds = 0.0;
    for (auto _ : state) {
        double t2k = 1e9, t20k = 1e9;
        for (int i = 0; i < 3; ++i) {
            t2k = std::min(t2k, secondsToLoadAndRead(small));
            t20k = std::min(t20k, secondsToLoadAndRead(large));
        }
        ratio = t20k / (10.0 * t2k);
        largeSeconds = t20k;
    }
    state.counters["t20k_over_10x_t2k"] = ratio;
    state.counters["t20k_ms"] = largeSeconds * 1000.0;
}
BENCHMARK(BM_DatabaseChainLinearity)->Unit(benchmark::kMillisecond)->Iterations(1);

// Finding entries by name, and keys within an entry (its own keys, no base
// walked), against std::unordered_map of the same names: the name index and
// the keys of one entry.
void BM_DatabaseLookups(benchmark::State& state)
{
    const int count = 20000;
    loadInto(generate(count));
    std::vector<String> names;
    std::unordered_map<std::string, DatabaseEntry*> entryMap;
    for (int i = 0; i < gDatabase->getEntryCount(); ++i) {
        DatabaseEntry* e = gDatabase->getEntryAt(i);
        names.push_back(e->getName());
        entryMap.emplace(e->getName(), e);
    }
    // The same shuffled order for both.
    std::vector<int> order(names.size());
    uint32_t seed = 7;
    for (size_t i = 0; i < order.size(); ++i) {
        seed = seed * 1664525u + 1013904223u;
        order[i] = static_cast<int>((seed >> 8) % names.size());
    }
    // One map per entry of its own keys, for the key baseline.
    const String keys[] = {"Name", "Tag"};
    std::vector<std::unordered_map<std::string, std::string>> keyMaps(names.size());
    for (size_t i = 0; i < names.size(); ++i)
        for (const String& key : keys)
            if (const KeyValue* kv = gDatabase->getEntryAt(static_cast<int>(i))->findKeyValue(key))
                keyMaps[i].emplace(kv->key, kv->value);

    using Clock = std::chrono::steady_clock;
    Clock::duration findTime{}, findMapTime{}, keyTime{}, keyMapTime{};
    int64_t sum = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (int i : order)
            sum += gDatabase->findEntry(names[static_cast<size_t>(i)]) != nullptr;
        const auto t1 = Clock::now();
        for (int i : order)
            sum += entryMap.find(names[static_cast<size_t>(i)]) != entryMap.end();
        const auto t2 = Clock::now();
        for (int i : order) {
            const DatabaseEntry* e = gDatabase->getEntryAt(i);
            for (const String& key : keys)
                sum += static_cast<int64_t>(e->getString(key).size());
        }
        const auto t3 = Clock::now();
        for (int i : order) {
            const auto& map = keyMaps[static_cast<size_t>(i)];
            for (const String& key : keys) {
                auto it = map.find(key);
                sum += it == map.end() ? 0 : static_cast<int64_t>(it->second.size());
            }
        }
        const auto t4 = Clock::now();
        findTime += t1 - t0;
        findMapTime += t2 - t1;
        keyTime += t3 - t2;
        keyMapTime += t4 - t3;
    }
    benchmark::DoNotOptimize(sum);
    auto seconds = [](Clock::duration d) { return std::chrono::duration<double>(d).count(); };
    state.counters["find_ratio_to_map"] = seconds(findTime) / seconds(findMapTime);
    state.counters["key_ratio_to_map"] = seconds(keyTime) / seconds(keyMapTime);
    Database::destroy();
}
BENCHMARK(BM_DatabaseLookups)->Unit(benchmark::kMillisecond);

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
