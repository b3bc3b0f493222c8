// Torches and triggers of the sample: a torch's flicker, use, fire and frost,
// gusts and its save bit; a trigger that fires once by use or by a player
// near it, opens the door named like it, earns its unlock and fades away; and
// traps that raise a gust or wake the dead.
#include "engine/data/PackedData.h"
#include "game/actors/Actor.h"
#include "game/actors/Secret.h"
#include "game/actors/Skill.h"
#include "game/actors/Torch.h"
#include "game/actors/Trigger.h"
#include "game/actors/Weather.h"
#include "tests/game/actors/ObjectPlayerFixture.h"

namespace {

// Supplies the entries the tests below place by name, plus a count of entities by kind.
// RainyTorchTest derives from it, so an entry changed here also reaches the rain test.
class TorchTriggerTest : public ObjectPlayerTest {
protected:
    std::string extraDatabase() const override
    {
        // The variants pin down what chance or weather would blur. TestSteadyTorch has no flicker,
        // so its light can be compared exactly, and the two traps have no long delay, so they
        // spring within the step limits used below. TestWhiteTorch builds on TestSteadyTorch,
        // which the test of added keys relies on.
        return R"(
TestSteadyTorch { Base ObjectBaseTorch FlickerIntensity 0 FlickerMaxDistance 0 WeatherTime 0 }
TestFadingPlate { Base TriggerRuinPlate TriggerDistance 0 FadeTime 0.5 UnlockName "RuinsOpened" SuperSecret 1 }
TestGustTrap { Base TrapDraughtGrate TriggerDistance 40 LongDelayChance 0 }
TestBonesTrap { Base TrapBoneRattle TriggerDistance 40 LongDelayChance 0 }
TestInertStone { Base ObjectHollowStone SecretIndex 2 }
TestWhiteTorch { Base TestSteadyTorch LightColor "1 1 1" }
TestGale { Base SkillDefaults BasicSkill 1 Self 1 WindDistance 100 WindPower 8 }
TestSlam { Base SkillDefaults BasicSkill 1 Self 1 ShutDoorDistance 100 }
)";
    }
    static int count(NetworkObjectType kind)
    {
        // The count covers the whole game and not just what a test placed, so callers compare it
        // with a count taken earlier. Empty slots give null and are skipped.
        int n = 0;
        for (int i = 0; i < Game::kMaxEntities; ++i)
            if (Entity* e = gGame->getEntity(i); e && e->getNetworkObjectType() == kind)
                ++n;
        return n;
    }
};

TEST_F(TorchTriggerTest, ATorchFlickersAroundItsLightAndLightsAndDiesByUseFireAndFrost)
{
    // The plain sample torch is used here because the steady variant has its flicker switched off.
    Torch* torch = object<Torch>("ObjectBaseTorch", 40, 40);
    EXPECT_TRUE(torch->isLit());
    EXPECT_EQ(torch->getHealth(), 1);
    EXPECT_FALSE(torch->canBeAttacked());
    // LightFalloff 8 varied by a quarter, changing every FlickerTime.
    float low = 100.0f, high = 0.0f;
    int changes = 0;
    float last = torch->getLightValue();
    for (int i = 0; i < 60; ++i) {
        steps(1);
        const float value = torch->getLightValue();
        low = std::min(low, value);
        high = std::max(high, value);
        // Compares with the step before, so last may be updated only after this line.
        changes += value != last ? 1 : 0;
        last = value;
        EXPECT_LE(torch->getLightOffset().length(), 2.0f);
    }
    // A quarter of 8 is 2, which gives the bounds 8 - 2 = 6 and 8 + 2 = 10.
    EXPECT_GE(low, 6.0f);
    EXPECT_LE(high, 10.0f);
    // More than 10 changes in 60 steps show that the light flickers; fewer than 60 show that it
    // holds a value for a while between changes.
    EXPECT_GT(changes, 10);
    EXPECT_LT(changes, 60) << "not every step";

    Player* p = playerAt(40, 42);
    // Using a torch toggles it: this call puts it out, and the same call after the frost lights it
    // again.
    torch->finishUse(p);
    EXPECT_FALSE(torch->isLit());
    EXPECT_EQ(torch->getLightValue(), 0.0f);
    torch->reactToDamageType(0, kDamageTypeFire);
    EXPECT_TRUE(torch->isLit());
    // 50 points against a health of 1 would destroy it if damage counted at all.
    torch->takeDamage(50, p, false, false);
    EXPECT_EQ(torch->getHealth(), 1) << "takes no damage";
    torch->reactToDamageType(3, kDamageTypeCold);
    EXPECT_FALSE(torch->isLit());
    torch->finishUse(p);
    EXPECT_TRUE(torch->isLit());

    // The save record is the lit bit.
    PackedData saved;
    // One object is both written and read, so the mode is set before the first write and the
    // position is rewound before the read.
    saved.packed = true;
    torch->setLit(false);
    torch->writeSaveData(saved);
    saved.rewind();
    Torch* loaded = object<Torch>("TestSteadyTorch", 60, 40);
    // The torch must start lit, or the unlit result after reading would prove nothing.
    ASSERT_TRUE(loaded->isLit());
    loaded->readSaveData(0, saved);
    EXPECT_FALSE(loaded->isLit());
    EXPECT_FALSE(saved.isBad());
}

