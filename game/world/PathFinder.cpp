#include "game/world/PathFinder.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/core/Math.h"
#include "engine/data/BitArray.h"
#include "game/defs/EntityBase.h"
#include "game/defs/GameDefinitions.h"
#include "game/world/Level.h"
#include "game/world/World.h"

PathFinder* gPathFinder = nullptr;

namespace {

constexpr float kStraightCost = 1.0f;
constexpr float kDiagonalCost = 1.4142135f;
// Any change of direction costs this much more, so of equal paths the straighter wins.
constexpr float kTurnCost = 0.1f;

float gridSize() { return gGameDefinitions ? gGameDefinitions->getGridSize() : 0.0f; }

// Within this distance of the goal cell a search for a target ends.
float stopDistanceFor(const EntityBase* mover, const EntityBase* target)
{
    const float d = gridSize() * 1.5f;
    return target ? d + mover->getRadius() + target->getRadius() : d;
}

// The goal's cell in the map of a search from from; false when it lies off the grid.
bool findGoalCell(const Position& from, const Position& to, int& goalX, int& goalY)
{
    const float g = gridSize();
    if (!(g > 0.0f))
        return false;
    const Vector2 d = to - from;
    const float fx = std::floor(d.x / g + 0.5f);
    const float fy = std::floor(d.y / g + 0.5f);
    // Compared as floats: a goal far off the grid must not overflow the cast.
    if (!(std::fabs(fx) <= CollisionMap::kCentre && std::fabs(fy) <= CollisionMap::kCentre))
        return false;
    goalX = static_cast<int>(fx) + CollisionMap::kCentre;
    goalY = static_cast<int>(fy) + CollisionMap::kCentre;
    return true;
}

// The goal cell (goalX, goalY) of a search from the cell of at, in the map's
// frame: whether its start cell passes the goal test without asking a cell,
// within the stop distance and not two cells off the goal. The cell positions
// are those a fresh map gives.
bool startPassesGoalTest(const Position& at, int goalX, int goalY, float stopDistance, Position& start, Position& goal,
                         float& d)
{
    const int ax = std::abs(CollisionMap::kCentre - goalX);
    const int ay = std::abs(CollisionMap::kCentre - goalY);
    if ((ax == 2 && ay == 2) || (ax == 1 && ay == 2) || (ax == 2 && ay == 1))
        return false;
    Position centre = at;
    centre.snapToGrid();
    start = CollisionMap::offsetCell(centre, CollisionMap::kCentre, CollisionMap::kCentre);
    goal = CollisionMap::offsetCell(centre, goalX, goalY);
    d = start.getDistanceTo(goal);
    return d < stopDistance;
}

float stepCost(int direction) { return (direction & 1) ? kDiagonalCost : kStraightCost; }

// Every offset between two cells of the grid, nearest first.
struct CellOffset {
    int8_t dx;
    int8_t dy;
    int16_t squared;
};

const std::vector<CellOffset>& cellOffsetsByDistance()
{
    static const std::vector<CellOffset> offsets = [] {
        constexpr int span = CollisionMap::kSize - 1;
        std::vector<CellOffset> out;
        out.reserve(static_cast<size_t>((2 * span + 1) * (2 * span + 1)));
        for (int dy = -span; dy <= span; ++dy)
            for (int dx = -span; dx <= span; ++dx)
                out.push_back(
                    {static_cast<int8_t>(dx), static_cast<int8_t>(dy), static_cast<int16_t>(dx * dx + dy * dy)});
        std::stable_sort(out.begin(), out.end(),
                         [](const CellOffset& a, const CellOffset& b) { return a.squared < b.squared; });
        return out;
    }();
    return offsets;
}

// The cell steps of the eight directions, as Math::stepInDirection takes them.
struct DirectionSteps {
    int dx[8];
    int dy[8];
};

const DirectionSteps& directionSteps()
{
    static const DirectionSteps steps = [] {
        DirectionSteps out{};
        for (int k = 0; k < 8; ++k)
            Math::stepInDirection(k, out.dx[k], out.dy[k]);
        return out;
    }();
    return steps;
}

} // namespace

// ---------------------------------------------------------------- collision map

void CollisionMap::prepare(EntityBase* entity)
{
    // Only the cells the last search wrote go back to unknown.
    for (int i = 0; i < touchedCount_; ++i)
        cells[touchedCells_[i]] = kCellUnknown;
    touchedCount_ = 0;
    for (int i = 0; i < levelAskedCount_; ++i)
        levelState_[levelAsked_[i]] = 0;
    levelAskedCount_ = 0;
    sameLevelBlockers_.clear();
    clearOtherLevelBlockers();
    sortedBlockers_ = 0;
    marking_ = false;
    plainLooks_ = 0;
    plainCellsFound_ = false;
    clearanceKnown_ = false;
    blockers.clear();
    mover = entity;
    moverRadius = entity ? entity->getRadius() : 0.0f;
    centre = entity ? entity->getPosition() : Position(-1, Vector2());
    centre.snapToGrid();
}

