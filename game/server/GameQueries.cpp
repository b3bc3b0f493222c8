// What the simulation asks about places: the entities near a point through the
// per-level index, the level records' spawn bits and respawns, and the levels
// the World holds active.
#include <algorithm>
#include <cmath>

#include "engine/core/Math.h"
#include "engine/core/RandomSystem.h"
#include "engine/objects/Event.h"
#include "game/actors/Actor.h"
#include "game/actors/Entity.h"
#include "game/actors/FactionSystem.h"
#include "game/actors/Sentient.h"
#include "game/defs/GameDefinitions.h"
#include "game/server/Game.h"
#include "game/world/World.h"

namespace {

// A sentient's attitude towards another; neutral between anything else.
int getAttitude(const Entity* source, const Entity* other)
{
    if (!gFactionSystem || !source || !source->isSentient() || !other->isSentient())
        return kFactionAttitudeNeutral;
    return gFactionSystem->getAttitude(static_cast<const Sentient*>(source), other);
}

// The cell tests of World::isBlockedAt and World::isSolidAt for points of one
// level that stay inside it before and after their snap to the grid, so that
// neither moves them to a neighbour: the level and the sizes are read once,
// and each block once while the points stay in it.
class InLevelCells {
public:
    explicit InLevelCells(int level)
        : level_(gWorld->getLevel(level)), width_(LevelLayout::getLevelWidth()), height_(LevelLayout::getLevelHeight()),
          grid_(gGameDefinitions->getGridSizeVector()), offset_(gGameDefinitions->getGridOffsetVector()),
          cellsAcross_(gGameDefinitions->getLevelCellWidth()), cellsUp_(gGameDefinitions->getLevelCellHeight()),
          blockCellsAcross_(gGameDefinitions->getBlockTileWidth() * gGameDefinitions->getCellsPerTile()),
          blockCellsUp_(gGameDefinitions->getBlockTileHeight() * gGameDefinitions->getCellsPerTile())
    {
        const PlacementGrid& placement = Math::getPlacementGrid();
        sameGrid_ = grid_.x > 0.0f && grid_.y > 0.0f && placement.cellWidth == grid_.x &&
                    placement.cellHeight == grid_.y && placement.offset == offset_.x && placement.offset == offset_.y;
    }

    // 1 blocked, 0 open, -1 when the point may leave the level (the caller
    // asks the World).
    int test(Vector2 at, bool sight)
    {
        if (!level_ || !inside(at))
            return -1;
        int x = 0, y = 0;
        if (sameGrid_) {
            // The snap's own rounding is the cell: the snapped point, made as
            // the snap makes it, is only checked to stay inside.
            const float fx = std::floor((at.x - offset_.x) / grid_.x + 0.5f);
            const float fy = std::floor((at.y - offset_.y) / grid_.y + 0.5f);
            if (!inside(Vector2(offset_.x + fx * grid_.x, offset_.y + fy * grid_.y)) || !(fx >= 0.0f && fy >= 0.0f))
                return -1;
            x = static_cast<int>(fx);
            y = static_cast<int>(fy);
        } else {
            at.snapToGrid();
            if (!inside(at) || !Level::toCellCoordinate(at.x, offset_.x, grid_.x, x) ||
                !Level::toCellCoordinate(at.y, offset_.y, grid_.y, y) || x < 0 || y < 0)
                return -1;
        }
        if (x >= cellsAcross_ || y >= cellsUp_)
            return -1;
        if (sight)
            return level_->isCellSightBlocked(x, y) ? 1 : 0;
        // The next points mostly lie in the block of the last: its answer
        // holds for them, and only their own cells are asked.
        if (blockCellsAcross_ > 0 && blockCellsUp_ > 0) {
            const int column = x / blockCellsAcross_;
            const int row = y / blockCellsUp_;
            if (column != blockColumn_ || row != blockRow_) {
                int block = -1;
                blockOpen_ = level_->isCellBlockOpen(x, y, block);
                blockColumn_ = column;
                blockRow_ = row;
            }
            return !blockOpen_ || level_->isOpenBlockCellBlocked(x, y) ? 1 : 0;
        }
        return level_->isCellBlocked(x, y) ? 1 : 0;
    }

private:
    bool inside(const Vector2& v) const { return v.x >= 0.0f && v.y >= 0.0f && v.x < width_ && v.y < height_; }

