// What a level's map answers once its block grid exists: which cells block
// movement and sight, which tile shows which shader and how neighbouring
// shaders blend, which object stands on a tile, and what the maps draw. All of
// it is built at the first query, block by block or tile by tile.
#include <algorithm>
#include <cmath>

#include "engine/core/Math.h"
#include "engine/core/RandomSystem.h"
#include "engine/resources/ResourceSystem.h"
#include "game/defs/GameDefinitions.h"
#include "game/world/Area.h"
#include "game/world/Level.h"
#include "game/world/World.h"
#include "render/model/ModelResource.h"
#include "render/model/ModelSupport.h"
#include "render/shaders/defs/ShaderSystem.h"

namespace {

// Facing and scale draws use stream 0, apart from the layout's stream 2, so looking at tiles in a
// different order can't change which blocks a level gets.
constexpr int kPlayStream = 0;

// Sizes of the level in the game definitions' units.
struct MapSizes {
    int tilesAcross = 0;
    int tilesUp = 0;
    int blockTilesAcross = 0;
    int blockTilesUp = 0;
    int cellsPerTile = 0;
    int cellsAcross = 0;
    int cellsUp = 0;
    int blocksAcross = 0;
    int blocksUp = 0;

    // Tests the five sizes that the queries divide by or multiply up from. The cell and block
    // counts aren't tested here: a zero cell count simply makes the range checks refuse every
    // cell.
    bool valid() const
    {
        return tilesAcross > 0 && tilesUp > 0 && blockTilesAcross > 0 && blockTilesUp > 0 && cellsPerTile > 0;
    }
};

// Reads the sizes afresh on each call. Without game definitions every size stays 0, so valid() is
// false and callers that test it stop before they divide.
MapSizes mapSizes()
{
    MapSizes s;
    if (!gGameDefinitions)
        return s;
    s.tilesAcross = gGameDefinitions->getLevelTileWidth();
    s.tilesUp = gGameDefinitions->getLevelTileHeight();
    s.blockTilesAcross = gGameDefinitions->getBlockTileWidth();
    s.blockTilesUp = gGameDefinitions->getBlockTileHeight();
    s.cellsPerTile = gGameDefinitions->getCellsPerTile();
    s.cellsAcross = gGameDefinitions->getLevelCellWidth();
    s.cellsUp = gGameDefinitions->getLevelCellHeight();
    s.blocksAcross = gGameDefinitions->getBlocksPerLevelX();
    s.blocksUp = gGameDefinitions->getBlocksPerLevelY();
    return s;
}

const ShaderFacts* shaderOf(const ResourceHandle& handle)
{
    return gShaderSystem && handle.isValid() ? gShaderSystem->getShader(handle) : nullptr;
}

// Ignores an index outside the array, but can't notice an x that ran past the end of its row,
// because that index is a valid cell of the next row. Callers whose x may leave the level have to
// test it first.
void setBit(BitArray& bits, int i)
{
    if (i >= 0 && i < bits.count())
        bits[static_cast<size_t>(i)] = true;
}

} // namespace

// ---------------------------------------------------------------- block positions

bool Level::isBlockEmpty(int column, int row) const
{
    // False also means "can't tell": a level not yet generated or a position outside the grid
    // isn't reported as empty. A position inside the level that the grid array doesn't reach is.
    if (!isGenerated() || !gGameDefinitions)
        return false;
    const int across = gGameDefinitions->getBlocksPerLevelX();
    if (column < 0 || row < 0 || column >= across || row >= gGameDefinitions->getBlocksPerLevelY())
        return false;
    const int i = row * across + column;
    const Array<int>& grid = loadedData->blockGrid;
    return !grid.validIndex(i) || grid[static_cast<size_t>(i)] == -1;
}

// Integer division by the block's size in cells. With blocks 10 tiles wide and 4 cells to a tile,
// cell x = 85 lies in column 85 / 40 = 2. On failure the result, column and row are all -1.
int Level::cellToBlock(int x, int y, int& column, int& row) const
{
    const MapSizes s = mapSizes();
    column = row = -1;
    if (!s.valid() || x < 0 || y < 0 || x >= s.cellsAcross || y >= s.cellsUp)
        return -1;
    column = x / (s.blockTilesAcross * s.cellsPerTile);
    row = y / (s.blockTilesUp * s.cellsPerTile);
    return row * s.blocksAcross + column;
}

