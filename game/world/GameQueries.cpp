// What the simulation asks about places: the entities near a point through the
// per-level index, the level records' spawn bits and respawns, and the levels
// the World holds active.
#include <cmath>

#include "engine/core/RandomSystem.h"
#include "engine/objects/Event.h"
#include "game/defs/GameDefinitions.h"
#include "game/world/Entity.h"
#include "game/world/Game.h"
#include "game/world/World.h"

namespace {

// The faction attitudes of the keep tests.
constexpr int kAttitudeNeutral = 2;
// The keep tests compare with >=, so the order of the values matters: whoever is liked also counts
// as not disliked.
constexpr int kAttitudeLike = 3;

// Factions are not kept yet: every sentient is neutral to every other.
int getAttitude(const Entity*, const Entity*) { return kAttitudeNeutral; }

bool isChest(const Entity* e) { return e->getNetworkObjectType() == kNetworkObjectTypeChest; }

bool isProjectile(const Entity* e) { return e->getNetworkObjectType() == kNetworkObjectTypeProjectile; }

// The flag table of findEntities.
bool passesQuery(Entity* source, Entity* e, int flags)
{
    // The exclude flags come first, and any one of them rejects. What survives still needs a keep
    // flag that lets it in, so a query with exclude flags alone finds nothing.
    if ((flags & kQueryExcludeSource) && e == source)
        return false;
    if ((flags & kQueryExcludeNotAlive) && !e->isAlive())
        return false;
    // The shared base's canAttack is the hostility test.
    if ((flags & kQueryExcludeNotHostile) && (!source || !source->canAttack(static_cast<const SkillEntity*>(e))))
        return false;
    if ((flags & kQueryExcludeNotSentient) && !e->isSentient())
        return false;
    // Without a source nobody is an ally and the entity passes, whereas the hostility test above
    // rejects everything in that case.
    if ((flags & kQueryExcludeAllies) && source && source->isAlly(e))
        return false;
    if ((flags & kQueryExcludeCovenants) && e->getCovenantIndex() >= 0)
        return false;

    // Skips the other keep tests but not the excludes above.
    if (flags & kQueryKeepAll)
        return true;
    if ((flags & kQueryKeepAllies) && source && source->isAlly(e))
        return true;
    if (flags & (kQueryKeepLiked | kQueryKeepNotDisliked)) {
        // A pair with a side that is not sentient, or without a source, counts as neutral and so
        // passes as not disliked.
        const int attitude =
            source && source->isSentient() && e->isSentient() ? getAttitude(source, e) : kAttitudeNeutral;
        if ((flags & kQueryKeepLiked) && attitude >= kAttitudeLike)
            return true;
        if ((flags & kQueryKeepNotDisliked) && attitude >= kAttitudeNeutral)
            return true;
    }
    if ((flags & kQueryKeepAttackable) && source && source->canAttack(e))
        return true;
    if ((flags & kQueryKeepDead) && e->isDead())
        return true;
    if ((flags & kQueryKeepProjectiles) && isProjectile(e))
        return true;
    return (flags & kQueryKeepChests) && isChest(e);
}

} // namespace

// ---------------------------------------------------------------- level records

void Game::createLevelData() { resizeLevelData(gWorld ? gWorld->getLevelCount() : 0); }

// Hands out a copy, so a caller may delete the entities while walking the list. An unknown level
// gives an empty one.
void Game::getLevelEntityNumbers(int level, Array<int>& numbers) const
{
    numbers.clear();
    if (levelData_.validIndex(level))
        levelData_[static_cast<size_t>(level)].entityIndex.getAllLeaves(numbers);
}

