// Widgets bound to the game drawn by the real graphics system over the sample
// World, its texts and fonts: the player's title, a covenant's taxes in full,
// its relations with the player's covenant, the world's time goals and the
// network information of a host, each against its golden
// (GRIMVALE_KEEP_IMAGES=1 keeps build/golden/client/bound_*.actual.tga).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "client/CovenantClient.h"
#include "client/GameClient.h"
#include "client/PlayerClient.h"
#include "client/PlayerCovenantClient.h"
#include "client/UIGameBindings.h"
#include "engine/core/Math.h"
#include "engine/core/TokenParser.h"
#include "engine/loc/Translation.h"
#include "engine/uservars/UserVarSystem.h"
#include "game/defs/CharacterClass.h"
#include "game/defs/GameDefinitions.h"
#include "game/world/World.h"
#include "net/ClientSystem.h"
#include "net/ServerSystem.h"
#include "net/transport/NetworkSystem.h"
#include "platform/mac/base/MacNetworkSystem.h"
#include "tests/game/world/MapWorldFixture.h"
#include "tests/render/gl/BatchGLFixture.h"
#include "tests/support/GoldenImage.h"
#include "ui/UIBindings.h"
#include "ui/UIEnums.h"
#include "ui/UISystem.h"
#include "ui/UIWidget.h"

namespace {

// Binds a UDP socket to port 0, which makes the system choose a free port, and reads the choice
// back with getsockname. A failure at any step leaves the result 0. The socket is closed before
// the return, so that the server can bind the same number itself.
int freePort()
{
    const int s = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    socklen_t length = sizeof a;
    int port = 0;
    if (s >= 0 && bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &length) == 0)
        port = ntohs(a.sin_port);
    if (s >= 0)
        close(s);
    return port;
}

// Says that the game runs whatever the real state is, since the fixture builds only the client's
// objects and no session.
class StartedClient : public GameClient {
public:
    bool isGameStarted() const override { return true; }
};

class BoundTextsGLTest : public BatchGLTest {
protected:
    void beforeInit() override
    {
        namespace fs = std::filesystem;
        BatchGLTest::beforeInit();
        const fs::path staged = fs::path(GRIMVALE_STAGE_DIR) / "Grimvale/Assets";
        // skip_existing keeps the files that the base fixture has already put into these folders;
        // without it fs::copy would throw at the first one.
        for (const char* folder : {"Levels", "Loc", "UI"})
            fs::copy(staged / folder, root.path() / "app/Assets" / folder,
                     fs::copy_options::recursive | fs::copy_options::skip_existing);
    }
    // The order matters: the grid and the level size are set before the world is made, and the
    // client, texts and interface come after it, because the bindings read from all of them.
    void SetUp() override
    {
        BatchGLTest::SetUp();
        const Vector2 grid = gGameDefinitions->getGridSizeVector();
        Math::setPlacementGrid(grid.x, grid.y, gGameDefinitions->getGridOffset());
        LevelLayout::setLevelSize(gGameDefinitions->getLevelSize().x, gGameDefinitions->getLevelSize().y);
        // Each stream gets the same fixed seed, so that the world comes out alike on every run and
        // the goldens stay comparable.
        for (int stream = 0; stream < RandomSystem::kStreamCount; ++stream)
            RandomSystem::seedStream(stream, LevelGround::kWorldSeed);
        World::registerAreaFileProcessor();
        LevelGround::makeWorld();
        gResourceSystem->waitForAllLoads();
        ClientSystem::create();
        client = new StartedClient;
        // The global only borrows the client; the fixture owns it and deletes it in TearDown.
        gGameClient = client;
        ASSERT_TRUE(client->createPlayer(false));
        Translation::create();
        gTranslation->init();
        UISystem::create();
        gUISystem->readSettings();
        setupUITables();
        registerClientBindings();
        gResourceSystem->waitForAllLoads();
    }
    void TearDown() override
    {
        UIBindings::clear();
        UISystem::destroy();
        Translation::destroy();
        // Cleared before the delete, so that nothing finds a client being destroyed through the
        // global.
        gGameClient = nullptr;
        delete client;
        ClientSystem::destroy();
        World::destroyWorld();
        // The level size and the placement grid are static and outlive the fixture, so they go
        // back to zero for the next test.
        LevelLayout::setLevelSize(0.0f, 0.0f);
        Math::setPlacementGrid(0.0f, 0.0f, 0.0f);
        BatchGLTest::TearDown();
    }
    // A widget as a menu file writes it, drawn alone on black.
    golden::Image draw(const std::string& keys)
    {
        // The position and size are fixed here, so a test passes only the keys that choose its
        // text. They also settle the area that is read back at the end.
        const std::string block = "{\n" + keys + "\nposition 8 8\nsize 400 200\n}\n";
        UIWidget widget;
        TokenParser parser;
        parser.setText(block.data(), static_cast<int>(block.size()), false);
        widget.readBlock(parser);
        // Reading the block can ask for resources such as fonts; they have to be loaded before the
        // single draw below.
        gResourceSystem->waitForAllLoads();
        ContextHold hold(*graphics);
        clearScreen(0.0f, 0.0f, 0.0f);
        widget.draw();
        // The widget with a margin of 8 on each side: 8 + 400 + 8 = 416 wide and 8 + 200 + 8 = 216
        // high. OpenGL counts rows from the bottom, so the top 216 rows of 480 start at 264.
        return golden::readBackBuffer(0, 480 - 216, 416, 216);
    }
    // Two AI covenants and the player's, last in the list as in a game.
    PlayerCovenantClient& addCovenants()
    {
        const char* kinds[] = {"Stoneguild", "Thornwardens"};
        for (int i = 0; i < 2; ++i)
            client->getCovenant(i, true)->setDefinitionIndex(gGameDefinitions->getCovenantDefinitionIndex(kinds[i]));
        // The player's covenant exists twice, as its own object and as slot 2 of the general list.
        // Definition and name are copied over below so that both tell the same.
        CovenantClient* mirror = client->getCovenant(2, true);
        PlayerCovenantClient& own = client->createPlayerCovenant();
        own.setDefinitionIndex(gGameDefinitions->getCovenantDefinitionIndex("Thornwardens"));
        own.setName("Aldra's Band");
        own.setOwnIndex(2);
        mirror->setDefinitionIndex(own.getDefinitionIndex());
        mirror->setName(own.getOwnName());
        client->setCovenantCount(3);
        return own;
    }
    static golden::Tolerance tolerance() { return golden::within(2).allowing(0.002, 40); }

