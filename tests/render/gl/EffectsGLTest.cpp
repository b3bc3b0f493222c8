// The effects drawn by the real graphics system from the sample's effect
// textures: a burst of an additive emitter, a beam between two scripted
// entities and a swipe behind a turning tag, each a golden picture
// (GRIMVALE_KEEP_IMAGES=1 keeps build/golden/render/effects_*.actual.tga), and
// a warm frame of many effects that takes no new surface or instance and
// allocates nothing.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "engine/core/RandomSystem.h"
#include "engine/core/TokenParser.h"
#include "render/effects/EffectManager.h"
#include "tests/render/ScriptedOwner.h"
#include "tests/render/gl/BatchGLFixture.h"

namespace {

// Allocations through new on this thread while counting is on.
thread_local bool tCounting = false;
// A running total that the guard below does not reset; a test zeroes it before the stretch it
// measures. Being per thread, it leaves out what other threads allocate meanwhile.
thread_local int tAllocations = 0;

// Counts for the length of a scope. It does not nest: the end of an inner guard would switch
// counting off for the outer one too.
struct CountAllocations {
    CountAllocations() { tCounting = true; }
    ~CountAllocations() { tCounting = false; }
};

} // namespace

// The whole plain family of new and delete goes through malloc and free (so
// the sanitizer sees one pair), out of line so that no caller sees them meet.
namespace {
void* counted(std::size_t size)
{
    if (tCounting)
        ++tAllocations;
    // malloc(0) may return null, which plain new would take for a failure, so an empty request
    // asks for one byte.
    return std::malloc(size ? size : 1);
}
} // namespace

[[gnu::noinline]] void* operator new(std::size_t size)
{
    if (void* p = counted(size))
        return p;
    // Plain new must not return null, and here it ends the program instead of throwing
    // std::bad_alloc.
    std::abort();
}
// Goes through the plain form, so an array counts as one allocation and shares its abort on
// failure.
[[gnu::noinline]] void* operator new[](std::size_t size) { return operator new(size); }
// The nothrow forms hand a null from malloc back to the caller instead of aborting.
[[gnu::noinline]] void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return counted(size); }
[[gnu::noinline]] void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return counted(size); }
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

// Gives the graphics system a player at the origin and resolves entity numbers 0 and 1 to whatever
// the test has set; other numbers give null. The pointers are borrowed, and both are null until a
// test sets them.
class AtOrigin : public RenderClient {
public:
    Position getPlayerPosition() const override { return Position(0, Vector2(0, 0)); }
    EntityBase* getEntity(int number) const override { return number == 0 ? source : number == 1 ? target : nullptr; }
    EntityBase* source = nullptr;
    EntityBase* target = nullptr;
};

// Tag 1 circles tag 0 (the entity's place) as the angle turns.
class TurningOwner : public ScriptedOwner {
public:
    // Both tags turn about the place at the same angle, tag 1 at a distance of 120 and any other
    // tag at 40, so a swipe between tags 0 and 1 is a band 80 wide. At 90 degrees they stand 40
    // and 120 along +y from the place. The axes do not turn with them.
    bool getTagTransform(int tag, Position3& p, Matrix3x3& r) const override
    {
        r = axes;
        const float a = angle * Math::kDegreesToRadians;
        const float reach = tag == 1 ? 120.0f : 40.0f;
        p = Position3(0, Vector3(place.x + reach * std::cos(a), place.y + reach * std::sin(a), place.z));
        return true;
    }
    float angle = 0.0f;
};

