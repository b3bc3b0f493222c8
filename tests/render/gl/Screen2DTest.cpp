// Flat drawing on the 640 x 480 screen with the sample's textures: images
// stretched, tiled (InterfaceTiled repeats) and clamped (an Interface
// built-in drawn tiled shows one copy and its edges), fitted to whole
// repeats, a premultiplied translucent quad, a multiplying texture quad,
// corner colours with and without alpha, and the triangle overlay. The
// screen is a golden (GRIMVALE_KEEP_IMAGES=1 keeps
// build/golden/render/screen_2d.actual.tga); the repeats are a table.
#include "tests/render/gl/BatchGLFixture.h"

namespace {

class Screen2DTest : public BatchGLTest {
protected:
    void SetUp() override
    {
        BatchGLTest::SetUp();
        gShaderSystem->requestShader("Textures/Map/ground", tiled, kShaderKindInterfaceTiled);
        gShaderSystem->requestShader("Textures/Tiles/cobbles", stretched, kShaderKindInterface);
        ASSERT_TRUE(graphics->getShader(tiled) && graphics->getShader(stretched));
    }
    void TearDown() override
    {
        tiled = ResourceHandle();
        stretched = ResourceHandle();
        BatchGLTest::TearDown();
    }
    void image(const ResourceHandle& shader, float x0, float y0, float x1, float y1, bool tile = false,
               bool fit = false)
    {
        graphics->drawImage(shader, x0, y0, x1, y1, Color(1, 1, 1), 1.0f, false, false, tile, fit);
    }

    ResourceHandle tiled;
    ResourceHandle stretched;
};

TEST_F(Screen2DTest, TheScreenShowsEachWayOfDrawingFlat)
{
    ContextHold hold(*graphics);
    clearScreen(0.3f, 0.3f, 0.35f);
    const ResourceHandle& circle = builtIn(GraphicsSystem::kShaderCircle);
    const ResourceHandle& cross = builtIn(GraphicsSystem::kShaderX);
    const ResourceHandle& white = builtIn(GraphicsSystem::kShaderWhite);

    image(circle, 20, 20, 220, 140);              // stretched
    image(tiled, 240, 20, 420, 140, true);        // 5.625 x 3.75 repeats
    image(cross, 440, 20, 620, 140, true);        // clamped: one cross at the corner, its edges drawn out
    image(tiled, 20, 160, 220, 300, false, true); // fitted: 6 x 4
    image(stretched, 440, 160, 620, 300);
    // Orange at half alpha, premultiplied, over the corners of three images.
    graphics->drawImage(white, 120, 100, 300, 200, Color(1, 0.5f, 0), 0.5f, true, false, false, false);

    // An orange tint multiplied into the cobbles (the blend ignores the gradient's alpha).
    const Vector2 p = GraphicsSystem::screenToDevice(440, 160);
    const Vector2 q = GraphicsSystem::screenToDevice(620, 300);
    graphics->drawTextureQuad(graphics->getShaderTextureId(builtIn(GraphicsSystem::kShaderGradiantWhite)), p.x, p.y,
                              q.x, q.y, Color(1, 0.6f, 0.3f), 1.0f, GL_CLAMP_TO_EDGE, 0, 0, 1, 1, GL_DST_COLOR,
                              GL_ZERO);

    // Corner colours, opaque and at half alpha, on the white texture.
    const int whiteTexture = graphics->getShaderTextureId(white);
    const GLEntryPoints& gl = graphics->getGL();
    graphics->getStateCache().setBlend(true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, false);
    graphics->bindGLTexture(whiteTexture);
    struct Corners {
        float x0, x1;
        float alpha;
    };
    for (const Corners& c : {Corners{240, 420, 1.0f}, Corners{440, 620, 0.5f}}) {
        const Vector2 a = GraphicsSystem::screenToDevice(c.x0, 460);
        const Vector2 b = GraphicsSystem::screenToDevice(c.x1, 320);
        gl.begin(GL_TRIANGLES);
        graphics->emitColoredQuad(Vector3(a.x, a.y, 0), Vector3(b.x, b.y, 0), Color(1, 0, 0), Color(0, 1, 0),
                                  Color(0, 0, 1), Color(1, 1, 1), c.alpha, 0, 0, 1, 1);
        gl.end();
    }

    // The wireframe of a batch over its picture.
    set("showTris", "1");
    image(circle, 20, 320, 220, 460);
    set("showTris", "0");

    EXPECT_TRUE(near(pixel(120, 80), {255, 255, 255})) << "the circle's middle";
    EXPECT_TRUE(near(pixel(25, 25), {77, 77, 89})) << "outside the circle its texture is clear";
    // (0.5, 0.25, 0) x 0.5 + the background x 0.5.
    EXPECT_TRUE(near(pixel(260, 180), {102, 70, 44}, 3)) << "premultiplied orange over the background";
    const std::vector<int> cobble = pixel(530, 230);
    EXPECT_TRUE(cobble[0] > cobble[1] && cobble[1] > cobble[2]) << "the cobbles tinted orange";
    EXPECT_TRUE(near(pixel(600, 130), pixel(610, 135))) << "clamped: the cross's edge drawn out";
    EXPECT_TRUE(golden::matchesGolden(grab(), "render", "screen_2d", golden::within(2)));
}

TEST_F(Screen2DTest, RepeatsOfARectangleOverItsShadersTexture)
{
    const ResourceHandle& circle = builtIn(GraphicsSystem::kShaderCircle);
    EXPECT_EQ(graphics->getShaderTextureSize(circle), Vector2(64, 64));
    const TextureResource* texture = graphics->getShaderTexture(circle);
    ASSERT_TRUE(texture);
    EXPECT_EQ(graphics->getShaderTextureId(circle), texture->glTexture);
    struct Case {
        Vector2 size;
        bool fit;
        Vector2 repeats;
    };
    const Case cases[] = {
        {Vector2(100, 50), false, Vector2(1.5625f, 0.78125f)},
        {Vector2(100, 50), true, Vector2(2, 1)},
        {Vector2(20, 20), true, Vector2(1, 1)},  // 0.3125 is nearest 0, raised to 1
        {Vector2(96, 160), true, Vector2(2, 3)}, // halves go up
        {Vector2(0, 50), false, Vector2(0, 0)},
        {Vector2(100, -5), true, Vector2(0, 0)},
    };
    for (const Case& c : cases) {
        const Vector2 repeats = graphics->computeTiling(c.size, circle, c.fit);
        EXPECT_FLOAT_EQ(repeats.x, c.repeats.x) << c.size.x << " x " << c.size.y << (c.fit ? " fitted" : "");
        EXPECT_FLOAT_EQ(repeats.y, c.repeats.y) << c.size.x << " x " << c.size.y << (c.fit ? " fitted" : "");
    }

    ContextHold hold(*graphics);
    graphics->drawImage(circle, 50, 50, 50, 90, Color(1, 1, 1), 1.0f, false, false, true, false);
    const VertexBatch& batch = graphics->getBatch();
    ASSERT_EQ(batch.texCoords.size(), 4u);
    for (const TexCoords& t : batch.texCoords)
        EXPECT_TRUE(t.u == 0.0f && t.v == 0.0f) << "a zero-width tiled image has every coordinate 0";
}

} // namespace
