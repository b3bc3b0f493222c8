// What the renderer asks of the game client above it. The client installs
// its answer with GraphicsSystem::setClient; until then, and for what an
// installed client does not answer, the neutral answers below hold.
#pragma once

#include "engine/core/Position.h"

class RenderClient {
public:
    virtual ~RenderClient() = default;

    // The frame's lights freeze while the game is paused.
    virtual bool isPaused() const { return false; }
    // The local player's position; level -1 without a player.
    virtual Position getPlayerPosition() const { return Position(); }
    // In a game (while joining, from state 2 on): the texts on screen are drawn.
    virtual bool isGameActive() const { return false; }
};
