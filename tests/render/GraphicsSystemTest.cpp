// The graphics service's own logic, without a display: the context lock, the
// frame limiter, the cursor rule and the small queries.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "engine/commands/CommandSystem.h"
#include "engine/core/ColorSystem.h"
#include "engine/database/Database.h"
#include "engine/platform/PlatformSystem.h"
#include "engine/resources/ResourceSystem.h"
#include "engine/uservars/UserVarSystem.h"
#include "game/defs/GameDefinitions.h"
#include "render/shaders/defs/ShaderSystem.h"
#include "tests/render/RecordingGL.h"
#include "tests/support/ReportCapture.h"
#include "tests/support/TestGraphicsSystem.h"
#include "tests/support/TestPlatformSystem.h"

namespace {

// Drives a TestGraphicsSystem, whose counters and settable fields stand in for a display, and
// checks what the service answers. The fixture installs a platform, the command system and the
// user variables before the service, because init registers a command and the display settings
// there. Tests then change a variable or a field of the service and ask again, through the
// service, through the info providers of the command system or through ShaderSystem. A second
// fixture adds resources, shaders and a database for the built-in shaders that setup requests.
// Some tests share state from step to step, so the order of their calls is part of what they
// check.
class GraphicsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The order matters: init further down needs the command system and the variables in
        // place, and TearDown undoes the steps in reverse.
        PlatformSystem::install(new TestPlatformSystem);
        CommandSystem::create();
        UserVarSystemBase::install(new UserVarSystemBase());
        graphics = new TestGraphicsSystem;
        // The fixture never deletes the object itself; it leaves that to GraphicsSystem::destroy.
        // The pointer kept here is for the test's own access, and a test that destroys the service
        // early sets it to null.
        GraphicsSystem::install(graphics);
        graphics->init();
    }
    void TearDown() override
    {
        // This also runs after a test that has already destroyed the service, so destroy has to
        // accept that none is installed.
        GraphicsSystem::destroy();
        UserVarSystemBase::destroy();
        CommandSystem::destroy();
        PlatformSystem::destroy();
    }
    TestGraphicsSystem* graphics = nullptr;
};

// The lock counts levels per owner. An unforced hold makes the context current when the depth goes
// from 0 to 1, and the release that brings the depth back to 0 clears it.
TEST_F(GraphicsTest, NestedHoldsMakeTheContextCurrentOnceAndClearItAtTheLastRelease)
{
    graphics->acquireContext(false);
    graphics->acquireContext(false);
    graphics->acquireContext(false);
    EXPECT_EQ(graphics->madeCurrent, 1);
    EXPECT_TRUE(graphics->isContextOwner());
    // The forced hold is a level like the others, so the depth is now 4. The three releases of the
    // loop leave one level, and the context stays current until the fourth.
    graphics->acquireContext(true);
    EXPECT_EQ(graphics->madeCurrent, 2) << "a forced hold makes it current again";
    for (int i = 0; i < 3; ++i)
        graphics->releaseContext();
    EXPECT_EQ(graphics->cleared, 0);
    EXPECT_TRUE(graphics->isContextOwner());
    graphics->releaseContext();
    EXPECT_EQ(graphics->cleared, 1);
    EXPECT_FALSE(graphics->isContextOwner());
    // A release without a hold leaves the lock alone.
    graphics->releaseContext();
    EXPECT_EQ(graphics->cleared, 1);
    EXPECT_EQ(graphics->getContextDepth(), 0);
}

TEST_F(GraphicsTest, AnotherThreadWaitsForTheLastReleaseAndOwnsTheContextThen)
{
    graphics->acquireContext(false);
    graphics->acquireContext(false);
    // Atomic because the other thread writes these while this one reads got before the join.
    std::atomic<bool> got{false};
    std::atomic<bool> ownedThere{false};
    std::thread other([&] {
        // Ownership belongs to the thread and not to the process: the context is held at this
        // moment, but by the thread that started this one.
        EXPECT_FALSE(graphics->isContextOwner());
        graphics->acquireContext(false);
        got = true;
        ownedThere = graphics->isContextOwner();
        graphics->releaseContext();
    });
    // Gives the other thread time to reach its blocked acquire. A thread that starts late cannot
    // make the check fail; it only makes the check weaker, so the pause need not be exact.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(got);
    graphics->releaseContext();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(got) << "one level is still held";
    graphics->releaseContext();
    // The join ends the waiting: the other thread has taken and given back its level by then, so
    // both flags are final and the depth is 0 again.
    other.join();
    EXPECT_TRUE(got);
    EXPECT_TRUE(ownedThere);
    EXPECT_FALSE(graphics->isContextOwner());
}