// Blocks are numbered row by row. With blocks of 100 by 100 and 8 across, x 250 and y 130 give
// column 2, row 1 and block 10. Without usable definitions the block is 0, while the level is
// still set.
void Game::getBlockIndex(const Position& position, int& level, int& blockIndex) const
{
    level = position.level;
    blockIndex = 0;
    if (!gGameDefinitions)
        return;
    const Vector2& block = gGameDefinitions->getBlockSize();
    const int across = gGameDefinitions->getBlocksPerLevelX();
    const int down = gGameDefinitions->getBlocksPerLevelY();
    // Written as "not greater" so that a NaN size is refused along with zero and negative ones,
    // before the division.
    if (!(block.x > 0.0f) || !(block.y > 0.0f) || across < 1 || down < 1)
        return;
    // Clamped as floats first: a point far off the level must not overflow the cast.
    auto clampedCell = [](float v, int count) {
        const float f = std::floor(v);
        // A cell beyond the last gives the last one, a negative one gives 0, and NaN fails both
        // comparisons and also gives 0.
        return f >= static_cast<float>(count - 1) ? count - 1 : (f > 0.0f ? static_cast<int>(f) : 0);
    };
    const int column = clampedCell(position.x / block.x, across);
    const int row = clampedCell(position.y / block.y, down);
    blockIndex = column + row * across;
}

void Game::markBlockSpawned(GameLevelData& record, int blockIndex)
{
    // The bits are sized on first use; until then isBlockSpawned answers false and
    // choosePurgeLevel skips the level.
    if (!record.spawnBitsSized && gGameDefinitions) {
        const int blocks = gGameDefinitions->getBlocksPerLevelX() * gGameDefinitions->getBlocksPerLevelY();
        record.spawnedBlocks.assign(static_cast<size_t>(blocks > 0 ? blocks : 0), false);
        record.spawnBitsSized = true;
    }
    // Only a bit that changes from false to true is counted, so the count matches the set bits
    // however often a block is marked.
    if (blockIndex >= 0 && blockIndex < record.spawnedBlocks.count() &&
        !record.spawnedBlocks[static_cast<size_t>(blockIndex)]) {
        record.spawnedBlocks[static_cast<size_t>(blockIndex)] = true;
        ++record.spawnedBlockCount;
    }
    // Stamped even when the block was already marked; choosePurgeLevel goes by the earliest value.
    record.lastVisited = gameClock_;
}

void Game::addRespawn(GameLevelData& record, const Position& spawnPosition, float delay)
{
    MonsterSpawnData spawn;
    spawn.position = spawnPosition;
    // The small random spread keeps respawns added together with the same delay from all falling
    // due at one moment.
    spawn.delay.start(RandomSystem::varyByPercent(delay, 0.05f));
    record.respawns.push_back(spawn);
}

Level* Game::getNextLevel(int& walker) const
{
    if (!gWorld)
        return nullptr;
    // A negative walker starts at the first secret level, not at level 0. Once it equals the level
    // count it moves no further.
    if (walker < 0)
        walker = gWorld->getFirstSecretLevel();
    else if (walker < gWorld->getLevelCount())
        ++walker;
    return gWorld->getLevel(walker);
}

void Game::onLevelActivated(int level)
{
    if (!gGame || !gGame->running_)
        return;
    gGame->activeLevels_.push_back(level);
}

void Game::onLevelDeactivated(int level)
{
    // Not tied to running_ as activation is, so a level closed while the game is not running still
    // leaves the list.
    if (gGame)
        gGame->activeLevels_.remove(level);
}

// ---------------------------------------------------------------- spatial queries

