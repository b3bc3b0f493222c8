// Projectiles on an open level: their definitions, creation, the six flights,
// hits, rings and cones, beam chains, reflection, explosions that make more
// projectiles, what clients receive and the creator's long jumps.
#include <cmath>

#include "tests/game/actors/WorldObjectFixture.h"
#include "tests/support/ReportCapture.h"

namespace {

class ProjectileTest : public WorldObjectTest {
protected:
    std::string extraDatabase() const override
    {
        // An entry with a Base takes over what it does not set itself, so TestLongSpear is a
        // ThrownSpear with another Life. The short lives are meant in steps: 0.1 is two, 0.2 is
        // four. The lobs at speed 1000 cover 50 units a step, more than the one cell they are
        // aimed across, so they land on their first step.
        return R"(
TestZigzag { Type Projectile ProjectileType Zigzag Speed 100 }
TestNoType { Type Projectile Speed 100 }
TestBadBeam { Type Projectile ProjectileType Normal Speed 100 BeamAttack 1 Beam "NoSuchBeam" }
TestEndlessRing { Type Projectile ProjectileType Ring Speed 50 }
TestEndlessBeam { Type Projectile ProjectileType Beam }
TestStillBolt { Type Projectile ProjectileType Normal }
TestBlastBolt { Base BaseProj Explosion "Effects/burst.mdl" ExplosionProjectile EmberRing }
TestLongSpear { Base ThrownSpear Life 0.1 }
TestWanderSpear { Base ThrownSpear DirectionChangeChance 1 Life 0.2 }
TestAimedSpear { Base ThrownSpear UseOriginalPositions 1 }
TestBeamBolt { Base BaseProj Speed 1000 BeamAttack 1 Beam "ForkedLightning" }
TestSelfBlast { Base BaseProj ProjectileType Lob Speed 1000 ExplosionProjectile TestSelfBlast }
TestLoopA { Base BaseProj ProjectileType Lob Speed 1000 ExplosionProjectile TestLoopB }
TestLoopB { Base BaseProj ProjectileType Lob Speed 1000 ExplosionProjectile TestLoopA }
)";
    }

    // A new projectile of the entry, loaded and nothing else.
    static std::unique_ptr<Projectile> loaded(const char* name)
    {
        // Never added to the game, so only setDefinition has run on it. The caller owns it: where
        // the result is not kept, it is destroyed at the end of the statement.
        auto p = std::make_unique<Projectile>();
        p->setDefinition(gDatabase->findEntry(name));
        return p;
    }
    // Direction 2 faces along +x, towards higher cell numbers, and shots without a target set off
    // that way.
    static Shooter* shooter(int cx, int cy, Direction facing = 2)
    {
        Shooter* s = creature<Shooter>(cx, cy);
        s->setDirection(facing);
        return s;
    }
    // A foe is a creature in the shooter's attackable set; a plain creature() is one that rings
    // leave alone. Health 0 gives a target that is already dead.
    static QueryCreature* foeOf(Shooter* s, int cx, int cy, int health = 10)
    {
        QueryCreature* c = creature(cx, cy, health);
        s->attackable.insert(c);
        return c;
    }
    static int count(const std::vector<int>& records) { return static_cast<int>(records.size()); }
    // Includes a shot that has hit and waits for its deletion at the next step.
    static int projectiles() { return static_cast<int>(all<Projectile>(kNetworkObjectTypeProjectile).size()); }
};

} // namespace