TEST_F(GraphicsTest, GivingUpEveryLevelTellsTheDepthAndTakingThemBackRestoresIt)
{
    // Without a hold the answer is 0 and nothing is cleared; the count of 1 below belongs to the
    // second call alone.
    EXPECT_EQ(graphics->releaseContextFully(), 0);
    for (int i = 0; i < 3; ++i)
        graphics->acquireContext(false);
    EXPECT_EQ(graphics->releaseContextFully(), 3);
    EXPECT_FALSE(graphics->isContextOwner());
    EXPECT_EQ(graphics->cleared, 1);
    // Free for another thread now.
    std::thread([&] {
        // If releaseContextFully had left a single level held, this acquire would block and the
        // join with it, so a fault shows as a test that hangs.
        graphics->acquireContext(false);
        graphics->releaseContext();
    }).join();
    // Takes the number that releaseContextFully returned. The caller has to keep it, since the
    // depth itself is back at 0 in between and other threads may have held the lock.
    graphics->reacquireContext(3);
    EXPECT_EQ(graphics->getContextDepth(), 3);
    EXPECT_TRUE(graphics->isContextOwner());
    graphics->releaseContextFully();
}

// The elapsed time passed in includes the previous sleep, so the service remembers its last answer
// and subtracts it to find the work. The sleep is the period less that work, without the fraction
// and never below 0. For {50, 24}: the last sleep was 12, the work is 24 - 12 = 12, and 20 - 12 =
// 8.
TEST_F(GraphicsTest, FrameLimiterSleepsThePeriodLessTheWork)
{
    struct Step {
        int maxFps;
        uint32_t elapsed;
        unsigned expected;
    };
    // One running sequence, not separate cases: each row depends on the sleep answered for the row
    // before, so a row moved or inserted changes the expected values after it.
    const Step steps[] = {
        {0, 5, 0},   // no limit
        {60, 10, 6}, // 16.67 ms period, 10 ms of work
        {60, 16, 6}, // 16 ms elapsed after sleeping 6: 10 ms of work
        {60, 40, 0}, // a frame longer than the period
        {60, 4, 12}, // after no sleep, 4 ms of work
        {50, 24, 8}, // 20 ms period: 12 ms of work after sleeping 12
        {50, 45, 0}, // 37 ms of work
        {-3, 1, 0},  // below 1 is no limit too
    };
    for (const Step& s : steps) {
        // Set before the call so that a new limit counts at once, as in the step from 60 to 50,
        // while the remembered sleep of 12 carries over.
        gUserVarSystem->setInt("maxFps", s.maxFps);
        EXPECT_EQ(graphics->getFrameSleepTime(s.elapsed), s.expected) << s.maxFps << " fps, " << s.elapsed << " ms";
    }
}

// Cursor 7 holds its place for a minimum number of counted requests; the flag of setCursor tells
// whether a request counts. Other cursors give way at once.
TEST_F(GraphicsTest, BusyCursorStaysForTheInterfacesFrames)
{
    graphics->setMinBusyFrames(2);
    graphics->setCursor(7, false);
    EXPECT_EQ(graphics->platformCursor, 7);
    graphics->setCursor(1, false);
    EXPECT_EQ(graphics->getCursorType(), 7) << "an uncounted request does not end it";
    // With a minimum of 2, these two counted requests are used up while cursor 7 stays. The third
    // one takes effect, both in getCursorType and on the platform.
    graphics->setCursor(1, true);
    graphics->setCursor(1, true);
    EXPECT_EQ(graphics->getCursorType(), 7);
    graphics->setCursor(1, true);
    EXPECT_EQ(graphics->getCursorType(), 1);
    EXPECT_EQ(graphics->platformCursor, 1);
    // Cursor 1 is showing now, so even an uncounted request replaces it immediately.
    graphics->setCursor(4, false);
    EXPECT_EQ(graphics->platformCursor, 4);
}

