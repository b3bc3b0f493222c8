// The drawing services beside the surface queue on the real graphics system:
// the clock wipe by quadrant, solid and dashed debug lines, the frame-rate
// text, and the debug console over the top half of the screen (a golden:
// GRIMVALE_KEEP_IMAGES=1 keeps build/golden/render/console.actual.tga).
#include "engine/console/DebugSystem.h"
#include "tests/render/gl/TextGLFixture.h"

namespace {

class FrameExtrasTest : public TextGLTest {
protected:
    // Lit: a channel above 40 over the black screen.
    bool lit(int x, int y) const
    {
        const std::vector<int> p = pixel(x, y);
        return p[0] > 40 || p[1] > 40 || p[2] > 40;
    }
};

TEST_F(FrameExtrasTest, TheClockWipeShowsTheSectorUpToTwelveOClock)
{
    const ResourceHandle& white = builtIn(GraphicsSystem::kShaderWhite);
    ContextHold hold(*graphics);
    struct Case {
        // The part of the circle still shown, ending at twelve o'clock. The wipe removes it
        // clockwise from twelve, so 0.75 has lost the top right quadrant.
        float fraction;
        // Top right, bottom right, bottom left, top left.
        bool quadrants[4];
        // A fan about the centre, split where the sector passes a corner of the rectangle. The
        // full circle starts at twelve, passes four corners and returns: five triangles. At 0.5 it
        // starts at six and passes two corners: three.
        int triangles;
    };
    const Case cases[] = {
        {1.0f, {true, true, true, true}, 5},     {0.75f, {false, true, true, true}, 4},
        {0.5f, {false, false, true, true}, 3},   {0.25f, {false, false, false, true}, 2},
        {0.0f, {false, false, false, false}, 0},
    };
    for (const Case& c : cases) {
        clearScreen(0, 0, 0);
        graphics->drawClockWipe(white, 100, 100, 200, 200, Color(1, 0, 0), 1.0f, c.fraction);
        EXPECT_EQ(graphics->getBatch().indices.count(), c.triangles * 3) << c.fraction;
        // Points 60 to each side of the centre (200, 200), in the order of the quadrants above.
        const int at[4][2] = {{260, 140}, {260, 260}, {140, 260}, {140, 140}};
        for (int q = 0; q < 4; ++q)
            EXPECT_EQ(lit(at[q][0], at[q][1]), c.quadrants[q]) << "fraction " << c.fraction << ", quadrant " << q;
    }
    // Half of the top right quadrant at 7/8: from 1:30 to 3 o'clock.
    clearScreen(0, 0, 0);
    // The sector now starts at 45 degrees, through the top right corner. The point (230, 110) lies
    // about 18 degrees from twelve and is wiped; (290, 170) lies about 72 degrees from it and
    // stays.
    graphics->drawClockWipe(white, 100, 100, 200, 200, Color(1, 0, 0), 1.0f, 0.875f);
    EXPECT_FALSE(lit(230, 110)) << "near twelve";
    EXPECT_TRUE(lit(290, 170)) << "near three";
    EXPECT_TRUE(near(pixel(200, 200), {255, 0, 0})) << "the centre";

    // Clears the shader left by the wipes above; otherwise the null check could not tell whether
    // the empty handle had bound anything.
    graphics->bindShader(nullptr);
    graphics->drawClockWipe(ResourceHandle(), 100, 100, 200, 200, Color(1, 0, 0), 1.0f, 1.0f);
    EXPECT_EQ(graphics->getBatch().shader, nullptr) << "no shader, nothing";
}

TEST_F(FrameExtrasTest, LinesAreSolidFrom65535AndDashedBelow)
{
    ContextHold hold(*graphics);
    // Counts 399 pixels, from 101 to 499. The end pixels are left out because whether GL fills the
    // last pixel of a line depends on its rasterization rules.
    const auto litAlong = [&](int y) {
        int count = 0;
        for (int x = 101; x < 500; ++x)
            count += lit(x, y) ? 1 : 0;
        return count;
    };
    clearScreen(0, 0, 0);
    // The halves are pixel centres, so a line of width 1 covers row 300 alone.
    graphics->drawLine2D(Vector2(100.5f, 300.5f), Vector2(500.5f, 300.5f), 1.0f, Color(1, 1, 1), 65535);
    EXPECT_EQ(litAlong(300), 399);
    graphics->drawLine2D(Vector2(100.5f, 320.5f), Vector2(500.5f, 320.5f), 1.0f, Color(1, 1, 1), 0x00FF);
    // Eight on, eight off, each bit four pixels long.
    const int dashed = litAlong(320);
    // The pattern repeats every 64 pixels, 32 lit and 32 dark. Six repeats and the start of a
    // seventh make about 207 lit pixels, and the bounds leave room for a shift at the ends.
    EXPECT_GT(dashed, 180);
    EXPECT_LT(dashed, 220);
    EXPECT_FALSE(lit(100 + 32 + 16, 320)) << "in the first gap";
    // Stippling and polygon mode are GL state that outlasts the call, so left changed they would
    // alter whatever is drawn next.
    EXPECT_FALSE(glIsEnabled(GL_LINE_STIPPLE));
    GLint modes[2] = {0, 0};
    glGetIntegerv(GL_POLYGON_MODE, modes);
    EXPECT_EQ(modes[0], GL_FILL) << "filled polygons again";

    clearScreen(0, 0, 0);
    graphics->drawRect2D(Vector2(200.5f, 100.5f), Vector2(400.5f, 200.5f), 1.0f, Color(0, 1, 0), 65535);
    EXPECT_TRUE(lit(300, 100) && lit(300, 200) && lit(200, 150) && lit(400, 150)) << "four sides";
    EXPECT_FALSE(lit(300, 150));
}

TEST_F(FrameExtrasTest, TheFrameRateIsTheLastFramesOrSmoothedOverSmoothFps)
{
    ContextHold hold(*graphics);
    graphics->setFrameSeconds(0.02f);
    graphics->drawFps();
    EXPECT_EQ(graphics->getFpsText(), "") << "fps 0 draws nothing";
    set("fps", "1");
    graphics->drawFps();
    EXPECT_EQ(graphics->getFpsText(), "50.0 fps");
    const std::vector<Quad> q = quads();
    ASSERT_FALSE(q.empty());
    // The text starts 10 in from the left and the top of the screen.
    EXPECT_FLOAT_EQ(q[0].x0, 10.0f);
    EXPECT_FLOAT_EQ(q[0].y0, 10.0f);

    // Smoothed over a second: frames of 10 ms for 2.5 s change the text twice.
    set("smoothFps", "1.0");
    graphics->setFrameSeconds(0.01f);
    // Called once before the clock moves, so the smoothing starts from here and not from the
    // unsmoothed calls above.
    graphics->drawFps();
    std::vector<std::string> texts;
    // 250 frames of 10 ms pass one second and two seconds but not three. So the loop sees the
    // starting text and two new ones, the last from 100 frames over one second.
    for (int frame = 0; frame < 250; ++frame) {
        timer->advance(10);
        graphics->drawFps();
        if (texts.empty() || texts.back() != graphics->getFpsText().c_str())
            texts.push_back(graphics->getFpsText());
    }
    ASSERT_EQ(texts.size(), 3u) << "a new rate once a second";
    EXPECT_EQ(texts[2], "100.0 fps") << "a second's frames over its time";
}

// The console needs the debug system, which is created after the graphics and destroyed before
// them.
class ConsoleTest : public FrameExtrasTest {
protected:
    void SetUp() override
    {
        FrameExtrasTest::SetUp();
        DebugSystem::create();
        gDebugSystem->init();
    }
    void TearDown() override
    {
        DebugSystem::destroy();
        FrameExtrasTest::TearDown();
    }
};

TEST_F(ConsoleTest, TheOpenConsoleShowsItsInputRowAndNewestLinesOverTheTopHalf)
{
    for (int i = 1; i <= 20; ++i)
        gDebugSystem->printLine(String::format("line %d of the console\n", i));
    gDebugSystem->printWarning("a warning in colour 5\n");
    ContextHold hold(*graphics);
    clearScreen(0.2f, 0.3f, 0.5f);
    graphics->drawConsole();
    EXPECT_TRUE(near(pixel(320, 120), {51, 77, 128})) << "closed, nothing is drawn";

    gDebugSystem->toggleConsole();
    for (char c : std::string("vid"))
        gDebugSystem->typeCharacter(c);
    gDebugSystem->completeInput();
    // Without a match for the typed letters the input row would have no completion to show, and
    // the golden picture could not agree.
    ASSERT_FALSE(gDebugSystem->getCompletion().empty());
    graphics->drawConsole();
    EXPECT_TRUE(near(pixel(320, 120), {0, 0, 0})) << "black over the top half";
    // Row 245 lies just below the middle of the 480 rows and still has the clear colour, 0.2, 0.3
    // and 0.5 of 255.
    EXPECT_TRUE(near(pixel(320, 245), {51, 77, 128})) << "the world below";
    EXPECT_TRUE(golden::matchesGolden(grab(), "render", "console", golden::within(2).allowing(0.002, 40)));

    // Half a second later the caret is off: only the row's end changes.
    golden::Image before = grab();
    // The screen is cleared to the same colour and drawn again, so the clock is the only thing
    // that differs between the two pictures.
    timer->advance(500);
    clearScreen(0.2f, 0.3f, 0.5f);
    graphics->drawConsole();
    const golden::Comparison changed = golden::compare(grab(), before, golden::within(2));
    // Both checks are needed: this one shows that something changed, and the next, leaving out
    // rows 216 to 235 across the full width, that nothing else did.
    EXPECT_FALSE(changed.same);
    EXPECT_TRUE(golden::compare(grab(), before, golden::within(2).ignoring({0, 216, 640, 20})).same)
        << "the caret blinks on the input row alone";
}

} // namespace
