// The frame without a display: what it asks of the client, the interface and
// the editors above it and in which order, the settings applied at its start
// (in their order, once per change, the zoom through its bounds), the zoom's
// bounds themselves, the tile window of the world pass, and the view's size.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "render/RenderEditors.h"
#include "render/RenderUi.h"
#include "tests/render/BatchFixture.h"

namespace {

using Log = std::vector<std::string>;

// The three seams above the renderer, writing what they are asked into one log.
class FrameSeams : public RenderClient, public RenderUi, public RenderEditors {
public:
    // Keeps a reference, so the log must outlive this object.
    explicit FrameSeams(Log& log) : log_(log) {}

    // The client.
    Position getPlayerPosition() const override { return player; }
    bool isInGame() const override { return started; }
    // -1 stands for no level while no game is started.
    int getCurrentLevel() const override { return started ? player.level : -1; }
    bool isGameStarted() const override { return started; }
    void drawWorldOverlays() override { log_.push_back("client.drawWorldOverlays"); }
    void drawHudOverlays() override { log_.push_back("client.drawHudOverlays"); }
    void updateWorldMap() override { log_.push_back("client.updateWorldMap"); }
    bool isWorldMapShown() const override { return worldMap; }
    void drawWorldMap() override { log_.push_back("client.drawWorldMap"); }
    void drawMiniMap() override { log_.push_back("client.drawMiniMap"); }
    // The interface.
    bool hasFullScreenMenu() const override { return fullScreenMenu; }
    // std::to_string prints six decimals, so 0.5 is logged as "0.500000", the text the expected
    // logs hold.
    void drawHelpBottom(float seconds) override { log_.push_back("ui.drawHelpBottom " + std::to_string(seconds)); }
    void updateAndDrawMenus(float seconds) override
    {
        log_.push_back("ui.updateAndDrawMenus " + std::to_string(seconds));
    }
    void drawHelpTop(float seconds) override { log_.push_back("ui.drawHelpTop " + std::to_string(seconds)); }
    void draw() override { log_.push_back("ui.draw"); }
    void setBusyCursor() override { log_.push_back("ui.setBusyCursor"); }
    // The editors.
    bool isAreaEditorActive() const override { return areaEditor; }
    bool isModelEditorActive() const override { return modelEditor; }
    void drawAreaEditor() override { log_.push_back("editors.drawAreaEditor"); }
    void drawModelEditor() override { log_.push_back("editors.drawModelEditor"); }
    void applyAreaEditorGroundDetail() override { log_.push_back("editors.applyAreaEditorGroundDetail"); }

    // The tests set these fields directly, and the getters above answer from them at the next
    // frame.
    Position player;
    bool started = false;
    bool worldMap = false;
    bool fullScreenMenu = false;
    bool areaEditor = false;
    bool modelEditor = false;

private:
    Log& log_;
};

// The platform's slots the frame start calls, into the same log.
class LoggingGraphics : public TestGraphicsSystem {
public:
    // Shares the log with the seams, so platform calls and drawing calls can be compared as one
    // ordered list.
    explicit LoggingGraphics(Log& log) : log_(log) {}
    void applySwapInterval() override { log_.push_back("applySwapInterval"); }
    void setGamma(float gamma) override { log_.push_back("setGamma " + std::to_string(gamma)); }
    void swapBuffers() override { log_.push_back("swapBuffers"); }

private:
    Log& log_;
};

// Each test gets a fresh log, seams and logging service. Tests change the seams' fields or a user
// variable, draw a frame and compare the log it returns.
class FrameTest : public BatchTest {
protected:
    void SetUp() override
    {
        BatchTest::SetUp();
        // The fixture's service, replaced by one that logs.
        graphics = new LoggingGraphics(log);
        GraphicsSystem::install(graphics);
        graphics->init();
        // The recording table goes in before setup(0), so GL calls made through it from there on
        // need no real context.
        graphics->setGLEntryPoints(&recording::table());
        graphics->setup(0);
        graphics->setClient(&seams);
        graphics->setUi(&seams);
        graphics->setEditors(&seams);
        // This frame takes up the settings still pending from the start, and its log is thrown
        // away. Without it the first frame of a test would also list the swap interval and other
        // settings.
        graphics->drawFrame(0.0f);
        log.clear();
    }
    // The log of one frame.
    Log frame(float seconds = 0.5f)
    {
        // Cleared first, so the result holds this frame's calls alone, not what a test did in
        // between.
        log.clear();
        graphics->drawFrame(seconds);
        return log;
    }
    static std::string var(const char* name) { return gUserVarSystem->getString(name).c_str(); }

