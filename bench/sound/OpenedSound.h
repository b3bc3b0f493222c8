// The sound benchmarks' services: the real driver open on OpenAL-soft's null
// output (ALSOFT_DRIVERS=null) over a folder with one wave, "tone.wav".
#pragma once

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Report.h"
#include "sound/OpenALDriver.h"
#include "tests/sound/SoundServices.h"
#include "tests/support/TempDir.h"
#include "tools/soundgen/WaveWriter.h"

inline std::string sineWave(float seconds)
{
    std::vector<float> samples(static_cast<size_t>(seconds * 22050));
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.4f * std::sin(6.2831853f * 440.0f * static_cast<float>(i) / 22050.0f);
    return makeWave(WaveSpec(), pcm16(samples));
}

// The services with the real driver open on the null output, over a folder with one wave.
struct Opened {
    explicit Opened(float waveSeconds)
    {
        setReportSink([](int, const String&) {});
        setenv("ALSOFT_DRIVERS", "null", 0);
        tmp.write("Assets/tone.wav", sineWave(waveSeconds));
        services = std::make_unique<SoundServices>(tmp.str() + "/Assets");
        ok = gSoundSystem->init(new OpenALDriver);
    }
    // False, and the benchmark skipped, without a device.
    bool ready(benchmark::State& state) const
    {
        if (!ok)
            state.SkipWithError("no OpenAL device");
        return ok;
    }

    TempDir tmp;
    std::unique_ptr<SoundServices> services;
    bool ok = false;
};
