// The shared quest state: what both sides rebuild from the core, in which
// order the draws come, set-up, levels, kills and the small changes.
#include <climits>
#include <cmath>
#include <memory>

#include "engine/core/Math.h"
#include "engine/core/RandomSystem.h"
#include "game/defs/CharacterClass.h"
#include "tests/game/quests/QuestFixture.h"

namespace {

// Pins down how a quest builds its state from a small core of level, seed, definition and start
// time. Quests are started through the fixture, sent through a network record or copied, and the
// derived fields are compared with this helper. Other tests replay the random draws by hand, so
// the order of draws in the quest code is part of what they fix. The remaining ones set fields
// such as targetCount, progress or failed directly, to reach a limit without playing up to it, and
// then check kills, merging, levels, items and return NPCs.
void expectSameDerivedState(const QuestBase& a, const QuestBase& b, const char* what)
{
    SCOPED_TRACE(what);
    EXPECT_EQ(a.level, b.level);
    EXPECT_EQ(a.targetCount, b.targetCount);
    EXPECT_EQ(a.levelFraction, b.levelFraction);
    EXPECT_EQ(a.npcName, b.npcName);
    EXPECT_EQ(a.nameSeed, b.nameSeed);
    EXPECT_EQ(a.recruitLevel, b.recruitLevel);
    EXPECT_EQ(a.npcIndex, b.npcIndex);
    EXPECT_EQ(a.textIndex, b.textIndex);
    EXPECT_EQ(a.xpReward, b.xpReward);
    EXPECT_EQ(a.moneyReward, b.moneyReward);
    EXPECT_TRUE(a.deadline == b.deadline);
    EXPECT_EQ(a.targetMonster, b.targetMonster);
}

} // namespace

// The same quest is built in three ways, by starting it, by reading its record and by copying it,
// and the derived fields have to match each time. A draw made on one side only would shift the
// later ones and show up here.
TEST_F(QuestTest, TheServerQuestItsNetworkRecordAndAHeldCopyAgree)
{
    struct Case {
        const char* definition;
        const char* target;
        int level;
    };
    const Case cases[] = {
        {"QuestCullTheWolves", "GreyWolf", 4}, {"QuestLostPilgrim", nullptr, 6}, {"TestRecruit", "MarshHound", 7},
        {"QuestSealedLetter", nullptr, 3},     {"TestKidnapping", nullptr, 2},   {"TestLevelItem", nullptr, 5},
    };
    // The recruit comes only to a game with a player, the letter from the Warmaster.
    addAt(1, 100.0f, 100.0f, new Player());
    {
        ReportCapture quiet;
        gGame->createTownNpcs();
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.definition);
        // A case that names a target gets it set explicitly, and the others keep what a plain
        // start gives them.
        std::unique_ptr<Quest> server(c.target ? startQuestOn(c.definition, c.target, c.level)
                                               : startQuest(c.definition, c.level));
        ASSERT_TRUE(server->isActive());
        // Any value other than 0 shows that the record carries progress. Where a single step
        // already completes the quest, the held copy is expected to start at targetCount instead
        // of 0.
        server->progress = 1;

        PackedData message;
        message.packed = true;
        server->writePackedData(message, false);
        message.rewind();
        Quest client;
        EXPECT_TRUE(client.readPackedData(message, true, false, 0));
        // The reader has to use up exactly what the writer put in, so a field added on one side
        // only fails here even if the values happen to agree.
        EXPECT_TRUE(message.isReadWhole());

        Quest copy;
        // Marked as a held copy before copyFrom runs, so the flag is already there while the state
        // is being copied.
        copy.heldCopy = true;
        copy.copyFrom(server.get());

        expectSameDerivedState(*server, client, "network record");
        expectSameDerivedState(*server, copy, "held copy");
        EXPECT_EQ(client.progress, 1);
        // A copy starts from nothing, or from the end of a quest already done.
        EXPECT_EQ(copy.progress, server->isComplete() ? server->targetCount : 0);
    }
    // The names are drawn, not left empty.
    std::unique_ptr<Quest> pilgrim(startQuest("QuestLostPilgrim"));
    EXPECT_FALSE(pilgrim->npcName.empty());
}

