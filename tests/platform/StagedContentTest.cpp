// Drives the real platform file system over a copy of the staged sample content.
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

#include "engine/files/ZipArchive.h"
#include "platform/host/Folders.h"
#include "tests/platform/PlatformFixture.h"

namespace fs = std::filesystem;

namespace {

// Gives each test a private copy of the staged games and its own XDG data folder, so that user
// files and overrides land in the temporary tree. The working folder and the variable belong to
// the whole process and are put back afterwards.
class StagedContentTest : public PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        ASSERT_TRUE(fs::is_directory(GRIMVALE_STAGE_DIR "/Grimvale")) << "build the stage target first";
        fs::copy(GRIMVALE_STAGE_DIR, path("games"), fs::copy_options::recursive);
        fs::create_directories(path("xdg"));
        // An unset and an empty variable are both saved as empty, and TearDown then unsets it; the
        // XDG rules treat the two alike.
        savedXdg_ = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
        setenv("XDG_DATA_HOME", path("xdg").c_str(), 1);
        savedCwd_ = fs::current_path();
    }
    void TearDown() override
    {
        // Leaves the temporary tree before the tmp member removes it.
        fs::current_path(savedCwd_);
        if (savedXdg_.empty())
            unsetenv("XDG_DATA_HOME");
        else
            setenv("XDG_DATA_HOME", savedXdg_.c_str(), 1);
        PlatformTest::TearDown();
    }

    std::string savedXdg_;
    fs::path savedCwd_;
};

TEST_F(StagedContentTest, RootsParentGameOverridesAndUserConfig)
{
    // Has to come before the file system is made, as the working folder decides the application
    // folder expected below.
    fs::current_path(path("games/Grimvale"));
    auto* files = new MacFileSystem;
    // Keep to the copy: an installed game on this machine must not be found instead.
    files->setDefaultParentGameDir(path("no-install"));
    // Ownership passes to FileSystem here; files stays usable as a plain pointer for the calls
    // below.
    FileSystem::install(files, "Assets");

    const std::string machine = host::machineDataFolder();
    EXPECT_EQ(files->getDirectory(kDirApplication), path("games/Grimvale"));
    EXPECT_EQ(files->getDirectory(kDirAssets), path("games/Grimvale/Assets"));
    EXPECT_EQ(files->getDirectory(kDirUserReadOnly), path("games/Grimvale/User"));
    EXPECT_EQ(files->getDirectory(kDirUser), path("xdg/Zornhold/User"));
    EXPECT_EQ(files->getDirectory(kDirUserOverride), path("xdg/Zornhold/Assets"));
    EXPECT_EQ(files->getDirectory(kDirMachineOverride), machine.empty() ? "" : machine + "/Zornhold/Assets");
    // Number 8 resolves to the user folder as well.
    EXPECT_EQ(files->getDirectory(8), files->getDirectory(kDirUser));
    // Installing has moved the process to the root folder, so relative paths no longer reach the
    // game.
    EXPECT_EQ(fs::current_path(), "/");

    ASSERT_TRUE(files->init());
    // init finds the parent game beside the application folder, games/Zornhold next to
    // games/Grimvale, and stores the result in the ParentGameDir setting.
    EXPECT_EQ(files->getDirectory(kDirParentGame), path("games/Zornhold/Assets"));
    EXPECT_EQ(TestSettings::values()["ParentGameDir"], path("games/Zornhold/Assets"));
    ASSERT_EQ(files->getArchives().size(), 2u);
    // Archives are listed from the highest number down and the first match wins, so assets002.zip
    // supplies the file read below.
    EXPECT_EQ(files->getArchives()[0]->getPath(), path("games/Zornhold/Assets/assets002.zip"));
    EXPECT_EQ(files->getArchives()[1]->getPath(), path("games/Zornhold/Assets/assets001.zip"));
    EXPECT_EQ(readAll("Readme/archive.txt"), "Sample parent game, second archive.\n");

    // A per-user override replaces the archived file.
    tmp.write("xdg/Zornhold/Assets/readme/archive.txt", "mine\n");
    // The override folder is written as readme but asked for as Readme, so the lookup has to
    // bridge the difference in case.
    EXPECT_EQ(readAll("Readme/archive.txt"), "mine\n");

    // user.cfg goes to the writable user folder, created on the way, whole each time.
    ASSERT_TRUE(files->writeFileAtomic("user.cfg", kDirUser, String("first 1\n"), true));
    ASSERT_TRUE(files->writeFileAtomic("user.cfg", kDirUser, String("second 2\n"), true));
    // Only the second text remains: a write replaces the file and does not append.
    EXPECT_EQ(tmp.read("xdg/Zornhold/User/user.cfg"), "second 2\n");
    struct stat st;
    ASSERT_EQ(stat(path("xdg/Zornhold/User/user.cfg").c_str(), &st), 0);
    // The mask drops the file type bits; 0600 means that the owner alone can read and write.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(readAll("user.cfg", kDirUser), "second 2\n");
}

TEST_F(StagedContentTest, FromTheRootFolderTheExecutablesFolderIsTheBase)
{
    // From the root folder the working folder says nothing about the game, so the base has to come
    // from the executable's path.
    fs::current_path("/");
    FileSystem::install(new MacFileSystem, "Assets");
    const std::string exe = host::executableFolder();
    EXPECT_EQ(gFileSystem->getDirectory(kDirApplication), exe);
    EXPECT_EQ(gFileSystem->getDirectory(kDirAssets), exe + "/Assets");
}

} // namespace
