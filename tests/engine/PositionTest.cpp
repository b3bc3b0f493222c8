#include <gtest/gtest.h>

#include "engine/core/Math.h"
#include "engine/core/Position.h"

namespace {

constexpr float W = 100.0f;
constexpr float H = 50.0f;

// Levels 0-8 form a 3 x 3 map on layer 0, index = row * 3 + column, joined to
// their map neighbours. Level 9 sits on layer 1, level 10 is not on the map.
class GridLayout : public LevelLayout {
public:
    int getConnectedLevel(int level, int side) const override
    {
        static constexpr int kX[8] = {-1, 0, 1, 1, 1, 0, -1, -1};
        static constexpr int kY[8] = {1, 1, 1, 0, -1, -1, -1, 0};
        if (level < 0 || level > 8 || side < 0 || side > 7)
            return -1;
        const int c = level % 3 + kX[side], r = level / 3 + kY[side];
        if (c < 0 || c > 2 || r < 0 || r > 2)
            return -1;
        return r * 3 + c;
    }
    void getLevelGridPosition(int level, int& column, int& row, int& layer) const override
    {
        if (level >= 0 && level <= 8) {
            column = level % 3;
            row = level / 3;
            layer = 0;
        } else if (level == 9) {
            column = 0;
            row = 0;
            layer = 1;
        }
    }
};

class PositionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        LevelLayout::install(new GridLayout);
        LevelLayout::setLevelSize(W, H);
    }
    void TearDown() override
    {
        LevelLayout::destroy();
        LevelLayout::setLevelSize(0.0f, 0.0f);
        Math::setPlacementGrid(0.0f, 0.0f, 0.0f);
    }
};

void expectAt(const Position& p, int level, float x, float y)
{
    EXPECT_EQ(p.level, level);
    EXPECT_FLOAT_EQ(p.x, x);
    EXPECT_FLOAT_EQ(p.y, y);
}

// A position built field by field, so that its valid flag is what it says.
Position raw(int level, float x, float y, bool valid)
{
    Position p;
    p.level = level;
    p.x = x;
    p.y = y;
    p.valid = valid;
    return p;
}

} // namespace

TEST_F(PositionTest, WrapsOneStepIntoTheNeighbour)
{
    // Level 4 is the centre of the map. Position3 leaves only strictly past the far edges.
    const struct {
        float x, y;
        int level;
        float ex, ey;
        int level3;
        float ex3, ey3;
    } cases[] = {
        {50, 25, 4, 50, 25, 4, 50, 25}, // inside
        {W + 3, 5, 5, 3, 5, 5, 3, 5},   // side 3
        {W, 5, 5, 0, 5, 4, W, 5},       // exactly on the far x edge
        {5, H, 7, 5, 0, 4, 5, H},       // exactly on the far y edge
        {W, H, 8, 0, 0, 4, W, H},
        {W + 0.5f, 5, 5, 0.5f, 5, 5, 0.5f, 5},
        {-3, 5, 3, W - 3, 5, 3, W - 3, 5},             // side 7
        {5, -1, 1, 5, H - 1, 1, 5, H - 1},             // side 5
        {5, H + 1, 7, 5, 1, 7, 5, 1},                  // side 1
        {-1, -1, 0, W - 1, H - 1, 0, W - 1, H - 1},    // side 6
        {-1, H + 5, 6, W - 1, 5, 6, W - 1, 5},         // side 0
        {W + 1, -2, 2, 1, H - 2, 2, 1, H - 2},         // side 4
        {W + 2, H + 2, 8, 2, 2, 8, 2, 2},              // side 2
        {2.5f * W, 5, 5, 1.5f * W, 5, 5, 1.5f * W, 5}, // one step only
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        Position p(4, {c.x, c.y});
        p.wrapToLevel();
        expectAt(p, c.level, c.ex, c.ey);

        Position3 q(4, {c.x, c.y, 7.0f});
        q.wrapToLevel();
        EXPECT_EQ(q.level, c.level3);
        EXPECT_FLOAT_EQ(q.x, c.ex3);
        EXPECT_FLOAT_EQ(q.y, c.ey3);
        EXPECT_EQ(q.z, 7.0f);
    }
}

