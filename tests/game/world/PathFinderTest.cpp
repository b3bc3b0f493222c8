#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "engine/core/Math.h"
#include "game/defs/EntityBase.h"
#include "game/world/Area.h"
#include "game/world/PathFinder.h"
#include "tests/game/world/MapWorldFixture.h"

namespace {

// A mover that adds the blockers an actor would, and remembers what it was asked.
// The finder knows movers and bodies as entity bases, so they need no game.
class Walker : public EntityBase {
public:
    void addNearbyBlockers(CollisionMap& map, const Vector2& halfExtent, int mask) override
    {
        askedExtent = halfExtent;
        askedMask = mask;
        for (EntityBase* blocker : blockers)
            map.addBlocker(blocker);
    }
    std::vector<EntityBase*> blockers;
    Vector2 askedExtent;
    int askedMask = -1;
};

// The search in its plainest form, to compare the finder with: nodes in lists,
// the open list scanned from its head (new nodes go in at the head, the first
// of equal totals wins), and every cell tested by the level, by every blocker
// and by the mover's clearance ring with no tables in between.
class ReferenceSearch {
public:
    ReferenceSearch(EntityBase* mover, const std::vector<EntityBase*>& blockers) : mover_(mover), blockers_(blockers)
    {
        g_ = gGameDefinitions->getGridSize();
        radius_ = mover->getRadius();
        centre_ = mover->getPosition();
        centre_.snapToGrid();
        for (EntityBase* b : blockers) {
            Position p = b->getMovePosition();
            p.snapToGrid();
            const Vector2 d = mover->getPosition() - p;
            const int x = 25 - static_cast<int>(std::floor(d.x / g_ + 0.5f));
            const int y = 25 - static_cast<int>(std::floor(d.y / g_ + 0.5f));
            if (inside(x, y))
                cells_[y * 51 + x] = kBlocker;
        }
    }

