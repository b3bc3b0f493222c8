// What a creature does over time: timed actions and their progress bars on the
// client, melee blows timed on the attack animation, uses of other entities,
// identification, and raising and lowering skills.
#include "engine/objects/Event.h"
#include "render/model/ModelResource.h"
#include "tests/game/actors/CreatureFixture.h"

namespace {

// An entity that counts the uses it was given.
class TestUsable : public Entity {
public:
    // useEntity at once ends up here, while a timed use that has run its time ends in finishUse.
    // The two lists therefore tell a test which of the two paths an entity was reached by.
    void use(Entity* user) override { usedBy.push_back(user); }
    void finishUse(Entity* user) override { users.push_back(user); }
    std::vector<Entity*> usedBy;
    std::vector<Entity*> users;
};

// A player whose focus a test chooses.
class TestFocused : public TestFighter {
public:
    // Stands in for the entity the player looks at. A timed use asks for it when the bar ends, and
    // a skill request asks for it when it is given no target.
    Entity* getFocusEntity() const override { return focus; }
    void onItemIdentified(Item* item) override { identified.push_back(item); }
    Entity* focus = nullptr;
    std::vector<Item*> identified;
};

class SentientActionsTest : public CreatureTest {
protected:
    std::string extraDatabase() const override
    {
        // AlwaysIdentified 0 makes TestHexedBlade start unidentified, which the identification
        // test needs. TestPlainFigure is a ClassWarden with another model, one whose attack
        // animation carries no marker.
        return R"(
TestBlade { Type Item ItemType HandPrimary MinDamageBase 2 MaxDamageBase 3 Speed 1.2 }
TestHexedBlade { Type Item ItemType HandPrimary MinDamageBase 2 MaxDamageBase 3 Speed 1.2 AlwaysIdentified 0 }
TestPlainFigure { Base ClassWarden ModelName "Figure/figure.mdl" }
)";
    }
    const Event* type(int which) const { return Sentient::getEventType(which); }
    // Builds the command a client gets for a progress bar. The seconds are passed as text because
    // the tests compare whole strings, so they must be written with six decimals: "2.500000", not
    // "2.5".
    std::string timer(const Sentient* s, const char* seconds, int action) const
    {
        // The returned std::string copies the characters before the temporary String is destroyed.
        return String::format("timer %d %s %d", s->getEntityNumber(), seconds, action).c_str();
    }
    std::vector<std::string> sentTo(const Entity* e) const { return commandsTo(e->getEntityNumber()); }
};

} // namespace

TEST_F(SentientActionsTest, ATimedActionStartsOnceAndTellsTheClient)
{
    auto* p = addCreature<TestFighter>("ClassWarden", 0, 0);
    p->startTimedAction(kTimedActionOpeningChest, 2.5f, type(Sentient::kEventUseEntity));
    EXPECT_TRUE(p->isUsing());
    // The same kind of action is still pending, so this call is dropped whole: the 9 seconds
    // neither restart the event nor reach the client.
    p->startTimedAction(kTimedActionOpeningChest, 9.0f, type(Sentient::kEventUseEntity));
    EXPECT_EQ(sentTo(p), std::vector<std::string>({timer(p, "2.500000", 3)})) << "nothing while one is pending";
    // Another kind cancels it.
    p->startTimedAction(kTimedActionResurrecting, 4.0f, type(Sentient::kEventResurrect));
    // isUsing follows the pending use event only. It is false here although the resurrection that
    // replaced the use is still running.
    EXPECT_FALSE(p->isUsing());
    EXPECT_NE(p->findPostedEvent(type(Sentient::kEventResurrect)), nullptr);
    EXPECT_EQ(sentTo(p).back(), timer(p, "4.000000", 7));
    // A creature without a client starts the action all the same, silently.
    Sentient* s = addCreature("ClassWarden", 10, 0);
    // The link gathers the commands for all creatures, so the ones sent to p must go before the
    // list can show that s caused none.
    link.commands.clear();
    s->startTimedAction(kTimedActionCreatingGate, 1.0f, type(Sentient::kEventCreateGate));
    EXPECT_NE(s->findPostedEvent(type(Sentient::kEventCreateGate)), nullptr);
    EXPECT_TRUE(link.commands.empty());
}

