// Levels of their own on area files served by the real resource system and its
// loader thread, with the World's listeners. Blocks are two by two tiles and a
// level four by four blocks. The ground and cave files are the sample styles
// at that block size; the others are made for one rule each.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "AreaFixture.h"
#include "game/world/Area.h"
#include "game/world/Level.h"
#include "tools/areagen/SampleAreas.h"

inline std::vector<int>& heardLevels()
{
    static std::vector<int> heard;
    return heard;
}

class LevelFileTest : public AreaTest {
protected:
    // What the listeners write: loaded n, unloaded -100 - n, view loaded 1000 + n, view unloaded -1100 - n.
    static void heardLoaded(int level) { heardLevels().push_back(level); }
    static void heardUnloaded(int level) { heardLevels().push_back(-100 - level); }
    static void heardViewLoaded(int level) { heardLevels().push_back(1000 + level); }
    static void heardViewUnloaded(int level) { heardLevels().push_back(-1100 - level); }

    void SetUp() override
    {
        AreaTest::SetUp();
        World::createWorld();
        gWorld->addLevelListener(&heardLoaded, &heardUnloaded, false);
        gWorld->addLevelListener(&heardViewLoaded, &heardViewUnloaded, true);
        Area::fillGeneratorNames();
        saveSample("Levels/ground.ara", SampleAreaKind::Town);
        saveSample("Levels/cave.ara", SampleAreaKind::Barrow);
        const std::string types = "0\n4 open levelEdgeClosed levelBottleneck closed\n1 Models/box.txt\n";
        const std::string sealed = "{ -1 -1 -1 -1 3 3 3 3 }\n";
        asset("Levels/deadends.ara", types + "block Sealed\n" + sealed);
        asset("Levels/unique.ara", types + "block Unique 1000 15 1\n" + sealed + "block Sealed\n" + sealed);
        asset("Levels/stub.ara", types + "block Stub\n{ -1 -1 -1 -1 0 3 3 3 }\nblock Sealed\n" + sealed);
        asset("Levels/flags.ara", types + "block Flagged 1 15 0 1 1\n{ -1 -1 -1 -1 3 3 3 3\n0 0 0 0\n}\n");
        asset("Levels/readme.txt", "not an area file\n");
        asset("Models/box.txt", "a box");
        heardLevels().clear();
        capture.clear();
    }
    void TearDown() override
    {
        levels.clear();
        areas.clear();
        World::destroyWorld();
        AreaTest::TearDown();
    }
    std::string entries() const override
    {
        return "Ground { Type Area AreaFileName \"Levels/ground.ara\" RandomLevelGenerator Normal }\n"
               "Narrow { Type Area AreaFileName \"Levels/ground.ara\" RandomLevelGenerator Normal MaxBlockWidth 3 }\n"
               "Oversized { Type Area AreaFileName \"Levels/ground.ara\" RandomLevelGenerator Normal"
               " MaxBlockWidth 9 MaxBlockHeight 7 }\n"
               "Cave { Type Area AreaFileName \"Levels/cave.ara\" RandomLevelGenerator Cave MinBlocks 6"
               " MaxBlockFailures 20 MaxLevelFailures 5 }\n"
               "DeadEnds { Type Area AreaFileName \"Levels/deadends.ara\" RandomLevelGenerator Cave MinBlocks 10"
               " MaxBlockFailures 2 MaxLevelFailures 3 }\n"
               "Unique { Type Area AreaFileName \"Levels/unique.ara\" RandomLevelGenerator Cave MinBlocks 10"
               " MaxBlockFailures 2 MaxLevelFailures 1 }\n"
               "Stub { Type Area AreaFileName \"Levels/stub.ara\" RandomLevelGenerator Dungeon MinBlocks 1 }\n"
               "Counts { Type Area RandomLevelGenerator Normal MinChestsPerBlock 2 MaxChestsPerBlock 2"
               " MinMonstersPerBlock 3 MaxMonstersPerBlock 3 }\n"
               "Flags { Base Counts AreaFileName \"Levels/flags.ara\" }\n"
               "Plain { Base Counts AreaFileName \"Levels/ground.ara\" }\n"
               "Missing { Type Area AreaFileName \"Levels/missing.ara\" RandomLevelGenerator Normal }\n"
               "NotAnArea { Type Area AreaFileName \"Levels/readme.txt\" RandomLevelGenerator Normal }\n";
    }

    // A sample style at this block size, written as the generator writes it.
    void saveSample(const String& path, SampleAreaKind kind)
    {
        std::unique_ptr<AreaResource> file(makeSampleArea(SampleAreaFile{path, kind, 5}, 2, 2));
        // No model processor here: the objects are plain text files.
        for (AreaObjectInfo& object : file->objects)
            object.name = "Models/box.txt";
        ASSERT_TRUE(file->save(path, kDirAssets));
    }

    // A level of the area entry with that seed; the test owns it.
    Level& makeLevel(const std::string& areaName, uint32_t seed)
    {
        auto* area = new Area();
        area->load(gDatabase->findEntry(areaName));
        areas.emplace_back(area);
        auto* level = new Level();
        level->area = area;
        level->seed = seed;
        level->index = static_cast<int>(levels.size());
        levels.emplace_back(level);
        return *level;
    }
    // Requested and updated, as the World's frame does.
    Level& loaded(const std::string& areaName, uint32_t seed, int requester = 0)
    {
        Level& level = makeLevel(areaName, seed);
        level.addLoadRequest(requester);
        level.update();
        return level;
    }
    static int at(const Level& level, int column, int row) { return level.getBlockAt(row * 4 + column); }
    static int side(const Level& level, int column, int row, int edge)
    {
        return level.getAreaFile()->getBlockConnection(at(level, column, row), edge);
    }

    std::vector<std::unique_ptr<Level>> levels;
    std::vector<std::unique_ptr<Area>> areas;
};
