// Finding paths and entities, and building a level's map.
//
// Paths: PathFinder::findPath against a plain A* written here (a binary heap,
// the same cell test, the same step and turn costs and the same bound of 500
// expansions), both on the same 51 x 51 grids: an open field, 30 % obstacles, a
// maze, a goal walled in, and a mover of half a cell among 10 % obstacles and
// one of one and a half cells among 3 %. over_astar is the path finder's time over the A*'s in one
// run (goal: at most 2).
//
// Entities: Game::findEntities within 0, 300 and 600 units on a level and its
// eight neighbours holding 30 or 1500 entities, against a scan of the whole
// table with the same tests. over_scan is the query's time over the scan's
// (goals: at most 2 with 30 entities, at most 0.1 with 1500).
//
// Map: every cell and every tile record of one sample level built from its
// staged area file, as a fraction of a 16.7 ms frame (frame_fraction).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <queue>
#include <string>
#include <vector>

#include "bench/game/SampleServices.h"
#include "engine/commands/CommandSystem.h"
#include "engine/core/ColorSystem.h"
#include "engine/core/Math.h"
#include "engine/core/Position.h"
#include "engine/core/RandomSystem.h"
#include "engine/database/Database.h"
#include "engine/files/FileSystem.h"
#include "engine/objects/ClassInfo.h"
#include "engine/objects/Event.h"
#include "engine/platform/PlatformSystem.h"
#include "engine/resources/ResourceSystem.h"
#include "engine/uservars/UserVarSystem.h"
#include "game/actors/Entity.h"
#include "game/defs/GameDefinitions.h"
#include "game/server/Game.h"
#include "game/world/Area.h"
#include "game/world/Level.h"
#include "game/world/PathFinder.h"
#include "game/world/World.h"
#include "platform/mac/base/MacFileSystem.h"
#include "render/model/ModelSystem.h"
#include "render/shaders/defs/ShaderSystem.h"
#include "tests/support/TestPlatformSystem.h"

namespace {

// Divisor of frame_fraction: a counter of 1.0 would mean that one build of the map takes a whole
// frame.
constexpr double kFrameSeconds = 0.0167;

double seconds(std::chrono::steady_clock::time_point from)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

// ---------------------------------------------------------------- paths

// Level 0 with every block built and the test's cells; the mover stands at
// level cell (64, 64), search cell (25, 25).
struct Field {
    // Borrowed from gWorld; the destructor leaves it alone and deletes the mover only.
    Level* level = nullptr;
    Entity* mover = nullptr;

    Field()
    {
        // Needs gWorld and gGameDefinitions, so a Field has to be made after the services and go
        // before them.
        level = gWorld->getLevel(0);
        auto* data = new LevelLoadedData;
        data->generated = true;
        data->loadCount = 1;
        // The sixteen blocks are a fixed count, while the two cell arrays below take their size
        // from the definitions.
        data->blockGrid.assign(16, -1);
        data->builtBlocks.assign(16, true);
        const int cells = gGameDefinitions->getLevelCellWidth() * gGameDefinitions->getLevelCellHeight();
        data->collisionCells.assign(static_cast<size_t>(cells), false);
        data->sightCells.assign(static_cast<size_t>(cells), false);
        level->loadedData = data;
        mover = new Entity();
        mover->setPosition(cellPosition(25, 25));
    }
    ~Field() { delete mover; }
    Field(const Field&) = delete;
    Field& operator=(const Field&) = delete;

