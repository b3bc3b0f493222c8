// The server game on the services of the map's fixture (the sample content, a
// fixed random seed), with a recording front end in place of the server's.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "game/actors/Entity.h"
#include "game/actors/Player.h"
#include "game/actors/Sentient.h"
#include "game/server/Game.h"
#include "game/server/ServerLink.h"
#include "tests/game/world/MapFixture.h"

// Records what the game sends through the front end.
class RecordingLink : public ServerLink {
public:
    // A command to all clients is one record with player -1, not one record for each client.
    struct Command {
        int player; // entity number, -1 for every client
        std::string text;
        bool operator==(const Command& o) const { return player == o.player && text == o.text; }
    };
    // Holds the arguments of one playSound call. The position is a copy, so it still shows where
    // the sound was sent if the entity moves later.
    struct Sound {
        std::string file;
        int entity;
        Position position;
        float range;
        int flags;
        bool onlyOwn;
    };

    // The player is dereferenced, so callers must pass a real entity.
    void sendCommand(Entity* player, const String& command) override
    {
        commands.push_back({player->getEntityNumber(), command});
    }
    void sendCommandToAll(const String& command) override { commands.push_back({-1, command}); }
    void playSound(const String& file, int entityNumber, const Position& position, float range, int flags,
                   bool onlyOwnClient) override
    {
        sounds.push_back({file, entityNumber, position, range, flags, onlyOwnClient});
    }
    int getLocalPlayerNumber() const override { return localPlayer; }
    String getPlayerName(Entity* player) const override
    {
        // Uses find because the method is const and a lookup must not add a name. An unnamed
        // player with entity number 3 is called "client3".
        const auto named = names.find(player->getEntityNumber());
        return named != names.end() ? String(named->second.c_str())
                                    : String::format("client%d", player->getEntityNumber());
    }
    // The player is ignored: whatever a test puts into inView counts as seen by everyone.
    bool isInPlayerView(Entity*, Entity* entity) const override
    {
        for (const Entity* seen : inView)
            if (seen == entity)
                return true;
        return false;
    }
    void addRelevantEntity(Entity* entity, Array<Entity*>& list) override
    {
        // A negative result from find means the entity is not listed yet, so adding it twice
        // leaves one entry. Null is skipped.
        if (entity && list.find(entity) < 0)
            list.push_back(entity);
    }
    void onEntityRemoved(int entityNumber) override { removed.push_back(entityNumber); }
    void requestModel(const String& name, ResourceHandle& handle) override
    {
        // The name is recorded first, even without a resource system. With one, the request is
        // passed on so that the handle is really filled.
        modelRequests.push_back(name);
        if (gResourceSystem)
            gResourceSystem->request(name, handle);
    }
    void releaseModel(const ResourceHandle& handle) override
    {
        // Only valid handles count, so releasing an empty one does not disturb the total.
        if (handle.isValid())
            ++modelReleases;
    }
    bool isNetworkGame() const override { return network; }
    // Unlike the overload that fills a list, this one records every pair as it comes, repeats
    // included.
    void addRelevantEntity(Entity* player, Entity* entity) override { relevant.push_back({player, entity}); }
    bool isInternetServer() const override { return internet; }
    void writeServerInfo(PackedData& message) override
    {
        message.writeString("server info", true);
        ++serverInfoWrites;
    }

    std::vector<Command> commands;
    // The names clients joined with, by player entity number; "client<n>" otherwise.
    std::map<int, std::string> names;
    std::vector<Sound> sounds;
    std::vector<int> removed;
    std::vector<std::string> modelRequests;
    std::vector<const Entity*> inView;
    std::vector<std::pair<Entity*, Entity*>> relevant;
    int modelReleases = 0;
    int serverInfoWrites = 0;
    // -1 stands for no local player; the Game then returns null from getLocalPlayer.
    int localPlayer = -1;
    // Off by default, which means that chat of kind 7 is refused until a test turns it on.
    bool network = false;
    bool internet = false;
};

class GameTest : public MapTest {
protected:
    void SetUp() override
    {
        MapTest::SetUp();
        // A fatal failure in the base SetUp only leaves that function. Without this check the Game
        // would be created on services that may not be there.
        if (HasFatalFailure())
            return;
        // The link is set before the Game is created, so the front end is in place from its first
        // moment.
        ServerLink::set(&link);
        Game::create();
        gClassInfoRegistry->setupAll();
        game = gGame;
    }

    void TearDown() override
    {
        // The Game goes first, while the link can still take its calls, and the services of the
        // map go last. GoogleTest runs TearDown even after a fatal failure in SetUp, so this can
        // be reached with no Game created.
        Game::destroy();
        ServerLink::clear(&link);
        MapTest::TearDown();
    }

    // A plain entity at the position, added; its slot number is in the entity.
    static Entity* addAt(int level, float x, float y, Entity* entity = new Entity())
    {
        // The position is set before the entity is added, so the Game never sees it at a default
        // place.
        entity->setPosition(Position(level, Vector2(x, y)));
        gGame->addEntity(entity);
        return entity;
    }
    // The default step is a twentieth of a second, so 20 steps make one second of game time.
    static void steps(int n, float dt = 0.05f)
    {
        for (int i = 0; i < n; ++i)
            gGame->update(dt);
    }
    // The commands sent to one client (-1: to every client at once).
    std::vector<std::string> commandsTo(int player) const
    {
        // Keeps the order of sending. Commands sent to every client at once appear only under -1
        // and not in the list of a single player.
        std::vector<std::string> out;
        for (const RecordingLink::Command& c : link.commands)
            if (c.player == player)
                out.push_back(c.text);
        return out;
    }

    RecordingLink link;
    Game* game = nullptr;
};
