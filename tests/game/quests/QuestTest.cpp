// The server quest: declining, failing, its spawned entities, its world record,
// and the game's quest list and creator.
#include <cmath>
#include <limits>
#include <memory>

#include "engine/data/PackedForms.h"
#include "game/actors/Sentient.h"
#include "tests/game/quests/QuestFixture.h"

namespace {

// Lies above the record thresholds 6, 24 and 28 that the tests below name, so a record read with
// it must carry the supply multiplier, the source flag and, for an open Recruit quest, the actor
// bit.
constexpr int kVersion = 60;

// A player of a given level.
class LevelledPlayer : public Player {
public:
    explicit LevelledPlayer(int level_) : level(level_) {}
    // Answers 0 for every stat but the level, so nothing else about this player can sway the
    // choice of quest levels.
    int getStat(CharacterStat stat) const override { return stat == kCharacterStatLevel ? level : 0; }
    int level;
};

// Creates the quest through the game, so it sits in the game's list and has a gameQuestIndex. The
// list holds the quest: tests remove it with deleteQuest() or reset() and don't delete the
// pointer. The result can be null, as it is for an event-only definition.
Quest* gameQuest(const char* definition, int level = 5)
{
    return gGame->createQuest(gDatabase->findEntry(definition), nullptr, level);
}

} // namespace

// ---------------------------------------------------------------------------
// Declining, failing, accepting

