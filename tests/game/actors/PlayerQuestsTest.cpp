// The player's quests played to their end: hand-ins, declines, escorts,
// rewards, the tutorial and the win, on joined players in the sample world.
#include <climits>

#include "game/actors/Chest.h"
#include "game/actors/Covenant.h"
#include "game/defs/MonsterType.h"
#include "game/quests/defs/QuestDefinition.h"
#include "tests/game/actors/PlayerFixture.h"
#include "tests/game/quests/QuestHelpers.h"
#include "tests/game/server/CovenantGameFixture.h"

namespace {

// The static helpers work on the global game, while messagesTo and told read the commands recorded
// by the fixture's link. That record grows until a test clears it, so a test that expects a
// message to be absent after an earlier one clears it first.
class PlayerQuestTest : public PlayerTest {
protected:
    std::string extraDatabase() const override { return questTestDatabase(); }
    static Quest* gameQuest(const char* definition, int level = 1)
    {
        // The result can be null when the game cannot set the quest up, as happens with some draws
        // in the rescue test, so callers check it where that matters.
        return gGame->createQuest(gDatabase->findEntry(definition), nullptr, level);
    }
    // A town NPC of the kind standing right beside the player.
    static Actor* npcBeside(Player* player, NpcType type)
    {
        Actor* npc = gGame->createTownNpc(type);
        const Position& at = player->getPosition();
        npc->setPosition(Position(at.level, Vector2(at.x + 20.0f, at.y)));
        return npc;
    }
    // Counts whatever lies on the ground less than 400 units away, by going through every entity
    // slot. The cast yields null for an empty slot or another kind of entity, and these are passed
    // over.
    static int groundItemsNear(const Position& at)
    {
        int n = 0;
        for (int i = 0; i < Game::kMaxEntities; ++i)
            if (const auto* ground = dynamic_cast<const ItemGround*>(gGame->getEntity(i)))
                n += ground->getPosition().getDistanceTo(at) < 400.0f ? 1 : 0;
        return n;
    }
    // A command line as a client sends it.
    static void run(const String& line, Player* sender)
    {
        gCommandSystem->executeServer(line, nullptr, sender, true, CommandSource::RemoteClient);
    }
    std::vector<std::string> messagesTo(const Entity* player) const
    {
        std::vector<std::string> out;
        // Keeps the commands addressed to this player that begin with "msg ", in the order sent;
        // rfind with position 0 tests the beginning only, so a "msg " further inside a line does
        // not count.
        for (const RecordingLink::Command& c : link.commands)
            if (c.player == player->getEntityNumber() && c.text.rfind("msg ", 0) == 0)
                out.push_back(c.text);
        return out;
    }
    // Matching a part is enough, so a test can look for "$$QuestSolved~<" without spelling out the
    // arguments that follow it.
    bool told(const Entity* player, const std::string& part) const
    {
        for (const std::string& m : messagesTo(player))
            if (m.find(part) != std::string::npos)
                return true;
        return false;
    }
};

} // namespace