    // Turns a search cell into a position on level 0. Search cell 25 is level cell 64, so x = 45
    // becomes level cell 64 + 45 - 25 = 84, and with a grid size of 16 lands at 1344 plus the grid
    // offset.
    static Position cellPosition(int x, int y)
    {
        const float g = gGameDefinitions->getGridSize();
        const float o = gGameDefinitions->getGridOffset();
        return Position(0, Vector2(o + g * static_cast<float>(64 + x - 25), o + g * static_cast<float>(64 + y - 25)));
    }
    // Uses the same shift as cellPosition, then a row-major index. There is no range check: search
    // cells 0 to 50 become level cells 39 to 89, so the level must be at least 90 cells wide and
    // high. The shift matches the searches only while the mover stands at search cell (25, 25).
    void set(int x, int y, bool blocked)
    {
        const int i = (64 + y - 25) * gGameDefinitions->getLevelCellWidth() + 64 + x - 25;
        level->loadedData->collisionCells[static_cast<size_t>(i)] = blocked;
    }
    // Opens the cells but keeps the array's size, which set relies on for its index.
    void clear() { level->loadedData->collisionCells.assign(level->loadedData->collisionCells.size(), false); }
};

// The reference: textbook A* over the same cells and costs.
class PlainAStar {
public:
    // The goal is given in search cells. On success steps holds directions from the goal back to
    // the start, and is empty when the two are the same cell; on failure it keeps its earlier
    // content.
    bool findPath(EntityBase* mover, int goalX, int goalY, std::vector<int>& steps)
    {
        // Done on each call, so the time of preparing the map counts towards the reference's time.
        map_.prepare(mover);
        constexpr int n = CollisionMap::kSize;
        for (int i = 0; i < CollisionMap::kCellCount; ++i) {
            // A huge cost means not reached yet, so the first way into a cell wins the comparison
            // below. A from_ of -1 means no step led here, and stays so for the start cell, which
            // ends the walk back.
            g_[i] = 1e30f;
            closed_[i] = false;
            from_[i] = -1;
        }
        // The straight-line distance can't exceed the real cost, as a straight step costs 1, a
        // diagonal one the root of 2, and turns only add to that.
        auto estimate = [&](int x, int y) {
            const float dx = static_cast<float>(x - goalX);
            const float dy = static_cast<float>(y - goalY);
            return std::sqrt(dx * dx + dy * dy);
        };
        using Entry = std::pair<float, int>;
        // std::greater puts the smallest sum of cost and estimate on top; equal sums go by the
        // lower cell index. A cheaper way to a cell pushes a second entry instead of changing the
        // first.
        std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
        const int start = CollisionMap::kCentre * n + CollisionMap::kCentre;
        g_[start] = 0.0f;
        open.push({estimate(CollisionMap::kCentre, CollisionMap::kCentre), start});
        int expansions = 0;
        // Only newly closed cells count towards the bound, not outdated entries. Reaching it gives
        // false even where a longer search would find a path.
        while (!open.empty() && expansions < PathFinder::kMaxExpansions) {
            const int cell = open.top().second;
            open.pop();
            // An outdated entry: if a cell was pushed at 12.4 and again at 11.8, it is closed at
            // 11.8 and the later pop at 12.4 is dropped here.
            if (closed_[cell])
                continue;
            closed_[cell] = true;
            ++expansions;
            const int x = cell % n;
            const int y = cell / n;
            if (x == goalX && y == goalY) {
                steps.clear();
                // from_ holds the direction that led into a cell, so taking its offset away gives
                // the cell before it. The start is closed first and its from_ can't be
                // overwritten, so the loop ends there.
                for (int c = cell; from_[c] >= 0; c = c - stepOffset(from_[c]))
                    steps.push_back(from_[c]);
                return true;
            }
            for (int k = 0; k < 8; ++k) {
                int nx = x, ny = y;
                Math::stepInDirection(k, nx, ny);
                // The range test has to come first: it keeps cells outside the grid from reaching
                // the map and the arrays.
                if (!CollisionMap::inGrid(nx, ny) || map_.isCellBlocked(nx, ny, false))
                    continue;
                const int next = ny * n + nx;
                // Odd directions are the diagonals. A change of direction adds 0.1, except on the
                // first step, which has no direction before it: one straight step and then a
                // diagonal one cost 1 + 1.414 + 0.1 = 2.514.
                float cost = g_[cell] + ((k & 1) ? 1.4142135f : 1.0f);
                if (from_[cell] >= 0 && from_[cell] != k)
                    cost += 0.1f;
                if (!closed_[next] && cost < g_[next]) {
                    g_[next] = cost;
                    from_[next] = k;
                    open.push({cost + estimate(nx, ny), next});
                }
            }
        }
        return false;
    }

private:
    // The change of cell index for one step: with rows of 51 cells, a step of +1 in both x and y
    // gives 52.
    static int stepOffset(int direction)
    {
        int x = 0, y = 0;
        Math::stepInDirection(direction, x, y);
        return y * CollisionMap::kSize + x;
    }

