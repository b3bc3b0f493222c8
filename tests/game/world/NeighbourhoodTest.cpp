/*
 * Checks which levels the World keeps loaded around each requester: the centre, its grid
 * neighbours and the levels their connectors lead to. The tests add, move and re-add requesters,
 * then compare the levels that hold loaded data with a set worked out independently from the
 * World's connections. A listener records unloaded levels in a file-wide list, which shows whether
 * a move dropped a level it should have kept. The last test covers anchors, which hold a level
 * without a player.
 */
#include <set>
#include <vector>

#include "tests/game/world/MapWorldFixture.h"

namespace {

// Shared by the free listener function and the tests. It outlives each test, so SetUp empties it.
std::vector<int> gUnloaded;

// Listeners are added as a pair; these tests care only about the unloading half.
void heardNothing(int) {}
void heardUnloaded(int level) { gUnloaded.push_back(level); }

class Neighbourhood : public MapWorldTest {
protected:
    void SetUp() override
    {
        MapWorldTest::SetUp();
        // Cleared and hooked up after the World is built, so only what the test itself causes is
        // recorded.
        gUnloaded.clear();
        gWorld->addLevelListener(&heardNothing, &heardUnloaded, false);
    }

    // The centre, its grid neighbours and where their connectors lead.
    static std::set<int> neighbourhood(int centre)
    {
        // A set, because one level may be reached through several slots or connectors and must
        // count once.
        std::set<int> nine = {centre};
        for (int d = 0; d < kConnectedLevelCount; ++d)
            if (gWorld->getConnectedLevel(centre, d) != -1)
                nine.insert(gWorld->getConnectedLevel(centre, d));
        // Connectors are added to a copy. Inserting into the set being walked could also follow
        // the connectors of levels just added, reaching one step too far.
        std::set<int> all = nine;
        for (int i : nine)
            for (const LevelPointConnector& c : gWorld->getLevel(i)->pointConnectors)
                all.insert(c.connectedLevel);
        return all;
    }
    static std::set<int> loadedLevels()
    {
        std::set<int> out;
        for (int i = 0; i < gWorld->getLevelCount(); ++i)
            if (gWorld->getLevel(i)->loadedData)
                out.insert(i);
        return out;
    }
    // A level with an east neighbour and a connector of its own somewhere in its neighbourhood.
    static int levelWithEastNeighbour()
    {
        // Returns the lowest such index, or -1 if there is none, which callers must check.
        for (int i = 0; i < gWorld->getLevelCount(); ++i)
            if (gWorld->getConnectedLevel(i, kConnectedLevelEast) != -1)
                return i;
        return -1;
    }
};

TEST_F(Neighbourhood, APlayerHoldsItsNeighbourhoodAndItsConnectors)
{
    const int centre = levelWithEastNeighbour();
    ASSERT_NE(centre, -1);
    gWorld->addPlayer(12, centre);
    const std::set<int> expected = neighbourhood(centre);
    EXPECT_EQ(loadedLevels(), expected);
    const PlayerLevelInfo* record = gWorld->getPlayerLevelInfo(12);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->centreLevel, centre);
    EXPECT_EQ(record->currentLevel, centre);

    // Neither a release nor a request for level -1 may change what player 12 holds.
    gWorld->releaseLevel(-1, 12, true);
    gWorld->requestLevel(-1, 12, true);
    EXPECT_EQ(loadedLevels(), expected) << "level -1 is nobody's";
}

