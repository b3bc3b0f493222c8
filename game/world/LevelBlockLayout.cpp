// The random block layout of a level: which block of the area file stands at
// each block position. Neighbours agree on the sides they share and border
// blocks on the level's sides. Every draw comes from random stream 2, seeded
// with the level's seed, so a level comes out the same each time.
#include <algorithm>

#include "engine/core/RandomSystem.h"
#include "engine/core/Report.h"
#include "engine/core/Saturate.h"
#include "game/defs/GameDefinitions.h"
#include "game/world/Area.h"
#include "game/world/Level.h"

namespace {

constexpr int kLayoutStream = 2;
// The area's retry limits come from data; beyond this they would only stall the frame.
constexpr int kMaxRetries = 100;

int blocksAcross() { return gGameDefinitions ? gGameDefinitions->getBlocksPerLevelX() : 0; }

int blocksUp() { return gGameDefinitions ? gGameDefinitions->getBlocksPerLevelY() : 0; }

int retryLimit(int value) { return std::clamp(value, 0, kMaxRetries); }

// The step from a position across one side.
Index2 across(int column, int row, int side)
{
    switch (side) {
    case kBlockEdgeTop: return Index2(column, row + 1);
    case kBlockEdgeLeft: return Index2(column - 1, row);
    case kBlockEdgeRight: return Index2(column + 1, row);
    default: return Index2(column, row - 1);
    }
}

} // namespace

void Level::generate()
{
    if (!loadedData)
        return;
    pending = false;
    loadedData->generated = true;
    const int positions = std::max(saturatingMultiply(blocksAcross(), blocksUp()), 0);
    loadedData->blockGrid.resize(static_cast<size_t>(positions));
    loadedData->reachableBlocks.resize(static_cast<size_t>(positions), true);
    const int tiles = gGameDefinitions ? saturatingMultiply(gGameDefinitions->getLevelTileWidth(),
                                                            gGameDefinitions->getLevelTileHeight())
                                       : 0;
    loadedData->mapObjects.resize(static_cast<size_t>(std::max(tiles, 0)), -1);
    clearBlockGrid();
    RandomSystem::seedStream(kLayoutStream, seed);

    const AreaResource* file = getAreaFile();
    if (!file)
        return;
    const bool connected = area && (area->randomLevelGenerator == kRandomLevelGeneratorCave ||
                                    area->randomLevelGenerator == kRandomLevelGeneratorDungeon);
    if (!loadedData->editorArea && connected)
        generateConnected(*file, 0);
    else
        generateFullGrid(*file);
}

void Level::clearBlockGrid()
{
    if (loadedData)
        std::fill(loadedData->blockGrid.begin(), loadedData->blockGrid.end(), -1);
}

int Level::getUsedWidth() const
{
    const int width = area ? area->maxBlockWidth : 0;
    // A limit beyond the grid is the grid: its last column is the border then.
    return width >= 1 ? std::min(width, blocksAcross()) : blocksAcross();
}

int Level::getUsedHeight() const
{
    const int height = area ? area->maxBlockHeight : 0;
    return height >= 1 ? std::min(height, blocksUp()) : blocksUp();
}

bool Level::isBlockPositionAllowed(int column, int row) const
{
    if (column < 0 || row < 0 || column >= blocksAcross() || row >= blocksUp())
        return false;
    if (loadedData && loadedData->editorArea)
        return true;
    const int width = area ? area->maxBlockWidth : 0;
    const int height = area ? area->maxBlockHeight : 0;
    return (width > column || width < 1) && (height > row || height < 1);
}

int Level::getBorderRequirement(int side, int columnOrRow) const
{
    if (edgeTypes.validIndex(side) && edgeTypes[static_cast<size_t>(side)] == kLevelEdgeBottleneck &&
        edgePositions[static_cast<size_t>(side)] == columnOrRow)
        return kRequireLevelBottleneck;
    return kRequireLevelEdgeClosed;
}

int Level::getNeighbourSide(const AreaResource& file, int column, int row, int side) const
{
    if (column < 0 || row < 0 || column >= blocksAcross() || row >= blocksUp())
        return -1;
    const int block = getBlockAt(row * blocksAcross() + column);
    return block == -1 ? -1 : file.getBlockConnection(block, side);
}

void Level::getRequiredSides(const AreaResource& file, int column, int row, int required[kBlockEdgeCount]) const
{
    const int width = getUsedWidth();
    const int height = getUsedHeight();
    // An empty neighbour reads as -1, which asks for any inner side.
    required[kBlockEdgeTop] = row < height - 1 ? getNeighbourSide(file, column, row + 1, kBlockEdgeBottom)
                                               : getBorderRequirement(kBlockEdgeTop, column);
    required[kBlockEdgeLeft] = column > 0 ? getNeighbourSide(file, column - 1, row, kBlockEdgeRight)
                                          : getBorderRequirement(kBlockEdgeLeft, row);
    required[kBlockEdgeRight] = column < width - 1 ? getNeighbourSide(file, column + 1, row, kBlockEdgeLeft)
                                                   : getBorderRequirement(kBlockEdgeRight, row);
    required[kBlockEdgeBottom] = row > 0 ? getNeighbourSide(file, column, row - 1, kBlockEdgeTop)
                                         : getBorderRequirement(kBlockEdgeBottom, column);
}

