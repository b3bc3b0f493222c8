// Every level of the sample world loads its staged area file through the loader
// thread, generates and acquires its models without a warning or an error, and
// its border blocks open where the world put the level's bottlenecks.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/commands/CommandSystem.h"
#include "engine/resources/ResourceSystem.h"
#include "engine/uservars/UserVarSystem.h"
#include "render/model/ModelSystem.h"
#include "tests/game/world/WorldFixture.h"

namespace {

namespace fs = std::filesystem;

// Runs the sample world with real command, variable, resource and model systems. The staged Levels
// and Models folders are copied into the test's temporary app folder, so loading reads those
// copies and leaves the stage untouched.
class SampleLevels : public SampleWorldTest {
protected:
    void SetUp() override
    {
        SampleWorldTest::SetUp();
        const fs::path staged = fs::path(GRIMVALE_STAGE_DIR) / "Grimvale/Assets";
        // A fatal failure leaves SetUp here, before the copy below would throw on a missing
        // folder.
        ASSERT_TRUE(fs::is_directory(staged / "Levels")) << "build the stage target first";
        for (const char* folder : {"Levels", "Models"})
            fs::copy(staged / folder, tmp.path() / "app/Assets" / folder, fs::copy_options::recursive);
        CommandSystem::create();
        UserVarSystemBase::install(new UserVarSystemBase());
        ResourceSystem::create();
        gResourceSystem->init();
        ModelSystem::create();
        gModelSystem->registerLoaders();
        gWorld->init();
    }
    void TearDown() override
    {
        // The world stops first, while the systems its levels load through still exist. The model
        // system outlives the resource system, for which it registered its loaders.
        stopWorld();
        ResourceSystem::destroy();
        ModelSystem::destroy();
        UserVarSystemBase::destroy();
        CommandSystem::destroy();
        SampleWorldTest::TearDown();
    }
};

TEST_F(SampleLevels, EveryLevelLaysOutFromItsAreaFile)
{
    for (uint32_t seed : {20240611u, 7u, 31337u}) {
        SCOPED_TRACE(seed);
        ASSERT_TRUE(build(seed, seed + 1));
        // Made after the build, so only messages from loading and generating levels are counted.
        ReportCapture capture;
        for (int i = 0; i < gWorld->getLevelCount(); ++i) {
            Level* level = gWorld->getLevel(i);
            SCOPED_TRACE(level->area->areaFileName);
            // The request makes the level wanted, and a single update must then bring it all the
            // way to generated. The same id, -1, is handed back below.
            level->addLoadRequest(-1);
            gWorld->update();
            ASSERT_TRUE(level->isGenerated());
            const AreaResource* file = level->getAreaFile();
            ASSERT_NE(file, nullptr);
            EXPECT_TRUE(file->isAcquired());
            const bool connected = level->area->randomLevelGenerator != kRandomLevelGeneratorNormal;
            int blocks = 0;
            // A level is a grid of 4 x 4 block positions, and -1 marks one without a block.
            for (int position = 0; position < 16; ++position)
                blocks += level->getBlockAt(position) != -1 ? 1 : 0;
            // Outdoor levels fill their grid; underground ones reach at least their fewest blocks.
            if (connected)
                EXPECT_GE(blocks, std::max(level->area->minBlocks, 1));
            else
                EXPECT_EQ(blocks, 16);
            for (int edge = 0; edge < kBlockEdgeCount; ++edge) {
                if (level->edgeTypes[static_cast<size_t>(edge)] != kLevelEdgeBottleneck)
                    continue;
                // The position runs along the edge, so it is a row on the left and right edges and
                // a column on the bottom and top ones. Row 0 is the bottom: position 2 on the
                // right edge is block 2 * 4 + 3 = 11, and position 1 on the top edge is 3 * 4 + 1
                // = 13.
                const int at = level->edgePositions[static_cast<size_t>(edge)];
                const int column = edge == kBlockEdgeLeft ? 0 : edge == kBlockEdgeRight ? 3 : at;
                const int row = edge == kBlockEdgeBottom ? 0 : edge == kBlockEdgeTop ? 3 : at;
                const int block = level->getBlockAt(row * 4 + column);
                if (block == -1 && connected)
                    continue; // the layout did not grow there
                EXPECT_EQ(file->getBlockConnection(block, edge), file->getLevelBottleneckType())
                    << "level " << i << " edge " << edge << " at " << at;
            }
            // Dropping the only request must free the level's data at once, with no further
            // update, so levels are loaded one at a time.
            level->removeLoadRequest(-1);
            EXPECT_EQ(level->loadedData, nullptr);
        }
        EXPECT_EQ(capture.count(), 0u) << capture.joined();
    }
}

} // namespace
