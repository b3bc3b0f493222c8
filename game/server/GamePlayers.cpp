// Players, covenants and unlocks by index, and the channels to the clients.
#include <algorithm>

#include "engine/core/RandomSystem.h"
#include "engine/core/Stats.h"
#include "game/actors/Entity.h"
#include "game/actors/Inventory.h"
#include "game/actors/Player.h"
#include "game/actors/PlayerCovenant.h"
#include "game/defs/GameDefinitions.h"
#include "game/server/Game.h"
#include "game/server/PlayerInput.h"
#include "game/server/ServerLink.h"
#include "game/world/World.h"

namespace {

// Message kinds with a rule of their own.
constexpr int kMessageFavourable = 2;
constexpr int kMessageNews = 3;
constexpr int kMessageChat = 7;

} // namespace

// Null both for an index out of range and for an empty slot. Slots may be empty in the middle, so
// an index below countPlayers() is not certain to hold a player.
Player* Game::getPlayer(int index) const
{
    return players_.validIndex(index) ? players_[static_cast<size_t>(index)] : nullptr;
}

int Game::countPlayers() const
{
    int count = 0;
    for (Player* player : players_)
        if (player)
            ++count;
    return count;
}

// Appends without clearing, unlike getOtherPlayers, so the caller must pass an empty array to get
// only the players present.
void Game::collectPlayers(Array<Player*>& out) const
{
    for (Player* player : players_)
        if (player)
            out.push_back(player);
}

bool Game::hasPlayers() const { return countPlayers() > 0; }

Player* Game::getRandomPlayer() const
{
    Array<Player*> present;
    collectPlayers(present);
    if (present.empty())
        return nullptr;
    return present[static_cast<size_t>(RandomSystem::randomInt(present.count()))];
}

void Game::getOtherPlayers(const Entity* except, Array<Player*>& out) const
{
    out.clear();
    for (Player* player : players_)
        if (player && player != except)
            out.push_back(player);
}

// The scorer is left out because only the others' shares are added here; its own points have to be
// added elsewhere. A null scorer gives the points to everyone.
void Game::shareScore(Entity* scorer, int points)
{
    if (!gGameDefinitions || !gGameDefinitions->getShouldShareScore())
        return;
    for (Player* player : players_)
        if (player && player != scorer)
            if (Stats* stats = player->getStats())
                stats->add(kCharacterStatScore, points);
}

// A tie keeps the player in the earlier slot. Distances reach across levels, so the nearest player
// may stand on another one. With no players the result is null and the distance is kNoDistance, so
// callers reading only the distance still get a defined value.
Player* Game::getNearestPlayer(const Position& position, float* distance) const
{
    Player* nearest = nullptr;
    float best = 0.0f;
    for (Player* player : players_) {
        if (!player)
            continue;
        const float d = distanceAcrossLevels(position, player->getPosition());
        if (!nearest || d < best) {
            nearest = player;
            best = d;
        }
    }
    if (distance)
        *distance = nearest ? best : EntityBase::kNoDistance;
    return nearest;
}

bool Game::applyPlayerInput(Player& player, const PlayerInput& input)
{
    // Both levels are checked before anything is changed, so rejected input leaves the player
    // exactly as it was.
    if (!gWorld || !gWorld->isValidLevel(input.position.level) || !gWorld->isValidLevel(input.movePosition.level))
        return false;
    // While a warp is pending the client's positions are the old place's;
    // an implausible one warps the player back.
    if (player.takeReportedPosition(input.position, input.movePosition)) {
        // Stays -1 unless the world reports a new centre level; only then does the player's active
        // level change.
        int centre = -1;
        gWorld->updatePlayerPosition(player.getEntityNumber(), player.getPosition(), &centre);
        if (centre >= 0)
            player.setActiveLevel(centre);
    }
    // Facing, action and movement are applied even when the reported position was not taken.
    player.setDirection(input.facing);
    player.setInteraction(input.action, input.actionTarget);
    player.setMoving(input.moving);
    return true;
}

