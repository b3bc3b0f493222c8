/*
 * Drives skill lists and single skills through subclasses that count what happens to them. A list
 * is filled from the trees of a class by refresh, or one skill at a time by name; further calls to
 * refresh step the skills that have work. A skill finds its slot stat from its position, or from
 * the skill it links to, and reads its level from the owner's stats, which the tests set by hand.
 * The fixture loads the shared records and looks up the two classes before the test body runs.
 */
#include <gtest/gtest.h>

#include <functional>

#include "SkillDefsFixture.h"
#include "game/defs/CharacterClass.h"
#include "game/defs/SkillBase.h"

namespace {

// Blades names Nobody, which doesn't exist, to leave a gap at position 1. Both classes use Wits,
// so a change of class meets the same skills again at other positions.
const char* const kClasses = R"(
Slash { Base SkillRoot BaseCost 2 CostIncreasePerLevel 1 ReuseTime 4 }
Lunge { Base SkillRoot Linked Slash }
Guard { Base SkillRoot RequiresShield 1 }
Axe { Base SkillRoot WeaponType WeaponAxe }
Knack { Base SkillRoot BasicSkill 1 ReuseTime 3 }
Insight { Base SkillRoot StatReq Intelligence PointsReq 20 }
Whirl { Base SkillRoot NeedsEnemy 1 AllEnemies 1 }
Jab { Base SkillRoot NeedsEnemy 1 }
Blades { Type SkillTree Skill Slash Skill Nobody Skill Lunge }
Wits { Type SkillTree Skill Insight Skill Knack }
ClassFencer { Type Class Name Fencer SkillTree Blades SkillTree Wits }
ClassScholar { Type Class Name Scholar SkillTree Wits }
)";

// Counts the skill objects alive, so that a test sees which ones were remade.
struct CountedSkill : SkillBase {
    // Placed at a position, outside any list, unless made by a list.
    explicit CountedSkill(const SkillDefinition* d = nullptr, int tree = -1, int index = -1,
                          SkillEntity* owner = nullptr)
    {
        // Counts over all lists and loose skills of the process, temporaries included, and must be
        // matched by the destructor for the next test to start from 0.
        ++alive;
        setDefinition(d);
        setPosition(tree, index);
        setParent(owner);
    }
    ~CountedSkill() override { --alive; }
    void build() override { ++builds; }
    void update(float seconds) override
    {
        // The base step runs first because it counts the reuse timer down; the hook then sees the
        // reduced time. The counter is raised before the hook too, so the hook can tell which step
        // it is in.
        SkillBase::update(seconds);
        ++updates;
        if (onUpdate)
            onUpdate();
    }
    // Lets a test give a skill work to do without a running timer.
    bool stepsWhileReady() const override { return busy; }
    static inline int alive = 0;
    int builds = 0;
    int updates = 0;
    bool busy = false;
    // Called from inside the step, so a test can record the order of steps or start another
    // skill's timer in the middle of one.
    std::function<void()> onUpdate;
};

// Has the list make counting skills, which is what allows the tests to cast its skills to
// CountedSkill. The list owns what createSkill returns and deletes it on clear or on a change of
// class.
struct TestSkillList : SkillListBase {
    ~TestSkillList() = default;
    SkillBase* createSkill() override { return new CountedSkill(); }
    void onRebuilt(SkillEntity*, const CharacterClass* characterClass) override
    {
        ++rebuilds;
        lastClass = characterClass;
    }
    int rebuilds = 0;
    const CharacterClass* lastClass = nullptr;
};

class SkillListTest : public SkillDefsTest {
protected:
    // The base class must go first, since it sets up what loadSkills works with. A failed
    // assertion here keeps the test body from running, so the tests can use both classes without
    // checking them.
    void SetUp() override
    {
        SkillDefsTest::SetUp();
        loadSkills(kClasses);
        fencer = gGameDefinitions->findCharacterClass("Fencer");
        scholar = gGameDefinitions->findCharacterClass("Scholar");
        ASSERT_NE(fencer, nullptr);
        ASSERT_NE(scholar, nullptr);
    }
    const CharacterClass* fencer = nullptr;
    const CharacterClass* scholar = nullptr;
    // A member, so it outlives the lists local to a test, whose skills point to it.
    TestEntity owner;
};

} // namespace

