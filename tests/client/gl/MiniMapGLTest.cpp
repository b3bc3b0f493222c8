// The mini map on the real graphics system over the sample World: its window
// filled from the ground textures' small levels and the explored record, the
// zoom rule, the blips kept near the camera and hovered, and the picture of a
// walk out of town cut by the "MiniMapMask" stencil (GRIMVALE_KEEP_IMAGES=1
// keeps build/golden/client/minimap_*.actual.tga).
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "client/GameClient.h"
#include "client/MiniMap.h"
#include "client/WorldMap.h"
#include "engine/core/Math.h"
#include "engine/data/PackedData.h"
#include "engine/data/PackedDataObject.h"
#include "engine/loc/Translation.h"
#include "game/actors/Entity.h"
#include "game/world/Level.h"
#include "game/world/World.h"
#include "net/ClientSystem.h"
#include "net/transport/NetState.h"
#include "net/transport/NetTypes.h"
#include "render/textures/TextureResource.h"
#include "tests/game/world/MapWorldFixture.h"
#include "tests/render/gl/BatchGLFixture.h"
#include "ui/UISystem.h"

namespace {

// The client in a game with its player standing where the test puts it.
class WalkingClient : public GameClient {
public:
    // The tests move the player by writing the field below. The PlayerClient has a position of its
    // own, which follows only when it is warped.
    Position getPlayerPosition() const override { return player; }
    bool isGameActive() const override { return true; }
    bool isInGame() const override { return true; }
    int getCurrentLevel() const override { return player.level; }
    bool isGameStarted() const override { return true; }
    // One entity the test stands in a slot.
    EntityClient* getEntity(int n) const override
    {
        // Only the number that the extra entity itself carries leads to it; any other slot, or no
        // extra at all, goes to the base class.
        return extra && n == extra->getEntityNumber() ? extra : GameClient::getEntity(n);
    }
    Position player;
    // Borrowed, not owned: a test points it at an entity on its own stack and has to set it back
    // to null before that entity goes.
    EntityClient* extra = nullptr;
};

class MiniMapGLTest : public BatchGLTest {
protected:
    void beforeInit() override
    {
        namespace fs = std::filesystem;
        BatchGLTest::beforeInit();
        // A plain recursive copy, which throws if a file is already at the target, so neither
        // folder may have been filled before.
        fs::copy(fs::path(GRIMVALE_STAGE_DIR) / "Grimvale/Assets/Levels", root.path() / "app/Assets/Levels",
                 fs::copy_options::recursive);
        fs::copy(fs::path(GRIMVALE_STAGE_DIR) / "Grimvale/Assets/Loc", root.path() / "app/Assets/Loc",
                 fs::copy_options::recursive);
    }
    void SetUp() override
    {
        BatchGLTest::SetUp();
        const Vector2 grid = gGameDefinitions->getGridSizeVector();
        // The grid and the level size come before makeWorld, and the fixed seeds below make the
        // same world on every run, which the goldens rely on.
        Math::setPlacementGrid(grid.x, grid.y, gGameDefinitions->getGridOffset());
        LevelLayout::setLevelSize(gGameDefinitions->getLevelSize().x, gGameDefinitions->getLevelSize().y);
        for (int stream = 0; stream < RandomSystem::kStreamCount; ++stream)
            RandomSystem::seedStream(stream, LevelGround::kWorldSeed);
        World::registerAreaFileProcessor();
        LevelGround::makeWorld();
        gWorld->addPlayer(-1, 0);
        gWorld->update();
        gResourceSystem->waitForAllLoads();
        const Vector2 start = gWorld->getLevel(0)->getStartPosition(String());
        client = new WalkingClient;
        gGameClient = client;
        // A zero vector counts as no start position; the player then stands in the middle of the
        // level.
        client->player = Position(0, start == Vector2() ? gGameDefinitions->getLevelSize() * 0.5f : start);
        ClientSystem::create();
        ASSERT_TRUE(client->createPlayer(false));
        client->getPlayer()->warp(client->player);
        graphics->setClient(client);
        // The maps' view mapping reads the camera as the application gives it.
        ClientSystem::create();
        ClientSystem::FrameServices services;
        // The values are read from the graphics system at each call, so the maps follow a zoom
        // that a test changes later.
        services.getViewScale = [](float& zoom, float& heightFactor, float& widescreen) {
            zoom = gGraphicsSystem->getZoom();
            heightFactor = gGraphicsSystem->getHeightFactor();
            widescreen = gGraphicsSystem->getWidescreenScale();
        };
        gClientSystem->setFrameServices(services);
        gLightingSystem->addLight(client->player, Color(1, 1, 1), 0.0f, Light::kAmbient);
        Translation::create();
        gTranslation->init();
        UISystem::create();
        gUISystem->readSettings();
        gUISystem->registerUserVars();
        // The world map comes first because it holds the explored record from which the mini map
        // fills its window.
        WorldMap::create();
        gWorldMap->init();
        gWorldMap->syncWithWorld();
        MiniMap::create();
        {
            // The graphics context is held for the mini map's init, as it is for the destruction
            // of both maps in TearDown.
            ContextHold hold(*graphics);
            gMiniMap->init();
        }
        gResourceSystem->waitForAllLoads();
    }
    void TearDown() override
    {
        {
            ContextHold hold(*graphics);
            MiniMap::destroy();
            WorldMap::destroy();
        }
        UISystem::destroy();
        Translation::destroy();
        // The graphics system was given a pointer to the client, so it has to let go before the
        // client is deleted.
        graphics->setClient(nullptr);
        ClientSystem::destroy();
        delete client;
        ClientSystem::destroy();
        World::destroyWorld();
        // Static values that outlive the fixture, put back to zero for the next test.
        LevelLayout::setLevelSize(0.0f, 0.0f);
        Math::setPlacementGrid(0.0f, 0.0f, 0.0f);
        BatchGLTest::TearDown();
    }
    // The texel of the window's buffer.
    static const uint8_t* texel(int x, int y) { return gMiniMap->getTexels() + (x + y * MiniMap::kTextureSize) * 4; }
    // The small level of the tile's ground texture.
    static const uint8_t* groundMip(int level, int x, int y, int texelsPerTile)
    {
        // Goes from the tile to its shader and from there to the texture, whose levels of 4 x 4, 2
        // x 2 and 1 x 1 texels match a tile's size in the window. The result is null when the
        // shader has no texture, and the level itself can be missing too, so callers check before
        // reading.
        ResourceHandle shader = gWorld->getTileShaderAt(level, x, y, false);
        const TextureResource* texture = gGraphicsSystem->getShaderTexture(shader);
        if (!texture)
            return nullptr;
        return texelsPerTile == 4 ? texture->getMip4() : texelsPerTile == 2 ? texture->getMip2() : texture->getMip1();
    }
    // The player walks east along the town in steps of a tile, exploring.
    void walkEast(int tiles)
    {
        // Each round explores first and steps afterwards, so the last step is taken back below and
        // the player ends on the last explored tile. walkEast(12) explores the offsets 0 to 11 and
        // leaves the player 11 tiles east of the start. The count must be at least 1, as 0 would
        // move the player a tile west.
        const float c = gGameDefinitions->getTileSize();
        for (int i = 0; i < tiles; ++i) {
            gWorldMap->explore(client->player);
            client->player.x += c;
        }
        client->player.x -= c;
        // Brings the PlayerClient to the place the field already names, so that both agree.
        client->getPlayer()->warp(client->player);
    }
    static Array<String> queuedCommands()
    {
        // Copies the texts out of the connection's queue, so a test can compare exactly what a
        // click has sent, in order.
        Array<String> out;
        for (const SavedCommand& command : gClientSystem->getConnection().getQueue())
            out.push_back(command.text);
        return out;
    }
    // The first blip of the kind that acts on a click, on a level the map shows.
    static int findBlip(int kind)
    {
        // Markers with index -1, such as the local player's, are passed over. The result is a
        // place in the current list, so it has to be looked up again after a draw; -1 means that
        // none was found.
        const Array<MapBlip>& blips = gWorldMap->getBlips();
        for (int i = 0; i < blips.count(); ++i)
            if (blips[static_cast<size_t>(i)].kind == kind && blips[static_cast<size_t>(i)].index != -1 &&
                gWorldMap->isLevelShown(blips[static_cast<size_t>(i)].position.level))
                return i;
        return -1;
    }
    // One frame's ground, then the mini map over it: the screen's top right corner.
    golden::Image frame(bool withMap)
    {
        set("zoom", "1.0");
        // The ground is drawn in full before the mini map, since the map lies over it and the
        // pixels outside its mask stay ground.
        graphics->beginFrame();
        graphics->clearRenderSurfaces();
        graphics->setGameCamera(graphics->getZoom(), true);
        graphics->addLevelTiles(0.0f);
        graphics->drawRenderSurfaces();
        if (withMap)
            gMiniMap->draw();
        // 448 + 192 = 640 reaches the right edge, and row 320 counted from the bottom is where the
        // top 160 rows of 480 begin.
        return golden::readBackBuffer(448, 480 - 160, 192, 160);
    }