// Players of the position's level first: their distance needs no conversion.
// A player elsewhere is re-expressed outside the level's rectangle (a step of
// a level's width or height at least), unless the map puts both levels on
// one place; so when every edge is farther than the distance, with a margin
// for rounding, none of them can be nearer.
bool Game::isPlayerWithin(const Position& position, float distance) const
{
    // Remembers whether the second, costlier pass is needed at all. If every player shares the
    // level, the first pass has already settled the answer.
    bool elsewhere = false;
    for (const Player* player : players_) {
        if (!player)
            continue;
        if (player->getPosition().level != position.level) {
            elsewhere = true;
            continue;
        }
        if (position.getDistanceTo(player->getPosition()) <= distance)
            return true;
    }
    if (!elsewhere)
        return false;
    const float width = LevelLayout::getLevelWidth();
    const float height = LevelLayout::getLevelHeight();
    // The distance to the nearest edge. On a level of 100 by 80 the position (30, 50) gives 30. A
    // distance of 20 needs more than 21, so players elsewhere can be skipped; a distance of 29.5
    // needs more than 30.5, so they must be measured.
    const float edge = std::min(std::min(position.x, width - position.x), std::min(position.y, height - position.y));
    constexpr float kRoundingMargin = 1.0f;
    const bool farFromEdges = width > 0.0f && height > 0.0f && edge > distance + kRoundingMargin;
    // Two levels are one place when column, row and layer all match. The -1 start values mark a
    // level without a grid position, which never matches, so two unplaced levels are not taken for
    // the same place.
    auto onePlace = [](int a, int b) {
        if (!gLevelLayout)
            return false;
        int column[2] = {-1, -1}, row[2] = {-1, -1}, layer[2] = {-1, -1};
        gLevelLayout->getLevelGridPosition(a, column[0], row[0], layer[0]);
        gLevelLayout->getLevelGridPosition(b, column[1], row[1], layer[1]);
        return column[0] != -1 && row[0] != -1 && column[0] == column[1] && row[0] == row[1] && layer[0] == layer[1];
    };
    for (const Player* player : players_) {
        if (!player || player->getPosition().level == position.level)
            continue;
        const Position& at = player->getPosition();
        // The shortcut assumes the other player stands within its own level's rectangle. One whose
        // coordinates lie beyond it could be nearer than the edge suggests, so it is measured
        // properly.
        const bool inside = at.x >= 0.0f && at.x < width && at.y >= 0.0f && at.y < height;
        if (farFromEdges && inside && !onePlace(position.level, at.level))
            continue;
        if (distanceAcrossLevels(position, at) <= distance)
            return true;
    }
    return false;
}

float Game::distanceAcrossLevels(const Position& position, const Position& at) const
{
    // Stored offsets are used only while entities are being stepped. At other times, and within
    // one level, the distance is worked out directly.
    if (!entitiesStepping_ || position.level == at.level)
        return position.getDistanceTo(at);
    const LevelOffset* found = nullptr;
    // The offset depends only on the pair of levels and its direction, so one entry serves every
    // position on them.
    for (const LevelOffset& slot : levelOffsets_)
        if (slot.from == at.level && slot.target == position.level) {
            found = &slot;
            break;
        }
    if (!found) {
        LevelOffset& slot = levelOffsets_[static_cast<size_t>(nextLevelOffset_)];
        // The slots are filled in turn, so a new pair replaces the one stored longest ago. The
        // pointer taken below stays valid for this call because nothing else writes a slot before
        // it is used.
        nextLevelOffset_ = (nextLevelOffset_ + 1) % kLevelOffsetSlots;
        slot.from = at.level;
        slot.target = position.level;
        slot.offset = Position::getConversionOffset(at.level, position.level);
        found = &slot;
    }
    // The same sums as the difference across levels.
    float x = at.x;
    float y = at.y;
    // Moves the player's point into the position's level before subtracting. A point (10, 5) with
    // an offset of (100, 0) becomes (110, 5), which is 20 away from (90, 5).
    x += found->offset.x;
    y += found->offset.y;
    return Vector2(position.x - x, position.y - y).length();
}

Player* Game::getLocalPlayer() const
{
    if (!gServerLink)
        return nullptr;
    // The number may belong to no entity or to one that is not a player; the cast gives null in
    // both cases.
    return dynamic_cast<Player*>(getEntity(gServerLink->getLocalPlayerNumber()));
}

bool Game::isAnyPlayerInTown() const
{
    for (Player* player : players_)
        if (player && player->getPosition().level == 0)
            return true;
    return false;
}

