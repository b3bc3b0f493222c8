// The relations screen of the sample on the real graphics system under the
// offscreen driver: the overview of four covenants with a war, an alliance and
// a trade route, and the power page over thirty recorded minutes, each against
// its golden (GRIMVALE_KEEP_IMAGES=1 keeps build/golden/client/relations_*.actual.tga).
#include <filesystem>
#include <string>
#include <vector>

#include "client/CovenantClient.h"
#include "client/GameClient.h"
#include "client/PlayerClient.h"
#include "client/PlayerCovenantClient.h"
#include "client/UIGameBindings.h"
#include "client/screens/GameScreens.h"
#include "client/screens/UIRelationsMenu.h"
#include "engine/loc/Translation.h"
#include "engine/resources/ResourceSystem.h"
#include "game/defs/CovenantTrait.h"
#include "game/defs/GameDefinitions.h"
#include "net/ClientSystem.h"
#include "tests/client/screens/RelationsPages.h"
#include "tests/render/gl/BatchGLFixture.h"
#include "tests/support/GoldenImage.h"
#include "ui/UIBindings.h"
#include "ui/UIEnums.h"
#include "ui/UISystem.h"

namespace {

// Answers that a game is running although none was joined, so code that asks isGameStarted() takes
// its in-game branch.
class StartedClient : public GameClient {
public:
    bool isGameStarted() const override { return true; }
};

// SetUp() builds a client with four covenants but leaves their dealings to the tests. Each test
// writes its relations or power values first, then calls openScreen() and compares what draw()
// reads back with a golden.
class RelationsGLTest : public BatchGLTest {
protected:
    void beforeInit() override
    {
        namespace fs = std::filesystem;
        BatchGLTest::beforeInit();
        // Goes in after the base's own step, and skip_existing keeps any file that step already
        // put there.
        const fs::path staged = fs::path(GRIMVALE_STAGE_DIR) / "Grimvale/Assets";
        for (const char* folder : {"Loc", "UI", "Crests", "Traits"})
            fs::copy(staged / folder, root.path() / "app/Assets" / folder,
                     fs::copy_options::recursive | fs::copy_options::skip_existing);
    }
    void SetUp() override
    {
        BatchGLTest::SetUp();
        ClientSystem::create();
        client = new StartedClient;
        gGameClient = client;
        // A failure ends SetUp() here; googletest then skips the test body but still runs
        // TearDown().
        ASSERT_TRUE(client->createPlayer(false));
        Translation::create();
        gTranslation->init();
        UISystem::create();
        gUISystem->readSettings();
        // Tables, bindings and screens are registered before openScreen() loads the menus.
        setupUITables();
        registerClientBindings();
        registerGameScreens();
        // Three rival covenants and the player's, last in the list as in a game.
        const char* kinds[] = {"Stoneguild", "AshenPact", "Duskriders", "Thornwardens"};
        for (int i = 0; i < 4; ++i) {
            // Passes true here, while the later lookups pass false and use the result unchecked,
            // so this loop has to come first.
            CovenantClient* c = client->getCovenant(i, true);
            c->setDefinitionIndex(gGameDefinitions->getCovenantDefinitionIndex(kinds[i]));
            // Gives 60, 70, 80 and 90 of 100, so no two covenants show the same health.
            c->setHealth(60 + 10 * i);
            c->setMaxHealth(100);
        }
        PlayerCovenantClient* own = client->getPlayerCovenant();
        if (!own)
            own = &client->createPlayerCovenant();
        // The player's covenant lives in two objects, this one and entry 3 of the list; index,
        // definition and name are set so that both agree.
        own->setOwnIndex(3);
        own->setDefinitionIndex(client->getCovenant(3, false)->getDefinitionIndex());
        own->setName("Aldra's Band");
        client->getCovenant(3, false)->setName("Aldra's Band");
        client->setCovenantCount(4);
        // Covenant 0 gets two traits and covenant 1 gets one; the other two are given none. The
        // lookups are dereferenced at once, so these names must exist in the definitions.
        client->getCovenant(0, false)->setTraitIds({gGameDefinitions->findCovenantTrait("TraitMerchant")->getIndex(),
                                                    gGameDefinitions->findCovenantTrait("TraitDevout")->getIndex()});
        client->getCovenant(1, false)->setTraitIds({gGameDefinitions->findCovenantTrait("TraitWarlike")->getIndex()});
    }
    void TearDown() override
    {
        UIBindings::clear();
        UISystem::destroy();
        Translation::destroy();
        // Cleared before the delete, so the global never points at a freed client.
        gGameClient = nullptr;
        delete client;
        ClientSystem::destroy();
        BatchGLTest::TearDown();
    }
    UIRelationsMenu& openScreen()
    {
        UIRelationsMenu* screen = loadRelationsMenus(true);
        EXPECT_NE(screen, nullptr);
        screen->setShown(true, false);
        return *screen;
    }
    golden::Image draw(UIRelationsMenu& screen)
    {
        // The first update lets the screen ask for its resources, the second runs once they are
        // loaded. Zero seconds keep time from advancing in the picture.
        screen.update(0.0f);
        gResourceSystem->waitForAllLoads();
        screen.update(0.0f);
        // Held to the end of the function, because the read back needs the context as much as the
        // drawing does.
        ContextHold hold(*graphics);
        clearScreen(0.0f, 0.0f, 0.0f);
        screen.draw();
        return golden::readBackBuffer(0, 0, 640, 480);
    }
    // Sets both directions of a pair, which may differ: relate(0, 1, 10, 15) gives 0 a relation of
    // 10 to 1, and 1 a relation of 15 to 0.
    static void relate(int a, int b, float ab, float ba)
    {
        gGameClient->getCovenant(a, false)->setRelation(b, ab);
        gGameClient->getCovenant(b, false)->setRelation(a, ba);
    }
    static golden::Tolerance tolerance() { return golden::within(2).allowing(0.002, 40); }

