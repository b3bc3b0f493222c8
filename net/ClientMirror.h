// What the client connection needs of the game client, which mirrors the
// server's game from the state the server sends: the prototypes a join brings,
// the character a client enters with, the local player's life and the profile.
// The game client sets itself with ClientSystem::setMirror; without a mirror
// the client joins, runs the server's commands and idles, but never enters.
#pragma once

#include <cstdint>

#include "engine/core/String.h"

class PackedData;
class PackedDataObject;

class ClientMirror {
public:
    virtual ~ClientMirror() = default;

    // The prototypes of the object kinds 0 to 13 of a JoinReply, in kind order
    // (14 has none), each in full form against no baseline. False when they do
    // not read as this build's; the objects read are handed out, owned by the caller.
    virtual bool readJoinState(PackedData& message, PackedDataObject* prototypes[14]) = 0;
    // The CharacterData sections for the world of that size and seed: the
    // covenant's join data when covenants are used (its empty form without a
    // covenant), then the character; the world is recorded with the character.
    virtual bool writeCharacter(PackedData& message, int worldSize, uint32_t worldSeed) = 0;

    // The local player: made (loading the profile's character with load; false
    // when it does not load), gone, and saved with the explored map when it exists.
    virtual bool createPlayer(bool load) = 0;
    virtual void clearPlayer() = 0;
    virtual void saveCharacter() = 0;
    // StartGame: the player moves to the start level, keeping its x and y.
    virtual void setPlayerLevel(int level) = 0;
    // NewWorld: the game, the player and its covenant start the new world.
    virtual void resetForNewWorld() = 0;

    // A click that nothing before the player took: the local player's to use;
    // false without a player.
    virtual bool buttonPress(int button, bool down, int x, int y) = 0;

    virtual bool isGameRunning() const = 0;
    virtual bool isPauseRequested() const = 0;
    // The current user profile; empty when there is none.
    virtual String getProfileName() const = 0;
    virtual bool isUnlocked(const String& name) const = 0;
};