TEST_F(QuestTest, DecliningKeepsOrDeletesTheGameQuest)
{
    {
        // The letter needs its Warmaster.
        ReportCapture quiet;
        gGame->createTownNpcs();
    }
    enum State { kOpen, kComplete, kFailed };
    struct Case {
        const char* definition;
        State state;
        bool kept;
    };
    // What stays depends on kind and state together. The wolf quest outlives declining while open
    // or complete but not once failed, the letter stays only while open, and the map goes in both
    // states tried here.
    const Case cases[] = {
        {"TestTreasureMap", kOpen, false},       {"TestTreasureMap", kComplete, false},
        {"QuestCullTheWolves", kOpen, true},     {"QuestCullTheWolves", kComplete, true},
        {"QuestCullTheWolves", kFailed, false},  {"QuestSealedLetter", kOpen, true},
        {"QuestSealedLetter", kComplete, false}, {"QuestLostPilgrim", kFailed, false},
        {"TestLevelItem", kComplete, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(String::format("%s %d", c.definition, c.state));
        Quest* quest = gameQuest(c.definition);
        ASSERT_NE(quest, nullptr);
        // Read before finish(), which removes the game quest in the rows where kept is false; from
        // then on the pointer must not be used and the quest is looked up by index.
        const int index = quest->gameQuestIndex;
        if (c.state == kComplete)
            quest->completeGoals();
        if (c.state == kFailed)
            quest->failed = true;
        Quest copy;
        // Marks the quest as a player's copy. Its finish() below ends the copy alone and leaves
        // the game's quest to the game.
        copy.heldCopy = true;
        copy.copyFrom(quest);
        ASSERT_TRUE(copy.isActive());

        // The game quest goes first and the copy second, so in the kept rows the check also shows
        // that the copy's finish() did not remove the game quest. The copy turns inactive but
        // holds on to its index.
        quest->finish();
        copy.finish();
        EXPECT_EQ(gGame->getQuest(index) != nullptr, c.kept);
        EXPECT_FALSE(copy.isActive());
        EXPECT_EQ(copy.gameQuestIndex, index);
        // Empties the slot for the next row. In the rows that are not kept it runs on a slot that
        // is empty already.
        gGame->deleteQuest(index);
    }
}

TEST_F(QuestTest, DecliningALevelItemQuestTakesItsItemsOutOfTheWorld)
{
    Quest* quest = gameQuest("TestLevelItem");
    Entity* item = addAt(1, 40.0f, 40.0f);
    // The number is kept because the item pointer is no longer valid after steps(1); the last
    // lookup has to go by number.
    const int number = item->getEntityNumber();
    quest->addSpawnedEntity(item);
    quest->finish();
    // The quest lets go of its entries at once, while the item itself can still be found until the
    // step below.
    EXPECT_EQ(quest->spawnedCount, 0);
    EXPECT_EQ(gGame->getEntity(number), item) << "deleted at the next event delivery, not at once";
    steps(1);
    EXPECT_EQ(gGame->getEntity(number), nullptr);
    EXPECT_NE(gGame->getQuest(quest->gameQuestIndex), nullptr);
}

TEST_F(QuestTest, FailingStartsTheNextQuestOnce)
{
    Quest* chain = gameQuest("TestChain");
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(gGame->getNumQuests(), 1);
    // Failing sets the flag and puts the chain's next quest into the list at index 1. The second
    // fail() below adds nothing, so the list stays at 2.
    chain->fail();
    EXPECT_TRUE(chain->failed);
    ASSERT_EQ(gGame->getNumQuests(), 2);
    EXPECT_EQ(gGame->getQuest(1)->getDefinitionEntry(), entry("QuestBellAtTheGate"));
    chain->fail();
    EXPECT_EQ(gGame->getNumQuests(), 2);

    // The players' copies fail with the game quest; the chain goes on once.
    Quest* bell = gGame->getQuest(1);
    Quest copy;
    copy.heldCopy = true;
    copy.copyFrom(chain);
    // The copy took over the failed flag from the chain. Clearing it makes the copy's own fail()
    // the one that sets it again, and the count of 2 then shows that failing a copy starts no
    // further quest.
    copy.failed = false;
    copy.fail();
    EXPECT_TRUE(copy.failed);
    EXPECT_EQ(gGame->getNumQuests(), 2);

    // Without a next quest nothing starts.
    bell->fail();
    EXPECT_EQ(gGame->getNumQuests(), 2);
}

TEST_F(QuestTest, AcceptingTellsThePlayer)
{
    Entity* player = addAt(0, 10.0f, 10.0f, new Player());
    Quest* quest = gameQuest("QuestBellAtTheGate");
    // Adding the player and creating the quest may send commands of their own; after this the link
    // holds only what accepted() sends.
    link.commands.clear();
    quest->accepted(player);
    ASSERT_EQ(link.commands.size(), 1u);
    EXPECT_EQ(link.commands[0].player, player->getEntityNumber());
    // The quest's whole title token is the first argument of the outer token. The inner ~<@@>~ is
    // the title's own empty argument list, so the first >~$$ closes the title and the second
    // closes the message.
    EXPECT_EQ(link.commands[0].text, "msg 3 \"$$QuestAccepted~<$$QuestTitleBell~<@@>~$$@@>~$$\"");
}

// ---------------------------------------------------------------------------
// Spawned entities

TEST_F(QuestTest, SpawnedEntriesAreReusedAndCounted)
{
    Quest quest;
    Entity* a = addAt(1, 10.0f, 10.0f);
    Entity* b = addAt(1, 20.0f, 10.0f);
    Entity* c = addAt(1, 30.0f, 10.0f);
    // A null is passed over and takes no entry: after a, b and c the count is 3 and b is found at
    // 1, not 2.
    quest.addSpawnedEntity(nullptr);
    for (Entity* e : {a, b, c})
        quest.addSpawnedEntity(e);
    EXPECT_EQ(quest.spawnedCount, 3);
    EXPECT_EQ(quest.findSpawnedEntity(b), 1);
    EXPECT_EQ(quest.findSpawnedEntity(nullptr), -1);
    EXPECT_TRUE(quest.releaseSpawnedEntity(b));
    // A second release of the same entity reports false and must not lower the count again; it
    // went from 3 to 2 once.
    EXPECT_FALSE(quest.releaseSpawnedEntity(b));
    EXPECT_EQ(quest.spawnedCount, 2);

    Entity* d = addAt(1, 40.0f, 10.0f);
    quest.addSpawnedEntity(d);
    // The new entity fills entry 1, which b left, so the list still has 3 entries. Releasing
    // empties an entry without moving the others, and indices that were handed out stay good.
    EXPECT_EQ(quest.findSpawnedEntity(d), 1);
    EXPECT_EQ(quest.spawnedEntities.count(), 3);
    EXPECT_EQ(quest.spawnedCount, 3);

    // One dies without being released: the count stays, the live count does not.
    gGame->deleteEntity(a, true);
    EXPECT_EQ(quest.spawnedCount, 3);
    // The live count looks at the entities themselves and misses a, while spawnedCount is a stored
    // number that a deletion elsewhere does not touch. Code that needs to know who is still there
    // has to use the live count.
    EXPECT_EQ(quest.countLiveSpawnedEntities(), 2);
    Entity* e = addAt(1, 50.0f, 10.0f);
    quest.addSpawnedEntity(e);
    // The entry of a dead entity counts as free too: e goes to 0, where a was, instead of to a new
    // entry 3.
    EXPECT_EQ(quest.findSpawnedEntity(e), 0);

    // Taken while c is still there; after the deletion and the step only the number can be used to
    // ask for it.
    const int number = c->getEntityNumber();
    quest.deleteSpawnedEntities();
    EXPECT_EQ(quest.spawnedCount, 0);
    EXPECT_EQ(quest.countLiveSpawnedEntities(), 0);
    steps(1);
    EXPECT_EQ(gGame->getEntity(number), nullptr);
}

// A reset puts the running state back to its defaults (success 0, supplyMult 1, pendingBlock -1)
// but leaves the spawned list, the victims, heldCopy and the position alone. The counter drops to
// 0 although the held entity is still in entry 0, so after a reset spawnedCount and the list do
// not agree.
TEST_F(QuestTest, AResetKeepsWhatTheQuestHolds)
{
    std::unique_ptr<Quest> quest(startQuest("EventGreyFever"));
    Entity* held = addAt(1, 10.0f, 10.0f);
    quest->addSpawnedEntity(held);
    quest->victims.resize(2);
    quest->heldCopy = true;
    quest->position = Position(0, Vector2(64.0f, 64.0f));
    quest->success = 4;
    quest->supplyMult = 1.5f;
    quest->pendingBlock = 7;
    quest->reset();
    EXPECT_FALSE(quest->isActive());
    EXPECT_EQ(quest->spawnedEntities.count(), 1);
    EXPECT_EQ(quest->findSpawnedEntity(held), 0);
    EXPECT_EQ(quest->spawnedCount, 0);
    EXPECT_EQ(quest->victims.count(), 2);
    EXPECT_TRUE(quest->heldCopy);
    EXPECT_EQ(quest->position.level, 0);
    EXPECT_EQ(quest->success, 0);
    EXPECT_EQ(quest->supplyMult, 1.0f);
    EXPECT_EQ(quest->pendingBlock, -1);
}

// ---------------------------------------------------------------------------
// World file

namespace {

// A quest's world record with the file's older fields left out where the
// version says so.
PackedData worldRecord(const Quest& quest, int version, bool recruitBit, int32_t success, float supplyMult)
{
    PackedData s;
    // The packed form comes first and the world's own fields follow in the order readFromWorld()
    // takes them. A field moved or left out here shifts all that come after it.
    quest.writePackedData(s, true);
    // The Recruit quest's actor flag, written as absent, so no actor data follows it and success
    // is next.
    if (recruitBit)
        s.writeBool(false);
    s.writeInt(success, 32);
    // A version 5 record ends after success, a version 23 record has the multiplier but no source
    // flag, and a version 37 record has both.
    if (version >= Quest::kSupplyMultVersion)
        s.writeFloat(supplyMult);
    // Written as true because a record without the flag reads back as false; the test can then
    // tell a value that was read from one that was left at its default.
    if (version >= Quest::kTargetFromSourceVersion)
        s.writeBool(true);
    // Writing leaves the position at the end, and the reader has to start at the front.
    s.rewind();
    return s;
}

} // namespace

TEST_F(QuestTest, WorldRecordsRoundTrip)
{
    const char* definitions[] = {"QuestCullTheWolves", "TestRecruit", "EventGreyFever", "TestTownAttack",
                                 "TestMonsterQuest"};
    // The recruit comes to a game with a player, the fever with its Apothecary.
    addAt(1, 100.0f, 100.0f, new Player());
    {
        ReportCapture quiet;
        gGame->createTownNpcs();
    }
    for (const char* definition : definitions) {
        SCOPED_TRACE(definition);
        std::unique_ptr<Quest> quest(startQuestOn(definition, "GreyWolf"));
        // The values differ from the defaults, such as 0 for success and 1 for supplyMult, so a
        // field the reader skipped would show. 1.25 has an exact binary form and can be compared
        // with plain equality.
        quest->progress = 2;
        quest->success = 3;
        quest->supplyMult = 1.25f;
        quest->targetFromSource = true;
        quest->position = Position(0, Vector2(120.0f, 80.0f));
        PackedData file;
        quest->writeToWorld(file);
        file.rewind();
        Quest back;
        ASSERT_TRUE(back.readFromWorld(kVersion, file));
        // Catches a reader that takes fewer fields than were written, which the comparisons of
        // single values could miss.
        EXPECT_TRUE(file.isReadWhole());
        EXPECT_EQ(back.getDefinitionEntry(), entry(definition));
        EXPECT_EQ(back.targetMonster, quest->targetMonster);
        EXPECT_EQ(back.targetCount, quest->targetCount);
        EXPECT_EQ(back.progress, 2);
        EXPECT_EQ(back.success, 3);
        EXPECT_EQ(back.supplyMult, 1.25f);
        EXPECT_TRUE(back.targetFromSource);
        // Only the town attack's place and health fraction are compared; for the other kinds the
        // position set above plays no part in the checks.
        if (quest->type == kQuestTypeTownAttack) {
            EXPECT_EQ(back.position.level, 0);
            EXPECT_EQ(back.position.x, 120.0f);
            EXPECT_TRUE(back.position.valid);
            // The gate's share of its health; 0 without a gate, so a loaded attack spawns none.
            EXPECT_EQ(back.savedHealthFraction, quest->actor.getTarget() ? 1.0f : 0.0f);
        }
    }
}

TEST_F(QuestTest, WorldRecordsOfOlderVersions)
{
    // Without monster types the record reads the same in every version.
    std::unique_ptr<Quest> cull(startQuest("QuestBellAtTheGate"));
    // One version from each side of the two thresholds: 5 has neither field, 23 has the multiplier
    // only, 37 has both.
    for (int version : {5, 23, 37}) {
        SCOPED_TRACE(version);
        PackedData file = worldRecord(*cull, version, false, 9, 2.0f);
        Quest back;
        ASSERT_TRUE(back.readFromWorld(version, file));
        EXPECT_TRUE(file.isReadWhole());
        EXPECT_EQ(back.success, 9);
        // The helper is given 2 each time, but at version 5 the number is not in the file and the
        // quest keeps its default of 1.
        EXPECT_EQ(back.supplyMult, version >= 6 ? 2.0f : 1.0f);
        EXPECT_EQ(back.targetFromSource, version >= 24);
    }

    // An open Recruit quest carries its actor's presence from version 28 on;
    // a failed one carries nothing of it.
    std::unique_ptr<Quest> recruit(startQuestOn("TestRecruit", "GreyWolf"));
    {
        PackedData file = worldRecord(*recruit, kVersion, true, 0, 1.0f);
        Quest back;
        EXPECT_TRUE(back.readFromWorld(kVersion, file));
        EXPECT_TRUE(file.isReadWhole());
    }
    // Failing changes the shape of the record: the actor bit is no longer in it, so the helper is
    // told to leave it out. If the reader still took a bit here, success and everything behind it
    // would be read one bit off.
    recruit->failed = true;
    {
        PackedData file = worldRecord(*recruit, kVersion, false, 0, 1.0f);
        Quest back;
        EXPECT_TRUE(back.readFromWorld(kVersion, file));
        EXPECT_TRUE(back.failed);
        EXPECT_TRUE(file.isReadWhole());
    }
}

TEST_F(QuestTest, APlagueRecordHoldsItsVictimsByPlace)
{
    std::unique_ptr<Quest> plague(startQuest("EventGreyFever"));
    PackedData file;
    plague->writePackedData(file, true);
    // Behind the packed form come success 0, the multiplier 1 and the victim count 2. Each victim
    // is then a pair of covenant index and slot, here (-1, 1) and (0, -1), and the source flag
    // closes the record.
    file.writeInt(0, 32);
    file.writeFloat(1.0f);
    file.writeInt(2, 32);
    file.writeInt(-1, 32);
    file.writeInt(1, 32);
    file.writeInt(0, 32);
    file.writeInt(-1, 32);
    file.writeBool(false);
    file.rewind();
    Quest back;
    ASSERT_TRUE(back.readFromWorld(kVersion, file));
    EXPECT_TRUE(file.isReadWhole());
    ASSERT_EQ(back.victims.count(), 2);
    // The record names places, not entities, so after loading the victims have no entity yet. The
    // flag says that they still have to be matched with players.
    EXPECT_TRUE(back.victimsUnresolved);
    EXPECT_EQ(back.victims[0].covenantIndex, -1);
    EXPECT_EQ(back.victims[0].slot, 1);
    EXPECT_EQ(back.victims[1].covenantIndex, 0);
    EXPECT_EQ(back.victims[1].slot, -1);
    EXPECT_EQ(back.victims[1].entity.getTarget(), nullptr);

    // Victims whose entities are gone are left out of the next save.
    PackedData again;
    back.writeToWorld(again);
    again.rewind();
    // A fresh quest reads the second save, so the count of 0 comes from the file and not from what
    // back held before.
    Quest twice;
    ASSERT_TRUE(twice.readFromWorld(kVersion, again));
    EXPECT_EQ(twice.victims.count(), 0);
}

TEST_F(QuestTest, DamagedWorldRecordsFail)
{
    std::unique_ptr<Quest> plague(startQuest("EventGreyFever"));
    std::unique_ptr<Quest> attack(startQuest("TestTownAttack"));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        const Quest* quest;
        float supplyMult;
        // The victims and covenant columns are written only for the plague rows, place and
        // fraction only for the attack rows; in the other rows they are fillers.
        int victims;
        int covenant;
        Position place;
        float fraction;
    };
    const Position town(0, Vector2(10.0f, 10.0f));
    // Each row spoils one value and keeps the rest readable, so a refusal can be laid to that
    // value.
    const Case cases[] = {
        {"a supply that is no number", plague.get(), nan, 0, -1, town, 0.0f},
        {"more victims than there are places", plague.get(), 1.0f, 100000, -1, town, 0.0f},
        {"a negative victim count", plague.get(), 1.0f, -1, -1, town, 0.0f},
        {"a covenant that cannot be", plague.get(), 1.0f, 1, 40, town, 0.0f},
        {"a place that is no number", attack.get(), 1.0f, 0, -1, Position(0, Vector2(nan, 0.0f)), 0.0f},
        {"a fraction that is no number", attack.get(), 1.0f, 0, -1, town, nan},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PackedData file;
        c.quest->writePackedData(file, true);
        file.writeInt(0, 32);
        file.writeFloat(c.supplyMult);
        if (c.quest->type == kQuestTypePlague) {
            file.writeInt(c.victims, 32);
            // Writes no more than 8 victims even where the count claims 100000, which keeps the
            // file small; a count of -1 writes none.
            for (int i = 0; i < c.victims && i < 8; ++i) {
                file.writeInt(c.covenant, 32);
                file.writeInt(-1, 32);
            }
        } else {
            writePackedPosition(file, c.place);
            file.writeFloat(c.fraction);
        }
        file.writeBool(false);
        file.rewind();
        Quest back;
        // Has to exist before the read, since it collects the reports made during it. A refused
        // record shows in three ways: a false result, a file marked bad and exactly one line of
        // report.
        ReportCapture capture;
        EXPECT_FALSE(back.readFromWorld(kVersion, file));
        EXPECT_TRUE(file.isBad());
        EXPECT_EQ(capture.lines().count(), 1);
    }

    // A place on a level the world does not have is no place.
    PackedData file;
    // Unlike a coordinate that is no number, an unknown level does not spoil the record. Level
    // 100000 gives an invalid position, the read succeeds, and the fraction behind it still
    // arrives as 0.5.
    attack->writePackedData(file, true);
    file.writeInt(0, 32);
    file.writeFloat(1.0f);
    writePackedPosition(file, Position(100000, Vector2(1.0f, 1.0f)));
    file.writeFloat(0.5f);
    file.writeBool(false);
    file.rewind();
    Quest back;
    ASSERT_TRUE(back.readFromWorld(kVersion, file));
    EXPECT_FALSE(back.position.valid);
    EXPECT_EQ(back.savedHealthFraction, 0.5f);
}