// The quotient gives the block and the remainder the tile inside it: with blocks 10 tiles wide,
// tile x = 27 is column 2, localX 7. Outside the level all four outputs and the result are -1.
int Level::tileToBlock(int x, int y, int& column, int& row, int& localX, int& localY) const
{
    const MapSizes s = mapSizes();
    column = row = localX = localY = -1;
    if (!s.valid() || x < 0 || y < 0 || x >= s.tilesAcross || y >= s.tilesUp)
        return -1;
    column = x / s.blockTilesAcross;
    row = y / s.blockTilesUp;
    localX = x % s.blockTilesAcross;
    localY = y % s.blockTilesUp;
    return row * s.blocksAcross + column;
}

// ---------------------------------------------------------------- cells

namespace {

// The block half of a cell query: whether the block position may hold open
// cells at all, its cells built at the first ask.
bool blockOpen(Level& level, LevelLoadedData& data, int position, int column, int row)
{
    // The used size is tested as well as the position because isBlockPositionAllowed accepts the
    // whole grid in the area editor.
    if (position < 0 || column >= level.getUsedWidth() || row >= level.getUsedHeight() ||
        !level.isBlockPositionAllowed(column, row))
        return false;
    // An empty array means that nothing is known about reachability, and then no block is refused
    // for it. Otherwise a block the layout walk didn't reach is closed as a whole and its cells
    // are never built from here.
    const BitArray& reached = data.reachableBlocks;
    if (!reached.empty() && (position >= reached.count() || !reached[static_cast<size_t>(position)]))
        return false;
    if (position >= data.builtBlocks.count() || !data.builtBlocks[static_cast<size_t>(position)])
        level.buildBlockCells(position, column, row);
    return true;
}

// The cell half: the cell's own bit in an open block.
bool cellBit(const LevelLoadedData& data, int cellsAcross, int x, int y, bool sight)
{
    return LevelLoadedData::isCellBitSet(sight ? data.sightCells : data.collisionCells, cellsAcross, x, y);
}

bool cellQuery(Level& level, int x, int y, bool sight)
{
    int block = -1;
    // The order matters: isCellBlockOpen returns true only with loaded data and valid sizes, so
    // the right-hand side can use both pointers untested. A cell outside the level or in a closed
    // block counts as blocked, for movement and sight alike.
    return !level.isCellBlockOpen(x, y, block) ||
           cellBit(*level.loadedData, gGameDefinitions->getLevelCellWidth(), x, y, sight);
}

} // namespace

// Also builds the block's cells, so after a true result isOpenBlockCellBlocked can be asked for
// cells of the same block. The block index is filled in even when the block turns out to be
// closed; it stays -1 only when the level isn't ready or the cell is outside.
bool Level::isCellBlockOpen(int x, int y, int& block)
{
    block = -1;
    LevelLoadedData* data = loadedData;
    // The block as Level::cellToBlock finds it, with the sizes read once: path
    // searches ask this for every cell they look at.
    const MapSizes s = mapSizes();
    if (!data || !data->generated || !s.valid() || x < 0 || y < 0 || x >= s.cellsAcross || y >= s.cellsUp)
        return false;
    const int column = x / (s.blockTilesAcross * s.cellsPerTile);
    const int row = y / (s.blockTilesUp * s.cellsPerTile);
    block = row * s.blocksAcross + column;
    return blockOpen(*this, *data, block, column, row);
}

// The short form of isCellBlocked for callers that already got true from isCellBlockOpen for this
// block. It neither checks reachability nor builds anything, so in an unbuilt block it would read
// bits that were not filled in yet.
bool Level::isOpenBlockCellBlocked(int x, int y) const
{
    return !loadedData || !gGameDefinitions || cellBit(*loadedData, gGameDefinitions->getLevelCellWidth(), x, y, false);
}

bool Level::isCellBlocked(int x, int y) { return cellQuery(*this, x, y, false); }

bool Level::isCellSightBlocked(int x, int y) { return cellQuery(*this, x, y, true); }

