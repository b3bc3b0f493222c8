// The actor itself: its setup from a sample monster type, its home, when it
// sleeps, what extra players do to its health, its life from dying to gone,
// its save and quest records and how it spends skill points.
#include <algorithm>
#include <set>

#include "engine/data/PackedData.h"
#include "game/actors/FactionSystem.h"
#include "game/defs/MonsterBaseInfo.h"
#include "tests/game/actors/ActorFixture.h"

namespace {

// Skills bought with points: A costs 3 each, B 1, 3, 5, ..., the random ones 4;
// the free one costs nothing and has no maximum, so it could be bought for ever.
const char kRecruitEntries[] = R"(
TestSkillA { Base SkillDefaults BaseName "$$Maul$$" BaseCost 3 MaxSkillLevel 5 ComparePointsMult 1 }
TestSkillB { Base SkillDefaults BaseName "$$Maul$$" BaseCost 1 CostIncreasePerLevel 2 ComparePointsMult 1 }
TestSkillFree { Base SkillDefaults BaseName "$$Maul$$" ComparePointsMult 1 }
TestSkillX { Base SkillDefaults BaseName "$$Maul$$" BaseCost 4 ComparePointsMult 1 }
TestSkillY { Base SkillDefaults BaseName "$$Maul$$" BaseCost 4 ComparePointsMult 1 }
TestCudgel { Base Hatchet ItemRequirement None StrengthReqBase 0 StrengthReqPerLevel 0 }
TestRecruits
{
    Base                Restless
    UseSkillPoints      1
    StartingSkillPoints 8
    RequiredSkill       TestSkillA
    RequiredSkill       TestSkillB
    RequiredSkill       TestSkillFree
    RandomSkill         TestSkillX
    RandomSkill         TestSkillY
    NumRandomSkills     1
    StartingItem        TestCudgel
}
TestHardened { Type MonsterEnhancement StatChangeMaxHealth 5 }
TestRecruit { Type MonsterType Archetype TestRecruits Name "$$BarrowShade$$" MinLevel 1 MaxLevel 9 Rarity Normal }
)";

class ActorSetupTest : public ActorTest {
protected:
    // The recruit entries join the sample database before each test's body runs, so
    // `spawn("TestRecruit")` finds its type just as it finds the sample's wolves and skeletons.
    std::string extraDatabase() const override { return kRecruitEntries; }
    // Collects names in a set, so two actors compare equal whatever order their skills stand in. A
    // skill held twice shows up once here, which is why the quest record test compares
    // `getNumSkills` as well.
    static std::set<std::string> skillNames(const Actor* a)
    {
        std::set<std::string> names;
        for (int i = 0; i < a->getNumSkills(); ++i)
            names.insert(a->getSkillByIndex(i)->getDefinition()->getName());
        return names;
    }
};

} // namespace