TEST_F(SentientActionsTest, CancellingAUseAlwaysClearsTheBar)
{
    auto* p = addCreature<TestFighter>("ClassWarden", 0, 0);
    // Nothing is pending for either call. The use still sends a bar of 0 seconds and action 0, and
    // the skill sends nothing, so exactly one command is expected from the pair.
    p->cancelUseEntity();
    p->cancelSkillUse();
    EXPECT_EQ(sentTo(p), std::vector<std::string>({timer(p, "0.000000", 0)})) << "only the use sends when idle";
}

TEST_F(SentientActionsTest, ASecondSkillReplacesTheFirstButTheSameDoesNot)
{
    auto* p = addCreature<TestFighter>("ClassHexer", 0, 0, 5);
    Skill* bolt = p->getSkill(0, 0);
    // The skill stats follow one another from kCharacterStatSkill1, so + 1 is the stat of the
    // skill at (0, 1). It gets its point before the skill is fetched.
    p->getStats()->set(kCharacterStatSkill1 + 1, 1);
    Skill* mark = p->getSkill(0, 1);
    ASSERT_NE(bolt, nullptr);
    ASSERT_NE(mark, nullptr);
    // The fourth argument asks for the progress bar: this start sends one, the later start of mark
    // with false does not.
    EXPECT_TRUE(p->startSkillUse(bolt, 0.6f, nullptr, true, 1));
    // Refused because bolt itself is pending. The false result goes with no new bar, so the client
    // keeps showing the 0.6 seconds.
    EXPECT_FALSE(p->startSkillUse(bolt, 3.0f, nullptr, true, 1));
    EXPECT_EQ(sentTo(p), std::vector<std::string>({timer(p, "0.600000", 1)}));
    // Emptied so that the count below covers only what the replacement sends.
    p->simpleEvents.clear();
    // Replacing a skill ends the first one properly: its owner returns to the idle animation,
    // sends one SkillFinished event and clears the bar, and only then does mark wait.
    EXPECT_TRUE(p->startSkillUse(mark, 1.0f, p, false, 2));
    EXPECT_TRUE(p->isPlayingAnimation("idle"));
    ASSERT_EQ(p->simpleEvents.size(), 1u);
    EXPECT_EQ(p->simpleEvents[0].first, kSimpleEventSkillFinished);
    EXPECT_EQ(sentTo(p).back(), timer(p, "0.000000", 0)) << "the bar of the first goes; the second shows none";
    EXPECT_FALSE(p->startSkillUse(mark, 1.0f, p, false, 2));
    // Bolt is accepted again because mark is now the pending skill; the refusal concerns only the
    // skill that is waiting, not one used before.
    EXPECT_TRUE(p->startSkillUse(bolt, 1.0f, nullptr, false, 1));
}

TEST_F(SentientActionsTest, TheUseSkillEventRunsTheNextStepOfItsSkill)
{
    auto* p = addCreature<TestFighter>("ClassHexer", 0, 0, 5);
    Skill* bolt = p->getSkill(0, 0);
    ASSERT_NE(bolt, nullptr);
    ASSERT_TRUE(p->startSkillUse(bolt, 0.1f, nullptr, false, 2));
    link.commands.clear();
    // Three steps outlast the 0.1 second delay, so the event has run and has left the queue by the
    // next check.
    steps(3);
    EXPECT_EQ(p->findPostedEvent(type(Sentient::kEventUseSkill)), nullptr);
    // The effect step of a bolt without a target is refused: the owner goes back to idle.
    const std::string refused = String::format("usedSkill %d 0", bolt->getDefinition()->getDefinitionIndex()).c_str();
    // The whole list is compared, so the order counts as well: first the message to the player,
    // then the refusal that names the skill by its definition index.
    EXPECT_EQ(sentTo(p), std::vector<std::string>({"msg 5 \"$$NeedAnEnemy$$\"", refused}));
    EXPECT_EQ(p->simpleEvents.back().first, kSimpleEventSkillFinished);
}

