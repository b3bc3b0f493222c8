// The quest's own step: time limits, goals reached by being somewhere or
// holding something, a disturbed meeting, and a loaded plague's victims.
#include <memory>

#include "game/actors/Actor.h"
#include "game/actors/Inventory.h"
#include "game/actors/Item.h"
#include "game/actors/Player.h"
#include "game/server/SpawnSystem.h"
#include "tests/game/quests/QuestFixture.h"

namespace {

// Makes the quest through the game, so the game keeps it in its list: the tests find it again with
// getQuest and remove it with deleteQuest, both by gameQuestIndex. Level 5 is used unless a caller
// gives another.
Quest* gameQuest(const char* definition, int level = 5)
{
    return gGame->createQuest(gDatabase->findEntry(definition), nullptr, level);
}

// Covenant and position are set before the player joins the game, health after it, with the
// maximum first. The pointer is handed to gGame, so a test that wants the player gone calls
// deleteEntity instead of freeing it.
Player* playerAt(int level, float x, int covenant = -1)
{
    auto* player = new Player();
    player->setCovenantIndex(covenant);
    player->setPosition(Position(level, Vector2(x, 10.0f)));
    gGame->addEntity(player);
    player->setMaxHealth(10);
    player->setHealth(10);
    return player;
}

// Stands in for a quest's leader. The wolf is no part of a quest until the caller stores it in
// actor or secondActor.
Actor* leaderAt(int level, float x)
{
    auto* actor = new Actor();
    actor->setupMonster(gGameDefinitions->findMonsterType("GreyWolf"), 3, false);
    actor->setPosition(Position(level, Vector2(x, 10.0f)));
    gGame->addEntity(actor);
    return actor;
}

// The game clock moved past the quest's deadline.
void passDeadline(const Quest* quest)
{
    // Negating "greater than" makes an exact tie run one more update, so the clock ends strictly
    // past the deadline. The deadline is read through the pointer after each whole game update, so
    // the quest passed in must survive those updates.
    while (!(gGame->getTime() > quest->deadline))
        gGame->update(30.0f);
}

} // namespace

TEST_F(QuestTest, LatenessFollowsTheTimeLimitAndTheRecruitsHolders)
{
    enum Setup { kOpen, kComplete, kFailed, kHeld };
    struct Case {
        const char* definition;
        Setup setup;
        bool late;
    };
    // The two kHeld rows are the point of the table: a holder does not stop the wolf quest from
    // being late, but does stop the timed recruit.
    const Case cases[] = {
        {"QuestCullTheWolves", kOpen, true},    {"QuestCullTheWolves", kComplete, false},
        {"QuestCullTheWolves", kFailed, false}, {"QuestCullTheWolves", kHeld, true},
        {"QuestBellAtTheGate", kOpen, false},   {"TestTimedRecruit", kOpen, true},
        {"TestTimedRecruit", kHeld, false},
    };
    // A recruit is only put in town while someone plays.
    Player* bystander = playerAt(0, 40.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(String::format("%s %d", c.definition, c.setup));
        Quest* quest = gameQuest(c.definition);
        ASSERT_NE(quest, nullptr);
        EXPECT_FALSE(quest->isLate()) << "not before its deadline";
        Player* holder = nullptr;
        if (c.setup == kHeld) {
            // Each held case gets a player of its own, removed again at the end of the pass, so no
            // holder carries over into the next row.
            holder = playerAt(0, 10.0f);
            ASSERT_NE(holder->acceptQuest(quest->gameQuestIndex), nullptr);
        }
        if (c.setup == kComplete)
            quest->completeGoals();
        // The flag is written by hand, so none of the code that fails a quest runs here; the row
        // tests just what isLate makes of it.
        if (c.setup == kFailed)
            quest->failed = true;
        // Held or not, the game's own step leaves the quests alone until then.
        passDeadline(quest);
        EXPECT_EQ(quest->isLate(), c.late);
        if (holder)
            gGame->deleteEntity(holder, false);
        // The wolf quest appears in four rows, so the quest of this row is removed and the game
        // stepped once before the next is made.
        gGame->deleteQuest(quest->gameQuestIndex);
        steps(1);
    }
    gGame->deleteEntity(bystander, false);
}

TEST_F(QuestTest, ALateQuestFailsForItsHoldersAndGoesWhenNobodyHoldsIt)
{
    Player* holder = playerAt(0, 10.0f);
    Quest* held = gameQuest("QuestCullTheWolves");
    Quest* loose = gameQuest("QuestCullTheWolves");
    // The indices are saved now because two of these quests are expected to be deleted, after
    // which their pointers may not be read.
    const int heldIndex = held->gameQuestIndex;
    const int looseIndex = loose->gameQuestIndex;
    Quest* copy = holder->acceptQuest(heldIndex);
    Quest* recruit = gameQuest("TestTimedRecruit");
    const int recruitIndex = recruit->gameQuestIndex;
    recruit->actor = leaderAt(0, 200.0f);
    // A copy of the name, taken while the recruit is there, since the message is checked after its
    // quest has gone.
    const String recruitName = recruit->actor->getName();
    // One deadline for all three; the game's step judges them as the clock passes it.
    loose->deadline = held->deadline;
    // With equal deadlines, waiting for one quest is enough to make all three late.
    recruit->deadline = held->deadline;
    link.commands.clear();
    // The held quest is the one to wait on: passDeadline keeps reading its pointer, and a holder
    // keeps this one in the list.
    passDeadline(held);
    steps(1);

    EXPECT_EQ(gGame->getQuest(heldIndex), held) << "a holder keeps it in the list";
    EXPECT_TRUE(held->failed);
    EXPECT_TRUE(copy->failed);
    EXPECT_EQ(gGame->getQuest(looseIndex), nullptr);
    EXPECT_EQ(gGame->getQuest(recruitIndex), nullptr);
    bool toldRecruitLate = false;
    for (const RecordingLink::Command& c : link.commands)
        toldRecruitLate |=
            c.text.find(Translation::makeToken("QuestRecruitLate", "%s", recruitName.c_str())) != std::string::npos;
    EXPECT_TRUE(toldRecruitLate);
}

