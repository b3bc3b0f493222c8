/*
 * Checks how World links levels by their grid cells: the neighbour slots, the kind and opening
 * position of a shared side, and the list of potential connections. Each test loads areas, places
 * levels in cells and then joins them, either pair by pair with connectLevels or all at once with
 * joinGridNeighbours. Everything goes through the global gWorld, so a grid must exist before a
 * level is placed, and both levels of a pair must be placed before they are connected. The last
 * test needs no levels, as it checks the direction and edge arithmetic alone.
 */
#include <memory>

#include "tests/game/world/WorldFixture.h"

namespace {

class JoiningTest : public WorldTextTest {
protected:
    void SetUp() override
    {
        WorldTextTest::SetUp();
        // One definition serves every area; the base SetUp has to run first, since gWorld is used
        // right after.
        define("Plain { Type Area RandomLevelGenerator Normal }\n");
        WorldSize size;
        size.width = size.height = 6;
        gWorld->createPlacementGrid(size);
    }
    // Each call loads a separate Area from the same text, so two results count as two areas though
    // their definitions match. The returned pointer is borrowed from the areas array.
    Area* newArea()
    {
        areas.push_back(std::unique_ptr<Area>(loadArea("Plain")));
        return areas.back().get();
    }
    // A level of the area at the cell, on the grid unless offGrid.
    static Level* place(Area* area, int x, int y, bool offGrid = false)
    {
        Level* level = new Level();
        // The index is taken before the level is added, so the first level placed gets 0.
        // Neighbour slots hold these indices, which is what the tests compare.
        level->index = gWorld->getLevelCount();
        level->area = area;
        level->gridX = x;
        level->gridY = y;
        gWorld->addLevel(x, y, level, false, offGrid);
        return level;
    }
    static int edge(const Level* l, int e) { return l->edgeTypes[static_cast<size_t>(e)]; }
    // The block along that side where a bottleneck opens, or -1 on a side that was never joined.
    static int position(const Level* l, int e) { return l->edgePositions[static_cast<size_t>(e)]; }

    // Keeps the areas alive for the raw pointers held by levels; it is freed with the fixture,
    // after TearDown.
    Array<std::unique_ptr<Area>> areas;
};

TEST_F(JoiningTest, ConnectingTwoLevelsByKind)
{
    struct Case {
        const char* what;
        bool sameArea;
        int kind;
        int expected;
        bool recorded;
    };
    // Within one area the asked kind is ignored and the side opens; between two areas it is kept,
    // and only a border is recorded as a potential connection.
    const Case cases[] = {
        {"same record, asked closed", true, kLevelEdgeClosed, kLevelEdgeOpen, false},
        {"same record, asked bottleneck", true, kLevelEdgeBottleneck, kLevelEdgeOpen, false},
        {"same record, asked border", true, kLevelEdgeAreaBorder, kLevelEdgeOpen, false},
        {"two areas, open", false, kLevelEdgeOpen, kLevelEdgeOpen, false},
        {"two areas, border", false, kLevelEdgeAreaBorder, kLevelEdgeAreaBorder, true},
        {"two areas, closed", false, kLevelEdgeClosed, kLevelEdgeClosed, false},
        {"two areas, bottleneck", false, kLevelEdgeBottleneck, kLevelEdgeBottleneck, false},
    };
    const int row = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from an empty world, so indices begin at 0 again; the larger grid
        // makes room for cell 7, 7.
        gWorld->reset();
        WorldSize size;
        size.width = size.height = 8;
        gWorld->createPlacementGrid(size);
        // Taking index 0 here keeps the pair under test at 1 and 2, because a bottleneck on level
        // 0 has a fixed position and would fail the range check below.
        place(newArea(), 7, 7); // level 0 stands apart
        Area* left = newArea();
        Area* right = c.sameArea ? left : newArea();
        Level* l = place(left, 2, row);
        Level* r = place(right, 3, row);
        gWorld->connectLevels(l, r, c.kind);
        gWorld->connectLevels(r, l, c.kind); // recorded once in either order
        EXPECT_EQ(l->getConnectedLevel(kConnectedLevelEast), r->index);
        EXPECT_EQ(r->getConnectedLevel(kConnectedLevelWest), l->index);
        EXPECT_EQ(edge(l, kBlockEdgeRight), c.expected);
        EXPECT_EQ(edge(r, kBlockEdgeLeft), c.expected);
        EXPECT_EQ(gWorld->getPotentialConnections().count(), c.recorded ? 1 : 0);
        if (c.expected == kLevelEdgeBottleneck) {
            EXPECT_EQ(position(l, kBlockEdgeRight), position(r, kBlockEdgeLeft));
            // Four blocks across: the opening is at block 1 or 2, off the corners.
            EXPECT_GE(position(l, kBlockEdgeRight), 1);
            EXPECT_LE(position(l, kBlockEdgeRight), 2);
            // A bottleneck also marks the two areas as connected, both ways, and from then on they
            // may not connect again.
            EXPECT_TRUE(left->isConnectedTo(right) && right->isConnectedTo(left));
            EXPECT_FALSE(left->canConnectTo(right));
        }
        // The other sides stay as they were.
        EXPECT_EQ(edge(l, kBlockEdgeTop), kLevelEdgeClosed);
        EXPECT_EQ(position(l, kBlockEdgeTop), -1);
    }
}