TEST_F(SentientActionsTest, IdentifyingTakesItsTimeThenMarksTheItem)
{
    auto* p = addCreature<TestFocused>("ClassWarden", 0, 0, 10);
    Item* item = newItem("TestHexedBlade");
    ASSERT_EQ(p->addItemToInventory(item, kInventoryGroupIndexEquipment, false), 0);
    EXPECT_FALSE(item->identified);
    // The bar is sent at once, but the item changes only when the event arrives: after two steps
    // the 0.2 seconds are not over, after five they are.
    p->startIdentifyItem(item, 0.2f);
    EXPECT_EQ(sentTo(p), std::vector<std::string>({timer(p, "0.200000", 2)}));
    steps(2);
    EXPECT_FALSE(item->identified);
    steps(3);
    EXPECT_TRUE(item->identified);
    ASSERT_EQ(p->identified.size(), 1u);
    EXPECT_EQ(p->identified[0], item);
}

TEST_F(SentientActionsTest, UsingAnEntityAtOnceOrAfterTheBar)
{
    auto* p = addCreature<TestFocused>("ClassWarden", 0, 0);
    auto* usable = static_cast<TestUsable*>(addAt(0, 10, 0, new TestUsable()));
    // A client's number reaches only what the user could touch: here, on its level, alive.
    auto* far = static_cast<TestUsable*>(addAt(0, 2000, 0, new TestUsable()));
    auto* below = static_cast<TestUsable*>(addAt(1, 10, 0, new TestUsable()));
    // This user stands at 0 on level 0 with the entity 10 away, so the use goes through at once,
    // without a bar or a pending event.
    p->useEntity(usable->getEntityNumber());
    p->useEntity(far->getEntityNumber());
    p->useEntity(below->getEntityNumber());
    // Neither number belongs to an entity made here, and -1 is no valid number at all. Both calls
    // must return without adding a use.
    p->useEntity(1499);
    p->useEntity(-1);
    ASSERT_EQ(usable->usedBy.size(), 1u);
    EXPECT_EQ(usable->usedBy[0], p);
    EXPECT_TRUE(usable->users.empty());
    EXPECT_TRUE(far->usedBy.empty());
    EXPECT_TRUE(below->usedBy.empty());
    // The timed action is given no entity. It takes the focus when it ends, so the focus must be
    // set before the steps run.
    p->focus = usable;
    p->startTimedAction(kTimedActionOpeningChest, 0.1f, type(Sentient::kEventUseEntity));
    steps(4);
    EXPECT_EQ(usable->users.size(), 1u);
    p->setHealth(0);
    ASSERT_FALSE(p->isAlive());
    // A dead user is turned away although the entity is still within reach, so the count stays at
    // 1 from the first use.
    p->useEntity(usable->getEntityNumber());
    EXPECT_EQ(usable->usedBy.size(), 1u);
    EXPECT_FALSE(p->isUsing());
}

