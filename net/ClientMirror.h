// What the client connection needs of the game client, which mirrors the
// server's game from the state the server sends: the prototypes a join brings,
// the character a client enters with, the local player's life and the profile,
// the state messages (decoded first, applied once they read whole) and the
// player's input. The game client sets itself with ClientSystem::setMirror;
// without a mirror the client joins, runs the server's commands and idles,
// but never enters.
#pragma once

#include <cstdint>

#include "engine/commands/CommandSystem.h"
#include "engine/core/Containers.h"
#include "engine/core/String.h"
#include "game/server/PlayerInput.h"

class ClientSystem;
class NetState;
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

    // ----- State messages -----
    // A ServerState is decoded whole before anything of it is applied: the
    // readers below only decode into the state being built, through the
    // client's findBaseline, storeBaseline and removeBaseline; each returns
    // false for a value it cannot hold, which drops the message.

    // The game section: the game state object, the deletion list
    // (ClientSystem::readDeletions), the entity records
    // (ClientSystem::readEntityRecordHead) and the final -1.
    virtual bool readUpdate(PackedData& message, ClientSystem& client) = 0;
    // The player covenant's section; nothing to read without a covenant.
    virtual bool readCovenantState(PackedData& message, ClientSystem& client) = 0;
    // The fields of the player object; the stream is in object mode against its base.
    virtual bool readPlayer(PackedData& message) = 0;
    // After each commit: every key whose committed object is not the one the
    // mirror applied last is applied from the stored object (an entity whose
    // key is gone is deleted).
    virtual void reapplyEntities(const NetState& committed) = 0;

    // ----- The frame -----

    // The game client's step, while the game is not paused.
    virtual void update(float seconds) = 0;
    // The player's entity takes the player's position and animation.
    virtual void updatePlayerEntity() = 0;
    // The input record of the next update: what the client tells the server of its player.
    virtual PlayerInput getInput() const = 0;
    // Once a frame after the client started: what lies under the mouse.
    virtual void updateEntityUnderMouse() {}

    // Once per client frame, in and out of a game: the music that should play.
    virtual void updateMusic(float) {}

    virtual bool isGameRunning() const = 0;
    // The local player's entity number and its covenant's index; -1 without them.
    virtual int getPlayerEntityNumber() const = 0;
    virtual int getPlayerCovenantIndex() const = 0;
    virtual bool isPauseRequested() const = 0;
    // The current user profile; empty when there is none. Worlds and
    // characters are saved under this name.
    virtual String getProfileName() const = 0;
    virtual bool isUnlocked(const String& name) const = 0;
    // The name of the definition record of the mirrored entity (a player's
    // class); empty without the entity or its record.
    virtual String getEntityRecordName(int) const { return String(); }

    // ----- What the application's commands ask -----

    // One entry per character class the current user may play, the class's
    // entry name in value; the flags are those of the menus' class lists.
    virtual void getAvailableClasses(Array<Info>& out, bool flag1, bool flag2, bool flag3, bool flag4) const = 0;
    // One entry per adventure the current user may play, its name in value.
    virtual void getAvailableAdventures(Array<Info>& out, bool flag1, bool flag2, bool flag3) const = 0;
    // The current profile's difficulty level (a WorldDifficultyLevel).
    virtual int getUserDifficulty() const = 0;
    // The refusal feedback: the invalid-action sound unless silent, and the text on screen.
    virtual void showInvalidAction(const String& text, bool silent) = 0;
};
