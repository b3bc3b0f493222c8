// The game section the server game writes for a player, stored as the
// committed state and applied on the client, as a state message's would be.
#pragma once

#include <memory>

#include "client/GameClient.h"
#include "engine/data/PackedData.h"
#include "engine/data/PackedDataObject.h"
#include "game/server/Game.h"
#include "net/transport/NetState.h"
#include "net/transport/NetTypes.h"

inline void mirrorGameSection(Entity* player, NetState& state)
{
    PackedData s;
    s.packed = true;
    s.startObject(gGame->getBaseline(kNetworkObjectTypeGame), false);
    gGame->writeGameState(player, s);
    s.finishObject(true);
    state.store(std::shared_ptr<PackedDataObject>(s.releaseObject()), kNetworkObjectTypeGame, -1);
    gGameClient->reapplyEntities(state);
}