    WalkingClient* client = nullptr;
};

TEST_F(MiniMapGLTest, TheZoomPicksTheWindowAndTheTexelsOfATile)
{
    // The zoom asked for, then the zoom used, the tiles across the window and the texels of a
    // tile. The window has four tiles for each step of zoom, and tiles times texels is always the
    // texture's 128: zoom 16 gives 64 tiles of 2 texels.
    struct Case {
        const char* zoom;
        int used, tiles, texels;
    };
    // 12 is not a zoom of its own and falls back to 8, so its other values are those of 8.
    for (const Case& c : {Case{"8", 8, 32, 4}, Case{"12", 8, 32, 4}, Case{"16", 16, 64, 2}, Case{"32", 32, 128, 1}}) {
        set("miniMapZoom", c.zoom);
        gMiniMap->updateWindow(client->player);
        EXPECT_EQ(gMiniMap->getZoom(), c.used) << c.zoom;
        EXPECT_EQ(gMiniMap->getWindowTiles(), c.tiles) << c.zoom;
        EXPECT_EQ(gMiniMap->getTexelsPerTile(), c.texels) << c.zoom;
    }
}

TEST_F(MiniMapGLTest, ExploredGroundShowsItsColoursUnexploredIsBlackAndHalfExploredIsHalfAsBright)
{
    ContextHold hold(*graphics);
    set("miniMapZoom", "32");
    int cx = 0, cy = 0;
    gWorld->getGridCell(client->player, cx, cy);
    // The window's column c shows grid column origin + c, its row r the grid row origin + 127 - r.
    const int originX = cx - 64 - 1, originY = cy - 64 - 1;
    // The player's cell is 65 cells from the origin both ways, so it lands in column 65 and row
    // 127 - 65 = 62. Rows run downwards while grid y runs upwards.
    const int column = cx - originX, row = 127 - (cy - originY);
    gWorldMap->getLevelMap(0, true);
    // A block of 7 x 7 tiles is explored and not just the one, because the smoothing mixes in the
    // neighbours. A tile alone would reach only half brightness, as the last part of this test
    // shows.
    for (int y = cy - 3; y <= cy + 3; ++y)
        for (int x = cx - 3; x <= cx + 3; ++x)
            gWorldMap->updateTexel(0, x, y, 255);
    gMiniMap->updateWindow(client->player);
    const uint8_t* mip = groundMip(0, cx, cy, 1);
    ASSERT_NE(mip, nullptr) << "the town's ground has its small levels";
    // At zoom 32 a tile is one texel, the 1 x 1 level of its texture.
    EXPECT_EQ(texel(column, row)[0], mip[0]);
    EXPECT_EQ(texel(column, row)[1], mip[1]);
    EXPECT_EQ(texel(column, row)[2], mip[2]);

    // Ten tiles away nothing is explored: opaque black.
    const uint8_t* far = texel(column + 10, row);
    EXPECT_EQ(far[0], 0);
    EXPECT_EQ(far[1], 0);
    EXPECT_EQ(far[2], 0);
    EXPECT_EQ(far[3], 255);

    // A tile whose smoothed value is 0.5: itself explored, its three neighbours not.
    const int hx = cx + 8, hy = cy + 8;
    gWorldMap->updateTexel(0, hx, hy, 255);
    // Checked first, so that a change of the smoothing fails here and not as a wrong colour below.
    ASSERT_FLOAT_EQ(gWorldMap->getSmoothedExplored(0, hx, hy, false), 0.5f);
    gMiniMap->updateWindow(client->player);
    const uint8_t* half = texel(hx - originX, 127 - (hy - originY));
    const uint8_t* hmip = groundMip(0, hx, hy, 1);
    ASSERT_NE(hmip, nullptr);
    // The product is cut to a whole number, not rounded: 201 becomes 100. Only the colours are
    // dimmed; the alpha stays that of the texture.
    EXPECT_EQ(half[0], static_cast<uint8_t>(hmip[0] * 0.5f));
    EXPECT_EQ(half[1], static_cast<uint8_t>(hmip[1] * 0.5f));
    EXPECT_EQ(half[3], hmip[3]);
}

TEST_F(MiniMapGLTest, EveryTileOfTheWindowMatchesItsGroundAndItsSmoothedValueReadOneByOne)
{
    ContextHold hold(*graphics);
    const float c = gGameDefinitions->getTileSize();
    // Ground explored across the level's edges, then more of it after the first fills.
    for (int pass = 0; pass < 2; ++pass) {
        // The first pass explores at 0, 5, up to 25 tiles east of the player and the second at 30
        // to 55. The player stays in place, so the window's origin does not move.
        for (int step = 0; step < 6; ++step)
            gWorldMap->explore(client->player + Vector2(static_cast<float>(step + pass * 6) * 5.0f * c, 0.0f));
        for (const int zoom : {32, 16, 8}) {
            SCOPED_TRACE(testing::Message() << "pass " << pass << ", zoom " << zoom);
            set("miniMapZoom", std::to_string(zoom).c_str());
            gMiniMap->updateWindow(client->player);
            // The same rule as in the zoom test: zoom 16 gives 64 tiles across and 128 / 64 = 2
            // texels for a tile.
            const int tiles = zoom * 4, t = MiniMap::kTextureSize / tiles;
            int cx = 0, cy = 0;
            gWorld->getGridCell(client->player, cx, cy);
            const int originX = cx - tiles / 2 - 1, originY = cy - tiles / 2 - 1;
            int wrong = 0, lit = 0;
            for (int row = 0; row < tiles; ++row)
                for (int column = 0; column < tiles; ++column) {
                    // Row 0 is the top of the window and so the highest grid y. With 128 tiles it
                    // shows originY + 127, and row 127 shows originY.
                    const int gx = originX + column, gy = originY + (tiles - 1 - row);
                    int level = -1, x = 0, y = 0;
                    // A cell past the edge of the player's level belongs to a neighbour and has
                    // other coordinates there. The level stays -1 where the world has none, and
                    // the tile is then expected black.
                    gWorld->getNeighbourTile(client->player.level, gx, gy, level, x, y);
                    const uint8_t* mip = level >= 0 ? groundMip(level, x, y, t) : nullptr;
                    // The explored value is asked with the player's level and the cell as counted
                    // from it, while the ground above is read with the neighbour's own
                    // coordinates.
                    const float e = mip ? gWorldMap->getSmoothedExplored(client->player.level, gx, gy, false) : 0.0f;
                    // Counts the tiles that are at least partly explored; the comparison adds 1 or
                    // 0.
                    lit += e > 0.0f;
                    for (int j = 0; j < t; ++j)
                        for (int i = 0; i < t; ++i) {
                            // Three cases: opaque black without ground or exploration, the texel
                            // unchanged from a value of 1 up, and between them the colours scaled
                            // with the alpha kept.
                            uint8_t want[4] = {0, 0, 0, 255};
                            const uint8_t* in = mip ? mip + (j * t + i) * 4 : nullptr;
                            if (in && e >= 1.0f)
                                std::copy_n(in, 4, want);
                            else if (in && e > 0.0f)
                                for (int k = 0; k < 4; ++k)
                                    want[k] = k == 3 ? in[3] : static_cast<uint8_t>(static_cast<float>(in[k]) * e);
                            // A tile covers t x t texels. At zoom 8 t is 4, so column 3 starts at
                            // texel 12 and its i of 2 is texel 14.
                            if (!std::equal(want, want + 4, texel(column * t + i, row * t + j)))
                                ++wrong;
                        }
                }
            EXPECT_EQ(wrong, 0);
            // Without a lower bound a window that is black throughout would pass. The smaller
            // windows see less of the explored ground, so they have to show fewer lit tiles.
            EXPECT_GT(lit, zoom == 32 ? 200 : 20);
        }
    }
}

TEST_F(MiniMapGLTest, BlipsFarFromTheCameraAreLeftOutAndTheFirstOfTwoEquallyNearIsHovered)
{
    ContextHold hold(*graphics);
    set("miniMapZoom", "8");
    graphics->setGameCamera(1.0f, true);
    // The mini map gets the very target and zoom of the game camera, so the positions worked out
    // below refer to the same view.
    gMiniMap->setCamera(graphics->getCameraTarget(), 1.0f);
    gMiniMap->updateWindow(graphics->getCameraTarget());
    const Position& at = graphics->getCameraTarget();
    MapBlip blip;
    // At zoom 8 this is 640 to the side and is refused, while 70 x 8 = 560 is still taken, so the
    // limit lies between the two.
    blip.position = Position(at.level, Vector2(at.x + 80.0f * 8.0f, at.y));
    EXPECT_FALSE(gMiniMap->addBlip(blip)) << "80 x zoom to the side";
    blip.position = Position(at.level, Vector2(at.x + 70.0f * 8.0f, at.y));
    EXPECT_TRUE(gMiniMap->addBlip(blip));

    // The marker accepted above is still in the list and would shift the indices checked below.
    gMiniMap->clearBlips();
    MapBlip first, second;
    // Both markers lie on the same spot, so their distance to the mouse is equal and only their
    // order can decide.
    first.position = Position(at.level, Vector2(at.x + 40.0f, at.y));
    first.text = "first";
    second.position = first.position;
    second.text = "second";
    ASSERT_TRUE(gMiniMap->addBlip(first));
    ASSERT_TRUE(gMiniMap->addBlip(second));
    const Vector2 a = gMiniMap->getBlipScreenPosition(first);
    // An offset of (3, 4) is 5 pixels from the marker, near enough to hover; (6, 8) further down
    // is 10 and too far.
    gMiniMap->updateHover(a + Vector2(3.0f, 4.0f));
    ASSERT_EQ(gMiniMap->getHovered(), 0);
    EXPECT_FLOAT_EQ(gMiniMap->getBlips()[0].size, 16.0f) << "the hovered blip grows four times";
    EXPECT_FLOAT_EQ(gMiniMap->getBlips()[1].size, 4.0f);
    String text;
    Vector2 position, size;
    float alpha = 0.0f;
    ASSERT_TRUE(gMiniMap->getHoverText(text, position, size, alpha));
    EXPECT_EQ(text, "first");
    EXPECT_FLOAT_EQ(size.x, 8.0f);
    EXPECT_FLOAT_EQ(alpha, 1.0f);
    // The text is 8 wide, so starting 4 to the left centres it on the marker.
    EXPECT_FLOAT_EQ(position.x, a.x - 4.0f);

    // Ten pixels away nothing is hovered and the tooltip is gone.
    gMiniMap->updateHover(a + Vector2(6.0f, 8.0f));
    EXPECT_EQ(gMiniMap->getHovered(), -1);
    EXPECT_FALSE(gMiniMap->getHoverText(text, position, size, alpha));
}

TEST_F(MiniMapGLTest, FillingOnlyWhenTheCameraCellOrTheRecordChangesLooksTheSameAsEveryFrame)
{
    ContextHold hold(*graphics);
    set("miniMapZoom", "16");
    const float c = gGameDefinitions->getTileSize();
    for (int step = 0; step < 40; ++step) {
        SCOPED_TRACE(step);
        // A step of a third of a tile: the cell changes every third frame.
        client->player.x += c / 3.0f;
        // The ground is explored only at every fifth step, so the record and the cell change at
        // different times and each has to cause a refill by itself.
        if (step % 5 == 0)
            gWorldMap->explore(client->player);
        graphics->setGameCamera(1.0f, false);
        gMiniMap->update();
        ASSERT_TRUE(gMiniMap->isWindowValid());
        // A copy, because the refill below writes into the same buffer.
        const std::vector<uint8_t> kept(gMiniMap->getTexels(), gMiniMap->getTexels() + 128 * 128 * 4);
        // Forces a complete fill at an unchanged camera. If update had missed a reason to refill,
        // the kept texels would differ from the fresh ones.
        gMiniMap->invalidate();
        gMiniMap->update();
        ASSERT_TRUE(std::equal(kept.begin(), kept.end(), gMiniMap->getTexels()));
    }
}

TEST_F(MiniMapGLTest, AWalkOutOfTownShowsTheExploredGroundInsideTheMask)
{
    ContextHold hold(*graphics);
    graphics->setClearColor(0, 0, 0, 1);
    set("miniMapZoom", "8");
    walkEast(12);
    const golden::Image shown = frame(true);
    EXPECT_TRUE(golden::matchesGolden(shown, "client", "minimap_walk", golden::within(3)));

    // Without the interface's drawUI the frame has no mini map.
    const golden::Image ground = frame(false);
    // Shows first that the map makes a visible difference; otherwise the equality below with
    // drawUI off would prove nothing.
    EXPECT_FALSE(golden::compare(shown, ground, golden::within(3)).same);
    set("drawUI", "0");
    // No tolerance here: with the interface off not a single pixel may change.
    EXPECT_TRUE(golden::compare(frame(true), ground, golden::within(0)).same);
    set("drawUI", "1");
}

TEST_F(MiniMapGLTest, TheWorldMapShowsTheExploredTownAroundThePlayer)
{
    ContextHold hold(*graphics);
    graphics->setClearColor(0, 0, 0, 1);
    walkEast(12);
    EXPECT_FALSE(gWorldMap->isShown());
    // The same press is taken further down once the map is open, so the refusal comes from the map
    // being closed.
    EXPECT_FALSE(gWorldMap->click(0, true, 100, 100)) << "a closed map takes no click";
    set("drawWorldMap", "1");
    ASSERT_TRUE(gWorldMap->isShown());
    gWorldMap->draw();
    // The middle of the screen, where the town lies around the player.
    const golden::Image shown = golden::readBackBuffer(160, 120, 320, 240);
    EXPECT_TRUE(golden::matchesGolden(shown, "client", "worldmap_town", golden::within(3)));
    EXPECT_TRUE(gWorldMap->isLevelShown(0));

    // Dragging: the first press starts it, a release ends it.
    EXPECT_TRUE(gWorldMap->click(0, true, 100, 100));
    EXPECT_TRUE(gWorldMap->isDragging());
    // The release is taken as well and does not fall through to the game.
    EXPECT_TRUE(gWorldMap->click(0, false, 100, 100));
    EXPECT_FALSE(gWorldMap->isDragging());
    set("drawWorldMap", "0");
}

} // namespace

