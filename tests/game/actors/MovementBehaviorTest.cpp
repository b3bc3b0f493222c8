// The behaviours that move an actor when it is not fighting, each alone on a
// sample monster: idling with its patrol and its sounds that others answer,
// the way home, the party's leader followed or joined, and the long walk.
#include <algorithm>
#include <cstdlib>

#include "engine/core/RandomSystem.h"
#include "tests/game/actors/ActorFixture.h"

namespace {

class MovementBehaviorTest : public ActorTest {
protected:
    template <class B>
    B* alone(const char* typeName, float x, float y, B* behavior, ScriptedActor** out)
    {
        auto* actor = spawn<ScriptedActor>(typeName, x, y);
        // Some sample monsters start hidden by chance, and a hidden one does not idle.
        actor->setHidden(false);
        actor->only(behavior);
        behavior->loadData(actor->getArchetype());
        *out = actor;
        return behavior;
    }
    // Every sound of the entity, or only those of that file.
    int soundsOf(const Entity* e, size_t from = 0, const String& file = String()) const
    {
        int n = 0;
        for (size_t i = from; i < link.sounds.size(); ++i)
            if (link.sounds[i].entity == e->getEntityNumber() && (file.empty() || link.sounds[i].file == file.c_str()))
                ++n;
        return n;
    }
    // Walls in the square of cells around the point, out to the ring.
    void wallAround(const Position& p, int ring, bool keepCentre)
    {
        const float g = gGameDefinitions->getGridSize();
        const float o = gGameDefinitions->getGridOffset();
        const int cx = static_cast<int>((p.x - o) / g + 0.5f);
        const int cy = static_cast<int>((p.y - o) / g + 0.5f);
        for (int dy = -ring; dy <= ring; ++dy)
            for (int dx = -ring; dx <= ring; ++dx)
                if (!(keepCentre && std::max(std::abs(dx), std::abs(dy)) < ring - 1))
                    wall(*field, cx + dx, cy + dy);
    }
};

} // namespace

TEST_F(MovementBehaviorTest, IdleWandersItsPatrolUnlessItMustNotMoveAndSoundsEitherWay)
{
    addPlayer(1000, 1000);
    ScriptedActor* still = nullptr;
    ScriptedActor* walker = nullptr;
    auto* stillIdle = alone("GreyWolf", 1300, 1000, new BehaviorIdle(), &still);
    auto* walkIdle = alone("GreyWolf", 1000, 1300, new BehaviorIdle(), &walker);
    for (BehaviorIdle* idle : {stillIdle, walkIdle}) {
        idle->data.minIdleThinkTime = idle->data.maxIdleThinkTime = 0.2f;
        idle->data.minStayStillTime = idle->data.maxStayStillTime = 0.5f;
        idle->data.minIdleSoundTime = idle->data.maxIdleSoundTime = 1.0f;
        idle->data.idleSoundChance = 1.0f;
    }
    // Their timers take the ranges through a copy of their own data.
    for (BehaviorIdle* idle : {stillIdle, walkIdle}) {
        BehaviorIdle ranges;
        ranges.data = idle->data;
        idle->copy(&ranges);
    }
    stillIdle->data.dontMove = true;
    Actor* foe = spawn("BarrowSkeleton", 1400, 1100);
    still->addEnemy(foe);
    still->setDirection(2);
    const Position stillHome = still->getPosition();
    bool wandered = false;
    bool backHome = false;
    for (int i = 0; i < 300; ++i) {
        steps(1);
        const float away = walker->getPosition().getDistanceTo(walker->getHome());
        // Home is off the placement grid: back means within its cell.
        if (away > 40.0f)
            wandered = true;
        else if (wandered && away < 16.0f)
            backHome = true;
    }
    EXPECT_TRUE(wandered);
    EXPECT_TRUE(backHome) << "a patrol goes out and back";
    EXPECT_FLOAT_EQ(still->getPosition().x, stillHome.x);
    EXPECT_FLOAT_EQ(still->getPosition().y, stillHome.y);
    EXPECT_EQ(still->getDirection(), 2) << "it never turned to its enemy";
    EXPECT_GE(soundsOf(still), 5) << "but it sounds";
    EXPECT_GE(soundsOf(walker), 1);
}