TEST_F(ActorSetupTest, AWolfIsSetUpFromItsTypeAndArchetype)
{
    // The capture starts before the spawn, so a report made while the type and archetype are being
    // applied counts against the test.
    ReportCapture capture;
    Actor* wolf = spawn("GreyWolf", 200, 300, 3);
    EXPECT_EQ(capture.count(), 0u) << capture.joined();
    const MonsterArchetype* beasts = gGameDefinitions->findMonsterArchetype("Beasts");
    EXPECT_EQ(wolf->getArchetype(), beasts);
    EXPECT_EQ(wolf->getMonsterType(), type("GreyWolf"));
    EXPECT_EQ(wolf->getDefinition(), type("GreyWolf")->entry);
    ASSERT_NE(wolf->getBaseInfo(), nullptr);
    EXPECT_EQ(wolf->getStat(kCharacterStatLevel), 3);
    EXPECT_EQ(wolf->getStat(kCharacterStatClass), beasts->classIndex);
    // The cast relies on the attribute stats standing in a row from `kCharacterStatBaseStrength`,
    // in the order `getAttribute` numbers them. A stat put between them would make this loop
    // compare the wrong pairs. The 3 is the level the wolf was spawned at.
    for (int i = 0; i < MonsterBaseInfo::kAttributeCount; ++i)
        EXPECT_EQ(wolf->getStat(static_cast<CharacterStat>(kCharacterStatBaseStrength + i)),
                  wolf->getBaseInfo()->getAttribute(i, 3));
    EXPECT_EQ(wolf->getStat(kCharacterStatMovement), 150);
    // Sprint speed is checked as a range, 180 to 230 with both ends allowed, because no single
    // value is promised for one wolf.
    EXPECT_GE(wolf->getSprintSpeed(), 180);
    EXPECT_LE(wolf->getSprintSpeed(), 230);
    EXPECT_EQ(wolf->getModelName(), "Models/Monsters/greyWolf.mdl");
    EXPECT_FLOAT_EQ(wolf->getRadius(), 14.0f);
    EXPECT_EQ(wolf->getFactionIndex(), gFactionSystem->getFactionIndex("Wilds"));
    // Cold and poison are measured against fire, so any amount that all three resistances share
    // drops out. What remains is what sets them apart: 10 for cold and 5 for poison.
    EXPECT_EQ(wolf->getStat(kCharacterStatResistanceCold) - wolf->getStat(kCharacterStatResistanceFire), 10);
    EXPECT_EQ(wolf->getStat(kCharacterStatResistancePoison) - wolf->getStat(kCharacterStatResistanceFire), 5);
    EXPECT_EQ(skillNames(wolf), (std::set<std::string>{"Pounce", "Maul", "Skulk", "Spring"}));
    EXPECT_EQ(wolf->getBehaviors().count(), 6);
    EXPECT_GT(wolf->getMaxHealth(), 0);
    EXPECT_EQ(wolf->getHealth(), wolf->getMaxHealth());
    EXPECT_EQ(wolf->getStat(kCharacterStatSkill1), 3);
    EXPECT_EQ(wolf->getName(), "$$GreyWolf$$");
    EXPECT_FLOAT_EQ(wolf->getAlpha(), 1.0f);
    // The cub is smaller: its type's scale before the archetype's.
    Actor* cub = spawn("WolfCub", 260, 300, 1);
    EXPECT_EQ(cub->getStat(kCharacterStatSize), 70);
    // A skeleton's blows carry a fifth as much cold.
    Actor* skeleton = spawn("BarrowSkeleton", 320, 300, 3);
    DamageList damage;
    // No target is given, so the list holds the skeleton's own blow before anyone's resistances
    // could enter into it.
    skeleton->computeDamage(nullptr, damage);
    int pmin = 0, pmax = 0, cmin = 0, cmax = 0;
    damage.getRange(kDamageTypePhysical, pmin, pmax);
    damage.getRange(kDamageTypeCold, cmin, cmax);
    EXPECT_GT(pmax, 0);
    // The expected cold is cut to a whole number as the cast does it: a physical maximum of 12
    // gives 2.4 and so 2. Writing `pmax / 5` instead would leave the float rounding out of the
    // comparison.
    EXPECT_EQ(cmax, static_cast<int>(static_cast<float>(pmax) * 0.2f));
    EXPECT_NE(skillNames(skeleton).count("BoneBurst"), 0u) << "the death skill";
}

TEST_F(ActorSetupTest, TheFirstPositionIsHomeAndEveryMoveIsTold)
{
    // This actor is not handed to the game, so the test deletes it itself. The watcher's list has
    // to be read before that.
    auto* actor = new ScriptedActor();
    auto* watcher = new ScriptedBehavior(kActorBehaviorSleep);
    actor->add(watcher);
    EXPECT_FALSE(actor->hasHome());
    actor->setPosition(Position(0, Vector2(100, 100)));
    actor->setPosition(Position(0, Vector2(100.005f, 100)));
    actor->setPosition(Position(0, Vector2(180, 140)));
    // Home is compared exactly. Had the second position, 100.005, replaced the first as home, x
    // would no longer equal 100, so even that tiny shift would be noticed.
    EXPECT_EQ(actor->getHome().x, 100.0f);
    EXPECT_EQ(actor->getHome().y, 100.0f);
    // The first and the last were moves; the hundredth of a unit was not.
    EXPECT_EQ(watcher->notified, std::vector<SimpleEvent>({kSimpleEventMove, kSimpleEventMove}));
    delete actor;
}

