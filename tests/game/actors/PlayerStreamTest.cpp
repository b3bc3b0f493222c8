// The player's two stream forms: the state its client mirrors, read back field
// by field as the client reads it, with its object-mode delivery marks; and the
// character section a joining client sends, well formed and hostile.
#include "tests/game/actors/PlayerFixture.h"
#include "tests/game/actors/PlayerStateReader.h"

#include <memory>

#include "engine/data/PackedDataObject.h"
#include "game/actors/Skill.h"

namespace {

// Sends the state through a plain packed stream and back. The whole-read check fails when the
// writer puts out more than the reader takes, even if the fields themselves look right. Writing is
// not free of side effects: it can clear a reported animation priority, so each call counts as one
// sent state.
PlayerState writeAndDecode(Player& p)
{
    PackedData s;
    s.packed = true;
    p.writePackedData(s);
    s.rewind();
    PlayerState st = readPlayerState(s);
    EXPECT_TRUE(s.isReadWhole());
    return st;
}

} // namespace

TEST_F(PlayerTest, TheStateReadsBackFieldByField)
{
    Player* p = join("ClassHexer", "Mira");
    Sentient* follower = static_cast<Sentient*>(addAt(0, 100.0f, 100.0f, new Sentient()));
    p->addFollower(follower, 3);
    Stats& s = *p->getStats();
    // Distinct values make a swapped pair of fields visible: the stat at index 7 holds 1007 and
    // the one at index 8 holds 1008. With equal values a wrong order in the reader or the writer
    // would pass.
    for (int i = 0; i < kCharacterStatNum; ++i)
        s.set(i, 1000 + i);
    s.set(kCharacterStatResistancePhysical, 777777);
    p->getFunStats().set(kCharacterFunStatKills, 42);
    p->getSolvedQuestBits()[Player::kSolvedBitLoner] = true;
    p->visitLevel(2);
    // Makes the follower the auto target, which is the number expected back in st.autoTarget.
    p->handleBeingAttacked(follower);
    // Sets a flag so that the comparison of the state flags below is not merely 0 against 0.
    p->setStateFlag(kEntityStateHit, true);

    const PlayerState st = writeAndDecode(*p);
    EXPECT_EQ(st.number, p->getEntityNumber());
    EXPECT_EQ(st.animation, p->getAnimation());
    EXPECT_EQ(st.loop, p->getAnimationLoopValue());
    for (int i = 0; i < kCharacterStatNum; ++i) {
        // Stats that did not arrive are skipped here, so this loop alone would pass on an empty
        // state. The count after it closes that gap.
        const bool sent = st.stats[static_cast<size_t>(i)] != -999;
        if (sent) {
            EXPECT_EQ(st.stats[static_cast<size_t>(i)], s.get(i)) << i;
        }
    }
    // The fields the state carries, and not the physical resistance.
    int sent = 0;
    // The comparison binds tighter than the assignment, so each stat that arrived adds 1 and each
    // -999 adds 0.
    for (int v : st.stats)
        sent += v != -999;
    // The three parts are the base attributes, the single stats listed in the reader and the 60
    // skills, 97 in total. A stat added to the stream must change this sum and the reader
    // together.
    EXPECT_EQ(sent, 10 + 27 + 60);
    EXPECT_EQ(st.stats[kCharacterStatResistancePhysical], -999);
    EXPECT_EQ(st.stats[kCharacterStatResistanceMagic], s.get(kCharacterStatResistanceMagic));
    // Level -1 stands for no position: this player has no gate.
    EXPECT_EQ(st.playerGate.level, -1);
    EXPECT_EQ(st.name, "Mira");
    EXPECT_EQ(st.followers, (Array<int32_t>{follower->getEntityNumber()}));
    ASSERT_EQ(st.fun.size(), static_cast<size_t>(kCharacterFunStatCount));
    EXPECT_EQ(st.fun[kCharacterFunStatKills], 42);
    // This record names a monster, so its empty value is -1 and not 0.
    EXPECT_EQ(st.fun[kCharacterFunStatStrongestMonsterDefeated], -1);
    EXPECT_EQ(st.entityFlags, p->getEntityFlags());
    EXPECT_EQ(st.stateFlags, p->getFlags());
    EXPECT_NE(st.stateFlags, 0u);
    EXPECT_EQ(st.autoTarget, follower->getEntityNumber());
    EXPECT_EQ(st.visited.count(), gWorld->getLevelCount());
    EXPECT_TRUE(st.visited[2]);
    EXPECT_EQ(st.solved.count(), 67);
    EXPECT_TRUE(st.solved[Player::kSolvedBitLoner]);
    EXPECT_EQ(st.music, -1);
    EXPECT_EQ(st.intensity, 0.0f);
}

