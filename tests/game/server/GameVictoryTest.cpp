// Covenant news, destroyed covenants and their chests, and the victory: the
// win test, its confirmation, the allied offer and the loss.
#include "engine/commands/CommandSystem.h"
#include "engine/database/Database.h"
#include "engine/loc/Translation.h"
#include "game/actors/Chest.h"
#include "game/actors/CombatSystem.h"
#include "game/actors/Recruit.h"
#include "game/defs/CovenantDefinition.h"
#include "game/defs/GameDefinitions.h"
#include "game/server/SpawnSystem.h"
#include "tests/game/server/CovenantGameFixture.h"

namespace {

// The reward chests standing in the game, by entry name.
std::vector<std::pair<std::string, int>> rewardChests()
{
    // The result follows the order of entity numbers. A null pointer stays null through
    // dynamic_cast, so a slot without an entity is passed over just like one that holds something
    // other than a chest.
    std::vector<std::pair<std::string, int>> out;
    for (int i = 0; i < Game::kMaxEntities; ++i)
        if (const auto* chest = dynamic_cast<const Chest*>(gGame->getEntity(i)))
            if (chest->isBonusChest())
                out.emplace_back(chest->getDefinition()->getName().c_str(), chest->getLevel());
    return out;
}

} // namespace

// The fixture's player belongs to covenant 4, so the alliance bound first makes covenant 2 a
// friend and leaves 1 and 3 outside. Each case sends one piece of news and compares the whole list
// of messages, so an extra message fails as surely as a wrong one.
TEST_F(CovenantGameTest, CovenantNewsIsHighlightedForThePlayersSide)
{
    bind(4, 2, kCovenantTreatyAlliance);
    struct Case {
        int kind, about, sent;
    };
    // The last number is the message kind that must reach the player. Kind 0 turns into 2 for the
    // player's own covenant but into 3 for its ally, while kind 1 counts the ally as the player's
    // side too: about 2 gives 2, about 3 gives 3. Kind 4 goes out unchanged.
    const Case cases[] = {
        {0, 4, 2}, {0, 2, 3}, {1, 2, 2}, {1, 3, 3}, {1, 4, 2}, {4, 1, 4},
    };
    for (const Case& c : cases) {
        link.commands.clear();
        game->sendCovenantMessage("news", c.kind, c.about);
        EXPECT_EQ(messages(), std::vector<std::string>{msg(c.sent, "news")}) << c.kind << " about " << c.about;
    }
    // Without player 0's covenant nobody hears covenant news.
    link.commands.clear();
    // The index -1 means no covenant. Without one there is no side to judge the news by, and even
    // news about covenant 4, which was sent above, must now be dropped.
    player->setCovenantIndex(-1);
    game->sendCovenantMessage("news", 0, 4);
    EXPECT_TRUE(link.commands.empty());
}

TEST_F(CovenantGameTest, LifestoneWarningsByFraction)
{
    // The bounds belong to the milder side: exactly 0.5 is still silent and exactly 0.25 is still
    // only a threat. The values 0.4999 and 0.2499 sit just below each bound to catch a comparison
    // that includes the wrong end.
    const struct {
        float fraction;
        const char* key;
    } cases[] = {{0.5f, nullptr},
                 {0.8f, nullptr},
                 {0.4999f, "CovenantsLifestoneIsThreatened"},
                 {0.25f, "CovenantsLifestoneIsThreatened"},
                 {0.2499f, "CovenantsLifestoneInDanger"},
                 {0.0f, "CovenantsLifestoneInDanger"}};
    for (const auto& c : cases) {
        link.commands.clear();
        game->announceLifestoneDanger(1, c.fraction);
        std::vector<std::string> expected;
        // A null key leaves the expected list empty, so those cases demand silence and not merely
        // a different text.
        if (c.key)
            expected.push_back(msg(3, name(1) + " $$" + c.key + "$$"));
        EXPECT_EQ(messages(), expected) << c.fraction;
    }
    link.commands.clear();
    // A fraction of 0.1 would bring the danger warning for a living covenant, so the silence comes
    // from the target alone: covenant 1 is eliminated, and 17 lies outside the five registered
    // covenants.
    covenant(1).setEliminated(true);
    game->announceLifestoneDanger(1, 0.1f);
    game->announceLifestoneDanger(17, 0.1f);
    EXPECT_TRUE(link.commands.empty());
}

