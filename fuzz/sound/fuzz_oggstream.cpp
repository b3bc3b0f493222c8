// Ogg Vorbis bytes from a damaged or hostile file, down the stream's decode
// path without a device: the memory callbacks, the decoder's open, decode into
// the shared buffer and, for half the inputs, the loop's restart. The callbacks
// never touch a byte outside the file (the sanitizer sees the copy), every
// decode fits the buffer in whole frames, and a loop that yields nothing after
// its restart stops looping.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "sound/OpenALDriver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static OpenALDriver* driver = [] {
        auto* d = new OpenALDriver;
        fuzzCheck(d->prepareDecoding());
        return d;
    }();
    // A music resource holds exactly the file's bytes.
    std::vector<uint8_t> file(data, data + size);
    SoundStream* stream = driver->createStream(file.data(), static_cast<int>(file.size()));
    if (!stream)
        return 0;
    OpenALSource record;
    record.streamLoop = size % 2 == 1;
    if (driver->openDecoder(record, stream)) {
        fuzzCheck(record.format == AL_FORMAT_MONO16 || record.format == AL_FORMAT_STEREO16);
        fuzzCheck(record.rate > 0);
        const int frame = record.format == AL_FORMAT_STEREO16 ? 4 : 2;
        // A good loop never ends: a bounded number of buffers.
        for (int i = 0; i < 64; ++i) {
            const int got = driver->decodeNext(record);
            fuzzCheck(got >= 0 && got <= OpenALDriver::kDecodeBufferSize && got % frame == 0);
            if (got == 0) {
                fuzzCheck(!record.streamLoop);
                break;
            }
        }
    }
    fuzzCheck(record.readOffset >= 0);
    driver->closeDecoder(record);
    record.stream = nullptr;
    driver->deleteStream(stream);
    return 0;
}
