// Server systems that hear of game events without being called by name, and
// the registry that tells them. The only event told today is a kill, which the
// combat resolver raises after each kill it resolves.
#pragma once

#include "engine/core/Containers.h"

class Entity;

class GameSystem {
public:
    GameSystem() = default;
    GameSystem(const GameSystem&) = delete;
    GameSystem& operator=(const GameSystem&) = delete;
    // Leaves the registry, so a broadcast never reaches a destroyed system.
    virtual ~GameSystem();

    // flag 0 is an ordinary kill.
    virtual void onKill(Entity*, Entity*, int) {}

protected:
    // Each system joins the registry once, from its own constructor; nothing
    // without a registry.
    void registerWithGame();
};

// The registry: the systems in the order they joined.
class GameEventData {
public:
    // Nothing when one exists.
    static void create();
    static void destroy();

    void registerSystem(GameSystem* system);
    // The system's slot is emptied; the others keep their places.
    void unregisterSystem(const GameSystem* system);
    // To every system of the list, in order.
    void broadcastKill(Entity* killer, Entity* victim, int flag);
    const Array<GameSystem*>& getSystems() const { return systems_; }

private:
    Array<GameSystem*> systems_;
};

extern GameEventData* gGameEventData;