TEST_F(SkillListTest, RebuildingFollowsTheClassTrees)
{
    TestSkillList list;
    // Without a class there is nothing to build. The result tells whether the list was rebuilt,
    // not whether it holds skills.
    EXPECT_FALSE(list.refresh(0.1f, &owner, nullptr));
    EXPECT_TRUE(list.refresh(0.1f, &owner, fencer));
    // The unknown name in Blades goes unreported.
    EXPECT_EQ(capture.count(), 0u);
    // Two from Blades, whose gap makes no object, and two from Wits.
    ASSERT_EQ(list.getNumSkills(), 4);
    // The empty position keeps the index of the one after it.
    EXPECT_EQ(list.findSkill(0, 0)->getDefinition(), skill("Slash"));
    EXPECT_EQ(list.findSkill(0, 1), nullptr);
    EXPECT_EQ(list.findSkill(0, 2)->getDefinition(), skill("Lunge"));
    EXPECT_EQ(list.findSkill(1, 1)->getDefinition(), skill("Knack"));
    EXPECT_EQ(list.findSkill(1, 1)->getOwner(), &owner);
    EXPECT_EQ(list.findSkillByName("Insight"), list.findSkill(1, 0));
    // Names are compared with their case.
    EXPECT_EQ(list.findSkillByName("insight"), nullptr);
    EXPECT_EQ(list.findSkillByDefinition(skill("Knack")), list.findSkill(1, 1));
    EXPECT_EQ(list.findSkillByDefinitionIndex(entry("Knack")->getIndex()), list.findSkill(1, 1));
    // One past the last skill gives null, so callers can probe an index.
    EXPECT_EQ(list.getSkill(4), nullptr);
    // "Linked" joins Lunge to Slash's slot.
    EXPECT_EQ(list.findSkill(0, 2)->getLink(), list.findSkill(0, 0));
    // Lunge sits at index 2 but shares the stat of Slash at index 0, so points in Slash raise
    // both.
    EXPECT_EQ(list.findSkill(0, 2)->getSkillStat(), kCharacterStatSkill1);
    EXPECT_EQ(list.rebuilds, 1);
    EXPECT_EQ(list.lastClass, fencer);

    // The same class again only updates, and a skill with nothing to do is passed over.
    const SkillBase* first = list.getSkill(0);
    EXPECT_FALSE(list.refresh(0.1f, &owner, fencer));
    EXPECT_EQ(list.rebuilds, 1);
    EXPECT_EQ(list.getSkill(0), first);
    EXPECT_EQ(static_cast<const CountedSkill*>(first)->updates, 0);

    // Rebuilding for the same class reuses the objects.
    list.rebuild(&owner, fencer);
    EXPECT_EQ(list.getNumSkills(), 4);
    EXPECT_EQ(list.getSkill(0), first);
    // Built once by refresh and once more by rebuild, on the same object; the count of live
    // objects stays at 4.
    EXPECT_EQ(static_cast<const CountedSkill*>(first)->builds, 2);
    EXPECT_EQ(CountedSkill::alive, 4);
}

TEST_F(SkillListTest, AClassChangeMakesNewSkillObjects)
{
    TestSkillList list;
    list.refresh(0.0f, &owner, fencer);
    list.findSkillByName("Knack")->startReuseTimer();
    ASSERT_FALSE(list.findSkillByName("Knack")->isReady());
    EXPECT_TRUE(list.refresh(0.0f, &owner, scholar));
    // The four old objects are gone as soon as refresh returns, and the two of Wits have taken
    // their place. Although both classes have Knack, its object is not carried over.
    EXPECT_EQ(CountedSkill::alive, 2);
    ASSERT_EQ(list.getNumSkills(), 2);
    EXPECT_EQ(list.findSkill(0, 1)->getDefinition(), skill("Knack"));
    // The running timer went with the old object.
    EXPECT_TRUE(list.findSkill(0, 1)->isReady());
    list.clear();
    EXPECT_EQ(CountedSkill::alive, 0);
}

