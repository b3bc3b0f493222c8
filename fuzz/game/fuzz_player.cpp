// The character section of a joining client, damaged or hostile, read as the
// server's join reads it (the covenant's join data, then the character) into
// a running game of the sample adventure. A section that is taken must leave
// a player within the game's sizes, whose state writes whole; every player is
// removed again before the next input.
#include <cstddef>
#include <cstdint>

#include "fuzz/game/SampleGame.h"
#include "game/actors/Inventory.h"
#include "game/actors/Player.h"
#include "game/actors/PlayerCovenant.h"
#include "game/server/Game.h"
#include "game/world/World.h"

namespace {

void checkSizes(Player& player)
{
    fuzzCheck(player.getVisitedLevels().count() == gWorld->getLevelCount());
    fuzzCheck(player.getSolvedQuestBits().count() == Player::kNumSolvedQuestBits);
    fuzzCheck(player.getFunStats().getCount() == kCharacterFunStatCount);
    fuzzCheck(player.getStats()->getCount() == kCharacterStatNum);
    fuzzCheck(player.getEntityName().size() <= static_cast<size_t>(Player::kMaxNameBytes));
    for (int group : Player::kStartingBags)
        fuzzCheck(player.getOwnInventory()->getBagSize(group) == Player::getStartingBagSize(group));
    fuzzCheck(gWorld->isValidLevel(player.getPosition().level));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    startSampleGame();
    PackedData section;
    if (!readJoinInput(section, data, size))
        return 0;
    Player* player = gGame->createJoiningPlayer(section);
    if (!player)
        return 0;
    checkSizes(*player);
    stepThenWriteState(*player);
    checkSizes(*player);
    // As the front end lets a player go: player and covenant unlink, then both leave.
    PlayerCovenant* covenant = player->getPlayerCovenant();
    player->leaveCovenant();
    gGame->removePlayerCovenant(covenant, false);
    gGame->deleteEntity(player, true);
    return 0;
}
