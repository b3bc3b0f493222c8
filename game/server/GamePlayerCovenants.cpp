// The covenants of the players: made with a joining player, gone when it
// leaves, carried over a restart of the adventure.
#include "game/actors/Player.h"
#include "game/actors/PlayerCovenant.h"
#include "game/server/Game.h"

namespace {

// What the clients see in an empty slot of the covenant table.
class VacantCovenant : public Covenant {
public:
    VacantCovenant() { setEliminated(true); }
    Sentient* getHero() const override { return nullptr; }
};

} // namespace

void Game::writeVacantCovenant(PackedData& stream)
{
    static VacantCovenant vacant;
    vacant.writePackedData(stream);
}

void Game::removePlayerCovenant(PlayerCovenant* covenant, bool keepInfluence)
{
    if (!covenant)
        return;
    const int index = covenants_.find(covenant);
    if (index < 0)
        return;
    if (keepInfluence) {
        departedInfluence_.copyFrom(covenant->getInfluenceParts());
        hasDepartedInfluence_ = true;
    }
    // The others forget what they had with it before its index is free for another.
    makePeaceWithAll(index);
    clearTradeRoutesWithAll(index);
    for (Covenant* other : covenants_)
        if (other && other != covenant && other->getRaidingCovenant() == index)
            other->setRaidingCovenant(-1);
    if (Player* player = covenant->getPlayer())
        player->leaveCovenant();
    covenant->deleteBuildings();
    covenants_[static_cast<size_t>(index)] = nullptr;
    delete covenant;
}