TEST_F(PlayerQuestTest, ACullQuestIsAcceptedKilledForAndHandedInAtTheSteward)
{
    Player* hero = join();
    Actor* steward = npcBeside(hero, kNpcTypeSteward);
    ASSERT_NE(steward, nullptr);
    // The quest gets the hero's own level, which the reward check at the end relies on: there the
    // goal percent is asked for equal levels.
    Quest* quest = gameQuest("QuestCullTheWolves", stat(hero, kCharacterStatLevel));
    ASSERT_NE(quest, nullptr);
    quest->setTarget(gGameDefinitions->findMonsterType("GreyWolf"));
    quest->setupTargets();
    // The index and the rewards are copied out after setupTargets and before the hand-in, because
    // the hand-in removes the game quest and its pointer may not be read afterwards.
    const int index = quest->gameQuestIndex;
    const int wanted = quest->targetCount;
    const int xpReward = quest->xpReward;
    const int money = quest->moneyReward;
    const int score = quest->getScore();
    // With at least two kills wanted there is a state between none and done, which the early
    // hand-in below needs.
    ASSERT_GT(wanted, 1);
    Quest* copy = hero->acceptQuest(index);
    ASSERT_NE(copy, nullptr);

    // The kills of other kinds count nothing; the wolves the copy's progress.
    const Position& at = hero->getPosition();
    hero->onKill(spawnMonster("MarshHound", Position(at.level, Vector2(at.x + 60.0f, at.y))));
    EXPECT_EQ(copy->progress, 0);
    // Stops one short of the goal: with 5 wanted, four wolves bring the progress to 4 and the
    // description to "1 left".
    for (int i = 0; i < wanted - 1; ++i)
        hero->onKill(spawnMonster("GreyWolf", Position(at.level, Vector2(at.x + 60.0f, at.y + 10.0f * i))));
    EXPECT_EQ(copy->progress, wanted - 1);
    EXPECT_EQ(quest->progress, 0) << "kills count in each holder's copy";
    const std::string shownOpen =
        shown(copy->getDescription(stat(hero, kCharacterStatLevel), gGame->getTime(), hero->getEntityName()));
    EXPECT_NE(shownOpen.find("1 left"), std::string::npos) << shownOpen;

    // Not done yet: the Steward takes nothing back.
    hero->setInteraction(24, steward->getEntityNumber());
    ASSERT_EQ(hero->getInteractionEntity(), steward);
    // With -1 no quest is named, so the hand-in goes by the NPC the hero is interacting with; that
    // is why the interaction is set and checked first.
    hero->solveQuest(-1);
    EXPECT_EQ(gGame->getQuest(index), quest);

    hero->onKill(spawnMonster("GreyWolf", Position(at.level, Vector2(at.x + 90.0f, at.y))));
    ASSERT_TRUE(copy->isComplete());
    EXPECT_NE(copy->getDescription(1, gGame->getTime(), "Hero").find("$$ProgressCompleted$$"), std::string::npos);
    // Read after the last kill, so that whatever the kills themselves gave is not counted as part
    // of the reward.
    const int xpBefore = stat(hero, kCharacterStatXp);
    const int levelBefore = stat(hero, kCharacterStatLevel);
    const int moneyBefore = stat(hero, kCharacterStatMoney);
    const int scoreBefore = stat(hero, kCharacterStatScore);
    hero->solveQuest(-1);

    EXPECT_EQ(gGame->getQuest(index), nullptr) << "the game quest is gone";
    EXPECT_FALSE(copy->isActive());
    EXPECT_EQ(hero->getFunStat(kCharacterFunStatQuestsSolved), 1);
    EXPECT_EQ(stat(hero, kCharacterStatMoney), moneyBefore + money);
    EXPECT_EQ(stat(hero, kCharacterStatScore), scoreBefore + score);
    const std::string dmg = lastCommand(hero, "dmg ");
    ASSERT_FALSE(dmg.empty());
    // The number starts after the plus sign and stoi stops at the first letter: "+120xp" gives
    // 120. The whole line is then rebuilt from it, which proves that nothing else stood in it.
    const int gain = std::stoi(dmg.substr(dmg.find('+') + 1));
    EXPECT_EQ(dmg, "dmg " + std::to_string(hero->getEntityNumber()) + " +" + std::to_string(gain) + "xp");
    EXPECT_GT(gain, 0);
    // A reward that brings a level up may leave the experience stat no higher than before, so a
    // higher level counts as proof too.
    EXPECT_TRUE(stat(hero, kCharacterStatXp) > xpBefore || stat(hero, kCharacterStatLevel) > levelBefore);
    // The reward is scaled by the goal percent and rounded down: at 100 percent, a reward of 250
    // pays 250.
    EXPECT_EQ(gain, static_cast<int>(
                        std::floor(100.0 * static_cast<float>(xpReward) / gGameDefinitions->getGoalPercent(1, 1))))
        << "a quest of the player's own level pays its reward whole";
    EXPECT_TRUE(told(hero, "$$QuestSolved~<"));
}

