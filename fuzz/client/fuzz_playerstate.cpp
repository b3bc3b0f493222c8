// The local player's part of a state message, damaged or hostile, decoded
// against the sample game's player prototype as the client decodes it and,
// when whole, taken by the local player: a state it cannot hold is refused
// before anything of it is taken, and one it took sends its character whole.
#include <cstddef>
#include <cstdint>

#include "client/GameClient.h"
#include "client/PlayerClient.h"
#include "fuzz/game/SampleGame.h"
#include "game/server/Game.h"
#include "game/world/World.h"
#include "net/transport/NetTypes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    startSampleGame();
    if (!gGameClient)
        GameClient::create();
    static bool made = gGameClient->createPlayer(false);
    fuzzCheck(made);
    PlayerClient* player = gGameClient->getPlayer();
    if (size > 65536)
        return 0;
    PackedData section;
    readInput(section, data, size, true);
    section.startObjectRead(gGame->getBaseline(kNetworkObjectTypePlayer), false);
    const bool whole = PlayerClient::decodeState(section);
    section.clearObjectMode();
    fuzzCheck(!whole || !section.isBad());
    PackedDataObject* object = section.releaseObject();
    if (whole && object) {
        // Taken as a commit takes it: read back from the object.
        PackedData back;
        back.packed = true;
        back.writeBool(false);
        back.rewind();
        back.startObjectRead(object, false);
        fuzzCheck(player->readPackedData(back));
        back.clearObjectMode();
        fuzzCheck(player->getStats()->getCount() == kCharacterStatNum);
        fuzzCheck(player->getPlayerFlags().count() == PlayerClient::kNumPlayerFlags);
        fuzzCheck(player->getVisitedLevels().count() <= gWorld->getLevelCount());
        player->update(0.05f);
        PackedData join;
        join.packed = true;
        player->writeJoinData(join, gWorld->getSizeEntryIndex(), gWorld->getSeed());
        fuzzCheck(!join.isBad());
    }
    delete object;
    return 0;
}