TEST_F(SkillListTest, SkillsAddedByNameFixTheList)
{
    TestSkillList list;
    list.refresh(0.0f, &owner, fencer);
    SkillBase* slash = list.findSkillByName("Slash");
    // The list's own object moves to the new position.
    EXPECT_EQ(list.addSkillByName("Slash", &owner, 0, 7), slash);
    // Slash was moved and not added a second time, so the number stays.
    EXPECT_EQ(list.getNumSkills(), 4);
    EXPECT_EQ(slash->getIndex(), 7);
    EXPECT_TRUE(list.isFixed());
    // An unknown name adds nothing, and neither does the null definition further down. Jab is in
    // none of the fencer's trees, so it gets a new object and brings the list to 5.
    EXPECT_EQ(list.addSkillByName("Nobody", &owner, 0, 8), nullptr);
    EXPECT_NE(list.addSkillByName("Jab", &owner, 0, 5), nullptr);
    EXPECT_EQ(list.getNumSkills(), 5);
    EXPECT_EQ(list.addSkill(nullptr, &owner, 0, 9), nullptr);

    // Fixed: a new class changes nothing.
    EXPECT_FALSE(list.refresh(0.0f, &owner, scholar));
    EXPECT_EQ(list.getNumSkills(), 5);
    // The class on record stays as well, so the scholar is not half taken over.
    EXPECT_EQ(list.getClass(), fencer);
}

TEST_F(SkillListTest, SlotStatsFollowTheLinkChain)
{
    // The chain runs from linked through middle to target, and the position at its end, tree 1 and
    // index 3, gives the stat. The positions of the other two play no part.
    CountedSkill target(skill("Slash"), 1, 3);
    CountedSkill middle(skill("Lunge"), 0, 0);
    CountedSkill linked(skill("Lunge"), 2, 9);
    middle.setLink(&target);
    linked.setLink(&middle);
    EXPECT_EQ(linked.getSkillStat(), 28);
    EXPECT_EQ(target.getSkillStat(), 28);

    // A BasicSkill or an unplaced skill anywhere in the chain: no slot.
    CountedSkill basic(skill("Knack"), 0, 0);
    // A stat of 0 stands for no slot. The answer comes from the end of the chain, although linked
    // itself has a proper position.
    middle.setLink(&basic);
    EXPECT_EQ(linked.getSkillStat(), 0);
    CountedSkill unplaced(skill("Slash"), -1, -1);
    middle.setLink(&unplaced);
    EXPECT_EQ(linked.getSkillStat(), 0);

    // Links round in a circle end too.
    middle.setLink(&linked);
    EXPECT_EQ(linked.getSkillStat(), 0);
    EXPECT_EQ(middle.getSkillStat(), 0);
    linked.setLink(&linked);
    EXPECT_EQ(linked.getSkillStat(), 0);
}

TEST_F(SkillDefsTest, MutualLinksFromDataEnd)
{
    // The links resolve in both directions, although Pong stands after Ping. With just one of them
    // found, Ping would report the stat of its own position and not 0.
    loadSkills(R"(
Ping { Base SkillRoot Linked Pong }
Pong { Base SkillRoot Linked Ping }
Pair { Type SkillTree Skill Ping Skill Pong }
ClassPair { Type Class Name Pair SkillTree Pair }
)");
    TestEntity owner;
    TestSkillList list;
    list.refresh(0.0f, &owner, gGameDefinitions->findCharacterClass("Pair"));
    ASSERT_EQ(list.getNumSkills(), 2);
    EXPECT_EQ(list.getSkill(0)->getSkillStat(), 0);
    EXPECT_EQ(list.getSkill(0)->getLevel(), 0);
}

