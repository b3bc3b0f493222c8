// What a client asks of its player in one update: where it stands and walks
// to, where it faces, what it does with which target, and whether it walks.
// The client's mirror reports it, the update carries it, and the server's
// front end hands it to the game (Game::applyPlayerInput).
#pragma once

#include "engine/core/Position.h"

struct PlayerInput {
    Position position;
    Position movePosition;
    // 0 to 7.
    int facing = 0;
    // A Player::kInteraction kind.
    int action = 0;
    // The entity number the action aims at (the covenant's index at a covenant's stash); -1 for none.
    int actionTarget = -1;
    bool moving = false;
};