TEST_F(JoiningTest, DiagonalsFillSlotsWithoutEdgesAndLevelsApartStayApart)
{
    Area* a = newArea();
    Area* b = newArea();
    Level* centre = place(a, 2, 2);
    Level* upRight = place(b, 3, 3);
    // Same row as the centre but three cells east, so the call must leave both levels unlinked.
    Level* far = place(b, 5, 2);
    gWorld->connectLevels(centre, upRight, kLevelEdgeAreaBorder);
    gWorld->connectLevels(centre, far, kLevelEdgeOpen);
    EXPECT_EQ(centre->getConnectedLevel(kConnectedLevelNorthEast), upRight->index);
    EXPECT_EQ(upRight->getConnectedLevel(kConnectedLevelSouthWest), centre->index);
    for (int e = 0; e < kBlockEdgeCount; ++e) {
        EXPECT_EQ(edge(centre, e), kLevelEdgeClosed);
        EXPECT_EQ(edge(upRight, e), kLevelEdgeClosed);
    }
    // A border between two areas is recorded only when they share a side; this pair meets at a
    // corner.
    EXPECT_TRUE(gWorld->getPotentialConnections().empty());
    EXPECT_EQ(centre->getConnectedLevel(kConnectedLevelEast), -1);
    EXPECT_EQ(far->getConnectedLevel(kConnectedLevelWest), -1);
    // A null level must be tolerated; the check is simply that the call returns.
    gWorld->connectLevels(centre, nullptr, kLevelEdgeOpen);
}

TEST_F(JoiningTest, TheFirstLevelsBottleneckIsAtBlockThree)
{
    Area* a = newArea();
    Area* b = newArea();
    Level* first = place(a, 2, 2);
    ASSERT_EQ(first->index, 0);
    Level* north = place(b, 2, 3);
    Level* west = place(b, 1, 2);
    // Reseeding on each pass shows that the position does not depend on the random stream: it
    // stays 3 whichever level is passed first, and the neighbour's facing side matches.
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        RandomSystem::seedStream(1, seed);
        gWorld->connectLevels(first, north, kLevelEdgeBottleneck);
        // Asked from the other side too.
        gWorld->connectLevels(west, first, kLevelEdgeBottleneck);
        ASSERT_EQ(position(first, kBlockEdgeTop), 3);
        ASSERT_EQ(position(north, kBlockEdgeBottom), 3);
        ASSERT_EQ(position(first, kBlockEdgeLeft), 3);
        ASSERT_EQ(position(west, kBlockEdgeRight), 3);
    }
}

