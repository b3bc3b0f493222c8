// The user profile: its file in every version it was written in, the names
// unlocked, the trophies of the adventures won and the kills and deaths, and
// what a damaged file, a hostile name or a full disk cannot do to it.
#include <functional>
#include <tuple>
#include <vector>

#include "engine/objects/SimpleData.h"
#include "game/defs/SkillBase.h"
#include "tests/client/ProfileFixture.h"
#include "tests/support/FileSizeLimit.h"

namespace {

// A profile file written by hand in the layout of a given version.
struct Fixture {
    PackedData s;
    int version;
    // The version comes first in the file, and every integer takes 32 bits. The damage test counts
    // on these four-byte steps when it changes bytes at fixed offsets.
    explicit Fixture(int v) : version(v) { s.writeInt(v, 32); }
    void i(int value) { s.writeInt(value, 32); }
    void str(const char* text) { s.writeString(text); }
    // Each value is its block's base plus its index, so a value read back tells which block and
    // place it came from: 213 is index 113 of the block with base 100.
    void ints(int n, int base)
    {
        for (int k = 0; k < n; ++k)
            i(base + k);
    }
    // From version 50 on a block is preceded by its length. Older files store bare values, and the
    // reader has to know the length from the version.
    void counted(int n, int base)
    {
        i(n);
        ints(n, base);
    }
    void names(std::initializer_list<const char*> list)
    {
        i(static_cast<int>(list.size()));
        for (const char* n : list)
            str(n);
    }
};

// Name, difficulty 2 (when stored), unlocked names, stats, one adventure
// record of AdventureVale and one of a vanished adventure; kills at 51.
PackedData writeFixture(int v)
{
    Fixture f(v);
    f.str("Ann the Bold");
    // Files older than version 49 hold no difficulty, and the profile then reads as 1.
    if (v >= 49)
        f.i(2);
    f.names({"ClassRanger", "Bestiary1"});
    if (v >= 50)
        f.counted(116, 1000); // longer than the block: two values dropped
    else if (v >= 48)
        f.ints(114, 1000);
    f.i(2);
    // The vanished adventure comes first on purpose. If its blocks were skipped with a wrong
    // length, the record of AdventureVale after it would be misread.
    for (const char* name : {"AdventureGone", "AdventureVale"}) {
        f.str(name);
        // Up to version 43 a record holds one integer in place of the four blocks. It must still
        // be consumed to reach the next name.
        if (v <= 43) {
            f.i(77);
        } else {
            // Without a stored length the fun block has 25 values up to version 45 and 28 after
            // it, while the block in memory has 29.
            const int fun = v <= 45 ? 25 : 28;
            if (v >= 50) {
                // The order is lowest and highest character stats, then lowest and highest fun
                // stats. The bases 0, 100, 200 and 300 keep the four apart.
                f.counted(114, 0);
                f.counted(114, 100);
                f.counted(20, 200); // shorter than the block: the rest stays 0
                f.counted(29, 300);
            } else {
                f.ints(114, 0);
                f.ints(114, 100);
                f.ints(fun, 200);
                f.ints(fun, 300);
            }
        }
        if (v >= 45)
            f.names({"ClassWarden"});
    }
    // Two kill records come first, the second with an empty name that the load has to drop, and
    // then one death record. Each list starts with its count.
    if (v >= 51) {
        f.i(2);
        f.str("ArchWolf");
        f.i(5);
        f.str("");
        f.i(9);
        f.i(1);
        f.str("ArchBear");
        f.i(2);
    }
    // The data is handed back rewound to its start, since the writing above left the position at
    // the end.
    f.s.rewind();
    return f.s;
}

} // namespace

