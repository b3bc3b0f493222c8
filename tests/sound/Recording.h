// A stereo recording of the wave backend, read with the program's own wave
// reader and measured.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "sound/SoundResources.h"

// A stereo recording as floats, read with the program's own wave reader.
struct Recording {
    int rate = 0;
    std::vector<float> left, right;

    // Appends to left and right, so each file needs a fresh Recording. False means no samples, not
    // two channels, or a format other than 16-bit or 32-bit float.
    bool read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        WaveInfo info;
        readWaveFile(info, bytes.data(), static_cast<uint32_t>(bytes.size()));
        if (info.channels != 2 || !info.samples)
            return false;
        rate = info.sampleRate;
        // 32 bits alone could also be integers; tag 3 marks floats, either directly or as the
        // sub-format of an extensible header.
        const bool floats =
            info.bitsPerSample == 32 &&
            (info.formatTag == 3 || (info.formatTag == kWaveFormatExtensible && info.subFormatTag == 3));
        if (!floats && info.bitsPerSample != 16)
            return false;
        // sampleCount counts both channels together, hence the step of 2; an odd sample at the end
        // has no partner and is dropped.
        for (int i = 0; i + 1 < info.sampleCount; i += 2) {
            float l, r;
            if (floats) {
                // memcpy, as the samples may start at an address that is not aligned for a float.
                std::memcpy(&l, info.samples + 4 * i, 4);
                std::memcpy(&r, info.samples + 4 * (i + 1), 4);
            } else {
                int16_t a, b;
                std::memcpy(&a, info.samples + 2 * i, 2);
                std::memcpy(&b, info.samples + 2 * (i + 1), 2);
                // -32768 becomes -1.0 and 32767 just under 1.0.
                l = a / 32768.0f;
                r = b / 32768.0f;
            }
            left.push_back(l);
            right.push_back(r);
        }
        return true;
    }
    float seconds() const { return rate ? static_cast<float>(left.size()) / rate : 0.0f; }
    // The root mean square of one channel between two times.
    float rms(const std::vector<float>& channel, float from, float to) const
    {
        const size_t a = static_cast<size_t>(from * rate);
        const size_t b = std::min(channel.size(), static_cast<size_t>(to * rate));
        // A span that is empty or starts past the end counts as silence, which also keeps the mean
        // below from dividing by zero. With rate 0 both ends are 0.
        if (b <= a)
            return 0.0f;
        double sum = 0.0;
        for (size_t i = a; i < b; ++i)
            sum += static_cast<double>(channel[i]) * channel[i];
        return static_cast<float>(std::sqrt(sum / static_cast<double>(b - a)));
    }
    float leftRms(float from, float to) const { return rms(left, from, to); }
    float rightRms(float from, float to) const { return rms(right, from, to); }
};