// Replays the draws with the same calls on the same stream, so even the floats can be compared
// exactly. Swapping two draws, or adding one between them, changes the values after it.
TEST_F(QuestTest, TheDrawsOfAKillQuestComeInTheirOrderFromStreamThree)
{
    std::unique_ptr<Quest> quest(startQuestOn("QuestCullTheWolves", "GreyWolf", 4));
    const QuestDefinition& def = *quest->definition;
    const MonsterType* wolf = monster("GreyWolf");

    RandomSystem::seedStream(3, kQuestSeed);
    const float fraction = RandomSystem::randomScaled(1.0f, 3);
    const int textIndex = RandomSystem::randomInt(1, 3);
    // The stream starts over from the same seed here. The count, experience, money and time
    // therefore do not depend on the fraction and text draws above, and the first of them reuses
    // the start of the sequence.
    RandomSystem::seedStream(3, kQuestSeed);
    const int low = Math::forceRange(1, 100, true, static_cast<int>(wolf->getSpawnChance() * def.minCountMult));
    // The upper bound is itself held to at least low, so the range handed to the draw cannot be
    // the wrong way round.
    const int high = Math::forceRange(low, 100, true, static_cast<int>(wolf->getSpawnChance() * def.maxCountMult));
    const int count = RandomSystem::randomIntRange(low, high, 3);
    // The drawn count feeds the next ranges: 10 wolves would give 80 to 140 experience before the
    // multiplier, and the fraction is cut only after multiplying.
    const int xp = static_cast<int>(RandomSystem::randomIntRange(count * 8, count * 14, 3) *
                                    gGameDefinitions->getXpMultMonster(kMonsterRarityNormal));
    const float average = gGameDefinitions->getAverageMoney(4);
    // The money lies between half and the whole of the level's average times the count, so it also
    // has to be drawn after the count.
    const int money = static_cast<int>(RandomSystem::randomRange(average * count * 0.5f, average * count * 1.0f, 3));
    // The last draw is 900 to 1800 seconds. The difficulty multiplier is applied afterwards and
    // does not change how the stream advances.
    const float seconds = RandomSystem::randomRange(900.0f, 1800.0f, 3) *
                          gGameDefinitions->getDifficultyTimeMult(gGame->getDifficultyLevel());

    EXPECT_EQ(quest->levelFraction, fraction);
    EXPECT_EQ(quest->textIndex, textIndex);
    EXPECT_EQ(quest->targetCount, count);
    EXPECT_GE(count, 6);
    EXPECT_EQ(quest->xpReward, xp);
    EXPECT_EQ(quest->moneyReward, money);
    EXPECT_TRUE(quest->deadline == quest->startTime + seconds);
}

// The name seed is itself drawn from stream three and then becomes that stream's new seed. Later
// draws thus depend on the name seed alone, not on how many draws came before it.
TEST_F(QuestTest, ARandomNpcNameReseedsTheStreamForTheDrawsAfterIt)
{
    std::unique_ptr<Quest> quest(startQuest("TestRecruit", 7));
    RandomSystem::seedStream(3, kQuestSeed);
    const float fraction = RandomSystem::randomScaled(1.0f, 3);
    const uint32_t nameSeed = RandomSystem::randomRaw(3);
    // The gender flag of class 0 picks the name list, so the same name seed would give another
    // name if the wrong list were used.
    const bool male = gGameDefinitions->getCharacterClass(0)->male;
    const String name = gNameGenerator->generateName(male ? "npcsMale" : "npcsFemale", nameSeed);
    // The recruit's level goes on from the name seed: levels 6 to 9.
    RandomSystem::seedStream(3, nameSeed);
    const int recruitLevel = RandomSystem::randomIntRange(6, 9, 3);

    EXPECT_EQ(quest->levelFraction, fraction);
    EXPECT_EQ(quest->nameSeed, nameSeed);
    EXPECT_EQ(quest->npcName, name);
    EXPECT_EQ(quest->recruitLevel, recruitLevel);
    EXPECT_EQ(quest->textIndex, -1);
}

// init returns whether it set up a new quest. Repeating the same core has to keep progress and the
// failed flag, or a repeated message would wipe what the player has done.
TEST_F(QuestTest, TheSameCoreAgainChangesNothing)
{
    std::unique_ptr<Quest> quest(startQuest("QuestCullTheWolves", 4));
    quest->progress = 3;
    quest->failed = true;
    EXPECT_FALSE(quest->init(4, kQuestSeed, entry("QuestCullTheWolves"), gGame->getTime(), 0));
    EXPECT_EQ(quest->progress, 3);
    EXPECT_TRUE(quest->failed);
    // Another seed is another quest.
    EXPECT_TRUE(quest->init(4, kQuestSeed + 1, entry("QuestCullTheWolves"), gGame->getTime(), 0));
    EXPECT_EQ(quest->progress, 0);
    EXPECT_FALSE(quest->failed);
}

