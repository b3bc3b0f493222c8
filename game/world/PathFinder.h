// The one path finder of monsters, NPCs and the client's player character: an
// A* search in eight directions over a square of 51 x 51 placement-grid cells
// centred on the mover, bounded to 500 expansions so that a frame never stalls
// on an unreachable goal. The map of one search caches what blocks the mover:
// the level's collision cells through the World, and the entities the mover adds.
#pragma once

#include <cmath>
#include <cstdint>

#include "engine/core/Containers.h"
#include "engine/core/Position.h"
#include "engine/core/Vector.h"

class BitArray;
class EntityBase;
class Level;

// A path a mover follows: one cell per step in a Direction (0 is +y, clockwise).
struct PathSteps {
    static constexpr int kMaxSteps = 250;
    int stepCount = 0;
    // The next step to take.
    int stepIndex = 0;
    Direction steps[kMaxSteps] = {};
};

// One cell's node of the search, kept in the finder's table of every cell:
// a search owns the nodes stamped with its number.
struct PathNode {
    // Total, cost so far and estimate to the goal, in cells.
    float f = 0.0f;
    float g = 0.0f;
    float h = 0.0f;
    // The cell index (y * 51 + x) of the node it was reached from, -1 none.
    int16_t parent = -1;
    // Bit k: the node one step in direction k was reached from this one.
    uint8_t children = 0;
    // The direction from the parent, -1 without one.
    int8_t parentDirection = -1;
    // The place on the open heap, -1 off it.
    int32_t heapIndex = -1;
    // When it was opened: of equal totals the latest opened is taken first.
    uint32_t openOrder = 0;
    // The search that made it.
    uint32_t stamp = 0;
};

// What blocks the mover around it during one search; cell (25, 25) is the
// mover's snapped position.
class CollisionMap {
public:
    static constexpr int kSize = 51;
    static constexpr int kCentre = 25;
    static constexpr int kCellCount = kSize * kSize;

    enum CellValue : int32_t {
        kCellUnknown = 0,
        kCellFree = 1,
        kCellBlocker = 2,
        kCellBlocked = 3,
    };

    // Every cell unknown, no blockers, the mover's radius and snapped position.
    void prepare(EntityBase* mover);
    // Whether the mover cannot stand on the cell. The level-only test asks the
    // level and nothing else and caches nothing when the cell is free.
    bool isCellBlocked(int x, int y, bool levelOnly)
    {
        if (!inGrid(x, y))
            return true;
        const int cell = cells[index(x, y)];
        if (cell != kCellUnknown)
            return cell != kCellFree;
        return classifyCell(x, y, levelOnly);
    }
    // Outside the grid, a blocker's cell, or blocked by the level.
    bool isCellOccupied(int x, int y)
    {
        if (!inGrid(x, y))
            return true;
        const int cell = cells[index(x, y)];
        if (cell == kCellBlocker)
            return true;
        if (cell == kCellFree)
            return false;
        return isLevelBlocked(x, y);
    }
    // The cell of the entity's move position holds a blocker; the entity's
    // radius keeps the mover away from it.
    void addBlocker(EntityBase* entity);
    // The cell of a point, relative to the mover's own position, holds a blocker.
    void addBlockerCell(const Position& position);

    Position getCellPosition(int x, int y) const;
    // As getCellPosition(x, y).getDistanceTo(p), without the level conversion
    // between two points of the mover's level.
    float getDistanceToCell(int x, int y, const Position& p) const
    {
        if (plainCellsFound_ && inGrid(x, y) && isPlainCell(x, y) && p.level == centre.level)
            return Vector2(plainX_[x] - p.x, plainY_[y] - p.y).length();
        return getCellPosition(x, y).getDistanceTo(p);
    }
    // Cell (x, y) of a grid centred on a snapped position, plain sums.
    static Position offsetCell(const Position& centre, int x, int y);
    int getCell(int x, int y) const { return inGrid(x, y) ? cells[index(x, y)] : kCellBlocked; }
    static bool inGrid(int x, int y) { return x >= 0 && y >= 0 && x < kSize && y < kSize; }