TEST_F(ActorSetupTest, OnlyASleeperGoesToSleepAndItsListIsEmptiedThen)
{
    // The player starts about 1980 units from the sleeper, 1400 along each axis. The sleeper's
    // first stretch of inactivity depends on that distance.
    TestFighter* player = addPlayer(100, 100);
    Actor* sleeper = spawn("GreyWolf", 1500, 1500);
    Actor* fighter = spawn("BarrowSkeleton", 1500, 1800);
    Actor* foe = spawn("BarrowSkeleton", 1530, 1800);
    // A bare entity serves as the enemy. It stands 50 units from the sleeper and is there to give
    // the enemy list one entry, whose later disappearance can be seen.
    auto* ghost = new Entity();
    ghost->setPosition(Position(0, Vector2(1550, 1500)));
    game->addEntity(ghost);
    sleeper->addEnemy(ghost);
    // The fighter and its foe stand 30 units apart and 300 from the sleeper, so both cases run
    // side by side in one world.
    fighter->addEnemy(foe);
    settle();
    EXPECT_EQ(sleeper->getCurrentBehaviorType(), -1) << "it never woke";
    EXPECT_FALSE(sleeper->isActive());
    steps(20);
    EXPECT_EQ(sleeper->getNumEnemies(), 1) << "an inactive actor keeps what it had";
    // Woken by a hit, it sleeps again once nothing holds it and no player is near.
    sleeper->takeDamage(1, nullptr, false, true);
    // The hit named no attacker, yet it is enough to make the sleeper active at once, before any
    // step has passed.
    EXPECT_TRUE(sleeper->isActive());
    // Two activity checks: the first may still find it in the behaviour it woke to.
    steps(25);
    // Asleep, or never got to think when the next check came at once.
    EXPECT_LE(sleeper->getCurrentBehaviorType(), kActorBehaviorSleep);
    EXPECT_FALSE(sleeper->isActive());
    // The ghost is still in the world, so the list is empty because going to sleep cleared it and
    // not because the enemy vanished.
    EXPECT_EQ(sleeper->getNumEnemies(), 0);
    // The one in a fight stays awake however far the players are. (A check in
    // the very step of the hit finds it without a behaviour yet: hit again.)
    for (int i = 0; i < 2 && !fighter->getCurrentBehavior(); ++i) {
        // Unlike the sleeper's hit, this one names the foe as attacker, so the fighter has a
        // reason to stay in its fight.
        fighter->takeDamage(1, foe, false, true);
        steps(1);
    }
    steps(20);
    EXPECT_TRUE(fighter->isActive());
    EXPECT_NE(fighter->getCurrentBehaviorType(), kActorBehaviorSleep);
    // A player coming near wakes the sleeper.
    player->setPosition(Position(0, Vector2(1400, 1500)));
    // The player now stands 100 units from the sleeper. If 25 steps hold two activity checks, as
    // above, 13 steps are sure to hold one, so the wake-up cannot be missed by bad timing.
    steps(13);
    EXPECT_TRUE(sleeper->isActive());
}

