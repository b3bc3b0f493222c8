// One rectangular map of the world. The world build makes every level of an
// adventure as a small record: where it lies on the world grid, which levels
// touch it, how its sides open, its entrances, seed and monster level. Its map
// (the block grid, tiles and cells) is loaded data that exists only while
// something needs the level.
#pragma once

#include <cmath>
#include <cstdint>

#include "engine/core/Color.h"
#include "engine/core/Containers.h"
#include "engine/core/Position.h"
#include "engine/core/String.h"
#include "engine/data/BitArray.h"
#include "game/world/AreaResource.h"

class Area;
class DatabaseEntry;
class MonsterType;
class Quest;
class Section;

// The eight neighbour slots of a level as grid offsets, north being +y.
// The numbering is the engine's side numbering of level layouts.
enum ConnectedLevelType : int32_t {
    kConnectedLevelNorthWest = 0, // (-1, +1)
    kConnectedLevelNorth = 1,     // (0, +1)
    kConnectedLevelNorthEast = 2, // (+1, +1)
    kConnectedLevelEast = 3,      // (+1, 0)
    kConnectedLevelSouthEast = 4, // (+1, -1)
    kConnectedLevelSouth = 5,     // (0, -1)
    kConnectedLevelSouthWest = 6, // (-1, -1)
    kConnectedLevelWest = 7,      // (-1, 0)
    kConnectedLevelCount = 8,
    // Two levels that do not touch, or a sum of steps that is no single step.
    kConnectedLevelNone = 9,
};

enum LevelEdgeType : int32_t {
    // Passable through one block at the side's edge position.
    kLevelEdgeBottleneck = 0,
    kLevelEdgeClosed = 1,
    // The whole side is passable.
    kLevelEdgeOpen = 2,
    // Between two areas; the world turns it into a bottleneck or closes it where
    // the areas may meet, and it stays closed where they may not.
    kLevelEdgeAreaBorder = 3,
};

// An entrance to another level: a gate down into a dungeon level or back up.
struct LevelPointConnector {
    Position position;
    int connectedLevel = -1;
    // The index of the matching connector on the other level.
    int connectedConnector = -1;
    bool leadsDown = false;
};

// A tile's blended-shader record, built with the level's map. A copy holds a
// reference of its own to the shader.
struct Tile {
    ResourceHandle shader;
    // One per corner.
    Array<unsigned char> cornerWeights[4];
    bool built = false;
};

// How an object placed on a tile varies.
struct LevelObjectCache {
    Direction facing = 0;
    float scale = 1.0f;
    float alpha = 1.0f;
    bool initialised = false;
};

// What a level holds while it is loaded: the area file, the block grid and the
// walk's reach, and the tiles, caches and cells built from them on first use.
struct LevelLoadedData {
    bool generated = false;
    // The area file's shaders and models are acquired for this level.
    bool resourcesAcquired = false;
    // They should be: from creation until the local view lets go.
    bool resourcesWanted = true;
    ResourceHandle areaFile;
    // The area editor's area, shown instead of the level's file; not owned.
    AreaResource* editorArea = nullptr;
    // The editor's single-block view shows this block at every position (-1 otherwise).
    int editorBlock = -1;
    bool editorFullLevel = false;
    // Block index per block position, -1 empty.
    Array<int> blockGrid;
    // Block positions the generator's walk reached.
    BitArray reachableBlocks;
    // Times each block of the area file was chosen.
    Array<int> blockUses;
    int loadCount = 0;
    // Load requests of the local client's view.
    int viewCount = 0;
    Array<Tile> tiles;
    // Object index drawn on the maps per tile, -1 none.
    Array<char> mapObjects;
    Array<LevelObjectCache> objectCaches;
    BitArray collisionCells;
    BitArray sightCells;
    // The bit of cell (x, y) of cells, cellsAcross wide; one past them reads as blocked.
    static bool isCellBitSet(const BitArray& cells, int cellsAcross, int x, int y)
    {
        const int i = y * cellsAcross + x;
        return i >= cells.count() || cells[static_cast<size_t>(i)];
    }
    // Per block position: its cells are built.
    BitArray builtBlocks;
};

class Level {
public:
    // Draws of a random open position before the level gives up looking.
    static constexpr int kMaxPositionDraws = 1000;

    Level();
    ~Level();
    Level(const Level&) = delete;
    Level& operator=(const Level&) = delete;

    // ----- Life -----

