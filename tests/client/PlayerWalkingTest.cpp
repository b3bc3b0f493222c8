// The local player's own walking on the placement grid: the path, the move
// budget carried across steps, what blocks a step and the free spot nearby.
#include "tests/client/LocalPlayerWorldFixture.h"

namespace {

// Movement 160 and the 16-unit grid make the distances easy to trace: a 0.05 s update covers 8
// units, half a cell.
class PlayerWalkingTest : public LocalPlayerWorldTest {
protected:
    void SetUp() override
    {
        LocalPlayerWorldTest::SetUp();
        // A fatal failure in the base SetUp returns from that function alone, so it is checked
        // here before player is used.
        if (HasFatalFailure())
            return;
        findOpenCentre();
        player->getStats()->set(kCharacterStatMovement, 160);
        player->setRadius(4.0f);
        player->warp(centre);
    }
    // A negative count goes west: east(-2.0f) is 32 units left of the centre, on the same row.
    Position east(float cells) const { return centre + Vector2(cells * grid, 0.0f); }
};

TEST_F(PlayerWalkingTest, TheWalkCarriesTheBudgetIntoTheNextStepAndEndsOnTheDestination)
{
    player->walkTo(east(5.0f));
    EXPECT_TRUE(player->isWalking());
    // 160 units a second for 0.15 s: one cell of 16 and half the next.
    EXPECT_TRUE(player->updateWalking(0.15f));
    EXPECT_TRUE(player->hasWalkedThisFrame());
    EXPECT_NEAR(player->getPosition().x, centre.x + 1.5f * grid, 0.01f);
    EXPECT_NEAR(player->getPosition().y, centre.y, 0.01f);
    EXPECT_EQ(player->getDirection(), 2) << "east";
    // Five cells are 80 units and 24 are done, so the remaining 56 take about seven frames of 8.
    // The cap of 40 ends the loop if the walk never does.
    for (int frame = 0; frame < 40 && player->isWalking(); ++frame)
        player->updateWalking(0.05f);
    EXPECT_FALSE(player->isWalking());
    EXPECT_FLOAT_EQ(player->getPosition().x, east(5.0f).x);
    EXPECT_FLOAT_EQ(player->getPosition().y, centre.y);
    // Standing: nothing moves.
    EXPECT_FALSE(player->updateWalking(0.05f));
    EXPECT_FALSE(player->hasWalkedThisFrame());
}

TEST_F(PlayerWalkingTest, AOneStepPathIsEmptiedWhenTakenAndThePlayerGoesOnToTheStepTarget)
{
    player->walkTo(east(1.0f));
    EXPECT_TRUE(player->updateWalking(0.05f));
    // The path is already empty halfway through the step, so an empty path does not mean that the
    // player has arrived; isStepping() tells the two apart.
    EXPECT_EQ(player->getPathRemaining(), 0);
    EXPECT_TRUE(player->isStepping());
    EXPECT_NEAR(player->getPosition().x, centre.x + 8.0f, 0.01f);
    // The second 8 units finish the cell. This update still moved the player and returns true; the
    // one after it returns false.
    EXPECT_TRUE(player->updateWalking(0.05f));
    EXPECT_FALSE(player->isStepping());
    EXPECT_FLOAT_EQ(player->getPosition().x, east(1.0f).x);
    EXPECT_FALSE(player->updateWalking(0.05f));
    EXPECT_FALSE(player->isWalking());
}

TEST_F(PlayerWalkingTest, WallsAndSolidEntitiesOfTheMaskRefuseAStepAndTheNearestFreeSpotIsFound)
{
    // This is the cell at east(2.0f), which the table and the search below rely on.
    wall(*field, 62, 60);
    Entity* rock = add("TestCrate", east(-2.0f), true);
    commit();
    EntityClient* mirror = gGameClient->getEntity(rock->getEntityNumber());
    ASSERT_NE(mirror, nullptr);
    // The mask passed below is 5, bits 0 and 2, so solid types 0 and 2 block while type 1 lets the
    // player through.
    struct Case {
        const char* what;
        Position at;
        int solidType;
        bool free;
    };
    const Case cases[] = {
        {"open ground", east(3.0f), 0, true},
        {"a wall", east(2.0f), 0, false},
        {"a normal solid", east(-2.0f), 0, false},
        {"a gate", east(-2.0f), 2, false},
        {"a solid type the mask leaves out", east(-2.0f), 1, true},
        {"beside the rock, radii apart", east(-2.0f) + Vector2(0.0f, grid), 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mirror->setSolidTypeValue(static_cast<SolidType>(c.solidType));
        EXPECT_EQ(player->canMoveTo(c.at, 5), c.free);
    }
    mirror->setSolidTypeValue(kSolidTypeNormal);
    // Bit 7 of the state walks anywhere.
    player->setStateFlag(7, true);
    EXPECT_TRUE(player->canMoveTo(east(2.0f), 5));
    // Cleared so that the wall blocks again for the search below.
    player->setStateFlag(7, false);

    // Standing in the wall: the nearest open neighbour, with the step's direction.
    player->warp(east(2.0f));
    Position spot;
    Direction direction = -1;
    ASSERT_TRUE(player->findFreeSpot(spot, direction, 5));
    // One grid length means a straight neighbour; a diagonal one would be about 22.6 units away.
    EXPECT_EQ((spot - east(2.0f)).length(), grid);
    EXPECT_TRUE(player->canMoveTo(spot, 5));
    EXPECT_FLOAT_EQ(spot.x + Math::directionToGridStep(direction).x,
                    east(2.0f).x + 2.0f * Math::directionToGridStep(direction).x);
}

TEST_F(PlayerWalkingTest, AStepIntoAWallStopsTheWalk)
{
    player->walkTo(east(4.0f));
    // 0.01 s covers 1.6 units, so the player is still inside the first cell when the wall appears.
    ASSERT_TRUE(player->updateWalking(0.01f));
    // The wall appears after the path was found.
    wall(*field, 62, 60);
    for (int frame = 0; frame < 40 && player->isWalking(); ++frame)
        player->updateWalking(0.05f);
    EXPECT_FALSE(player->isWalking());
    // The player finishes the cell next to the wall and stays there, which shows that each new
    // step is checked again and not just the path when it is found.
    EXPECT_FLOAT_EQ(player->getPosition().x, east(1.0f).x);
}

} // namespace
