// The creature: its fields at birth, its listener class, its class, what it
// tells clients, whom it attacks, its combat records and state bits, its enemies
// and its death.
#include "engine/data/PackedData.h"
#include "engine/objects/ClassInfo.h"
#include "engine/objects/Event.h"
#include "tests/game/actors/CreatureFixture.h"

namespace {

// Fixture for the creature tests. It adds a handful of small items and one class to the database,
// each made for a single question: which hand it takes, which sound it has, whether the class may
// wear it. Tests that call makeCreature delete the creature themselves; those that call
// addCreature leave it to the fixture.
class SentientTest : public CreatureTest {
protected:
    // TestBlade names a sound for a normal hit but none for a block, so one weapon covers both the
    // item's sound and the game's default. TestSpeedyClass takes the warden's entry as its base
    // and changes only BaseSpeed. TestDagger asks for WeaponDagger, which the warden cannot use,
    // and so serves as the refused item.
    std::string extraDatabase() const override
    {
        return R"(
TestBlade { Type Item ItemType HandPrimary MinDamageBase 2 MaxDamageBase 3 Speed 1.2
            AttackSoundNormalHit "Sounds/testBlade.ogg" }
TestGreatBlade { Type Item ItemType HandBoth MinDamageBase 4 MaxDamageBase 8 Speed 2 }
TestBuckler { Type Item ItemType HandSecondary ArmorBase 2 }
TestHood { Type Item ItemType Head ArmorBase 1 }
TestSpeedyClass { Base ClassWarden BaseSpeed 120 }
TestDagger { Type Item ItemType HandPrimary ItemRequirement WeaponDagger MinDamageBase 1 MaxDamageBase 2 }
)";
    }
};

// An entity that hunts creatures and hears of their deaths.
class TestHunter : public Entity {
public:
    // Null until the death test registers the class. getClassInfo hands out this pointer, so the
    // registration has to come before the first hunter is made.
    static ClassInfo* info;
    ClassInfo* getClassInfo() const override { return info; }
    // The event's argument is the creature that died; the death test compares it with the creature
    // it killed.
    void onEnemyKilled(Event* event) { killed.push_back(event->readTarget()); }
    // The dead in the order in which the hunter heard of them. The pointers are not owned and are
    // only compared.
    std::vector<SafeClass*> killed;
};
ClassInfo* TestHunter::info = nullptr;

// Reads a 32-bit field of a byte-aligned stream (the flagged form carries a
// changed bit first).
int readKindInt(PackedData& stream) { return stream.readInt(32); }

} // namespace

TEST_F(SentientTest, ACreatureStartsAtLevelOneWithItsOwnInventoryAndSkills)
{
    Sentient s;
    EXPECT_EQ(s.getStats()->getCount(), 114);
    // Each stat is compared with its value at birth: Level and PowerRising start at 1,
    // LastSkillRaised at -1 and the rest at 0. The index is printed on failure, since the loop
    // would not show otherwise which stat is off.
    for (int i = 0; i < 114; ++i) {
        const int expected = i == kCharacterStatLevel || i == kCharacterStatPowerRising ? 1
                             : i == kCharacterStatLastSkillRaised                       ? -1
                                                                                        : 0;
        EXPECT_EQ(s.getStat(static_cast<CharacterStat>(i)), expected) << i;
    }
    EXPECT_EQ(s.getDeathState(), kDeathStateAlive);
    EXPECT_EQ(s.getFactionIndex(), -1);
    EXPECT_EQ(s.getCharacterClass(), nullptr);
    EXPECT_FLOAT_EQ(s.getPartyShare(), 1.0f);
    EXPECT_TRUE(s.getAffectsParty());
    EXPECT_TRUE(s.isSentient());
    ASSERT_NE(s.getOwnInventory(), nullptr);
    EXPECT_EQ(s.getOwnInventory()->getOwner(), &s);
    EXPECT_EQ(s.getInventory()->getBagSize(kInventoryGroupIndexEquipment), 18);
    EXPECT_EQ(s.getNumSkills(), 0);
    // Without a class: no health, no resistances, no skill step.
    EXPECT_EQ(s.getBaseMaxHealth(), 0);
    EXPECT_EQ(s.getBaseResistance(kCharacterStatResistanceFire), 0);
    // A step without a class must not make skills. The same step in the class test below, with a
    // class set, brings the count to 4.
    s.update(0.05f);
    EXPECT_EQ(s.getNumSkills(), 0);
}