Position CollisionMap::getCellPosition(int x, int y) const
{
    if (plainCellsFound_ && inGrid(x, y) && isPlainCell(x, y))
        return Position(centre.level, Vector2(plainX_[x], plainY_[y]));
    return offsetCell(centre, x, y);
}

Position CollisionMap::offsetCell(const Position& centre, int x, int y)
{
    const float g = gridSize();
    return centre + Vector2(static_cast<float>(x - kCentre) * g, static_cast<float>(y - kCentre) * g);
}

// A point that stays inside the level keeps its coordinates when the offset is
// added, and the World finds its cell on the level itself when the cell lies
// inside the level's cell grid: the same sums as World::isBlockedAt.
void CollisionMap::findPlainCells()
{
    plainCellsFound_ = true;
    const float g = gridSize();
    plainWidth_ = LevelLayout::getLevelWidth();
    plainHeight_ = LevelLayout::getLevelHeight();
    plainSized_ = plainWidth_ > 0.0f && plainHeight_ > 0.0f;
    const bool usable = gWorld && gGameDefinitions && centre.valid && gWorld->isValidLevel(centre.level);
    plainGrid_ = usable ? gGameDefinitions->getGridSizeVector() : Vector2();
    plainOffset_ = usable ? gGameDefinitions->getGridOffsetVector() : Vector2();
    plainCellsAcross_ = usable ? gGameDefinitions->getLevelCellWidth() : 0;
    plainCellsUp_ = usable ? gGameDefinitions->getLevelCellHeight() : 0;
    const bool cells = usable && plainGrid_.x > 0.0f && plainGrid_.y > 0.0f;
    plainCellsLevel_ = cells ? gWorld->getLevel(centre.level) : nullptr;
    plainBlockCount_ = 0;
    for (int i = 0; i < kSize; ++i)
        plainBlockColumn_[i] = plainBlockRowStart_[i] = kBlockUnknown;
    plainCellsLoaded_ = plainCellsLevel_ && gWorld->isLevelLoaded(centre.level);
    plainBits_ =
        plainCellsLevel_ && plainCellsLevel_->loadedData ? &plainCellsLevel_->loadedData->collisionCells : nullptr;
    for (int i = 0; i < kSize; ++i) {
        const float offsetIn = static_cast<float>(i - kCentre) * g;
        plainX_[i] = centre.x + offsetIn;
        plainY_[i] = centre.y + offsetIn;
    }
    // Whether each column and row is plain is found at its first ask.
    std::memset(plainColumnState_, 0, sizeof(plainColumnState_));
    std::memset(plainRowState_, 0, sizeof(plainRowState_));
}

namespace {

// The level cell of a coordinate, as the World finds it.
bool levelCellOf(float at, float origin, float size, int limit, int& out)
{
    return Level::toCellCoordinate(at, origin, size, out) && out >= 0 && out < limit;
}

} // namespace

bool CollisionMap::findPlainColumn(int x) const
{
    const bool inside = !plainSized_ || (plainX_[x] >= 0.0f && plainX_[x] < plainWidth_);
    const bool plain = plainCellsLevel_ && inside &&
                       levelCellOf(plainX_[x], plainOffset_.x, plainGrid_.x, plainCellsAcross_, levelCellX_[x]);
    plainColumnState_[x] = plain ? 2 : 1;
    return plain;
}

bool CollisionMap::findPlainRow(int y) const
{
    const bool inside = !plainSized_ || (plainY_[y] >= 0.0f && plainY_[y] < plainHeight_);
    const bool plain = plainCellsLevel_ && inside &&
                       levelCellOf(plainY_[y], plainOffset_.y, plainGrid_.y, plainCellsUp_, levelCellY_[y]);
    plainRowState_[y] = plain ? 2 : 1;
    return plain;
}

bool CollisionMap::askLevel(int x, int y)
{
    if (!plainCellsFound_)
        findPlainCells();
    bool blocked = false;
    if (isPlainCell(x, y)) {
        // Most cells lie in the block of the cell asked before.
        const int column = plainBlockColumn_[x];
        const int rowStart = plainBlockRowStart_[y];
        if (!plainCellsLoaded_)
            blocked = true;
        else if (column >= 0 && rowStart >= 0 && plainBlockCount_ > 0 &&
                 plainBlocks_[lastPlainBlock_].block == rowStart + column)
            blocked = !plainBlocks_[lastPlainBlock_].open || isOpenCellBlocked(levelCellX_[x], levelCellY_[y]);
        else
            blocked = isPlainLevelCellBlocked(x, y);
    } else {
        const Position p = getCellPosition(x, y);
        blocked = !gWorld || !gWorld->isLevelLoaded(p.level) || gWorld->isBlockedAt(p);
    }
    levelState_[index(x, y)] = blocked ? 2 : 1;
    levelAsked_[levelAskedCount_++] = static_cast<int16_t>(index(x, y));
    return blocked;
}

