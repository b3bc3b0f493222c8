#include <vector>

#include "tests/game/server/GameWorldFixture.h"

namespace {

// Level 0 laid out and opened up, with walls the tests draw; the spots are
// cell centres of the middle of the level.
class FreePosition : public PlayWorldTest {
protected:
    void SetUp() override
    {
        PlayWorldTest::SetUp();
        if (!HasFatalFailure())
            field = &openField(0);
    }
    static Position at(int cx, int cy) { return cellCentre(0, cx, cy); }
    static QueryEntity* solidAt(int cx, int cy, float radius, SolidType type = kSolidTypeNormal)
    {
        const Position p = at(cx, cy);
        QueryEntity* e = addQuery(0, p.x, p.y, radius);
        e->setSolidTypeValue(type);
        return e;
    }

    Level* field = nullptr;
};

TEST_F(FreePosition, ASpotIsFreeForAMoverOfItsSize)
{
    QueryEntity* mover = addQuery(0, 100.0f, 100.0f, 6.0f);
    EXPECT_FALSE(game->isPositionFree(at(60, 60), nullptr, 0)) << "never without a mover";
    EXPECT_TRUE(game->isPositionFree(at(60, 60), mover, 0));
    wall(*field, 61, 60);
    EXPECT_TRUE(game->isPositionFree(at(60, 60), mover, 0)) << "a radius below one cell covers the spot only";
    mover->setRadius(17.0f);
    EXPECT_FALSE(game->isPositionFree(at(60, 60), mover, 0));
    EXPECT_FALSE(game->isPositionFree(at(61, 60), mover, 0));

    // A solid entity nearer than both radii blocks; a gate only under mask 7.
    mover->setRadius(6.0f);
    QueryEntity* gate = solidAt(70, 70, 10.0f, kSolidTypeGate);
    EXPECT_TRUE(game->isPositionFree(at(70, 70), mover, 0));
    EXPECT_TRUE(game->isPositionFree(at(70, 70), mover, 5));
    EXPECT_FALSE(game->isPositionFree(at(70, 70), mover, 7));
    gate->setSolid(false);
    EXPECT_TRUE(game->isPositionFree(at(70, 70), mover, 7));
    QueryEntity* rock = solidAt(75, 70, 10.0f);
    EXPECT_FALSE(game->isPositionFree(at(76, 70), mover, 0)) << "16 units apart, 16 of radii";
    EXPECT_TRUE(game->isPositionFree(at(77, 70), mover, 0));
    // The mover itself never blocks its own spot.
    EXPECT_TRUE(game->isPositionFree(rock->getPosition(), rock, 0));
}

TEST_F(FreePosition, AreaTestsReachTheCornersOnlyWithTheRadius)
{
    const float g = gGameDefinitions->getGridSize();
    const Position centre = at(60, 60);
    wall(*field, 61, 61);
    EXPECT_FALSE(gWorld->isAreaBlocked(centre, 0.0f));
    EXPECT_FALSE(gWorld->isAreaBlocked(centre, g)) << "the corner lies beyond one cell";
    EXPECT_FALSE(gWorld->isAreaBlocked(centre, 1.4f * g));
    EXPECT_TRUE(gWorld->isAreaBlocked(centre, 1.42f * g));
    EXPECT_FALSE(gWorld->isAreaBlocked(centre, -5.0f));
    wall(*field, 60, 62);
    EXPECT_TRUE(gWorld->isAreaBlocked(centre, 2.0f * g)) << "the ring of two holds (60, 62)";
    wall(*field, 60, 60);
    EXPECT_TRUE(gWorld->isAreaBlocked(centre, 0.0f)) << "ring 0 is the spot";
    EXPECT_TRUE(gWorld->isBlockedAt(centre));
    EXPECT_TRUE(gWorld->isSolidAt(centre));
}

TEST_F(FreePosition, RingsAreSearchedInOrderAndCanFallBack)
{
    QueryEntity* mover = addQuery(0, 100.0f, 100.0f, 6.0f);
    const Position centre = at(60, 60);
    Position out;
    EXPECT_TRUE(game->findFreePosition(centre, 0, out, mover, false, false, false, 0));
    EXPECT_FLOAT_EQ(out.x, centre.x);

    // Occupied: ring 0 alone finds nothing, the fall back gives the centre.
    wall(*field, 60, 60);
    EXPECT_FALSE(game->findFreePosition(centre, 0, out, mover, false, false, false, 0));
    out = Position();
    EXPECT_TRUE(game->findFreePosition(centre, 0, out, mover, false, false, true, 0));
    EXPECT_FLOAT_EQ(out.x, centre.x);
    EXPECT_FLOAT_EQ(out.y, centre.y);

    // Ring 1 in its order: a from -1 (one cell up) to 1, b from -1 to 1.
    const float g = gGameDefinitions->getGridSize();
    ASSERT_TRUE(game->findFreePosition(centre, 1, out, mover, false, false, false, 0));
    EXPECT_FLOAT_EQ(out.x, centre.x - g);
    EXPECT_FLOAT_EQ(out.y, centre.y + g);
    wall(*field, 59, 61);
    ASSERT_TRUE(game->findFreePosition(centre, 1, out, mover, false, false, false, 0));
    EXPECT_FLOAT_EQ(out.x, centre.x);
    EXPECT_FLOAT_EQ(out.y, centre.y + g);

    // Item mode: a chest or an item on the ground takes the spot, a plain entity does not.
    const Position spot = at(80, 80);
    EXPECT_TRUE(game->isGroundFreeForItem(spot));
    QueryEntity* plain = addQuery(0, spot.x, spot.y);
    EXPECT_TRUE(game->isGroundFreeForItem(spot));
    plain->kind = kNetworkObjectTypeItemGround;
    EXPECT_FALSE(game->isGroundFreeForItem(spot));
    ASSERT_TRUE(game->findFreePosition(spot, 2, out, nullptr, true, false, false, 0));
    EXPECT_FLOAT_EQ(out.x, spot.x - g);
    plain->kind = kNetworkObjectTypeChest;
    EXPECT_FALSE(game->isGroundFreeForItem(spot));
    wall(*field, 90, 90);
    EXPECT_FALSE(game->isGroundFreeForItem(at(90, 90)));
}

TEST_F(FreePosition, SpotsOnOtherLevelsNeedLeave)
{
    int level = -1, west = -1;
    ASSERT_TRUE(findNeighbours(kConnectedLevelWest, level, west));
    Level& here = openField(level);
    openField(west);
    QueryEntity* mover = addQuery(level, 100.0f, 100.0f, 0.0f);
    // The first cell column: ring 1 reaches into the west neighbour, the rest is walled.
    const Position edge = cellCentre(level, 0, 60);
    for (int y = 59; y <= 61; ++y)
        for (int x = 0; x <= 1; ++x)
            wall(here, x, y);
    Position out;
    EXPECT_FALSE(game->findFreePosition(edge, 1, out, mover, false, false, false, 0));
    ASSERT_TRUE(game->findFreePosition(edge, 1, out, mover, false, true, false, 0));
    EXPECT_EQ(out.level, west);
    EXPECT_FLOAT_EQ(out.x, levelWidth() - 8.0f);
}

TEST_F(FreePosition, StraightLinesMeetWallsAndSolidEntities)
{
    QueryEntity* mover = addQuery(0, at(50, 50).x, at(50, 50).y, 4.0f);
    const Position from = at(50, 50);
    const Position to = at(60, 53);
    Entity* blocker = reinterpret_cast<Entity*>(1);
    EXPECT_FALSE(game->isPathBlocked(from, to, 5, mover, nullptr, &blocker));
    EXPECT_EQ(blocker, nullptr);
    // A wall cell on the line; a cell that blocks movement but not sight stops only movement.
    // The fifth point of the line: (54, 51.2) snapped.
    wall(*field, 54, 51, false);
    EXPECT_TRUE(game->isPathBlocked(from, to, 5, mover, nullptr, nullptr));
    EXPECT_FALSE(game->isPathBlocked(from, to, 1, mover, nullptr, nullptr));
    wall(*field, 54, 51, true);
    EXPECT_TRUE(game->isPathBlocked(from, to, 1, mover, nullptr, nullptr));

    // Entities near the line, solid and of the mask, other than the mover and the ignored one.
    const Position a = at(50, 70);
    const Position b = at(60, 70);
    mover->setPosition(a);
    QueryEntity* post = solidAt(55, 70, 5.0f);
    EXPECT_TRUE(game->isPathBlocked(a, b, 5, mover, nullptr, &blocker));
    EXPECT_EQ(blocker, post);
    EXPECT_FALSE(game->isPathBlocked(a, b, 5, mover, post, &blocker));
    EXPECT_FALSE(game->isPathBlocked(a, b, 5, nullptr, nullptr, &blocker)) << "no mover, no entities";
    post->setSolidTypeValue(kSolidTypeTransparent);
    EXPECT_TRUE(game->isPathBlocked(a, b, 5, mover, nullptr, nullptr));
    EXPECT_FALSE(game->isPathBlocked(a, b, 1, mover, nullptr, nullptr)) << "sight sees through it";

    // From equal to to: no grid point, only the entities around the mover.
    post->setSolidTypeValue(kSolidTypeNormal);
    wall(*field, 50, 70);
    EXPECT_FALSE(game->isPathBlocked(a, a, 5, mover, nullptr, nullptr)) << "the wall under it is no point of the line";
    QueryEntity* onTop = solidAt(50, 70, 5.0f);
    EXPECT_TRUE(game->isPathBlocked(a, a, 5, mover, nullptr, &blocker));
    EXPECT_EQ(blocker, onTop);
}

// The points of a line that runs into a neighbour level are that level's cells.
TEST_F(FreePosition, AStraightLineIntoTheNeighbourMeetsItsWalls)
{
    int level = -1, west = -1;
    ASSERT_TRUE(findNeighbours(kConnectedLevelWest, level, west));
    openField(level);
    Level& there = openField(west);
    const int across = gGameDefinitions->getLevelCellWidth();
    const Position from = cellCentre(level, 3, 60);
    QueryEntity* mover = addQuery(level, from.x, from.y, 4.0f);
    // The end given on either level, and the line along the edge.
    const Position to = cellCentre(west, across - 5, 62);
    const Position toHere(level, Vector2(to.x - levelWidth(), to.y));
    EXPECT_FALSE(game->isPathBlocked(from, to, 5, mover, nullptr, nullptr));
    EXPECT_FALSE(game->isPathBlocked(from, toHere, 5, mover, nullptr, nullptr));
    wall(there, across - 2, 61);
    EXPECT_TRUE(game->isPathBlocked(from, to, 5, mover, nullptr, nullptr));
    EXPECT_TRUE(game->isPathBlocked(from, toHere, 5, mover, nullptr, nullptr));
    EXPECT_TRUE(game->isPathBlocked(to, from, 1, mover, nullptr, nullptr));
    // The last point alone on the other level.
    const size_t cell = static_cast<size_t>(61 * across + across - 2);
    there.loadedData->collisionCells[cell] = false;
    there.loadedData->sightCells[cell] = false;
    EXPECT_FALSE(game->isPathBlocked(from, to, 5, mover, nullptr, nullptr));
    wall(there, across - 5, 62);
    EXPECT_TRUE(game->isPathBlocked(from, to, 5, mover, nullptr, nullptr));
    EXPECT_FALSE(game->isPathBlocked(to, from, 5, mover, nullptr, nullptr)) << "its own cell is no point of the line";
}

// Entities block by their own radius, however large; at the level's edge, where
// the neighbours' entities may stand near the line, the answer is the same.
TEST_F(FreePosition, WhatReachesTheLineBlocksItWhateverItsSize)
{
    const float grid = gGameDefinitions->getGridSize();
    const Position a = at(50, 80);
    const Position b = at(60, 80);
    QueryEntity* mover = addQuery(0, a.x, a.y, 4.0f);
    // Its centre four cells beside the line.
    QueryEntity* wide = solidAt(55, 84, 5.0f * grid);
    Entity* blocker = nullptr;
    EXPECT_TRUE(game->isPathBlocked(a, b, 5, mover, nullptr, &blocker));
    EXPECT_EQ(blocker, wide);
    wide->setRadius(3.5f * grid);
    EXPECT_FALSE(game->isPathBlocked(a, b, 5, mover, nullptr, &blocker));
    // The first on the line in the query's order is named.
    QueryEntity* first = solidAt(53, 80, 4.0f);
    solidAt(57, 80, 4.0f);
    EXPECT_TRUE(game->isPathBlocked(a, b, 5, mover, nullptr, &blocker));
    EXPECT_EQ(blocker, first);

    const Position c = at(0, 60);
    const Position d = at(0, 70);
    mover->setPosition(c);
    EXPECT_FALSE(game->isPathBlocked(c, d, 5, mover, nullptr, nullptr));
    QueryEntity* post = solidAt(0, 65, 4.0f);
    EXPECT_TRUE(game->isPathBlocked(c, d, 5, mover, nullptr, &blocker));
    EXPECT_EQ(blocker, post);
}

TEST_F(FreePosition, StuckEntitiesMoveWhenTheirLevelBecomesActive)
{
    wall(*field, 40, 40);
    wall(*field, 41, 40);
    const Position stuck = at(40, 40);
    QueryEntity* crate = addQuery(0, stuck.x, stuck.y, 4.0f);
    QueryEntity* trigger = addQuery(0, stuck.x, stuck.y, 4.0f);
    trigger->setRelocateWhenStuck(false);
    trigger->setSolid(false);
    QueryEntity* fine = addQuery(0, at(70, 70).x, at(70, 70).y, 4.0f);

    game->setRunning(true);
    gWorld->notifyLevelLoaded(0, false);
    EXPECT_EQ(game->getActiveLevels(), LinkedList<int>{0});
    EXPECT_TRUE(game->isPositionFree(crate->getPosition(), crate, 7));
    EXPECT_LT(crate->getPosition().getDistanceTo(stuck), 2.0f * gGameDefinitions->getGridSize());
    EXPECT_EQ(crate->getMovePosition().x, crate->getPosition().x);
    EXPECT_FLOAT_EQ(trigger->getPosition().x, stuck.x);
    EXPECT_FLOAT_EQ(fine->getPosition().x, at(70, 70).x);
}

TEST_F(FreePosition, TeleportsAndPlacementsLandOnAFreeSpot)
{
    QueryEntity* traveller = addQuery(0, at(20, 20).x, at(20, 20).y, 4.0f);
    wall(*field, 60, 60);
    traveller->teleportTo(at(60, 60));
    EXPECT_TRUE(game->isPositionFree(traveller->getPosition(), traveller, 0));
    EXPECT_LE(traveller->getPosition().getDistanceTo(at(60, 60)), 1.5f * gGameDefinitions->getGridSize());
    traveller->placeNear(at(30, 30));
    EXPECT_FLOAT_EQ(traveller->getPosition().x, at(30, 30).x) << "a free spot is taken as it is";
    // Nowhere free near it: the spot itself.
    for (int y = 50; y <= 70; ++y)
        for (int x = 90; x <= 110; ++x)
            wall(*field, x, y);
    traveller->placeNear(at(100, 60));
    EXPECT_FLOAT_EQ(traveller->getPosition().x, at(100, 60).x);
    EXPECT_FLOAT_EQ(traveller->getMovePosition().y, at(100, 60).y);
}

} // namespace
