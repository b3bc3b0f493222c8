// The display with a real drawing context: windowed and full screen, the
// context lock across threads, activation, gamma, anti-aliasing and the
// extension checks.
#include "tests/platform/window/DisplayFixture.h"

#include <GL/gl.h>
#include <link.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "platform/host/Alert.h"
#include "platform/host/Display.h"
#include "platform/host/GLContext.h"
#include "platform/host/HostEvents.h"
#include "platform/host/Window.h"
#include "platform/mac/CarbonWindow.h"

namespace {

// Works below the graphics system, straight on the host context, and so needs no fixture.
TEST(GLContextTest, ACompatibilityContextIsMadeCurrentFromASecondThread)
{
    host::PixelFormatRequest request;
    host::PixelFormat format;
    ASSERT_TRUE(host::choosePixelFormat(request, format)) << host::videoError();
    host::GLContext* context = host::GLContext::create(format);
    ASSERT_NE(context, nullptr) << host::videoError();
    EXPECT_EQ(SDL_GL_GetCurrentContext(), nullptr) << "only the lock makes it current";
    // The refusal holds while the first context lives, so the delete at the end also makes room
    // for later tests.
    EXPECT_EQ(host::GLContext::create(format), nullptr) << "one context at a time";

    std::string version;
    std::thread loader([&] {
        // A failed ASSERT leaves only this lambda, not the test; version then stays empty and the
        // check after the join fails.
        ASSERT_TRUE(context->makeCurrent());
        const GLubyte* text = glGetString(GL_VERSION);
        version = text ? reinterpret_cast<const char*>(text) : "";
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        // A context can be current in one thread at a time, so the loader lets go before the main
        // thread takes it below.
        host::GLContext::clearCurrent();
    });
    loader.join();
    EXPECT_NE(version.find("Compatibility"), std::string::npos) << version;
    ASSERT_TRUE(context->makeCurrent());
    EXPECT_NE(glGetString(GL_VERSION), nullptr);
    delete context;
    // Deleting the context that is current here also clears it from this thread.
    EXPECT_EQ(SDL_GL_GetCurrentContext(), nullptr);
}

// Whether a library whose file name holds the text is loaded.
bool isLoaded(const char* part)
{
    // The callback gets a single untyped pointer, so the text to look for and the answer travel
    // together.
    struct Search {
        const char* part;
        bool found;
    } search{part, false};
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            auto* s = static_cast<Search*>(data);
            // A substring match, so "libEGL" also finds a name with a path in front and a version
            // behind.
            if (info->dlpi_name && std::strstr(info->dlpi_name, s->part))
                s->found = true;
            // Zero continues the walk; another value would end it.
            return 0;
        },
        &search);
    return search.found;
}