// The level's answer for a plain cell, its block's half asked once per block.
bool CollisionMap::isPlainLevelCellBlocked(int x, int y)
{
    Level* level = plainCellsLevel_;
    const int cx = levelCellX_[x];
    const int cy = levelCellY_[y];
    int& column = plainBlockColumn_[x];
    int& rowStart = plainBlockRowStart_[y];
    if (column == kBlockUnknown) {
        int row = 0;
        level->cellToBlock(cx, 0, column, row);
    }
    if (rowStart == kBlockUnknown) {
        int firstColumn = 0, row = 0;
        rowStart = level->cellToBlock(0, cy, firstColumn, row);
    }
    const int block = column < 0 || rowStart < 0 ? -1 : rowStart + column;
    if (plainBlockCount_ > 0 && plainBlocks_[lastPlainBlock_].block == block)
        return !plainBlocks_[lastPlainBlock_].open || isOpenCellBlocked(cx, cy);
    for (int i = 0; i < plainBlockCount_; ++i)
        if (plainBlocks_[i].block == block) {
            lastPlainBlock_ = i;
            return !plainBlocks_[i].open || isOpenCellBlocked(cx, cy);
        }
    int asked = -1;
    const bool open = level->isCellBlockOpen(cx, cy, asked);
    if (asked == block && plainBlockCount_ < kPlainBlocks) {
        lastPlainBlock_ = plainBlockCount_;
        plainBlocks_[plainBlockCount_++] = {block, open};
    }
    return !open || isOpenCellBlocked(cx, cy);
}

// As Level::isOpenBlockCellBlocked: the level's cells are as wide as the
// definitions' level.
bool CollisionMap::isOpenCellBlocked(int cx, int cy) const
{
    if (!plainBits_ || !gGameDefinitions)
        return plainCellsLevel_->isOpenBlockCellBlocked(cx, cy);
    return LevelLoadedData::isCellBitSet(*plainBits_, plainCellsAcross_, cx, cy);
}

bool CollisionMap::classifyCell(int x, int y, bool levelOnly)
{
    if (isLevelBlocked(x, y)) {
        setCell(x, y, kCellBlocked);
        return true;
    }
    if (levelOnly)
        return false;

    // Most looks of a long search: blockers sorted and none added since, on a
    // cell of a plain column and row, whose position is the tables' own.
    const bool sorted =
        marking_ && !sortedStale_ && sortedBlockers_ == blockers.count() && isMarkedColumn(x) && isMarkedRow(y);
    if (sorted ? isNearSortedBlocker(x, y) : isNearBlocker(x, y)) {
        setCell(x, y, kCellBlocked);
        return true;
    }

    // The cells the mover's body covers; the four corners only when it reaches them.
    if (clearanceRadius_ != moverRadius || !clearanceKnown_) {
        const float g = gridSize();
        clearanceRadius_ = moverRadius;
        clearanceKnown_ = true;
        clearance_ = g > 0.0f ? static_cast<int>(std::floor(moverRadius / g)) : 0;
        clearanceCorners_ = moverRadius > static_cast<float>(clearance_) * g * 1.41421356f;
    }
    const int n = clearance_;
    const bool corners = clearanceCorners_;
    // A radius below a cell: the cell alone, as the ring's one corner.
    if (n == 0)
        return markOccupied(x, y, corners && isCellOccupied(x, y));
    for (int dy = -n; dy <= n; ++dy)
        for (int dx = -n; dx <= n; ++dx) {
            const bool corner = (dx == n || dx == -n) && (dy == n || dy == -n);
            if (corner && !corners)
                continue;
            if (isCellOccupied(x + dx, y + dy)) {
                setCell(x, y, kCellBlocked);
                return true;
            }
        }
    setCell(x, y, kCellFree);
    return false;
}

bool CollisionMap::markOccupied(int x, int y, bool occupied)
{
    setCell(x, y, occupied ? kCellBlocked : kCellFree);
    return occupied;
}

// Its one caller, classifyCell, has already sent a cell the sorted blockers answer to isNearSortedBlocker.
bool CollisionMap::isNearBlocker(int x, int y)
{
    // Blockers may have been added since the last look; cleared ones start over.
    if (sortedBlockers_ > blockers.count()) {
        sameLevelBlockers_.clear();
        clearOtherLevelBlockers();
        sortedBlockers_ = 0;
        marking_ = false;
        plainLooks_ = 0;
    }
    for (; sortedBlockers_ < blockers.count(); ++sortedBlockers_) {
        const EntityBase* blocker = blockers[static_cast<size_t>(sortedBlockers_)];
        const Position& at = blocker->getPosition();
        if (at.level == centre.level) {
            sameLevelBlockers_.push_back({at.x, at.y, moverRadius + blocker->getRadius()});
            if (marking_)
                sortedStale_ = true;
        } else {
            const Vector2 offset = Position::getConversionOffset(centre.level, at.level);
            // Where it stands in the mover's frame, and a reach with a margin
            // for the rounding of the frame's sums (a cell away).
            const float reach = moverRadius + blocker->getRadius();
            const float margin = gridSize() + std::fabs(reach) * 1.0e-5f;
            otherLevelBlockers_.push_back({blocker, offset, {at.x - offset.x, at.y - offset.y, reach + margin}});
            addOtherLevelBlockerBox(otherLevelBlockers_.back().near);
        }
    }
    // A plain cell's position comes from the tables; another is found as
    // getCellPosition gives it.
    const bool plain = plainCellsFound_ && isPlainCell(x, y);
    const Position p = plain ? Position(centre.level, Vector2(plainX_[x], plainY_[y])) : getCellPosition(x, y);
    auto near = [&](const EntityBase* blocker) {
        return moverRadius + blocker->getRadius() >= (blocker->getPosition() - p).length();
    };
    // A cell off the mover's level: the distance goes through the level layout.
    if (p.level != centre.level) {
        for (const EntityBase* blocker : blockers)
            if (near(blocker))
                return true;
        return false;
    }
    // A long search sorts the blockers by x once instead of testing every blocker at each cell.
    if (!marking_ && ++plainLooks_ > kLooksBeforeMarking)
        startMarking();
    if (marking_ && isMarkedColumn(x) && isMarkedRow(y)) {
        if (sortedStale_)
            sortBlockers();
        return isNearSortedBlocker(x, y);
    }
    for (const NearbyBlocker& b : sameLevelBlockers_)
        if (isWithinReach(b, p.x, p.y))
            return true;
    return isNearOtherLevelBlocker(p.x, p.y);
}

