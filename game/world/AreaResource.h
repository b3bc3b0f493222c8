// An area file ("ara"): the building set of one kind of area. Tile shaders,
// connection-type names and object models in three lists, then square blocks of
// BlockTileWidth x BlockTileHeight tiles with a shader per tile, objects on tiles
// and a connection type on each side. The level generator lays blocks side by
// side so that touching sides match; the area editor edits the same object and
// writes it back through save.
//
// Tiles of a block are stored row by row from the top row: local column x (0 at
// the left) and row y (0 at the bottom) sit at (height - 1 - y) * width + x.
// Every accessor taking (x, y) uses that mapping.
#pragma once

#include <cstdint>

#include "engine/core/Containers.h"
#include "engine/core/String.h"
#include "engine/core/Vector.h"
#include "engine/resources/Resource.h"

class TokenParser;

// The sides of a block, and of a level, in this order everywhere.
enum BlockEdge : int32_t {
    kBlockEdgeTop = 0,    // +y
    kBlockEdgeLeft = 1,   // -x
    kBlockEdgeRight = 2,  // +x
    kBlockEdgeBottom = 3, // -y
    kBlockEdgeCount = 4,
    // What a diagonal step between levels faces: no side.
    kBlockEdgeNone = 5,
};
BlockEdge oppositeBlockEdge(BlockEdge edge);

// What the generator asks of a side besides a connection-type index.
enum RequiredConnection : int32_t {
    kRequireAnyInner = -1, // the neighbour position is still empty
    kRequireLevelEdgeOpen = -2,
    kRequireLevelEdgeClosed = -3,
    kRequireLevelBottleneck = -4,
};

struct AreaShaderInfo {
    String name;
    // Copies hold references of their own; an entry releases both when it goes.
    ResourceHandle shader;
    // What tiles of this entry draw: the shader unless ground detail replaced it.
    ResourceHandle activeShader;
    int useCount = 0; // while saving
};

struct AreaObjectInfo {
    String name;
    ResourceHandle model;
    int useCount = 0; // while saving
};

struct AreaBlockObject {
    int objectIndex = -1;
    Direction facing = 0;
};

class AreaBlock {
public:
    AreaBlock(int tileWidth, int tileHeight);

    const String& getName() const { return name; }
    void setName(const String& text) { name = text; }

    Array<int> tiles;               // shader index per tile, -1 none
    Array<AreaBlockObject> objects; // per tile
    Array<int> edges;               // connection-type index per BlockEdge
    String name;
    float weight = 1.0f;
    int maxUse = 0; // uses per level; 0 or less: no limit
    bool alwaysHasMonsters = false;
    bool alwaysHasChest = false;
    int openEdges = 15; // bit e: the generator's walk may leave through edge e
};

class AreaResource : public Resource {
public:
    // Blocks of the game definitions' size (none without them).
    AreaResource();
    AreaResource(int blockTileWidth, int blockTileHeight);
    ~AreaResource() override;

    // What the area editor starts a new area with.
    static AreaResource* createNew();

    // Reading and writing.
    void load(TokenParser& parser);
    // False when the text ended before the block did.
    bool parseBlock(TokenParser& parser);
    // Drops the shaders and objects that no tile uses, then writes the file whole
    // or not at all into the folder of the directory kind; false (with a
    // warning) when it could not be written. The user's override folder
    // must be one of its own: without a user data folder it would be the assets.
    bool save(const String& path, int directoryKind);
    // Shaders first, then objects: entries no tile uses go, the tiles above them move down.
    void prune();
    void writeBlock(const AreaBlock* block, String& out) const;
    String writeText() const;
    // References outside their lists (and other values out of range) that the
    // last load read as empty or as their default.
    int getNumBadValues() const { return badValues_; }
    // What the last load found damaged in the file's shape (empty, cut short,
    // counts past the text, words where blocks belong): the first such cause,
    // empty for a whole file. What it holds is read as far as it goes.
    const String& getDamage() const { return damage_; }

