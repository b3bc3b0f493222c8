// The streams' two costs, as a fraction of the playing time they give, on
// OpenAL-soft's null output (ALSOFT_DRIVERS=null). The counter "fraction" is
// seconds of work per second of audio:
//   BM_DecodeBattle   OpenALDriver::decode through all of "Music/battle.ogg"
//   BM_StartStream    startStream's four buffers (one second of the piece), and its stop
#include <benchmark/benchmark.h>

#include "bench/sound/OpenedSound.h"
#include "sound/OpenALDriver.h"
#include "tools/soundgen/OggWriter.h"
#include "tools/soundgen/SampleMusic.h"

namespace {

// The sample's battle piece, as soundgen writes it.
const std::string& battle()
{
    static const std::string bytes = encodeOgg(battleMusic(), 2, kMusicRate);
    return bytes;
}

void BM_DecodeBattle(benchmark::State& state)
{
    Opened opened(1.0f);
    if (!opened.ready(state))
        return;
    auto& driver = static_cast<OpenALDriver&>(*gSoundDriver);
    SoundStream* stream = driver.createStream(battle().data(), static_cast<int>(battle().size()));
    int64_t bytes = 0;
    for (auto _ : state) {
        OpenALSource record;
        driver.openDecoder(record, stream);
        bytes = 0;
        for (int got; (got = driver.decode(record)) > 0;)
            bytes += got;
        driver.closeDecoder(record);
        record.stream = nullptr;
    }
    const double seconds = static_cast<double>(bytes) / (4.0 * kMusicRate);
    state.counters["audio_s"] = seconds;
    state.counters["fraction"] =
        benchmark::Counter(seconds, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    driver.deleteStream(stream);
}
BENCHMARK(BM_DecodeBattle)->Unit(benchmark::kMillisecond);

void BM_StartStream(benchmark::State& state)
{
    Opened opened(1.0f);
    if (!opened.ready(state))
        return;
    auto& driver = static_cast<OpenALDriver&>(*gSoundDriver);
    SoundStream* stream = driver.createStream(battle().data(), static_cast<int>(battle().size()));
    // Four buffers of 44,100 bytes of 16-bit stereo at 44,100 Hz.
    const double seconds = 4.0 * OpenALDriver::kDecodeBufferSize / (4.0 * kMusicRate);
    for (auto _ : state) {
        driver.setStreamLooping(0, stream, true);
        driver.startStream(0, stream);
        driver.stopStream(0, stream);
    }
    state.counters["fraction"] =
        benchmark::Counter(seconds, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    driver.deleteStream(stream);
}
BENCHMARK(BM_StartStream)->Unit(benchmark::kMicrosecond);

} // namespace
