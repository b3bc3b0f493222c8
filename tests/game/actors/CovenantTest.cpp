// The server covenant and the AI covenant on the sample World: setup, the
// lifestone, deaths and resurrection, upkeep, relations, adventures and the
// client record.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/data/PackedData.h"
#include "engine/data/PackedForms.h"
#include "game/actors/ActorCovenant.h"
#include "game/actors/Item.h"
#include "game/actors/Recruit.h"
#include "game/defs/CovenantDefinition.h"
#include "game/defs/CovenantTrait.h"
#include "tests/game/actors/CovenantWorldFixture.h"

namespace {

// The four covenants are built in one world without a reset between them, so ownership is checked
// against getOwnIndex() and not against a fixed number.
TEST_F(CovenantWorld, SetupMakesLifestonePedestalsNamedTraitsRecruitsAndAHero)
{
    // min(floor(L x 0.4), MaxRecruits 4) recruits, and the hero at max(1, L).
    struct Case {
        int level;
        int recruits;
        int heroLevel;
    };
    // Level 1 gives floor(0.4) = 0 recruits, level 5 gives floor(2.0) = 2, and level 20 gives 8,
    // which the limit cuts to 4. Level 0 still gets a hero of level 1.
    const Case cases[] = {{0, 0, 1}, {1, 0, 1}, {5, 2, 5}, {20, 4, 20}};
    float x = 0.2f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        // A capture of its own for each level keeps the errors of one setup from failing the next.
        ReportCapture capture;
        ActorCovenant* covenant = make("Stoneguild", x, 0.3f, c.level);
        x += 0.15f;
        EXPECT_TRUE(capture.errors().empty()) << (capture.errors().empty() ? String() : capture.errors()[0]);
        ASSERT_NE(covenant->getLifestone(), nullptr);
        EXPECT_EQ(covenant->getLifestone()->getCovenantIndex(), covenant->getOwnIndex());
        // They carry their entries, which the clients set them up from (size, model, what a click means).
        EXPECT_EQ(covenant->getLifestone()->getName(), "ObjectLifestone");
        for (int i = 0; i < 4; ++i) {
            ASSERT_NE(covenant->getPedestal(i), nullptr);
            EXPECT_EQ(covenant->getPedestal(i)->getName(), "ObjectPedestal");
        }
        // The hero holds a recruit record too, hence one more than the table says: level 20 counts
        // 5.
        EXPECT_EQ(covenant->countRecruits(), c.recruits + 1);
        const Sentient* hero = covenant->getHero();
        ASSERT_NE(hero, nullptr);
        EXPECT_EQ(hero->getStat(kCharacterStatLevel), c.heroLevel);
        EXPECT_EQ(hero->getCovenantIndex(), covenant->getOwnIndex());
        // The members' health, summed, sizes a full lifestone.
        EXPECT_GT(covenant->getMaxHealth(), 0);
        EXPECT_EQ(covenant->getHealth(), covenant->getMaxHealth());
        EXPECT_GT(covenant->getLifestoneRegen(), 0);
        // The kind's two named traits, in key order.
        ASSERT_EQ(covenant->getNumTraits(), 2);
        EXPECT_EQ(covenant->getTraits()[0]->getName(), "TraitMerchant");
        EXPECT_EQ(covenant->getTraits()[1]->getName(), "TraitDevout");
        EXPECT_EQ(covenant->getTraitId(0), gGameDefinitions->findCovenantTrait("TraitMerchant")->getIndex());
    }
}

// The time grows in a straight line from 30 s at a full lifestone to 90 s at an empty one, and the
// hero's is doubled: 2 x 30 = 60 s at full.
TEST_F(CovenantWorld, ResurrectionTimesFollowTheLifestone)
{
    ActorCovenant* covenant = make("Thornwardens", 0.3f, 0.3f);
    Actor* hero = member(covenant, true);
    Actor* recruit = member(covenant, false);
    ASSERT_TRUE(hero && recruit);
    // MinRezTime 30, MaxRezTime 90, HeroRezTimeMult 2.
    EXPECT_FLOAT_EQ(covenant->getResurrectionTime(hero), 60.0f);
    EXPECT_FLOAT_EQ(covenant->getResurrectionTime(recruit), 30.0f);
    covenant->setHealth(covenant->getMaxHealth() / 2);
    // Half way is 90 - 60 x 0.5 = 60 s. The tolerance covers the whole-number halving of an odd
    // maximum: 50 of 101 gives about 60.3 s.
    EXPECT_NEAR(covenant->getResurrectionTime(recruit), 60.0f, 0.5f);
    covenant->setHealth(0);
    EXPECT_FLOAT_EQ(covenant->getResurrectionTime(recruit), 90.0f);
    EXPECT_FLOAT_EQ(covenant->getResurrectionTime(nullptr), 0.0f);
    covenant->setEliminated(true);
    // -1 means that the member will not rise at all, which callers must tell apart from the 0
    // returned for no actor.
    EXPECT_FLOAT_EQ(covenant->getResurrectionTime(recruit), -1.0f);
}