TEST_F(SentientTest, TheClassSentientRegistersItsTwelveEventsInOrder)
{
    ClassInfo* info = gClassInfoRegistry->findClass("Sentient");
    ASSERT_NE(info, nullptr);
    ASSERT_NE(info->getParent(), nullptr);
    EXPECT_EQ(info->getParent()->getName(), "Entity");
    // The order matters: the position of a name is the index given to getEventType, so Attack must
    // be event 9. The loop below indexes this array up to kEventCount, which therefore has to
    // agree with its twelve entries.
    const char* names[] = {"SuccessfulHit", "WhenHit",  "WhenMissed", "WhenKilled", "EnemyKilled", "SuccessfulKill",
                           "IdentifyItem",  "UseSkill", "UseEntity",  "Attack",     "CreateGate",  "Resurrect"};
    const Event* first = Sentient::getEventType(0);
    ASSERT_NE(first, nullptr);
    for (int i = 0; i < Sentient::kEventCount; ++i) {
        const Event* type = Sentient::getEventType(i);
        ASSERT_NE(type, nullptr) << names[i];
        EXPECT_EQ(type->getName(), names[i]);
        // The types are numbered in one unbroken run. If the first event has type n, UseSkill at
        // index 7 has n + 7; an event registered in between would break this.
        EXPECT_EQ(type->getType(), first->getType() + i);
        // Looking an event up by name must give the very same object, not an equal copy, so the
        // pointers are compared.
        EXPECT_EQ(gEventSystem->findEventType(names[i]), type);
    }
    Sentient s;
    EXPECT_EQ(s.getClassInfo(), info);
    for (int i :
         {Sentient::kEventIdentifyItem, Sentient::kEventUseSkill, Sentient::kEventUseEntity, Sentient::kEventAttack})
        EXPECT_NE(info->findHandler(Sentient::getEventType(i)), nullptr) << i;
    // An event type can be registered without the class answering it. WhenHit is such a type,
    // while the four in the loop above have handlers.
    EXPECT_EQ(info->findHandler(Sentient::getEventType(Sentient::kEventWhenHit)), nullptr);
    // The entity's own "delete" still reaches a creature.
    EXPECT_NE(s.findHandler(Entity::getDeleteEvent()), nullptr);
}

TEST_F(SentientTest, SetClassTakesTheClassesSkillsModelAndSpeed)
{
    Sentient s;
    // The 7 is put in before the class is set. The loop over slots 1 to 29 then expects 0 in slot
    // 20, which proves that setClass clears points left from before.
    s.getStats()->set(kCharacterStatSkill1 + 20, 7); // a slot of a tree the warden lacks
    ReportCapture capture;
    const int speedy = classIndex("TestSpeedyClass");
    s.setClass(speedy, false);
    EXPECT_TRUE(capture.errors().empty());
    ASSERT_NE(s.getCharacterClass(), nullptr);
    EXPECT_EQ(s.getStat(kCharacterStatClass), speedy);
    EXPECT_EQ(s.getBaseSpeed(), 120);
    // Arms starts with one point in its first skill; Bulwark with none.
    EXPECT_EQ(s.getStat(kCharacterStatSkill1), 1);
    for (int slot = 1; slot < 30; ++slot)
        EXPECT_EQ(s.getStat(static_cast<CharacterStat>(kCharacterStatSkill1 + slot)), 0) << slot;
    // Slot 30 is the first one past the thirty of the first tree, so this reads the start of the
    // second.
    EXPECT_EQ(s.getStat(static_cast<CharacterStat>(kCharacterStatSkill1 + 30)), 0);
    EXPECT_EQ(s.getModelName(), "Models/Chars/warden.mdl");
    EXPECT_TRUE(s.isMale());
    // Class, base speed, points and model are read straight after setClass. The skill objects and
    // the Movement stat are read only after a step, where the base speed of 120 has reached the
    // stat.
    s.update(0.05f);
    EXPECT_EQ(s.getNumSkills(), 4);
    EXPECT_EQ(s.getStat(kCharacterStatMovement), 120);
}