void Game::getEntitiesInRadius(const Position& position, float radius, bool countRadii, Array<Entity*>& out)
{
    out.clear();
    // An entity whose centre lies outside the radius can still reach into it, so the index search
    // is widened. The margin must be no smaller than the largest entity radius, or such entities
    // are missed.
    const float searchRadius = countRadii ? radius + kIndexRadiusMargin : radius;
    // A member reused by each call, so nothing called in the loop over it below may start another
    // query.
    queryNumbers_.clear();
    int searched[1 + kConnectedLevelCount];
    int searchedCount = 0;
    // The value -1 stands for the position's own level, the rest for its connected levels.
    for (int d = -1; d < kConnectedLevelCount; ++d) {
        const int level = d < 0 ? position.level : (gWorld ? gWorld->getConnectedLevel(position.level, d) : -1);
        const GameLevelData* record = levelData_.validIndex(level) ? &levelData_[static_cast<size_t>(level)] : nullptr;
        if (!record)
            continue;
        // A level met twice is searched once, so no entity comes back twice.
        bool seen = false;
        for (int k = 0; k < searchedCount; ++k)
            seen = seen || searched[k] == level;
        if (seen)
            continue;
        searched[searchedCount++] = level;
        Position p = position;
        // Each level's index is searched with the point converted to that level.
        p.convertToLevel(level);
        record->entityIndex.getLeaves(p.toVector2(), searchRadius, queryNumbers_);
    }
    for (int number : queryNumbers_) {
        Entity* entity = getEntity(number);
        if (!entity)
            continue;
        float d = (entity->getPosition() - position).length();
        // Measures to the entity's edge: at distance 12 with a radius of 3, it counts as 9 and
        // lies within a radius of 10.
        if (countRadii)
            d -= entity->getRadius();
        if (radius >= d)
            out.push_back(entity);
    }
}

void Game::findEntities(Entity* source, float radius, int flags, const Position& position, bool countRadii,
                        Array<Entity*>& out)
{
    // Together with the subtraction in getEntitiesInRadius this measures edge to edge: radius 5, a
    // source of radius 1 and an entity of radius 2 match with centres up to 8 apart.
    if (countRadii && source)
        radius += source->getRadius();
    getEntitiesInRadius(position, radius, countRadii, out);
    size_t kept = 0;
    // Filters in place and in order; the write position never passes the read position, so no
    // unread entry is lost.
    for (Entity* e : out)
        if (passesQuery(source, e, flags))
            out[kept++] = e;
    out.resize(kept);
}

void Game::findEntitiesNear(Entity* source, float radius, int flags, bool countRadii, Array<Entity*>& out)
{
    if (!source) {
        out.clear();
        return;
    }
    findEntities(source, radius, flags, source->getPosition(), countRadii, out);
}

// Radii are not counted, so only distances between centres matter. The source may be null and
// serves only the flag tests; on a tie the entity found first wins.
Entity* Game::findNearestEntity(Entity* source, const Position& position, float radius, int flags)
{
    Array<Entity*> found;
    findEntities(source, radius, flags, position, false, found);
    Entity* nearest = nullptr;
    float best = 0.0f;
    for (Entity* e : found) {
        const float d = position.getDistanceTo(e->getPosition());
        if (!nearest || d < best) {
            nearest = e;
            best = d;
        }
    }
    return nearest;
}

Entity* Game::findNearestEntityTo(Entity* source, float radius, int flags)
{
    return source ? findNearestEntity(source, source->getPosition(), radius, flags) : nullptr;
}

// Takes over the event and releases it at the end, even when nobody was in range or the source is
// null, so the caller must not use it afterwards.
void Game::sendEventToEntitiesNear(Entity* source, Event* event, float radius, int flags)
{
    if (!event)
        return;
    Array<Entity*> found;
    findEntitiesNear(source, radius, flags, false, found);
    // A handler may delete an entity of the list; each is looked up again by number.
    Array<int> numbers;
    // The numbers are gathered before the first handler runs, since a deleted entity can no longer
    // be asked for its own.
    for (Entity* e : found)
        numbers.push_back(e->getEntityNumber());
    // Comparing pointers does not touch the entity; it is used only once the table still holds it
    // under its number.
    for (size_t i = 0; i < found.size(); ++i)
        if (getEntity(numbers[i]) == found[i])
            found[i]->handleEvent(event, false);
    if (gEventSystem)
        gEventSystem->releaseEvent(event);
}

void Game::broadcastHeardSound(Entity* source, Entity* noiseMaker, float radius)
{
    const Event* type = gEventSystem ? gEventSystem->findEventType("HeardSound", true) : nullptr;
    // A type is found only through an event system, so this test also covers the createEvent call
    // below.
    if (!type)
        return;
    Event* event = gEventSystem->createEvent(type);
    event->writeTarget(noiseMaker);
    sendEventToEntitiesNear(source, event, radius, kQueryKeepAll | kQueryExcludeSource | kQueryExcludeNotAlive);
}