    // Declared before the seams, which hold a reference to it, so it is built first and destroyed
    // last.
    Log log;
    FrameSeams seams{log};
};

// The end of a frame, the same in each state tested below. The 0.500000 comes from the default
// argument of frame(), so a test that passes other seconds can't compare against this list.
const Log kFlatPass = {"client.drawHudOverlays",
                       "ui.drawHelpBottom 0.500000",
                       "ui.updateAndDrawMenus 0.500000",
                       "ui.drawHelpTop 0.500000",
                       "ui.draw",
                       "swapBuffers"};

Log concat(const Log& a, const Log& b)
{
    Log out = a;
    out.insert(out.end(), b.begin(), b.end());
    return out;
}

TEST_F(FrameTest, EachStateOfTheClientInterfaceAndEditorsDrawsItsPassesInOrder)
{
    // Both editor calls are expected even where no editor is active: the frame makes them each
    // time, between the world or map passes and the flat ones.
    const Log editors = {"editors.drawAreaEditor", "editors.drawModelEditor"};
    struct Case {
        const char* what;
        bool started, worldMap, fullScreenMenu, areaEditor;
        // The calls expected ahead of the editors' two; the rest of the frame is the same for all
        // the cases.
        Log before;
    };
    const Case cases[] = {
        {"no game", false, false, false, false, {"client.updateWorldMap"}},
        {"a game",
         true,
         false,
         false,
         false,
         {"client.updateWorldMap", "client.drawWorldOverlays", "client.drawMiniMap"}},
        {"the world map instead of the world",
         true,
         true,
         false,
         false,
         {"client.updateWorldMap", "client.drawWorldMap"}},
        {"a full-screen menu hides the world", true, false, true, false, {"client.updateWorldMap"}},
        {"the area editor hides the world", true, false, false, true, {"client.updateWorldMap"}},
    };
    // All four flags are set in each turn, so no case inherits a state from the one before.
    for (const Case& c : cases) {
        seams.started = c.started;
        seams.worldMap = c.worldMap;
        seams.fullScreenMenu = c.fullScreenMenu;
        seams.areaEditor = c.areaEditor;
        EXPECT_EQ(frame(), concat(concat(c.before, editors), kFlatPass)) << c.what;
    }
}

// No world is drawn in these states, yet the camera target must follow the player. The two halves
// use different places, so the second can't pass on the target left by the first.
TEST_F(FrameTest, AFullScreenMenuOrTheAreaEditorStillSetsTheCameraOnThePlayer)
{
    seams.player = Position(0, Vector2(96, 160));
    seams.fullScreenMenu = true;
    frame();
    EXPECT_EQ(graphics->getCameraTarget().x, 96.0f);
    EXPECT_EQ(graphics->getCameraTarget().y, 160.0f);
    seams.fullScreenMenu = false;
    seams.areaEditor = true;
    seams.player = Position(0, Vector2(10, 20));
    frame();
    EXPECT_EQ(graphics->getCameraTarget().x, 10.0f);
    EXPECT_NEAR(graphics->getHeightFactor(), 1.41421f, 1e-5f);
}

TEST_F(FrameTest, NothingIsDrawnWhileTheFullScreenDisplayIsGivenBack)
{
    const int before = graphics->getFrameNumber();
    // The cast holds because SetUp installed a LoggingGraphics; the base pointer doesn't offer
    // this call.
    static_cast<LoggingGraphics*>(graphics)->setSuspended(true);
    // An empty log also means no swapBuffers, and the frame number must stand still as well. Once
    // given back, the next frame counts on by one, with no catching up.
    EXPECT_TRUE(frame().empty());
    EXPECT_EQ(graphics->getFrameNumber(), before);
    static_cast<LoggingGraphics*>(graphics)->setSuspended(false);
    EXPECT_FALSE(frame().empty());
    EXPECT_EQ(graphics->getFrameNumber(), before + 1);
}

TEST_F(FrameTest, TheFrameStartAppliesEachChangedSettingOnceInItsOrder)
{
    set("r_gamma", "1.5");
    set("r_groundDetail", "1");
    set("zoom", "1.2");
    set("r_shadows", "7");
    set("r_maxLights", "3");
    set("monitorSync", "0");
    // The variables were set with gamma first and monitorSync last, yet the swap interval is
    // logged first: the order is the frame start's own, not that of the changes.
    const Log log1 = frame();
    // Only three of the six settings leave a line in the log. Lights, shadows and zoom are checked
    // through their getters below.
    EXPECT_EQ(Log(log1.begin(), log1.begin() + 3),
              (Log{"applySwapInterval", "editors.applyAreaEditorGroundDetail", "setGamma 1.500000"}));
    EXPECT_EQ(gLightingSystem->getMaxLights(), 3);
    EXPECT_EQ(graphics->getShadowMode(), 2) << "held to 0 .. 2";
    EXPECT_FLOAT_EQ(graphics->getZoom(), 1.2f);
    EXPECT_EQ(frame(),
              concat({"client.updateWorldMap", "editors.drawAreaEditor", "editors.drawModelEditor"}, kFlatPass))
        << "nothing again until the next change";
    // No frame is drawn between this and the check, so the shadow mode must take the editor into
    // account when asked, not only at the frame start.
    seams.modelEditor = true;
    EXPECT_EQ(graphics->getShadowMode(), 0) << "no shadows while the model editor is shown";
}

TEST_F(FrameTest, AZoomFromTheConsoleReachesTheCameraWithinItsBounds)
{
    struct Case {
        const char* text;
        float zoom;
        const char* written;
    };
    // Numbers outside the bounds go to the nearer one: 1000 to 1.4 and 0.01 to 0.6. Text that
    // gives no finite number goes to 1.0, so "-inf" gives 1.0 and not the lower bound.
    const Case cases[] = {
        {"1000", 1.4f, "1.400000"}, {"0.01", 0.6f, "0.600000"}, {"abc", 1.0f, "1.000000"},
        {"nan", 1.0f, "1.000000"},  {"1.3", 1.3f, "1.300000"},  {"-inf", 1.0f, "1.000000"},
    };
    // Each case starts from an applied 1.1, so its text counts as a change and an expected 1.0
    // can't be left over from the case before.
    for (const Case& c : cases) {
        set("zoom", "1.1");
        frame();
        set("zoom", c.text);
        frame();
        EXPECT_FLOAT_EQ(graphics->getZoom(), c.zoom) << c.text;
        // The held value is also written back, so the console shows 1.400000 and not the 1000 that
        // was typed.
        EXPECT_EQ(var("zoom"), c.written) << c.text;
    }
}

TEST_F(FrameTest, SetZoomHoldsItsBoundsAndWritesThemBack)
{
    struct Case {
        const char* zoomMin;
        const char* zoomMax;
        float value;
        const char* zoom;
        const char* writtenMin;
        const char* writtenMax;
    };
    // The bounds are held first: the minimum to 0.1 .. 1 and the maximum to 1 .. 3, so they can't
    // cross. With "2" and "1.4" the minimum becomes 1, and a zoom of 0.2 is then raised to 1. With
    // "0.6" and "0.5" the maximum becomes 1, and 1.2 is lowered to it.
    const Case cases[] = {
        {"0.6", "1.4", 0.3f, "0.600000", "0.600000", "1.400000"},
        {"0.05", "1.4", 0.3f, "0.300000", "0.100000", "1.400000"},
        {"0.6", "5", 4.0f, "3.000000", "0.600000", "3.000000"},
        {"0.6", "0.5", 1.2f, "1.000000", "0.600000", "1.000000"},
        {"2", "1.4", 0.2f, "1.000000", "1.000000", "1.400000"},
        {"0.6", "1.4", 1.25f, "1.250000", "0.600000", "1.400000"},
    };
    for (const Case& c : cases) {
        set("zoomMin", c.zoomMin);
        set("zoomMax", c.zoomMax);
        // Called directly, without a frame: the three variables must hold the corrected values as
        // soon as it returns.
        graphics->setZoom(c.value);
        EXPECT_EQ(var("zoom"), c.zoom) << c.zoomMin << " " << c.zoomMax << " " << c.value;
        EXPECT_EQ(var("zoomMin"), c.writtenMin);
        EXPECT_EQ(var("zoomMax"), c.writtenMax);
    }
}

TEST_F(FrameTest, TheWheelStepsTheZoomByATenthWithinItsBounds)
{
    set("zoom", "1.0");
    frame();
    // Zooming out raises the number: 1.0 becomes 1.1.
    graphics->zoomOut();
    frame();
    EXPECT_NEAR(graphics->getZoom(), 1.1f, 1e-6f);
    // Ten more steps from 1.1 would reach 2.1, so the upper bound must stop them at 1.4.
    for (int i = 0; i < 10; ++i) {
        graphics->zoomOut();
        frame();
    }
    EXPECT_FLOAT_EQ(graphics->getZoom(), 1.4f);
    // Eight steps lead from 1.4 down to 0.6; the other twelve must change nothing.
    for (int i = 0; i < 20; ++i) {
        graphics->zoomIn();
        frame();
    }
    EXPECT_FLOAT_EQ(graphics->getZoom(), 0.6f);
}

TEST_F(FrameTest, VidRestartAsksTheInterfaceForTheBusyCursorFirst)
{
    graphics->restart();
    // SetUp left the log empty, so its first entry comes from restart() itself. The check for an
    // empty log must end the test, as front() needs an entry.
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "ui.setBusyCursor");
}