// A cell of a plain column and row tests the blockers of its column's range of
// x: every blocker within its reach of the column lies in this range.
void CollisionMap::findColumnRange(int x)
{
    const float px = plainX_[x];
    auto below = [](const NearbyBlocker& b, float at) { return b.x < at; };
    auto above = [](float at, const NearbyBlocker& b) { return at < b.x; };
    const NearbyBlocker* first = blockersByX_.data();
    const NearbyBlocker* end = first + blockersByX_.size();
    columnFirst_[x] = static_cast<int>(std::lower_bound(first, end, px - rangeReach_, below) - first);
    columnEnd_[x] = static_cast<int>(std::upper_bound(first, end, px + rangeReach_, above) - first);
}

void CollisionMap::clearOtherLevelBlockers()
{
    otherLevelBlockers_.clear();
    otherMinX_ = otherMinY_ = 0.0f;
    otherMaxX_ = otherMaxY_ = -1.0f;
}

// The box holds every point whose distance on each axis the blocker's test
// would let through; a margin covers the rounding of the box's own sums, and
// a blocker whose figures are not finite opens the box to every point.
void CollisionMap::addOtherLevelBlockerBox(const NearbyBlocker& near)
{
    float minX = -INFINITY, maxX = INFINITY, minY = -INFINITY, maxY = INFINITY;
    if (std::isfinite(near.x) && std::isfinite(near.y) && std::isfinite(near.reach)) {
        const float margin = 1.0f + (std::fabs(near.x) + std::fabs(near.y) + std::fabs(near.reach)) * 1.0e-5f;
        const float reach = std::fabs(near.reach) + margin;
        minX = near.x - reach;
        maxX = near.x + reach;
        minY = near.y - reach;
        maxY = near.y + reach;
    }
    if (otherLevelBlockers_.count() == 1) {
        otherMinX_ = minX;
        otherMaxX_ = maxX;
        otherMinY_ = minY;
        otherMaxY_ = maxY;
        return;
    }
    otherMinX_ = std::min(otherMinX_, minX);
    otherMaxX_ = std::max(otherMaxX_, maxX);
    otherMinY_ = std::min(otherMinY_, minY);
    otherMaxY_ = std::max(otherMaxY_, maxY);
}

// As near(), with the point of the mover's level taken into the blocker's frame
// by the offset found once; a blocker far off on either axis in the mover's
// frame is passed over.
bool CollisionMap::isNearOtherLevelBlockerInBox(float px, float py) const
{
    for (const OtherLevelBlocker& other : otherLevelBlockers_) {
        if (std::fabs(other.near.x - px) > other.near.reach || std::fabs(other.near.y - py) > other.near.reach)
            continue;
        const Position& at = other.blocker->getPosition();
        const float x = px + other.offset.x;
        const float y = py + other.offset.y;
        if (moverRadius + other.blocker->getRadius() >= Vector2(at.x - x, at.y - y).length())
            return true;
    }
    return false;
}

// A column (row) is plain when its cells' Positions keep the mover's level
// and their coordinate unwrapped: a cell in a plain column and a plain row
// lies at (column x, row y) of the mover's level, as getCellPosition gives it.
void CollisionMap::startMarking()
{
    const float g = gridSize();
    if (!(g > 0.0f))
        return;
    if (!plainCellsFound_)
        findPlainCells();
    // Each column and row is found at its first look.
    std::memset(markedColumnState_, 0, sizeof(markedColumnState_));
    std::memset(markedRowState_, 0, sizeof(markedRowState_));
    marking_ = true;
    sortBlockers();
}

// A plain cell's position is the tables' own, which passes the test.
bool CollisionMap::findMarkedColumn(int x)
{
    bool marked = true;
    if (!isPlainCell(x, kCentre)) {
        const Position column = getCellPosition(x, kCentre);
        marked = column.level == centre.level && column.x == plainX_[x] && column.y == centre.y;
    }
    markedColumnState_[x] = marked ? 2 : 1;
    return marked;
}