TEST_F(GraphicsTest, CompressedTexturesNeedTheUploadAndS3tc)
{
    struct Case {
        const char* extensions;
        bool upload;
        int setting;
        bool expected;
    };
    // The first row has everything that is needed. The others lack the s3tc extension, the upload
    // function (and the extension named for it), or the setting, and any of these is enough to
    // refuse.
    const Case cases[] = {
        {"GL_ARB_texture_compression GL_EXT_texture_compression_s3tc", true, 1, true},
        {"GL_ARB_texture_compression", true, 1, false},
        {"GL_EXT_texture_compression_s3tc", false, 1, false},
        {"GL_ARB_texture_compression GL_EXT_texture_compression_s3tc", true, 0, false},
    };
    for (const Case& c : cases) {
        graphics->setExtensions(c.extensions, c.upload);
        gUserVarSystem->setInt("compressedTextures", c.setting);
        EXPECT_EQ(graphics->useCompressedTextures(), c.expected) << c.extensions << " upload " << c.upload;
    }
    EXPECT_FALSE(graphics->hasExtension("", false));
}

TEST_F(GraphicsTest, WidescreenScaleAndWindowOrigin)
{
    // 1280 / 720 is 1.7778, and divided by the 4:3 of an ordinary screen that gives 1.3333.
    // 1024x768 is exactly 4:3 and gives 1.
    graphics->setSize(1280, 720, false);
    EXPECT_NEAR(graphics->getWidescreenScale(), 1.3333f, 1e-3f);
    graphics->setSize(1024, 768, false);
    EXPECT_FLOAT_EQ(graphics->getWidescreenScale(), 1.0f);
    // 700 / 500 is 1.4, which the same division would turn into 1.05. The expected 1.0 shows that
    // so small an excess is not scaled.
    graphics->setSize(700, 500, false);
    EXPECT_FLOAT_EQ(graphics->getWidescreenScale(), 1.0f);

    graphics->setWindowPosition(100, 50);
    // Start from values that neither answer contains, so that a query which writes nothing is
    // noticed.
    int x = -1, y = -1;
    graphics->getWindowPosition(x, y);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 50);
    // Only the mode changes here. The position set above is not touched by the test, yet the query
    // has to answer 0, 0 for full screen.
    graphics->setSize(1024, 768, true);
    graphics->getWindowPosition(x, y);
    EXPECT_EQ(x, 0) << "full screen starts at the corner";
    EXPECT_EQ(y, 0);
}

TEST_F(GraphicsTest, InitRegistersTheDisplaySettingsAndVidRestart)
{
    EXPECT_NE(gCommandSystem->findCommand("vidRestart"), nullptr);
    // Defaults are compared as text, so their spelling counts: "1.0" and "1" are different here.
    EXPECT_EQ(gUserVarSystem->getString("r_width"), "800");
    EXPECT_EQ(gUserVarSystem->getString("monitorSync"), "1");
    EXPECT_EQ(gUserVarSystem->getString("r_gamma"), "1.0");
    EXPECT_EQ(gUserVarSystem->getString("ui_textEventsTime"), "30.0");
    // Pins the total after init. Whoever adds or removes a setting has to change this number too.
    EXPECT_EQ(gUserVarSystem->getVars().size(), 50u);
}

