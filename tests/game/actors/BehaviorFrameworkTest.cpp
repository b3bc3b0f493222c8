// The behaviour framework: the factory, data loading, the stacks the Game
// builds from the archetypes, and the actor's choice of its running behaviour.
#include "tests/game/actors/ActorFixture.h"

namespace {

class BehaviorFrameworkTest : public ActorTest {
protected:
    // The entries each bend one thing: a stack with a name in capitals and an unknown one, an
    // archetype naming idle data that does not exist, jump data with a single key, and an
    // archetype whose stack is missing.
    std::string extraDatabase() const override
    {
        return R"(
TestStack { Type BehaviorStack Behavior Melee Behavior IDLE Behavior Nonsense Behavior Pray Behavior Sleep }
TestMissingData { Base Beasts BehaviorStack TestStack IdleData NoSuchIdleData JumpData TestJumpData }
TestJumpData { Type BehaviorData MinRange 40 }
TestNoStack { Base Beasts BehaviorStack NoSuchStack }
TestMissingDataWolf { Type MonsterType Archetype TestMissingData Name "$$GreyWolf$$" MinLevel 1 MaxLevel 2 Rarity Normal }
)";
    }
    // Scripted behaviours of one test share the log, so the order of calls between them can be
    // compared as one list. The order in which they are added here is their order of priority.
    ScriptedBehavior* script(ScriptedActor* actor, ActorBehavior type)
    {
        auto* b = new ScriptedBehavior(type, &log);
        actor->add(b);
        return b;
    }
    // The behaviours keep a pointer to this list, so the actors holding them have to be deleted
    // before the fixture goes. The tests that use it delete theirs at their end.
    std::vector<std::string> log;
};

} // namespace

TEST_F(BehaviorFrameworkTest, TheFactoryMakesEachKindAndSleepsOnWhatItDoesNotKnow)
{
    // Each number below the count has to give a behaviour that reports the same number, so a type
    // added without its case in the factory is caught here.
    for (int t = 0; t < kActorBehaviorCount; ++t) {
        BehaviorBase* b = createBehavior(t);
        ASSERT_NE(b, nullptr) << actorBehaviorName(t);
        EXPECT_EQ(b->getType(), t);
        delete b;
    }
    ReportCapture capture;
    BehaviorBase* b = createBehavior(99);
    EXPECT_EQ(b->getType(), kActorBehaviorSleep);
    EXPECT_EQ(capture.errors(), std::vector<String>({"Could not create behavior 99\n"}));
    delete b;
    // The report about 99 is dropped first, so the zero count below speaks for the lookup by name
    // alone. That lookup ignores case and finds Retreat in silence.
    capture.clear();
    b = createBehaviorByName("rEtReAt");
    EXPECT_EQ(b->getType(), kActorBehaviorRetreat);
    EXPECT_EQ(capture.count(), 0u);
    delete b;
    b = createBehaviorByName("Dance");
    EXPECT_EQ(b->getType(), kActorBehaviorSleep);
    EXPECT_EQ(capture.errors(), std::vector<String>({"Unknown ActorBehavior name Dance\n"}));
    delete b;
    EXPECT_EQ(cloneBehavior(nullptr), nullptr);
}