    Level* level_;
    float width_;
    float height_;
    Vector2 grid_;
    Vector2 offset_;
    int cellsAcross_;
    int cellsUp_;
    int blockCellsAcross_;
    int blockCellsUp_;
    // The World's snap uses the grid of the cells.
    bool sameGrid_ = false;
    // The block of the last point asked, and whether it may hold open cells.
    int blockColumn_ = -1;
    int blockRow_ = -1;
    bool blockOpen_ = false;
};

bool isChest(const Entity* e) { return e->getNetworkObjectType() == kNetworkObjectTypeChest; }

bool isProjectile(const Entity* e) { return e->getNetworkObjectType() == kNetworkObjectTypeProjectile; }

// The flag table of findEntities.
bool passesQuery(Entity* source, Entity* e, int flags)
{
    if ((flags & kQueryExcludeSource) && e == source)
        return false;
    if ((flags & kQueryExcludeNotAlive) && !e->isAlive())
        return false;
    // The shared base's canAttack is the hostility test.
    if ((flags & kQueryExcludeNotHostile) && (!source || !source->canAttack(static_cast<const SkillEntity*>(e))))
        return false;
    if ((flags & kQueryExcludeNotSentient) && !e->isSentient())
        return false;
    if ((flags & kQueryExcludeAllies) && source && source->isAlly(e))
        return false;
    if ((flags & kQueryExcludeCovenants) && e->getCovenantIndex() >= 0)
        return false;

    if (flags & kQueryKeepAll)
        return true;
    if ((flags & kQueryKeepAllies) && source && source->isAlly(e))
        return true;
    if (flags & (kQueryKeepLiked | kQueryKeepNotDisliked)) {
        const int attitude = getAttitude(source, e);
        if ((flags & kQueryKeepLiked) && attitude >= kFactionAttitudeLike)
            return true;
        if ((flags & kQueryKeepNotDisliked) && attitude >= kFactionAttitudeNeutral)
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

void Game::createLevelData()
{
    resizeLevelData(gWorld ? gWorld->getLevelCount() : 0);
    // Each world starts from the standings the database gives.
    if (gFactionSystem)
        gFactionSystem->reset();
}

void Game::getLevelEntityNumbers(int level, Array<int>& numbers) const
{
    numbers.clear();
    if (levelData_.validIndex(level))
        levelData_[static_cast<size_t>(level)].entityIndex.getAllLeaves(numbers);
}

void Game::getBlockIndex(const Position& position, int& level, int& blockIndex) const
{
    level = position.level;
    blockIndex = 0;
    if (!gGameDefinitions)
        return;
    const Vector2& block = gGameDefinitions->getBlockSize();
    const int across = gGameDefinitions->getBlocksPerLevelX();
    const int down = gGameDefinitions->getBlocksPerLevelY();
    if (!(block.x > 0.0f) || !(block.y > 0.0f) || across < 1 || down < 1)
        return;
    // Clamped as floats first: a point far off the level must not overflow the cast.
    auto clampedCell = [](float v, int count) {
        const float f = std::floor(v);
        return f >= static_cast<float>(count - 1) ? count - 1 : (f > 0.0f ? static_cast<int>(f) : 0);
    };
    const int column = clampedCell(position.x / block.x, across);
    const int row = clampedCell(position.y / block.y, down);
    blockIndex = column + row * across;
}

void Game::markBlockSpawned(GameLevelData& record, int blockIndex)
{
    if (!record.spawnBitsSized && gGameDefinitions) {
        const int blocks = gGameDefinitions->getBlocksPerLevelX() * gGameDefinitions->getBlocksPerLevelY();
        record.spawnedBlocks.assign(static_cast<size_t>(blocks > 0 ? blocks : 0), false);
        record.spawnBitsSized = true;
    }
    if (blockIndex >= 0 && blockIndex < record.spawnedBlocks.count() &&
        !record.spawnedBlocks[static_cast<size_t>(blockIndex)]) {
        record.spawnedBlocks[static_cast<size_t>(blockIndex)] = true;
        ++record.spawnedBlockCount;
    }
    record.lastVisited = gameClock_;
}

void Game::addRespawn(GameLevelData& record, const Position& spawnPosition, float delay)
{
    MonsterSpawnData spawn;
    spawn.position = spawnPosition;
    spawn.delay.start(RandomSystem::varyByPercent(delay, 0.05f));
    record.respawns.push_back(spawn);
}

void Game::queueMonsterRespawn(Actor* monster, Entity*)
{
    if (!monster || monster->getCovenantIndex() != -1 || monster->isQuestActor() || !monster->isRespawnable())
        return;
    const Position& spawn = monster->getHome();
    GameLevelData* record = spawn.level >= 1 ? getLevelData(spawn.level) : nullptr;
    if (record && gGameDefinitions)
        addRespawn(*record, spawn, gGameDefinitions->getMonsterRespawnTime());
}

Level* Game::getNextLevel(int& walker) const
{
    if (!gWorld)
        return nullptr;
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
    gGame->relocateStuckEntities(level);
    gGame->placeBonusChest(level);
    gGame->onLevelGenerated(level);
}

void Game::onLevelDeactivated(int level)
{
    if (gGame)
        gGame->activeLevels_.remove(level);
}

// ---------------------------------------------------------------- spatial queries

void Game::getEntitiesInRadius(const Position& position, float radius, bool countRadii, Array<Entity*>& out)
{
    out.clear();
    const float searchRadius = countRadii ? radius + kIndexRadiusMargin : radius;
    // The level and its neighbours, read once.
    int levels[1 + kConnectedLevelCount];
    levels[0] = position.level;
    const Level* own = gWorld ? gWorld->getLevel(position.level) : nullptr;
    for (int d = 0; d < kConnectedLevelCount; ++d)
        levels[1 + d] = own ? own->getConnectedLevel(d) : -1;
    const float width = LevelLayout::getLevelWidth();
    const float height = LevelLayout::getLevelHeight();
    // A square well inside the level reaches no neighbour's rectangle: their
    // trees would give nothing. Every level's tree covers the same rectangle.
    constexpr float kRoundingMargin = 1.0f;
    const float reach = searchRadius + kRoundingMargin;
    const GameLevelData* ownRecord =
        levelData_.validIndex(position.level) ? &levelData_[static_cast<size_t>(position.level)] : nullptr;
    const bool insideLevel = ownRecord && ownRecord->entityIndex.getMinX() == 0.0f &&
                             ownRecord->entityIndex.getMinY() == 0.0f && ownRecord->entityIndex.getMaxX() == width &&
                             ownRecord->entityIndex.getMaxY() == height && position.x - reach > 0.0f &&
                             position.y - reach > 0.0f && position.x + reach < width && position.y + reach < height;
    const int lastSlot = insideLevel ? -1 : kConnectedLevelCount - 1;
    int searched[1 + kConnectedLevelCount];
    int searchedCount = 0;
    for (int d = -1; d <= lastSlot; ++d) {
        const int level = levels[1 + d];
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
        // The point in this level's frame, one level's width or height per step of
        // the slot: the entities indexed here stand in it.
        int dx = 0, dy = 0;
        World::getSlotOffset(d, dx, dy);
        const Vector2 p(position.x - static_cast<float>(dx) * width, position.y - static_cast<float>(dy) * height);
        queryNumbers_.clear();
        record->entityIndex.getLeavesWithin(p, searchRadius, queryNumbers_);
        // Room for every candidate at once: a caller's fresh list would grow by steps.
        if (out.capacity() < out.size() + queryNumbers_.size())
            out.reserve(out.size() + queryNumbers_.size());
        for (int number : queryNumbers_) {
            Entity* entity = getEntity(number);
            if (!entity)
                continue;
            const Position& at = entity->getPosition();
            float distance = at.level == level ? (at.toVector2() - p).length() : (at - position).length();
            if (countRadii)
                distance -= entity->getRadius();
            if (radius >= distance)
                out.push_back(entity);
        }
    }
}

// Only what can lie near the segment matters to a path test: an entity within
// its radius of it stands in the box of the segment widened by the largest
// radius. Where that box lies within the mover's level, whatever stands on
// another level lies outside it, and the level's own index is searched within
// the box alone: the same entities of the full query near the segment come
// back, in the same order. False, with nothing found, when the box leaves the level.
bool Game::findEntitiesNearSegment(Entity* source, float radius, const Position& from, const Position& to,
                                   Array<Entity*>& out)
{
    out.clear();
    const Position& position = source->getPosition();
    const float width = LevelLayout::getLevelWidth();
    const float height = LevelLayout::getLevelHeight();
    if (from.level != position.level || to.level != position.level || !(width > 0.0f) || !(height > 0.0f))
        return false;
    const GameLevelData* record =
        levelData_.validIndex(position.level) ? &levelData_[static_cast<size_t>(position.level)] : nullptr;
    if (!record)
        return false;
    // A little more than the largest radius, for the rounding of the distance to the segment.
    const float widen = EntityBase::getLargestRadius() + 2.0f;
    const Vector2 boxMin(std::min(from.x, to.x) - widen, std::min(from.y, to.y) - widen);
    const Vector2 boxMax(std::max(from.x, to.x) + widen, std::max(from.y, to.y) + widen);
    if (!(boxMin.x >= 0.0f && boxMin.y >= 0.0f && boxMax.x < width && boxMax.y < height))
        return false;

    // As findEntities with the radii counted and every entity kept.
    ++entityQueryCount_;
    radius += source->getRadius();
    queryNumbers_.clear();
    record->entityIndex.getLeavesWithinBox(position.toVector2(), radius + kIndexRadiusMargin, boxMin, boxMax,
                                           queryNumbers_);
    if (out.capacity() < queryNumbers_.size())
        out.reserve(queryNumbers_.size());
    for (int number : queryNumbers_) {
        Entity* entity = getEntity(number);
        if (!entity)
            continue;
        const Position& at = entity->getPosition();
        float distance =
            at.level == position.level ? (at.toVector2() - position.toVector2()).length() : (at - position).length();
        distance -= entity->getRadius();
        if (radius >= distance)
            out.push_back(entity);
    }
    return true;
}

void Game::findEntities(Entity* source, float radius, int flags, const Position& position, bool countRadii,
                        Array<Entity*>& out)
{
    ++entityQueryCount_;
    if (countRadii && source)
        radius += source->getRadius();
    getEntitiesInRadius(position, radius, countRadii, out);
    size_t kept = 0;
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

void Game::sendEventToEntitiesNear(Entity* source, Event* event, float radius, int flags)
{
    deliverToEntitiesNear(source, event, radius, flags, false);
}

void Game::deliverToEntitiesNear(Entity* source, Event* event, float radius, int flags, bool sound)
{
    if (!event)
        return;
    Array<Entity*> found;
    findEntitiesNear(source, radius, flags, false, found);
    // A handler may delete an entity of the list; each is looked up again by number.
    Array<int> numbers;
    for (Entity* e : found)
        numbers.push_back(e->getEntityNumber());
    for (size_t i = 0; i < found.size(); ++i)
        if (getEntity(numbers[i]) == found[i] && (!sound || found[i]->heedsSounds()))
            found[i]->handleEvent(event, false);
    if (gEventSystem)
        gEventSystem->releaseEvent(event);
}

void Game::broadcastHeardSound(Entity* source, Entity* noiseMaker, float radius, int flags)
{
    const Event* type = gEventSystem ? gEventSystem->findEventType("HeardSound", true) : nullptr;
    if (!type)
        return;
    Event* event = gEventSystem->createEvent(type);
    event->writeTarget(noiseMaker);
    deliverToEntitiesNear(source, event, radius, flags, true);
}

// ---------------------------------------------------------------- free places

namespace {

bool blocksWithMask(const Entity* e, int mask) { return e->isSolid() && (mask & (1 << e->getSolidType())) != 0; }

} // namespace

bool Game::isPositionFree(const Position& position, Entity* mover, int solidMask)
{
    if (!mover)
        return false;
    const int mask = solidMask == 0 ? kSolidMaskDefault : solidMask;
    Position spot = position;
    spot.snapToGrid();
    if (!gWorld || gWorld->isAreaBlocked(spot, mover->getRadius()))
        return false;
    Array<Entity*>& found = spotCandidates_;
    findEntities(mover, 0.0f, kQueryKeepAll | kQueryExcludeSource, spot, true, found);
    for (const Entity* e : found)
        if (blocksWithMask(e, mask))
            return false;
    return true;
}

bool Game::isGroundFreeForItem(const Position& position)
{
    Position spot = position;
    spot.snapToGrid();
    if (!gWorld || gWorld->isBlockedAt(spot))
        return false;
    Array<Entity*>& found = spotCandidates_;
    findEntities(nullptr, 0.05f, kQueryKeepAll, spot, false, found);
    for (const Entity* e : found) {
        const NetworkObjectType kind = e->getNetworkObjectType();
        if (kind == kNetworkObjectTypeItemGround || kind == kNetworkObjectTypeChest)
            return false;
    }
    return true;
}

bool Game::findFreePosition(const Position& centre, int maxRing, Position& out, Entity* mover, bool itemMode,
                            bool anyLevel, bool fallBackToCentre, int solidMask)
{
    const Vector2 grid = gGameDefinitions ? gGameDefinitions->getGridSizeVector() : Vector2();
    for (int r = 0; r <= maxRing; ++r)
        for (int a = -r; a <= r; ++a)
            for (int b = -r; b <= r; ++b) {
                if (a != -r && a != r && b != -r && b != r)
                    continue;
                const Position spot = centre + Vector2(static_cast<float>(b) * grid.x, -static_cast<float>(a) * grid.y);
                if (spot.level == -1 || (!anyLevel && spot.level != centre.level))
                    continue;
                if (itemMode ? isGroundFreeForItem(spot) : isPositionFree(spot, mover, solidMask)) {
                    out = spot;
                    return true;
                }
            }
    if (!fallBackToCentre)
        return false;
    out = centre;
    return true;
}

bool Game::isPathBlocked(const Position& from, const Position& to, int solidMask, Entity* mover, Entity* ignored,
                         Entity** blocker)
{
    if (blocker)
        *blocker = nullptr;
    const Vector2 delta = to - from;
    auto gridBlocked = [&]() {
        const Vector2 grid = gGameDefinitions ? gGameDefinitions->getGridSizeVector() : Vector2();
        if (!gWorld || !(grid.x > 0.0f) || !(grid.y > 0.0f))
            return false;
        const float ax = std::fabs(delta.x);
        const float ay = std::fabs(delta.y);
        const float count = ax >= ay ? ax / grid.x : ay / grid.y;
        // A line longer than any level holds points is blocked somewhere off it anyway.
        const float steps = std::ceil(count);
        if (!(steps < 1.0e6f))
            return true;
        const int n = static_cast<int>(steps);
        const Vector2 step = count != 0.0f ? delta / count : Vector2();
        const bool sight = solidMask == EntityBase::kSightSolidTypeMask;
        InLevelCells cells(from.level);
        for (int i = 0; i < n; ++i) {
            const bool last = i == n - 1;
            if (!last || to.level == from.level) {
                const Vector2 at = last ? to.toVector2() : from.toVector2() + step * static_cast<float>(i + 1);
                int blocked = cells.test(at, sight);
                if (blocked >= 0) {
                    if (blocked)
                        return true;
                    continue;
                }
            }
            Position p = last ? to : from + step * static_cast<float>(i + 1);
            // The snap has moved the point into its level already: the cell
            // test alone is the area test of radius 0.
            p.snapToGrid();
            if (sight ? gWorld->isSolidAt(p) : gWorld->isBlockedAt(p))
                return true;
        }
        return false;
    };
    auto entityBlocks = [&]() {
        if (!mover)
            return false;
        // Nothing below runs a path test again: one list serves every test.
        Array<Entity*>& found = pathCandidates_;
        if (!findEntitiesNearSegment(mover, delta.length(), from, to, found))
            findEntitiesNear(mover, delta.length(), kQueryKeepAll, true, found);
        for (Entity* e : found) {
            if (!blocksWithMask(e, solidMask) || e == mover || e == ignored)
                continue;
            if (!Math::isNearSegment(from, to, e->getPosition(), e->getRadius()))
                continue;
            if (blocker)
                *blocker = e;
            return true;
        }
        return false;
    };
    // A caller that asks for the blocker learns of an entity only where the
    // ground is open; one that only asks whether has the cheaper and, in a
    // crowd, likelier answer first.
    if (blocker)
        return gridBlocked() || entityBlocks();
    return entityBlocks() || gridBlocked();
}

void Game::relocateStuckEntities(int level)
{
    const GameLevelData* record = getLevelData(level);
    if (!record)
        return;
    Array<int> numbers;
    record->entityIndex.getAllLeaves(numbers);
    const int ring = gGameDefinitions && gGameDefinitions->getGridSize() > 0.0f
                         ? static_cast<int>(gGameDefinitions->getLevelSize().x / gGameDefinitions->getGridSize())
                         : 0;
    for (int number : numbers) {
        Entity* e = getEntity(number);
        if (!e || !e->getRelocateWhenStuck() || e->getPosition().level != level)
            continue;
        if (isPositionFree(e->getPosition(), e, kSolidMaskAll))
            continue;
        Position spot;
        if (findFreePosition(e->getPosition(), ring, spot, e, false, false, false, kSolidMaskAll))
            e->teleportTo(spot);
    }
}