TEST_F(ProfileTest, EveryOlderVersionReadsWithItsDefaults)
{
    struct Case {
        int version;
        int difficulty;
        // The profile's own stats are stored from version 48 on. Before that they are all expected
        // to be 0.
        int firstStat; // stats[0]
        bool stats;    // adventure blocks stored
        int funValues; // values of a fun block stored
        bool classes;
    };
    const Case cases[] = {
        {42, 1, 0, false, 0, false},   {43, 1, 0, false, 0, false},   {45, 1, 0, true, 25, true},
        {46, 1, 0, true, 28, true},    {47, 1, 0, true, 28, true},    {48, 1, 1000, true, 28, true},
        {50, 2, 1000, true, 20, true}, {51, 2, 1000, true, 20, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        writeUserFile("chars/ann.usr", writeFixture(c.version));
        UserProfile p;
        ASSERT_TRUE(p.load("ann"));
        EXPECT_EQ(p.getName(), "ann");
        // Two names are kept: the one the profile was loaded under and the one written inside the
        // file.
        EXPECT_EQ(p.getStoredName(), "Ann the Bold");
        EXPECT_EQ(p.getDifficulty(), c.difficulty);
        EXPECT_EQ(p.getStat(0), c.firstStat);
        // Index 113 is the last of the block, so 1000 + 113 is expected. In versions 50 and 51 the
        // two values after it must be read and dropped, or everything behind them would shift.
        EXPECT_EQ(p.getStat(113), c.firstStat ? 1113 : 0);
        // The vanished adventure is read whole and dropped; the one after it stands.
        ASSERT_EQ(p.getNumAdventures(), 1);
        EXPECT_EQ(p.findAdventureIndexByName("AdventureVale"), 0);
        EXPECT_EQ(p.getAdventureStat(0, 113, true, true), c.stats ? 213 : 0);
        EXPECT_EQ(p.getAdventureStat(0, 0, false, false), c.stats ? 200 : 0);
        // This is the last stored value of the lowest fun block, 200 + 19 = 219 in version 50.
        // Where no block is stored the index becomes -1, which must answer 0.
        EXPECT_EQ(p.getAdventureStat(0, c.funValues - 1, false, false), c.stats ? 200 + c.funValues - 1 : 0);
        EXPECT_EQ(p.getAdventureStat(0, c.funValues, false, false), 0);
        // Versions 46 to 48 store the indices 0 to 27, so 28 stays 0. From version 50 on the
        // highest block has 29 values and gives 300 + 28.
        EXPECT_EQ(p.getAdventureStat(0, 28, true, false), c.version >= 50 ? 328 : 0);
        EXPECT_EQ(p.hasWonAdventureWithClass(0, "classwarden"), c.classes);
        EXPECT_EQ(p.getKillCount("ArchWolf"), c.version >= 51 ? 5 : 0);
        EXPECT_EQ(p.getDeathCount("ArchBear"), c.version >= 51 ? 2 : 0);
        // Only ArchWolf is left, because the record with the empty name is dropped.
        EXPECT_EQ(p.getKills().count(), c.version >= 51 ? 1 : 0);
        // The adventure's win unlocks come back with every load.
        EXPECT_TRUE(p.isUnlocked("AdventureFen"));
        EXPECT_TRUE(p.isUnlocked("ClassRanger"));
    }
}

TEST_F(ProfileTest, ASavedProfileReadsBackWithEveryListInOrder)
{
    // create takes no arguments: the name and the difficulty come from these two variables, and
    // Elite is stored as 2.
    setVar("NewUserName", "Ann");
    setVar("UserDifficultyLevel", "Elite");
    UserProfile p;
    ASSERT_TRUE(p.create());
    p.unlock("Bestiary1");
    p.unlock("bestiary1");
    p.getStats().set(kSkillPoints, 4);
    // The lambda is called at once, so the object can be const although its definition is set
    // after construction. It stands for the class the win was made with.
    const SimpleData warden = [] {
        SimpleData d;
        d.setDefinition("ClassWarden");
        return d;
    }();
    // The score of this block is 122, which means that the score has index 112. Trophy points are
    // added to the profile's stats when the win is recorded; a load that granted them again would
    // push the sum checked below above 10.
    p.recordWin("AdventureVale", block(114, 10), block(29, 20), &warden);
    p.recordWin("AdventureFen", block(114, 500), block(29, 30), nullptr);
    // A kill counts for the archetype the monster resolves to. The two wolves therefore share one
    // record with count 2, while MonsterPlain counts under its own name.
    p.recordKill(indexOf("MonsterWolf"));
    p.recordKill(indexOf("MonsterWolfAlpha"));
    p.recordKill(indexOf("MonsterPlain"));
    p.recordDeath(indexOf("ArchBear"));
    // Each win saves the profile by itself, but the kills and the death came after the last win
    // and need this call.
    ASSERT_TRUE(p.save());

    UserProfile back;
    ASSERT_TRUE(back.load("Ann"));
    EXPECT_EQ(back.getStoredName(), "Ann");
    EXPECT_EQ(back.getDifficulty(), 2);
    // Bestiary1, bestiary1, then the win unlocks of the Vale (once each).
    const Array<String> unlocked{"Bestiary1", "bestiary1", "ClassRanger", "AdventureFen"};
    EXPECT_EQ(back.getUnlocked(), unlocked);
    // A load unlocks the wins' names again, fresh in the new profile.
    EXPECT_EQ(back.getFreshUnlocks(), (Array<String>{"ClassRanger", "AdventureFen"}));
    ASSERT_EQ(back.getNumAdventures(), 2);
    EXPECT_EQ(back.getAdventure(0)->entry, gDatabase->findEntry("AdventureVale"));
    EXPECT_EQ(back.getAdventure(1)->entry, gDatabase->findEntry("AdventureFen"));
    for (int i : {0, 57, 113})
        EXPECT_EQ(back.getAdventureStat(0, i, true, true), 10 + i);
    EXPECT_EQ(back.getAdventureStat(1, 28, false, false), 58);
    EXPECT_EQ(back.getAdventure(0)->classes, Array<String>{"ClassWarden"});
    EXPECT_TRUE(back.getAdventure(1)->classes.empty());
    // The Vale's Bronze (score 122) and the Fen's Bronze (612): 3 + 3 on top of 4.
    EXPECT_EQ(back.getStat(kSkillPoints), 10);
    EXPECT_EQ(back.getKillCount("ArchWolf"), 2);
    EXPECT_EQ(back.getKillCount("MonsterPlain"), 1);
    EXPECT_EQ(back.getDeathCount("ArchBear"), 1);
    // The records keep the order in which each was first added, and their entry indices are found
    // again from the names in the file.
    EXPECT_EQ(back.getKills()[0]->entryIndex, indexOf("ArchWolf"));
    EXPECT_EQ(back.getKills()[1]->entryIndex, indexOf("MonsterPlain"));
}

TEST_F(ProfileTest, AKillOfAVanishedArchetypeIsWrittenWithAnEmptyNameAndDroppedAtTheNextLoad)
{
    setVar("NewUserName", "Ann");
    UserProfile p;
    ASSERT_TRUE(p.create());
    p.recordKill(indexOf("ArchWolf"));
    p.recordKill(indexOf("ArchBear"));
    // ArchBear, the last entry, is gone from the next database.
    std::string fewer = kEntries;
    fewer.erase(fewer.find("ArchBear {"));
    // The profile keeps its kills by entry index while the database is exchanged under it, so the
    // index of ArchBear names nothing when the save looks for its name.
    loadDatabase(fewer);
    ASSERT_TRUE(p.save());
    const std::string bytes = readUserFile("chars/Ann.usr");
    // Two kill records, the second an empty name and its count, then no deaths.
    const std::string tail("\x02\0\0\0ArchWolf\0\x01\0\0\0\0\x01\0\0\0\0\0\0\0", 26);
    // The tail has 26 bytes: 4 for the count, 9 for ArchWolf with its zero, 4 for its kills, 1 for
    // the empty name, 4 for its kills and 4 for the death count. The length is given explicitly
    // because the text contains zero bytes.
    EXPECT_EQ(bytes.substr(bytes.size() - tail.size()), tail);
    UserProfile back;
    ASSERT_TRUE(back.load("Ann"));
    ASSERT_EQ(back.getKills().count(), 1);
    EXPECT_EQ(back.getKillCount("ArchWolf"), 1);
}

TEST_F(ProfileTest, AKillOrDeathOfAnIndexNamingNoEntryRecordsNothing)
{
    UserProfile p;
    // The indices are a negative one, one past the entries and one with bits set above the lower
    // sixteen. The comma joins both calls into the loop's single statement.
    for (int index : {-1, 9999, (7 << 16) + 1})
        p.recordKill(index), p.recordDeath(index);
    EXPECT_TRUE(p.getKills().empty());
    EXPECT_TRUE(p.getDeaths().empty());
    // A base type that names nothing resolves to no archetype: the index itself counts.
    EXPECT_EQ(UserProfile::resolveArchetypeEntry(indexOf("MonsterLost")), nullptr);
    EXPECT_EQ(UserProfile::resolveArchetypeEntry(indexOf("MonsterWolfAlpha")), gDatabase->findEntry("ArchWolf"));
    // Although no archetype is found, the kill is not lost: it is counted under the monster's own
    // entry.
    p.recordKill(indexOf("MonsterLost"));
    EXPECT_EQ(p.getKillCount("MonsterLost"), 1);
}

TEST_F(ProfileTest, UnlockAddsOnlyWhatIsNotThereExactlyAndMarksOnlyThatFresh)
{
    UserProfile p;
    p.unlock("AdventureFen");
    // With the fresh list emptied, the repeated unlock can be seen to add nothing to either list.
    p.clearFreshUnlocks();
    p.unlock("AdventureFen");
    EXPECT_EQ(p.getUnlocked().count(), 1);
    EXPECT_FALSE(p.isFreshUnlock("AdventureFen"));
    // unlock compares names exactly, so another spelling becomes a second entry. The questions
    // isUnlocked and isFreshUnlock ignore case and find either one.
    p.unlock("adventurefen");
    EXPECT_EQ(p.getUnlocked().count(), 2);
    EXPECT_TRUE(p.isFreshUnlock("ADVENTUREFEN"));
    EXPECT_TRUE(p.isUnlocked("ADVENTUREfen"));
    // This looks for a part of a name and does respect case: the fresh name adventurefen contains
    // fen but not Fen.
    EXPECT_TRUE(p.freshUnlocksContain("fen"));
    EXPECT_FALSE(p.freshUnlocksContain("Fen"));
    // The lock takes the first exactly equal name; the fresh list keeps it.
    p.lock("adventurefen");
    EXPECT_EQ(p.getUnlocked(), Array<String>{"AdventureFen"});
    EXPECT_TRUE(p.isFreshUnlock("adventurefen"));

    p.unlock("Adventure2");
    p.unlock("Bestiary1");
    p.unlock("adventure3");
    // The last match in the order of unlocking wins, not the last by spelling, and case is
    // ignored. An empty prefix matches every name and so gives the newest unlock.
    EXPECT_EQ(p.findLastUnlockWithPrefix("ADVENTURE"), "adventure3");
    EXPECT_EQ(p.findLastUnlockWithPrefix("AdventureF"), "AdventureFen");
    EXPECT_EQ(p.findLastUnlockWithPrefix("Beast"), "");
    EXPECT_EQ(p.findLastUnlockWithPrefix(""), "adventure3");
}

TEST_F(ProfileTest, TrophiesFollowTheBestScoreThroughEachBand)
{
    struct Case {
        const char* adventure;
        std::vector<int> scores; // one win each
        int points;              // SkillPointsLeft after the wins
        bool bronze, silver, gold;
    };
    // Bronze is worth 3 points, Silver 6 and Gold 10 in all, not each on top of the other. A
    // Bronze raised to Gold therefore adds 7 and ends at 10.
    const Case cases[] = {
        {"AdventureVale", {999}, 3, true, false, false},
        // Equal to SilverTrophyMinScore is Silver, not Bronze.
        {"AdventureVale", {1000}, 6, false, true, false},
        {"AdventureVale", {4999}, 6, false, true, false},
        // A lower second win changes nothing.
        {"AdventureVale", {1000, 20}, 6, false, true, false},
        // Bronze then Gold adds the difference of the points.
        {"AdventureVale", {10, 9000}, 10, false, false, true},
        // Without a Silver key the Bronze band has no top, and Bronze is tested first.
        {"AdventureFen", {100000}, 3, true, true, true},
        // An unofficial adventure leaves no trace.
        {"AdventureHome", {9000}, 0, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.adventure << " " << c.scores.back());
        setVar("NewUserName", "Ann");
        UserProfile p;
        ASSERT_TRUE(p.create());
        for (int score : c.scores)
            p.recordWin(c.adventure, scoreBlock(score), funBlock(), nullptr);
        EXPECT_EQ(p.getStat(kSkillPoints), c.points);
        // The second name is the trophy whose minimum score closes the band from above. Gold
        // passes an empty name, as no trophy lies above it.
        EXPECT_EQ(p.getTrophyScore(c.adventure, "Bronze", "Silver"), c.bronze);
        EXPECT_EQ(p.getTrophyScore(c.adventure, "Silver", "Gold"), c.silver);
        EXPECT_EQ(p.getTrophyScore(c.adventure, "Gold", ""), c.gold);
        EXPECT_EQ(p.getNumAdventures(), c.adventure == std::string("AdventureHome") ? 0 : 1);
        // Every win is saved.
        EXPECT_EQ(userFileExists("chars/Ann.usr"), p.getNumAdventures() > 0);
        // The file has to go before the next round, or the unofficial adventure would find one
        // left by an earlier case.
        std::filesystem::remove(tmp.path() / userFile("chars/Ann.usr"));
    }
}

TEST_F(ProfileTest, TheAdventureQueriesWidenWithEachWinAndAnswerNothingOutsideTheirRecords)
{
    UserProfile p;
    // Without any record the best value is -1, which keeps it apart from a real score of 0, while
    // a total of nothing is simply 0.
    EXPECT_EQ(p.getBestAdventureStat(kScore, true, true), -1);
    EXPECT_EQ(p.getTotalAdventureStat(kScore, true, true), 0);
    EXPECT_EQ(p.getTrophyPoints("AdventureVale"), 0);
    EXPECT_FALSE(p.getTrophyScore(0, "Bronze", "Silver"));
    EXPECT_FALSE(p.hasWonAdventureWithClass(-1, "ClassWarden"));
    setVar("NewUserName", "Ann");
    ASSERT_TRUE(p.create());
    SimpleData jester;
    jester.setDefinition("ClassJester");
    SimpleData warden;
    warden.setDefinition("ClassWarden");
    p.recordWin("AdventureVale", scoreBlock(400), block(29, 5), &jester);
    p.recordWin("AdventureVale", scoreBlock(300), block(29, 1), &warden);
    p.recordWin("AdventureVale", scoreBlock(700), block(29, 9), &warden);
    p.recordWin("AdventureFen", scoreBlock(200), block(29, 0), nullptr);
    // Each win can only widen the stored range: the scores 400, 300 and 700 leave 300 as lowest
    // and 700 as highest. At index 3 the fun blocks hold 8, 4 and 12, so 4 and 12 remain.
    EXPECT_EQ(p.getAdventureStat(0, kScore, false, true), 300);
    EXPECT_EQ(p.getAdventureStat(0, kScore, true, true), 700);
    EXPECT_EQ(p.getAdventureStat(0, 3, false, false), 4);
    EXPECT_EQ(p.getAdventureStat(0, 3, true, false), 12);
    // Outside the selected block, or past the records: 0.
    const std::initializer_list<std::tuple<int, int, bool>> outside = {
        {0, 114, true}, {0, 29, false}, {0, -1, true}, {2, 0, true}, {-1, 0, false}};
    // The first two cases are one past the end of each block, 114 and 29. Adventure 2 is one past
    // the two records.
    for (auto [adventure, stat, characterBlock] : outside)
        EXPECT_EQ(p.getAdventureStat(adventure, stat, true, characterBlock), 0);
    EXPECT_EQ(p.getBestAdventureStat(kScore, true, true), 700);
    // Asked for the lowest, the query takes the smallest of the adventures' lowest values, 200 of
    // 300 and 200. The total adds the highest ones, 700 + 200.
    EXPECT_EQ(p.getBestAdventureStat(kScore, false, true), 200);
    EXPECT_EQ(p.getTotalAdventureStat(kScore, true, true), 900);
    // ClassJester leaves no class in the record, and the second win with ClassWarden does not list
    // it twice.
    EXPECT_EQ(p.getAdventure(0)->classes, Array<String>{"ClassWarden"});
    EXPECT_TRUE(p.hasWonAdventureWithClass(0, "CLASSWARDEN"));
    EXPECT_FALSE(p.hasWonAdventureWithClass(1, "ClassWarden"));
    EXPECT_EQ(p.findAdventureIndexByName("AdventureFen"), 1);
    EXPECT_EQ(p.findAdventureIndexByName("AdventureHome"), -1);
    EXPECT_EQ(p.findAdventureData(nullptr), nullptr);
}

TEST_F(ProfileTest, ANameBecomesAPlainFileNameBeforeItNamesAFile)
{
    const std::pair<const char*, const char*> cases[] = {
        {"Ann", "Ann"},
        {"../../x", "x"},
        {"chars/../Ann.usr", "Ann"},
        {"..\\..\\Bea", "Bea"},
        {".hidden", "hidden"},
        {"..", ""},
        {"...", ""},
        {"a/", ""},
        {"", ""},
        {"Ann.chr", "Ann"},
    };
    // The reduction keeps what follows the last slash of either kind, drops leading dots and cuts
    // the extension. So .hidden becomes hidden, while names made only of dots end up empty.
    for (auto [typed, reduced] : cases)
        EXPECT_EQ(UserProfile::reduceName(typed), reduced) << typed;

    setVar("NewUserName", "..");
    EXPECT_FALSE(UserProfile::verifyNewName());
    EXPECT_EQ(var("LastError"), "$$ErrorUserNameEmpty$$");
    UserProfile none;
    // create refuses the empty name itself, so it does not depend on the caller having verified it
    // first.
    EXPECT_FALSE(none.create());

    setVar("NewUserName", "../../evil.usr");
    EXPECT_TRUE(UserProfile::verifyNewName());
    UserProfile p;
    ASSERT_TRUE(p.create());
    ASSERT_TRUE(p.save());
    EXPECT_TRUE(userFileExists("chars/evil.usr"));
    EXPECT_FALSE(std::filesystem::exists(tmp.path() / "data/Zornhold/evil.usr"));
    setVar("LastError", "");
    // This reduces to EVIL, which counts as used because of evil.usr: names are compared without
    // regard to case.
    setVar("NewUserName", "chars/EVIL");
    EXPECT_FALSE(UserProfile::verifyNewName());
    EXPECT_EQ(var("LastError"), "$$ErrorUserNameUsed$$");

    // A file's stored name only shows: the profile keeps the name it was loaded under.
    Fixture f(51);
    f.str("../../../outside");
    f.i(0);
    f.names({});
    f.counted(0, 0);
    // The three zeros are the counts of adventures, kills and deaths, which completes the smallest
    // file of version 51.
    f.i(0), f.i(0), f.i(0);
    writeUserFile("chars/Cid.usr", f.s);
    UserProfile cid;
    ASSERT_TRUE(cid.load("Cid"));
    EXPECT_EQ(cid.getName(), "Cid");
    EXPECT_EQ(cid.getStoredName(), "../../../outside");
    // The save must go to the file of the loaded name. The stored name is written back as text and
    // takes no part in the path.
    ASSERT_TRUE(cid.save());
    EXPECT_FALSE(std::filesystem::exists(tmp.path() / "data/outside.usr"));
    UserProfile again;
    ASSERT_TRUE(again.load("Cid"));
    EXPECT_EQ(again.getStoredName(), "../../../outside");
}

TEST_F(ProfileTest, AProfileThatDoesNotReadWholeFailsWithOneLineAndLeavesTheProfileAsItWas)
{
    const PackedData good = writeFixture(51);
    const std::string bytes(good.getData(), static_cast<size_t>(good.getSize()));
    std::vector<std::pair<std::string, std::string>> damaged;
    // The cuts fall inside the version, right behind it, inside the name, in the middle and one
    // byte before the end, where only the last death count is incomplete.
    for (size_t n : {size_t(1), size_t(3), size_t(4), size_t(10), bytes.size() / 2, bytes.size() - 1})
        damaged.emplace_back("cut to " + std::to_string(n), bytes.substr(0, n));
    damaged.emplace_back("a byte after the end", bytes + '\0');
    std::string huge = bytes;
    // The offset is 4 for the version, 13 for the name with its zero and 4 for the difficulty. The
    // four bytes give 2147483647, far more names than the file could hold.
    huge.replace(4 + 13 + 4, 4, std::string("\xff\xff\xff\x7f", 4)); // the unlocked count
    damaged.emplace_back("an unlocked count past the bytes", huge);
    std::string negative = bytes;
    negative.replace(4 + 13 + 4, 4, std::string("\xff\xff\xff\xff", 4));
    damaged.emplace_back("a negative count", negative);
    std::string version = bytes;
    version[0] = 52;
    damaged.emplace_back("a version from the future", version);
    std::string difficulty = bytes;
    // Byte 17 is the lowest byte of the difficulty, right behind the version and the name.
    difficulty[4 + 13] = 9;
    damaged.emplace_back("a difficulty out of range", difficulty);

    setVar("NewUserName", "Ann");
    UserProfile p;
    ASSERT_TRUE(p.create());
    // The profile gets contents of its own first, so that a failed load can be seen to have
    // replaced none of them.
    p.unlock("Keep");
    p.recordKill(indexOf("ArchWolf"));
    for (const auto& [what, file] : damaged) {
        SCOPED_TRACE(what);
        tmp.write(userFile("chars/bad.usr"), file);
        ReportCapture capture;
        EXPECT_FALSE(p.load("bad"));
        EXPECT_EQ(capture.errors().size(), 1u);
        // One error and one report in total mean that nothing else was logged beside it.
        EXPECT_EQ(capture.count(), 1u);
        EXPECT_EQ(p.getName(), "Ann");
        EXPECT_EQ(p.getUnlocked(), Array<String>{"Keep"});
        EXPECT_EQ(p.getKillCount("ArchWolf"), 1);
        // Several of the damaged files hold a whole AdventureVale record before the fault, so what
        // was already read must be discarded too.
        EXPECT_EQ(p.getNumAdventures(), 0);
    }
    // A missing file says nothing.
    ReportCapture capture;
    EXPECT_FALSE(p.load("nobody"));
    EXPECT_EQ(capture.count(), 0u);
}

TEST_F(ProfileTest, ASaveThatCannotBeWrittenReportsItAndKeepsTheOldFile)
{
    setVar("NewUserName", "Ann");
    UserProfile p;
    ASSERT_TRUE(p.create());
    ASSERT_TRUE(p.save());
    const std::string before = readUserFile("chars/Ann.usr");
    // The added names make the new file longer than the old one, so it cannot fit under a limit of
    // the old size.
    for (int i = 0; i < 50; ++i)
        p.unlock(String::format("Bestiary%d", i));
    {
        ReportCapture capture;
        // The limit lasts only to the end of this block. It lets exactly the old size be written,
        // so a save straight into the old file would have changed it before failing.
        FileSizeLimit full(static_cast<rlim_t>(before.size()));
        EXPECT_FALSE(p.save());
        EXPECT_EQ(capture.errors().size(), 1u);
    }
    EXPECT_EQ(readUserFile("chars/Ann.usr"), before);
    // A profile without a name writes nothing, never "chars/.usr".
    UserProfile nameless;
    ReportCapture capture;
    EXPECT_FALSE(nameless.save());
    EXPECT_EQ(capture.count(), 1u);
    EXPECT_FALSE(userFileExists("chars/.usr"));
}

TEST_F(ProfileTest, ASkillLevelIsBoughtWithExactlyItsCostAndNotWithLess)
{
    setVar("NewUserName", "Ann");
    UserProfile p;
    ASSERT_TRUE(p.create());
    SkillDefinition definition;
    definition.statReq = kCharacterStatNone;
    definition.baseCost = 2;
    definition.costIncreasePerLevel = 1;
    SkillBase skill;
    skill.setDefinition(&definition);
    // The position gives the skill the stat slot in which its level is stored.
    skill.setPosition(1, 3);
    const int stat = skill.getSkillStat();
    ASSERT_GT(stat, 0);
    // The first level costs 2, the second 3.
    p.getStats().set(kSkillPoints, 4);
    EXPECT_TRUE(p.buySkillLevel(skill));
    EXPECT_EQ(p.getStat(stat), 1);
    EXPECT_EQ(p.getStat(kSkillPoints), 2);
    // Two points are left and the second level costs 3, so neither the level nor the points may
    // change.
    EXPECT_FALSE(p.buySkillLevel(skill));
    EXPECT_EQ(p.getStat(stat), 1);
    EXPECT_EQ(p.getStat(kSkillPoints), 2);
    p.getStats().set(kSkillPoints, 3);
    EXPECT_TRUE(p.buySkillLevel(skill));
    EXPECT_EQ(p.getStat(stat), 2);
    EXPECT_EQ(p.getStat(kSkillPoints), 0);
    // Each purchase is saved.
    UserProfile back;
    ASSERT_TRUE(back.load("Ann"));
    // The test never calls save after buying, so level 2 can only be in the file because the
    // purchases wrote it.
    EXPECT_EQ(back.getStat(stat), 2);
    // A skill with no slot of its own buys nothing.
    SkillBase unplaced;
    unplaced.setDefinition(&definition);
    // Ten points would pay for the level, which leaves the missing slot as the reason for the
    // refusal.
    p.getStats().set(kSkillPoints, 10);
    EXPECT_FALSE(p.buySkillLevel(unplaced));
    EXPECT_EQ(p.getStat(kSkillPoints), 10);
}
