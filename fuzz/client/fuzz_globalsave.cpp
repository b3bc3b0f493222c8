// The shared stash file, damaged or hostile, read as the client reads it: a
// file that does not read whole leaves the covenant's stash as it was.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "client/PlayerCovenantClient.h"
#include "fuzz/game/SampleGame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    startSampleServices();
    if (size > 65536)
        return 0;
    PlayerCovenantClient covenant;
    const InventoryBase* before = covenant.getInventory();
    const bool read = covenant.readGlobalSave(std::vector<char>(data, data + size));
    fuzzCheck(read == covenant.hasSharedStash());
    if (!read)
        fuzzCheck(covenant.getInventory() == before);
    return 0;
}