TEST_F(BehaviorFrameworkTest, DataComesFromTheNamedEntryElseTheDefaultAndCopiesKeepIt)
{
    const MonsterArchetype* archetype = gGameDefinitions->findMonsterArchetype("TestMissingData");
    ASSERT_NE(archetype, nullptr);
    ReportCapture capture;
    BehaviorStack stack;
    stack.load("TestStack", archetype);
    // Melee, Idle, the unknown name as Sleep, Pray, then Sleep.
    ASSERT_EQ(stack.getBehaviors().count(), 5);
    // The order of the reports follows the stack: Idle, the second entry, misses its data before
    // the third entry's name turns out to be unknown. Each behaviour is thus made and given its
    // data before the next one.
    EXPECT_EQ(capture.errors(), std::vector<String>({"Couldn't find behavior data NoSuchIdleData\n",
                                                     "Unknown ActorBehavior name Nonsense\n"}));
    // The cast holds because the stack lists IDLE second, and the type check on the next line
    // confirms that capitals made no difference.
    auto* idle = static_cast<BehaviorIdle*>(stack.getBehaviors()[1]);
    EXPECT_EQ(idle->getType(), kActorBehaviorIdle);
    EXPECT_FLOAT_EQ(idle->data.idleDistance, 800.0f) << "BehaviorDataDefaultIdle";
    EXPECT_FLOAT_EQ(idle->data.idleSoundAnswerChance, 0.5f);
    EXPECT_EQ(idle->data.idleSound, "Sounds/wolfHowl.wav") << "from the archetype's own entry";
    auto* melee = static_cast<BehaviorMelee*>(stack.getBehaviors()[0]);
    EXPECT_FLOAT_EQ(melee->data.chaseTime, 10.0f);

    // A key the data entry does not give reads 0, whatever the construction value.
    BehaviorBase* jump = createBehavior(kActorBehaviorJump);
    // A behaviour straight from the factory has a value of its own, 0.5. It is checked before
    // loading so that the 0 afterwards is known to come from the load.
    EXPECT_FLOAT_EQ(static_cast<BehaviorJump*>(jump)->data.attemptChance, 0.5f);
    jump->loadData(archetype);
    EXPECT_FLOAT_EQ(static_cast<BehaviorJump*>(jump)->data.minRange, 40.0f);
    EXPECT_FLOAT_EQ(static_cast<BehaviorJump*>(jump)->data.attemptChance, 0.0f);
    BehaviorBase* copy = cloneBehavior(jump);
    // The clone carries the loaded values over: 40 from the entry, and 0 for the range the entry
    // leaves out.
    EXPECT_FLOAT_EQ(static_cast<BehaviorJump*>(copy)->data.minRange, 40.0f);
    EXPECT_FLOAT_EQ(static_cast<BehaviorJump*>(copy)->data.maxRange, 0.0f);
    // A behaviour of another class copies nothing.
    copy->copy(idle);
    EXPECT_FLOAT_EQ(static_cast<BehaviorJump*>(copy)->data.minRange, 40.0f);
    delete copy;
    delete jump;
}

TEST_F(BehaviorFrameworkTest, TheGameHoldsOneStackPerArchetypeAndActorsGetCopies)
{
    int withStack = 0;
    for (int i = 0; i < gGameDefinitions->getNumMonsterArchetypes(); ++i) {
        const MonsterArchetype* a = gGameDefinitions->getMonsterArchetype(i);
        // An archetype counts as soon as it names a stack, even one that does not exist, as
        // `TestNoStack` does. Comparing the totals afterwards also shows that no stack was made
        // for an archetype without a name.
        if (!a->entry->getString("BehaviorStack").empty()) {
            ++withStack;
            EXPECT_NE(game->findBehaviorStack(a), nullptr) << a->name;
        }
    }
    EXPECT_EQ(game->getNumBehaviorStacks(), withStack);
    // A stack entry that is missing leaves its stack empty, silently.
    const BehaviorStack* none = game->findBehaviorStack(gGameDefinitions->findMonsterArchetype("TestNoStack"));
    ASSERT_NE(none, nullptr);
    EXPECT_TRUE(none->getBehaviors().empty());

    Actor* wolf = spawn("GreyWolf", 100, 100);
    const BehaviorStack* pack = game->findBehaviorStack(wolf->getArchetype());
    ASSERT_NE(pack, nullptr);
    ASSERT_EQ(wolf->getBehaviors().count(), pack->getBehaviors().count());
    std::vector<int> types;
    for (int i = 0; i < wolf->getBehaviors().count(); ++i) {
        const BehaviorBase* own = wolf->getBehaviors()[static_cast<size_t>(i)];
        // The actor's behaviours must be other objects than those of the shared stack. Their state
        // and their owner belong to one actor, and sharing them would let two wolves change each
        // other.
        EXPECT_NE(own, pack->getBehaviors()[static_cast<size_t>(i)]);
        EXPECT_EQ(own->getActor(), wolf);
        types.push_back(own->getType());
    }
    EXPECT_EQ(types, (std::vector<int>{kActorBehaviorJump, kActorBehaviorUseSkill, kActorBehaviorMelee,
                                       kActorBehaviorReturnHome, kActorBehaviorIdle, kActorBehaviorSleep}));
    // No stack, no behaviour.
    Actor* bare = spawn("TestMissingDataWolf", 300, 100);
    // This one does have a stack: its archetype names `TestStack`, where the unknown name became a
    // Sleep, so all five entries are there.
    EXPECT_EQ(bare->getBehaviors().count(), 5);
    // A bare actor has neither type nor archetype and so gets no stack. After settling in the
    // world it must still get by with no behaviour, reported as -1.
    auto* plain = new Actor();
    plain->setPosition(Position(0, Vector2(500, 100)));
    game->addEntity(plain);
    settle();
    EXPECT_EQ(plain->getCurrentBehavior(), nullptr);
    EXPECT_EQ(plain->getCurrentBehaviorType(), -1);
}