TEST_F(PositionTest, WrapsOffTheMapAndOnlyWhenValid)
{
    Position edge(0, {-1, 5}); // level 0 has nothing on side 7
    edge.wrapToLevel();
    expectAt(edge, -1, W - 1, 5);

    Position invalid = raw(4, -3, 5, false);
    invalid.wrapToLevel();
    expectAt(invalid, 4, -3, 5);
    Position3 invalid3;
    invalid3.level = 4;
    invalid3.x = W + 1;
    invalid3.wrapToLevel();
    EXPECT_EQ(invalid3.level, 4);
    EXPECT_EQ(invalid3.x, W + 1);

    // Before start-up gives the level size, nothing wraps or clamps.
    LevelLayout::setLevelSize(0.0f, 0.0f);
    Position early(4, {5, 5});
    early.wrapToLevel();
    early.clampToLevel();
    expectAt(early, 4, 5, 5);
}

TEST_F(PositionTest, MovingAddsAndWraps)
{
    Position p(4, {95, 10});
    p += Vector2(10, 0);
    expectAt(p, 5, 5, 10);

    const Position q = Position(4, {5, 48}) + Vector2(-10, 4);
    expectAt(q, 6, W - 5, 2);

    Position3 r(4, {5, 48, 1});
    r += Vector3(0, 4, 2);
    EXPECT_EQ(r.level, 7);
    EXPECT_FLOAT_EQ(r.y, 2.0f);
    EXPECT_FLOAT_EQ(r.z, 3.0f);
    const Position3 s = Position3(4, {W, 5, 0}) + Vector3(0.5f, 0, 1);
    EXPECT_EQ(s.level, 5);
    EXPECT_FLOAT_EQ(s.x, 0.5f);
}

TEST_F(PositionTest, ValidFlagRules)
{
    const Position none;
    expectAt(none, -1, 0, 0);
    EXPECT_FALSE(none.valid);
    const Position3 none3;
    EXPECT_EQ(none3.level, -1);
    EXPECT_FALSE(none3.valid);

    const Position invalid = raw(4, 10, 10, false);
    const Position copy(invalid);
    EXPECT_TRUE(copy.valid);
    expectAt(copy, 4, 10, 10);

    // operator+ keeps the source's flag, and an invalid source does not wrap.
    EXPECT_FALSE((invalid + Vector2(0, 0)).valid);
    EXPECT_TRUE((copy + Vector2(0, 0)).valid);
    const Position moved = invalid + Vector2(W, 0);
    EXPECT_FALSE(moved.valid);
    expectAt(moved, 4, W + 10, 10);

    Position3 invalid3;
    invalid3.level = 2;
    invalid3.z = 4;
    EXPECT_FALSE((invalid3 + Vector3()).valid);
    const Position3 copy3(invalid3);
    EXPECT_TRUE(copy3.valid);

    // Conversions between the two kinds are valid; z is dropped or 0.
    const Position flat(Position3(3, {1, 2, 9}));
    EXPECT_TRUE(flat.valid);
    expectAt(flat, 3, 1, 2);
    const Position3 raised(invalid);
    EXPECT_TRUE(raised.valid);
    EXPECT_EQ(raised.z, 0.0f);

    // Assignment keeps the flag.
    Position assigned(1, {1, 1});
    assigned = invalid;
    EXPECT_FALSE(assigned.valid);
}

TEST_F(PositionTest, DifferencesAcrossEachSide)
{
    // Level 4's neighbour on side k lies at (kX, kY) levels away.
    const struct {
        int level;
        float dx, dy;
    } neighbours[] = {
        {6, W, -H}, {7, 0, -H}, {8, -W, -H}, {5, -W, 0}, {2, -W, H}, {1, 0, H}, {0, W, H}, {3, W, 0},
    };
    for (const auto& n : neighbours) {
        SCOPED_TRACE(n.level);
        const Position a(4, {10, 10}), b(n.level, {10, 10});
        EXPECT_EQ(a - b, Vector2(n.dx, n.dy));
        EXPECT_EQ(b - a, Vector2(-n.dx, -n.dy));

        const Position3 a3(4, {10, 10, 5}), b3(n.level, {10, 10, 2});
        EXPECT_EQ(a3 - b3, Vector3(n.dx, n.dy, 3));

        Position converted = b;
        converted.convertToLevel(4);
        EXPECT_EQ(converted.level, n.level); // only the frame changes
        EXPECT_FLOAT_EQ(converted.x, 10 - n.dx);
        EXPECT_FLOAT_EQ(converted.y, 10 - n.dy);
    }
    EXPECT_FLOAT_EQ(Position(4, {95, 10}).getDistanceTo(Position(5, {1, 18})), 10.0f);

    Position same(4, {10, 10});
    same.convertToLevel(4);
    expectAt(same, 4, 10, 10);
}

