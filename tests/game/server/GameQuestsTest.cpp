// The game's quests: when they come, at which level, who holds them, how they
// end for the players, what the game tells them, and the news it sends.
#include <memory>
#include <set>

#include "engine/core/ColorSystem.h"
#include "game/actors/Actor.h"
#include "game/actors/Chest.h"
#include "game/actors/Inventory.h"
#include "game/actors/Item.h"
#include "game/actors/Player.h"
#include "game/defs/MonsterType.h"
#include "tests/game/quests/QuestFixture.h"
#include "tests/game/server/CovenantGameFixture.h"
#include "tests/game/server/SpawnWorldFixture.h"

namespace {

// Asks the game to make a quest from the named database entry, with no object for the second
// argument. The result can be null, so most tests assert before using it. The game keeps the
// quest: callers never delete it, and the pointer is no longer usable once the game removes the
// quest, which is why tests save gameQuestIndex first.
Quest* gameQuest(const char* definition, int level = 5)
{
    return gGame->createQuest(gDatabase->findEntry(definition), nullptr, level);
}

// Places the player before adding it to the game, so it enters on the right level. The character
// level is set only afterwards, and only when it differs from 1. This does not call playerJoined,
// so whatever a newcomer is given has to be asked for separately.
Player* addPlayerAt(int level, float x, int characterLevel = 1)
{
    auto* player = new Player();
    player->setPosition(Position(level, Vector2(x, 10.0f)));
    gGame->addEntity(player);
    if (characterLevel != 1)
        player->getStats()->set(kCharacterStatLevel, characterLevel);
    return player;
}

// The argument level is the monster's own level, while levelIndex is the map level it stands on, 1
// by default and 0 for the town. Type and position are set before the game gets the actor.
Actor* addMonster(const char* typeName, int level, float x, int levelIndex = 1)
{
    auto* actor = new Actor();
    actor->setupMonster(gGameDefinitions->findMonsterType(typeName), level, false);
    actor->setPosition(Position(levelIndex, Vector2(x, 40.0f)));
    gGame->addEntity(actor);
    return actor;
}

// getNumQuests gives the number of slots rather than of quests: a removed quest leaves a null slot
// behind until another quest takes it, so the nulls have to be skipped.
int countQuests()
{
    int n = 0;
    for (int i = 0; i < gGame->getNumQuests(); ++i)
        if (gGame->getQuest(i))
            ++n;
    return n;
}

// Goes by type alone, so failed and completed quests are counted for as long as they keep their
// slot.
int countQuestsOfType(QuestType type)
{
    int n = 0;
    for (int i = 0; i < gGame->getNumQuests(); ++i)
        if (const Quest* quest = gGame->getQuest(i))
            if (quest->type == type)
                ++n;
    return n;
}

// The whole command must match, quotes and message number included; a command that merely contains
// the text does not count.
bool sent(const std::vector<std::string>& commands, const std::string& text)
{
    for (const std::string& c : commands)
        if (c == text)
            return true;
    return false;
}

} // namespace

// ---------------------------------------------------------------------------
// Chances and creation

TEST(GameQuestChanceTest, TheFirstThresholdAboveTheCountGivesTheChance)
{
    // Each count takes the chance at the position of the first threshold strictly above it. Count
    // 1 is below 2 and gives 0.5; count 2 is not below 2 but is below 5 and gives 0.2; count 5 has
    // no threshold above it and gives 0.
    const Array<int> thresholds{2, 5};
    const Array<float> chances{0.5f, 0.2f};
    // Counts 2 to 4 choose position 1, which this list lacks, so the expected chance is 0 where
    // the full list gives 0.2.
    const Array<float> short_{0.5f};
    struct Case {
        int active;
        float chance;
        float shortChance;
    };
    const Case cases[] = {{0, 0.5f, 0.5f}, {1, 0.5f, 0.5f}, {2, 0.2f, 0.0f},
                          {3, 0.2f, 0.0f}, {5, 0.0f, 0.0f}, {9, 0.0f, 0.0f}};
    for (const Case& c : cases) {
        EXPECT_EQ(Game::getQuestChance(thresholds, chances, c.active), c.chance) << c.active;
        // A threshold without its chance is no chance rather than a read past the list.
        EXPECT_EQ(Game::getQuestChance(thresholds, short_, c.active), c.shortChance) << c.active;
    }
}

TEST_F(QuestTest, EventOnlyDefinitionsAreNeverMadeByChance)
{
    // The player has to be in the game before the events are drawn, or nobody would receive their
    // news and there would be no commands to search.
    Player* player = addPlayerAt(0, 10.0f);
    {
        // The fever needs its Apothecary.
        ReportCapture quiet;
        gGame->createTownNpcs();
    }
    int events = 0;
    for (int i = 0; i < 30; ++i)
        gGame->createRandomEvent();
    // The dropped fever was never set up, so no news of a plague went out.
    const std::vector<std::string> sent = commandsTo(player->getEntityNumber());
    // Guards the loop below, which would pass without checking anything if no command had been
    // sent.
    EXPECT_FALSE(sent.empty()) << "the other events' news reaches the player";
    for (const std::string& command : sent)
        EXPECT_EQ(command.find("QuestAnnouncePlague"), std::string::npos) << command;
    // Each of the 30 draws leaves either a quest in a slot or nothing. Counting the quests
    // therefore shows both that some draws succeed (more than 0) and that some are dropped (fewer
    // than 30).
    for (int i = 0; i < gGame->getNumQuests(); ++i)
        if (const Quest* quest = gGame->getQuest(i)) {
            EXPECT_FALSE(quest->definition->eventOnly) << quest->getDefinitionEntry()->getName().c_str();
            EXPECT_GT(quest->definition->randomEventChance, 0.0f) << "drawn by its weight";
            ++events;
        }
    EXPECT_GT(events, 0) << "the sample's other random events come up";
    EXPECT_LT(events, 30) << "the grey fever is drawn too, and dropped";
    // The one-attempt form, which world events use, asks nothing of EventOnly.
    EXPECT_NE(gGame->createQuestOfType(kQuestTypePlague, player), nullptr);
    // Around no entity there is nothing to make.
    EXPECT_EQ(gGame->createQuestOfType(kQuestTypePlague, nullptr), nullptr);
}

