/*
 * Moves players between places and gives access to stashes. Using a gate branches on its type: the
 * destination is the player's home gate, the partner gate, a level's start position or a named end
 * gate, and warpUser then carries out the move with its sound and effect. Secret gates share a
 * used mark with their partner so that the find is awarded once. The stash code translates loot
 * bag numbers into stash bags and fetches those from the player who opens it.
 */
#include "game/actors/Gate.h"

#include "engine/data/PackedForms.h"
#include "game/actors/Player.h"
#include "game/actors/PlayerCovenant.h"
#include "game/actors/Sentient.h"
#include "game/defs/EntryRead.h"
#include "game/server/Game.h"
#include "game/world/World.h"

void Gate::readDefinition(DatabaseEntry* entry)
{
    // The base class reads its part first, and is called even for a null entry; the gate's own
    // fields then stay as they are.
    Entity::readDefinition(entry);
    if (!entry)
        return;
    using namespace entry_read;
    const DatabaseEntry& e = *entry;
    // clang-format off
#define GV_GATE_KEYS(X) \
    X(Text, gateName_, GateName) \
    X(Text, soundName_, SoundName) \
    X(Text, effectName_, EffectName)
    // clang-format on
    GV_GATE_KEYS(GV_ENTRY_READ_ROW)
#undef GV_GATE_KEYS
}

void Gate::writeKindData(PackedData& stream) const
{
    // Both branches write a position, so the data keeps one form. Without a partner it is level -1
    // and the last argument is false.
    if (const Gate* partner = partner_.get())
        writePackedPosition(stream, partner->getPosition(), true);
    else
        writePackedPosition(stream, Position(-1, Vector2()), false);
}

Position Gate::getArrivalNearPartner(Sentient* traveller) const
{
    // The partner must exist; the callers in use test partner_ first.
    const Position& centre = partner_->getPosition();
    // Starting from the partner's own position gives the traveller a destination even when there
    // is no game to search for a free one.
    Position spot = centre;
    if (gGame)
        gGame->findFreePosition(centre, kArrivalRings, spot, traveller, false, false, true, kArrivalSolidMask);
    return spot;
}

void Gate::warpUser(Sentient* traveller, const Position& position)
{
    if (!traveller)
        return;
    // Timed actions are cancelled before the move. The sound and effect come after it, so they
    // start once the traveller has arrived.
    traveller->cancelTimedActions();
    traveller->teleportTo(position);
    if (!soundName_.empty())
        traveller->playSound(soundName_, kSoundRange, 0);
    if (!effectName_.empty())
        traveller->createTimedAttachment(effectName_, "origin", kEffectTime);
}

void Gate::warpHome(Player* player)
{
    PlayerCovenant* covenant = player->getPlayerCovenant();
    // A covenant without a home gate has nowhere to send the player.
    const Position home = covenant ? covenant->getPositionNearHomeGate(player) : Position(-1, Vector2());
    // Level -1 means there is no destination, and the player stays put.
    if (home.level != -1)
        warpUser(player, home);
}

