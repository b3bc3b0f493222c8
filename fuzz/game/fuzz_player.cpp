// The character section of a joining client, damaged or hostile, read as the
// server's join reads it (the covenant's join data, then the character) into
// a running game of the sample adventure. A section that is taken must leave
// a player within the game's sizes, whose state writes whole; every player is
// removed again before the next input.
#include <cstddef>
#include <cstdint>

#include "engine/core/Report.h"
#include "engine/data/PackedData.h"
#include "game/actors/Inventory.h"
#include "game/actors/Player.h"
#include "game/actors/PlayerCovenant.h"
#include "game/world/Game.h"
#include "game/world/World.h"
#include "net/ServerSystem.h"
#include "tests/net/harness/GameServices.h"

namespace {

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

void checkSizes(Player& player)
{
    check(player.getVisitedLevels().count() == gWorld->getLevelCount());
    check(player.getSolvedQuestBits().count() == Player::kNumSolvedQuestBits);
    check(player.getFunStats().getCount() == kCharacterFunStatCount);
    check(player.getStats()->getCount() == kCharacterStatNum);
    check(player.getEntityName().size() <= static_cast<size_t>(Player::kMaxNameBytes));
    for (int group : Player::kStartingBags)
        check(player.getOwnInventory()->getBagSize(group) == Player::getStartingBagSize(group));
    check(gWorld->isValidLevel(player.getPosition().level));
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
    PackedData section;
    section.packed = true;
    section.setQuiet(true);
    section.writeBytes(reinterpret_cast<const char*>(data), static_cast<int>(size));
    section.rewind();
    Player* player = gGame->createJoiningPlayer(section);
    if (!player)
        return 0;
    checkSizes(*player);
    // A few steps of the game with the player in it, then its state as its client gets it.
    for (int i = 0; i < 3; ++i)
        gGame->update(0.05f);
    PackedData state;
    state.packed = true;
    player->writePackedData(state);
    check(!state.isBad());
    checkSizes(*player);
    // As the front end lets a player go: player and covenant unlink, then both leave.
    PlayerCovenant* covenant = player->getPlayerCovenant();
    player->leaveCovenant();
    gGame->removePlayerCovenant(covenant, false);
    gGame->deleteEntity(player, true);
    return 0;
}