TEST_F(JoiningTest, NeighboursOfNeighboursJoinUntilAPassChangesNothing)
{
    // N hangs east of G off the grid, so only G links it at first; H is G's
    // north neighbour and M stands east of H, right above N.
    Area* a = newArea();
    Area* b = newArea();
    Area* c = newArea();
    Level* g = place(a, 2, 2);
    Level* h = place(a, 2, 3);
    Level* m = place(b, 3, 3);
    Level* n = place(c, 3, 2, true);
    gWorld->connectLevels(g, n, kLevelEdgeOpen);
    // With N absent from the grid, a lookup by cell cannot find it, so its links to M and H can
    // only come through G.
    EXPECT_EQ(gWorld->getGridLevel(3, 2), nullptr);
    gWorld->joinGridNeighbours();
    // M reaches N through G (diagonal, then G's open east side), so that side
    // takes G's kind; N reaches H through G diagonally.
    EXPECT_EQ(m->getConnectedLevel(kConnectedLevelSouth), n->index);
    // From M, south-west to G and then east to N combine to south. From N, west to G and then
    // north to H combine to north-west.
    EXPECT_EQ(n->getConnectedLevel(kConnectedLevelNorth), m->index);
    EXPECT_EQ(edge(n, kBlockEdgeTop), kLevelEdgeOpen);
    EXPECT_EQ(edge(m, kBlockEdgeBottom), kLevelEdgeOpen);
    EXPECT_EQ(n->getConnectedLevel(kConnectedLevelNorthWest), h->index);
    EXPECT_EQ(h->getConnectedLevel(kConnectedLevelSouthEast), n->index);
    EXPECT_EQ(g->getConnectedLevel(kConnectedLevelNorthEast), m->index);
    EXPECT_EQ(edge(g, kBlockEdgeTop), kLevelEdgeOpen);
    // H and M belong to different areas and meet on the grid, so their side becomes a border and
    // gives the single record. M and N also differ in area, but their side is open and adds none.
    EXPECT_EQ(edge(h, kBlockEdgeRight), kLevelEdgeAreaBorder);
    ASSERT_EQ(gWorld->getPotentialConnections().count(), 1);
    EXPECT_EQ(gWorld->getPotentialConnections()[0].a, h);
    // Nothing is left to join.
    for (int i = 0; i < gWorld->getLevelCount(); ++i)
        EXPECT_FALSE(gWorld->getLevel(i)->connectNeighboursOfNeighbours());
}

TEST_F(JoiningTest, DirectionsAndEdges)
{
    struct Case {
        int d1, d2, combined;
    };
    // Directions add up as cell steps: south-west (-1, -1) plus north (0, 1) gives (-1, 0), west.
    // A sum of no step, or one reaching two cells away such as north-east plus east, gives none,
    // as does a value out of range.
    const Case cases[] = {
        {kConnectedLevelEast, kConnectedLevelNorth, kConnectedLevelNorthEast},
        {kConnectedLevelNorthWest, kConnectedLevelEast, kConnectedLevelNorth},
        {kConnectedLevelNorth, kConnectedLevelSouth, kConnectedLevelNone},
        {kConnectedLevelNorthEast, kConnectedLevelEast, kConnectedLevelNone},
        {kConnectedLevelSouthWest, kConnectedLevelNorth, kConnectedLevelWest},
        {kConnectedLevelCount, kConnectedLevelNorth, kConnectedLevelNone},
    };
    for (const Case& c : cases)
        EXPECT_EQ(World::combineDirections(c.d1, c.d2), c.combined) << c.d1 << " + " << c.d2;
    // Listed in edge number order, north for 0 to south for 3. The loop indexes this by edge, so
    // it needs an entry for each one below kBlockEdgeCount.
    const int sides[] = {kConnectedLevelNorth, kConnectedLevelWest, kConnectedLevelEast, kConnectedLevelSouth};
    for (int e = 0; e < kBlockEdgeCount; ++e) {
        EXPECT_EQ(World::edgeOfDirection(sides[e]), e);
        EXPECT_EQ(World::directionOfEdge(e), sides[e]);
        EXPECT_EQ(World::oppositeEdge(World::oppositeEdge(e)), e);
    }
    // The round trip above would also pass if every edge were its own opposite, so the real pairs
    // are pinned here.
    EXPECT_EQ(World::oppositeEdge(kBlockEdgeTop), kBlockEdgeBottom);
    EXPECT_EQ(World::oppositeEdge(kBlockEdgeLeft), kBlockEdgeRight);
    EXPECT_EQ(World::edgeOfDirection(kConnectedLevelNorthEast), kBlockEdgeNone);
    EXPECT_EQ(World::oppositeEdge(kBlockEdgeNone), kBlockEdgeNone);
    // An edge number out of range falls back to north, not to none.
    EXPECT_EQ(World::directionOfEdge(7), kConnectedLevelNorth);
}

} // namespace
