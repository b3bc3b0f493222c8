// A level's loaded data: load and view requests through the loader thread, the
// resources the view wants, the listeners, missing files, block queries and the
// area editor's views.
#include <gtest/gtest.h>

#include "LevelFixture.h"

namespace {

class LevelLoadTest : public LevelFileTest {
protected:
    AreaResource* fileOf(const Level& level) { return level.getAreaFile(); }
};

TEST_F(LevelLoadTest, TheFirstRequestAsksForTheFileAndUpdateLaysTheLevelOut)
{
    // makeLevel leaves the level unrequested, so the states between request and update can be
    // seen.
    Level& level = makeLevel("Cave", 21);
    EXPECT_FALSE(level.needsUpdate());
    level.addLoadRequest(4);
    ASSERT_NE(level.loadedData, nullptr);
    EXPECT_TRUE(level.pending);
    EXPECT_TRUE(level.needsUpdate());
    EXPECT_FALSE(level.isGenerated());
    EXPECT_EQ(rs().getName(level.loadedData->areaFile), "Levels/cave.ara");
    // The first request wants the resources although requester 4 is no view and viewCount stays 0.
    // That is why the view's listener is heard after the update too.
    EXPECT_TRUE(level.loadedData->resourcesWanted);
    EXPECT_EQ(level.loadedData->loadCount, 1);
    EXPECT_EQ(level.loadedData->viewCount, 0);
    // Four blocks of two tiles make 8 tiles a side, and a tile has 2 by 2 cells: 8 * 8 * 4 = 256.
    // builtBlocks has one entry for each of the 16 blocks.
    EXPECT_EQ(level.loadedData->collisionCells.count(), 8 * 8 * 4);
    EXPECT_EQ(level.loadedData->builtBlocks.count(), 16);

    level.update();
    EXPECT_FALSE(level.pending);
    EXPECT_TRUE(level.isGenerated());
    EXPECT_TRUE(level.loadedData->resourcesAcquired);
    EXPECT_TRUE(fileOf(level)->isAcquired());
    EXPECT_FALSE(level.needsUpdate());
    EXPECT_EQ(level.loadedData->mapObjects, Array<char>(64, -1));
    EXPECT_EQ(heardLevels(), (std::vector<int>{0, 1000}));
    EXPECT_EQ(capture.count(), 0u);
}

TEST_F(LevelLoadTest, ASecondRequesterLeavingKeepsTheGridWithoutRegenerating)
{
    Level& level = loaded("Ground", 3, 1);
    level.addLoadRequest(2);
    EXPECT_FALSE(level.needsUpdate());
    LevelLoadedData* data = level.loadedData;
    data->blockGrid[0] = 99; // a layout made again would lose it
    level.removeLoadRequest(2);
    EXPECT_EQ(level.loadedData, data);
    EXPECT_EQ(level.getBlockAt(0), 99);
    level.addLoadRequest(3);
    EXPECT_FALSE(level.needsUpdate());
    EXPECT_EQ(level.getBlockAt(0), 99);
    EXPECT_EQ(data->loadCount, 2);
}

TEST_F(LevelLoadTest, TheViewLeavingReleasesTheResourcesAndKeepsTheGrid)
{
    Level& level = makeLevel("Flags", 6);
    // Requester -1 is the view and counts both as a load request and as a view request, while 7
    // adds a load request alone. That one keeps the data alive once the view leaves.
    level.addLoadRequest(-1);
    level.addLoadRequest(7);
    level.update();
    AreaResource* file = fileOf(level);
    ASSERT_TRUE(file->isAcquired());
    const ResourceHandle model = file->getObjectModel(0);
    EXPECT_EQ(rs().getName(model), "Models/box.txt");
    const Array<int> grid = level.loadedData->blockGrid;
    heardLevels().clear();

    level.removeLoadRequest(-1);
    ASSERT_NE(level.loadedData, nullptr);
    EXPECT_FALSE(level.loadedData->resourcesAcquired);
    EXPECT_FALSE(level.loadedData->resourcesWanted);
    EXPECT_FALSE(file->isAcquired());
    EXPECT_FALSE(file->getObjectModel(0).isValid());
    EXPECT_EQ(level.loadedData->blockGrid, grid);
    EXPECT_TRUE(level.isGenerated());
    EXPECT_FALSE(level.needsUpdate());
    // For level 0, -1100 tells that the view left. A -100 here would mean that the loaded data had
    // been deleted.
    EXPECT_EQ(heardLevels(), std::vector<int>{-1100});

    // The view coming back wants them again.
    level.addLoadRequest(-1);
    // The resources are wanted again but not yet acquired, so an update is due even though the
    // layout is already generated.
    EXPECT_TRUE(level.needsUpdate());
    level.update();
    EXPECT_TRUE(file->isAcquired());
    EXPECT_EQ(level.loadedData->blockGrid, grid);
}

TEST_F(LevelLoadTest, TheLastRequestDeletesTheDataAndTheListenersHearIt)
{
    Level& level = loaded("Flags", 6, 3);
    AreaResource* file = fileOf(level);
    ASSERT_TRUE(file->isAcquired());
    // The slot index and the reference count are taken now because the handle goes with the loaded
    // data. The slot outlives it, with one reference fewer.
    const int slotIndex = level.loadedData->areaFile.getIndex();
    const int references = slot(level.loadedData->areaFile).references;
    heardLevels().clear();
    level.removeLoadRequest(3);
    EXPECT_EQ(level.loadedData, nullptr);
    EXPECT_FALSE(level.pending);
    EXPECT_FALSE(level.isGenerated());
    // The view's listener stays silent: -1100 comes when the last view request leaves, and
    // requester 3 never opened one.
    EXPECT_EQ(heardLevels(), std::vector<int>{-100});
    // A level held without a view gives back its acquisition and its file.
    EXPECT_FALSE(file->isAcquired());
    ResourceData data;
    ASSERT_TRUE(rs().getSlotData(slotIndex, data));
    EXPECT_EQ(data.references, references - 1);
    EXPECT_EQ(level.getBlockAt(0), -1);
    EXPECT_EQ(level.getNumChestsForBlock(0), 0);
    // Without loaded data the count is 0 even when monsters are forced; a loaded level of the same
    // area answers 3.
    EXPECT_EQ(level.getNumMonstersForBlock(0, true), 0);
}

TEST_F(LevelLoadTest, RemovingWithoutAMatchingRequestChangesNothing)
{
    Level& level = makeLevel("Ground", 1);
    level.removeLoadRequest(0);
    level.removeLoadRequest(-1);
    EXPECT_EQ(level.loadedData, nullptr);
    level.addLoadRequest(5);
    level.update();
    heardLevels().clear();
    // A view request also counts in loadCount, so lowering both counters here would delete the
    // data requester 5 still holds. With viewCount at 0 the removal is ignored as a whole.
    level.removeLoadRequest(-1); // no view request is open
    ASSERT_NE(level.loadedData, nullptr);
    EXPECT_EQ(level.loadedData->loadCount, 1);
    EXPECT_EQ(level.loadedData->viewCount, 0);
    EXPECT_TRUE(heardLevels().empty());
    level.removeLoadRequest(5);
    EXPECT_EQ(level.loadedData, nullptr);
    level.removeLoadRequest(5);
    EXPECT_EQ(level.loadedData, nullptr);
    EXPECT_EQ(heardLevels(), std::vector<int>{-100});
}

TEST_F(LevelLoadTest, AReloadRepeatsTheLayout)
{
    for (const char* area : {"Ground", "Cave", "Unique"}) {
        SCOPED_TRACE(area);
        Level& level = loaded(area, 42);
        const Array<int> first = level.loadedData->blockGrid;
        const BitArray reached = level.loadedData->reachableBlocks;
        // This deletes the loaded data with its use counters, so the second layout starts from the
        // seed and the file alone. With the old counters, Unique would find its limited block used
        // up.
        level.removeLoadRequest(0);
        level.addLoadRequest(0);
        level.update();
        EXPECT_EQ(level.loadedData->blockGrid, first);
        EXPECT_EQ(level.loadedData->reachableBlocks, reached);
    }
}

TEST_F(LevelLoadTest, DestroyingALevelDropsItsRequestsAsRequestersWould)
{
    Level& level = makeLevel("Flags", 2);
    level.addLoadRequest(-1);
    level.addLoadRequest(-1);
    level.addLoadRequest(9);
    level.update();
    AreaResource* file = fileOf(level);
    // The three requests share one acquisition of the file.
    ASSERT_EQ(file->getAcquireCount(), 1);
    heardLevels().clear();
    levels.clear();
    // The view is dropped before the level. Two view requests give one -1100, since the listener
    // hears the last of them leave.
    EXPECT_EQ(heardLevels(), (std::vector<int>{-1100, -100}));
    EXPECT_EQ(file->getAcquireCount(), 0);
}

TEST_F(LevelLoadTest, AMissingOrForeignFileLeavesTheLevelEmptyWithAWarning)
{
    struct Case {
        const char* area;
        std::vector<String> errors;
    };
    // A missing file brings an error about the file besides the level's warning. The text file is
    // found, so the warning that the level has no area file stands alone.
    const Case cases[] = {
        {"Missing", {"Couldn't find Levels/missing.ara\n"}},
        {"NotAnArea", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.area);
        capture.clear();
        Level& level = makeLevel(c.area, 1);
        level.addLoadRequest(-1);
        level.update();
        ASSERT_TRUE(level.isGenerated());
        EXPECT_EQ(level.loadedData->blockGrid, Array<int>(16, -1));
        EXPECT_EQ(level.getAreaFile(), nullptr);
        EXPECT_FALSE(level.needsUpdate()) << "nothing is left to do every frame";
        EXPECT_EQ(capture.errors(), c.errors);
        const auto warnings = capture.at(kPrintWarning);
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_NE(warnings[0].find("has no area file"), String::npos) << warnings[0];
        EXPECT_EQ(level.getNumChestsForBlock(0), 0);
        level.removeLoadRequest(-1);
        EXPECT_EQ(level.loadedData, nullptr);
    }
}

TEST_F(LevelLoadTest, UpdateLoadsTheFileItselfOnceTheLoaderHasStopped)
{
    // The loader is stopped before the request is made, so its thread cannot bring the file and
    // update has to do it.
    rs().stopLoader();
    ASSERT_FALSE(rs().isLoaderRunning());
    const Level& level = loaded("Cave", 13);
    ASSERT_TRUE(level.isGenerated());
    int blocks = 0;
    for (int position = 0; position < 16; ++position)
        blocks += level.getBlockAt(position) != -1 ? 1 : 0;
    EXPECT_GE(blocks, 1);
}

TEST_F(LevelLoadTest, BlockFlagsForceTheAreasCounts)
{
    // Flags: the one block has both flags; Plain: the sample blocks, none of them flagged
    // where these seeds put them. The areas' chances are 0, their counts 2 and 3.
    const Level& flagged = loaded("Flags", 1);
    ASSERT_EQ(flagged.getBlockAt(5), 0);
    // The area's minimum and maximum are equal, so a forced count leaves nothing to chance: the
    // chest flag gives 2, the monster flag 3.
    EXPECT_EQ(flagged.getNumChestsForBlock(5), 2);
    EXPECT_EQ(flagged.getNumMonstersForBlock(5, false), 3);
    EXPECT_EQ(flagged.getNumChestsForBlock(-1), 0) << "a negative position is not forced";
    EXPECT_EQ(flagged.getNumMonstersForBlock(-1, false), 0);
    // The forcing argument works without a block's flag, so it gives the area's count even for a
    // position outside the grid.
    EXPECT_EQ(flagged.getNumMonstersForBlock(-1, true), 3);

    const Level& plain = loaded("Plain", 1);
    const AreaResource& file = *plain.getAreaFile();
    for (int position = 0; position < 16; ++position) {
        const AreaBlock* block = file.getBlock(plain.getBlockAt(position));
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(plain.getNumChestsForBlock(position), block->alwaysHasChest ? 2 : 0) << block->name;
        EXPECT_EQ(plain.getNumMonstersForBlock(position, false), block->alwaysHasMonsters ? 3 : 0) << block->name;
        EXPECT_EQ(plain.getNumMonstersForBlock(position, true), 3);
    }
}

TEST_F(LevelLoadTest, TheEditorsWholeAreaViewAndItsReuse)
{
    // A Cave area, yet the editor's view lays every area out on the full grid.
    Level& level = makeLevel("Cave", 11);
    std::unique_ptr<AreaResource> edited(AreaResource::createNew());
    const int closed = edited->addConnectionType("closed");
    for (const char* name : {"Once", "Often"}) {
        AreaBlock* block = edited->addBlock();
        block->setName(name);
        // Closed on all four sides, both blocks fit every position, so weight and use limit decide
        // which one is placed.
        block->edges.assign(4, closed);
    }
    edited->getBlock(0)->maxUse = 1;
    edited->getBlock(0)->weight = 1000.0f;
    // The editor's call lays the level out at once, with no request or update, and sets both
    // counters to 1 as an open view would.
    level.setEditorArea(edited.get());
    ASSERT_NE(level.loadedData, nullptr);
    EXPECT_FALSE(level.pending);
    EXPECT_TRUE(level.isGenerated());
    EXPECT_TRUE(level.loadedData->resourcesAcquired);
    EXPECT_TRUE(level.loadedData->editorFullLevel);
    EXPECT_EQ(level.loadedData->loadCount, 1);
    EXPECT_EQ(level.loadedData->viewCount, 1);
    EXPECT_EQ(level.getAreaFile(), edited.get());
    EXPECT_FALSE(edited->isAcquired()) << "the editor acquires its own area";
    const Array<int> first = level.loadedData->blockGrid;
    EXPECT_EQ(first.find(-1), -1) << "every position is filled";
    EXPECT_EQ(level.loadedData->blockUses[0], 1);

    // The same area again regenerates with the counters of the earlier run: the limited block is used up.
    level.loadedData->tiles.resize(3);
    level.setEditorArea(edited.get());
    EXPECT_EQ(level.loadedData->tiles.count(), 3);
    // Block 0 comes in with its counter at 1 and a maxUse of 1, so all sixteen positions go to
    // block 1.
    EXPECT_EQ(level.loadedData->blockGrid, Array<int>(16, 1));

    // The single-block view empties the tiles unless area and block stay the same.
    level.setEditorBlock(edited.get(), 1);
    EXPECT_TRUE(level.loadedData->tiles.empty());
    EXPECT_FALSE(level.loadedData->editorFullLevel);
    EXPECT_EQ(level.loadedData->editorBlock, 1);
    level.loadedData->tiles.resize(2);
    level.setEditorBlock(edited.get(), 1);
    EXPECT_EQ(level.loadedData->tiles.count(), 2);
    level.setEditorBlock(edited.get(), 0);
    EXPECT_TRUE(level.loadedData->tiles.empty());

    // Another area empties the tiles and lays out anew.
    std::unique_ptr<AreaResource> other(AreaResource::createNew());
    level.loadedData->tiles.resize(2);
    level.setEditorArea(other.get());
    EXPECT_TRUE(level.loadedData->tiles.empty());
    EXPECT_EQ(level.loadedData->blockGrid, Array<int>(16, -1));

    Level& single = makeLevel("Ground", 1);
    // On a level without loaded data the call makes the data itself and leaves nothing for update
    // to do.
    single.setEditorBlock(edited.get(), 0);
    ASSERT_NE(single.loadedData, nullptr);
    EXPECT_TRUE(single.isGenerated());
    EXPECT_FALSE(single.needsUpdate());
    levels.clear(); // before the areas they show
}

} // namespace
