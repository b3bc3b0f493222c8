// What the sound system asks of the game client: where the listener stands,
// whether an owner entity still exists and where, the local player's entity,
// the pause and the busy cursor. The client implements it and installs it
// with SoundSystem::setClientView; this base class is the neutral answer used
// until then: no listener (level -1), no entity, no pause, no busy cursor.
#pragma once

#include "engine/core/Position.h"

class SoundClientView {
public:
    virtual ~SoundClientView() = default;

    // The local player's position; level -1 when there is none.
    virtual Position getListenerPosition() const { return Position(); }
    // False when the entity does not exist on the client; otherwise its world position.
    virtual bool getEntityPosition(int entity, Position3& out) const
    {
        (void)entity;
        (void)out;
        return false;
    }
    // The local player's entity number, -1 without a player.
    virtual int getLocalEntityNumber() const { return -1; }
    // The game is paused for this client: looping sounds fall silent.
    virtual bool isPaused() const { return false; }
    // The busy cursor shows: stream refills wait.
    virtual bool isBusyCursor() const { return false; }
};