// ---------------------------------------------------------------------------
// The game's quests

TEST_F(QuestTest, TheGameKeepsQuestsInReusedSlots)
{
    {
        // The letter needs its Warmaster.
        ReportCapture quiet;
        gGame->createTownNpcs();
    }
    // Here -1 means that there is no gap to reuse, not that the list is full: the three quests
    // that follow are appended at 0, 1 and 2.
    EXPECT_EQ(gGame->getFreeQuestSlot(), -1);
    Quest* a = gameQuest("QuestCullTheWolves");
    Quest* b = gameQuest("QuestLostPilgrim");
    Quest* c = gameQuest("QuestBellAtTheGate");
    EXPECT_EQ(a->gameQuestIndex, 0);
    EXPECT_EQ(b->gameQuestIndex, 1);
    EXPECT_EQ(c->gameQuestIndex, 2);
    EXPECT_EQ(gGame->getFreeQuestSlot(), -1);
    gGame->deleteQuest(1);
    EXPECT_EQ(gGame->getQuest(1), nullptr);
    EXPECT_EQ(gGame->getFreeQuestSlot(), 1);
    // Takes the gap at 1 instead of lengthening the list, so an index can come to stand for
    // another quest after a deletion.
    Quest* d = gameQuest("QuestSealedLetter");
    EXPECT_EQ(d->gameQuestIndex, 1);
    EXPECT_EQ(gGame->getNumQuests(), 3);
    // The list ends at index 2. Indices outside it are ignored when deleting and give null when
    // asked for.
    gGame->deleteQuest(7);
    gGame->deleteQuest(-1);
    EXPECT_EQ(gGame->getQuest(3), nullptr);
    EXPECT_EQ(gGame->getQuest(-1), nullptr);
    // A held copy reaches the game quest of its index.
    Quest copy;
    copy.heldCopy = true;
    copy.copyFrom(d);
    // The copy holds an index and not a pointer to the game's quest, so the same call gives null
    // once the reset below has emptied the list.
    EXPECT_EQ(copy.getGameQuest(), d);
    EXPECT_EQ(d->getGameQuest(), d);
    gGame->reset();
    EXPECT_EQ(gGame->getNumQuests(), 0);
    EXPECT_EQ(copy.getGameQuest(), nullptr);
}

