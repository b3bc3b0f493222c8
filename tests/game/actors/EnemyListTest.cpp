// The actor's enemy list: the choice of its target by threat, distance and
// reachability, what adds threat (blows, a guard's blows, healing), what the
// senses notice and what the neighbours of a fight hear.
#include <algorithm>
#include <cstdlib>

#include "tests/game/actors/ActorFixture.h"

namespace {

class EnemyListTest : public ActorTest {
protected:
    // Walls round the cell of the position, so that nothing reaches it.
    void enclose(const Position& p, bool closed)
    {
        const float g = gGameDefinitions->getGridSize();
        const float o = gGameDefinitions->getGridOffset();
        const int cx = static_cast<int>((p.x - o) / g + 0.5f);
        const int cy = static_cast<int>((p.y - o) / g + 0.5f);
        // Two cells thick, five out: no way in, and no reach through it.
        for (int dy = -6; dy <= 6; ++dy)
            for (int dx = -6; dx <= 6; ++dx)
                if (std::max(std::abs(dx), std::abs(dy)) >= 5) {
                    const int i = (cy + dy) * gGameDefinitions->getLevelCellWidth() + cx + dx;
                    field->loadedData->collisionCells[static_cast<size_t>(i)] = closed;
                }
    }
};

} // namespace

TEST_F(EnemyListTest, EqualThreatGoesToTheNearerButTheTargetKeepsItsPlace)
{
    Actor* wolf = spawn("GreyWolf", 1000, 1000);
    TestFighter* first = addPlayer(1100, 1000);
    TestFighter* farther = addPlayer(1200, 1000);
    TestFighter* nearer = addPlayer(1040, 1000);
    wolf->addEnemy(first);
    wolf->updateEnemyList(0.05f);
    EXPECT_EQ(wolf->getEnemy(), first);
    // An equal newcomer farther away does not displace the target ...
    wolf->addEnemy(farther);
    wolf->updateEnemyList(0.05f);
    EXPECT_EQ(wolf->getEnemy(), first);
    // ... a nearer one does, and more threat beats any distance.
    wolf->addEnemy(nearer);
    wolf->updateEnemyList(0.05f);
    EXPECT_EQ(wolf->getEnemy(), nearer);
    wolf->addThreat(farther, 3.0f, kThreatPlain);
    wolf->updateEnemyList(0.05f);
    EXPECT_EQ(wolf->getEnemy(), farther);
    EXPECT_FLOAT_EQ(wolf->getThreat(farther), 3.0f);
    EXPECT_EQ(wolf->getNearestEnemy(), nearer);
    // Listing twice adds nothing; the list unregisters itself from what it forgets.
    wolf->addEnemy(first);
    EXPECT_EQ(wolf->getNumEnemies(), 3);
    wolf->reduceThreat(0.5f);
    EXPECT_FLOAT_EQ(wolf->getThreat(farther), 1.5f);
    wolf->removeEnemy(farther);
    EXPECT_EQ(wolf->getEnemy(), nullptr);
    EXPECT_EQ(wolf->getThreat(farther), 0.0f);
    EXPECT_FALSE(wolf->canAttack(static_cast<Entity*>(farther)));
    EXPECT_TRUE(wolf->canAttack(static_cast<Entity*>(first)));
    wolf->clearEnemies();
    EXPECT_EQ(wolf->getNumEnemies(), 0);
}

TEST_F(EnemyListTest, AnUnreachableTopEnemyIsSkippedUntilItsCachedAnswerIsRenewed)
{
    Actor* wolf = spawn("GreyWolf", 1000, 1000);
    TestFighter* walledIn = addPlayer(1300, 1000);
    TestFighter* open = addPlayer(1100, 1100);
    enclose(walledIn->getPosition(), true);
    wolf->addEnemy(walledIn);
    wolf->addEnemy(open);
    wolf->addThreat(walledIn, 10.0f, kThreatPlain);
    wolf->addThreat(open, 1.0f, kThreatPlain);
    // A new entry counts as reachable until its timer first runs out (0.9 to 1.1 s).
    wolf->updateEnemyList(0.05f);
    EXPECT_EQ(wolf->getEnemy(), walledIn);
    int stepsToSwitch = 0;
    while (wolf->getEnemy() == walledIn && stepsToSwitch < 40) {
        wolf->updateEnemyList(0.05f);
        ++stepsToSwitch;
    }
    EXPECT_EQ(wolf->getEnemy(), open);
    EXPECT_GE(stepsToSwitch, 17);
    EXPECT_LE(stepsToSwitch, 23);
    // The walls fall: the cached answer holds until it is asked again.
    enclose(walledIn->getPosition(), false);
    wolf->updateEnemyList(0.05f);
    EXPECT_EQ(wolf->getEnemy(), open);
    int stepsBack = 0;
    while (wolf->getEnemy() == open && stepsBack < 40) {
        wolf->updateEnemyList(0.05f);
        ++stepsBack;
    }
    EXPECT_EQ(wolf->getEnemy(), walledIn);
    EXPECT_GE(stepsBack, 16);
    EXPECT_LE(stepsBack, 23);
}

