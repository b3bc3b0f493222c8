// The world view on the real context over the staged sample world, in the
// same run (the figure is the counter "ratio"):
//   BM_GroundFrame: the ground of the town at zoom 1.4 (camera, tile window,
//   queue, sort and batches) against replaying the GL calls that frame made,
//   raw, from copies of its arrays (goal: at most 1.5x). Its counter
//   "draws_fewer" is one draw per tile and stage against the frame's draws
//   (goal: at least 10x).
//   BM_QueueAndSort: 50,000 addTile calls and the sort against 10,000 (goal:
//   at most 5.5x).
//   BM_FiguresFrame: the ground and 200 sample figures (30 bones) at their own
//   places and times, posed and skinned each frame, against replaying that
//   frame's GL calls raw (goal: at most 2x).
//   BM_CachedCrates: 500 crates drawn from the model's geometry cache against
//   the same crates skinned each frame (goal: at most 0.33x). Its "driver_us"
//   is the cached frame's GL calls replayed raw, and "own_ratio" the two sides'
//   ratio without that: what the cache saves of our own work.
// Each drawing side ends with glFinish, so what the driver does is counted.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "bench/render/gl/TownBench.h"
#include "engine/core/Math.h"
#include "engine/database/Database.h"
#include "game/defs/GameDefinitions.h"
#include "game/world/Level.h"
#include "game/world/World.h"
#include "render/LightingSystem.h"
#include "render/RenderSurface.h"
#include "render/model/ModelResource.h"
#include "render/model/ModelSystem.h"
#include "render/shaders/Shader.h"
#include "render/shaders/defs/ShaderSystem.h"