TEST_F(ActorSetupTest, TheDyingFallFadeAndFreeTheirSlot)
{
    Actor* wolf = spawn("GreyWolf", 200, 200);
    // The number is taken while the wolf lives. By the end of the test the actor has been deleted,
    // and its pointer may no longer be used to ask for it.
    const int number = wolf->getEntityNumber();
    wolf->kill();
    steps(1);
    EXPECT_EQ(wolf->getDeathState(), kDeathStateDying);
    EXPECT_TRUE(wolf->isPlayingAnimation("dying"));
    EXPECT_TRUE(wolf->isDeathHandled());
    // Once the death has been handled, the body is worth neither experience nor score, so nothing
    // is left to be earned from it a second time.
    EXPECT_EQ(wolf->getXpValueMultiplier(), 0.0f);
    EXPECT_EQ(wolf->getScoreForKill(), 0);
    int stepsToDead = 0;
    // The count of 200 steps, 10 seconds, ends the loop should the wolf stay in the dying state.
    // The assertion after the loop then tells that case from a real death.
    while (wolf->getDeathState() == kDeathStateDying && stepsToDead < 200) {
        steps(1);
        ++stepsToDead;
    }
    // The dying figure plays 20 frames at 15 a second.
    EXPECT_NEAR(stepsToDead * 0.05f, 20.0f / 15.0f, 0.11f);
    ASSERT_EQ(wolf->getDeathState(), kDeathStateDead);
    // From here on steps are counted since death: this is the first, and the next 76 bring it to
    // 77, or 3.85 s, still short of the 4 s the body lies.
    steps(1);
    EXPECT_TRUE(wolf->isPlayingAnimation("dead"));
    // Beasts lie DeathFadeTime (4 s), fade over 5 s and are gone at 5.5 s.
    steps(76);
    EXPECT_EQ(wolf->getDeathState(), kDeathStateDead);
    // That makes 81 steps, 4.05 s, just past the 4 s, so the fade has begun.
    steps(4);
    EXPECT_EQ(wolf->getDeathState(), kDeathStateFadingOut);
    // At 131 steps, 6.55 s, the fade is about half through its 5 s, and alpha has to lie strictly
    // between 0 and 1.
    steps(50);
    EXPECT_GT(wolf->getAlpha(), 0.0f);
    EXPECT_LT(wolf->getAlpha(), 1.0f);
    // At 188 steps, 9.4 s, the fade is complete but the 5.5 s until removal are not. The wolf may
    // still be asked here, fully transparent and in the fading state.
    steps(57);
    EXPECT_FLOAT_EQ(wolf->getAlpha(), 0.0f);
    EXPECT_EQ(wolf->getDeathState(), kDeathStateFadingOut);
    // At 192 steps, 9.6 s, the 4 s and 5.5 s are both over. The wolf pointer is stale now, so the
    // checks below go by entity number.
    steps(4);
    EXPECT_EQ(game->getEntity(number), nullptr) << "gone, and deleted at the next delivery";
    EXPECT_NE(std::find(link.removed.begin(), link.removed.end(), number), link.removed.end());
}

TEST_F(ActorSetupTest, ASavedCorpseReadsBackAsACorpse)
{
    Actor* wolf = spawn("GreyWolf", 200, 200);
    // Power and health get values of their own before saving, so that reading them back shows they
    // came from the record and not from a fresh spawn.
    wolf->getStats()->set(kCharacterStatPower, 7);
    wolf->setHealth(5);
    PackedData alive;
    wolf->writeSaveData(alive);
    // No step runs between this and the write, so the wolf has not gone through dying. Health 0 in
    // the record must be enough to make a corpse on reading.
    wolf->setHealth(0);
    PackedData dead;
    wolf->writeSaveData(dead);

    Actor* again = spawn("GreyWolf", 260, 200);
    alive.rewind();
    again->readSaveData(51, alive);
    EXPECT_EQ(again->getHealth(), 5);
    EXPECT_EQ(again->getStat(kCharacterStatPower), 7);
    EXPECT_EQ(again->getDeathState(), kDeathStateAlive);

    Actor* corpse = spawn("GreyWolf", 320, 200);
    dead.rewind();
    corpse->readSaveData(51, dead);
    EXPECT_EQ(corpse->getDeathState(), kDeathStateDead);
    EXPECT_TRUE(corpse->isPlayingAnimation("dead"));
    EXPECT_FALSE(corpse->isSolid());
    // The reader starts the full 4 s of lying anew, since the test saved no time already spent as
    // a corpse.
    EXPECT_NEAR(corpse->getCorpseTimer().getRemaining(), 4.0f, 1e-4f);
    // It fades out as any corpse does, without dying again.
    steps(81);
    EXPECT_EQ(corpse->getDeathState(), kDeathStateFadingOut);
    // A damaged record changes nothing.
    PackedData cut;
    // The record holds one 32-bit number and then ends, so the read runs out of data after it. The
    // actor must keep its health and not be left half read.
    cut.writeInt(3, 32);
    cut.rewind();
    Actor* third = spawn("GreyWolf", 380, 200);
    const int health = third->getHealth();
    {
        ReportCapture quiet;
        third->readSaveData(51, cut);
    }
    EXPECT_EQ(third->getHealth(), health);
}

