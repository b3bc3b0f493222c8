/*
 * Keeps one 32-bit linear congruential state per stream and turns its steps into the draws other
 * code asks for. step advances a state, randomRaw reaches it through the global instance, and
 * randomFloat cuts a fraction out of the result. The other draws scale that fraction, at one step
 * per number, so adding or dropping a draw shifts everything later on the same stream.
 */
#include "engine/core/RandomSystem.h"

#include <climits>
#include <cmath>
#include <ctime>
#include <unordered_map>

#include "engine/core/Saturate.h"

RandomSystem* gRandomSystem = nullptr;

namespace {

// The integer part of n x f for f in [0, 1), a result of n turned into n - 1.
// Done in double: exact for every 32-bit n, so no float rounding reaches n.
// An empty range (n <= 0) gives 0, never -1: callers index with the result.
int64_t scaleToCount(int64_t n, float f)
{
    if (n <= 0)
        return 0;
    auto v = static_cast<int64_t>(static_cast<double>(n) * static_cast<double>(f));
    if (v == n)
        v = n - 1;
    return v;
}

} // namespace

void RandomSystem::create()
{
    // A second call keeps the existing instance, and with it the states of its streams.
    if (!gRandomSystem)
        gRandomSystem = new RandomSystem();
}

void RandomSystem::destroy()
{
    delete gRandomSystem;
    gRandomSystem = nullptr;
}

RandomSystem::RandomSystem() : mStates(kStreamCount, static_cast<uint32_t>(std::time(nullptr)))
{
    for (int s = 0; s < kStreamCount; ++s)
        for (int i = 0; i < 3; ++i)
            step(s);
}

// The new state is also the output, so a raw draw handed back to setSeed resumes the sequence
// right after it.
uint32_t RandomSystem::step(int stream)
{
    if (!mStates.validIndex(stream))
        return 0;
    uint32_t& state = mStates[static_cast<size_t>(stream)];
    state = state * kMultiplier + kIncrement;
    return state;
}

void RandomSystem::setSeed(int stream, uint32_t value)
{
    if (mStates.validIndex(stream))
        mStates[static_cast<size_t>(stream)] = value;
}

uint32_t RandomSystem::randomRaw(int stream) { return gRandomSystem ? gRandomSystem->step(stream) : 0; }

void RandomSystem::seedStream(int stream, uint32_t value)
{
    if (gRandomSystem)
        gRandomSystem->setSeed(stream, value);
}

float RandomSystem::randomFloat(int stream)
{
    // The low bits of such a generator repeat after short periods, so higher ones are used. The
    // state 0x40000000 gives 16384, hence 0.5.
    return static_cast<float>((randomRaw(stream) >> 16) & 0x7FFF) / 32768.0f;
}

float RandomSystem::randomRange(float min, float max, int stream) { return min + (max - min) * randomFloat(stream); }

float RandomSystem::randomScaled(float scale, int stream) { return randomFloat(stream) * scale; }

int RandomSystem::randomInt(int n, int stream) { return static_cast<int>(scaleToCount(n, randomFloat(stream))); }

int RandomSystem::randomIntRange(int min, int max, int stream)
{
    // Widened first because max - min can overflow an int. For 3 to 5 the span is 3, and a
    // fraction of 0.5 gives 3 + 1 = 4.
    int64_t span = static_cast<int64_t>(max) - min + 1;
    return static_cast<int>(min + scaleToCount(span, randomFloat(stream)));
}

bool RandomSystem::coinFlip(int stream) { return scaleToCount(100, randomFloat(stream)) < 50; }

int RandomSystem::randomRound(float x)
{
    float f = randomFloat(0);
    if (x >= 0.0f) {
        double whole = std::floor(static_cast<double>(x));
        // 2.25 becomes 3 when the draw is below 0.25, else 2. The strict comparison leaves whole
        // numbers unchanged even when the draw is 0.
        return saturatingInt(whole + (static_cast<double>(x) - whole > f ? 1.0 : 0.0));
    }
    double whole = std::ceil(static_cast<double>(x));
    return saturatingInt(whole - (whole - static_cast<double>(x) > f ? 1.0 : 0.0));
}

float RandomSystem::varyByPercent(float value, float fraction)
{
    return value + value * fraction * (2.0f * randomFloat(0) - 1.0f);
}

void RandomSystem::pickDistinct(int n, int k, Array<int>& out, int stream)
{
    int m = n < k ? n : k;
    if (m <= 0)
        return;
    out.clear();
    out.reserve(static_cast<size_t>(m));
    // The pool 0..n-1 is virtual: only swapped-out slots are stored, so a large
    // n costs nothing beyond the picks.
    std::unordered_map<int, int> moved;
    auto slot = [&moved](int i) {
        auto it = moved.find(i);
        return it == moved.end() ? i : it->second;
    };
    int left = n;
    for (int p = 0; p < m; ++p) {
        int i = static_cast<int>(scaleToCount(left, randomFloat(stream)));
        int picked = slot(i);
        out.push_back(picked);
        // The last live value fills the hole and the pick moves behind the live range. With n = 5,
        // drawing slot 1 picks 1; slot 1 then holds 4, so drawing it again picks 4.
        moved[i] = slot(left - 1);
        moved[left - 1] = picked;
        --left;
    }
}