    bool find(const Position& to, EntityBase* target, PathSteps* steps, Position* closest)
    {
        const Vector2 d = to - mover_->getPosition();
        const float fx = std::floor(d.x / g_ + 0.5f);
        const float fy = std::floor(d.y / g_ + 0.5f);
        if (std::fabs(fx) > 25 || std::fabs(fy) > 25)
            return false;
        gx_ = static_cast<int>(fx) + 25;
        gy_ = static_cast<int>(fy) + 25;
        stop_ = g_ * 1.5f + (target ? radius_ + target->getRadius() : 0.0f);
        exact_ = target == nullptr;
        if (exact_) {
            bool enclosed = blocked(gx_, gy_);
            for (int k = 0; k < 8 && !enclosed; ++k) {
                int x = gx_, y = gy_;
                Math::stepInDirection(k, x, y);
                if (!blocked(x, y))
                    break;
                enclosed = k == 7;
            }
            exact_ = !enclosed;
        }
        goal_ = cellPosition(gx_, gy_);
        track_ = closest != nullptr;
        std::vector<Node*> open{node(25, 25)};
        open[0]->h = estimate(25, 25);
        open[0]->f = open[0]->h;
        Node* found = nullptr;
        for (int expansions = 0; expansions < 500 && !open.empty() && !found; ++expansions) {
            size_t best = 0;
            for (size_t i = 1; i < open.size(); ++i)
                if (open[i]->f < open[best]->f)
                    best = i;
            Node* n = open[best];
            open.erase(open.begin() + static_cast<long>(best));
            n->closed = true;
            if (isGoal(n->x, n->y)) {
                found = n;
                break;
            }
            for (int k = 0; k < 8; ++k) {
                int x = n->x, y = n->y;
                Math::stepInDirection(k, x, y);
                if (blocked(x, y))
                    continue;
                float cost = n->g + ((k & 1) ? 1.4142135f : 1.0f);
                if (n->parent && n->parent->children[k] != n)
                    cost += 0.1f;
                Node*& at = nodes_[y * 51 + x];
                if (at) {
                    if (at->g > cost) {
                        at->g = cost;
                        at->parent = n;
                        at->f = at->g + at->h;
                        if (at->closed)
                            propagate(at);
                    }
                } else {
                    at = node(x, y);
                    at->parent = n;
                    at->g = cost;
                    at->h = estimate(x, y);
                    at->f = at->g + at->h;
                    open.insert(open.begin(), at);
                }
                n->children[k] = at;
            }
        }
        if (closest)
            *closest = best_;
        if (found && steps) {
            std::vector<int> reversed;
            for (Node* n = found; n->parent; n = n->parent)
                for (int k = 0; k < 8; ++k)
                    if (n->parent->children[k] == n)
                        reversed.push_back(k);
            if (reversed.size() > PathSteps::kMaxSteps)
                return false;
            steps->stepCount = static_cast<int>(reversed.size());
            steps->stepIndex = 0;
            for (int i = 0; i < steps->stepCount; ++i)
                steps->steps[i] = reversed[reversed.size() - 1 - static_cast<size_t>(i)];
        }
        return found != nullptr;
    }

private:
    enum { kUnknown, kFree, kBlocker, kBlocked };
    struct Node {
        float f = 0.0f, g = 0.0f, h = 0.0f;
        int x = 0, y = 0;
        Node* parent = nullptr;
        Node* children[8] = {};
        bool closed = false;
    };
    static bool inside(int x, int y) { return x >= 0 && y >= 0 && x < 51 && y < 51; }
    Node* node(int x, int y)
    {
        pool_.push_back(std::make_unique<Node>());
        pool_.back()->x = x;
        pool_.back()->y = y;
        nodes_[y * 51 + x] = pool_.back().get();
        return pool_.back().get();
    }
    float estimate(int x, int y) const { return std::sqrt(float((x - gx_) * (x - gx_) + (y - gy_) * (y - gy_))); }
    Position cellPosition(int x, int y) const
    {
        return centre_ + Vector2(static_cast<float>(x - 25) * g_, static_cast<float>(y - 25) * g_);
    }
    bool levelBlocked(int x, int y) const
    {
        const Position p = cellPosition(x, y);
        return !gWorld->isLevelLoaded(p.level) || gWorld->isBlockedAt(p);
    }
    bool occupied(int x, int y) const
    {
        if (!inside(x, y) || cells_[y * 51 + x] == kBlocker)
            return true;
        return cells_[y * 51 + x] != kFree && levelBlocked(x, y);
    }
    bool blocked(int x, int y)
    {
        if (!inside(x, y))
            return true;
        int& cell = cells_[y * 51 + x];
        if (cell != kUnknown)
            return cell != kFree;
        cell = test(x, y) ? kBlocked : kFree;
        return cell == kBlocked;
    }
    bool test(int x, int y) const
    {
        if (levelBlocked(x, y))
            return true;
        const Position p = cellPosition(x, y);
        for (const EntityBase* b : blockers_)
            if (radius_ + b->getRadius() >= (b->getPosition() - p).length())
                return true;
        const int n = static_cast<int>(std::floor(radius_ / g_));
        const bool corners = radius_ > static_cast<float>(n) * g_ * 1.41421356f;
        for (int dy = -n; dy <= n; ++dy)
            for (int dx = -n; dx <= n; ++dx)
                if ((corners || std::abs(dx) != n || std::abs(dy) != n) && occupied(x + dx, y + dy))
                    return true;
        return false;
    }
    void propagate(Node* n)
    {
        for (int k = 0; k < 8; ++k) {
            Node* c = n->children[k];
            if (!c)
                continue;
            const float cost = n->g + ((k & 1) ? 1.4142135f : 1.0f);
            if (c->parent == n || c->g > cost) {
                c->parent = n;
                c->f -= c->g - cost;
                c->g = cost;
                propagate(c);
            }
        }
    }
    bool isGoal(int x, int y)
    {
        if (exact_ && x == gx_ && y == gy_)
            return true;
        const Position p = cellPosition(x, y);
        const float d = p.getDistanceTo(goal_);
        if (track_ && (bestDistance_ < 0.0f || bestDistance_ > d)) {
            bestDistance_ = d;
            best_ = p;
        }
        if (exact_ || !(d < stop_))
            return false;
        const int ax = std::abs(x - gx_), ay = std::abs(y - gy_);
        const int mx = (x + gx_) / 2, my = (y + gy_) / 2;
        if (ax == 2 && ay == 2)
            return !blocked(mx, my);
        if (ax == 1 && ay == 2)
            return !blocked(mx, my) && !blocked(mx + 1, my);
        if (ax == 2 && ay == 1)
            return !blocked(mx, my) && !blocked(mx, my + 1);
        return true;
    }

