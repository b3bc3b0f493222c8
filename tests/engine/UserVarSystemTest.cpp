/*
 * Checks how user variables convert between text, int and float, how references behave without a
 * live system, how configuration lines are parsed, and what is written back to user.cfg. The first
 * fixture installs the base system and feeds it text from memory; the second puts real files in a
 * temporary tree and installs UserVarSystem, which reads them while it is being installed. Both
 * work through the globals gUserVarSystem and gCommandSystem. Installing another system replaces
 * the current one, which several tests use to imitate a restart, so files must be written before
 * the installation that should see them.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>

#include "EngineFixture.h"
#include "engine/core/TokenParser.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/ZipWriter.h"

namespace {

// Compared as a whole with the captured reports, so the final newline is part of the expected
// text.
const char* const kNotSetUp = "Trying to reference a userVar before it has been set up!\n";

// Runs on the base system, so variables come from the tests themselves and not from disk. The
// capture is a member and therefore exists before SetUp, so anything reported during installation
// is recorded as well.
class UserVarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CommandSystem::create();
        UserVarSystemBase::install(new UserVarSystemBase());
    }
    void TearDown() override
    {
        // Taken down in the reverse order of SetUp, so the variables do not outlive the command
        // system they were installed beside.
        UserVarSystemBase::destroy();
        CommandSystem::destroy();
    }
    UserVarSystemBase& vars() { return *gUserVarSystem; }
    void readConfig(const std::string& text, bool flagsAllowed)
    {
        // The length is passed along with the pointer, so text with zero bytes in it, such as the
        // UTF-16 sample, arrives whole instead of ending at the first zero.
        vars().readConfigText(text.data(), static_cast<int>(text.size()), flagsAllowed);
    }
    ReportCapture capture;
};

} // namespace

// Whichever setter is used, the other two readings are derived from the new value. Text is read as
// a number as far as it goes, so "-3abc" gives -3 and "word" gives 0. Floats lose their fraction
// towards zero, so -2.7 reads as -2, and values too large for an int stop at 2147483647.
TEST_F(UserVarTest, EverySetterKeepsTheThreeReadingsTogether)
{
    // Each row fills just the input that its op uses. The lowest int is written as -2147483647 - 1
    // because 2147483648 does not fit an int before the minus is applied. The long text for 1e20f
    // is the exact value of the nearest float, printed with six decimals.
    struct Case {
        const char* op;
        const char* text;
        int intValue;
        float floatValue;
        std::string expectText;
        int expectInt;
        float expectFloat;
    } cases[] = {
        {"string", "2.75", 0, 0, "2.75", 2, 2.75f},
        {"string", "-3abc", 0, 0, "-3abc", -3, -3.0f},
        {"string", "word", 0, 0, "word", 0, 0.0f},
        {"string", "99999999999", 0, 0, "99999999999", 2147483647, 99999999999.0f},
        {"int", nullptr, 7, 0, "7", 7, 7.0f},
        {"int", nullptr, -2147483647 - 1, 0, "-2147483648", -2147483647 - 1, -2147483648.0f},
        {"float", nullptr, 0, 2.5f, "2.500000", 2, 2.5f},
        {"float", nullptr, 0, -2.7f, "-2.700000", -2, -2.7f},
        {"float", nullptr, 0, 1e20f, "100000002004087734272.000000", 2147483647, 1e20f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expectText);
        // A fresh, empty variable for each row, so the changed flag checked below can come from
        // this row's setter alone.
        UserVar var("v", "");
        // Wrapped in std::string because comparing two const char pointers with == would compare
        // addresses, not text.
        if (std::string(c.op) == "string")
            var.setString(c.text);
        else if (std::string(c.op) == "int")
            var.setInt(c.intValue);
        else
            var.setFloat(c.floatValue);
        EXPECT_EQ(var.getString(), c.expectText);
        EXPECT_EQ(var.getInt(), c.expectInt);
        EXPECT_FLOAT_EQ(var.getFloat(), c.expectFloat);
        EXPECT_TRUE(var.hasChanged());
    }
}

// A setter compares with the current value first: an equal value leaves both the text and the
// changed flag alone. The default is the first value a variable receives and later values do not
// move it.
TEST_F(UserVarTest, UnchangedValuesAreNoChangeAndTheFirstValueIsTheDefault)
{
    UserVar seven("seven", "07");
    EXPECT_EQ(seven.getDefault(), "07");
    seven.setInt(7); // same number, although written differently
    EXPECT_FALSE(seven.hasChanged());
    EXPECT_EQ(seven.getString(), "07");
    seven.setString("07");
    EXPECT_FALSE(seven.hasChanged());
    seven.setString("8");
    EXPECT_TRUE(seven.hasChanged());
    EXPECT_EQ(seven.getDefault(), "07");
    // The flag is still set from the "8" above. Without clearing it, the last check would pass
    // even if resetToDefault did not count as a change.
    seven.clearChanged();
    seven.resetToDefault();
    EXPECT_EQ(seven.getInt(), 7);
    EXPECT_TRUE(seven.hasChanged());

    // Created with empty text, a variable has no default yet. The first value set, 1.5, becomes
    // the default as "1.500000", and the 3.0 after it does not replace it.
    UserVar empty("empty", "");
    EXPECT_FALSE(empty.hasDefault());
    empty.setFloat(1.5f);
    empty.setFloat(3.0f);
    EXPECT_EQ(empty.getDefault(), "1.500000");
}

TEST_F(UserVarTest, ReferencesReportUntilTheyAreSetUp)
{
    // A reference that was never registered answers 0, empty text or false, and ignores writes.
    // The four reads and the one write each report once, which makes the five messages expected
    // below.
    UserVarRef unset;
    EXPECT_EQ(unset.getInt(), 0);
    EXPECT_EQ(unset.getString(), "");
    EXPECT_FALSE(unset.getBool());
    EXPECT_FLOAT_EQ(unset.getFloat(), 0.0f);
    unset.setInt(5);
    EXPECT_EQ(reportedTexts(), std::vector<std::string>(5, kNotSetUp));
    EXPECT_EQ(capture.errors().size(), 5u);
    // Emptied so that the later check for no reports covers just the registered reference.
    capture.clear();

    UserVarRef ref;
    ref.registerVar("r_width", "640");
    EXPECT_EQ(ref.getInt(), 640);
    ref.setString("800");
    // The value set through the reference is found under the name in capitals, so lookup ignores
    // case.
    EXPECT_EQ(vars().getInt("R_WIDTH"), 800);
    EXPECT_TRUE(reportedTexts().empty());

    // A new system makes the old references stale instead of dangling.
    UserVarSystemBase::install(new UserVarSystemBase());
    // Asking isValid is silent; the single message expected below comes from getInt.
    EXPECT_FALSE(ref.isValid());
    EXPECT_EQ(ref.getInt(), 0);
    EXPECT_EQ(reportedTexts(), std::vector<std::string>{kNotSetUp});
}

namespace {
// Reads a reference from inside loadConfigFiles, which install calls. seen starts at -1, so a 0
// afterwards proves that the hook ran and that the read gave the fallback value.
class ReadsWhileLoading : public UserVarSystemBase {
public:
    UserVarRef* ref = nullptr;
    int seen = -1;
    void loadConfigFiles() override { seen = ref->getInt(); }
};
} // namespace

TEST_F(UserVarTest, ReferencesReportWhileTheConfigurationIsRead)
{
    UserVarRef ref;
    ref.registerVar("early", "3");
    auto* system = new ReadsWhileLoading();
    UserVarRef during;
    // Must be set before install, because loadConfigFiles follows this pointer without checking
    // it.
    system->ref = &during;
    UserVarSystemBase::install(system);
    EXPECT_EQ(system->seen, 0);
    EXPECT_EQ(reportedTexts(), std::vector<std::string>{kNotSetUp});
}

TEST_F(UserVarTest, ConfigurationLinesCreateAndFlagVariables)
{
    // A line is a name, a value and then flags, which match in any case. Comments are skipped even
    // between value and flag, a name alone makes an empty variable, and an unknown word such as
    // Nonsense sets no flag but does not spoil the line.
    readConfig("// defaults\n"
               "r_width 800 Save\n"
               "r_depth 32 vidRestart save\n"
               "PlayerName \"Aldric the Grey\" /* the hero */ SAVE\n"
               "empty\n"
               "spare 1 Nonsense\n",
               true);
    // With flags not allowed, the Save after late has no effect. r_width takes the new value 1024
    // but keeps the Save flag it got from the first text.
    readConfig("late 5 Save\nr_width 1024\n", false);
    struct Case {
        const char* name;
        const char* value;
        bool saved;
        bool vidRestart;
    } cases[] = {
        {"r_width", "1024", true, false}, {"r_depth", "32", true, true}, {"PlayerName", "Aldric the Grey", true, false},
        {"empty", "", false, false},      {"spare", "1", false, false},  {"late", "5", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The last argument false means look up without creating, so a variable that was not read
        // gives null and stops the test here.
        UserVar* var = vars().findVar(c.name, "", false);
        ASSERT_NE(var, nullptr);
        EXPECT_EQ(var->getString(), c.value);
        EXPECT_EQ(var->isSaved(), c.saved);
        EXPECT_EQ(var->needsVideoRestart(), c.vidRestart);
    }
    // The first configured value stays the default, although the second text changed the current
    // value to 1024.
    EXPECT_EQ(vars().findVar("r_width", "", false)->getDefault(), "800");
    // The code's default does not replace a configured value.
    UserVarRef width;
    width.registerVar("r_width", "640");
    EXPECT_EQ(width.getInt(), 1024);
}