TEST_F(QuestTest, ForcedLevelsAndEmptyTextLists)
{
    std::unique_ptr<Quest> forced(startQuest("TestForceLevel", 3));
    // Level 3 was asked for, but the definition's forced level wins and gives 12.
    EXPECT_EQ(forced->level, 12);
    // No TextList: no line for the kill quest, and a text-line kind finds no line either.
    EXPECT_EQ(forced->textIndex, -1);
    std::unique_ptr<Quest> revenge(startQuest("TestRevenge"));
    EXPECT_EQ(revenge->npcIndex, -1);
    EXPECT_EQ(revenge->textIndex, -1);
}

// The entry given is a monster, so init refuses it with a single report line and leaves the
// definition null.
TEST_F(QuestTest, AnEntryThatIsNoQuestDefinitionLeavesTheQuestEmpty)
{
    Quest quest;
    ReportCapture capture;
    EXPECT_FALSE(quest.init(5, 1, entry("GreyWolf"), Time(), 0));
    EXPECT_FALSE(quest.isActive());
    EXPECT_EQ(quest.definition, nullptr);
    EXPECT_EQ(capture.lines().count(), 1);
    // Both set-up steps are called on the empty quest as well: they have to get by without a
    // definition and leave the target count at 0.
    quest.rollDetails(false);
    quest.setupTargets();
    EXPECT_EQ(quest.targetCount, 0);
}

TEST_F(QuestTest, KillsOfTheTargetAndOfItsUniqueVersionsCount)
{
    std::unique_ptr<Quest> quest(startQuestOn("QuestCullTheWolves", "GreyWolf", 4));
    // Lowered to 2 so that the limit is soon met: the hound leaves 0, the unique wolf makes 1, the
    // next wolf makes 2, and one more wolf still leaves 2.
    quest->targetCount = 2;
    quest->onKill(monster("MarshHound"), 0);
    EXPECT_EQ(quest->progress, 0);
    quest->onKill(monster("OldGreymaw"), 0);
    EXPECT_EQ(quest->progress, 1);
    quest->onKill(monster("GreyWolf"), 0);
    quest->onKill(monster("GreyWolf"), 0);
    EXPECT_EQ(quest->progress, 2);
    // A kill without a monster type is accepted and changes nothing.
    quest->onKill(nullptr, 0);
    quest->failed = true;
    // Set back to 0 so that the target limit cannot be what stops the next kill; only the failed
    // flag is left to do it.
    quest->progress = 0;
    quest->onKill(monster("GreyWolf"), 0);
    EXPECT_EQ(quest->progress, 0);
    // A quest without a target counts nothing.
    std::unique_ptr<Quest> untargeted(startQuest("QuestCullTheWolves", 4));
    untargeted->onKill(monster("GreyWolf"), 0);
    EXPECT_EQ(untargeted->progress, 0);
}

TEST_F(QuestTest, GoalsCountTheirOwnMonsters)
{
    std::unique_ptr<Quest> quest(startQuest("TestMonsterQuest"));
    quest->goals.resize(2);
    quest->goals[0].monsterType = monster("GreyWolf");
    quest->goals[1].monsterType = monster("MarshHound");
    // setupTargets fills in the required counts from the monsters chosen above, so the goals need
    // their types first. Here only the first goal gets a count to reach.
    quest->setupTargets();
    const int required = quest->goals[0].required;
    EXPECT_GE(required, 1);
    EXPECT_EQ(quest->goals[1].required, 0);
    // Two kills more than needed, to show that a goal's count stops at its required number.
    for (int i = 0; i < required + 2; ++i)
        quest->onKill(monster("GreyWolf"), 0);
    EXPECT_EQ(quest->goals[0].count, required);
    EXPECT_TRUE(quest->isComplete());
    // The second goal requires 0, so it does not hold up completion and a hound adds nothing to
    // it.
    quest->onKill(monster("MarshHound"), 0);
    EXPECT_EQ(quest->goals[1].count, 0);
}