// A warning must re-arm before it can come again. After the one at 200, a rise to 280 is too small
// and 310 is enough. After the one at 400, the final rows show 520 leaving it silent at 450, while
// 560 lets 450 warn again. Coming up from 200, though, 520 is enough for 400 to warn.
TEST_F(CovenantWorld, LifestoneWarningsComeOncePerCrossing)
{
    ActorCovenant* covenant = make("Thornwardens", 0.3f, 0.3f);
    Player* watcher = addPlayer(0, 200.0f, 200.0f);
    // With a maximum of 1000 the table reads in thousandths: 400 is 0.4 of the lifestone.
    covenant->setMaxHealth(1000);
    // f, warnings expected at that step.
    const std::pair<int, int> steps[] = {{600, 0}, {400, 1}, {200, 1}, {280, 0}, {200, 0}, {310, 0}, {200, 1},
                                         {520, 0}, {400, 1}, {520, 0}, {450, 0}, {560, 0}, {450, 1}};
    // The command count runs on through the whole table, so each row is judged by its growth since
    // the row before.
    int seen = 0;
    for (const auto& [health, warnings] : steps) {
        SCOPED_TRACE(health);
        covenant->setHealth(health);
        // A step of zero length lets the covenant notice the new health without any game time
        // passing between the rows.
        covenant->update(0.0f);
        const int now = countCommandsWith("Lifestone", watcher->getEntityNumber());
        EXPECT_EQ(now - seen, warnings);
        seen = now;
    }
}

// onMemberDied is called directly, so the recruit itself stays alive and can serve for every row.
// Its maximum health is the price, and a quarter of 1000, 250, is the floor.
TEST_F(CovenantWorld, AMemberDyingCostsTheLifestoneDownToAQuarter)
{
    ActorCovenant* covenant = make("Thornwardens", 0.3f, 0.3f);
    Actor* recruit = member(covenant, false);
    ASSERT_NE(recruit, nullptr);
    covenant->setMaxHealth(1000);
    const int cost = recruit->getMaxHealth();
    ASSERT_GT(cost, 0);
    // Below 700 the first row stays clear of the floor: 1000 - 700 would still leave 300.
    ASSERT_LT(cost, 700);
    // The second row would fall to 250 - cost / 2 and is stopped at 250. The last starts under the
    // floor and must stay at 240: the floor limits the loss but never raises the health.
    const std::pair<int, int> cases[] = {{1000, 1000 - cost}, {250 + cost / 2, 250}, {250, 250}, {240, 240}};
    for (const auto& [before, after] : cases) {
        covenant->setHealth(before);
        covenant->onMemberDied(recruit);
        EXPECT_EQ(covenant->getHealth(), after) << before;
    }
}

