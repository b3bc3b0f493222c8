// What the server game asks of the server front end: command texts and sounds
// for the players' clients, who plays locally, what a player's client can see,
// and the model names clients are told about. The front end implements it and
// sets itself as the game's link; without a link nothing reaches any client.
#pragma once

#include "engine/core/Containers.h"
#include "engine/core/Position.h"
#include "engine/core/String.h"
#include "engine/resources/Resource.h"

class Entity;
class PackedData;

class ServerLink {
public:
    virtual ~ServerLink() = default;

    // Queued for the client that owns the player.
    virtual void sendCommand(Entity* player, const String& command) = 0;
    // Queued for every connected client, with or without a player.
    virtual void sendCommandToAll(const String& command) = 0;
    // To the client whose player has the entity number and, unless onlyOwnClient,
    // to every client whose player is closer to the position than range;
    // minDistance overrides the client's playback distance when not 0.
    virtual void playSound(const String& file, int entityNumber, const Position& position, float range, int minDistance,
                           bool onlyOwnClient) = 0;
    // The entity number of the local client's player; -1 when there is none.
    virtual int getLocalPlayerNumber() const = 0;
    // The name the player's client joined with; empty without a client.
    virtual String getPlayerName(Entity* player) const = 0;
    virtual bool isInPlayerView(Entity* player, Entity* entity) const = 0;
    // An entity that travels with a relevant one (Entity::addDependents): listed
    // once, its own dependents after it.
    virtual void addRelevantEntity(Entity* entity, Array<Entity*>& list) = 0;
    // The entity number was freed; every client's mirror drops it.
    virtual void onEntityRemoved(int entityNumber) = 0;
    // Loads the model into handle and remembers its name under the handle, so
    // that clients learn the same handles.
    virtual void requestModel(const String& name, ResourceHandle& handle) = 0;
    virtual void releaseModel(const ResourceHandle& handle) = 0;
    // The entity goes to the player's client with what is being sent (once,
    // with what it brings along itself); a front end without relevance lists
    // sends by view alone.
    virtual void addRelevantEntity(Entity*, Entity*) {}
    // A game over the network rather than a local one.
    virtual bool isNetworkGame() const = 0;
    // The parameters of the server information record, for its baseline; the
    // stream is in object mode.
    virtual void writeServerInfo(PackedData& message) = 0;
    // A network game listed by the master server.
    virtual bool isInternetServer() const { return false; }

    // The link is not owned: its implementer sets itself and clears itself
    // before it goes. Clearing a link that is not the current one does nothing.
    static void set(ServerLink* link);
    static void clear(ServerLink* link);
};

extern ServerLink* gServerLink;