bool CollisionMap::findMarkedRow(int y)
{
    bool marked = true;
    if (!isPlainCell(kCentre, y)) {
        const Position row = getCellPosition(kCentre, y);
        marked = row.level == centre.level && row.y == plainY_[y] && row.x == centre.x;
    }
    markedRowState_[y] = marked ? 2 : 1;
    return marked;
}

// A blocker whose coordinates or reach are not numbers keeps the mover off no
// cell (every comparison fails), so it is left out of the order.
void CollisionMap::sortBlockers()
{
    sortedStale_ = false;
    blockersByX_.clear();
    float reach = 0.0f;
    for (const NearbyBlocker& b : sameLevelBlockers_) {
        if (std::isnan(b.x) || std::isnan(b.y) || std::isnan(b.reach))
            continue;
        blockersByX_.push_back(b);
        reach = std::max(reach, b.reach);
    }
    std::sort(blockersByX_.begin(), blockersByX_.end(),
              [](const NearbyBlocker& a, const NearbyBlocker& b) { return a.x < b.x; });
    // A cell's distance is taken from the same floats; the margin only covers
    // the rounding of the range's own bounds.
    rangeReach_ = reach + 1.0f + reach * 1.0e-5f;
    for (int& end : columnEnd_)
        end = -1;
}

void CollisionMap::addBlocker(EntityBase* entity)
{
    if (!entity)
        return;
    addBlockerCell(entity->getMovePosition());
    blockers.push_back(entity);
}

void CollisionMap::addBlockerCell(const Position& position)
{
    if (!mover)
        return;
    const float g = gridSize();
    if (!(g > 0.0f))
        return;
    // A point that stays on the mover's level inside it once snapped is not
    // wrapped and needs no conversion: the plain sums of the general case.
    const Position& at = mover->getPosition();
    Vector2 snapped(position.x, position.y);
    snapped.snapToGrid();
    Vector2 d;
    if (position.level == at.level && snapped.x >= 0.0f && snapped.y >= 0.0f &&
        snapped.x < LevelLayout::getLevelWidth() && snapped.y < LevelLayout::getLevelHeight()) {
        d = Vector2(at.x - snapped.x, at.y - snapped.y);
    } else {
        Position p = position;
        p.snapToGrid();
        d = at - p;
    }
    const float fx = std::floor(d.x / g + 0.5f);
    const float fy = std::floor(d.y / g + 0.5f);
    // A point far off could not be cast; it lies outside the grid anyway.
    if (!(std::fabs(fx) <= kSize) || !(std::fabs(fy) <= kSize))
        return;
    const int x = kCentre - static_cast<int>(fx);
    const int y = kCentre - static_cast<int>(fy);
    if (inGrid(x, y))
        setCell(x, y, kCellBlocker);
}

void CollisionMap::setCell(int x, int y, int value)
{
    int& cell = cells[index(x, y)];
    if (cell == kCellUnknown && value != kCellUnknown)
        touchedCells_[touchedCount_++] = static_cast<int16_t>(index(x, y));
    cell = value;
}

// ---------------------------------------------------------------- the path finder

void PathFinder::create()
{
    if (!gPathFinder)
        gPathFinder = new PathFinder();
}

void PathFinder::destroy()
{
    delete gPathFinder;
    gPathFinder = nullptr;
}

PathFinder::PathFinder() = default;

PathFinder::~PathFinder() = default;

int PathFinder::getNumFreeNodes() const { return kPoolSize - usedNodes_; }

PathNode* PathFinder::takeNode(int cell)
{
    PathNode& node = nodes_[cell];
    node = PathNode();
    node.stamp = stamp_;
    ++usedNodes_;
    return &node;
}

void PathFinder::clearLists()
{
    // A new stamp disowns every node at once; at the wrap the old stamps go.
    if (++stamp_ == 0) {
        for (PathNode& node : nodes_)
            node.stamp = 0;
        stamp_ = 1;
    }
    usedNodes_ = 0;
    openCount_ = 0;
    openOrder_ = 0;
}

uint64_t PathFinder::heapKey(const PathNode& node)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &node.f, sizeof(bits));
    // The bits of any float ordered as the values are.
    bits = (bits & 0x80000000u) ? ~bits : bits | 0x80000000u;
    return (static_cast<uint64_t>(bits) << 32) | (0xFFFFFFFFu - node.openOrder);
}

void PathFinder::pushOpen(int cell)
{
    PathNode& node = nodes_[cell];
    node.openOrder = ++openOrder_;
    node.heapIndex = openCount_;
    openHeap_[openCount_++] = {0, cell};
    raiseOpen(cell);
}

void PathFinder::raiseOpen(int cell)
{
    PathNode& node = nodes_[cell];
    const OpenEntry entry{heapKey(node), cell};
    int i = node.heapIndex;
    while (i > 0) {
        const int parent = (i - 1) / 2;
        if (!(entry.key < openHeap_[parent].key))
            break;
        openHeap_[i] = openHeap_[parent];
        nodes_[openHeap_[i].cell].heapIndex = i;
        i = parent;
    }
    // A total that went up instead sinks.
    while (true) {
        int child = 2 * i + 1;
        if (child >= openCount_)
            break;
        if (child + 1 < openCount_ && openHeap_[child + 1].key < openHeap_[child].key)
            ++child;
        if (!(openHeap_[child].key < entry.key))
            break;
        openHeap_[i] = openHeap_[child];
        nodes_[openHeap_[i].cell].heapIndex = i;
        i = child;
    }
    openHeap_[i] = entry;
    node.heapIndex = i;
}