TEST_F(QuestTest, ScoutingIsDoneForEveryHolderByTheOneWhoArrives)
{
    Quest* scout = gameQuest("TestScout");
    ASSERT_NE(scout, nullptr);
    // The level to be scouted. It must lie above 0, the town's level, or the check made in town
    // below would prove nothing.
    const int first = scout->getQuestLevelA(false);
    ASSERT_GT(first, 0);
    Player* arriving = playerAt(0, 10.0f);
    Player* waiting = playerAt(0, 20.0f);
    Quest* a = arriving->acceptQuest(scout->gameQuestIndex);
    Quest* b = waiting->acceptQuest(scout->gameQuestIndex);
    a->update(0.05f, arriving);
    EXPECT_FALSE(a->isComplete()) << "still in town";
    arriving->setPosition(Position(first, Vector2(100.0f, 100.0f)));
    // Only the arriving player's copy is updated by hand, so the waiting player's copy must be
    // completed through it.
    a->update(0.05f, arriving);
    EXPECT_TRUE(a->isComplete());
    EXPECT_TRUE(b->isComplete());
    EXPECT_FALSE(scout->isComplete()) << "the game quest is solved, not completed";
}

TEST_F(QuestTest, TheWeaponLessonCountsWhileAWeaponIsInHand)
{
    Quest* lesson = gGame->createQuestFromDefinition(kQuestTypeTutorialEquipWeapon, nullptr, 1);
    ASSERT_NE(lesson, nullptr);
    Player* pupil = playerAt(0, 10.0f);
    pupil->setupStartingBags();
    Quest* copy = pupil->acceptQuest(lesson->gameQuestIndex);
    copy->update(0.05f, pupil);
    // The starting bags alone do not count as a weapon in hand.
    EXPECT_EQ(copy->progress, 0);
    Item* knife = SpawnSystem::newItem(gDatabase->findEntry("GreymawsFang"), true);
    ASSERT_NE(knife, nullptr);
    pupil->getOwnInventory()->putItem(kInventoryGroupIndexEquipment, 14, knife);
    copy->update(0.05f, pupil);
    // Two updates at one count each reach a target of 1 or 2, and the equality below also shows
    // that progress stops at the target.
    copy->update(0.05f, pupil);
    EXPECT_EQ(copy->progress, copy->targetCount) << "one a step, up to the count";
    EXPECT_TRUE(copy->isComplete());
}

TEST_F(QuestTest, AMeetingFailsOnlyOnceDisturbedAndLeftAlone)
{
    Quest* meeting = gameQuest("TestMeetingApart");
    ASSERT_NE(meeting, nullptr);
    const int index = meeting->gameQuestIndex;
    // The two leaders stand 3900 apart, at x 100 and 4000, so the player at 120 is close to the
    // first group only.
    meeting->actor = leaderAt(1, 100.0f);
    meeting->secondActor = leaderAt(1, 4000.0f);
    Player* near = playerAt(1, 120.0f);
    meeting->update(0.05f, nullptr);
    near->setPosition(Position(0, Vector2(10.0f, 10.0f)));
    // The player has come and gone by now, which must not fail the meeting while meetingDisturbed
    // is unset.
    meeting->update(0.05f, nullptr);
    EXPECT_FALSE(meeting->failed) << "nobody has touched it";

    meeting->meetingDisturbed = true;
    // The player returns before the update. With the flag set and nobody near, that update would
    // already fail the meeting.
    near->setPosition(Position(1, Vector2(120.0f, 10.0f)));
    meeting->update(0.05f, nullptr);
    EXPECT_FALSE(meeting->failed) << "a player watches the first group";
    near->setPosition(Position(0, Vector2(10.0f, 10.0f)));
    meeting->update(0.05f, nullptr);
    // Looked up by the saved index, because nobody holds the quest and its pointer is dead once it
    // has failed.
    EXPECT_EQ(gGame->getQuest(index), nullptr) << "failed and gone";
}

TEST_F(QuestTest, LoadedPlayerVictimsBindToTheirCovenantsPlayer)
{
    // A world event, as a world file gives it back.
    std::unique_ptr<Quest> plague(startQuest("EventGreyFever"));
    ASSERT_TRUE(plague->isActive());
    Player* local = playerAt(0, 10.0f, 1);
    Player* other = playerAt(0, 20.0f, 2);
    // Whatever victims the event's set-up chose are dropped, so entry 0 is covenant 2 and entry 1
    // is covenant 5.
    plague->victims.clear();
    for (int covenant : {2, 5}) {
        QuestVictim victim;
        victim.covenantIndex = covenant;
        plague->victims.push_back(victim);
    }
    plague->victimsUnresolved = true;
    plague->resolveVictims();
    // The flag staying set is what lets a later update try again.
    EXPECT_TRUE(plague->victimsUnresolved) << "no local player yet";

    link.localPlayer = local->getEntityNumber();
    // No direct call to resolveVictims this time: the quest's ordinary update has to do it once
    // the local player is known.
    plague->update(0.05f, nullptr);
    EXPECT_FALSE(plague->victimsUnresolved);
    EXPECT_EQ(plague->victims[0].entity.get(), other);
    EXPECT_EQ(plague->victims[1].entity.get(), nullptr) << "no player of covenant 5, and two players in the game";
}
