#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "engine/data/PackedData.h"
#include "game/defs/GateInfoList.h"
#include "tests/support/ReportCapture.h"

namespace {

// Levels with an area each; areas belong to sections; level n + 1 lies on side 1
// of level n unless the test cuts the link.
struct TestWorld : GateWorld {
    int getNumLevels() const override { return static_cast<int>(levelArea.size()); }
    int getDifficultyLevel() const override { return difficulty; }
    bool isGateLevel(int level) const override
    {
        for (const auto& [area, gate] : areaGate)
            if (gate == level)
                return true;
        return false;
    }
    int getNumSections() const override { return static_cast<int>(sectionFirstArea.size()); }
    int getSectionFirstArea(int section) const override { return sectionFirstArea.at(static_cast<size_t>(section)); }
    int getAreaSection(int area) const override { return areaSection.at(area); }
    int getAreaGateLevel(int area) const override
    {
        auto it = areaGate.find(area);
        return it == areaGate.end() ? -1 : it->second;
    }
    int getLevelArea(int level) const override
    {
        return level >= 0 && level < getNumLevels() ? levelArea[static_cast<size_t>(level)] : -1;
    }
    int getConnectedLevel(int level, int side) const override
    {
        auto it = north.find(level);
        return side == 1 && it != north.end() ? it->second : -1;
    }
    String getLevelName(int level) const override { return String::format("Level %d", level); }

    int difficulty = 0;
    std::vector<int> levelArea;
    std::vector<int> sectionFirstArea;
    std::map<int, int> areaSection;
    std::map<int, int> areaGate;
    std::map<int, int> north;
};

// Section 0: area 0 (levels 0-2, gate 2) leads north to area 1 (levels 3-5,
// gate 5), which ends. Section 1: area 2 (levels 6-7, gate 7) leads north into
// area 3 of section 2, which stops the chain. Section 2: area 3 (level 8) has no gate.
TestWorld makeWorld()
{
    TestWorld w;
    w.levelArea = {0, 0, 0, 1, 1, 1, 2, 2, 3};
    w.sectionFirstArea = {0, 2, 3};
    w.areaSection = {{0, 0}, {1, 0}, {2, 1}, {3, 2}};
    w.areaGate = {{0, 2}, {1, 5}, {2, 7}};
    w.north = {{2, 3}, {7, 8}};
    return w;
}

struct Record {
    int level, number, sub;
    bool known;
    bool operator==(const Record&) const = default;
};

std::vector<Record> records(GateInfoList& list)
{
    std::vector<Record> out;
    for (int i = 0; i < list.getNumGates(); ++i) {
        const GateInfo* g = list.getGate(i);
        out.push_back({g->level, g->number, g->sub, g->known});
    }
    return out;
}

class GateInfoListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        world = makeWorld();
        gGateWorld = &world;
    }
    void TearDown() override { gGateWorld = nullptr; }

    TestWorld world;
};

} // namespace

TEST_F(GateInfoListTest, LevelModeHasOneRecordPerGateLevel)
{
    world.difficulty = 1;
    GateInfoList list;
    EXPECT_EQ(records(list), (std::vector<Record>{{2, -1, 1, false}, {5, -1, 1, false}, {7, -1, 1, false}}));
    EXPECT_TRUE(list.isBuilt());
    EXPECT_EQ(list.getGate(0)->getLevelName(), "Level 2");
    list.setKnownByLevel(5, 1, true, false);
    list.setKnownByLevel(6, 1, true, false); // no gate there, nothing made
    EXPECT_TRUE(list.findByLevel(5, 1)->known);
    EXPECT_EQ(list.getNumGates(), 3);
}

TEST_F(GateInfoListTest, SectionModeWalksEachSectionsChainOfAreas)
{
    GateInfoList list;
    list.sectionMode = true;
    std::vector<Record> expected;
    int number = 0;
    for (int level : {2, 5, 7})
        for (int slot = 0; slot < 4; ++slot)
            expected.push_back({level, number++, slot, false});
    EXPECT_EQ(records(list), expected);
    EXPECT_EQ(list.findByNumber(6, 2)->level, 5);
    EXPECT_EQ(list.findByNumber(6, 1), nullptr);
}

TEST_F(GateInfoListTest, AChainOfAreasLeadingBackOnItselfEnds)
{
    world.north[5] = 0; // area 1 leads back into area 0
    GateInfoList list;
    list.sectionMode = true;
    EXPECT_LE(list.getNumGates(), 4 * world.getNumLevels() + 4);
    EXPECT_EQ(list.getGate(8)->level, 2); // the walk went round, but stopped
}