TEST_F(PlayerTest, APriorityOneStartIsReportedOnce)
{
    Player* p = join();
    ASSERT_TRUE(p->playAnimationByName("cast", kAnimationPriorityOverride, kAnimationPlayOnce, true, false));
    PlayerState first = writeAndDecode(*p);
    EXPECT_EQ(first.priority, kAnimationPriorityOverride);
    // Nothing was played between the two writes, so the change from the override priority to 0
    // comes from the first write itself. The animation number has to survive it.
    PlayerState second = writeAndDecode(*p);
    EXPECT_EQ(second.priority, 0);
    EXPECT_EQ(second.animation, first.animation);
    // Other priorities stay.
    ASSERT_TRUE(p->playAnimationByName("walk", kAnimationPriorityMovement, kAnimationLoop, true, false));
    // This first write is thrown away. It gives the priority a chance to be cleared, so that the
    // next line proves a movement priority outlasts being sent.
    writeAndDecode(*p);
    EXPECT_EQ(writeAndDecode(*p).priority, kAnimationPriorityMovement);
}

TEST_F(PlayerTest, ReliableFieldsAreResentUntilAcknowledged)
{
    Player* p = join();
    using Owned = std::unique_ptr<PackedDataObject>;
    // One state message: the delta against the previous one, numbered, with the acknowledgement.
    auto send = [&](PackedDataObject* previous, int sequence, int acknowledged, Owned& written) {
        // In object mode the fields written between startObject and finishObject are gathered and
        // held against the previous object. The sequence and the acknowledgement are set before
        // that, because they decide whether a reliable field has to go again. The return value is
        // the number of fields that would be sent.
        PackedData s;
        s.packed = true;
        s.setSequence(sequence);
        s.setAcknowledged(acknowledged);
        s.startObject(previous, true);
        p->writePackedData(s);
        s.finishObject(true);
        // releaseObject hands the object over to the caller's holder, so it outlives this local
        // stream and can be the base of the next message.
        written.reset(s.releaseObject());
        return written->countChanged();
    };
    // The base is passed on as a raw pointer, so its holder must keep it alive during the next
    // send.
    Owned w0, w1, w2, w3, w4;
    // There is no base yet, so fields count as changed although nothing was altered after joining.
    EXPECT_GT(send(nullptr, 0, -1, w0), 0);
    // A reliable field changed: sent, and again until a message after the change is acknowledged.
    p->getStats()->add(kCharacterStatMoney, 5);
    EXPECT_EQ(send(w0.get(), 1, 0, w1), 1);
    // Money is equal in messages 1 and 2, yet it goes again: the acknowledgement is still 0, from
    // before the change. Message 3 knows that 1 has arrived, and the count drops to 0.
    EXPECT_EQ(send(w1.get(), 2, 0, w2), 1);
    EXPECT_EQ(send(w2.get(), 3, 1, w3), 0);
    // An unmarked field goes once, when it differs.
    p->getStats()->add(kCharacterStatAttack, 3);
    EXPECT_EQ(send(w3.get(), 4, 3, w4), 1);
    Owned w5;
    // The acknowledgement is still 3, so message 4 with the new attack value is unconfirmed. The
    // field is not repeated all the same, which is the difference from money.
    EXPECT_EQ(send(w4.get(), 5, 3, w5), 0);
    // Physical resistance is not part of the state at all.
    p->getStats()->add(kCharacterStatResistancePhysical, 3);
    Owned w6;
    EXPECT_EQ(send(w5.get(), 6, 5, w6), 0);
}