TEST_F(SentientTest, AnUnknownClassIndexIsReported)
{
    Sentient s;
    // A valid class comes first, so that the checks below can tell what a bad index changes from
    // what it leaves alone.
    s.setClass(classIndex("ClassHexer"), false);
    // A successful setClass resets the skill slots. The 3 must still be there after the refused
    // calls, which shows that they stop before that reset.
    s.getStats()->set(kCharacterStatSkill1, 3);
    // One index below the range and one above it. Both must drop the class pointer to null while
    // the Class stat still names the hexer.
    for (int bad : {-1, 999}) {
        // A new capture for each index, so that exactly one error is counted for each call.
        ReportCapture capture;
        s.setClass(bad, false);
        ASSERT_EQ(capture.errors().size(), 1u);
        EXPECT_EQ(capture.errors().front(), String::format("Unknown class index %d\n", bad));
        EXPECT_EQ(s.getCharacterClass(), nullptr);
        EXPECT_EQ(s.getStat(kCharacterStatSkill1), 3);
        EXPECT_EQ(s.getStat(kCharacterStatClass), classIndex("ClassHexer"));
    }
}

TEST_F(SentientTest, KindDataNamesTheTenShownLocationsThenPower)
{
    Sentient* s = addCreature("ClassHexer", 10, 10, 5);
    {
        // A naked creature first: ten times -1 for the empty locations, then the power and the
        // maximum power, which are both 134 for this hexer of level 5.
        PackedData stream;
        s->writeKindData(stream);
        // The stream is read from its beginning again; without the rewind the reads would start
        // where the writing ended.
        stream.rewind();
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(readKindInt(stream), -1) << i;
        EXPECT_EQ(readKindInt(stream), 134);
        EXPECT_EQ(readKindInt(stream), 134);
        // Twelve reads of 32 bits must not run past the end, so at least that much was written.
        EXPECT_FALSE(stream.isBad());
    }
    Item* hood = newItem("TestHood");
    Item* blade = newItem("TestBlade");
    // placeItem answers 0 when the item found its place. From then on the creature holds the item
    // and the test does not delete it.
    ASSERT_EQ(s->placeItem(hood, kInventoryGroupIndexEquipment), 0);
    ASSERT_EQ(s->placeItem(blade, kInventoryGroupIndexEquipment), 0);
    // Lowering the power to 40 tells the last two numbers apart: the first becomes 40 and the
    // second stays at 134.
    s->getStats()->set(kCharacterStatPower, 40);
    PackedData stream;
    s->writeKindData(stream);
    stream.rewind();
    // The hood shows at position 0 and the blade at position 8. The other eight stay -1, so a
    // shift in the order of locations would show here.
    const int shown[10] = {hood->getDefinitionIndex(), -1, -1, -1, -1, -1, -1, -1, blade->getDefinitionIndex(), -1};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(readKindInt(stream), shown[i]) << i;
    EXPECT_EQ(readKindInt(stream), 40);
    EXPECT_EQ(readKindInt(stream), 134);
}

TEST_F(SentientTest, TheAttackAnimationFollowsTheHands)
{
    struct Case {
        const char* primary;
        const char* secondary;
        const char* animation;
    };
    // The shield decides before the weapon does: a buckler alone gives the same animation as blade
    // and buckler together. Without one the choice is between bare hands, one hand and two hands.
    const Case cases[] = {
        {nullptr, nullptr, "attack"},
        {"TestBlade", nullptr, "attackOneHand"},
        {"TestGreatBlade", nullptr, "attackTwoHand"},
        {nullptr, "TestBuckler", "attackOneHandWithShield"},
        {"TestBlade", "TestBuckler", "attackOneHandWithShield"},
    };
    for (const Case& c : cases) {
        // A new creature for each case, deleted at the end of the pass, so that nothing worn in
        // one case is still in the hands in the next.
        Sentient* s = makeCreature("ClassWarden", 10);
        for (const char* name : {c.primary, c.secondary}) {
            // A null name means that the hand stays empty in this case.
            if (name) {
                ASSERT_EQ(s->placeItem(newItem(name), kInventoryGroupIndexEquipment), 0) << name;
            }
        }
        EXPECT_EQ(s->getAttackAnimationName(), c.animation);
        delete s;
    }
}