TEST_F(QuestTest, TheCreatorGivesNoEventOnlyOrUnknownQuests)
{
    EXPECT_EQ(gameQuest("EventGreyFever"), nullptr);
    {
        ReportCapture quiet;
        // The entry exists but is a monster, not a quest. The creator gives null, and the capture
        // keeps its report out of the output.
        EXPECT_EQ(gameQuest("GreyWolf"), nullptr);
    }
    EXPECT_EQ(gGame->getNumQuests(), 0);

    // Given just a type, the game looks for a definition itself and finds the wolf quest. The
    // result can be null, as the second type below shows, so callers have to check it.
    Quest* kill = gGame->createQuestFromDefinition(kQuestTypeKillMonsters, nullptr, 4);
    ASSERT_NE(kill, nullptr);
    EXPECT_EQ(kill->getDefinitionEntry(), entry("QuestCullTheWolves"));
    EXPECT_TRUE(kill->startTime == gGame->getTime());
    EXPECT_EQ(gGame->createQuestFromDefinition(kQuestTypeStoryQuellinArmy, nullptr, 4), nullptr);

    // Without a definition one is drawn; never an event-only one. The quests
    // need a world level, so a player's level, and the letter its Warmaster.
    addAt(1, 10.0f, 10.0f, new LevelledPlayer(3));
    {
        ReportCapture quiet;
        gGame->createTownNpcs();
    }
    // The draw is random, so one result proves little; twenty rounds give a wrong definition or
    // level more chances to turn up.
    for (int i = 0; i < 20; ++i) {
        Quest* drawn = gGame->createQuest(nullptr, nullptr, -1);
        ASSERT_NE(drawn, nullptr);
        EXPECT_FALSE(drawn->definition->eventOnly);
        EXPECT_GT(drawn->definition->randomQuestChance, 0.0f);
        EXPECT_GE(drawn->level, gWorld->getLowestMonsterLevel());
        EXPECT_LE(drawn->level, 3);
    }
}