class EffectsGLTest : public BatchGLTest {
protected:
    void SetUp() override
    {
        BatchGLTest::SetUp();
        RandomSystem::create();
        // The effects draw on random numbers, so the golden pictures repeat only from a fixed
        // seed.
        RandomSystem::seedStream(0, 77);
        EffectManager::create();
        graphics->setClient(&client);
    }
    void TearDown() override
    {
        // The effect manager goes while the graphics system and the random streams still exist.
        // The graphics system then lets go of the client, which is a member of this fixture,
        // before the base tears the rest down.
        EffectManager::destroy();
        graphics->setClient(nullptr);
        RandomSystem::destroy();
        BatchGLTest::TearDown();
    }
    // Builds a definition from text in its own file format, so a test needs only the textures from
    // the sample. The caller owns the result; the effects are given a plain pointer to it.
    template <class Definition>
    std::unique_ptr<Definition> read(const char* text)
    {
        auto definition = std::make_unique<Definition>();
        TokenParser parser;
        parser.setText(text, static_cast<int>(std::strlen(text)), false);
        definition->read(parser, "test");
        // The wait lets the loads that the definition started finish, so the tests can ask for its
        // shader at once.
        gResourceSystem->waitForAllLoads();
        return definition;
    }
    // One world pass of the effects on black.
    golden::Image frame()
    {
        graphics->setClearColor(0, 0, 0, 1);
        graphics->beginFrame();
        graphics->clearRenderSurfaces();
        graphics->setGameCamera(1.0f, true);
        {
            // Only the queueing of the effects is counted. The scope closes before the surfaces
            // are drawn and the picture is read back, since grab builds a new image each time.
            CountAllocations counting;
            gEffectManager->render();
        }
        graphics->drawRenderSurfaces();
        return grab();
    }

    AtOrigin client;
};

TEST_F(EffectsGLTest, AnAdditiveBurst)
{
    const auto def = read<EffectDefinition>("texture Effects/whiteStar.tga\nadditive\nspawnCount 40\nsize 24\n"
                                            "maxAge 10\ncircle 90\nvelocity 0 0 30\ncolor 1 0.6 0.2\n");
    // Stops the test here when the texture is not available, before a picture without it is
    // compared.
    ASSERT_TRUE(graphics->getShader(def->shader));
    ContextHold hold(*graphics);
    ScriptedOwner owner;
    owner.place = Position3(0, Vector3(0, 0, 20));
    Emitter* e = gEffectManager->findOrCreateEmitter(&owner, "burst.eff", "");
    e->useDefinition(def.get());
    e->spawnBurst();
    // The steps come to 0.4 against a maxAge of 10, so the whole burst is still alive in the
    // picture.
    for (int i = 0; i < 4; ++i)
        gEffectManager->update(0.1f);
    EXPECT_TRUE(golden::matchesGolden(frame(), "render", "effects_burst", golden::within(3)));
}

TEST_F(EffectsGLTest, ABeamBetweenTwoEntities)
{
    const auto def = read<BeamDefinition>("texture Effects/whiteSwipe.tga\nadditive\nsize 6\nstartSize 10\n"
                                          "endSize 2\nsegmentLength 25\nminOffset 4\nmaxOffset 10\n"
                                          "endPointsFromEntity 1\ncolor 0.5 0.8 1\n");
    ASSERT_TRUE(graphics->getShader(def->shader));
    ContextHold hold(*graphics);
    ScriptedOwner source;
    ScriptedOwner target;
    source.place = Position3(0, Vector3(-150, 100, 20));
    target.place = Position3(0, Vector3(150, -100, 20));
    // The beam finds its ends by number: the caster below names entities 0 and 1, and the client
    // turns these into source and target. The caster's own place is left unset.
    client.source = &source;
    client.target = &target;
    ScriptedOwner caster;
    caster.sourceEntity = 0;
    caster.targetEntity = 1;
    gEffectManager->startBeam(&caster, "bolt.bem", "");
    // The beam just started is the last in the list; the other tests reach their new effects the
    // same way.
    Beam* b = gEffectManager->getBeams().back();
    b->useDefinition(def.get());
    // Both values are set by hand before the only update, so the picture does not depend on what
    // the beam was started with.
    b->seed = 5;
    b->changeTimer = -100.0f;
    gEffectManager->update(0.05f);
    EXPECT_TRUE(golden::matchesGolden(frame(), "render", "effects_beam", golden::within(3)));
}

TEST_F(EffectsGLTest, ASwipeBehindATurningTag)
{
    const auto def = read<SwipeDefinition>("texture Effects/swipeSquare.tga\nadditive\nmaxAge 0.5\n"
                                           "updateTime 0.02\ncolor 1 1 0.6\n");
    ASSERT_TRUE(graphics->getShader(def->shader));
    ContextHold hold(*graphics);
    TurningOwner owner;
    owner.place = Position3(0, Vector3(0, 0, 20));
    gEffectManager->startSwipe(&owner, "blade.swp", "", "", "");
    Swipe* s = gEffectManager->getSwipes().back();
    s->useDefinition(def.get());
    s->tag1 = 0;
    s->tag2 = 1;
    // Twelve samples from 0 to 165 degrees. Each step of 0.02 equals updateTime, so each leaves
    // one line, and the total of 0.24 stays below maxAge 0.5, so none has expired: 12 lines.
    for (int i = 0; i < 12; ++i) {
        owner.angle = 15.0f * static_cast<float>(i);
        gEffectManager->update(0.02f);
    }
    EXPECT_EQ(s->lines.size(), 12u);
    EXPECT_TRUE(golden::matchesGolden(frame(), "render", "effects_swipe", golden::within(3)));
}

