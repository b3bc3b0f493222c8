// The corpse, prayer and covenant behaviours, each on its own on a sample
// actor: which corpses they find, what they do to them, when a prayer is said,
// when a member heals at its lifestone and when a raider goes back.
#include <memory>

#include "game/actors/CovenantBehaviors.h"
#include "game/actors/FactionSystem.h"
#include "game/defs/CharacterClass.h"
#include "tests/game/actors/CovenantWorldFixture.h"

namespace {

class CovenantBehaviors : public CovenantTown {
protected:
    // The behaviour on the actor, its values (and timers) read from the data entry.
    template <class B>
    std::unique_ptr<B> on(Actor* actor, const char* data = nullptr)
    {
        auto behavior = std::make_unique<B>();
        behavior->setActor(actor);
        if (data) {
            DatabaseEntry* entry = gDatabase->findEntry(data);
            EXPECT_NE(entry, nullptr) << data;
            if (entry)
                behavior->processBehaviorData(entry);
        }
        return behavior;
    }
    static Actor* corpse(const char* typeName, float x, float y, DeathState state = kDeathStateDead)
    {
        Actor* dead = addMonster(typeName, 3, Position(0, Vector2(x, y)));
        dead->setHealth(0);
        dead->setDeathState(state);
        return dead;
    }
    // Past the search timer, so the next search runs.
    static void due(BehaviorBase& b) { b.updateTimers(1000.0f); }
};

TEST_F(CovenantBehaviors, RaiseDeadRaisesOnlyPlainCorpsesOfItsKindOrOfFriends)
{
    Actor* priest = addMonster("BarrowPriest", 5, Position(0, Vector2(800, 800)));
    // RaiseTime 10: the search waits [10, 11] s.
    auto raise = on<BehaviorRaiseDead>(priest, "BehaviorDataPriestRaiseDead");
    raise->data.maxRange = 300.0f;
    raise->data.raiseAnyFriendly = false;
    raise->data.raiseEntity = gDatabase->findEntry("BarrowShade");
    struct Case {
        const char* what;
        const char* type;
        int rarity;
        DeathState state;
        bool found;
    };
    const Case cases[] = {
        {"a plain corpse of its kind", "BarrowShade", kMonsterRarityNormal, kDeathStateDead, true},
        {"a rare one", "BarrowShade", kMonsterRarityRare, kDeathStateDead, true},
        {"a unique", "BarrowShade", kMonsterRarityUnique, kDeathStateDead, false},
        {"a legend", "BarrowShade", kMonsterRarityLegend, kDeathStateDead, false},
        {"a boss", "BarrowShade", kMonsterRarityBoss, kDeathStateDead, false},
        {"still dying", "BarrowShade", kMonsterRarityNormal, kDeathStateDying, false},
        {"fading out", "BarrowShade", kMonsterRarityNormal, kDeathStateFadingOut, false},
        {"gone", "BarrowShade", kMonsterRarityNormal, kDeathStateGone, false},
        {"of another kind", "GreyWolf", kMonsterRarityNormal, kDeathStateDead, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Actor* dead = corpse(c.type, 900, 800, c.state);
        dead->setRarity(c.rarity);
        EXPECT_EQ(raise->findCorpse(), c.found ? dead : nullptr);
        game->deleteEntity(dead, true);
    }
    // Out of range.
    Actor* far = corpse("BarrowShade", 1200, 800);
    EXPECT_EQ(raise->findCorpse(), nullptr);
    game->deleteEntity(far, true);

    // Any friendly corpse: one whose faction the priest dislikes or hates is left.
    raise->data.raiseAnyFriendly = true;
    Actor* friendly = corpse("BarrowSkeleton", 900, 800);
    EXPECT_EQ(raise->findCorpse(), friendly);
    game->deleteEntity(friendly, true);
    Actor* wolf = corpse("GreyWolf", 900, 800);
    if (gFactionSystem && gFactionSystem->getAttitude(priest, wolf) < 2) {
        EXPECT_EQ(raise->findCorpse(), nullptr);
    }

    // The search waits for its timer; a hit is raised once the cast is over.
    raise->data.raiseAnyFriendly = false;
    game->deleteEntity(wolf, true);
    Actor* shade = corpse("BarrowShade", 900, 800);
    EXPECT_FALSE(raise->shouldRun());
    EXPECT_FALSE(raise->shouldRun());
    due(*raise);
    EXPECT_TRUE(raise->shouldRun());
    raise->start();
    EXPECT_EQ(raise->getCorpse(), shade);
    EXPECT_TRUE(raise->shouldContinue());
    for (int i = 0; i < 200 && raise->shouldContinue(); ++i) {
        priest->advanceAnimation(0.05f);
        raise->think(0.05f);
    }
    EXPECT_TRUE(shade->isAlive());
    EXPECT_FALSE(raise->shouldContinue());
    // Nothing to raise: start finishes at once.
    raise->start();
    EXPECT_TRUE(raise->isFinished());
}

TEST_F(CovenantBehaviors, DestroyCorpseHurtsTheLivingAroundItAndSkipsCovenantCorpses)
{
    Actor* bomber = addMonster("BarrowShade", 5, Position(0, Vector2(800, 800)));
    auto blast = on<BehaviorDestroyCorpse>(bomber, "BehaviorDataDefaultDestroyCorpse");
    blast->data.maxRange = 300.0f;
    // A dead member of a covenant is not a corpse to it.
    ActorCovenant* covenant = make("Stoneguild", 0.2f, 0.8f, 1);
    Actor* member = corpse("BarrowShade", 900, 800);
    member->setCovenantIndex(covenant->getOwnIndex());
    EXPECT_EQ(blast->findCorpse(), nullptr);
    member->setCovenantIndex(-1);
    EXPECT_EQ(blast->findCorpse(), member);

    Player* near = addPlayer(0, 950, 800, 3);
    Player* beyond = addPlayer(0, 1050, 800, 3);
    // What it can attack: its enemies.
    bomber->addEnemy(near);
    bomber->addEnemy(beyond);
    const int nearHealth = near->getHealth();
    const int beyondHealth = beyond->getHealth();
    EXPECT_FALSE(blast->shouldRun()) << "its search timer starts";
    due(*blast);
    ASSERT_TRUE(blast->shouldRun());
    blast->start();
    EXPECT_FALSE(blast->shouldContinue());
    EXPECT_LT(near->getHealth(), nearHealth);
    EXPECT_EQ(beyond->getHealth(), beyondHealth);
    EXPECT_EQ(member->getDeathState(), kDeathStateGone);
    EXPECT_EQ(bomber->getHealth(), bomber->getMaxHealth());
}

TEST_F(CovenantBehaviors, EatCorpseFeedsUntilItsLimitAndStopsForGood)
{
    Actor* ghoul = addMonster("GraveGhoul", 5, Position(0, Vector2(800, 800)));
    // MaxCorpsesToEat 3, HealthRegen 0.25, StatusEffect Sated.
    auto eat = on<BehaviorEatCorpse>(ghoul, "BehaviorDataGhoulEatCorpse");
    eat->data.maxRange = 300.0f;
    eat->data.canMove = false;
    eat->data.animName = String();
    ASSERT_NE(eat->data.statusEffect, nullptr);
    // Neither walking nor an animation: each corpse is finished in the first step.
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        Actor* dead = corpse("BarrowShade", 850, 800);
        ghoul->setHealth(ghoul->getMaxHealth() / 2);
        const int before = ghoul->getHealth();
        eat->shouldRun();
        due(*eat);
        ASSERT_TRUE(eat->shouldRun());
        eat->setFinished(false);
        eat->start();
        EXPECT_EQ(eat->getState(), BehaviorEatCorpse::kEating);
        eat->think(0.05f);
        EXPECT_EQ(eat->getState(), BehaviorEatCorpse::kDone);
        EXPECT_TRUE(eat->isFinished());
        EXPECT_EQ(eat->getCorpsesEaten(), n);
        EXPECT_EQ(dead->getDeathState(), kDeathStateGone);
        EXPECT_EQ(ghoul->getHealth(), before + static_cast<int>(static_cast<float>(ghoul->getMaxHealth()) * 0.25f));
        EXPECT_EQ(ghoul->getStatusEffectLevel(eat->data.statusEffect), n);
        game->deleteEntity(dead, true);
    }
    // Three eaten: never chosen again, whatever lies about.
    corpse("BarrowShade", 850, 800);
    due(*eat);
    EXPECT_FALSE(eat->shouldRun());
    // A nearer corpse wins; one equally near after it does not.
    auto other = on<BehaviorEatCorpse>(ghoul, "BehaviorDataGhoulEatCorpse");
    Actor* nearer = corpse("BarrowShade", 815, 800);
    corpse("BarrowShade", 770, 800);
    EXPECT_EQ(other->findCorpse(), nearer);
    // With walking it first goes to the corpse; arriving makes it ready.
    other->data.canMove = true;
    other->data.animName = "attack";
    other->start();
    EXPECT_EQ(other->getState(), BehaviorEatCorpse::kApproaching);
    other->processSimpleEvent(kSimpleEventPathFindingSuccess, nullptr);
    EXPECT_EQ(other->getState(), BehaviorEatCorpse::kReady);
    other->processSimpleEvent(kSimpleEventPathFindingFailed, nullptr);
    EXPECT_TRUE(other->isFinished());
}

TEST_F(CovenantBehaviors, PrayerWaitsForItsTimerLackingPowerAndTheSkill)
{
    Actor* priest = addMonster("BarrowPriest", 5, Position(0, Vector2(800, 800)));
    Actor* shade = addMonster("BarrowShade", 5, Position(0, Vector2(900, 800)));
    for (Actor* a : {priest, shade})
        a->getStats()->set(kCharacterStatMaxPower, 100);
    // The prayer timer (15 to 25 s) of each creature's copy starts when it is
    // made, drawn afresh: not the prototype's time left.
    auto data = on<BehaviorPray>(priest, "BehaviorDataPriestPray");
    std::unique_ptr<BehaviorPray> pray(static_cast<BehaviorPray*>(cloneBehavior(data.get())));
    pray->setActor(priest);
    pray->updateTimers(14.9f);
    std::unique_ptr<BehaviorPray> cannot(static_cast<BehaviorPray*>(cloneBehavior(pray.get())));
    cannot->setActor(shade);
    for (const BehaviorPray* b : {pray.get(), cannot.get()}) {
        EXPECT_TRUE(b->getPrayerTimer().isActive());
        EXPECT_GE(b->getPrayerTimer().getDuration(), 15.0f);
        EXPECT_LE(b->getPrayerTimer().getDuration(), 25.0f);
    }
    EXPECT_GE(cannot->getPrayerTimer().getRemaining(), 15.0f);
    priest->getStats()->set(kCharacterStatPower, 100);
    EXPECT_FALSE(pray->shouldRun());
    priest->getStats()->set(kCharacterStatPower, 0);
    shade->getStats()->set(kCharacterStatPower, 0);
    EXPECT_FALSE(pray->shouldRun());
    due(*pray);
    due(*cannot);
    EXPECT_TRUE(pray->shouldRun());
    EXPECT_FALSE(cannot->shouldRun()) << "without SkillPrayer";
    // Full power: no prayer.
    priest->getStats()->set(kCharacterStatPower, priest->getStat(kCharacterStatMaxPower));
    EXPECT_FALSE(pray->shouldRun());
    // It goes on while there is an enemy and power is missing.
    priest->getStats()->set(kCharacterStatPower, 0);
    EXPECT_FALSE(pray->shouldContinue());
    Player* enemy = addPlayer(0, 850, 800, 3);
    priest->addEnemy(enemy);
    priest->updateEnemyList(0.05f);
    EXPECT_TRUE(pray->shouldContinue());
    // Its end starts the timer again.
    pray->end();
    EXPECT_FALSE(pray->shouldRun());
}

TEST_F(CovenantBehaviors, LifestoneRegenRunsNearTheLifestoneWhileHealthOrPowerIsMissing)
{
    ActorCovenant* covenant = make("Stoneguild", 0.3f, 0.3f, 5);
    Actor* hero = member(covenant, true);
    ASSERT_NE(hero, nullptr);
    auto regen = on<BehaviorLifestoneRegen>(hero, "BehaviorDataDefaultLifestoneRegen");
    Entity* stone = covenant->getLifestone();
    ASSERT_NE(stone, nullptr);
    Position at = stone->getPosition();
    at.x += 60.0f;
    hero->teleportTo(at);
    hero->setHealth(hero->getMaxHealth());
    hero->getStats()->set(kCharacterStatMaxPower, 100);
    hero->getStats()->set(kCharacterStatPower, 0);
    auto* cls = const_cast<CharacterClass*>(hero->getCharacterClass());
    ASSERT_NE(cls, nullptr);
    const bool regenerates = cls->canRegenPower;
    struct Case {
        const char* what;
        bool hurt;
        bool powerClass;
        bool run;
    };
    const Case cases[] = {
        {"whole, no power to regain", false, false, false},
        {"hurt", true, false, true},
        {"whole, but a power class short of power", false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cls->canRegenPower = c.powerClass;
        hero->setHealth(c.hurt ? hero->getMaxHealth() / 2 : hero->getMaxHealth());
        EXPECT_EQ(regen->shouldRun(), c.run);
        EXPECT_EQ(regen->shouldContinue(), c.run);
    }
    // Beyond MaxDistance it does not start.
    Position far = stone->getPosition();
    far.x += 500.0f;
    hero->teleportTo(far);
    EXPECT_FALSE(regen->shouldRun());
    EXPECT_TRUE(regen->shouldContinue());
    // Close enough, it uses the lifestone once; ending lets go of it.
    hero->teleportTo(at);
    regen->think(0.05f);
    EXPECT_TRUE(regen->isUsingLifestone());
    regen->end();
    EXPECT_FALSE(regen->isUsingLifestone());
    cls->canRegenPower = regenerates;
    // Without a covenant there is no lifestone.
    Actor* stray = addMonster("BarrowShade", 3, at);
    stray->setHealth(1);
    auto none = on<BehaviorLifestoneRegen>(stray);
    none->data.maxDistance = 400.0f;
    EXPECT_FALSE(none->shouldRun());
}

TEST_F(CovenantBehaviors, TeleportRaidSendsRaidersBackButNotOutOfACloseFight)
{
    ActorCovenant* raider = make("AshenPact", 0.2f, 0.3f, 20);
    ActorCovenant* target = make("Thornwardens", 0.8f, 0.3f, 5);
    relationsForAll();
    Actor* hero = member(raider, true);
    auto back = on<BehaviorTeleportRaid>(hero, "BehaviorDataDefaultTeleportRaid");
    back->data.maxRange = 600.0f;
    EXPECT_FALSE(back->shouldRun()) << "no raid";
    raider->startRaid(target->getOwnIndex());
    ASSERT_TRUE(raider->isInRaidParty(hero));
    // At the gate: near the raided covenant.
    EXPECT_FALSE(back->shouldRun());
    // Sent home, far away, with no enemy: back it goes, enemies forgotten.
    hero->teleportTo(raider->findSpotNearBase(hero));
    ASSERT_GT(hero->getPosition().getDistanceTo(target->getPosition()), 600.0f);
    EXPECT_TRUE(back->shouldRun());
    // A close fight keeps it; a distant enemy does not.
    Player* enemy = addPlayer(0, hero->getPosition().x + 100.0f, hero->getPosition().y, 3);
    hero->addEnemy(enemy);
    hero->updateEnemyList(0.05f);
    ASSERT_EQ(hero->getEnemy(), enemy);
    EXPECT_FALSE(back->shouldRun());
    enemy->teleportTo(Position(0, hero->getPosition().toVector2() + Vector2(0.0f, 350.0f)));
    EXPECT_TRUE(back->shouldRun());
    back->start();
    EXPECT_LT(hero->getPosition().getDistanceTo(target->getLifestoneApproach()), 100.0f);
    EXPECT_EQ(hero->getNumEnemies(), 0);
    EXPECT_FALSE(back->shouldContinue());
    // More of the party dead than alive: it stays where it is.
    int alive = 0;
    int dead = 0;
    raider->getRaidPartyStatus(alive, dead);
    for (int i = 0; i < raider->getRecruitSlotCount(); ++i)
        if (Recruit* r = raider->getRecruit(i); r && r->isRaidMember() && r->getActor() && r->getActor() != hero)
            r->getActor()->kill();
    raider->getRaidPartyStatus(alive, dead);
    ASSERT_GT(dead, alive);
    hero->teleportTo(raider->findSpotNearBase(hero));
    EXPECT_FALSE(back->shouldRun());
}

} // namespace