// A downpour that comes at full strength and stays.
class RainyTorchTest : public TorchTriggerTest {
protected:
    // Appends to the parent's entries instead of replacing them, because the rain test also places
    // TestSteadyTorch.
    std::string extraDatabase() const override
    {
        // Equal minimum and maximum leave nothing to chance: intensity is 1, it takes no time to
        // build up, and with change and speed at 0 the front neither weakens nor drifts off the
        // torches.
        return TorchTriggerTest::extraDatabase() + R"(
TestDownpour overrides Weather { MinFrontIntensity 1 MaxFrontIntensity 1 MinFrontFadeUpTime 0 MaxFrontFadeUpTime 0 MinIntensityChange 0 MaxIntensityChange 0 MinFrontSpeed 0 MaxFrontSpeed 0 }
)";
    }
};

TEST_F(RainyTorchTest, ATorchInTheRainGoesOutAtItsCheckAndStaysOutTillUsed)
{
    // Two lit torches stand two cells apart in the same rain, so the difference in their fate
    // comes from their entries and not from their place.
    Torch* exposed = object<Torch>("ObjectBaseTorch", 40, 40);
    // WeatherTime 0: the weather never reaches it.
    Torch* sheltered = object<Torch>("TestSteadyTorch", 42, 40);
    steps(1);
    game->getWeather().addFront(cell(40, 40));
    float rain = 0.0f;
    Vector2 wind;
    game->getWeatherAt(cell(40, 40), rain, wind);
    // The rain is asserted first, so that a front that came out too weak fails here and not as a
    // torch that refuses to go out.
    ASSERT_GE(rain, 0.5f);
    // The next check comes within WeatherTime.
    ASSERT_TRUE(stepUntil([&] { return !exposed->isLit(); }, 45));
    EXPECT_TRUE(sheltered->isLit());
    EXPECT_EQ(exposed->getLightValue(), 0.0f);

    // Use works without a user, so null is passed. The torch can be read as lit right after, since
    // rain acts only at the next check.
    exposed->finishUse(nullptr);
    EXPECT_TRUE(exposed->isLit());
    ASSERT_TRUE(stepUntil([&] { return !exposed->isLit(); }, 45)) << "out again at the next check";
    EXPECT_TRUE(sheltered->isLit());
}

TEST_F(TorchTriggerTest, AGustBlowsOutTheTorchesInItsReachFromItsStrengthOn)
{
    // A cell is 16 units, so the gust starts about 16 units from the near torch and some 640 from
    // the far one, with a reach of 100.
    Torch* near = object<Torch>("TestSteadyTorch", 40, 40);
    Torch* far = object<Torch>("TestSteadyTorch", 80, 40);
    game->applyWindToTorches(cell(40, 41), 100.0f, 5.0f);
    EXPECT_TRUE(near->isLit()) << "below MaxWind";
    // Place and reach are the same as in the first gust; only the strength rises from 5 to 6, so
    // strength alone decides.
    game->applyWindToTorches(cell(40, 41), 100.0f, 6.0f);
    EXPECT_FALSE(near->isLit());
    EXPECT_TRUE(far->isLit()) << "beyond the reach";
    EXPECT_EQ(near->getLightValue(), 0.0f);

    // A draughty grate's gust, through the trap's skill.
    near->setLit(true);
    // The level is set before the player arrives one cell away, well within the TriggerDistance of
    // 40, because from then on the trap may be tripped at any step.
    object<TrapGround>("TestGustTrap", 42, 40)->setLevel(3);
    playerAt(42, 41);
    ASSERT_TRUE(stepUntil([&] { return !near->isLit(); }, 80));
    EXPECT_TRUE(far->isLit());
}