TEST_F(EffectsGLTest, AWarmFrameOfManyEffectsTakesNothingNew)
{
    const auto effect =
        read<EffectDefinition>("texture Effects/whiteStar.tga\nadditive\nspawnRate 20\nsize 4\nmaxAge 0.5\n");
    const auto beam = read<BeamDefinition>("texture Effects/whiteSwipe.tga\nadditive\nnumSegments 16\n");
    const auto swipe = read<SwipeDefinition>("texture Effects/swipeSquare.tga\nadditive\nmaxAge 0.3\n");
    ASSERT_TRUE(graphics->getShader(effect->shader) && graphics->getShader(beam->shader) &&
                graphics->getShader(swipe->shader));
    ContextHold hold(*graphics);
    // The effects are given the owners' addresses, so each owner is allocated by itself and stays
    // put when the vector grows.
    std::vector<std::unique_ptr<TurningOwner>> owners;
    for (int i = 0; i < 50; ++i) {
        owners.push_back(std::make_unique<TurningOwner>());
        TurningOwner& o = *owners.back();
        // A grid of ten columns and five rows; i / 10 is an integer division on purpose. Owner 23
        // stands in column 3, row 2, at (-100, -20).
        o.place = Position3(0, Vector3(static_cast<float>(i % 10) * 50.0f - 250.0f, (i / 10) * 40.0f - 100.0f, 10));
        gEffectManager->startEffect(&o, "e.eff", "");
        gEffectManager->getEmitters().back()->useDefinition(effect.get());
        // The first twenty owners also carry a beam and a swipe, which is where the 20 beams
        // expected at the end come from.
        if (i < 20) {
            gEffectManager->startBeam(&o, "b.bem", "");
            gEffectManager->getBeams().back()->useDefinition(beam.get());
            gEffectManager->getBeams().back()->tag = 0;
            gEffectManager->startSwipe(&o, "s.swp", "", "", "");
            Swipe* s = gEffectManager->getSwipes().back();
            s->useDefinition(swipe.get());
            s->tag1 = 0;
            s->tag2 = 1;
        }
    }
    // Turning the owners keeps the swipes laying new lines. The update is counted here and the
    // queueing inside frame(); the drawing is not.
    auto run = [&](int frames) {
        for (int f = 0; f < frames; ++f) {
            for (auto& o : owners)
                o->angle += 20.0f;
            {
                CountAllocations counting;
                gEffectManager->update(0.05f);
            }
            frame();
        }
    };
    // Warm-up: 30 steps of 0.05 make 1.5, three times the particles' maxAge of 0.5 and five times
    // the swipes' 0.3. By then as many expire as appear, and the pools have reached their full
    // size.
    run(30);
    const int particles = graphics->getParticlePoolSize();
    const int beams = graphics->getBeamPoolSize();
    const int swipes = graphics->getSwipePoolSize();
    // Adds the free particles and lines to those in use. Moving one between a pool and an effect
    // leaves the sum as it was; it grows only when a new one is made.
    auto pooled = [] {
        int n = gEffectManager->getFreeParticleCount() + gEffectManager->getFreeLineCount();
        for (const Emitter* e : gEffectManager->getEmitters())
            n += static_cast<int>(e->particles.size());
        for (const Swipe* s : gEffectManager->getSwipes())
            n += static_cast<int>(s->lines.size());
        return n;
    };
    const int instances = pooled();
    // The warm-up was counted as well, so the total starts again from zero.
    tAllocations = 0;
    run(20);
    EXPECT_EQ(tAllocations, 0) << "updated and queued without a new allocation";
    EXPECT_EQ(graphics->getParticlePoolSize(), particles);
    EXPECT_EQ(graphics->getBeamPoolSize(), beams);
    EXPECT_EQ(graphics->getSwipePoolSize(), swipes);
    EXPECT_EQ(beams, 20);
    EXPECT_EQ(pooled(), instances) << "particles and trail records come from their pools";
}

} // namespace
