// Name hashing, case-blind comparison and token parsing, each timed against a
// plain baseline over the same data in the same run; the ratio is the figure.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/String.h"
#include "engine/core/TokenParser.h"

namespace {

using Clock = std::chrono::steady_clock;

// Deterministic pseudo-random numbers, so every run measures the same data.
struct Lcg {
    uint32_t state = 12345;
    uint32_t next()
    {
        // The low 8 bits are dropped because they repeat soonest in a generator modulo 2^32, and
        // callers use remainders and the last bit.
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
};

const std::vector<String>& names()
{
    // Built once and then shared. The benchmarks fetch it before their timed loops, so building it
    // is not measured.
    static const std::vector<String> list = [] {
        static const char* const words[] = {"Sword", "shield", "HELM",  "Potion", "scroll", "Ring", "amulet",
                                            "Boots", "gloves", "Staff", "ARROW",  "bolt",   "Gem",  "Tome"};
        Lcg rng;
        std::vector<String> out;
        out.reserve(100000);
        // Two of the 14 words and five digits, as in Swordshield_00042, give names of 12 to 18
        // characters. The 14 must match the length of words, or the index runs past it or leaves
        // words out.
        for (int i = 0; i < 100000; ++i)
            out.push_back(
                String::format("%s%s_%05u", words[rng.next() % 14], words[rng.next() % 14], rng.next() % 100000));
        return out;
    }();
    return list;
}

// The same names, case changed at random: every comparison walks the whole name.
const std::vector<String>& recasedNames()
{
    static const std::vector<String> list = [] {
        Lcg rng;
        // Starts from a copy, so entry i here always pairs with entry i of names(). About half of
        // the letters are put in upper case, and those already upper stay so.
        std::vector<String> out = names();
        for (String& s : out)
            for (char& c : s)
                if (rng.next() & 1)
                    c = static_cast<char>(asciiUpper(static_cast<unsigned char>(c)));
        return out;
    }();
    return list;
}

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Takes total seconds for both sides and the number of items each handled. For example, 0.002 s
// over 100,000 names is 20 ns per name. A zero divisor gives 0 instead of infinity or NaN.
void setRatio(benchmark::State& state, double subject, double baseline, double items, const char* unit)
{
    state.counters["ratio"] = baseline > 0 ? subject / baseline : 0.0;
    state.counters[std::string(unit) + "_ns"] = items > 0 ? subject * 1e9 / items : 0.0;
    state.counters[std::string("baseline_") + unit + "_ns"] = items > 0 ? baseline * 1e9 / items : 0.0;
}

// Baseline: the standard library's string hash.
void BM_NameHash(benchmark::State& state)
{
    const std::vector<String>& list = names();
    const std::hash<std::string> stdHash;
    Clock::duration subject{}, baseline{};
    double items = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        // Adding up the hashes and handing the sum to DoNotOptimize, before the clock is read,
        // keeps the compiler from dropping the loop.
        uint32_t sum = 0;
        for (const String& s : list)
            sum += s.getHash();
        benchmark::DoNotOptimize(sum);
        auto t1 = Clock::now();
        size_t base = 0;
        for (const String& s : list)
            base += stdHash(s);
        benchmark::DoNotOptimize(base);
        auto t2 = Clock::now();
        subject += t1 - t0;
        baseline += t2 - t1;
        // Counted once per pass although both loops walk the list, since setRatio divides each
        // side by the same number.
        items += static_cast<double>(list.size());
    }
    setRatio(state, seconds(subject), seconds(baseline), items, "name");
}
BENCHMARK(BM_NameHash);

// Baseline: case-sensitive comparison of the same pairs.
void BM_CompareNoCase(benchmark::State& state)
{
    const std::vector<String>& list = names();
    const std::vector<String>& other = recasedNames();
    Clock::duration subject{}, baseline{};
    double items = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        int equal = 0;
        // Counts the pairs found equal, which serves both as a result the compiler must keep and
        // as the check below.
        for (size_t i = 0; i < list.size(); ++i)
            equal += list[i].compareNoCase(other[i]) == 0;
        benchmark::DoNotOptimize(equal);
        auto t1 = Clock::now();
        int base = 0;
        for (size_t i = 0; i < list.size(); ++i)
            base += list[i].compare(other[i]) == 0;
        benchmark::DoNotOptimize(base);
        auto t2 = Clock::now();
        // Paired names differ in case alone, so every one has to match. The baseline's count is
        // not checked, as it depends on how many names kept their case.
        if (equal != static_cast<int>(list.size()))
            state.SkipWithError("case-blind comparison failed");
        subject += t1 - t0;
        baseline += t2 - t1;
        items += static_cast<double>(list.size());
    }
    setRatio(state, seconds(subject), seconds(baseline), items, "name");
}
BENCHMARK(BM_CompareNoCase);

