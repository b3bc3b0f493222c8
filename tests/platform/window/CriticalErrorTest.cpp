// The fatal alert over a full-screen display: the display is given back and
// the message reaches stderr and the log before the program ends.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "engine/commands/CommandSystem.h"
#include "engine/console/DebugSystem.h"
#include "engine/console/LogSystem.h"
#include "engine/files/FileSystem.h"
#include "engine/platform/SystemInfo.h"
#include "engine/uservars/UserVarSystem.h"
#include "platform/host/Display.h"
#include "platform/mac/MacGraphicsSystem.h"
#include "platform/mac/MacPlatformSystem.h"
#include "platform/mac/base/MacSystemInfo.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFileSystem.h"

namespace {

// The death test's child runs the set-up again; it writes its log where the parent looks.
constexpr const char* kRootVariable = "GRIMVALE_TEST_ALERT_ROOT";

// Builds the engine systems by hand, up to a full-screen display, because the alert has to pass
// through the real log and the real graphics system.
class CriticalErrorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        const char* inherited = std::getenv(kRootVariable);
        // In the parent the variable is unset and its own temporary folder is used; the child
        // inherits the parent's folder, though it has a tmp of its own.
        root = inherited ? inherited : tmp.str();
        PlatformSystem::install(new MacPlatformSystem);
        FileSystem::install(new TestFileSystem(root), "Assets");
        DebugSystem::create();
        LogSystem::install(new LogSystem);
        CommandSystem::create();
        UserVarSystem::install(new UserVarSystem);
        gDebugSystem->init();
        SystemInfo::install(new MacSystemInfo);
        GraphicsSystem::install(new MacGraphicsSystem);
        gGraphicsSystem->init();
        // Set before setup, which reads it when it opens the display.
        gUserVarSystem->setInt("r_fullscreen", 1);
        gGraphicsSystem->setup(0);
    }
    void TearDown() override
    {
        unsetenv(kRootVariable);
        // Takes the systems down in exactly the reverse order of SetUp, so that none outlives one
        // that was there before it.
        GraphicsSystem::destroy();
        SystemInfo::remove();
        UserVarSystem::destroy();
        CommandSystem::destroy();
        LogSystem::destroy();
        DebugSystem::destroy();
        FileSystem::destroy();
        PlatformSystem::destroy();
    }
    // Reads the file anew on each call, so it sees what the child wrote; a file that can't be
    // opened gives an empty string.
    std::string log() const
    {
        std::ifstream in(root + "/data/Zornhold/User/log.txt");
        std::stringstream out;
        out << in.rdbuf();
        return out.str();
    }

    TempDir tmp;
    std::string root;
};

// Runs in the child. Status 3 differs from the expected 1, so a display that never went full
// screen fails the test and is not mistaken for the alert.
void failFullScreen()
{
    if (!gGraphicsSystem->isFullscreen() || !host::displayCaptured())
        std::_Exit(3);
    gPlatformSystem->criticalError("Critical file Textures/x.tga not found!");
}

TEST_F(CriticalErrorTest, FullScreenAlertLeavesFullScreenAndIsWrittenToStderrAndTheLog)
{
    ASSERT_TRUE(gGraphicsSystem->isFullscreen());
    // Must be set before the death test starts its child, whose SetUp reads it.
    setenv(kRootVariable, root.c_str(), 1);
    EXPECT_EXIT(failFullScreen(), ::testing::ExitedWithCode(1),
                "Critical Error: Critical file Textures/x.tga not found!");
    // The child has ended by now, so finding the text proves that it reached the disk before the
    // exit.
    EXPECT_NE(log().find("Critical file Textures/x.tga not found!"), std::string::npos) << log();
}

} // namespace