TEST_F(SentientTest, TheAttackSoundIsTheWeaponsOrTheGames)
{
    Sentient* s = makeCreature("ClassWarden", 10);
    String sound;
    // With empty hands the name comes from the game's own sounds.
    s->getSoundName(kAttackSoundTypeNormalHit, sound);
    EXPECT_EQ(sound, "Sounds/Combat/hit.snd");
    ASSERT_EQ(s->placeItem(newItem("TestBlade"), kInventoryGroupIndexEquipment), 0);
    s->getSoundName(kAttackSoundTypeNormalHit, sound);
    EXPECT_EQ(sound, "Sounds/testBlade.ogg");
    // The blade is still in the hand but its entry has no block sound, so the fallback works for
    // each kind of sound and not for the weapon as a whole.
    s->getSoundName(kAttackSoundTypeBlock, sound);
    EXPECT_EQ(sound, "Sounds/Combat/block.snd");
    delete s;
}

TEST_F(SentientTest, CreaturesAttackWhomTheyMay)
{
    Sentient* a = addCreature("ClassWarden", 0, 0);
    Sentient* b = addCreature("ClassWarden", 10, 0);
    Sentient* follower = addCreature("ClassWarden", 20, 0);
    // A plain entity and not a creature. It stands for things that can be targeted but have no
    // health.
    Entity* post = addAt(0, 30, 0);
    a->addFollower(follower, 4);
    EXPECT_TRUE(a->canAttack(b));
    // The cast gives the null a type, so that the call goes to the form of canAttack that takes an
    // entity.
    EXPECT_FALSE(a->canAttack(static_cast<Entity*>(nullptr)));
    EXPECT_FALSE(a->canAttack(a));
    // Leader and follower are allies in both directions, so neither may attack the other, although
    // both are wardens just like b, whom a may attack.
    EXPECT_FALSE(a->canAttack(follower));
    EXPECT_FALSE(follower->canAttack(a));
    EXPECT_TRUE(follower->isAlly(a));
    EXPECT_FALSE(a->canAttack(post)) << "no health to lose";
    // One creature in a covenant is not enough. While only b has index 3 the two may still fight;
    // once a has it too they are allies.
    b->setCovenantIndex(3);
    EXPECT_TRUE(a->canAttack(b));
    a->setCovenantIndex(3);
    EXPECT_TRUE(a->isAlly(b));
    EXPECT_FALSE(a->canAttack(b));
}

TEST_F(SentientTest, HealingTheDeadGivesNothing)
{
    Sentient* s = addCreature("ClassWarden", 0, 0);
    s->setHealth(50);
    EXPECT_EQ(s->heal(20, nullptr, false), 20);
    // heal returns what was really given, not what was asked for. The health went from 50 to 70
    // with the first call, and only 18 are left up to the warden's maximum of 88.
    EXPECT_EQ(s->heal(100, nullptr, false), 18);
    s->setHealth(0);
    // The dead are refused with the last argument true as well, and their health stays at 0 rather
    // than rising from the grave.
    EXPECT_EQ(s->heal(20, nullptr, true), 0);
    EXPECT_EQ(s->getHealth(), 0);
}

TEST_F(SentientTest, DamageRaisesHitOrDamageOverTime)
{
    auto* s = addCreature<TestCreature>("ClassWarden", 0, 0);
    Entity* attacker = addAt(0, 5, 5);
    // Three blows of 5, of which two raise a simple event. The first raises Hit, the second with
    // its last flag set raises nothing, and the third with the other flag raises DamageOverTime.
    // The flags change only what is told: each blow costs health, so 88 - 15 = 73 remain.
    s->takeDamage(5, attacker, false, false);
    s->takeDamage(5, attacker, false, true);
    s->takeDamage(5, attacker, true, false);
    ASSERT_EQ(s->simpleEvents.size(), 2u);
    EXPECT_EQ(s->simpleEvents[0].first, kSimpleEventHit);
    EXPECT_EQ(s->simpleEvents[1].first, kSimpleEventDamageOverTime);
    EXPECT_EQ(s->simpleEvents[1].second, attacker);
    EXPECT_EQ(s->getHealth(), 88 - 15);
}

