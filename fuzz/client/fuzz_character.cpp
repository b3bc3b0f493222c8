// A character file, damaged or hostile, read as starting a saved game reads
// it, against the sample's database: a file that does not read whole leaves
// the player and its covenant as they were, and one that does writes itself
// back into a file that reads whole again.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "client/PlayerClient.h"
#include "client/PlayerCovenantClient.h"
#include "fuzz/game/SampleGame.h"

namespace {

bool sameBytes(const PackedData& a, const PackedData& b)
{
    return a.getSize() == b.getSize() && std::memcmp(a.getData(), b.getData(), static_cast<size_t>(a.getSize())) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    startSampleServices();
    if (size > 65536)
        return 0;
    PlayerClient player;
    PlayerCovenantClient covenant;
    PackedData before;
    player.writeCharacter(before, &covenant);
    if (!player.readCharacter(reinterpret_cast<const char*>(data), static_cast<int>(size), &covenant)) {
        PackedData after;
        player.writeCharacter(after, &covenant);
        fuzzCheck(sameBytes(before, after));
        fuzzCheck(!player.isLoaded());
        return 0;
    }
    fuzzCheck(player.isLoaded());
    PackedData written;
    player.writeCharacter(written, &covenant);
    PlayerClient again;
    PlayerCovenantClient againCovenant;
    fuzzCheck(again.readCharacter(written.getData(), written.getSize(), &againCovenant));
    return 0;
}