// Each row loads its definition twice: the first load has to give the listed error or warning, the
// second no warning. An entry must not be loaded before its row, or its warning is already spent.
// An unknown or missing ProjectileType is an error but still leaves a projectile of the normal
// type.
TEST_F(ProjectileTest, DefinitionsReportWhatTheyCannotUseAndWarnOfEndlessOnesOnce)
{
    struct Row {
        const char* entry;
        ProjectileType type;
        const char* error;   // the first error line, empty for none
        const char* warning; // the first warning line, empty for none
    };
    // clang-format off
    const Row rows[] = {
        {"BaseProj",        kProjectileTypeNormal,      "", ""},
        {"HurledStone",     kProjectileTypeStraightLob, "", ""},
        {"TestZigzag",      kProjectileTypeNormal,      "Unknown ProjectileType name Zigzag\n", ""},
        {"TestNoType",      kProjectileTypeNormal,      "Unknown ProjectileType name \n", ""},
        {"TestBadBeam",     kProjectileTypeNormal,      "Unknown beam - NoSuchBeam!\n", ""},
        {"TestEndlessRing", kProjectileTypeRing,        "", "Projectile TestEndlessRing never ends by itself (no Life)\n"},
        {"TestEndlessBeam", kProjectileTypeBeam,        "", "Projectile TestEndlessBeam never ends by itself (no Life)\n"},
        {"TestStillBolt",   kProjectileTypeNormal,      "", "Projectile TestStillBolt never ends by itself (no Speed)\n"},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.entry);
        ReportCapture capture;
        auto p = loaded(row.entry);
        EXPECT_EQ(p->getProjectileType(), row.type);
        const std::vector<String> errors = capture.errors();
        const std::vector<String> warnings = capture.at(kPrintWarning);
        EXPECT_EQ(errors.empty() ? String() : errors[0], String(row.error));
        EXPECT_EQ(warnings.empty() ? String() : warnings[0], String(row.warning));
        // One warning per definition: the second of a kind stays quiet.
        capture.clear();
        loaded(row.entry);
        EXPECT_TRUE(capture.at(kPrintWarning).empty());
    }
    EXPECT_EQ(loaded("TestBadBeam")->getBeamDefinition(), nullptr);
    EXPECT_EQ(loaded("TestBeamBolt")->getBeamDefinition(), gDatabase->findEntry("ForkedLightning"));
    // Life starts the life timer at load; a definition without it leaves the timer still.
    EXPECT_FLOAT_EQ(loaded("EmberRing")->getLifeTimer().getRemaining(), 1.5f);
    EXPECT_FALSE(loaded("BaseProj")->getLifeTimer().isActive());
}

// A missing source and an unknown entry both give null and leave nothing in the game. A bolt
// starts at its source, while a beam lies on its target from the start.
TEST_F(ProjectileTest, CreationNeedsASourceAndAnEntryAndPlacesBeamsOnTheirTarget)
{
    Shooter* s = shooter(40, 40);
    QueryCreature* foe = foeOf(s, 60, 40);
    EXPECT_EQ(fire("BaseProj", nullptr, foe), nullptr);
    EXPECT_EQ(fire("NoSuchProjectile", s, foe), nullptr);
    EXPECT_EQ(projectiles(), 0);

    Projectile* bolt = fire("BaseProj", s, foe);
    ASSERT_NE(bolt, nullptr);
    EXPECT_EQ(game->getEntity(bolt->getEntityNumber()), bolt);
    EXPECT_EQ(bolt->getPosition().toVector2(), s->getPosition().toVector2());
    // A shot made by fire() is the root of its own chain. Links made later point to the first
    // beam, and a beam made by a hit has no root.
    EXPECT_EQ(bolt->getChainRoot(), bolt);
    EXPECT_EQ(bolt->getNetworkObjectType(), kNetworkObjectTypeProjectile);
    EXPECT_FALSE(bolt->shouldSave());

    Projectile* beam = fire("ForkedLightning", s, foe);
    ASSERT_NE(beam, nullptr);
    EXPECT_EQ(beam->getPosition().toVector2(), foe->getPosition().toVector2());
    EXPECT_TRUE(beam->hasHit(foe)) << "a beam's target counts as reached by its chain";
}

TEST_F(ProjectileTest, AHomingShotEndsWithItsTargetGoneButFollowsADeadOne)
{
    Shooter* s = shooter(40, 40);
    QueryCreature* foe = foeOf(s, 60, 40);
    SafePtr<Projectile> bolt = fire("TestBlastBolt", s, foe);
    const float startX = bolt->getPosition().x;
    steps(2);
    // At speed 300 a step is 15 units, so two steps make 30.
    EXPECT_NEAR(bolt->getPosition().x - startX, 2 * 0.05f * 300.0f, 0.01f);
    EXPECT_EQ(bolt->getDirection(), 2);

    // Gone from the game: the shot goes at its next step, without hit or explosion.
    game->deleteEntity(foe, true);
    steps(2);
    EXPECT_FALSE(bolt);
    EXPECT_TRUE(s->records.empty());
    EXPECT_EQ(countModel("Models/Effects/burst.mdl"), 0);
    EXPECT_EQ(projectiles(), 0);

    // A target that merely died stays the target and is hit.
    QueryCreature* corpse = foeOf(s, 60, 40, 0);
    bolt = fire("TestBlastBolt", s, corpse);
    // The 320 units take about 22 steps at 15 a step. 30 steps leave time for the hit and the
    // deletion after it, while the ring, with its Life of 1.5 seconds or 30 steps, is still there
    // to be found.
    steps(30);
    EXPECT_FALSE(bolt);
    EXPECT_EQ(count(s->records), 1);
    EXPECT_EQ(countModel("Models/Effects/burst.mdl"), 1);
    const std::vector<Projectile*> rings = all<Projectile>(kNetworkObjectTypeProjectile);
    ASSERT_EQ(rings.size(), 1u) << "the explosion's ring";
    EXPECT_EQ(rings[0]->getName(), "EmberRing");
    EXPECT_EQ(rings[0]->getSource(), s);
}