    CollisionMap map_;
    // Members rather than locals, so repeated searches reuse the memory; findPath resets all three
    // arrays before it uses them.
    float g_[CollisionMap::kCellCount];
    bool closed_[CollisionMap::kCellCount];
    int from_[CollisionMap::kCellCount];
};

// A generator's own draws, so the grids never depend on the game's streams.
struct Lcg {
    uint32_t state;
    int next(int n)
    {
        // The product wraps at 32 bits, which is well defined for unsigned numbers. The result
        // comes from the upper half of the state, because the low bits of such a generator repeat
        // after short periods. n must be above zero; results run from 0 to n - 1.
        state = state * 1664525u + 1013904223u;
        return static_cast<int>((state >> 16) % static_cast<uint32_t>(n));
    }
};

enum class Grid { Open, Obstacles30, Maze, WalledIn, Obstacles10, Obstacles3 };

// Draws the grid; the goal cell through gx, gy.
void drawGrid(Field& field, Grid grid, int& gx, int& gy)
{
    field.clear();
    // A fixed seed, so each call with the same grid kind draws the same cells.
    Lcg lcg{7u};
    // 20 cells across and 5 up from the mover; the maze picks another goal.
    gx = 45;
    gy = 30;
    switch (grid) {
    case Grid::Open: break;
    case Grid::Obstacles30:
    case Grid::Obstacles10:
    case Grid::Obstacles3: {
        // Each cell takes exactly one draw whatever the percentage, so the grids are nested: a
        // cell blocked at 3 % is blocked at 10 % and at 30 % too.
        const int percent = grid == Grid::Obstacles30 ? 30 : grid == Grid::Obstacles10 ? 10 : 3;
        for (int y = 0; y < CollisionMap::kSize; ++y)
            for (int x = 0; x < CollisionMap::kSize; ++x)
                if (lcg.next(100) < percent)
                    field.set(x, y, true);
        break;
    }
    case Grid::Maze: {
        // Walls on every even cell; a depth-first walk over the odd cells opens them.
        for (int y = 0; y < CollisionMap::kSize; ++y)
            for (int x = 0; x < CollisionMap::kSize; ++x)
                field.set(x, y, true);
        std::vector<bool> seen(CollisionMap::kCellCount, false);
        // The walk starts on the mover's cell. Both its coordinates are odd and moves are two
        // cells long, so the walk stays on odd cells.
        std::vector<int> stack = {25 * CollisionMap::kSize + 25};
        seen[static_cast<size_t>(stack.back())] = true;
        field.set(25, 25, false);
        while (!stack.empty()) {
            const int cell = stack.back();
            const int x = cell % CollisionMap::kSize;
            const int y = cell / CollisionMap::kSize;
            int options[4];
            int count = 0;
            const int dx[4] = {2, -2, 0, 0};
            const int dy[4] = {0, 0, 2, -2};
            for (int k = 0; k < 4; ++k) {
                const int nx = x + dx[k];
                const int ny = y + dy[k];
                // Leaves the outermost ring of cells as wall; the odd cells from 1 to 49 remain,
                // 25 each way.
                if (nx > 0 && ny > 0 && nx < CollisionMap::kSize - 1 && ny < CollisionMap::kSize - 1 &&
                    !seen[static_cast<size_t>(ny * CollisionMap::kSize + nx)])
                    options[count++] = k;
            }
            // A dead end: go back to the cell before and try its other sides. The stack runs empty
            // once all the odd cells have been reached.
            if (count == 0) {
                stack.pop_back();
                continue;
            }
            // Opens the wall cell halfway and then the new cell. Since only unseen cells are
            // entered, the walk itself makes no loops, which leaves one way between two cells.
            const int k = options[lcg.next(count)];
            field.set(x + dx[k] / 2, y + dy[k] / 2, false);
            field.set(x + dx[k], y + dy[k], false);
            seen[static_cast<size_t>((y + dy[k]) * CollisionMap::kSize + x + dx[k])] = true;
            stack.push_back((y + dy[k]) * CollisionMap::kSize + x + dx[k]);
        }
        // Both coordinates are odd, so the walk has opened this cell and joined it to the start.
        gx = 37;
        gy = 31;
        break;
    }
    case Grid::WalledIn:
        // A closed ring of 16 cells around the 5 x 5 square from (43, 28) to (47, 32). The goal
        // and its eight neighbours stay open inside, but no step leads in. Over 2500 open cells
        // lie outside, so the reference stops at its bound and not for want of cells.
        for (int i = -2; i <= 2; ++i) {
            field.set(gx + i, gy - 2, true);
            field.set(gx + i, gy + 2, true);
            field.set(gx - 2, gy + i, true);
            field.set(gx + 2, gy + i, true);
        }
        break;
    }
    // Has to follow the drawing, which may have blocked these cells. The mover gets a free 3 x 3
    // square, the goal just its own cell, so a path among random obstacles is still not certain.
    for (int y = 24; y <= 26; ++y)
        for (int x = 24; x <= 26; ++x)
            field.set(x, y, false);
    field.set(gx, gy, false);
}

// Runs both searches in turn within each iteration, so a change in the machine's speed touches
// both sums. The time the framework reports covers all 40 searches; us_per_path is for the path
// finder alone.
void pathBenchmark(benchmark::State& state, Grid grid, float radiusInCells)
{
    SampleServices services(false);
    Field field;
    field.mover->setRadius(radiusInCells * gGameDefinitions->getGridSize());
    int gx = 0, gy = 0;
    drawGrid(field, grid, gx, gy);
    const Position goal = Field::cellPosition(gx, gy);
    PlainAStar reference;
    PathSteps steps;
    std::vector<int> referenceSteps;
    constexpr int kRounds = 20;
    double ours = 0.0, theirs = 0.0;
    bool found = false, referenceFound = false;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kRounds; ++i)
            found = gPathFinder->findPath(field.mover, field.mover->getPosition(), goal, nullptr, 5, &steps, nullptr);
        ours += seconds(start);
        start = std::chrono::steady_clock::now();
        for (int i = 0; i < kRounds; ++i)
            referenceFound = reference.findPath(field.mover, gx, gy, referenceSteps);
        theirs += seconds(start);
    }
    // The ratio compares equal work only if found and astar_found agree, which is why both are
    // reported.
    state.counters["over_astar"] = ours / theirs;
    state.counters["found"] = found ? 1.0 : 0.0;
    state.counters["astar_found"] = referenceFound ? 1.0 : 0.0;
    state.counters["steps"] = found ? steps.stepCount : 0;
    state.counters["us_per_path"] = ours * 1e6 / static_cast<double>(state.iterations() * kRounds);
}