TEST_F(QuestTest, AUniqueMonsterSpottedTwiceVanishesTheSecondTime)
{
    // A player makes quest levels of the world's monster levels.
    addPlayerAt(1, 10.0f, 2);
    Actor* first = addMonster("OldGreymaw", 6, 40.0f);
    gGame->onMonsterSpawned(first, nullptr);
    // A fatal check, because the sighting looked up next is used without a null test.
    ASSERT_EQ(countQuestsOfType(kQuestTypeUniqueMonsterSpotted), 1);

    // The sighting hunts its kind (the kind's own set-up names it).
    Quest* sighting = gGame->findQuestOfType(kQuestTypeUniqueMonsterSpotted);
    // setTarget takes a non-const type while the actor hands out a const one, hence the cast. The
    // target is what ties the monster's type to the quest for the checks that follow.
    sighting->setTarget(const_cast<MonsterType*>(first->getMonsterType()));
    EXPECT_TRUE(gGame->isMonsterTypeInQuest(first->getMonsterType()));

    Actor* second = addMonster("OldGreymaw", 6, 80.0f);
    // The number is saved now because the second monster is removed during the step; after that
    // its pointer must not be used, and only a lookup by number can tell that it is gone.
    const int number = second->getEntityNumber();
    gGame->onMonsterSpawned(second, nullptr);
    EXPECT_EQ(countQuestsOfType(kQuestTypeUniqueMonsterSpotted), 1);
    steps(1);
    EXPECT_EQ(gGame->getEntity(number), nullptr) << "gone at the next event delivery";
    EXPECT_EQ(gGame->getEntity(first->getEntityNumber()), first);

    // An ordinary monster, or a unique one standing for another unique, starts nothing.
    gGame->onMonsterSpawned(addMonster("GreyWolf", 3, 120.0f), nullptr);
    gGame->onMonsterSpawned(addMonster("AshenLich", 9, 160.0f), first->getMonsterType());
    // Counts quests of every type, so it also shows that neither spawn started some other kind of
    // quest.
    EXPECT_EQ(countQuests(), 1);

    // A type the quests use is not free for another.
    Array<MonsterType*> free;
    gGame->collectFreeMonsterTypes(kMonsterRarityUnique, 1, 100, free);
    EXPECT_EQ(free.find(const_cast<MonsterType*>(first->getMonsterType())), -1);
}

// ---------------------------------------------------------------------------
// Players and their copies

TEST_F(QuestTest, PlayersHoldCompleteAndFailTheGameQuests)
{
    Player* a = addPlayerAt(0, 10.0f);
    Player* b = addPlayerAt(0, 20.0f);
    Quest* quest = gameQuest("QuestCullTheWolves");
    ASSERT_NE(quest, nullptr);
    // The wolves to cull (the kind's own set-up chooses them in the running game).
    quest->setTarget(monster("GreyWolf"));
    quest->setupTargets();
    // The copies are given progress 2 and then 4 below. With 4 or fewer targets, a copy would
    // already be complete before completeQuestForPlayers is tried.
    ASSERT_GT(quest->targetCount, 4);
    // Kept apart from the quest because the slot is asked about again after solveQuest has removed
    // the quest itself.
    const int index = quest->gameQuestIndex;
    EXPECT_FALSE(gGame->isQuestHeld(index));

    quest->progress = 2;
    Quest* copyA = a->acceptQuest(index);
    ASSERT_NE(copyA, nullptr);
    EXPECT_EQ(copyA->progress, 2) << "the game quest's progress";
    EXPECT_EQ(a->acceptQuest(index), nullptr) << "held already";
    // Only the copy moves on; the game quest stays at 2. When b accepts, the candidates are 2 and
    // 4, and b starts from 4.
    copyA->progress = 4;
    Quest* copyB = b->acceptQuest(index);
    ASSERT_NE(copyB, nullptr);
    EXPECT_EQ(copyB->progress, 4) << "the best progress of the other copies";
    EXPECT_TRUE(gGame->isQuestHeld(index));
    EXPECT_TRUE(
        sent(commandsTo(a->getEntityNumber()),
             "msg 3 \"$$QuestAccepted~<" + std::string(quest->getTitle(false, Position()).c_str()) + "@@>~$$\""));

    gGame->deleteQuestIfUnused(index);
    EXPECT_EQ(gGame->getQuest(index), quest) << "held, so kept";
    // Neither -1 nor 99 names a slot here, and such an index has to be ignored rather than used to
    // reach into the quest list.
    gGame->deleteQuestIfUnused(-1);
    gGame->deleteQuestIfUnused(99);

    EXPECT_FALSE(gGame->isQuestCompletedByAnyPlayer(index));
    gGame->completeQuestForPlayers(index);
    EXPECT_TRUE(copyA->isComplete());
    EXPECT_TRUE(copyB->isComplete());
    EXPECT_TRUE(gGame->isQuestCompletedByAnyPlayer(index));

    // Both copies are complete by now, so this also shows that failing a quest marks copies that
    // were already done.
    gGame->failQuestForPlayers(index);
    EXPECT_TRUE(copyA->failed);
    EXPECT_TRUE(copyB->failed);
    EXPECT_FALSE(quest->failed) << "the game quest fails on its own account";

    // Once the game quest goes, the copies keep what they show but no longer
    // point at its slot, which the next quest takes.
    gGame->solveQuest(a, index);
    EXPECT_EQ(gGame->getQuest(index), nullptr);
    EXPECT_TRUE(copyA->isActive());
    EXPECT_EQ(copyA->gameQuestIndex, -1);
    Quest* next = gameQuest("QuestBellAtTheGate");
    // The checks after this mean something only if the slot really is reused: a copy still
    // carrying the old index would then be taken for a copy of the bell quest.
    ASSERT_EQ(next->gameQuestIndex, index);
    EXPECT_FALSE(a->hasQuest(index));
    EXPECT_FALSE(gGame->isQuestHeld(index));
}