TEST_F(CovenantGameTest, DestroyedCovenantsAreAnnouncedWithTheirChest)
{
    // By monsters.
    game->destroyCovenant(&covenant(3), nullptr);
    EXPECT_EQ(messages(),
              std::vector<std::string>{msg(3, Translation::makeToken("XDestroyedByMonsters", "%s", name(3).c_str()))});

    // By the player's covenant: influence, and the destroyed hero's chest at its house.
    link.commands.clear();
    // The hero is a separate Player of known level that belongs to no covenant itself. Covenant 2
    // merely points to it, which is enough for the chest to take its level.
    auto* hero = static_cast<Sentient*>(addAt(0, 0.0f, 0.0f, new Player()));
    hero->setCovenantIndex(-1);
    hero->getStats()->set(kCharacterStatLevel, 5);
    covenant(2).hero = hero;
    covenant(2).getInfluenceParts().add(kCovenantInfluenceComponentAdventure, 40);
    covenant(2).getInfluenceParts().add(kCovenantInfluenceComponentWorld, 60);
    // The gain is measured and not written down as a number, because it depends on the
    // definitions. The test asks that it be above zero and that the message name exactly this
    // difference.
    const int before = covenant(4).getInfluence();
    game->destroyCovenant(&covenant(2), &covenant(4));
    const int gain = covenant(4).getInfluence() - before;
    EXPECT_GT(gain, 0);
    // The chest level is the fallen hero's level, 5, plus the bonus from the game definitions.
    const int chestLevel = 5 + gGameDefinitions->getRewardChestLevelBonus();
    EXPECT_EQ(rewardChests(), (std::vector<std::pair<std::string, int>>{{"ChestRewardSmall", chestLevel}}));
    // The order matters in this comparison: the influence news has to go out before the news of
    // the chest.
    const std::vector<std::string> expected = {
        msg(3, Translation::makeToken("XDestroysYGainsZInfluence", "%s %s %s", name(4).c_str(), name(2).c_str(),
                                      Translation::formatNumber(gain).c_str())),
        msg(3, Translation::makeToken("RewardChestAvailableInHouse", "%d %s%s", chestLevel, name(2).c_str(),
                                      Translation::getPossessiveEnding(covenant(2).getName()).c_str())),
    };
    EXPECT_EQ(messages(), expected);

    // An AI destroyer makes no chest for the player's house.
    game->destroyCovenant(&covenant(1), &covenant(0));
    // Covenant 1 falls once without a hero and once with one, so a missing hero cannot be what
    // keeps the chest away. The one chest still counted is that of covenant 2 from above.
    covenant(1).hero = hero;
    game->destroyCovenant(&covenant(1), &covenant(0));
    EXPECT_EQ(rewardChests().size(), 1u);
    // An eliminated covenant is not destroyed twice.
    link.commands.clear();
    covenant(1).setEliminated(true);
    game->destroyCovenant(&covenant(1), &covenant(0));
    EXPECT_TRUE(link.commands.empty());
}

// Runs the same game with a negative chest bonus, so that the level worked out for a reward drops
// below the lowest one allowed.
class LowRewardTest : public CovenantGameTest {
protected:
    std::string extraDatabase() const override
    {
        // With -10 a hero of level 10 would give a chest of level 0, and a weaker hero a negative
        // one.
        return "LowRewardGameSystem overrides GameSystem {\n RewardChestLevelBonus -10\n}\n";
    }
};

TEST_F(LowRewardTest, AChestBelowLevelOneIsNotMade)
{
    // Covenant 2 needs a hero here, or the chest would be missing for want of one and the level
    // rule would go untested. The call to conquerWorld then tries the other source of chests, the
    // victory itself.
    covenant(2).hero = player;
    game->destroyCovenant(&covenant(2), &covenant(4));
    game->conquerWorld(true);
    EXPECT_TRUE(rewardChests().empty());
    const std::vector<std::string> all = messages();
    // The conquest is still announced, and once, although its chest cannot be made.
    EXPECT_EQ(std::count(all.begin(), all.end(), msg(2, "$$YouHaveConqueredThisWorld$$")), 1);
    // The text searched for is also the beginning of RewardChestAvailableInHouse, so one search
    // rules out both the victory's message and the one for a destroyed covenant.
    for (const std::string& m : all)
        EXPECT_EQ(m.find("RewardChestAvailable"), std::string::npos) << m;
}

// Sets the confirmation and its time in the database, so these tests don't depend on the sample's
// own values and the wait is short enough to step through.
class ConfirmedWinTest : public CovenantGameTest {
protected:
    std::string extraDatabase() const override
    {
        return "ShortConfirmGameSystem overrides GameSystem {\n ConfirmWin 1\n WinConfirmTime 2\n}\n";
    }
    // Sets the flags directly and bypasses destroyCovenant, so no destruction news or house chests
    // mix with those of the victory that the tests count.
    void eliminateAi()
    {
        for (int i = 0; i < kAiCount; ++i)
            covenant(i).setEliminated(true);
    }
};