// A quest set up without a world gets provisional targets and remembers that in redoSetup. Reading
// the same core once a world exists then has to repeat the set-up, although an unchanged core
// normally changes nothing.
TEST_F(QuestTest, AKillQuestSetUpBeforeTheWorldIsSetUpAgainOnTheSameCore)
{
    // Looked up while the fixture's world still stands. Only the index is kept, and it is compared
    // with the world rebuilt below from kSeed.
    const int depths =
        findLevel([](const Level& l) { return l.area && l.area->getEntry() == entry("AreaBarrowDepths"); });
    ASSERT_NE(depths, -1);
    ASSERT_TRUE(gWorld->isDungeonLevel(depths));
    // The count for the plain spawn chance, without the increase the quest gets once it is placed
    // in the dungeon.
    const int plain = static_cast<int>(monster("GreyWolf")->getSpawnChance() * 5.0f);

    World::destroyWorld();
    Quest quest;
    // Without a world the kind's set-up could not place the quest: only the shared draws.
    quest.init(5, kQuestSeed, entry("TestDungeonKill"), Time(), 0);
    quest.rollDetails(false);
    quest.setTarget(monster("GreyWolf"));
    quest.setupTargets();
    EXPECT_TRUE(quest.redoSetup);
    EXPECT_EQ(quest.targetCount, plain);

    World::createWorld();
    gWorld->setSeed(kSeed);
    ASSERT_TRUE(gWorld->create("World", 0));
    PackedData record;
    // The quest writes its own record and reads it back, so the core is certain to be the same and
    // only redoSetup can cause the new set-up.
    quest.writePackedData(record, false);
    record.rewind();
    EXPECT_TRUE(quest.readPackedData(record, true, false, 0));
    EXPECT_FALSE(quest.redoSetup);
    EXPECT_EQ(quest.getQuestLevelA(false), depths);
    // The dungeon raises the count by 2.5 and rounds up: a plain count of 5 would become 12.5 and
    // so 13.
    EXPECT_EQ(quest.targetCount, static_cast<int>(std::ceil(plain * 2.5)));
}

TEST_F(QuestTest, TimeLeftEndsAtTheDeadline)
{
    std::unique_ptr<Quest> quest(startQuest("QuestCullTheWolves"));
    const Time deadline = quest->deadline;
    // The shortest draw for this quest is 900 seconds before the difficulty multiplier, and one
    // second is left for rounding.
    EXPECT_GT(quest->getTimeLeft(quest->startTime), 899.0f);
    EXPECT_FLOAT_EQ(quest->getTimeLeft(deadline + -10.0f), 10.0f);
    EXPECT_EQ(quest->getTimeLeft(deadline), 0.0f);
    // An hour past the deadline still gives 0, never a negative time.
    EXPECT_EQ(quest->getTimeLeft(deadline + 3600.0f), 0.0f);
}

TEST_F(QuestTest, ProgressChangesStopAtTheTarget)
{
    std::unique_ptr<Quest> quest(startQuest("QuestCullTheWolves"));
    quest->targetCount = 10;
    quest->progress = 9;
    // The target is checked before adding, not after: 9 plus 3 goes past 10 to 12, while a quest
    // already at 10 takes nothing more.
    quest->addProgress(3);
    EXPECT_EQ(quest->progress, 12);
    quest->progress = 10;
    quest->addProgress(3);
    EXPECT_EQ(quest->progress, 10);

    quest->progress = 2;
    quest->completeGoals();
    EXPECT_EQ(quest->progress, 10);

    Quest other;
    other.progress = 12;
    // Merging takes over the other quest's higher progress, even above this quest's target, and a
    // null quest leaves it as it is.
    quest->mergeProgress(&other);
    EXPECT_EQ(quest->progress, 12);
    quest->mergeProgress(nullptr);
    EXPECT_EQ(quest->progress, 12);

    std::unique_ptr<Quest> goals(startQuest("TestMonsterQuest"));
    goals->goals.resize(2);
    goals->goals[0].count = 1;
    other.goals.resize(2);
    other.goals[0].count = 3;
    other.goals[1].count = 0;
    goals->mergeProgress(&other);
    EXPECT_EQ(goals->goals[0].count, 3);
    // With three goals against two the lists cannot be matched by index, so the merge leaves the
    // goals alone and the 7 is not taken over.
    other.goals.resize(3);
    other.goals[0].count = 7;
    goals->mergeProgress(&other);
    EXPECT_EQ(goals->goals[0].count, 3);
}

// With two billion targets, even two points for each would make 4,000,000,000, well over INT32_MAX
// at 2,147,483,647. Rewards and score have to stop at that limit instead of wrapping round to a
// negative number.
TEST_F(QuestTest, RewardsAndScoreSaturate)
{
    std::unique_ptr<Quest> quest(startQuestOn("TestHuge", "GreyWolf", 90));
    EXPECT_EQ(quest->targetCount, 2000000000);
    EXPECT_EQ(quest->xpReward, INT32_MAX);
    EXPECT_EQ(quest->moneyReward, INT32_MAX);
    EXPECT_EQ(quest->getScore(), INT32_MAX);
    EXPECT_EQ(quest->getSolvedBit(5), -1);
}

