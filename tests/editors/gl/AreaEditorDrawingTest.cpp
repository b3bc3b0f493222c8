// What the area editor draws on the real graphics system under the offscreen
// driver: the blue ground of an editor without a block, a painted block with
// placed objects and the outline over the tile under the mouse, and the whole
// level filled (GRIMVALE_KEEP_IMAGES=1 keeps build/golden/editors/*.actual.tga).
#include <cmath>
#include <filesystem>

#include "editors/AreaEditor.h"
#include "engine/core/Math.h"
#include "game/world/AreaResource.h"
#include "game/world/Level.h"
#include "game/world/World.h"
#include "net/ClientSystem.h"
#include "platform/mac/MacInputSystem.h"
#include "tests/render/gl/BatchGLFixture.h"
#include "ui/input/InputSystem.h"

namespace {

// Draws the area editor into an offscreen frame and checks single pixels, compares two frames, or
// matches a stored golden image. SetUp() builds the client, input and light the editor relies on,
// opens it and draws one frame, because the mouse helpers map tiles through that frame's camera.
// Tests then run menu commands and click tiles by their screen position. drawFrame() draws twice,
// with the loads finished in between, so that a picture does not depend on loading time. The GL
// context is held only around drawing and reading.
class AreaEditorDrawingTest : public BatchGLTest {
protected:
    void beforeInit() override
    {
        namespace fs = std::filesystem;
        // The base step comes first, then the outline's files are added to the test's own asset
        // folder; a file absent from the stage is passed over.
        BatchGLTest::beforeInit();
        const fs::path staged = fs::path(GRIMVALE_STAGE_DIR) / "Grimvale/Assets";
        for (const char* file : {"EditorOutline.tga", "EditorOutline.ctx", "EditorOutline.rtx"})
            if (fs::exists(staged / file))
                fs::copy(staged / file, root.path() / "app/Assets" / file);
    }
    void SetUp() override
    {
        BatchGLTest::SetUp();
        // Grid and level size are shared static state taken from the game definitions, which is
        // why TearDown() sets them back to zero.
        const Vector2 grid = gGameDefinitions->getGridSizeVector();
        Math::setPlacementGrid(grid.x, grid.y, gGameDefinitions->getGridOffset());
        LevelLayout::setLevelSize(gGameDefinitions->getLevelSize().x, gGameDefinitions->getLevelSize().y);
        // The same seed for every stream makes random choices repeat from run to run, which the
        // golden images need.
        for (int stream = 0; stream < RandomSystem::kStreamCount; ++stream)
            RandomSystem::seedStream(stream, 7u);
        ClientSystem::create();
        ClientSystem::FrameServices services;
        // The client converts between world and screen with these values, so they are read from
        // the graphics system at each call and follow its current zoom.
        services.getViewScale = [](float& zoom, float& heightFactor, float& widescreen) {
            zoom = gGraphicsSystem->getZoom();
            heightFactor = gGraphicsSystem->getHeightFactor();
            widescreen = gGraphicsSystem->getWidescreenScale();
        };
        gClientSystem->setFrameServices(services);
        InputSystem::set(new MacInputSystem);
        gInputSystem->init();
        gLightingSystem->addLight(Position(-1, Vector2()), Color(1, 1, 1), 0.0f, Light::kAmbient);
        AreaEditor::create();
        AreaEditor::registerCommands();
        // Runs with the menu as its source, like the helper run() below.
        gCommandSystem->execute("editor 1", true, CommandSource::Menu);
        set("zoom", "1.0");
        // The camera of the frame, so the mouse maps to tiles as it will be drawn.
        drawFrame();
    }
    void TearDown() override
    {
        // The editor goes before the input and client systems it uses, and the base fixture's
        // graphics go last.
        AreaEditor::destroy();
        InputSystem::destroy();
        ClientSystem::destroy();
        LevelLayout::setLevelSize(0.0f, 0.0f);
        Math::setPlacementGrid(0.0f, 0.0f, 0.0f);
        BatchGLTest::TearDown();
    }
    static void run(const char* line) { gCommandSystem->execute(line, true, CommandSource::Menu); }
    // The screen point over the centre of a tile.
    static void tileToScreen(float tx, float ty, int& x, int& y)
    {
        const float t = gGameDefinitions->getTileSize();
        // Adding half a tile aims at the middle, away from edges where rounding could pick a
        // neighbour. With tiles of 32 units, tile 9 would give 9.5 * 32 = 304.
        const Position world(-1, Vector2((tx + 0.5f) * t, (ty + 0.5f) * t));
        const Vector2 at = gClientSystem->worldToScreenFrom(world, Position(gAreaEditor->getCameraPosition()), true);
        // Rounds to the nearest pixel, where a plain cast would cut 319.6 down to 319.
        x = static_cast<int>(std::lround(at.x));
        y = static_cast<int>(std::lround(at.y));
    }
    static void clickTile(float tx, float ty, int button = 0)
    {
        int x = 0;
        int y = 0;
        tileToScreen(tx, ty, x, y);
        // Press and release at the same point make a full click, so no stroke is left open for the
        // next one.
        gAreaEditor->mouseButton(button, true, x, y);
        gAreaEditor->mouseButton(button, false, x, y);
    }
    static void mouseOverTile(float tx, float ty)
    {
        int x = 0;
        int y = 0;
        tileToScreen(tx, ty, x, y);
        // The window's own place on the display comes off the pointer's.
        int left = 0;
        int top = 0;
        gGraphicsSystem->getWindowPosition(left, top);
        gInputSystem->setMouseFromWindow(x + left, y + top);
        int gotX = 0;
        int gotY = 0;
        gInputSystem->getMousePosition(gotX, gotY);
        // These assertions need a void function, and a failure leaves only this helper; the
        // calling test goes on.
        ASSERT_EQ(gotX, x);
        ASSERT_EQ(gotY, y);
    }
    // A frame once everything it asks for has loaded (the loader takes the context meanwhile).
    golden::Image drawFrame()
    {
        {
            // The inner scope gives the context back before the wait below; the loader needs it,
            // so holding on would stall the loads.
            ContextHold hold(*graphics);
            graphics->beginFrame();
            gAreaEditor->draw();
        }
        gResourceSystem->waitForAllLoads();
        ContextHold hold(*graphics);
        graphics->beginFrame();
        gAreaEditor->draw();
        // The pixels are read while the context is still held, right after the second drawing.
        return golden::readBackBuffer(0, 0, 640, 480);
    }
};

TEST_F(AreaEditorDrawingTest, WithoutABlockOnlyTheBlueGroundShows)
{
    const golden::Image frame = drawFrame();
    // Reading pixels needs the context again, since drawFrame() released it on return.
    ContextHold hold(*graphics);
    for (const auto& [x, y] : {std::pair{10, 10}, std::pair{320, 240}, std::pair{630, 470}}) {
        const std::vector<int> p = pixel(x, y);
        EXPECT_EQ(p, (std::vector<int>{0, 0, 255})) << x << " " << y;
    }
    EXPECT_EQ(frame.width, 640);
}

TEST_F(AreaEditorDrawingTest, APaintedBlockShowsItsTilesObjectsAndTheOutlineUnderTheMouse)
{
    run("EditorNewBlock");
    run("EditorTextureMode");
    gUserVarSystem->setString("EditorTexture", "Textures/Tiles/grass.sdr");
    gUserVarSystem->setString("EditorTextureAlt", "Textures/Tiles/dirt.sdr");
    // The larger brush paints a patch with one click; size 0 then limits each click to its own
    // tile for the row.
    run("EditorBrushSize 2");
    clickTile(8, 9);
    run("EditorBrushSize 0");
    // The second button paints with the alternate texture, giving a strip over tiles 4 to 11 of
    // row 6.
    for (int i = 4; i < 12; ++i)
        clickTile(static_cast<float>(i), 6.0f, 1);
    run("EditorObjectMode");
    gUserVarSystem->setString("EditorObject", "Models/Objects/breakableCrate.mdl");
    clickTile(6, 9);
    // The turn comes between the two clicks, so the picture holds the crate in two orientations.
    run("EditorObjectsRotateCW");
    clickTile(10, 10);
    // The mouse moves last and without a click, so the outline lies over tile 9, 7 and nothing is
    // placed there.
    mouseOverTile(9, 7);
    const golden::Image frame = drawFrame();
    // The location shown is the tile's corner, 9 and 7 times the tile size, although the mouse is
    // over its centre.
    const float t = gGameDefinitions->getTileSize();
    EXPECT_EQ(gUserVarSystem->getString("EditorTileLocation"),
              String::format("%.0f %.0f", static_cast<double>(9 * t), static_cast<double>(7 * t)));
    EXPECT_TRUE(golden::matchesGolden(frame, "editors", "area_editor_block", golden::within(4)));
}

TEST_F(AreaEditorDrawingTest, TheCollisionGridMarksTheCellsOfTheBlock)
{
    run("EditorNewBlock");
    const golden::Image plain = drawFrame();
    set("showCollisionGrid", "1");
    const golden::Image grid = drawFrame();
    set("showCollisionGrid", "0");
    // The frames must differ by more than the tolerance of 8, so small drawing noise cannot pass
    // for the grid.
    EXPECT_FALSE(golden::compare(grid, plain, golden::within(8)).same);
    ContextHold hold(*graphics);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(AreaEditorDrawingTest, TheWholeLevelFilledShowsAroundTheCamera)
{
    gUserVarSystem->setString("EditorFullLevel", "1");
    // The editor takes in the full-level variable here, before the fill that depends on it.
    gAreaEditor->update();
    gUserVarSystem->setString("EditorTexture", "Textures/Tiles/cobbles.sdr");
    run("EditorFill");
    const golden::Image frame = drawFrame();
    EXPECT_TRUE(golden::matchesGolden(frame, "editors", "area_editor_whole_level", golden::within(4)));
}

} // namespace
