// Screenshots from the real back buffer: the size taken from the viewport,
// the three formats against one golden picture, and the key that asks for one.
#include "tests/render/gl/RenderGLFixture.h"

#include <GL/gl.h>

#include <algorithm>

#include "platform/mac/MacInputSystem.h"
#include "render/textures/TgaImage.h"

namespace {

namespace fs = std::filesystem;

class ScreenshotTest : public RenderGLTest {
protected:
    void shotType(int type) { set("r_screenshotType", std::to_string(type)); }

    // Four quarters of the window: blue and white above, red and green below, and a yellow
    // pixel at the top-left corner.
    void drawQuarters()
    {
        const int w = graphics->getWidth();
        const int h = graphics->getHeight();
        ContextHold hold(*graphics);
        glEnable(GL_SCISSOR_TEST);
        struct Quarter {
            int x, y;
            float r, g, b;
        };
        for (const Quarter& q : {Quarter{0, 0, 1, 0, 0}, Quarter{w / 2, 0, 0, 1, 0}, Quarter{0, h / 2, 0, 0, 1},
                                 Quarter{w / 2, h / 2, 1, 1, 1}}) {
            glScissor(q.x, q.y, w / 2, h / 2);
            glClearColor(q.r, q.g, q.b, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
        }
        // The screenshot leaves the top two rows out: the marker sits just below them.
        glScissor(0, h - 3, 1, 1);
        glClearColor(1, 1, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0, 0, 0, 1);
    }

    golden::Image readShot(const std::string& name)
    {
        golden::Image image;
        std::string error;
        EXPECT_TRUE(golden::readImage(userPath("Screenshots/" + name).string(), image, error)) << error;
        return image;
    }
};

TEST_F(ScreenshotTest, TheWindowsViewportLessTwoPixelsInEveryFormat)
{
    openDisplay(160, 120);
    const GraphicsSystem::Viewport& viewport = graphics->getViewport();
    EXPECT_EQ(viewport.width, 160.0f) << "the display remembers the window's viewport";
    EXPECT_EQ(viewport.height, 120.0f);
    drawQuarters();
    for (int type : {2, 1, 0}) {
        shotType(type);
        graphics->saveScreenshot();
    }
    ASSERT_TRUE(fs::exists(userPath("Screenshots/ss0000.tga")));
    TgaImage tga;
    const std::vector<uint8_t> bytes = readBytes(userPath("Screenshots/ss0000.tga"));
    ASSERT_TRUE(readTgaImage(tga, std::vector<char>(bytes.begin(), bytes.end())));
    EXPECT_EQ(tga.getWidth(), 158);
    EXPECT_EQ(tga.getHeight(), 118);
    EXPECT_EQ(tga.header.imageDescriptor, 0) << "bottom-up rows, the lower-left origin";
    EXPECT_EQ(std::vector<uint8_t>(tga.pixels, tga.pixels + 3), (std::vector<uint8_t>{0, 0, 255}))
        << "the first row stored is the bottom one: red";

    const golden::Image shot = readShot("ss0000.tga");
    EXPECT_TRUE(golden::matchesGolden(shot, "render", "screenshot_quarters"));
    // The PNG shows the same pixels; the JPEG blurs the edges, where a share of them differs more.
    const golden::Comparison png = golden::compare(readShot("ss0000.png"), shot, golden::within(0));
    EXPECT_TRUE(png.same) << png.message;
    const golden::Comparison jpeg = golden::compare(readShot("ss0000.jpg"), shot, golden::within(24).allowing(0.08));
    EXPECT_TRUE(jpeg.same) << jpeg.message;
}

TEST_F(ScreenshotTest, AnEightHundredBySixHundredWindowGivesSevenNinetyEightByFiveNinetyEight)
{
    openDisplay(800, 600);
    shotType(7);
    graphics->saveScreenshot();
    const golden::Image shot = readShot("ss0000.tga");
    EXPECT_EQ(shot.width, 798);
    EXPECT_EQ(shot.height, 598);
}

TEST_F(ScreenshotTest, TheViewportIsSetRoundedAndRememberedWhenAsked)
{
    openDisplay(160, 120);
    ContextHold hold(*graphics);
    graphics->setViewport(0.4f, 0.6f, 99.5f, 50.49f, false);
    GLint values[4] = {};
    glGetIntegerv(GL_VIEWPORT, values);
    EXPECT_EQ(std::vector<GLint>(values, values + 4), (std::vector<GLint>{0, 1, 100, 50}));
    EXPECT_EQ(graphics->getViewport().width, 160.0f) << "not remembered";
    graphics->setViewport(10.0f, 20.0f, 30.0f, 40.0f, true);
    EXPECT_EQ(graphics->getViewport().x, 10.0f);
    EXPECT_EQ(graphics->getViewport().height, 40.0f);
}

class ScreenshotKeyTest : public ScreenshotTest {
protected:
    void beforeInit() override
    {
        // What "VirtualKey VirtualTakeScreenshot "F12"" and the key names give.
        VirtualKeyMapping* mapping = gVirtualKeySystem->findOrCreate("VirtualTakeScreenshot", true);
        mapping->keyText = "F12";
        mapping->keyCode = kF12;
        InputSystem::set(new MacInputSystem);
    }
    void TearDown() override
    {
        InputSystem::destroy();
        ScreenshotTest::TearDown();
    }
    // One frame of the program: the drawing, then the input's end of frame.
    void frame()
    {
        graphics->drawFrame(0.0f);
        gInputSystem->clearFrameState();
    }
    static constexpr int kF12 = 88;
};

TEST_F(ScreenshotKeyTest, ThePressOfTheBoundKeyTakesOneScreenshotAtTheEndOfTheFrame)
{
    openDisplay(160, 120);
    shotType(2);
    frame();
    EXPECT_FALSE(fs::exists(userPath("Screenshots")));
    gInputSystem->keyDown(kF12);
    EXPECT_TRUE(graphics->isScreenshotKeyPressed());
    frame();
    ASSERT_TRUE(fs::exists(userPath("Screenshots/ss0000.tga")));
    // Held down, it is no longer pressed this frame.
    frame();
    EXPECT_FALSE(fs::exists(userPath("Screenshots/ss0001.tga")));
    gInputSystem->keyUp(kF12);
    gInputSystem->keyDown(kF12);
    frame();
    EXPECT_TRUE(fs::exists(userPath("Screenshots/ss0001.tga")));
    // The frame is cleared black today.
    const golden::Image shot = readShot("ss0000.tga");
    EXPECT_EQ(shot.width, 158);
    EXPECT_TRUE(std::all_of(shot.pixels.begin(), shot.pixels.end(), [](uint8_t v) { return v == 0; }));

    // Another key takes none.
    gInputSystem->keyDown(87);
    frame();
    EXPECT_FALSE(fs::exists(userPath("Screenshots/ss0002.tga")));
}

} // namespace