namespace {

TEST_F(MiniMapGLTest, BothMapsShowTheLocalPlayerInGreenWhereThePlayerStands)
{
    ContextHold hold(*graphics);
    walkEast(4);
    graphics->setGameCamera(1.0f, false);
    gMiniMap->draw();
    ASSERT_FALSE(gMiniMap->getBlips().empty());
    // The local player is the first marker on both maps, so index 0 can be read without a search.
    const MapBlip& mini = gMiniMap->getBlips()[0];
    EXPECT_EQ(mini.kind, kMapBlipEntity);
    EXPECT_EQ(mini.color, Color(kLocalPlayerColor));
    EXPECT_FLOAT_EQ(mini.position.x, client->player.x);

    set("drawWorldMap", "1");
    gWorldMap->draw();
    ASSERT_FALSE(gWorldMap->getBlips().empty());
    const MapBlip& world = gWorldMap->getBlips()[0];
    EXPECT_EQ(world.color, Color(kLocalPlayerColor));
    // -1 marks a blip that does not act on a click, which is why findBlip leaves it out.
    EXPECT_EQ(world.index, -1);
    EXPECT_FLOAT_EQ(world.position.y, client->player.y);
    set("drawWorldMap", "0");
}

TEST_F(MiniMapGLTest, WhileChoosingAGateAClickOnItsMarkerSendsTheTravelAndClosesTheMap)
{
    ContextHold hold(*graphics);
    PlayerClient& player = *client->getPlayer();
    // Every gate of the world known, so that the map marks them.
    for (int i = 0; i < player.getNumKnownGates(); ++i)
        player.getKnownGate(i)->known = true;
    struct Case {
        const char* what;
        int kind;
        const char* format;
    };
    // Both kinds of gate go through the same steps and differ only in the command sent: a marker
    // with index 3 gives "gate 3" or "gateTown 3".
    for (const Case& c :
         {Case{"a known gate", kMapBlipGate, "gate %d"}, Case{"a town gate", kMapBlipTownGate, "gateTown %d"}}) {
        SCOPED_TRACE(c.what);
        // Empties the queue, so that only the clicks of this case are compared.
        gClientSystem->getConnection().reset();
        set("drawWorldMap", "1");
        player.setAction(0);
        gWorldMap->draw();
        int i = findBlip(c.kind);
        ASSERT_NE(i, -1) << "the sample world has no such marker on the shown levels";
        // Kept as a number because the next draw builds the markers anew.
        const float small = gWorldMap->getBlips()[static_cast<size_t>(i)].size;
        // Not choosing: the marker takes the click but sends nothing.
        gWorldMap->updateHover(gWorldMap->getBlipScreenPosition(gWorldMap->getBlips()[static_cast<size_t>(i)]));
        ASSERT_EQ(gWorldMap->getHovered(), i);
        // The click acts on the hovered marker and not on its own coordinates, which is why 0, 0
        // will do after updateHover.
        EXPECT_TRUE(gWorldMap->click(1, true, 0, 0));
        EXPECT_TRUE(queuedCommands().empty());
        EXPECT_TRUE(gWorldMap->isShown());

        // Choosing (action 14): the marker is larger and a click sends its number.
        player.setAction(14);
        ASSERT_TRUE(WorldMap::isChoosingGate());
        gWorldMap->draw();
        // Looked up again, since the draw in the choosing state has made a new list.
        i = findBlip(c.kind);
        ASSERT_NE(i, -1);
        // A copy and not a reference, because the index is still needed after the click that
        // closes the map.
        const MapBlip blip = gWorldMap->getBlips()[static_cast<size_t>(i)];
        EXPECT_GT(blip.size, small);
        EXPECT_NE(blip.text.find("$$WorldMapTeleportToGate$$"), String::npos) << blip.text;
        gWorldMap->updateHover(gWorldMap->getBlipScreenPosition(blip));
        ASSERT_EQ(gWorldMap->getHovered(), i);
        EXPECT_TRUE(gWorldMap->click(1, true, 0, 0));
        EXPECT_EQ(queuedCommands(), Array<String>{String::format(c.format, blip.index)});
        EXPECT_FALSE(gWorldMap->isShown()) << "the map closes";
    }

    // The player's own marker takes no travel click.
    gClientSystem->getConnection().reset();
    set("drawWorldMap", "1");
    gWorldMap->draw();
    ASSERT_EQ(gWorldMap->getBlips()[0].kind, kMapBlipEntity);
    gWorldMap->updateHover(gWorldMap->getBlipScreenPosition(gWorldMap->getBlips()[0]));
    ASSERT_EQ(gWorldMap->getHovered(), 0);
    EXPECT_TRUE(gWorldMap->click(1, true, 0, 0));
    // The player is still choosing a gate here, so it is the kind of marker that keeps the command
    // back, and the map stays open.
    EXPECT_TRUE(queuedCommands().empty());
    EXPECT_TRUE(gWorldMap->isShown());
    player.setAction(0);
    set("drawWorldMap", "0");
}

} // namespace

