// Emitters, beams and swipes on scripted owners with seeded stream 0, their
// bounds against hostile definitions, and the geometry their surfaces build.
#include <gtest/gtest.h>

#include <cmath>

#include "game/enums/NameTables.h"
#include "tests/render/EffectsFixture.h"

namespace {

// Drives single emitters, beams and swipes by hand and reads back their particles, timers, alphas
// and segments; the last group calls the surface functions and reads the vertex batch they fill.
// Its helpers go through the manager to get an instance tied to the scripted owner, then hand it a
// definition parsed from inline text. A test then steps the instance with chosen time steps,
// usually by its own update and not the manager's, so the manager's frame rules stay out of the
// numbers. Moving the owner between steps is how tests make an instance follow something.
class EffectInstancesTest : public EffectsTest {
protected:
    // The emitter is only created or found here, not started, so a test decides itself between
    // start, spawnBurst and spawnParticle. A second call with the same owner, name and tag would
    // return the same emitter with its particles.
    Emitter* emitter(const EffectDefinition& def)
    {
        Emitter* e = gEffectManager->findOrCreateEmitter(&owner, "t.eff", "");
        e->useDefinition(&def);
        return e;
    }
    Beam* beam(const BeamDefinition& def)
    {
        gEffectManager->startBeam(&owner, "t.bem", "");
        // startBeam's result is not used, so the beam is taken from the end of the list. That
        // holds here because the owner has one beam of this name, whether just made or found
        // again.
        Beam* b = gEffectManager->getBeams().back();
        b->useDefinition(&def);
        return b;
    }
    Swipe* swipe(const SwipeDefinition& def)
    {
        gEffectManager->startSwipe(&owner, "t.swp", "", "", "");
        Swipe* s = gEffectManager->getSwipes().back();
        s->useDefinition(&def);
        // The start passed empty tag names, so the two tag indices are set by hand. They must
        // differ, or a sample would have no width to measure.
        s->tag1 = 0;
        s->tag2 = 2;
        return s;
    }