// Follows the win through its stages: condition met, awaiting confirmation, timer started by the
// first player, and finished by the last. The condition is true as soon as the rivals are gone,
// but the waiting state begins with the next step.
TEST_F(ConfirmedWinTest, TheWinWaitsForEveryPlayer)
{
    link.network = true;
    Player* second = addPlayer();
    game->setRunning(true);
    // The rivals get levels 3, 4, 5 and 6. The 6 of the last one is what the chest level is worked
    // out from at the end, even though that covenant is eliminated by then.
    for (int i = 0; i < kAiCount; ++i)
        covenant(i).setLevel(3 + i);
    steps(1);
    EXPECT_FALSE(game->isWinConditionMet());
    eliminateAi();
    EXPECT_TRUE(game->isWinConditionMet());
    steps(1);
    EXPECT_TRUE(game->isAwaitingWinConfirmation());
    EXPECT_FALSE(game->isGameOver());

    // The first confirmation starts the timer and tells everyone, recipient -1, who confirmed and
    // that 2 seconds remain.
    game->confirmWin(player);
    const String seconds =
        Translation::makeToken("WinConfirmTimerStarted", "%s %d", link.getPlayerName(player).c_str(), 2);
    EXPECT_EQ(commandsTo(-1), std::vector<std::string>{msg(7, seconds)});
    game->confirmWin(player);
    EXPECT_EQ(commandsTo(-1).size(), 1u); // the second confirmation sends nothing
    // One step is shorter than the confirmation time, so the game must still be waiting for the
    // second player.
    steps(1);
    EXPECT_FALSE(game->isGameOver());

    // The last missing confirmation ends the game at once, without the rest of the timer.
    game->confirmWin(second);
    EXPECT_TRUE(game->isGameOver());
    EXPECT_TRUE(game->isWinConfirmed());
    EXPECT_FALSE(game->isAwaitingWinConfirmation());
    // Both players get the conquerors' chest of the strongest rival's level.
    const int chestLevel = 6 + gGameDefinitions->getRewardChestLevelBonus();
    const auto chests = rewardChests();
    ASSERT_EQ(chests.size(), 2u);
    for (const auto& chest : chests)
        EXPECT_EQ(chest, (std::pair<std::string, int>{"ChestRewardLarge", chestLevel}));
    for (Player* p : {player, second}) {
        // The conquest's news, then the player's own end of the adventure.
        const std::vector<std::string> got = commandsTo(p->getEntityNumber());
        const auto news = std::find(got.begin(), got.end(), msg(2, "$$YouHaveConqueredThisWorld$$"));
        ASSERT_NE(news, got.end());
        // Must stop the test here, since the next line reads the entry after the news.
        ASSERT_NE(news + 1, got.end());
        EXPECT_EQ(*(news + 1), msg(3, Translation::makeToken("RewardChestAvailable", "%d", chestLevel)));
        EXPECT_EQ(got.back(), "adventureWon");
    }
}

// The sample asks its players to confirm a win.
TEST_F(CovenantGameTest, AWorldIsNotWonBeforeItsFirstPlayerEntersAndThenAtOnce)
{
    // The covenant's pointer is cleared and the entity taken out of the game before the delete, so
    // neither is left pointing at freed memory during the steps below.
    covenant(kPlayerCovenant).hero = nullptr;
    game->removeEntity(player);
    delete player;
    game->setRunning(true);
    for (int i = 0; i < kAiCount; ++i)
        covenant(i).setEliminated(true);
    ASSERT_TRUE(game->isWinConditionMet());
    steps(3);
    EXPECT_FALSE(game->isAwaitingWinConfirmation()) << "no one to win it";
    EXPECT_FALSE(game->isGameOver());
    // The fixture's own pointer is set again, because the old one was deleted. The covenant and
    // the local player number have to follow it to the new entity.
    player = addPlayer();
    covenant(kPlayerCovenant).hero = player;
    link.localPlayer = player->getEntityNumber();
    steps(1);
    EXPECT_TRUE(game->isAwaitingWinConfirmation());
    game->confirmWin(player);
    EXPECT_TRUE(game->isGameOver());
    const std::vector<std::string> got = messages();
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back(), "adventureWon");
}