TEST_F(GraphicsTest, GroundDetailAndBetterLightingFollowTheirVariables)
{
    // The values that init registers; the same two serve as fallback for a service that has not
    // been initialised.
    EXPECT_EQ(graphics->getGroundDetail(), 2);
    EXPECT_FALSE(graphics->isBetterLightingOn());
    gUserVarSystem->setInt("r_groundDetail", 0);
    gUserVarSystem->setInt("r_betterLighting", 1);
    EXPECT_EQ(graphics->getGroundDetail(), 0);
    EXPECT_TRUE(graphics->isBetterLightingOn());

    // Before its variables exist (the shader files are parsed then) the defaults serve, quietly.
    ReportCapture capture;
    // A second service, neither installed nor initialised. The variables exist by now and hold 0
    // and 1, so the answers 2 and false show that it does not look them up by name but goes by
    // what its own init would have set.
    TestGraphicsSystem early;
    EXPECT_EQ(early.getGroundDetail(), 2);
    EXPECT_FALSE(early.isBetterLightingOn());
    EXPECT_EQ(capture.count(), 0u);
}

// The shaders ask the installed service for its settings, and nobody once it is gone.
TEST_F(GraphicsTest, TheInstalledServiceAnswersTheShadersUntilItIsDestroyed)
{
    // The state before any change: no extension has been set and r_betterLighting is off, which
    // gives the plain extension and a constant colour.
    EXPECT_EQ(ShaderSystem::getTextureExtension(kShaderKindPlain), "rtx");
    EXPECT_EQ(getStageColorMode(kColorGenSphere, kAlphaGenIdentity, false), kStageColorConstantRGB);
    // s3tc and the upload function together switch plain textures to "ctx". The compressedTextures
    // setting is left at its default, which has to permit it.
    graphics->setExtensions("GL_EXT_texture_compression_s3tc", true);
    gUserVarSystem->setInt("r_betterLighting", 1);
    EXPECT_EQ(ShaderSystem::getTextureExtension(kShaderKindPlain), "ctx");
    // This kind keeps its own extension even while compressed textures are in use.
    EXPECT_EQ(ShaderSystem::getTextureExtension(kShaderKindInterfaceTga), "tga");
    EXPECT_EQ(getStageColorMode(kColorGenSphere, kAlphaGenIdentity, false), kStageColorVertexRGB);
    // Better lighting moves the sphere colour from a constant to the vertices. With a constant
    // alpha beside it, the mode covers alpha as well.
    EXPECT_EQ(getStageColorMode(kColorGenSphereAndConstant, kAlphaGenConstant, false), kStageColorVertexRGBA);

    // r_betterLighting is still 1 after this, so the return to the constant colour shows that the
    // shaders ask the service and do not read the variable themselves.
    GraphicsSystem::destroy();
    graphics = nullptr;
    EXPECT_EQ(ShaderSystem::getTextureExtension(kShaderKindPlain), "rtx");
    EXPECT_EQ(getStageColorMode(kColorGenSphere, kAlphaGenIdentity, false), kStageColorConstantRGB);
}

} // namespace