TEST_F(UserVarTest, UTF16ConfigurationReadsLikeEightBit)
{
    const std::string text = "loc_language \"English\" Save\r\nd_maxConsoleLines 50\r\n";
    // The bytes FF FE are the byte order mark of little-endian UTF-16. Each ASCII character then
    // becomes its own byte followed by a zero byte.
    std::string utf16 = "\xFF\xFE";
    for (char c : text) {
        utf16.push_back(c);
        utf16.push_back('\0');
    }
    readConfig(utf16, true);
    EXPECT_EQ(vars().getString("loc_language"), "English");
    EXPECT_TRUE(vars().findVar("loc_language", "", false)->isSaved());
    EXPECT_EQ(vars().getInt("d_maxConsoleLines"), 50);
}

TEST_F(UserVarTest, TheCommandsChangeVariablesByName)
{
    // The base class is asked first, while the command system is still empty, so the count of 0
    // shows that it adds nothing.
    vars().registerCommands(); // the base registers none
    EXPECT_EQ(gCommandSystem->getCommandCount(), 0);
    auto* system = new UserVarSystem();
    UserVarSystemBase::install(system); // no file system: nothing is read
    system->registerCommands();
    CommandSystem& commands = *gCommandSystem;
    gUserVarSystem->setString("two", "2");

    // The rows share one system and run in order: the first toggle creates fresh as "1" and the
    // second turns that into "0". Adding to a missing variable does not create it, while clearing
    // one does. Each line still counts as executed.
    struct Case {
        const char* line;
        const char* var;
        const char* expect; // nullptr: the variable does not exist
    } cases[] = {
        {"toggleUserVar fresh", "fresh", "1"},
        {"toggleUserVar fresh", "fresh", "0"},
        {"addFloatUserVar missing 0.5", "missing", nullptr},
        {"addFloatUserVar two 0.5", "two", "2.500000"},
        {"setUserVar name \"Brannoc Vale\"", "name", "Brannoc Vale"},
        {"clearUserVar name", "name", ""},
        {"clearUserVar newOne", "newOne", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_TRUE(commands.execute(c.line, false, CommandSource::Console));
        // Looked up without creating, since otherwise the check itself would make the variable
        // that the nullptr row expects to be absent.
        UserVar* var = gUserVarSystem->findVar(c.var, "", false);
        if (!c.expect) {
            EXPECT_EQ(var, nullptr);
            continue;
        }
        ASSERT_NE(var, nullptr);
        EXPECT_EQ(var->getString(), c.expect);
    }
}

// The list is sorted without regard to case, so Alpha comes before beta although it was set later.
// The true given to registerVar marks the password as secret, and its value is shown as asterisks.
TEST_F(UserVarTest, PrintVarsListsEveryVariableButNeverASecret)
{
    auto* system = new UserVarSystem();
    UserVarSystemBase::install(system);
    system->setString("beta", "2");
    system->setString("Alpha", "1");
    UserVarRef password;
    password.registerVar("n_serverPassword", "hunter2", true);
    system->printVars();
    EXPECT_EQ(reportedTexts(), (std::vector<std::string>{"3 Vars\n", "-----------\n", "Alpha - 1\n", "beta - 2\n",
                                                         "n_serverPassword - ********\n"}));
    EXPECT_EQ(capture.at(kPrintDeveloper).size(), 5u);
    EXPECT_EQ(reportedAll().find("hunter2"), std::string::npos);
    // What the console would echo.
    EXPECT_EQ(system->maskSecrets("n_serverPassword swordfish\n"), "n_serverPassword ********\n");
    // Masking finds a secret name in any case and anywhere in the line, and hides the word after
    // it. A name with no value after it and lines about other variables come back unchanged.
    EXPECT_EQ(system->maskSecrets("setUserVar N_SERVERPASSWORD swordfish"), "setUserVar N_SERVERPASSWORD ********");
    EXPECT_EQ(system->maskSecrets("n_serverPassword\n"), "n_serverPassword\n");
    EXPECT_EQ(system->maskSecrets("setUserVar beta 3\n"), "setUserVar beta 3\n");
}

// completeName returns the next name with the prefix after the given one, or empty text when there
// is none. A plain byte comparison would put D_two before d_one; developer is passed over because
// it lacks the underscore.
TEST_F(UserVarTest, NamesCompleteInCaseBlindOrder)
{
    vars().setString("d_one", "");
    vars().setString("D_two", "");
    vars().setString("developer", "");
    vars().setString("other", "");
    EXPECT_EQ(vars().completeName("d_", ""), "d_one");
    EXPECT_EQ(vars().completeName("d_", "d_one"), "D_two");
    EXPECT_EQ(vars().completeName("d_", "D_two"), "");
    // Reading an unknown name gives 0 and does not create it, as the lookup on the next line
    // confirms.
    EXPECT_EQ(vars().getInt("nothing"), 0);
    EXPECT_EQ(vars().findVar("nothing", "x", false), nullptr);
}

// --- with the configuration files on disk ------------------------------------

namespace {

// Counts calls of the parse hook. It is shared by the whole program, so a test sets it to 0 before
// starting the variables.
int gVirtualKeyLines = 0;
// Consumes the two words of a binding, name and key, and drops them; just the call is counted.
void parseVirtualKey(TokenParser& parser)
{
    String name, key;
    parser.getToken(name, false);
    parser.getToken(key, false);
    ++gVirtualKeyLines;
}
// Appends to the text it is given, so the saved variables already in it are kept.
void writeVirtualKeys(String& out) { out += "VirtualKey VirtualTakeScreenshot \"F12\"\n"; }

// The virtual key hooks are static and would stay in place for the next test, so TearDown clears
// them before the services go down.
class ConfigFilesTest : public EngineTest {
protected:
    void TearDown() override
    {
        UserVarSystem::setVirtualKeyHooks(nullptr, nullptr);
        EngineTest::TearDown();
    }
    // The file system has to be running before the install, because without one no configuration
    // is read. Tests that need hooks set them before calling this.
    void startVars()
    {
        startFiles();
        CommandSystem::create();
        UserVarSystem::install(new UserVarSystem);
    }
};

} // namespace

// Each file sets the same variable, order, to its own name, so its final value tells which file
// was read last. Flags count in default.cfg but not in buildAlt.cfg, and r_width keeps its default
// and Save flag from default.cfg when user.cfg changes its value.
TEST_F(ConfigFilesTest, SixFilesAreReadInOrderAndLaterOnesWin)
{
    write("app/User/default.cfg", "order default\nfromDefault 1 Save\nr_width 800 Save\n");
    write("app/User/buildAlt.cfg", "order buildAlt\nfromBuildAlt 1 Save\n");
    write("app/User/build.cfg", "order build\n");
    write("app/User/zones.cfg", "order zonesReadOnly\n");
    write("data/Zornhold/User/zones.cfg", "order zonesWritable\n");
    write("data/Zornhold/User/user.cfg", "order user\nr_width 1024\n");
    write("app/User/empty.cfg", "");
    startVars();
    EXPECT_EQ(gUserVarSystem->getString("order"), "user");
    UserVar* width = gUserVarSystem->findVar("r_width", "", false);
    EXPECT_EQ(width->getString(), "1024");
    EXPECT_EQ(width->getDefault(), "800");
    EXPECT_TRUE(width->isSaved());
    EXPECT_FALSE(gUserVarSystem->findVar("fromBuildAlt", "", false)->isSaved());
    EXPECT_FALSE(exists("data/Zornhold/User/user.cfg.tmp")); // reading never writes

    // Each earlier file loses to the next one.
    const char* files[] = {"data/Zornhold/User/user.cfg", "data/Zornhold/User/zones.cfg", "app/User/zones.cfg",
                           "app/User/build.cfg", "app/User/buildAlt.cfg"};
    const char* expected[] = {"zonesWritable", "zonesReadOnly", "build", "buildAlt", "default"};
    // Removes the files from the last read to the first, so each round uncovers the one before it:
    // without user.cfg the writable zones.cfg wins, and after five removals just default.cfg is
    // left. A new system is needed each time to drop the values already read.
    for (int i = 0; i < 5; ++i) {
        std::filesystem::remove(path(files[i]));
        UserVarSystem::install(new UserVarSystem);
        EXPECT_EQ(gUserVarSystem->getString("order"), expected[i]);
    }
}

TEST_F(ConfigFilesTest, UserCfgHoldsTheSavedVariablesThenTheBindings)
{
    write("app/User/default.cfg",
          "zeta 1 Save\nAlpha \"two words\" Save\nbeta 3\nurl \"http://grimvale.test/news\" Save\n"
          "VirtualKey VirtualTakeScreenshot F12\n");
    UserVarSystem::setVirtualKeyHooks(parseVirtualKey, writeVirtualKeys);
    gVirtualKeyLines = 0;
    startVars();
    // The binding line went to the hook once and did not become a variable named VirtualKey.
    EXPECT_EQ(gVirtualKeyLines, 1);
    EXPECT_EQ(gUserVarSystem->findVar("VirtualKey", "", false), nullptr);
    EXPECT_FALSE(exists("data/Zornhold/User/user.cfg"));

    gUserVarSystem->setString("beta", "4"); // not saved: no file
    EXPECT_FALSE(exists("data/Zornhold/User/user.cfg"));
    gUserVarSystem->setString("zeta", "2");
    // Setting a saved variable writes the file at once. Saved variables come in case-blind order,
    // beta is left out, and an empty line separates them from the bindings. Values with a blank or
    // with the // that starts a comment are quoted.
    EXPECT_EQ(read("data/Zornhold/User/user.cfg"), "Alpha \"two words\"\n"
                                                   "url \"http://grimvale.test/news\"\n"
                                                   "zeta 2\n"
                                                   "\n"
                                                   "VirtualKey VirtualTakeScreenshot \"F12\"\n");
    // The struct keyword is needed because stat is also the name of the function called below.
    struct stat st {};
    ASSERT_EQ(stat(path("data/Zornhold/User/user.cfg").c_str(), &st), 0);
    // Masked to the permission bits: the owner may read and write, nobody else has access.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Read back, quoted values are one word again.
    UserVarSystem::install(new UserVarSystem);
    EXPECT_EQ(gUserVarSystem->getString("Alpha"), "two words");
    EXPECT_EQ(gUserVarSystem->getString("url"), "http://grimvale.test/news");
    EXPECT_EQ(gUserVarSystem->getString("zeta"), "2");
}

// With no hooks set, a binding line is skipped whole: neither its first word nor the key name
// becomes a variable. The file written afterwards still has its separating empty line, with
// nothing after it.
TEST_F(ConfigFilesTest, WithoutVirtualKeysBindingLinesAreSkipped)
{
    write("app/User/default.cfg", "VirtualKey VirtualTakeScreenshot F12\nkept 1 Save\n");
    startVars();
    EXPECT_EQ(gUserVarSystem->findVar("VirtualKey", "", false), nullptr);
    EXPECT_EQ(gUserVarSystem->findVar("VirtualTakeScreenshot", "", false), nullptr);
    gUserVarSystem->setString("kept", "2");
    EXPECT_EQ(read("data/Zornhold/User/user.cfg"), "kept 2\n\n");
}

TEST_F(ConfigFilesTest, UserCfgIsReplacedWholeAndAFailedWriteKeepsTheOldFile)
{
    write("app/User/default.cfg", "PlayerName Aldric Save\n");
    write("data/Zornhold/User/user.cfg", "PlayerName Brannoc\n");
    startVars();
    struct stat before {};
    ASSERT_EQ(stat(path("data/Zornhold/User/user.cfg").c_str(), &before), 0);
    gUserVarSystem->setString("PlayerName", "Corwen");
    struct stat after {};
    ASSERT_EQ(stat(path("data/Zornhold/User/user.cfg").c_str(), &after), 0);
    // A different inode number shows that the file was replaced and not written in place.
    EXPECT_NE(before.st_ino, after.st_ino); // a new file renamed over the old one
    EXPECT_EQ(read("data/Zornhold/User/user.cfg"), "PlayerName Corwen\n\n");

    // Files may not grow past 8 bytes: the temporary file cannot be written.
    ReportCapture capture;
    {
        // The name PlayerName alone is longer than 8 bytes, so the write must fail. The inner
        // block ends the life of the limit before the checks run.
        FileSizeLimit limit(8);
        gUserVarSystem->setString("PlayerName", "Dunstan of the Long Road");
    }

    EXPECT_EQ(read("data/Zornhold/User/user.cfg"), "PlayerName Corwen\n\n");
    std::vector<String> errors = capture.errors();
    // Exactly one report in total, and it is an error that names the file.
    ASSERT_EQ(capture.count(), 1u);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("user.cfg"), std::string::npos);
    for (const auto& entry : std::filesystem::directory_iterator(path("data/Zornhold/User")))
        EXPECT_EQ(entry.path().filename(), "user.cfg"); // no temporary file left behind
}