// Only one of three players confirms, so the end has to come from the timer. The player without a
// covenant stands between the two others in order of joining, which shows that skipping one does
// not break off the handing out of rewards.
TEST_F(ConfirmedWinTest, TheTimerCompletesTheWinAndAPlayerWithoutCovenantIsSkipped)
{
    Player* loner = addPlayer();
    loner->setCovenantIndex(-1);
    // A covenant player after the one without: rewarded all the same.
    Player* late = addPlayer();
    game->setRunning(true);
    eliminateAi();
    steps(1);
    game->confirmWin(player);
    EXPECT_FALSE(game->isGameOver());
    // Forty-five steps outlast the confirmation time of 2 seconds.
    steps(45);
    EXPECT_TRUE(game->isGameOver());
    EXPECT_EQ(rewardChests().size(), 2u);
    EXPECT_TRUE(commandsTo(loner->getEntityNumber()).empty());
    const std::vector<std::string> got = commandsTo(late->getEntityNumber());
    EXPECT_NE(std::find(got.begin(), got.end(), msg(2, "$$YouHaveConqueredThisWorld$$")), got.end());
}

TEST_F(CovenantGameTest, AnAlliedVictoryIsOfferedOnlyWhenAnotherLeads)
{
    game->setRunning(true);
    // Everyone allied with covenant 1, the strongest.
    covenant(1).setPower(kCovenantPowerPeople, 1000);
    for (int i : {0, 2, 3, 4})
        bind(i, 1, kCovenantTreatyAlliance);
    EXPECT_TRUE(game->isAllianceVictory());
    steps(1);
    EXPECT_TRUE(game->isAlliedVictoryOffered());
    EXPECT_FALSE(game->isGameOver());

    // Rejected: every AI covenant goes to war with the player's.
    game->alliedVictoryReject(player);
    EXPECT_FALSE(game->isAlliedVictoryOffered());
    for (int i = 0; i < kAiCount; ++i) {
        EXPECT_EQ(covenant(i).getTreaty(kPlayerCovenant), kCovenantTreatyWar) << i;
        EXPECT_EQ(covenant(i).getRelation(kPlayerCovenant), covenant(i).getDefinition()->maxWarRelation) << i;
    }

    // Accepted: the allied win.
    for (int i : {0, 2, 3, 4})
        bind(i, 1, kCovenantTreatyAlliance);
    steps(1);
    ASSERT_TRUE(game->isAlliedVictoryOffered());
    game->alliedVictoryAccept();
    EXPECT_TRUE(game->isGameOver());
    EXPECT_EQ(rewardChests().size(), 1u);
    // The chest's size tells the kinds of reward apart: small for a single destroyed covenant,
    // medium for an allied win, large for a conquest.
    EXPECT_EQ(rewardChests().front().first, "ChestRewardMedium");
}

// The offer concerns player 0's covenant: another player's answer changes nothing.
TEST_F(CovenantGameTest, OnlyPlayerZeroAnswersTheAlliedVictory)
{
    Player* second = addPlayer();
    game->setRunning(true);
    covenant(1).setPower(kCovenantPowerPeople, 1000);
    for (int i : {0, 2, 3, 4})
        bind(i, 1, kCovenantTreatyAlliance);
    steps(1);
    ASSERT_TRUE(game->isAlliedVictoryOffered());
    // Sends the line as a remote client's command. The accept method takes no player, so the
    // sender can be checked only on this path and not by calling the game directly.
    auto run = [](const char* line, Player* sender) {
        gCommandSystem->executeServer(line, nullptr, sender, true, CommandSource::RemoteClient);
    };
    run("alliedVictoryReject", second);
    run("alliedVictoryAccept", second);
    EXPECT_TRUE(game->isAlliedVictoryOffered());
    EXPECT_FALSE(game->isGameOver());
    // War with the player's covenant is the mark of a rejection that took effect, so its absence
    // shows that the second player's answer was ignored.
    for (int i = 0; i < kAiCount; ++i)
        EXPECT_NE(covenant(i).getTreaty(kPlayerCovenant), kCovenantTreatyWar) << i;
    run("alliedVictoryAccept", player);
    EXPECT_FALSE(game->isAlliedVictoryOffered());
    EXPECT_TRUE(game->isGameOver());
}

TEST_F(CovenantGameTest, TheStrongestPlayerCovenantWinsItsAlliance)
{
    game->setRunning(true);
    covenant(4).setPower(kCovenantPowerPeople, 1000);
    for (int i = 0; i < kAiCount; ++i)
        bind(i, 4, kCovenantTreatyAlliance);
    steps(1);
    EXPECT_FALSE(game->isAlliedVictoryOffered());
    // Either state is a win of the player's own. Which one follows a single step depends on
    // whether the settings ask for a confirmation.
    EXPECT_TRUE(game->isAwaitingWinConfirmation() || game->isGameOver());
}

