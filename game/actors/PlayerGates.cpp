// The player's gate pairs (its own and the raid's) and its travel between gates.
#include "engine/core/Report.h"
#include "engine/database/Database.h"
#include "game/actors/Gate.h"
#include "game/actors/Player.h"
#include "game/actors/PlayerCovenant.h"
#include "game/defs/GameDefinitions.h"
#include "game/server/Game.h"
#include "game/world/Level.h"
#include "game/world/World.h"

namespace {

// A free spot for the gate around the centre; in restore mode the level's start stands in.
bool findGateSpot(const Position& centre, Gate* gate, bool restore, Position& out)
{
    // A level of -1 marks a position that is not set, the same value deleteGates leaves in the
    // remembered position.
    if (!gGame || centre.level == -1)
        return false;
    if (gGame->findFreePosition(centre, Player::kGateRings, out, gate, false, false, false, 0))
        return true;
    // Outside restore mode a crowded centre is a plain failure, and the caller then makes no
    // gates.
    if (!restore || !gWorld || !gWorld->isValidLevel(centre.level))
        return false;
    // The start position is taken as it is, without a test that it is free, so in restore mode a
    // valid level still yields a spot when the search finds none.
    out = Position(centre.level, gWorld->getLevelStartPosition(centre.level, String()));
    return true;
}

} // namespace

// Both gates are built and both spots found before the old pair is touched, so a failure up to
// that point costs the player nothing. From the call of deleteGates on, the old pair is gone
// whatever follows.
void Player::createGates(const Position& position, bool raid, bool restore)
{
    // Only the player's own pair asks the level for permission; a level that cannot be found
    // refuses as well. Raid gates skip this test.
    if (!raid) {
        const Level* level = gWorld ? gWorld->getLevel(position.level) : nullptr;
        if (!level || !level->playerCanCreateGate()) {
            sendMessage("$$CantCreateGateHere$$", kMessageRefusal);
            return;
        }
    }
    PlayerCovenant* covenant = getPlayerCovenant();
    if (!covenant || !gGame || !gDatabase)
        return;
    const char* entryName = raid ? "ObjectRaidGate" : "ObjectPlayerGate";
    DatabaseEntry* entry = gDatabase->findEntry(entryName);
    if (!entry) {
        reportError("No entry \"%s\": the gates cannot be made\n", entryName);
        return;
    }
    Gate* made[2] = {new Gate(), new Gate()};
    for (Gate* gate : made) {
        gate->setDefinition(entry);
        gate->readDefinition(entry);
    }
    const Entity* home = covenant->getHomeGate();
    Position spots[2];
    // Gate 0 stands near the given position and gate 1 near the covenant's home gate. Without a
    // home gate the second search is not run and the whole pair fails.
    const bool found = findGateSpot(position, made[0], restore, spots[0]) && home &&
                       findGateSpot(home->getPosition(), made[1], restore, spots[1]);
    if (!found) {
        // The old pair stays where it is.
        for (Gate* gate : made)
            delete gate;
        return;
    }
    // This also resets the remembered position to level -1, which stays so unless both new gates
    // get into the game below.
    deleteGates(raid, true, true);
    SafePtr<Entity>* pair = raid ? raidGates_ : playerGates_;
    for (int i = 0; i < 2; ++i) {
        made[i]->setPosition(spots[i]);
        made[i]->setMovePosition(spots[i]);
        made[i]->setGateType(kGateTypePlayer);
        // A negative result means the game did not take the gate, so it is still ours to delete.
        // The null left behind tells the check after the loop.
        if (gGame->addEntity(made[i]) < 0) {
            reportError("No room in the game for the gates of %s\n", getEntityName().c_str());
            delete made[i];
            made[i] = nullptr;
        }
    }
    // One gate alone would lead nowhere, so the one that did get in is removed through the game,
    // which holds it by now.
    if (!made[0] || !made[1]) {
        for (Gate* gate : made)
            if (gate)
                gGame->deleteEntity(gate, true);
        return;
    }
    made[0]->setPartner(made[1]);
    made[1]->setPartner(made[0]);
    pair[0] = made[0];
    pair[1] = made[1];
    (raid ? raidGatePosition_ : playerGatePosition_) = Position(spots[0].level, Vector2(spots[0].x, spots[0].y));
}

void Player::deleteGates(bool raid, bool first, bool second)
{
    SafePtr<Entity>* pair = raid ? raidGates_ : playerGates_;
    const bool which[2] = {first, second};
    for (int i = 0; i < 2; ++i) {
        if (!which[i])
            continue;
        if (Entity* gate = pair[i].get(); gate && gGame)
            gGame->deleteEntity(gate, false);
        pair[i] = nullptr;
    }
    // The remembered position is that of the first gate, so removing only the second one keeps it.
    if (first)
        (raid ? raidGatePosition_ : playerGatePosition_) = Position(-1, Vector2());
}

Entity* Player::getGate(bool raid, int i) const
{
    if (i < 0 || i > 1)
        return nullptr;
    return (raid ? raidGates_ : playerGates_)[i].get();
}

// The player's own pair is made where it stands. Restore is off, so with no free spot around it
// nothing is created.
void Player::onCreateGateEvent(Event*) { createGates(getPosition(), false, false); }

// ---------------------------------------------------------------- travel

bool Player::isAtGate() const
{
    if (!gGame)
        return false;
    // Any gate object within reach counts, whoever it belongs to; empty entity slots give null and
    // are passed over.
    for (int i = 0; i < Game::kMaxEntities; ++i) {
        const Entity* entity = gGame->getEntity(i);
        if (entity && entity->getNetworkObjectType() == kNetworkObjectTypeGate && isWithinReach(entity))
            return true;
    }
    return false;
}

void Player::travelTo(const Position& position)
{
    cancelTimedActions();
    teleportTo(position);
}

// An index that matches no known gate is not an error but the way home, near the covenant's home
// gate. Without a covenant, or with no position there, the level is -1 and the player stays.
void Player::gateTo(int index)
{
    if (!isAtGate())
        return;
    const GateInfo* gate = knownGates_.getGate(index);
    if (!gate) {
        PlayerCovenant* covenant = getPlayerCovenant();
        const Position home = covenant ? covenant->getPositionNearHomeGate(this) : Position(-1, Vector2());
        if (home.level != -1)
            travelTo(home);
        return;
    }
    // Only a gate the player has learnt leads there.
    if (!isGateKnown(gate->level) || !gWorld || !gWorld->isValidLevel(gate->level))
        return;
    travelTo(gWorld->getGatePosition(gate->level));
}

void Player::gateToCovenant(int covenant)
{
    const Covenant* target = gGame ? gGame->getCovenant(covenant) : nullptr;
    if (!target || !isAtGate())
        return;
    travelTo(target->getLifestoneApproach());
}

void Player::gateToTown(int townGate)
{
    // Valid town gates run from 0 to the number of positions less one; the cheap range test comes
    // before the scan for a gate nearby.
    if (!gGameDefinitions || townGate < 0 || townGate >= gGameDefinitions->getNumTownGatePositions() || !isAtGate())
        return;
    travelTo(gGameDefinitions->getTownGatePosition(townGate));
}