TEST_F(PositionTest, LevelsThatAreNotNeighbours)
{
    const Position a(0, {10, 10});
    // On the same map layer: by map columns and rows.
    EXPECT_EQ(a - Position(2, {10, 10}), Vector2(-2 * W, 0));
    EXPECT_EQ(a - Position(8, {10, 10}), Vector2(-2 * W, -2 * H));
    // Another layer or off the map: far away.
    EXPECT_EQ(a - Position(9, {10, 10}), Vector2(-50 * W, 50 * H));
    EXPECT_EQ(a - Position(10, {10, 10}), Vector2(-50 * W, 50 * H));
    // Position3 never asks the map.
    EXPECT_EQ(Position3(0, {10, 10, 0}) - Position3(2, {10, 10, 0}), Vector3(-5 * W, 5 * H, 0));
    EXPECT_EQ(Position3(0, {10, 10, 0}) - Position3(9, {10, 10, 0}), Vector3(-5 * W, 5 * H, 0));

    // Without a layout no level has neighbours.
    LevelLayout::destroy();
    EXPECT_EQ(Position(4, {10, 10}) - Position(5, {10, 10}), Vector2(-50 * W, 50 * H));
    EXPECT_EQ(Position3(4, {10, 10, 0}) - Position3(5, {10, 10, 0}), Vector3(-5 * W, 5 * H, 0));
}

TEST_F(PositionTest, NoLevelIsNeverANeighbour)
{
    // Level 7 has no neighbour on side 1 (-1); level -1 must not match that gap.
    Position p(7, {10, 10});
    p.convertToLevel(-1);
    expectAt(p, 7, 10 + 50 * W, 10 - 50 * H);

    EXPECT_EQ(Position(-1, {10, 10}) - Position(7, {10, 10}), Vector2(-50 * W, 50 * H));
    EXPECT_EQ(Position(7, {10, 10}) - Position(-1, {10, 10}), Vector2(-50 * W, 50 * H));
    Position3 q(7, {10, 10, 0});
    q.convertToLevel(-1);
    EXPECT_FLOAT_EQ(q.y, 10 - 5 * H);
}

TEST_F(PositionTest, Clamping)
{
    const struct {
        float x, y, ex, ey;
    } cases[] = {
        {-1, H + 5, 0, H - 1},
        {W, -3, W - 1, 0},
        {50, 25, 50, 25},
        {W - 0.5f, H - 0.5f, W - 0.5f, H - 0.5f},
    };
    for (const auto& c : cases) {
        Position p(4, {c.x, c.y});
        p.clampToLevel();
        expectAt(p, 4, c.ex, c.ey);
    }
}

TEST_F(PositionTest, SnappingMayChangeTheLevel)
{
    Math::setPlacementGrid(25.0f, 25.0f, 0.0f);
    Position p(4, {99, 10});
    p.snapToGrid();
    expectAt(p, 5, 0, 0);
    Position q(4, {40, 40});
    q.snapToGrid();
    expectAt(q, 7, 50, 0);
}

TEST_F(PositionTest, BoxesAndSegmentsAcrossLevels)
{
    const Position a(4, {95, 10}), b(5, {2, 12}); // b is (102, 12) in a's frame
    EXPECT_TRUE(a.isWithinSquare(b, 7));
    EXPECT_FALSE(a.isWithinSquare(b, 6.9f));
    EXPECT_TRUE(a.isWithinBox(b, {7, 2}));
    EXPECT_FALSE(a.isWithinBox(b, {7, 1.9f}));
    EXPECT_TRUE(b.isWithinBox(a, {7, 2}));

    const Position start(4, {90, 10}), end(5, {10, 10}), point(4, {100, 20});
    EXPECT_FLOAT_EQ(Position::distanceToSegment(start, end, point), 10.0f);
    EXPECT_TRUE(Math::isNearSegment(start, end, point, 10.5f));
    EXPECT_FALSE(Math::isNearSegment(start, end, point, 10.0f));
}

TEST(Line3dTest, ConstructionAndClear)
{
    Line3d line;
    EXPECT_TRUE(line.start.valid);
    EXPECT_TRUE(line.end.valid);
    EXPECT_EQ(line.start.level, -1);
    EXPECT_EQ(line.alpha, 1.0f);

    line.start = Position3(3, {1, 2, 3});
    line.end = Position3(4, {4, 5, 6});
    line.end.valid = false;
    line.alpha = 0.25f;
    line.clear();
    for (const Position3* p : {&line.start, &line.end}) {
        EXPECT_EQ(p->level, -1);
        EXPECT_EQ(p->x, 0.0f);
        EXPECT_EQ(p->y, 0.0f);
        EXPECT_EQ(p->z, 0.0f);
    }
    EXPECT_EQ(line.alpha, 1.0f);
    EXPECT_FALSE(line.end.valid); // clearing leaves the flags
}