namespace {

using Clock = std::chrono::steady_clock;

// ---------------------------------------------------------------- a recording that replays

// One call of the table; a draw keeps copies of the arrays it read.
struct Call {
    int op = 0;
    unsigned a = 0, b = 0, c = 0, d = 0;
    float f[4] = {};
    int block = -1;
};
struct DrawBlock {
    float modelView[16] = {};
    std::vector<unsigned> indices;
    std::vector<float> positions;
    std::vector<float> coords;
    std::vector<uint8_t> colors;
    int colorSize = 4;
    int colorStride = 0;
    bool withColors = false;
};
struct Recording {
    std::vector<Call> calls;
    std::vector<DrawBlock> blocks;
    const void* vertices = nullptr;
    const void* coords = nullptr;
    const void* colors = nullptr;
    int colorSize = 4;
    int colorStride = 0;
    bool colorArray = false;
    bool on = false;
};
Recording gRecording;

enum Op {
    kEnable,
    kDisable,
    kCull,
    kDepthMask,
    kColorMask,
    kDepthFunc,
    kBlend,
    kAlpha,
    kStencil,
    kStencilOp,
    kTexParameter,
    kEnableArray,
    kDisableArray,
    kColor3,
    kColor4,
    kDraw,
    kBind
};

void note(int op, unsigned a = 0, unsigned b = 0, unsigned c = 0, unsigned d = 0)
{
    if (!gRecording.on)
        return;
    Call call;
    call.op = op;
    call.a = a;
    call.b = b;
    call.c = c;
    call.d = d;
    gRecording.calls.push_back(call);
}
void noteFloats(int op, float r, float g, float b, float a)
{
    if (!gRecording.on)
        return;
    Call call;
    call.op = op;
    call.f[0] = r;
    call.f[1] = g;
    call.f[2] = b;
    call.f[3] = a;
    gRecording.calls.push_back(call);
}

void drawAndCopy(GLenum mode, GLsizei count, GLenum type, const void* indices)
{
    glDrawElements(mode, count, type, indices);
    if (!gRecording.on)
        return;
    DrawBlock block;
    // Models load their own matrix without the table.
    glGetFloatv(GL_MODELVIEW_MATRIX, block.modelView);
    const auto* in = static_cast<const unsigned*>(indices);
    block.indices.assign(in, in + count);
    const unsigned most = block.indices.empty() ? 0 : *std::max_element(block.indices.begin(), block.indices.end());
    const auto* p = static_cast<const float*>(gRecording.vertices);
    block.positions.assign(p, p + (most + 1) * 3);
    const auto* t = static_cast<const float*>(gRecording.coords);
    block.coords.assign(t, t + (most + 1) * 2);
    block.withColors = gRecording.colorArray && gRecording.colors;
    if (block.withColors) {
        const auto* c = static_cast<const uint8_t*>(gRecording.colors);
        block.colors.assign(c, c + (most + 1) * 4);
        block.colorSize = gRecording.colorSize;
        block.colorStride = gRecording.colorStride;
    }
    gRecording.blocks.push_back(std::move(block));
    Call call;
    call.op = kDraw;
    call.a = mode;
    call.block = static_cast<int>(gRecording.blocks.size()) - 1;
    gRecording.calls.push_back(call);
}

const GLEntryPoints& recordingTable()
{
    static const GLEntryPoints table = {
        [](GLenum cap) { glEnable(cap), note(kEnable, cap); },
        [](GLenum cap) { glDisable(cap), note(kDisable, cap); },
        [](GLenum face) { glCullFace(face), note(kCull, face); },
        [](GLboolean on) { glDepthMask(on), note(kDepthMask, on); },
        [](GLboolean r, GLboolean g, GLboolean b, GLboolean a) {
            glColorMask(r, g, b, a), note(kColorMask, r, g, b, a);
        },
        [](GLenum f) { glDepthFunc(f), note(kDepthFunc, f); },
        [](GLenum s, GLenum d) { glBlendFunc(s, d), note(kBlend, s, d); },
        [](GLenum f, GLclampf r) { glAlphaFunc(f, r), noteFloats(kAlpha, static_cast<float>(f), r, 0, 0); },
        [](GLenum f, GLint r, GLuint m) { glStencilFunc(f, r, m), note(kStencil, f, static_cast<unsigned>(r), m); },
        [](GLenum a, GLenum b, GLenum c) { glStencilOp(a, b, c), note(kStencilOp, a, b, c); },
        [](GLenum t, GLenum n, GLint v) {
            glTexParameteri(t, n, v), note(kTexParameter, t, n, static_cast<unsigned>(v));
        },
        [](GLenum array) {
            glEnableClientState(array);
            if (array == GL_COLOR_ARRAY)
                gRecording.colorArray = true;
            note(kEnableArray, array);
        },
        [](GLenum array) {
            glDisableClientState(array);
            if (array == GL_COLOR_ARRAY)
                gRecording.colorArray = false;
            note(kDisableArray, array);
        },
        [](GLint s, GLenum t, GLsizei st, const void* p) { glVertexPointer(s, t, st, p), gRecording.vertices = p; },
        [](GLint s, GLenum t, GLsizei st, const void* p) { glTexCoordPointer(s, t, st, p), gRecording.coords = p; },
        [](GLint s, GLenum t, GLsizei st, const void* p) {
            glColorPointer(s, t, st, p);
            gRecording.colors = p;
            gRecording.colorSize = s;
            gRecording.colorStride = st;
        },
        [](GLfloat r, GLfloat g, GLfloat b) { glColor3f(r, g, b), noteFloats(kColor3, r, g, b, 1); },
        [](GLfloat r, GLfloat g, GLfloat b, GLfloat a) { glColor4f(r, g, b, a), noteFloats(kColor4, r, g, b, a); },
        &drawAndCopy,
        [](GLenum t, GLuint name) { glBindTexture(t, name), note(kBind, t, name); },
        &glPolygonMode,
        &glBegin,
        &glEnd,
        &glVertex3f,
        &glTexCoord2f,
        &glLineStipple,
        &glLineWidth,
        &glVertex2f,
    };
    return table;
}

// The matrices the recorded frame began with.
struct Camera {
    explicit Camera(const GraphicsSystem& graphics)
    {
        std::memcpy(projection, graphics.getProjection(), sizeof projection);
        std::memcpy(modelView, graphics.getModelView(), sizeof modelView);
    }
    float projection[16];
    float modelView[16];
};

// The recorded frame, raw.
void replay(const Recording& r, const Camera& camera)
{
    const float* projection = camera.projection;
    const float* modelView = camera.modelView;
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(projection);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(modelView);
    const float* loaded = modelView;
    for (const Call& c : r.calls) {
        switch (c.op) {
        case kEnable: glEnable(c.a); break;
        case kDisable: glDisable(c.a); break;
        case kCull: glCullFace(c.a); break;
        case kDepthMask: glDepthMask(static_cast<GLboolean>(c.a)); break;
        case kColorMask:
            glColorMask(static_cast<GLboolean>(c.a), static_cast<GLboolean>(c.b), static_cast<GLboolean>(c.c),
                        static_cast<GLboolean>(c.d));
            break;
        case kDepthFunc: glDepthFunc(c.a); break;
        case kBlend: glBlendFunc(c.a, c.b); break;
        case kAlpha: glAlphaFunc(static_cast<GLenum>(c.f[0]), c.f[1]); break;
        case kStencil: glStencilFunc(c.a, static_cast<GLint>(c.b), c.c); break;
        case kStencilOp: glStencilOp(c.a, c.b, c.c); break;
        case kTexParameter: glTexParameteri(c.a, c.b, static_cast<GLint>(c.c)); break;
        case kEnableArray: glEnableClientState(c.a); break;
        case kDisableArray: glDisableClientState(c.a); break;
        case kColor3: glColor3f(c.f[0], c.f[1], c.f[2]); break;
        case kColor4: glColor4f(c.f[0], c.f[1], c.f[2], c.f[3]); break;
        case kBind: glBindTexture(c.a, c.b); break;
        case kDraw: {
            const DrawBlock& b = r.blocks[static_cast<size_t>(c.block)];
            if (std::memcmp(loaded, b.modelView, sizeof b.modelView) != 0) {
                glLoadMatrixf(b.modelView);
                loaded = b.modelView;
            }
            glVertexPointer(3, GL_FLOAT, 0, b.positions.data());
            glTexCoordPointer(2, GL_FLOAT, 0, b.coords.data());
            if (b.withColors)
                glColorPointer(b.colorSize, GL_UNSIGNED_BYTE, b.colorStride, b.colors.data());
            glDrawElements(c.a, static_cast<GLsizei>(b.indices.size()), GL_UNSIGNED_INT, b.indices.data());
            break;
        }
        default: break;
        }
    }
}

// ---------------------------------------------------------------- the sample world

struct WorldSetup : TownBench {
    // The ground of one frame and what the scene adds, drawn and finished.
    template <class Scene>
    void frame(Scene scene, bool ground = true)
    {
        GraphicsSystem& graphics = *setup.graphics;
        graphics.beginFrame();
        graphics.clearRenderSurfaces();
        graphics.setGameCamera(graphics.getZoom(), true);
        if (ground)
            graphics.addLevelTiles(0.0f);
        scene(graphics);
        graphics.drawRenderSurfaces();
        glFinish();
    }
    void groundFrame()
    {
        frame([](GraphicsSystem&) {});
    }
    // Frames the recording keeps, once what they draw has loaded.
    template <class Scene>
    void record(Scene scene, bool ground = true)
    {
        GraphicsSystem& graphics = *setup.graphics;
        frame(scene, ground);
        const int depth = graphics.releaseContextFully();
        gResourceSystem->waitForAllLoads();
        graphics.reacquireContext(depth);
        frame(scene, ground);
        gRecording = Recording();
        graphics.setGLEntryPoints(&recordingTable());
        gRecording.on = true;
        frame(scene, ground);
        gRecording.on = false;
        graphics.setGLEntryPoints(nullptr);
    }