// About 10 MB shaped like the data files: blocks of keys and values, numbers,
// quoted texts, braces and comments.
const std::string& dataFile()
{
    static const std::string text = [] {
        static const char* const keys[] = {"Name", "BaseDamage", "Speed", "Model", "Icon", "Radius", "Level", "Sound"};
        Lcg rng;
        std::string out;
        // The size is tested only before each entry, so the last one runs past 10 MB; the extra
        // 4,096 bytes hold it without another allocation.
        out.reserve(10 * 1024 * 1024 + 4096);
        int entry = 0;
        while (out.size() < 10u * 1024u * 1024u) {
            out += "// entry " + std::to_string(entry) + "\n";
            out += "Item" + std::to_string(entry++) + " {\n";
            for (int k = 0; k < 8; ++k) {
                out += "  ";
                out += keys[rng.next() % 8];
                // Four kinds of value: a whole number, a decimal, a quoted text with a blank
                // inside, and three numbers ending in -1.
                switch (rng.next() % 4) {
                case 0: out += " " + std::to_string(rng.next() % 1000); break;
                case 1: out += " " + std::to_string(rng.next() % 100) + "." + std::to_string(rng.next() % 100); break;
                case 2: out += " \"Models/Item" + std::to_string(rng.next() % 500) + " mesh\""; break;
                default:
                    out += " " + std::to_string(rng.next() % 10) + " " + std::to_string(rng.next() % 10) + " -1";
                    break;
                }
                out += "\n";
            }
            out += "}\n";
        }
        return out;
    }();
    return text;
}

// Splits at blanks and line ends with memchr, copying each piece like a token.
size_t memchrSplit(const std::string& text, std::string& token)
{
    // For "  Speed 12" the two leading blanks give empty pieces, which are skipped, and the count
    // is 2. Quotes and comments mean nothing here: a quoted text is cut at its blank, and "//
    // entry 5" counts as three pieces.
    size_t count = 0;
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end) {
        const char* lineEnd = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
        if (!lineEnd)
            lineEnd = end;
        while (p < lineEnd) {
            const char* blank = static_cast<const char*>(std::memchr(p, ' ', static_cast<size_t>(lineEnd - p)));
            if (!blank)
                blank = lineEnd;
            if (blank > p) {
                // Copies into the caller's string, which reuses its storage from piece to piece.
                token.assign(p, static_cast<size_t>(blank - p));
                ++count;
            }
            // After the last piece blank equals lineEnd, so this steps past the line and ends the
            // inner loop.
            p = blank + 1;
        }
        p = lineEnd + 1;
    }
    return count;
}

void BM_TokenParser(benchmark::State& state)
{
    const std::string& text = dataFile();
    Clock::duration subject{}, baseline{};
    double bytes = 0;
    size_t tokens = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        // Setting up the parser is part of the measured time, once for the whole text.
        TokenParser parser;
        parser.setText(text.data(), static_cast<int>(text.size()), true);
        String token;
        size_t count = 0;
        while (parser.getToken(token, true))
            ++count;
        benchmark::DoNotOptimize(token.data());
        auto t1 = Clock::now();
        std::string piece;
        size_t base = memchrSplit(text, piece);
        benchmark::DoNotOptimize(piece.data());
        auto t2 = Clock::now();
        // The two counts are not compared, because the baseline splits by simpler rules and need
        // not find the same pieces.
        benchmark::DoNotOptimize(base);
        subject += t1 - t0;
        baseline += t2 - t1;
        bytes += static_cast<double>(text.size());
        // Every pass parses the same text, so the count of the last one stands for all.
        tokens = count;
    }
    state.counters["ratio"] = seconds(baseline) > 0 ? seconds(subject) / seconds(baseline) : 0.0;
    state.counters["parser_MBps"] = seconds(subject) > 0 ? bytes / seconds(subject) / 1e6 : 0.0;
    state.counters["baseline_MBps"] = seconds(baseline) > 0 ? bytes / seconds(baseline) / 1e6 : 0.0;
    state.counters["tokens"] = static_cast<double>(tokens);
    // The library divides these bytes by its own time for the whole loop, baseline included;
    // parser_MBps is the figure for the parser alone.
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_TokenParser)->Unit(benchmark::kMillisecond);

} // namespace
