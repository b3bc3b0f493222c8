// A joining client's covenant section, damaged or hostile, read into a new
// player covenant of a running game of the sample, as the join reads it. A
// section that is taken leaves a covenant within its sizes whose state writes
// whole; taken or not, removing the covenant leaves the game as it was.
#include <cstddef>
#include <cstdint>

#include "fuzz/game/SampleGame.h"
#include "game/actors/Player.h"
#include "game/actors/PlayerCovenant.h"
#include "game/defs/GameDefinitions.h"
#include "game/server/Game.h"

namespace {

int countCovenants()
{
    int n = 0;
    for (int i = 0; i < gGame->getNumCovenants(); ++i)
        n += gGame->getCovenant(i) ? 1 : 0;
    return n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    startSampleGame();
    PackedData section;
    if (!readJoinInput(section, data, size))
        return 0;
    const int covenants = countCovenants();
    auto* covenant = new PlayerCovenant();
    gGame->addCovenant(covenant);
    const bool taken = covenant->readJoinData(section);
    fuzzCheck(taken == !section.isBad());
    if (taken) {
        fuzzCheck(covenant->countRecruits() <= gGameDefinitions->getMaxRecruits());
        fuzzCheck(covenant->getRecruitSlotCount() == gGameDefinitions->getMaxRecruits());
        fuzzCheck(covenant->getOwnName().size() <= static_cast<size_t>(Player::kMaxNameBytes));
        fuzzCheck(covenant->getOwnName().find('"') == String::npos);
        fuzzCheck(covenant->getHealth() <= covenant->getMaxHealth() || covenant->getMaxHealth() < 0);
        stepThenWriteState(*covenant);
    }
    const int index = covenant->getOwnIndex();
    gGame->removePlayerCovenant(covenant, false);
    fuzzCheck(countCovenants() == covenants);
    // The base and the recruits went with it, at once.
    for (int i = 0; i < Game::kMaxEntities; ++i)
        if (const Entity* entity = gGame->getEntity(i))
            fuzzCheck(entity->getCovenantIndex() != index);
    return 0;
}