TEST_F(SentientActionsTest, TheBlowLandsOnTheAttackMarker)
{
    auto* a = addCreature<TestCreature>("ClassWarden", 0, 0);
    Sentient* enemy = addCreature("ClassWarden", 0, 20);
    a->attack();
    EXPECT_EQ(a->findPostedEvent(type(Sentient::kEventAttack)), nullptr) << "no enemy, no blow";
    a->enemy = enemy;
    enemy->setHidden(true);
    a->attack();
    EXPECT_EQ(a->findPostedEvent(type(Sentient::kEventAttack)), nullptr) << "no blow at a hidden enemy";
    enemy->setHidden(false);
    a->attack();
    Event* blow = a->findPostedEvent(type(Sentient::kEventAttack));
    ASSERT_NE(blow, nullptr);
    EXPECT_FLOAT_EQ(blow->delay, 7.0f / 20.0f) << "frame 7 at 20 frames a second";
    // The blow carries the enemy it was aimed at as an argument of the event.
    EXPECT_EQ(blow->readTarget(), enemy);
    EXPECT_TRUE(a->isPlayingAnimation("attack"));
    EXPECT_EQ(a->getAnimationPriority(), kAnimationPriorityAttak);
    EXPECT_EQ(a->getDirection(), 0) << "it faces the enemy, north";
    // A second swing replaces the first.
    a->attack();
    steps(1);
    // The queue is counted for the whole game: had the first blow stayed, there would be two. One
    // step is shorter than the 0.35 seconds of delay, so the second blow is still waiting.
    EXPECT_EQ(game->getNumQueuedEvents(), 1);
    // An animation without the marker strikes at once; a status effect can forbid it.
    auto* b = addCreature<TestCreature>("TestPlainFigure", 40, 0);
    b->enemy = enemy;
    b->attack();
    blow = b->findPostedEvent(type(Sentient::kEventAttack));
    ASSERT_NE(blow, nullptr);
    // Even a blow without delay is posted as an event and not dealt inside attack().
    EXPECT_FLOAT_EQ(blow->delay, 0.0f);
    // The waiting blow has to go first, or the last check would find it and not show whether the
    // new attack was refused.
    b->cancelPostedEvents(type(Sentient::kEventAttack));
    // A name without a database entry still yields an effect, whose flag can then be set by hand.
    b->giveEffect("TestNoSuchEntry")->cantAttack = true;
    b->attack();
    EXPECT_EQ(b->findPostedEvent(type(Sentient::kEventAttack)), nullptr);
}

TEST_F(SentientActionsTest, RaisingASkillCostsItsPointsAndMoney)
{
    auto* p = addCreature<TestFighter>("ClassWarden", 0, 0, 10);
    Stats& s = *p->getStats();
    // Enough for one raise only: 3 - 2 leaves 1 skill point and 30 - 24 leaves 6 money.
    s.set(kCharacterStatSkillPointsLeft, 3);
    s.set(kCharacterStatMoney, 30);
    // Cleave at 1: the next point costs 1 + 1 x 1 = 2 skill points and 2 x 12 money.
    p->increaseSkill(0, 0);
    EXPECT_EQ(s.get(kCharacterStatSkill1), 2);
    EXPECT_EQ(s.get(kCharacterStatLastSkillRaised), kCharacterStatSkill1);
    EXPECT_EQ(s.get(kCharacterStatSkillPointsLeft), 1);
    EXPECT_EQ(s.get(kCharacterStatMoney), 6);
    // Too few points: nothing; too little money: the message.
    p->increaseSkill(0, 0);
    EXPECT_EQ(s.get(kCharacterStatSkill1), 2);
    s.set(kCharacterStatSkillPointsLeft, 10);
    // Now the 10 points suffice, but 3 x 12 = 36 money is asked and 6 is there. Neither is taken
    // when the raise fails.
    p->increaseSkill(0, 0);
    EXPECT_EQ(s.get(kCharacterStatSkill1), 2);
    EXPECT_EQ(sentTo(p).back(), "msg 4 \"$$NotEnoughMoney$$\"");
    // Lowering gives the points back for three times the price.
    s.set(kCharacterStatMoney, 100);
    // Going from 2 to 1 returns the 2 points that step cost, 10 + 2 = 12, and takes 3 x 24 = 72
    // money, which leaves 28.
    p->decreaseSkill(0, 0);
    EXPECT_EQ(s.get(kCharacterStatSkill1), 1);
    EXPECT_EQ(s.get(kCharacterStatSkillPointsLeft), 12);
    EXPECT_EQ(s.get(kCharacterStatMoney), 100 - 3 * 24);
    p->decreaseSkill(0, 0);
    EXPECT_EQ(s.get(kCharacterStatSkill1), 1) << "3 x 12 for the first point is more than is left";
    s.set(kCharacterStatMoney, 100);
    p->decreaseSkill(0, 0);
    EXPECT_EQ(s.get(kCharacterStatSkill1), 0) << "down to StartingSkillLevel 0";
    p->decreaseSkill(0, 0);
    EXPECT_EQ(s.get(kCharacterStatSkill1), 0);
    // Positions outside the skills of the class; the calls only have to return.
    p->increaseSkill(3, 9);
    p->decreaseSkill(-1, 0);
}

