// The saved player statistics over the sample database: the record holders of
// each rule, the file's forms by version and damaged files.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/SavedPlayerStats.h"
#include "engine/data/PackedData.h"
#include "engine/files/FileSystem.h"
#include "game/defs/CharacterClass.h"
#include "game/defs/GameDefinitions.h"
#include "game/enums/NameTables.h"
#include "tests/game/world/MapFixture.h"
#include "tests/support/ReportCapture.h"

namespace {

// The list is a global object that the tests reach through the list pointer. The pointer goes
// stale whenever the global is destroyed, so restart() sets it again.
class SavedStatsTest : public MapTest {
protected:
    void SetUp() override
    {
        MapTest::SetUp();
        if (HasFatalFailure())
            return;
        SavedPlayerStatsList::create();
        list = gSavedPlayerStatsList;
        // The index comes from the sample database, so it is looked up after the base SetUp and
        // not written as a number.
        wolf = entry("GreyWolf")->getIndex();
    }
    void TearDown() override
    {
        // The list goes before the world and definitions that the base fixture tears down.
        SavedPlayerStatsList::destroy();
        MapTest::TearDown();
    }

    // An empty list again.
    void restart()
    {
        SavedPlayerStatsList::destroy();
        SavedPlayerStatsList::create();
        list = gSavedPlayerStatsList;
    }
    // The list owns the record and the reference is for filling it in afterwards. It stays good
    // while more records are added, which the tests use, but not past restart().
    SavedPlayerStats& add(const char* name, const char* covenant = "Oakhold")
    {
        auto record = std::make_unique<SavedPlayerStats>();
        record->playerName = name;
        record->covenantName = covenant;
        // No class, so the holder texts are the names alone.
        record->normal.set(kCharacterStatClass, -1);
        return *list->add(std::move(record));
    }
    std::string holder(int type, int index, int* value = nullptr) const
    {
        String text;
        // A number that no test expects, so a call that leaves the value unwritten is noticed.
        int v = -12345;
        list->getRecordHolder(type, index, text, v);
        if (value)
            *value = v;
        return text.c_str();
    }
    // A monster pair: the type's entry, its level, rarity and the player's level then.
    void monster(SavedPlayerStats& r, int stat, int entryIndex, int level, int playerLevel = 1)
    {
        r.fun.set(stat, entryIndex);
        // The monster's level takes the low 16 bits and the player's level the bits above: level 6
        // against player level 9 is 6 + 9 * 65536 = 589830.
        r.fun.set(stat + 1, level | (playerLevel << 16));
    }
    // Rates the same kind of pair that monster() stores, placed at index 0. The tests use it to
    // confirm their assumptions about the sample wolf before they rely on which record should win.
    int killValue(int level, int playerLevel, bool atLevel) const
    {
        Stats s;
        s.resize(2);
        s.set(0, wolf);
        s.set(1, level | (playerLevel << 16));
        return gGameDefinitions->getStatKillValue(s, 0, atLevel);
    }