// Adds the walls, the objects and the blocking shaders of one block to the level-wide cell arrays.
// It only ever sets bits: an object may reach into a neighbouring block, and those cells survive
// when that block is built later. For the same reason a rebuild after a change needs
// resetCollision first.
void Level::buildBlockCells(int blockPosition, int column, int row)
{
    LevelLoadedData* data = loadedData;
    const MapSizes s = mapSizes();
    if (!data || !s.valid())
        return;
    const int blockCellsAcross = s.blockTilesAcross * s.cellsPerTile;
    const int blockCellsUp = s.blockTilesUp * s.cellsPerTile;
    const int firstX = column * blockCellsAcross;
    const int firstY = row * blockCellsUp;
    // Tests x and y separately, since an x beyond the row would otherwise mark a cell on the other
    // side of the level.
    auto markBoth = [&](int cx, int cy) {
        if (cx < 0 || cy < 0 || cx >= s.cellsAcross || cy >= s.cellsUp)
            return;
        const int i = cy * s.cellsAcross + cx;
        setBit(data->collisionCells, i);
        setBit(data->sightCells, i);
    };

    // The level's own walls; the area editor shows the blocks as they are.
    if (!data->editorArea) {
        // An edge that isn't open is walled except at its one opening. With edgePositions at 2 for
        // the left edge, rows 0, 1 and 3 get a wall and row 2 stays passable.
        auto closed = [&](int side, int at) {
            return edgeTypes[static_cast<size_t>(side)] != kLevelEdgeOpen &&
                   at != edgePositions[static_cast<size_t>(side)];
        };
        // -1 stands for no wall. The right wall belongs to the last column of the grid, not of the
        // used width; blocks past the used width are already refused as a whole in blockOpen.
        int wallX = -1;
        if (column == 0 && closed(kBlockEdgeLeft, row))
            wallX = firstX;
        else if (column != 0 && column == s.blocksAcross - 1 && closed(kBlockEdgeRight, row))
            wallX = firstX + blockCellsAcross - 1;
        if (wallX >= 0)
            for (int cy = firstY; cy < firstY + blockCellsUp; ++cy)
                markBoth(wallX, cy);
        int wallY = -1;
        if (row == 0 && closed(kBlockEdgeBottom, column))
            wallY = firstY;
        else if (row != 0 && row == s.blocksUp - 1 && closed(kBlockEdgeTop, column))
            wallY = firstY + blockCellsUp - 1;
        if (wallY >= 0)
            for (int cx = firstX; cx < firstX + blockCellsAcross; ++cx)
                markBoth(cx, wallY);
    }

    AreaResource* file = getAreaFile();
    // In the editor's single-block view each position is built from the same edited block,
    // whatever the grid holds.
    const bool singleBlock = data->editorArea && !data->editorFullLevel;
    const int block = singleBlock ? data->editorBlock : getBlockAt(blockPosition);
    // A level held without the view has given its shaders and models back; its
    // cells still need their facts, so the file holds them while the block builds.
    const bool borrowed = file && !data->editorArea && !file->isAcquired();
    if (borrowed)
        file->acquire();
    if (file && file->getBlock(block)) {
        // -1 marks a tile without a map object. The array is filled here only if it has no entries
        // yet, so markers from blocks built earlier are kept.
        if (!data->editorArea && data->mapObjects.empty())
            data->mapObjects.assign(static_cast<size_t>(s.tilesAcross * s.tilesUp), static_cast<char>(-1));
        for (int ly = 0; ly < s.blockTilesUp; ++ly)
            for (int lx = 0; lx < s.blockTilesAcross; ++lx) {
                const int tileFirstX = firstX + lx * s.cellsPerTile;
                const int tileFirstY = firstY + ly * s.cellsPerTile;
                ResourceHandle modelHandle;
                Direction facing = 0;
                const int object = file->getTileObject(block, lx, ly, modelHandle, facing);
                const ModelResource* model = resourceOf<ModelResource>(modelHandle);
                // An object that becomes an entity blocks through the entity.
                if (model && !model->objectType.empty())
                    continue;
                if (model) {
                    // Size, offset and shape all depend on the facing. The offset counts from the
                    // tile's first cell: with first cell 40, offset -1 and i = 2, the object
                    // covers cell 41.
                    const int w = model->getCollisionWidth(facing);
                    const int h = model->getCollisionHeight(facing);
                    const int ox = model->getCollisionGridOffsetX(facing);
                    const int oy = model->getCollisionGridOffsetY(facing);
                    const bool marksMap =
                        !data->editorArea && (!model->mapShaderName.empty() || model->useDefaultMapShader);
                    for (int j = 0; j < h; ++j)
                        for (int i = 0; i < w; ++i) {
                            if (!model->isCollisionCell(i, j, facing))
                                continue;
                            const int cx = tileFirstX + ox + i;
                            const int cy = tileFirstY + oy + j;
                            if (cx < 0 || cy < 0 || cx >= s.cellsAcross || cy >= s.cellsUp)
                                continue;
                            const int cell = cy * s.cellsAcross + cx;
                            setBit(data->collisionCells, cell);
                            if (model->blocksSight)
                                setBit(data->sightCells, cell);
                            // The marker goes to the tile the cell falls in, not the tile the
                            // object stands on, so a large object marks each tile it blocks. With
                            // 4 cells to a tile and 100 tiles across, cell (42, 9) marks tile 2 *
                            // 100 + 10 = 210. Where objects overlap, the last one written stays.
                            if (marksMap) {
                                const int tile = (cy / s.cellsPerTile) * s.tilesAcross + cx / s.cellsPerTile;
                                if (data->mapObjects.validIndex(tile))
                                    data->mapObjects[static_cast<size_t>(tile)] = static_cast<char>(object & 0xff);
                            }
                        }
                }
                const ShaderFacts* shader = shaderOf(file->getTileShader(block, lx, ly));
                // A blocking shader fills its whole tile. Collision and sight are separate, so a
                // tile can stop movement and still be seen across.
                if (shader && (shader->blocksCollision || shader->blocksSight))
                    for (int j = 0; j < s.cellsPerTile; ++j)
                        for (int i = 0; i < s.cellsPerTile; ++i) {
                            const int cell = (tileFirstY + j) * s.cellsAcross + tileFirstX + i;
                            if (shader->blocksCollision)
                                setBit(data->collisionCells, cell);
                            if (shader->blocksSight)
                                setBit(data->sightCells, cell);
                        }
            }
    }
    // Has to wait until the loop is done, because the models and shader facts read there are held
    // through the file.
    if (borrowed)
        file->release();
    // Set even when the position holds no block, so an empty position isn't built again at each
    // query.
    setBit(data->builtBlocks, blockPosition);
}

