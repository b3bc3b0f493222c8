/*
 * Brings the game's global systems up in dependency order for the harness, drives them one network
 * frame at a time and takes them down again. The constructor fills process-wide globals, which the
 * frame step and the variable setter then work on, so a GameServices object has to be alive while
 * frames run. Files come from a content folder through a file system that redirects its writable
 * folders, and a small server command hands a client's warp confirmation to its player.
 */
#include "tests/net/harness/GameServices.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

#include "engine/commands/CommandSystem.h"
#include "engine/console/DebugSystem.h"
#include "engine/core/ColorSystem.h"
#include "engine/core/Math.h"
#include "engine/core/Position.h"
#include "engine/core/RandomSystem.h"
#include "engine/core/Report.h"
#include "engine/database/Database.h"
#include "engine/files/FileSystem.h"
#include "engine/objects/ClassInfo.h"
#include "engine/objects/Event.h"
#include "engine/platform/PlatformSystem.h"
#include "engine/uservars/UserVarSystem.h"
#include "game/actors/Player.h"
#include "game/defs/GameDefinitions.h"
#include "game/defs/NameGenerator.h"
#include "game/server/Game.h"
#include "game/world/World.h"
#include "net/ClientSystem.h"
#include "net/MasterServerClient.h"
#include "net/ServerSystem.h"
#include "platform/mac/base/MacFileSystem.h"
#include "platform/mac/base/MacNetworkSystem.h"
#include "tests/net/harness/HeadlessMirror.h"
#include "tests/support/TestPlatformSystem.h"

namespace {

// The game's table of server commands is not built yet; its warp
// confirmation is the one a walking client needs, so the harness gives it.
void warpConfirmCommand(const Array<String>& args, ClientData*, Player* player)
{
    // Without a player or with fewer than three arguments the command does nothing. "2 10.5 3"
    // confirms level 2 at x 10.5, y 3; text that is no number reads as 0 in the coordinates.
    if (player && args.count() >= 3)
        player->confirmWarp(Position(args[0].toInt(), Vector2(static_cast<float>(std::atof(args[1].c_str())),
                                                              static_cast<float>(std::atof(args[2].c_str())))));
}

// Reads the content folder; every folder that would be written to is one that
// does not exist, but for the user folder when one is given.
class ContentFileSystem : public MacFileSystem {
public:
    ContentFileSystem(std::string content, std::string user) : content_(std::move(content)), user_(std::move(user))
    {
        setDefaultParentGameDir(String());
    }
    // With content "/stage" and asset root "Assets", assets are read from "/stage/Assets" and the
    // read-only user files from "/stage/User", even when a separate user folder is given.
    void setRoots(const String& assetRootName) override
    {
        setDirectory(kDirApplication, content_);
        setDirectory(kDirAssets, content_ + "/" + assetRootName);
        setDirectory(kDirUserReadOnly, content_ + "/User");
        setDirectory(kDirUser, user_.empty() ? std::string("/nonexistent/grimvale-net-harness/User") : user_);
        setDirectory(kDirUserOverride, "/nonexistent/grimvale-net-harness/Assets");
        setDirectory(kDirMachineOverride, "/nonexistent/grimvale-net-harness/Machine");
    }

private:
    std::string content_;
    std::string user_;
};

} // namespace

std::string GameServices::defaultContent() { return GRIMVALE_STAGE_DIR "/Grimvale"; }

