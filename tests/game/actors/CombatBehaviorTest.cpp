// The behaviours an actor turns on its enemy, each alone on a sample monster
// with the values of the case: the distances they run at, what they do when
// they start, and what stops them.
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/game/actors/ActorFixture.h"

namespace {

const char kJumpers[] = R"(
TestJumpers { Base Beasts ModelName "Monsters/testStillJump.mdl" }
TestStillJumper { Type MonsterType Archetype TestJumpers Name "$$GreyWolf$$" MinLevel 1 MaxLevel 9 Rarity Normal }
TestTimeless { Base Beasts ModelName "Monsters/testTimelessJump.mdl" }
TestTimelessJumper { Type MonsterType Archetype TestTimeless Name "$$GreyWolf$$" MinLevel 1 MaxLevel 9 Rarity Normal }
)";

class CombatBehaviorTest : public ActorTest {
protected:
    std::string extraDatabase() const override { return kJumpers; }

    // A monster of the type whose one behaviour is the given one, with the
    // player as its enemy.
    template <class B>
    B* alone(const char* typeName, float x, float y, B* behavior, ScriptedActor** out = nullptr)
    {
        auto* actor = spawn<ScriptedActor>(typeName, x, y);
        actor->only(behavior);
        if (out)
            *out = actor;
        return behavior;
    }
    static void engage(Actor* actor, Entity* enemy)
    {
        actor->addEnemy(enemy);
        actor->updateEnemyList(0.05f);
        ASSERT_EQ(actor->getEnemy(), enemy);
    }
    // The staged wolf figure with its jump changed, as a model of the test's own.
    void writeJumpModel(const char* name, const std::string& jump)
    {
        namespace fs = std::filesystem;
        std::ifstream in(tmp.path() / "app/Assets/Models/Monsters/wolf.mdl");
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The jump's block runs from its line to the first line that is a lone "}" at its depth.
        const size_t from = text.find("\tjump attack fps 20\n");
        ASSERT_NE(from, std::string::npos);
        const size_t to = text.find("\n\t}\n", from);
        ASSERT_NE(to, std::string::npos);
        text.replace(from, to + 4 - from, jump);
        std::ofstream(tmp.path() / "app/Assets/Models/Monsters" / name) << text;
    }
};

} // namespace

