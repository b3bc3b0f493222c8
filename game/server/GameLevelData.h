// The records the server game keeps per entity slot and per level.
#pragma once

#include "engine/core/Containers.h"
#include "engine/core/Position.h"
#include "engine/core/QuadTree.h"
#include "engine/core/Time.h"
#include "engine/core/Timer.h"
#include "engine/data/BitArray.h"

class Entity;
class PackedData;

// One slot of the entity table.
struct GameEntityData {
    // Null while the slot is free.
    Entity* entity = nullptr;
    // The game clock when the slot was last freed; zero after a reset.
    Time timeFreed;
};

// A monster waiting to reappear on a level.
struct MonsterSpawnData {
    Position position{-1, Vector2()};
    Timer delay;
};

// What the game keeps about one level, at the level's index. Copies are member
// by member (the entity index deeply).
struct GameLevelData {
    // The index's node limits and the level rectangle it covers.
    static constexpr int kIndexLeafLimit = 10;
    static constexpr int kIndexDepthLimit = 4;

    GameLevelData() = default;
    GameLevelData(float levelWidth, float levelHeight)
        : entityIndex(0.0f, 0.0f, levelWidth, levelHeight, kIndexLeafLimit, kIndexDepthLimit)
    {
    }

    // The block bits have been sized to the level's block grid.
    bool spawnBitsSized = false;
    // One bit per spawn block.
    BitArray spawnedBlocks;
    // Blocks marked since the level was last purged.
    int spawnedBlockCount = 0;
    // The numbers of the entities standing on the level, by x and y.
    QuadTree<int> entityIndex;
    LinkedList<MonsterSpawnData> respawns;
    // Each expired respawn brings a monster back when a quest holds the level
    // and the nearest player and its followers are far enough; otherwise it
    // waits again.
    void updateRespawns(float dt);
    // When a player was last on the level or a block of it was last spawned.
    Time lastVisited;

    // The world save's record: the spawned-block bits, then their count.
    void write(PackedData& stream) const;
    // A record of blockCount bits (or none: never sized); false, the stream
    // bad and the record as it was, for any other.
    bool read(PackedData& stream, int blockCount);
};