    // One more requester; -1 is the local client's view, which also wants the
    // area's shaders and models. The first request creates the loaded data and
    // asks for the area file.
    void addLoadRequest(int requester);
    // One requester less; the last view request releases the resources, the last
    // request deletes the loaded data. Without a matching request nothing changes.
    void removeLoadRequest(int requester);
    // Generation or resources are due.
    bool needsUpdate() const;
    // Waits for the area file and generates, acquires wanted resources and tells
    // the World's listeners.
    void update();
    bool isGenerated() const;
    void acquireResources();
    void releaseResources();
    // The area file the level lays out: the editor's area, else the loaded file
    // (waiting for it); null while there is none.
    AreaResource* getAreaFile() const;
    // The block index at a block position, -1 without loaded data.
    int getBlockAt(int blockPosition) const;
    // The area's counts for a block, forced by the block's flags; 0 without loaded data.
    int getNumChestsForBlock(int blockPosition) const;
    int getNumMonstersForBlock(int blockPosition, bool force) const;

    // ----- Area editor views -----

    // Shows the whole area as the full-grid layout places it.
    void setEditorArea(AreaResource* editorArea);
    // Shows one block of the area at every block position.
    void setEditorBlock(AreaResource* editorArea, int block);

    // ----- Random block layout -----

    // The block grid from the area file and the level's seed, by the area's method.
    void generate();
    // Every allowed position in order, from the bottom left.
    void generateFullGrid(const AreaResource& file);
    // A connected layout grown from a start block in row 0 and checked by a walk.
    void generateConnected(const AreaResource& file, int attempt);
    // What each side of a position asks for, in BlockEdge order.
    void getRequiredSides(const AreaResource& file, int column, int row, int required[kBlockEdgeCount]) const;
    // What the level's side asks of a border block at that column (top, bottom) or row (left, right).
    int getBorderRequirement(int side, int columnOrRow) const;
    // The connection type of one side of the block at a position, -1 for an empty position.
    int getNeighbourSide(const AreaResource& file, int column, int row, int side) const;
    // Queues the neighbour across one side when the layout (walking false) or the
    // walk may go there; true when it was queued.
    bool openNeighbour(const AreaResource& file, int column, int row, int side, bool walking,
                       LinkedList<Index2>& queue);
    void clearBlockGrid();
    // The block columns and rows the area uses, within the grid.
    int getUsedWidth() const;
    int getUsedHeight() const;
    bool isBlockPositionAllowed(int column, int row) const;

    // ----- Structure and identity -----

    // The other level's index, -1 for none; a slot outside 0-7 is ignored.
    void setConnectedLevel(int slot, const Level* other);
    int getConnectedLevel(int slot) const { return connectedLevels.validIndex(slot) ? connectedLevels[slot] : -1; }
    // Joins this level with the neighbours of its neighbours (through a side of
    // the neighbour); true when a new link was made.
    bool connectNeighboursOfNeighbours();
    // One step d1 to a neighbour n, then one side step d2 from n to m: joins this
    // level with m in slot d3 with the kind n has on that side. True on a change.
    bool connectThrough(int d1, int d2, int d3);

    void addPointConnector(const Position& position, int level, int connector, bool leadsDown);
    // False (and neutral outputs) for an index outside the list.
    bool getPointConnector(int i, Position& position, int& level, int& connector) const;
    int getNumPointConnectors() const { return pointConnectors.count(); }
    const LevelPointConnector* getPointConnectorRecord(int i) const
    {
        return pointConnectors.validIndex(i) ? &pointConnectors[static_cast<size_t>(i)] : nullptr;
    }
    // The level the first downward connector leads to, -1 when none.
    int getDownLevel() const;
    // The surface level above a dungeon chain; the level itself on the surface.
    Level* getRootLevel();
    // The area's name, with " lvl <depth>" below the surface.
    String getName() const;

    // Sets the monster level and lets the area choose its monster types.
    void setMonsterLevel(int level);
    void setMonsterLevelValue(int level) { monsterLevel = level; }
    void setRandomGatePosition();

    // ----- Positions -----

    // A random point of the level inside a block the generator's walk reached,
    // snapped to the placement grid (stream 1). A level that is not generated
    // takes the first draw that stays on it.
    Position getRandomOpenPosition() const;
    // A random point inside one block, snapped to the placement grid (stream 0).
    Position getRandomPositionInBlock(int column, int row) const;
    // The block position of a point in world units, -1 outside the level.
    int worldToBlock(float x, float y, int& column, int& row) const;
    // False without a generated grid.
    bool isBlockReachable(int column, int row) const;
    // The position holds no block; false without a generated grid.
    bool isBlockEmpty(int column, int row) const;
    // The block position of a cell or a tile (with the tile's place in its
    // block), -1 outside the level.
    int cellToBlock(int x, int y, int& column, int& row) const;
    int tileToBlock(int x, int y, int& column, int& row, int& localX, int& localY) const;

    // ----- Cells, tiles and the maps -----
    //
    // Built lazily from the area file's blocks and kept with the loaded data.
    // The tile queries first bring the level up to date (waiting for its file);
    // the cell queries do not and answer blocked until it is generated.