int PathFinder::popOpen()
{
    if (openCount_ == 0)
        return -1;
    const int top = openHeap_[0].cell;
    const OpenEntry last = openHeap_[--openCount_];
    int i = 0;
    while (openCount_ > 0) {
        int child = 2 * i + 1;
        if (child >= openCount_)
            break;
        if (child + 1 < openCount_ && openHeap_[child + 1].key < openHeap_[child].key)
            ++child;
        if (!(openHeap_[child].key < last.key))
            break;
        openHeap_[i] = openHeap_[child];
        nodes_[openHeap_[i].cell].heapIndex = i;
        i = child;
    }
    if (openCount_ > 0) {
        openHeap_[i] = last;
        nodes_[last.cell].heapIndex = i;
    }
    nodes_[top].heapIndex = -1;
    return top;
}

float PathFinder::estimate(int x, int y, int goalX, int goalY)
{
    const float dx = static_cast<float>(x - goalX);
    const float dy = static_cast<float>(y - goalY);
    return std::sqrt(dx * dx + dy * dy);
}

bool PathFinder::findPathOnly(EntityBase* mover, const Position& from, const Position& to, EntityBase* target,
                              int flags)
{
    return findPath(mover, from, to, target, flags, nullptr, nullptr);
}

bool PathFinder::findPath(EntityBase* mover, const Position& from, const Position& to, EntityBase* target, int flags,
                          PathSteps* steps, Position* closest)
{
    if (!mover)
        return false;
    ++searchCount_;

    int goalX = 0, goalY = 0;
    const bool onGrid = findGoalCell(from, to, goalX, goalY);
    stopDistance_ = stopDistanceFor(mover, target);
    exactGoal_ = target == nullptr;
    expansions_ = 0;
    // A chaser that stands within reach of its target asks again every step;
    // the start passes the goal test then whatever blocks the cells around.
    // The map is not needed for that test: it is cleared only for a search.
    if (onGrid && target && startReachesGoal(mover, goalX, goalY, steps, closest))
        return true;

    collisionMap_.prepare(mover);
    // A goal off the grid fails whatever stands around: no query for it (the
    // enemy lists ask for far enemies too).
    if (!onGrid)
        return false;
    mover->addNearbyBlockers(collisionMap_, Vector2(kBlockerExtentX, kBlockerExtentY), flags);
    return search(goalX, goalY, steps, closest);
}

// The first expansion of the search when the start passes the goal test
// without asking a cell: within the stop distance and not two cells off the goal.
bool PathFinder::startReachesGoal(EntityBase* mover, int goalX, int goalY, PathSteps* steps, Position* closest)
{
    Position start, goal;
    float d = 0.0f;
    if (!startPassesGoalTest(mover->getPosition(), goalX, goalY, stopDistance_, start, goal, d))
        return false;
    goalPosition_ = goal;
    trackBest_ = closest != nullptr;
    bestDistance_ = d;
    bestPosition_ = start;
    expansions_ = 1;
    if (steps) {
        steps->stepCount = 0;
        steps->stepIndex = 0;
    }
    if (closest)
        *closest = start;
    return true;
}

bool PathFinder::isTargetReachedFrom(const EntityBase* mover, const Position& from, const Position& to,
                                     const EntityBase* target)
{
    int goalX = 0, goalY = 0;
    if (!mover || !target || !findGoalCell(from, to, goalX, goalY))
        return false;
    Position start, goal;
    float d = 0.0f;
    return startPassesGoalTest(from, goalX, goalY, stopDistanceFor(mover, target), start, goal, d);
}

