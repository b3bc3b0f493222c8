// The file system before any platform exists: no lock, no critical error.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Report.h"
#include "engine/files/FileSystem.h"
#include "engine/platform/PlatformSystem.h"
#include "tests/support/TempDir.h"

namespace {

// Real folders only, listed by nobody.
class BareFileSystem : public FileSystem {
public:
    explicit BareFileSystem(std::string root) : root_(std::move(root)) {}
    void listDirectories(const String&, Array<String>&, int) override {}
    void listFiles(const String&, const String&, Array<String>&, int, bool, bool, bool) override {}
    // Leaves both override directories unset, which is what makes them fall back to the assets
    // directory in the test.
    void setRoots(const String& assetRootName) override
    {
        setDirectory(kDirApplication, root_ + "/app");
        setDirectory(kDirAssets, root_ + "/app/" + assetRootName);
        setDirectory(kDirUser, root_ + "/user");
    }

private:
    std::string root_;
};

// Global because the report sink below is a lambda without captures.
std::string gReported;

TEST(FileSystemWithoutPlatform, WorksUnlockedAndReportsAMissingParentGame)
{
    // The test depends on no platform being installed, so a platform left over from another test
    // must stop it here.
    ASSERT_EQ(gPlatformSystem, nullptr);
    TempDir tmp;
    FileSystem::install(new BareFileSystem(tmp.str()), "Assets");
    EXPECT_EQ(gFileSystem->getDirectory(kDirAssets), tmp.str() + "/app/Assets");
    EXPECT_EQ(gFileSystem->getDirectory(kDirMachineOverride), tmp.str() + "/app/Assets"); // empty: falls back
    EXPECT_EQ(gFileSystem->getDirectory(kDirUserOverride), tmp.str() + "/app/Assets");
    // A directory number that is not known gives the user directory.
    EXPECT_EQ(gFileSystem->getDirectory(42), tmp.str() + "/user");

    // The folder "a" does not exist yet, so writing has to create it.
    EXPECT_TRUE(gFileSystem->writeTextFile("a/b.txt", kDirUser, "text"));
    EXPECT_EQ(tmp.read("user/a/b.txt"), "text");
    std::vector<char> data;
    EXPECT_TRUE(gFileSystem->readFile("a/b.txt", data, kDirUser));

    gReported.clear();
    // The sink is in place only around init(), so the text collected is exactly what init()
    // reports: one line.
    setReportSink([](int, const String& text) { gReported += text; });
    EXPECT_FALSE(gFileSystem->init());
    setReportSink(nullptr);
    EXPECT_EQ(gReported, std::string(FileSystem::kParentGameMessage) + "\n");
    FileSystem::destroy();
    EXPECT_EQ(gFileSystem, nullptr);
}

} // namespace
