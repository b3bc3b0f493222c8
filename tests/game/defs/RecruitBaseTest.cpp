/*
 * Checks that a recruit survives saving and loading, across save versions and with names or counts
 * that do not fit. In memory its monster type, enhancements and skills are entry indices, while
 * current saves hold names, so loading has to look each name up again. A save holds monster type,
 * stats, inventory, enhancement count and names, name seed, then skill count and names; the tests
 * that write one by hand must keep that order.
 */
#include <gtest/gtest.h>

#include "CreatureDefsFixture.h"
#include "engine/data/PackedData.h"
#include "game/defs/InventoryBase.h"
#include "game/defs/ItemBase.h"
#include "game/defs/MonsterType.h"
#include "game/defs/RecruitBase.h"
#include "game/defs/SkillDefinition.h"

namespace {

const char* const kRecruits = R"(
Pack { Type MonsterArchetype NpcType Gambler InitChance 1 SpawnChance 1 }
Sellsword { Type MonsterType Archetype Pack Name "$$Sellsword$$" MinLevel 1 MaxLevel 9 Rarity Normal }
Tough { Type MonsterEnhancement }
Swift { Type MonsterEnhancement }
Cut { Type Skill }
Jab { Type Skill }
)";

struct TestInventory : InventoryBase {
    void setOwner(ItemOwner* o) override { owner = o; }
    ItemOwner* getOwner() override { return owner; }
    ItemBase* createItem() override { return new ItemBase(); }
    PackedDataObject* getItemBaseline() override { return nullptr; }
    ItemOwner* owner = nullptr;
};

struct TestRecruit : RecruitBase {
    TestRecruit() { inventory = new TestInventory(); }
};

class RecruitTest : public CreatureDefsTest {
protected:
    void SetUp() override
    {
        CreatureDefsTest::SetUp();
        // The skill entries name no enumeration values: their reports are not what is tested here.
        load(kRecruits);
        // Leaves only the reports made by the test body, so a later count of 0 means that saving
        // and loading were silent.
        capture.clear();
    }
    static int index(const char* name) { return entry(name)->getIndex(); }
};

} // namespace

TEST_F(RecruitTest, ARecruitRoundTripsByName)
{
    TestRecruit recruit;
    recruit.monsterType = index("Sellsword");
    recruit.stats.set(kCharacterStatLevel, 7);
    recruit.stats.set(kCharacterStatLives, 2);
    recruit.enhancements = {index("Tough"), -1, index("Swift")};
    recruit.skills = {index("Jab"), index("Cut")};
    // The top bit is set, so a seed narrowed below 32 bits on its way through the file would not
    // compare equal.
    recruit.nameSeed = 0xDEADBEEFu;
    PackedData file;
    recruit.write(file);

    file.rewind();
    TestRecruit copy;
    ASSERT_TRUE(copy.read(60, file));
    // Nothing left over shows that read takes exactly as much as write produced.
    EXPECT_TRUE(file.isReadWhole());
    EXPECT_EQ(copy.monsterType, recruit.monsterType);
    EXPECT_EQ(copy.getMonsterType(), gGameDefinitions->findMonsterType("Sellsword"));
    EXPECT_EQ(copy.stats.get(kCharacterStatLevel), 7);
    EXPECT_EQ(copy.stats.get(kCharacterStatLives), 2);
    // An index that names no entry is written empty and reads back as -1.
    EXPECT_EQ(copy.enhancements, recruit.enhancements);
    EXPECT_EQ(copy.skills, recruit.skills);
    EXPECT_EQ(copy.nameSeed, 0xDEADBEEFu);
    ASSERT_EQ(copy.getNumSkills(), 2);
    EXPECT_EQ(copy.getSkill(0), index("Jab"));
    // The two skills sit at 0 and 1, so 2 is the first index past the end.
    EXPECT_EQ(copy.getSkill(-1), -1);
    EXPECT_EQ(copy.getSkill(2), -1);
    EXPECT_EQ(capture.count(), 0u);
}

