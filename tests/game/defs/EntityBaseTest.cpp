// The shared entity base on the staged sample models: the animation player's
// priority rules, loop values and events, model changes, and the distance,
// range, facing and sight tests.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "EntityFixture.h"
#include "game/defs/ItemBase.h"
#include "game/defs/SkillBase.h"

namespace {

using Events = std::vector<AnimationEvent>;

// Short names for the event lists below. An entry reads animation, event, frame, and the frame is
// -1 for a start or an end, which belong to no single frame.
constexpr int kFrame = kAnimationEventFrame;
constexpr int kStart = kAnimationEventStarted;
constexpr int kEnd = kAnimationEventEnded;

TEST_F(EntityTest, ConstructionGivesTheInitialState)
{
    const EntityBase e;
    // -1 stands for none: the levels, the entity number, the covenant, the animations and both
    // link ids start with it. The position counts as valid all the same.
    EXPECT_EQ(e.getPosition().level, -1);
    EXPECT_TRUE(e.getPosition().valid);
    EXPECT_EQ(e.getMovePosition().level, -1);
    EXPECT_EQ(e.getDirection(), 6);
    EXPECT_TRUE(e.isSolid());
    EXPECT_EQ(e.getSolidType(), kSolidTypeNormal);
    EXPECT_EQ(e.getEntityNumber(), -1);
    EXPECT_EQ(e.getCovenantIndex(), -1);
    EXPECT_EQ(e.getScale(), 1.0f);
    EXPECT_EQ(e.getAlpha(), 1.0f);
    EXPECT_FALSE(e.getModelHandle().isValid());
    EXPECT_EQ(e.getAnimation(), -1);
    EXPECT_EQ(e.getShownAnimation(), -1);
    EXPECT_EQ(e.getOverheadExtent(), Vector2());
    // Both start at 0, so the -1 expected afterwards proves that getLinkIds writes them.
    int entity = 0;
    int tag = 0;
    e.getLinkIds(entity, tag);
    EXPECT_EQ(entity, -1);
    EXPECT_EQ(tag, -1);
    EXPECT_EQ(e.getMeshMask(), BitArray(8, true));
}

// ---------------------------------------------------------------- priorities

TEST_F(EntityTest, PlayAnimationFollowsThePriorityRules)
{
    // Each case starts the walk at the priority in playing, runs it to frame 2 and then makes one
    // more request with the next four values. The expected priority can change even when nothing
    // starts: asking for the walk again at Movement lifts it from Idle to Movement, yet the call
    // returns false.
    struct Case {
        const char* what;
        int playing; // priority the walk was started with
        int index;
        int priority;
        bool force;
        bool interrupt;
        bool started;
        int priorityAfter;
    };
    // Without force, another animation needs a higher priority than the playing one, except that
    // Override starts even over Dying and ServerControlled gives way even to Idle. An interrupt
    // acts like force, but against the ClientSide priorities the plain comparison still decides:
    // Attak beats ClientSideMovement and Idle does not. Index -1 is refused even with force.
    const Case cases[] = {
        {"same index raises the priority", kAnimationPriorityIdle, kWalk, kAnimationPriorityMovement, false, false,
         false, kAnimationPriorityMovement},
        {"same index never raises to Override", kAnimationPriorityNone, kWalk, kAnimationPriorityOverride, false, false,
         false, kAnimationPriorityNone},
        {"same index never lowers", kAnimationPriorityAttak, kWalk, kAnimationPriorityIdle, false, false, false,
         kAnimationPriorityAttak},
        {"same index forced restarts", kAnimationPriorityIdle, kWalk, kAnimationPriorityIdle, true, false, true,
         kAnimationPriorityIdle},
        {"lower is refused", kAnimationPriorityMovement, kAttack, kAnimationPriorityIdle, false, false, false,
         kAnimationPriorityMovement},
        {"equal is refused", kAnimationPriorityMovement, kAttack, kAnimationPriorityMovement, false, false, false,
         kAnimationPriorityMovement},
        {"higher takes over", kAnimationPriorityMovement, kAttack, kAnimationPriorityAttak, false, false, true,
         kAnimationPriorityAttak},
        {"Override always starts", kAnimationPriorityDying, kAttack, kAnimationPriorityOverride, false, false, true,
         kAnimationPriorityOverride},
        {"ServerControlled never blocks", kAnimationPriorityServerControlled, kAttack, kAnimationPriorityIdle, false,
         false, true, kAnimationPriorityIdle},
        {"HighestPriority blocks", kAnimationPriorityHighestPriority, kAttack, kAnimationPriorityDying, false, false,
         false, kAnimationPriorityHighestPriority},
        {"interrupt forces", kAnimationPriorityAttak, kAttack, kAnimationPriorityMovement, false, true, true,
         kAnimationPriorityMovement},
        {"interrupt blocked by ClientSideIdle", kAnimationPriorityClientSideIdle, kAttack, kAnimationPriorityMovement,
         false, true, false, kAnimationPriorityClientSideIdle},
        {"interrupt blocked by ClientSideIdleStealth", kAnimationPriorityClientSideIdleStealth, kAttack,
         kAnimationPriorityClientSideIdleStealth, false, true, false, kAnimationPriorityClientSideIdleStealth},
        {"interrupt blocked by ClientSideMovement", kAnimationPriorityClientSideMovement, kAttack,
         kAnimationPriorityIdle, false, true, false, kAnimationPriorityClientSideMovement},
        {"higher beats ClientSideMovement", kAnimationPriorityClientSideMovement, kAttack, kAnimationPriorityAttak,
         false, true, true, kAnimationPriorityAttak},
        {"force takes over", kAnimationPriorityDying, kAttack, kAnimationPriorityIdle, true, false, true,
         kAnimationPriorityIdle},
        {"no such animation", kAnimationPriorityMovement, 99, kAnimationPriorityAttak, false, false, false,
         kAnimationPriorityMovement},
        {"no animation at all", kAnimationPriorityMovement, -1, kAnimationPriorityAttak, true, false, false,
         kAnimationPriorityMovement},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ModelEntity e;
        e.useFigure();
        // The walk loops while the request below asks for Hold, so the loop value read at the end
        // shows which of the two is in effect.
        ASSERT_TRUE(e.playAnimation(kWalk, c.playing, kAnimationLoop, true, false));
        // The walk runs at 16 frames a second, so 0.125 seconds bring it to frame 2. A new start
        // then shows as a return to 0.
        e.advanceAnimation(0.125f);
        ASSERT_EQ(e.getAnimationTime(), 2.0f);
        // The counter goes up by one with a start, even of the same animation. That tells a forced
        // restart of the walk from a walk that simply goes on.
        const int counter = e.getAnimationCounter();

        EXPECT_EQ(e.playAnimation(c.index, c.priority, kAnimationHold, c.force, c.interrupt), c.started);
        EXPECT_EQ(e.getAnimationPriority(), c.priorityAfter);
        if (c.started) {
            EXPECT_EQ(e.getAnimation(), c.index);
            EXPECT_EQ(e.getAnimationCounter(), counter + 1);
            EXPECT_EQ(e.getAnimationTime(), 0.0f);
            EXPECT_EQ(e.getAnimationLoopValue(), kAnimationHold);
            EXPECT_TRUE(e.hasAnimationStarted());
            // Drawn blended from where the walk was left.
            EXPECT_EQ(e.getBlendAnimation(), kWalk);
            // This is the frame the walk had reached. A restarted walk blends from its own earlier
            // frame in the same way.
            EXPECT_EQ(e.getBlendTime(), 2.0f);
        } else {
            EXPECT_EQ(e.getAnimation(), kWalk);
            EXPECT_EQ(e.getAnimationCounter(), counter);
            EXPECT_EQ(e.getAnimationTime(), 2.0f);
            // The playing animation again takes the new loop value; a refusal changes nothing.
            const bool same = c.index == kWalk && !c.force;
            EXPECT_EQ(e.getAnimationLoopValue(), same ? kAnimationHold : kAnimationLoop);
        }
    }
}

TEST_F(EntityTest, WithoutAModelNothingPlays)
{
    ModelEntity e;
    // Neither force nor Override helps when there is no model to play on. The lookups answer with
    // -1 or null, and update() passes without an event.
    EXPECT_FALSE(e.playAnimation(kIdle, kAnimationPriorityOverride, kAnimationLoop, true, false));
    EXPECT_FALSE(e.playAnimationByName("idle", kAnimationPriorityOverride, kAnimationLoop, true, false));
    EXPECT_EQ(e.findAnimationIndex("idle"), -1);
    EXPECT_EQ(e.getTagIndex("WeaponTag"), -1);
    EXPECT_EQ(e.getAnimationRecord(0), nullptr);
    e.update(1.0f);
    EXPECT_EQ(e.getAnimation(), -1);
    EXPECT_TRUE(e.events.empty());

    e.useFigure();
    // An empty name finds nothing even now that the model is there.
    EXPECT_FALSE(e.playAnimationByName("", kAnimationPriorityOverride, kAnimationLoop, true, false));
    EXPECT_EQ(e.findAnimationIndex(""), -1);
    EXPECT_EQ(e.findAnimationIndex("no such"), -1);
    // Names are matched without regard to case, for animations and for tags.
    EXPECT_EQ(e.findAnimationIndex("WALK"), kWalk);
    EXPECT_EQ(e.findAnimationRecord("Attack"), e.getAnimationRecord(kAttack));
    EXPECT_EQ(e.getTagIndex("weapontag"), 30);
    // 4 lies past the last animation of the figure.
    EXPECT_EQ(e.getAnimationRecord(4), nullptr);
}

// A second start in the same step keeps blending from what was last shown.
TEST_F(EntityTest, AStartInTheSameStepKeepsTheEarlierBlend)
{
    ModelEntity e;
    e.useFigure();
    ASSERT_TRUE(e.playAnimation(kWalk, kAnimationPriorityMovement, kAnimationLoop, true, false));
    e.advanceAnimation(0.125f);
    ASSERT_TRUE(e.playAnimation(kAttack, kAnimationPriorityAttak, kAnimationPlayOnce, false, false));
    // No time passes between the two starts, so no frame of the attack was shown. Blending from
    // the attack would make the figure jump; the source stays the walk at frame 2.
    ASSERT_TRUE(e.playAnimation(kDeath, kAnimationPriorityDying, kAnimationHold, false, false));
    EXPECT_EQ(e.getBlendAnimation(), kWalk);
    EXPECT_EQ(e.getBlendTime(), 2.0f);
}

// ---------------------------------------------------------------- loop values

TEST_F(EntityTest, TheLoopValueDecidesWhatHappensAtTheEnd)
{
    // The animation and time are those expected after the step that runs past the end, and held
    // tells whether the walk then stands on its last frame.
    struct Case {
        int loopValue;
        int animation;
        float time;
        bool held;
    };
    // The walk (16 frames) from frame 14 on by four frames.
    const Case cases[] = {
        {kAnimationLoop, kWalk, 2.0f, false},
        {kAnimationHold, kWalk, 15.99f, true},
        {kAnimationPlayOnce, kIdle, 0.0f, false},
        {7, kIdle, 0.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.loopValue);
        ModelEntity e;
        e.useFigure();
        ASSERT_TRUE(e.playAnimation(kWalk, kAnimationPriorityMovement, c.loopValue, true, false));
        // 0.875 x 16 = frame 14. The later step of 0.25 seconds adds 4 and reaches 18, past the 16
        // frames: looping wraps to 18 - 16 = 2, holding stops at 15.99, and both PlayOnce and the
        // value 7 go back to idle at 0.
        e.advanceAnimation(0.875f);
        ASSERT_EQ(e.getAnimationTime(), 14.0f);
        EXPECT_FALSE(e.hasAnimationFinished());
        EXPECT_FALSE(e.isAnimationOver(kWalk));

        e.advanceAnimation(0.25f);
        EXPECT_TRUE(e.hasAnimationFinished());
        EXPECT_TRUE(e.isAnimationOver(kWalk));
        EXPECT_EQ(e.getAnimation(), c.animation);
        EXPECT_FLOAT_EQ(e.getAnimationTime(), c.time);
        EXPECT_EQ(e.isAnimationHeld(), c.held);
        EXPECT_EQ(e.getBlendAnimation(), kWalk);
        // The walk ran past its end, so the blend starts from the last time inside it and not from
        // 18.
        EXPECT_FLOAT_EQ(e.getBlendTime(), 15.99f);
        if (c.animation == kIdle) {
            // Back to idle: Idle priority, looping.
            EXPECT_EQ(e.getAnimationPriority(), kAnimationPriorityIdle);
            EXPECT_EQ(e.getAnimationLoopValue(), kAnimationLoop);
        }
        // The finished mark belongs to the step that crossed the end. One more short step clears
        // it, except for the held walk, which stays finished.
        e.advanceAnimation(0.0625f);
        EXPECT_EQ(e.hasAnimationFinished(), c.held);
    }
}

// However long the step, the time comes back at once.
TEST_F(EntityTest, AHugeStepCannotLoopForever)
{
    // 3.0e38 is close to the largest float, about 3.4e38, so turning it into frames at 16 a second
    // leaves the range of a float. The last step is infinite from the start.
    const float steps[] = {1.0e6f, 3.0e38f, std::numeric_limits<float>::infinity()};
    for (const float step : steps) {
        SCOPED_TRACE(step);
        ModelEntity e;
        e.useFigure();
        e.runFor(kWalk, kAnimationPriorityMovement, kAnimationLoop, 0.5f);
        e.advanceAnimation(step);
        EXPECT_EQ(e.getAnimation(), kWalk);
        // The time must land inside the 16 frames for all three steps. Taking off one cycle at a
        // time would never end for an infinite step.
        EXPECT_GE(e.getAnimationTime(), 0.0f);
        EXPECT_LT(e.getAnimationTime(), 16.0f);
        // The rest of the cycle and the new one: never more than two cycles of events.
        EXPECT_LE(e.events.size(), 32u);

        ASSERT_TRUE(e.playAnimation(kDeath, kAnimationPriorityDying, kAnimationHold, true, false));
        e.advanceAnimation(step);
        EXPECT_TRUE(e.isAnimationHeld());
        // The death has 20 frames, so holding it stops just short of 20.
        EXPECT_FLOAT_EQ(e.getAnimationTime(), 19.99f);
    }
}

TEST_F(EntityTest, AStepThatIsNotANumberLeavesTheTime)
{
    ModelEntity e;
    e.useFigure();
    e.runFor(kWalk, kAnimationPriorityMovement, kAnimationLoop, 0.125f);
    // Comparisons with NaN are false, so a check against the end of the animation would not catch
    // it. Once added to the time it would stay there, because NaN plus any step is NaN again.
    e.advanceAnimation(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(e.getAnimationTime(), 2.0f);
    EXPECT_TRUE(e.events.empty());
    e.advanceAnimation(0.0625f);
    // 0.0625 x 16 is one frame, so both the time and the reporting go on from frame 2 as if the
    // bad step had not happened.
    EXPECT_EQ(e.events, (Events{{kWalk, kFrame, 3}}));
}

// ---------------------------------------------------------------- speed matching

TEST_F(EntityTest, AttackSpeedSetsTheLengthOfACycle)
{
    // The attack speed is the length of one cycle in milliseconds. 300 spreads the attack's 12
    // frames over 0.3 seconds, which gives 12 / 0.3 = 40 frames a second.
    struct Case {
        int animation;
        int attackSpeed;
        float fps;
    };
    const Case cases[] = {
        {kAttack, 0, 20.0f},                          // no attack speed: the record's own fps
        {kAttack, -100, 20.0f},                       // nor a negative one
        {kAttack, 1200, 10.0f},                       // 12 frames in 1.2 seconds
        {kAttack, 300, 40.0f},  {kWalk, 1200, 16.0f}, // the walk does not match attack speed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attackSpeed);
        ModelEntity e;
        e.useFigure();
        // Set before the start, because the frame rate is read right after it with no step in
        // between.
        e.attackSpeed = c.attackSpeed;
        ASSERT_TRUE(e.playAnimation(c.animation, kAnimationPriorityAttak, kAnimationLoop, true, false));
        EXPECT_FLOAT_EQ(e.getAnimationFps(), c.fps);
    }
}

TEST_F(EntityTest, MoveSpeedScalesAMatchingAnimation)
{
    ModelEntity e;
    e.useFigure();
    const float own = e.getAnimationRecord(kWalk)->getMoveSpeed();
    // With a pace of 0, twice the pace would be 0 too and the comparison below would prove
    // nothing.
    ASSERT_GT(own, 0.0f);
    ASSERT_TRUE(e.playAnimation(kWalk, kAnimationPriorityMovement, kAnimationLoop, true, false));
    e.advanceAnimation(0.125f);
    EXPECT_EQ(e.getAnimationTime(), 2.0f);
    // Twice the animation's own pace plays it twice as fast.
    e.moveSpeed = 2.0f * own;
    e.advanceAnimation(0.125f);
    // From frame 2, 0.125 x 16 x 2 adds 4 and gives 6.
    EXPECT_FLOAT_EQ(e.getAnimationTime(), 6.0f);
    // The idle does not match move speed.
    ASSERT_TRUE(e.playAnimation(kIdle, kAnimationPriorityIdle, kAnimationLoop, true, false));
    e.advanceAnimation(0.1f);
    // The entity still moves at twice the walk's pace, yet 0.1 seconds give one frame, which is
    // the idle's plain 10 frames a second.
    EXPECT_FLOAT_EQ(e.getAnimationTime(), 1.0f);
}

// ---------------------------------------------------------------- events

TEST_F(EntityTest, FrameEventsAreNotLostAcrossAWrap)
{
    ModelEntity e;
    e.useFigure();
    ASSERT_TRUE(e.playAnimation(kWalk, kAnimationPriorityMovement, kAnimationLoop, true, false));
    // After a model change only the start is reported in the first step.
    e.advanceAnimation(0.0f);
    EXPECT_EQ(e.events, (Events{{kWalk, kStart, -1}}));
    // Cleared between the steps, so that each list holds the events of one step.
    e.events.clear();
    // 0.8125 x 16 = 13, so frames 1 to 13 are passed and each is reported once.
    e.advanceAnimation(0.8125f);
    ASSERT_EQ(e.events.size(), 13u);
    EXPECT_EQ(e.events.front(), (AnimationEvent{kWalk, kFrame, 1}));
    EXPECT_EQ(e.events.back(), (AnimationEvent{kWalk, kFrame, 13}));
    e.events.clear();
    // From frame 13 by five frames: the end of the cycle, then its start.
    e.advanceAnimation(0.3125f);
    // 13 + 5 = 18 and 18 - 16 = 2. The two frames left in the old cycle are reported before the
    // three of the new one, in the order in which they are passed.
    EXPECT_FLOAT_EQ(e.getAnimationTime(), 2.0f);
    EXPECT_EQ(
        e.events,
        (Events{{kWalk, kFrame, 14}, {kWalk, kFrame, 15}, {kWalk, kFrame, 0}, {kWalk, kFrame, 1}, {kWalk, kFrame, 2}}));
}

// A step past the end of a play-once animation still reports the frames it
// ran past, before the animation ends and idle starts.
TEST_F(EntityTest, APlayOnceAnimationReportsItsLastFrames)
{
    ModelEntity e;
    e.useFigure();
    e.runFor(kWalk, kAnimationPriorityMovement, kAnimationPlayOnce, 0.8125f);
    // From frame 13 this step would reach 17, past the 16 frames. The idle that takes over begins
    // at 0, so it reports its frame 0 and none after it.
    e.advanceAnimation(0.25f);
    EXPECT_EQ(
        e.events,
        (Events{{kWalk, kFrame, 14}, {kWalk, kFrame, 15}, {kWalk, kEnd, -1}, {kIdle, kStart, -1}, {kIdle, kFrame, 0}}));
}

TEST_F(EntityTest, AChangeOfAnimationEndsOneAndStartsTheOther)
{
    ModelEntity e;
    e.useFigure();
    e.runFor(kWalk, kAnimationPriorityMovement, kAnimationLoop, 0.125f);
    ASSERT_TRUE(e.playAnimation(kAttack, kAnimationPriorityAttak, kAnimationPlayOnce, false, false));
    // The attack runs at 20 frames a second, so the step covers 2.5 frames and reaches 0, 1 and 2.
    // Frame 0 is reported here, unlike in the first step after a model change.
    e.advanceAnimation(0.125f);
    EXPECT_EQ(e.events, (Events{{kWalk, kEnd, -1},
                                {kAttack, kStart, -1},
                                {kAttack, kFrame, 0},
                                {kAttack, kFrame, 1},
                                {kAttack, kFrame, 2}}));
}

// A time put far outside the animation reports only frames the animation has.
TEST_F(EntityTest, FrameEventsStayWithinTheAnimation)
{
    ModelEntity e;
    e.useFigure();
    e.runFor(kWalk, kAnimationPriorityMovement, kAnimationLoop, 0.125f);
    // With animate off a step leaves the time alone, so the value set next stays and just the
    // reporting of frames is at work.
    e.animate = false;
    e.setAnimationTime(1.0e9f);
    e.advanceAnimation(0.125f);
    EXPECT_EQ(e.getAnimationTime(), 1.0e9f);
    // The walk was at frame 2, so 3 to 15 remain, which makes 13 events. Reporting up to the time
    // itself would mean about a billion.
    ASSERT_EQ(e.events.size(), 13u);
    EXPECT_EQ(e.events.front(), (AnimationEvent{kWalk, kFrame, 3}));
    EXPECT_EQ(e.events.back(), (AnimationEvent{kWalk, kFrame, 15}));
}

TEST_F(EntityTest, AFrozenAnimationStandsStill)
{
    ModelEntity e;
    e.useFigure();
    ASSERT_TRUE(e.playAnimation(kWalk, kAnimationPriorityMovement, kAnimationLoop, true, false));
    e.advanceAnimation(0.125f);
    ASSERT_EQ(e.getShownAnimation(), kWalk); // blended from itself once it runs
    ASSERT_TRUE(e.playAnimation(kAttack, kAnimationPriorityAttak, kAnimationLoop, false, false));
    // A step of 0 seconds leaves the blend from the walk in place, so the walk is still what is
    // shown. Freezing drops the blend and shows the attack at once.
    e.advanceAnimation(0.0f);
    EXPECT_EQ(e.getShownAnimation(), kWalk);
    e.freezeAnimation();
    EXPECT_EQ(e.getShownAnimation(), kAttack);
    e.events.clear();
    // At 20 frames a second this would be 10 frames; frozen, the time stays at 0 and no event is
    // sent.
    e.advanceAnimation(0.5f);
    EXPECT_EQ(e.getAnimationTime(), 0.0f);
    EXPECT_TRUE(e.events.empty());
    e.unfreezeAnimation();
    e.advanceAnimation(0.05f);
    // 0.05 x 20 = 1, so the half second spent frozen is not made up for.
    EXPECT_FLOAT_EQ(e.getAnimationTime(), 1.0f);
}

TEST_F(EntityTest, StoppingReturnsToIdle)
{
    ModelEntity e;
    e.useFigure();
    ASSERT_TRUE(e.playAnimation(kAttack, kAnimationPriorityAttak, kAnimationPlayOnce, true, false));
    e.advanceAnimation(0.1f);
    EXPECT_TRUE(e.isPlayingAnimation("ATTACK"));
    // The name has to be that of the playing animation; stopping another one leaves the attack
    // running.
    e.stopAnimationByName("walk");
    EXPECT_EQ(e.getAnimation(), kAttack);
    e.stopAnimationByName("Attack");
    EXPECT_EQ(e.getAnimation(), kIdle);
    EXPECT_EQ(e.getAnimationPriority(), kAnimationPriorityIdle);
    EXPECT_EQ(e.getBlendAnimation(), kAttack);
    // 0.1 x 20 = frame 2, the place in the attack from which the idle is blended.
    EXPECT_FLOAT_EQ(e.getBlendTime(), 2.0f);
    EXPECT_FALSE(e.isPlayingAnimation("attack"));
    // An animation counts as over also when it was stopped early and something else plays now.
    EXPECT_TRUE(e.isAnimationOver(kAttack));
    e.clearAnimationPriority();
    EXPECT_EQ(e.getAnimationPriority(), kAnimationPriorityNone);
}

TEST_F(EntityTest, UpdateStartsIdleOnceTheModelHasLoaded)
{
    ModelEntity e;
    Timer timer;
    timer.start(1.0f);
    // update() runs the entity's timers as well as its animation, so 1.0 - 0.25 = 0.75 is left.
    e.getTimers().add(&timer);
    e.useFigure();
    e.update(0.25f);
    EXPECT_FLOAT_EQ(timer.getRemaining(), 0.75f);
    // No animation was asked for: update() starts the idle itself and moves it on within the same
    // call, 0.25 x 10 = 2.5 frames.
    EXPECT_EQ(e.getAnimation(), kIdle);
    EXPECT_EQ(e.getAnimationPriority(), kAnimationPriorityIdle);
    EXPECT_EQ(e.getAnimationLoopValue(), kAnimationLoop);
    EXPECT_FLOAT_EQ(e.getAnimationTime(), 2.5f);
    // Frames 1 and 2 were passed too, but the first step after a model change reports just the
    // start.
    EXPECT_EQ(e.events, (Events{{kIdle, kStart, -1}}));
}

// ---------------------------------------------------------------- models

// The entity keeps its model and the last name's matches: a lookup still takes
// one draw of stream 0 as the model's own choice does, and a reloaded or new
// model is looked at anew.
TEST_F(EntityTest, AnimationLookupsFollowTheModel)
{
    ModelEntity e;
    e.useFigure();
    const ModelResource* figure = e.getModel();
    ASSERT_TRUE(figure);
    // The same seed before each compared lookup makes the draws comparable. The model's own choice
    // gives the expected index, and the raw number after it shows how far the stream has moved.
    RandomSystem::seedStream(0, 77);
    const int byModel = figure->findRandomAnimation("walk");
    const uint32_t afterModel = RandomSystem::randomRaw(0);
    RandomSystem::seedStream(0, 77);
    EXPECT_EQ(e.findAnimationIndex("walk"), byModel);
    EXPECT_EQ(e.findAnimationIndex("WALK"), kWalk);
    // Seeded again because the lookups above drew from the stream. If a remembered name took no
    // draw, the next raw number would differ from afterModel, and later random choices would
    // depend on what the entity remembers.
    RandomSystem::seedStream(0, 77);
    EXPECT_EQ(e.findAnimationIndex("Walk"), kWalk);
    EXPECT_EQ(RandomSystem::randomRaw(0), afterModel);

    // A reload of the models gives the figure a new resource object.
    gResourceSystem->reloadExtension("mdl", true, -1);
    // The pointer taken earlier belongs to the time before the reload, so the model is asked for
    // again and compared with what the resource system now holds.
    const ModelResource* reloaded = e.getModel();
    ASSERT_TRUE(reloaded);
    EXPECT_EQ(reloaded, gResourceSystem->get(e.getModelHandle()));
    EXPECT_EQ(e.findAnimationIndex("walk"), kWalk);

    e.setModel("Props/crate.mdl");
    // The crate has no walk, so an index kept from the figure would show up here.
    EXPECT_EQ(e.findAnimationIndex("walk"), -1);
    EXPECT_EQ(e.findAnimationIndex("idle"), 0);
    e.useFigure();
    EXPECT_EQ(e.findAnimationIndex("walk"), kWalk);
    EXPECT_EQ(e.findAnimationIndex("death"), kDeath);
    e.clearModel();
    // The same name was asked for just before, so a match kept beyond clearModel() would still
    // give kDeath.
    EXPECT_EQ(e.findAnimationIndex("death"), -1);
}

// The idle asked every step and another name between two of those asks keep
// their own matches: each name, in any order, still finds its animation, and
// a model change is seen by both.
TEST_F(EntityTest, NamesAskedInTurnEachFindTheirAnimation)
{
    ModelEntity e;
    e.useFigure();
    // The list has a return to an earlier name, a repeat in other letter case and a name with no
    // animation, so kept matches are both used again and replaced along the way.
    const struct {
        const char* name;
        int index;
    } asks[] = {{"idle", kIdle}, {"walk", kWalk}, {"idle", kIdle},   {"walk", kWalk},     {"attack", kAttack},
                {"idle", kIdle}, {"walk", kWalk}, {"death", kDeath}, {"attack", kAttack}, {"IDLE", kIdle},
                {"idle", kIdle}, {"no such", -1}, {"idle", kIdle}};
    for (const auto& ask : asks)
        EXPECT_EQ(e.findAnimationIndex(ask.name), ask.index) << ask.name;
    // Both names have been looked up on the figure, so a match of either that outlived the change
    // would give the wrong index.
    e.setModel("Props/crate.mdl");
    EXPECT_EQ(e.findAnimationIndex("walk"), -1);
    EXPECT_EQ(e.findAnimationIndex("idle"), 0);
    e.useFigure();
    EXPECT_EQ(e.findAnimationIndex("idle"), kIdle);
    EXPECT_EQ(e.findAnimationIndex("walk"), kWalk);
}

// A kept name is known by its address; asks by text between its asks, of its
// own text or another, and a model change still find each one's animation.
TEST_F(EntityTest, KeptNamesFindTheirAnimationAmongAsksByText)
{
    // Static objects keep their addresses until the program ends, so no other name can take over
    // an address that the entity may still remember.
    static const AnimationName keptIdle("idle");
    static const AnimationName keptWalk("walk");
    ModelEntity e;
    e.useFigure();
    // An entry asks either by kept name or by text, and the other pointer is null.
    const struct {
        const AnimationName* kept;
        const char* text;
        int index;
    } asks[] = {{&keptIdle, nullptr, kIdle},  {nullptr, "idle", kIdle},    {&keptIdle, nullptr, kIdle},
                {nullptr, "walk", kWalk},     {&keptWalk, nullptr, kWalk}, {&keptIdle, nullptr, kIdle},
                {nullptr, "attack", kAttack}, {&keptWalk, nullptr, kWalk}, {nullptr, "WALK", kWalk},
                {&keptIdle, nullptr, kIdle},  {nullptr, "death", kDeath},  {&keptIdle, nullptr, kIdle}};
    for (const auto& ask : asks)
        EXPECT_EQ(ask.kept ? e.findAnimationIndex(*ask.kept) : e.findAnimationIndex(ask.text), ask.index)
            << (ask.kept ? ask.kept->text.c_str() : ask.text);
    e.setModel("Props/crate.mdl");
    EXPECT_EQ(e.findAnimationIndex(keptWalk), -1);
    EXPECT_EQ(e.findAnimationIndex(keptIdle), 0);
    e.useFigure();
    EXPECT_EQ(e.findAnimationIndex(keptIdle), kIdle);
    EXPECT_EQ(e.findAnimationIndex(keptWalk), kWalk);
    EXPECT_TRUE(e.playAnimationByName(keptWalk, kAnimationPriorityIdle, kAnimationLoop, true, false));
    EXPECT_EQ(e.getAnimation(), kWalk);
}

TEST_F(EntityTest, SetModelChangesOnlyForANewPath)
{
    EntityBase plain;
    plain.setModel("Props/crate.mdl");
    // The base loads nothing itself.
    EXPECT_FALSE(plain.getModelHandle().isValid());
    // The stored name has the Models folder put in front of the path that was passed.
    EXPECT_EQ(plain.getModelName(), "Models/Props/crate.mdl");

    ModelEntity e;
    e.useFigure();
    // This count shows below whether a call led to a new model: it stays for the same path and for
    // an empty one, rises to 2 for the crate and stays there when the file is missing.
    EXPECT_EQ(e.requests, 1);
    EXPECT_EQ(e.getModelName(), "Models/Figure/figure.mdl");
    EXPECT_EQ(e.getOverheadExtent(), Vector2(64.0f, 64.0f));
    // Sets up what a model change would reset: a running animation and an overhead extent that
    // differs from the 64 by 64 the model came with.
    ASSERT_TRUE(e.playAnimation(kDeath, kAnimationPriorityDying, kAnimationHold, true, false));
    e.advanceAnimation(0.2f);
    const int counter = e.getAnimationCounter();
    e.setOverheadExtent(Vector2(10.0f, 20.0f));
    e.events.clear();

    // Paths are compared without regard to case, so this is the model already in use. An empty
    // path does not remove the model; clearModel() does that.
    e.setModel("MODELS/figure/Figure.MDL");
    e.setModel("");
    EXPECT_EQ(e.requests, 1);
    EXPECT_EQ(e.getModelName(), "Models/Figure/figure.mdl");
    EXPECT_EQ(e.getAnimation(), kDeath);
    EXPECT_EQ(e.getAnimationCounter(), counter);
    // The death runs at 15 frames a second, and 0.2 x 15 = 3 is where it was before the two calls.
    EXPECT_FLOAT_EQ(e.getAnimationTime(), 3.0f);
    EXPECT_EQ(e.getOverheadExtent(), Vector2(10.0f, 20.0f));
    EXPECT_TRUE(e.events.empty());

    // Another model ends the animation and resets it; the priority stays but
    // no longer blocks, since nothing plays.
    e.setModel("Props/crate.mdl");
    EXPECT_EQ(e.requests, 2);
    EXPECT_EQ(e.getModelName(), "Models/Props/crate.mdl");
    EXPECT_EQ(e.events, (Events{{kDeath, kEnd, -1}}));
    EXPECT_EQ(e.getAnimation(), -1);
    EXPECT_EQ(e.getBlendAnimation(), -1);
    EXPECT_EQ(e.getAnimationTime(), 0.0f);
    EXPECT_EQ(e.getAnimationPriority(), kAnimationPriorityDying);
    EXPECT_EQ(e.getAnimationCounter(), counter);
    // An extent set by hand does not outlive a change of model.
    EXPECT_EQ(e.getOverheadExtent(), Vector2(64.0f, 64.0f));
    EXPECT_TRUE(e.playAnimation(0, kAnimationPriorityIdle, kAnimationLoop, false, false));

    // A file that is not there is reported, and the entity goes on without a model.
    e.setModel("Figure/missing.mdl");
    EXPECT_EQ(e.requests, 2);
    EXPECT_FALSE(e.getModelHandle().isValid());
    // The name follows the request although no model stands behind it, so a name alone does not
    // prove that there is a model.
    EXPECT_EQ(e.getModelName(), "Models/Figure/missing.mdl");
    EXPECT_EQ(capture.errors(), std::vector<String>{"Couldn't find model Models/Figure/missing.mdl\n"});
    EXPECT_FALSE(e.blocksSight(false));
    // With a model this call would start the idle.
    e.update(0.1f);
    EXPECT_EQ(e.getAnimation(), -1);

    e.setModel("Props/crate.mdl");
    // Clearing empties the name too, unlike a request for a missing file.
    e.clearModel();
    EXPECT_FALSE(e.getModelHandle().isValid());
    EXPECT_TRUE(e.getModelName().empty());
    EXPECT_FALSE(e.playAnimation(0, kAnimationPriorityOverride, kAnimationLoop, true, false));
}

// ---------------------------------------------------------------- health, range, facing

TEST_F(EntityTest, AliveAndDeadNeedMaxHealth)
{
    // An entity whose max health is 0 or less is neither alive nor dead, whatever its health says.
    // Callers therefore cannot take one answer as the opposite of the other.
    struct Case {
        int maxHealth;
        int health;
        bool alive;
        bool dead;
    };
    const Case cases[] = {
        {0, 0, false, false}, {0, 5, false, false}, {-3, -1, false, false}, {1, 1, true, false},
        {10, 5, true, false}, {10, 0, false, true}, {10, -2, false, true},
    };
    for (const Case& c : cases) {
        EntityBase e;
        e.setMaxHealth(c.maxHealth);
        e.setHealth(c.health);
        EXPECT_EQ(e.isAlive(), c.alive) << c.maxHealth << " " << c.health;
        EXPECT_EQ(e.isDead(), c.dead) << c.maxHealth << " " << c.health;
    }
}

TEST_F(EntityTest, RangeIsUnderOnePointNineGridCells)
{
    EntityBase e;
    e.setPosition(Position(0, Vector2()));
    // Without a target the distance is a huge number and not 0, so comparing it with an ordinary
    // range comes out as too far.
    EXPECT_EQ(e.getDistance(nullptr, false), 10000000000.0f);
    EXPECT_EQ(e.getDistance(nullptr, true), 10000000000.0f);
    EXPECT_FALSE(e.isInRange(nullptr, nullptr));

    struct Case {
        float x;
        float radius;
        float otherRadius;
        float distance; // with the radii taken off
        bool inRange;
    };
    // 1.9 x GridSize 16 = 30.4.
    const Case cases[] = {
        {30.3f, 0.0f, 0.0f, 30.3f, true},  {30.4f, 0.0f, 0.0f, 30.4f, false}, {40.0f, 5.0f, 5.0f, 30.0f, true},
        {40.0f, 5.0f, 4.5f, 30.5f, false}, {3.0f, 5.0f, 5.0f, -7.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        EntityBase other;
        other.setPosition(Position(0, Vector2(c.x, 0.0f)));
        e.setRadius(c.radius);
        other.setRadius(c.otherRadius);
        EXPECT_FLOAT_EQ(e.getDistance(&other, false), c.x);
        // 40 - 5 - 4.5 = 30.5 is just outside 30.4, and the limit itself is outside too.
        // Overlapping entities give a negative distance, 3 - 10 = -7, which is in range.
        EXPECT_FLOAT_EQ(e.getDistance(&other, true), c.distance);
        EXPECT_EQ(e.isInRange(&other, nullptr), c.inRange);
    }
}

// A skill with a definition decides by its own range and cone test.
TEST_F(EntityTest, ASkillBringsItsOwnRange)
{
    SkillDefinition ranged;
    // The skill has a near limit as well: 20 is too close, 161 is too far, and 160 itself is still
    // in range, whereas the plain test leaves its limit out.
    ranged.minRange = 32.0f;
    ranged.maxRange = 160.0f;
    SkillBase withRange;
    withRange.setDefinition(&ranged);
    // A skill without a definition falls back to the plain limit of 30.4, so 20 is in range and
    // 160 is not.
    const SkillBase withoutDefinition;

    EntityBase e;
    e.setPosition(Position(0, Vector2()));
    struct Case {
        float y;
        const SkillBase* skill;
        bool inRange;
    };
    const Case cases[] = {
        {160.0f, &withRange, true}, {161.0f, &withRange, false},       {20.0f, &withRange, false},
        {20.0f, nullptr, true},     {20.0f, &withoutDefinition, true}, {160.0f, &withoutDefinition, false},
    };
    for (const Case& c : cases) {
        EntityBase other;
        other.setPosition(Position(0, Vector2(0.0f, c.y)));
        EXPECT_EQ(e.isInRange(&other, c.skill), c.inRange) << c.y;
    }
    EXPECT_FALSE(e.isInRange(nullptr, &withRange));
    // The skill's test takes both radii off too.
    EntityBase wide;
    wide.setPosition(Position(0, Vector2(0.0f, 170.0f)));
    wide.setRadius(10.0f);
    // 170 - 10 = 160, exactly the far limit of the skill.
    EXPECT_TRUE(e.isInRange(&wide, &withRange));
}

TEST_F(EntityTest, TheEquipmentGivesTheWeaponRequirement)
{
    // An entity whose one item is a sword in the primary hand. The base reads equipment through
    // the virtual getItem, and a slot that gives null has the requirement -1.
    class Armed : public EntityBase {
    public:
        ItemBase* getItem(int bag, int slot) override
        {
            return bag == kInventoryGroupIndexEquipment && slot == kEquipedLocationHandPrimary ? &sword : nullptr;
        }
        ItemBase sword;
    };
    Armed armed;
    armed.sword.itemRequirement = kItemRequirementWeaponSword;
    EXPECT_EQ(armed.getEquippedItemRequirement(kEquipedLocationHandPrimary), kItemRequirementWeaponSword);
    EXPECT_EQ(armed.getEquippedItemRequirement(kEquipedLocationHandSecondary), -1);
    EXPECT_EQ(EntityBase().getEquippedItemRequirement(kEquipedLocationHandPrimary), -1);
}

TEST_F(EntityTest, FacingTurnsToTheTargetOrAway)
{
    EntityBase e;
    e.setPosition(Position(0, Vector2()));
    struct Case {
        Vector2 target;
        bool away;
        Direction direction;
    };
    // Directions go round in eight steps of 45 degrees: 0 is +y, 2 is +x, 4 is -y and 6 is -x.
    // Facing away adds four steps and wraps at eight, so for (0, -10) it is 4 + 4 = 8, which is 0.
    const Case cases[] = {
        {{0.0f, 10.0f}, false, 0},    {{10.0f, 0.0f}, false, 2},   {{10.0f, 0.0f}, true, 6},
        {{-10.0f, -10.0f}, false, 5}, {{-10.0f, -10.0f}, true, 1}, {{0.0f, -10.0f}, true, 0},
    };
    for (const Case& c : cases) {
        e.faceTowards(Position(0, c.target), c.away);
        EXPECT_EQ(e.getDirection(), c.direction) << c.target.x << ", " << c.target.y << (c.away ? " away" : "");
    }
    EntityBase other;
    other.setPosition(Position(0, Vector2(0.0f, -10.0f)));
    e.faceEntity(&other, false);
    EXPECT_EQ(e.getDirection(), 4);
    // Neither null nor the entity itself gives a way to turn, so the 4 from the call before stays.
    e.faceEntity(nullptr, true);
    e.faceEntity(&e, true);
    EXPECT_EQ(e.getDirection(), 4);
}

// ---------------------------------------------------------------- sight and solidity

TEST_F(EntityTest, BlocksSightRules)
{
    enum Model { kNone, kFigure, kCrate };
    // Sight is blocked by the flag or by a model that blocks it, as the crate does and the figure
    // does not. This counts just while the entity is solid and its type is neither Gate nor
    // Transparent; ignoreState drops that condition but still needs the flag or the model.
    struct Case {
        const char* what;
        bool solid;
        const char* solidType;
        bool flag;
        Model model;
        bool ignoreState;
        bool blocks;
    };
    const Case cases[] = {
        {"a crate blocks", true, "Normal", false, kCrate, false, true},
        {"a figure does not", true, "Normal", false, kFigure, false, false},
        {"the flag blocks without a model", true, "Normal", true, kNone, false, true},
        {"nothing without flag or model", true, "Normal", false, kNone, false, false},
        {"the flag beats the figure", true, "Normal", true, kFigure, false, true},
        {"an open door does not", false, "Normal", true, kCrate, false, false},
        {"an open door ignoring state", false, "Normal", false, kCrate, true, true},
        {"a gate does not", true, "Gate", false, kCrate, false, false},
        {"a gate ignoring state", true, "Gate", false, kCrate, true, true},
        {"transparent does not", true, "Transparent", true, kNone, false, false},
        {"transparent ignoring state", true, "Transparent", true, kNone, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ModelEntity e;
        e.setSolid(c.solid);
        e.setSolidType(c.solidType);
        e.setBlocksSightFlag(c.flag);
        if (c.model == kFigure)
            e.setModel("Figure/figure.mdl");
        else if (c.model == kCrate)
            e.setModel("Props/crate.mdl");
        EXPECT_EQ(e.blocksSight(c.ignoreState), c.blocks);
    }
}

TEST_F(EntityTest, SolidTypesByName)
{
    struct Case {
        const char* name;
        SolidType type;
        bool reported;
    };
    // Names match without regard to case. An empty name gives Normal silently, while an unknown
    // one gives Normal and a report.
    const Case cases[] = {
        {"Gate", kSolidTypeGate, false},
        {"transparent", kSolidTypeTransparent, false},
        {"", kSolidTypeNormal, false},
        {"Bogus", kSolidTypeNormal, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The capture lasts for the whole test, so a report left from one case would be counted in
        // the next.
        capture.clear();
        EntityBase e;
        // Starting from a type other than Normal shows that the fallback really sets Normal and
        // does not just leave the old value.
        e.setSolidTypeValue(kSolidTypeTransparent);
        e.setSolidType(c.name);
        EXPECT_EQ(e.getSolidType(), c.type);
        EXPECT_EQ(capture.joined().find("Unknown SolidType name Bogus") != std::string::npos, c.reported);
    }
}

// ---------------------------------------------------------------- flags and meshes

TEST_F(EntityTest, FlagBitsAndMeshEntriesOutsideTheirRangeChangeNothing)
{
    EntityBase e;
    e.setStateFlag(3, true);
    // The flags fill 32 bits, so 31 is the last one. 32 and -1 have to be turned away before the
    // shift, which C++ leaves undefined for such amounts.
    e.setStateFlag(31, true);
    e.setStateFlag(32, true);
    e.setStateFlag(-1, true);
    EXPECT_EQ(e.getFlags(), (1u << 3) | (1u << 31));
    EXPECT_TRUE(e.hasFlag(31));
    EXPECT_FALSE(e.hasFlag(32));
    EXPECT_FALSE(e.hasFlag(-1));
    e.setStateFlag(3, false);
    // This takes a mask, where setStateFlag takes a bit number. Bit 31 stays set beside the new
    // one.
    e.addStateFlags(1u << kEntityStateHasEnemies);
    EXPECT_EQ(e.getFlags(), (1u << 31) | (1u << kEntityStateHasEnemies));
    e.clearStateFlags();
    EXPECT_EQ(e.getFlags(), 0u);

    // The mask has eight entries, so 8 is the first past the end. These calls must neither write
    // outside the mask nor make it longer.
    e.setMeshVisible(8, false);
    e.setMeshVisible(-1, false);
    EXPECT_EQ(e.getMeshMask(), BitArray(8, true));
    e.setMeshVisible(7, false);
    BitArray want(8, true);
    want[7] = false;
    EXPECT_EQ(e.getMeshMask(), want);
}

} // namespace