namespace {

TEST_F(MiniMapGLTest, AWolfAheadOfTheWalkIsMarkedOnTheMiniMapAndACovenantsHomeOnTheWorldMap)
{
    ContextHold hold(*graphics);
    graphics->setClearColor(0, 0, 0, 1);
    set("miniMapZoom", "8");
    walkEast(12);
    // Brings the visibility up to date after the walk, before the wolf is asked whether it shows
    // on the map.
    client->updateVisibility();
    const float c = gGameDefinitions->getTileSize();
    EntityRecord record;
    record.definition = gDatabase->findEntry("GreyWolf")->getIndex();
    record.position = client->player + Vector2(4.0f * c, 2.0f * c);
    record.health = record.maxHealth = 10;
    // Lives on the test's stack and is lent to the client through extra, so the client finds it in
    // slot 7.
    EntityClient wolf;
    wolf.setEntityNumber(7);
    wolf.apply(record, kNetworkObjectTypeActor, true);
    client->extra = &wolf;
    ASSERT_TRUE(wolf.isShownOnMap(false));

    const golden::Image shown = frame(true);
    const Array<MapBlip>& blips = gMiniMap->getBlips();
    // Searched by entity number, since the player's own marker and others can stand before it.
    const auto marked = std::find_if(blips.begin(), blips.end(), [](const MapBlip& b) { return b.index == 7; });
    ASSERT_NE(marked, blips.end());
    EXPECT_EQ(marked->color, Color(kColorRed));
    EXPECT_EQ(marked->kind, kMapBlipEntity);
    EXPECT_FALSE(marked->text.empty());
    EXPECT_EQ(marked->text, wolf.getHoverText(true, true, true));
    EXPECT_TRUE(golden::matchesGolden(shown, "client", "minimap_wolf", golden::within(3)));

    // The world map keeps the wolf off and marks the covenant's home, with the legend.
    client->setCovenantCount(2);
    client->getCovenant(1, true);
    CovenantClient* covenant = client->getCovenant(0, true);
    covenant->setDefinition("Stoneguild");
    covenant->setPosition(client->player + Vector2(8.0f * c, -4.0f * c));
    set("drawWorldMap", "1");
    graphics->setClearColor(0, 0, 0, 1);
    // The world map is drawn here without frame(), so the picture of the earlier frame has to be
    // wiped first.
    glClear(GL_COLOR_BUFFER_BIT);
    gWorldMap->draw();
    const Array<MapBlip>& world = gWorldMap->getBlips();
    EXPECT_TRUE(std::none_of(world.begin(), world.end(), [](const MapBlip& b) { return b.index == 7; }));
    const auto home =
        std::find_if(world.begin(), world.end(), [](const MapBlip& b) { return b.kind == kMapBlipCovenant; });
    ASSERT_NE(home, world.end());
    EXPECT_EQ(home->index, 0);
    EXPECT_FLOAT_EQ(home->size, 8.0f);
    EXPECT_EQ(home->color, Color(static_cast<int>(covenant->getColor())));
    EXPECT_EQ(home->text, client->getCovenantLabel(0) + " $$WorldMapCovenantLocation$$");
    // The legend on the left and the town around the player.
    EXPECT_TRUE(golden::matchesGolden(golden::readBackBuffer(0, 150, 480, 150), "client", "worldmap_covenant",
                                      golden::within(3)));
    // Not choosing a gate, a click on the home sends nothing.
    gClientSystem->getConnection().reset();
    // The iterator is still valid because the map has not been drawn again since the search.
    gWorldMap->updateHover(gWorldMap->getBlipScreenPosition(*home));
    EXPECT_EQ(gWorldMap->getBlips()[static_cast<size_t>(gWorldMap->getHovered())].kind, kMapBlipCovenant);
    EXPECT_TRUE(gWorldMap->click(1, true, 0, 0));
    EXPECT_TRUE(queuedCommands().empty());
    set("drawWorldMap", "0");
    // The wolf ends with this test, so the client must not keep pointing at it when TearDown runs.
    client->extra = nullptr;
}

} // namespace

