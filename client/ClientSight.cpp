// What the local player can see: shadows cast by walls and sight-blocking
// entities on grids centred where the player heads, rebuilt only when that
// point or a blocker changes; and the map shaders of tiles near map objects.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "client/GameClient.h"
#include "engine/core/Math.h"
#include "game/defs/GameDefinitions.h"
#include "game/world/World.h"

namespace {

constexpr int kSide = GameClient::kSightGridSide;
// The centre position falls in this cell on both axes, so cell offsets are taken from it.
constexpr int kMid = kSide / 2;
// Cells left open behind a blocker on the lenient sides.
constexpr int kLenientSpare = 2;
// Measured in world units, not in cells or tiles.
constexpr float kMapObjectRange = 4.0f;

// Zero means there are no definitions; visibility tests treat that as not visible, because they
// would divide by it.
float gridSize() { return gGameDefinitions ? gGameDefinitions->getGridSize() : 0.0f; }

// Compares exactly, without tolerance: any movement of the centre, however small, counts as a new
// place.
bool samePlace(const Position& a, const Position& b) { return a.level == b.level && a.x == b.x && a.y == b.y; }

struct Blocker {
    Position position;
    float radius;
};

// One ray from the centre cell to a border cell.
void castRay(const Position& centre, int bx, int by, bool lenientSide, const Array<Blocker>& blockers, float grid,
             GameClient::SightGrid& hidden, GameClient::SightGrid& lenient)
{
    const int rx = bx - kMid, ry = by - kMid;
    const int n = std::max(std::abs(rx), std::abs(ry));
    const float sx = static_cast<float>(rx) / static_cast<float>(n);
    const float sy = static_cast<float>(ry) / static_cast<float>(n);
    float wx = static_cast<float>(kMid), wy = static_cast<float>(kMid);
    bool blocked = false;
    int spared = 0;
    for (int k = 1; k <= n; ++k) {
        wx += sx;
        wy += sy;
        // The test comes before this step's own blocking check, so the cell where the ray is
        // stopped is not marked by it and the wall itself stays visible. If step 3 of 6 blocks,
        // steps 4 to 6 are hidden; on a lenient side the lenient grid gets only step 6.
        if (blocked) {
            const int cx = static_cast<int>(std::floor(wx + 0.5f));
            const int cy = static_cast<int>(std::floor(wy + 0.5f));
            if (cx < 0 || cx >= kSide || cy < 0 || cy >= kSide)
                continue;
            const size_t cell = static_cast<size_t>(cy * kSide + cx);
            hidden[cell] = 1;
            if (lenientSide && spared < kLenientSpare)
                ++spared;
            else
                lenient[cell] = 1;
            continue;
        }
        const Position q = centre + Vector2((wx - kMid) * grid, (wy - kMid) * grid);
        blocked = gWorld && gWorld->isSolidAt(q);
        for (int i = 0; !blocked && i < blockers.count(); ++i) {
            const Blocker& b = blockers[static_cast<size_t>(i)];
            // Tests the whole stretch from the centre to this step, with the blocker's radius, so
            // an entity lying between two sample points is still caught. Walls are tested only at
            // the sample point.
            blocked = Math::isNearSegment(centre, q, b.position, b.radius);
        }
    }
}

// The cell of p on a grid around centre, from -1 to kSide on both axes;
// false for a point farther out (or none at all). Every point test runs it.
[[gnu::always_inline]] inline bool cellOf(const Position& p, const Position& centre, float grid, int& gx, int& gy)
{
    const Vector2 d = p - centre;
    const float vx = d.x / grid + kMid + 0.5f;
    const float vy = d.y / grid + kMid + 0.5f;
    // floor(v) lies in -1..kSide exactly when v does in [-1, kSide + 1).
    if (!(vx >= -1.0f && vx < kSide + 1.0f && vy >= -1.0f && vy < kSide + 1.0f))
        return false;
    // The floor within that range: truncation, one less below zero's side.
    gx = static_cast<int>(vx);
    // Truncation goes toward zero, so -0.3 becomes 0, which is greater than -0.3, and one is taken
    // off to give -1.
    gx -= static_cast<float>(gx) > vx;
    gy = static_cast<int>(vy);
    gy -= static_cast<float>(gy) > vy;
    return true;
}

// Whether any of the nine cells around (gx, gy) lies in the grid and is open.
bool anyOpenAround(const GameClient::SightGrid& grid, int gx, int gy)
{
    for (int j = -1; j <= 1; ++j)
        for (int i = -1; i <= 1; ++i) {
            const int cx = gx + i, cy = gy + j;
            if (cx >= 0 && cx < kSide && cy >= 0 && cy < kSide && !grid[static_cast<size_t>(cy * kSide + cx)])
                return true;
        }
    return false;
}

} // namespace