TEST_F(TorchTriggerTest, ASkillsGaleBlowsOutTorchesAndItsSlamShutsDoors)
{
    Player* p = playerAt(40, 40);
    // A failed ASSERT_NE leaves only this lambda, so a missing skill is reported and the rest of
    // the test still runs.
    auto use = [p](const char* name) {
        Skill* skill = p->addSkill(name);
        ASSERT_NE(skill, nullptr) << name;
        skill->use(p, nullptr, 2, true);
    };
    // Four cells are 64 units, inside the WindDistance of 100; twenty cells are 320, outside it.
    Torch* near = object<Torch>("TestSteadyTorch", 44, 40);
    Torch* far = object<Torch>("TestSteadyTorch", 60, 40);
    use("TestGale");
    EXPECT_FALSE(near->isLit());
    EXPECT_TRUE(far->isLit()) << "beyond WindDistance";

    Door* open = object<Door>("ObjectBaseDoor", 40, 44);
    Door* away = object<Door>("ObjectBaseDoor", 60, 44);
    // The doors are set open directly, without a user or a trigger, so the slam is what makes one
    // of them close.
    for (Door* d : {open, away})
        d->setState(kDoorStateOpen);
    use("TestSlam");
    // No step has run since the skill was used, so the door is still on its way and not yet
    // closed.
    EXPECT_EQ(open->getState(), kDoorStateClosing);
    EXPECT_TRUE(away->isOpen()) << "beyond ShutDoorDistance";
}

TEST_F(TorchTriggerTest, AWireOfBonesWakesTwoSkeletonsSetOnWhoeverTouchedIt)
{
    const int level = openMonsterLevel();
    ASSERT_GE(level, 1);
    auto* wire = object<TrapGround>("TestBonesTrap", 40, 40, 0, level);
    // This is the trap's own level; the level passed to object() above says where in the world it
    // lies.
    wire->setLevel(6);
    Player* p = playerAt(40, 41, level);
    // Counted after the player and the trap are in place, so the rise of two comes from what the
    // trap wakes.
    const int before = count(kNetworkObjectTypeActor);
    ASSERT_TRUE(stepUntil([&] { return count(kNetworkObjectTypeActor) == before + 2; }, 80));
    // Checks each Actor in the game, not just the two new ones. It therefore relies on no other
    // actors being about: one of another type would fail here.
    for (int i = 0; i < Game::kMaxEntities; ++i)
        if (auto* monster = dynamic_cast<Actor*>(gGame->getEntity(i))) {
            EXPECT_EQ(monster->getMonsterType(), gGameDefinitions->findMonsterType("BarrowSkeleton"));
            EXPECT_GT(monster->getThreat(p), 0.0f);
            // The limit is 6 * 1.5 = 9 grid cells from the wire.
            EXPECT_LE(monster->getPosition().getDistanceTo(wire->getPosition()),
                      6 * gGameDefinitions->getGridSize() * 1.5f);
        }
}

