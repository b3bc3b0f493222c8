// A joining client's covenant section, damaged or hostile, read into a new
// player covenant of a running game of the sample, as the join reads it. A
// section that is taken leaves a covenant within its sizes whose state writes
// whole; taken or not, removing the covenant leaves the game as it was.
#include <cstddef>
#include <cstdint>

#include "engine/core/Report.h"
#include "engine/data/PackedData.h"
#include "game/actors/Player.h"
#include "game/actors/PlayerCovenant.h"
#include "game/defs/GameDefinitions.h"
#include "game/world/Game.h"
#include "net/ServerSystem.h"
#include "tests/net/harness/GameServices.h"

namespace {

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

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
    static GameServices services(GameServices::defaultContent(), true);
    setReportSink([](int, const String&) {});
    static bool started = gServerSystem->startGame(false, 0, 0, 0, 0, "World", String());
    check(started);
    if (size > 65536)
        return 0;
    const int covenants = countCovenants();
    PackedData section;
    section.packed = true;
    section.setQuiet(true);
    section.writeBytes(reinterpret_cast<const char*>(data), static_cast<int>(size));
    section.rewind();
    auto* covenant = new PlayerCovenant();
    gGame->addCovenant(covenant);
    const bool taken = covenant->readJoinData(section);
    check(taken == !section.isBad());
    if (taken) {
        check(covenant->countRecruits() <= gGameDefinitions->getMaxRecruits());
        check(covenant->getRecruitSlotCount() == gGameDefinitions->getMaxRecruits());
        check(covenant->getOwnName().size() <= static_cast<size_t>(Player::kMaxNameBytes));
        check(covenant->getOwnName().find('"') == String::npos);
        check(covenant->getHealth() <= covenant->getMaxHealth() || covenant->getMaxHealth() < 0);
        for (int i = 0; i < 3; ++i)
            gGame->update(0.05f);
        PackedData state;
        state.packed = true;
        covenant->writePackedData(state);
        check(!state.isBad());
    }
    const int index = covenant->getOwnIndex();
    gGame->removePlayerCovenant(covenant, false);
    check(countCovenants() == covenants);
    // The base and the recruits went with it, at once.
    for (int i = 0; i < Game::kMaxEntities; ++i)
        if (const Entity* entity = gGame->getEntity(i))
            check(entity->getCovenantIndex() != index);
    return 0;
}