    // Each iteration: tick, then the scene's frame against the recorded frame replayed raw; the ratio set.
    template <class Scene, class Tick>
    void timeAgainstReplay(benchmark::State& state, Scene scene, Tick tick)
    {
        const Camera camera(*setup.graphics);
        Clock::duration subject{}, baseline{};
        for (auto _ : state) {
            tick();
            const auto t0 = Clock::now();
            frame(scene);
            const auto t1 = Clock::now();
            replay(gRecording, camera);
            glFinish();
            const auto t2 = Clock::now();
            subject += t1 - t0;
            baseline += t2 - t1;
        }
        setRatio(state, subject, baseline);
    }

    // The world made, or the benchmark skipped.
    bool start(benchmark::State& state) const
    {
        if (!ready)
            state.SkipWithError("no display or no world");
        return ready;
    }
    // The world made and the model loaded, or the benchmark skipped.
    bool startWithModel(benchmark::State& state, const char* name, ResourceHandle& model) const
    {
        if (!start(state))
            return false;
        gResourceSystem->request(name, model);
        gResourceSystem->waitForAllLoads();
        if (dynamic_cast<ModelResource*>(gResourceSystem->get(model)))
            return true;
        state.SkipWithError(name);
        return false;
    }
};

void BM_GroundFrame(benchmark::State& state)
{
    WorldSetup world;
    if (!world.start(state))
        return;
    GraphicsSystem& graphics = *world.setup.graphics;
    graphics.acquireContext(false);
    world.record([](GraphicsSystem&) {});

    // One draw per tile and stage, against the frame's.
    double perTile = 0;
    for (const RenderSurface* s : graphics.getDrawList())
        perTile += s->shader ? s->shader->getNumStages() : 0;
    const double draws = static_cast<double>(gRecording.blocks.size());

    world.timeAgainstReplay(
        state, [](GraphicsSystem&) {}, [] {});
    graphics.releaseContext();
    state.counters["draws"] = draws;
    state.counters["tiles"] = static_cast<double>(graphics.getDrawList().size());
    state.counters["draws_fewer"] = draws > 0 ? perTile / draws : 0.0;
}
BENCHMARK(BM_GroundFrame)->Unit(benchmark::kMillisecond);

// n tiles over the town's shaders, queued and sorted.
Clock::duration queueAndSort(GraphicsSystem& graphics, const std::vector<ResourceHandle>& shaders, int n)
{
    const auto t0 = Clock::now();
    graphics.clearRenderSurfaces();
    const Color white(1, 1, 1);
    for (int i = 0; i < n; ++i) {
        const float x = static_cast<float>(i % 256) * 32.0f;
        const float y = static_cast<float>(i / 256) * 32.0f;
        graphics.addTile(Vector3(x, y, 0), Vector3(x + 32, y + 32, 0),
                         shaders[static_cast<size_t>(i * 7) % shaders.size()], false, false, white, 1.0f);
    }
    graphics.sortRenderSurfaces();
    return Clock::now() - t0;
}

void BM_QueueAndSort(benchmark::State& state)
{
    WorldSetup world;
    if (!world.start(state))
        return;
    GraphicsSystem& graphics = *world.setup.graphics;
    std::vector<ResourceHandle> shaders(5);
    const char* names[] = {"tiles/grass", "tiles/grassLush", "tiles/dirt", "tiles/cobbles", "tiles/water"};
    for (size_t i = 0; i < shaders.size(); ++i)
        gShaderSystem->requestShader(names[i], shaders[i]);
    for (const ResourceHandle& h : shaders)
        if (!graphics.getShader(h)) {
            state.SkipWithError("no tile shader");
            return;
        }
    // The pools grown first, as after the first frame.
    queueAndSort(graphics, shaders, 50000);
    Clock::duration subject{}, baseline{};
    for (auto _ : state) {
        subject += queueAndSort(graphics, shaders, 50000);
        baseline += queueAndSort(graphics, shaders, 10000);
    }
    setRatio(state, subject, baseline);
}
BENCHMARK(BM_QueueAndSort)->Unit(benchmark::kMillisecond);

// n of the model on a grid around the town's middle, each turned its own way.
template <class Each>
void placeModels(GraphicsSystem& graphics, const ResourceHandle& model, int n, const Position& centre, Each each)
{
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(n))));
    for (int i = 0; i < n; ++i) {
        const float x = centre.x + (static_cast<float>(i % side) - side / 2.0f) * 24.0f;
        const float y = centre.y + (static_cast<float>(i / side) - side / 2.0f) * 24.0f;
        const Direction direction = i % 8;
        Matrix3x3 rotation;
        rotation.setFromDirection(direction);
        float frame = 0.0f;
        float scale = 1.0f;
        each(i, frame, scale);
        graphics.addModel(nullptr, model, nullptr, 0, frame, Position3(centre.level, Vector3(x, y, 0)), rotation,
                          direction, scale, false, 1.0f, false, false, Position3(), ResourceHandle(), nullptr);
    }
}

