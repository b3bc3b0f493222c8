// The quest log's description: the bodies of the kinds and the sections after them.
#include <cmath>
#include <string>

#include "game/defs/Money.h"
#include "tests/game/quests/QuestFixture.h"

namespace {

// Compares the text that a quest gives for the quest log. This helper fixes the viewer's level,
// the time and the player's name, so a difference in the text comes from the quest itself. The
// expected strings are mostly raw: tokens between double dollar signs, with arguments inside,
// before translation. That makes the order of the sections and the exact newlines between them
// part of what is tested. One test also loads the translations, to show that the tokens of its
// quest have a text.
std::string describe(Quest* quest, int viewerLevel = 3)
{
    return quest->getDescription(viewerLevel, gGame->getTime(), "Aldric");
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

} // namespace

TEST_F(QuestTest, TheBellDescriptionIsTheGolden)
{
    Quest* bell = startQuest("QuestBellAtTheGate", 3);
    // The whole text is compared, so a moved section or a single newline more or less fails here.
    EXPECT_EQ(describe(bell), "$$QuestTitleBell~<@@>~$$\n\n$$QuestTextBell~<@@>~$$\n$$QuestLevel$$: 3\n\n"
                              "$$QuestOptional$$\n\n$$TalkToNpcType~<$$NpcTypeSteward$$@@>~$$$$Reward$$: 50 "
                              "$$Score$$\n");
    // Every token of it has an English text.
    loadTranslations();
    const std::string english = shown(bell->getDescription(3, gGame->getTime(), "Aldric"));
    EXPECT_FALSE(contains(english, "$$")) << english;
    EXPECT_TRUE(contains(english, "The bell at the gate")) << english;
    delete bell;
}

TEST_F(QuestTest, EmptyOrTargetlessQuestsHaveNoDescription)
{
    Quest empty;
    EXPECT_EQ(describe(&empty), "");
    // QuestCullTheWolves needs its monster, which the kind's set-up chooses.
    Quest* cull = startQuest("QuestCullTheWolves");
    // The definition is still there and only the target is missing, which is enough to leave the
    // whole description empty.
    cull->setTarget(nullptr);
    EXPECT_EQ(describe(cull), "");
    delete cull;
}

TEST_F(QuestTest, ARecruitDescriptionRunsItsRecruitLineIntoTheKillLine)
{
    Quest* recruit = startQuestOn("TestRecruit", "GreyWolf");
    const std::string text = describe(recruit);
    const std::string title = recruit->getTitle(true, Position(-1, Vector2()));
    // rfind with position 0 can match only at the very start, so this asks whether the text begins
    // with the title and the recruit line.
    ASSERT_EQ(text.rfind(title + "\n\n$$QuestTextRecruit~<", 0), 0u) << text;
    const size_t kill = text.find("$$Kill$$ ");
    // Has to be known before the next line steps four characters back from the place found.
    ASSERT_NE(kill, std::string::npos) << text;
    EXPECT_EQ(text.substr(kill - 4, 4), ">~$$") << "nothing between the recruit line and the kill line";
    EXPECT_TRUE(contains(text, String::format("$$Kill$$ %d ", recruit->targetCount))) << text;
    EXPECT_TRUE(contains(text, ".\n\n")) << text;
    const std::string fail = "\n$$FailConditionsRecruit$$";
    // Cuts off exactly as many characters as the expected ending has, so anything written after
    // the fail conditions would be noticed.
    EXPECT_EQ(text.substr(text.size() - fail.size()), fail) << "after the reward line, without a newline";
    delete recruit;
}

TEST_F(QuestTest, ABossDescriptionIsItsStoryTokenWithoutATitle)
{
    Quest* boss = startQuestOn("TestBossKnight", "OldGreymaw");
    const std::string text = describe(boss);
    // The story token stands at the very start, where the other kinds have their title and a blank
    // line.
    EXPECT_EQ(text.rfind("$$QuestTextVosk~<", 0), 0u) << text;
    EXPECT_FALSE(contains(text, "$$Kill$$")) << text;
    EXPECT_TRUE(contains(text, ">~$$\n\n")) << text;
    delete boss;
}

TEST_F(QuestTest, TheTimeLineAndProgressFollowCompletion)
{
    Quest* cull = startQuestOn("QuestCullTheWolves", "GreyWolf");
    std::string open = describe(cull);
    EXPECT_TRUE(contains(open, "$$TimeLeft$$: ")) << open;
    EXPECT_FALSE(contains(open, "$$ProgressCompleted$$")) << open;
    // One wolf is progress but not yet the end, so the partial line has to appear.
    cull->progress = 1;
    open = describe(cull);
    EXPECT_TRUE(contains(open, "$$QuestProgressKillMonsterPartial~<")) << open;

    // Completion swaps the sections: the time left goes, as the deadline no longer matters to the
    // reader, and the completed line comes in.
    cull->completeGoals();
    const std::string done = describe(cull);
    EXPECT_FALSE(contains(done, "$$TimeLeft$$")) << done;
    EXPECT_TRUE(contains(done, "$$ProgressCompleted$$\n\n")) << done;
    EXPECT_TRUE(contains(done, "$$KnownLocation$$: ")) << done;
    delete cull;
}

TEST_F(QuestTest, TheRewardLineShowsWhatTheViewerWouldGet)
{
    Quest* score = startQuest("TestWeaponScore");
    const std::string text = describe(score);
    EXPECT_TRUE(contains(text, "$$Reward$$: 5 $$Score$$ & $$RandomWeaponReward$$\n")) << text;
    delete score;

    // A viewer five levels below sees the experience of a harder goal, cut after multiplying.
    Quest* cull = startQuestOn("QuestCullTheWolves", "GreyWolf", 8);
    ASSERT_GT(cull->xpReward, 0);
    const double mult = gGameDefinitions->getGoalMult(3, 8);
    // Truncated, not rounded: 101 experience at a multiplier of 1.5 would be 151.5 and show as
    // 151.
    const int xp = static_cast<int>(std::trunc(cull->xpReward * mult));
    // Makes sure the multiplier changes the number at all, as otherwise the unscaled reward would
    // pass the next check too.
    EXPECT_NE(xp, cull->xpReward);
    const std::string below = describe(cull, 3);
    EXPECT_TRUE(contains(below, String::format("$$Reward$$: %d $$XP$$ & ", xp))) << below;
    // The money is shown as the quest holds it, without the multiplier used for the experience.
    EXPECT_TRUE(contains(below, "$$Score$$ & " + formatMoneyShort(cull->moneyReward) + "\n")) << below;
    delete cull;
}

TEST_F(QuestTest, ADefinitionWithoutItsTextListShowsNoStory)
{
    // TestForceLevel kills monsters but names no TextList entry.
    Quest* quest = startQuestOn("TestForceLevel", "GreyWolf");
    const std::string text = describe(quest);
    const std::string title = quest->getTitle(true, Position(-1, Vector2()));
    // The empty story keeps its own line end, so three newlines follow the title instead of two
    // and the story.
    ASSERT_EQ(text.rfind(title + "\n\n\n", 0), 0u) << text;
    delete quest;
}

TEST_F(QuestTest, TheTutorialTalkListMarksTheTradersMet)
{
    Quest* talk = startQuest("TestTalkToVendors");
    ASSERT_EQ(talk->goals.count(), 5);
    // Goals and traders share their order: index 1 is the weapon trader, so only that line should
    // carry the completed mark.
    talk->goals[1].count = 1;
    const std::string text = describe(talk);
    const std::string weapon = "$$QuestTextTutorialTalkTo~<$$NpcTypeVendorWeapon$$@@>~$$";
    const std::string basic = "$$QuestTextTutorialTalkTo~<$$NpcTypeVendorBasic$$@@>~$$";
    // The basic trader before it has no mark, and the mark stands on the same line as the trader
    // it belongs to.
    EXPECT_TRUE(contains(text, "$$QuestTextTutorialTalkToVendors$$" + basic + "\n" + weapon +
                                   " $$QuestTextTutorialPartCompleted$$\n"))
        << text;
    // The gambler closes the list: no mark follows the name, only the blank line before the next
    // section.
    EXPECT_TRUE(contains(text, "$$NpcTypeGambler$$@@>~$$\n\n")) << text;
    delete talk;
}