TEST_F(SentientTest, BeingAttackedAlertsTheWholePartyFromTheTop)
{
    auto* leader = addCreature<TestCreature>("ClassWarden", 0, 0);
    auto* follower = addCreature<TestCreature>("ClassWarden", 10, 0);
    auto* other = addCreature<TestCreature>("ClassWarden", 20, 0);
    leader->addFollower(follower, 3);
    leader->addFollower(other, 3);
    Entity* attacker = addAt(0, 50, 0);
    // The blow lands on a follower, yet the alert must reach the leader and the other follower as
    // well. It has to go up to the leader and down from there, and each member must hear of it
    // exactly once.
    follower->handleBeingAttacked(attacker);
    for (TestCreature* c : {leader, follower, other}) {
        ASSERT_EQ(c->partyAlerts.size(), 1u);
        EXPECT_EQ(c->partyAlerts[0], attacker);
    }
    // The Attacked event is raised on the one who was hit; the party alert is a separate call.
    ASSERT_EQ(follower->simpleEvents.size(), 1u);
    EXPECT_EQ(follower->simpleEvents[0].first, kSimpleEventAttacked);
    // Hitting oneself is no attack.
    follower->handleBeingAttacked(follower);
    EXPECT_EQ(follower->simpleEvents.size(), 1u);
    // alertFollowers goes downward only: both followers hear of the attacker through the leader's
    // alert and the leader does not alert itself.
    leader->alertFollowers(attacker);
    EXPECT_TRUE(leader->leaderAlerts.empty());
    EXPECT_EQ(follower->leaderAlerts.size(), 1u);
    EXPECT_EQ(other->leaderAlerts.size(), 1u);
}

TEST_F(SentientTest, CombatRecordsAreReusedAndFreedAtExactlyZero)
{
    // How long a record lives, shared by the whole class and not kept by each creature. The test
    // therefore sets it back to 0 at its end, or later tests would run with 0.1 seconds.
    Sentient::setCombatEventTime(0.1f);
    auto* s = addCreature<TestCreature>("ClassWarden", 0, 0);
    Sentient* enemy = addCreature("ClassWarden", 10, 0);
    s->enemy = enemy;
    const int e = enemy->getEntityNumber();
    // The same state from the same entity twice makes one record. With the Hit from number 77 the
    // list holds two, not three.
    s->recordAttacker(kEntityStateBlock, e);
    s->recordAttacker(kEntityStateBlock, e);
    s->recordAttacker(kEntityStateHit, 77);
    EXPECT_EQ(s->getCombatEvents().size(), 2u);
    // The first update takes the records from 0.1 to 0.05 seconds and turns those of the current
    // enemy into state flags. Number 77 is not the enemy, so its Hit raises no flag.
    s->updateCombatStates(0.05f);
    EXPECT_TRUE(s->hasFlag(kEntityStateBlock));
    EXPECT_FALSE(s->hasFlag(kEntityStateHit)) << "only against the current enemy";
    // The flags are wiped by hand, so that a Block flag found after the next update could only
    // come from a record that is still alive.
    s->clearStateFlags();
    // As a float, 0.1 is exactly twice 0.05, so two updates end on 0 without a rounding rest. A
    // record with nothing left is free, which a test for less than 0 would miss.
    s->updateCombatStates(0.05f);
    EXPECT_EQ(s->findCombatEvent(kEntityStateBlock, e), nullptr) << "0.1 - 0.05 - 0.05 is exactly 0";
    EXPECT_FALSE(s->hasFlag(kEntityStateBlock));
    // A free record takes the next one.
    s->recordAttacker(kEntityStateParry, e);
    // The list still has two entries after the Parry: a freed record stays in the list and is
    // filled again instead of a third being added.
    EXPECT_EQ(s->getCombatEvents().size(), 2u);
    // A record can also be freed before its time, by the same pair of state and entity number that
    // found it.
    s->clearCombatEvent(kEntityStateParry, e);
    EXPECT_EQ(s->findCombatEvent(kEntityStateParry, e), nullptr);
    Sentient::setCombatEventTime(0.0f);
}