namespace {

// Runs an info provider by its name and copies the label and value of each entry into standard
// pairs, so that a whole list, its order included, can be compared in one expectation.
std::vector<std::pair<std::string, std::string>> options(const char* provider)
{
    Array<Info> list;
    gCommandSystem->callInfoProc(provider, list);
    std::vector<std::pair<std::string, std::string>> out;
    for (const Info& info : list)
        out.emplace_back(info.label, info.value);
    return out;
}

using Options = std::vector<std::pair<std::string, std::string>>;

TEST_F(GraphicsTest, TheEightOptionListsOfTheOptionsMenus)
{
    // Labels between $$ marks are compared as the provider gives them, before any text is put in
    // their place.
    EXPECT_EQ(options("getShadowTypes"),
              (Options{{"$$ShadowsNone$$", "0"}, {"$$ShadowsSimple$$", "1"}, {"$$ShadowsComplex$$", "2"}}));
    EXPECT_EQ(options("getFilteringQualityTypes"),
              (Options{{"$$FilteringNone$$", "0"}, {"$$FilteringBilinear$$", "1"}, {"$$FilteringTrilinear$$", "2"}}));
    // The scale runs downwards: High is 0 and Low is 2, while ground detail below counts upwards.
    EXPECT_EQ(options("getTextureQualityTypes"), (Options{{"High", "0"}, {"Medium", "1"}, {"Low", "2"}}));
    EXPECT_EQ(options("getScreenshotTypes"), (Options{{"jpg", "0"}, {"png", "1"}, {"tga", "2"}}));
    EXPECT_EQ(options("getGroundDetailTypes"),
              (Options{{"$$GroundDetailLow$$", "0"}, {"$$GroundDetailNormal$$", "1"}, {"$$GroundDetailHigh$$", "2"}}));

    // No multisampled format: only "none", and the probe runs when first asked, once.
    EXPECT_EQ(graphics->antiAliasingProbes, 0);
    EXPECT_EQ(options("getAntiAliasingModes"), (Options{{"$$AntiAliasingNone$$", "0"}}));
    EXPECT_EQ(graphics->antiAliasingProbes, 1);
    // The probe found nothing, and that result is kept as well: an empty answer must not cause
    // another probe.
    EXPECT_FALSE(graphics->isMultisampleAvailable());
    EXPECT_EQ(graphics->antiAliasingProbes, 1);

    // 640x480, 800x600 of 16 bits, and 1024x768 at 60 and 75 Hz.
    graphics->modes = {{32, 640, 480, 60}, {16, 800, 600, 60}, {32, 1024, 768, 60}, {32, 1024, 768, 75}};
    // The modes have to be filled in before setup. Setup must not probe for anti-aliasing here
    // either, so the count stays at 1.
    graphics->setup(0);
    EXPECT_EQ(graphics->antiAliasingProbes, 1);
    // The two refresh rates of 1024x768 fold into one entry, and 640x480 is not offered.
    EXPECT_EQ(options("getAvailableDisplayModes"), (Options{{"800x600", "0"}, {"1024x768", "3"}}));
    // At the size in force here no rate is offered beside the default, although the 16-bit 800x600
    // mode names 60 Hz.
    EXPECT_EQ(options("getAvailableScreenFrequencies"), (Options{{"$$FreqDefault$$", "0"}}));
    gUserVarSystem->setString("r_width", "1024");
    gUserVarSystem->setString("r_height", "768");
    gUserVarSystem->setString("r_mode", "9"); // beyond the list: the size in r_width and r_height holds
    EXPECT_EQ(options("getAvailableScreenFrequencies"),
              (Options{{"$$FreqDefault$$", "0"}, {"60 $$FreqHz$$", "60"}, {"75 $$FreqHz$$", "75"}}));
}

TEST_F(GraphicsTest, AntiAliasingIsProbedAtSetupOnlyWhenItIsWanted)
{
    // The second number of each pair is the sample count; it comes back below as both label and
    // value of an option.
    graphics->formats = {{0, 2}, {0, 4}};
    graphics->setup(0);
    EXPECT_EQ(graphics->antiAliasingProbes, 0);
    // The display is shut down before the second setup, so that the changed setting is met by a
    // fresh start.
    graphics->shutdownDisplay();
    gUserVarSystem->setString("r_antiAliasingSamples", "4");
    graphics->setup(0);
    EXPECT_EQ(graphics->antiAliasingProbes, 1);
    EXPECT_TRUE(graphics->isMultisampleAvailable());
    EXPECT_EQ(options("getAntiAliasingModes"), (Options{{"$$AntiAliasingNone$$", "0"},
                                                        {"2 $$AntiAliasingSamples$$", "2"},
                                                        {"4 $$AntiAliasingSamples$$", "4"}}));
    // The options list used the result of the probe that setup made and did not probe again.
    EXPECT_EQ(graphics->antiAliasingProbes, 1);
}

} // namespace