TEST_F(QuestTest, QuestsGivenToEveryPlayerAndSlotsThatRunOut)
{
    // Both players are in the game before the quest is made, because creating it hands a copy to
    // those already present.
    Player* a = addPlayerAt(0, 10.0f);
    Player* b = addPlayerAt(0, 20.0f);
    Quest* given = gameQuest("TestAutoGive");
    ASSERT_NE(given, nullptr);
    EXPECT_TRUE(a->hasQuest(given->gameQuestIndex));
    EXPECT_TRUE(b->hasQuest(given->gameQuestIndex));

    // Unlike the quest before it, this one is handed to nobody when made. Completing it is what
    // gives each player a copy, which is then marked complete.
    Quest* scout = gameQuest("TestGiveWhenDone");
    ASSERT_NE(scout, nullptr);
    EXPECT_FALSE(a->hasQuest(scout->gameQuestIndex));
    gGame->completeQuestForPlayers(scout->gameQuestIndex);
    EXPECT_TRUE(a->isQuestComplete(scout->gameQuestIndex)) << "accepted first, then completed";
    EXPECT_TRUE(b->isQuestComplete(scout->gameQuestIndex));

    // Four more fill a's six slots; the seventh is refused with a notice.
    for (int i = 0; i < 4; ++i)
        ASSERT_NE(a->acceptQuest(gameQuest("QuestCullTheWolves")->gameQuestIndex), nullptr);
    // The two given quests and the four wolf quests make six. The completed scouting copy is one
    // of them: being complete does not free its slot.
    EXPECT_EQ(a->countActiveQuests(), Player::kNumQuestSlots);
    EXPECT_FALSE(a->hasFreeQuestSlot());
    // Drops the messages of the earlier acceptances, so that the comparison below sees the refusal
    // alone.
    link.commands.clear();
    EXPECT_EQ(a->acceptQuest(gameQuest("QuestCullTheWolves")->gameQuestIndex), nullptr);
    EXPECT_EQ(commandsTo(a->getEntityNumber()), std::vector<std::string>{"msg 4 \"$$FullQuestSlots$$\""});
    // Only the two given quests are held by b, so one player's full slots do not affect another's.
    EXPECT_TRUE(b->hasFreeQuestSlot());
}

TEST_F(QuestTest, OutgrownQuestsGoOneAtATimeLowestFirst)
{
    Player* player = addPlayerAt(0, 10.0f, 5);
    // Ten active quests at levels 3 and up, within the player's reach.
    Array<Quest*> made;
    // The levels run 3, 4, 5, 6, 7 and then 3, 4, 5, 6, 7 again, so entries 0 and 5 are the two
    // quests at the lowest level.
    for (int i = 0; i < 10; ++i)
        made.push_back(gameQuest("QuestCullTheWolves", 3 + (i % 5)));
    for (const Quest* quest : made)
        ASSERT_NE(quest, nullptr);
    // This quest would be the first to go by its level and slot. Holding it shows that the search
    // passes over held quests and goes on to entry 5.
    const Quest* lowestHeld = made[0];
    // Level 3 again, and not held: the first to go.
    const int firstFree = made[5]->gameQuestIndex;
    ASSERT_NE(player->acceptQuest(lowestHeld->gameQuestIndex), nullptr);
    steps(1);
    EXPECT_EQ(countQuests(), 10) << "the players are still at those levels";

    // The player grows out of everything at or below level 20 - 8.
    player->getStats()->set(kCharacterStatLevel, 20);
    // One long step just past the period lets the clean-up come round once. A single quest goes,
    // although all ten are at levels 3 to 7 and so below the limit of 12.
    const float period = gGame->getDeleteOldQuestsTime();
    steps(1, period + 1.0f);
    EXPECT_EQ(countQuests(), 9);
    EXPECT_NE(gGame->getQuest(lowestHeld->gameQuestIndex), nullptr) << "a held quest stays";
    // The one that went was the first of the lowest level but the held one.
    EXPECT_EQ(gGame->getQuest(firstFree), nullptr);
    steps(1, period + 1.0f);
    EXPECT_EQ(countQuests(), 9) << "below the threshold of ten active quests nothing more goes";
}