    // The cell coordinate along one axis of a world coordinate (the grid's
    // origin and cell size), as every cell test sums it; false for one an int
    // cannot hold (or NaN).
    static bool toCellCoordinate(float at, float origin, float size, int& out)
    {
        const float f = std::floor((at - origin) / size + 0.5f);
        if (!(std::fabs(f) < 1.0e8f))
            return false;
        out = static_cast<int>(f);
        return true;
    }
    // Whether the cell (in this level's cells) blocks movement, or sight.
    bool isCellBlocked(int x, int y);
    bool isCellSightBlocked(int x, int y);
    // isCellBlocked in two halves, for a caller asking many cells of a few
    // blocks: whether the cell's block may hold open cells at all (its cells
    // built at the first ask; block receives its position, -1 off the level),
    // then, for a cell of an open block, the cell's own bit.
    bool isCellBlockOpen(int x, int y, int& block);
    bool isOpenBlockCellBlocked(int x, int y) const;
    // The walls of the level's closed sides, the objects' collision grids and
    // the blocking tile shaders of one block position. Cells are only ever set.
    void buildBlockCells(int blockPosition, int column, int row);
    // New references; none without loaded data.
    ResourceHandle getTileShader(int x, int y);
    // The slot of the tile's shader in the file, without a reference (-1 none).
    int getTileShaderSlot(const AreaResource& file, int x, int y) const;
    ResourceHandle getMapShader(int x, int y);
    // The object standing on the tile; the handle is emptied when there is none.
    void getTileObject(int x, int y, ResourceHandle& model, Direction& facing);
    // The object and, when there is one, how it varies (filled at the first ask).
    void getObjectCache(int x, int y, ResourceHandle& model, LevelObjectCache*& cache);
    // The tile's blended record, built at the first ask; null outside the level
    // or without loaded data.
    Tile* getTile(int x, int y);
    void buildTile(Tile& tile, int x, int y);
    // Every block's cells are built again at their next query.
    void resetCollision();
    // The area file's ground detail again, and every tile built again.
    void applyGroundDetail();
    void clearTileRecords();
    // The nine tiles around one are built again.
    void invalidateTilesAround(int x, int y);

    // ----- The area's values -----

    // The slots of the area's DefaultShader and DefaultMapShader, -1 for none.
    int getDefaultShader() const;
    int getDefaultMapShader() const;
    int getMinMonsterLevel() const;
    int getMaxMonsterLevel() const;
    // The area's spawn draw; also hands out the level's monster level.
    MonsterType* pickSpawnMonsterType(int& outMonsterLevel) const;
    DatabaseEntry* pickChestEntry() const;
    DatabaseEntry* pickTrapEntry() const;
    int getNumTrapsForBlock() const;
    bool hasMonsters() const;
    bool usesMonsterType(const MonsterType* type) const;
    void addMonsterType(MonsterType* type);
    void addQuestMonster(MonsterType* type, float weightMult, const Quest* quest);
    void removeQuestSpawns(const Quest* quest);
    float getRarityChance(int rarity, bool night) const;
    // The gate object name toward the upper level: see Area::getGateName.
    String getGateName(int upperLevelIndex, bool down) const;
    Vector2 getStartPosition(const String& suffix) const;
    Color getSunColor(float timeOfDay) const;
    float getNpcSpawnChance() const;
    float getColorTransitionTime() const;
    float getWeatherIntensityMult() const;
    DatabaseEntry* getQuestItem() const;
    String getTreasureMapChestName() const;
    String getTextFile() const;
    String getMusicName() const;
    String getSoundFileName() const;
    String getAreaDown() const;
    String getAreaNorth() const;
    String getAreaSouth() const;
    String getAreaWest() const;
    String getAreaEast() const;
    bool playerCanCreateGate() const;
    bool uniqueMonstersAllowed() const;
    bool isSecretLevel() const;
    bool canBePurged() const;
    bool isAutoMap() const;
    bool trapsAllowed() const;

    // ----- Fields -----

    // The area file was requested; generation runs when it has loaded.
    bool pending = false;
    // Owned; exists while anything needs the level.
    LevelLoadedData* loadedData = nullptr;
    // The neighbour in each ConnectedLevelType slot, -1 for none.
    Array<int> connectedLevels;
    // Per BlockEdge: how the side opens, and the block column (top, bottom) or
    // row (left, right) of its opening.
    Array<LevelEdgeType> edgeTypes;
    Array<int> edgePositions;
    // The state of random stream 2 before the level generates.
    uint32_t seed = 0;
    Area* area = nullptr;
    Section* section = nullptr;
    int index = -1;
    int gridX = -1;
    int gridY = -1;
    // 0 on the surface, one more for each level of a chain or dungeon below.
    int depth = 0;
    int monsterLevel = 1;
    bool hasGatePosition = false;
    Position gatePosition;
    Array<LevelPointConnector> pointConnectors;
    // The level lies below another level.
    bool isDungeon = false;
    Level* parentLevel = nullptr;
};