    StartedClient* client = nullptr;
};

TEST_F(RelationsGLTest, TheOverviewOfFourCovenantsWithAWarAnAllianceAndATradeRoute)
{
    // Six calls cover each pair of the four covenants once.
    relate(0, 1, 10.0f, 15.0f);
    relate(0, 2, 60.0f, 55.0f);
    relate(1, 2, 40.0f, 35.0f);
    relate(0, 3, 90.0f, 85.0f);
    relate(1, 3, 25.0f, 30.0f);
    relate(2, 3, 50.0f, 50.0f);
    CovenantClient* stoneguild = client->getCovenant(0, false);
    // Treaties and trade routes are written on both partners, as each covenant keeps its own entry
    // for the other.
    stoneguild->setTreaty(1, kCovenantTreatyWar);
    client->getCovenant(1, false)->setTreaty(0, kCovenantTreatyWar);
    stoneguild->setTreaty(3, kCovenantTreatyAlliance);
    client->getCovenant(3, false)->setTreaty(0, kCovenantTreatyAlliance);
    stoneguild->setTradeRoute(2, kTradeRouteMedium);
    client->getCovenant(2, false)->setTradeRoute(0, kTradeRouteMedium);
    UIRelationsMenu& screen = openScreen();
    EXPECT_TRUE(golden::matchesGolden(draw(screen), "client", "relations_overview", tolerance()));
}

TEST_F(RelationsGLTest, ThePowerPageOverThirtyRecordedMinutes)
{
    PlayerCovenantClient* own = client->getPlayerCovenant();
    for (int minute = 0; minute < 30; ++minute) {
        Time at;
        at.minutes = minute;
        // A new minute gives a new snapshot, which the count after the loop confirms.
        WorldHistorySnapshot* snapshot = own->getHistorySnapshot(at);
        for (int c = 0; c < 4; ++c) {
            CovenantHistorySnapshot& s = snapshot->covenants[static_cast<size_t>(c)];
            // Each covenant on its own course: a steady rise, a fall, a late surge, a plateau.
            const int values[4] = {40 + 3 * minute, 120 - 2 * minute, minute < 20 ? 30 : 30 + 8 * (minute - 20),
                                   70 + (minute < 10 ? minute * 2 : 20)};
            // Scales the five kinds apart: covenant 0 at minute 10 has 40 + 30 = 70, stored as 70,
            // 140, 210, 280 and 350.
            for (int k = 0; k < 5; ++k)
                s.power[k] = values[c] * (k + 1);
        }
    }
    ASSERT_EQ(own->getNumHistorySnapshots(), 30);
    // What the four courses give at minute 30, one past the last snapshot: 40 + 90, 120 - 60, 30 +
    // 80 and 70 + 20. The present values thus continue the recorded ones without a jump.
    const int now[4] = {130, 60, 110, 90};
    for (int c = 0; c < 4; ++c)
        for (int k = 0; k < 5; ++k)
            client->getCovenant(c, false)->setPower(k, now[c] * (k + 1));
    UIRelationsMenu& screen = openScreen();
    // Sent once the screen is shown, so the picture also depends on the screen's handling of its
    // command texts.
    screen.menuCommand("ShowPowerCompare");
    screen.menuCommand("TogglePower 4");
    EXPECT_TRUE(golden::matchesGolden(draw(screen), "client", "relations_power", tolerance()));
}

} // namespace