TEST_F(BehaviorFrameworkTest, TheFirstThatWantsToRunWinsButOnlyAnEarlierOneDisplacesIt)
{
    auto* actor = new ScriptedActor();
    ScriptedBehavior* melee = script(actor, kActorBehaviorMelee);
    ScriptedBehavior* idle = script(actor, kActorBehaviorIdle);
    ScriptedBehavior* sleep = script(actor, kActorBehaviorSleep);
    // Sleep is willing throughout, so there is a behaviour to fall back on in each row. The log
    // shows it is asked just when nothing before it was chosen.
    sleep->run = true;
    // The rows form one sequence on the same actor: each starts with the behaviour the row before
    // left running. Moving or removing one changes what the next should log.
    struct Row {
        const char* what;
        bool meleeRun, meleeKeepOn, meleeMust, idleRun;
        ActorBehavior current;
        std::vector<std::string> asked;
    };
    // clang-format off
    const Row rows[] = {
        {"melee starts", true, true, false, true, kActorBehaviorMelee,
         {"Melee.shouldRun", "Melee.start", "Melee.think"}},
        {"while melee may go on, nothing after it is asked", false, true, false, true, kActorBehaviorMelee,
         {"Melee.shouldContinue", "Melee.think"}},
        {"melee stops, idle does not want to: sleep", false, false, false, false, kActorBehaviorSleep,
         {"Melee.shouldContinue", "Melee.end", "Melee.shouldRun", "Idle.shouldRun", "Sleep.shouldRun",
          "Sleep.start", "Sleep.think"}},
        {"melee takes over from sleep that may go on", true, true, false, false, kActorBehaviorMelee,
         {"Sleep.shouldContinue", "Melee.shouldRun", "Sleep.end", "Melee.start", "Melee.think"}},
        {"mustContinue holds it over shouldContinue", false, false, true, true, kActorBehaviorMelee,
         {"Melee.think"}},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        melee->run = row.meleeRun;
        melee->keepOn = row.meleeKeepOn;
        melee->mustOn = row.meleeMust;
        idle->run = row.idleRun;
        // Clearing the log leaves just the calls of this one choice. In the fourth row, for
        // example, Sleep is asked whether it may go on, Melee wants to run, and only then does
        // Sleep end. Idle, standing after Melee, is not asked.
        log.clear();
        actor->think(0.05f);
        EXPECT_EQ(actor->getCurrentBehaviorType(), row.current);
        EXPECT_EQ(log, row.asked);
    }
    delete actor;
}