    EntityBase* mover_;
    std::vector<EntityBase*> blockers_;
    float g_ = 0.0f, radius_ = 0.0f, stop_ = 0.0f, bestDistance_ = -1.0f;
    Position centre_, goal_, best_ = Position(-1, Vector2());
    int gx_ = 0, gy_ = 0;
    bool exact_ = false, track_ = false;
    int cells_[51 * 51] = {};
    Node* nodes_[51 * 51] = {};
    std::vector<std::unique_ptr<Node>> pool_;
};

// The search grid laid over level 0 opened up: grid cell (25, 25) is the
// mover's cell, level cell (64, 64).
class PathFinding : public MapWorldTest {
protected:
    void SetUp() override
    {
        MapWorldTest::SetUp();
        if (HasFatalFailure())
            return;
        PathFinder::create();
        field = &openField(0);
        const Position start = grid(25, 25);
        mover = addBody<Walker>(0, start.x, start.y, 4.0f);
    }
    void TearDown() override
    {
        PathFinder::destroy();
        bodies.clear();
        MapWorldTest::TearDown();
    }
    // A body of the radius standing at the position, kept until the test ends or drops it.
    template <class T = EntityBase>
    T* addBody(int level, float x, float y, float radius = 0.0f)
    {
        auto body = std::make_unique<T>();
        T* made = body.get();
        made->setRadius(radius);
        made->setPosition(Position(level, Vector2(x, y)));
        bodies.push_back(std::move(body));
        return made;
    }
    void drop(EntityBase* body)
    {
        std::erase_if(bodies, [&](const std::unique_ptr<EntityBase>& kept) { return kept.get() == body; });
    }
    // Whether the straight line crosses a blocked cell of the map, tested a grid
    // cell at a time as the game's line test does without a mover.
    static bool lineBlocked(const Position& from, const Position& to)
    {
        const Vector2 delta = to - from;
        const float count = std::max(std::fabs(delta.x), std::fabs(delta.y)) / gGameDefinitions->getGridSize();
        const int n = static_cast<int>(std::ceil(count));
        const Vector2 step = count != 0.0f ? delta / count : Vector2();
        for (int i = 0; i < n; ++i) {
            Position p = i == n - 1 ? to : from + step * static_cast<float>(i + 1);
            p.snapToGrid();
            if (gWorld->isBlockedAt(p))
                return true;
        }
        return false;
    }
    static Position grid(int x, int y) { return cellCentre(0, 64 + x - 25, 64 + y - 25); }
    void block(int x, int y) { wall(*field, 64 + x - 25, 64 + y - 25); }
    bool find(int x, int y, PathSteps* steps = nullptr, Position* closest = nullptr, EntityBase* target = nullptr)
    {
        return gPathFinder->findPath(mover, mover->getPosition(), grid(x, y), target, 5, steps, closest);
    }
    // Follows the steps from the mover's cell; false when one enters a wall.
    bool walk(const PathSteps& steps, int& x, int& y)
    {
        x = 25;
        y = 25;
        for (int i = 0; i < steps.stepCount; ++i) {
            Math::stepInDirection(steps.steps[i], x, y);
            if (gWorld->isBlockedAt(grid(x, y)))
                return false;
        }
        return true;
    }
    static int turns(const PathSteps& steps)
    {
        int n = 0;
        for (int i = 1; i < steps.stepCount; ++i)
            n += steps.steps[i] != steps.steps[i - 1] ? 1 : 0;
        return n;
    }

    // The search with the closest cell asked for, which spends its whole
    // budget, then the one without, which may stop early: both answer found,
    // with the same path. The full search's expansions.
    int searchBothWays(int x, int y, EntityBase* target, bool found)
    {
        PathSteps full;
        Position closest;
        EXPECT_EQ(find(x, y, &full, &closest, target), found) << "the full search";
        const int fullExpansions = gPathFinder->getExpansions();
        PathSteps quick;
        EXPECT_EQ(find(x, y, &quick, nullptr, target), found);
        if (found) {
            EXPECT_EQ(quick.stepCount, full.stepCount);
            for (int i = 0; i < std::min(quick.stepCount, full.stepCount); ++i)
                EXPECT_EQ(quick.steps[i], full.steps[i]);
        }
        return fullExpansions;
    }