TEST_F(SentientTest, TheEnemysOwnStatesShowAsEnemyStates)
{
    auto* s = addCreature<TestCreature>("ClassWarden", 0, 0);
    Sentient* enemy = addCreature("ClassWarden", 10, 0);
    s->enemy = enemy;
    // The enemy's own flags are set directly, without any combat record. Parry must come back as
    // EnemyParry and Stealthed as EnemyStealthed, and the creature must not take on the plain
    // Parry itself.
    enemy->setStateFlag(kEntityStateParry, true);
    enemy->setStateFlag(kEntityStateStealthed, true);
    enemy->setStateFlag(kEntityStateEnemyHit, true);
    s->updateCombatStates(0.05f);
    EXPECT_TRUE(s->hasFlag(kEntityStateEnemyParry));
    EXPECT_TRUE(s->hasFlag(kEntityStateEnemyStealthed));
    EXPECT_FALSE(s->hasFlag(kEntityStateParry));
    // HasEnemies stays clear although an enemy is set and that enemy carries the EnemyHit flag. No
    // event target was added here.
    EXPECT_FALSE(s->hasFlag(kEntityStateHasEnemies));
    // The status effects' states join in.
    s->giveEffect("Rimebind");
    // The effect's state is read after another update, since the flags are gathered there.
    s->updateCombatStates(0.05f);
    EXPECT_TRUE(s->hasFlag(kEntityStateMinorDistraction));
}

TEST_F(SentientTest, EnemiesNearAreThoseThatHuntTheCreature)
{
    auto* s = addCreature<TestCreature>("ClassWarden", 0, 0);
    EXPECT_FALSE(s->hasEnemiesNear(false, false, false, 0.0f)) << "nobody hunts it";
    auto* hunter = addCreature<TestCreature>("ClassWarden", 1000, 0);
    auto* other = addCreature<TestCreature>("ClassWarden", 100, 0);
    // Joining the event targets is what makes a creature count as a hunter. Before this call the
    // answer was no, although range 0 sets no limit.
    s->addEventTarget(hunter);
    EXPECT_TRUE(s->hasEnemiesNear(false, false, false, 0.0f)) << "range 0 has no limit";
    // The hunter stands 1000 units away, which is beyond 300. The teleport to 200 units below
    // brings it inside.
    EXPECT_FALSE(s->hasEnemiesNear(false, false, false, 300.0f));
    EXPECT_FALSE(s->isNoticedByEnemies());
    hunter->teleportTo(Position(0, Vector2(200, 0)));
    EXPECT_TRUE(s->isNoticedByEnemies());
    EXPECT_FALSE(s->hasEnemiesNear(true, false, false, 300.0f)) << "it hunts nobody yet";
    // With the first flag set, being an event target is not enough: the hunter's own enemy has to
    // be the creature asked about.
    hunter->enemy = s;
    EXPECT_TRUE(s->hasEnemiesNear(true, false, false, 300.0f));
    // The second flag widens that to the party. The hunter now goes for another warden, which
    // counts only once that warden has become a follower.
    hunter->enemy = other;
    EXPECT_FALSE(s->hasEnemiesNear(false, true, false, 300.0f));
    s->addFollower(other, 2);
    EXPECT_TRUE(s->hasEnemiesNear(false, true, false, 300.0f)) << "it hunts the party";
    EXPECT_TRUE(s->isInCombat());
    // A dead hunter is passed over even with no range limit and no flags, so the health is tested
    // apart from the distance.
    hunter->setHealth(0);
    EXPECT_FALSE(s->hasEnemiesNear(false, false, false, 0.0f)) << "the dead hunt nobody";
    s->removeEventTarget(hunter);
    EXPECT_EQ(s->getNumEventTargets(), 0);
}