// Clears all three arrays together. With only builtBlocks cleared, the rebuild would add to the
// old bits and cells that had become free would stay blocked. The arrays keep their size, and the
// next query builds each block again.
void Level::resetCollision()
{
    if (!loadedData)
        return;
    for (BitArray* bits : {&loadedData->builtBlocks, &loadedData->collisionCells, &loadedData->sightCells})
        bits->assign(bits->size(), false);
}

// ---------------------------------------------------------------- tiles

namespace {

// The level brought up to date before a tile query; false without loaded data.
bool prepareTiles(Level& level)
{
    if (!level.loadedData)
        return false;
    if (level.pending || (level.loadedData->resourcesWanted && !level.loadedData->resourcesAcquired))
        level.update();
    // The pointer is read again after update() because callers dereference it as soon as they get
    // true.
    return level.loadedData != nullptr;
}

} // namespace

// Needs loadedData, which it doesn't test. In the single-block view x and y are taken as positions
// inside the edited block; otherwise they are level tiles, and one outside the level gives -1.
int Level::getTileShaderSlot(const AreaResource& file, int x, int y) const
{
    if (loadedData->editorArea && !loadedData->editorFullLevel)
        return file.getTileShaderSlot(loadedData->editorBlock, x, y);
    int column = 0, row = 0, lx = 0, ly = 0;
    const int position = tileToBlock(x, y, column, row, lx, ly);
    return position < 0 ? -1 : file.getTileShaderSlot(getBlockAt(position), lx, ly);
}

// Gives a default handle when there is no loaded data, no area file or no shader on the tile.
ResourceHandle Level::getTileShader(int x, int y)
{
    ResourceHandle shader;
    const AreaResource* file = prepareTiles(*this) ? getAreaFile() : nullptr;
    const int slot = file ? getTileShaderSlot(*file, x, y) : -1;
    if (slot >= 0)
        shader.unsafeSetIndex(slot);
    return shader;
}