    int cells[kCellCount] = {};
    EntityBase* mover = nullptr;
    float moverRadius = 0.0f;
    Array<EntityBase*> blockers;
    Position centre;

private:
    static int index(int x, int y) { return y * kSize + x; }
    // The test of a cell not yet known.
    bool classifyCell(int x, int y, bool levelOnly);
    // The level's answer for the cell, asked once per search.
    bool isLevelBlocked(int x, int y)
    {
        const uint8_t state = levelState_[index(x, y)];
        return state == 0 ? askLevel(x, y) : state == 2;
    }
    bool askLevel(int x, int y);
    // Whether a blocker's radius keeps the mover off cell (x, y) at p.
    bool isNearBlocker(int x, int y);
    // The cell's clearance test of one cell alone, kept in the map.
    bool markOccupied(int x, int y, bool occupied);
    // The clearance ring of the mover's radius, found once per search and radius.
    float clearanceRadius_ = 0.0f;
    bool clearanceKnown_ = false;
    int clearance_ = 0;
    bool clearanceCorners_ = false;

    // The blockers sorted by level once per search: those on the mover's level
    // are tested with plain coordinates, the others through the level layout.
    struct NearbyBlocker {
        float x;
        float y;
        // The mover's radius and the blocker's.
        float reach;
    };
    // On one level the distance is the plain one. The length is never below
    // either side, so a side beyond the reach rules the blocker out as the full
    // test would.
    static bool isWithinReach(const NearbyBlocker& b, float x, float y)
    {
        const float dx = b.x - x;
        const float dy = b.y - y;
        if (std::fabs(dx) > b.reach || std::fabs(dy) > b.reach)
            return false;
        return b.reach >= Vector2(dx, dy).length();
    }
    Array<NearbyBlocker> sameLevelBlockers_;
    // A blocker off the mover's level, with what takes a point of the mover's
    // level into the blocker's frame (found once instead of at every cell).
    struct OtherLevelBlocker {
        const EntityBase* blocker;
        Vector2 offset;
        // Its place in the mover's frame and its widened reach, to rule it out.
        NearbyBlocker near;
    };
    Array<OtherLevelBlocker> otherLevelBlockers_;
    // The box of their widened reaches in the mover's frame; empty without any.
    float otherMinX_ = 0.0f;
    float otherMaxX_ = -1.0f;
    float otherMinY_ = 0.0f;
    float otherMaxY_ = -1.0f;
    int sortedBlockers_ = 0;
    // The blocker test of a cell of a marked column and row, the blockers sorted.
    bool isNearSortedBlocker(int x, int y)
    {
        if (columnEnd_[x] < 0)
            findColumnRange(x);
        const float px = plainX_[x];
        const float py = plainY_[y];
        const NearbyBlocker* sorted = blockersByX_.data();
        for (int i = columnFirst_[x]; i < columnEnd_[x]; ++i)
            if (isWithinReach(sorted[i], px, py))
                return true;
        return isNearOtherLevelBlocker(px, py);
    }
    void findColumnRange(int x);
    // A point outside the box of every other-level blocker's widened reach is
    // near none of them.
    bool isNearOtherLevelBlocker(float px, float py) const
    {
        if (!(px >= otherMinX_ && px <= otherMaxX_ && py >= otherMinY_ && py <= otherMaxY_))
            return false;
        return isNearOtherLevelBlockerInBox(px, py);
    }
    bool isNearOtherLevelBlockerInBox(float px, float py) const;
    void addOtherLevelBlockerBox(const NearbyBlocker& near);
    void clearOtherLevelBlockers();

