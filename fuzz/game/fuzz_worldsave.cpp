// A world save, damaged or hostile, read as loading a saved game reads it into
// a reset Game of the sample, checksum trailer and all: the input as a file,
// and the input as the part before a trailer that matches it. What is taken
// must write again (with its trailer) and that file must read back; whatever
// is refused leaves the Game to be reset.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/game/SampleGame.h"
#include "game/server/Game.h"
#include "game/world/World.h"

namespace {

void resetAll()
{
    gGame->clear();
    gWorld->reset();
}

void readAsFile(const std::string& bytes)
{
    resetAll();
    PackedData file;
    file.setQuiet(true);
    file.writeBytes(bytes.data(), static_cast<int>(bytes.size()));
    file.rewind();
    if (gGame->readWorld(file)) {
        fuzzCheck(gGame->getNumLevelData() == gWorld->getLevelCount());
        PackedData again;
        gGame->writeWorld(again);
        resetAll();
        again.rewind();
        fuzzCheck(gGame->readWorld(again));
    }
    resetAll();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    startSampleServices();
    if (size > 262144)
        return 0;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    readAsFile(bytes);
    const auto crc =
        static_cast<uint32_t>(crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(size)));
    std::string sealed = bytes + std::string("CRC", 4);
    for (int b = 0; b < 4; ++b)
        sealed.push_back(static_cast<char>((crc >> (8 * b)) & 0xff));
    readAsFile(sealed);
    return 0;
}