    std::vector<std::unique_ptr<EntityBase>> bodies;
    Level* field = nullptr;
    Walker* mover = nullptr;
};

TEST_F(PathFinding, StraightLinesAndTheShortestTurns)
{
    PathSteps steps;
    ASSERT_TRUE(find(35, 25, &steps));
    EXPECT_EQ(steps.stepCount, 10);
    EXPECT_EQ(steps.stepIndex, 0);
    for (int i = 0; i < steps.stepCount; ++i)
        EXPECT_EQ(steps.steps[i], 2);
    ASSERT_TRUE(find(30, 20, &steps));
    EXPECT_EQ(steps.stepCount, 5);
    for (int i = 0; i < steps.stepCount; ++i)
        EXPECT_EQ(steps.steps[i], 3);
    // Three straight and two diagonal steps in any order cost the same but for the turns.
    ASSERT_TRUE(find(30, 27, &steps));
    EXPECT_EQ(steps.stepCount, 5);
    EXPECT_EQ(turns(steps), 1);
    int x = 0, y = 0;
    EXPECT_TRUE(walk(steps, x, y));
    EXPECT_EQ(x, 30);
    EXPECT_EQ(y, 27);
    EXPECT_EQ(gPathFinder->getNumFreeNodes(), PathFinder::kPoolSize);

    // Asked where it stands: no step at all.
    steps.stepCount = 7;
    steps.stepIndex = 3;
    ASSERT_TRUE(find(25, 25, &steps));
    EXPECT_EQ(steps.stepCount, 0);
    EXPECT_EQ(steps.stepIndex, 0);
    EXPECT_EQ(mover->askedMask, 5);
    EXPECT_EQ(mover->askedExtent, Vector2(320.0f, 240.0f));
}

TEST_F(PathFinding, AGoalOffTheGridFailsAtOnce)
{
    PathSteps steps;
    steps.stepCount = 3;
    Position closest(7, Vector2(1.0f, 2.0f));
    EXPECT_FALSE(find(51, 25, &steps, &closest));
    EXPECT_FALSE(find(25, -1, &steps, &closest));
    EXPECT_TRUE(find(50, 25, &steps, &closest)) << "25 cells away is on the grid";
    steps.stepCount = 3;
    closest = Position(7, Vector2(1.0f, 2.0f));
    EXPECT_FALSE(find(51, 0, &steps, &closest));
    EXPECT_EQ(steps.stepCount, 3);
    EXPECT_EQ(closest.level, 7);
    EXPECT_FALSE(gPathFinder->findPath(nullptr, grid(25, 25), grid(30, 25), nullptr, 5, &steps, &closest));
}

TEST_F(PathFinding, AroundAWallAndOutOfATrap)
{
    // A straight wall across the way.
    for (int y = 15; y <= 35; ++y)
        block(30, y);
    PathSteps steps;
    ASSERT_TRUE(find(35, 25, &steps));
    int x = 0, y = 0;
    EXPECT_TRUE(walk(steps, x, y));
    EXPECT_EQ(x, 35);
    EXPECT_EQ(y, 25);
    EXPECT_GT(steps.stepCount, 10);

    // A U around the mover, open away from the goal.
    for (int i = 22; i <= 28; ++i) {
        block(28, i);
        block(i - 1, 22);
        block(i - 1, 28);
    }
    ASSERT_TRUE(find(35, 25, &steps));
    EXPECT_TRUE(walk(steps, x, y));
    EXPECT_EQ(x, 35);
    EXPECT_EQ(y, 25);
    EXPECT_EQ(gPathFinder->getNumFreeNodes(), PathFinder::kPoolSize);
}

// A body on the west neighbour, one cell beyond the level's edge, keeps the
// mover off the edge cell it reaches, measured across the levels, and off no
// cell diagonally past its reach.
TEST_F(PathFinding, ABodyBeyondTheLevelsEdgeBlocksTheCellsItReaches)
{
    int level = -1, west = -1;
    ASSERT_TRUE(findNeighbours(kConnectedLevelWest, level, west));
    openField(level);
    openField(west);
    mover->setRadius(7.0f);
    mover->setPosition(cellCentre(level, 1, 64));
    const Position beside = cellCentre(level, 0, 64);
    EntityBase* body = addBody(west, levelWidth() - 8.0f, beside.y, 14.0f);
    body->setMovePosition(body->getPosition());
    mover->blockers = {body};
    ASSERT_NEAR((body->getPosition() - beside).length(), 16.0f, 1.0e-3f);
    gPathFinder->findPath(mover, mover->getPosition(), cellCentre(level, 1, 54), nullptr, 5, nullptr, nullptr);
    const CollisionMap& map = gPathFinder->getCollisionMap();
    EXPECT_EQ(map.getCell(24, 25), CollisionMap::kCellBlocked);
    EXPECT_EQ(map.getCell(24, 24), CollisionMap::kCellFree);
    EXPECT_EQ(map.getCell(24, 26), CollisionMap::kCellFree);
    drop(body);
}

TEST_F(PathFinding, TheMoversSizeKeepsItFromWalls)
{
    block(31, 25);
    mover->setRadius(1.2f * gGameDefinitions->getGridSize());
    CollisionMap map;
    map.prepare(mover);
    EXPECT_TRUE(map.isCellBlocked(30, 25, false)) << "beside the wall";
    EXPECT_TRUE(map.isCellBlocked(31, 24, false));
    EXPECT_FALSE(map.isCellBlocked(30, 24, false)) << "only diagonal to it";
    EXPECT_FALSE(map.isCellBlocked(30, 24, true));
    EXPECT_TRUE(map.isCellBlocked(31, 25, true));
    EXPECT_EQ(map.getCell(31, 25), CollisionMap::kCellBlocked);
    EXPECT_TRUE(map.isCellBlocked(-1, 0, true));
    mover->setRadius(1.5f * gGameDefinitions->getGridSize());
    map.prepare(mover);
    EXPECT_TRUE(map.isCellBlocked(30, 25, false));
    EXPECT_TRUE(map.isCellBlocked(30, 24, false)) << "the corners reached";
    EXPECT_FALSE(map.isCellBlocked(29, 24, false));

    // A blocker keeps both radii apart; its own cell holds it.
    mover->setRadius(4.0f);
    EntityBase* post = addBody(0, grid(30, 25).x, grid(30, 25).y, 12.0f);
    post->setMovePosition(post->getPosition());
    mover->blockers.push_back(post);
    PathSteps steps;
    ASSERT_TRUE(find(35, 25, &steps));
    EXPECT_EQ(gPathFinder->getCollisionMap().getCell(30, 25), CollisionMap::kCellBlocker);
    int x = 25, y = 25;
    for (int i = 0; i < steps.stepCount; ++i) {
        Math::stepInDirection(steps.steps[i], x, y);
        EXPECT_GT((grid(x, y) - post->getPosition()).length(), 16.0f) << x << ", " << y;
    }
    EXPECT_EQ(x, 35);

    // A fence of posts off the cell centres, across many cells and their
    // squares, with one gap: the path goes through the gap and keeps both
    // radii from every post.
    std::vector<EntityBase*> fence;
    for (int fy = 5; fy <= 45; ++fy) {
        if (fy == 40)
            continue;
        const Position at = grid(32, fy) + Vector2(5.0f, 3.0f);
        EntityBase* p = addBody(0, at.x, at.y, 6.0f);
        p->setMovePosition(p->getPosition());
        mover->blockers.push_back(p);
        fence.push_back(p);
    }
    ASSERT_TRUE(find(40, 25, &steps));
    x = 25;
    y = 25;
    int furthestY = 25;
    for (int i = 0; i < steps.stepCount; ++i) {
        Math::stepInDirection(steps.steps[i], x, y);
        furthestY = std::max(furthestY, y);
        for (const EntityBase* p : fence)
            ASSERT_GT((grid(x, y) - p->getPosition()).length(), 10.0f) << x << ", " << y;
    }
    EXPECT_EQ(x, 40);
    EXPECT_GE(furthestY, 39) << "through the gap";
}

// A chaser within reach of its target is answered by the start cell alone,
// without the blockers; two cells off the goal the cells between need the
// map, and beyond the stop distance the search runs as ever.
TEST_F(PathFinding, ATargetWithinReachIsReachedFromTheStart)
{
    struct Case {
        int x, y;
        float targetRadius;
        bool wallBetween;
        bool asksBlockers;
        bool found;
        bool noSteps;
    };
    const Case cases[] = {
        {25, 25, 4.0f, false, false, true, true}, {26, 25, 4.0f, false, false, true, true},
        {26, 26, 4.0f, false, false, true, true}, {26, 27, 12.0f, false, true, true, true},
        {26, 27, 12.0f, true, true, true, false}, {27, 25, 4.0f, false, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y << (c.wallBetween ? " walled" : ""));
        field->loadedData->collisionCells.assign(field->loadedData->collisionCells.size(), false);
        if (c.wallBetween)
            block(25, 26);
        EntityBase* target = addBody(0, grid(c.x, c.y).x, grid(c.x, c.y).y, c.targetRadius);
        mover->askedMask = -1;
        PathSteps steps;
        steps.stepCount = 9;
        Position closest;
        EXPECT_EQ(find(c.x, c.y, &steps, &closest, target), c.found);
        EXPECT_EQ(mover->askedMask != -1, c.asksBlockers);
        EXPECT_EQ(steps.stepCount == 0, c.noSteps);
        EXPECT_EQ(steps.stepIndex, 0);
        if (!c.asksBlockers) {
            EXPECT_EQ(gPathFinder->getExpansions(), 1);
            EXPECT_EQ(closest.level, 0);
            EXPECT_EQ(closest.toVector2(), grid(25, 25).toVector2());
        }
        drop(target);
    }
}

TEST_F(PathFinding, UnreachableAndEnclosedGoals)
{
    // A ring two cells around the goal: the goal itself stays open, so the
    // search looks for it until it gives up.
    for (int i = -2; i <= 2; ++i) {
        block(35 + i, 23);
        block(35 + i, 27);
        block(33, 25 + i);
        block(37, 25 + i);
    }
    PathSteps steps;
    Position closest;
    EXPECT_FALSE(find(35, 25, &steps, &closest));
    EXPECT_EQ(gPathFinder->getExpansions(), PathFinder::kMaxExpansions);
    EXPECT_EQ(steps.stepCount, 0);
    ASSERT_EQ(closest.level, 0);
    EXPECT_NEAR(closest.getDistanceTo(grid(35, 25)), 3.0f * gGameDefinitions->getGridSize(), 0.01f)
        << "the reached cell next to the ring";
    EXPECT_EQ(gPathFinder->getNumFreeNodes(), PathFinder::kPoolSize);

    // A goal on a wall with no target: near it is enough, unless a wall stands between.
    block(40, 10);
    ASSERT_TRUE(find(40, 10, &steps));
    int x = 0, y = 0;
    EXPECT_TRUE(walk(steps, x, y));
    EXPECT_LT(std::hypot(x - 40, y - 10), 1.5f);
    EXPECT_GT(steps.stepCount, 0);

    // A target lets the mover stop within reach of both radii.
    EntityBase* target = addBody(0, grid(40, 40).x, grid(40, 40).y, 10.0f);
    ASSERT_TRUE(find(40, 40, &steps, nullptr, target));
    walk(steps, x, y);
    const float reach = 1.5f * gGameDefinitions->getGridSize() + 14.0f;
    EXPECT_LT((grid(x, y) - target->getPosition()).length(), reach);
    EXPECT_GE((grid(x, y) - target->getPosition()).length(), reach - 1.5f * gGameDefinitions->getGridSize());
}

// A target hemmed in, by walls or by the bodies of others, has no cell the
// goal test passes: without a closest cell asked for, the search fails before
// it spends its expansions, and answers as the full search does.
TEST_F(PathFinding, AHemmedInTargetFailsAtOnceAsTheFullSearchDoes)
{
    struct Case {
        const char* name;
        float targetRadius;
        // Walls on the ring one cell and two cells around the target at (40, 25).
        bool innerRing, outerRing;
        // One cell of the inner ring, on the far side, left open.
        bool gap;
        // Bodies instead of walls on the inner ring.
        bool bodies;
        bool found;
    };
    const Case cases[] = {
        {"walled in", 4.0f, true, false, false, false, false},
        {"a gap on the far side", 4.0f, true, false, true, false, true},
        {"a wide target reaches over the ring", 12.0f, true, false, false, false, true},
        {"two rings against a wide target", 12.0f, true, true, false, false, false},
        {"in a crowd", 4.0f, true, false, false, true, false},
        {"in a crowd with a gap", 4.0f, true, false, true, true, true},
    };
    const int tx = 40, ty = 25;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        field->loadedData->collisionCells.assign(field->loadedData->collisionCells.size(), false);
        mover->blockers.clear();
        std::vector<EntityBase*> added;
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
                const int ring = std::max(std::abs(dx), std::abs(dy));
                if ((ring == 1 && !c.innerRing) || (ring == 2 && !c.outerRing) || ring == 0)
                    continue;
                if (c.gap && dx == 1 && dy == 0)
                    continue;
                if (ring == 1 && c.bodies) {
                    EntityBase* body = addBody(0, grid(tx + dx, ty + dy).x, grid(tx + dx, ty + dy).y, 10.0f);
                    body->setMovePosition(body->getPosition());
                    mover->blockers.push_back(body);
                    added.push_back(body);
                } else {
                    block(tx + dx, ty + dy);
                }
            }
        // The target's own body blocks its cell, as the actor's blockers have it.
        EntityBase* target = addBody(0, grid(tx, ty).x, grid(tx, ty).y, c.targetRadius);
        target->setMovePosition(target->getPosition());
        mover->blockers.push_back(target);
        added.push_back(target);
        const int fullExpansions = searchBothWays(tx, ty, target, c.found);
        if (c.found) {
            EXPECT_EQ(gPathFinder->getExpansions(), fullExpansions);
        } else {
            EXPECT_EQ(gPathFinder->getExpansions(), 0) << "no cell expanded";
            EXPECT_GT(fullExpansions, 100);
        }
        EXPECT_EQ(gPathFinder->getNumFreeNodes(), PathFinder::kPoolSize);
        for (EntityBase* e : added)
            drop(e);
    }
}