    ScriptedOwner owner;
};

TEST_F(EffectInstancesTest, ContinuousSpawningKeepsItsRemainderAndIsBounded)
{
    const auto ten = read<EffectDefinition>("spawnRate 10\nmaxAge 100\n");
    Emitter* e = emitter(*ten);
    e->start();
    // Rate 10 means one particle every 0.1 s. A step of 0.25 s pays for two of them and leaves
    // 0.05 s in spawnTime for the next update.
    e->update(0.25f);
    EXPECT_EQ(e->particles.size(), 2u);
    EXPECT_NEAR(e->spawnTime, 0.05f, 1e-5f);

    const auto none = read<EffectDefinition>("spawnRate 0\nspawnCount 5\nmaxAge 100\n");
    e->useDefinition(none.get());
    e->update(0.25f);
    EXPECT_EQ(e->particles.size(), 2u) << "no rate: nothing continuous";
    // A burst goes by spawnCount and ignores the rate, so 5 join the 2 already there.
    e->spawnBurst();
    EXPECT_EQ(e->particles.size(), 7u);

    // A rate the emitter cannot hold spawns up to its bound and drops the rest of the time.
    const auto flood = read<EffectDefinition>("spawnRate 1e9\nspawnCount 1000000000\nmaxAge 100\n");
    e->useDefinition(flood.get());
    e->update(0.25f);
    // The 0.25 s step asks for about 250 million particles. The cap has to end the spawn loop
    // itself, and clearing spawnTime keeps the unpaid time from flooding the next update.
    EXPECT_EQ(static_cast<int>(e->particles.size()), kMaxEmitterParticles);
    EXPECT_EQ(e->spawnTime, 0.0f);
    // The burst path needs the same cap: spawnCount is a thousand million here and the emitter is
    // already full.
    e->spawnBurst();
    EXPECT_EQ(static_cast<int>(e->particles.size()), kMaxEmitterParticles);
}

TEST_F(EffectInstancesTest, ParticlesFadeBounceAndSpinAsTheirDefinitionSays)
{
    const auto fade = read<EffectDefinition>("fade\nmaxAge 2\nalpha 0.8\n");
    Emitter* e = emitter(*fade);
    e->spawnParticle();
    Particle* p = e->particles.front();
    // A new particle sits out its first update. This zero step uses that up, so the steps below
    // count in full.
    e->updateParticles(0.0f);
    struct Step {
        float dt, alpha;
    };
    // With maxAge 2 and no fadeTime the alpha climbs to its peak at half the age and falls again.
    // Ages 0.5, 1, 1.5 and 1.75 give 0.8 times 0.5, 1, 0.5 and 0.25.
    for (const Step& s : {Step{0.5f, 0.4f}, Step{0.5f, 0.8f}, Step{0.5f, 0.4f}, Step{0.25f, 0.2f}}) {
        e->updateParticles(s.dt);
        EXPECT_NEAR(p->alpha, s.alpha, 1e-5f) << p->age;
    }

    const auto bounce =
        read<EffectDefinition>("bounce\nbounceFactor 1\nmaxBounces 2\nmaxAge 100\nvelocity 0 0 -10\naccel 0 0 -20\n");
    e->useDefinition(bounce.get());
    e->reset();
    // Owner, definition and transform are set up again after the reset, before the spawn that
    // takes its place from them.
    e->owner = &owner;
    e->useDefinition(bounce.get());
    e->updateTransform();
    e->spawnParticle();
    p = e->particles.front();
    e->updateParticles(0.0f);
    int contacts = 0;
    // 200 steps of 0.1 s make only 20 s, so an age of 100 cannot come from time passing; it has to
    // be set by the last contact. The loop stops as soon as that happens, so the ended particle
    // gets no further update.
    for (int i = 0; i < 200 && p->age < 100.0f; ++i) {
        const int before = p->bounces;
        e->updateParticles(0.1f);
        contacts += p->bounces - before;
    }
    // maxBounces 2 allows two rebounds; the third contact is still counted but sets the age to
    // maxAge.
    EXPECT_EQ(contacts, 3);
    EXPECT_EQ(p->age, 100.0f) << "the third contact ends it";

    const auto spin = read<EffectDefinition>("spin 0.5\nmaxAge 100\n");
    e->useDefinition(spin.get());
    // The same particle is brought back by giving it a young age, since at 100 it would count as
    // expired.
    p->age = 0.0f;
    p->rotation = 0.0f;
    e->updateParticles(1.0f);
    // The definition's spin is in turns per second: 0.5 is 180 degrees a second. The next 1.5 s
    // add 270, and 450 wraps to 90.
    EXPECT_FLOAT_EQ(p->rotation, 180.0f);
    e->updateParticles(1.5f);
    EXPECT_FLOAT_EQ(p->rotation, 90.0f) << "kept in [0, 360)";
}

TEST_F(EffectInstancesTest, LinkedParticlesFollowAMovedTagAndOrbitersKeepTheirDistance)
{
    const auto linked = read<EffectDefinition>("linked\nmaxAge 100\noffset 5 0 0\n");
    Emitter* e = emitter(*linked);
    e->updateTransform();
    e->spawnParticle();
    Particle* p = e->particles.front();
    EXPECT_FLOAT_EQ(p->position.x, 5.0f);
    // The owner moves before the particle's first update. The emitter sees the move, but the
    // particle is still in its spawn frame and does not take it.
    owner.place.x = 20.0f;
    e->update(0.1f);
    EXPECT_TRUE(e->moved);
    EXPECT_FLOAT_EQ(p->position.x, 5.0f) << "skipped in its spawn frame";
    owner.place.x = 30.0f;
    e->update(0.1f);
    // It lost the move of its spawn frame and keeps its place from the last.
    EXPECT_FLOAT_EQ(p->position.x, 15.0f);

    const auto orbit = read<EffectDefinition>("avelocity 0 0 90\nmaxAge 100\noffset 4 0 0\n");
    e->useDefinition(orbit.get());
    e->update(0.0f);
    // This particle was spawned under the linked definition, so its place and turning speed are
    // put in by hand to match the orbit being tested: 4 units from the owner along x.
    p->position = Position3(0, Vector3(owner.place.x + 4.0f, 0, 10));
    // Drawn at spawn from the definition's avelocity.
    p->angularVelocity = Vector3(0, 0, 90);
    e->updateParticles(1.0f);
    // 90 degrees a second for one second carries the offset (4, 0) to (0, 4). The distance from
    // the owner stays 4, measured around the owner's present place and not the world origin.
    EXPECT_NEAR(p->position.x - owner.place.x, 0.0f, 1e-3f);
    EXPECT_NEAR(p->position.y, 4.0f, 1e-3f) << "a quarter turn about z";
}

TEST_F(EffectInstancesTest, BeamsCutTheirSegmentsChangeTheirPatternAndFade)
{
    struct Case {
        const char* text;
        int segments;
    };
    // An explicit numSegments is taken as given; otherwise the length is divided by segmentLength
    // and cut down, 100 / 30 to 3. The result stays between 1 and kMaxBeamSegments: 1 / 30 would
    // give 0, and 1e9 / 0.001 is far more than an int can hold, so the bound must apply before any
    // conversion.
    for (const Case& c : {Case{"length 100\nsegmentLength 30\n", 3}, Case{"numSegments 5\n", 5},
                          Case{"length 1\nsegmentLength 30\n", 1}, Case{"numSegments 100000\n", kMaxBeamSegments},
                          Case{"length 1e9\nsegmentLength 0.001\n", kMaxBeamSegments}, Case{"", 1}}) {
        const auto def = read<BeamDefinition>(c.text);
        Beam* b = beam(*def);
        b->update(0.01f);
        EXPECT_EQ(b->getSegmentCount(), c.segments) << c.text;
    }

    const auto def = read<BeamDefinition>("changeTime 0.1\nmaxAge 0.5\nadditive\ncolor 1 1 1\n");
    Beam* b = beam(*def);
    ASSERT_EQ(gEffectManager->getBeams().size(), 1u) << "every start found the one beam";
    // The loop above left its own time in the timer, so it is cleared to make the remainder below
    // exact.
    b->changeTimer = 0.0f;
    for (int i = 0; i < 3; ++i) {
        const uint32_t seed = b->seed;
        b->update(0.25f);
        EXPECT_NE(b->seed, seed) << "one change per update";
    }
    // Three updates add 0.75 s and each change takes off one changeTime, 0.3 s in all, even though
    // 0.25 s would cover two changes.
    EXPECT_NEAR(b->changeTimer, 0.45f, 1e-5f) << "the timer keeps the remainder";
    EXPECT_FLOAT_EQ(b->end_.x - b->start_.x, 100.0f) << "straight along the tag's forward axis";
    gEffectManager->stopBeam(&owner, "t.bem", "");
    b->update(0.25f);
    // Fading starts only with the stop: 0.25 s of a maxAge of 0.5 takes half the alpha, and the
    // next equal step takes the rest.
    EXPECT_FLOAT_EQ(b->alpha, 0.5f);
    EXPECT_FLOAT_EQ(b->color.r, 0.5f) << "an additive beam darkens";
    b->update(0.25f);
    EXPECT_TRUE(b->isFinished());

    const auto instant = read<BeamDefinition>("maxAge 0\n");
    b->useDefinition(instant.get());
    // The beam is already stopped and faded out. Putting alpha back to 1 shows that maxAge 0 ends
    // it by itself, without a time to spread the fade over.
    b->alpha = 1.0f;
    b->update(0.01f);
    EXPECT_TRUE(b->isFinished()) << "maxAge 0: gone at the next update";
}

TEST_F(EffectInstancesTest, ABeamBetweenEntitiesFreezesWhileItsTargetIsGone)
{
    ScriptedOwner source;
    ScriptedOwner target;
    target.place = Position3(0, Vector3(50, 0, 10));
    client.entities = {&source, &target};
    // The ids index client.entities, so 0 is source and 1 is target.
    owner.sourceEntity = 0;
    owner.targetEntity = 1;
    const auto def = read<BeamDefinition>("endPointsFromEntity 1\nchangeTime 0.1\n");
    Beam* b = beam(*def);
    b->update(0.25f);
    EXPECT_FLOAT_EQ(b->end_.x, 50.0f);
    // Taking the target out of the list makes id 1 stand for nothing, while the object itself
    // lives on in this test.
    client.entities.pop_back();
    const uint32_t seed = b->seed;
    b->update(0.25f);
    // 0.25 s is well past the changeTime of 0.1, so a beam still running would have drawn a new
    // seed. Both the pattern and the last known end stay as they were.
    EXPECT_EQ(b->seed, seed);
    EXPECT_FLOAT_EQ(b->end_.x, 50.0f);
}

TEST_F(EffectInstancesTest, SwipesSampleOnceAnUpdateAndFadeTheirSegments)
{
    const auto def = read<SwipeDefinition>("updateTime 0.05\nmaxAge 0.5\n");
    Swipe* s = swipe(*def);
    s->update(0.02f);
    s->update(0.02f);
    EXPECT_TRUE(s->lines.empty());
    // Two steps reach 0.04 s, short of updateTime. The third makes 0.06, which takes one sample
    // and carries 0.01 over.
    s->update(0.02f);
    ASSERT_EQ(s->lines.size(), 1u);
    EXPECT_NEAR(s->sampleTimer, 0.01f, 1e-5f);
    EXPECT_FLOAT_EQ(s->lines.front()->end.x - s->lines.front()->start.x, 2.0f) << "tag 0 to tag 2";

    s->update(0.3f);
    EXPECT_EQ(s->lines.size(), 2u) << "one sample from a long frame";
    // 0.01 + 0.3 less one updateTime is 0.26. A long frame does not catch up on samples, because
    // they would all lie at the same place.
    EXPECT_NEAR(s->sampleTimer, 0.26f, 1e-5f);
    // A zero step still samples, since the timer already holds more than one updateTime.
    s->update(0.0f);
    EXPECT_EQ(s->lines.size(), 3u);

    // The newest of them, alone after the older ones go: gone just after 0.5 s.
    s->stop();
    s->pruneLines(true);
    // The line is taken by hand with full alpha, so its fade starts from a known value. The swipe
    // is stopped, so no further samples join it.
    gEffectManager->takeLine(s->lines)->alpha = 1.0f;
    // Each 0.125 s step takes a quarter of the alpha at maxAge 0.5. These fractions are exact in
    // binary, so four steps land on precisely 0; only a value below 0 removes the line.
    for (int i = 0; i < 4; ++i)
        s->update(0.125f);
    EXPECT_EQ(s->lines.size(), 1u) << "alpha 0 is not yet gone";
    s->update(0.001f);
    EXPECT_TRUE(s->lines.empty());
    EXPECT_TRUE(s->isFinished());

    // A long maxAge keeps its newest segments only.
    const auto forever = read<SwipeDefinition>("updateTime 0\nmaxAge 1e9\n");
    ScriptedOwner other;
    gEffectManager->startSwipe(&other, "f.swp", "", "", "");
    Swipe* f = gEffectManager->getSwipes().back();
    f->useDefinition(forever.get());
    // updateTime 0 samples on every update, and over this short run a maxAge of 1e9 fades nothing
    // away. Only the cap can hold the list down.
    for (int i = 0; i < kMaxSwipeLines + 10; ++i)
        f->update(0.01f);
    EXPECT_EQ(static_cast<int>(f->lines.size()), kMaxSwipeLines);
}

TEST_F(EffectInstancesTest, AParticleSwipeSamplesAcrossTheParticle)
{
    const auto def = read<SwipeDefinition>("updateTime 0\n");
    Particle particle;
    particle.position = Position3(0, Vector3(10, 3, 7));
    particle.size = 4.0f;
    gEffectManager->startParticleSwipe(&owner, "p.swp", &particle);
    Swipe* s = gEffectManager->getSwipes().back();
    s->useDefinition(def.get());
    s->update(0.01f);
    ASSERT_EQ(s->lines.size(), 1u);
    const Line3d& l = *s->lines.front();
    // The sample reaches one full size to each side of the centre along x, 10 - 4 to 10 + 4, so
    // the trail is twice the particle's size wide.
    EXPECT_EQ(l.start.toVector3(), Vector3(6, 3, 7));
    EXPECT_EQ(l.end.toVector3(), Vector3(14, 3, 7));
    gEffectManager->stopParticleSwipe(&owner, "p.swp", &particle);
    EXPECT_FALSE(s->active);
    // With updateTime 0 a running swipe would sample at the new place, so a list still holding one
    // line shows that the stop took effect.
    particle.position.x = 100.0f;
    s->update(0.01f);
    EXPECT_EQ(s->lines.size(), 1u) << "a stopped trail takes no sample, its segment fades";
}

TEST_F(EffectInstancesTest, SwipesAreFoundByTheirTagsAndEquipmentLocation)
{
    gEffectManager->startSwipe(&owner, "l.swp", "Base", "Tip", "HandPrimary");
    gEffectManager->startSwipe(&owner, "l.swp", "Base", "Tip", "HandPrimary");
    gEffectManager->startSwipe(&owner, "l.swp", "Base", "Tip", "");
    // The second start matches owner, name, tags and location, so it finds the first swipe. The
    // third differs only in its location and gets a swipe of its own.
    ASSERT_EQ(gEffectManager->getSwipes().size(), 2u);
    Swipe* worn = gEffectManager->getSwipes().front();
    EXPECT_EQ(worn->location, static_cast<int>(kEquipedLocationHandPrimary));
    EXPECT_EQ(worn->tag1, 1);
    gEffectManager->stopSwipe(&owner, "l.swp", "Base", "Tip", "HandPrimary");
    // The stop has to match the location too, or it would end the swipe on the owner itself.
    EXPECT_FALSE(worn->active);
    EXPECT_TRUE(gEffectManager->getSwipes().back()->active);
    // The worn model's tags: the scripted owner puts them 10 units on.
    const auto def = read<SwipeDefinition>("updateTime 0\n");
    worn->useDefinition(def.get());
    worn->owner = &owner;
    worn->start();
    worn->update(0.01f);
    ASSERT_EQ(worn->lines.size(), 1u);
    // Tag 1 stands 1 unit along x, plus the 10 units of the worn model.
    EXPECT_FLOAT_EQ(worn->lines.front()->start.x, 11.0f);
}

// ---------------------------------------------------------------- geometry

Vector3 at(const VertexBatch& v, size_t i) { return v.positions[i]; }

TEST_F(EffectInstancesTest, AParticleQuadSpansItsSizeAlongTheCamerasAxes)
{
    // The view is oblique on purpose: a quad laid along the world axes would fail the checks
    // below.
    graphics->setCamera(Position3(0, Vector3()), Position3(0, Vector3(500, -500, 707.107f)), 1.0f);
    Matrix3x3 camera;
    graphics->getCameraRotation(camera);
    Vector3 v;
    Vector3 w;
    camera.getVectors(nullptr, &v, &w);
    graphics->bindShader(&makeShader(1));
    graphics->addParticleQuad(Position3(0, Vector3(1, 2, 3)), 0.0f, 10.0f, Color(1, 1, 1), 0.5f, 0.75f);
    const VertexBatch& b = graphics->getBatch();
    ASSERT_EQ(b.positions.size(), 4u);
    // Stored b, c, d, a: a = p + hV - hW is the last.
    const Vector3 acrossV = at(b, 0) - at(b, 1);
    const Vector3 acrossW = at(b, 0) - at(b, 3);
    EXPECT_NEAR(acrossV.length(), 10.0f, 1e-3f);
    // A length of 10 together with a dot product of 10 against a unit axis means the edge runs
    // parallel to it. The absolute value leaves the direction open.
    EXPECT_NEAR(std::fabs(acrossV.dot(v)), 10.0f, 1e-3f);
    EXPECT_NEAR(acrossW.length(), 10.0f, 1e-3f);
    EXPECT_NEAR(std::fabs(acrossW.dot(w)), 10.0f, 1e-3f);
    EXPECT_FLOAT_EQ(b.shaderTime, 0.75f);
    // An alpha of 0.5 gives 127.5, cut down to 127 rather than rounded up.
    EXPECT_EQ(bytes(b.codeColors[0])[3], 127);
}

TEST_F(EffectInstancesTest, BeamStripsShareCornersAndTakeTheirEndWidths)
{
    graphics->setCamera(Position3(0, Vector3()), Position3(0, Vector3(0, 0, 1000)), 1.0f);
    graphics->bindShader(&makeShader(1));
    // With one segment there are only the two ends, so both widths can be read straight from the
    // four vertices. The widths 3 and 5 are laid off on each side of the centre line, giving 6 and
    // 10 across.
    graphics->addBeamStrip(Position3(0, Vector3(0, 0, 0)), Position3(0, Vector3(100, 0, 0)), 1, 2.0f, 0.0f, 0.0f, 3.0f,
                           5.0f, Color(1, 1, 1), 1.0f, 7);
    const VertexBatch& b = graphics->getBatch();
    ASSERT_EQ(b.positions.size(), 4u);
    // Stored a1, b1, b0, a0.
    EXPECT_NEAR((at(b, 0) - at(b, 3)).length(), 6.0f, 1e-3f) << "the start width on each side";
    EXPECT_NEAR((at(b, 1) - at(b, 2)).length(), 10.0f, 1e-3f) << "the end width";

    // Binding again starts the batch afresh, which is why the next count is 12 and not 16. The
    // reference b keeps pointing at the same batch.
    graphics->bindShader(&makeShader(1));
    graphics->addBeamStrip(Position3(0, Vector3(0, 0, 0)), Position3(0, Vector3(100, 0, 0)), 3, 2.0f, 1.0f, 4.0f, 2.0f,
                           2.0f, Color(1, 1, 1), 1.0f, 7);
    ASSERT_EQ(b.positions.size(), 12u);
    for (size_t q = 1; q < 3; ++q) {
        // Compared exactly, not nearly: a joint's corners have to be reused, since ones worked out
        // twice could differ slightly and open a crack in the strip.
        EXPECT_EQ(at(b, q * 4 + 0), at(b, (q - 1) * 4 + 1)) << "near corners are the last far ones";
        EXPECT_EQ(at(b, q * 4 + 3), at(b, (q - 1) * 4 + 2));
    }
    // Copied by value, because the next strip overwrites the batch that b refers to.
    const Vector3 firstJoint = at(b, 1);
    graphics->bindShader(&makeShader(1));
    graphics->addBeamStrip(Position3(0, Vector3(0, 0, 0)), Position3(0, Vector3(100, 0, 0)), 3, 2.0f, 1.0f, 4.0f, 2.0f,
                           2.0f, Color(1, 1, 1), 1.0f, 7);
    EXPECT_EQ(at(b, 1), firstJoint) << "the seed gives the same jitter every frame";
}

TEST_F(EffectInstancesTest, SwipeStripsRunUFromTheNewestRecordAndFadeByRecord)
{
    graphics->setCamera(Position3(0, Vector3()), Position3(0, Vector3(0, 0, 1000)), 1.0f);
    graphics->bindShader(&makeShader(1));
    Line3d records[3];
    LinkedList<Line3d*> lines;
    for (int i = 0; i < 3; ++i) {
        records[i].start = Position3(0, Vector3(static_cast<float>(i), 0, 0));
        records[i].end = Position3(0, Vector3(static_cast<float>(i), 5, 0));
        // Alphas are 1, 0.75 and 0.5, and the front of the list stands for the newest record.
        records[i].alpha = 1.0f - 0.25f * static_cast<float>(i);
        lines.push_back(&records[i]);
    }
    graphics->addSwipeStrip(lines, Color(1, 1, 1));
    const VertexBatch& b = graphics->getBatch();
    // Three records make two pairs of four vertices. Record i gets u = (3 - i) / 3, so the pairs
    // meet at 2/3 (vertices 1 and 7) and the oldest record ends at 1/3, not 0.
    ASSERT_EQ(b.positions.size(), 8u);
    // Stored S2, S3, S4, S1 for each pair.
    EXPECT_FLOAT_EQ(b.texCoords[3].u, 1.0f);
    EXPECT_FLOAT_EQ(b.texCoords[1].u, 2.0f / 3.0f);
    EXPECT_FLOAT_EQ(b.texCoords[7].u, 2.0f / 3.0f);
    EXPECT_FLOAT_EQ(b.texCoords[5].u, 1.0f / 3.0f);
    EXPECT_EQ(bytes(b.codeColors[5]), (std::vector<int>{127, 127, 127, 127})) << "colour x the record's alpha";
}

TEST_F(EffectInstancesTest, AWarmFrameOfEffectsTakesNothingNew)
{
    const auto def = read<EffectDefinition>("spawnRate 40\nmaxAge 0.5\n");
    ScriptedOwner owners[50];
    for (ScriptedOwner& o : owners) {
        gEffectManager->startEffect(&o, "t.eff", "");
        gEffectManager->getEmitters().back()->useDefinition(def.get());
    }
    // Two seconds are four times maxAge, so spawning and dying have settled before the count is
    // taken. Each emitter spawns about 4 particles a frame.
    for (int i = 0; i < 20; ++i)
        gEffectManager->update(0.1f);
    const int freeParticles = gEffectManager->getFreeParticleCount();
    int live = 0;
    for (const Emitter* e : gEffectManager->getEmitters())
        live += static_cast<int>(e->particles.size());
    for (int i = 0; i < 20; ++i)
        gEffectManager->update(0.1f);
    int liveAfter = 0;
    for (const Emitter* e : gEffectManager->getEmitters())
        liveAfter += static_cast<int>(e->particles.size());
    // Live and free particles are compared as one sum, since the split between them may shift from
    // frame to frame. A particle allocated during the second run would make the sum grow.
    EXPECT_EQ(live + freeParticles, liveAfter + gEffectManager->getFreeParticleCount()) << "the pool holds them all";
}

} // namespace
