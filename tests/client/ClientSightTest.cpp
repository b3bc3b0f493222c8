// What the local player sees: the sight grids cast around where the player
// heads, the nine-cell point test, the fade between the two grids, the
// rebuilds a sight blocker's change brings, and the map shaders of tiles
// near map objects, against entities the real server game writes.
#include <algorithm>

#include "tests/client/LocalPlayerWorldFixture.h"

namespace {

using ClientSightTest = LocalPlayerWorldTest;

TEST_F(ClientSightTest, APointIsSeenWhenOneOfTheNineCellsAroundItsCellIsOpen)
{
    centre = Position(0, Vector2(500.0f, 500.0f));
    GameClient::SightGrid grid41(GameClient::kSightGridCells, 1);
    // Only cell 39 of the centre row is open.
    grid41[static_cast<size_t>(kMid * GameClient::kSightGridSide + 39)] = 0;
    struct Case {
        float cellsEast;
        bool seen;
    };
    // 20 cells east falls in cell 40 and sees cell 39; 21 in cell 41 sees 40 and 42 only.
    for (const Case& c :
         {Case{20.0f, true}, Case{19.0f, true}, Case{18.0f, true}, Case{17.0f, false}, Case{21.0f, false}}) {
        SCOPED_TRACE(c.cellsEast);
        EXPECT_EQ(gGameClient->isVisibleIn(centre + Vector2(c.cellsEast * grid, 0.0f), grid41, centre), c.seen);
    }
    // With every cell open a point 22 cells away still lies outside.
    GameClient::SightGrid open(GameClient::kSightGridCells, 0);
    EXPECT_TRUE(gGameClient->isVisibleIn(centre + Vector2(21.0f * grid, 0.0f), open, centre));
    EXPECT_FALSE(gGameClient->isVisibleIn(centre + Vector2(22.0f * grid, 0.0f), open, centre));
    EXPECT_FALSE(gGameClient->isVisibleIn(centre + Vector2(0.0f, -22.0f * grid), open, centre));
    // A grid never built sees nothing.
    EXPECT_FALSE(gGameClient->isVisibleIn(centre, GameClient::SightGrid(), centre));
    EXPECT_FALSE(gGameClient->isPositionVisible(centre));
}

TEST_F(ClientSightTest, AWallBesideThePlayerHidesWhatLiesBehindItLeavingTwoCellsOpenOnTheLenientSide)
{
    findOpenCentre();
    GameClient::SightGrid hidden, lenient;
    gGameClient->buildVisibilityGrids(centre, hidden, lenient);
    for (int i = 0; i < GameClient::kSightGridCells; ++i)
        ASSERT_FALSE(hidden[static_cast<size_t>(i)] || lenient[static_cast<size_t>(i)])
            << "open ground hides cell " << i;

    // A wall on +y (the lenient row) and one on -y (a strict row).
    wall(*field, 60, 61);
    wall(*field, 60, 59);
    gGameClient->buildVisibilityGrids(centre, hidden, lenient);
    // The walls' own cells are seen.
    for (const int y : {kMid + 1, kMid - 1}) {
        EXPECT_FALSE(hiddenAt(hidden, kMid, y));
        EXPECT_FALSE(hiddenAt(lenient, kMid, y));
    }
    for (int k = 2; k <= kMid; ++k) {
        SCOPED_TRACE(k);
        EXPECT_TRUE(hiddenAt(hidden, kMid, kMid + k));
        EXPECT_EQ(hiddenAt(lenient, kMid, kMid + k), k > 3);
        EXPECT_TRUE(hiddenAt(hidden, kMid, kMid - k));
        EXPECT_TRUE(hiddenAt(lenient, kMid, kMid - k));
    }
    // Sideways stays open.
    EXPECT_FALSE(hiddenAt(hidden, kMid + 5, kMid));
    EXPECT_FALSE(hiddenAt(hidden, kMid - 5, kMid));
}

TEST_F(ClientSightTest, ASightBlockingEntityCastsAShadowAndAnotherDoesNot)
{
    findOpenCentre();
    add("TestPillar", cellPoint(kMid, kMid + 3), true);
    add("TestCrate", cellPoint(kMid + 3, kMid), true);
    commit();
    GameClient::SightGrid hidden, lenient;
    gGameClient->buildVisibilityGrids(centre, hidden, lenient);
    EXPECT_FALSE(hiddenAt(hidden, kMid, kMid + 3));
    EXPECT_TRUE(hiddenAt(hidden, kMid, kMid + 8));
    EXPECT_FALSE(hiddenAt(hidden, kMid + 8, kMid));
}

TEST_F(ClientSightTest, TheGridsFollowThePlayersMovePositionAndABlockersSolidChangeRebuildsBothPairs)
{
    findOpenCentre();
    Entity* pillar = add("TestPillar", cellPoint(kMid, kMid + 1), true);
    Entity* crate = add("TestCrate", cellPoint(kMid - 6, kMid), true);
    commit();
    player->warp(centre);
    gGameClient->updateVisibility();
    EXPECT_EQ(gGameClient->getSightBuilds(), 1);
    EXPECT_EQ(gGameClient->getSightCentre(false).y, centre.y);
    // Standing still at the centre: the current grid's answer, no blend.
    EXPECT_FLOAT_EQ(gGameClient->getVisibility(cellPoint(kMid, kMid + 8), false), 0.0f);
    EXPECT_FLOAT_EQ(gGameClient->getVisibility(cellPoint(kMid, kMid - 8), false), 1.0f);
    gGameClient->updateVisibility();
    EXPECT_EQ(gGameClient->getSightBuilds(), 1);

    // A crate is no sight blocker: its change rebuilds nothing.
    crate->setSolid(false);
    commit();
    gGameClient->updateVisibility();
    EXPECT_EQ(gGameClient->getSightBuilds(), 1);
    // The pillar's change rebuilds both pairs at their own centres.
    pillar->setSolid(false);
    commit();
    gGameClient->updateVisibility();
    EXPECT_EQ(gGameClient->getSightBuilds(), 3);
    EXPECT_FALSE(hiddenAt(gGameClient->getSightGrid(false, false), kMid, kMid + 8));

    // A new move position: the current grids become the previous ones by a copy.
    pillar->setSolid(true);
    commit();
    const Position next = centre + Vector2(grid * 2.0f, 0.0f);
    player->warp(next);
    gGameClient->updateVisibility();
    EXPECT_EQ(gGameClient->getSightBuilds(), 5);
    EXPECT_EQ(gGameClient->getSightCentre(true).x, centre.x);
    EXPECT_EQ(gGameClient->getSightCentre(false).x, next.x);
    player->warp(next + Vector2(grid, 0.0f));
    gGameClient->updateVisibility();
    EXPECT_EQ(gGameClient->getSightBuilds(), 6);
}

TEST_F(ClientSightTest, TheFadeBlendsTheTwoGridsByHowFarThePlayerWalkedAndStaysWithinZeroToOne)
{
    findOpenCentre();
    add("TestPillar", cellPoint(kMid, kMid + 1), true);
    commit();
    player->warp(centre);
    gGameClient->updateVisibility();
    // The player heads 10 cells along -x: behind the pillar from the old
    // centre, seen past it from the new one.
    const Position target = centre + Vector2(-10.0f * grid, 0.0f);
    const Position behind = cellPoint(kMid, kMid + 10);
    player->setMovePosition(target);
    gGameClient->updateVisibility();
    const float seenFromTarget = gGameClient->isVisibleIn(behind, gGameClient->getSightGrid(false, false), target);
    ASSERT_EQ(seenFromTarget, 1.0f) << "the pillar hides the point from the new centre too";
    struct Case {
        float walked; // share of the way from the old centre to the new one
        float expected;
    };
    for (const Case& c : {Case{0.0f, 0.0f}, Case{0.25f, 0.25f}, Case{0.5f, 0.5f}, Case{0.75f, 0.75f}}) {
        SCOPED_TRACE(c.walked);
        player->EntityBase::setPosition(centre + Vector2(-10.0f * grid * c.walked, 0.0f));
        EXPECT_NEAR(gGameClient->getVisibility(behind, false), c.expected, 1e-4f);
    }
    // Still behind the old centre (the destination changed early): limited to 0..1.
    player->EntityBase::setPosition(centre + Vector2(10.0f * grid, 0.0f));
    EXPECT_FLOAT_EQ(gGameClient->getVisibility(behind, false), 0.0f);
    // Arrived: the current grid alone.
    player->EntityBase::setPosition(target);
    EXPECT_FLOAT_EQ(gGameClient->getVisibility(behind, false), 1.0f);
}

TEST_F(ClientSightTest, ThePlayersPointTestsAnswerAsTheNineCellTestOfTheirGridsAfterEveryKindOfChange)
{
    findOpenCentre();
    wall(*field, 60, 62);
    wall(*field, 57, 60);
    Entity* pillar = add("TestPillar", cellPoint(kMid + 3, kMid - 2), true);
    commit();
    // Points a third of a cell apart from two cells beyond one side of the grids to two beyond the other.
    auto agree = [&](const char* when) {
        SCOPED_TRACE(when);
        const Position current = gGameClient->getSightCentre(false), previous = gGameClient->getSightCentre(true);
        const Position shown(player->getPosition());
        const float span = (previous - current).length();
        const float t = span > 0.0f ? std::clamp((shown - current).length() / span, 0.0f, 1.0f) : 0.0f;
        const bool blends = !(shown.level == current.level && shown.x == current.x && shown.y == current.y) &&
                            !(previous.level == current.level && previous.x == current.x && previous.y == current.y);
        int wrong = 0, seen = 0, hidden = 0;
        for (int j = -3 * (kMid + 3); j <= 3 * (kMid + 3); ++j)
            for (int i = -3 * (kMid + 3); i <= 3 * (kMid + 3); ++i) {
                const Position p =
                    current + Vector2(static_cast<float>(i) * grid / 3.0f, static_cast<float>(j) * grid / 3.0f);
                const bool strict = gGameClient->isVisibleIn(p, gGameClient->getSightGrid(false, false), current);
                wrong += gGameClient->isPositionVisible(p) != strict;
                for (const bool lenient : {false, true}) {
                    const float a = gGameClient->isVisibleIn(p, gGameClient->getSightGrid(lenient, false), current);
                    const float b = gGameClient->isVisibleIn(p, gGameClient->getSightGrid(lenient, true), previous);
                    const float expected = !blends || a == b ? a : (1.0f - t) * a + t * b;
                    wrong += gGameClient->getVisibility(p, lenient) != expected;
                }
                seen += strict;
                hidden += !strict;
            }
        EXPECT_EQ(wrong, 0);
        EXPECT_GT(seen, 0);
        EXPECT_GT(hidden, 0);
    };
    player->warp(centre);
    gGameClient->updateVisibility();
    agree("the first grids");
    // The pillar goes: both pairs are rebuilt where they stand.
    pillar->setSolid(false);
    commit();
    gGameClient->updateVisibility();
    agree("a blocker's change");
    // A new move position: the current grids become the previous ones, the player on its way.
    player->setMovePosition(centre + Vector2(grid * 4.0f, grid * 3.0f));
    gGameClient->updateVisibility();
    player->EntityBase::setPosition(centre + Vector2(grid * 2.0f, grid * 1.5f));
    agree("walking between two centres");
    pillar->setSolid(true);
    commit();
    gGameClient->updateVisibility();
    agree("a blocker's change while walking");
}

TEST_F(ClientSightTest, AMapObjectBelowFourUnitsGivesItsShaderAndTheLowerSlotDecides)
{
    const float tile = gGameDefinitions->getTileSize();
    const Position q(0, Vector2(7.0f * tile + grid, 9.0f * tile + grid));
    EXPECT_FALSE(gGameClient->getMapShaderAt(0, 7, 9).isValid());
    Entity* far = add("TestMapStone", q + Vector2(4.0f, 0.0f), false);
    commit();
    EXPECT_FALSE(gGameClient->getMapShaderAt(0, 7, 9).isValid());
    far->setPosition(q + Vector2(3.99f, 0.0f));
    commit();
    const EntityClient* stone = gGameClient->getEntity(far->getEntityNumber());
    ASSERT_NE(stone, nullptr);
    ASSERT_TRUE(stone->getMapShader().isValid());
    EXPECT_EQ(gGameClient->getMapShaderAt(0, 7, 9).getIndex(), stone->getMapShader().getIndex());

    // A second one in a higher slot, nearer still, does not decide.
    Entity* level = add("TestMapStoneOfLevel", q, false);
    ASSERT_GT(level->getEntityNumber(), far->getEntityNumber());
    commit();
    EXPECT_EQ(gGameClient->getMapShaderAt(0, 7, 9).getIndex(), stone->getMapShader().getIndex());
    // Without the first, the level's DefaultMapShader.
    far->setPosition(q + Vector2(50.0f, 0.0f));
    commit();
    const ResourceHandle levelShader = gWorld->getLevelMapShader(0);
    ASSERT_TRUE(levelShader.isValid());
    EXPECT_EQ(gGameClient->getMapShaderAt(0, 7, 9).getIndex(), levelShader.getIndex());
}

} // namespace