TEST_F(BehaviorFrameworkTest, AFinishedBehaviourIsEndedAndStartedAgainInOneChoice)
{
    auto* actor = new ScriptedActor();
    ScriptedBehavior* melee = script(actor, kActorBehaviorMelee);
    ScriptedBehavior* sleep = script(actor, kActorBehaviorSleep);
    melee->run = true;
    sleep->run = true;
    actor->think(0.05f);
    // Melee finishes inside its own think. That alone does not drop it: it is still the running
    // behaviour, and the change comes with the next choice.
    melee->finishInThink = true;
    actor->think(0.05f);
    EXPECT_TRUE(melee->isFinished());
    // It tests finished in shouldContinue: dropped, then chosen again at once.
    melee->keepOn = false;
    // The flag is cleared before the next think, or the restarted Melee would finish again at once
    // and the check below would not find it unfinished.
    melee->finishInThink = false;
    log.clear();
    actor->think(0.05f);
    EXPECT_EQ(log, (std::vector<std::string>{"Melee.shouldContinue", "Melee.end", "Melee.shouldRun", "Melee.start",
                                             "Melee.think"}));
    EXPECT_FALSE(melee->isFinished());
    // One start from the first think and one from the restart. The second start also took back the
    // finished mark.
    EXPECT_EQ(melee->starts, 2);
    // The cool-down its end started counts down while another runs.
    melee->run = false;
    // Melee may neither go on nor start, so Sleep takes over and Melee's end starts the cool-down
    // anew.
    actor->think(0.05f);
    EXPECT_EQ(actor->getCurrentBehavior(), sleep);
    EXPECT_TRUE(melee->coolDown.isActive());
    // These 21 thinks add up to 1.05 s, enough for the cool-down to run out although Melee is not
    // thinking.
    for (int i = 0; i < 21; ++i)
        actor->think(0.05f);
    EXPECT_TRUE(melee->coolDown.isExpired());
    // Simple events: the running behaviour processes them, the others are notified.
    actor->processSimpleEvent(kSimpleEventHit, nullptr);
    EXPECT_EQ(sleep->running, std::vector<SimpleEvent>({kSimpleEventHit}));
    EXPECT_EQ(melee->notified, std::vector<SimpleEvent>({kSimpleEventHit}));
    EXPECT_TRUE(melee->running.empty());
    delete actor;
}

TEST_F(BehaviorFrameworkTest, PassedEventsReachTheRunningBehaviourAndTheDebugPrintNamesIt)
{
    auto* actor = new ScriptedActor();
    ReportCapture capture;
    // The print has to cope with an actor that has no behaviour at all yet, and names it None.
    actor->printDebugInfo();
    EXPECT_NE(capture.joined().find("Current behavior: None\n"), std::string::npos);
    ScriptedBehavior* sleep = script(actor, kActorBehaviorSleep);
    sleep->run = true;
    actor->think(0.05f);
    capture.clear();
    actor->printDebugInfo();
    EXPECT_NE(capture.joined().find("Current behavior: Sleep\n"), std::string::npos);
    delete actor;

    // A melee behaviour adds its own lines.
    TestFighter* player = addPlayer(100, 100);
    // The skeleton stands 40 units from the player and is told of it as an enemy, so Melee has
    // someone to fight once the world settles.
    Actor* skeleton = spawn("BarrowSkeleton", 140, 100);
    skeleton->addEnemy(player);
    settle();
    capture.clear();
    skeleton->printDebugInfo();
    EXPECT_EQ(skeleton->getCurrentBehaviorType(), kActorBehaviorMelee);
    // The two lines are searched for as one string, so the enemy's number must follow directly
    // after the behaviour's name.
    EXPECT_NE(capture.joined().find(
                  String::format("Current behavior: Melee\n  Current enemy: %d\n", player->getEntityNumber())),
              std::string::npos);
}