TEST_F(SentientTest, TheNearestEventTargetPassesOverTheHiddenAndBreakable)
{
    auto* s = addCreature<TestCreature>("ClassWarden", 0, 0);
    EXPECT_EQ(s->getNearestEventTarget(false, false), nullptr);
    auto* hidden = addCreature<TestCreature>("ClassWarden", 50, 0);
    auto* breakable = addCreature<TestCreature>("ClassWarden", 80, 0);
    auto* tie1 = addCreature<TestCreature>("ClassWarden", 0, 120);
    auto* tie2 = addCreature<TestCreature>("ClassWarden", 120, 0);
    // The two at 120 units are added first and the nearest one last. Distance must therefore
    // decide over the order of the list, and the order only between equals, where tie1 stands
    // before tie2.
    for (Entity* e : {static_cast<Entity*>(tie1), static_cast<Entity*>(tie2), static_cast<Entity*>(breakable),
                      static_cast<Entity*>(hidden)})
        s->addEventTarget(e);
    hidden->setHidden(true);
    // The effect is marked by hand as one that damage breaks. The second flag of the search leaves
    // out its bearer, so that it is not chosen as a target.
    breakable->giveEffect("HexMark")->damageBreaks = true;
    // The flags move the answer outward step by step: 50 units with neither, 80 once the hidden
    // are skipped, 120 once the breakable are skipped too.
    EXPECT_EQ(s->getNearestEventTarget(false, false), hidden);
    EXPECT_EQ(s->getNearestEventTarget(true, false), breakable);
    EXPECT_EQ(s->getNearestEventTarget(true, true), tie1) << "a tie goes to the first in the list";
    hidden->setHidden(false);
    // Stealth takes the place of hiding, and the creature at 50 units must still be skipped. The
    // first flag covers both ways of being unseen.
    hidden->setStateFlag(kEntityStateStealthed, true);
    EXPECT_EQ(s->getNearestEventTarget(true, true), tie1);
}

TEST_F(SentientTest, DeathCancelsWhatWasUnderWayAndTellsTheHunters)
{
    // The class is registered under Entity before a hunter is made, and its handler is tied to the
    // EnemyKilled event type. Without the handler the event would not reach onEnemyKilled.
    TestHunter::info = gClassInfoRegistry->registerClass("TestHunter", "Entity", nullptr, nullptr);
    TestHunter::info->addHandler(Sentient::getEventType(Sentient::kEventEnemyKilled),
                                 makeEventHandler(&TestHunter::onEnemyKilled));
    auto* s = addCreature<TestCreature>("ClassWarden", 0, 0);
    auto* hunter = static_cast<TestHunter*>(addAt(0, 50, 0, new TestHunter()));
    auto* gone = static_cast<TestHunter*>(addAt(0, 55, 0, new TestHunter()));
    Entity* killer = addAt(0, 60, 0);
    s->addEventTarget(hunter);
    s->addEventTarget(gone);
    // One hunter is deleted after it joined the event targets. The death below must get past it
    // and still tell the one that is left.
    game->deleteEntity(gone, true);
    // Something has to be under way for death to cancel: the action would run 3 seconds, and no
    // step passes before the creature dies.
    s->startTimedAction(kTimedActionOpeningChest, 3.0f, Sentient::getEventType(Sentient::kEventUseEntity));
    EXPECT_TRUE(s->isUsing());
    s->setSolid(true);
    // The size is taken just before the death, so the comparison at the end covers only the events
    // that death itself makes.
    const int pool = gEventSystem->getPoolSize();
    s->death(killer);
    EXPECT_FALSE(s->isSolid());
    EXPECT_FALSE(s->isUsing());
    EXPECT_TRUE(link.commands.empty()) << "a creature without a client is told nothing";
    // No step runs between the death and these checks, so WhenKilled and EnemyKilled must both
    // have been handled inside the call.
    ASSERT_EQ(s->events.size(), 1u);
    EXPECT_EQ(s->events[0], "WhenKilled");
    ASSERT_EQ(hunter->killed.size(), 1u);
    EXPECT_EQ(hunter->killed[0], s);
    EXPECT_EQ(gEventSystem->getPoolSize(), pool) << "both events went back to the pool";
}