bool Level::openNeighbour(const AreaResource& file, int column, int row, int side, bool walking,
                          LinkedList<Index2>& queue)
{
    if (!loadedData || column < 0 || row < 0 || column >= blocksAcross() || row >= blocksUp())
        return false;
    const int block = getBlockAt(row * blocksAcross() + column);
    if (file.isClosedConnection(file.getBlockConnection(block, side)))
        return false;
    const Index2 next = across(column, row, side);
    if (next.x < 0 || next.y < 0 || next.x >= blocksAcross() || next.y >= blocksUp())
        return false;
    const int nextPosition = next.y * blocksAcross() + next.x;
    if (walking) {
        if (loadedData->reachableBlocks[static_cast<size_t>(nextPosition)] || !file.isEdgeOpen(block, side))
            return false;
        const int nextBlock = getBlockAt(nextPosition);
        if (nextBlock == -1 || !file.isEdgeOpen(nextBlock, oppositeBlockEdge(static_cast<BlockEdge>(side))))
            return false;
    } else if (getBlockAt(nextPosition) != -1) {
        return false;
    }
    queue.push_back(next);
    return true;
}

void Level::generateFullGrid(const AreaResource& file)
{
    int required[kBlockEdgeCount];
    for (int row = 0; row < blocksUp(); ++row)
        for (int column = 0; column < blocksAcross(); ++column) {
            int block = -1;
            if (isBlockPositionAllowed(column, row)) {
                getRequiredSides(file, column, row, required);
                block = file.chooseBlock(required, loadedData->blockUses);
            }
            loadedData->blockGrid[static_cast<size_t>(row * blocksAcross() + column)] = block;
        }
}

void Level::generateConnected(const AreaResource& file, int attempt)
{
    const int columns = blocksAcross();
    const int minBlocks = area ? area->minBlocks : 0;
    const int maxBlockFailures = retryLimit(area ? area->maxBlockFailures : 0);
    const int maxLevelFailures = retryLimit(area ? area->maxLevelFailures : 0);
    auto inGrid = [&](const Index2& p) { return p.x >= 0 && p.y >= 0 && p.x < columns && p.y < blocksUp(); };
    auto entry = [&](const Index2& p) -> int& {
        return loadedData->blockGrid[static_cast<size_t>(p.y * columns + p.x)];
    };

    // Each failed walk would start a new run whose attempt number never passes the
    // limit, so the runs are counted: the first and at most one per level failure.
    for (int run = 0;; ++run) {
        if (attempt > 0) {
            if (attempt > maxLevelFailures)
                return;
            clearBlockGrid();
        }
        bool started = false;
        int startColumn = 0;
        int levelTries = 1;
        int placed = 0;
        int blockFailures = 0;
        LinkedList<Index2> queue;
        int required[kBlockEdgeCount];

        for (;;) {
            Index2 position;
            if (queue.empty()) {
                if (started)
                    break;
                // Never column 0: layouts depend on this range staying as it is.
                startColumn = RandomSystem::randomIntRange(1, columns - 1, kLayoutStream);
                position = Index2(startColumn, 0);
                started = true;
            } else {
                position = queue.front();
                queue.pop_front();
            }
            if (!inGrid(position) || entry(position) != -1)
                continue;
            getRequiredSides(file, position.x, position.y, required);
            if (!isBlockPositionAllowed(position.x, position.y))
                continue;

            int block = file.chooseBlock(required, loadedData->blockUses);
            if (block == -1) {
                reportDeveloper("Added closed block: %d %d %d %d\n", required[kBlockEdgeTop], required[kBlockEdgeLeft],
                                required[kBlockEdgeRight], required[kBlockEdgeBottom]);
                std::fill(required, required + kBlockEdgeCount, file.getClosedType());
                block = file.chooseBlock(required, loadedData->blockUses);
                if (block == -1)
                    continue;
            }
            entry(position) = block;

            int opened = 0;
            for (int side = 0; side < kBlockEdgeCount; ++side)
                if (openNeighbour(file, position.x, position.y, side, false, queue))
                    ++opened;
            if (opened > 0) {
                ++placed;
                blockFailures = 0;
                continue;
            }
            // A dead end: kept when enough is placed or more is queued, else tried
            // again in place, then the whole level again, then kept.
            if (placed + 1 >= minBlocks || !queue.empty()) {
                ++placed;
                blockFailures = 0;
            } else if (blockFailures < maxBlockFailures) {
                entry(position) = -1;
                queue.push_front(position);
                ++blockFailures;
            } else if (levelTries < maxLevelFailures) {
                clearBlockGrid();
                ++levelTries;
                started = false;
                placed = 0;
                blockFailures = 0;
            } else {
                ++placed;
                blockFailures = 0;
            }
        }

        // The walk: how much of the layout can be reached from the start.
        std::fill(loadedData->reachableBlocks.begin(), loadedData->reachableBlocks.end(), false);
        queue.clear();
        int reached = 0;
        Index2 position(startColumn, 0);
        for (bool first = true; first || !queue.empty(); first = false) {
            if (!first) {
                position = queue.front();
                queue.pop_front();
            }
            // The start counts even when it stayed empty, and a position queued twice counts twice.
            ++reached;
            if (!inGrid(position))
                continue;
            loadedData->reachableBlocks[static_cast<size_t>(position.y * columns + position.x)] = true;
            for (int side = 0; side < kBlockEdgeCount; ++side)
                openNeighbour(file, position.x, position.y, side, true, queue);
        }
        if (reached >= minBlocks || run >= maxLevelFailures)
            return; // at the bound the last grid stands
        attempt = levelTries;
    }
}