// The folder on disk is in lower case while the program asks for data/Zornhold/User. The existing
// folder must be used for both reading and writing, with no second one made beside it; the last
// check relies on a file system that tells case apart.
TEST_F(ConfigFilesTest, AUserFolderInAnotherCaseIsReadWhereItIsWritten)
{
    write("app/User/default.cfg", "PlayerName Aldric Save\nr_width 800 Save\n");
    write("data/zornhold/user/user.cfg", "PlayerName Brannoc\nr_width 1280\n");
    startVars();
    EXPECT_EQ(gUserVarSystem->getString("PlayerName"), "Brannoc");
    gUserVarSystem->setString("PlayerName", "Corwen");
    EXPECT_EQ(read("data/zornhold/user/user.cfg"), "PlayerName Corwen\nr_width 1280\n\n");
    EXPECT_FALSE(exists("data/Zornhold"));
}

TEST_F(ConfigFilesTest, TheFileSystemFindsAndStoresTheParentGameThroughTheVariables)
{
    // Declared with Save so that storing the found folder also writes user.cfg.
    write("app/User/default.cfg", "ParentGameDir \"\" Save\n");
    write("ZORNHOLD Classic/Assets/.keep", "");
    ASSERT_TRUE(writeZip(path("ZORNHOLD Classic/Assets/assets001.zip"), {{"Readme/a.txt", "first"}}));
    ASSERT_TRUE(writeZip(path("ZORNHOLD Classic/Assets/assets002.zip"), {{"Readme/b.txt", "second"}}));
    startVars();
    ASSERT_TRUE(gFileSystem->init());
    const std::string found = path("ZORNHOLD Classic/Assets");
    EXPECT_EQ(gUserVarSystem->getString("ParentGameDir"), found);
    // The path contains a blank, so it is written in quotes.
    EXPECT_EQ(read("data/Zornhold/User/user.cfg"), "ParentGameDir \"" + found + "\"\n\n");

    // The next start reads the stored folder, now outside every searched place.
    std::filesystem::rename(path("ZORNHOLD Classic"), path("app/User/original"));
    write("data/Zornhold/User/user.cfg", "ParentGameDir \"" + path("app/User/original/Assets") + "\"\n");
    // The variables are installed before the file system is initialised, because init takes the
    // stored folder from them.
    UserVarSystem::install(new UserVarSystem);
    FileSystem::install(new TestFileSystem(tmp.str()), "Assets");
    ASSERT_TRUE(gFileSystem->init());
    EXPECT_EQ(gFileSystem->getDirectory(kDirParentGame), path("app/User/original/Assets"));
}
