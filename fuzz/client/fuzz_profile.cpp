// A user profile file, damaged or hostile, read as loading a user reads it,
// against the sample's database: whatever reads whole writes itself back and
// reads back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "client/UserProfile.h"
#include "fuzz/game/SampleGame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    startSampleServices();
    if (size > 65536)
        return 0;
    PackedData stream;
    stream.setQuiet(true);
    stream.writeBytes(reinterpret_cast<const char*>(data), static_cast<int>(size));
    stream.rewind();
    UserProfile profile;
    if (!profile.read(stream))
        return 0;
    PackedData written;
    profile.write(written);
    written.rewind();
    UserProfile again;
    fuzzCheck(again.read(written));
    PackedData rewritten;
    again.write(rewritten);
    fuzzCheck(rewritten.getSize() == written.getSize());
    fuzzCheck(std::memcmp(rewritten.getData(), written.getData(), static_cast<size_t>(written.getSize())) == 0);
    return 0;
}