TEST_F(QuestTest, AJoiningPlayerCatchesUpWithTheStory)
{
    // The sample's story begins with the bell (solved bit 1), and leads nowhere after it.
    gGame->setInitialQuestsRequested(true);
    Player* player = addPlayerAt(0, 10.0f);
    gGame->catchUpQuestChain(player);
    EXPECT_EQ(countQuests(), 0) << "not while the initial quests are still to come";
    gGame->setInitialQuestsRequested(false);

    // A solved bit is the story's base bit plus the world's difficulty: base 1 gives bit 1 at
    // difficulty 0 and bit 2 at difficulty 1.
    player->setQuestBit(1 + gWorld->getDifficultyLevel(), true);
    gGame->catchUpQuestChain(player);
    EXPECT_EQ(countQuests(), 0) << "solved, and the chain ends";

    // With the bit cleared, the bell is the first unsolved quest of the story again, so catching
    // up has to create it.
    player->setQuestBit(1 + gWorld->getDifficultyLevel(), false);
    gGame->catchUpQuestChain(player);
    ASSERT_EQ(countQuestsOfType(kQuestTypeTrigger), 1);
    // A repeated call must not open the same story quest twice, as would otherwise happen with
    // every further player who joins.
    gGame->catchUpQuestChain(player);
    EXPECT_EQ(countQuests(), 1) << "an open quest of the story already carries a solved bit";
}

// A story whose next names lead round in a circle.
class CircularStoryTest : public QuestTest {
protected:
    std::string extraDatabase() const override
    {
        // The bell now leads to TestCircleBack and that one leads back to the bell. The text is
        // added to the base fixture's database, so the bell's other settings stay as they were.
        return QuestTest::extraDatabase() +
               "\nTestCircleBell overrides QuestBellAtTheGate { NextQuest TestCircleBack }\n"
               "TestCircleBack { Base QuestCommon QuestType ScoutLocation QuestSolvedBit 2 NextQuest "
               "QuestBellAtTheGate }\n";
    }
};

TEST_F(CircularStoryTest, AStoryThatLeadsBackToItsStartEnds)
{
    Player* player = addPlayerAt(0, 10.0f);
    const int difficulty = gWorld->getDifficultyLevel();
    // With both bits set, each quest in the circle counts as solved and is passed over. The walk
    // must notice that it has come round, or it would never return.
    player->setQuestBit(1 + difficulty, true);
    player->setQuestBit(2 + difficulty, true);
    gGame->catchUpQuestChain(player);
    EXPECT_EQ(countQuests(), 0);
    // Now the walk passes the solved bell and stops at the second quest, which is the one created.
    player->setQuestBit(2 + difficulty, false);
    gGame->catchUpQuestChain(player);
    EXPECT_EQ(countQuestsOfType(kQuestTypeScoutLocation), 1);
}

TEST_F(QuestTest, AnAiCovenantsSolutionFailsThePlayersCopies)
{
    Player* player = addPlayerAt(0, 10.0f);
    // Two quests of one definition, of which only the first is held, so the difference in outcome
    // can come only from the player's copy.
    Quest* kept = gameQuest("QuestCullTheWolves");
    Quest* dropped = gameQuest("QuestCullTheWolves");
    Quest* copy = player->acceptQuest(kept->gameQuestIndex);
    SampleCovenant covenant(false);
    gGame->solveQuestByCovenant(&covenant, kept->gameQuestIndex);
    gGame->solveQuestByCovenant(&covenant, dropped->gameQuestIndex);
    // No quest has index 42, so this call must change nothing.
    gGame->solveQuestByCovenant(&covenant, 42);
    EXPECT_TRUE(copy->failed);
    EXPECT_EQ(gGame->getQuest(kept->gameQuestIndex), kept) << "held";
    // The unheld quest went as soon as the covenant solved it, while the held one stays in its
    // slot so that the player's failed copy still has its game quest.
    EXPECT_EQ(countQuests(), 1);
}

// ---------------------------------------------------------------------------
// Lookups and notices

TEST_F(QuestTest, QuestsAreFoundByTypeNpcAndState)
{
    Actor* npc = addMonster("GreyWolf", 3, 40.0f, 0);
    {
        ReportCapture quiet;
        gGame->createTownNpcs();
    }
    // A seed whose town NPC can be carried off by a free kidnapper.
    Quest* kidnapping = nullptr;
    // Creation can yield null when the seed's town has no fitting NPC or kidnapper, so seeds 1 to
    // 63 are tried until one works. Failed attempts leave no quest behind, which the counts
    // further down rely on.
    for (uint32_t seed = 1; seed < 64 && !kidnapping; ++seed) {
        RandomSystem::seedStream(0, seed);
        kidnapping = gameQuest("TestKidnapping");
    }
    Quest* cull = gameQuest("QuestCullTheWolves");
    ASSERT_NE(kidnapping, nullptr);
    EXPECT_EQ(gGame->findQuestOfType(kQuestTypeKillMonsters), cull);
    EXPECT_EQ(gGame->findQuestOfType(kQuestTypeThief), nullptr);
    EXPECT_TRUE(gGame->hasOpenQuestOfType(kQuestTypeKidnapping));
    EXPECT_TRUE(gGame->isNpcAvailable(npc));
    EXPECT_EQ(gGame->findQuestForNpc(npc, kQuestTypeKidnapping), nullptr);

    // The link between an NPC and a quest is the quest's actor. Setting it is enough for the
    // lookup to find the quest and for the NPC to become unavailable.
    kidnapping->actor = npc;
    EXPECT_EQ(gGame->findQuestForNpc(npc, kQuestTypeKidnapping), kidnapping);
    EXPECT_FALSE(gGame->isNpcAvailable(npc)) << "kidnapped";
    // Failure lets the NPC go although actor still points to it: availability depends on the quest
    // being open, not on the link alone.
    kidnapping->failed = true;
    EXPECT_FALSE(gGame->hasOpenQuestOfType(kQuestTypeKidnapping));
    EXPECT_EQ(gGame->findQuestOfType(kQuestTypeKidnapping), kidnapping) << "in any state";
    EXPECT_TRUE(gGame->isNpcAvailable(npc));
    // The failed quest no longer holds the NPC, so its death is the only reason left for it to be
    // unavailable.
    npc->kill();
    EXPECT_FALSE(gGame->isNpcAvailable(npc));
    EXPECT_FALSE(gGame->isNpcAvailable(nullptr));

    // The failed kidnapping is still counted beside the wolf quest; it stops counting only when
    // finishQuest removes it.
    EXPECT_EQ(gGame->countActiveQuests(), 2);
    EXPECT_EQ(gGame->getQuestRarityFactor(1, npc->getMonsterType()), 1.0f);
    gGame->finishQuest(kidnapping->gameQuestIndex);
    EXPECT_EQ(countQuests(), 1) << "a failed quest finishes by going";
}

