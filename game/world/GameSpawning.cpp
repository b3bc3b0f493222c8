// The blocks around the players are populated once, and the levels nobody has
// visited for longest are emptied when the entity table fills up.
#include <algorithm>

#include "engine/core/Time.h"
#include "engine/objects/Event.h"
#include "game/actors/Player.h"
#include "game/world/Entity.h"
#include "game/world/Game.h"
#include "game/world/SpawnSystem.h"
#include "game/world/World.h"

// Populates the blocks around players and empties old levels when the entity table fills up. Each
// player's surroundings are sampled on a grid, and a block that was populated gets its bit set, so
// it is not filled again until a purge clears the level's bits. Purging waits for a timer and a
// fill threshold, then takes the level with the earliest visit.
bool Game::isBlockSpawned(const GameLevelData& record, int blockIndex)
{
    return record.spawnBitsSized && blockIndex >= 0 && blockIndex < record.spawnedBlocks.count() &&
           record.spawnedBlocks[static_cast<size_t>(blockIndex)];
}

bool Game::spawnBlock(const Position& position, bool force)
{
    int level = -1;
    int blockIndex = 0;
    getBlockIndex(position, level, blockIndex);
    GameLevelData* record = getLevelData(level);
    if (!record)
        return false;
    // A block already spawned counts as success, even with force set, which only the spawn system
    // sees.
    if (isBlockSpawned(*record, blockIndex))
        return true;
    if (!gSpawnSystem || !gSpawnSystem->populateBlock(level, blockIndex, force))
        return false;
    // Marked only after success, so a block that was refused is tried again on a later call.
    markBlockSpawned(*record, blockIndex);
    return true;
}

void Game::spawnAroundPlayers()
{
    const int n = mSpawnSteps;
    const float d = mSpawnStepDistance;
    // A player may come or go while blocks are populated.
    Array<Player*> players;
    collectPlayers(players);
    for (Player* player : players) {
        const Position& centre = player->getPosition();
        if (!getLevelData(centre.level))
            continue;
        // Samples 2n + 1 points each way, so n = 2 gives 25; points that share a block spawn it
        // once.
        for (int j = -n; j <= n; ++j)
            for (int i = -n; i <= n; ++i)
                spawnBlock(Position(centre.level, Vector2(centre.x + static_cast<float>(i) * d,
                                                          centre.y + static_cast<float>(j) * d)),
                           false);
    }
}

int Game::choosePurgeLevel() const
{
    int chosen = -1;
    // Starts at 1, so the town is never chosen.
    for (int level = 1; level < levelData_.count(); ++level) {
        const GameLevelData& record = levelData_[static_cast<size_t>(level)];
        // A purged level has a count of 0 and cannot be chosen again until something spawns there.
        if (!record.spawnBitsSized || record.spawnedBlockCount <= 0)
            continue;
        if (std::find(activeLevels_.begin(), activeLevels_.end(), level) != activeLevels_.end() ||
            !(gWorld && gWorld->canBePurged(level)))
            continue;
        // The earliest visit; the highest index among equals.
        if (chosen == -1 || !(levelData_[static_cast<size_t>(chosen)].lastVisited < record.lastVisited))
            chosen = level;
    }
    return chosen;
}

void Game::purgeLevel(int level)
{
    GameLevelData* record = getLevelData(level);
    if (!record)
        return;
    // The count and the bits are cleared together to stay in step; the level is populated anew
    // when a player returns.
    record->spawnedBlockCount = 0;
    record->spawnedBlocks.assign(record->spawnedBlocks.size(), false);
    record->respawns.clear();
    Array<int> numbers;
    getLevelEntityNumbers(level, numbers);
    for (int number : numbers) {
        Entity* entity = getEntity(number);
        if (entity && entity->canPurge())
            deleteEntity(entity, false);
    }
}

void Game::purgeEntities()
{
    // The first call only starts the timer, so no purge comes before a full period has passed.
    if (!purgeTimer_.isActive()) {
        purgeTimer_.start(mPurgeEntitiesTime);
        return;
    }
    if (!purgeTimer_.isExpired())
        return;
    // With 1000 places and a threshold of 0.8, nothing happens below 800 entities. The timer stays
    // expired, so the test repeats on each call.
    if (static_cast<float>(countEntities()) < static_cast<float>(kMaxEntities) * mPurgeEntitiesThreshold)
        return;
    const int level = choosePurgeLevel();
    if (level == -1)
        return;
    purgeLevel(level);
    // Restarted only after a purge, so at most one level is emptied per period.
    purgeTimer_.start(mPurgeEntitiesTime);
}
