// The player's covenant membership, its party and its recruits, and the raids it leads.
#include <algorithm>

#include "game/actors/Actor.h"
#include "game/actors/Player.h"
#include "game/actors/PlayerCovenant.h"
#include "game/server/Game.h"

namespace {

// Ties a player to a covenant and moves recruits between that covenant's home and the player's
// party. Membership is held at both ends, as the player's covenant index and the covenant's player
// pointer, so setCovenant and leaveCovenant update both. Recruits enter the party through recruit
// or inviteRecruit and are sent home through removeNpc, which dismissParty calls for its
// followers.
constexpr int kMaxRaidSlots = 10;

} // namespace

// Gives null both without a covenant and for one that is not a PlayerCovenant, so callers test the
// result.
PlayerCovenant* Player::getPlayerCovenant() const { return dynamic_cast<PlayerCovenant*>(getCovenant()); }

void Player::setCovenant(PlayerCovenant* covenant)
{
    if (!covenant)
        return;
    PlayerCovenant* current = getPlayerCovenant();
    if (current == covenant && getCovenantIndex() == covenant->getOwnIndex() && covenant->getPlayer() == this)
        return;
    // The old covenant is released only if it still points to this player; another player's hold
    // on it is left alone.
    if (current && current != covenant && current->getPlayer() == this)
        current->clearPlayer();
    setCovenantIndex(covenant->getOwnIndex());
    covenant->setPlayer(this);
}

void Player::leaveCovenant()
{
    if (PlayerCovenant* covenant = getPlayerCovenant(); covenant && covenant->getPlayer() == this)
        covenant->clearPlayer();
    setCovenantIndex(-1);
}

void Player::recruit(Actor* actor, bool joinParty, bool fromQuest)
{
    PlayerCovenant* covenant = getPlayerCovenant();
    if (!covenant)
        return;
    if (isLoner()) {
        sendMessage("$$LonerChallengeWarning$$", kMessageRefusal);
        return;
    }
    // The client may name any actor anywhere: only the character the player
    // talks to, that could be recruited, within reach.
    if (!fromQuest && (!actor || actor != covenant->getPotentialRecruit() || !isWithinReach(actor)))
        return;
    if (!actor || !covenant->canRecruitMore(actor)) {
        sendMessage("$$AlreadyHaveMaxCovenantRecruits$$", kMessageRefusal);
        return;
    }
    const int maxParty = gGame ? gGame->getMaxAdventureGroupSize() : 0;
    // The group size includes the player, so a maximum of 4 refuses at 3 followers. Without a game
    // the maximum is 0 and joining the party is refused.
    if (joinParty && getNumFollowers() >= maxParty - 1) {
        sendMessage("$$AlreadyHaveMaxPartySize$$", kMessageRefusal);
        return;
    }
    // A negative result means the covenant did not take the actor, so it must neither follow nor
    // be sent home.
    if (covenant->addRecruit(actor) < 0)
        return;
    if (joinParty)
        addFollower(actor, maxParty);
    else
        covenant->sendRecruitHome(actor);
    playSound("Sounds/newRecruit.ogg", 0.0f, 0);
}

void Player::inviteRecruit(int recruit, int maxGroupSize)
{
    PlayerCovenant* covenant = getPlayerCovenant();
    if (!covenant)
        return;
    if (getNumFollowers() >= maxGroupSize - 1) {
        sendMessage("$$AlreadyHaveMaxPartySize$$", kMessageRefusal);
        return;
    }
    if (Actor* actor = covenant->getRecruitActor(recruit, this))
        addFollower(actor, maxGroupSize);
}

void Player::kickRecruit(int recruit)
{
    if (PlayerCovenant* covenant = getPlayerCovenant())
        covenant->dismissRecruit(recruit, this);
}

void Player::removeNpc(Sentient* follower)
{
    PlayerCovenant* covenant = getPlayerCovenant();
    // Only the player's own followers are its to send away.
    if (!covenant || !follower || follower->getLeader() != this)
        return;
    removeFollower(follower);
    covenant->sendRecruitHome(follower);
}

void Player::dismissParty()
{
    // The numbers are copied first because removeNpc changes the follower list. Numbers that no
    // longer lead to an actor are skipped.
    Array<int> numbers;
    getFollowerNumbers(numbers);
    for (int number : numbers)
        if (auto* actor = dynamic_cast<Actor*>(gGame ? gGame->getEntity(number) : nullptr))
            removeNpc(actor);
}

void Player::startRaid(const Array<String>& args)
{
    PlayerCovenant* covenant = getPlayerCovenant();
    if (!covenant || args.empty())
        return;
    Array<int> slots;
    // The first argument goes to the raid itself, and at most ten slots follow: of twelve given,
    // the last two are ignored.
    for (int i = 1; i < args.count() && i <= kMaxRaidSlots; ++i)
        slots.push_back(args[static_cast<size_t>(i)].toInt());
    covenant->startRaid(args[0].toInt(), slots, this);
}

void Player::stopRaid()
{
    if (PlayerCovenant* covenant = getPlayerCovenant())
        covenant->endRaid(this);
}
