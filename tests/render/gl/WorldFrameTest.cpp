// The ground of the sample world on the real graphics system: the adventure
// built from the map's fixed seed, its town kept loaded as the client's view
// keeps it, and a client in game at the town's start position. The tile
// window follows the zoom and the window's shape; the pictures at zoom 1.0,
// 1.4 and from overhead show the blended edges between blend groups
// (GRIMVALE_KEEP_IMAGES=1 keeps build/golden/render/world_*.actual.tga). Also
// where centring the viewport on a point of the screen puts it.
#include <filesystem>

#include "engine/core/Math.h"
#include "game/world/Level.h"
#include "game/world/World.h"
#include "render/RenderSurface.h"
#include "tests/game/world/MapWorldFixture.h"
#include "tests/render/gl/BatchGLFixture.h"

namespace {

class InTown : public RenderClient {
public:
    Position getPlayerPosition() const override { return player; }
    bool isGameActive() const override { return true; }
    bool isInGame() const override { return true; }
    int getCurrentLevel() const override { return player.level; }
    bool isGameStarted() const override { return true; }
    // The player sees 150 around itself.
    bool isPositionVisible(const Position& p) const override { return p.getDistanceTo(player) < 150.0f; }
    Position player;
};

class WorldFrameTest : public BatchGLTest {
protected:
    void beforeInit() override
    {
        namespace fs = std::filesystem;
        BatchGLTest::beforeInit();
        fs::copy(fs::path(GRIMVALE_STAGE_DIR) / "Grimvale/Assets/Levels", root.path() / "app/Assets/Levels",
                 fs::copy_options::recursive);
    }
    void SetUp() override
    {
        BatchGLTest::SetUp();
        const Vector2 grid = gGameDefinitions->getGridSizeVector();
        Math::setPlacementGrid(grid.x, grid.y, gGameDefinitions->getGridOffset());
        LevelLayout::setLevelSize(gGameDefinitions->getLevelSize().x, gGameDefinitions->getLevelSize().y);
        for (int stream = 0; stream < RandomSystem::kStreamCount; ++stream)
            RandomSystem::seedStream(stream, LevelGround::kWorldSeed);
        World::registerAreaFileProcessor();
        LevelGround::makeWorld();
        // The town's neighbourhood, as the client's view keeps it.
        gWorld->addPlayer(-1, 0);
        gWorld->update();
        const Vector2 start = gWorld->getLevel(0)->getStartPosition(String());
        client.player = Position(0, start == Vector2() ? gGameDefinitions->getLevelSize() * 0.5f : start);
        graphics->setClient(&client);
        gLightingSystem->addLight(client.player, Color(1, 1, 1), 0.0f, Light::kAmbient);
    }
    void TearDown() override
    {
        graphics->setClient(nullptr);
        World::destroyWorld();
        LevelLayout::setLevelSize(0.0f, 0.0f);
        Math::setPlacementGrid(0.0f, 0.0f, 0.0f);
        BatchGLTest::TearDown();
    }
    // The world pass of one frame, at the zoom given through the frame start.
    void queueGround(const char* zoom)
    {
        set("zoom", zoom);
        graphics->beginFrame();
        graphics->clearRenderSurfaces();
        graphics->setGameCamera(graphics->getZoom(), true);
        graphics->addLevelTiles(0.0f);
    }
    // The picture of the ground.
    golden::Image ground(const char* zoom)
    {
        queueGround(zoom);
        graphics->drawRenderSurfaces();
        return grab();
    }