TEST_F(SentientTest, EquippingReplacesWhatWasWornAndDropsWhatCannotBeWorn)
{
    Sentient* s = makeCreature("ClassWarden", 10);
    s->equipItem(gDatabase->findEntry("TestBlade"), false, 0);
    Item* blade = s->getEquippedItem(kEquipedLocationHandPrimary);
    ASSERT_NE(blade, nullptr);
    EXPECT_EQ(s->getEquippedDefinitionIndex(kEquipedLocationHandPrimary), blade->getDefinitionIndex());
    s->equipItem(gDatabase->findEntry("TestBuckler"), false, 0);
    ASSERT_NE(s->getEquippedItem(kEquipedLocationHandSecondary), nullptr);
    // Two hands: both hands are cleared first.
    s->equipItem(gDatabase->findEntry("TestGreatBlade"), false, 0);
    EXPECT_EQ(s->getEquippedItem(kEquipedLocationHandPrimary)->getDefinition()->getName(), "TestGreatBlade");
    EXPECT_EQ(s->getEquippedItem(kEquipedLocationHandSecondary), nullptr);
    // Only the great blade is left. The blade and the buckler were removed and not just hidden
    // behind it.
    EXPECT_EQ(s->getOwnInventory()->countItems(kInventoryGroupIndexEquipment), 1);
    // A weapon the class cannot use clears the hand and is not kept anywhere.
    s->equipItem(gDatabase->findEntry("TestDagger"), false, 0);
    // The hand is emptied before the item is tried, so a refused weapon costs the creature what it
    // held: it ends with nothing rather than with the great blade.
    EXPECT_EQ(s->getEquippedItem(kEquipedLocationHandPrimary), nullptr);
    EXPECT_EQ(s->getOwnInventory()->countItems(kInventoryGroupIndexEquipment), 0);
    // A null entry has to be survived. The count of 0 below covers this call and the next, in
    // which the second argument asks for a random magic item.
    s->equipItem(nullptr, false, 0);
    s->equipItem(gDatabase->findEntry("TestBlade"), true, 0);
    EXPECT_EQ(s->getOwnInventory()->countItems(kInventoryGroupIndexEquipment), 0)
        << "random magic items come from the spawn system";
    delete s;
}

TEST_F(SentientTest, ASetIsCompleteWithAllItsPiecesWorn)
{
    auto* s = makeCreature<TestCreature>("ClassWarden", 10);
    // Both effects are loaded straight from their entries at level 1 and not given to the
    // creature, since completeness depends on what is worn and not on the effects it has.
    StatusEffectBase pair;
    pair.loadWithLevel(gDatabase->findEntry("MarchWardenPair"), 1);
    StatusEffectBase other;
    other.loadWithLevel(gDatabase->findEntry("Rimebind"), 1);
    EXPECT_FALSE(s->isItemSetComplete(&pair));
    s->equipItem(gDatabase->findEntry("MarchWardenHelm"), false, 0);
    ASSERT_NE(s->getEquippedItem(kEquipedLocationHead), nullptr);
    EXPECT_FALSE(s->isItemSetComplete(&pair)) << "one of two";
    s->equipItem(gDatabase->findEntry("MarchWardenCoat"), false, 0);
    ASSERT_NE(s->getEquippedItem(kEquipedLocationChest), nullptr);
    EXPECT_TRUE(s->isItemSetComplete(&pair));
    // An effect that belongs to no set is not complete, nor is null, even while a full set is
    // worn.
    EXPECT_FALSE(s->isItemSetComplete(&other));
    EXPECT_FALSE(s->isItemSetComplete(nullptr));
    // The set's own effect now gives its Vitality.
    s->giveEffect("MarchWardenPair");
    // The stats are summed anew after the effect is given. The Vitality then is the 32 the
    // creature has without the effect plus 4 from it.
    s->updateStats(false);
    EXPECT_EQ(s->getStat(kCharacterStatVitality), 32 + 4);
    delete s;
}

TEST_F(SentientTest, StatSumsSaturate)
{
    Sentient* s = makeCreature("ClassWarden", 10);
    Item* blade = newItem("TestBlade");
    // The blade brings the largest and the smallest 32-bit number into the sums. Adding on in
    // plain integers would overflow, which is undefined for signed numbers and often flips the
    // sign, so the totals have to stop at the limits.
    blade->statChanges.set(kCharacterStatStrength, INT32_MAX);
    blade->statChanges.set(kCharacterStatDexterity, INT32_MIN);
    ASSERT_EQ(s->placeItem(blade, kInventoryGroupIndexEquipment), 0);
    s->updateStats(false);
    EXPECT_EQ(s->getStat(kCharacterStatStrength), INT32_MAX);
    EXPECT_EQ(s->getStat(kCharacterStatDexterity), INT32_MIN);
    delete s;
}
