// Parties: who leads and follows, the shares of kill experience, the limits,
// the loops a party may not form, and events passed round a party.
#include "engine/objects/ClassInfo.h"
#include "engine/objects/Event.h"
#include "tests/game/actors/CreatureFixture.h"

namespace {

class SentientPartyTest : public CreatureTest {
protected:
    // Only the x position varies, and it matters only to the test that asks for members in range.
    TestCreature* creature(float x = 0.0f) { return addCreature<TestCreature>("ClassWarden", x, 0); }
};

// A creature that hears of the kills of its party.
class TestPartyMember : public TestCreature {
public:
    // A class info of its own lets the kill handler be registered for this class without touching
    // Sentient. It is null until the test registers the class, which must happen before the first
    // member is created.
    static ClassInfo* info;
    ClassInfo* getClassInfo() const override { return info; }
    void onKillEvent(Event* event)
    {
        victims.push_back(event->readTarget());
        // The list is shared by all members, so it shows who heard of the kill in which order,
        // which the victims of each member alone could not.
        order.push_back(this);
    }
    std::vector<SafeClass*> victims;
    static std::vector<const TestPartyMember*> order;
};
ClassInfo* TestPartyMember::info = nullptr;
std::vector<const TestPartyMember*> TestPartyMember::order;

} // namespace

TEST_F(SentientPartyTest, SharesFollowTheSizeOfTheParty)
{
    TestCreature* leader = creature();
    // The values checked for parties of one, two and three, 1, 3/4 and 2/3, fit (n + 1) / (2n).
    // Each member gets less as the party grows, but the party as a whole gets more: 1, 1.5, 2.
    EXPECT_FLOAT_EQ(leader->getPartyShare(), 1.0f);
    TestCreature* a = creature(10);
    leader->addFollower(a, 4);
    for (TestCreature* c : {leader, a})
        EXPECT_FLOAT_EQ(c->getPartyShare(), 0.75f);
    TestCreature* b = creature(20);
    leader->addFollower(b, 4);
    for (TestCreature* c : {leader, a, b})
        EXPECT_NEAR(c->getPartyShare(), 2.0f / 3.0f, 1e-6f);
    // A leaver is back at 1.0, the rest shares as two.
    a->setLeader(nullptr);
    EXPECT_FLOAT_EQ(a->getPartyShare(), 1.0f);
    EXPECT_FLOAT_EQ(leader->getPartyShare(), 0.75f);
    EXPECT_FLOAT_EQ(b->getPartyShare(), 0.75f);
    leader->disbandParty();
    for (TestCreature* c : {leader, a, b}) {
        EXPECT_FLOAT_EQ(c->getPartyShare(), 1.0f);
        EXPECT_FALSE(c->isInParty());
    }
}

TEST_F(SentientPartyTest, APartyHasRoomForItsSizeLessTheLeader)
{
    struct Case {
        int maxSize;
        int followers;
    };
    // The size counts the leader: a limit of 4 admits three of the five creatures offered, and a
    // limit of 1 admits none.
    for (const Case c : {Case{1, 0}, Case{2, 1}, Case{4, 3}}) {
        SCOPED_TRACE(c.maxSize);
        TestCreature* leader = creature();
        for (int i = 0; i < 5; ++i)
            leader->addFollower(creature(10.0f * (i + 1)), c.maxSize);
        EXPECT_EQ(leader->getNumFollowers(), c.followers);
        EXPECT_FALSE(leader->canAddFollower(creature(), c.maxSize));
        // The limit of 10 leaves room, so only the missing creature can be the reason for the
        // refusal.
        EXPECT_FALSE(leader->canAddFollower(nullptr, 10));
    }
}

TEST_F(SentientPartyTest, JoiningAnotherPartyLeavesTheFirst)
{
    TestCreature* first = creature();
    TestCreature* second = creature(10);
    TestCreature* member = creature(20);
    first->addFollower(member, 4);
    // No explicit leaving is needed: joining the second party takes the member off the first one's
    // list.
    second->addFollower(member, 4);
    EXPECT_EQ(member->getLeader(), second);
    EXPECT_EQ(first->getNumFollowers(), 0);
    EXPECT_EQ(first->getFirstFollower(), nullptr);
    EXPECT_EQ(second->getFirstFollower(), member);
    EXPECT_TRUE(member->isInPartyWith(second));
    EXPECT_FALSE(member->isInPartyWith(first));
    EXPECT_FALSE(member->isInPartyWith(nullptr));
    Array<Sentient*> members;
    // Asked of a follower, the list still starts with the leader. The follower numbers below leave
    // the leader out.
    member->getPartyMembers(members);
    ASSERT_EQ(members.count(), 2);
    EXPECT_EQ(members[0], second);
    EXPECT_EQ(members[1], member);
    Array<int> numbers;
    second->getFollowerNumbers(numbers);
    ASSERT_EQ(numbers.count(), 1);
    EXPECT_EQ(numbers[0], member->getEntityNumber());
}

