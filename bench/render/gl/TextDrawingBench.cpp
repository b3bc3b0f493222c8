// Text on the real context, in the same run (the figure is the counter "ratio"):
//   BM_DrawTextPage: drawText of a 2,000-character page (25 lines of 79
//   letters, blanks and digits) against the same glyph quads added with
//   addScreenQuadUV through the font's shader and one flush (goal: at most 1.5x).
//   BM_TextSizeOfPage: getTextSize of the page against drawText of it (goal:
//   at most 0.25x).
// Each drawing side ends with glFinish, so what the driver does is counted.
#include <GL/gl.h>

#include <sstream>
#include <string>
#include <vector>

#include "bench/render/gl/BenchFont.h"
#include "render/shaders/Shader.h"
#include "render/shaders/defs/ShaderSystem.h"
#include "render/text/FontResource.h"

namespace {

using Clock = std::chrono::steady_clock;

String page()
{
    String out;
    for (int line = 0; line < 25; ++line) {
        for (int i = 0; i < 79; ++i)
            out.push_back(
                i % 9 == 8 ? ' ' : static_cast<char>(i % 5 == 4 ? '0' + (line + i) % 10 : 'a' + (i * 7 + line) % 26));
        out.push_back('\n');
    }
    return out;
}

struct GlyphQuad {
    Vector2 topLeft;
    Vector2 bottomRight;
    float ua, va, ub, vb;
};

// The glyph quads a drawing left in the batch, back on the 640 x 480 screen.
std::vector<GlyphQuad> quadsOf(const VertexBatch& batch)
{
    const auto screen = [](const Vector3& p) { return Vector2(p.x * 320.0f + 320.0f, 240.0f - p.y * 240.0f); };
    std::vector<GlyphQuad> out;
    for (size_t i = 0; i + 3 < batch.positions.size(); i += 4)
        out.push_back({screen(batch.positions[i]), screen(batch.positions[i + 2]), batch.texCoords[i].u,
                       batch.texCoords[i + 2].v, batch.texCoords[i + 2].u, batch.texCoords[i].v});
    return out;
}

struct TextSetup {
    TextSetup()
    {
        if (!setup.ready())
            return;
        writeBenchFont(setup);
        gShaderSystem->init();
        gResourceSystem->request("Fonts/bench.fnt", font);
        const auto* resource = dynamic_cast<FontResource*>(gResourceSystem->get(font));
        shader = resource ? setup.graphics->getShader(resource->shader) : nullptr;
    }
    ~TextSetup()
    {
        if (drawing)
            setup.graphics->releaseContext();
        font = ResourceHandle();
    }
    // The context held and the flat screen set up, or the benchmark skipped.
    bool start(benchmark::State& state)
    {
        if (!shader) {
            state.SkipWithError("no display or no font");
            return false;
        }
        setup.graphics->acquireContext(false);
        drawing = true;
        setup.graphics->begin2D();
        setup.graphics->set2DRenderState();
        return true;
    }

    ShaderService shaders;
    GLBenchSetup setup;
    ResourceHandle font;
    Shader* shader = nullptr;
    bool drawing = false;
    const String text = page();
};

void BM_DrawTextPage(benchmark::State& state)
{
    TextSetup text;
    if (!text.start(state))
        return;
    GraphicsSystem& graphics = *text.setup.graphics;
    const Color white(1, 1, 1);
    graphics.drawText(text.font, text.text, 0, 0, white, false, 1.0f);
    const std::vector<GlyphQuad> quads = quadsOf(graphics.getBatch());
    if (quads.size() != 25 * 79) {
        state.SkipWithError("the page did not draw");
        return;
    }
    Clock::duration subject{}, baseline{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        graphics.drawText(text.font, text.text, 0, 0, white, false, 1.0f);
        glFinish();
        const auto t1 = Clock::now();
        graphics.bindShader(text.shader);
        for (const GlyphQuad& q : quads)
            graphics.addScreenQuadUV(q.topLeft, q.bottomRight, white, 1.0f, q.ua, q.va, q.ub, q.vb);
        graphics.flushBatch(nullptr, false);
        glFinish();
        const auto t2 = Clock::now();
        subject += t1 - t0;
        baseline += t2 - t1;
    }
    setRatio(state, subject, baseline);
}
BENCHMARK(BM_DrawTextPage)->Unit(benchmark::kMicrosecond);

void BM_TextSizeOfPage(benchmark::State& state)
{
    TextSetup text;
    if (!text.start(state))
        return;
    GraphicsSystem& graphics = *text.setup.graphics;
    Clock::duration subject{}, baseline{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(graphics.getTextSize(text.font, text.text));
        const auto t1 = Clock::now();
        graphics.drawText(text.font, text.text, 0, 0, Color(1, 1, 1), false, 1.0f);
        glFinish();
        const auto t2 = Clock::now();
        subject += t1 - t0;
        baseline += t2 - t1;
    }
    setRatio(state, subject, baseline);
}
BENCHMARK(BM_TextSizeOfPage)->Unit(benchmark::kMicrosecond);

} // namespace