    int getBlockTileWidth() const { return blockWidth_; }
    int getBlockTileHeight() const { return blockHeight_; }
    // Storage index of a local tile; -1 outside the block.
    int tileIndex(int x, int y) const;

    // Queries of the level and the client.
    int getNumBlocks() const { return blocks.count(); }
    AreaBlock* getBlock(int index) const
    {
        return blocks.validIndex(index) ? blocks[static_cast<size_t>(index)] : nullptr;
    }
    int getBlockConnection(int blockIndex, int edge) const;
    bool connectionMatches(int required, int type) const;
    bool isClosedConnection(int type) const;
    bool isEdgeOpen(int blockIndex, int edge) const;
    // A block fitting the four required values (top, left, right, bottom), drawn
    // by weight from random stream 2 and counted in uses; -1 when none fits.
    int chooseBlock(const int required[kBlockEdgeCount], Array<int>& uses) const;
    ResourceHandle getTileShader(int blockIndex, int x, int y) const;
    // The slot of that shader without a reference of its own (the area holds one
    // while it is acquired); -1 for none.
    int getTileShaderSlot(int blockIndex, int x, int y) const;
    int getTileObject(int blockIndex, int x, int y, ResourceHandle& model, Direction& facing) const;
    ResourceHandle getObjectModel(int objectIndex) const;
    // Counted: the first requests every shader and model and applies the ground detail.
    void acquire();
    void release();
    // The tiles draw the shaders the "GroundDetail" entry of this file and the
    // ground detail setting put in place of the file's own.
    void applyGroundDetail();
    bool isAcquired() const { return acquired_; }
    int getAcquireCount() const { return acquireCount_; }

    // Editing.
    AreaBlock* addBlock();
    void removeBlock(int index);
    void setTileShader(int blockIndex, int x, int y, const ResourceHandle& shader);
    int addShader(const ResourceHandle& shader);
    void setTileObject(int blockIndex, int x, int y, const ResourceHandle& model, Direction facing);
    int addObject(const ResourceHandle& model);
    void clearTileObject(int blockIndex, int x, int y);
    int addConnectionType(const String& name);
    void removeConnectionType(const String& name);
    int findConnectionType(const String& name) const;
    int findShader(const String& name) const;
    int findShaderByHandle(const ResourceHandle& shader) const;
    int findObjectByHandle(const ResourceHandle& model) const;
    String getOpenEdgesText(int blockIndex) const;
    void setOpenEdgesText(int blockIndex, const String& text);

    // The nine built-in connection types; -1 while a name is absent.
    int getLevelEdgeClosedType() const { return levelEdgeClosed_; }
    int getLevelEdgeOpenType() const { return levelEdgeOpen_; }
    int getLevelBottleneckType() const { return levelBottleneck_; }
    int getClosedType() const { return closed_; }
    int getDoorType() const { return door_; }
    int getWallType() const { return wall_; }
    int getBottomOpenType() const { return bottomOpen_; }
    int getLeftOpenType() const { return leftOpen_; }
    int getCornerOnlyType() const { return cornerOnly_; }
    void resolveBuiltInTypes();

    Array<AreaShaderInfo> shaders;
    Array<AreaObjectInfo> objects;
    Array<String> connectionTypes;
    Array<AreaBlock*> blocks; // owned

private:
    AreaBlock* editableBlock(int blockIndex, int x, int y, int& tile) const;
    // The active shader of a local tile, null for none.
    const ResourceHandle* activeShaderAt(int blockIndex, int x, int y) const;

    int blockWidth_ = 0;
    int blockHeight_ = 0;
    int levelEdgeClosed_ = -1;
    int levelEdgeOpen_ = -1;
    int levelBottleneck_ = -1;
    int closed_ = -1;
    int door_ = -1;
    int wall_ = -1;
    int bottomOpen_ = -1;
    int leftOpen_ = -1;
    int cornerOnly_ = -1;
    int acquireCount_ = 0;
    bool acquired_ = false;
    int badValues_ = 0;
    String damage_;
};