// The aim is 8 units away, less than one step of either shot: 15 units for BaseProj, 11 for the
// flask. The shot hits from where it is instead of flying past, so its position must not change.
// Hit and deletion take two steps: after the first the shot is still in the game with its hit
// recorded, after the second it is gone.
TEST_F(ProjectileTest, AStepThatWouldOvershootHitsWithoutMoving)
{
    for (const char* name : {"BaseProj", "FireFlask"}) {
        SCOPED_TRACE(name);
        Shooter* s = shooter(40, 40);
        Position aim = s->getPosition();
        aim.x += 8.0f;
        // A homing shot needs its target; a lob flies to the point.
        Entity* target = nullptr;
        if (std::string(name) == "BaseProj")
            target = addAt(0, aim.x, aim.y, new QueryCreature());
        SafePtr<Projectile> shot = fire(name, s, target, aim);
        const Position start = shot->getPosition();
        steps(1);
        ASSERT_TRUE(shot) << "deleted at the next step";
        EXPECT_EQ(shot->getPosition().toVector2(), start.toVector2());
        EXPECT_EQ(count(s->records), 1);
        steps(1);
        EXPECT_FALSE(shot);
        // Both rounds use the same cells, so the first shooter and target have to be gone before
        // the second begins.
        game->deleteEntity(s, true);
        if (target)
            game->deleteEntity(target, true);
        steps(2);
    }
}

TEST_F(ProjectileTest, LobsRiseToHalfwayAndStraightLobsFlyToWhereTheTargetStood)
{
    Shooter* s = shooter(40, 40);
    Position aim = cell(60, 40);
    SafePtr<Projectile> flask = fire("FireFlask", s, nullptr, aim);
    // Half of the 20 cells, which are 320 units. The flask climbs until it has covered this much
    // and then falls.
    EXPECT_FLOAT_EQ(flask->getHalfDistance(), 160.0f);
    float peak = 0.0f;
    float previous = 0.0f;
    bool fell = false;
    while (flask) {
        steps(1);
        // The step may have landed the flask and deleted it, so the pointer is tested again before
        // it is read.
        if (!flask)
            break;
        const float h = flask->getHeight();
        const float travelled = flask->getPosition().x - s->getPosition().x;
        // The turn comes near 160 units, somewhere within a step of 11, so the climb is checked
        // only up to 150 and the fall only past 175.
        if (travelled < 150.0f) {
            EXPECT_GT(h, previous) << "rising over the first half";
        }
        if (travelled > 175.0f && h < previous)
            fell = true;
        peak = std::max(peak, h);
        previous = h;
    }
    EXPECT_TRUE(fell);
    // The flask is halfway after 160 / 220 seconds, about 0.73, and climbing at 120 units a second
    // takes it to about 87. The tolerance of 6 is the climb of a single step.
    EXPECT_NEAR(peak, 160.0f / 220.0f * 120.0f, 6.0f);
    // It splashed into its ring where it landed.
    const std::vector<Projectile*> splash = all<Projectile>(kNetworkObjectTypeProjectile);
    ASSERT_EQ(splash.size(), 1u);
    EXPECT_EQ(splash[0]->getName(), "FlaskSplash");
    // The last step hits without moving, so the flask may land up to one step of 11 units short of
    // its aim.
    EXPECT_NEAR(splash[0]->getPosition().x, aim.x, 11.0f);

    QueryCreature* foe = foeOf(s, 50, 40);
    const Position stood = foe->getPosition();
    Projectile* stone = fire("HurledStone", s, foe);
    // A straight lob keeps the point where the target stood and not the target, so moving the foe
    // later must not change its aim.
    EXPECT_EQ(stone->getTarget(), nullptr);
    EXPECT_EQ(stone->getTargetPosition().toVector2(), stood.toVector2());
    const float half = 0.5f * 160.0f;
    EXPECT_FLOAT_EQ(stone->getHalfDistance(), half);
    // With 160 units to fly the half is 80, and 80 / 1.5 * 20 gives a starting vertical speed of
    // about 1067.
    EXPECT_FLOAT_EQ(stone->getVerticalSpeed(), half / 1.5f * 20.0f);
    foe->setPosition(cell(50, 50));
    const float v0 = stone->getVerticalSpeed();
    steps(1);
    // The height grows by the speed before the speed is lowered: after one step it equals v0,
    // while the speed has already lost 0.05 * 20 = 1.
    EXPECT_FLOAT_EQ(stone->getHeight(), v0);
    EXPECT_FLOAT_EQ(stone->getVerticalSpeed(), v0 - 0.05f * 20.0f);
    EXPECT_EQ(stone->getAimPosition().toVector2(), stood.toVector2());
}

