// The database read from real folders through the platform's file system.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/database/Database.h"
#include "engine/files/FileSystem.h"
#include "tests/support/ReportCapture.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFileSystem.h"
#include "tests/support/TestPlatformSystem.h"
#include "tests/support/ZipWriter.h"

namespace {

// Each test gets an empty database and a temporary folder of its own. The file system is installed
// only by load(), after the test has written its files, and TearDown destroys it after the
// database.
class DatabaseLoadTest : public ::testing::Test {
protected:
    void SetUp() override { Database::create(); }
    void TearDown() override
    {
        Database::destroy();
        FileSystem::destroy();
    }

    // The asset folder is root/app/Assets.
    void file(const std::string& name, const std::string& text) { tmp.write("app/Assets/Database/" + name, text); }
    // Takes the root as a parameter for tests that load from another folder than the fixture's
    // own.
    static void load(const std::string& root)
    {
        FileSystem::install(new TestFileSystem(root), "Assets");
        gDatabase->load();
    }
    void load() { load(tmp.str()); }
    static DatabaseEntry* entry(const char* name) { return gDatabase->findEntry(name); }
    static String fileOf(const char* name)
    {
        DatabaseEntry* e = entry(name);
        return e ? gDatabase->getSubDatabase(e)->name : String("<none>");
    }

    TempDir tmp;
};

} // namespace

// In a list line the first number is the file's index and the second a parent slot for entries
// created later. No number means 0, and -1 asks for the index after the highest one taken: with 7
// in use that is 8. Unlisted .gdb files follow from there in case-blind name order, A.gdb at 9 and
// b.gdb at 10; other extensions are ignored.
TEST_F(DatabaseLoadTest, ListedFilesFirstThenTheOthersInNameOrder)
{
    file("database.dbl", "// list\nitems.gdb 3 7\nmissing.gdb 4\nempty.gdb 5\nworld.gdb\nlast.gdb -1\n");
    file("items.gdb", "Sword { Type Item }  Axe { Type Item }");
    file("empty.gdb", "");
    file("world.gdb", "Town { Base Sword }");
    file("last.gdb", "Last { }");
    file("b.gdb", "FromB { }");
    file("A.gdb", "FromA { }");
    file("notes.txt", "NotADatabase { }");
    ReportCapture capture;
    load();
    EXPECT_EQ(capture.count(), 0u);

    // An entry's index is its file's index shifted left by 16 plus its position in the file: 3 *
    // 65536 = 196608, and Axe is one more.
    EXPECT_EQ(entry("Sword")->getIndex(), 196608);
    EXPECT_EQ(entry("Axe")->getIndex(), 196609);
    EXPECT_EQ(entry("Town")->getIndex(), 0);
    EXPECT_EQ(entry("Town")->getBase(), entry("Sword"));
    // The missing and the empty file keep their indices 4 and 5; the parent slot 7 is taken too.
    EXPECT_EQ(entry("Last")->getIndex(), 8 << 16);
    EXPECT_EQ(entry("FromA")->getIndex(), 9 << 16);
    EXPECT_EQ(entry("FromB")->getIndex(), 10 << 16);
    // getEntryAt counts in load order, not by index: Town has index 0, but Sword was read first.
    EXPECT_EQ(gDatabase->getEntryAt(0), entry("Sword"));
    EXPECT_EQ(gDatabase->getEntryCount(), 6);
    EXPECT_EQ(entry("NotADatabase"), nullptr);
    // An entry created from Sword goes into slot 7, the parent slot of Sword's file, and is the
    // first one there.
    EXPECT_EQ(gDatabase->createEntry("Sword Fine", entry("Sword"))->getIndex(), 7 << 16);
}

// The file must not be read a second time as an unlisted one, so there is one entry. The name
// keeps the spelling of the list.
TEST_F(DatabaseLoadTest, AListedNameInAnotherCaseIsTheSameFile)
{
    file("database.dbl", "Items.gdb 2\n");
    file("items.gdb", "Sword { }");
    ReportCapture capture;
    load();
    EXPECT_EQ(capture.count(), 0u);
    EXPECT_EQ(gDatabase->getEntryCount(), 1);
    EXPECT_EQ(entry("Sword")->getIndex(), 2 << 16);
    EXPECT_EQ(fileOf("Sword"), "Items.gdb");
}

TEST_F(DatabaseLoadTest, ArchivedFilesCountAsFilesOfTheFolder)
{
    file("database.dbl", "listed.gdb 0\n");
    file("loose.gdb", "Loose { From folder }");
    tmp.write("app/Assets/pack.zip", "");
    ASSERT_TRUE(writeZip(tmp.str() + "/app/Assets/pack.zip", {{"Database/listed.gdb", "Listed { }"},
                                                              {"Database/Packed.gdb", "Packed { }"},
                                                              {"Database/LOOSE.gdb", "Loose { From archive }"}}));
    // Installed by hand because the archives have to be opened between the installation and the
    // load.
    FileSystem::install(new TestFileSystem(tmp.str()), "Assets");
    gFileSystem->openArchives();
    ReportCapture capture;
    gDatabase->load();
    EXPECT_EQ(capture.count(), 0u);
    EXPECT_EQ(fileOf("Listed"), "listed.gdb");
    EXPECT_EQ(fileOf("Packed"), "Packed.gdb");
    // One file whatever the case of its name: the loose one, read once.
    EXPECT_EQ(gDatabase->getEntryCount(), 3);
    // Both files define the entry with different text, so the value shows that the loose file was
    // the one read.
    EXPECT_EQ(gDatabase->getEntryString("Loose", "From"), "folder");
}