TEST_F(EnemyListTest, AHiddenPlayerIsNeitherSensedNorAValidEnemyAndAGoneOneLeavesTheList)
{
    Actor* wolf = spawn("GreyWolf", 1000, 1000);
    TestFighter* player = addPlayer(1100, 1000);
    player->setEntityFlag(Entity::kFlagHiddenEntity, true);
    wolf->scanForEnemies();
    EXPECT_EQ(wolf->getNumEnemies(), 0) << "not sensed";
    player->setEntityFlag(Entity::kFlagHiddenEntity, false);
    steps(16);
    EXPECT_EQ(wolf->getNumEnemies(), 1) << "sensed once it shows";
    EXPECT_EQ(wolf->getEnemy(), player);
    player->setEntityFlag(Entity::kFlagHiddenEntity, true);
    wolf->updateEnemyList(0.05f);
    EXPECT_EQ(wolf->getThreat(player), -1.0f);
    EXPECT_EQ(wolf->getEnemy(), nullptr);
    player->setEntityFlag(Entity::kFlagHiddenEntity, false);
    wolf->updateEnemyList(0.05f);
    EXPECT_EQ(wolf->getThreat(player), 0.0f);
    EXPECT_EQ(wolf->getEnemy(), player);

    // An entity that is destroyed leaves a null entry, which the update drops.
    Actor* skeleton = spawn("BarrowSkeleton", 1050, 1050);
    wolf->addEnemy(skeleton);
    EXPECT_EQ(wolf->getNumEnemies(), 2);
    game->deleteEntity(skeleton, true);
    wolf->updateEnemyList(0.05f);
    EXPECT_EQ(wolf->getNumEnemies(), 1);
}

TEST_F(EnemyListTest, BlowsHealingAndAGuardsBlowsAddTheirThreat)
{
    Actor* wolf = spawn("GreyWolf", 1000, 1000);
    Actor* skeleton = spawn("BarrowSkeleton", 1060, 1000);
    Actor* guard = spawn("BarrowSkeleton", 940, 1000);
    guard->setGuard(true);
    struct Row {
        const char* what;
        Entity* source;
        int amount;
        float threat;
    };
    const float guardHate = gGameDefinitions->getGuardHateMult();
    const Row rows[] = {
        {"a blow adds its damage", skeleton, 7, 7.0f},
        {"a second blow adds to it", skeleton, 5, 12.0f},
        {"a guard's blow counts the same however hard", guard, 30, guardHate},
        {"and so does its next", guard, 2, 2.0f * guardHate},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        wolf->takeDamage(row.amount, row.source, false, true);
        EXPECT_FLOAT_EQ(wolf->getThreat(row.source), row.threat);
    }
    // Healing one of its enemies draws the archetype's share of the amount to the healer.
    TestFighter* player = addPlayer(1000, 1100);
    TestFighter* healer = addPlayer(1000, 1150);
    wolf->addEnemy(player);
    player->setHealth(player->getMaxHealth() / 2);
    const int healed = player->heal(10, healer, true);
    ASSERT_EQ(healed, 10);
    EXPECT_FLOAT_EQ(wolf->getThreat(healer), 10.0f * wolf->getArchetype()->healingHateMult);
    // A corpse is no valid enemy.
    skeleton->kill();
    steps(1);
    wolf->updateEnemyList(0.05f);
    EXPECT_EQ(wolf->getThreat(skeleton), -1.0f);
}

TEST_F(EnemyListTest, AnAttackWakesTheNeighboursInAggressionRange)
{
    TestFighter* player = addPlayer(900, 1000);
    Actor* attacked = spawn("GreyWolf", 1000, 1000);
    Actor* neighbour = spawn("GreyWolf", 1150, 1000);
    Actor* distant = spawn("GreyWolf", 1600, 1000);
    Actor* other = spawn("BarrowSkeleton", 1000, 1150);
    const float range = attacked->getAggressionRange(player);
    ASSERT_GT(range, 150.0f);
    ASSERT_LT(range, 600.0f);
    attacked->handleBeingAttacked(player);
    EXPECT_EQ(attacked->getThreat(player), 0.0f);
    EXPECT_TRUE(attacked->canAttack(static_cast<Entity*>(player)));
    EXPECT_TRUE(neighbour->canAttack(static_cast<Entity*>(player))) << "heard the fight";
    EXPECT_FALSE(distant->canAttack(static_cast<Entity*>(player)));
    // The barrows hate the players too: the skeleton hears it as well.
    EXPECT_TRUE(other->canAttack(static_cast<Entity*>(player)));
}