TEST_F(CombatBehaviorTest, EachRunsInItsBandOfDistances)
{
    TestFighter* player = addPlayer(1000, 1000);
    auto* ranged = alone("GreyWolf", 1240, 1000, new BehaviorRanged());
    ranged->data.minFireRange = 80;
    ranged->data.maxFireRange = 240;
    auto* approach = alone("GreyWolf", 1000, 1201, new BehaviorApproach());
    approach->data.maxOptimalRange = 100;
    approach->data.maxRange = 200;
    for (BehaviorBase* b : {static_cast<BehaviorBase*>(ranged), static_cast<BehaviorBase*>(approach)})
        engage(b->getActor(), player);
    struct Row {
        const char* what;
        BehaviorBase* behavior;
        Vector2 at;
        bool run, keepOn;
    };
    const Row rows[] = {
        {"fires at the far edge of its band", ranged, {1240, 1000}, true, true},
        {"not a hundredth beyond it", ranged, {1240.01f, 1000}, false, false},
        {"fires at the near edge", ranged, {1080, 1000}, true, true},
        {"not closer", ranged, {1079.99f, 1000}, false, false},
        {"walks up from beyond its start distance", approach, {1000, 1201}, true, true},
        {"not from it", approach, {1000, 1200}, false, true},
        {"keeps walking down to its stop distance", approach, {1000, 1100}, false, true},
        {"and stops closer", approach, {1000, 1099.9f}, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        row.behavior->getActor()->setPosition(Position(0, row.at));
        EXPECT_EQ(row.behavior->shouldRun(), row.run);
        EXPECT_EQ(row.behavior->shouldContinue(), row.keepOn);
    }
    // A shot plays its animation and waits out its time.
    ranged->data.projAnim = "throw";
    ranged->data.projAttackSpeed = 2.0f;
    ranged->getActor()->setPosition(Position(0, Vector2(1200, 1000)));
    ranged->think(0.05f);
    EXPECT_TRUE(ranged->getActor()->isPlayingAnimation("throw"));
    ranged->getActor()->playIdleAnimation(true);
    ranged->think(0.05f);
    EXPECT_FALSE(ranged->getActor()->isPlayingAnimation("throw")) << "the shot timer runs";
}

TEST_F(CombatBehaviorTest, RetreatFleesUnlessItHatesOrIsTargeted)
{
    TestFighter* player = addPlayer(1000, 1000);
    ScriptedActor* archer = nullptr;
    auto* retreat = alone("BarrowBowman", 1050, 1000, new BehaviorRetreat(), &archer);
    retreat->loadData(archer->getArchetype());
    ASSERT_FLOAT_EQ(retreat->data.retreatTime, 4.0f);
    retreat->data.minRange = 100;
    engage(archer, player);
    EXPECT_TRUE(retreat->shouldRun()) << "too close";
    retreat->data.dontRunWhenTargeted = true;
    player->enemy = archer;
    EXPECT_FALSE(retreat->shouldRun()) << "the enemy has it in its sights";
    player->enemy = nullptr;
    retreat->data.dontRunWhenHateEnemy = true;
    archer->addThreat(player, 1.0f, kThreatPlain);
    EXPECT_FALSE(retreat->shouldRun()) << "it hates the one who hurt it";
    retreat->data.dontRunWhenHateEnemy = false;
    // Low health sends it off from any distance.
    archer->setPosition(Position(0, Vector2(1300, 1000)));
    EXPECT_FALSE(retreat->shouldRun());
    retreat->data.lowHealth = 0.5f;
    archer->setHealth(archer->getMaxHealth() / 3);
    EXPECT_TRUE(retreat->shouldRun());
    // It runs off away from the enemy, and its end starts the cool-down.
    steps(40);
    EXPECT_GT(archer->getDistance(player, false), 300.0f);
    EXPECT_EQ(archer->getCurrentBehavior(), nullptr) << "finished on arrival, then cooling down";
    EXPECT_FALSE(retreat->shouldRun());
}

TEST_F(CombatBehaviorTest, TeleportAndSuicideActInTheirStart)
{
    TestFighter* player = addPlayer(1000, 1000);
    ScriptedActor* hexer = nullptr;
    auto* teleport = alone("BarrowHexer", 1040, 1000, new BehaviorTeleport(), &hexer);
    teleport->data.minRange = 100;
    engage(hexer, player);
    EXPECT_TRUE(teleport->shouldRun());
    hexer->think(0.05f);
    EXPECT_NEAR(hexer->getPosition().x, 1240.0f, 16.0f) << "200 on, away from the enemy";
    hexer->think(0.05f);
    EXPECT_EQ(hexer->getCurrentBehavior(), nullptr) << "one step only";
    // Against a wall, the nearest spot it can stand on within three rings.
    hexer->setPosition(Position(0, Vector2(1040, 1000)));
    hexer->setMovePosition(hexer->getPosition());
    const Position aim = hexer->getPosition() + Vector2(200, 0);
    const float g = gGameDefinitions->getGridSize();
    const float o = gGameDefinitions->getGridOffset();
    const int cx = static_cast<int>((aim.x - o) / g + 0.5f);
    const int cy = static_cast<int>((aim.y - o) / g + 0.5f);
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            wall(*field, cx + dx, cy + dy);
    teleport->data.teleportTime = 0.0f;
    teleport->start();
    EXPECT_TRUE(game->isPositionFree(hexer->getPosition(), hexer, 0));
    EXPECT_GT(hexer->getPosition().getDistanceTo(aim), 16.0f);
    EXPECT_LT(hexer->getPosition().getDistanceTo(aim), 4.0f * g * 1.5f);

    // Suicide: dead at the enemy's side.
    ScriptedActor* wolf = nullptr;
    auto* suicide = alone("GreyWolf", 1000, 1030, new BehaviorSuicide(), &wolf);
    suicide->data.maxSuicideRange = 40;
    engage(wolf, player);
    EXPECT_TRUE(suicide->shouldRun());
    wolf->think(0.05f);
    EXPECT_EQ(wolf->getHealth(), 0);
}

TEST_F(CombatBehaviorTest, ASpawnerCallsUpOnAFreeCellAndCoolsDownEvenWhenWalledIn)
{
    TestFighter* player = addPlayer(1000, 1000);
    ScriptedActor* cairn = nullptr;
    auto* spawner = alone("RattlingCairn", 1000, 1150, new BehaviorSpawner(), &cairn);
    spawner->loadData(cairn->getArchetype());
    ASSERT_NE(spawner->data.spawnEntity, nullptr) << "CairnWisp is an Actor entry";
    engage(cairn, player);
    // It calls a wisp onto a free cell beside it, which ends its run and
    // starts the cool-down (30 to 33 s).
    const int before = game->countEntities();
    int attempts = 0;
    for (int i = 0; i < 40 && attempts == 0; ++i) {
        steps(1);
        if (cairn->getCurrentBehavior() == spawner)
            ++attempts;
    }
    EXPECT_EQ(attempts, 1);
    EXPECT_EQ(game->countEntities(), before + 1);
    EXPECT_FALSE(spawner->shouldRun()) << "cooling down";
    steps(5);
    EXPECT_EQ(cairn->getCurrentBehavior(), nullptr);

    // Walled in on all eight sides: nothing comes, but the cool-down starts all the same.
    const float g = gGameDefinitions->getGridSize();
    const float o = gGameDefinitions->getGridOffset();
    const int cx = static_cast<int>((cairn->getPosition().x - o) / g + 0.5f);
    const int cy = static_cast<int>((cairn->getPosition().y - o) / g + 0.5f);
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (dx || dy)
                wall(*field, cx + dx, cy + dy);
    BehaviorSpawner walled;
    walled.setActor(cairn);
    walled.loadData(cairn->getArchetype());
    ASSERT_TRUE(walled.shouldRun());
    walled.start();
    EXPECT_EQ(game->countEntities(), before + 1);
    EXPECT_FALSE(walled.shouldRun());
}

TEST_F(CombatBehaviorTest, AJumpLandsBesideTheEnemyUnlessItsFigureCannotTimeIt)
{
    writeJumpModel("testStillJump.mdl", "\tjump attack fps 20\n\t{\n\t}\n");
    writeJumpModel("testTimelessJump.mdl", "\tjump attack fps 0\n\t{\n\t\tserver\n\t\t{\n\t\t\t3 startMarker\n"
                                           "\t\t\t9 endMarker\n\t\t\tlast done\n\t\t}\n\t}\n");
    TestFighter* player = addPlayer(1000, 1000);
    struct Row {
        const char* what;
        const char* type;
        bool lands;
    };
    const Row rows[] = {
        {"markers three and nine at 20 a second", "GreyWolf", true},
        {"no markers: both frames equal", "TestStillJumper", false},
        {"no frame rate to time the flight by", "TestTimelessJumper", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ScriptedActor* jumper = nullptr;
        auto* jump = alone(row.type, 1150, 1000, new BehaviorJump(), &jumper);
        jump->data.minRange = 80;
        jump->data.maxRange = 220;
        jump->data.attemptTime = 4;
        jump->data.attemptChance = 1;
        engage(jumper, player);
        const Position from = jumper->getPosition();
        // Awake at the first activity check, and the leap is chosen in that step.
        for (int i = 0; i < 20 && !jumper->isActive(); ++i)
            steps(1);
        steps(1);
        EXPECT_EQ(jumper->getCurrentBehavior() == jump, row.lands) << "in the air, or finished at once";
        steps(20);
        if (row.lands) {
            EXPECT_LT(jumper->getDistance(player, false), 60.0f);
        } else {
            EXPECT_FLOAT_EQ(jumper->getPosition().x, from.x);
        }
        EXPECT_FALSE(jump->shouldRun()) << "the attempt timer runs";
        game->deleteEntity(jumper, true);
    }
}

TEST_F(CombatBehaviorTest, AChaseLongerThanChaseTimeIsGivenUp)
{
    TestFighter* player = addPlayer(600, 1000);
    Actor* skeleton = spawn("BarrowSkeleton", 520, 1000);
    settle();
    ASSERT_EQ(skeleton->getEnemy(), player);
    // The player walks off faster than the dead can follow.
    int gaveUpAt = -1;
    for (int i = 0; i < 240 && gaveUpAt < 0; ++i) {
        player->setPosition(player->getPosition() + Vector2(7.5f, 0.0f));
        steps(1);
        if (skeleton->getNumEnemies() == 0)
            gaveUpAt = i;
    }
    ASSERT_GE(gaveUpAt, 0);
    const float chaseTime = static_cast<BehaviorMelee*>(skeleton->getBehaviors()[1])->data.chaseTime;
    EXPECT_NEAR(static_cast<float>(gaveUpAt) * 0.05f, chaseTime, 0.6f);
    // It turns away: the player it gave up on, walking on, stays out of its
    // list (standing within sight it may be noticed again by chance).
    for (int i = 0; i < 60; ++i) {
        player->setPosition(player->getPosition() + Vector2(7.5f, 0.0f));
        steps(1);
    }
    EXPECT_EQ(skeleton->getNumEnemies(), 0);
    EXPECT_NE(skeleton->getCurrentBehaviorType(), kActorBehaviorMelee);
}