namespace {

TEST_F(MiniMapGLTest, AMapObjectColoursItsTileOnTheMiniMapWithItsShaderAndMovingItRefillsTheWindow)
{
    ContextHold hold(*graphics);
    set("miniMapZoom", "32");
    // AlwaysUseMapShader together with MapShader gives the object a ground look of its own, which
    // the window is to show in place of the tile's.
    static const char kStone[] =
        "GLMapStone { ModelName \"Props/crate.mdl\" AlwaysUseMapShader 1 MapShader \"map/cave\" }\n";
    gDatabase->beginSubDatabase("miniMapGLTest.gdb", -1, -1);
    gDatabase->readEntries(kStone, static_cast<int>(std::strlen(kStone)));
    const float tile = gGameDefinitions->getTileSize(), grid = gGameDefinitions->getGridSize();
    int cx = 0, cy = 0;
    gWorld->getGridCell(client->player, cx, cy);
    // The stone three tiles east of the player, the ground around it explored.
    const int tx = cx + 3, ty = cy;
    gWorldMap->getLevelMap(0, true);
    for (int y = ty - 3; y <= ty + 3; ++y)
        for (int x = tx - 3; x <= tx + 3; ++x)
            gWorldMap->updateTexel(0, x, y, 255);
    // Takes the way of a server update: an entity is packed, stored in a NetState as number 3 and
    // applied by the client. Placing it again under the same number moves the client's entity and
    // does not add a second one.
    const auto place = [&](int x) {
        const Position at(0, Vector2(static_cast<float>(x) * tile + grid + 1.0f, static_cast<float>(ty) * tile + grid));
        Entity stone;
        stone.setDefinition(gDatabase->findEntry("GLMapStone"));
        stone.setEntityNumber(3);
        stone.setPosition(at);
        stone.setMovePosition(at);
        PackedData s;
        s.packed = true;
        s.startObject(nullptr, false);
        stone.writePackedData(s);
        s.finishObject(true);
        NetState state;
        // releaseObject hands the packed object over, and the shared_ptr is its owner from here
        // on.
        state.store(std::shared_ptr<PackedDataObject>(s.releaseObject()), stone.getNetworkObjectType(), 3);
        client->reapplyEntities(state);
        // Where the server put it, without the smoothing over the step.
        if (EntityClient* mirror = client->getEntity(3))
            mirror->snapToTarget();
    };
    place(tx);
    ASSERT_NE(client->getEntity(3), nullptr);
    // The first fill asks for the cave texture, the wait loads it and the second fill has its
    // texels to use.
    gMiniMap->updateWindow(client->player);
    gResourceSystem->waitForAllLoads();
    gMiniMap->updateWindow(client->player);
    const TextureResource* cave = gGraphicsSystem->getShaderTexture(client->getEntity(3)->getMapShader());
    ASSERT_NE(cave, nullptr);
    ASSERT_NE(cave->getMip1(), nullptr);
    const uint8_t* ground = groundMip(0, tx, ty, 1);
    ASSERT_NE(ground, nullptr);
    // If both grounds had the same colour, the checks below could not tell the stone's tile from
    // the plain one.
    ASSERT_FALSE(std::equal(ground, ground + 3, cave->getMip1())) << "the sample's cave and town ground look alike";
    // The window around the camera it was last filled for.
    const auto at = [&](int x) {
        // Worked out from the camera at each call, since the window's origin moves with it. With
        // the camera in the player's cell, the stone three tiles east is in column 3 + 65 = 68.
        int wx = 0, wy = 0;
        gWorld->getGridCell(gMiniMap->getCamera(), wx, wy);
        return texel(x - (wx - 64 - 1), 127 - (ty - (wy - 64 - 1)));
    };
    EXPECT_TRUE(std::equal(at(tx), at(tx) + 3, cave->getMip1()));
    // The tile beside the stone keeps its own ground, so the object colours its own tile only.
    EXPECT_TRUE(std::equal(at(tx + 1), at(tx + 1) + 3, groundMip(0, tx + 1, ty, 1)));

    // Moved a tile on, the window follows at the next update though nothing else changed.
    graphics->setGameCamera(1.0f, false);
    gMiniMap->setCamera(client->player, 1.0f);
    // Settles the window for this camera first, so that moving the stone is the only reason left
    // for the refill that follows.
    gMiniMap->update();
    place(tx + 1);
    gMiniMap->update();
    // The tile the stone has left shows its ground again, and the next one takes the cave's
    // colour.
    EXPECT_TRUE(std::equal(at(tx), at(tx) + 3, ground));
    EXPECT_TRUE(std::equal(at(tx + 1), at(tx + 1) + 3, cave->getMip1()));
}

} // namespace
