// The unlock records against a profile of the test's own database: the
// conditions one by one, the description's number, the award text, the
// passes after a win and a load, and the character and story commands of
// the menus over a user folder in a temporary tree.
#include <functional>

#include "client/GameClient.h"
#include "client/UnlockClient.h"
#include "engine/loc/Translation.h"
#include "tests/client/ProfileFixture.h"

namespace {

// Each test loads its own database text, mostly the shared entries plus a few records, then checks
// unlock records directly against a profile or through the game client and its commands.
class UnlockClientTest : public ProfileTest {
protected:
    // The client goes first, while what the base fixture set up is still standing. Tests that
    // never create a client pass through here too, so destroy() is also called with nothing to
    // destroy.
    void TearDown() override
    {
        GameClient::destroy();
        ProfileTest::TearDown();
    }
    // Puts a test's records after the shared entries, so the adventures those entries define stay
    // available to win.
    static std::string withEntries(const char* more) { return std::string(kEntries) + more; }
    // The first Unlock record of the database.
    static UnlockClient record()
    {
        // Takes the first Unlock by database order. This finds the record under test because the
        // shared entries bring no Unlock of their own: the tests that add four records also count
        // four in the client's list.
        UnlockClient u;
        u.setDefinition(gDatabase->getFirstEntryOfType(kDatabaseEntryTypeUnlock));
        return u;
    }
    // Records a win that differs from others just by adventure, score and class. The second block
    // is the same for every win, and a null cls is a win credited to no class.
    static void win(UserProfile& p, const char* adventure, int score, const SimpleData* cls = nullptr)
    {
        p.recordWin(adventure, scoreBlock(score), funBlock(), cls);
    }
    // Returns nothing, so a test reads a command's effect from the variables, the user folder or
    // the profile.
    static void run(const char* line) { gCommandSystem->execute(line, true, CommandSource::Program); }
};

} // namespace