TEST_F(PlayerQuestTest, OnlyTheServerSolvesByIndexAndAClientOnlyCompletesWhatItMay)
{
    Player* hero = join();
    Quest* bell = gameQuest("QuestBellAtTheGate");
    Quest* cull = gameQuest("QuestCullTheWolves");
    cull->setTarget(gGameDefinitions->findMonsterType("GreyWolf"));
    cull->setupTargets();
    ASSERT_NE(hero->acceptQuest(bell->gameQuestIndex), nullptr);
    Quest* cullCopy = hero->acceptQuest(cull->gameQuestIndex);

    // The command: solveQuest hands in only at the NPC, which takes no open quest.
    Actor* steward = npcBeside(hero, kNpcTypeSteward);
    hero->setInteraction(24, steward->getEntityNumber());
    run("solveQuest", hero);
    // The open cull quest survives the command, both in the game and as the hero's copy, although
    // the hero stands at the right NPC.
    EXPECT_EQ(gGame->getQuest(cull->gameQuestIndex), cull);
    EXPECT_TRUE(cullCopy->isActive());
    // A client completes only a quest whose definition allows it.
    hero->completeQuest(cull->gameQuestIndex, true);
    EXPECT_FALSE(cullCopy->isComplete());

    // The game completes the bell, which solves itself once complete.
    const int bellIndex = bell->gameQuestIndex;
    const int scoreBefore = stat(hero, kCharacterStatScore);
    gGame->completeQuestForPlayers(bellIndex);
    EXPECT_EQ(gGame->getQuest(bellIndex), nullptr);
    EXPECT_EQ(stat(hero, kCharacterStatScore), scoreBefore + 50);
    // Each difficulty has its own solved bit, counted up from the quest's first: difficulty 0 sets
    // bit 1 and difficulty 2 sets bit 3.
    EXPECT_TRUE(hero->isQuestSolved(1 + gWorld->getDifficultyLevel())) << "the bell's solved bit";
}

TEST_F(PlayerQuestTest, DecliningASlotOutsideTheSixDoesNothing)
{
    Player* hero = join();
    Quest* cull = gameQuest("QuestCullTheWolves");
    ASSERT_NE(hero->acceptQuest(cull->gameQuestIndex), nullptr);
    // declineQuest takes the hero's slot and not the game's quest index, so the slot is looked up
    // first.
    const int slot = hero->findQuestSlot(cull->gameQuestIndex);
    // The values lie just below the slots, just past them and at the end of int, where a range
    // check that adds to the slot would overflow.
    for (int bad : {-1, Player::kNumQuestSlots, INT_MAX}) {
        hero->declineQuest(bad);
        EXPECT_TRUE(hero->hasQuest(cull->gameQuestIndex)) << bad;
    }
    hero->declineQuest(slot);
    EXPECT_FALSE(hero->hasQuest(cull->gameQuestIndex));
    EXPECT_EQ(gGame->getQuest(cull->gameQuestIndex), cull) << "an open quest stays for the others";
}

TEST_F(PlayerQuestTest, ARecruitQuestSolvedByIndexHasNoRecruitToTake)
{
    Player* hero = join();
    auto* own = new SampleCovenant(true);
    gGame->addCovenant(own);
    // The covenant's index is read after addCovenant, once the game holds it, and makes the hero a
    // member; a recruit quest has to be solved on behalf of a covenant.
    hero->setCovenantIndex(own->getOwnIndex());
    Quest* recruit = gameQuest("TestRecruit");
    ASSERT_NE(recruit, nullptr);
    Quest* copy = hero->acceptQuest(recruit->gameQuestIndex);
    // With the goals met, the missing recruit is what is left to refuse the hand-in. The refusal
    // keeps the game quest open and counts nothing as solved.
    copy->completeGoals();
    hero->solveQuest(recruit->gameQuestIndex);
    EXPECT_TRUE(told(hero, "$$AlreadyHaveMaxCovenantRecruits$$"));
    EXPECT_EQ(gGame->getQuest(recruit->gameQuestIndex), recruit);
    EXPECT_EQ(hero->getFunStat(kCharacterFunStatQuestsSolved), 0);
}

TEST_F(PlayerQuestTest, AnEscortStartsOnlyWithinReach)
{
    Player* hero = join();
    Quest* escort = gameQuest("TestEscortNear");
    ASSERT_NE(escort, nullptr);
    // The wolf takes the part of the NPC to be led: escort is called with the actor, and the quest
    // is found through the actor it points to.
    Actor* npc = spawnMonster("GreyWolf", hero->getPosition());
    escort->actor = npc;
    const Position& at = hero->getPosition();
    npc->setPosition(Position(at.level, Vector2(at.x + 2000.0f, at.y)));
    hero->escort(npc);
    EXPECT_FALSE(hero->hasQuest(escort->gameQuestIndex)) << "too far away";

    npc->setPosition(Position(at.level, Vector2(at.x + 20.0f, at.y)));
    hero->escort(npc);
    EXPECT_TRUE(hero->hasQuest(escort->gameQuestIndex));
    EXPECT_EQ(npc->getLeader(), hero);
    EXPECT_NE(npc->getFlags() & 0x100u, 0u);

    // Without a free slot another escort is refused.
    Quest* other = gameQuest("TestEscortNear");
    Actor* second = spawnMonster("GreyWolf", Position(at.level, Vector2(at.x, at.y + 20.0f)));
    other->actor = second;
    // Each cull quest accepted takes one slot, until none is free.
    while (hero->hasFreeQuestSlot())
        hero->acceptQuest(gameQuest("QuestCullTheWolves")->gameQuestIndex);
    // The second wolf stands 20 units away, well within the reach shown above, so the full slots
    // are the reason for this refusal.
    hero->escort(second);
    EXPECT_TRUE(told(hero, "$$NoFreeQuestSlots$$"));
}