// The Life of 0.1 seconds would end TestLongSpear after two steps, but it counts only for shots
// that change direction. After four steps the spear is therefore still flying, 80 units out at 20
// a step. The wall, 12 cells or 192 units away, ends it and is recorded as a hit.
TEST_F(ProjectileTest, StraightShotsFlyUntilTheyStrikeAndOnlyWanderingOnesExpire)
{
    wall(*field, 52, 40);
    Shooter* s = shooter(40, 40, 2);
    SafePtr<Projectile> spear = fire("TestLongSpear", s, nullptr);
    const float y = spear->getPosition().y;
    steps(4);
    ASSERT_TRUE(spear) << "its Life is ignored without wandering";
    EXPECT_GT(spear->getPosition().x, s->getPosition().x + 60.0f);
    EXPECT_FLOAT_EQ(spear->getPosition().y, y);
    steps(20);
    EXPECT_FALSE(spear) << "it struck the wall";
    EXPECT_EQ(count(s->records), 1);

    // A solid creature in the way is struck; the source itself never is.
    QueryCreature* blocker = creature(46, 60);
    // The blocker is not in this shooter's attackable set: being in the way is enough for a hit.
    // It stands 96 units off, about five steps of the ten.
    Shooter* t = shooter(40, 60, 2);
    spear = fire("ThrownSpear", t, nullptr);
    steps(10);
    EXPECT_FALSE(spear);
    EXPECT_EQ(count(t->records), 1);
    EXPECT_TRUE(blocker->isAlive());

    // A DirectionChangeChance of 1 makes the shot wander, and its Life then counts: 0.2 seconds
    // are four steps, and six leave room for the deletion.
    SafePtr<Projectile> wanderer = fire("TestWanderSpear", shooter(40, 80), nullptr);
    steps(6);
    EXPECT_FALSE(wanderer) << "a wandering shot ends with its Life";
}

// UseOriginalPositions sends the shot along the line from the shooter to where the target stood.
// Without a target there is no such line, and normalising a zero vector would put NaN into the
// position, so the shot has to fall back on its facing. At 400 units a second it is then 40 units
// further along x after two steps.
TEST_F(ProjectileTest, AStraightShotAimedAtNothingKeepsToItsFacing)
{
    Shooter* s = shooter(40, 40, 2);
    SafePtr<Projectile> spear = fire("TestAimedSpear", s, nullptr);
    const Position start = spear->getPosition();
    steps(2);
    ASSERT_TRUE(spear);
    EXPECT_FALSE(std::isnan(spear->getPosition().x));
    EXPECT_NEAR(spear->getPosition().x - start.x, 2 * 0.05f * 400.0f, 0.01f);
    EXPECT_FLOAT_EQ(spear->getPosition().y, start.y);

    // With a target it keeps to the line towards where the target stood.
    QueryCreature* foe = foeOf(s, 40, 70);
    spear = fire("TestAimedSpear", s, foe);
    // The foe moves only after the shot is made. A shot that followed it would gain x; this one
    // gains 40 units of y in two steps and no x.
    foe->setPosition(cell(70, 70));
    steps(2);
    EXPECT_NEAR(spear->getPosition().x, start.x, 0.01f);
    EXPECT_GT(spear->getPosition().y, start.y + 30.0f);
}