void BM_PathOpenField(benchmark::State& state) { pathBenchmark(state, Grid::Open, 0.25f); }
BENCHMARK(BM_PathOpenField)->Unit(benchmark::kMicrosecond);
void BM_PathObstacles30(benchmark::State& state) { pathBenchmark(state, Grid::Obstacles30, 0.25f); }
BENCHMARK(BM_PathObstacles30)->Unit(benchmark::kMicrosecond);
void BM_PathMaze(benchmark::State& state) { pathBenchmark(state, Grid::Maze, 0.25f); }
BENCHMARK(BM_PathMaze)->Unit(benchmark::kMicrosecond);
void BM_PathUnreachable(benchmark::State& state) { pathBenchmark(state, Grid::WalledIn, 0.25f); }
BENCHMARK(BM_PathUnreachable)->Unit(benchmark::kMicrosecond);
void BM_PathRadiusHalfCell(benchmark::State& state) { pathBenchmark(state, Grid::Obstacles10, 0.5f); }
BENCHMARK(BM_PathRadiusHalfCell)->Unit(benchmark::kMicrosecond);
// The figure is a radius, so this mover is three cells across.
void BM_PathRadiusCellAndHalf(benchmark::State& state) { pathBenchmark(state, Grid::Obstacles3, 1.5f); }
BENCHMARK(BM_PathRadiusCellAndHalf)->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------- entities

