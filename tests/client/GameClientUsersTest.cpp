// The game client's users: the commands and list of the menus, the profile
// named by UserName at start-up, and the profile saved when the client goes.
#include <algorithm>

#include "client/GameClient.h"
#include "tests/client/ProfileFixture.h"

namespace {

// Drives the client's user handling through the user variables, the commands and the files in the
// user folder. A test puts a name in NewUserName or UserName, lets registerCommands, loadUser or a
// command act on it, then checks the profile, the variables and the files left behind. The client
// is one global object: tests that need it bring it up themselves, and TearDown destroys it.
class GameClientUsersTest : public ProfileTest {
protected:
    void TearDown() override
    {
        // Destroying the client saves a loaded profile, so it has to happen while the base fixture
        // still stands. There may be no client left, as some tests have destroyed it already.
        GameClient::destroy();
        ProfileTest::TearDown();
    }
    void makeUser(const char* name)
    {
        // create() takes the name from this variable, which stays set after the helper returns.
        setVar("NewUserName", name);
        UserProfile p;
        ASSERT_TRUE(p.create());
        ASSERT_TRUE(p.save());
    }
    static void run(const char* line) { gCommandSystem->execute(line, true, CommandSource::Program); }
};

} // namespace

TEST_F(GameClientUsersTest, StartUpLoadsTheUserOfUserNameAndTheMenusReachTheUserCommands)
{
    makeUser("Ann");
    setVar("UserName", "Ann");
    // This also brings up the client and loads the user, so UserName must be set before the call.
    GameClient::registerCommands();
    ASSERT_TRUE(gGameClient->hasUserProfile());
    EXPECT_EQ(gGameClient->getUserName(), "Ann");
    for (const char* name : {"newUser", "loadUser", "deleteUser"}) {
        const CommandInfo* info = gCommandSystem->findCommand(name);
        ASSERT_NE(info, nullptr) << name;
        EXPECT_TRUE(info->internal) << name;
    }
    EXPECT_EQ(gCommandSystem->getHelpLine("deleteUser").find("Deletes the current user") != std::string::npos, true);

    // The console cannot make users; the menus can.
    setVar("NewUserName", "Bea");
    gCommandSystem->execute("newUser", false, CommandSource::Console);
    EXPECT_EQ(gGameClient->getUserName(), "Ann");
    run("newUser");
    EXPECT_EQ(gGameClient->getUserName(), "Bea");
    EXPECT_EQ(var("UserName"), "Bea");
    EXPECT_TRUE(userFileExists("chars/Bea.usr"));
    setVar("NewUserName", "Bea");
    // Bea.usr exists by now, so the same name is refused and the reason is left in LastError.
    EXPECT_FALSE(gCommandSystem->callVerifyProc("verifyUserName"));
    EXPECT_EQ(var("LastError"), "$$ErrorUserNameUsed$$");
}

TEST_F(GameClientUsersTest, TheUsersListShowsTheStoredNameWithTheFileNameAsValue)
{
    Array<Info> rows;
    GameClient::getAvailableUsers(rows);
    EXPECT_TRUE(rows.empty());
    makeUser("ann");
    // A file whose stored name differs from its file name, and one that does not read.
    {
        UserProfile p;
        ASSERT_TRUE(p.load("ann"));
        // Writes ann's profile unchanged under another file name, so the label and the value of
        // its row must differ.
        writeUserFile("chars/Ann the Bold.usr", [&] {
            PackedData s;
            p.write(s);
            return s;
        }());
    }
    // The damaged file still gets a row, with an empty label, while notes.txt gets none: four
    // files, three rows.
    tmp.write(userFile("chars/broken.usr"), "\x33\0\0");
    tmp.write(userFile("chars/notes.txt"), "not a profile");
    ReportCapture capture;
    GameClient::getAvailableUsers(rows);
    std::sort(rows.begin(), rows.end(), [](const Info& a, const Info& b) { return a.value < b.value; });
    ASSERT_EQ(rows.count(), 3);
    EXPECT_EQ(rows[0].value, "Ann the Bold");
    EXPECT_EQ(rows[0].label, "ann");
    EXPECT_EQ(rows[1].value, "ann");
    EXPECT_EQ(rows[1].label, "ann");
    EXPECT_EQ(rows[2].value, "broken");
    EXPECT_EQ(rows[2].label, "");
    // The damaged file is named once.
    EXPECT_EQ(capture.errors().size(), 1u);
}

