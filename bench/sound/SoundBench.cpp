// The sound system's frame and the wave processor, each against the OpenAL
// work it cannot do without, measured in the same run on OpenAL-soft's null
// output (ALSOFT_DRIVERS=null):
//   BM_SoundUpdate254 / BM_SourceStateQueries256   the frame with 254 sounds playing
//   BM_WaveProcessor2s / BM_BufferData2s            a 2 s wave loaded into a buffer
#include <benchmark/benchmark.h>

#include <cmath>

#include "bench/sound/OpenedSound.h"
#include "sound/OpenALDriver.h"
#include "sound/SoundResources.h"
#include "tools/soundgen/WaveWriter.h"

namespace {

void BM_SourceStateQueries256(benchmark::State& state)
{
    Opened opened(1.0f);
    if (!opened.ready(state))
        return;
    ALuint sources[256];
    alGenSources(256, sources);
    for (auto _ : state) {
        ALint sum = 0;
        for (ALuint s : sources) {
            ALint value = 0;
            alGetSourcei(s, AL_SOURCE_STATE, &value);
            sum += value;
        }
        benchmark::DoNotOptimize(sum);
    }
    alDeleteSources(256, sources);
}
BENCHMARK(BM_SourceStateQueries256);

void BM_SoundUpdate254(benchmark::State& state)
{
    // Long enough to play through the whole measurement.
    Opened opened(120.0f);
    if (!opened.ready(state))
        return;
    const ResourceHandle tone = SoundServices::request("tone.wav");
    gResourceSystem->getIfFound(tone);
    for (int i = 0; i < 254; ++i)
        gSoundSystem->playSound(tone, -1, 0, false, Position3(0, Vector3(10.0f * i, 0.0f, 0.0f)));
    for (auto _ : state)
        gSoundSystem->update();
    state.counters["playing"] = static_cast<double>(gSoundDriver->getNumPlaying());
}
BENCHMARK(BM_SoundUpdate254);

void BM_BufferData2s(benchmark::State& state)
{
    Opened opened(1.0f);
    if (!opened.ready(state))
        return;
    const std::string file = sineWave(2.0f);
    const std::string samples = file.substr(44);
    for (auto _ : state) {
        ALuint buffer = 0;
        alGenBuffers(1, &buffer);
        alBufferData(buffer, AL_FORMAT_MONO16, samples.data(), static_cast<ALsizei>(samples.size()), 22050);
        alDeleteBuffers(1, &buffer);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(samples.size()));
}
BENCHMARK(BM_BufferData2s);

void BM_WaveProcessor2s(benchmark::State& state)
{
    Opened opened(1.0f);
    if (!opened.ready(state))
        return;
    std::string file = sineWave(2.0f);
    const FileProcessorInfo* processor = gResourceSystem->findFileProcessor("tone.wav");
    for (auto _ : state) {
        Resource* resource = processor->create("tone.wav", file.data(), static_cast<uint32_t>(file.size()), 0);
        benchmark::DoNotOptimize(resource);
        delete resource;
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(file.size()));
}
BENCHMARK(BM_WaveProcessor2s);

} // namespace