TEST_F(PlayerTest, ASavedCharacterContinuesInItsWorld)
{
    Player* saved = join("ClassHexer", "Mira");
    // Brings the character to level 2, the value expected after loading.
    saved->levelUp();
    saved->getStats()->set(kCharacterStatMoney, 321);
    saved->getFunStats().set(kCharacterFunStatKills, 17);
    saved->visitLevel(2);
    Quest* gameQuest = game->createQuest(gDatabase->findEntry("QuestBellAtTheGate"), nullptr, 3);
    ASSERT_NE(gameQuest, nullptr);
    saved->getQuest(1)->copyFrom(gameQuest);
    // The saved progress is 50 above the target, so an uncapped load would show up as targetCount
    // + 50.
    saved->getQuest(1)->progress = gameQuest->targetCount + 50;
    Saved how = thisWorld();
    how.position = Position(0, Vector2(700.0f, 760.0f));
    PackedData section = savedCharacter(*saved, how);

    Player* p = addPlayer();
    // The section is read into a second player that was added without a character, so what is
    // checked below comes from the stream and not from the saved player.
    ASSERT_TRUE(p->readPackedData(section));
    EXPECT_TRUE(section.isReadWhole());
    EXPECT_EQ(p->getEntityName(), "Mira");
    EXPECT_EQ(p->getCharacterClass(), saved->getCharacterClass());
    EXPECT_EQ(stat(p, kCharacterStatLevel), 2);
    EXPECT_EQ(stat(p, kCharacterStatMoney), 321);
    EXPECT_EQ(p->getFunStat(kCharacterFunStatKills), 17);
    EXPECT_TRUE(p->getVisitedLevels()[2]);
    // The held copy of a game quest stays, its progress capped at its target.
    ASSERT_TRUE(p->getQuest(1)->isActive());
    EXPECT_EQ(p->getQuest(1)->progress, gameQuest->targetCount);
    // It stands where it was saved.
    EXPECT_NEAR(p->getPosition().x, 700.0f, gGameDefinitions->getGridSize() * 4);
    // A result of 0 from rfind with start 0 means that the command begins with "warp 0 ", so the
    // client was sent to level 0.
    EXPECT_EQ(lastCommand(p, "warp ").rfind("warp 0 ", 0), 0u);

    // A held copy that names no game quest, or another quest, is reset.
    saved->getQuest(1)->seed ^= 1u;
    // The two copies are spoiled in different ways. Slot 1 still has the right index but a seed
    // that differs in one bit; slot 2 has the right seed but an index moved by 5. Either mismatch
    // alone must be enough for a reset.
    saved->getQuest(2)->copyFrom(gameQuest);
    saved->getQuest(2)->gameQuestIndex = gameQuest->gameQuestIndex + 5;
    PackedData other = savedCharacter(*saved, how);
    Player* q = addPlayer();
    ASSERT_TRUE(q->readPackedData(other));
    EXPECT_FALSE(q->getQuest(1)->isActive());
    EXPECT_FALSE(q->getQuest(2)->isActive());
}

TEST_F(PlayerTest, ASavedCharacterFromAnotherWorldStartsAnew)
{
    Player* saved = join("ClassWarden", "Brann");
    saved->visitLevel(2);
    Quest* gameQuest = game->createQuest(gDatabase->findEntry("QuestBellAtTheGate"), nullptr, 3);
    ASSERT_NE(gameQuest, nullptr);
    saved->getQuest(0)->copyFrom(gameQuest);
    // The character is saved dead, so being alive after loading shows that the load restored its
    // health.
    saved->setHealth(0);
    Saved how;
    how.sameWorld = false;
    // Adding 1 makes sure the seed differs, while the size entry stays that of the current world.
    how.worldSeed = gWorld->getSeed() + 1;
    how.worldSize = gWorld->getSizeEntryIndex();
    PackedData section = savedCharacter(*saved, how);
    Player* p = addPlayer();
    // A foreign world is no reason for refusal: the character is accepted and loses what belongs
    // to the other world.
    ASSERT_TRUE(p->readPackedData(section));
    EXPECT_TRUE(section.isReadWhole());
    // No visited levels of the other world, no quests, and back on its feet.
    EXPECT_FALSE(p->getVisitedLevels()[2]);
    EXPECT_FALSE(p->getQuest(0)->isActive());
    EXPECT_TRUE(p->isAlive());
    EXPECT_EQ(p->getHealth(), p->getMaxHealth());
}

TEST_F(PlayerTest, ANewCharacterWithBonusesAndChallenges)
{
    Player* p = addPlayer();
    const int hexer = classIndex("ClassHexer");
    // The hexer's first tree: slot 0 starts with a point; slot 1 takes two more.
    PackedData section = newCharacter("  Mira\x01 \"the\" Bold  ", hexer, {{kCharacterStatSkill2, 2}}, true, true);
    ASSERT_TRUE(p->readPackedData(section));
    EXPECT_TRUE(section.isReadWhole());
    EXPECT_EQ(p->getEntityName(), "  Mira the Bold  ");
    EXPECT_EQ(stat(p, kCharacterStatClass), hexer);
    EXPECT_EQ(stat(p, kCharacterStatSkill2), 2);
    EXPECT_TRUE(p->isHardcore());
    EXPECT_TRUE(p->isLoner());
    EXPECT_EQ(p->getHealth(), p->getMaxHealth());
    EXPECT_EQ(p->getPosition().level, 0);
    // Length is limited as well: 80 characters are cut to 32.
    EXPECT_EQ(Player::cleanName(String(std::string(80, 'x').c_str())).size(), 32u);
}

