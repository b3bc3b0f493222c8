// The effects on the real graphics system over the sample's effect textures,
// in the same run (the figure is the counter "ratio"):
//   BM_ParticleFrame: 2,000 live particles of one emitter updated, queued and
//   built into the batch's vertex arrays, against a plain loop doing the same
//   arithmetic into the same arrays (goal: at most 2x).
//   BM_BeamFrame: 50 beams of 16 segments queued and built, against the same
//   strips from a plain loop (goal: at most 2x).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/render/gl/GLBench.h"
#include "engine/core/Math.h"
#include "engine/core/TokenParser.h"
#include "render/RenderEntity.h"
#include "render/RenderSurface.h"
#include "render/effects/EffectManager.h"
#include "render/shaders/Shader.h"

namespace {

using Clock = std::chrono::steady_clock;

// The entity that the emitter and the beams are attached to. It answers for whatever tag it is
// asked about with the same point, 20 up the z axis, and an identity rotation, so its transform
// adds no variation between frames.
class Owner : public EntityBase, public RenderEntity {
public:
    bool getTagTransform(int, Position3& p, Matrix3x3& r) const override
    {
        p = Position3(0, Vector3(0, 0, 20));
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                r.m[i][j] = i == j ? 1.0f : 0.0f;
        return true;
    }
};

class AtOrigin : public RenderClient {
public:
    Position getPlayerPosition() const override { return Position(0, Vector2(0, 0)); }
};

// The world both benchmarks run in. The member order matters: services is built before setup and
// destroyed after it, and client outlives the destructor body, which takes the graphics system's
// pointer to it away. When there is no display, ready stays false and the constructor leaves the
// rest undone.
struct EffectsSetup {
    EffectsSetup()
    {
        if (!setup.ready())
            return;
        copyStagedAssets(setup, {"Shaders", "Textures"});
        gShaderSystem->init();
        EffectManager::create();
        setup.graphics->setClient(&client);
        ready = true;
    }
    ~EffectsSetup()
    {
        EffectManager::destroy();
        setup.graphics->setClient(nullptr);
        gResourceSystem->stopLoader();
    }
    // Parses a definition from text instead of an asset file, then blocks until the pending loads
    // are done, so the shader it names can be looked up as soon as this returns. The caller owns
    // the definition.
    template <class Definition>
    std::unique_ptr<Definition> read(const char* text)
    {
        auto definition = std::make_unique<Definition>();
        TokenParser parser;
        parser.setText(text, static_cast<int>(std::strlen(text)), false);
        definition->read(parser, "bench");
        gResourceSystem->waitForAllLoads();
        return definition;
    }
    // The camera of a frame, then the queue sorted and every surface's geometry built (no GL draw).
    void queueAndBuild(Shader* shader)
    {
        GraphicsSystem& graphics = *setup.graphics;
        // Without this the surfaces queued by the previous call would still be in the draw list
        // and be built again.
        graphics.clearRenderSurfaces();
        gEffectManager->render();
        graphics.sortRenderSurfaces();
        graphics.bindShader(shader);
        for (RenderSurface* s : graphics.getDrawList())
            s->draw(false);
    }
    // On false the benchmark must return at once, as the skip is already recorded and the effect
    // manager does not exist.
    bool start(benchmark::State& state) const
    {
        if (!ready)
            state.SkipWithError("no display");
        return ready;
    }