// When there is no file or the tile is outside the level, model is reset but facing keeps the
// caller's value, so callers should initialise it. The single-block view still goes through
// tileToBlock, so the edited block's objects repeat at every block position.
void Level::getTileObject(int x, int y, ResourceHandle& model, Direction& facing)
{
    if (loadedData)
        prepareTiles(*this);
    const AreaResource* file = loadedData ? getAreaFile() : nullptr;
    int column = 0, row = 0, lx = 0, ly = 0;
    const int position = tileToBlock(x, y, column, row, lx, ly);
    if (!file || position < 0) {
        model = ResourceHandle();
        return;
    }
    const bool singleBlock = loadedData->editorArea && !loadedData->editorFullLevel;
    file->getTileObject(singleBlock ? loadedData->editorBlock : getBlockAt(position), lx, ly, model, facing);
}

// Random facing and scale are drawn at the first query for a tile and then kept, so the object
// looks the same each time it is asked for. cache stays null when the tile has no model.
void Level::getObjectCache(int x, int y, ResourceHandle& model, LevelObjectCache*& cache)
{
    cache = nullptr;
    Direction facing = 0;
    getTileObject(x, y, model, facing);
    const ModelResource* object = resourceOf<ModelResource>(model);
    if (!object || !loadedData)
        return;
    const MapSizes s = mapSizes();
    Array<LevelObjectCache>& caches = loadedData->objectCaches;
    // Allocated for all tiles at once, so cache pointers handed out earlier aren't moved when
    // further tiles are asked for.
    if (caches.empty())
        caches.assign(static_cast<size_t>(s.tilesAcross * s.tilesUp), LevelObjectCache());
    const int tile = y * s.tilesAcross + x;
    if (!caches.validIndex(tile))
        return;
    LevelObjectCache& entry = caches[static_cast<size_t>(tile)];
    if (!entry.initialised) {
        entry.facing = object->randomRotation ? randomDirection(kPlayStream) : facing;
        // A range of exactly 1 to 1 takes no draw from the stream and gives scale 1.
        const bool randomScale = object->randomScaleMin != 1.0f || object->randomScaleMax != 1.0f;
        entry.scale =
            randomScale ? RandomSystem::randomRange(object->randomScaleMin, object->randomScaleMax, kPlayStream) : 1.0f;
        entry.alpha = 1.0f;
        entry.initialised = true;
    }
    cache = &entry;
}

// Builds the record at the first query or after an invalidation. The pointer leads into
// loadedData->tiles and must not be kept across applyGroundDetail or clearTileRecords, which empty
// that array.
Tile* Level::getTile(int x, int y)
{
    if (!prepareTiles(*this))
        return nullptr;
    const MapSizes s = mapSizes();
    if (x < 0 || y < 0 || x >= s.tilesAcross || y >= s.tilesUp)
        return nullptr;
    Array<Tile>& tiles = loadedData->tiles;
    if (tiles.empty())
        tiles.resize(static_cast<size_t>(s.tilesAcross * s.tilesUp));
    Tile& tile = tiles[static_cast<size_t>(y * s.tilesAcross + x)];
    if (!tile.built)
        buildTile(tile, x, y);
    return &tile;
}