GameServices::GameServices(const std::string& content, bool localMode, const std::string& userFolder,
                           bool headlessWarps)
{
    // The headless server and client need no display.
    PlatformSystem::install(new TestPlatformSystem);
    FileSystem::install(new ContentFileSystem(content, userFolder), "Assets");
    ClassInfoRegistry::create();
    EventSystem::create();
    gEventSystem->init();
    CommandSystem::create();
    UserVarSystemBase::install(new UserVarSystemBase());
    ColorSystem::create();
    RandomSystem::create();
    NameGenerator::create();
    Database::create();
    {
        // Reports are dropped while the content loads, so a problem in the content does not show
        // here; the previous sink is put back afterwards.
        ReportSink sink = getReportSink();
        setReportSink([](int, const String&) {});
        gDatabase->load();
        GameDefinitions::create();
        setReportSink(sink);
    }
    // These sizes come from the definitions just created, and are set before the World is made.
    const Vector2& grid = gGameDefinitions->getGridSizeVector();
    Math::setPlacementGrid(grid.x, grid.y, gGameDefinitions->getGridOffsetVector().x);
    const Vector2& level = gGameDefinitions->getLevelSize();
    LevelLayout::setLevelSize(level.x, level.y);
    World::createWorld();
    NetworkSystem::create(new MacNetworkSystem);
    gNetworkSystem->registerVars();
    gNetworkSystem->setLocalMode(localMode);
    ClientSystem::create();
    gClientSystem->registerCommands();
    if (headlessWarps)
        HeadlessMirror::registerCommands();
    gCommandSystem->registerServerCommand("WarpConfirm", &warpConfirmCommand, "dff", "level x y", "Confirms the warp",
                                          true, false, kCommandClientCallable);
    ServerSystem::create();
    gServerSystem->init();
    MasterServerClient::create();
    gMasterServerClient->init();
    Game::create();
    gClassInfoRegistry->setupAll();
}

// The client, server, master server client and Game go first, while the network system and the
// World still exist; from the network system on, the order is the exact reverse of the
// constructor's.
GameServices::~GameServices()
{
    ClientSystem::destroy();
    ServerSystem::destroy();
    MasterServerClient::destroy();
    Game::destroy();
    NetworkSystem::destroy();
    World::destroyWorld();
    // The level size and grid are static settings that outlive this object, so they are zeroed
    // rather than left for the next one.
    LevelLayout::setLevelSize(0.0f, 0.0f);
    Math::setPlacementGrid(0.0f, 0.0f, 0.0f);
    GameDefinitions::destroy();
    Database::destroy();
    NameGenerator::destroy();
    RandomSystem::destroy();
    ColorSystem::destroy();
    UserVarSystemBase::destroy();
    CommandSystem::destroy();
    EventSystem::destroy();
    ClassInfoRegistry::destroy();
    FileSystem::destroy();
    PlatformSystem::destroy();
}

// The client's start and run come before the server's frame, and both ends close afterwards. The
// pause state is read once at the top, so a pause that begins during the frame reaches beginFrame
// only in the next one. beginFrame takes milliseconds, the other steps seconds: 16 becomes 0.016.
void GameServices::runNetworkFrame(uint32_t ms)
{
    float seconds = static_cast<float>(ms) / 1000.0f;
    if (gMasterServerClient)
        gMasterServerClient->update(seconds);
    bool paused = gClientSystem->isPaused();
    gServerSystem->beginFrame(ms, paused);
    gClientSystem->clientStart();
    gClientSystem->clientRun(seconds);
    gServerSystem->runFrame(seconds);
    if (gDebugSystem)
        gDebugSystem->update(seconds);
    gClientSystem->clientEnd(seconds);
    gServerSystem->endFrame();
}

void GameServices::setVar(const char* name, const std::string& value)
{
    // Does nothing when the variable system does not exist or yields no variable.
    if (UserVar* var = gUserVarSystem ? gUserVarSystem->findVar(name, String(), true) : nullptr)
        var->setString(value, true);
}

// Binds a throwaway UDP socket to port 0, which makes the system choose a port, then reads the
// choice back and closes the socket to release it. Returns 0 when any of these steps fails.
int GameServices::findFreePort()
{
    int s = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (s < 0)
        return 0;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    socklen_t length = sizeof a;
    int port = 0;
    // getsockname overwrites the address with the bound one; its port is in network byte order,
    // hence ntohs.
    if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &length) == 0)
        port = ntohs(a.sin_port);
    close(s);
    return port;
}