TEST_F(CovenantWorld, UpkeepPaysSellsAndCancelsAsTheBillNeeds)
{
    ActorCovenant* a = make("Thornwardens", 0.3f, 0.3f);
    ActorCovenant* b = make("Stoneguild", 0.7f, 0.3f);
    relationsForAll();
    // A bill of about 10 a period: the guard costs over no taxes.
    a->getStats().set(kCovenantStatGuardCosts, 10);
    // Income is negative while the guards cost more than comes in, so its negation is the bill.
    // The table is built from it and not from a fixed 10.
    const int cost = -a->getIncome();
    ASSERT_GT(cost, 0);

    struct Case {
        int crystals;
        bool route;
        int after;
        bool routeAfter;
    };
    // For a bill of 10 the rows start with 25, 5 and 5 crystals: the first ends at 15, the second
    // at -5, and the third has a route to give up.
    const Case cases[] = {
        {2 * cost + 5, false, cost + 5, false},    // paid from the crystals
        {cost / 2, false, cost / 2 - cost, false}, // nothing to sell: below 0
        {cost / 2, true, 0, false},                // the route goes first
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.crystals);
        a->getStats().set(kCovenantStatMoney, c.crystals);
        game->setTradeRoute(a->getOwnIndex(), b->getOwnIndex(), c.route ? kTradeRouteTiny : kTradeRouteNone, true);
        a->payUpkeep();
        EXPECT_EQ(a->getTradeRoute(b->getOwnIndex()) != kTradeRouteNone, c.routeAfter);
        // Without a route the bill is the one measured above. With one, the income is read again
        // after the payment, so that it matches the routes as they then stand.
        if (!c.route)
            EXPECT_EQ(a->getMoney(), c.after);
        else
            EXPECT_EQ(a->getMoney(), c.crystals + a->getIncome());
    }
    // A positive income is added.
    a->getStats().set(kCovenantStatGuardCosts, 0);
    // World influence brings the income that the bill lacked. With the guard costs back at 0, the
    // total must not be negative.
    a->getInfluenceParts().add(kCovenantInfluenceComponentWorld, 5000);
    a->getStats().set(kCovenantStatMoney, 7);
    const int income = a->getIncome();
    ASSERT_GE(income, 0);
    a->payUpkeep();
    EXPECT_EQ(a->getMoney(), 7 + income);
}

// The expected record is written by hand, field by field, and compared as bytes. A field added to,
// moved in or resized in writePackedData needs the same change here, at the same place.
TEST_F(CovenantWorld, TheClientRecordHoldsTheFieldsInOrder)
{
    // One covenant and then three, because the part on relations repeats once for each covenant in
    // the game.
    for (int count : {1, 3}) {
        SCOPED_TRACE(count);
        // Every pass starts from an empty game, so made[0] takes index 0 and the list below can
        // run from 0 to count - 1.
        game->reset();
        game->setRunning(true);
        game->createLevelData();
        std::vector<ActorCovenant*> made;
        for (int i = 0; i < count; ++i)
            made.push_back(make(i == 0 ? "Stoneguild" : i == 1 ? "AshenPact" : "Emberhold", 0.2f + 0.3f * i, 0.5f));
        relationsForAll();
        ActorCovenant* c = made[0];
        c->getInfluenceParts().add(kCovenantInfluenceComponentWorld, 12);
        c->update(0.0f);

        PackedData actual;
        c->writePackedData(actual);
        PackedData expected;
        expected.writeInt(c->getDefinitionIndex(), 32);
        expected.writeString(c->getName());
        writePackedPosition(expected, c->getPosition());
        expected.writeBool(false);
        // The influence parts: the 12 added to the world component above must turn up in third
        // place.
        for (int v : {0, 0, 12, 0})
            expected.writeInt(v, 32);
        for (CovenantStat s : {kCovenantStatGuardCosts, kCovenantStatPeople, kCovenantStatItems, kCovenantStatLifeStone,
                               kCovenantStatHouse, kCovenantStatMoney})
            expected.writeInt(c->getStats().get(s), 32);
        expected.writeInt(c->getHero()->getStat(kCharacterStatLevel), 32);
        expected.writeInt(c->getHealth(), 32);
        expected.writeInt(c->getMaxHealth(), 32);
        for (int i = 0; i < count; ++i) {
            expected.writeFloat(c->getRelation(i));
            // Entry 0 is the covenant itself, which is recorded as being at peace.
            expected.writeInt(i == 0 ? kCovenantTreatyPeace : c->getTreaty(i), 32);
            expected.writeInt(kTradeRouteNone, 32);
            Time().write(expected);
        }
        expected.writeInt(0, 32);
        // The number of traits goes ahead of their ids, so a reader knows how many follow.
        expected.writeInt(2, 32);
        expected.writeInt(c->getTraitId(0), 32);
        expected.writeInt(c->getTraitId(1), 32);
        expected.writeInt(c->getHeroGold(), 32);
        expected.writeBool(false);
        expected.writeInt(-1, 32);
        // The sizes must agree before memcmp runs, or it could read past the end of the shorter
        // record.
        ASSERT_EQ(actual.getSize(), expected.getSize());
        EXPECT_EQ(0, std::memcmp(actual.getData(), expected.getData(), static_cast<size_t>(actual.getSize())));
        EXPECT_GT(c->getPower(kCovenantPowerPeople), 0);
        EXPECT_GT(c->getPower(kCovenantPowerLifestone), 0);
    }
}