// Collects the shader slots of the 3 x 3 tiles, turns neighbours that don't blend into the
// centre's slot, makes a sorted layer list from the rest, requests one blended shader for it and
// works out each layer's weight at the four corners.
void Level::buildTile(Tile& tile, int x, int y)
{
    // The shaders of the 3 x 3 tiles around, k = 3 * (dy + 1) + (dx + 1), by slot.
    // Tiles of other levels come from the World, which holds them while this runs.
    int around[9];
    ResourceHandle elsewhere[9];
    const MapSizes s = mapSizes();
    const bool editor = loadedData && loadedData->editorArea;
    const bool singleBlock = editor && !loadedData->editorFullLevel;
    const AreaResource* file = getAreaFile();
    for (int k = 0; k < 9; ++k) {
        // For example k = 5 is the tile to the right (dx 1, dy 0) and k = 7 the one above (dx 0,
        // dy 1); k = 4 is the tile itself.
        const int tx = x + k % 3 - 1;
        const int ty = y + k / 3 - 1;
        around[k] = -1;
        if (singleBlock) {
            if (tx >= 0 && ty >= 0 && tx < s.blockTilesAcross && ty < s.blockTilesUp)
                around[k] = loadedData->editorArea->getTileShaderSlot(loadedData->editorBlock, tx, ty);
        } else if (tx >= 0 && ty >= 0 && tx < s.tilesAcross && ty < s.tilesUp) {
            around[k] = file ? getTileShaderSlot(*file, tx, ty) : -1;
        } else if (!editor && gWorld) {
            elsewhere[k] = gWorld->getTileShaderAt(index, tx, ty, true);
            around[k] = elsewhere[k].getIndex();
        }
    }

    // What the shaders say about blending, asked once for each of them.
    int known[9];
    const ShaderFacts* facts[9];
    int knownCount = 0;
    // Nine tiles can't have more than nine different slots, so the arrays can't overflow. A null
    // answer is remembered too.
    auto factsOf = [&](int slot) -> const ShaderFacts* {
        if (slot < 0 || !gShaderSystem)
            return nullptr;
        for (int i = 0; i < knownCount; ++i)
            if (known[i] == slot)
                return facts[i];
        ResourceHandle handle;
        handle.unsafeSetIndex(slot);
        known[knownCount] = slot;
        facts[knownCount] = gShaderSystem->getShader(handle);
        return facts[knownCount++];
    };
    // A neighbour shows a seam only when both blend and they are of different groups.
    const int own = around[4];
    const ShaderFacts* ownFacts = factsOf(own);
    // Afterwards each entry is either the centre's slot or one that shows a seam. A neighbour
    // without a shader takes the centre's slot, and if the centre has none, so do all the others.
    // The group names are compared only when their hashes match.
    for (int k = 0; k < 9; ++k) {
        if (k == 4 || around[k] == own)
            continue;
        const ShaderFacts* other = factsOf(around[k]);
        const bool apart =
            ownFacts && other && ownFacts->canBlend && other->canBlend &&
            !(ownFacts->blendGroupHash == other->blendGroupHash && ownFacts->blendGroup == other->blendGroup);
        if (!apart)
            around[k] = own;
    }

    // The layers: the centre's -1 sorts first and takes the centre's shader, then
    // the neighbours' shaders in order (the centre's among them once more).
    int layers[9] = {-1};
    int layerCount = 1;
    for (int k = 0; k < 9; ++k) {
        const int slot = around[k];
        if (k == 4 || slot == -1 || std::find(layers + 1, layers + layerCount, slot) != layers + layerCount)
            continue;
        // At most the eight neighbours join the centre.
        int i = layerCount++;
        // Insertion keeps the list sorted by slot, so the same set of shaders gives the same list
        // whichever sides they lie on.
        for (; i > 1 && layers[i - 1] > slot; --i)
            layers[i] = layers[i - 1];
        layers[i] = slot;
    }
    layers[0] = own;

    // Only a centre without a shader leaves a single layer: any other centre is joined by at least
    // one neighbour's slot, even if that is its own.
    if (layerCount == 1 && own == -1)
        tile.shader = ResourceHandle();
    else if (gShaderSystem)
        gShaderSystem->requestBlendedShader(layers, layerCount, tile.shader);

    // Tiles with the centre's slot count for layer 0, so the centre's second entry in the list
    // keeps weight 0.
    auto layerOf = [&](int k) {
        for (int i = 1; i < layerCount; ++i)
            if (around[k] != own && layers[i] == around[k])
                return i;
        return 0;
    };
    // The four tiles that meet at each corner: upper left, upper right, lower right, lower left.
    static constexpr int kCornerTiles[4][4] = {{3, 4, 6, 7}, {4, 5, 7, 8}, {1, 2, 4, 5}, {0, 1, 3, 4}};
    for (int corner = 0; corner < 4; ++corner) {
        int counts[9] = {};
        for (int k : kCornerTiles[corner])
            ++counts[layerOf(k)];
        Array<unsigned char>& weights = tile.cornerWeights[corner];
        weights.assign(static_cast<size_t>(layerCount), 0);
        // The centre tile is part of all four corners, so the base layer is always present and
        // opaque.
        if (counts[0] != 0)
            weights[0] = 255;
        int total = counts[0];
        for (int i = 1; i < layerCount; ++i) {
            if (counts[i] <= 0)
                continue;
            total += counts[i];
            // Each weight is the layer's share of the tiles counted so far, which suits layers
            // laid over one another in order. Counts 2, 1, 1 give 255, then 1/3 = 85, then 1/4 =
            // 64; the last layer then shows a quarter, the middle one 3/4 * 1/3, also a quarter,
            // and the base the remaining half.
            const float alpha = std::floor(static_cast<float>(counts[i]) / static_cast<float>(total) * 255.0f + 0.5f);
            weights[static_cast<size_t>(i)] = static_cast<unsigned char>(std::clamp(alpha, 0.0f, 255.0f));
        }
    }
    tile.built = true;
}