TEST_F(SkillListTest, LevelsFromTheOwner)
{
    // A bait: a skill without a slot that read this stat would come out at level 9.
    owner.stats.set(kCharacterStatBaseStrength, 9);
    owner.stats.set(kCharacterStatSkill1, 3);
    owner.stats.set(kCharacterStatIntelligence, 20);
    EXPECT_EQ(CountedSkill(skill("Slash"), 0, 0, &owner).getLevel(), 3);
    // No owner means no stats to read, and no definition means nothing to learn; both give level 0
    // and not a failure.
    EXPECT_EQ(CountedSkill(skill("Slash"), 0, 0).getLevel(), 0);
    EXPECT_EQ(CountedSkill(nullptr, 0, 0, &owner).getLevel(), 0);
    // A BasicSkill is known from the start, at level 1 without owner or position.
    EXPECT_EQ(CountedSkill(skill("Knack"), -1, -1).getLevel(), 1);
    // This level is not bought but comes from the stat: 20 Intelligence against a PointsReq of 20
    // gives 1.
    EXPECT_EQ(CountedSkill(skill("Insight"), 1, 0, &owner).getLevel(), 1);
    // A bought skill without a slot is not learnt, whatever BaseStrength holds.
    EXPECT_EQ(CountedSkill(skill("Slash"), 4, 0, &owner).getLevel(), 0);

    // The increase counts for the full level, 2 + 3 * 1 = 5, unlike the per-level values of a
    // skill, which begin to grow at level 2. Insight sets no cost.
    EXPECT_EQ(CountedSkill(skill("Slash"), 0, 0).getCostForLevel(3), 5);
    EXPECT_EQ(CountedSkill(skill("Insight"), 1, 0).getCostForLevel(3), 0);

    // Insight's next level needs more Intelligence than the owner has.
    TestSkillList list;
    list.refresh(0.0f, &owner, fencer);
    // A copy, so that lowering Intelligence leaves the owner as it is. Insight asks for 20: with
    // 20 nothing is lacking, with 19 it is found. No skill in the list asks for Spirit.
    Stats stats = owner.stats;
    EXPECT_EQ(list.findSkillLackingStat(stats, kCharacterStatIntelligence), nullptr);
    stats.set(kCharacterStatIntelligence, 19);
    EXPECT_EQ(list.findSkillLackingStat(stats, kCharacterStatIntelligence), list.findSkillByName("Insight"));
    EXPECT_EQ(list.findSkillLackingStat(stats, kCharacterStatSpirit), nullptr);
}

TEST_F(SkillListTest, ReuseTiming)
{
    // One point in Slash, whose reuse time is 4 seconds.
    owner.stats.set(kCharacterStatSkill1, 1);
    CountedSkill slash(skill("Slash"), 0, 0, &owner);
    EXPECT_TRUE(slash.isReady());
    EXPECT_FLOAT_EQ(slash.getReuseFraction(), 0.0f);
    slash.startReuseTimer();
    EXPECT_FALSE(slash.isReady());
    EXPECT_FLOAT_EQ(slash.getReuseFraction(), 1.0f);
    // Half of the 4 seconds are gone, so the fraction left is 2 / 4.
    slash.update(2.0f);
    EXPECT_FLOAT_EQ(slash.getReuseFraction(), 0.5f);
    EXPECT_FLOAT_EQ(slash.getReuseRemaining(), 2.0f);
    // Longer than the 2 seconds that remain: the timer stops at zero, and the fraction does not
    // turn negative.
    slash.update(2.5f);
    EXPECT_TRUE(slash.isReady());
    EXPECT_FLOAT_EQ(slash.getReuseFraction(), 0.0f);

    // A skill without reuse time is ready at once.
    CountedSkill jab(skill("Jab"), 0, 1, &owner);
    jab.startReuseTimer();
    EXPECT_TRUE(jab.isReady());
    EXPECT_FLOAT_EQ(jab.getReuseFraction(), 0.0f);
}

