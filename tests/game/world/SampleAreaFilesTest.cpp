// The staged sample area files: they read without a warning, read back as
// written, name only shaders and models that the sample content has, and give
// the layout a block for every position it can ask for.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "AreaFixture.h"
#include "tools/areagen/SampleAreas.h"

namespace {

namespace fs = std::filesystem;

class SampleAreaTest : public AreaTest {
protected:
    std::string gameSystemKeys() const override
    {
        return " TileSize 32\n GridSize 16\n LevelTileWidth 64\n LevelTileHeight 64\n BlockTileWidth 16\n"
               " BlockTileHeight 16\n";
    }
    static std::string staged(const String& path)
    {
        std::ifstream in(fs::path(GRIMVALE_STAGE_DIR) / "Grimvale/Assets" / path.c_str(), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // Every combination of what a side may ask for, in BlockEdge order.
    static void forEachRequirement(const Array<int>& choices, const std::function<void(const int*)>& visit)
    {
        std::array<int, kBlockEdgeCount> required{};
        const int n = choices.count();
        for (int code = 0; code < n * n * n * n; ++code) {
            int rest = code;
            for (int edge = 0; edge < kBlockEdgeCount; ++edge, rest /= n)
                required[static_cast<size_t>(edge)] = choices[static_cast<size_t>(rest % n)];
            visit(required.data());
        }
    }
};

TEST_F(SampleAreaTest, EachStagedFileReadsBackAsWritten)
{
    const Array<String> shaders = {"tiles/grass",     "tiles/grassLush",  "tiles/dirt",
                                   "tiles/caveFloor", "tiles/caveRubble", "tiles/cobbles",
                                   "tiles/water",     "tiles/wall",       "tiles/caveWall"};
    for (const SampleAreaFile& file : sampleAreaFiles()) {
        const std::string text = staged(file.path);
        ASSERT_FALSE(text.empty()) << file.path << ": build the stage target first";
        auto area = parse(text);
        EXPECT_EQ(area->getNumBadValues(), 0) << file.path;
        EXPECT_EQ(area->writeText(), text) << file.path;
        EXPECT_GT(area->getNumBlocks(), 0) << file.path;
        for (const AreaShaderInfo& shader : area->shaders)
            EXPECT_GE(shaders.find(shader.name), 0) << file.path << " " << shader.name;
        // Crates everywhere; boulders lie in the outdoor groves; the camps,
        // ruins, lairs, store rooms and wardens' halls hold the objects of the layouts.
        const Array<String> models = {
            "Models/Props/crate.mdl",        "Models/Props/boulder.mdl",     "Models/Layout/hoardChest.mdl",
            "Models/Layout/goblet.mdl",      "Models/Layout/spikePit.mdl",   "Models/Layout/torch.mdl",
            "Models/Layout/ruinDoor.mdl",    "Models/Layout/plate.mdl",      "Models/Layout/ringStart.mdl",
            "Models/Layout/ringEnd.mdl",     "Models/Layout/torchRed.mdl",   "Models/Layout/torchWhite.mdl",
            "Models/Layout/hollowStone.mdl", "Models/Layout/wardenSeal.mdl", "Models/Monsters/barrowWarden.mdl"};
        ASSERT_GE(area->objects.count(), 1) << file.path;
        bool crates = false;
        for (const AreaObjectInfo& object : area->objects) {
            EXPECT_GE(models.find(object.name), 0) << object.name;
            crates = crates || object.name == "Models/Props/crate.mdl";
            EXPECT_TRUE(fs::exists(fs::path(GRIMVALE_STAGE_DIR) / "Grimvale/Assets" / object.name.c_str()));
        }
        EXPECT_TRUE(crates) << file.path;
        bool limited = false;
        bool monsters = false;
        bool chest = false;
        for (const AreaBlock* block : area->blocks) {
            limited = limited || block->maxUse > 0;
            monsters = monsters || block->alwaysHasMonsters;
            chest = chest || block->alwaysHasChest;
        }
        EXPECT_TRUE(limited && monsters && chest) << file.path;
        // The same file again from the generator: the build writes what the generator makes.
        std::unique_ptr<AreaResource> fresh(makeSampleArea(file, 16, 16));
        fresh->prune();
        EXPECT_EQ(fresh->writeText(), text) << file.path;
    }
    EXPECT_EQ(capture.count(), 0u);
}

TEST_F(SampleAreaTest, EveryPositionOfAFullGridLayoutHasABlock)
{
    // Inner sides meet "open" (placed) or nothing yet; border sides ask for a closed side or a bottleneck.
    for (const SampleAreaFile& file : sampleAreaFiles()) {
        if (isUnderground(file.kind))
            continue;
        auto area = parse(staged(file.path));
        const int open = area->findConnectionType("open");
        ASSERT_GE(open, 0);
        Array<int> uses;
        forEachRequirement(
            {open, kRequireAnyInner, kRequireLevelEdgeClosed, kRequireLevelBottleneck}, [&](const int* required) {
                uses.clear();
                EXPECT_GE(area->chooseBlock(required, uses), 0) << file.path << " " << required[0] << " " << required[1]
                                                                << " " << required[2] << " " << required[3];
            });
    }
}

TEST_F(SampleAreaTest, EveryPositionOfAConnectedLayoutHasABlock)
{
    // Sides meet "open" or "closed" (placed), nothing yet, or the level's border.
    for (const SampleAreaFile& file : sampleAreaFiles()) {
        if (!isUnderground(file.kind))
            continue;
        auto area = parse(staged(file.path));
        const int open = area->findConnectionType("open");
        const int closed = area->getClosedType();
        ASSERT_GE(open, 0);
        ASSERT_GE(closed, 0);
        Array<int> uses;
        forEachRequirement({open, closed, kRequireAnyInner, kRequireLevelEdgeClosed, kRequireLevelBottleneck},
                           [&](const int* required) {
                               uses.clear();
                               EXPECT_GE(area->chooseBlock(required, uses), 0)
                                   << file.path << " " << required[0] << " " << required[1] << " " << required[2] << " "
                                   << required[3];
                           });
        // The block the layout falls back on when nothing fits: closed all round.
        const int sealed[kBlockEdgeCount] = {closed, closed, closed, closed};
        uses.clear();
        const int block = area->chooseBlock(sealed, uses);
        ASSERT_GE(block, 0);
        for (int edge = 0; edge < kBlockEdgeCount; ++edge)
            EXPECT_EQ(area->getBlockConnection(block, edge), closed);
    }
}

} // namespace