// The window spans the target plus and minus DrawDistance times zoom times widescreen, in tiles,
// with the start rounded down and the end rounded up. The end is one past the last tile. In the
// first case 1024 / 32 = 32 and 480 / 32 = 15, which gives 17 to 47.
TEST(TileWindowTest, TheWindowFollowsZoomAndShapeAndIsHeldWhereDataWouldStallAFrame)
{
    const float nan = std::nanf("");
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        Vector2 target;
        float zoom, widescreen;
        Vector2 drawDistance;
        float tileSize;
        // The expected return value. Where it is false, the window must still equal a default one.
        bool drawn;
        GraphicsSystem::TileWindow window;
    };
    // The wider screen reaches 15 * 1.25 = 18.75 tiles, so 13.25 to 50.75 becomes 13 to 51. Off a
    // corner, x is 1040 / 32 = 32.5, so 17.5 to 47.5 becomes 17 to 48. The huge distance would
    // reach 31250 tiles to each side and is cut to 128, with the held flag set; y keeps its 15.
    const Case cases[] = {
        {"zoom 1 on a tile corner", {1024, 1024}, 1.0f, 1.0f, {480, 480}, 32, true, {17, 47, 17, 47, false}},
        {"zoom 2 doubles it", {1024, 1024}, 2.0f, 1.0f, {480, 480}, 32, true, {2, 62, 2, 62, false}},
        {"a wider screen widens it both ways",
         {1024, 1024},
         1.0f,
         1.25f,
         {480, 480},
         32,
         true,
         {13, 51, 13, 51, false}},
        {"off a corner it touches one tile more",
         {1040, 1000},
         1.0f,
         1.0f,
         {480, 480},
         32,
         true,
         {17, 48, 16, 47, false}},
        {"the old sample's 14 12 shows about a tile",
         {1040, 1040},
         1.0f,
         1.0f,
         {14, 12},
         32,
         true,
         {32, 33, 32, 33, false}},
        {"a huge DrawDistance is held to 256 a side",
         {0, 0},
         1.0f,
         1.0f,
         {1.0e6f, 480},
         32,
         true,
         {-128, 128, -15, 15, true}},
        {"a zoom that is no number", {0, 0}, nan, 1.0f, {480, 480}, 32, false, {}},
        {"an endless DrawDistance", {0, 0}, 1.0f, 1.0f, {inf, 480}, 32, false, {}},
        {"TileSize 0", {0, 0}, 1.0f, 1.0f, {480, 480}, 0, false, {}},
        {"a negative TileSize", {0, 0}, 1.0f, 1.0f, {480, 480}, -32, false, {}},
        {"TileSize no number", {0, 0}, 1.0f, 1.0f, {480, 480}, nan, false, {}},
    };
    for (const Case& c : cases) {
        // A new window for each case, so a refused call can't pass on numbers left by the one
        // before.
        GraphicsSystem::TileWindow w;
        EXPECT_EQ(GraphicsSystem::getTileWindow(c.target, c.zoom, c.widescreen, c.drawDistance, c.tileSize, w), c.drawn)
            << c.what;
        // Compared as lists, so a failure prints all four edges together.
        EXPECT_EQ((std::vector<int>{w.xMin, w.xEnd, w.yMin, w.yEnd}),
                  (std::vector<int>{c.window.xMin, c.window.xEnd, c.window.yMin, c.window.yEnd}))
            << c.what;
        EXPECT_EQ(w.held, c.window.held) << c.what;
    }
    GraphicsSystem::TileWindow negative;
    // A negative distance is accepted, not refused: the edges change places, and a loop from start
    // to end runs zero times.
    ASSERT_TRUE(GraphicsSystem::getTileWindow({0, 0}, 1.0f, 1.0f, {-480, -480}, 32, negative));
    EXPECT_LE(negative.xEnd, negative.xMin) << "a negative DrawDistance visits nothing";
}