// Goal cells the goal test passes but that lie in a walled pocket: a long
// search without the closest cell asked for floods the pocket from the goal
// side and stops early, with the full search's answer and path.
TEST_F(PathFinding, AGoalInAClosedPocketFailsEarlyAsTheFullSearchDoes)
{
    struct Case {
        const char* name;
        // Walls on the square ring this many cells around the goal at (38, 25).
        int ring;
        bool gap;
        bool target;
        bool found;
        // The search without a closest cell stops at the flood.
        bool early;
    };
    const Case cases[] = {
        {"a target in a small pocket", 3, false, true, false, true},
        {"a cell in a small pocket", 3, false, false, false, true},
        {"a pocket with a gap", 3, true, true, true, false},
        {"a pocket larger than the flood", 6, false, true, false, false},
    };
    const int gx = 38, gy = 25;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        field->loadedData->collisionCells.assign(field->loadedData->collisionCells.size(), false);
        mover->blockers.clear();
        for (int i = -c.ring; i <= c.ring; ++i) {
            block(gx + i, gy - c.ring);
            block(gx + i, gy + c.ring);
            block(gx - c.ring, gy + i);
            if (!(c.gap && i == 0))
                block(gx + c.ring, gy + i);
        }
        EntityBase* target = nullptr;
        if (c.target) {
            target = addBody(0, grid(gx, gy).x, grid(gx, gy).y, 4.0f);
            target->setMovePosition(target->getPosition());
            mover->blockers.push_back(target);
        }
        const int fullExpansions = searchBothWays(gx, gy, target, c.found);
        if (c.early) {
            EXPECT_EQ(fullExpansions, PathFinder::kMaxExpansions);
            EXPECT_EQ(gPathFinder->getExpansions(), PathFinder::kExpansionsBeforeFlood);
        } else {
            EXPECT_EQ(gPathFinder->getExpansions(), fullExpansions);
        }
        EXPECT_EQ(gPathFinder->getNumFreeNodes(), PathFinder::kPoolSize);
        if (target)
            drop(target);
    }
}

