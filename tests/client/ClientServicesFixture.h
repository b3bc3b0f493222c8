// The client side of the in-process tests that stand a game client beside the
// real server game: a test graphics system, the client connection, the
// interface and a game client whose join baselines are the server game's own.
#pragma once

#include "client/GameClient.h"
#include "game/server/Game.h"
#include "net/ClientSystem.h"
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

// Gone in the reverse order, the game client first.
inline void destroyClientServices()
{
    GameClient::destroy();
    UISystem::destroy();
    ClientSystem::destroy();
    GraphicsSystem::destroy();
}
