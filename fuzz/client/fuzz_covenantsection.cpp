// The player covenant's section of a state message, damaged or hostile,
// decoded as the client decodes it and, when whole, applied: the covenant
// keeps its slots, every recruit sits in one, and its join data writes whole.
#include <cstddef>
#include <cstdint>

#include "client/PlayerCovenantClient.h"
#include "fuzz/game/SampleGame.h"
#include "game/defs/GameDefinitions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    startSampleServices();
    static PlayerCovenantClient covenant;
    PackedData section;
    if (!readJoinInput(section, data, size))
        return 0;
    CovenantSection decoded;
    const bool whole = PlayerCovenantClient::decode(section, decoded);
    fuzzCheck(whole == !section.isBad());
    if (!whole)
        return 0;
    fuzzCheck(decoded.recruitCount >= 0 && decoded.recruitCount <= gGameDefinitions->getMaxRecruits());
    covenant.apply(decoded);
    fuzzCheck(covenant.getNumRecruitSlots() == gGameDefinitions->getMaxRecruits());
    covenant.setLoadedFromFile(true);
    PackedData join;
    join.packed = true;
    covenant.writeJoinData(join);
    fuzzCheck(!join.isBad());
    covenant.update(0.05f);
    return 0;
}