    StartedClient* client = nullptr;
};

TEST_F(BoundTextsGLTest, PlayerTitle)
{
    PlayerClient* player = client->getPlayer();
    // A missing class stops the test here with a clear reason and not later as a picture that
    // differs.
    ASSERT_NE(gGameDefinitions->findCharacterClassByEntryName("ClassWarden"), nullptr);
    player->setCharacterClass(gGameDefinitions->getCharacterClassIndexByEntryName("ClassWarden"));
    player->getStats()->set(kCharacterStatLevel, 27);
    player->setPlayerFlag(65, true);
    EXPECT_TRUE(golden::matchesGolden(draw("textSource PlayerTitle"), "client", "bound_player_title", tolerance()));
}

TEST_F(BoundTextsGLTest, CovenantTaxesVerbose)
{
    addCovenants();
    CovenantClient* covenant = client->getCovenant(0, false);
    // Influence, two trade routes of different size and the guard costs are all set, so that the
    // text has several separate amounts to show. The routes name slots 1 and 2, the other AI
    // covenant and the player's.
    covenant->getStats().set(kCovenantStatAbsoluteInfluence, 5000);
    covenant->setTradeRoute(1, kTradeRouteLarge);
    covenant->setTradeRoute(2, kTradeRouteSmall);
    covenant->getStats().set(kCovenantStatGuardCosts, 12);
    EXPECT_TRUE(golden::matchesGolden(draw("textSource CovenantTaxesVerbose\nentityType EnemyCovenant\nentityIndex 0"),
                                      "client", "bound_covenant_taxes", tolerance()));
}

TEST_F(BoundTextsGLTest, RelationWithPlayerCovenant)
{
    addCovenants();
    CovenantClient* covenant = client->getCovenant(0, false);
    // Slot 2 is the player's covenant, so 72.5 is the relation to be shown. The 18 towards slot 1
    // would give the picture away if the wrong slot were read.
    covenant->setRelation(2, 72.5f);
    covenant->setRelation(1, 18.0f);
    EXPECT_TRUE(
        golden::matchesGolden(draw("textSource RelationWithPlayerCovenant\nentityType EnemyCovenant\nentityIndex 0"),
                              "client", "bound_relation", tolerance()));
}

TEST_F(BoundTextsGLTest, WorldTimes)
{
    ASSERT_GT(gWorld->getGreatTimeInSeconds(), 0);
    EXPECT_TRUE(golden::matchesGolden(draw("textSource WorldTimes"), "client", "bound_world_times", tolerance()));
}

TEST_F(BoundTextsGLTest, NetworkInfoAsHost)
{
    // A server of this process that runs a network game, on a port the system has free.
    NetworkSystem::create(new MacNetworkSystem);
    // The variables are registered before PortServer is set, and the port is set before the server
    // starts up.
    gNetworkSystem->registerVars();
    gUserVarSystem->setInt("PortServer", freePort());
    ServerSystem::create();
    gServerSystem->init();
    gServerSystem->setupSocket(true);
    ASSERT_TRUE(gServerSystem->isNetworkGame());
    // The address row depends on the machine: left out.
    const golden::Image image = draw("textSource NetworkInfo");
    // The picture is already taken while the server ran, so both systems can go before the
    // comparison, the server ahead of the network it uses.
    ServerSystem::destroy();
    NetworkSystem::destroy();
    // The ignored area spans the full width of 416 and the 24 rows from 60 to 83.
    EXPECT_TRUE(golden::matchesGolden(image, "client", "bound_network_host", tolerance().ignoring({0, 60, 416, 24})));
}

} // namespace