TEST_F(ProjectileTest, RingsHitEachFoeOnceAndConesOnlyAhead)
{
    Shooter* s = shooter(40, 40, 2);
    QueryCreature* east = foeOf(s, 43, 40);
    QueryCreature* west = foeOf(s, 37, 40);
    QueryCreature* north = foeOf(s, 40, 43);
    QueryCreature* friendly = creature(40, 37);
    // The torch is in the attackable set like the foes, so only its kind can keep the ring from
    // hitting it.
    QueryCreature* torch = foeOf(s, 44, 44);
    torch->kind = kNetworkObjectTypeTorch;
    SafePtr<Projectile> ring = fire("EmberRing", s, nullptr);
    // After 12 of the ring's 30 steps its hit list can still be read. The 30 further steps outlast
    // it, and the count of 3 at the end shows that no foe was hit twice and that the friendly
    // creature and the torch were not reached later either.
    steps(12);
    EXPECT_TRUE(ring->hasHit(east));
    EXPECT_TRUE(ring->hasHit(west));
    EXPECT_TRUE(ring->hasHit(north));
    EXPECT_FALSE(ring->hasHit(friendly));
    EXPECT_FALSE(ring->hasHit(torch)) << "torches are skipped without CanHitTorches";
    EXPECT_EQ(count(s->records), 3);
    steps(30);
    EXPECT_FALSE(ring) << "ended by its Life";
    EXPECT_EQ(count(s->records), 3) << "each foe once";

    // A still cone of 90 degrees reaches 45 degrees either side of its facing,
    // every DamageTime, with the damage spread over its Life once.
    Shooter* breather = shooter(40, 80, 2);
    // Posts that stand every period of the cold.
    auto post = [&](int cx, int cy) {
        auto* e = new QueryEntity();
        e->setRadius(4.0f);
        e->setMaxHealth(1000);
        e->setHealth(1000);
        breather->attackable.insert(place(e, cx, cy));
        return e;
    };
    // Seen from the breather, the first post lies straight ahead, the second 48 units on and 16
    // across, about 18 degrees off, and the third at 90 degrees. Only the first two are within the
    // 45.
    QueryEntity* ahead = post(43, 80);
    QueryEntity* aside = post(43, 81);
    QueryEntity* above = post(40, 83);
    SafePtr<Projectile> cone = fire("FrostBreath", breather, nullptr, Position(), DamageList(10, 20, kDamageTypeCold));
    int min = 0, max = 0;
    // The list handed in held 10 to 20. The cone holds half of that as soon as it is made, before
    // its first step.
    cone->getDamage().getRange(kDamageTypeCold, min, max);
    EXPECT_EQ(min, 5);
    EXPECT_EQ(max, 10);
    std::vector<int> hitsOf(3, 0);
    while (cone) {
        steps(1);
        if (!cone)
            break;
        // hitsOf counts the steps after which a post was marked, in the order ahead, aside, above.
        // The hits themselves are in the records: two posts times four periods make 8.
        int i = 0;
        for (QueryEntity* c : {ahead, aside, above})
            hitsOf[static_cast<size_t>(i++)] += cone->hasHit(c) ? 1 : 0;
    }
    // Each damage step empties the list, so an entity is marked once per period.
    EXPECT_EQ(count(breather->records), 8) << "two entities, four periods";
    EXPECT_EQ(hitsOf[2], 0);
    EXPECT_GT(hitsOf[0], 30);
    EXPECT_EQ(hitsOf[0], hitsOf[1]);
}

