/*
 * Checks the host layer's millisecond clock, standard data folders, folder listings and case-blind
 * path resolution against a real file system in scratch folders. Path resolution has two forms:
 * reading looks for an existing entry whatever its case, writing corrects the folders but keeps
 * the file name as asked. Listings are kept between calls and judged by the folder's modification
 * time, which is why one test sets those times by hand. The environment is shared by the process,
 * so a scoped object changes and restores it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "platform/host/Clock.h"
#include "platform/host/Folders.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// Sets an environment variable for a scope, restoring the old value.
class ScopedEnv {
public:
    // A null value unsets the variable. The old value is copied, since the text getenv points to
    // may change with setenv; the name is kept as a pointer and must outlive the object.
    ScopedEnv(const char* name, const char* value) : name_(name)
    {
        if (const char* old = std::getenv(name)) {
            had_ = true;
            old_ = old;
        }
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (had_)
            setenv(name_, old_.c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    bool had_ = false;
    std::string old_;
};

TEST(HostTest, ClockNeverGoesBack)
{
    uint32_t last = host::milliseconds();
    for (int i = 0; i < 1000; ++i) {
        const uint32_t now = host::milliseconds();
        // The difference is unsigned, so a step back of 1 ms would show as 4294967295 and fail.
        EXPECT_LT(now - last, 1000u);
        last = now;
    }
}

TEST(HostTest, UserAndMachineDataFolders)
{
    {
        ScopedEnv xdg("XDG_DATA_HOME", "/data/home");
        EXPECT_EQ(host::userDataFolder(), "/data/home");
    }
    {
        // A relative value is not a place: the default applies.
        ScopedEnv xdg("XDG_DATA_HOME", "relative/data");
        ScopedEnv home("HOME", "/home/player");
        EXPECT_EQ(host::userDataFolder(), "/home/player/.local/share");
    }
    {
        ScopedEnv xdg("XDG_DATA_HOME", nullptr);
        ScopedEnv home("HOME", "/home/player/");
        EXPECT_EQ(host::userDataFolder(), "/home/player/.local/share");
    }
    // Where the folder is missing the answer is an empty string, not a path that leads nowhere.
    EXPECT_EQ(host::machineDataFolder(), fs::is_directory("/usr/local/share") ? "/usr/local/share" : "");
    EXPECT_EQ(host::executableFolder(), fs::read_symlink("/proc/self/exe").parent_path().string());
}

TEST(HostTest, ListingSeesNoLinkAsAFolder)
{
    TempDir tmp;
    tmp.write("real/file.txt", "x");
    fs::create_directory_symlink(tmp.path() / "real", tmp.path() / "link");
    std::vector<host::FolderEntry> entries;
    ASSERT_TRUE(host::listFolder(tmp.str(), entries));
    std::sort(entries.begin(), entries.end(), [](auto& a, auto& b) { return a.name < b.name; });
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, "link");
    // The link leads to a folder and is still not called one, so a walk that enters only folders
    // can't circle through links.
    EXPECT_FALSE(entries[0].isFolder);
    EXPECT_EQ(entries[1].name, "real");
    EXPECT_TRUE(entries[1].isFolder);
    EXPECT_FALSE(host::listFolder(tmp.str() + "/missing", entries));
}

TEST(HostTest, AListingComesInTheOrderOfTheNamesWithoutRegardToCase)
{
    TempDir tmp;
    for (const char* name : {"zeta.mnu", "Beta.mnu", "alpha.mnu", "beta.mnu", "Main.mnu", "editor.mnu"})
        tmp.write(name, "x");
    std::vector<host::FolderEntry> entries;
    ASSERT_TRUE(host::listFolder(tmp.str(), entries));
    std::vector<std::string> names;
    for (const host::FolderEntry& e : entries)
        names.push_back(e.name);
    // Beta.mnu and beta.mnu are equal without regard to case; the capital comes first.
    EXPECT_EQ(names,
              (std::vector<std::string>{"alpha.mnu", "Beta.mnu", "beta.mnu", "editor.mnu", "Main.mnu", "zeta.mnu"}));
}

TEST(HostTest, CaseBlindResolution)
{
    TempDir tmp;
    tmp.write("Loc/English/layout.loc", "x");
    tmp.write("Chars/hero.chr", "x");
    tmp.write("chars.txt", "a file, not the folder");
    const std::string r = tmp.str();
    struct Case {
        std::string asked, reading, writing;
    };
    // Asked for loc/english/LAYOUT.LOC, reading finds layout.loc while writing keeps the new
    // spelling inside Loc/English. A path that isn't there comes back from reading as it was
    // asked, but writing still corrects the part that exists: loc/French becomes Loc/French. A
    // doubled slash shrinks to one; "." and a closing slash stay.
    const Case cases[] = {
        {r + "/Loc/English/layout.loc", r + "/Loc/English/layout.loc", r + "/Loc/English/layout.loc"},
        {r + "/loc/english/LAYOUT.LOC", r + "/Loc/English/layout.loc", r + "/Loc/English/LAYOUT.LOC"},
        {r + "/loc/French/layout.loc", r + "/loc/French/layout.loc", r + "/Loc/French/layout.loc"},
        {r + "/CHARS/new.chr", r + "/CHARS/new.chr", r + "/Chars/new.chr"},
        {r + "//loc/./english/", r + "/Loc/./English/", r + "/Loc/./English/"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(host::resolveForReading(c.asked), c.reading) << c.asked;
        EXPECT_EQ(host::resolveForWriting(c.asked), c.writing) << c.asked;
    }
}

TEST(HostTest, KeptListingsNeverHideAChange)
{
    TempDir tmp;
    tmp.write("Assets/Textures/grass.tga", "x");
    const std::string r = tmp.str();
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
    // An hour is well past the two-second rule below, so these listings may be kept.
    fs::last_write_time(r + "/Assets", old);
    fs::last_write_time(r + "/Assets/Textures", old);

    // Missing paths are answered from the kept listing of the deepest folder there is.
    host::PathStatus status;
    EXPECT_EQ(host::resolveForReading(r + "/assets/textures/stone.tga", &status), r + "/assets/textures/stone.tga");
    EXPECT_FALSE(status.exists);
    EXPECT_EQ(host::resolveForReading(r + "/ASSETS/TEXTURES/GRASS.TGA", &status), r + "/Assets/Textures/grass.tga");
    EXPECT_TRUE(status.regular);
    EXPECT_EQ(status.size, 1);

    // A new file changes its folder's time, and the kept listing goes.
    tmp.write("Assets/Textures/Stone.tga", "yy");
    EXPECT_EQ(host::resolveForReading(r + "/assets/textures/stone.tga", &status), r + "/Assets/Textures/Stone.tga");
    EXPECT_EQ(status.size, 2);

    // A folder changed within the last two seconds is listed afresh every time:
    // a coarse clock could give its next change the same time.
    const auto now = fs::last_write_time(r + "/Assets/Textures");
    EXPECT_EQ(host::resolveForReading(r + "/assets/textures/moss.tga"), r + "/assets/textures/moss.tga");
    tmp.write("Assets/Textures/Moss.tga", "z");
    // Putting the old time back hides the new file from a check of times alone.
    fs::last_write_time(r + "/Assets/Textures", now);
    EXPECT_EQ(host::resolveForReading(r + "/assets/textures/moss.tga"), r + "/Assets/Textures/Moss.tga");
    // A folder is no file and a file is no folder.
    EXPECT_EQ(host::resolveForReading(r + "/assets/textures/grass.tga/x"), r + "/assets/textures/grass.tga/x");
    host::resolveForReading(r + "/ASSETS", &status);
    EXPECT_TRUE(status.folder);
}

} // namespace
