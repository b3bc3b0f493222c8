// Players, covenants and unlocks by index, and the channels to the clients.
#include "engine/core/RandomSystem.h"
#include "engine/core/Stats.h"
#include "game/defs/GameDefinitions.h"
#include "game/world/Entity.h"
#include "game/world/Game.h"
#include "game/world/ServerLink.h"

namespace {

// Message kinds with a rule of their own.
constexpr int kMessageFavourable = 2;
constexpr int kMessageNews = 3;
// The chat command sends with its own constant of this value, so the two must stay equal.
constexpr int kMessageChat = 7;

} // namespace

// Slots can be empty, so null means either an index out of range or a place nobody holds.
Entity* Game::getPlayer(int index) const
{
    return players_.validIndex(index) ? players_[static_cast<size_t>(index)] : nullptr;
}

int Game::countPlayers() const
{
    int count = 0;
    for (Entity* player : players_)
        if (player)
            ++count;
    return count;
}

// Appends without clearing, unlike getOtherPlayers, so a caller reusing a list must clear it
// first.
void Game::collectPlayers(Array<Entity*>& out) const
{
    for (Entity* player : players_)
        if (player)
            out.push_back(player);
}

bool Game::hasPlayers() const { return countPlayers() > 0; }

Entity* Game::getRandomPlayer() const
{
    // Empty slots are left out before the draw: with players in slots 0 and 3, it is made over two
    // entries, not four.
    Array<Entity*> present;
    collectPlayers(present);
    if (present.empty())
        return nullptr;
    return present[static_cast<size_t>(RandomSystem::randomInt(present.count()))];
}

void Game::getOtherPlayers(const Entity* except, Array<Entity*>& out) const
{
    out.clear();
    for (Entity* player : players_)
        if (player && player != except)
            out.push_back(player);
}

// The others each get the full points, not a share of them: 100 points with three players present
// add 100 to both of the others.
void Game::shareScore(Entity* scorer, int points)
{
    if (!gGameDefinitions || !gGameDefinitions->getShouldShareScore())
        return;
    for (Entity* player : players_)
        if (player && player != scorer)
            if (Stats* stats = player->getStats())
                stats->add(kCharacterStatScore, points);
}

Entity* Game::getNearestPlayer(const Position& position) const
{
    Entity* nearest = nullptr;
    float best = 0.0f;
    for (Entity* player : players_) {
        if (!player)
            continue;
        const float d = position.getDistanceTo(player->getPosition());
        // The first player is taken whatever the distance, since best means nothing until then. On
        // a tie the earlier slot stays.
        if (!nearest || d < best) {
            nearest = player;
            best = d;
        }
    }
    return nearest;
}

Entity* Game::getLocalPlayer() const
{
    if (!gServerLink)
        return nullptr;
    Entity* entity = getEntity(gServerLink->getLocalPlayerNumber());
    // The local number may name an entity of another kind, which must not be returned as a player.
    return isPlayer(entity) ? entity : nullptr;
}

bool Game::isAnyPlayerInTown() const
{
    // Level 0 is the town.
    for (Entity* player : players_)
        if (player && player->getPosition().level == 0)
            return true;
    return false;
}

Covenant* Game::getCovenant(int index) const
{
    return covenants_.validIndex(index) ? covenants_[static_cast<size_t>(index)] : nullptr;
}

String Game::getUnlockName(int index) const
{
    return unlockNames_.validIndex(index) ? unlockNames_[static_cast<size_t>(index)] : String();
}

// Duplicates are not looked for; the new name's index is the count before the call.
void Game::addUnlock(const String& name) { unlockNames_.push_back(name); }

// ---------------------------------------------------------------- channels

void Game::sendCommandToPlayer(Entity* player, const String& command)
{
    if (player && gServerLink)
        gServerLink->sendCommand(player, command);
}

// Walks the player slots, unlike the server link's own sendCommandToAll, which chat uses.
void Game::sendCommandToAll(const String& command)
{
    for (Entity* player : players_)
        sendCommandToPlayer(player, command);
}

void Game::sendCommandToPlayersNear(const String& command, const Position& position, float distance)
{
    // The comparison is strict, so a player exactly at the distance is left out.
    for (Entity* player : players_)
        if (player && player->getPosition().getDistanceTo(position) < distance)
            sendCommandToPlayer(player, command);
}

namespace {

// Built by joining rather than formatting, so a long text is never cut.
String messageCommand(const String& text, int kind) { return String::format("msg %d \"", kind) + text + "\""; }

} // namespace

// The text goes between quotes as it stands; a caller passing on text from a client must run it
// through escapeQuotedText first. A kind that is not allowed is dropped silently.
void Game::sendMessage(Entity* player, const String& text, int kind)
{
    if (isMessageKindAllowed(kind))
        sendCommandToPlayer(player, messageCommand(text, kind));
}

void Game::sendMessageToAll(const String& text, int kind)
{
    if (!isMessageKindAllowed(kind))
        return;
    // Chat goes out through the server link's own broadcast instead of the player slots.
    if (kind == kMessageChat) {
        if (gServerLink)
            gServerLink->sendCommandToAll(messageCommand(text, kind));
        return;
    }
    sendCommandToAll(messageCommand(text, kind));
}

// News is held back when the definitions ask for chat only, and chat needs a network game. Any
// other number passes, including kinds without a constant here.
bool Game::isMessageKindAllowed(int kind)
{
    switch (kind) {
    case kMessageFavourable: return true;
    case kMessageNews: return !(gGameDefinitions && gGameDefinitions->getSendOnlyChatMessages());
    case kMessageChat: return gServerLink && gServerLink->isNetworkGame();
    default: return true;
    }
}

void Game::playSound(const String& file, int entityNumber, const Position& position, float range, int flags,
                     bool onlyOwnClient)
{
    if (gServerLink)
        gServerLink->playSound(file, entityNumber, position, range, flags, onlyOwnClient);
}

// Makes one call per player, at that player's own position and for that client only, rather than
// one sound from a single place.
void Game::playSoundForAll(const String& file, float range, int flags)
{
    for (Entity* player : players_)
        if (player)
            playSound(file, player->getEntityNumber(), player->getPosition(), range, flags, true);
}