TEST_F(ActorSetupTest, PointsGoToTheCheapestRaiseFirstAndAFreeRaiseIsNeverBought)
{
    Actor* recruit = spawn("TestRecruit", 200, 200, 1);
    ASSERT_EQ(recruit->getNumSkills(), 5) << "three required, one random, the death skill";
    EXPECT_EQ(recruit->getNumLearnableSkills(), 5);
    // B at 1, then A and B tie at 3 and the earlier wins, then A again; 1 is left.
    EXPECT_EQ(recruit->getStat(kCharacterStatSkill2), 2) << "A";
    // The 8 points go like this: B for 1 leaves 7, A for 3 leaves 4, A again for 3 leaves 1. B's
    // second raise also costs 3 but loses the tie, and the random skill at 4 is dearer than A each
    // time.
    EXPECT_EQ(recruit->getStat(kCharacterStatSkill3), 1) << "B";
    EXPECT_EQ(recruit->getStat(kCharacterStatSkill4), 0) << "the free one";
    // The first skill's level is the value of the stat `kCharacterStatSkill2`, so skill indexes
    // lag the stat names by two.
    EXPECT_EQ(recruit->getSkillByIndex(0)->getLevel(), 2);
    EXPECT_NE(recruit->getEquippedItem(kEquipedLocationHandPrimary), nullptr) << "the starting item";
    // The wolf has skills, but its archetype spends no points, so none of them counts as
    // learnable.
    EXPECT_EQ(spawn("GreyWolf", 300, 300)->getNumLearnableSkills(), 0);
}