// The root's hit list covers the whole chain, so root->hasHit also answers for the links. The
// beams go from first to second to third, 96 units each time. With three beams the chain is full,
// and fourth stays untouched although it is just as near to third.
TEST_F(ProjectileTest, ChainsHoldMaxChainsBeamsAndNeverReturnToWhatTheyReached)
{
    Shooter* s = shooter(40, 40);
    // The models supply the tags at which the beam starts and ends. The client test sets none on
    // its shooter and gets -1 for the start.
    s->setModel("Chars/warden.mdl");
    QueryCreature* first = foeOf(s, 60, 40);
    QueryCreature* second = foeOf(s, 66, 40);
    QueryCreature* third = foeOf(s, 72, 40);
    QueryCreature* fourth = foeOf(s, 78, 40);
    first->setModel("Monsters/generic.mdl");
    SafePtr<Projectile> root = fire("ForkedLightning", s, first);
    EXPECT_EQ(root->getSourceTag(), s->getTagIndex("WeaponTag"));
    EXPECT_GE(root->getSourceTag(), 0);
    EXPECT_EQ(root->getTargetTag(), first->getTagIndex("Overhead"));
    int most = 0;
    for (int i = 0; i < 11; ++i) {
        steps(1);
        // The highest count is kept, so that a fourth beam would be noticed even if it ended
        // before the loop does.
        most = std::max(most, projectiles());
    }
    EXPECT_EQ(most, 3) << "the first beam and two links";
    EXPECT_TRUE(root->hasHit(first));
    EXPECT_TRUE(root->hasHit(second));
    EXPECT_TRUE(root->hasHit(third));
    EXPECT_FALSE(root->hasHit(fourth));
    for (Projectile* link : all<Projectile>(kNetworkObjectTypeProjectile)) {
        EXPECT_EQ(link->getChainRoot(), root.get());
        EXPECT_EQ(link->getSource(), s);
        // The first beam has depth 0, so depth 2 is the last of three and makes no further link.
        if (link->getChainDepth() == 2) {
            EXPECT_EQ(link->getTarget(), third);
            EXPECT_EQ(link->getBeamStart(), second) << "drawn from the target before it";
            EXPECT_FALSE(link->hasChained());
        }
    }
    steps(10);
    EXPECT_EQ(projectiles(), 0) << "each beam ends with its Life";

    // A hit that makes a beam gives it no chain.
    SafePtr<Projectile> bolt = fire("TestBeamBolt", s, fourth);
    // At 50 units a step the bolt needs about 13 steps for the 608 units. The loop stops once it
    // is gone, so the beam made by its hit is still alive to be looked at.
    for (int i = 0; i < 20 && bolt; ++i)
        steps(1);
    EXPECT_FALSE(bolt);
    const std::vector<Projectile*> made = all<Projectile>(kNetworkObjectTypeProjectile);
    ASSERT_EQ(made.size(), 1u);
    Projectile* beam = made[0];
    EXPECT_EQ(beam->getName(), "ForkedLightning");
    EXPECT_EQ(beam->getTarget(), fourth);
    EXPECT_EQ(beam->getChainRoot(), nullptr);
}

// reverse() swaps source and target, so the hit goes into the reflector's records and the first
// shooter's stay empty. Each is in the other's attackable set, as the shot has to find a foe
// whichever way it flies.
TEST_F(ProjectileTest, AReversedShotTurnsOnItsSource)
{
    Shooter* s = shooter(40, 40);
    Shooter* reflector = shooter(60, 40);
    s->attackable.insert(reflector);
    reflector->attackable.insert(s);
    SafePtr<Projectile> bolt = fire("BaseProj", s, reflector);
    // Three steps take the bolt 45 units out, and ten more are ample for the way back and the
    // deletion.
    steps(3);
    bolt->reverse();
    bolt->addDamageMultiplier(0.5f);
    EXPECT_EQ(bolt->getSource(), reflector);
    EXPECT_EQ(bolt->getTarget(), s);
    // The 0.5 is added to the starting multiplier of 1, not multiplied with it.
    EXPECT_FLOAT_EQ(bolt->getDamageMultiplier(), 1.5f);
    steps(10);
    EXPECT_FALSE(bolt);
    EXPECT_TRUE(s->records.empty());
    EXPECT_EQ(count(reflector->records), 1) << "the reflector is credited";
    // Without both ends nothing changes.
    Position aim = cell(60, 60);
    SafePtr<Projectile> lone = fire("BaseProj", s, nullptr, aim);
    lone->reverse();
    EXPECT_EQ(lone->getSource(), s);
}

// A projectile made by an explosion carries the lineage of definitions that led to it, and an
// explosion makes nothing whose definition has already come up. TestSelfBlast names itself and so
// ends with its first hit, which keeps the count at 1.
TEST_F(ProjectileTest, AnExplosionThatComesBackToItsOwnDefinitionStops)
{
    Shooter* s = shooter(40, 40);
    Position aim = cell(41, 40);
    fire("TestSelfBlast", s, nullptr, aim);
    int most = 0;
    for (int i = 0; i < 10; ++i) {
        steps(1);
        most = std::max(most, projectiles());
    }
    EXPECT_EQ(most, 1);
    EXPECT_EQ(projectiles(), 0);

    // A makes B with one entry in its lineage. B would make A, which is in that lineage, so it
    // ends there; otherwise the two would go on making each other.
    fire("TestLoopA", s, nullptr, aim);
    int madeB = 0;
    for (int i = 0; i < 10; ++i) {
        steps(1);
        for (Projectile* p : all<Projectile>(kNetworkObjectTypeProjectile))
            if (p->getName() == "TestLoopB") {
                ++madeB;
                EXPECT_EQ(p->getExplosionLineage().count(), 1);
            }
    }
    EXPECT_GE(madeB, 1);
    EXPECT_EQ(projectiles(), 0) << "B does not make A again";
}

