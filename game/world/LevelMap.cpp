// What a level's map answers once its block grid exists.
#include "game/defs/GameDefinitions.h"
#include "game/world/Level.h"

bool Level::isBlockEmpty(int column, int row) const
{
    if (!isGenerated() || !gGameDefinitions)
        return false;
    const int across = gGameDefinitions->getBlocksPerLevelX();
    if (column < 0 || row < 0 || column >= across || row >= gGameDefinitions->getBlocksPerLevelY())
        return false;
    const int i = row * across + column;
    const Array<int>& grid = loadedData->blockGrid;
    return !grid.validIndex(i) || grid[static_cast<size_t>(i)] == -1;
}