TEST_F(ActorSetupTest, QuestRecordsOfEveryVersionReadBack)
{
    Actor* recruit = spawn("TestRecruit", 200, 200, 4);
    // Rarity, name seed and enhancement are set by hand, so a reader that dropped one of them
    // would be caught by the comparisons below.
    recruit->setRarity(kMonsterRarityRare);
    recruit->setNameSeed(0xdeadbeefu);
    recruit->addStatusEffect(String("TestHardened"), recruit, 1);
    PackedData record;
    recruit->writeQuestRecord(record);
    // A marker follows the record. It reads back as 4242 just when the reader has used exactly the
    // record's own bytes, neither fewer nor more.
    record.writeInt(4242, 32);

    record.rewind();
    Actor* read = Actor::readQuestRecord(record, 40);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(record.readInt(32), 4242) << "read to its end";
    EXPECT_EQ(read->getMonsterType(), type("TestRecruit"));
    EXPECT_EQ(read->getStat(kCharacterStatLevel), 4);
    EXPECT_EQ(read->getRarity(), kMonsterRarityRare);
    EXPECT_EQ(read->getNameSeed(), 0xdeadbeefu);
    EXPECT_EQ(skillNames(read), skillNames(recruit)) << "no random skill added again";
    // The set comparison above would miss a skill added twice, and this count catches it. One of X
    // and Y is drawn at random, so a second draw could show up either way.
    EXPECT_EQ(read->getNumSkills(), recruit->getNumSkills());
    const Item* hatchet = read->getEquippedItem(kEquipedLocationHandPrimary);
    ASSERT_NE(hatchet, nullptr);
    EXPECT_EQ(hatchet->getDefinition(), recruit->getEquippedItem(kEquipedLocationHandPrimary)->getDefinition());
    delete read;

    // Version 38 names the type but holds neither items nor skills; 37 numbers it.
    for (int version : {38, 37}) {
        SCOPED_TRACE(version);
        PackedData old;
        // The two older forms differ in this first field alone: a name from 38 on, and the entry's
        // index in the database before that.
        if (version >= 38)
            old.writeString("GreyWolf");
        else
            old.writeInt(type("GreyWolf")->entry->getIndex(), 32);
        old.writeInt(2, 32);
        old.writeInt(kMonsterRarityCommon, 32);
        // The count covers both names that follow, though the first is unknown. The reader has to
        // step over that name and go on, or the seed 77 and the marker would come out wrong.
        old.writeInt(2, 32);
        old.writeString("NoSuchEnhancement");
        old.writeString("TestHardened");
        old.writeUInt(77u, 32);
        old.writeInt(4242, 32);
        old.rewind();
        Actor* wolf = Actor::readQuestRecord(old, version);
        ASSERT_NE(wolf, nullptr);
        EXPECT_EQ(old.readInt(32), 4242);
        EXPECT_EQ(wolf->getMonsterType(), type("GreyWolf"));
        EXPECT_EQ(wolf->getRarity(), kMonsterRarityCommon);
        EXPECT_EQ(wolf->getNameSeed(), 77u);
        EXPECT_EQ(skillNames(wolf), (std::set<std::string>{"Pounce", "Maul", "Skulk", "Spring"}));
        delete wolf;
    }
}

