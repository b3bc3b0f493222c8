// Wave files from a damaged or hostile source: the reader keeps every field it
// hands the driver inside the file, so the bytes a buffer would take are there.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "sound/SoundResources.h"

volatile unsigned gSink;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The loader hands the processor its own buffer of exactly the file's bytes.
    std::vector<uint8_t> file(data, data + size);
    WaveInfo info;
    readWaveFile(info, file.data(), static_cast<uint32_t>(file.size()));
    if (!info.samples) {
        fuzzCheck(info.sampleCount == 0);
        return 0;
    }
    fuzzCheck(info.sampleCount >= 0);
    if (info.channels > 0)
        fuzzCheck(info.sampleCount % info.channels == 0);
    // What createBuffer would read: (bits / 8) x sampleCount bytes from the samples.
    const uint64_t bytes = static_cast<uint64_t>(info.bitsPerSample / 8) * static_cast<uint64_t>(info.sampleCount);
    const uint8_t* begin = file.data();
    fuzzCheck(info.samples >= begin && static_cast<uint64_t>(info.samples - begin) + bytes <= file.size());
    unsigned sum = 0;
    for (uint64_t i = 0; i < bytes; ++i)
        sum += info.samples[i];
    gSink = sum + (isPcmWave(info) ? 1u : 0u);
    return 0;
}