// Builds the covenant and the player from one message, read in that order. Each failure undoes
// what was made so far and returns null, so the caller gets a fully joined player or nothing.
Player* Game::createJoiningPlayer(PackedData& message)
{
    // A section that does not read leaves no half-made covenant behind.
    PlayerCovenant* covenant = nullptr;
    // Without covenants the pointer stays null, which removePlayerCovenant ignores, so the failure
    // paths below need no test of their own.
    if (gGameDefinitions && gGameDefinitions->getUsingCovenants()) {
        covenant = new PlayerCovenant();
        addCovenant(covenant);
        if (!covenant->readJoinData(message)) {
            removePlayerCovenant(covenant, false);
            return nullptr;
        }
    }
    auto* player = new Player();
    // A player the table did not take is deleted directly. Once it is in the table, as in the
    // later failure, it has to go through deleteEntity instead.
    if (addEntity(player) < 0) {
        delete player;
        removePlayerCovenant(covenant, false);
        return nullptr;
    }
    player->setCovenant(covenant);
    if (gWorld)
        gWorld->addPlayer(player->getEntityNumber(), startLevel_);
    // The start position is set before the message is read, so whatever the player's data holds is
    // applied on top of it.
    if (gGameDefinitions)
        player->teleportTo(gGameDefinitions->getStartPosition());
    if (!player->readPackedData(message)) {
        deleteEntity(player, true);
        removePlayerCovenant(covenant, false);
        return nullptr;
    }
    afterJoin(player);
    // Waits until the player has been read and afterJoin has run, so the covenant's totals are
    // built from the member's final state; the members' stats follow from those totals.
    if (covenant) {
        covenant->recalculateFromMembers();
        covenant->updateMemberStats(nullptr);
    }
    return player;
}

Covenant* Game::getCovenant(int index) const
{
    return covenants_.validIndex(index) ? covenants_[static_cast<size_t>(index)] : nullptr;
}

String Game::getUnlockName(int index) const
{
    return unlockNames_.validIndex(index) ? unlockNames_[static_cast<size_t>(index)] : String();
}

void Game::addUnlock(const String& name) { unlockNames_.push_back(name); }

// ---------------------------------------------------------------- channels

void Game::sendCommandToPlayer(Entity* player, const String& command)
{
    if (player && gServerLink)
        gServerLink->sendCommand(player, command);
}

void Game::sendCommandToAll(const String& command)
{
    // Empty slots need no test here, since sendCommandToPlayer ignores a null player.
    for (Player* player : players_)
        sendCommandToPlayer(player, command);
}

void Game::sendCommandToPlayersNear(const String& command, const Position& position, float distance)
{
    // The limit is exclusive: a player at exactly the distance gets nothing.
    for (Player* player : players_)
        if (player && player->getPosition().getDistanceTo(position) < distance)
            sendCommandToPlayer(player, command);
}

namespace {

// Built by joining rather than formatting, so a long text is never cut.
String messageCommand(const String& text, int kind) { return String::format("msg %d \"", kind) + text + "\""; }

} // namespace

// A kind that is not allowed is dropped silently, so callers need not check the settings first.
void Game::sendMessage(Entity* player, const String& text, int kind)
{
    if (isMessageKindAllowed(kind))
        sendCommandToPlayer(player, messageCommand(text, kind));
}

void Game::sendMessageToAll(const String& text, int kind)
{
    if (!isMessageKindAllowed(kind))
        return;
    // Chat is handed to the server link as one command for all, while other kinds go to each
    // player in players_. The recipients are therefore decided in different places.
    if (kind == kMessageChat) {
        if (gServerLink)
            gServerLink->sendCommandToAll(messageCommand(text, kind));
        return;
    }
    sendCommandToAll(messageCommand(text, kind));
}

// News is held back when only chat may be sent, and without definitions it passes. Chat passes
// only in a network game. Every other kind, including ones unknown here, is allowed.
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

// Each player hears the sound from its own position, on its own client only, so the range does not
// decide who hears it and nobody hears it twice.
void Game::playSoundForAll(const String& file, float range, int flags)
{
    for (Player* player : players_)
        if (player)
            playSound(file, player->getEntityNumber(), player->getPosition(), range, flags, true);
}
