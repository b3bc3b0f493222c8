// A second game in the same run of the program: after the first ends in the
// main menu, by saving or not, the next start (resumed or new) shows the
// game's menus over the new game and the client holds nothing of the first.
#include <gtest/gtest.h>

#include "tests/app/StagedApplicationFixture.h"
#include "tests/app/StagedGame.h"

namespace {

class SecondGameTest : public StagedApplicationTest {
protected:
    // The entities the client holds now.
    static int heldEntities()
    {
        int held = 0;
        for (int n = 0; n < 4096; ++n)
            held += gGameClient->getEntity(n) ? 1 : 0;
        return held;
    }

    StagedGame game;
};

TEST_F(SecondGameTest, TheNextStartAfterTheMainMenuShowsTheGameAndNothingOfTheFirst)
{
    struct Case {
        const char* end;
        const char* next;
    };
    tmp.write("Zornhold/User/user.cfg", "developer 1\nr_width 640\nr_height 480\n");
    startupApplication(nullptr, nullptr);
    game.installClock();
    ASSERT_TRUE(game.startNewGame("Second", 7));
    for (const Case& c : {Case{"saveAndExit", "resumeGame"}, Case{"exitWithoutSave", "start both 0"},
                          Case{"exitWithoutSave", "resumeGame"}}) {
        SCOPED_TRACE(std::string(c.end) + " then " + c.next);
        EXPECT_GT(heldEntities(), 1) << "the town folk are in the game";
        ASSERT_TRUE(StagedGame::run(c.end));
        game.step();
        EXPECT_TRUE(gUISystem->isMenuVisible("Main"));
        EXPECT_FALSE(gGameClient->isGameStarted());
        EXPECT_EQ(heldEntities(), 0) << "the first game's entities went with it";
        ASSERT_TRUE(StagedGame::run(c.next));
        ASSERT_GE(game.stepUntilPlaying(), 0) << "the main menu gave way to the game's menus";
        EXPECT_TRUE(gUISystem->isMenuVisible("HUD"));
    }
    ASSERT_TRUE(StagedGame::run("exitWithoutSave"));
}

} // namespace