TEST_F(CovenantWorld, TheKillGoesToTheCovenantThatDidMostWhileItsHeroIsNear)
{
    ActorCovenant* a = make("Stoneguild", 0.3f, 0.3f);
    ActorCovenant* b = make("AshenPact", 0.7f, 0.3f);
    Actor* heroA = member(a, true);
    Actor* heroB = member(b, true);
    Actor* recruitA = member(a, false);
    Actor* recruitB = member(b, false);
    ASSERT_TRUE(heroA && heroB && recruitA && recruitB);
    struct Case {
        float fromA;
        float fromB;
        float heroADistance;
        Entity* lastBlow;
        Entity* killer;
    };
    // The damage picks the covenant, and then the distance of its hero decides. In the third row A
    // leads 30 to 10, but its hero stands 400 away, so the recruit of B that struck last keeps the
    // kill.
    const Case cases[] = {
        {30, 10, 100, recruitB, heroA},    // A did more: its hero takes it
        {30, 10, 100, recruitA, recruitA}, // A's own member struck last
        {30, 10, 400, recruitB, recruitB}, // A's hero is far: B's member keeps it
        {10, 30, 100, recruitA, heroB},    // B did more
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n++);
        // A new victim for each row, so that no damage is carried over from the row before.
        auto* victim =
            dynamic_cast<Actor*>(gSpawnSystem->createMonster(type("GreyWolf"), kMonsterRarityNormal, 3, false, true));
        ASSERT_NE(victim, nullptr);
        addAt(0, 3000.0f, 3000.0f, victim);
        heroA->teleportTo(Position(0, Vector2(3000.0f + c.heroADistance, 3000.0f)));
        // The hero of B stands 100 away in all rows; just the distance of A's hero varies.
        heroB->teleportTo(Position(0, Vector2(3000.0f, 3000.0f + 100.0f)));
        // So much health lets the two blows be recorded without killing. It is then set to 0, so
        // that the blow of 1 settles the death with lastBlow as its source.
        victim->setHealth(1000000);
        victim->onDamaged(static_cast<int>(c.fromA), recruitA, false, true);
        victim->onDamaged(static_cast<int>(c.fromB), recruitB, false, true);
        victim->setHealth(0);
        victim->onDamaged(1, c.lastBlow, false, true);
        EXPECT_EQ(victim->getKiller(), c.killer);
        game->deleteEntity(victim, true);
    }
}

TEST_F(CovenantWorld, MembersRiseAtTheirCovenantUniqueOnesStayAndEliminatedOnesFade)
{
    ActorCovenant* covenant = make("Thornwardens", 0.3f, 0.3f);
    Actor* recruit = member(covenant, false);
    ASSERT_NE(recruit, nullptr);
    // It dies 600 away from home, so being within 400 afterwards shows that it rose at the
    // covenant and not where it fell.
    recruit->teleportTo(Position(0, covenant->getPosition().toVector2() + Vector2(600.0f, 0.0f)));
    recruit->setHealth(0);
    recruit->die();
    // 30 s at a full lifestone, and the dying animation before it.
    for (int i = 0; i < 900 && recruit->isDead(); ++i)
        game->update(0.05f);
    // The loop allows 900 x 0.05 = 45 s, which leaves about 15 s for the dying animation on top of
    // the 30 s wait.
    ASSERT_TRUE(recruit->isAlive());
    EXPECT_LT(recruit->getPosition().getDistanceTo(covenant->getPosition()), 400.0f);

    // Unique members are never raised; the corpse stays.
    recruit->setRarity(kMonsterRarityUnique);
    recruit->setHealth(0);
    recruit->die();
    // The same 45 s in which the ordinary recruit above had to rise, this time without an early
    // exit.
    for (int i = 0; i < 900; ++i)
        game->update(0.05f);
    EXPECT_TRUE(recruit->isDead());
    EXPECT_NE(game->getEntity(recruit->getEntityNumber()), nullptr);

    // An eliminated covenant's dead fade and go.
    Actor* hero = member(covenant, true);
    ASSERT_NE(hero, nullptr);
    // The number is kept beforehand because the hero cannot be asked for it once the entity is
    // gone.
    const int number = hero->getEntityNumber();
    covenant->setEliminated(true);
    hero->setHealth(0);
    hero->die();
    for (int i = 0; i < 600 && game->getEntity(number) == hero; ++i)
        game->update(0.05f);
    // The pointer is compared and not followed: the slot may be empty by now or hold another
    // entity.
    EXPECT_NE(game->getEntity(number), hero);
}

