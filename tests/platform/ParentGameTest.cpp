/*
 * Checks how FileSystem finds the parent game's folder: through the ParentGameDir setting, a
 * default install folder, or a search of sibling folders by name. The tests build small archive
 * trees under the fixture's temporary folder and put settings and defaults in place before init()
 * does the lookup. They then compare the chosen directory, the setting written back and the text
 * read from the archives. A failed lookup exits the process, so those cases run as death tests,
 * while the limits of the search are checked by calling it directly.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "engine/files/ZipArchive.h"
#include "tests/platform/PlatformFixture.h"

namespace fs = std::filesystem;

namespace {

class ParentGameTest : public PlatformTest {
protected:
    // Both archives the parent game is recognised by.
    void makeParentGame(const std::string& folder)
    {
        // from.txt holds the folder's own relative name, so reading it back shows which of several
        // copies was mounted. A failed ASSERT leaves only this helper, and the calling test
        // carries on.
        ASSERT_TRUE(zip(folder + "/assets001.zip", {{"from.txt", folder}}));
        ASSERT_TRUE(zip(folder + "/assets002.zip", {{"two.txt", "2"}}));
    }
};

// The text as a death-test pattern that matches it literally.
std::string escaped(const std::string& text)
{
    std::string out;
    for (char c : text) {
        // For example, "manual.txt" becomes "manual\.txt", so the dot no longer matches any
        // character.
        if (std::strchr(".^$|()[]{}*+?\\", c))
            out += '\\';
        out += c;
    }
    return out;
}

TEST_F(ParentGameTest, QualifiesOnlyWithBothArchives)
{
    FileSystem& files = installFiles();
    // Zero-byte files are not valid zips, so the check must rest on presence alone.
    tmp.write("one/assets001.zip", "");
    EXPECT_FALSE(files.hasParentGameArchives(path("one")));
    tmp.write("one/assets002.zip", "");
    EXPECT_TRUE(files.hasParentGameArchives(path("one"))); // whatever their sizes
    EXPECT_FALSE(files.hasParentGameArchives(""));
}

TEST_F(ParentGameTest, FoundThroughTheSetting)
{
    makeParentGame("Elsewhere/Data");
    makeParentGame("Zornhold/Assets"); // a sibling, not needed
    TestSettings::values()["ParentGameDir"] = path("Elsewhere/Data");
    FileSystem& files = installFiles();
    ASSERT_TRUE(files.init());
    EXPECT_EQ(files.getDirectory(kDirParentGame), path("Elsewhere/Data"));
    EXPECT_EQ(TestSettings::values()["ParentGameDir"], path("Elsewhere/Data"));
    // Two archives means one folder was mounted; taking the sibling as well would give four.
    EXPECT_EQ(files.getArchives().size(), 2u);
    EXPECT_EQ(readAll("from.txt"), "Elsewhere/Data");
}

TEST_F(ParentGameTest, FoundThroughTheDefaultInstallFolder)
{
    makeParentGame("usr/share/games/Zornhold/Game/Assets");
    makeParentGame("Zornhold/Assets");
    TestSettings::values()["ParentGameDir"] = path("stale"); // holds nothing
    FileSystem& files = installFiles();
    // The default is the top of the install, and the archives lie two levels down in Game/Assets,
    // so the lookup has to descend. It also has to win over the sibling Zornhold/Assets.
    files.setDefaultParentGameDir(path("usr/share/games/Zornhold"));
    ASSERT_TRUE(files.init());
    EXPECT_EQ(files.getDirectory(kDirParentGame), path("usr/share/games/Zornhold/Game/Assets"));
    EXPECT_EQ(TestSettings::values()["ParentGameDir"], path("usr/share/games/Zornhold/Game/Assets"));
}

TEST_F(ParentGameTest, FoundAmongTheSiblingsByNameInAnyCaseAndStoredBack)
{
    makeParentGame("Other Game/Assets"); // not named so: skipped
    // Only the sibling's own name has to contain the game's name; Data and Assets below it do not.
    makeParentGame("The ZORNHOLD Saga/Data/Assets");
    FileSystem& files = installFiles();
    ASSERT_TRUE(files.init());
    EXPECT_EQ(files.getDirectory(kDirParentGame), path("The ZORNHOLD Saga/Data/Assets"));
    EXPECT_EQ(TestSettings::values()["ParentGameDir"], path("The ZORNHOLD Saga/Data/Assets"));
    EXPECT_EQ(readAll("from.txt"), "The ZORNHOLD Saga/Data/Assets");
}

TEST_F(ParentGameTest, NotFoundEndsTheProgramWithTheMessage)
{
    makeParentGame("Other Game/Assets");
    FileSystem& files = installFiles();
    const std::string message = escaped(FileSystem::kParentGameMessage);
    EXPECT_STREQ(FileSystem::kParentGameMessage,
                 "Can't find the parent game directory!  You must have the original game installed and the "
                 "expansion should be installed in a directory next to the main game.  See manual.txt for more "
                 "information.");
    // Before the console has taken over the reports, and after: stderr has it either way.
    EXPECT_EXIT(files.init(), ::testing::ExitedWithCode(1), message);
    // The capture is created inside the death-test statement, so it exists only in the child
    // process that exits.
    auto withLog = [&files] {
        ReportCapture capture;
        files.init();
    };
    EXPECT_EXIT(withLog(), ::testing::ExitedWithCode(1), message);

    // The stored folder is emptied first.
    auto storedValue = [&files] {
        TestSettings::values()["ParentGameDir"] = "stale";
        // The child's memory is lost when it exits, so the writer prints each stored value to
        // stderr, where the death test can match it.
        FileSystem::setSettingAccess(&TestSettings::read, [](const char* name, const String& value) {
            fprintf(stderr, "stored %s='%s'\n", name, value.c_str());
        });
        files.init();
    };
    EXPECT_EXIT(storedValue(), ::testing::ExitedWithCode(1), "stored ParentGameDir=''");
}

TEST_F(ParentGameTest, SearchFollowsNoLinksAndStopsAtADepth)
{
    // A link to a real parent game, and a link loop: neither is entered.
    makeParentGame("real/Assets");
    fs::create_directories(path("zorn-link"));
    // Following this link would reach the archives in real/Assets and turn the first search below
    // true.
    fs::create_directory_symlink(path("real"), path("zorn-link/Game"));
    fs::create_directories(path("zorn-loop/inner"));
    fs::create_directory_symlink(path("zorn-loop"), path("zorn-loop/inner/again"));
    // Too deep to be looked at.
    std::string deep = "zorn-deep";
    for (int i = 0; i < FileSystem::kParentSearchDepth + 2; ++i)
        deep += "/d";
    makeParentGame(deep);
    FileSystem& files = installFiles();
    EXPECT_FALSE(files.searchParentGameDir(path("zorn-link"), "zorn", false));
    EXPECT_FALSE(files.searchParentGameDir(path("zorn-loop"), "zorn", false));
    EXPECT_FALSE(files.searchParentGameDir(path("zorn-deep"), "zorn", false));
    // Started from the root with the name filter on, the search must pass over real, which does
    // hold both archives. This has to run before the shallow folder exists, as that one would be
    // found.
    EXPECT_FALSE(files.searchParentGameDir(tmp.str(), "zorn", true));
    // Within the depth it is found.
    std::string shallow = "zorn-shallow";
    // This gives kParentSearchDepth - 1 levels below the starting folder, against
    // kParentSearchDepth + 2 for the deep one.
    for (int i = 0; i < FileSystem::kParentSearchDepth - 1; ++i)
        shallow += "/d";
    makeParentGame(shallow);
    EXPECT_TRUE(files.searchParentGameDir(path("zorn-shallow"), "zorn", false));
    // A successful search records the directory itself, without init().
    EXPECT_EQ(files.getDirectory(kDirParentGame), path(shallow));
}

} // namespace