    SavedPlayerStatsList* list = nullptr;
    int wolf = -1;
};

TEST_F(SavedStatsTest, EachStatisticFindsItsHolderByItsOwnRule)
{
    const int fun = kStatTypeGlobalFun;
    const int normal = kStatTypeGlobalNormal;
    // The monster rules need a weak and a strong kill of positive value.
    ASSERT_GT(killValue(2, 1, false), 0);
    // If levels 2 and 8 were worth the same, the weakest and strongest checks below would be
    // decided by the order of adding and prove nothing.
    ASSERT_LT(killValue(2, 1, false), killValue(8, 1, false));

    {
        SCOPED_TRACE("equal kills keep the first record; a later higher one takes over");
        add("Ann").fun.set(kCharacterFunStatKills, 5);
        add("Bo").fun.set(kCharacterFunStatKills, 5);
        // Bo ties with Ann at 5, and a tie does not displace the holder.
        EXPECT_EQ(holder(fun, kCharacterFunStatKills), "Ann (Oakhold)");
        add("Cy").fun.set(kCharacterFunStatKills, 6);
        int value = 0;
        EXPECT_EQ(holder(fun, kCharacterFunStatKills, &value), "Cy (Oakhold)");
        EXPECT_EQ(value, 6);
    }
    restart();
    {
        SCOPED_TRACE("days before milliseconds");
        SavedPlayerStats& ann = add("Ann");
        ann.fun.set(kCharacterFunStatTimePlayedDays, 2);
        // 80,000,000 ms is a little over 22 hours. Ann would win on milliseconds alone, but Bo's
        // three days beat her two.
        ann.fun.set(kCharacterFunStatTimePlayedMilliSeconds, 80000000);
        add("Bo").fun.set(kCharacterFunStatTimePlayedDays, 3);
        EXPECT_EQ(holder(fun, kCharacterFunStatTimePlayedMilliSeconds), "Bo (Oakhold)");
        SavedPlayerStats& cy = add("Cy");
        cy.fun.set(kCharacterFunStatTimePlayedDays, 3);
        cy.fun.set(kCharacterFunStatTimePlayedMilliSeconds, 1);
        // Cy and Bo both have three days, so the single millisecond decides.
        EXPECT_EQ(holder(fun, kCharacterFunStatTimePlayedMilliSeconds), "Cy (Oakhold)");
    }
    restart();
    {
        SCOPED_TRACE("the weakest killer wins and none never does, the packed half as its pair");
        monster(add("Strong"), kCharacterFunStatWeakestMonsterKilledBy, wolf, 8);
        SavedPlayerStats& weak = add("Weak");
        monster(weak, kCharacterFunStatWeakestMonsterKilledBy, wolf, 2);
        // The entry index -1 stands for no killer. It must not be taken as the lowest value, or
        // None would win here.
        monster(add("None"), kCharacterFunStatWeakestMonsterKilledBy, -1, 0);
        EXPECT_EQ(holder(fun, kCharacterFunStatWeakestMonsterKilledBy), "Weak (Oakhold)");
        // Asking for the packed half gives the holder of the whole pair, not of the largest or
        // smallest packed number.
        EXPECT_EQ(holder(fun, kCharacterFunStatWeakestMonsterKilledByInfo), "Weak (Oakhold)");
        // A pair that changes is measured again.
        ASSERT_GT(killValue(12, 1, false), killValue(8, 1, false));
        // Weak now has level 12 against Strong's 8. The earlier query already measured this
        // record, so a value remembered from then would still name Weak.
        monster(weak, kCharacterFunStatWeakestMonsterKilledBy, wolf, 12);
        EXPECT_EQ(holder(fun, kCharacterFunStatWeakestMonsterKilledBy), "Strong (Oakhold)");
    }
    restart();
    {
        SCOPED_TRACE("a first record without a killer gives way to any killer");
        monster(add("None"), kCharacterFunStatWeakestMonsterKilledBy, -1, 0);
        int value = 0;
        EXPECT_EQ(holder(fun, kCharacterFunStatWeakestMonsterKilledBy, &value), "None (Oakhold)");
        // With no other record None holds the place by default, and the value is its stored entry
        // index.
        EXPECT_EQ(value, -1);
        monster(add("Strong"), kCharacterFunStatWeakestMonsterKilledBy, wolf, 8);
        EXPECT_EQ(holder(fun, kCharacterFunStatWeakestMonsterKilledBy), "Strong (Oakhold)");
    }
    restart();
    {
        SCOPED_TRACE("the strongest defeated and the strongest killer by their kill values");
        monster(add("Weak"), kCharacterFunStatStrongestMonsterDefeated, wolf, 2);
        monster(add("Strong"), kCharacterFunStatStrongestMonsterDefeated, wolf, 8);
        // Stronger has the killer pair alone and must not count among the defeated, where Strong
        // is expected.
        monster(add("Stronger"), kCharacterFunStatStrongestMonsterKilledBy, wolf, 8);
        EXPECT_EQ(holder(fun, kCharacterFunStatStrongestMonsterDefeated), "Strong (Oakhold)");
        EXPECT_EQ(holder(fun, kCharacterFunStatStrongestMonsterDefeatedInfo), "Strong (Oakhold)");
        EXPECT_EQ(holder(fun, kCharacterFunStatStrongestMonsterKilledBy), "Stronger (Oakhold)");
    }
    restart();
    {
        SCOPED_TRACE("the toughest battle is measured against the player's level then");
        ASSERT_GT(killValue(6, 1, true), killValue(6, 9, true));
        // Both fought a level 6 wolf, but it counts for more against a level 1 player. The novice
        // is added second, so the win cannot come from being first in the list.
        monster(add("Veteran"), kCharacterFunStatToughestBattleWon, wolf, 6, 9);
        monster(add("Novice"), kCharacterFunStatToughestBattleWon, wolf, 6, 1);
        EXPECT_EQ(holder(fun, kCharacterFunStatToughestBattleWon), "Novice (Oakhold)");
    }
    restart();
    {
        SCOPED_TRACE("levels first, experience between equal levels");
        SavedPlayerStats& ann = add("Ann");
        ann.normal.set(kCharacterStatLevel, 4);
        // Ann has the most experience but a lower level, so experience must not be compared before
        // levels. Cy then beats Bo by 101 to 100.
        ann.normal.set(kCharacterStatXp, 900);
        SavedPlayerStats& bo = add("Bo");
        bo.normal.set(kCharacterStatLevel, 5);
        bo.normal.set(kCharacterStatXp, 100);
        SavedPlayerStats& cy = add("Cy");
        cy.normal.set(kCharacterStatLevel, 5);
        cy.normal.set(kCharacterStatXp, 101);
        int value = 0;
        EXPECT_EQ(holder(normal, kCharacterStatLevel, &value), "Cy (Oakhold)");
        // The value is the level asked for, not the experience that broke the tie.
        EXPECT_EQ(value, 5);
    }
    restart();
    {
        SCOPED_TRACE("the other block");
        add("Ann").other.set(kStatOtherIndexDps, 300);
        add("Bo").other.set(kStatOtherIndexDps, 700);
        EXPECT_EQ(holder(kStatTypeGlobalOther, kStatOtherIndexDps), "Bo (Oakhold)");
    }
}

TEST_F(SavedStatsTest, TheHolderNamesItsClassOnlyWhenTheClassExists)
{
    // Starts at 7 so that the 0 below must have been written by the call.
    int value = 7;
    EXPECT_EQ(holder(kStatTypeGlobalFun, kCharacterFunStatKills, &value), "-");
    EXPECT_EQ(value, 0) << "an empty list";

    const CharacterClass* warden = gGameDefinitions->findCharacterClassByEntryName("ClassWarden");
    ASSERT_NE(warden, nullptr);
    SavedPlayerStats& ann = add("Ann", "Oakhold");
    ann.normal.set(kCharacterStatClass, warden->classIndex);
    ann.normal.set(kCharacterStatMoney, 10);
    // The text between the dollar signs is expected as it stands, not replaced by a translation.
    EXPECT_EQ(holder(kStatTypeGlobalNormal, kCharacterStatMoney),
              "Ann (" + std::string(warden->name.c_str()) + " $$JournalFrom$$ Oakhold)");
    // An index with no class behind it gives the same short form as the -1 that add() sets.
    ann.normal.set(kCharacterStatClass, 999);
    EXPECT_EQ(holder(kStatTypeGlobalNormal, kCharacterStatMoney), "Ann (Oakhold)");
}

// A file of the version: two records, value i of a block being base + i.
std::string statsFile(int version, int normalValues, int funValues, bool counted, int records = 2)
{
    // The layout is version and record count, then two names, the normal block and the fun block
    // for each record. With counted set, each block is preceded by its own length.
    PackedData s;
    s.writeInt(version, 32);
    s.writeInt(records, 32);
    for (int r = 0; r < records; ++r) {
        s.writeString(String::format("Hero%d", r));
        s.writeString("Oakhold");
        if (counted)
            s.writeInt(normalValues, 32);
        // The added 1 keeps every value above zero, so a value read from the file cannot be
        // mistaken for the zeros that fill a short block.
        for (int i = 0; i < normalValues; ++i)
            s.writeInt(100 * r + i + 1, 32);
        if (counted)
            s.writeInt(funValues, 32);
        for (int i = 0; i < funValues; ++i)
            s.writeInt(1000 + i, 32);
    }
    // Built with its size because the 32-bit numbers contain zero bytes.
    return std::string(s.getData(), static_cast<size_t>(s.getSize()));
}

TEST_F(SavedStatsTest, OlderFilesHoldShorterPlainBlocksAndTheRestReadsAsZero)
{
    // Without counts the block lengths must follow from the version. With counts the file's length
    // may differ from today's: in the version 50 row 120 normal values are written and 114 kept,
    // and the other six must be skipped for the fun count to be found.
    struct Case {
        int version;
        int normalValues;
        int funValues;
        bool counted;
        int normalKept;
        int funKept;
    };
    const Case cases[] = {
        {12, 111, 17, false, 111, 17}, {13, 112, 17, false, 112, 17}, {23, 112, 19, false, 112, 19},
        {40, 112, 25, false, 112, 25}, {42, 113, 25, false, 113, 25}, {49, 114, 28, false, 114, 28},
        {50, 120, 10, true, 114, 10},  {57, 114, 29, true, 114, 29},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        SavedPlayerStatsList fresh;
        const std::string bytes = statsFile(c.version, c.normalValues, c.funValues, c.counted);
        ReportCapture report;
        EXPECT_TRUE(fresh.read(bytes.data(), static_cast<int>(bytes.size())));
        EXPECT_TRUE(report.errors().empty());
        ASSERT_EQ(fresh.getCount(), 2);
        // The second record is checked because it reads correctly just when the first one was
        // consumed to its exact length.
        const SavedPlayerStats& second = *fresh.getRecord(1);
        EXPECT_EQ(second.playerName, "Hero1");
        EXPECT_EQ(second.covenantName, "Oakhold");
        for (int i = 0; i < SavedPlayerStats::kNormalCount; ++i)
            ASSERT_EQ(second.normal.get(i), i < c.normalKept ? 100 + i + 1 : 0) << i;
        for (int i = 0; i < SavedPlayerStats::kFunCount; ++i)
            ASSERT_EQ(second.fun.get(i), i < c.funKept ? 1000 + i : 0) << i;
        // The files written here carry no such block.
        for (int i = 0; i < SavedPlayerStats::kOtherCount; ++i)
            ASSERT_EQ(second.other.get(i), 0);
    }
}

TEST_F(SavedStatsTest, ADamagedFileKeepsTheRecordsBeforeTheFaultAndReportsOnce)
{
    const std::string whole = statsFile(50, 114, 29, true, 3);
    PackedData tooMany;
    tooMany.writeInt(50, 32);
    // The header alone, one record past the cap.
    tooMany.writeInt(SavedPlayerStatsList::kMaxRecords + 1, 32);
    const std::string overCap(tooMany.getData(), static_cast<size_t>(tooMany.getSize()));
    std::string beyondBytes = whole;
    // 9,000 records: within the cap, far beyond the bytes.
    beyondBytes[4] = 0x28;
    // The count is in bytes 4 to 7, low byte first, so 0x28 and 0x23 make 0x2328, which is 9000.
    beyondBytes[5] = 0x23;
    std::string hugeBlock = whole;
    // The first record's normal count, after its two names.
    const size_t firstCount = 8 + std::string("Hero0").size() + 1 + std::string("Oakhold").size() + 1;
    // Byte 25 is the top byte of that count, which turns 114 into 268,435,570 values.
    hugeBlock[firstCount + 3] = 0x10;
    std::string negative = whole;
    // The top byte of the record count: setting its high bit makes the number negative.
    negative[7] = static_cast<char>(0x80);
    struct Case {
        const char* what;
        std::string bytes;
        int kept;
    };
    // Cutting 9 bytes removes the last two fun values and part of a third, and the incomplete
    // record is dropped whole. A stray byte at the end costs no record but is still reported.
    const Case cases[] = {
        {"cut inside the third record", whole.substr(0, whole.size() - 9), 2},
        {"bytes after the last record", whole + "x", 3},
        {"more records than the cap", overCap, 0},
        {"more records than bytes", beyondBytes, 0},
        {"a negative count", negative, 0},
        {"a block count beyond the bytes", hugeBlock, 0},
        {"nothing but the version", whole.substr(0, 4), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // load() appends, so each case needs an empty list. The list member is stale from here on,
        // which is why the loop uses the global.
        SavedPlayerStatsList::destroy();
        SavedPlayerStatsList::create();
        tmp.write("data/Zornhold/User/chars/global.sts", c.bytes);
        ReportCapture report;
        gSavedPlayerStatsList->load();
        EXPECT_EQ(gSavedPlayerStatsList->getCount(), c.kept);
        EXPECT_EQ(report.errors().size(), 1u) << report.joined();
    }
}

TEST_F(SavedStatsTest, TheFileInTheUserFolderIsAppendedAndAMissingOneChangesNothing)
{
    // A record already in the list, to show that neither a missing file nor a later load removes
    // it.
    add("Ann");
    {
        ReportCapture report;
        list->load();
        EXPECT_EQ(list->getCount(), 1);
        EXPECT_EQ(report.count(), 0u);
    }
    ASSERT_TRUE(gFileSystem->writeFileAtomic(SavedPlayerStatsList::kFileName, kDirUser, [] {
        const std::string bytes = statsFile(51, 114, 29, true);
        // The size is given so that zero bytes do not cut the contents short.
        return String(bytes.c_str(), bytes.size());
    }()));
    list->load();
    ASSERT_EQ(list->getCount(), 3);
    // Ann keeps index 0 and the file's two records follow in file order.
    EXPECT_EQ(list->getRecord(1)->playerName, "Hero0");
    EXPECT_EQ(list->getRecord(2)->playerName, "Hero1");
    // The same file again adds its two records a second time: 3 + 2 = 5.
    list->load();
    EXPECT_EQ(list->getCount(), 5) << "records are appended without looking for duplicates";
}

} // namespace