TEST_F(QuestTest, QuestLevelsByKind)
{
    std::unique_ptr<Quest> town(startQuest("TestTownAttack"));
    EXPECT_EQ(town->getQuestLevelA(false), 0);
    EXPECT_EQ(town->getQuestLevelB(false), 0);

    std::unique_ptr<Quest> bell(startQuest("QuestBellAtTheGate"));
    EXPECT_EQ(bell->getQuestLevelA(false), -1);
    // The quest's own level is -1, so a bare comparison would match here. No level has to mean no
    // match.
    EXPECT_FALSE(bell->isQuestLevel(-1));

    // By monster level: a level of that monster level with monsters.
    std::unique_ptr<Quest> cull(startQuestOn("QuestCullTheWolves", "GreyWolf", 3));
    const Level* first = gWorld->getLevel(cull->getQuestLevelA(false));
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->area->hasMonsters());
    EXPECT_TRUE(cull->isQuestLevel(first->index));
    EXPECT_FLOAT_EQ(cull->getMonsterMult(first->index, monster("GreyWolf")), 1.0f);
    // A null monster type is accepted too and gives the neutral multiplier.
    EXPECT_FLOAT_EQ(cull->getMonsterMult(first->index, nullptr), 1.0f);
    // Failing the quest is enough to make its level stop counting, though nothing else about it
    // has changed.
    cull->failed = true;
    EXPECT_FALSE(cull->isQuestLevel(first->index));

    // The chain under the barrow counts its surface level too.
    std::unique_ptr<Quest> deep(startQuestOn("TestDungeonKill", "GreyWolf"));
    Level* depths = gWorld->getLevel(deep->getQuestLevelA(false));
    ASSERT_NE(depths, nullptr);
    EXPECT_TRUE(deep->isQuestLevel(depths->getRootLevel()->index));

    // The first boss waits at the end of the first section.
    std::unique_ptr<Quest> boss(startQuestOn("TestBossKnight", "OldGreymaw"));
    EXPECT_EQ(boss->getQuestLevelA(false), gWorld->getSectionEndPosition(0).level);
    // Needed beside the comparison above, which would also hold if both sides were -1.
    EXPECT_NE(boss->getQuestLevelA(false), -1);
}

TEST_F(QuestTest, QuestItemsByKind)
{
    std::unique_ptr<Quest> items(startQuestOn("TestMonsterItem", "GreyWolf"));
    // With a target count of 0 the quest would be complete from the start and want nothing, so the
    // checks below would fail for the wrong reason.
    ASSERT_GE(items->targetCount, 1);
    EXPECT_TRUE(items->wantsItemsFrom(monster("GreyWolf")));
    EXPECT_FALSE(items->wantsItemsFrom(monster("MarshHound")));
    // For this kind the item is recognised by the monster's entry, whereas the level item further
    // down is recognised by the item's own entry.
    EXPECT_TRUE(items->isQuestItem(entry("GreyWolf")));
    EXPECT_FALSE(items->isQuestItem(entry("MarshHound")));
    // Reaching the target ends the wish for items, both from the monster and for items already
    // dropped.
    items->progress = items->targetCount;
    EXPECT_FALSE(items->isQuestItem(entry("GreyWolf")));
    EXPECT_FALSE(items->wantsItemsFrom(monster("GreyWolf")));

    std::unique_ptr<Quest> fang(startQuest("TestLevelItem"));
    EXPECT_EQ(fang->targetCount, 2);
    EXPECT_TRUE(fang->isQuestItem(entry("GreymawsFang")));
    EXPECT_FALSE(fang->isQuestItem(entry("BoneKnife")));
    fang->failed = true;
    EXPECT_FALSE(fang->isQuestItem(entry("GreymawsFang")));
}

TEST_F(QuestTest, ReturnNpcsByKind)
{
    std::unique_ptr<Quest> cull(startQuest("QuestCullTheWolves"));
    EXPECT_TRUE(cull->isReturnNpc(kNpcTypeSteward, nullptr));
    EXPECT_FALSE(cull->isReturnNpc(kNpcTypeWarmaster, nullptr));
    // A one-shot quest goes back only to its own actor, which it does not have.
    std::unique_ptr<Quest> oneShot(startQuest("TestOneShot"));
    Entity stranger;
    // The NPC type is the matching one, so the refusal has to come from comparing the entity.
    EXPECT_FALSE(oneShot->isReturnNpc(kNpcTypeOneShot, &stranger));
}