namespace {

TEST_F(GraphicsTest, SetupBringsTheCacheAndGLIntoAgreementWithEveryCallSent)
{
    // The list of calls is shared by whoever uses the recording table, so what earlier code left
    // there has to go first.
    recording::calls().clear();
    graphics->setGLEntryPoints(&recording::table());
    graphics->setup(0);
    // The whole sequence is compared, so a state call added to setup, dropped or moved has to be
    // changed here too. They are sent even where the cache already holds the same value.
    EXPECT_EQ(recording::calls(),
              (std::vector<std::string>{"depthFunc 0x203", "depthMask 1", "enable DEPTH_TEST", "colorMask 1 1 1 1",
                                        "disable ALPHA_TEST", "disable CULL_FACE", "disable BLEND",
                                        "disable STENCIL_TEST", "stencilOp 0x1e00 0x1e00 0x1e00"}));
    recording::calls().clear();
    // After it, the service's own depth switch goes through the cache unforced.
    graphics->setDepthTest(true);
    // Setup has left the depth test enabled, so asking for it again sends nothing; switching it
    // off is a real change and sends one call.
    EXPECT_TRUE(recording::calls().empty());
    graphics->setDepthTest(false);
    EXPECT_EQ(recording::calls(), (std::vector<std::string>{"disable DEPTH_TEST"}));
    graphics->shutdownDisplay();
    graphics->setGLEntryPoints(nullptr);
}

TEST_F(GraphicsTest, OurOwnTextureNamesStartAt1024AndTheLastReleasedComesFirst)
{
    for (int expected = 1024; expected <= 1031; ++expected)
        EXPECT_EQ(graphics->allocTextureId(), expected);
    // Released names form a stack: 1031 went in last and comes out first, then 1030. With the
    // stack empty, counting goes on at 1032, the first name never given out.
    graphics->releaseTextureId(1030);
    graphics->releaseTextureId(1031);
    EXPECT_EQ(graphics->allocTextureId(), 1031);
    EXPECT_EQ(graphics->allocTextureId(), 1030);
    EXPECT_EQ(graphics->allocTextureId(), 1032);
    EXPECT_EQ(graphics->getContextDepth(), 0) << "each under the lock, given back";
}

// A platform whose loader thread never starts: requests are made, nothing loads.
class NoLoaderPlatform : public TestPlatformSystem {
public:
    // False reports that no thread was started. The resource system's init in the fixture below
    // has to go on regardless.
    bool createThread(ThreadEntry, int, void*) override { return false; }
};

// The twenty built-in shaders of setup, by the keys of a "GameSystem" entry
// that names a texture of each key's number.
class BuiltInShadersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PlatformSystem::install(new NoLoaderPlatform);
        CommandSystem::create();
        UserVarSystemBase::install(new UserVarSystemBase());
        ColorSystem::create();
        ResourceSystem::create();
        gResourceSystem->init();
        ShaderSystem::create();
        gShaderSystem->init();
        Database::create();
        // Builds the text of a database entry in which key i names texture number i, for example
        // "Textures/b5.tga" for key 5. The number in the name later tells which shader a handle
        // holds.
        std::string entry = "GameSystem\n{\nGridSize 32\nBlockTileWidth 8\nBlockTileHeight 8\n";
        for (int i = 0; i < GraphicsSystem::kBuiltInShaderCount; ++i)
            entry +=
                std::string(GraphicsSystem::getBuiltInShaderKey(i)) + " \"Textures/b" + std::to_string(i) + ".tga\"\n";
        entry += "}\n";
        gDatabase->beginSubDatabase("system.gdb", -1, -1);
        // The entry is read before the definitions and the graphics service are created, so the
        // keys are there when setup asks for them.
        gDatabase->readEntries(entry.data(), static_cast<int>(entry.size()));
        GameDefinitions::create();
        graphics = new TestGraphicsSystem;
        GraphicsSystem::install(graphics);
        graphics->init();
    }
    void TearDown() override
    {
        // The service goes first because it holds references into the resource system, which has
        // to exist still when they are released.
        GraphicsSystem::destroy();
        GameDefinitions::destroy();
        Database::destroy();
        ShaderSystem::destroy();
        ResourceSystem::destroy();
        ColorSystem::destroy();
        UserVarSystemBase::destroy();
        CommandSystem::destroy();
        PlatformSystem::destroy();
    }
    // The built-in shader a handle holds, by the number of its texture; -1 for none.
    int builtIn(const ResourceHandle* handle)
    {
        const String name = gResourceSystem->getName(*handle);
        // For "Textures/b12.sdr" the first 'b' is the one before the number; std::stoi reads "12"
        // and stops at the dot. A folder name with a 'b' in it would break this.
        return name.empty() ? -1 : std::stoi(name.substr(name.find('b') + 1));
    }

    TestGraphicsSystem* graphics = nullptr;
};