// The seed moves the draws made while the wolves are set up: whether one
// starts hidden, and when each first thinks.
class CallGroupTest : public MovementBehaviorTest, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(CallGroupTest, AWolfOfTheSameCallGroupAnswersEveryCallWithAnswerChanceOne)
{
    RandomSystem::seedStream(0, GetParam());
    addPlayer(1000, 1000);
    ScriptedActor* caller = nullptr;
    ScriptedActor* answerer = nullptr;
    ScriptedActor* lurker = nullptr;
    auto* calls = alone("GreyWolf", 1100, 1000, new BehaviorIdle(), &caller);
    auto* answers = alone("GreyWolf", 1000, 1100, new BehaviorIdle(), &answerer);
    auto* lurks = alone("GreyWolf", 1100, 1100, new BehaviorIdle(), &lurker);
    ASSERT_NE(caller->getIdleCallGroup(), nullptr);
    // A hidden monster does not idle, so it neither sounds nor answers.
    lurker->setHidden(true);
    for (BehaviorIdle* idle : {calls, answers, lurks}) {
        BehaviorIdle ranges;
        ranges.data = idle->data;
        ranges.data.minIdleSoundTime = ranges.data.maxIdleSoundTime = 1.0f;
        ranges.data.dontMove = true;
        idle->copy(&ranges);
    }
    calls->data.idleSoundChance = 1.0f;
    // The caller would answer the answer in turn: it does not.
    calls->data.idleSoundAnswerChance = 0.0f;
    for (BehaviorIdle* idle : {answers, lurks}) {
        idle->data.idleSoundChance = 0.0f;
        idle->data.idleSoundAnswerChance = 1.0f;
    }
    // Only the idle sound counts: the growl at first sight of the player is another.
    const String howl = calls->data.idleSound;
    ASSERT_FALSE(howl.empty());
    steps(200);
    calls->data.idleSoundChance = 0.0f;
    // The last call is answered within one sound time.
    steps(40);
    const int called = soundsOf(caller, 0, howl);
    EXPECT_GE(called, 4);
    EXPECT_EQ(soundsOf(answerer, 0, howl), called) << "every call answered";
    EXPECT_EQ(soundsOf(lurker, 0, howl), 0);
    // Without calls, its own chance of nothing holds again.
    const size_t mark = link.sounds.size();
    steps(200);
    EXPECT_EQ(soundsOf(answerer, mark), 0);
    EXPECT_EQ(soundsOf(caller, mark), 0);
}

INSTANTIATE_TEST_SUITE_P(Seeds, CallGroupTest, ::testing::Range(1u, 21u));

TEST_F(MovementBehaviorTest, AFailedWayHomeIsNotTriedAgainFromThereButAGuardIsTeleported)
{
    addPlayer(1000, 1000);
    ScriptedActor* wolf = nullptr;
    auto* home = alone("GreyWolf", 600, 600, new BehaviorReturnHome(), &wolf);
    wallAround(wolf->getHome(), 3, true);
    wolf->teleportTo(Position(0, Vector2(900, 900)));
    settle();
    EXPECT_FALSE(home->shouldRun()) << "its path failed from here";
    EXPECT_EQ(wolf->getCurrentBehavior(), nullptr);
    EXPECT_FALSE(wolf->isReturningHome());
    wolf->teleportTo(Position(0, Vector2(932, 900)));
    EXPECT_TRUE(home->shouldRun()) << "somewhere else it tries again";

    // A guard whose way home fails is put there.
    ScriptedActor* guard = nullptr;
    alone("BarrowSkeleton", 1400, 600, new BehaviorReturnHome(), &guard);
    guard->setGuard(true);
    wallAround(guard->getHome(), 3, true);
    guard->teleportTo(Position(0, Vector2(1400, 900)));
    settle();
    EXPECT_LT(guard->getPosition().getDistanceTo(guard->getHome()), 40.0f);
}

TEST_F(MovementBehaviorTest, AFollowerSprintsOnlyWhileItCatchesUp)
{
    TestFighter* leader = addPlayer(1000, 1000);
    ScriptedActor* follower = nullptr;
    auto* follow = alone("GreyWolf", 1400, 1000, new BehaviorFollowLeader(), &follower);
    follow->data.maxRange = 200;
    follow->data.maxOptimalRange = 80;
    follower->setLeader(leader);
    ASSERT_TRUE(follower->isLedByPlayer());
    bool sprinted = false;
    for (int i = 0; i < 200 && follower->getDistance(leader, false) >= 80.0f; ++i) {
        steps(1);
        if (follower->getCurrentBehavior() == follow)
            sprinted = sprinted || follower->isSprinting();
    }
    EXPECT_TRUE(sprinted);
    steps(2);
    EXPECT_EQ(follower->getCurrentBehavior(), nullptr);
    EXPECT_FALSE(follower->isSprinting());
    EXPECT_EQ(follower->getStat(kCharacterStatMovement), follower->getBaseSpeedValue());
}

TEST_F(MovementBehaviorTest, TeleportToLeaderAndAdventureStayWhereThereIsNowhereToGo)
{
    TestFighter* leader = addPlayer(1000, 1000);
    ScriptedActor* member = nullptr;
    auto* join = alone("GreyWolf", 1800, 1800, new BehaviorTeleportToLeader(), &member);
    join->data.maxRange = 300;
    join->data.maxOptimalRange = 48;
    member->setLeader(leader);
    wallAround(leader->getPosition(), 4, false);
    ASSERT_TRUE(join->shouldRun());
    join->start();
    EXPECT_FLOAT_EQ(member->getPosition().x, 1800.0f) << "all ten tries blocked";
    // With room round the leader it lands there.
    field->loadedData->collisionCells.assign(field->loadedData->collisionCells.size(), false);
    join->start();
    EXPECT_LT(member->getDistance(leader, false), 80.0f);

    // A wanderer on a level the World does not have finds no goal and stays.
    ScriptedActor* wanderer = nullptr;
    auto* roam = alone("GreyWolf", 1200, 1200, new BehaviorAdventure(), &wanderer);
    wanderer->setQuestAlwaysWander(true);
    EXPECT_TRUE(roam->shouldRun());
    wanderer->teleportTo(Position(gWorld->getLevelCount() + 5, Vector2(500, 500)));
    roam->think(0.05f);
    EXPECT_FALSE(wanderer->isMoving());
    // On the open field it sets off.
    wanderer->teleportTo(Position(0, Vector2(1200, 1200)));
    roam->think(0.05f);
    EXPECT_TRUE(wanderer->isMoving());
}