TEST_F(PlayerQuestTest, ItemRewardsComeOncePerSolvedBitAndArmourWeaponBothMustFit)
{
    Player* hero = join();
    const Position at = hero->getPosition();
    // Each call plays a fresh quest of the same definition from acceptance to hand-in and tells
    // whether the game quest is gone. The commands are cleared just before the hand-in, so told
    // sees this solve's messages alone.
    auto solveOnce = [&] {
        Quest* quest = gameQuest("TestItemReward", 5);
        const int index = quest->gameQuestIndex;
        hero->acceptQuest(index)->completeGoals();
        link.commands.clear();
        hero->solveQuest(index);
        return gGame->getQuest(index) == nullptr;
    };
    ASSERT_TRUE(solveOnce());
    EXPECT_TRUE(told(hero, "$$QuestItemReward$$"));
    EXPECT_TRUE(told(hero, "$$QuestArmorReward$$"));
    EXPECT_FALSE(told(hero, "$$QuestWeaponReward$$")) << "armour and weapon: only the armour's message";
    // The first round leaves one item. The second adds none: the solved bit holds back the fang,
    // and the armour message comes again although no item can satisfy both demands.
    const int afterFirst = groundItemsNear(at);
    EXPECT_EQ(afterFirst, 1) << "the fang; no item is both armour and a weapon";

    ASSERT_TRUE(solveOnce());
    EXPECT_FALSE(told(hero, "$$QuestItemReward$$")) << "the bit is set";
    EXPECT_TRUE(told(hero, "$$QuestArmorReward$$"));
    EXPECT_EQ(groundItemsNear(at), afterFirst);
}

TEST_F(PlayerQuestTest, SkippingAQuestNeverSolvedDoesNothing)
{
    Player* hero = join();
    Quest* bell = gameQuest("QuestBellAtTheGate");
    const int index = bell->gameQuestIndex;
    hero->acceptQuest(index);
    link.commands.clear();
    // Without the solved bit, a skip resets the hero's copy but leaves the game quest in place and
    // sends no message.
    hero->skipQuest(index);
    EXPECT_FALSE(hero->hasQuest(index)) << "the copy is reset";
    EXPECT_EQ(gGame->getQuest(index), bell);
    EXPECT_FALSE(told(hero, "$$QuestSkipped"));

    // Once solved before at this difficulty, skipping removes it.
    hero->setQuestBit(bell->getSolvedBit(gWorld->getDifficultyLevel()), true);
    hero->acceptQuest(index);
    hero->skipQuest(index);
    EXPECT_EQ(gGame->getQuest(index), nullptr);
    EXPECT_TRUE(told(hero, "$$QuestSkipped~<"));
}

TEST_F(PlayerQuestTest, TheTutorialIsSkippedAndRestarted)
{
    Player* hero = join();
    Quest* lesson = gGame->createQuestFromDefinition(kQuestTypeTutorialEquipWeapon, nullptr, 1);
    ASSERT_NE(lesson, nullptr);
    Quest* copy = hero->acceptQuest(lesson->gameQuestIndex);
    ASSERT_NE(copy, nullptr);
    // One command has three effects to check: the hero's copy is closed, the tutorial is marked as
    // done, and the game's own tutorial quest is removed.
    run("SkipTutorial", hero);
    EXPECT_TRUE(told(hero, "$$TutorialSkipped$$"));
    EXPECT_FALSE(copy->isActive());
    EXPECT_TRUE(hero->isTutorialDone());
    EXPECT_EQ(gGame->findQuestOfType(kQuestTypeTutorialEquipWeapon), nullptr) << "the tutorial's quests go";

    run("RestartTutorial", hero);
    EXPECT_FALSE(hero->isTutorialDone());
    // The restart takes back the done mark and also puts the lesson into the game again; without
    // the quest there would be nothing to accept.
    EXPECT_NE(gGame->findQuestOfType(kQuestTypeTutorialEquipWeapon), nullptr);
}

