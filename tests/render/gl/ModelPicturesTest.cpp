// What the models and the passes after the world look like on the real
// graphics system, over the staged sample models, held against golden images
// (GRIMVALE_KEEP_IMAGES=1 keeps build/golden/render/model_*.actual.tga and
// pass_*.actual.tga): the figure idle at a frame and between frames,
// translucent over a crate, with its projected shadow, a boulder fading before
// the player, a model in an interface box, sprite cards, the bloom and the
// line-of-sight overlay.
#include <cmath>

#include "engine/core/Math.h"
#include "game/defs/EntityBase.h"
#include "game/world/Level.h"
#include "render/RenderClient.h"
#include "render/RenderEntity.h"
#include "tests/render/gl/BatchGLFixture.h"

namespace {

// The player at the origin of level 0; it sees within 60 of itself and has
// explored the left half of the world.
class Watcher : public RenderClient {
public:
    Position getPlayerPosition() const override { return Position(0, Vector2(0, 0)); }
    EntityBase* getPlayerEntity() const override { return player; }
    int getCurrentLevel() const override { return 0; }
    Vector2 worldToScreen3(const Position3& p) const override { return Vector2(p.x, p.y); }
    bool isLineOfSightActive() const override { return true; }
    float getVisibility(const Position& p, bool) const override { return std::hypot(p.x, p.y) < 60.0f ? 1.0f : 0.0f; }
    float getExploredFraction(const Position& p) const override { return p.x < 0.0f ? 1.0f : 0.0f; }
    EntityBase* player = nullptr;
};

class ModelPicturesTest : public BatchGLTest {
protected:
    void SetUp() override
    {
        BatchGLTest::SetUp();
        graphics->acquireContext(false);
        player.setMovePosition(Position(0, Vector2(0, 0)));
        client.player = &player;
        graphics->setClient(&client);
        gLightingSystem->addLight(Position(0, Vector2(0, 0)), Color(0.8f, 0.8f, 0.8f), 0.0f, Light::kAmbient);
        gLightingSystem->addLight(Position(0, Vector2(-40, 40)), Color(1.0f, 0.9f, 0.7f), 200.0f, Light::kPlayer);
        figure = load("Models/Figure/figure.mdl");
        crate = load("Models/Props/crate.mdl");
    }
    void TearDown() override
    {
        graphics->releaseContext();
        graphics->setClient(nullptr);
        BatchGLTest::TearDown();
    }
    ResourceHandle load(const char* name)
    {
        ResourceHandle handle;
        gResourceSystem->request(name, handle);
        settle();
        EXPECT_TRUE(gResourceSystem->get(handle)) << name;
        return handle;
    }
    // The loads done, the context let go meanwhile: the loader uploads under it.
    void settle()
    {
        const int depth = graphics->releaseContextFully();
        gResourceSystem->waitForAllLoads();
        graphics->reacquireContext(depth);
    }
    static Matrix3x3 facing(Direction direction)
    {
        Matrix3x3 m;
        m.setFromDirection(direction);
        return m;
    }
    // The camera over the origin at the zoom, the screen cleared to a dull grey.
    void beginScene(float zoom = 0.4f)
    {
        graphics->setClearColor(0.3f, 0.32f, 0.3f, 1.0f);
        graphics->getStateCache().setDepthWrite(true, false);
        graphics->clearBuffers();
        // Aimed at a figure's middle, so one stands in the middle of the screen.
        const Vector3 target(0, 0, 30);
        graphics->setCamera(Position3(0, target), Position3(0, target + graphics->getViewOffset()), zoom);
        graphics->clearRenderSurfaces();
    }
    void add(const ResourceHandle& model, const Vector3& at, float frame = 0.0f, float alpha = 1.0f,
             Direction direction = 1, bool shadow = false)
    {
        graphics->addModel(nullptr, model, nullptr, 0, frame, Position3(0, at), facing(direction), direction, 1.0f,
                           false, alpha, false, shadow, Position3(0, Vector3(-120, -120, 150)), ResourceHandle(),
                           nullptr);
    }
    // The middle of the screen, where the scenes stand.
    golden::Image middle() const { return golden::readBackBuffer(192, 112, 256, 256); }
    // Queued twice: the first frame's draws wait on what the models' skins load.
    template <class Scene>
    golden::Image picture(Scene scene)
    {
        for (int i = 0; i < 2; ++i) {
            scene();
            graphics->drawRenderSurfaces();
            settle();
        }
        return middle();
    }