    // After this many cells of the mover's level were asked, the blockers of
    // that level are sorted by x; a cell of a plain column and row then tests
    // the blockers of its column's range of x alone, found once per column.
    // Even a short search asks enough cells to pay for the sort at its first.
    static constexpr int kLooksBeforeMarking = 0;
    void startMarking();
    void sortBlockers();
    int plainLooks_ = 0;
    bool marking_ = false;
    // Blockers came after the sorting: sorted again at the next look.
    bool sortedStale_ = false;
    Array<NearbyBlocker> blockersByX_;
    // Any blocker's reach, and a margin over it for the rounding.
    float rangeReach_ = 0.0f;
    // Each column's range of blockersByX_, [first, end); end -1 not yet found.
    int columnFirst_[kSize] = {};
    int columnEnd_[kSize] = {};
    // Whether each column (row) is plain for the marking: 0 not yet found, 1 no, 2 yes.
    bool isMarkedColumn(int x) { return markedColumnState_[x] ? markedColumnState_[x] == 2 : findMarkedColumn(x); }
    bool isMarkedRow(int y) { return markedRowState_[y] ? markedRowState_[y] == 2 : findMarkedRow(y); }
    bool findMarkedColumn(int x);
    bool findMarkedRow(int y);
    uint8_t markedColumnState_[kSize] = {};
    uint8_t markedRowState_[kSize] = {};

    // 0 not asked, 1 free, 2 blocked.
    uint8_t levelState_[kCellCount] = {};
    // The cells and level answers written since the last prepare, so that it
    // clears those alone.
    void setCell(int x, int y, int value);
    int16_t touchedCells_[kCellCount] = {};
    int touchedCount_ = 0;
    int16_t levelAsked_[kCellCount] = {};
    int levelAskedCount_ = 0;

    // Columns and rows whose cells lie on the mover's level without wrapping:
    // their positions (the coordinates of every column and row, wrapped or not,
    // set at the first look of a search) and level cells (each column's and
    // row's at its first ask) come straight from the tables, as getCellPosition
    // and the World give them.
    void findPlainCells();
    bool isPlainCell(int x, int y) const { return isPlainColumn(x) && isPlainRow(y); }
    // Each found at its first ask: 0 not yet found, 1 not plain, 2 plain.
    bool isPlainColumn(int x) const { return plainColumnState_[x] ? plainColumnState_[x] == 2 : findPlainColumn(x); }
    bool isPlainRow(int y) const { return plainRowState_[y] ? plainRowState_[y] == 2 : findPlainRow(y); }
    bool findPlainColumn(int x) const;
    bool findPlainRow(int y) const;
    mutable uint8_t plainColumnState_[kSize] = {};
    mutable uint8_t plainRowState_[kSize] = {};
    // What the finding of a column or row reads, once per search.
    bool plainSized_ = false;
    float plainWidth_ = 0.0f;
    float plainHeight_ = 0.0f;
    Vector2 plainGrid_;
    Vector2 plainOffset_;
    int plainCellsAcross_ = 0;
    int plainCellsUp_ = 0;
    bool plainCellsFound_ = false;
    bool plainCellsLoaded_ = false;
    Level* plainCellsLevel_ = nullptr;
    float plainX_[kSize] = {};
    float plainY_[kSize] = {};
    mutable int levelCellX_[kSize] = {};
    mutable int levelCellY_[kSize] = {};

    // The block half of the level's answer for plain cells, asked once per
    // block: the block column of each plain column, the first block position
    // of each plain row's block row, and the blocks asked so far.
    bool isPlainLevelCellBlocked(int x, int y);
    // The level's bit of a cell of an open block, read in place.
    bool isOpenCellBlocked(int cx, int cy) const;
    const BitArray* plainBits_ = nullptr;
    static constexpr int kBlockUnknown = -2;
    static constexpr int kPlainBlocks = 16;
    struct PlainBlock {
        int block;
        bool open;
    };
    int plainBlockColumn_[kSize] = {};
    int plainBlockRowStart_[kSize] = {};
    PlainBlock plainBlocks_[kPlainBlocks] = {};
    int plainBlockCount_ = 0;
    int lastPlainBlock_ = 0;
};

class PathFinder {
public:
    static constexpr int kPoolSize = CollisionMap::kCellCount;
    static constexpr int kMaxExpansions = 500;
    // The box the mover's nearby blockers are looked for in, in world units.
    static constexpr float kBlockerExtentX = 320.0f;
    static constexpr float kBlockerExtentY = 240.0f;