TEST_F(PathFinding, APathLongerThanTheRecordFails)
{
    // A serpentine: corridors one cell wide, up and down, 41 cells tall.
    auto serpentine = [&](int corridors) {
        for (int y = 4; y <= 46; ++y) {
            block(24, y);
            block(25 + 2 * corridors, y);
        }
        for (int x = 24; x <= 25 + 2 * corridors; ++x) {
            block(x, 4);
            block(x, 46);
        }
        for (int k = 1; k < corridors; ++k)
            for (int y = 5; y <= 45; ++y)
                if (y != (k % 2 ? 45 : 5))
                    block(24 + 2 * k, y);
    };
    serpentine(10);
    PathSteps steps;
    for (Direction& d : steps.steps)
        d = 7;
    steps.stepCount = 1;
    Position closest;
    EXPECT_FALSE(find(43, 25, &steps, &closest));
    EXPECT_LT(gPathFinder->getExpansions(), PathFinder::kMaxExpansions) << "the goal was reached";
    EXPECT_EQ(steps.stepCount, 1);
    for (Direction d : steps.steps)
        ASSERT_EQ(d, 7);
    EXPECT_EQ(closest.level, 0);
    EXPECT_EQ(gPathFinder->getNumFreeNodes(), PathFinder::kPoolSize);

    // Four corridors fit in the record.
    field->loadedData->collisionCells.assign(field->loadedData->collisionCells.size(), false);
    serpentine(4);
    ASSERT_TRUE(find(31, 25, &steps));
    int x = 0, y = 0;
    EXPECT_TRUE(walk(steps, x, y));
    EXPECT_EQ(x, 31);
    EXPECT_GT(steps.stepCount, 100);
    EXPECT_LE(steps.stepCount, PathSteps::kMaxSteps);
}