TEST_F(UnlockClientTest, EachConditionHoldsOrFailsAsTheProfileStands)
{
    // The trophy cases turn on AdventureVale's bands: 500 is Bronze, 2000 Silver, 6000 Gold.
    // AtLeastSilverTrophies fails on a Bronze record but passes with no record, or with one below
    // Bronze. StatTotal with "<" fails without records, although a total of 0 would be below 5.
    struct Case {
        // Not just a trace text: the end of the loop expects one reported error when the label
        // contains "unknown" and none otherwise, so a new case must be worded accordingly.
        const char* label;
        // Pasted between the braces of the Unlock entry after its name; an empty string gives a
        // record without conditions.
        const char* record;
        // Brings a newly created profile to the state the condition is then checked against.
        std::function<void(UserProfile&)> play;
        bool met;
    } cases[] = {
        {"no conditions", "", [](UserProfile&) {}, true},
        {"AdventuresWon before a win", "AdventuresWon 1", [](UserProfile&) {}, false},
        {"AdventuresWon after an official win", "AdventuresWon 1", [](UserProfile& p) { win(p, "AdventureVale", 10); },
         true},
        {"AdventuresWon after an unofficial win", "AdventuresWon 1",
         [](UserProfile& p) { win(p, "AdventureHome", 10); }, false},
        {"WonAllAdventures with one of two", "WonAllAdventures 1", [](UserProfile& p) { win(p, "AdventureVale", 10); },
         false},
        {"WonAllAdventures with both", "WonAllAdventures 1",
         [](UserProfile& p) {
             // Both official adventures of the shared entries are needed; AdventureHome is
             // unofficial and does not count, as the case of the unofficial win shows.
             win(p, "AdventureVale", 10);
             win(p, "AdventureFen", 10);
         },
         true},
        {"TotalScore reached over two wins", "TotalScore 5000",
         [](UserProfile& p) {
             // 3000 + 2000 gives exactly 5000, so the bound is inclusive and the total runs over
             // adventures; the next case misses it by one with 4999.
             win(p, "AdventureVale", 3000);
             win(p, "AdventureFen", 2000);
         },
         true},
        {"TotalScore short", "TotalScore 5000", [](UserProfile& p) { win(p, "AdventureVale", 4999); }, false},
        {"AtLeastSilverTrophies without records", "AtLeastSilverTrophies 1", [](UserProfile&) {}, true},
        {"AtLeastSilverTrophies below the Bronze band", "AtLeastSilverTrophies 1",
         [](UserProfile& p) { win(p, "AdventureFen", 50); }, true},
        {"AtLeastSilverTrophies in the Bronze band", "AtLeastSilverTrophies 1",
         [](UserProfile& p) { win(p, "AdventureVale", 500); }, false},
        {"AtLeastSilverTrophies at Silver", "AtLeastSilverTrophies 1",
         [](UserProfile& p) { win(p, "AdventureVale", 2000); }, true},
        {"AllGoldTrophies below Gold", "AllGoldTrophies 1", [](UserProfile& p) { win(p, "AdventureVale", 2000); },
         false},
        {"AllGoldTrophies at Gold", "AllGoldTrophies 1", [](UserProfile& p) { win(p, "AdventureVale", 6000); }, true},
        // The fixture's classes are no player classes: the official list is empty.
        {"WonAdventureWithAllChars, no classes, one record", "WonAdventureWithAllChars 1",
         [](UserProfile& p) { win(p, "AdventureVale", 10); }, true},
        {"WonAdventureWithAllChars without records", "WonAdventureWithAllChars 1", [](UserProfile&) {}, false},
        {"StatTotal < without records", "StatName Kills StatValue 5 StatCompareFunction \"<\" StatTotal 1",
         [](UserProfile&) {}, false},
        {"StatTotal < with records", "StatName Kills StatValue 5 StatCompareFunction \"<\" StatTotal 1",
         [](UserProfile& p) { win(p, "AdventureVale", 10); }, true},
        {"a best character stat", "StatName Score StatNormal 1 StatUseMax 1 StatValue 700 StatCompareFunction \">=\"",
         [](UserProfile& p) {
             // The best of 300 and 700 is 700, which just meets >= 700; the first win alone would
             // fail.
             win(p, "AdventureVale", 300);
             win(p, "AdventureFen", 700);
         },
         true},
        // An unknown character stat lies outside the blocks.
        {"an unknown stat", "StatName Nonsense StatNormal 1 StatValue 0 StatCompareFunction \">=\"",
         [](UserProfile& p) { win(p, "AdventureVale", 10); }, false},
        {"an unknown comparison", "StatName Kills StatValue 0 StatCompareFunction \"==\"",
         [](UserProfile& p) { win(p, "AdventureVale", 10); }, false},
        {"RequiresUnlock missing", "RequiresUnlock A RequiresUnlock B", [](UserProfile& p) { p.unlock("a"); }, false},
        {"RequiresUnlock all there", "RequiresUnlock A RequiresUnlock B",
         [](UserProfile& p) {
             // The lower-case "a" has to satisfy RequiresUnlock A, so unlock names compare without
             // regard to case.
             p.unlock("a");
             p.unlock("B");
         },
         true},
        {"AtLeastOneUnlock none", "AtLeastOneUnlock A AtLeastOneUnlock B", [](UserProfile&) {}, false},
        {"AtLeastOneUnlock one", "AtLeastOneUnlock A AtLeastOneUnlock B", [](UserProfile& p) { p.unlock("B"); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        loadDatabase(withEntries((std::string("UnlockIt { Type Unlock UnlockName It ") + c.record + " }\n").c_str()));
        // Opened after the database has loaded and before the record is read, so errors from
        // setting the definition are counted and those from loading the text are not.
        ReportCapture capture;
        const UnlockClient u = record();
        // Without a profile no record is met, not even the one without conditions, which any of
        // these profiles would meet.
        EXPECT_FALSE(u.isMetBy(nullptr));
        // create() takes no argument; the user's name has to be in this variable beforehand.
        setVar("NewUserName", "Ann");
        UserProfile p;
        ASSERT_TRUE(p.create());
        c.play(p);
        EXPECT_EQ(u.isMetBy(&p), c.met);
        // Only an unknown name is reported, once, when the record is read.
        EXPECT_EQ(capture.errors().size(), std::string(c.label).find("unknown") != std::string::npos ? 1u : 0u);
    }
}

TEST_F(UnlockClientTest, EveryOfficialClassMustHaveWonOneAdventureOrAnyForWonWithAllChars)
{
    // ClassOdd is official and a player class but special, and nobody wins with it here. If it
    // were counted, neither record could ever be met in this test.
    loadDatabase(withEntries("ClassRanger { Type Class OfficialClass 1 PlayerClass 1 }\n"
                             "ClassSeer { Type Class OfficialClass 1 PlayerClass 1 }\n"
                             "ClassOdd { Type Class OfficialClass 1 PlayerClass 1 SpecialClass 1 }\n"
                             "UnlockOne { Type Unlock UnlockName One WonAdventureWithAllChars 1 }\n"
                             "UnlockAll { Type Unlock UnlockName All WonWithAllChars 1 }\n"));
    UnlockClient one, all;
    // Definitions are looked up by the entry's name, UnlockOne, not by its UnlockName, One.
    one.setDefinition("UnlockOne");
    all.setDefinition("UnlockAll");
    SimpleData ranger, seer;
    ranger.setDefinition("ClassRanger");
    seer.setDefinition("ClassSeer");
    setVar("NewUserName", "Ann");
    UserProfile p;
    ASSERT_TRUE(p.create());
    // After these two wins AdventureVale has the ranger and AdventureFen the seer, which is enough
    // for WonWithAllChars but not for WonAdventureWithAllChars.
    win(p, "AdventureVale", 10, &ranger);
    win(p, "AdventureFen", 10, &seer);
    // Each class won somewhere, but no adventure with both; the special class is not asked for.
    EXPECT_FALSE(one.isMetBy(&p));
    EXPECT_TRUE(all.isMetBy(&p));
    // AdventureFen now has both classes, which completes the single adventure the other record
    // asks for.
    win(p, "AdventureFen", 10, &ranger);
    EXPECT_TRUE(one.isMetBy(&p));
}

TEST_F(UnlockClientTest, TheDescriptionCarriesTheRecordsNumberInDigitGroups)
{
    // The number comes from whichever condition the record carries: TotalScore, AdventuresWon or
    // StatValue. UnlockBare has none and shows 0.
    loadDatabase(withEntries("UnlockRich { Type Unlock UnlockName Rich UnlockDesc RichDesc TotalScore 5000 }\n"
                             "UnlockWins { Type Unlock UnlockName Wins UnlockDesc WinsDesc AdventuresWon 3 }\n"
                             "UnlockKills { Type Unlock UnlockName Kills UnlockDesc KillsDesc StatName Kills "
                             "StatValue 1234567 StatCompareFunction \">\" }\n"
                             "UnlockBare { Type Unlock UnlockName Bare UnlockDesc BareDesc }\n"));
    GameClient::create();
    // Descriptions are found through this list, so it has to be built after the database is loaded
    // and before the first describeUnlock().
    gGameClient->buildUnlockList();
    ASSERT_EQ(gGameClient->getUnlocks().count(), 4);
    String text = "old";
    // With true the old text is replaced by a title line and the description. The name is found
    // despite its capitals, yet the title keeps the record's own spelling, Rich.
    gGameClient->describeUnlock("RICH", true, text);
    EXPECT_EQ(text, "$$Rich$$\n" + Translation::makeToken("RichDesc", "%s", "5,000"));
    text = "kept ";
    // With false there is no title and the description is appended, which is why "kept " survives.
    gGameClient->describeUnlock("Wins", false, text);
    EXPECT_EQ(text, "kept " + Translation::makeToken("WinsDesc", "%s", "3"));
    text.clear();
    gGameClient->describeUnlock("Kills", false, text);
    EXPECT_EQ(text, Translation::makeToken("KillsDesc", "%s", "1,234,567"));
    text.clear();
    gGameClient->describeUnlock("Bare", false, text);
    EXPECT_EQ(text, Translation::makeToken("BareDesc", "%s", "0"));
    text = "same";
    // An unknown name leaves the text alone even with true, which would otherwise have started it
    // afresh.
    gGameClient->describeUnlock("Nobody", true, text);
    EXPECT_EQ(text, "same");
}

TEST_F(UnlockClientTest, TheAwardTextHasOneLineByTheKindOfEachFreshNamesEntry)
{
    loadDatabase(withEntries("ClassRanger { Type Class PlayerName \"Bram\" Name \"$$Ranger$$\" }\n"
                             "BeastWolf { Type MonsterArchetype ArchetypeName \"$$Wolf$$\" }\n"
                             "UnlockHunterAward { Type Unlock UnlockName HunterAward }\n"
                             "UnlockPlain { Type Unlock UnlockName Plain }\n"
                             "InfoThing { Type Info }\n"));
    setVar("NewUserName", "Ann");
    UserProfile p;
    ASSERT_TRUE(p.create());
    String text = "before ";
    // With nothing fresh the text still gets a line saying so, appended to what the caller passed
    // in.
    p.awardUnlocks(text);
    EXPECT_EQ(text, "before $$NoNewUnlocks$$\n");

    // Lines follow the order of unlocking. Nobody has no entry and adds no line between the class
    // and the beast. AdventureFen's line has an empty name. After the award line, Plain and
    // InfoThing leave no more than one bare newline.
    for (const char* name : {"ClassRanger", "Nobody", "BeastWolf", "AdventureFen", "HunterAward", "Plain", "InfoThing"})
        p.unlock(name);
    text.clear();
    p.awardUnlocks(text);
    EXPECT_EQ(text, Translation::makeToken("ClassUnlock", "%s %s", "Bram", "$$Ranger$$") + "\n" +
                        Translation::makeToken("BeastiaryEntryUnlock", "%s", "$$Wolf$$") + "\n" +
                        Translation::makeToken("NextAdventureUnlock", "%s", "") + "\n" +
                        Translation::makeToken("AwardUnlock", "%s", "HunterAward") + "\n" + "\n");
}

TEST_F(UnlockClientTest, APassCountsNamesOfEarlierRecordsAndALoadRunsOneAgain)
{
    // The order of the records matters: UnlockFirst stands before UnlockBase and UnlockLater after
    // it, though both require Base.
    loadDatabase(withEntries("UnlockFirst { Type Unlock UnlockName First RequiresUnlock Base }\n"
                             "UnlockBase { Type Unlock UnlockName Base }\n"
                             "UnlockLater { Type Unlock UnlockName Later RequiresUnlock Base }\n"
                             "UnlockWon { Type Unlock UnlockName Won AdventuresWon 1 }\n"));
    setVar("NewUserName", "Ann");
    {
        // The scope ends this profile once it is saved, so the client later works on its own copy,
        // loaded from the user folder.
        UserProfile p;
        ASSERT_TRUE(p.create());
        ASSERT_TRUE(p.save());
    }
    // Must be set before registerCommands(): when that returns, the client already holds its
    // unlock list and Ann's loaded profile.
    setVar("UserName", "Ann");
    GameClient::registerCommands();
    ASSERT_EQ(gGameClient->getUnlocks().count(), 4);
    UserProfile* p = gGameClient->getUserProfile();
    ASSERT_NE(p, nullptr);
    // The load's pass: Base counts for the record after it, not the one before.
    EXPECT_FALSE(p->isUnlocked("First"));
    EXPECT_TRUE(p->isUnlocked("Base"));
    EXPECT_TRUE(p->isUnlocked("Later"));
    EXPECT_FALSE(p->isUnlocked("Won"));
    // On this pass Base is held from the start, so First, refused before, is now met.
    run("loadUser");
    // The pointer is fetched again after every load rather than kept, since loading may put
    // another profile in its place.
    p = gGameClient->getUserProfile();
    EXPECT_TRUE(p->isUnlocked("First"));
    // A second load adds nothing and freshens nothing.
    p->clearFreshUnlocks();
    // Taken once First, Base and Later are in, so a repeated load that added a name twice would
    // show in the count.
    const int held = p->getUnlocked().count();
    run("loadUser");
    p = gGameClient->getUserProfile();
    EXPECT_EQ(p->getUnlocked().count(), held);
    EXPECT_TRUE(p->getFreshUnlocks().empty());
    // The load also brings back the UnlockOnWin names of the adventures won.
    win(*p, "AdventureVale", 10);
    // Winning AdventureVale grants ClassRanger; taking it away again leaves the load as the one
    // thing that can restore it.
    p->lock("ClassRanger");
    run("loadUser");
    EXPECT_TRUE(gGameClient->getUserProfile()->isUnlocked("ClassRanger"));
    // AdventuresWon 1 was refused by the earlier passes and is met now through the win in
    // AdventureVale, an official adventure.
    EXPECT_TRUE(gGameClient->getUserProfile()->isUnlocked("Won"));
}

TEST_F(UnlockClientTest, CharacterFilesAreDeletedByTheirPlainNameInTheOneCharsFolder)
{
    GameClient::registerCommands();
    // Lays down the four files a character can have, so a deletion that misses one or touches
    // another character's is noticed.
    const auto makeFiles = [&](const char* name) {
        for (const char* ext : {".chr", ".his", ".map", ".wld"})
            tmp.write(userFile(std::string("chars/") + name + ext), "x");
    };
    makeFiles("Ann");
    makeFiles("Bea");
    // Differs from the file name in case, and must still be recognised as the deleted character
    // and cleared below.
    setVar("resumeGameChar", "ANN");
    // Folder and extension are stripped, leaving Ann; the path itself is not followed.
    setVar("PlayerName", "../chars/Ann.chr");
    run("deleteCharacter");
    for (const char* ext : {".chr", ".his", ".map", ".wld"}) {
        EXPECT_FALSE(userFileExists(std::string("chars/Ann") + ext)) << ext;
        EXPECT_TRUE(userFileExists(std::string("chars/Bea") + ext)) << ext;
    }
    EXPECT_EQ(var("resumeGameChar"), "");
    // Nothing is left of a name but dots and folders: nothing is deleted.
    setVar("resumeGameChar", "Bea");
    // Each of these strips down to an empty name. Bea is the character to resume here, so a
    // wrongly accepted name would show in her file or in that variable.
    for (const char* name : {"..", "chars/", ""}) {
        setVar("PlayerName", name);
        run("deleteCharacter");
    }
    EXPECT_TRUE(userFileExists("chars/Bea.chr"));
    EXPECT_EQ(var("resumeGameChar"), "Bea");

    // The user's adventure save lives under the user's name, in the same folder.
    run("deleteUserSaveAdventure");
    EXPECT_TRUE(userFileExists("chars/Bea.chr")) << "no user: nothing to delete";
    setVar("NewUserName", "Bea");
    // Makes Bea the current user, and her name then picks the same chars/Bea files that the
    // character tests used.
    run("newUser");
    run("deleteUserSaveAdventure");
    // The list leaves out .his on purpose: this command removes three of the files and keeps the
    // history and the user's own .usr file, as checked below.
    for (const char* ext : {".chr", ".map", ".wld"})
        EXPECT_FALSE(userFileExists(std::string("chars/Bea") + ext)) << ext;
    EXPECT_TRUE(userFileExists("chars/Bea.his"));
    EXPECT_TRUE(userFileExists("chars/Bea.usr"));
}

TEST_F(UnlockClientTest, TheNewCharactersNamesAreCheckedCovenantFirst)
{
    GameClient::registerCommands();
    // An existing character file is what makes the name Ann count as used.
    tmp.write(userFile("chars/Ann.chr"), "x");
    // With both names empty the covenant's error is the one reported, and "sub/Ann.chr" is reduced
    // to Ann before it is compared with the files.
    struct Case {
        const char* covenant;
        const char* name;
        const char* error;
    } cases[] = {
        {"", "", "$$ErrorCovenantNameEmpty$$"},
        {"", "Cid", "$$ErrorCovenantNameEmpty$$"},
        {"Wolves", "", "$$ErrorCharacterNameEmpty$$"},
        {"Wolves", "Ann", "$$ErrorCharacterNameUsed$$"},
        {"Wolves", "sub/Ann.chr", "$$ErrorCharacterNameUsed$$"},
        {"Wolves", "Cid", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.covenant) + "/" + c.name);
        // Cleared for every case, so that the valid name at the end is not judged by the error
        // left from the case before it.
        setVar("LastError", "");
        setVar("CovenantName", c.covenant);
        setVar("PlayerName", c.name);
        EXPECT_EQ(gCommandSystem->callVerifyProc("verifyCharName"), c.error == nullptr);
        EXPECT_EQ(var("LastError"), c.error ? c.error : "");
    }
}

TEST_F(UnlockClientTest, TheNewGameListsAndTheStoryCommandsReadTheDatabaseAndTheProfile)
{
    // Widens the GameSystem entry of the shared text in place; 12 is the length of "GameSystem {".
    // If that text ever changed, find() would return npos and replace() would throw.
    loadDatabase(std::string(kEntries).replace(std::string(kEntries).find("GameSystem {"), 12,
                                               "GameSystem { MinAiCovenants 2 MaxAiCovenants 4") +
                 "AdventureMoor { Type Adventure OfficialAdventure 1 TextFile \"Text/moor.txt\" }\n"
                 "ClassScout { Type Class PlayerClass 1 OfficialClass 0 Name \"$$Scout$$\" Unlocks 1 }\n"
                 "ClassGuard { Type Class PlayerClass 1 OfficialClass 1 Name \"$$Guard$$\" }\n");
    GameClient::registerCommands();
    Array<Info> rows;
    gCommandSystem->callInfoProc("getNumCovenantOptions", rows);
    // One row for a random number, with value 0, then one for each count from 2 to 4.
    ASSERT_EQ(rows.count(), 4);
    EXPECT_EQ(rows[0].label, "$$NumCovenantsRandom$$");
    EXPECT_EQ(rows[0].value, "0");
    EXPECT_EQ(rows[1].label, "2 $$NumCovenantsCovenants$$");
    EXPECT_EQ(rows[3].value, "4");

    // The user's lists take the unofficial entries the profile has unlocked.
    rows.clear();
    gCommandSystem->callInfoProc("getUserClassNames", rows);
    EXPECT_TRUE(rows.empty());
    setVar("NewUserName", "Ann");
    run("newUser");
    // ClassScout is unofficial, so it needs this unlock to enter the user's list; ClassGuard is
    // official and stays out of it.
    gGameClient->getUserProfile()->unlock("ClassScout");
    gCommandSystem->callInfoProc("getUserClassNames", rows);
    ASSERT_EQ(rows.count(), 1);
    EXPECT_EQ(rows[0].value, "ClassScout");
    rows.clear();
    gCommandSystem->callInfoProc("getClassNames", rows);
    EXPECT_EQ(rows.count(), 2);
    rows.clear();
    gCommandSystem->callInfoProc("getUserWorldNames", rows);
    ASSERT_EQ(rows.count(), 1);
    // Nothing in this test unlocks AdventureHome by hand; a new user has it in the list already.
    EXPECT_EQ(rows[0].value, "AdventureHome");
    rows.clear();
    gCommandSystem->callInfoProc("getWorldNames", rows);
    EXPECT_EQ(rows.count(), 4);

    // The most recent unlock of the prefix, else the default.
    run("selectBestAdventure World Adventure AdventureHome");
    EXPECT_EQ(var("World"), "AdventureHome");
    gGameClient->getUserProfile()->unlock("AdventureVale");
    // The prefix matches despite the small "a", and the variable receives the name as it was
    // unlocked, not as the database spells it.
    gGameClient->getUserProfile()->unlock("adventureFen");
    run("selectBestAdventure World Adventure AdventureHome");
    EXPECT_EQ(var("World"), "adventureFen");

    setVar("Story", "none yet");
    setVar("World", "AdventureMoor");
    run("updateStory World Story");
    EXPECT_EQ(var("Story"), "Text/moor.txt");
    // No entry has this name, so the story variable must keep the text file found for
    // AdventureMoor.
    setVar("World", "Nowhere");
    run("updateStory World Story");
    EXPECT_EQ(var("Story"), "Text/moor.txt");
}