TEST_F(PlayerQuestTest, TheWinsScoreMultipliersFollowDeathsAndSaturate)
{
    struct Case {
        int deaths;
        int score;
    };
    // The sample list has six entries: a sixth death is beyond it.
    const Case cases[] = {{0, 1000}, {2, 1000}, {6, 1000}, {0, INT_MAX}};
    std::vector<int> after;
    for (const Case& c : cases) {
        // Every case joins a new hero, so the deaths and score of one win do not reach the next.
        // The results are stored in case order, which the indices below rely on.
        Player* hero = join();
        hero->getStats()->set(kCharacterStatScore, c.score);
        hero->getFunStats().set(kCharacterFunStatDeaths, c.deaths);
        hero->winAdventure();
        after.push_back(stat(hero, kCharacterStatScore));
        EXPECT_EQ(lastCommand(hero, "adventureWon"), "adventureWon");
    }
    EXPECT_EQ(after[2], after[0]) << "a death count beyond the list changes nothing";
    // Two deaths must bring 0.8 of the score without deaths: if that were 2000, this would be
    // 1600. The margin of 3 allows for rounding to whole points.
    EXPECT_NEAR(after[1], after[0] * 0.8, 3.0) << after[0];
    // A multiplied INT_MAX no longer fits an int; a result that had wrapped round to a negative
    // number would fail here.
    EXPECT_GT(after[3], 0) << "a huge score saturates instead of wrapping";
}

TEST_F(PlayerQuestTest, ARescueWaitsUntilNoEnemyIsNearAndAKidnappedNpcGoesHome)
{
    // A town NPC is taken by a kidnapper of the quest's levels, and nobody is
    // kidnapped while a player is in town: the hero joins after. Some draws
    // pick the Steward, whom nobody kidnaps.
    gGame->createTownNpcs();
    Quest* kidnapping = nullptr;
    // A draw that cannot be carried out gives null and is repeated. The limit of 64 makes a
    // definition that never works fail at the check below rather than loop for ever.
    for (int tries = 0; !kidnapping && tries < 64; ++tries)
        kidnapping = gameQuest("TestSafeRescue", 5);
    ASSERT_NE(kidnapping, nullptr);
    Player* hero = join();
    const Position& at = hero->getPosition();
    Actor* captive = spawnMonster("GreyWolf", Position(at.level, Vector2(at.x + 20.0f, at.y)));
    captive->setQuestActor(true);
    captive->addStateFlags(0x200);
    // As the kidnapping's set-up leaves its NPC.
    captive->setPassive(true);
    // The wolf beside the hero replaces the NPC the draw picked, so the test knows where the
    // captive stands and which entity number to send.
    kidnapping->actor = captive;
    Quest* copy = hero->acceptQuest(kidnapping->gameQuestIndex);
    ASSERT_NE(copy, nullptr);

    Actor* guard = spawnMonster("BarrowShade", Position(at.level, Vector2(at.x + 60.0f, at.y)));
    captive->addEnemy(guard);
    // Makes sure the guard really counts as an enemy of the captive; otherwise the refusal below
    // could have another cause.
    ASSERT_TRUE(captive->canAttack(guard));
    run(String::format("rescue %d", captive->getEntityNumber()), hero);
    EXPECT_TRUE(told(hero, "$$QuestResceNotSafe$$"));
    EXPECT_FALSE(copy->isComplete()) << "the quest stays open to try again";

    // Without health the guard no longer counts as a threat, though it has not been removed from
    // the game. The same command as before now succeeds.
    guard->setHealth(0);
    run(String::format("rescue %d", captive->getEntityNumber()), hero);
    EXPECT_TRUE(copy->isComplete());
    // The captive flag set at the start is cleared together with the quest and passive marks, so
    // the NPC is left as an ordinary member of the game.
    EXPECT_EQ(captive->getFlags() & 0x200u, 0u) << "no longer captive";
    EXPECT_FALSE(captive->isQuestActor());
    EXPECT_FALSE(captive->isPassive()) << "home again, it fights back";
    EXPECT_NE(gGame->getEntity(captive->getEntityNumber()), nullptr) << "kept in the game";
}