TEST_F(QuestTest, TheBellQuestIsDoneByItsTriggerInAnyCase)
{
    Player* player = addPlayerAt(0, 10.0f);
    Quest* bell = gameQuest("QuestBellAtTheGate");
    const int index = bell->gameQuestIndex;
    // The index and the solved bit are both read beforehand, since the matching trigger removes
    // the quest and its pointer cannot be asked afterwards.
    const int bit = bell->getSolvedBit(gWorld->getDifficultyLevel());
    Quest* copy = player->acceptQuest(index);
    gGame->broadcastTrigger(player, "SomeOtherBell");
    EXPECT_FALSE(bell->isComplete());
    EXPECT_FALSE(copy->isComplete());
    // The trigger's name arrives in lower case and must still match. Completion, the hand-in and
    // the removal of the game quest all happen within this call.
    gGame->broadcastTrigger(player, "gatebell");
    // Done, and handed in at once: the bell solves itself when complete.
    EXPECT_EQ(gGame->getQuest(index), nullptr);
    EXPECT_FALSE(copy->isActive());
    // The solved bit stays with the player after both the game quest and the copy have ended, and
    // it is what the story's catching up reads.
    EXPECT_TRUE(player->isQuestSolved(bit));
}

TEST_F(QuestTest, AUsedUpTownTrapCountsAndTheDoneQuestGoesWhenUnheld)
{
    Quest* traps = gameQuest("TestTownTraps");
    ASSERT_NE(traps, nullptr);
    ASSERT_EQ(traps->targetCount, 2);
    Entity* a = addAt(0, 10.0f, 10.0f);
    Entity* b = addAt(0, 20.0f, 10.0f);
    Entity* stranger = addAt(0, 30.0f, 10.0f);
    // Only entities registered with the quest count towards it. The stranger stands in the same
    // town but was never added, so its trap changes nothing.
    traps->addSpawnedEntity(a);
    traps->addSpawnedEntity(b);
    gGame->notifyQuestsOfTrap(stranger);
    EXPECT_EQ(traps->progress, 0);
    gGame->notifyQuestsOfTrap(a);
    // The first notice releases the trap from the quest, so a second one for the same trap finds
    // nothing to count and progress stays at 1 of 2.
    gGame->notifyQuestsOfTrap(a);
    EXPECT_EQ(traps->progress, 1) << "released once";
    // Saved before the last trap: that one brings progress to 2 of 2, and with no player holding a
    // copy the quest is deleted inside the call, leaving its pointer unusable.
    const int index = traps->gameQuestIndex;
    gGame->notifyQuestsOfTrap(b);
    EXPECT_EQ(gGame->getQuest(index), nullptr);
}

TEST_F(QuestTest, AnOpenedBonusChestMarksItsLevel)
{
    // The opened mark is kept for each level, so the level data is created before a chest is
    // reported.
    gGame->createLevelData();
    auto* chest = new Chest();
    chest->setBonusChest(true);
    addAt(2, 40.0f, 40.0f, chest);
    // No object is passed for the first argument and the mark is set all the same: it depends on
    // the chest's bonus flag and on the level where the chest stands.
    gGame->notifyQuestsOfChestOpened(nullptr, chest);
    EXPECT_TRUE(gGame->isBonusChestOpened(2));
    EXPECT_FALSE(gGame->isBonusChestOpened(1));
}

// ---------------------------------------------------------------------------
// Records: a recruit with its actor

namespace {

// writeToWorld takes no version, so the number given to the reader must belong to the layout that
// the writer produces.
constexpr int kWorldVersion = 60;

} // namespace

