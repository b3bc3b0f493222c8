// The passes after the world on the real graphics system: the line-of-sight
// overlay multiplied over the screen by what the client says the player sees
// and has explored, and the bloom adding a darkened, blurred copy back.
#include <vector>

#include "game/defs/EntityBase.h"
#include "render/RenderClient.h"
#include "tests/render/gl/BatchGLFixture.h"

namespace {

// The player at the origin of level 0, seeing and having explored what the test says everywhere.
class Sighted : public RenderClient {
public:
    Position getPlayerPosition() const override { return Position(0, Vector2(0, 0)); }
    EntityBase* getPlayerEntity() const override { return player; }
    bool isLineOfSightActive() const override { return true; }
    float getVisibility(const Position&, bool) const override { return visibility; }
    float getExploredFraction(const Position&) const override { return explored; }
    EntityBase* player = nullptr;
    float visibility = 1.0f;
    float explored = 0.0f;
};

class FramePassesGLTest : public BatchGLTest {
protected:
    // Held as the frame holds it: the passes' uploads would otherwise let the context go.
    void SetUp() override
    {
        BatchGLTest::SetUp();
        graphics->acquireContext(false);
    }
    void TearDown() override
    {
        graphics->releaseContext();
        graphics->setClient(nullptr);
        BatchGLTest::TearDown();
    }
};

TEST_F(FramePassesGLTest, TheOverlayDarkensWhatThePlayerCannotSee)
{
    EntityBase player;
    player.setMovePosition(Position(0, Vector2(0, 0)));
    Sighted client;
    client.player = &player;
    graphics->setClient(&client);
    struct Case {
        const char* what;
        float visibility, explored;
        int grey;
    };
    const Case cases[] = {
        {"seen", 1.0f, 0.0f, 255},
        {"hidden but explored", 0.0f, 1.0f, 127},
        {"hidden and unexplored", 0.0f, 0.0f, 0},
    };
    for (const Case& c : cases) {
        client.visibility = c.visibility;
        client.explored = c.explored;
        clearScreen(1, 1, 1);
        graphics->drawLineOfSightOverlay();
        EXPECT_TRUE(near(pixel(320, 240), {c.grey, c.grey, c.grey})) << c.what;
    }
}

TEST_F(FramePassesGLTest, TheBloomAddsTheDarkenedBlurredScreenBack)
{
    set("r_bloom", "1");
    set("r_bloomTextureSize", "300");
    clearScreen(0.5f, 0.5f, 0.5f);
    graphics->applyBloom();
    // 0.5 squared by one darken pass, then 0.7 of it kept by each blur axis: 0.5 + 0.1225.
    EXPECT_TRUE(near(pixel(320, 240), {159, 159, 159}, 3));
    EXPECT_EQ(gUserVarSystem->getString("r_bloomTextureSize"), "512");
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // A darken count past what an 8-bit buffer shows draws as the most passes do, and ends.
    const auto bloomed = [&](const char* passes) {
        set("r_bloomDarkenPasses", passes);
        clearScreen(0.9f, 0.9f, 0.9f);
        graphics->applyBloom();
        return pixel(320, 240);
    };
    const std::vector<int> most = bloomed("256");
    EXPECT_EQ(bloomed("2000000000"), most);
    EXPECT_NE(bloomed("16"), most) << "16 passes still differ";
    EXPECT_EQ(bloomed("-3"), bloomed("0"));
}

TEST_F(FramePassesGLTest, AModelInAnInterfaceBoxIsDrawnInsideIt)
{
    ResourceHandle crate;
    gResourceSystem->request("Models/Objects/breakableCrate.mdl", crate);
    ASSERT_TRUE(gResourceSystem->get(crate));
    const auto litIn = [&](int x0, int y0, int x1, int y1) {
        int lit = 0;
        for (int y = y0; y < y1; y += 2)
            for (int x = x0; x < x1; x += 2)
                lit += pixel(x, y) != std::vector<int>{0, 0, 0};
        return lit;
    };
    // Drawn twice: the first draw waits for the crate's textures to load.
    for (int i = 0; i < 2; ++i) {
        clearScreen(0, 0, 0);
        graphics->drawUIModel(crate, Vector2(400, 100), Vector2(100, 100), 0, 1.0f);
    }
    EXPECT_GT(litIn(420, 100, 480, 200), 20) << "the crate stands in its box";
    EXPECT_EQ(litIn(0, 260, 300, 480), 0) << "and nowhere else";
    const GraphicsSystem::Viewport& v = graphics->getViewport();
    EXPECT_EQ(v.width, 640.0f) << "the remembered viewport stays";
}

} // namespace