void BM_FiguresFrame(benchmark::State& state)
{
    WorldSetup world;
    ResourceHandle figure;
    if (!world.startWithModel(state, "Models/Figure/figure.mdl", figure))
        return;
    GraphicsSystem& graphics = *world.setup.graphics;
    float clock = 0.0f;
    const auto figures = [&](GraphicsSystem& g) {
        // Each at its own time in its idle loop: every pose blends between frames.
        placeModels(g, figure, 200, world.client.player,
                    [&](int i, float& frame, float&) { frame = std::fmod(clock + 0.37f * i, 9.0f); });
    };
    graphics.acquireContext(false);
    world.record(figures);
    const double draws = static_cast<double>(gRecording.blocks.size());
    world.timeAgainstReplay(state, figures, [&] { clock += 0.25f; });
    graphics.releaseContext();
    state.counters["draws"] = draws;
}
BENCHMARK(BM_FiguresFrame)->Unit(benchmark::kMillisecond);

void BM_CachedCrates(benchmark::State& state)
{
    WorldSetup world;
    ResourceHandle crate;
    if (!world.startWithModel(state, "Models/Props/crate.mdl", crate))
        return;
    GraphicsSystem& graphics = *world.setup.graphics;
    // A scale off 1 by a hair keeps a crate out of the cache: it is skinned each frame.
    const auto crates = [&](float scale) {
        return [&crate, &world, scale](GraphicsSystem& g) {
            placeModels(g, crate, 500, world.client.player, [scale](int, float&, float& s) { s = scale; });
        };
    };
    graphics.acquireContext(false);
    // The crates alone, the cache filled by the first.
    world.record(crates(1.0f), false);
    world.frame(crates(1.0001f), false);
    Clock::duration subject{}, baseline{}, driver{};
    const Camera camera(graphics);
    for (auto _ : state) {
        const auto t0 = Clock::now();
        world.frame(crates(1.0f), false);
        const auto t1 = Clock::now();
        world.frame(crates(1.0001f), false);
        const auto t2 = Clock::now();
        replay(gRecording, camera);
        glFinish();
        const auto t3 = Clock::now();
        subject += t1 - t0;
        baseline += t2 - t1;
        driver += t3 - t2;
    }
    graphics.releaseContext();
    setRatio(state, subject, baseline);
    // What the driver alone makes of the frame's draws, and the ratio of what is left: our own share.
    const double n = static_cast<double>(state.iterations());
    const double d = std::chrono::duration<double>(driver).count();
    const double ours = std::chrono::duration<double>(subject).count() - d;
    const double oursSkinned = std::chrono::duration<double>(baseline).count() - d;
    state.counters["driver_us"] = n > 0 ? d * 1e6 / n : 0.0;
    state.counters["own_ratio"] = oursSkinned > 0 ? ours / oursSkinned : 0.0;
}
BENCHMARK(BM_CachedCrates)->Unit(benchmark::kMillisecond);

} // namespace