TEST_F(PlayerQuestTest, AQuestItemCountsForEveryHolderButNotForACopyWhoseQuestIsGone)
{
    Player* finder = join("ClassWarden", "Finder");
    Player* friendly = join("ClassWarden", "Friend");
    Quest* gather = gameQuest("TestLevelItem");
    ASSERT_NE(gather, nullptr);
    Quest* mine = finder->acceptQuest(gather->gameQuestIndex);
    Quest* theirs = friendly->acceptQuest(gather->gameQuestIndex);
    // Makes a new fang each time and lays it at the finder's feet; the same item cannot serve for
    // both halves of the test.
    auto placeFang = [&] {
        Item* fang = SpawnSystem::newItem(gDatabase->findEntry("GreymawsFang"), true);
        return ItemGround::placeItem(finder->getPosition(), fang, true, true, false);
    };
    ItemGround* first = placeFang();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(finder->collectQuestItem(first, true));
    EXPECT_EQ(mine->progress, 1);
    EXPECT_EQ(theirs->progress, 1) << "shared";

    // Deleting the game quest leaves the holders' copies in their slots, so the finder's copy can
    // still be read below. Collecting has to look for the game quest as well, or the second fang
    // would raise the progress to 2.
    gGame->deleteQuest(gather->gameQuestIndex);
    ItemGround* second = placeFang();
    EXPECT_FALSE(finder->collectQuestItem(second, true)) << "the quest it belonged to is gone";
    EXPECT_EQ(mine->progress, 1);
}

TEST_F(PlayerQuestTest, TheTreasureChestSolvesTheMapForItsOpener)
{
    Player* hero = join();
    Quest* map = gameQuest("TestTreasureMap");
    ASSERT_NE(map, nullptr);
    const int index = map->gameQuestIndex;
    auto* chest = new Chest();
    addAt(hero->getPosition().level, hero->getPosition().x + 30.0f, hero->getPosition().y, chest);
    // This pointer ties the chest to the map. It is set before the quest is accepted, and the
    // opening is then reported to the game directly, without playing the chest's own opening.
    map->chest = chest;
    ASSERT_NE(hero->acceptQuest(index), nullptr);
    gGame->notifyQuestsOfChestOpened(hero, chest);
    EXPECT_EQ(gGame->getQuest(index), nullptr);
    EXPECT_EQ(hero->getFunStat(kCharacterFunStatQuestsSolved), 1);
    EXPECT_TRUE(told(hero, "$$QuestSolvedTreasureMap$$"));
}

TEST_F(PlayerQuestTest, ARecruitWhoIsGoneIsNamedByTheQuestsNpcText)
{
    Player* hero = join();
    Quest* recruit = gameQuest("TestRecruit");
    ASSERT_NE(recruit, nullptr);
    // An empty name would weaken the last check, which would then be met by the bare closing marks
    // of some other message.
    ASSERT_FALSE(recruit->npcName.empty());
    recruit->actor = nullptr;
    // Called on the game quest itself and not through the hero's solveQuest, which refuses a
    // recruit quest when there is no recruit. With the actor null, the name has to come from
    // npcName.
    recruit->solve(hero);
    EXPECT_TRUE(told(hero, "$$QuestSolvedRecruit~<"));
    EXPECT_TRUE(told(hero, std::string(recruit->npcName.c_str()) + "@@>~$$"));
}

TEST_F(PlayerQuestTest, APackageGoesOnlyToAReaderWithinReach)
{
    Player* hero = join();
    // The letter is given out only while the warmaster it comes back to is there.
    gGame->createTownNpcs();
    Quest* letter = gameQuest("QuestSealedLetter");
    ASSERT_NE(letter, nullptr);
    const Position& at = hero->getPosition();
    Actor* reader = spawnMonster("GreyWolf", Position(at.level, Vector2(at.x + 2000.0f, at.y)));
    // The wolf becomes the addressee, so its distance is the one thing that changes between the
    // two deliveries: 2000 units is refused and 20 is accepted.
    letter->actor = reader;
    Quest* copy = hero->acceptQuest(letter->gameQuestIndex);
    run(String::format("delivery %d", reader->getEntityNumber()), hero);
    EXPECT_FALSE(copy->isComplete()) << "too far away";
    reader->setPosition(Position(at.level, Vector2(at.x + 20.0f, at.y)));
    // The first refusal must have left the quest open, since the same command for the same entity
    // now completes it.
    run(String::format("delivery %d", reader->getEntityNumber()), hero);
    EXPECT_TRUE(copy->isComplete());
}