TEST_F(ActorSetupTest, AQuestRecordOfAnUnknownTypeOrWithDamagedCountsMakesNoActor)
{
    Actor* recruit = spawn("TestRecruit", 200, 200, 4);
    PackedData record;
    recruit->writeQuestRecord(record);
    // The same record naming a type this database lacks.
    PackedData unknown;
    unknown.writeString("NoSuchMonster");
    record.rewind();
    // Reading the name moves the record to the first byte after it. Everything from that position
    // on is copied behind the unknown name, so the two records differ in their name alone.
    record.readString();
    unknown.append(record, record.getBytePosition());
    unknown.writeInt(4242, 32);
    unknown.rewind();
    {
        ReportCapture capture;
        EXPECT_EQ(Actor::readQuestRecord(unknown, 40), nullptr);
        EXPECT_EQ(capture.at(kPrintWarning).size(), 1u);
    }
    EXPECT_FALSE(unknown.isBad());
    // Although no actor is made, the rest of the record must still be read past. Otherwise
    // whatever follows it in the stream would be read from the wrong place.
    EXPECT_EQ(unknown.readInt(32), 4242) << "the stream stays in step";

    struct Row {
        const char* what;
        int level, rarity, enhancements;
    };
    const Row rows[] = {
        {"a negative count", 3, 0, -1},           {"more than the cap", 3, 0, 100000},
        {"more than the stream holds", 3, 0, 60}, {"a level beyond every level", 1 << 30, 0, 0},
        {"a rarity beyond the table", 3, 99, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        PackedData bad;
        bad.writeString("GreyWolf");
        bad.writeInt(row.level, 32);
        bad.writeInt(row.rarity, 32);
        // Just a seed follows the count and no enhancement names at all, so the claim of 60 cannot
        // be met by the 4 bytes left.
        bad.writeInt(row.enhancements, 32);
        bad.writeUInt(1u, 32);
        bad.rewind();
        ReportCapture quiet;
        // The count is taken before the read, so an actor left behind in the world by a failed
        // read would show.
        const int before = game->countEntities();
        EXPECT_EQ(Actor::readQuestRecord(bad, 40), nullptr);
        EXPECT_TRUE(bad.isBad());
        EXPECT_EQ(game->countEntities(), before);
    }
}

TEST_F(ActorSetupTest, KindDataFollowsTheCreaturesPart)
{
    Actor* wolf = spawn("GreyWolf", 200, 200, 5);
    wolf->setRarity(kMonsterRarityUncommon);
    PackedData creature;
    // The qualified name bypasses the virtual call, so this stream gets the creature's part alone,
    // while the call below writes the actor's whole data.
    static_cast<Sentient*>(wolf)->Sentient::writeKindData(creature);
    PackedData kind;
    wolf->writeKindData(kind);
    kind.rewind();
    PackedData head;
    // The last argument names the final byte to copy, itself included: a creature part of 20 bytes
    // is copied as 0 to 19.
    head.append(kind, 0, creature.getSize() - 1);
    EXPECT_EQ(std::string(head.getData(), static_cast<size_t>(head.getSize())),
              std::string(creature.getData(), static_cast<size_t>(creature.getSize())));
    kind.rewind();
    // The creature's bytes are skipped one by one to reach the actor's own fields. These are then
    // read in the order they were written, and `isReadWhole` shows that nothing is left over.
    for (int i = 0; i < creature.getSize(); ++i)
        kind.readChar();
    EXPECT_EQ(kind.readInt(32), 150);
    EXPECT_FALSE(kind.readBool());
    EXPECT_EQ(kind.readInt(32), kMonsterRarityUncommon);
    Array<int32_t> quests;
    kind.readIntArray(quests);
    EXPECT_TRUE(quests.empty());
    EXPECT_EQ(kind.readUInt(32), wolf->getNameSeed());
    EXPECT_EQ(kind.readInt(32), 5);
    EXPECT_TRUE(kind.isReadWhole());
}

namespace {

// The health an extra player adds, set per case.
class ExtraPlayerTest : public ActorTest, public ::testing::WithParamInterface<std::pair<const char*, int>> {
protected:
    // The first half of the parameter is pasted as text into an override of the game system entry.
    // The second half is the health a hit of 10 is to cost with three players.
    std::string extraDatabase() const override
    {
        return std::string("TestGameSystem overrides GameSystem\n{\n    MonsterHealthIncreasePerExtraPlayer ") +
               GetParam().first + "\n}\n";
    }
};

} // namespace

TEST_P(ExtraPlayerTest, AHitOfTenTakesLessForEachExtraPlayer)
{
    Actor* wolf = spawn("GreyWolf", 200, 200, 8);
    addPlayer(100, 100);
    wolf->takeDamage(10, nullptr, false, true);
    EXPECT_EQ(wolf->getMaxHealth() - wolf->getHealth(), 10) << "one player";
    addPlayer(120, 100);
    addPlayer(140, 100);
    // Health is filled up again so that the second hit is measured from the maximum, like the
    // first.
    wolf->setHealth(wolf->getMaxHealth());
    wolf->takeDamage(10, nullptr, false, true);
    // Three players are two extra ones. With 0.4 the divisor is 1 + 2 * 0.4 = 1.8, and 10 / 1.8 =
    // 5.56 is rounded up to 6. With -0.5 it is 0 and with -2 it is -3, so the hit stays 10.
    EXPECT_EQ(wolf->getMaxHealth() - wolf->getHealth(), GetParam().second) << "three players";
}

// 0.5: ceil(10 / 2); a divisor of 0 or below leaves the hit as it is.
INSTANTIATE_TEST_SUITE_P(Increases, ExtraPlayerTest,
                         ::testing::Values(std::make_pair("0.5", 5), std::make_pair("0.4", 6),
                                           std::make_pair("-0.5", 10), std::make_pair("-2", 10)));