TEST_F(PathFinding, NothingOnALevelThatIsNotLoaded)
{
    int unloaded = 1;
    while (gWorld->getLevel(unloaded)->loadedData)
        ++unloaded;
    Walker* lost = addBody<Walker>(unloaded, 500.0f, 500.0f);
    Position closest;
    EXPECT_FALSE(gPathFinder->findPath(lost, lost->getPosition(), lost->getPosition() + Vector2(48.0f, 0.0f), nullptr,
                                       5, nullptr, &closest));
    EXPECT_EQ(gPathFinder->getExpansions(), 2) << "the start, then an empty open list";
}

// The map's level cells answer as the World does, over every cell of grids
// that cross blocks, the level's edges and its neighbours, on a level of each
// generator (those of caves and dungeons leave blocks unreached).
TEST_F(PathFinding, TheMapsLevelCellsAreTheWorlds)
{
    int checked = 0;
    bool generatorSeen[kRandomLevelGeneratorCount] = {};
    for (int i = 1; i < gWorld->getLevelCount(); ++i) {
        Level* level = gWorld->getLevel(i);
        const int generator = level->area ? level->area->randomLevelGenerator : -1;
        if (generator < 0 || generator >= kRandomLevelGeneratorCount || generatorSeen[generator])
            continue;
        generatorSeen[generator] = true;
        loadLevel(i);
        ++checked;
        const int across = gGameDefinitions->getLevelCellWidth();
        const int up = gGameDefinitions->getLevelCellHeight();
        for (const auto& [sx, sy] : {std::pair{across / 2, up / 2}, std::pair{3, 5}, std::pair{across - 4, up / 3},
                                     std::pair{across / 3, up - 2}}) {
            mover->setPosition(cellCentre(i, sx, sy));
            CollisionMap map;
            map.prepare(mover);
            int blocked = 0;
            for (int y = 0; y < CollisionMap::kSize; ++y)
                for (int x = 0; x < CollisionMap::kSize; ++x) {
                    const bool expected = gWorld->isBlockedAt(map.getCellPosition(x, y));
                    ASSERT_EQ(map.isCellBlocked(x, y, true), expected)
                        << "level " << i << " from " << sx << ", " << sy << " cell " << x << ", " << y;
                    blocked += expected ? 1 : 0;
                }
            EXPECT_GT(blocked, 0) << "level " << i << " from " << sx << ", " << sy;
        }
    }
    EXPECT_EQ(checked, kRandomLevelGeneratorCount);
}

// On a level laid out from the sample files: wherever a straight line is
// blocked by walls, water or boulders and a path exists, the path stays off
// every blocked cell.
TEST_F(PathFinding, PathsOnASampleLevelGoAroundWhatBlocks)
{
    int detours = 0;
    for (int i = 0; i < gWorld->getLevelCount() && detours < 5; ++i) {
        Level* level = gWorld->getLevel(i);
        if (i == 0 || level->area->randomLevelGenerator != kRandomLevelGeneratorNormal)
            continue;
        loadLevel(i);
        for (int sy = 20; sy < 110 && detours < 5; sy += 9)
            for (int sx = 20; sx < 110 && detours < 5; sx += 11) {
                const Position start = cellCentre(i, sx, sy);
                if (gWorld->isAreaBlocked(start, 4.0f))
                    continue;
                mover->setPosition(start);
                const Position goal = cellCentre(i, sx + 14, sy + 5);
                if (gWorld->isBlockedAt(goal) || !lineBlocked(start, goal))
                    continue;
                PathSteps steps;
                if (!gPathFinder->findPath(mover, start, goal, nullptr, 5, &steps, nullptr))
                    continue;
                ++detours;
                int x = sx, y = sy;
                for (int k = 0; k < steps.stepCount; ++k) {
                    Math::stepInDirection(steps.steps[k], x, y);
                    ASSERT_FALSE(gWorld->isBlockedAt(cellCentre(i, x, y)))
                        << "level " << i << " cell " << x << ", " << y;
                }
                EXPECT_EQ(x, sx + 14);
                EXPECT_EQ(y, sy + 5);
            }
    }
    EXPECT_GE(detours, 5);
}