TEST_F(GateInfoListTest, AWorldWithoutGatesLeavesTheListUnbuilt)
{
    world.areaGate.clear();
    GateInfoList list;
    EXPECT_EQ(list.getNumGates(), 0);
    EXPECT_FALSE(list.isBuilt());
    gGateWorld = nullptr;
    EXPECT_EQ(list.getNumGates(), 0);
    EXPECT_EQ(GateInfo{}.getLevelName(), "");
}

TEST_F(GateInfoListTest, FileRoundTripKeepsGatesOfOtherDifficulties)
{
    // A file from a game on difficulty 2 read while the world is on 0.
    GateInfoList old;
    old.setKnownByLevel(2, 2, true, true);
    old.setKnownByLevel(9, 2, true, true);
    PackedData file;
    old.write(file);

    GateInfoList list;
    list.setKnownByLevel(5, 0, true, false);
    file.rewind();
    ASSERT_TRUE(list.read(file, 40));
    EXPECT_TRUE(file.isReadWhole());
    list.setKnownByLevel(5, 0, true, false);
    EXPECT_EQ(records(list),
              (std::vector<Record>{
                  {2, -1, 0, false}, {5, -1, 0, true}, {7, -1, 0, false}, {2, -1, 2, true}, {9, -1, 2, true}}));
    // Written back as they are.
    PackedData again;
    list.write(again);
    again.rewind();
    GateInfoList copy;
    ASSERT_TRUE(copy.read(again, 40));
    EXPECT_EQ(records(copy), records(list));
}

TEST_F(GateInfoListTest, OldFilesWithoutSlotsInSectionMode)
{
    // Version 13 has no sub: file record i is gate number i at slot 0.
    PackedData file;
    file.writeInt(3, 32);
    for (int i = 0; i < 3; ++i) {
        file.writeInt(99, 32); // the stored level is not used
        file.writeBool(i != 2);
    }
    file.rewind();
    GateInfoList list;
    list.sectionMode = true;
    ASSERT_TRUE(list.read(file, 13));
    EXPECT_TRUE(list.findByNumber(0, 0)->known);
    // Number 1 is slot 1 in the current world: a record for slot 0 is added.
    EXPECT_FALSE(list.findByNumber(1, 1)->known);
    EXPECT_EQ(list.getNumGates(), 12 + 2);
    const GateInfo* added = list.findByNumber(1, 0);
    EXPECT_EQ(added->level, -1);
    EXPECT_TRUE(added->known);
    EXPECT_FALSE(list.findByNumber(2, 0)->known);
}

TEST_F(GateInfoListTest, CountsFromFilesAreBoundedByTheData)
{
    for (int count : {0x7fffffff, -1, 2}) {
        SCOPED_TRACE(count);
        PackedData file;
        file.writeInt(count, 32);
        file.writeInt(2, 32); // one record's level, nothing more
        file.rewind();
        ReportCapture capture;
        GateInfoList list;
        EXPECT_FALSE(list.read(file, 40));
        EXPECT_TRUE(file.isBad());
        EXPECT_EQ(list.getNumGates(), 3); // the world's gates, nothing from the file
        EXPECT_GE(capture.count(), 1u);
    }
}

TEST_F(GateInfoListTest, KnownFlagsOnTheWire)
{
    GateInfoList server;
    server.sectionMode = true;
    server.getNumGates();
    server.setKnownByNumber(5, 1, true, false);
    server.setKnownByNumber(11, 3, true, false);
    PackedData message;
    message.packed = true;
    server.writeKnownFlags(message);
    message.rewind();
    GateInfoList client;
    client.sectionMode = true;
    client.readKnownFlags(message);
    EXPECT_TRUE(message.isReadWhole());
    EXPECT_EQ(records(client), records(server));
    EXPECT_TRUE(client.findByNumber(11, 3)->known);
}

TEST_F(GateInfoListTest, MergingAcrossModes)
{
    GateInfoList sections;
    sections.sectionMode = true;
    sections.getNumGates();
    sections.setKnownByNumber(4, 0, true, false); // level 5, slot 0
    sections.setKnownByNumber(9, 1, true, false); // level 7, slot 1

    // Level mode matches by level and sub: only the slot-0 record meets difficulty 0.
    GateInfoList levels;
    levels.mergeKnownFlags(sections);
    EXPECT_EQ(records(levels), (std::vector<Record>{{2, -1, 0, false}, {5, -1, 0, true}, {7, -1, 0, false}}));

    // Two section lists match by number and slot.
    GateInfoList other;
    other.sectionMode = true;
    other.mergeKnownFlags(sections);
    EXPECT_EQ(records(other), records(sections));
}
