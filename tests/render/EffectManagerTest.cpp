// The effect manager and the effect files: random values, the three readers,
// the find rules, the frame's step and the owners' visibility.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/render/EffectsFixture.h"
#include "tests/support/ReportCapture.h"

namespace {

// Checks how effect text turns into values and definitions, then how the manager handles instances
// over their life. This helper parses one value from a string; the reader tests parse whole
// definitions, with captured reports showing what was refused. The later tests start and stop
// effects through the manager with scripted owners and look at its lists, free counts and
// visibility answers. They also set the shared client and UI state, such as the local player and
// the pause, which the manager consults.
RandomValue readValue(const char* text)
{
    TokenParser parser;
    parser.setText(text, static_cast<int>(std::strlen(text)), false);
    RandomValue value;
    value.read(parser);
    return value;
}

TEST_F(EffectsTest, RandomValuesReadTheirFormsAndDrawInTheirRanges)
{
    struct Case {
        const char* text;
        int kind;
        float low, high;
    };
    // Kind 0 is a constant with equal bounds and kind 1 a range. "crand 2" spans -2 to 2, "RAND 4"
    // spans 0 to 4, and keywords match in either case. A word that is neither number nor keyword
    // reads as the constant 0.
    for (const Case& c : {Case{"0.5", 0, 0.5f, 0.5f}, Case{"crand 2", 1, -2, 2}, Case{"randRange 3 5", 1, 3, 5},
                          Case{"RAND 4", 1, 0, 4}, Case{"CRand 1", 1, -1, 1}, Case{"word", 0, 0, 0},
                          // The numbers belong on the keyword's line.
                          Case{"crand\n2", 1, 0, 0}}) {
        const RandomValue v = readValue(c.text);
        EXPECT_EQ(v.kind, c.kind) << c.text;
        EXPECT_EQ(v.low, c.low) << c.text;
        EXPECT_EQ(v.high, c.high) << c.text;
        for (int i = 0; i < 200; ++i) {
            const float x = v.evaluate();
            if (v.kind == 0) {
                ASSERT_EQ(x, v.low) << c.text;
            } else if (v.low < v.high) {
                ASSERT_GE(x, v.low) << c.text;
                ASSERT_LT(x, v.high) << c.text;
            }
        }
    }
    // A kind outside the two known ones gives 0 instead of its bounds, so damaged data cannot
    // produce a random draw.
    EXPECT_EQ((RandomValue{7, 1, 2}).evaluate(), 0.0f) << "an unknown kind";
}

TEST_F(EffectsTest, TheEffectReaderReadsEveryKeyAndReportsAnUnknownOne)
{
    // Must exist before the read, since it collects the reports made while it lives.
    ReportCapture capture;
    // The keys mix upper and lower case, single flags and values. The unknown key sits in the
    // middle with three numbers behind it, so the reader has to drop the rest of that line to get
    // back in step.
    const auto d = read<EffectDefinition>("SPAWNRATE 10\nspawnCount 3\nlinked\nadditive\nfade\nfadeTime 0.2\n"
                                          "flicker\ndieTouch\ntagOriented\nbounce\nbounceFactor 0.5\nsize 4\n"
                                          "bogus 1 2 3\nmaxAge 2\nscaleRate 0.1\nvelocity 1 crand 2 3\n"
                                          "avelocity 0 0 90\nspeed 5\ndirection 0 0 1\nalpha 0.5\noffset 1 2 3\n"
                                          "accel 0 0 -9\nscale randRange 1 2\nsphere 3 0\ncolor 1 0 0\n"
                                          "maxBounces 2\nspin 0.5\nswipe trail.swp\nspawnRateMultWeather 1\n"
                                          "velocityAddWind 2\ncolorFromItemType 1\ncolorFromCovenant 1\n"
                                          "hideWhenParentDead 1\nhideWhenParentHidden 0\n"
                                          "matchRotationToInitialVelocity 1\nline Tip\n");
    // The rate is stored as its inverse, the seconds between two particles: 10 a second becomes
    // 0.1.
    EXPECT_FLOAT_EQ(d->spawnInterval, 0.1f);
    EXPECT_EQ(d->spawnCount, 3);
    // The one word "fade" sets both fadeIn and fadeOut.
    EXPECT_TRUE(d->linked && d->additive && d->fadeIn && d->fadeOut && d->flicker && d->dieTouch);
    EXPECT_TRUE(d->tagOriented && d->bounce && d->hasDirection && d->spawnRateMultWeather);
    EXPECT_FLOAT_EQ(d->fadeTime, 0.2f);
    EXPECT_FLOAT_EQ(d->bounceFactor, 0.5f);
    EXPECT_FLOAT_EQ(d->size, 4.0f);
    EXPECT_FLOAT_EQ(d->maxAge, 2.0f) << "the line after the unknown key is read";
    // Each component of a vector is a random value of its own. "1 crand 2 3" reads as a constant,
    // a range and a constant, so the keyword uses up only the one number after it.
    EXPECT_EQ(d->velocity[1].kind, 1);
    EXPECT_FLOAT_EQ(d->velocity[2].low, 3.0f);
    EXPECT_FLOAT_EQ(d->angularVelocity[2].low, 90.0f);
    EXPECT_FLOAT_EQ(d->acceleration.z, -9.0f);
    EXPECT_FLOAT_EQ(d->scale.high, 2.0f);
    EXPECT_FLOAT_EQ(d->sphereRadius, 3.0f);
    // The second number of "sphere 3 0" turns the surface flag off. The "circle 2" further down
    // leaves that number out, and there the flag is on.
    EXPECT_FALSE(d->onSurface);
    // Written in turns per second, stored in degrees: 0.5 x 360 = 180.
    EXPECT_FLOAT_EQ(d->spin, 180.0f);
    EXPECT_EQ(d->swipeName, String("trail.swp"));
    EXPECT_FLOAT_EQ(d->velocityAddWind, 2.0f);
    EXPECT_TRUE(d->colorFromItemType && d->colorFromCovenant && d->hideWhenParentDead);
    // This flag is on by default, as the second definition shows, so the 0 in the text has to be
    // read as a value; the key alone must not switch it on.
    EXPECT_FALSE(d->hideWhenParentHidden);
    EXPECT_TRUE(d->matchRotationToInitialVelocity && d->line);
    EXPECT_EQ(d->lineTagName, String("Tip"));
    ASSERT_EQ(capture.errors().size(), 1u);
    // Only one report comes out, so the numbers after the unknown key are not reported as keys
    // themselves.
    EXPECT_EQ(capture.errors()[0], String("Unknown effects parm bogus in test\n"));

    const auto defaults = read<EffectDefinition>("spawnRate 0\ncircle 2\n");
    // Rate 0 must not be inverted. Interval 0 stands for no continuous spawning.
    EXPECT_EQ(defaults->spawnInterval, 0.0f);
    EXPECT_TRUE(defaults->onSurface);
    EXPECT_FLOAT_EQ(defaults->circleRadius, 2.0f);
    EXPECT_FLOAT_EQ(defaults->bounceFactor, 0.9f);
    EXPECT_TRUE(defaults->hideWhenParentHidden);
    // Scale defaults to 1 and not 0, so a definition that leaves it out keeps its size.
    EXPECT_EQ(defaults->scale.low, 1.0f);
}

TEST_F(EffectsTest, TheBeamAndSwipeReadersTakeTheirKeysAndDefaults)
{
    ReportCapture capture;
    // The unknown key comes last here, so the report and the values read before it can both be
    // checked.
    const auto beam = read<BeamDefinition>("size 3\nlength 50\nnumSegments 4\nsegmentLength 7\nminOffset 1\n"
                                           "maxOffset 2\nendSize 5\nchangeTime 0.2\nendPointsFromEntity 1\nwhat\n");
    EXPECT_FLOAT_EQ(beam->startSize, 3.0f) << "the start width takes the size";
    EXPECT_FLOAT_EQ(beam->endSize, 5.0f);
    EXPECT_FLOAT_EQ(beam->length, 50.0f);
    EXPECT_EQ(beam->numSegments, 4);
    EXPECT_FLOAT_EQ(beam->changeTime, 0.2f);
    EXPECT_TRUE(beam->endPointsFromEntity);
    const auto swipe = read<SwipeDefinition>("maxAge 0.5\nalpha 0.8\nupdateTime 0.1\ncolor 0 1 0\nnope\n");
    EXPECT_FLOAT_EQ(swipe->maxAge, 0.5f);
    EXPECT_FLOAT_EQ(swipe->alpha, 0.8f);
    EXPECT_FLOAT_EQ(swipe->updateTime, 0.1f);
    EXPECT_FLOAT_EQ(swipe->color.g, 1.0f);
    // Reports arrive in the order of the reads, and each reader names its own kind of definition
    // in the text.
    EXPECT_EQ(capture.errors(),
              (std::vector<String>{"Unknown beam parm what in test\n", "Unknown swipe parm nope in test\n"}));
    // An empty text is valid and yields the defaults with no need for any key.
    const auto plain = read<BeamDefinition>("");
    EXPECT_FLOAT_EQ(plain->length, 100.0f);
    EXPECT_FLOAT_EQ(plain->startSize, 1.0f);
    EXPECT_FLOAT_EQ(plain->changeTime, 0.1f);
}

TEST_F(EffectsTest, StartsFindTheirEmitterAndAStopBeforeAnyStartLeavesAnIdleOne)
{
    ScriptedOwner owner;
    gEffectManager->startEffect(&owner, "a.eff", "");
    gEffectManager->startEffect(&owner, "a.eff", "");
    ASSERT_EQ(gEffectManager->getEmitters().size(), 1u);
    EXPECT_TRUE(gEffectManager->getEmitters().front()->active);

    ScriptedOwner other;
    // A stop looks its emitter up by the same find-or-create rule as a start. The other owner has
    // none yet, so one is made, but it stays inactive.
    gEffectManager->stopEffect(&other, "a.eff", "");
    ASSERT_EQ(gEffectManager->getEmitters().size(), 2u);
    Emitter* idle = gEffectManager->getEmitters().back();
    EXPECT_FALSE(idle->active);
    gEffectManager->update(0.1f);
    EXPECT_EQ(gEffectManager->getEmitters().size(), 2u) << "the idle emitter stays while its owner lives";
    gEffectManager->startEffect(&other, "a.eff", "");
    EXPECT_EQ(gEffectManager->getEmitters().size(), 2u);
    EXPECT_TRUE(idle->active) << "the next start reuses it";
}

TEST_F(EffectsTest, ADestroyedOwnerWindsItsEffectsDownIntoThePools)
{
    // Held by pointer so that the owner can be destroyed in the middle of the test while its
    // effects still exist.
    auto owner = std::make_unique<ScriptedOwner>();
    gEffectManager->startEffect(owner.get(), "a.eff", "");
    gEffectManager->startBeam(owner.get(), "a.bem", "");
    gEffectManager->startSwipe(owner.get(), "a.swp", "", "", "");
    ASSERT_EQ(gEffectManager->getBeams().size(), 1u);
    owner.reset();
    // The first update after the owner's end must not reach for it any more. The emitter has no
    // particles and the swipe no lines, so both can go at once.
    gEffectManager->update(0.1f);
    EXPECT_TRUE(gEffectManager->getEmitters().empty());
    EXPECT_TRUE(gEffectManager->getSwipes().empty());
    // A beam without a definition keeps its alpha: it stays live, ownerless, without drawing.
    EXPECT_FALSE(gEffectManager->getBeams().front()->alive);
    EXPECT_EQ(gEffectManager->getFreeEmitterCount(), 1);
    ScriptedOwner next;
    // A new owner and a new name rule out finding the old emitter, so the free count can only drop
    // because the pool handed one out.
    gEffectManager->startEffect(&next, "b.eff", "");
    EXPECT_EQ(gEffectManager->getFreeEmitterCount(), 0) << "taken from the pool";
}

TEST_F(EffectsTest, TheLocalPlayersSlotEntityAndAHiddenParentRefuseEffects)
{
    ScriptedOwner player;
    // The refusal depends on this being the client's player entity; starts on ordinary scripted
    // owners succeed in the tests above.
    client.player = &player;
    gEffectManager->startEffect(&player, "rain.eff", "");
    gEffectManager->startBeam(&player, "a.bem", "");
    gEffectManager->startSwipe(&player, "a.swp", "", "", "");
    EXPECT_TRUE(gEffectManager->getEmitters().empty());
    EXPECT_TRUE(gEffectManager->getBeams().empty());
    EXPECT_TRUE(gEffectManager->getSwipes().empty());
    EXPECT_FALSE(EffectManager::isOwnerVisible(&player));
    // No owner at all counts as a refusal, not as an error.
    EXPECT_FALSE(EffectManager::canStartOn(nullptr));

    ScriptedOwner parent;
    ScriptedOwner child;
    child.parent = &parent;
    struct Case {
        float alpha;
        bool shown;
    };
    // The child follows its parent's alpha: above 0 is shown, 0 and below is hidden. NaN counts as
    // shown, which fixes the form of the test: "hidden if alpha <= 0" is false for NaN, while
    // "shown if alpha > 0" would hide it.
    for (const Case& c : {Case{1.0f, true}, Case{0.0f, false}, Case{-1.0f, false},
                          Case{std::numeric_limits<float>::quiet_NaN(), true}}) {
        parent.alpha = c.alpha;
        EXPECT_EQ(EffectManager::canStartOn(&child), c.shown) << c.alpha;
        EXPECT_EQ(EffectManager::isOwnerVisible(&child), c.shown) << c.alpha;
    }
    // The two questions part here. Starting looks at the parent's alpha only, while visibility
    // also falls back on the entity's own when there is no parent.
    child.parent = nullptr;
    child.alpha = 0.0f;
    EXPECT_TRUE(EffectManager::canStartOn(&child)) << "no parent: it may start";
    EXPECT_FALSE(EffectManager::isOwnerVisible(&child)) << "but it is not shown";
}

TEST_F(EffectsTest, TheFrameStepIsHeldToAQuarterAndStopsWhilePaused)
{
    // The speed of 10 along x turns the time a particle has lived into a distance, and maxAge 100
    // keeps it alive through all the cases.
    const auto def = read<EffectDefinition>("velocity 10 0 0\nmaxAge 100\n");
    ScriptedOwner owner;
    Emitter* e = gEffectManager->findOrCreateEmitter(&owner, "a.eff", "");
    e->useDefinition(def.get());
    e->spawnBurst();
    e->spawnParticle();
    Particle* p = e->particles.front();
    // Uses up the particle's spawn frame; otherwise the first case below would show no advance,
    // whatever step it was given.
    gEffectManager->update(0.1f);
    ASSERT_FLOAT_EQ(p->age, 0.0f) << "a new particle keeps still in its frame";
    struct Case {
        float dt;
        bool paused, showing;
        float advance;
    };
    // A step of 0.6 is cut to 0.25, so the particle moves 2.5 units. A pause gives 0 unless the UI
    // is showing effects, which lets the full 0.1 through. A negative step counts as 0, so
    // particles never grow younger.
    for (const Case& c : {Case{0.6f, false, false, 0.25f}, Case{0.1f, true, false, 0.0f}, Case{0.1f, true, true, 0.1f},
                          Case{-1.0f, false, false, 0.0f}}) {
        client.paused = c.paused;
        ui.showingEffects = c.showing;
        // Age and place are compared with their values just before the step, because the same
        // particle carries on from case to case.
        const float before = p->age;
        const float x = p->position.x;
        gEffectManager->update(c.dt);
        EXPECT_FLOAT_EQ(p->age - before, c.advance) << c.dt << c.paused << c.showing;
        EXPECT_NEAR(p->position.x - x, 10.0f * c.advance, 1e-4f);
    }
}

} // namespace