TEST_F(GameClientUsersTest, LoadingAnotherUserSavesTheFirstAndAFailedLoadLeavesNone)
{
    makeUser("Ann");
    makeUser("Bea");
    GameClient::create();
    setVar("UserName", "Ann");
    ASSERT_TRUE(gGameClient->loadUser());
    // Changed in memory only; it reaches Ann.usr because loading Bea saves Ann first.
    gGameClient->getUserProfile()->unlock("Bestiary1");
    setVar("UserName", "Bea");
    ASSERT_TRUE(gGameClient->loadUser());
    EXPECT_EQ(gGameClient->getUserName(), "Bea");
    UserProfile ann;
    ASSERT_TRUE(ann.load("Ann"));
    EXPECT_TRUE(ann.isUnlocked("Bestiary1"));

    setVar("UserName", "Nobody");
    EXPECT_FALSE(gGameClient->loadUser());
    EXPECT_FALSE(gGameClient->hasUserProfile());
    EXPECT_EQ(gGameClient->getUserProfile(), nullptr);
    EXPECT_EQ(var("UserName"), "");
    EXPECT_EQ(gGameClient->getUserName(), "");
}

TEST_F(GameClientUsersTest, DeletingTheLoadedUserClearsUserNameWhileDeletingAnotherKeepsIt)
{
    makeUser("Ann");
    makeUser("Bea");
    setVar("UserName", "Ann");
    GameClient::registerCommands();
    ASSERT_TRUE(gGameClient->hasUserProfile());
    // The folder and the extension are dropped from the name, so this means Bea and chars/Bea.usr
    // goes.
    setVar("UserName", "../Bea.usr");
    run("deleteUser");
    EXPECT_FALSE(userFileExists("chars/Bea.usr"));
    EXPECT_EQ(gGameClient->getUserName(), "Ann");

    // Differs from the loaded name only in case and still counts as the loaded user.
    setVar("UserName", "ANN");
    // An unsaved change, which a profile left loaded would write back when the client is destroyed
    // below.
    gGameClient->getUserProfile()->unlock("NotSaved");
    run("deleteUser");
    EXPECT_FALSE(userFileExists("chars/Ann.usr"));
    EXPECT_FALSE(gGameClient->hasUserProfile());
    EXPECT_EQ(var("UserName"), "");
    // Nothing of the deleted user comes back when the client goes.
    GameClient::destroy();
    EXPECT_FALSE(userFileExists("chars/Ann.usr"));
}

TEST_F(GameClientUsersTest, TheProfileIsSavedWhenTheClientGoesAndAGameStartClearsItsFreshNames)
{
    makeUser("Ann");
    setVar("UserName", "Ann");
    GameClient::registerCommands();
    ASSERT_TRUE(gGameClient->hasUserProfile());
    gGameClient->getUserProfile()->unlock("ClassRanger");
    EXPECT_TRUE(gGameClient->getUserProfile()->isFreshUnlock("ClassRanger"));
    // Starting a game ends only the freshness; the unlock itself stays and is saved with the
    // profile.
    gGameClient->startGame();
    EXPECT_FALSE(gGameClient->getUserProfile()->isFreshUnlock("ClassRanger"));
    GameClient::destroy();
    UserProfile back;
    ASSERT_TRUE(back.load("Ann"));
    EXPECT_TRUE(back.isUnlocked("ClassRanger"));
}
