// Starting a game on the sample adventure, restarting it with the first
// player, and the network baselines the Game keeps for joining clients.
#include "engine/data/PackedDataObject.h"
#include "engine/resources/ResourceSystem.h"
#include "game/world/World.h"
#include "tests/game/server/GameFixture.h"

namespace {

class GameStartTest : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        World::createWorld();
    }
    void TearDown() override
    {
        game->clear();
        World::destroyWorld();
        GameTest::TearDown();
    }
};

TEST_F(GameStartTest, ANewGameBuildsTheAdventuresWorldAndRuns)
{
    ASSERT_TRUE(game->startGame(false, 0, 2, 0, 0, "World", String()));
    EXPECT_TRUE(game->isRunning());
    EXPECT_TRUE(gWorld->isCreated());
    EXPECT_EQ(gWorld->getName(), "World");
    EXPECT_NE(gWorld->getSeed(), 0u);
    EXPECT_EQ(game->getStartLevel(), 0);
    EXPECT_EQ(game->getDifficultyLevel(), 2);
    EXPECT_EQ(game->getNumLevelData(), gWorld->getLevelCount());
    // The first level stays active for the game.
    const PlayerLevelInfo* anchor = gWorld->getPlayerLevelInfo(-2);
    ASSERT_NE(anchor, nullptr);
    EXPECT_EQ(anchor->currentLevel, 0);

    // Running, a second new world changes nothing.
    uint32_t seed = gWorld->getSeed();
    EXPECT_FALSE(game->newWorld(0, 0, 0, 0, "World"));
    EXPECT_EQ(gWorld->getSeed(), seed);
}

TEST_F(GameStartTest, AnUnknownAdventureBuildsTheDefaultWorldAndAMissingSaveIsRefused)
{
    ASSERT_TRUE(game->startGame(false, 0, 0, 0, 0, "NoSuchAdventure", String()));
    EXPECT_EQ(gWorld->getName(), "World");
    game->clear();
    // The first world's areas still load on the loader's thread and report there.
    gResourceSystem->waitForAllLoads();
    ReportCapture capture;
    EXPECT_FALSE(game->startGame(true, 0, 0, 0, 0, "World", "hero"));
    EXPECT_FALSE(game->isRunning());
    ASSERT_EQ(capture.errors().size(), 1u);
    EXPECT_EQ(capture.errors()[0], "Couldn't load world chars/hero.wld: there is no such file\n");
}

TEST_F(GameStartTest, ARestartKeepsTheFirstPlayersEntityInANewWorld)
{
    ASSERT_TRUE(game->startGame(false, 0, 0, 0, 0, "World", String()));
    // The town's NPCs (with what they carry) come with every new world, as its
    // gates and its AI covenants (a number drawn anew) do.
    auto others = [this](const Entity* player) {
        int n = 0;
        for (int i = 0; i < Game::kMaxEntities; ++i)
            if (Entity* e = game->getEntity(i);
                e && e != player && e->getNetworkObjectType() != kNetworkObjectTypeGate &&
                e->getCovenantIndex() == -1 && !(e->getCarrier() && e->getCarrier()->getCovenantIndex() != -1))
                ++n;
        return n;
    };
    const int town = others(nullptr);
    Entity* player = addAt(0, 100.0f, 100.0f, new Player());
    addAt(0, 120.0f, 100.0f);
    ASSERT_EQ(game->getPlayer(0), player);
    uint32_t seed = gWorld->getSeed();
    ASSERT_TRUE(game->restartAdventure(0, 1, 0, 0));
    EXPECT_TRUE(game->isRunning());
    EXPECT_NE(gWorld->getSeed(), seed);
    EXPECT_EQ(game->getPlayer(0), player);
    EXPECT_EQ(game->getEntity(player->getEntityNumber()), player);
    // Besides the player, only the new world's gates, town and covenants.
    EXPECT_EQ(others(player), town);
}

TEST_F(GameStartTest, SixteenBaselinesWithNothingForKindFourteen)
{
    // Made at creation: the server information from the link, a plain entity's record.
    EXPECT_EQ(link.serverInfoWrites, 1);
    ASSERT_NE(game->getBaseline(kNetworkObjectTypeServer), nullptr);
    EXPECT_EQ(game->getBaseline(kNetworkObjectTypeServer)->getParmCount(), 1);
    ASSERT_NE(game->getBaseline(kNetworkObjectTypeEntity), nullptr);
    EXPECT_GT(game->getBaseline(kNetworkObjectTypeEntity)->getParmCount(), 20);
    EXPECT_EQ(game->getBaseline(kNetworkObjectTypeUnused), nullptr);
    EXPECT_EQ(game->getBaseline(-1), nullptr);
    EXPECT_EQ(game->getBaseline(16), nullptr);

    // Every joining client gets the same bits: one empty object per kind that has none yet.
    PackedData first, second;
    game->writeBaselines(first);
    game->writeBaselines(second);
    ASSERT_EQ(first.getBitCount(), second.getBitCount());
    EXPECT_TRUE(std::equal(first.getData(), first.getData() + first.getSize(), second.getData()));
    first.rewind();
    for (int kind = 0; kind < kNetworkObjectTypeCount; ++kind) {
        if (kind == kNetworkObjectTypeUnused)
            continue;
        first.startObjectRead(nullptr, false);
        const PackedDataObject* base = game->getBaseline(kind);
        EXPECT_EQ(first.getObject()->getChangeFlags().count(), base->getParmCount()) << kind;
        // Only the kinds with fields need reading past their mask here.
        if (base->getParmCount() > 0)
            break;
        first.clearObjectMode();
        delete first.releaseObject();
    }
    first.clearObjectMode();
    delete first.releaseObject();
}

} // namespace