bool GameClient::isLineOfSightActive() const { return gGameDefinitions && gGameDefinitions->getShowLineOfSight(); }

const GameClient::SightGrid& GameClient::getSightGrid(bool lenient, bool previous) const
{
    if (previous)
        return lenient ? previousHiddenLenient_ : previousHidden_;
    return lenient ? hiddenLenient_ : hidden_;
}

// Casts one ray to each border cell. The two full rows include the corners and the columns run
// from 1 to kSide - 2, so no cell is visited twice. The row at kSide - 1 and the column at 0 are
// the lenient sides. Blockers are collected once, so the rays need not scan the entities again.
void GameClient::buildVisibilityGrids(const Position& centre, SightGrid& hidden, SightGrid& lenient) const
{
    ++sightBuilds_;
    hidden.assign(kSightGridCells, 0);
    lenient.assign(kSightGridCells, 0);
    Array<Blocker> blockers;
    for (const EntityClient* e : entities_)
        if (e && e->blocksSight(false))
            blockers.push_back({Position(e->getPosition()), e->getRadius()});
    const float grid = gridSize();
    for (int x = 0; x < kSide; ++x)
        castRay(centre, x, kSide - 1, true, blockers, grid, hidden, lenient);
    for (int y = kSide - 2; y >= 1; --y)
        castRay(centre, 0, y, true, blockers, grid, hidden, lenient);
    for (int y = kSide - 2; y >= 1; --y)
        castRay(centre, kSide - 1, y, false, blockers, grid, hidden, lenient);
    for (int x = 0; x < kSide; ++x)
        castRay(centre, x, 0, false, blockers, grid, hidden, lenient);
}

// Keeps two pairs of grids, for the current centre and the one before, so getVisibility can fade
// between them. The centre is where the player is heading, not where it is shown.
void GameClient::updateVisibility()
{
    if (!isLineOfSightActive() || !player_)
        return;
    const Position m(player_->getMovePosition());
    if (samePlace(sightCentre_, m) && !hidden_.empty()) {
        if (!sightDirty_)
            return;
        // A changed blocker can alter the shadows of both centres, so both pairs are rebuilt.
        buildVisibilityGrids(previousSightCentre_, previousHidden_, previousHiddenLenient_);
        buildVisibilityGrids(sightCentre_, hidden_, hiddenLenient_);
        sightDirty_ = false;
        refreshSightReach();
        return;
    }
    // The old centre must be saved before m replaces it. If no blocker changed, its grids are
    // still right and are copied, which saves one build; otherwise they are rebuilt around the old
    // centre.
    previousSightCentre_ = sightCentre_;
    if (sightDirty_) {
        buildVisibilityGrids(previousSightCentre_, previousHidden_, previousHiddenLenient_);
    } else {
        previousHidden_ = hidden_;
        previousHiddenLenient_ = hiddenLenient_;
    }
    sightCentre_ = m;
    buildVisibilityGrids(sightCentre_, hidden_, hiddenLenient_);
    sightDirty_ = false;
    refreshSightReach();
}

// Precomputes the nine-cell test for each cell, so a point query becomes one table read. It has to
// run after each change to the grids or centres, or queries would answer from old shadows.
void GameClient::refreshSightReach()
{
    sightSpan_ = (previousSightCentre_ - sightCentre_).length();
    for (int k = 0; k < 4; ++k) {
        // Bit 0 of k picks lenient and bit 1 previous, so 0 is the current strict grid and 3 the
        // previous lenient one. getVisibility relies on this numbering.
        const SightGrid& grid = getSightGrid((k & 1) != 0, (k & 2) != 0);
        SightReach& reach = sightReach_[static_cast<size_t>(k)];
        reach.fill(0);
        // A grid that was never built leaves its table all zero, so nothing is visible through it.
        if (grid.count() != kSightGridCells)
            continue;
        // The table has a margin of one cell on each side, and adding 1 moves index -1 to 0.
        for (int gy = -1; gy <= kSide; ++gy)
            for (int gx = -1; gx <= kSide; ++gx)
                reach[static_cast<size_t>((gy + 1) * kSightReachSide + gx + 1)] = anyOpenAround(grid, gx, gy);
    }
}