TEST_F(QuestTest, ARecruitQuestKeepsItsActorInTheWorldFile)
{
    // This quest is owned by the test and not held in the game's slots, hence the smart pointer;
    // the quest read back is a plain local.
    std::unique_ptr<Quest> recruit(startQuestOn("TestRecruit", "GreyWolf"));
    Actor* actor = addMonster("GreyWolf", 4, 40.0f);
    actor->setNameSeed(recruit->nameSeed);
    recruit->actor = actor;
    PackedData file;
    recruit->writeToWorld(file);
    // Writing leaves the position at the end of the data, so it has to go back to the start before
    // anything is read.
    file.rewind();
    Quest back;
    ASSERT_TRUE(back.readFromWorld(kWorldVersion, file));
    // Reading must use up exactly what was written; in a real world file, any difference would
    // shift every record after this one.
    EXPECT_TRUE(file.isReadWhole());
    ASSERT_NE(back.actor.get(), nullptr);
    // The original actor is still alive in the game, so the reader has to build a second one
    // instead of finding the first again.
    EXPECT_NE(back.actor.get(), actor);
    EXPECT_EQ(back.actor->getMonsterType(), actor->getMonsterType());
    EXPECT_EQ(back.actor->getStat(kCharacterStatLevel), 4);
    EXPECT_EQ(back.actor->getNameSeed(), recruit->nameSeed);
    EXPECT_GE(back.actor->getEntityNumber(), 0) << "owned by the game's table";
    // The original stood on level 1, the default of addMonster, so level 0 shows that the restored
    // actor is placed anew and not where it was.
    EXPECT_EQ(back.actor->getPosition().level, 0) << "back at the recruiting post";
}

// ---------------------------------------------------------------------------
// News

namespace {

// The town's quest giver, and a monster of a rarity to kill it.
class DeathNewsTest : public QuestTest {
protected:
    void SetUp() override
    {
        QuestTest::SetUp();
        // A fatal assertion in the base set-up returns only from that function. Without this check
        // the code below would run on a game that may not have been set up.
        if (HasFatalFailure())
            return;
        gGame->createTownNpcs();
        steward = gGame->getNpcByType(kNpcTypeSteward);
        ASSERT_NE(steward, nullptr);
    }
    Actor* steward = nullptr;
};

} // namespace

TEST_F(DeathNewsTest, ADeathInTownNamesTheKillerInItsRarityColour)
{
    Player* player = addPlayerAt(0, 10.0f);
    const String name = gGame->getEntityDisplayName(steward);
    const std::string colourBack = ColorSystem::getColorCode(kColorPop).c_str();
    ASSERT_EQ(colourBack, "^c145");
    Actor* boss = addMonster("OldGreymaw", 8, 40.0f, 0);
    // Rarity is set on the actor itself, and the colour expected below is the one for this rarity.
    boss->setRarity(kMonsterRarityBoss);
    Actor* wolf = addMonster("GreyWolf", 3, 60.0f, 0);
    const std::string bossColour = gGameDefinitions->getMonsterColor(kMonsterRarityBoss).c_str();
    const std::string wolfName = wolf->getMonsterType()->name.c_str();
    const std::string who = name.c_str();
    struct Case {
        Entity* killer;
        std::string text;
    };
    // The arguments of a message stand between ~< and >~, each closed by @@. The boss is named in
    // its colour, followed by the code that restores the message's colour; the ordinary wolf goes
    // uncoloured under a key of its own; without a killer, only the victim is named.
    const Case cases[] = {
        {boss, "$$XWasKilledByY~<" + who + "@@" + bossColour + std::string(boss->getMonsterType()->name.c_str()) +
                   colourBack + "@@>~$$"},
        {wolf, "$$XWaskilledByAY~<" + who + "@@" + wolfName + "@@>~$$"},
        {nullptr, "$$XHasDied~<" + who + "@@>~$$"},
    };
    for (const Case& c : cases) {
        // The comparison is with the complete list of commands, so anything left from the case
        // before would make it fail.
        link.commands.clear();
        gGame->announceDeath(steward, c.killer, false);
        EXPECT_EQ(commandsTo(player->getEntityNumber()), std::vector<std::string>{"msg 3 \"" + c.text + "\""});
    }
    link.commands.clear();
    gGame->announceDeath(steward, boss, true);
    EXPECT_TRUE(link.commands.empty()) << "a quiet death is not told";

    // Anyone who gives no quests and sells nothing is a wandering recruit, whoever killed them.
    Actor* wanderer = addMonster("GreyWolf", 3, 80.0f, 0);
    link.commands.clear();
    // The boss is passed as killer once more, yet the expected text has a single argument, the
    // victim's name.
    gGame->announceDeath(wanderer, boss, false);
    const std::string wandererName = gGame->getEntityDisplayName(wanderer).c_str();
    EXPECT_EQ(commandsTo(player->getEntityNumber()),
              std::vector<std::string>{"msg 3 \"$$XWanderingRecruitHasDied~<" + wandererName + "@@>~$$\""});
}

TEST_F(QuestTest, PlayersJoiningAndLeavingAreNamedSafely)
{
    // Joining and leaving are announced only while the link reports a network game; the end of the
    // test switches this off and expects silence.
    link.network = true;
    Player* first = addPlayerAt(0, 10.0f);
    Quest* given = gameQuest("TestAutoGive");
    Player* second = addPlayerAt(0, 20.0f);
    // The name contains $$, the mark that encloses translated text in a command. Unescaped, it
    // would end the message early and let a player's name be read as part of its structure.
    link.names[second->getEntityNumber()] = "Eve$$Evil$$";
    link.commands.clear();
    // The second player was added after the quest was made and so missed the handing out; joining
    // is what supplies the copy.
    gGame->playerJoined(second);
    EXPECT_TRUE(second->hasQuest(given->gameQuestIndex));
    const std::string escaped = Translation::escapeText("Eve$$Evil$$").c_str();
    EXPECT_NE(escaped.find("$$Evil$$"), 0u);
    // The notice is looked up under -1 and not under a player's number, because it is addressed to
    // no single player.
    EXPECT_EQ(commandsTo(-1), std::vector<std::string>{"msg 7 \"$$PlayerJoinedGame~<" + escaped + "@@>~$$\""});
    link.commands.clear();
    gGame->announcePlayerLeft(second);
    EXPECT_EQ(commandsTo(-1), std::vector<std::string>{"msg 7 \"$$PlayerLeftGame~<" + escaped + "@@>~$$\""});
    link.commands.clear();
    link.network = false;
    gGame->announcePlayerLeft(first);
    EXPECT_TRUE(link.commands.empty()) << "chat is for network games";
}