// Only skills with work take their step: those busy while ready, in list
// order, and every skill while a reuse timer counts, down to zero; a timer
// started by an earlier skill's step counts in that same step.
TEST_F(SkillListTest, StepsGoToTheSkillsWithWork)
{
    owner.stats.set(kCharacterStatSkill1, 1);
    TestSkillList list;
    list.refresh(0.0f, &owner, fencer);
    auto* slash = static_cast<CountedSkill*>(list.findSkillByName("Slash"));
    auto* lunge = static_cast<CountedSkill*>(list.findSkillByName("Lunge"));
    auto* insight = static_cast<CountedSkill*>(list.findSkillByName("Insight"));
    auto* knack = static_cast<CountedSkill*>(list.findSkillByName("Knack"));
    ASSERT_TRUE(slash && lunge && insight && knack);
    // The list asks which are busy when it next steps after a change.
    lunge->busy = true;
    // Lunge already has this position, so the call changes nothing in the list except that it
    // counts as a change. Without it the list would not notice that busy was set.
    list.addSkill(skill("Lunge"), &owner, 0, 2);
    std::vector<const CountedSkill*> order;
    for (CountedSkill* s : {slash, lunge, insight, knack})
        s->onUpdate = [&order, s] { order.push_back(s); };

    // The first step of Lunge, which the hook below relies on when it looks for the second.
    list.refresh(0.05f, &owner, fencer);
    EXPECT_EQ(order, (std::vector<const CountedSkill*>{lunge}));

    // Lunge's step uses Knack, later in the list: Knack counts from this step on.
    order.clear();
    lunge->onUpdate = [&] {
        order.push_back(lunge);
        // The second step is the next refresh, so Knack's timer starts there and just once.
        if (lunge->updates == 2)
            knack->startReuseTimer();
    };
    list.refresh(0.5f, &owner, fencer);
    EXPECT_EQ(order, (std::vector<const CountedSkill*>{lunge, knack}));
    // Knack's 3 seconds have already lost the 0.5 of the step in which they started.
    EXPECT_FLOAT_EQ(knack->getReuseRemaining(), 2.5f);

    // Slash, earlier in the list, starts while the others are walked in full.
    slash->startReuseTimer();
    order.clear();
    list.refresh(1.0f, &owner, fencer);
    EXPECT_EQ(order, (std::vector<const CountedSkill*>{slash, lunge, knack}));
    EXPECT_FLOAT_EQ(slash->getReuseRemaining(), 3.0f);
    EXPECT_FLOAT_EQ(knack->getReuseRemaining(), 1.5f);

    // Knack reaches zero and stops; Slash counts on to its end.
    order.clear();
    // Knack has 1.5 seconds left and still gets this step, which ends its timer; from the next one
    // on it is passed over. Slash goes from 3 to 1.
    list.refresh(2.0f, &owner, fencer);
    EXPECT_TRUE(knack->isReady());
    EXPECT_FLOAT_EQ(slash->getReuseRemaining(), 1.0f);
    order.clear();
    list.refresh(2.0f, &owner, fencer);
    EXPECT_EQ(order, (std::vector<const CountedSkill*>{slash, lunge}));
    EXPECT_TRUE(slash->isReady());
    order.clear();
    list.refresh(2.0f, &owner, fencer);
    // Both timers have run out, and Lunge goes on because it is still busy. Insight had neither a
    // timer nor work in the whole test.
    EXPECT_EQ(order, (std::vector<const CountedSkill*>{lunge}));
    EXPECT_EQ(insight->updates, 0);
}

TEST_F(SkillListTest, WeaponRequirementsAndFacing)
{
    CountedSkill guard(skill("Guard"), 0, 0);
    CountedSkill axe(skill("Axe"), 0, 1);
    CountedSkill slash(skill("Slash"), 0, 2);
    // A value of -1 is an empty hand. Guard looks for the shield in the secondary hand and Axe for
    // its weapon in the primary one, so the last row satisfies one without the other. A cape in
    // the secondary hand is no shield.
    struct Case {
        int primary;
        int secondary;
        bool guardOk;
        bool axeOk;
    } cases[] = {
        {-1, -1, false, false},
        {kItemRequirementWeaponAxe, kItemRequirementShield, true, true},
        {kItemRequirementWeaponSword, kItemRequirementCape, false, false},
        {kItemRequirementWeaponAxe, -1, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.primary << " " << c.secondary);
        TestEntity user;
        user.primary = c.primary;
        user.secondary = c.secondary;
        EXPECT_EQ(guard.meetsWeaponRequirement(&user), c.guardOk);
        EXPECT_EQ(axe.meetsWeaponRequirement(&user), c.axeOk);
        EXPECT_TRUE(slash.meetsWeaponRequirement(&user));
    }
    // Without a user there are no hands to look at, so the requirement fails.
    EXPECT_FALSE(guard.meetsWeaponRequirement(nullptr));
    TestEntity user;
    Stats stats;
    EXPECT_EQ(guard.getUseResult(&user, stats, nullptr, 0), kSkillUseWeaponRequirement);
    // Slash has no owner here and so level 0, yet it passes. The answer for a skill not learnt, in
    // the next line, comes from the missing definition.
    EXPECT_EQ(slash.getUseResult(&user, stats, nullptr, 0), kSkillUseOk);
    EXPECT_EQ(CountedSkill(nullptr, 0, 0).getUseResult(&user, stats, nullptr, 0), kSkillUseNotLearnt);

    CountedSkill whirl(skill("Whirl"), 0, 3);
    CountedSkill jab(skill("Jab"), 0, 4);
    TestEntity rooted;
    rooted.turns = false;
    // Whirl hits all enemies and has no one to turn to, and Slash, further down, needs no enemy.
    // Jab does turn, unless its user can't; with no user given it is taken as able to.
    EXPECT_FALSE(whirl.shouldFaceTarget(nullptr));
    EXPECT_FALSE(whirl.shouldFaceTarget(&user));
    EXPECT_TRUE(jab.shouldFaceTarget(nullptr));
    EXPECT_TRUE(jab.shouldFaceTarget(&user));
    EXPECT_FALSE(jab.shouldFaceTarget(&rooted));
    EXPECT_FALSE(slash.shouldFaceTarget(&user));
}