class CovenantTuning : public CovenantWorld {
protected:
    // Each block bends one kind for one test: Stoneguild for natural hate, Emberhold for the
    // choice of traits and Saltmarch for a shared step of zero. The starting relations 48.5, 50
    // and 51.5 fall on the three sides of the limits 49 and 51.
    std::string extraDatabase() const override
    {
        return "TestTuning overrides Stoneguild {\n"
               "  StartingRelationAshenPact 48.5\n StartingRelationThornwardens 50\n"
               "  StartingRelationEmberhold 51.5\n"
               "  MaxNaturalHate 100\n NaturalHateMult 10\n EnemyNaturalHateMult 100\n"
               "  FriendNaturalHateMult 0\n}\n"
               "TestTraits overrides Emberhold { NumTraits 9 }\n"
               "TestShared overrides Saltmarch { SharedAdventureXp 0 }\n";
    }
};

TEST_F(CovenantTuning, NaturalHateFollowsTheStartingRelation)
{
    // The order of creation matters, since the relations below are read by index: Stoneguild takes
    // 0, AshenPact 1, Thornwardens 2 and Emberhold 3.
    ActorCovenant* s = make("Stoneguild", 0.2f, 0.2f);
    make("AshenPact", 0.4f, 0.2f);
    make("Thornwardens", 0.6f, 0.2f);
    make("Emberhold", 0.8f, 0.2f);
    relationsForAll();
    EXPECT_FLOAT_EQ(s->getRelation(1), 48.5f);
    EXPECT_FLOAT_EQ(s->getRelation(2), 50.0f);
    EXPECT_FLOAT_EQ(s->getRelation(3), 51.5f);
    // Up to 1000 x 100 below 49, up to 1000 between, 0 above 51.
    EXPECT_GT(s->getAttitude(1)->naturalHate, 1000.0f);
    // MaxNaturalHate 100 x NaturalHateMult 10 is the 1000 that bounds the middle band. The friend
    // multiplier of 0 wipes out the hate of the next one.
    EXPECT_LE(s->getAttitude(2)->naturalHate, 1000.0f);
    EXPECT_FLOAT_EQ(s->getAttitude(3)->naturalHate, 0.0f);
    // The slot the player's covenant will take stands at the Human relation.
    EXPECT_FLOAT_EQ(s->getRelation(4),
                    gGameDefinitions->getCovenantDefinition(s->getDefinitionIndex())
                        ->getStartingRelation(gGameDefinitions->getCovenantDefinitionIndex("Human")));
    // Its relation to itself stands at the full 100.
    EXPECT_FLOAT_EQ(s->getRelation(0), 100.0f);
}

TEST_F(CovenantTuning, TheTraitChoiceEndsWhenTheListRunsShort)
{
    // The capture has to be in place before make, because the traits are chosen, and the warning
    // given, during the setup.
    ReportCapture capture;
    ActorCovenant* c = make("Emberhold", 0.3f, 0.3f);
    // The two named traits first; the sample's four traits, two of them
    // conflicting, can never give nine.
    ASSERT_GE(c->getNumTraits(), 2);
    EXPECT_LE(c->getNumTraits(), 4);
    EXPECT_EQ(c->getTraits()[0]->getName(), "TraitWarlike");
    for (const CovenantTrait* t : c->getTraits())
        EXPECT_NE(t->getName(), "TraitPeaceable");
    // Running short is a warning and not an error, and it comes once, not once for each missing
    // trait.
    ASSERT_EQ(capture.at(kPrintWarning).size(), 1u);
    EXPECT_NE(capture.at(kPrintWarning)[0].find("of 9 traits"), String::npos);
}