TEST_F(CovenantGameTest, LosingTheLocalCovenantEndsAndPausesTheGame)
{
    game->setRunning(true);
    // A first step with the covenant alive shows that the pause below comes from its loss and not
    // from the start of the game.
    steps(1);
    EXPECT_FALSE(game->isPaused());
    covenant(4).setEliminated(true);
    steps(1);
    EXPECT_TRUE(game->isGameOver());
    EXPECT_TRUE(game->isPaused());
}

TEST_F(CovenantGameTest, RegistryLookups)
{
    EXPECT_EQ(game->getNumCovenants(), 5);
    EXPECT_EQ(covenant(3).getOwnIndex(), 3);
    EXPECT_EQ(game->getPlayerCovenant(0), &covenant(4));
    // A player number that nobody holds gives null and not a default covenant.
    EXPECT_EQ(game->getPlayerCovenant(7), nullptr);
    EXPECT_TRUE(game->isPlayerCovenant(&covenant(4)));
    EXPECT_FALSE(game->isPlayerCovenant(&covenant(0)));
    covenant(2).setPower(kCovenantPowerPeople, 50);
    covenant(3).setPower(kCovenantPowerPeople, 50);
    EXPECT_EQ(game->getStrongestCovenant(), &covenant(2)); // the first of equals
    // Eliminating the first of the equals must move the result on to covenant 3, although the
    // power of covenant 2 is unchanged.
    covenant(2).setEliminated(true);
    EXPECT_EQ(game->getStrongestCovenant(), &covenant(3));
    for (int i = 0; i < 5; ++i) {
        covenant(i).getInfluenceParts().add(kCovenantInfluenceComponentWorld, 10 * i);
        covenant(i).addMoney(i);
    }
    // Over the four active ones: influence 0, 10, 30, 40; crystals 0, 1, 3, 4.
    EXPECT_EQ(game->getAverageCovenantValue(kCovenantStatAbsoluteInfluence), 20);
    EXPECT_EQ(game->getAverageCovenantValue(kCovenantStatMoney), 2);
    EXPECT_EQ(game->getAverageCovenantValue(99), 0);
    // The draw is random, so it is repeated to give an eliminated covenant a fair chance to turn
    // up wrongly.
    for (int i = 0; i < 20; ++i)
        EXPECT_NE(game->getRandomActiveCovenant(), &covenant(2));
    game->endAllCovenants();
    for (int i = 0; i < kAiCount; ++i)
        EXPECT_TRUE(covenant(i).isEliminated());
    // The player's covenant is spared, which leaves one candidate and makes the random draw below
    // certain.
    EXPECT_FALSE(covenant(4).isEliminated());
    EXPECT_EQ(game->getRandomActiveCovenant(), &covenant(4));
}

TEST_F(CovenantGameTest, RecruitBattlesAreSettledByLevel)
{
    // The chance depends on the difference in level: 0.98 when equal and 0.99 one level above,
    // then 0.75, 0.5 and 0.25 for one to three levels below, and nothing from four below.
    const struct {
        int recruit, monster;
        float chance;
    } cases[] = {{6, 5, 0.99f}, {5, 5, 0.98f}, {4, 5, 0.75f}, {3, 5, 0.5f}, {2, 5, 0.25f}, {1, 5, 0.0f}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(CombatSystem::getRecruitWinChance(c.recruit, c.monster), c.chance) << c.recruit;

    Recruit recruit;
    Sentient monster;
    EXPECT_FALSE(gCombatSystem->resolveRecruitBattle(nullptr, &monster));
    EXPECT_FALSE(gCombatSystem->resolveRecruitBattle(&recruit, nullptr));
    monster.getStats()->set(kCharacterStatLevel, 9);
    recruit.stats.set(kCharacterStatLevel, 5);
    // Four levels below never wins: each loss is counted.
    for (int i = 0; i < 2; ++i)
        EXPECT_FALSE(gCombatSystem->resolveRecruitBattle(&recruit, &monster));
    EXPECT_EQ(recruit.getFailureStreak(), 2);
    // Half the battles two levels below are won (seeded).
    monster.getStats()->set(kCharacterStatLevel, 7);
    int won = 0;
    for (int i = 0; i < 400; ++i)
        won += gCombatSystem->resolveRecruitBattle(&recruit, &monster);
    // With a chance of 0.5, 400 battles give 200 wins on average with a standard deviation of 10,
    // so the bounds lie four deviations away on either side.
    EXPECT_GT(won, 160);
    EXPECT_LT(won, 240);
}