// Fields of walls and bodies drawn at random, movers of three sizes, goals with
// and without a target, in the middle of the level and by its edge where the
// grid reaches past it: the finder gives the plain search's answer, path and
// closest cell every time.
TEST_F(PathFinding, GivesThePlainSearchsAnswersOnRandomFields)
{
    struct Case {
        const char* name;
        // The mover's level cell, the walls per hundred cells, bodies, and its radius.
        int cx, cy;
        int walls;
        int bodies;
        float radius;
        // On a level with a west neighbour, both open, bodies on either.
        bool westNeighbour = false;
    };
    const Case cases[] = {
        {"open ground, a small mover", 64, 64, 10, 6, 4.0f},
        {"a crowd", 64, 64, 5, 60, 7.0f},
        {"a maze of walls", 64, 64, 35, 10, 4.0f},
        {"a mover wider than a cell", 64, 64, 12, 20, 20.0f},
        {"by the level's edge", 6, 100, 15, 20, 7.0f},
        {"by an edge with a level beyond", 6, 64, 10, 40, 7.0f, true},
    };
    int westLevel = -1, west = -1;
    ASSERT_TRUE(findNeighbours(kConnectedLevelWest, westLevel, west));
    std::mt19937 random(4242);
    auto draw = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    int found = 0, failed = 0, otherLevelBodies = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int on = c.westNeighbour ? westLevel : 0;
        Level& ground = c.westNeighbour ? openField(westLevel) : *field;
        if (c.westNeighbour)
            openField(west);
        for (int round = 0; round < 12; ++round) {
            ground.loadedData->collisionCells.assign(ground.loadedData->collisionCells.size(), false);
            mover->setRadius(c.radius);
            mover->setPosition(cellCentre(on, c.cx, c.cy));
            mover->blockers.clear();
            const int across = gGameDefinitions->getLevelCellWidth();
            const int up = gGameDefinitions->getLevelCellHeight();
            for (int y = c.cy - 25; y <= c.cy + 25; ++y)
                for (int x = c.cx - 25; x <= c.cx + 25; ++x)
                    if (x >= 0 && y >= 0 && x < across && y < up && (x != c.cx || y != c.cy) && draw(0, 99) < c.walls)
                        wall(ground, x, y);
            std::vector<EntityBase*> added;
            for (int i = 0; i < c.bodies; ++i) {
                Position at = cellCentre(on, c.cx + draw(-20, 20), c.cy + draw(-20, 20)) +
                              Vector2(static_cast<float>(draw(-7, 7)), static_cast<float>(draw(-7, 7)));
                at.wrapToLevel();
                // By the edge some stand on the neighbouring level.
                if (at.level < 0)
                    continue;
                otherLevelBodies += at.level != on ? 1 : 0;
                EntityBase* body = addBody(at.level, at.x, at.y, static_cast<float>(draw(3, 14)));
                body->setMovePosition(body->getPosition());
                mover->blockers.push_back(body);
                added.push_back(body);
            }
            for (int goal = 0; goal < 6; ++goal) {
                const Position to = cellCentre(on, c.cx + draw(-24, 24), c.cy + draw(-24, 24));
                EntityBase* target =
                    goal % 2 == 1 && !mover->blockers.empty()
                        ? mover->blockers[static_cast<size_t>(draw(0, static_cast<int>(mover->blockers.size()) - 1))]
                        : nullptr;
                const Position aim = target ? target->getPosition() : to;
                for (bool withClosest : {true, false}) {
                    PathSteps expected, actual;
                    Position expectedClosest, actualClosest;
                    ReferenceSearch reference(mover, mover->blockers);
                    const bool want = reference.find(aim, target, &expected, withClosest ? &expectedClosest : nullptr);
                    const bool got = gPathFinder->findPath(mover, mover->getPosition(), aim, target, 5, &actual,
                                                           withClosest ? &actualClosest : nullptr);
                    ASSERT_EQ(got, want) << "round " << round << " goal " << goal;
                    if (want) {
                        ASSERT_EQ(actual.stepCount, expected.stepCount) << "round " << round << " goal " << goal;
                        for (int i = 0; i < expected.stepCount; ++i)
                            ASSERT_EQ(actual.steps[i], expected.steps[i]) << "step " << i;
                    }
                    if (withClosest) {
                        EXPECT_EQ(actualClosest.level, expectedClosest.level);
                        EXPECT_EQ(actualClosest.x, expectedClosest.x);
                        EXPECT_EQ(actualClosest.y, expectedClosest.y);
                    }
                    (want ? found : failed) += withClosest ? 1 : 0;
                }
                EXPECT_EQ(gPathFinder->getNumFreeNodes(), PathFinder::kPoolSize);
            }
            for (EntityBase* e : added)
                drop(e);
        }
    }
    // Both answers came up often enough to mean something.
    EXPECT_GT(found, 60);
    EXPECT_GT(failed, 30);
    EXPECT_GT(otherLevelBodies, 20);
}

} // namespace