TEST_F(EnemyListTest, AListenerHearsOncePerHearingTimeAndNotThroughWalls)
{
    TestFighter* first = addPlayer(900, 1000);
    TestFighter* second = addPlayer(900, 940);
    Actor* attacked = spawn("GreyWolf", 1000, 1000);
    Actor* listener = spawn("GreyWolf", 1150, 1000);
    Actor* walled = spawn("GreyWolf", 1000, 1150);
    enclose(walled->getPosition(), true);
    ASSERT_GT(attacked->getAggressionRange(first), 160.0f);
    attacked->handleBeingAttacked(first);
    EXPECT_TRUE(listener->canAttack(static_cast<Entity*>(first)));
    EXPECT_FALSE(walled->canAttack(static_cast<Entity*>(first))) << "no way out of its walls";
    // While its hearing timer runs (one second, give or take a quarter) a
    // listener hears no other fight ...
    attacked->handleBeingAttacked(second);
    EXPECT_FALSE(listener->canAttack(static_cast<Entity*>(second)));
    listener->getTimers().update(0.7f);
    attacked->handleBeingAttacked(second);
    EXPECT_FALSE(listener->canAttack(static_cast<Entity*>(second)));
    // ... and hears the next once it has run out; the walls still keep it from
    // the other, whose timer ran as well.
    listener->getTimers().update(0.6f);
    walled->getTimers().update(1.3f);
    attacked->handleBeingAttacked(second);
    EXPECT_TRUE(listener->canAttack(static_cast<Entity*>(second)));
    EXPECT_FALSE(walled->canAttack(static_cast<Entity*>(second)));
    // With the walls gone it hears the next fight.
    enclose(walled->getPosition(), false);
    walled->getTimers().update(1.3f);
    attacked->handleBeingAttacked(first);
    EXPECT_TRUE(walled->canAttack(static_cast<Entity*>(first)));
}

TEST_F(EnemyListTest, TheAggressionRangeFollowsLevelsStealthAndHate)
{
    Actor* wolf = spawn("GreyWolf", 1000, 1000, 5);
    const float base = wolf->getArchetype()->baseAggressionRange;
    struct Row {
        const char* what;
        int level;
        float range;
    };
    // The wilds hate the players: every range is a quarter longer.
    const Row rows[] = {
        {"the same level", 5, base * 1.25f},
        {"five levels below the wolf", 0, base * 1.5f * 1.25f},
        {"far above it: a quarter", 30, base * 0.25f * 1.25f},
        {"far below it: twice", -30, base * 2.0f * 1.25f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TestFighter* player = addPlayer(1100, 1000);
        player->getStats()->set(kCharacterStatLevel, row.level);
        EXPECT_NEAR(wolf->getAggressionRange(player), row.range, 1e-3f);
        game->deleteEntity(player, true);
    }
}

// A candidate the scan would not add is passed over early, but a stealthed one
// still draws its chance to be noticed, so the random stream goes on as it
// would have: one draw for the senses timer, one for a stealthed candidate and
// one for the reach timer of an entry made.
TEST_F(EnemyListTest, TheScanDrawsForEveryStealthedCandidateListedOrNot)
{
    struct Row {
        const char* what;
        bool stealthed;
        bool listed;
    };
    const Row rows[] = {
        {"a plain newcomer", false, false},
        {"a plain one listed already", false, true},
        {"a stealthed newcomer", true, false},
        {"a stealthed one listed already", true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Actor* wolf = spawn("GreyWolf", 1000, 1000);
        TestFighter* player = addPlayer(1060, 1000);
        player->setStateFlag(kEntityStateStealthed, row.stealthed);
        if (row.listed)
            wolf->addEnemy(player);
        ASSERT_LT(wolf->getDistance(player, false), wolf->getAggressionRange(player));
        const uint32_t before = gRandomSystem->getState(0);
        wolf->scanForEnemies();
        const uint32_t after = gRandomSystem->getState(0);
        gRandomSystem->setSeed(0, before);
        int draws = 0;
        while (gRandomSystem->getState(0) != after && draws < 10) {
            RandomSystem::randomRaw(0);
            ++draws;
        }
        const bool added = !row.listed && wolf->getNumEnemies() == 1;
        EXPECT_EQ(draws, 1 + (row.stealthed ? 1 : 0) + (added ? 1 : 0));
        // A plain one in sight and reach is listed, once.
        if (!row.stealthed || row.listed) {
            EXPECT_EQ(wolf->getNumEnemies(), 1);
        }
        game->deleteEntity(wolf, true);
        game->deleteEntity(player, true);
    }
}