TEST_F(Neighbourhood, MovingKeepsTheSharedLevelsRequestedThroughout)
{
    const int centre = levelWithEastNeighbour();
    ASSERT_NE(centre, -1);
    const int east = gWorld->getConnectedLevel(centre, kConnectedLevelEast);
    gWorld->addPlayer(3, centre);
    gWorld->update();
    const std::set<int> before = neighbourhood(centre);
    const std::set<int> after = neighbourhood(east);
    // The data pointers are kept to show later that shared levels stayed loaded rather than being
    // dropped and loaded again.
    std::vector<LevelLoadedData*> shared;
    for (int i : before)
        if (after.count(i))
            shared.push_back(gWorld->getLevel(i)->loadedData);

    const float w = levelWidth();
    const float h = levelHeight();
    // A value no expectation below uses, so a call that fails to write its result is noticed.
    int reported = 99;
    // Just short of a level's width from the middle of the centre: it stays.
    gWorld->updatePlayerPosition(3, Position(east, Vector2(w * 0.5f - 1.0f, h * 0.5f)), &reported);
    EXPECT_EQ(reported, centre);
    EXPECT_EQ(gWorld->getPlayerLevelInfo(3)->currentLevel, east);
    EXPECT_TRUE(gUnloaded.empty());
    // A full width: the neighbourhood moves.
    gWorld->updatePlayerPosition(3, Position(east, Vector2(w * 0.5f, h * 0.5f)), &reported);
    EXPECT_EQ(reported, east);
    EXPECT_EQ(loadedLevels(), after);
    for (int i : gUnloaded)
        EXPECT_TRUE(before.count(i) && !after.count(i)) << "level " << i << " dropped";
    // The set is walked in the same ascending order as when the pointers were stored, so k stays
    // in step with the shared levels.
    size_t k = 0;
    for (int i : before) {
        if (after.count(i)) {
            EXPECT_EQ(gWorld->getLevel(i)->loadedData, shared[k++]) << "level " << i << " was loaded anew";
        }
    }

    // Nothing for level -1 or a requester without a record.
    gWorld->updatePlayerPosition(3, Position(-1, Vector2()), &reported);
    EXPECT_EQ(reported, -1);
    gWorld->updatePlayerPosition(77, Position(centre, Vector2()), &reported);
    EXPECT_EQ(reported, -1);
    EXPECT_EQ(gWorld->getPlayerLevelInfo(77), nullptr);
}

TEST_F(Neighbourhood, ARequesterAddedAgainGivesUpItsOldNeighbourhood)
{
    const int centre = levelWithEastNeighbour();
    ASSERT_NE(centre, -1);
    // A level whose neighbourhood shares nothing with the first one.
    int far = -1;
    const std::set<int> first = neighbourhood(centre);
    // Takes the first level with no overlap at all, so anything left over from the old
    // neighbourhood would show up in the comparison.
    for (int i = 0; i < gWorld->getLevelCount() && far == -1; ++i) {
        bool apart = true;
        for (int j : neighbourhood(i))
            apart = apart && !first.count(j);
        if (apart)
            far = i;
    }
    ASSERT_NE(far, -1);
    gWorld->addPlayer(5, centre);
    // The second call replaces the record of requester 5, so one record remains and the first
    // neighbourhood is released.
    gWorld->addPlayer(5, far);
    EXPECT_EQ(loadedLevels(), neighbourhood(far));
    EXPECT_EQ(gWorld->getNumPlayerLevelInfos(), 1);
    EXPECT_EQ(gWorld->getPlayerLevelInfo(5)->centreLevel, far);
}

TEST_F(Neighbourhood, AnchorsLeaveTheViewItsOwnNumber)
{
    gWorld->keepLevelActive(0);
    gWorld->keepLevelActive(0);
    EXPECT_EQ(gWorld->getNumPlayerLevelInfos(), 1) << "kept once";
    // Anchors are numbered downwards from -2, because -1 belongs to the client's view.
    ASSERT_NE(gWorld->getPlayerLevelInfo(-2), nullptr);
    EXPECT_EQ(gWorld->getPlayerLevelInfo(-1), nullptr);
    EXPECT_EQ(gWorld->getPlayerLevelInfo(-2)->centreLevel, 0);

    // The client's view joins and walks away: level 0 stays with its anchor.
    gWorld->addPlayer(-1, 0);
    // Picks a level other than 0: if the search itself returns 0, the last level is used instead.
    const int away = levelWithEastNeighbour() == 0 ? gWorld->getLevelCount() - 1 : levelWithEastNeighbour();
    // The output pointer may be null when the caller does not need the reported centre.
    gWorld->updatePlayerPosition(-1, Position(away, Vector2(10.0f, 10.0f)), nullptr);
    EXPECT_NE(gWorld->getLevel(0)->loadedData, nullptr);
    EXPECT_EQ(gWorld->getPlayerLevelInfo(-2)->currentLevel, 0);

    // Another level gets the next anchor.
    gWorld->keepLevelActive(away);
    // Level 0 still holds -2, so the new anchor takes -3.
    ASSERT_NE(gWorld->getPlayerLevelInfo(-3), nullptr);
    EXPECT_EQ(gWorld->getPlayerLevelInfo(-3)->currentLevel, away);

    // A new build drops every record; without a built world nothing is kept.
    gWorld->setSeed(kWorldSeed + 1);
    ASSERT_TRUE(gWorld->create("World", 0));
    EXPECT_EQ(gWorld->getNumPlayerLevelInfos(), 0);
    // After the reset there is no built world, so the request below must leave no record.
    gWorld->reset();
    gWorld->keepLevelActive(0);
    EXPECT_EQ(gWorld->getNumPlayerLevelInfos(), 0);
}

} // namespace