// In a process of its own, where nothing has loaded the drivers yet: the
// pixel format's probe window is the first GL window, and closing it would
// unload them (a second load under the leak checker left it a stale record).
TEST(GLContextTest, ThePixelFormatsProbeLeavesTheDriversLoaded)
{
    // The threadsafe style starts the program afresh for the child, so drivers loaded by earlier
    // tests here don't count.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            host::PixelFormatRequest request;
            host::PixelFormat format;
            const bool chosen = host::choosePixelFormat(request, format);
            std::exit(chosen && isLoaded("libEGL") ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(DisplayTest, WindowedDisplayHasTheConfiguredSizeAndReleasesTheLockAfterSetup)
{
    graphics->setup(0);
    ASSERT_TRUE(graphics->isDisplayStarted());
    EXPECT_FALSE(graphics->isFullscreen());
    ASSERT_NE(graphics->getGameWindow(), nullptr);
    host::Window* window = graphics->getGameWindow()->getWindowRef();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    // Measures the content area, without the frame, which is what r_width and r_height describe.
    const host::Rect bounds = window->contentBounds();
    EXPECT_EQ(bounds.width, 640);
    EXPECT_EQ(bounds.height, 480);
    // Starting from -1 shows whether the call has filled both values in.
    int x = -1, y = -1;
    graphics->getWindowPosition(x, y);
    EXPECT_EQ(x, bounds.left) << "the origin is where the window is shown";
    EXPECT_EQ(y, bounds.top);
    // setup must not keep the lock, or another thread could never take the context.
    EXPECT_FALSE(graphics->isContextOwner());
    EXPECT_FALSE(contextCurrentHere());
    EXPECT_EQ(graphics->getDisplayModes().count(), 0) << "the offscreen display's 0x0 mode is no mode";

    // Compared as a difference, since setup may already have counted frames.
    const int before = graphics->getFrameNumber();
    graphics->drawFrame(0.0f);
    graphics->drawFrame(0.0f);
    EXPECT_EQ(graphics->getFrameNumber(), before + 2);
    EXPECT_FALSE(contextCurrentHere());
}

TEST_F(DisplayTest, TheLockMakesTheRealContextCurrentOnceAndMovesItBetweenThreads)
{
    graphics->setup(0);
    // The first acquire makes the context current and the second only raises the depth to 2; the
    // first release leaves 1, the last clears the context.
    graphics->acquireContext(false);
    graphics->acquireContext(false);
    ASSERT_TRUE(contextCurrentHere());
    EXPECT_NE(glGetString(GL_VERSION), nullptr);
    graphics->releaseContext();
    EXPECT_TRUE(contextCurrentHere()) << "still held one level";
    graphics->releaseContext();
    EXPECT_FALSE(contextCurrentHere());

    // The loader's way: the main thread holds nothing, the other thread draws.
    std::atomic<bool> drew{false};
    std::thread loader([&] {
        graphics->acquireContext(false);
        drew = contextCurrentHere() && glGetString(GL_RENDERER) != nullptr;
        graphics->releaseContext();
        EXPECT_FALSE(contextCurrentHere());
    });
    // The join ensures that drew is final and that the loader has released the lock before this
    // thread takes it again.
    loader.join();
    EXPECT_TRUE(drew);
    graphics->acquireContext(false);
    EXPECT_TRUE(contextCurrentHere());
    graphics->releaseContext();
}

TEST_F(DisplayTest, CompressedUploadsNeedTheContextsS3tc)
{
    graphics->setup(0);
    EXPECT_TRUE(graphics->hasExtension("GL_ARB_texture_compression", false));
    EXPECT_TRUE(graphics->hasExtension("GL_EXT_texture_compression_s3tc", false));
    EXPECT_TRUE(graphics->useCompressedTextures());
    // Takes effect at the next query, without a restart, although the context still has the
    // extension.
    gUserVarSystem->setInt("compressedTextures", 0);
    EXPECT_FALSE(graphics->useCompressedTextures());
}

TEST_F(DisplayTest, AntiAliasingUsesASupportedSampleCountAndFallsBackWithoutOne)
{
    graphics->setup(0);
    ASSERT_TRUE(graphics->isMultisampleAvailable());
    const auto& formats = graphics->getAntiAliasingFormats();
    ASSERT_FALSE(formats.empty());
    // Taken from the display's own list, so the test doesn't depend on a fixed count that a driver
    // may lack.
    const int supported = formats[0].samples;
    EXPECT_FALSE(graphics->isMultisampleInUse());

    gUserVarSystem->setInt("r_antiAliasingSamples", supported);
    // Sample counts belong to the pixel format, so a new one needs a new context, which restart
    // makes.
    graphics->restart();
    ASSERT_TRUE(graphics->isDisplayStarted());
    EXPECT_TRUE(graphics->isMultisampleInUse());
    // GL queries need a current context, and outside the lock this thread has none.
    graphics->acquireContext(false);
    GLint samples = 0;
    glGetIntegerv(GL_SAMPLES, &samples);
    graphics->releaseContext();
    EXPECT_EQ(samples, supported);

    // Not expected in the display's list: the restart then has to succeed without multisampling
    // instead of failing.
    gUserVarSystem->setInt("r_antiAliasingSamples", 31);
    graphics->restart();
    EXPECT_TRUE(graphics->isDisplayStarted()) << "a count the display lacks still gives a display";
    EXPECT_FALSE(graphics->isMultisampleInUse());
}

TEST_F(DisplayTest, VidRestartMakesTheDisplayAnewAndRunsTheRestartHook)
{
    // Static, so that the hook can count without capturing anything; it is reset because a static
    // keeps its value when the test runs again in the same process.
    static int restarted = 0;
    restarted = 0;
    graphics->setRestartHook([] { ++restarted; });
    graphics->setup(0);
    gUserVarSystem->setString("r_width", "800");
    gUserVarSystem->setString("r_height", "600");
    gCommandSystem->execute("vidRestart", false, CommandSource::Console);
    EXPECT_EQ(restarted, 1);
    ASSERT_TRUE(graphics->isDisplayStarted());
    // Fetched after the command, because the restart has made a new window and an older pointer
    // would be stale.
    const host::Rect bounds = graphics->getGameWindow()->getWindowRef()->contentBounds();
    EXPECT_EQ(bounds.width, 800);
    EXPECT_EQ(bounds.height, 600);
    EXPECT_FALSE(graphics->isContextOwner());
}

TEST_F(DisplayTest, FullScreenSwitchesOutOnceAndBackInOnce)
{
    gUserVarSystem->setInt("r_fullscreen", 1);
    graphics->setup(0);
    ASSERT_TRUE(graphics->isDisplayStarted());
    ASSERT_TRUE(graphics->isFullscreen());
    EXPECT_EQ(graphics->getGameWindow(), nullptr) << "full screen has no game window";
    EXPECT_TRUE(host::displayCaptured());
    host::Window* drawable = graphics->getContext()->drawable();
    ASSERT_NE(drawable, nullptr);

    // Switching out gives the display back and detaches the drawable, but the context object
    // itself stays.
    gPlatformSystem->minimize();
    EXPECT_TRUE(graphics->isSwitchedOut());
    EXPECT_TRUE(graphics->isFullscreenSuspended());
    EXPECT_FALSE(host::displayCaptured());
    EXPECT_EQ(graphics->getContext()->drawable(), nullptr);
    // Repeats the deactivation, then activates while the system information still says inactive
    // and hidden; neither call may change the state.
    gPlatformSystem->minimize();
    graphics->onApplicationActivated();
    EXPECT_TRUE(graphics->isSwitchedOut()) << "a second deactivation changes nothing";
    EXPECT_FALSE(host::displayCaptured());
    // Drawing while switched out, with no drawable attached, must be harmless.
    graphics->drawFrame(0.0f);

    // No event loop runs here, so the test sets by hand the flags that show the application is
    // back; only then does activation take the display again.
    gSystemInfo->windowActive = true;
    gSystemInfo->applicationHidden = false;
    graphics->onApplicationActivated();
    EXPECT_FALSE(graphics->isSwitchedOut());
    EXPECT_TRUE(host::displayCaptured());
    ASSERT_NE(graphics->getContext()->drawable(), nullptr);
    // A second activation finds the display already captured and must leave it so.
    graphics->onApplicationActivated();
    EXPECT_TRUE(host::displayCaptured());
    graphics->drawFrame(0.0f);

    graphics->shutdownDisplay();
    EXPECT_FALSE(host::displayCaptured()) << "shutdown gives the display back";
}

TEST_F(DisplayTest, GammaIsHeldBetweenHalfAndThree)
{
    // The exponent is one over the gamma after it is held to 0.5 to 3: 0.2 becomes 0.5 and gives
    // 2, 5 becomes 3 and gives 1/3, and 1 stays 1.
    EXPECT_FLOAT_EQ(MacGraphicsSystem::gammaExponent(0.2f), 2.0f);
    EXPECT_FLOAT_EQ(MacGraphicsSystem::gammaExponent(5.0f), 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(MacGraphicsSystem::gammaExponent(1.0f), 1.0f);
    graphics->setup(0);
    graphics->setGamma(0.2f);
    host::GammaFormula applied;
    // Reads back what the host display was given, so setGamma is checked to its end and not just
    // its arithmetic.
    ASSERT_TRUE(host::getAppliedGamma(applied));
    EXPECT_FLOAT_EQ(applied.redExponent, 2.0f);
    EXPECT_FLOAT_EQ(applied.blueExponent, 2.0f);
    graphics->setGamma(5.0f);
    ASSERT_TRUE(host::getAppliedGamma(applied));
    EXPECT_FLOAT_EQ(applied.greenExponent, 1.0f / 3.0f);
    // r_gamma is applied by the next frame.
    gUserVarSystem->setString("r_gamma", "2.0");
    graphics->drawFrame(0.0f);
    ASSERT_TRUE(host::getAppliedGamma(applied));
    // One over 2.0, applied by drawFrame without a call to setGamma here.
    EXPECT_FLOAT_EQ(applied.redExponent, 0.5f);
    graphics->shutdownDisplay();
    EXPECT_FALSE(host::getAppliedGamma(applied)) << "shutdown restores the display's gamma";
}

TEST_F(DisplayTest, ClosingTheGameWindowQuitsAndTheDisplayKeepsIt)
{
    graphics->setup(0);
    host::Window* window = graphics->getGameWindow()->getWindowRef();
    ASSERT_NE(window, nullptr);
    // The request is a flag of the whole process and an earlier test may have left it raised, so
    // it is cleared before the event and again at the end.
    host::clearQuitRequest();
    host::sendWindowEvent(window, host::makeEvent(host::kEventClassWindow, host::kEventWindowClose));
    EXPECT_TRUE(host::quitRequested());
    // Closing only asks to quit; the window stays with the display, which still needs it until
    // shutdown.
    EXPECT_EQ(graphics->getGameWindow()->getWindowRef(), window);
    host::clearQuitRequest();
}

} // namespace