TEST_F(ProjectileTest, ClientsGetTheBeamsEndsAndSeeABeamWhereverItsEndsAre)
{
    Shooter* s = shooter(40, 40);
    QueryCreature* foe = foeOf(s, 60, 40);
    Entity* player = creature(10, 10);
    Projectile* beam = fire("ForkedLightning", s, foe);
    Projectile* bolt = fire("BaseProj", s, foe);
    bolt->setHeight(12.5f);

    struct Decoded {
        bool beam;
        int start, startTag, target, targetTag;
        float height;
    };
    // Reads in the order writeKindData writes: beam flag, start entity and tag, target entity and
    // tag, height. Entity numbers take 12 bits and tags 32, and a change of order or width on one
    // side alone shifts everything after it.
    auto decode = [](const Projectile* p) {
        PackedData stream;
        p->writeKindData(stream);
        stream.rewind();
        Decoded d{};
        d.beam = stream.readBool();
        d.start = stream.readInt(12);
        d.startTag = stream.readInt(32);
        d.target = stream.readInt(12);
        d.targetTag = stream.readInt(32);
        d.height = stream.readFloat();
        EXPECT_FALSE(stream.isBad());
        return d;
    };
    const Decoded b = decode(beam);
    EXPECT_TRUE(b.beam);
    EXPECT_EQ(b.start, s->getEntityNumber()) << "the source without a beam start";
    EXPECT_EQ(b.target, foe->getEntityNumber());
    EXPECT_EQ(b.startTag, -1);
    const Decoded n = decode(bolt);
    EXPECT_FALSE(n.beam);
    EXPECT_EQ(n.start, -1);
    EXPECT_EQ(n.startTag, -1);
    EXPECT_EQ(n.target, -1);
    EXPECT_EQ(n.targetTag, -1);
    EXPECT_FLOAT_EQ(n.height, 12.5f);

    // Neither end is in the player's view yet. The foe and then the shooter are put there alone,
    // since either end is enough to show the beam.
    EXPECT_FALSE(beam->isVisibleTo(player));
    link.inView = {foe};
    EXPECT_TRUE(beam->isVisibleTo(player));
    EXPECT_FALSE(bolt->isVisibleTo(player)) << "other projectiles follow the plain rule";
    link.inView = {s};
    EXPECT_TRUE(beam->isVisibleTo(player));
    beam->onSentTo(player);
    bolt->onSentTo(player);
    // A beam that is sent makes its target and then its source relevant to the player. The size of
    // 2 shows that the bolt added nothing.
    ASSERT_EQ(link.relevant.size(), 2u);
    EXPECT_EQ(link.relevant[0], std::make_pair(player, static_cast<Entity*>(foe)));
    EXPECT_EQ(link.relevant[1], std::make_pair(player, static_cast<Entity*>(s)));
}

// A jump of 3 cells, 48 units, keeps the jumper's shots, one of about 20 cells, over 320 units,
// ends them. The foe is 640 units away, so that at 15 units a step neither bolt can end by hitting
// it within the two steps.
TEST_F(ProjectileTest, ALongJumpLeavesTheJumpersOwnShotsBehind)
{
    Shooter* s = shooter(40, 40);
    Shooter* other = shooter(40, 44);
    QueryCreature* foe = foeOf(s, 80, 40);
    other->attackable.insert(foe);
    SafePtr<Projectile> mine = fire("BaseProj", s, foe);
    SafePtr<Projectile> theirs = fire("BaseProj", other, foe);
    s->teleportTo(cell(43, 40));
    steps(1);
    EXPECT_TRUE(mine) << "a short hop keeps them";
    s->teleportTo(cell(40, 60));
    steps(1);
    EXPECT_FALSE(mine);
    EXPECT_TRUE(theirs);
}