TEST_F(QuestTest, QuestLevelsFollowThePlayers)
{
    // Without players there is no range to fit into: a level of 6 passes unchanged, while -1 and 0
    // both give 0.
    EXPECT_EQ(gGame->chooseQuestLevel(-1), 0);
    EXPECT_EQ(gGame->chooseQuestLevel(0), 0);
    EXPECT_EQ(gGame->chooseQuestLevel(6), 6);

    addAt(0, 10.0f, 10.0f, new LevelledPlayer(10));
    addAt(0, 20.0f, 10.0f, new LevelledPlayer(12));
    // The expected floor of 8 makes sense only in a world whose lowest monster level is not above
    // it, so the test stops here otherwise.
    ASSERT_LE(gWorld->getLowestMonsterLevel(), 8);
    // With players of level 10 and 12 the range starts at 8, two below the weaker one, and ends at
    // 12 + 3 = 15, or at the world's highest monster level if that is lower. A wish of 3 is raised
    // to 8 and one of 100 is cut to the top.
    const int high = std::min(12 + 3, gWorld->getHighestMonsterLevel());
    EXPECT_EQ(gGame->chooseQuestLevel(3), 8);
    EXPECT_EQ(gGame->chooseQuestLevel(100), high);
    EXPECT_EQ(gGame->chooseQuestLevel(9), std::min(9, high));
    for (int i = 0; i < 20; ++i) {
        const int drawn = gGame->chooseQuestLevel(-1);
        // The top may lie below 8 in a world of weak monsters, so both bounds are ordered with min
        // and max before the comparison.
        EXPECT_GE(drawn, std::min(8, high));
        EXPECT_LE(drawn, std::max(8, high));
    }
}