TEST_F(TorchTriggerTest, APlateFiresOnceAndOpensTheDoorNamedLikeIt)
{
    Door* door = object<Door>("ObjectRuinDoor", 40, 44);
    auto* plate = object<Trigger>("TriggerRuinPlate", 40, 40);
    EXPECT_FALSE(plate->isTriggered());
    EXPECT_TRUE(plate->shouldSave());
    // Nobody near: nothing.
    Player* p = playerAt(40, 60);
    steps(3);
    EXPECT_FALSE(plate->isTriggered());
    EXPECT_EQ(door->getState(), kDoorStateClosed);
    // Stepping on it fires it, and the door opens.
    p->teleportTo(cell(40, 41));
    steps(1);
    EXPECT_TRUE(plate->isTriggered());
    // One step is enough for the plate to fire and the door to start moving; being fully open
    // takes longer and is waited for below.
    EXPECT_EQ(door->getState(), kDoorStateOpening);
    ASSERT_TRUE(stepUntil([&] { return door->isOpen(); }, 80));
    // Once only: using it again does not shut the door.
    plate->finishUse(p);
    steps(2);
    EXPECT_TRUE(door->isOpen());
    EXPECT_TRUE(plate->shouldSave()) << "no fade: a fired plate is saved";

    // A saved fired plate comes back fired, and fires nothing.
    PackedData saved;
    saved.packed = true;
    plate->writeSaveData(saved);
    saved.rewind();
    // This door is made after the first plate has fired, so that firing cannot have opened it. If
    // it moves, the loaded plate did it.
    Door* other = object<Door>("ObjectRuinDoor", 60, 44);
    auto* loaded = object<Trigger>("TriggerRuinPlate", 60, 40);
    // The record is read before the player steps near; the other way round the plate could fire as
    // a fresh one.
    loaded->readSaveData(0, saved);
    EXPECT_TRUE(loaded->isTriggered());
    p->teleportTo(cell(60, 41));
    steps(2);
    EXPECT_EQ(other->getState(), kDoorStateClosed);
}

TEST_F(TorchTriggerTest, APlateWithoutReachFiresByUseEarnsItsUnlockAndFadesAway)
{
    // A SafePtr turns false when its entity is deleted, which is what the last line waits for. A
    // raw pointer could not tell.
    SafePtr<Trigger> plate = object<Trigger>("TestFadingPlate", 40, 40);
    // The player stands on the plate's own cell, so even no distance at all does not fire it.
    Player* p = playerAt(40, 40);
    steps(3);
    EXPECT_FALSE(plate->isTriggered()) << "TriggerDistance 0: only by use";
    plate->finishUse(p);
    EXPECT_TRUE(plate->isTriggered());
    EXPECT_FALSE(plate->shouldSave()) << "fading away once fired";
    EXPECT_EQ(game->getUnlockName(0), "RuinsOpened");
    EXPECT_NE(lastCommand(p, "msg").find("$$SuperSecretFound$$"), std::string::npos) << "a super secret";
    // FadeTime 0.5 is about 10 steps at 20 steps a second; 40 leaves ample room.
    ASSERT_TRUE(stepUntil([&] { return !plate; }, 40)) << "gone after its fade";
}

TEST_F(TorchTriggerTest, AHollowStoneOpensByNightAmongRedTorchesOncePerPlayer)
{
    // The sample's secret levels and treasure level, as a game start adds them.
    gWorld->setSecretSeed(5u);
    game->resizeLevelData(gWorld->getLevelCount());
    const int treasure = gWorld->getTreasureLevel();
    ASSERT_GE(treasure, 0);
    // A dynamic_cast of null gives null, so empty slots drop out without a test of their own.
    auto secretGates = [] {
        int n = 0;
        for (int i = 0; i < Game::kMaxEntities; ++i)
            if (auto* gate = dynamic_cast<Gate*>(gGame->getEntity(i)); gate && gate->getGateType() == kGateTypeSecret)
                ++n;
        return n;
    };
    auto* stone = object<Secret>("ObjectHollowStone", 40, 40);
    EXPECT_EQ(stone->getFoundStat(), kCharacterStatSpecificSecrets);
    // The stat is a set of bits, one for each difficulty: difficulty 0 is marked by 1, difficulty
    // 2 by 4.
    EXPECT_EQ(stone->getFoundBit(), gWorld->getDifficulty());
    Player* p = playerAt(40, 42);

    // The red torch stays lit through all the rows; only the hour and the white torch on the other
    // side change.
    object<Torch>("ObjectRedTorch", 43, 40);
    Torch* white = object<Torch>("TestWhiteTorch", 37, 40);
    struct Row {
        const char* what;
        double hour;
        bool whiteLit;
        bool opens;
    };
    // The first two rows each break one condition: daylight with the white torch out, then night
    // with it lit. The third meets both, so each refusal has a single cause.
    for (const Row& row : {Row{"by day", 12.0, false, false}, Row{"beside a white torch", 23.0, true, false},
                           Row{"by night among red torches", 23.0, false, true}}) {
        SCOPED_TRACE(row.what);
        game->setTimeOfDay(row.hour);
        white->setLit(row.whiteLit);
        EXPECT_EQ(stone->canOpenNow(), row.opens);
    }
    // Opening depends on what the last row left behind, 23 hours and the white torch out.
    // Reordering the rows would break this call.
    stone->finishUse(p);
    EXPECT_EQ(secretGates(), 2);
    // The level grows by 25 with each difficulty: 25 at difficulty 0, 50 at 1.
    EXPECT_EQ(gWorld->getLevelMonsterLevel(treasure), 25 * (gWorld->getDifficulty() + 1));
    EXPECT_EQ(p->getStat(kCharacterStatSpecificSecrets), 1 << gWorld->getDifficulty());
    // Once per player and difficulty; another player may still.
    stone->finishUse(p);
    EXPECT_EQ(secretGates(), 2);
    Player* other = playerAt(40, 38);
    stone->finishUse(other);
    // Two more gates for the second player, 2 + 2 = 4: the finding is recorded on the player and
    // does not use up the stone.
    EXPECT_EQ(secretGates(), 4);

    // Any other index gives an inert stone.
    auto* inert = object<Secret>("TestInertStone", 60, 40);
    // With night and a red torch close by, the stone's index is the only thing left that can keep
    // it shut.
    object<Torch>("ObjectRedTorch", 62, 40);
    Player* third = playerAt(60, 42);
    EXPECT_EQ(inert->getSecretIndex(), 0);
    inert->finishUse(third);
    EXPECT_EQ(secretGates(), 4);
    // Without a lit torch near it, nothing opens.
    EXPECT_FALSE(object<Secret>("ObjectHollowStone", 90, 40)->canOpenNow());
}