// More skills than the list keeps bits for in place: the later ones step too,
// in order, and a timer started in the step counts when its skill comes later.
TEST_F(SkillDefsTest, ALongListStepsItsLaterSkillsToo)
{
    // The class has no trees, so the skills are added by name below. That fixes the list, and the
    // refresh calls then step it without rebuilding it.
    std::string text = "ClassMany { Type Class Name Many }\n";
    for (int i = 0; i < 140; ++i)
        text += "Many" + std::to_string(i) + " { Base SkillRoot BasicSkill 1 ReuseTime 2 }\n";
    loadSkills(text);
    const CharacterClass* many = gGameDefinitions->findCharacterClass("Many");
    ASSERT_NE(many, nullptr);
    TestEntity owner;
    TestSkillList list;
    std::vector<CountedSkill*> skills;
    // Index i goes to skill i, so the numbers recorded later can be read as positions in the list.
    for (int i = 0; i < 140; ++i)
        skills.push_back(static_cast<CountedSkill*>(
            list.addSkillByName(String(("Many" + std::to_string(i)).c_str()), &owner, 0, i)));
    ASSERT_EQ(list.getNumSkills(), 140);
    std::vector<int> order;
    // The hook takes i by value, as the loop variable is gone by the time it runs.
    for (int i = 0; i < 140; ++i)
        skills[static_cast<size_t>(i)]->onUpdate = [&order, i] { order.push_back(i); };
    skills[3]->busy = true;
    skills[100]->busy = true;
    skills[70]->startReuseTimer();
    // Replaces the recording hook of this one skill. In its first step it starts one timer behind
    // itself in the list, 139, and one before itself, 64.
    skills[100]->onUpdate = [&] {
        order.push_back(100);
        if (skills[100]->updates == 1) {
            skills[139]->startReuseTimer();
            skills[64]->startReuseTimer();
        }
    };

    // Skill 139 is still to come and loses the 0.5 at once, 2 - 0.5 = 1.5. Skill 64 has been
    // passed, so it keeps its full 2 seconds and steps from the next refresh on.
    list.refresh(0.5f, &owner, many);
    EXPECT_EQ(order, (std::vector<int>{3, 70, 100, 139}));
    EXPECT_FLOAT_EQ(skills[70]->getReuseRemaining(), 1.5f);
    EXPECT_FLOAT_EQ(skills[139]->getReuseRemaining(), 1.5f);
    EXPECT_FLOAT_EQ(skills[64]->getReuseRemaining(), 2.0f);
    order.clear();
    // Ends the timers of 70 and 139, which had 1.5 seconds left, and leaves 64 with 0.5.
    list.refresh(1.5f, &owner, many);
    EXPECT_EQ(order, (std::vector<int>{3, 64, 70, 100, 139}));
    order.clear();
    // The last step of 64, longer than the time it has left. After it just the two busy skills
    // remain.
    list.refresh(1.0f, &owner, many);
    EXPECT_EQ(order, (std::vector<int>{3, 64, 100}));
    order.clear();
    list.refresh(1.0f, &owner, many);
    EXPECT_EQ(order, (std::vector<int>{3, 100}));
}