TEST_F(CovenantTuning, SharedExperienceMovesTheRelationInWholeSteps)
{
    ActorCovenant* a = make("Thornwardens", 0.3f, 0.3f);
    ActorCovenant* b = make("AshenPact", 0.7f, 0.3f);
    ActorCovenant* zero = make("Saltmarch", 0.5f, 0.7f);
    relationsForAll();
    a->joinSharedAdventure(b->getOwnIndex());
    ASSERT_EQ(a->getAdventureState(), kAdventureStateShared);
    // Read after joining, so that just the change brought by the experience is measured.
    const float before = a->getRelation(b->getOwnIndex());
    // 2.5 steps of SharedAdventureXp 50: two steps of +2 (times the multipliers), half a step kept.
    a->onMemberXp(a->getHero(), 125.0f);
    // 125 - 2 x 50 leaves 25, which waits here for the next experience to complete a step.
    EXPECT_FLOAT_EQ(a->getAttitude(b->getOwnIndex())->sharedXp, 25.0f);
    EXPECT_GT(a->getRelation(b->getOwnIndex()), before + 2.0f);
    // A step of 0 never loops.
    zero->joinSharedAdventure(a->getOwnIndex());
    zero->onMemberXp(zero->getHero(), 10.0f);
    // Taking steps of 0 off 10 would never use it up, so the experience stays whole and no step is
    // counted.
    EXPECT_FLOAT_EQ(zero->getAttitude(a->getOwnIndex())->sharedXp, 10.0f);
    a->endSharedAdventure(a->getOwnIndex());
    EXPECT_EQ(a->getSharedAdventurePartner(), -1);
    EXPECT_EQ(a->getAdventureState(), kAdventureStateBack);
}

TEST_F(CovenantWorld, AddRecruitRefusesWhatCannotServe)
{
    // Level 1 gives floor(0.4) = 0 recruits, so the covenant starts with its hero alone and has
    // room for the willing one.
    ActorCovenant* a = make("Stoneguild", 0.3f, 0.3f, 1);
    ActorCovenant* b = make("AshenPact", 0.7f, 0.3f, 1);
    // Makes an actor that stands in the world but belongs to no covenant. Each refused one then
    // gets a single flaw, so a refusal can be put down to that flaw.
    auto fresh = [] {
        Actor* actor = gSpawnSystem->createRecruitMonster(0, 2);
        addAt(0, 2000.0f, 2000.0f, actor);
        return actor;
    };
    Actor* dead = fresh();
    dead->setHealth(0);
    Actor* guard = fresh();
    guard->setGuard(true);
    // The third is sound in itself but already serves as the hero of another covenant.
    Actor* taken = member(b, true);
    for (Actor* refused : {dead, guard, taken})
        EXPECT_EQ(a->addRecruit(refused), -1);
    Actor* willing = fresh();
    const int before = a->countRecruits();
    const int slot = a->addRecruit(willing);
    ASSERT_GE(slot, 0);
    EXPECT_EQ(a->countRecruits(), before + 1);
    EXPECT_EQ(willing->getCovenantIndex(), a->getOwnIndex());
    EXPECT_EQ(a->findRecruit(willing), slot);
}

// Each call of updateAdventure makes at most the one move checked after it, so the test can walk
// through the states one by one.
TEST_F(CovenantWorld, AdventureStatesMoveWithTheChosenType)
{
    ActorCovenant* c = make("Stoneguild", 0.3f, 0.3f);
    // Home and free: an adventure starts and the hero goes out to its level.
    c->updateAdventure();
    EXPECT_EQ(c->getAdventureState(), kAdventureStateAdventuring);
    Actor* hero = member(c, true);
    ASSERT_NE(hero, nullptr);
    EXPECT_TRUE(c->isMemberAway(hero));
    EXPECT_TRUE(c->getBattleTimer().isActive());
    // The adventure's time runs out: home, and the members are not away.
    c->getAdventureLengthTimer().start(0.0f);
    // Starting a timer at 0 and pushing it on by 0.1 makes it run out at once, without playing the
    // game for the length of an adventure.
    c->getAdventureLengthTimer().update(0.1f);
    c->updateAdventure();
    EXPECT_EQ(c->getAdventureState(), kAdventureStateBack);
    EXPECT_FALSE(c->isMemberAway(hero));
    // The hero was sent out to its level, so this shows that coming back also moves it and does
    // not just change the state.
    EXPECT_LT(hero->getPosition().getDistanceTo(c->getPosition()), 400.0f);
    // Back home: the town is visited, then home again once the pause is over.
    c->updateAdventure();
    EXPECT_EQ(c->getAdventureState(), kAdventureStateVisitingTown);
    c->getBetweenAdventuresTimer().start(0.0f);
    c->getBetweenAdventuresTimer().update(0.1f);
    c->updateAdventure();
    EXPECT_EQ(c->getAdventureState(), kAdventureStateHome);
    // An alert keeps it home.
    c->raiseAlert();
    c->getAdventureTypeTimer().stop();
    c->updateAdventure();
    // The first call of this test also began at home and started an adventure; here the alert
    // stands in the way.
    EXPECT_EQ(c->getAdventureState(), kAdventureStateHome);
}

} // namespace