TEST_F(QuestTest, TreasureMapsAndPackagesTellThePlayerWhatCannotBeDone)
{
    Player* player = addPlayerAt(0, 10.0f);
    auto* map = new Item();
    map->itemLevel = 4;
    // Without a player there is nobody to hold the quest, so the call refuses before the valid
    // attempt is made.
    EXPECT_FALSE(gGame->startTreasureMapQuest(nullptr, map));
    ASSERT_TRUE(gGame->startTreasureMapQuest(player, map));
    const Quest* treasure = gGame->findQuestOfType(kQuestTypeTreasureMap);
    ASSERT_NE(treasure, nullptr);
    EXPECT_TRUE(player->hasQuest(treasure->gameQuestIndex));

    // Every turn makes a fresh quest, since a player cannot accept the same one twice. The loop
    // ends when the slots are full, which leaves no room for a second treasure quest.
    while (player->hasFreeQuestSlot())
        player->acceptQuest(gameQuest("QuestCullTheWolves")->gameQuestIndex);
    link.commands.clear();
    EXPECT_FALSE(gGame->startTreasureMapQuest(player, map));
    EXPECT_EQ(commandsTo(player->getEntityNumber()), std::vector<std::string>{"msg 4 \"$$FullQuestSlots$$\""});
    // The game took the map neither when the quest began nor when it was refused, so the test
    // still owns it and has to delete it.
    delete map;

    Actor* stranger = addMonster("GreyWolf", 3, 40.0f, 0);
    link.commands.clear();
    gGame->deliverPackage(player, stranger);
    const std::string name = gGame->getEntityDisplayName(stranger).c_str();
    EXPECT_EQ(commandsTo(player->getEntityNumber()),
              std::vector<std::string>{"msg 4 \"$$DontHavePackageForX~<" + name + "@@>~$$\""});
}

// ---------------------------------------------------------------------------
// A headless game on the sample world

namespace {

// GoogleTest names a suite after its fixture class, so this empty subclass gives the test a suite
// of its own on the unchanged set-up of SpawnWorldTest.
class QuestWorldTest : public SpawnWorldTest {};

class SharedSecretTest : public QuestTest {
protected:
    std::string extraDatabase() const override
    {
        // Switches score sharing on over the normal test database; without it, the checks on the
        // second player and the newcomer would have nothing to show.
        return QuestTest::extraDatabase() + "\nTestSharedScore overrides GameSystem { ShouldShareScore 1 }\n";
    }
};

} // namespace

TEST_F(QuestWorldTest, QuestsComeAsTheTimersRunOutOnceAPlayerLeavesTown)
{
    ASSERT_TRUE(game->startGame(false, 0, 0, 0, 0, "World", String()));
    ASSERT_TRUE(game->isInitialQuestsRequested());
    const Position start = gGameDefinitions->getStartPosition();
    Player* player = addPlayer(start.level, start.x, start.y);
    // Starting the game only requests the initial quests. They are drawn in the first step that
    // finds a player, which is why the flag is still set before this and clear after it.
    steps(1);
    EXPECT_FALSE(game->isInitialQuestsRequested());
    const int initial = countQuests();
    // MinInitialQuests..MaxInitialQuests drawn, the story's first quest and the tutorial's.
    EXPECT_GE(initial, 4);
    // Two of the quests are fixed, the story's and the tutorial's, so the bounds 4 and 6 leave 2
    // to 4 drawn ones.
    EXPECT_LE(initial, 6);
    EXPECT_NE(game->findQuestOfType(kQuestTypeTrigger), nullptr) << "the bell at the gate begins the story";
    EXPECT_NE(game->findQuestOfType(kQuestTypeTutorialEquipWeapon), nullptr) << "a new first player's lesson";
    // Quests are told apart by their seeds: timed ones run out and leave while the time passes.
    auto seeds = [] {
        std::set<uint32_t> out;
        for (int i = 0; i < gGame->getNumQuests(); ++i)
            if (const Quest* quest = gGame->getQuest(i))
                out.insert(quest->seed);
        return out;
    };
    const std::set<uint32_t> before = seeds();
    // Looks only for seeds missing from the first set. Comparing counts would not do, because a
    // quest that runs out could hide one that has just come.
    auto hasNew = [&] {
        for (uint32_t seed : seeds())
            if (!before.count(seed))
                return true;
        return false;
    };

    // In town the timers run past both maxima, and nothing comes.
    const float longest = std::max(game->getNewQuestMaxTime(), game->getNewEventMaxTime());
    // The division is cut to a whole number, and the two extra steps make up for it. If the
    // longest time were 102, that gives 25 + 2 = 27 steps of 4, or 108 in all.
    steps(static_cast<int>(longest / 4.0f) + 2, 4.0f);
    EXPECT_FALSE(hasNew());

    // Out of town, a new quest comes within a few periods.
    const int wild = wildLevel();
    ASSERT_NE(wild, -1);
    player->teleportTo(Position(wild, gGameDefinitions->getLevelSize() * 0.5f));
    int elapsed = 0;
    // Stops at the first new quest. The limit of 20 maximum periods keeps the loop from running
    // for ever if none comes.
    while (!hasNew() && elapsed < 20 * static_cast<int>(game->getNewQuestMaxTime())) {
        steps(1, 4.0f);
        elapsed += 4;
    }
    EXPECT_TRUE(hasNew());
}