TEST_F(RecruitTest, NamesTheDatabaseNoLongerHasReadAsMinusOne)
{
    PackedData file;
    file.writeString(""); // no monster type
    Stats stats;
    stats.resize(kSkillStatCount);
    stats.writeCounted(file);
    TestInventory().write(file, true);
    file.writeUInt(0, 32);
    file.writeUInt(5, 32);
    file.writeUInt(2, 32);
    // "Retired" matches no entry but keeps its place as -1, so Cut stays in the second slot.
    file.writeString("Retired");
    file.writeString("Cut");
    file.rewind();
    TestRecruit recruit;
    // A preset value, so the -1 expected below must come from read and not from the constructor.
    recruit.monsterType = 3;
    ASSERT_TRUE(recruit.read(60, file));
    EXPECT_EQ(recruit.monsterType, -1);
    EXPECT_EQ(recruit.getMonsterType(), nullptr);
    EXPECT_EQ(recruit.skills, (Array<int>{-1, index("Cut")}));
    EXPECT_EQ(recruit.nameSeed, 5u);
}

TEST_F(RecruitTest, OldSaveVersionsHoldAFixedNumberOfStats)
{
    // The cases sit on both sides of each change: the stored count grows between versions 12 and
    // 13, 40 and 41, and 42 and 43.
    struct Case {
        int version;
        int stored;
    } cases[] = {{49, 114}, {45, 114}, {43, 114}, {42, 113}, {41, 113}, {40, 112}, {13, 112}, {12, 111}, {1, 111}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        EXPECT_EQ(RecruitBase::getStoredStatCount(c.version), c.stored);
        PackedData file;
        // Versions before 38 number the monster type.
        if (c.version >= 38)
            file.writeString("Sellsword");
        else
            file.writeInt(index("Sellsword"), 32);
        // No count precedes these stats, so the reader must know from the version how many to
        // take; one too many or too few would shift all later fields. Each value carries its
        // index, so the last of 114 is 1113.
        for (int i = 0; i < c.stored; ++i)
            file.writeInt(1000 + i, 32);
        TestInventory().write(file, true);
        file.writeUInt(0, 32);
        file.writeUInt(9, 32);
        file.writeUInt(0, 32);
        file.rewind();
        TestRecruit recruit;
        recruit.stats.fill(-7);
        ASSERT_TRUE(recruit.read(c.version, file));
        EXPECT_TRUE(file.isReadWhole());
        EXPECT_EQ(recruit.monsterType, index("Sellsword"));
        EXPECT_EQ(recruit.stats.get(c.stored - 1), 1000 + c.stored - 1);
        // What the file does not hold keeps its value.
        for (int i = c.stored; i < kSkillStatCount; ++i)
            EXPECT_EQ(recruit.stats.get(i), -7) << i;
        EXPECT_EQ(recruit.nameSeed, 9u);
    }
}

TEST_F(RecruitTest, CountsFromFilesAreBoundedByTheData)
{
    // 0xFFFFFFFF would be -1 as a signed int, 0x7FFFFFFF is the largest signed int, and 3 is
    // plausible but still more than the single name that follows.
    for (uint32_t count : {0xFFFFFFFFu, 0x7FFFFFFFu, 3u}) {
        SCOPED_TRACE(count);
        PackedData file;
        file.writeString("");
        Stats stats;
        stats.resize(kSkillStatCount);
        stats.writeCounted(file);
        TestInventory().write(file, true);
        file.writeUInt(count, 32);
        file.writeString("Tough"); // one name where the count claims more
        file.rewind();
        TestRecruit recruit;
        // After the failed read the list must be empty, holding neither these old values nor the
        // one name that could be read.
        recruit.enhancements = {1, 2};
        capture.clear();
        EXPECT_FALSE(recruit.read(60, file));
        EXPECT_TRUE(file.isBad());
        EXPECT_TRUE(recruit.enhancements.empty());
        EXPECT_GE(capture.count(), 1u);
    }
}

TEST_F(RecruitTest, DamagePerSecondOfTheStats)
{
    TestRecruit recruit;
    recruit.stats.set(kCharacterStatMinDamage, 4);
    recruit.stats.set(kCharacterStatMaxDamage, 8);
    recruit.stats.set(kCharacterStatAttackSpeed, 1500);
    EXPECT_FLOAT_EQ(recruit.getDamagePerSecond(), gGameDefinitions->getDamagePerSecond(&recruit.stats));
    // The average hit is (4 + 8) / 2 = 6 and an attack speed of 1500 acts as 1.5 seconds, so 6 /
    // 1.5 = 4.
    EXPECT_FLOAT_EQ(recruit.getDamagePerSecond(), 4.0f);
}
