// The client side of the in-process tests that stand a game client beside the
// real server game: a test graphics system, the client connection, the
// interface and a game client whose join baselines are the server game's own.
#pragma once

#include "client/GameClient.h"
#include "engine/data/PackedData.h"
#include "engine/resources/ResourceSystem.h"
#include "game/actors/Player.h"
#include "game/server/Game.h"
#include "net/ClientSystem.h"
#include "net/transport/NetState.h"
#include "render/GraphicsSystem.h"
#include "tests/support/TestGraphicsSystem.h"
#include "ui/UISystem.h"

class BaselineGameClient : public GameClient {
public:
    PackedDataObject* getBaseline(int type) override { return gGame ? gGame->getBaseline(type) : nullptr; }
};

// Made in this order after the server world stands.
inline void createClientServices()
{
    GraphicsSystem::install(new TestGraphicsSystem);
    ClientSystem::create();
    UISystem::create();
}

// Gone in the reverse order, the game client first, once the loader's thread has
// finished what the test asked for: a shader it builds reads the graphics settings.
inline void destroyClientServices()
{
    if (gResourceSystem)
        gResourceSystem->waitForAllLoads();
    GameClient::destroy();
    UISystem::destroy();
    ClientSystem::destroy();
    GraphicsSystem::destroy();
}

// The server's entity as its clients receive it, stored as committed: the
// entity's form and its kind's part (a player's own state is another record).
inline void storeEntity(NetState& committed, const Entity& entity)
{
    PackedData e;
    e.packed = true;
    e.startObject(nullptr, false);
    entity.writePackedData(e);
    entity.writeKindData(e);
    e.finishObject(true);
    committed.store(std::shared_ptr<PackedDataObject>(e.releaseObject()), entity.getNetworkObjectType(),
                    entity.getEntityNumber());
}

// The server player's own state as its client receives it, in full.
inline std::shared_ptr<PackedDataObject> writePlayerState(Player& player)
{
    PackedData s;
    s.packed = true;
    s.startObject(gGame->getBaseline(kNetworkObjectTypePlayer), false);
    player.writePackedData(s);
    s.finishObject(true);
    return std::shared_ptr<PackedDataObject>(s.releaseObject());
}