bool PathFinder::search(int goalX, int goalY, PathSteps* steps, Position* closest)
{
    CollisionMap& map = collisionMap_;
    if (exactGoal_) {
        bool enclosed = map.isCellBlocked(goalX, goalY, false);
        for (int k = 0; k < 8 && !enclosed; ++k) {
            int x = goalX, y = goalY;
            Math::stepInDirection(k, x, y);
            if (!map.isCellBlocked(x, y, false))
                break;
            enclosed = k == 7;
        }
        if (enclosed)
            exactGoal_ = false;
    }
    goalPosition_ = map.getCellPosition(goalX, goalY);
    bestPosition_ = Position(-1, Vector2());
    bestDistance_ = -1.0f;
    trackBest_ = false;
    clearLists();
    // A target hemmed in by others would cost the whole budget of expansions
    // to fail; without a cell the goal test passes it fails at once. The
    // closest cell is only known from the full search.
    if (!closest && !hasGoalCell(goalX, goalY)) {
        expansions_ = 0;
        return false;
    }
    trackBest_ = closest != nullptr;

    constexpr int kSize = CollisionMap::kSize;
    constexpr int kStartCell = CollisionMap::kCentre * kSize + CollisionMap::kCentre;
    bool found = false;
    int goalCell = -1;
    PathNode* start = takeNode(kStartCell);
    start->h = estimate(CollisionMap::kCentre, CollisionMap::kCentre, goalX, goalY);
    start->f = start->h;
    pushOpen(kStartCell);
    // A long search without the closest cell asked for checks once whether the
    // goal cells lie in a pocket the start cannot get into.
    const int floodAt = closest ? kMaxExpansions : kExpansionsBeforeFlood;
    const DirectionSteps& around = directionSteps();
    while (true) {
        if (expansions_ > kMaxExpansions - 1)
            break;
        if (expansions_ == floodAt && isGoalPocketClosed(goalX, goalY))
            break;
        ++expansions_;
        const int bestCell = popOpen();
        if (bestCell < 0)
            break;
        const int bx = bestCell % kSize;
        const int by = bestCell / kSize;
        if (isGoal(bx, by, goalX, goalY)) {
            found = true;
            goalCell = bestCell;
            break;
        }

        // A node of the pool for every cell the mover can stand on around the
        // best one, or the search stops: it cannot go on without them.
        bool passable[8];
        int needed = 0;
        if (bx > 0 && by > 0 && bx < kSize - 1 && by < kSize - 1) {
            // Every neighbour lies in the grid: its value is read in place.
            for (int k = 0; k < 8; ++k) {
                const int cell = map.cells[bestCell + around.dy[k] * kSize + around.dx[k]];
                passable[k] = cell == CollisionMap::kCellUnknown
                                  ? !map.isCellBlocked(bx + around.dx[k], by + around.dy[k], false)
                                  : cell == CollisionMap::kCellFree;
                needed += passable[k] ? 1 : 0;
            }
        } else {
            for (int k = 0; k < 8; ++k) {
                passable[k] = !map.isCellBlocked(bx + around.dx[k], by + around.dy[k], false);
                needed += passable[k] ? 1 : 0;
            }
        }
        if (needed > kPoolSize - usedNodes_)
            break;
        PathNode& best = nodes_[bestCell];
        for (int k = 0; k < 8; ++k) {
            if (!passable[k])
                continue;
            float g = best.g + stepCost(k);
            // Any step but the one the best node was reached by turns.
            if (best.parent >= 0 && best.parentDirection != k)
                g += kTurnCost;
            const int cell = bestCell + around.dy[k] * kSize + around.dx[k];
            best.children = static_cast<uint8_t>(best.children | (1u << k));
            if (PathNode* existing = nodeAt(cell)) {
                if (existing->g > g) {
                    existing->g = g;
                    existing->parent = static_cast<int16_t>(bestCell);
                    existing->parentDirection = static_cast<int8_t>(k);
                    existing->f = existing->g + existing->h;
                    if (existing->heapIndex >= 0)
                        raiseOpen(cell);
                    else
                        propagateCost(cell);
                }
                continue;
            }
            PathNode* s = takeNode(cell);
            s->parent = static_cast<int16_t>(bestCell);
            s->parentDirection = static_cast<int8_t>(k);
            s->g = g;
            s->h = estimate(bx + around.dx[k], by + around.dy[k], goalX, goalY);
            s->f = s->g + s->h;
            pushOpen(cell);
        }
    }

    if (found && steps) {
        Direction reversed[PathSteps::kMaxSteps];
        int count = 0;
        for (const PathNode* node = &nodes_[goalCell]; node->parent >= 0; node = &nodes_[node->parent]) {
            // Longer than the record holds: the mover could not follow it.
            if (node->parentDirection < 0 || count == PathSteps::kMaxSteps) {
                found = false;
                break;
            }
            reversed[count++] = node->parentDirection;
        }
        if (found) {
            for (int i = 0; i < count; ++i)
                steps->steps[i] = reversed[count - 1 - i];
            steps->stepCount = count;
            steps->stepIndex = 0;
        }
    }
    if (closest)
        *closest = bestPosition_;
    clearLists();
    return found;
}

void PathFinder::propagateCost(int cell)
{
    const DirectionSteps& around = directionSteps();
    PathNode& n = nodes_[cell];
    for (int k = 0; k < 8; ++k) {
        if (!(n.children & (1u << k)))
            continue;
        const int at = cell + around.dy[k] * CollisionMap::kSize + around.dx[k];
        PathNode& c = nodes_[at];
        const float cost = n.g + stepCost(k);
        if (c.parent == cell || c.g > cost) {
            c.parent = static_cast<int16_t>(cell);
            c.parentDirection = static_cast<int8_t>(k);
            c.f -= c.g - cost;
            c.g = cost;
            if (c.heapIndex >= 0)
                raiseOpen(at);
            propagateCost(at);
        }
    }
}