    static void create();
    static void destroy();

    PathFinder();
    ~PathFinder();
    PathFinder(const PathFinder&) = delete;
    PathFinder& operator=(const PathFinder&) = delete;

    // A path from the mover's cell towards to: to a target's reach when a target
    // is given, else to the goal cell itself (or near it when it is enclosed).
    // flags go to the mover's addNearbyBlockers as its solid mask. steps and
    // closest may be null; closest receives the cell nearest the goal reached.
    bool findPath(EntityBase* mover, const Position& from, const Position& to, EntityBase* target, int flags,
                  PathSteps* steps, Position* closest);
    bool findPathOnly(EntityBase* mover, const Position& from, const Position& to, EntityBase* target, int flags);
    // Whether a search for the target at to from the cell at from ends there at
    // once with no steps, whatever blocks the cells around.
    static bool isTargetReachedFrom(const EntityBase* mover, const Position& from, const Position& to,
                                    const EntityBase* target);

    bool search(int goalX, int goalY, PathSteps* steps, Position* closest);
    // Success with no steps when the start cell alone passes the goal test.
    bool startReachesGoal(EntityBase* mover, int goalX, int goalY, PathSteps* steps, Position* closest);
    // Whether any cell the search may reach passes the goal test.
    bool hasGoalCell(int goalX, int goalY);
    // An improvement of the cost of the node on the cell passed down to every
    // node reached from it.
    void propagateCost(int cell);
    bool isGoal(int x, int y, int goalX, int goalY);
    template <class Visit>
    bool forEachGoalCell(int goalX, int goalY, Visit visit);
    // Whether the cells that pass the goal test, and the free cells joined to
    // them, make a region the start cannot enter; false when unsure.
    bool isGoalPocketClosed(int goalX, int goalY);
    // Searches this long ask once whether the goal lies in a closed pocket;
    // the pocket is flooded up to the limit of cells.
    static constexpr int kExpansionsBeforeFlood = 150;
    static constexpr int kFloodLimit = 40;

    const CollisionMap& getCollisionMap() const { return collisionMap_; }
    int getExpansions() const { return expansions_; }
    // Every findPath so far, for the benchmarks' searches per step.
    int getSearchCount() const { return searchCount_; }
    int getNumFreeNodes() const;

private:
    int searchCount_ = 0;
    // A fresh node on the cell; the cell must hold none of this search.
    PathNode* takeNode(int cell);
    PathNode* nodeAt(int cell) { return nodes_[cell].stamp == stamp_ ? &nodes_[cell] : nullptr; }
    // The heap's order: smaller total first, of equal totals the later opened.
    // Totals are never negative, so their bits order as the floats do.
    static uint64_t heapKey(const PathNode& node);
    void pushOpen(int cell);
    int popOpen();
    // Back in its place after its total changed.
    void raiseOpen(int cell);
    // Every node of this search back to the pool.
    void clearLists();
    static float estimate(int x, int y, int goalX, int goalY);

    struct OpenEntry {
        uint64_t key;
        int32_t cell;
    };
    PathNode nodes_[CollisionMap::kCellCount];
    uint32_t stamp_ = 1;
    int usedNodes_ = 0;
    OpenEntry openHeap_[kPoolSize] = {};
    int openCount_ = 0;
    uint32_t openOrder_ = 0;
    int expansions_ = 0;
    CollisionMap collisionMap_;
    Position goalPosition_;
    Position bestPosition_;
    float bestDistance_ = -1.0f;
    bool trackBest_ = false;
    float stopDistance_ = 0.0f;
    bool exactGoal_ = false;
    // The flood's cells seen, by mark, and its queue of cell indices.
    uint32_t floodSeen_[CollisionMap::kCellCount] = {};
    uint32_t floodMark_ = 0;
    int16_t floodQueue_[kFloodLimit] = {};
};

extern PathFinder* gPathFinder;