    GLBenchShaderServices services;
    GLBenchSetup setup;
    AtOrigin client;
    bool ready = false;
};

struct PlainParticle {
    float age, size, alpha, rotation;
    Vector3 position, velocity;
};

// The batch's arrays grown by a quad, as the geometry does.
size_t growQuad(VertexBatch& v)
{
    const size_t base = v.positions.size();
    v.indices.resize(v.indices.size() + 6);
    v.positions.resize(base + 4);
    v.texCoords.resize(base + 4);
    v.codeColors.resize(base + 4);
    return base;
}

// Takes the corners in order round the quad and fills the slots that growQuad has just added, so
// growQuad must come directly before it. The corners are stored as b, c, d, a, and the two
// triangles share the diagonal from b to d. With base 8 the indices are 8, 10, 9 and 8, 11, 10.
void writeQuad(VertexBatch& v, size_t base, const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d,
               PackedRGBAColor color)
{
    v.positions[base] = b;
    v.positions[base + 1] = c;
    v.positions[base + 2] = d;
    v.positions[base + 3] = a;
    const TexCoords coords[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    // The six index slots are found from the end of the array, not from base.
    int* out = v.indices.data() + v.indices.size() - 6;
    const int i = static_cast<int>(base);
    const int order[6] = {i, i + 2, i + 1, i, i + 3, i + 2};
    for (int k = 0; k < 6; ++k)
        out[k] = order[k];
    for (size_t k = 0; k < 4; ++k) {
        v.texCoords[base + k] = coords[k];
        v.codeColors[base + k] = color;
    }
}

void BM_ParticleFrame(benchmark::State& state)
{
    EffectsSetup world;
    if (!world.start(state))
        return;
    GraphicsSystem& graphics = *world.setup.graphics;
    // Loaded before the context is taken: the loader thread needs it.
    const auto def = world.read<EffectDefinition>("texture Effects/whiteStar.tga\nadditive\nspawnCount 2000\n"
                                                  "size 4\nmaxAge 1e9\nvelocity crand 20 crand 20 rand 30\n"
                                                  "accel 0 0 -1\nfade\nfadeTime 1e8\nspin 0.5\ncircle 100\n");
    Shader* shader = graphics.getShader(def->shader);
    if (!shader) {
        state.SkipWithError("no effect shader");
        return;
    }
    graphics.acquireContext(false);
    Owner owner;
    Emitter* emitter = gEffectManager->findOrCreateEmitter(&owner, "bench.eff", "");
    emitter->useDefinition(def.get());
    // The definition asks for 2000 particles with a maxAge of 1e9, far beyond what steps of 0.001
    // add up to, so the load stays the same through the run.
    emitter->spawnBurst();
    gEffectManager->update(0.01f);
    world.queueAndBuild(shader);

    std::vector<PlainParticle> plain;
    // The plain loop starts from a copy of the emitter's state after its first step and then
    // advances on its own, leaving the real particles alone.
    for (const Particle* p : emitter->particles)
        plain.push_back({p->age, p->size, p->alpha, p->rotation, p->position.toVector3(), p->velocity});
    Matrix3x3 camera;
    graphics.getCameraRotation(camera);
    Vector3 cv;
    Vector3 cw;
    // Only the second and third camera axes are needed: they span the plane in which the quads
    // face the viewer.
    camera.getVectors(nullptr, &cv, &cw);
    const Vector3 accel(0, 0, -1);
    const float dt = 0.001f;

    Clock::duration subject{}, baseline{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        gEffectManager->update(dt);
        world.queueAndBuild(shader);
        const auto t1 = Clock::now();
        // The baseline refills the batch's own arrays, so both sides write to the same containers.
        // They are emptied first because growQuad appends.
        VertexBatch& v = graphics.getBatch();
        v.indices.clear();
        v.positions.clear();
        v.texCoords.clear();
        v.codeColors.clear();
        for (PlainParticle& p : plain) {
            p.age += dt;
            p.velocity = p.velocity + accel * dt;
            p.position = p.position + p.velocity * dt;
            p.size = 4.0f;
            // Matches fadeTime 1e8: at age 1 alpha is only 1e-8, but the arithmetic costs the same
            // at any brightness.
            p.alpha = std::min(1.0f, p.age / 1e8f);
            // The spin of 0.5 is taken as half a turn a second, 180 degrees, so a step of 0.001
            // adds 0.18 degrees. The remainder keeps the angle below 360.
            p.rotation = std::fmod(p.rotation + dt * 180.0f, 360.0f);
            const float h = p.size * 0.5f;
            const float c = std::cos(p.rotation * Math::kDegreesToRadians);
            const float s = std::sin(p.rotation * Math::kDegreesToRadians);
            // Turns the two camera axes by the particle's angle within their plane: at 0 degrees V
            // is cv and W is cw, at 90 degrees V is cw and W is -cv. The corners then lie h = 2
            // along each axis from the centre.
            const Vector3 V = cv * c + cw * s;
            const Vector3 W = cw * c - cv * s;
            const size_t base = growQuad(v);
            writeQuad(v, base, p.position + V * h - W * h, p.position + V * h + W * h, p.position - V * h + W * h,
                      p.position - V * h - W * h, Color(p.alpha, p.alpha, p.alpha).toPackedRGBA(p.alpha));
        }
        benchmark::DoNotOptimize(v.positions.data());
        const auto t2 = Clock::now();
        subject += t1 - t0;
        baseline += t2 - t1;
    }
    graphics.releaseContext();
    setRatio(state, subject, baseline);
    // Reported so that a reader can confirm the emitter still held its 2000 particles at the end.
    state.counters["particles"] = static_cast<double>(emitter->particles.size());
}
BENCHMARK(BM_ParticleFrame)->Unit(benchmark::kMicrosecond);

void BM_BeamFrame(benchmark::State& state)
{
    EffectsSetup world;
    if (!world.start(state))
        return;
    GraphicsSystem& graphics = *world.setup.graphics;
    const auto def = world.read<BeamDefinition>("texture Effects/whiteSwipe.tga\nadditive\nnumSegments 16\n"
                                                "size 3\nminOffset 1\nmaxOffset 4\nlength 200\n");
    Shader* shader = graphics.getShader(def->shader);
    if (!shader) {
        state.SkipWithError("no effect shader");
        return;
    }
    graphics.acquireContext(false);
    // Held by pointer so that each Owner keeps its address while the vector grows; startBeam is
    // given that address.
    std::vector<std::unique_ptr<Owner>> owners;
    for (int i = 0; i < 50; ++i) {
        owners.push_back(std::make_unique<Owner>());
        gEffectManager->startBeam(owners.back().get(), "bench.bem", "");
        // The beam just started is taken from the back of the list to be given its definition.
        Beam* b = gEffectManager->getBeams().back();
        b->useDefinition(def.get());
        b->tag = 0;
    }
    // The only update is out here, untimed. Both sides of the loop build strips from the beams as
    // this step left them, so the figure covers queueing and building alone.
    gEffectManager->update(0.01f);
    world.queueAndBuild(shader);
    const Vector3 eye = graphics.toRenderSpace(graphics.getEye());

    Clock::duration subject{}, baseline{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        world.queueAndBuild(shader);
        const auto t1 = Clock::now();
        VertexBatch& v = graphics.getBatch();
        v.indices.clear();
        v.positions.clear();
        v.texCoords.clear();
        v.codeColors.clear();
        for (const Beam* beam : gEffectManager->getBeams()) {
            // Restarting stream 3 from the beam's seed makes the random offsets below come out the
            // same in every iteration.
            RandomSystem::seedStream(3, beam->seed);
            const Vector3 s = graphics.toRenderSpace(beam->start_);
            const Vector3 e = graphics.toRenderSpace(beam->end_);
            const Vector3 d = e - s;
            // a is the near point of the current segment; b0 and b1 carry the two far corners of
            // the last one.
            Vector3 a = s;
            Vector3 b0;
            Vector3 b1;
            for (int i = 0; i < 16; ++i) {
                // Points lie at sixteenths of the way from s to e. The last is e itself, with no
                // offset, so the strip ends exactly on the beam's end however the middle is bent.
                Vector3 b = i == 15 ? e : s + d * (static_cast<float>(i + 1) / 16.0f);
                if (i < 15)
                    b = b + randomUnitVector3(3) * RandomSystem::randomRange(1.0f, 4.0f, 3);
                // Perpendicular to the lines from the eye to both points, so the strip shows its
                // flat side to the viewer.
                Vector3 side = Vector3::cross(a - eye, b - eye);
                // When the segment points straight at the eye the cross product has no length; the
                // floor of 1e-6 then gives a quad of no width instead of a division by zero.
                side = side * (1.0f / std::max(side.length(), 1e-6f));
                // Only the first segment makes its own near edge. Later ones reuse the previous
                // far edge, so the strip has no gaps where it bends. The edges lie 3 to either
                // side, which makes it 6 wide.
                const Vector3 a0 = i == 0 ? a - side * 3.0f : b0;
                const Vector3 a1 = i == 0 ? a + side * 3.0f : b1;
                b1 = b + side * 3.0f;
                b0 = b - side * 3.0f;
                // Neighbouring segments share positions but not vertices: 50 beams of 16 quads
                // come to 3200 vertices and 4800 indices.
                const size_t base = growQuad(v);
                writeQuad(v, base, a0, a1, b1, b0, beam->color.toPackedRGBA(beam->alpha));
                a = b;
            }
        }
        benchmark::DoNotOptimize(v.positions.data());
        const auto t2 = Clock::now();
        subject += t1 - t0;
        baseline += t2 - t1;
    }
    graphics.releaseContext();
    setRatio(state, subject, baseline);
}
BENCHMARK(BM_BeamFrame)->Unit(benchmark::kMicrosecond);

} // namespace
