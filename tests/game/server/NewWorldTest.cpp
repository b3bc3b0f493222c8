// How many AI covenants a new world asks for, and what else it sets going.
#include <set>

#include "game/world/World.h"
#include "tests/game/server/GameFixture.h"

namespace {

class NewWorld : public GameTest {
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

TEST_F(NewWorld, TheCovenantCountIsTakenInsideItsRangeAndDrawnOutsideIt)
{
    // The sample: 3 to 6, with six covenant positions.
    ASSERT_EQ(gGameDefinitions->getMinAiCovenants(), 3);
    ASSERT_EQ(gGameDefinitions->getMaxAiCovenants(), 6);
    for (int asked : {3, 4, 6})
        EXPECT_EQ(game->chooseAiCovenantCount(asked), asked);
    for (int asked : {0, 2, 7, -1, 100}) {
        std::set<int> drawn;
        for (int i = 0; i < 60; ++i)
            drawn.insert(game->chooseAiCovenantCount(asked));
        EXPECT_EQ(drawn, (std::set<int>{3, 4, 5, 6})) << asked;
    }
}

TEST_F(NewWorld, ANewWorldKeepsItsCountAndAsksForItsFirstQuests)
{
    ReportCapture capture;
    ASSERT_TRUE(game->newWorld(0, 1, 0, 5, "World"));
    EXPECT_EQ(game->getAiCovenantCount(), 5);
    EXPECT_TRUE(game->isInitialQuestsRequested());
    // The loader thread reads the kept level's area files, which this fixture
    // does not stage: when it gets to them is its own affair.
    EXPECT_TRUE(capture.at(kPrintWarning).empty());
    for (const String& line : capture.errors())
        EXPECT_EQ(line.rfind("Couldn't find Levels/", 0), 0u) << line;
    game->reset();
    EXPECT_EQ(game->getAiCovenantCount(), 0);
    EXPECT_FALSE(game->isInitialQuestsRequested());
}

class FewPositions : public NewWorld {
protected:
    std::string extraDatabase() const override
    {
        return "MoreCovenants overrides GameSystem { MinAiCovenants 0 MaxAiCovenants 8 }\n";
    }
};

TEST_F(FewPositions, TheCountStopsAtTheCovenantPositionsWithOneWarning)
{
    ASSERT_EQ(game->getCovenantPositions().count(), 6);
    {
        ReportCapture capture;
        EXPECT_EQ(game->chooseAiCovenantCount(8), 6);
        ASSERT_EQ(capture.at(kPrintWarning).size(), 1u);
        EXPECT_EQ(capture.at(kPrintWarning)[0],
                  "8 AI covenants asked for, but only 6 covenant positions; 6 are made\n");
    }
    // Zero inside the range is taken as asked.
    ReportCapture quiet;
    EXPECT_EQ(game->chooseAiCovenantCount(0), 0);
    EXPECT_EQ(game->chooseAiCovenantCount(6), 6);
    EXPECT_EQ(quiet.count(), 0u);
}

} // namespace
