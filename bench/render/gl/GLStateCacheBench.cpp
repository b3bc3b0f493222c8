// 10,000 state requests as batch flushes make them: 1,250 flushes of the
// eight setters in the flush's order, nine in ten requests asking again for
// the value that setter was given last, recorded once with a fixed seed and
// replayed on the real context: through the state cache against sending every
// request's GL calls raw (goal: at most 0.3x).
#include <GL/gl.h>

#include <random>
#include <vector>

#include "bench/render/gl/GLBench.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Switch {
    bool enabled = true;
};
struct WithFunction {
    bool enabled = true;
    GLenum a = 0;
    GLenum b = 0;
    float reference = 0.5f;
};

// One flush's requests, one per setter.
struct Flush {
    WithFunction cull{true, GL_BACK};
    Switch depthTest;
    Switch depthWrite;
    Switch colorWrite;
    GLenum depthFunc = GL_LEQUAL;
    WithFunction blend{true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
    WithFunction alphaTest{false, GL_GREATER};
    WithFunction stencil{false, GL_EQUAL};
};

std::vector<Flush> record()
{
    std::mt19937 random(20240611u);
    // One in ten requests differs from the last of its setter: switched, or on with another value.
    auto changes = [&] { return random() % 10 == 0; };
    auto change = [&](WithFunction& r, GLenum other) {
        if (!r.enabled || random() % 2 == 0)
            r.enabled = !r.enabled;
        else if (random() % 2 == 0)
            r.a = r.a == other ? r.b : other;
        else
            r.reference += 0.25f;
    };
    std::vector<Flush> flushes(1250);
    Flush last;
    for (Flush& flush : flushes) {
        if (changes())
            change(last.cull, GL_FRONT);
        for (Switch* s : {&last.depthTest, &last.depthWrite, &last.colorWrite})
            if (changes())
                s->enabled = !s->enabled;
        if (changes())
            last.depthFunc = last.depthFunc == GL_LEQUAL ? GL_LESS : GL_LEQUAL;
        if (changes()) {
            if (!last.blend.enabled || random() % 2 == 0)
                last.blend.enabled = !last.blend.enabled;
            else
                last.blend.b = last.blend.b == GL_ONE ? GL_ONE_MINUS_SRC_ALPHA : GL_ONE;
        }
        if (changes())
            change(last.alphaTest, GL_GEQUAL);
        if (changes())
            change(last.stencil, GL_NOTEQUAL);
        flush = last;
    }
    return flushes;
}

void throughCache(GLStateCache& cache, const Flush& f)
{
    cache.setCull(f.cull.enabled, f.cull.a, false);
    cache.setDepthTest(f.depthTest.enabled, false);
    cache.setDepthWrite(f.depthWrite.enabled, false);
    cache.setColorWrite(f.colorWrite.enabled, false);
    cache.setDepthFunc(f.depthFunc, false);
    cache.setBlend(f.blend.enabled, f.blend.a, f.blend.b, false);
    cache.setAlphaTest(f.alphaTest.enabled, f.alphaTest.a, f.alphaTest.reference, false);
    cache.setStencil(f.stencil.enabled, f.stencil.a, static_cast<int>(f.stencil.reference * 4.0f), false);
}

void enable(GLenum capability, bool on)
{
    if (on)
        glEnable(capability);
    else
        glDisable(capability);
}

// What each setter sends when it does not skip.
void raw(const Flush& f)
{
    enable(GL_CULL_FACE, f.cull.enabled);
    if (f.cull.enabled)
        glCullFace(f.cull.a);
    enable(GL_DEPTH_TEST, f.depthTest.enabled);
    glDepthMask(f.depthWrite.enabled ? GL_TRUE : GL_FALSE);
    const GLboolean color = f.colorWrite.enabled ? GL_TRUE : GL_FALSE;
    glColorMask(color, color, color, color);
    glDepthFunc(f.depthFunc);
    enable(GL_BLEND, f.blend.enabled);
    if (f.blend.enabled)
        glBlendFunc(f.blend.a, f.blend.b);
    enable(GL_ALPHA_TEST, f.alphaTest.enabled);
    if (f.alphaTest.enabled)
        glAlphaFunc(f.alphaTest.a, f.alphaTest.reference);
    enable(GL_STENCIL_TEST, f.stencil.enabled);
    if (f.stencil.enabled)
        glStencilFunc(f.stencil.a, static_cast<int>(f.stencil.reference * 4.0f), ~0u);
}

void BM_StateRequestsThroughTheCache(benchmark::State& state)
{
    GLBenchSetup setup;
    if (!setup.ready()) {
        state.SkipWithError("no display");
        return;
    }
    const std::vector<Flush> flushes = record();
    GLStateCache& cache = setup.graphics->getStateCache();
    setup.graphics->acquireContext(false);
    Clock::duration subject{}, baseline{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (const Flush& f : flushes)
            throughCache(cache, f);
        const auto t1 = Clock::now();
        for (const Flush& f : flushes)
            raw(f);
        const auto t2 = Clock::now();
        subject += t1 - t0;
        baseline += t2 - t1;
    }
    setup.graphics->releaseContext();
    setRatio(state, subject, baseline);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(flushes.size()) * 8);
}
BENCHMARK(BM_StateRequestsThroughTheCache);

} // namespace