// Torches read their definition once and keep it: a key added to the entry
// afterwards (as the editors and mods do) still reaches the next torch, in the
// torch's own keys and in those every entity reads.
TEST_F(TorchTriggerTest, AKeyAddedToADefinitionReachesTheTorchesMadeAfterIt)
{
    // Made before the keys are added, so the definition has already been read once when it
    // changes.
    auto* before = object<Torch>("TestSteadyTorch", 40, 40);
    EXPECT_EQ(before->getLightValue(), 8.0f);
    const float radius = before->getRadius();
    DatabaseEntry* entry = gDatabase->findEntry("TestSteadyTorch");
    ASSERT_NE(entry, nullptr);
    entry->addKeyValue("LightFalloff", "3");
    // Derived from the radius just read, so the new value differs whatever the sample sets. The
    // exact comparison below needs it to survive the six significant digits of %g.
    entry->addKeyValue("Radius", String::format("%g", radius + 7.0f));
    auto* after = object<Torch>("TestSteadyTorch", 44, 40);
    EXPECT_EQ(after->getLightValue(), 3.0f);
    EXPECT_EQ(after->getRadius(), radius + 7.0f);
    // Its own entry sets only the colour, so the 3 can reach it only through its base.
    EXPECT_EQ(object<Torch>("TestWhiteTorch", 48, 40)->getLightValue(), 3.0f) << "a torch based on it";
    EXPECT_EQ(before->getLightValue(), 8.0f) << "one made before keeps what it read";
}

TEST_F(TorchTriggerTest, ADifficultyBeyondTheStatsBitsFindsNoSecret)
{
    // Difficulty 31 would need bit 31, the sign bit of a 32-bit int. Creating the world anew is
    // why seed and level data are set up again.
    ASSERT_TRUE(gWorld->create("World", 31));
    gWorld->setSecretSeed(5u);
    game->resizeLevelData(gWorld->getLevelCount());
    auto* stone = object<Secret>("ObjectHollowStone", 40, 40);
    EXPECT_EQ(stone->getFoundBit(), 31);
    object<Torch>("ObjectRedTorch", 43, 40);
    game->setTimeOfDay(23.0);
    // Hour and torch are right, so the refusal below can only come from the missing bit.
    ASSERT_TRUE(stone->canOpenNow());
    Player* p = playerAt(40, 42);
    stone->finishUse(p);
    EXPECT_EQ(p->getStat(kCharacterStatSpecificSecrets), 0) << "no bit to set, and no way opened";
    EXPECT_FALSE(stone->canEnter(p));
}

} // namespace