// Drops the tile records as well, so each tile requests its blended shader again at the next
// getTile.
void Level::applyGroundDetail()
{
    if (!loadedData)
        return;
    loadedData->tiles.clear();
    if (AreaResource* file = getAreaFile())
        file->applyGroundDetail();
}

// The object caches are left alone, so objects keep the facing and scale they drew.
void Level::clearTileRecords()
{
    if (loadedData)
        loadedData->tiles.clear();
}

// A tile's blend depends on its eight neighbours, so a change at one tile makes nine records
// stale. They are reset in place, and getTile builds them again when asked. Tiles of adjoining
// levels aren't touched.
void Level::invalidateTilesAround(int x, int y)
{
    if (!loadedData)
        return;
    const MapSizes s = mapSizes();
    Array<Tile>& tiles = loadedData->tiles;
    for (int ty = y - 1; ty <= y + 1; ++ty)
        for (int tx = x - 1; tx <= x + 1; ++tx) {
            const int i = ty * s.tilesAcross + tx;
            // tx is tested on its own because -1 would give the index of the last tile in the row
            // below. If no records exist yet, validIndex fails and nothing happens.
            if (tx < 0 || ty < 0 || tx >= s.tilesAcross || ty >= s.tilesUp || !tiles.validIndex(i))
                continue;
            Tile& tile = tiles[static_cast<size_t>(i)];
            tile.built = false;
            for (Array<unsigned char>& weights : tile.cornerWeights)
                weights.clear();
            tile.shader = ResourceHandle();
        }
}

// ---------------------------------------------------------------- the maps

ResourceHandle Level::getMapShader(int x, int y)
{
    if (!prepareTiles(*this))
        return ResourceHandle();
    const MapSizes s = mapSizes();
    // One cell in from the tile's lower left corner: with 4 cells to a tile, tile 3 is judged by
    // cell 13. The level's left and bottom walls fill only cell 0, so with two or more cells to a
    // tile they don't decide the result here.
    const int cx = x * s.cellsPerTile + 1;
    const int cy = y * s.cellsPerTile + 1;
    // This query must come before the markers are read below, since it builds the block and that
    // is what writes them. A free cell shows the ground's own shader.
    if (!isCellBlocked(cx, cy))
        return getTileShader(x, y);
    int column = 0, row = 0;
    const int position = cellToBlock(cx, cy, column, row);
    const BitArray& reached = loadedData->reachableBlocks;
    // A blocked cell in a block that can't be reached shows the area's default shader, whatever
    // stands there.
    if (!reached.empty() && (position < 0 || position >= reached.count() || !reached[static_cast<size_t>(position)]))
        return area ? area->defaultShader : ResourceHandle();
    const int tile = y * s.tilesAcross + x;
    const Array<char>& markers = loadedData->mapObjects;
    const int marker = markers.validIndex(tile) ? markers[static_cast<size_t>(tile)] : -1;
    const AreaResource* file = getAreaFile();
    if (marker != -1 && file) {
        // The marker is a plain char, so where char is signed object 200 is read as -56; the cast
        // to unsigned char restores 200.
        ModelResource* model = resourceOf<ModelResource>(file->getObjectModel(static_cast<unsigned char>(marker)));
        // A model that asks for the default map shader never falls back to its own name: if the
        // area has no such shader, the tile's ground shader is used.
        if (model && model->useDefaultMapShader) {
            if (area && area->defaultMapShader.isValid())
                return area->defaultMapShader;
        } else if (model) {
            // The model's own map shader comes from the shader service at the first ask.
            if (!model->mapShader.isValid() && gShaderSystem)
                gShaderSystem->requestShader(model->mapShaderName, model->mapShader);
            if (model->mapShader.isValid())
                return model->mapShader;
        }
    }
    // Reached for level walls, blocking ground and objects without a usable map shader.
    return getTileShader(x, y);
}