void Gate::use(Entity* user)
{
    // Other entities cannot use gates, and the cast below depends on this test.
    if (!Game::isPlayer(user))
        return;
    auto* player = static_cast<Player*>(user);
    player->emptyHook();
    switch (gateType_) {
    // The first use by a covenant member only marks the level's gate as known and sends the
    // notice; a later use takes the player home. Without a covenant nothing happens.
    case kGateTypeKnown: {
        if (!player->getCovenant())
            break;
        const int level = getLevel();
        if (!player->isGateKnown(level)) {
            player->markGateKnown(level);
            if (gGame)
                gGame->sendMessage(
                    player, String::format("%s $$GateActivated$$", gWorld ? gWorld->getLevelName(level).c_str() : ""),
                    Player::kMessageNotice);
            break;
        }
        warpHome(player);
        break;
    }
    case kGateTypeTown: warpHome(player); break;
    case kGateTypePlayer:
        if (partner_)
            warpUser(player, getArrivalNearPartner(player));
        break;
    case kGateTypeConnection:
        if (partner_) {
            // Unlike the player and secret gates, this one leads to the partner's exact position,
            // with no search for a free spot. The same value is then reported to the quests.
            const Position destination = partner_->getPosition();
            warpUser(player, destination);
            if (gGame)
                gGame->notifyQuestsOfGateUse(player, getPosition(), destination);
        }
        break;
    case kGateTypeSecret:
        if (!partner_)
            break;
        warpUser(player, getArrivalNearPartner(player));
        // The warp above happens on each use; only the award depends on this mark.
        if (!used_) {
            // The pair is found once, whichever end is used first.
            used_ = true;
            if (Gate* partner = partner_.get())
                partner->used_ = true;
            if (gGame)
                gGame->awardSecretFound(player, getLevel());
        }
        break;
    case kGateTypeDown: {
        const int linked = gWorld ? gWorld->getDownLevel(player->getPosition().level) : -1;
        // Also covers a missing world, so gWorld is set from here on.
        if (linked == -1)
            break;
        // The gate's name is passed along to choose the start position on the linked level.
        warpUser(player, Position(linked, gWorld->getLevelStartPosition(linked, gateName_)));
        if (gGame)
            gGame->onDungeonDepth(player);
        break;
    }
    case kGateTypeTeleportStart:
        if (const Gate* destination = findByName(gateName_))
            warpUser(player, destination->getPosition());
        break;
    default: break;
    }
}

// Looks for an end gate whose name matches regardless of case. One on this gate's level beats one
// elsewhere; among equals the nearest wins. Null when none matches.
Gate* Gate::findByName(const String& name) const
{
    if (!gGame)
        return nullptr;
    Gate* best = nullptr;
    bool bestOnLevel = false;
    float bestDistance = 0.0f;
    for (int i = 0; i < Game::kMaxEntities; ++i) {
        Entity* e = gGame->getEntity(i);
        // Free slots are skipped, and the type is checked before the cast to Gate.
        if (!e || e->getNetworkObjectType() != kNetworkObjectTypeGate)
            continue;
        auto* gate = static_cast<Gate*>(e);
        if (gate->gateType_ != kGateTypeTeleportEnd || gate->gateName_.compareNoCase(name) != 0)
            continue;
        const bool onLevel = gate->getLevel() == getLevel();
        const float distance = getPosition().getDistanceTo(gate->getPosition());
        // The level is compared before the distance: a gate 500 away on this level replaces one 10
        // away on another, and is not replaced by it. On equal distance the earlier slot stays.
        if (!best || (onLevel && !bestOnLevel) || (onLevel == bestOnLevel && distance < bestDistance)) {
            best = gate;
            bestOnLevel = onLevel;
            bestDistance = distance;
        }
    }
    return best;
}

// ---------------------------------------------------------------- stashes

void Stash::readDefinition(DatabaseEntry* entry)
{
    Entity::readDefinition(entry);
    if (!entry)
        return;
    static const DatabaseKey kPlayerStash("PlayerStash");
    playerStash_ = entry_read::readBool(*entry, kPlayerStash);
}

int Stash::mapToStashBag(int bag)
{
    if (bag == kInventoryGroupIndexLoot)
        return kInventoryGroupIndexStash;
    // Keeps the offset within the run, so the bag two after the first loot bag becomes the one two
    // after the first stash bag. This needs both runs of eight to be numbered consecutively.
    if (bag >= kInventoryGroupIndexLootBag1 && bag <= kInventoryGroupIndexLootBag8)
        return kInventoryGroupIndexStashBag1 + (bag - kInventoryGroupIndexLootBag1);
    return -1;
}

InventoryBag* Stash::getBag(int bag, Sentient* player) const
{
    const int mapped = mapToStashBag(bag);
    // Bags other than loot bags have no stash counterpart, and without a player there is no owner
    // to ask.
    if (mapped == -1 || !player)
        return nullptr;
    // The bag belongs to the player and not to the stash, so each player sees their own contents
    // in the same stash.
    if (playerStash_)
        return player->getBag(mapped);
    // A covenant stash shows the covenant's bags, once players have covenants.
    return nullptr;
}