void entityBenchmark(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const float radius = static_cast<float>(state.range(1));
    SampleServices services(false);
    // The level of the large sample world with the most neighbours, and those.
    gWorld->setSizeEntryIndex(gDatabase->findEntry("WorldSizeLarge")->getIndex());
    gWorld->setSeed(20240611u);
    gWorld->create("World", 0);
    gGame->createLevelData();
    // Starting at -1 lets the first level win even without neighbours, and the strict comparison
    // keeps the lowest index among equals. The count inside the loop hides the number of entities
    // only there.
    int centre = 0, most = -1;
    for (int i = 0; i < gWorld->getLevelCount(); ++i) {
        int count = 0;
        for (int d = 0; d < kConnectedLevelCount; ++d)
            count += gWorld->getConnectedLevel(i, d) != -1 ? 1 : 0;
        if (count > most) {
            most = count;
            centre = i;
        }
    }
    // The centre comes first, followed by the neighbours that exist; -1 marks a side without one.
    std::vector<int> levels = {centre};
    for (int d = 0; d < kConnectedLevelCount; ++d)
        if (gWorld->getConnectedLevel(centre, d) != -1)
            levels.push_back(gWorld->getConnectedLevel(centre, d));
    Lcg lcg{11u};
    const Vector2 size = gGameDefinitions->getLevelSize();
    for (int i = 0; i < count; ++i) {
        auto* e = new Entity();
        e->setRadius(static_cast<float>(lcg.next(30)));
        // Deals the entities out in turn: with nine levels, 30 entities put three or four on each
        // and 1500 put 166 or 167.
        e->setPosition(Position(levels[static_cast<size_t>(i) % levels.size()],
                                Vector2(static_cast<float>(lcg.next(static_cast<int>(size.x))),
                                        static_cast<float>(lcg.next(static_cast<int>(size.y))))));
        gGame->addEntity(e);
    }
    // Drawn ahead of the timing, on the centre level only, so the query and the scan answer the
    // same 64 questions.
    std::vector<Position> points;
    for (int i = 0; i < 64; ++i)
        points.emplace_back(centre, Vector2(static_cast<float>(lcg.next(static_cast<int>(size.x))),
                                            static_cast<float>(lcg.next(static_cast<int>(size.y)))));

    Array<Entity*> found;
    size_t queried = 0, scanned = 0;
    double ours = 0.0, theirs = 0.0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        for (const Position& p : points) {
            gGame->findEntities(nullptr, radius, kQueryKeepAll, p, true, found);
            // Adds the size after each call, so the sum is right only if findEntities replaces
            // what found held before; the scan below clears it itself.
            queried += found.size();
        }
        ours += seconds(start);
        start = std::chrono::steady_clock::now();
        for (const Position& p : points) {
            found.clear();
            // Walks all the slots, empty ones included, so the scan's loop is as long with 30
            // entities as with 1500.
            for (int n = 0; n < Game::kMaxEntities; ++n) {
                Entity* e = gGame->getEntity(n);
                // Measures to the entity's edge: at distance 315 with a radius of 20 it is 295
                // away and within 300. With a query radius of 0, it keeps those whose circle
                // covers the point.
                if (e && radius >= (e->getPosition() - p).length() - e->getRadius())
                    found.push_back(e);
            }
            scanned += found.size();
        }
        theirs += seconds(start);
    }
    state.counters["over_scan"] = ours / theirs;
    state.counters["found_per_query"] =
        static_cast<double>(queried) / static_cast<double>(state.iterations() * points.size());
    // Compares the totals over all queries, not the entities themselves.
    state.counters["same_count"] = queried == scanned ? 1.0 : 0.0;
    state.counters["levels"] = static_cast<double>(levels.size());
}
BENCHMARK(entityBenchmark)
    ->Name("BM_FindEntities")
    ->ArgsProduct({{30, 1500}, {0, 300, 600}})
    ->ArgNames({"entities", "radius"})
    ->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------- the map

void BM_BuildLevelMap(benchmark::State& state)
{
    SampleServices services(true);
    // An outdoor level beside the town: walls, water, boulders and blends.
    Level* level = nullptr;
    // Level 0 is passed over, and the loop stops at the first match.
    for (int i = 1; i < gWorld->getLevelCount() && !level; ++i)
        if (gWorld->getLevel(i)->area->randomLevelGenerator == kRandomLevelGeneratorNormal)
            level = gWorld->getLevel(i);
    // Without a level the calls below would go through a null pointer; the run is marked as failed
    // and ends before its timing loop.
    if (!level) {
        state.SkipWithError("no outdoor level");
        return;
    }
    // The request and the update come before the loop, so their work stays out of frame_fraction.
    // The request is taken back after the loop with the same -1.
    level->addLoadRequest(-1);
    gWorld->update();
    const int cellsAcross = gGameDefinitions->getLevelCellWidth();
    const int cellsUp = gGameDefinitions->getLevelCellHeight();
    const int tilesAcross = gGameDefinitions->getLevelTileWidth();
    const int tilesUp = gGameDefinitions->getLevelTileHeight();
    double total = 0.0;
    int blocked = 0;
    for (auto _ : state) {
        // Drops what the last pass built; otherwise later passes would read finished cells and
        // tiles instead of building them. Both calls come before the clock starts, so
        // frame_fraction leaves them out, though the framework's own time includes them.
        level->resetCollision();
        level->clearTileRecords();
        const auto start = std::chrono::steady_clock::now();
        // Reset for each pass, so blocked_cells is the count of one pass and not a sum over the
        // iterations.
        blocked = 0;
        for (int y = 0; y < cellsUp; ++y)
            for (int x = 0; x < cellsAcross; ++x)
                blocked += level->isCellBlocked(x, y) ? 1 : 0;
        // The tiles are asked for only to have them built; DoNotOptimize keeps the compiler from
        // dropping the unused results.
        for (int y = 0; y < tilesUp; ++y)
            for (int x = 0; x < tilesAcross; ++x)
                benchmark::DoNotOptimize(level->getTile(x, y));
        total += seconds(start);
    }
    state.counters["frame_fraction"] = total / static_cast<double>(state.iterations()) / kFrameSeconds;
    state.counters["blocked_cells"] = blocked;
    level->removeLoadRequest(-1);
}
BENCHMARK(BM_BuildLevelMap)->Unit(benchmark::kMicrosecond);

} // namespace