TEST_F(SharedSecretTest, ASuperSecretScoresForEveryPlayerWithoutCountingASecret)
{
    Player* finder = addPlayerAt(0, 10.0f);
    Player* other = addPlayerAt(0, 20.0f);
    const int score = gGameDefinitions->getScoreForSuperSecret();
    // With a score of 0, the equality checks below would hold even if nothing had been awarded.
    ASSERT_GT(score, 0);
    gGame->awardSuperSecretFound(finder);
    for (Player* p : {finder, other}) {
        // Both players receive the full amount; it is not divided between them.
        EXPECT_EQ(p->getStat(kCharacterStatScore), score);
        EXPECT_EQ(p->getStat(kCharacterStatSecretsFound), 0);
        const std::vector<std::string> commands = commandsTo(p->getEntityNumber());
        ASSERT_FALSE(commands.empty());
        EXPECT_EQ(commands.front(), "msg 2 \"$$SuperSecretFound$$\"");
    }
    // A newcomer takes the score the others share.
    Player* late = addPlayerAt(0, 30.0f);
    // The newcomer was added after the award and starts without it, so the score must come from
    // this call.
    gGame->shareScoreOnJoin(late);
    EXPECT_EQ(late->getStat(kCharacterStatScore), score);
}

TEST_F(QuestTest, KeysAreSharedWhereThereIsRoom)
{
    ASSERT_TRUE(gGameDefinitions->getShouldShareKeys());
    Player* finder = addPlayerAt(0, 10.0f);
    Player* other = addPlayerAt(0, 20.0f);
    auto* key = new Item();
    key->setDefinition(entry("BarrowKey"));
    key->finishCreation();
    // Sharing concerns items that carry key names, so the item has to count as a key before the
    // rest of the test can show anything.
    ASSERT_TRUE(key->hasKeyNames());
    gGame->shareKey(finder, key);
    EXPECT_TRUE(other->hasKey("BarrowKey"));
    EXPECT_FALSE(finder->hasKey("BarrowKey")) << "the finder's own key is the one picked up";
    // Sharing gave the finder nothing, so the key is put into the bag by hand. The newcomer's
    // count below depends on the finder really carrying it.
    ASSERT_EQ(finder->placeItem(key, kInventoryGroupIndexMain), 0);

    // A newcomer is given a copy of every key the others carry.
    Player* late = addPlayerAt(0, 30.0f);
    gGame->shareKeysOnJoin(late);
    // Walks every slot of the main bag, skipping empty ones. The finder's key and the other
    // player's copy share one definition and are still handed over as two items, not merged into
    // one.
    int copies = 0;
    for (int slot = 0; slot < late->getOwnInventory()->getBagSize(kInventoryGroupIndexMain); ++slot)
        if (const ItemBase* item = late->getOwnInventory()->getItem(kInventoryGroupIndexMain, slot))
            copies += item->getDefinition() == entry("BarrowKey") ? 1 : 0;
    EXPECT_EQ(copies, 2) << "the finder's and the other player's";
}

namespace {

class QuestVictoryTest : public QuestTest {
protected:
    std::string extraDatabase() const override
    {
        // Turns off winning by eliminating covenants, so that the quests alone decide the answers
        // below.
        return QuestTest::extraDatabase() +
               "\nTestQuestVictory overrides GameSystem { WinConditionCovenantsEliminated 0 "
               "WinConditionAllQuestsSolved 1 }\n";
    }
};

} // namespace

TEST_F(QuestVictoryTest, TheWorldIsWonWhenEveryHeldQuestIsDoneOrOptional)
{
    gGame->setRunning(true);
    Player* player = addPlayerAt(0, 10.0f);
    link.localPlayer = player->getEntityNumber();
    EXPECT_FALSE(gGame->isWinConditionMet()) << "no quests at all";
    Quest* cull = gameQuest("QuestCullTheWolves");
    // The target and its count are set before the player takes a copy, so the copy is of a quest
    // that still has work to do.
    cull->setTarget(monster("GreyWolf"));
    cull->setupTargets();
    Quest* bell = gameQuest("QuestBellAtTheGate");
    // Two quests exist in the game by now, but the player holds neither. The condition looks at
    // held quests, and holding none is not a win.
    EXPECT_FALSE(gGame->isWinConditionMet()) << "empty quest slots hold nothing to win by";
    player->acceptQuest(bell->gameQuestIndex);
    EXPECT_TRUE(gGame->isWinConditionMet()) << "the bell is optional";
    player->acceptQuest(cull->gameQuestIndex);
    // One unfinished quest that is not optional is enough to withhold the win, even beside the
    // optional bell.
    EXPECT_FALSE(gGame->isWinConditionMet());
    gGame->completeQuestForPlayers(cull->gameQuestIndex);
    // The bell is still undone at this point; completing the wolf quest alone brings the win back.
    EXPECT_TRUE(gGame->isWinConditionMet());
}