// An index may be used once, whether as a file's own or as a parent slot, and even within one line
// as in "a.gdb 1 1". Two lines without numbers clash as well, since both mean 0. While -1 asks for
// a free index, -2 is out of range.
TEST_F(DatabaseLoadTest, BadListsAreReported)
{
    struct Case {
        const char* list;
        const char* error;
    } cases[] = {
        {"a.gdb\nb.gdb\n", "SubDatabase b.gdb has a duplicate index 0!\n"},
        {"a.gdb 1\nb.gdb 2 1\n", "SubDatabase b.gdb has a duplicate index 1!\n"},
        {"a.gdb 1 1\n", "SubDatabase a.gdb has a duplicate index 1!\n"},
        {"big.gdb 10000\n", "SubDatabase big.gdb index 10000 out of range!\n"},
        {"low.gdb -2\n", "SubDatabase low.gdb index -2 out of range!\n"},
        {"par.gdb 1 12345\n", "SubDatabase par.gdb index 12345 out of range!\n"},
    };
    for (const Case& c : cases) {
        // A folder for each case, so the list of one never meets the files of another.
        TempDir folder;
        folder.write("app/Assets/Database/database.dbl", c.list);
        folder.write("app/Assets/Database/a.gdb", "A { }");
        folder.write("app/Assets/Database/b.gdb", "B { }");
        ReportCapture capture;
        // A new database for each case; the indices taken by the previous one would otherwise
        // clash.
        Database::destroy();
        Database::create();
        load(folder.str());
        EXPECT_EQ(capture.errors(), std::vector<String>{c.error}) << c.list;
    }
}

TEST_F(DatabaseLoadTest, MissingListIsACriticalError)
{
    {
        // The block ends the capture before the death test, which looks for the message in the
        // child's error output.
        ReportCapture capture;
        load();
        EXPECT_EQ(capture.errors(), std::vector<String>{"Couldn't find Database/database.dbl!\n"});
        EXPECT_EQ(gDatabase->getEntryCount(), 0);
    }
    // With the platform there, a critical error ends the program.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The platform is installed in the child process only, so this process goes on without one.
    // The threadsafe style starts the test program anew for the child and runs this test from its
    // beginning.
    EXPECT_EXIT(
        {
            PlatformSystem::install(new TestPlatformSystem);
            gDatabase->load();
        },
        ::testing::ExitedWithCode(1), "Couldn't find Database/database.dbl!");
}

TEST_F(DatabaseLoadTest, MoreThan65536EntriesInOneSubDatabaseAreRefused)
{
    std::string text;
    // The bound is inclusive, which makes 65537 entries, one more than fits.
    for (int i = 0; i <= Database::kMaxEntriesPerSubDatabase; ++i)
        text += "E" + std::to_string(i) + " { }\n";
    file("database.dbl", "huge.gdb 0 1\nnext.gdb 2\n");
    file("huge.gdb", text);
    file("next.gdb", "Next { }");
    ReportCapture capture;
    load();
    EXPECT_EQ(capture.errors(), std::vector<String>{"SubDatabase huge.gdb has more than 65536 entries!\n"});
    EXPECT_EQ(gDatabase->getSubDatabase(entry("E0"))->entryCount, 65536);
    EXPECT_EQ(entry("E65535")->getIndex(), 65535);
    // The entry too many is dropped. Its index would have been 65536, which is 1 << 16 and belongs
    // to the parent slot 1.
    EXPECT_EQ(entry("E65536"), nullptr);
    // The next file's entries keep their own indices.
    EXPECT_EQ(gDatabase->getEntry(2 << 16), entry("Next"));

    // The parent slot fills up the same way.
    capture.clear();
    DatabaseEntry* base = entry("E0");
    // Created entries go into the parent slot of the file of E0 and may share one name, so all
    // 65536 succeed and only the next one returns null.
    for (int i = 0; i < Database::kMaxEntriesPerSubDatabase; ++i)
        ASSERT_NE(gDatabase->createEntry("Made", base), nullptr);
    EXPECT_EQ(gDatabase->createEntry("Made", base), nullptr);
    EXPECT_EQ(capture.errors(), std::vector<String>{"SubDatabase huge.gdb has more than 65536 entries!\n"});
}

TEST_F(DatabaseLoadTest, SampleDatabaseLoadsCleanly)
{
    // Stops here if the folder is absent, since the copy below would throw.
    ASSERT_TRUE(std::filesystem::is_directory(GRIMVALE_STAGE_DIR "/Grimvale/Assets")) << "build the stage target first";
    // The parent folder must exist first: the recursive copy creates only the last folder of its
    // target path.
    std::filesystem::create_directories(tmp.path() / "app");
    std::filesystem::copy(GRIMVALE_STAGE_DIR "/Grimvale/Assets", tmp.path() / "app/Assets",
                          std::filesystem::copy_options::recursive);
    ReportCapture capture;
    load();
    // Not only errors: any reported line at all fails the test.
    EXPECT_EQ(capture.count(), 0u);
    DatabaseEntry* system = entry("GameSystem");
    // ASSERT, because the checks below go through the pointer.
    ASSERT_NE(system, nullptr);
    EXPECT_FALSE(system->getString("Version").empty());
    EXPECT_TRUE(system->getBool("UsesSaveGames"));
}
