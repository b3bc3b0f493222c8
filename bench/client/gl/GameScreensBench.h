// The game's screens on the real context, for their frame benchmarks: the
// staged sample's folders copied, the database and game definitions, a game
// client with its local player in a game, the game's widget classes and the
// interface with its settings and menus read. Each benchmark's setup derives
// from it and stands its screens up once `started` holds.
#pragma once

#include <initializer_list>

#include "bench/render/gl/GLBench.h"
#include "client/GameClient.h"
#include "client/UIGameBindings.h"
#include "client/screens/GameScreens.h"
#include "engine/core/Report.h"
#include "engine/database/Database.h"
#include "game/defs/GameDefinitions.h"
#include "net/ClientSystem.h"
#include "ui/UIBindings.h"
#include "ui/UISystem.h"

struct GameScreensBench {
    // client: the game client to stand in (owned), null for a plain one; bindings: the client's
    // widget bindings registered; userVars: the interface's user variables registered.
    GameScreensBench(std::initializer_list<const char*> folders, GameClient* client, bool bindings, bool userVars)
    {
        if (!setup.ready()) {
            delete client;
            return;
        }
        setReportSink([](int, const String&) {});
        copyStagedAssets(setup, folders);
        gShaderSystem->init();
        Database::create();
        gDatabase->load();
        GameDefinitions::create();
        ClientSystem::create();
        gGameClient = client ? client : new GameClient;
        if (!gGameClient->createPlayer(false))
            return;
        if (bindings)
            registerClientBindings();
        UIBindings::Flow flow;
        flow.isInGame = [] { return true; };
        UIBindings::setFlow(flow);
        registerGameScreens();
        UISystem::create();
        if (userVars)
            gUISystem->registerUserVars();
        gUISystem->readSettings();
        gUISystem->loadMenus(false);
        started = true;
    }
    ~GameScreensBench()
    {
        if (gUISystem)
            UISystem::destroy();
        UIBindings::clear();
        delete gGameClient;
        gGameClient = nullptr;
        if (gClientSystem)
            ClientSystem::destroy();
        if (gResourceSystem)
            gResourceSystem->stopLoader();
        if (gGameDefinitions)
            GameDefinitions::destroy();
        if (gDatabase)
            Database::destroy();
    }
    GameScreensBench(const GameScreensBench&) = delete;
    GameScreensBench& operator=(const GameScreensBench&) = delete;

    GLBenchShaderServices shaders;
    GLBenchSetup setup;
    bool started = false;
};
