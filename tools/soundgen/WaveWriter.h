// RIFF/WAVE bytes from samples: the plain form the sample sounds use and the
// variants the tests and fuzz seeds need (a longer fmt body, the extensible
// form, any tag, a data length that lies).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct WaveSpec {
    int formatTag = 1;
    int channels = 1;
    int sampleRate = 22050;
    int bitsPerSample = 16;
    // Bytes of the fmt body past the first 16 (2 for an 18-byte body); ignored when extensible.
    int fmtExtra = 0;
    // The 40-byte extensible body with this sub-format tag (format tag 0xFFFE).
    bool extensible = false;
    int subFormat = 1;
    // When not negative, the data chunk's length field says this instead of the truth.
    int64_t dataLength = -1;
};

// The whole file for these sample bytes.
std::string makeWave(const WaveSpec& spec, const std::string& sampleBytes);
// 16-bit little-endian bytes of the samples, clamped to [-1, 1].
std::string pcm16(const std::vector<float>& samples);
