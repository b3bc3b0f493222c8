// The generator's fixed noise source, so that every build writes the same bytes.
#pragma once

#include <cstdint>

struct Noise {
    uint32_t state;
    explicit Noise(uint32_t seed) : state(seed) {}
    // In [-1, 1).
    float next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<float>(state) / 2147483648.0f - 1.0f;
    }
};