TEST_F(BuiltInShadersTest, SetupRequestsEachKeysShaderWithItsKindAndTheLookupsFindThem)
{
    graphics->setup(0);
    for (int i = 0; i < GraphicsSystem::kBuiltInShaderCount; ++i) {
        const ResourceHandle* handle = graphics->getBuiltInShader(i);
        ResourceData data;
        // Nothing is loaded, so the slot shows what the request itself left: the texture's name
        // with the ending .sdr, and the kind as load argument.
        ASSERT_TRUE(gResourceSystem->getSlotData(handle->getIndex(), data)) << i;
        EXPECT_EQ(data.name, "Textures/b" + std::to_string(i) + ".sdr");
        EXPECT_EQ(data.loadArgument, GraphicsSystem::getBuiltInShaderKind(i)) << data.name;
    }
    EXPECT_EQ(GraphicsSystem::getBuiltInShaderKind(GraphicsSystem::kShaderEmptyTile), kShaderKindVertexLit);
    EXPECT_EQ(GraphicsSystem::getBuiltInShaderKind(GraphicsSystem::kShaderGradiantWhite), kShaderKindInterface);
    EXPECT_EQ(GraphicsSystem::getBuiltInShaderKind(GraphicsSystem::kShaderShadow), kShaderKindTransparentEffect);

    using G = GraphicsSystem;
    // Ids 2 and 3 are the fonts, empty until the text on screen requests them.
    const int standard[] = {G::kShaderWhite,
                            G::kShaderUIBlack,
                            -1,
                            -1,
                            G::kShaderCircle,
                            G::kShaderShadow,
                            G::kShaderX,
                            G::kShaderPlus,
                            G::kShaderMinus,
                            G::kShaderMissingTile,
                            G::kShaderEmptyTile,
                            G::kShaderGradiantWhite,
                            G::kShaderWhite};
    // The table is indexed by id, and -1 stands for a handle without a name. Ids 0 and 12 both
    // give the white shader.
    for (int id = 0; id <= 12; ++id)
        EXPECT_EQ(builtIn(graphics->getStandardResource(id)), standard[id]) << "standard resource " << id;
    // Colours 4, 5, 7 and 9 share the white outline of colour 0.
    const int outlines[] = {G::kShaderOutlineWhite,  G::kShaderOutlineRed,   G::kShaderOutlineGreen,
                            G::kShaderOutlineBlue,   G::kShaderOutlineWhite, G::kShaderOutlineWhite,
                            G::kShaderOutlineOrange, G::kShaderOutlineWhite, G::kShaderOutlineCyan,
                            G::kShaderOutlineWhite};
    for (int colour = 0; colour <= 9; ++colour)
        EXPECT_EQ(builtIn(graphics->getOutlineShader(colour)), outlines[colour]) << "outline " << colour;
    // Rarities 5, 6 and 7 have a glow of their own; the others in the table get the white outline.
    const int glows[] = {G::kShaderOutlineWhite,     G::kShaderOutlineWhite,       G::kShaderOutlineWhite,
                         G::kShaderOutlineWhite,     G::kShaderOutlineWhite,       G::kShaderEffectGlowSet,
                         G::kShaderEffectGlowUnique, G::kShaderEffectGlowArtifact, G::kShaderOutlineWhite};
    for (int rarity = 0; rarity <= 8; ++rarity)
        EXPECT_EQ(builtIn(graphics->getGlowShader(rarity)), glows[rarity]) << "glow " << rarity;

    // The service lets them go with it.
    graphics->shutdownDisplay();
    // The index is read while the handle still exists. After destroy the slot can be asked through
    // the resource system alone, and it has to be there with no references left.
    const int slot = graphics->getBuiltInShader(0)->getIndex();
    GraphicsSystem::destroy();
    graphics = nullptr;
    ResourceData data;
    ASSERT_TRUE(gResourceSystem->getSlotData(slot, data));
    EXPECT_EQ(data.references, 0);
}

} // namespace