TEST_F(PlayerTest, HostileCharacterSectionsAreRefused)
{
    const int warden = classIndex("ClassWarden");
    struct Case {
        const char* what;
        PackedData section;
    };
    std::vector<Case> cases;
    // The amounts are 0, so the number of entries is what is wrong here: 61 for 60 skill stats.
    cases.push_back({"61 skill bonuses", newCharacter("A", warden, std::vector<Bonus>(61, {kCharacterStatSkill1, 0}))});
    // This section is written by hand because newCharacter takes its bonuses as a vector, whose
    // size cannot be negative. The count of -1 is the last field, so reading must stop there.
    cases.push_back({"a negative count", [&] {
                         PackedData s;
                         s.packed = true;
                         s.writeBool(false);
                         s.writeString("A");
                         s.writeInt(warden, 32);
                         s.writeInt(-1, 32);
                         s.rewind();
                         return s;
                     }()});
    cases.push_back({"a bonus to an attribute", newCharacter("A", warden, {{kCharacterStatSpirit, 1}})});
    cases.push_back({"a bonus beyond the skills", newCharacter("A", warden, {{kCharacterStatDefense, 1}})});
    cases.push_back({"a bonus above the maximum", newCharacter("A", warden, {{kCharacterStatSkill2, 1000000}})});
    // Each entry adds just 1, but together they put 40 points into one skill. Checking entries one
    // by one would let this through; the running total has to be checked.
    cases.push_back({"bonuses adding up above the maximum",
                     newCharacter("A", warden, std::vector<Bonus>(40, {kCharacterStatSkill2, 1}))});
    cases.push_back({"a negative bonus", newCharacter("A", warden, {{kCharacterStatSkill2, -3}})});
    cases.push_back({"a bonus to a slot no skill uses", newCharacter("A", warden, {{kCharacterStatSkill60, 1}})});
    {
        Player* source = join();
        source->getStats()->set(kCharacterStatLevel, 0);
        cases.push_back({"level 0", savedCharacter(*source, thisWorld())});
        source->getStats()->set(kCharacterStatLevel, 101);
        cases.push_back({"level 101", savedCharacter(*source, thisWorld())});
        // Back to a valid level, so the shortened sections below are refused for their length and
        // not for the level.
        source->getStats()->set(kCharacterStatLevel, 3);
        // Cut short at every byte of a whole section.
        PackedData whole = savedCharacter(*source, thisWorld());
        // The cuts lie seven bytes apart and stop short of the full size. A section of 100 bytes
        // would be cut at 0, 7, 14 and so on up to 98.
        for (int n = 0; n < whole.getSize() - 1; n += 7) {
            PackedData cut;
            cut.packed = true;
            cut.append(whole, 0, n);
            cut.rewind();
            cases.push_back({"cut short", cut});
        }
    }
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new player for each case keeps whatever a refused section has already set from
        // reaching the next case. It is deleted at the end, so the many cut sections do not fill
        // the game with players.
        Player* p = addPlayer();
        ReportCapture quiet;
        EXPECT_FALSE(p->readPackedData(c.section));
        game->deleteEntity(p, true);
    }
}

TEST_F(PlayerTest, WhatASavedCharacterCannotHoldIsCut)
{
    Player* source = join();
    Inventory& inventory = *source->getOwnInventory();
    // A bag of the stream larger than the game's, with an item beyond its end.
    inventory.setBagSize(kInventoryGroupIndexBackup, 9);
    Item* bread = new Item();
    bread->setDefinition(gDatabase->findEntry("RyeBread"));
    bread->finishCreation();
    // Slot 7 lies inside the enlarged bag of 9 slots but outside the 2 slots a player's backup bag
    // has.
    inventory.putItem(kInventoryGroupIndexBackup, 7, bread);
    source->getVisitedLevels().resize(static_cast<size_t>(gWorld->getLevelCount() + 40), true);
    source->getSolvedQuestBits().resize(100, true);
    Saved how = thisWorld();
    // Levels run from 0 to the count minus 1, so this position is on none of them.
    how.position = Position(gWorld->getLevelCount() + 3, Vector2(10.0f, 10.0f));
    PackedData section = savedCharacter(*source, how);
    Player* p = addPlayer();
    const Position start = p->getPosition();
    ASSERT_TRUE(p->readPackedData(section));
    // Too much content is cut, not refused. The surplus bits and slots must still be taken from
    // the stream, or the fields after them would be read from the wrong place.
    EXPECT_TRUE(section.isReadWhole());
    EXPECT_EQ(p->getOwnInventory()->getBagSize(kInventoryGroupIndexBackup), 2);
    EXPECT_EQ(p->getVisitedLevels().count(), gWorld->getLevelCount());
    EXPECT_EQ(p->getSolvedQuestBits().count(), 67);
    // A saved position on no level is ignored.
    EXPECT_EQ(p->getPosition().level, start.level);
    EXPECT_EQ(p->getPosition().x, start.x);
}