    InTown client;
};

TEST_F(WorldFrameTest, TheTileWindowFollowsTheZoomAndTheWindowsShape)
{
    ContextHold hold(*graphics);
    set("blendedTiles", "0");
    set("zoomMax", "3");
    set("zoomMin", "0.1");
    // A target on a tile corner: the window is 2 x DrawDistance x zoom / TileSize tiles a side,
    // widened to whole tiles (at zoom 0.5 it reaches 7.5 tiles out each way, and touches 16).
    client.player = Position(0, Vector2(1024, 1024));
    struct Case {
        const char* zoom;
        size_t tiles;
    };
    for (const Case& c : {Case{"1.0", 30u * 30u}, Case{"2.0", 60u * 60u}, Case{"0.5", 16u * 16u}}) {
        queueGround(c.zoom);
        EXPECT_EQ(graphics->getDrawList().size(), c.tiles) << "zoom " << c.zoom;
    }
    // Plain tiles are not culled; blended ones outside the view are.
    set("blendedTiles", "1");
    queueGround("1.0");
    const size_t blended = graphics->getDrawList().size();
    EXPECT_GT(blended, 300u);
    EXPECT_LT(blended, 900u);

    // A 16:10 window widens the window by 1.2 both ways: 36 x 36 tiles.
    graphics->shutdownDisplay();
    openDisplay(1280, 800);
    set("blendedTiles", "0");
    queueGround("1.0");
    EXPECT_EQ(graphics->getDrawList().size(), 36u * 36u);
}

TEST_F(WorldFrameTest, WithoutAGameOrALevelThereIsNoGround)
{
    ContextHold hold(*graphics);
    InTown away;
    graphics->setClient(&away);
    queueGround("1.0");
    EXPECT_TRUE(graphics->getDrawList().empty()) << "level -1";
    graphics->setClient(&client);
    World::destroyWorld();
    queueGround("1.0");
    EXPECT_TRUE(graphics->getDrawList().empty()) << "no world";
}

TEST_F(BatchGLTest, TheViewportCentresOnAPointOfTheScreen)
{
    ContextHold hold(*graphics);
    struct Case {
        Vector2 point;
        int x, y;
    };
    for (const Case& c :
         {Case{{320, 240}, 0, 0}, Case{{480, 240}, 160, 0}, Case{{320, 120}, 0, 120}, Case{{0, 480}, -320, -240}}) {
        graphics->setViewport(0, 0, 640, 480, true);
        graphics->centerViewportOn(c.point);
        GLint viewport[4] = {};
        glGetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ(viewport[0], c.x) << c.point.x << ", " << c.point.y;
        EXPECT_EQ(viewport[1], c.y) << c.point.x << ", " << c.point.y;
        EXPECT_EQ(viewport[2], 640) << "the size stays";
        EXPECT_EQ(graphics->getViewport().x, 0.0f) << "not remembered";
    }
    graphics->setViewport(0, 0, 640, 480, true);
}

TEST_F(WorldFrameTest, TheTownsGroundAtZoomOneAndOneFourAndFromOverhead)
{
    ContextHold hold(*graphics);
    graphics->setClearColor(0, 0, 0, 1);
    EXPECT_TRUE(golden::matchesGolden(ground("1.0"), "render", "world_zoom_1", golden::within(3)));
    EXPECT_TRUE(golden::matchesGolden(ground("1.4"), "render", "world_zoom_1_4", golden::within(3)));
    set("r_overheadView", "1");
    EXPECT_TRUE(golden::matchesGolden(ground("1.0"), "render", "world_overhead", golden::within(3)));
}

TEST_F(WorldFrameTest, TheDebugGridsOverTheTown)
{
    ContextHold hold(*graphics);
    graphics->setClearColor(0, 0, 0, 1);
    ground("1.0");
    graphics->drawCollisionGrid(true);
    EXPECT_TRUE(golden::matchesGolden(grab(), "render", "world_collision_grid", golden::within(3)));
    ground("1.0");
    graphics->drawSightGrid();
    EXPECT_TRUE(golden::matchesGolden(grab(), "render", "world_sight_grid", golden::within(3)));
}

// The client's marks on the ground: the selection ring tinted by its colour and a blob shadow at half
// alpha, both blended over the tiles drawn before them.
TEST_F(WorldFrameTest, TheSelectionRingAndABlobShadowBlendOverTheGround)
{
    Shader* marker = loadShader("SelectedTarget", kShaderKindTransparentEffect);
    ASSERT_NE(marker, nullptr);
    const ResourceHandle ring = handles.back();
    const ResourceHandle& blob = *graphics->getStandardResource(5);
    ASSERT_NE(graphics->getShader(blob), nullptr);
    gResourceSystem->waitForAllLoads();
    ContextHold hold(*graphics);
    graphics->setClearColor(0, 0, 0, 1);
    const golden::Image plain = ground("1.0");
    queueGround("1.0");
    graphics->queueGroundQuad(ring, Position3(client.player), 48.0f, Color(1.0f, 0.0f, 0.0f), 1.0f);
    graphics->queueGroundQuad(blob, Position3(client.player + Vector2(60.0f, 0.0f)), 32.0f, Color(0.0f, 0.0f, 0.0f),
                              0.5f);
    graphics->drawRenderSurfaces();
    const golden::Image marked = grab();
    // Inside the ring the ground shows as it was, not the cleared screen.
    const auto rgb = [](const golden::Image& image) {
        const uint8_t* p = image.at(320, 240);
        return std::vector<int>{p[0], p[1], p[2]};
    };
    EXPECT_TRUE(near(rgb(marked), rgb(plain), 3));
    EXPECT_TRUE(golden::matchesGolden(marked, "render", "world_ground_marks", golden::within(3)));
}

} // namespace
