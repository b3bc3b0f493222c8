// The server game on the sample content: the shipped assets and the staged
// models in a temporary tree, the services the game stands on created in
// start-up order, a fixed random seed, and a recording front end in place of
// the server's.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/commands/CommandSystem.h"
#include "engine/core/ColorSystem.h"
#include "engine/core/Math.h"
#include "engine/core/Position.h"
#include "engine/core/RandomSystem.h"
#include "engine/database/Database.h"
#include "engine/files/FileSystem.h"
#include "engine/objects/ClassInfo.h"
#include "engine/objects/Event.h"
#include "engine/platform/PlatformSystem.h"
#include "engine/resources/ResourceSystem.h"
#include "engine/uservars/UserVarSystem.h"
#include "game/actors/Entity.h"
#include "game/actors/Player.h"
#include "game/actors/Sentient.h"
#include "game/defs/GameDefinitions.h"
#include "game/server/Game.h"
#include "game/server/ServerLink.h"
#include "render/model/ModelSystem.h"
#include "tests/support/ReportCapture.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFileSystem.h"
#include "tests/support/TestPlatformSystem.h"

// Records what the game sends through the front end.
class RecordingLink : public ServerLink {
public:
    struct Command {
        int player; // entity number, -1 for every client
        std::string text;
        bool operator==(const Command& o) const { return player == o.player && text == o.text; }
    };
    struct Sound {
        std::string file;
        int entity;
        Position position;
        float range;
        int flags;
        bool onlyOwn;
    };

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
        const auto named = names.find(player->getEntityNumber());
        return named != names.end() ? String(named->second.c_str())
                                    : String::format("client%d", player->getEntityNumber());
    }
    bool isInPlayerView(Entity*, Entity* entity) const override
    {
        for (const Entity* seen : inView)
            if (seen == entity)
                return true;
        return false;
    }
    void addRelevantEntity(Entity* entity, Array<Entity*>& list) override
    {
        if (entity && list.find(entity) < 0)
            list.push_back(entity);
    }
    void onEntityRemoved(int entityNumber) override { removed.push_back(entityNumber); }
    void requestModel(const String& name, ResourceHandle& handle) override
    {
        modelRequests.push_back(name);
        if (gResourceSystem)
            gResourceSystem->request(name, handle);
    }
    void releaseModel(const ResourceHandle& handle) override
    {
        if (handle.isValid())
            ++modelReleases;
    }
    bool isNetworkGame() const override { return network; }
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
    int localPlayer = -1;
    bool network = false;
    bool internet = false;
};

class GameTest : public ::testing::Test {
protected:
    static constexpr uint32_t kSeed = 20240611;

    void SetUp() override
    {
        namespace fs = std::filesystem;
        fs::create_directories(tmp.path() / "app");
        fs::copy(fs::path(GRIMVALE_SOURCE_DIR) / "content/Grimvale/Assets", tmp.path() / "app/Assets",
                 fs::copy_options::recursive);
        const fs::path models = fs::path(GRIMVALE_STAGE_DIR) / "Grimvale/Assets/Models";
        ASSERT_TRUE(fs::is_directory(models)) << "build the stage target first";
        fs::copy(models, tmp.path() / "app/Assets/Models", fs::copy_options::recursive);
        const std::string extra = extraDatabase();
        if (!extra.empty())
            tmp.write("app/Assets/Database/test.gdb", extra);

        PlatformSystem::install(new TestPlatformSystem);
        FileSystem::install(new TestFileSystem(tmp.str()), "Assets");
        ClassInfoRegistry::create();
        EventSystem::create();
        CommandSystem::create();
        UserVarSystem::install(new UserVarSystem);
        ColorSystem::create();
        RandomSystem::create();
        ResourceSystem::create();
        ModelSystem::create();
        Database::create();
        gEventSystem->init();
        gResourceSystem->init();
        gModelSystem->registerLoaders();
        {
            ReportCapture quiet;
            gDatabase->load();
            GameDefinitions::create();
        }
        const Vector2 grid = gGameDefinitions->getGridSizeVector();
        Math::setPlacementGrid(grid.x, grid.y, gGameDefinitions->getGridOffset());
        LevelLayout::setLevelSize(gGameDefinitions->getLevelSize().x, gGameDefinitions->getLevelSize().y);
        for (int stream = 0; stream < RandomSystem::kStreamCount; ++stream)
            RandomSystem::seedStream(stream, kSeed);
        ServerLink::set(&link);
        Game::create();
        gClassInfoRegistry->setupAll();
        game = gGame;
    }

    void TearDown() override
    {
        Game::destroy();
        ServerLink::clear(&link);
        LevelLayout::setLevelSize(0.0f, 0.0f);
        Math::setPlacementGrid(0.0f, 0.0f, 0.0f);
        GameDefinitions::destroy();
        Database::destroy();
        ModelSystem::destroy();
        ResourceSystem::destroy();
        RandomSystem::destroy();
        ColorSystem::destroy();
        UserVarSystem::destroy();
        CommandSystem::destroy();
        EventSystem::destroy();
        ClassInfoRegistry::destroy();
        FileSystem::destroy();
        PlatformSystem::destroy();
    }

    // Entries of the test's own, loaded after the sample database.
    virtual std::string extraDatabase() const { return std::string(); }
    static DatabaseEntry* entry(const char* name) { return gDatabase->findEntry(name); }

    // A plain entity at the position, added; its slot number is in the entity.
    static Entity* addAt(int level, float x, float y, Entity* entity = new Entity())
    {
        entity->setPosition(Position(level, Vector2(x, y)));
        gGame->addEntity(entity);
        return entity;
    }
    static void steps(int n, float dt = 0.05f)
    {
        for (int i = 0; i < n; ++i)
            gGame->update(dt);
    }
    // The commands sent to one client (-1: to every client at once).
    std::vector<std::string> commandsTo(int player) const
    {
        std::vector<std::string> out;
        for (const RecordingLink::Command& c : link.commands)
            if (c.player == player)
                out.push_back(c.text);
        return out;
    }

    TempDir tmp;
    RecordingLink link;
    Game* game = nullptr;
};