// ---------------------------------------------------------------------------
// Victims

namespace {

// Health is set once the player is in the game, which sets a creature up.
Sentient* addPlayer(float x, int covenant, int health)
{
    Sentient* player = new Player();
    player->setCovenantIndex(covenant);
    player->setPosition(Position(0, Vector2(x, 10.0f)));
    // From here the game holds the player; the test takes one out again with deleteEntity().
    gGame->addEntity(player);
    player->setMaxHealth(10);
    player->setHealth(health);
    return player;
}

} // namespace

TEST_F(QuestTest, APlagueChoosesEachLivingPlayerOnce)
{
    std::unique_ptr<Quest> plague(startQuest("EventGreyFever"));
    // An empty entity is the answer for "nobody to choose", both with no players in the game and,
    // further down, once both living ones are victims.
    EXPECT_EQ(plague->chooseVictim().entity.getTarget(), nullptr);

    Sentient* first = addPlayer(10.0f, 0, 10);
    Sentient* second = addPlayer(20.0f, 1, 10);
    Sentient* dead = addPlayer(30.0f, 2, 0);

    // Two rounds for the two living players. The order of the draw is not fixed, so either may
    // come first; the third player has 0 health and must not come up.
    for (int i = 0; i < 2; ++i) {
        const QuestVictim victim = plague->chooseVictim();
        ASSERT_TRUE(victim.entity);
        EXPECT_TRUE(victim.entity.get() == first || victim.entity.get() == second);
        EXPECT_EQ(victim.covenantIndex, victim.entity->getCovenantIndex());
        EXPECT_EQ(victim.slot, -1);
        // Choosing does not record the victim. The caller has to add it to the list, or the next
        // draw could return the same player.
        EXPECT_FALSE(plague->hasVictim(victim.entity.get()));
        plague->victims.push_back(victim);
        EXPECT_TRUE(plague->hasVictim(victim.entity.get()));
    }
    EXPECT_FALSE(plague->chooseVictim().entity);
    EXPECT_FALSE(plague->hasVictim(dead));
    EXPECT_FALSE(plague->hasVictim(nullptr));

    // The world record keeps the victims whose entities are still there.
    gGame->deleteEntity(plague->victims[0].entity.get(), true);
    // Entry 0 has just lost its entity, so this one is the only victim saved and comes back as
    // entry 0. Who it is depends on the draw, hence the comparison with this copy and not with a
    // fixed covenant.
    const QuestVictim kept = plague->victims[1];
    PackedData file;
    plague->writeToWorld(file);
    file.rewind();
    Quest back;
    ASSERT_TRUE(back.readFromWorld(kVersion, file));
    EXPECT_TRUE(file.isReadWhole());
    ASSERT_EQ(back.victims.count(), 1);
    EXPECT_EQ(back.victims[0].covenantIndex, kept.covenantIndex);
    EXPECT_EQ(back.victims[0].slot, -1);
    EXPECT_TRUE(back.victimsUnresolved);
}