void GameClient::onSightBlockerChanged(const EntityClient* e)
{
    // Only sets the flag; the rebuild waits for updateVisibility, so many changes before it cost
    // one rebuild.
    if (e && e->blocksSight(true))
        sightDirty_ = true;
}

// Answers for a grid and centre the caller supplies, scanning the cells directly instead of using
// the tables. A grid not yet built shows nothing.
bool GameClient::isVisibleIn(const Position& p, const SightGrid& grid, const Position& centre) const
{
    if (!isLineOfSightActive())
        return true;
    const float g = gridSize();
    if (grid.count() != kSightGridCells || !(g > 0.0f))
        return false;
    int gx = 0, gy = 0;
    return cellOf(p, centre, g, gx, gy) && anyOpenAround(grid, gx, gy);
}

[[gnu::always_inline]] inline bool GameClient::isVisibleAround(const Position& p, const SightReach& reach,
                                                               const Position& centre, float grid) const
{
    int gx = 0, gy = 0;
    // The grid size is tested first because cellOf divides by it.
    return grid > 0.0f && cellOf(p, centre, grid, gx, gy) &&
           reach[static_cast<size_t>((gy + 1) * kSightReachSide + gx + 1)] != 0;
}

bool GameClient::isPositionVisible(const Position& p) const
{
    return !isLineOfSightActive() || isVisibleAround(p, sightReach_[0], sightCentre_, gridSize());
}

// Gives 0 or 1 where both grids agree and a blend while the player walks from the previous centre
// to the current one.
float GameClient::getVisibility(const Position& p, bool lenient) const
{
    if (!isLineOfSightActive())
        return 1.0f;
    if (!player_)
        return 0.0f;
    const float grid = gridSize();
    const size_t k = lenient ? 1 : 0;
    const float a = isVisibleAround(p, sightReach_[k], sightCentre_, grid) ? 1.0f : 0.0f;
    const Position shown(player_->getPosition());
    // With the player already at the centre, or no distinct previous centre, there is nothing to
    // blend.
    if (samePlace(sightCentre_, shown) || samePlace(sightCentre_, previousSightCentre_))
        return a;
    // Adding 2 selects the previous grid with the same leniency.
    const float b = isVisibleAround(p, sightReach_[k + 2], previousSightCentre_, grid) ? 1.0f : 0.0f;
    if (a == b)
        return a;
    const float span = sightSpan_;
    // A player still behind the previous centre (the destination changed
    // early) would take the blend past either grid's answer.
    const float t = span > 0.0f ? std::clamp((shown - sightCentre_).length() / span, 0.0f, 1.0f) : 0.0f;
    return std::clamp((1.0f - t) * a + t * b, 0.0f, 1.0f);
}

// Caches slot numbers, not pointers, and rebuilds when appliedMessages_ has changed since the last
// scan; -1 also forces a scan.
const Array<int>& GameClient::getMapObjects()
{
    if (mapObjectsStamp_ == -1 || mapObjectsStamp_ != appliedMessages_) {
        mapObjects_.clear();
        for (int i = 0; i < kEntitySlots; ++i)
            if (const EntityClient* e = entities_[static_cast<size_t>(i)]; e && e->usesMapShader())
                mapObjects_.push_back(i);
        mapObjectsStamp_ = appliedMessages_;
    }
    return mapObjects_;
}

ResourceHandle GameClient::getMapShaderAt(int level, int tileX, int tileY)
{
    if (!gGameDefinitions)
        return ResourceHandle();
    const float tile = gGameDefinitions->getTileSize(), grid = gridSize();
    // The sample point lies one grid step in from the tile's origin on both axes: with tiles of 4
    // and a grid of 1, tile 3 gives 13.
    const Position q(level, Vector2(static_cast<float>(tileX) * tile + grid, static_cast<float>(tileY) * tile + grid));
    // The first object in slot order within range decides, not the nearest one.
    for (int number : getMapObjects()) {
        const EntityClient* e = getEntity(number);
        if (!e)
            continue;
        const Position at(e->getPosition());
        // An object exactly at the range is already too far, and a distance that is NaN is skipped
        // too.
        if (!((at - q).length() < kMapObjectRange))
            continue;
        if (e->usesDefaultMapShader())
            return gWorld ? gWorld->getLevelMapShader(at.level) : ResourceHandle();
        return e->getMapShader();
    }
    // An empty handle means no map object is near this tile.
    return ResourceHandle();
}