    EntityBase player;
    Watcher client;
    ResourceHandle figure;
    ResourceHandle crate;
};

TEST_F(ModelPicturesTest, TheFigureIdlesAtAFrameAndBetweenFrames)
{
    const golden::Image image = picture([&] {
        beginScene();
        add(figure, Vector3(-25, -25, 0), 0.0f);
        add(figure, Vector3(25, 25, 0), 4.5f);
    });
    EXPECT_TRUE(golden::matchesGolden(image, "render", "model_figure_frames", golden::within(3).allowing(0.002)));
}

TEST_F(ModelPicturesTest, AHalfSeenFigureOverACrateAndShadowsOnTheGround)
{
    const golden::Image translucent = picture([&] {
        beginScene();
        add(crate, Vector3(0, 0, 0));
        add(figure, Vector3(15, -15, 0), 0.0f, 0.5f);
    });
    EXPECT_TRUE(golden::matchesGolden(translucent, "render", "model_translucent", golden::within(3).allowing(0.002)));

    set("r_shadows", "2");
    graphics->updateShadowMode();
    ASSERT_EQ(graphics->getShadowMode(), 2);
    const golden::Image shadows = picture([&] {
        beginScene();
        for (const Vector3& at : {Vector3(-30, -30, 0), Vector3(30, 30, 0)}) {
            add(figure, at, 0.0f, 1.0f, 1, true);
            add(figure, at);
        }
    });
    EXPECT_TRUE(golden::matchesGolden(shadows, "render", "model_shadows", golden::within(3).allowing(0.002)));
}

TEST_F(ModelPicturesTest, ABoulderFadesBeforeThePlayer)
{
    const ResourceHandle boulder = load("Models/Props/boulder.mdl");
    LevelObjectCache cache;
    const Position3 playerAt(0, Vector3(0, 0, 0));
    const Bounds2 covered{Vector2(-10, -10), Vector2(10, 10)};
    // A second of frames: the boulder reaches its least alpha and stays.
    golden::Image image;
    for (int frame = 0; frame < 10; ++frame) {
        image = picture([&] {
            beginScene();
            add(figure, Vector3(0, 0, 0));
            graphics->addLevelObject(boulder, cache, Position3(0, Vector3(0, -20, 0)), 0.05f, playerAt, covered);
        });
    }
    EXPECT_FLOAT_EQ(cache.alpha, 0.5f) << "the boulder's least, InWayMinFade's default";
    EXPECT_TRUE(golden::matchesGolden(image, "render", "model_in_way", golden::within(3).allowing(0.002)));
}

TEST_F(ModelPicturesTest, AModelInABoxAndASpriteCard)
{
    graphics->setClearColor(0.3f, 0.32f, 0.3f, 1.0f);
    for (int i = 0; i < 2; ++i) {
        clearScreen(0.3f, 0.32f, 0.3f);
        graphics->drawUIModel(figure, Vector2(256, 176), Vector2(128, 128), 1, 1.0f);
        settle();
    }
    EXPECT_TRUE(golden::matchesGolden(middle(), "render", "model_ui_box", golden::within(3).allowing(0.002)));

    const ResourceHandle flame = load("Models/Effects/flame.mdl");
    for (int i = 0; i < 2; ++i) {
        beginScene();
        for (int frame = 0; frame < 4; ++frame)
            graphics->drawSprite(flame, 0, static_cast<float>(frame),
                                 Position3(0, Vector3(-45.0f + 30.0f * frame, -45.0f + 30.0f * frame, 0.0f)), 2, 1.0f,
                                 true);
        settle();
    }
    EXPECT_TRUE(golden::matchesGolden(middle(), "render", "model_sprite", golden::within(3).allowing(0.002)));
}

TEST_F(ModelPicturesTest, TheBloomAndTheSightOverlayOverAScene)
{
    const auto scene = [&] {
        beginScene(0.5f);
        add(crate, Vector3(-40, 40, 0));
        add(figure, Vector3(0, 0, 0));
        add(figure, Vector3(90, -90, 0));
    };
    set("r_bloom", "1");
    picture(scene);
    graphics->applyBloom();
    EXPECT_TRUE(golden::matchesGolden(middle(), "render", "pass_bloom", golden::within(3).allowing(0.002)));

    set("r_bloom", "0");
    picture(scene);
    graphics->drawLineOfSightOverlay();
    EXPECT_TRUE(golden::matchesGolden(golden::readBackBuffer(0, 0, 640, 480), "render", "pass_sight",
                                      golden::within(3).allowing(0.002)));
}

} // namespace