// Each cell that passes the goal test and that the search could stand on (the
// start, or a free cell), nearest the goal first, until visit says stop; true
// when it did. Only for a goal with a stop distance on a sized grid.
template <class Visit>
bool PathFinder::forEachGoalCell(int goalX, int goalY, Visit visit)
{
    CollisionMap& map = collisionMap_;
    const float g = gridSize();
    // Two cells beyond the stop distance: the cell positions follow the grid.
    const float cells = std::ceil(stopDistance_ / g) + 2.0f;
    const int reach = cells < static_cast<float>(CollisionMap::kSize) ? static_cast<int>(cells) : CollisionMap::kSize;
    const int reachSquared = reach * reach;
    for (const CellOffset& offset : cellOffsetsByDistance()) {
        if (offset.squared > reachSquared)
            break;
        const int x = goalX + offset.dx;
        const int y = goalY + offset.dy;
        if (!CollisionMap::inGrid(x, y))
            continue;
        if (!(map.getDistanceToCell(x, y, goalPosition_) < stopDistance_))
            continue;
        const bool start = x == CollisionMap::kCentre && y == CollisionMap::kCentre;
        if (!start && map.isCellBlocked(x, y, false))
            continue;
        if (isGoal(x, y, goalX, goalY) && visit(x, y))
            return true;
    }
    return false;
}

// Whether some cell the search could take passes the goal test. Nearest
// first, so that a goal that can be reached is told at once.
bool PathFinder::hasGoalCell(int goalX, int goalY)
{
    const float g = gridSize();
    if (exactGoal_ || !(g > 0.0f))
        return (goalX == CollisionMap::kCentre && goalY == CollisionMap::kCentre) ||
               !collisionMap_.isCellBlocked(goalX, goalY, false);
    return forEachGoalCell(goalX, goalY, [](int, int) { return true; });
}

// The search moves between cells the mover can stand on, in eight directions,
// so the goal cells and the free cells joined to them form a region that
// either meets the start or is closed to it: flooded from the goal side up to
// a bound, a closed region tells that no path exists, as the full search
// would find after spending its expansions.
bool PathFinder::isGoalPocketClosed(int goalX, int goalY)
{
    CollisionMap& map = collisionMap_;
    if (!(gridSize() > 0.0f))
        return false;
    constexpr int kStart = CollisionMap::kCentre * CollisionMap::kSize + CollisionMap::kCentre;
    if (++floodMark_ == 0) {
        for (uint32_t& mark : floodSeen_)
            mark = 0;
        floodMark_ = 1;
    }
    int count = 0;
    // False when the flood outgrows its bound.
    auto visit = [&](int at) {
        if (count == kFloodLimit)
            return false;
        floodSeen_[at] = floodMark_;
        floodQueue_[count++] = static_cast<int16_t>(at);
        return true;
    };
    if (exactGoal_) {
        if (goalX == CollisionMap::kCentre && goalY == CollisionMap::kCentre)
            return false;
        if (map.isCellBlocked(goalX, goalY, false))
            return true;
        visit(goalY * CollisionMap::kSize + goalX);
    } else {
        bool unsure = false;
        forEachGoalCell(goalX, goalY, [&](int x, int y) {
            const int at = y * CollisionMap::kSize + x;
            unsure = at == kStart || !visit(at);
            return unsure;
        });
        if (unsure)
            return false;
    }
    const DirectionSteps& around = directionSteps();
    for (int i = 0; i < count; ++i) {
        const int x0 = floodQueue_[i] % CollisionMap::kSize;
        const int y0 = floodQueue_[i] / CollisionMap::kSize;
        for (int k = 0; k < 8; ++k) {
            const int x = x0 + around.dx[k];
            const int y = y0 + around.dy[k];
            if (!CollisionMap::inGrid(x, y))
                continue;
            const int at = y * CollisionMap::kSize + x;
            // The start steps onto any free neighbour.
            if (at == kStart)
                return false;
            if (floodSeen_[at] == floodMark_ || map.isCellBlocked(x, y, false))
                continue;
            if (!visit(at))
                return false;
        }
    }
    return true;
}

bool PathFinder::isGoal(int x, int y, int goalX, int goalY)
{
    const bool atGoal = x == goalX && y == goalY;
    if (exactGoal_ && atGoal)
        return true;
    // Only the goal cell passes then; the distance serves the closest cell alone.
    if (exactGoal_ && !trackBest_)
        return false;
    const float d = collisionMap_.getDistanceToCell(x, y, goalPosition_);
    if (trackBest_ && (bestDistance_ < 0.0f || bestDistance_ > d)) {
        bestDistance_ = d;
        bestPosition_ = collisionMap_.getCellPosition(x, y);
    }
    if (exactGoal_ || !(d < stopDistance_))
        return false;
    const int ax = x > goalX ? x - goalX : goalX - x;
    const int ay = y > goalY ? y - goalY : goalY - y;
    const int mx = (x + goalX) / 2;
    const int my = (y + goalY) / 2;
    CollisionMap& map = collisionMap_;
    if (ax == 2 && ay == 2)
        return !map.isCellBlocked(mx, my, false);
    if (ax == 1 && ay == 2)
        return !map.isCellBlocked(mx, my, false) && !map.isCellBlocked(mx + 1, my, false);
    if (ax == 2 && ay == 1)
        return !map.isCellBlocked(mx, my, false) && !map.isCellBlocked(mx, my + 1, false);
    return true;
}
