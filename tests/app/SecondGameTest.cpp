// A second game in the same run of the program: after the first ends in the
// main menu, by saving or not, the next start (resumed or new) shows the
// game's menus over the new game and the client holds nothing of the first;
// a resumed game holds the quests and the character as they were saved.
// "Main" offers Resume only while the current user has a game saved to load.
#include <gtest/gtest.h>

#include <filesystem>

#include "client/QuestClient.h"
#include "game/actors/Player.h"
#include "game/quests/Quest.h"
#include "game/server/Game.h"
#include "render/GraphicsSystem.h"
#include "render/text/TextMessage.h"
#include "tests/app/StagedApplicationFixture.h"
#include "tests/app/StagedGame.h"
#include "ui/UIWidget.h"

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

TEST_F(SecondGameTest, AResumedGameKeepsAnAcceptedQuestUnfinishedAndTheLevelAsSaved)
{
    tmp.write("Zornhold/User/user.cfg", "developer 1\nr_width 640\nr_height 480\n");
    startupApplication(nullptr, nullptr);
    game.installClock();
    ASSERT_TRUE(game.startNewGame("Resumer", 7));
    // The Steward's pelts (the town offers them from the start), accepted and none brought.
    Quest* offered = gGame->findQuestOfType(kQuestTypeMonsterQuestItem);
    ASSERT_NE(offered, nullptr);
    const int index = offered->gameQuestIndex;
    const int goal = offered->targetCount;
    ASSERT_GT(goal, 1);
    ASSERT_NE(gGame->getLocalPlayer()->acceptQuest(index), nullptr);
    // Off the town: the first visit of a level pays once, not again on the resume.
    const Position away = gWorld->getRandomOpenPosition(1);
    ASSERT_EQ(away.level, 1);
    gGame->getLocalPlayer()->teleportTo(away);
    for (int i = 0; i < 20; ++i)
        game.step();
    ASSERT_EQ(gGameClient->getPlayer()->getPosition().level, 1);
    const PlayerClient* player = gGameClient->getPlayer();
    ASSERT_NE(player->findQuestFromNpc(index), nullptr);
    ASSERT_FALSE(player->findQuestFromNpc(index)->isComplete());
    const int level = player->getStatValue(kCharacterStatLevel);
    const int xp = player->getStatValue(kCharacterStatXp);
    ASSERT_GT(xp, 0) << "the visit paid";

    ASSERT_TRUE(StagedGame::run("saveAndExit"));
    game.step();
    gGraphicsSystem->clearTextMessages();
    ASSERT_TRUE(StagedGame::run("resumeGame"));
    ASSERT_GE(game.stepUntilPlaying(), 0);
    for (int i = 0; i < 20; ++i)
        game.step();
    player = gGameClient->getPlayer();
    const QuestClient* resumed = player->findQuestFromNpc(index);
    ASSERT_NE(resumed, nullptr);
    EXPECT_EQ(resumed->targetCount, goal);
    EXPECT_EQ(resumed->progress, 0);
    EXPECT_FALSE(resumed->isComplete());
    const TextMessage* shown = gGraphicsSystem->findTextMessage(1);
    EXPECT_TRUE(!shown || shown->text.find("AnnounceQuestCompleted") == std::string::npos) << shown->text.c_str();
    EXPECT_EQ(player->getStatValue(kCharacterStatLevel), level);
    EXPECT_EQ(player->getStatValue(kCharacterStatXp), xp);
    ASSERT_TRUE(StagedGame::run("exitWithoutSave"));
}

TEST_F(SecondGameTest, MainOffersResumeOnlyForAGameTheCurrentUserSaved)
{
    // The saves' folder as another system left it, in another case than the code names it.
    std::filesystem::create_directories(tmp.str() + "/Zornhold/User/Chars");
    tmp.write("Zornhold/User/user.cfg", "developer 1\nr_width 640\nr_height 480\n");
    startupApplication(nullptr, nullptr);
    game.installClock();
    auto resumeShown = [] {
        const UIWidget* resume = gUISystem->findWidget("Main", "Resume");
        const UIWidget* label = gUISystem->findWidget("Main", "ResumeText");
        EXPECT_NE(resume, nullptr);
        EXPECT_NE(label, nullptr);
        EXPECT_TRUE(gUISystem->isMenuVisible("Main"));
        const bool shown = resume && resume->isVisible();
        EXPECT_EQ(label && label->isVisible(), shown) << "the button and its label go together";
        return shown;
    };
    // A first game left unsaved: the last game's name stays, but nothing of it is on disk.
    ASSERT_TRUE(game.startNewGame("Keeper", 7));
    ASSERT_TRUE(StagedGame::run("exitWithoutSave"));
    game.step();
    EXPECT_EQ(gUserVarSystem->getString("resumeGameChar"), "Aldra");
    EXPECT_FALSE(resumeShown()) << "no save to resume";

    ASSERT_TRUE(StagedGame::run("start both 0"));
    ASSERT_GE(game.stepUntilPlaying(), 0);
    ASSERT_TRUE(StagedGame::run("saveAndExit"));
    game.step();
    EXPECT_TRUE(std::filesystem::exists(tmp.str() + "/Zornhold/User/Chars/Keeper.wld"));
    EXPECT_TRUE(resumeShown());

    // Another user has nothing saved, whatever the last game was; the first finds its own again.
    ASSERT_TRUE(StagedGame::newProfile("Other"));
    game.step();
    EXPECT_FALSE(resumeShown());
    StagedGame::setVar("UserName", "Keeper");
    ASSERT_TRUE(gGameClient->loadUser());
    game.step();
    ASSERT_EQ(gGameClient->getUserName(), "Keeper");
    EXPECT_TRUE(resumeShown());
    ASSERT_TRUE(StagedGame::run("resumeGame"));
    ASSERT_GE(game.stepUntilPlaying(), 0) << "the offered game loads";
    ASSERT_TRUE(StagedGame::run("exitWithoutSave"));
}

} // namespace