TEST_F(FrameTest, TheViewSizeIsTheRememberedViewportRoundedOrTheFullScreen)
{
    static_cast<LoggingGraphics*>(graphics)->setSize(800, 600, false);
    // The last argument asks for the viewport to be remembered, which is what the view size is
    // read from while not in full screen.
    graphics->setViewport(0, 0, 800, 600, true);
    EXPECT_EQ(graphics->getViewWidth(), 800);
    EXPECT_EQ(graphics->getViewHeight(), 600);
    // 399.6 rounds up to 400 and 300.2 down to 300; cutting the fraction off would give 399.
    graphics->setViewport(10.4f, 0, 399.6f, 300.2f, true);
    EXPECT_EQ(graphics->getViewWidth(), 400);
    EXPECT_EQ(graphics->getViewHeight(), 300);
    // The viewport of 400 by 300 is still the remembered one, but full screen takes precedence.
    static_cast<LoggingGraphics*>(graphics)->setSize(1024, 768, true);
    EXPECT_EQ(graphics->getViewWidth(), 1024) << "full screen: the window's pixels";
    Vector2 out;
    // The result fits a 640 by 480 canvas with y pointing up, not the 1024 by 768 set above: 160 /
    // 640 * 2 - 1 = -0.5 and 1 - 360 / 480 * 2 = -0.5.
    GraphicsSystem::toNormalizedScreen(Vector2(160, 360), out);
    EXPECT_EQ(out, Vector2(-0.5f, -0.5f));
}

} // namespace