TEST_F(MovementBehaviorTest, AFailedWalkIsToldAgainWithoutASearchUntilItsTimeIsUpOrItsQuestionChanges)
{
    addPlayer(1000, 1000);
    ScriptedActor* wolf = nullptr;
    auto* walker = alone("GreyWolf", 600, 600, new ScriptedBehavior(kActorBehaviorMelee), &wolf);
    walker->run = true;
    settle();
    ASSERT_EQ(wolf->getCurrentBehavior(), walker);
    const Position walled(0, Vector2(760, 600));
    wallAround(walled, 2, false);
    const Position open(0, Vector2(600, 760));

    auto failures = [&] {
        return static_cast<int>(
            std::count(walker->running.begin(), walker->running.end(), kSimpleEventPathFindingFailed));
    };
    // One step of asking for the goal: the searches it ran and the failures it was told.
    auto ask = [&](const Position& goal) {
        const int searches = gPathFinder->getSearchCount();
        const int told = failures();
        wolf->moveTo(goal);
        steps(1);
        return std::pair(gPathFinder->getSearchCount() - searches, failures() - told);
    };
    using Asked = std::pair<int, int>;
    EXPECT_EQ(ask(walled), Asked(1, 1));
    const Position from = wolf->getPosition();
    // Answered by the failure, each step told so, until its time is up.
    int held = 0;
    Asked next;
    while ((next = ask(walled)) == Asked(0, 1) && held < 20)
        ++held;
    EXPECT_EQ(next, Asked(1, 1));
    EXPECT_NEAR(held, Actor::kWalkRetryTime / 0.05f, 1.0f);
    EXPECT_EQ(wolf->getPosition().x, from.x);
    EXPECT_EQ(wolf->getPosition().y, from.y);

    // After a search that found its way, or from another cell, it is searched at once.
    EXPECT_EQ(ask(walled), Asked(0, 1));
    EXPECT_EQ(ask(open), Asked(1, 0));
    wolf->teleportTo(from);
    EXPECT_EQ(ask(walled), Asked(1, 1)) << "a way found in between";
    wolf->teleportTo(Position(from.level, Vector2(from.x, from.y - 2.0f * gGameDefinitions->getGridSize())));
    EXPECT_EQ(ask(walled), Asked(1, 1)) << "from another cell";
}

TEST_F(MovementBehaviorTest, AChaseKeepsItsPathWhileItsEndStillReachesTheTargetAndSearchesWhenNot)
{
    ScriptedActor* wolf = nullptr;
    auto* chaser = alone("GreyWolf", 600, 600, new ScriptedBehavior(kActorBehaviorMelee), &wolf);
    chaser->run = true;
    TestFighter* prey = addPlayer(900, 600);
    settle();
    ASSERT_EQ(wolf->getCurrentBehavior(), chaser);
    const float g = gGameDefinitions->getGridSize();
    auto chase = [&] {
        const int searches = gPathFinder->getSearchCount();
        wolf->moveToEntity(prey);
        steps(1);
        return gPathFinder->getSearchCount() - searches;
    };
    auto shift = [&](float dx, float dy) {
        const Position& at = prey->getPosition();
        prey->setPosition(Position(at.level, Vector2(at.x + dx, at.y + dy)));
    };
    ASSERT_EQ(chase(), 1);
    ASSERT_GT(wolf->getPath().stepCount, 8);

    // The prey comes closer a cell at a time: the end of the path still reaches it.
    int searches = 0;
    for (int i = 0; i < 5; ++i) {
        shift(-g, 0.0f);
        searches += chase();
    }
    EXPECT_EQ(searches, 0);
    // A leap far off is searched at once.
    shift(0.0f, 240.0f);
    EXPECT_EQ(chase(), 1);

    // The path walked to its end is told as found.
    const size_t told = chaser->running.size();
    for (int i = 0; i < 200 && wolf->getPath().stepCount > 0; ++i)
        chase();
    EXPECT_EQ(wolf->getPath().stepCount, 0);
    EXPECT_NE(std::find(chaser->running.begin() + static_cast<std::ptrdiff_t>(told), chaser->running.end(),
                        kSimpleEventPathFindingSuccess),
              chaser->running.end());
}