TEST_F(SentientPartyTest, NoPartyFormsALoop)
{
    TestCreature* a = creature();
    TestCreature* b = creature(10);
    TestCreature* c = creature(20);
    a->addFollower(a, 4);
    EXPECT_FALSE(a->isInParty()) << "nobody follows itself";
    a->addFollower(b, 4);
    b->addFollower(a, 4);
    EXPECT_EQ(a->getLeader(), nullptr) << "a leader does not follow its follower";
    EXPECT_EQ(b->getNumFollowers(), 0);
    // Nor, through a second leader, anyone below it.
    b->addFollower(c, 4);
    // A follower may lead others, so a, b and c form a chain. This link would close it to a ring,
    // in which the climb to the top leader has no end.
    c->addFollower(a, 4);
    EXPECT_EQ(a->getLeader(), nullptr);
    // The refused call must also leave the old link in place, so c still follows b.
    c->setLeader(c);
    EXPECT_EQ(c->getLeader(), b);
    EXPECT_EQ(c->getTopLeader(), a);
    EXPECT_TRUE(c->isInPartyWith(a));
}

TEST_F(SentientPartyTest, ADestroyedMemberLeavesItsParty)
{
    TestCreature* leader = creature();
    TestCreature* a = creature(10);
    TestCreature* b = creature(20);
    leader->addFollower(a, 4);
    leader->addFollower(b, 4);
    // Neither a nor, later, the leader may be touched after its deletion; the checks look only at
    // the creatures that remain.
    game->deleteEntity(a, true);
    EXPECT_EQ(leader->getNumFollowers(), 1);
    EXPECT_FLOAT_EQ(leader->getPartyShare(), 0.75f);
    game->deleteEntity(leader, true);
    // The party ends with its leader: b has no leader any more and is its own top leader.
    EXPECT_EQ(b->getLeader(), nullptr);
    EXPECT_EQ(b->getTopLeader(), b);
}

TEST_F(SentientPartyTest, PartyMembersInRangeAreTheLeadersFollowersThenTheLeader)
{
    TestCreature* lone = creature();
    Array<Sentient*> out;
    // A creature without a party gets an empty list, not one with itself in it, however wide the
    // range.
    lone->getPartyMembersInRange(out, 1000.0f);
    EXPECT_TRUE(out.empty());
    TestCreature* leader = creature(0);
    TestCreature* near = creature(100);
    TestCreature* far = creature(900);
    leader->addFollower(near, 4);
    leader->addFollower(far, 4);
    // Near is in its own list. From its place at 100 the leader is 100 away and far is 800 away,
    // so a range of 150 keeps the first and drops the second.
    near->getPartyMembersInRange(out, 150.0f);
    ASSERT_EQ(out.count(), 2);
    EXPECT_EQ(out[0], near);
    EXPECT_EQ(out[1], leader);
}

TEST_F(SentientPartyTest, AKillGoesRoundThePartyLeaderFirst)
{
    TestPartyMember::info = gClassInfoRegistry->registerClass("TestPartyMember", "Sentient", nullptr, nullptr);
    TestPartyMember::info->addHandler(Sentient::getEventType(Sentient::kEventSuccessfulKill),
                                      makeEventHandler(&TestPartyMember::onKillEvent));
    // The list is static and would keep entries from an earlier run of this test in the same
    // process.
    TestPartyMember::order.clear();
    auto* leader = addCreature<TestPartyMember>("ClassWarden", 0, 0);
    auto* a = addCreature<TestPartyMember>("ClassWarden", 10, 0);
    auto* b = addCreature<TestPartyMember>("ClassWarden", 20, 0);
    leader->addFollower(a, 4);
    leader->addFollower(b, 4);
    Entity* victim = addAt(0, 50, 0);
    // Taken before the kill to show that every event used to pass it round is back in the pool
    // when onKill returns.
    const int pool = gEventSystem->getPoolSize();
    // The last to join makes the kill, yet the leader hears of it first and then the followers in
    // the order they joined.
    b->onKill(victim);
    EXPECT_EQ(gEventSystem->getPoolSize(), pool);
    ASSERT_EQ(TestPartyMember::order.size(), 3u);
    EXPECT_EQ(TestPartyMember::order[0], leader);
    EXPECT_EQ(TestPartyMember::order[1], a);
    EXPECT_EQ(TestPartyMember::order[2], b);
    // Each member, the killer included, hears of the kill exactly once.
    for (TestPartyMember* m : {leader, a, b}) {
        ASSERT_EQ(m->victims.size(), 1u);
        EXPECT_EQ(m->victims[0], victim);
        ASSERT_EQ(m->events.size(), 1u) << "the status effects see it too";
        EXPECT_EQ(m->events[0], "SuccessfulKill");
    }
}
