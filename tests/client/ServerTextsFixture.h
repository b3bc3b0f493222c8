// The game client over the real server game on the sample World: the local
// player with its body, another player, two of the town's NPCs, the client
// connection and the interface, with the client's commands registered.
#pragma once

#include <iterator>
#include <set>
#include <string>

#include "client/GameClient.h"
#include "engine/commands/CommandSystem.h"
#include "engine/data/PackedData.h"
#include "engine/data/PackedDataObject.h"
#include "engine/uservars/UserVarSystem.h"
#include "game/actors/ActorCovenant.h"
#include "game/actors/CombatSystem.h"
#include "game/defs/CovenantDefinition.h"
#include "net/ClientSystem.h"
#include "net/transport/NetDropLog.h"
#include "net/transport/NetState.h"
#include "net/transport/NetTypes.h"
#include "tests/client/ClientServicesFixture.h"
#include "tests/game/server/SpawnWorldFixture.h"
#include "tests/support/ReportCapture.h"
#include "tests/support/TestGraphicsSystem.h"
#include "ui/UISystem.h"

class ServerTextsTest : public SpawnWorldTest {
protected:
    void SetUp() override
    {
        SpawnWorldTest::SetUp();
        if (HasFatalFailure())
            return;
        createClientServices();
        gGameClient = new BaselineGameClient;
        GameClient::registerServerCommands();
        GameClient::registerRequestCommands();
        GameClient::registerTradeCommands();
        gClientSystem->registerCommands();
        ASSERT_TRUE(gGameClient->createPlayer(false));
        player = gGameClient->getPlayer();
        server = addPlayer(0, 300.0f, 300.0f);
        other = addPlayer(0, 340.0f, 300.0f);
        // Two of the town's wandering recruits, NPCs the player can talk to.
        for (Actor*& npc : npcs) {
            npc = gSpawnSystem->createRandomMonster(0, 1.0f, false, kMonsterRarityNormal);
            ASSERT_NE(npc, nullptr);
            addAt(0, 320.0f, 340.0f, npc);
        }
        // All in the client's slots, the first as the local player's body.
        NetState committed;
        for (Entity* p : {static_cast<Entity*>(server), static_cast<Entity*>(other), static_cast<Entity*>(npcs[0]),
                          static_cast<Entity*>(npcs[1])}) {
            storeEntity(committed, *p);
        }
        committed.store(writePlayerState(*server), kNetworkObjectTypePlayer, -1);
        gGameClient->reapplyEntities(committed);
        ASSERT_NE(player->getBody(), nullptr);
    }
    void TearDown() override
    {
        destroyClientServices();
        SpawnWorldTest::TearDown();
    }
    // As the connection runs a line of the server.
    static CommandOutcome fromServer(const String& line)
    {
        return gCommandSystem->executeChecked(line, true, CommandSource::Server);
    }
    static void makeUser(const char* name)
    {
        gUserVarSystem->setString("NewUserName", name);
        gGameClient->newUser();
    }
    static std::vector<std::string> queued()
    {
        std::vector<std::string> out;
        for (const SavedCommand& c : gClientSystem->getConnection().getQueue())
            out.push_back(c.text.c_str());
        return out;
    }
    // Two AI covenants in the game and the game section that tells the client of them.
    void addCovenants()
    {
        for (const char* kind : {"Stoneguild", "Thornwardens"}) {
            auto* c = new ActorCovenant();
            game->addCovenant(c);
            c->setDefinitionIndex(gGameDefinitions->getCovenantDefinitionIndex(kind));
            c->setup(5, 1, Position(0, Vector2(300.0f, 300.0f)));
            c->recalculateFromMembers();
        }
        sendSection();
    }
    void sendSection()
    {
        NetState state;
        PackedData s;
        s.packed = true;
        s.startObject(game->getBaseline(kNetworkObjectTypeGame), false);
        game->writeGameState(server, s);
        s.finishObject(true);
        state.store(std::shared_ptr<PackedDataObject>(s.releaseObject()), kNetworkObjectTypeGame, -1);
        gGameClient->reapplyEntities(state);
    }
    EntityClient* body() const { return player->getBody(); }
    EntityClient* otherEntity() const { return gGameClient->getEntity(other->getEntityNumber()); }

    PlayerClient* player = nullptr;
    Player* server = nullptr;
    Player* other = nullptr;
    Actor* npcs[2] = {};
};