TEST_F(SentientActionsTest, ASkillRequestTakesTheTargetOrTheFocus)
{
    auto* p = addCreature<TestFocused>("ClassHexer", 0, 0, 10);
    Sentient* enemy = addCreature("ClassWarden", 0, 100);
    Skill* bolt = p->getSkill(0, 0);
    ASSERT_NE(bolt, nullptr);
    p->faceEntity(enemy, false);
    // Reads the arguments of the pending use in the order they are stored: two integers, a flag
    // for a target, and the target if the flag is set. The result is null both when no use is
    // pending and when it has no target.
    auto targetOfPendingUse = [&]() -> SafeClass* {
        Event* pending = p->findPostedEvent(type(Sentient::kEventUseSkill));
        if (!pending)
            return nullptr;
        pending->readInt();
        pending->readInt();
        return pending->readBool() ? pending->readTarget() : nullptr;
    };
    p->useSkill(0, 0, enemy);
    EXPECT_EQ(targetOfPendingUse(), enemy);
    // Without this the second request would be refused as a repeat of the pending skill, and the
    // helper would find the old event with the same enemy in it.
    p->cancelSkillUse();
    p->focus = enemy;
    p->useSkill(0, 0, nullptr);
    EXPECT_EQ(targetOfPendingUse(), enemy) << "no target given: the focus";
    p->useSkill(7, 7, enemy);
}

TEST_F(SentientActionsTest, WhichChosenTargetsASkillAccepts)
{
    auto* p = addCreature<TestFocused>("ClassHexer", 0, 0, 10);
    // Stat + 15 belongs to the skill at (1, 0), the first of the second group.
    p->getStats()->set(kCharacterStatSkill1 + 15, 1);
    Sentient* stranger = addCreature("ClassWarden", 0, 100);
    Sentient* ally = addCreature("ClassWarden", 0, 50);
    // Stranger and ally are of the same class; only the party makes one of them a friend.
    p->addFollower(ally, 3);
    struct TestNpc : Entity {
        NpcType getNpcType() const override { return kNpcTypeVendorBasic; }
    };
    Entity* npc = addAt(0, 30, 0, new TestNpc());
    Skill* bolt = p->getSkill(0, 0);
    Skill* mend = p->getSkill(1, 0);
    ASSERT_NE(mend, nullptr);
    EXPECT_TRUE(bolt->canTarget(stranger));
    EXPECT_FALSE(bolt->canTarget(nullptr));
    EXPECT_TRUE(mend->canTarget(p));
    EXPECT_TRUE(mend->canTarget(ally));
    EXPECT_FALSE(mend->canTarget(stranger));
    EXPECT_TRUE(mend->canTarget(npc));
    // Without a covenant the townsman was accepted. With one, the user must have the same, so
    // setting 4 on p opens it again.
    npc->setCovenantIndex(4);
    EXPECT_FALSE(mend->canTarget(npc)) << "another covenant's townsman";
    p->setCovenantIndex(4);
    EXPECT_TRUE(mend->canTarget(npc));
    // A skill that needs neither an enemy nor a friend takes no chosen target.
    Sentient* warden = makeCreature("ClassWarden");
    warden->getStats()->set(kCharacterStatSkill1 + 15, 1);
    Skill* presence = warden->getSkill(1, 0);
    ASSERT_NE(presence, nullptr);
    EXPECT_FALSE(presence->canTarget(warden));
    delete warden;
}
