// Hand-built batches flushed on the real graphics system: a translucent
// surface blends half over the background though its stage does not, a Wave
// colour on the clock's seconds, StageGenerated alpha read from its stage's
// array, Vertex colours lit, unlit and dark, and the pass rules read back from
// the colour and depth buffers. GRIMVALE_KEEP_IMAGES=1 keeps the picture in
// build/golden/render/batch_stages.actual.tga (at half size).
#include <algorithm>

#include "tests/render/gl/BatchGLFixture.h"

namespace {

class CountingSurface : public RenderSurface {
public:
    void draw(bool) override {}
    void end() override { ++ends; }
    int ends = 0;
};

// A screen rectangle of the batch, as the interface adds it.
void addRect(GraphicsSystem& graphics, float x0, float y0, float x1, float y1)
{
    graphics.addScreenQuad(Vector2(x0, y0), Vector2(x1, y1), Color(1, 1, 1), 1.0f);
}

TEST_F(BatchGLTest, StagesDrawWhatTheirGeneratorsSay)
{
    ContextHold hold(*graphics);
    clearScreen(0.0f, 0.0f, 1.0f);

    // A surface of alpha 0.5 over blue; the stage itself has no blending.
    Shader& plain = makeShader(1);
    graphics->bindShader(&plain);
    addRect(*graphics, 0, 0, 160, 120);
    CountingSurface half;
    half.alpha = 0.5f;
    graphics->flushBatch(&half, false);
    EXPECT_EQ(half.ends, 1);

    // A Wave of base 0.5, amplitude 0.5, one cycle a minute: the crest at 15 s, the trough at 45 s.
    Shader& wave = makeShader(1);
    setGenerators(*wave.stages[0], kColorGenWave, kAlphaGenIdentity);
    wave.stages[0]->colorGenData.wave.base = 0.5f;
    wave.stages[0]->colorGenData.wave.amplitude = 0.5f;
    setSeconds(15.0f);
    graphics->bindShader(&wave);
    addRect(*graphics, 160, 0, 320, 120);
    graphics->flushBatch(nullptr, false);
    setSeconds(45.0f);
    graphics->bindShader(&wave);
    addRect(*graphics, 320, 0, 480, 120);
    graphics->flushBatch(nullptr, false);
    setSeconds(0.0f);

    // Three stages: blue, then green and red blended by their stage-alpha
    // arrays. Stage 1's array is empty (0 for every vertex); stage 2's shows
    // the first rectangle only.
    Shader& blended = makeShader(3);
    const Color stageColours[3] = {Color(0, 0, 1), Color(0, 1, 0), Color(1, 0, 0)};
    for (int k = 0; k < 3; ++k) {
        ShaderStage& stage = *blended.stages[static_cast<size_t>(k)];
        setGenerators(stage, kColorGenConstant, k == 0 ? kAlphaGenIdentity : kAlphaGenStageGenerated);
        stage.colorGenData.constant = stageColours[k];
        stage.blendEnabled = k > 0;
        stage.sourceBlend = kBlendSrcAlpha;
        stage.destBlend = kBlendOneMinusSrcAlpha;
    }
    graphics->bindShader(&blended);
    addRect(*graphics, 0, 120, 160, 240);
    addRect(*graphics, 160, 120, 320, 240);
    graphics->getBatch().stageAlphas[2] = {255, 255, 255, 255, 0, 0, 0, 0};
    graphics->flushBatch(nullptr, false);

    // Vertex colours of screen points (the device square) under a red light
    // at the middle of the first rectangle, full to 0.4 and none from 0.8 on.
    gLightingSystem->addLight(Position(-1, Vector2(0.25f, 0.25f)), Color(1, 0, 0), 0.4f, Light::kPoint);
    Shader& lit = makeShader(1);
    setGenerators(*lit.stages[0], kColorGenVertex, kAlphaGenIdentity);
    graphics->bindShader(&lit);
    addRect(*graphics, 320, 120, 480, 240);
    graphics->flushBatch(nullptr, false);
    graphics->bindShader(&lit);
    addRect(*graphics, 480, 0, 640, 120);
    CountingSurface unlit;
    unlit.unlit = true;
    graphics->flushBatch(&unlit, false);
    graphics->bindShader(&lit);
    addRect(*graphics, 0, 360, 160, 480);
    graphics->flushBatch(nullptr, false);

    struct Probe {
        const char* what;
        int x, y;
        std::vector<int> rgb;
    };
    const Probe probes[] = {
        {"half white over blue", 80, 60, {128, 128, 255}},    {"Wave at its crest", 240, 60, {255, 255, 255}},
        {"Wave at its trough", 400, 60, {0, 0, 0}},           {"stage 2 shown by array 2", 80, 180, {255, 0, 0}},
        {"stage 2 hidden by array 2", 240, 180, {0, 0, 255}}, {"lit by the red light", 400, 180, {255, 0, 0}},
        {"unlit: white", 560, 60, {255, 255, 255}},           {"beyond the light: dark", 80, 420, {0, 0, 0}},
    };
    for (const Probe& p : probes)
        EXPECT_TRUE(near(pixel(p.x, p.y), p.rgb)) << p.what;
    // Flat rectangles: every second pixel tells as much.
    const golden::Image full = grab();
    golden::Image small;
    small.width = full.width / 2;
    small.height = full.height / 2;
    small.channels = full.channels;
    small.pixels.resize(static_cast<size_t>(small.width) * small.height * small.channels);
    for (int y = 0; y < small.height; ++y)
        for (int x = 0; x < small.width; ++x)
            std::copy(full.at(2 * x, 2 * y), full.at(2 * x, 2 * y) + full.channels, small.at(x, y));
    EXPECT_TRUE(golden::matchesGolden(small, "render", "batch_stages", golden::within(2)));
}

TEST_F(BatchGLTest, PassOneWritesOnlyDepthAndPassTwoOnlyColour)
{
    ContextHold hold(*graphics);
    Shader& shader = makeShader(1);
    struct Case {
        int pass;
        std::vector<int> colour;
        float depth;
    };
    for (const Case& c : {Case{0, {255, 255, 255}, 0.5f}, Case{1, {0, 0, 0}, 0.5f}, Case{2, {255, 255, 255}, 1.0f}}) {
        clearScreen(0.0f, 0.0f, 0.0f);
        graphics->bindShader(&shader);
        addRect(*graphics, 100, 100, 300, 300);
        // Half-way into the box of the flat projection.
        for (Vector3& p : graphics->getBatch().positions)
            p.z = -0.5f;
        CountingSurface surface;
        surface.pass = c.pass;
        graphics->flushBatch(&surface, false);
        EXPECT_TRUE(near(pixel(200, 200), c.colour)) << "pass " << c.pass;
        EXPECT_NEAR(depth(200, 200), c.depth, 1e-3f) << "pass " << c.pass;
        EXPECT_NEAR(depth(20, 20), 1.0f, 1e-3f) << "outside the rectangle, pass " << c.pass;
    }
}

} // namespace
