// The fixed step's own work (clock, time of day, players' levels, NPC chat,
// the active-actor count) and the game's life: creation, settings, reset.
#include "game/actors/Actor.h"
#include "game/actors/ProjectileType.h"
#include "tests/game/server/GameFixture.h"

// These tests drive the Game step by step and check what a step changes: the clock, the time of
// day, the visit records of levels with players, and the count of awake actors on request. Time
// comes either from the fixture's steps of 0.05 seconds or from a direct update with a chosen
// length. The remaining tests cover the life around the steps: a repeated creation, the projectile
// name table, and a clear that drops the game's state but keeps its settings.
TEST_F(GameTest, TheStepAdvancesTheClockAndTheTimeOfDay)
{
    EXPECT_DOUBLE_EQ(game->getTimeOfDay(), 12.0);
    steps(20);
    EXPECT_FLOAT_EQ(game->getStepLength(), 0.05f);
    EXPECT_NEAR(game->getTime().seconds, 1.0f, 1e-4f);
    // Another 60 seconds, 61 in all; the clock carries full minutes over, so minutes reads 1.
    steps(1200);
    EXPECT_EQ(game->getTime().minutes, 1);
    // RealToWorldTimeFactor 24: a real minute is 24 world minutes.
    EXPECT_NEAR(game->getTimeOfDay(), 12.0 + 61.0 * 24.0 / 3600.0, 1e-4);
}

TEST_F(GameTest, TheTimeOfDayWrapsPastMidnight)
{
    game->setTimeOfDay(23.99);
    // 0.02 hours of world time: 3 real seconds at factor 24.
    game->update(3.0f);
    EXPECT_NEAR(game->getTimeOfDay(), 0.01, 1e-9);
    game->setTimeOfDay(23.99);
    // One second adds 24 / 3600 hours, giving about 23.9967, just short of the wrap.
    game->update(1.0f);
    EXPECT_NEAR(game->getTimeOfDay(), 23.99 + 24.0 / 3600.0, 1e-9);
    // Sunrise starts at 5, sunset ends at 21.
    EXPECT_TRUE(game->isNight());
    // Night spans midnight: 4.9 is before sunrise and counts just as the late evening does.
    game->setTimeOfDay(4.9);
    EXPECT_TRUE(game->isNight());
    game->setTimeOfDay(12.0);
    EXPECT_FALSE(game->isNight());
}

TEST_F(GameTest, PlayersMarkTheirLevelsVisitedAndLeavingTheTownIsRemembered)
{
    // Three records cover levels 0 to 2, which makes level 9 further down one without a record.
    game->resizeLevelData(3);
    Entity* player = addAt(0, 100.0f, 100.0f, new Player());
    steps(10);
    EXPECT_FALSE(game->hasLeftStartLevel());
    // Seen at the start of the tenth step, before its clock advanced.
    EXPECT_NEAR(game->getLevelData(0)->lastVisited.seconds, 0.45f, 1e-4f);
    // Moving the player changes no record by itself; the next step notices the new level.
    player->setPosition(Position(2, Vector2(100.0f, 100.0f)));
    steps(1);
    EXPECT_TRUE(game->hasLeftStartLevel());
    EXPECT_NEAR(game->getLevelData(2)->lastVisited.seconds, 0.5f, 1e-4f);
    // The level left behind keeps its last visit time, since no player was there during the step.
    EXPECT_NEAR(game->getLevelData(0)->lastVisited.seconds, 0.45f, 1e-4f);
    // A level the records do not hold is no fault.
    player->setPosition(Position(9, Vector2(100.0f, 100.0f)));
    steps(1);
    player->setPosition(Position(0, Vector2(100.0f, 100.0f)));
    steps(1);
    // Once set, the flag survives the return to the town.
    EXPECT_TRUE(game->hasLeftStartLevel());
}

