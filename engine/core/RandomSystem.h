// Six independent pseudo-random streams. Every draw names its stream so that a
// subsystem can reseed its own and replay the same sequence without disturbing
// the others:
//   0 general (the default), 1 world generation, 2 level generation,
//   3 reseeded right before use for repeatable short sequences and the packet
//     scrambler's keystream, 4 the name generator, 5 the client's cosmetic draws
//     (which a local game must not take from the server's stream 0).
#pragma once

#include <cstdint>

#include "engine/core/Containers.h"

class RandomSystem {
public:
    static constexpr int kStreamCount = 6;

    // One step: state = state * kMultiplier + kIncrement (mod 2^32).
    // These constants are fixed forever: both ends of a connection draw the
    // scrambler's keystream from them, and seeded worlds, levels, names and quest
    // texts must repeat bit for bit across builds and versions.
    static constexpr uint32_t kMultiplier = 1664525u;
    static constexpr uint32_t kIncrement = 1013904223u;

    // Creates the global instance when there is none.
    static void create();
    static void destroy();

    // Every stream starts from the calendar time in seconds, advanced three times.
    RandomSystem();

    // Advances the stream and returns the new state. A stream outside 0..5
    // returns 0 and changes nothing.
    uint32_t step(int stream);
    void setSeed(int stream, uint32_t value);
    // The stream's state, for setSeed to put back; 0 outside 0..5.
    uint32_t getState(int stream) const
    {
        return mStates.validIndex(stream) ? mStates[static_cast<size_t>(stream)] : 0;
    }

    // The static forms below act on the global instance; without one they draw
    // nothing and behave as if every draw gave 0.
    static uint32_t randomRaw(int stream);
    static void seedStream(int stream, uint32_t value);

    // Bits 16..30 of one step over 32768: [0, 1) in steps of 1/32768.
    static float randomFloat(int stream = 0);
    // [min, max)
    static float randomRange(float min, float max, int stream = 0);
    // [0, scale)
    static float randomScaled(float scale, int stream = 0);
    // [0, n); 0 when n <= 0
    static int randomInt(int n, int stream = 0);
    // [min, max]; min when max < min
    static int randomIntRange(int min, int max, int stream = 0);
    static bool coinFlip(int stream = 0);
    // Stream 0: floor(x) plus one with probability frac(x) (mirrored for x < 0),
    // so the expected result is x.
    static int randomRound(float x);
    // Stream 0: uniform in [value - value * fraction, value + value * fraction).
    static float varyByPercent(float value, float fraction);
    // min(n, k) distinct integers of [0, n) in random order, one step per pick;
    // out is left alone when that is 0 or less.
    static void pickDistinct(int n, int k, Array<int>& out, int stream = 0);

private:
    Array<uint32_t> mStates;
};

extern RandomSystem* gRandomSystem;