TEST_F(GameTest, ActiveActorsAreCountedOnlyWhenAsked)
{
    // Far from every player a monster sleeps; one that may not sleep stays awake.
    auto* awake = new Actor();
    awake->setCanSleep(false);
    addAt(0, 0.0f, 0.0f, awake);
    addAt(0, 0.0f, 0.0f, new Actor());
    addAt(0, 0.0f, 0.0f);
    ReportCapture capture;
    // With the variable unset, these steps must count nothing aloud, hence the empty capture.
    steps(13);
    EXPECT_EQ(capture.count(), 0u);
    gUserVarSystem->setString("ai_numActive", "1");
    game->update(0.05f);
    // Of the three entities one is counted: the second actor is asleep, and the plain Entity is no
    // actor.
    EXPECT_EQ(capture.joined(), "Active actors = 1\n");
}

TEST_F(GameTest, CreatingTwiceKeepsTheFirstGame)
{
    Entity* e = addAt(0, 0.0f, 0.0f);
    Game::create();
    EXPECT_EQ(gGame, game);
    // The entity still being in slot 0 shows that the second call neither replaced nor emptied the
    // Game.
    EXPECT_EQ(game->getEntity(0), e);
    EXPECT_NE(gClassInfoRegistry->findClass("Entity"), nullptr);
    EXPECT_EQ(gClassInfoRegistry->findClass("Entity")->getParent(), gClassInfoRegistry->findClass("Listener"));
}

TEST_F(GameTest, TheProjectileKindsAreNamed)
{
    const char* names[] = {"Normal", "Ring", "Beam", "Lob", "Straight", "StraightLob"};
    EXPECT_EQ(gProjectileTypeTable.count(), 6);
    EXPECT_EQ(gProjectileTypeTable.getEnumName(), "ProjectileType");
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(gProjectileTypeTable.numToName(static_cast<ProjectileType>(i)), names[i]);
        // Names and values must map both ways, so a name's place in this list has to equal its
        // enum value.
        EXPECT_EQ(gProjectileTypeTable.nameToNum(names[i]), i);
    }
    ReportCapture capture;
    // An unknown name falls back to Normal instead of giving an invalid value.
    EXPECT_EQ(gProjectileTypeTable.nameToNum("Boomerang"), kProjectileTypeNormal);
}

TEST_F(GameTest, ResetReturnsToTheEmptyStateButKeepsTheSettings)
{
    game->resizeLevelData(4);
    addAt(1, 10.0f, 10.0f, new Player());
    // The fade lasts five seconds and the 40 steps below only two, so the clear comes while it is
    // still unfinished.
    addAt(1, 10.0f, 10.0f)->fadeTo(0.0f, 5.0f);
    game->addUnlock("ClassHexer");
    Position taken;
    ASSERT_TRUE(game->takeRandomCovenantPosition(taken));
    game->setRunning(true);
    game->setFoodMultiplier(3.0f);
    steps(40);
    // Set after the steps, so the clock is well away from noon when the clear has to restore it.
    game->setTimeOfDay(3.0);

    game->clear();
    EXPECT_FALSE(game->isRunning());
    EXPECT_EQ(game->getStartLevel(), -1);
    EXPECT_FLOAT_EQ(game->getStepLength(), 0.0f);
    EXPECT_TRUE(game->getTime() == Time());
    EXPECT_DOUBLE_EQ(game->getTimeOfDay(), 12.0);
    EXPECT_FALSE(game->hasLeftStartLevel());
    EXPECT_EQ(game->countEntities(), 0);
    EXPECT_EQ(game->getNumPlayers(), 0);
    EXPECT_EQ(game->getNumQueuedEvents(), 0);
    EXPECT_EQ(game->getNumLevelData(), 0);
    EXPECT_EQ(game->getNumUnlocks(), 0);
    EXPECT_FLOAT_EQ(game->getFoodMultiplier(), 1.0f);
    // One position was taken above, leaving five; the full six show that the hand-out list was
    // refilled.
    EXPECT_EQ(game->getNumCovenantPositionsLeft(), 6);
    // This value comes from the database entry, not from play, so it must outlive the clear.
    EXPECT_EQ(game->getSpawnSteps(), 1);
}
