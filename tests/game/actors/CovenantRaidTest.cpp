// AI covenant raids on the sample World: the decision, the gate and the party,
// the continuation test, the way home and raids asked for by another covenant.
#include <string>
#include <vector>

#include "game/actors/Gate.h"
#include "game/defs/CovenantDefinition.h"
#include "tests/game/actors/CovenantWorldFixture.h"

namespace {

class CovenantRaids : public CovenantTown {
protected:
    void SetUp() override
    {
        CovenantTown::SetUp();
        if (HasFatalFailure())
            return;
        raider = make("AshenPact", 0.25f, 0.3f, 20);
        target = make("Thornwardens", 0.7f, 0.3f, 5);
        third = make("Stoneguild", 0.45f, 0.7f, 5);
        relationsForAll();
        // Two game hours in: past the slow start and any raid "lately".
        game->setTime(at(120.0f));
    }

    static Time at(float minutes)
    {
        Time t;
        t.setSeconds(minutes * 60.0f);
        return t;
    }
    int countRaidGates() const
    {
        int n = 0;
        for (int i = 0; i < Game::kMaxEntities; ++i)
            if (const auto* gate = dynamic_cast<const Gate*>(game->getEntity(i)))
                n += gate->getDefinition() && gate->getDefinition()->getName() == "ObjectRaidGate" ? 1 : 0;
        return n;
    }
    std::vector<Actor*> party(ActorCovenant* c) const
    {
        std::vector<Actor*> out;
        for (int i = 0; i < c->getRecruitSlotCount(); ++i)
            if (Recruit* r = c->getRecruit(i); r && r->isRaidMember() && r->getActor())
                out.push_back(r->getActor());
        return out;
    }

    ActorCovenant* raider = nullptr;
    ActorCovenant* target = nullptr;
    ActorCovenant* third = nullptr;
};

TEST_F(CovenantRaids, TheDecisionFollowsRelationSlowStartRecentRaidsAndTheLifestone)
{
    const int t = target->getOwnIndex();
    const float peace = raider->getRelationForPeace(t);
    const float mult = raider->getDefinition()->raidChanceMultBadRelations;
    ASSERT_GT(peace, 20.0f);
    struct Case {
        const char* what;
        float relation;
        float minutes;
        bool ignoreSlowStart;
        float lifestone;
        float factor;
        float expected;
    };
    // SlowStartTime 60 s, MinimumTimeBetweenRaids 30 min (x 0.4), the lifestone
    // below 0.8 x 0.8, below 0.5 x 0.5, below 0.25 x 0.2.
    const Case cases[] = {
        {"at its peace threshold", peace, 120.0f, false, 1.0f, 0.0f, 1.0f},
        {"20 below", peace - 20.0f, 120.0f, false, 1.0f, 0.0f, 1.0f + 0.2f * mult},
        {"20 above", peace + 20.0f, 120.0f, false, 1.0f, 0.0f, 1.0f - 0.2f * mult},
        {"at game time 0", peace - 20.0f, 0.0f, false, 1.0f, 0.0f, 0.0f},
        {"at 0, slow start ignored", peace - 20.0f, 0.0f, true, 1.0f, 0.0f, (1.0f + 0.2f * mult) * 0.4f},
        {"raided lately", peace - 20.0f, 20.0f, false, 1.0f, 0.0f, (1.0f + 0.2f * mult) * 0.4f},
        {"a damaged lifestone", peace, 120.0f, false, 0.7f, 0.0f, 0.8f},
        {"a threatened lifestone", peace, 120.0f, false, 0.4f, 0.0f, 0.5f},
        {"a lifestone in danger", peace, 120.0f, false, 0.2f, 0.0f, 0.2f},
        {"a factor", peace, 120.0f, false, 1.0f, 1.3f, 1.3f},
        {"hopelessly friendly", 100.0f, 120.0f, false, 1.0f, 0.0f, 0.0f},
    };
    const int max = raider->getMaxHealth();
    ASSERT_GT(max, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        raider->setRelation(t, c.relation);
        game->setTime(at(c.minutes));
        raider->setHealth(static_cast<int>(c.lifestone * static_cast<float>(max)));
        const float want = std::max(0.0f, c.expected);
        EXPECT_NEAR(raider->getRaidDesire(t, c.ignoreSlowStart, c.factor), want, 0.02f);
        EXPECT_EQ(raider->wantsToRaid(t, c.ignoreSlowStart, c.factor), want >= 0.999f);
    }
    // Half way through the slow start the desire is halved.
    raider->setHealth(max);
    raider->setRelation(t, peace - 20.0f);
    game->setTime(at(0.5f));
    const float half = raider->getRaidDesire(t, false, 0.0f);
    EXPECT_NEAR(half, (1.0f + 0.2f * mult) * 0.4f * 0.5f, 0.02f);
    // No raid on an eliminated covenant, nor a second one at a time.
    game->setTime(at(120.0f));
    target->setEliminated(true);
    EXPECT_FALSE(raider->wantsToRaid(t, true, 0.0f));
    target->setEliminated(false);
    raider->startRaid(third->getOwnIndex());
    EXPECT_FALSE(raider->wantsToRaid(t, true, 0.0f));
}

TEST_F(CovenantRaids, ARaidOpensOneGateAtTheApproachSendsThePartyAndBringsItHome)
{
    const int t = target->getOwnIndex();
    raider->startRaid(t);
    EXPECT_EQ(raider->getRaidingCovenant(), t);
    EXPECT_EQ(raider->getTreaty(t), kCovenantTreatyRaid);
    EXPECT_TRUE(raider->isRaidInProgress());
    auto* gate = dynamic_cast<Gate*>(raider->getRaidGate());
    ASSERT_NE(gate, nullptr);
    EXPECT_EQ(gate->getGateType(), kGateTypePlayer);
    EXPECT_EQ(gate->getCovenantIndex(), raider->getOwnIndex());
    Position approach = target->getLifestone()->getPosition();
    approach += Vector2(200.0f, 0.0f);
    approach.snapToGrid();
    EXPECT_EQ(gate->getPosition().level, approach.level);
    EXPECT_NEAR(gate->getPosition().getDistanceTo(approach), 0.0f, 0.01f);

    // Level 20: four recruits and the hero; floor((5 - 1) / 2) = 2 join the hero.
    const std::vector<Actor*> away = party(raider);
    ASSERT_EQ(away.size(), 3u);
    Sentient* hero = raider->getHero();
    EXPECT_TRUE(raider->isInRaidParty(hero));
    EXPECT_EQ(hero->getNumFollowers(), 2);
    const float cell = gGameDefinitions->getBlockCellWidth();
    for (Actor* member : away) {
        EXPECT_LE(member->getPosition().getDistanceTo(gate->getPosition()), 6.0f * cell * 1.5f);
        bool listed = false;
        for (const EnemyInfo& e : member->getEnemies())
            listed = listed || e.entity.get() == target->getLifestone();
        EXPECT_TRUE(listed);
    }
    int alive = 0;
    int dead = 0;
    raider->getRaidPartyStatus(alive, dead);
    EXPECT_EQ(alive, 3);
    EXPECT_EQ(dead, 0);
    // The raided covenant's members defend it and count as away; the raider's home members too.
    EXPECT_TRUE(target->isDefender(member(target, false)));
    EXPECT_FALSE(raider->isDefender(hero));
    EXPECT_TRUE(target->isMemberAway(member(target, false)));

    // Started again (a hero left out): the first gate goes, one stays.
    SafePtr<Entity> first(gate);
    raider->getRecruit(raider->getHeroSlot())->setRaidMember(false);
    raider->updateRaid();
    EXPECT_EQ(first.get(), nullptr);
    EXPECT_NE(raider->getRaidGate(), nullptr);
    EXPECT_EQ(countRaidGates(), 1);
    EXPECT_TRUE(raider->isInRaidParty(hero));

    // A gate removed elsewhere is simply forgotten.
    game->deleteEntity(raider->getRaidGate(), true);
    EXPECT_EQ(raider->getRaidGate(), nullptr);

    party(raider).front()->kill();
    raider->getRaidPartyStatus(alive, dead);
    EXPECT_EQ(alive + dead, 3);
    EXPECT_GE(dead, 1);

    raider->endRaid();
    EXPECT_EQ(raider->getRaidingCovenant(), -1);
    EXPECT_EQ(raider->getTreaty(t), kCovenantTreatyWar);
    EXPECT_EQ(countRaidGates(), 0);
    EXPECT_EQ(raider->getAdventureState(), kAdventureStateBack);
    EXPECT_EQ(raider->getLastRaidEnd(), game->getTime());
    EXPECT_TRUE(party(raider).empty());
    EXPECT_EQ(hero->getNumFollowers(), 0);
    EXPECT_LT(hero->getPosition().getDistanceTo(raider->getPosition()), 400.0f);
    EXPECT_EQ(static_cast<Actor*>(hero)->getNumEnemies(), 0);
    raider->getRaidPartyStatus(alive, dead);
    EXPECT_EQ(alive + dead, 0);
}

TEST_F(CovenantRaids, ThePartyIsHalfTheRecruitListBesideTheHero)
{
    // n = MaxRecruits + 1 = 5 records: two draws, fewer when fewer recruits stand.
    const std::pair<int, size_t> cases[] = {{1, 1u}, {3, 2u}, {5, 3u}, {20, 3u}};
    float x = 0.1f;
    for (const auto& [level, size] : cases) {
        SCOPED_TRACE(level);
        ActorCovenant* c = make("Stoneguild", x, 0.85f, level);
        x += 0.2f;
        c->chooseRaidParty();
        EXPECT_EQ(party(c).size(), size);
        EXPECT_TRUE(c->getRecruit(c->getHeroSlot())->isRaidMember());
        EXPECT_EQ(static_cast<size_t>(c->getHero()->getNumFollowers()) + 1, size);
    }
}

TEST_F(CovenantRaids, TheContinuationTestStopsAtOneHundredthAndOnEveryLoss)
{
    const int t = target->getOwnIndex();
    CovenantDefinition& d = tuning(raider);
    const float longRaid = d.stopRaidChanceChangeLongRaid;
    raider->startRaid(t);
    // Long past LongRaidTime, nothing else in play: the score is 1 + the long-raid change.
    game->setTime(at(120.0f) + 60.0f * 60.0f);
    auto check = [&]() {
        raider->getRaidCheckTimer().start(0.0f);
        raider->getRaidCheckTimer().update(0.1f);
        return raider->shouldStopRaid();
    };
    const std::pair<float, bool> cases[] = {{-0.99f, true}, {-0.989f, false}, {-2.0f, true}, {0.0f, false}};
    for (const auto& [change, stops] : cases) {
        SCOPED_TRACE(change);
        d.stopRaidChanceChangeLongRaid = change;
        EXPECT_EQ(check(), stops);
    }
    // The timer not yet run out: it goes on whatever the score.
    d.stopRaidChanceChangeLongRaid = -2.0f;
    raider->getRaidCheckTimer().start(100.0f);
    EXPECT_FALSE(raider->shouldStopRaid());
    d.stopRaidChanceChangeLongRaid = longRaid;
    game->setTime(at(125.0f));
    // Peace made behind its back, a target gone or its own lifestone lost end it.
    raider->setTreaty(t, kCovenantTreatyPeace);
    EXPECT_TRUE(check());
    raider->setTreaty(t, kCovenantTreatyRaid);
    EXPECT_FALSE(check());
    target->setEliminated(true);
    EXPECT_TRUE(raider->shouldStopRaid());
    target->setEliminated(false);
    raider->setEliminated(true);
    EXPECT_TRUE(raider->shouldStopRaid());
    // Eliminated, its next update ends the raid.
    raider->update(0.05f);
    EXPECT_EQ(raider->getRaidingCovenant(), -1);
    EXPECT_EQ(countRaidGates(), 0);
}

TEST_F(CovenantRaids, ForgettingTheTargetEndsTheRaid)
{
    raider->startRaid(target->getOwnIndex());
    raider->forgetCovenant(third);
    EXPECT_EQ(raider->getRaidingCovenant(), target->getOwnIndex());
    raider->forgetCovenant(target);
    EXPECT_EQ(raider->getRaidingCovenant(), -1);
    EXPECT_EQ(raider->getRaidGate(), nullptr);
    // Peace through the Game forgets the covenant, so the raid ends too.
    raider->startRaid(target->getOwnIndex());
    game->setTreaty(raider->getOwnIndex(), target->getOwnIndex(), kCovenantTreatyPeace, true);
    EXPECT_EQ(raider->getRaidingCovenant(), -1);
    EXPECT_EQ(countRaidGates(), 0);
}

TEST_F(CovenantRaids, AskedToRaidItLowersItsRelationUntilItWantsToOrGivesUpAtZero)
{
    const int t = target->getOwnIndex();
    const int q = third->getOwnIndex();
    const float peace = raider->getRelationForPeace(t);
    raider->setRelation(t, peace + 10.0f);
    raider->joinRaid(q, t);
    EXPECT_EQ(raider->getRaidingCovenant(), t);
    // One point at a time: it stops within the point below the threshold.
    EXPECT_LE(raider->getRelation(t), peace + 0.001f);
    EXPECT_GT(raider->getRelation(t), peace - 1.0f);
    EXPECT_EQ(raider->getRaidRequester(), q);
    raider->endRaid();
    EXPECT_EQ(raider->getRaidRequester(), -1);

    // A lifestone in danger leaves no desire at any relation: it gives up at 0.
    game->setTime(at(240.0f));
    raider->setHealth(raider->getMaxHealth() / 10);
    raider->setRelation(t, 40.0f);
    raider->joinRaid(q, t);
    EXPECT_EQ(raider->getRaidingCovenant(), -1);
    EXPECT_FLOAT_EQ(raider->getRelation(t), 0.0f);
}

TEST_F(CovenantRaids, TheRequesterIsJudgedByBothSidesDamageAgainstTheLifestone)
{
    const int t = target->getOwnIndex();
    const int q = third->getOwnIndex();
    const int r = raider->getOwnIndex();
    const float M = static_cast<float>(raider->getMaxHealth());
    ASSERT_GT(M, 100.0f);
    struct Case {
        const char* what;
        float mine;
        float req;
        int sign; // of the change towards the requester
    };
    // SharedRaidMinTotalDamagePercent 0.05 of (req + mine) / M; SharedRaidMinDamagePercent 0.5.
    const Case cases[] = {
        {"the requester did more", 0.05f * M, 0.1f * M, 1},
        {"the requester did half", 0.1f * M, 0.05f * M, 1},
        {"the requester did little", 0.1f * M, 0.01f * M, -1},
        {"the requester did nothing", 0.1f * M, 0.0f, -1},
        // Only the sum counts against M: a little of one's own damage is not enough.
        {"too little in all", 1.0f, 0.0f, 0},
        {"too little in all, the requester ahead", 0.01f * M, 0.02f * M, 0},
    };
    float minutes = 300.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each raid ends long after the one before.
        minutes += 100.0f;
        game->setTime(at(minutes));
        raider->setRelation(t, 0.0f);
        raider->setRelation(q, 50.0f);
        target->getAttitude(r)->damageTaken = 10.0f;
        target->getAttitude(q)->damageTaken = 20.0f;
        raider->joinRaid(q, t);
        ASSERT_EQ(raider->getRaidingCovenant(), t);
        EXPECT_FLOAT_EQ(raider->getOwnDamageBase(), 10.0f);
        EXPECT_FLOAT_EQ(raider->getRequesterDamageBase(), 20.0f);
        target->getAttitude(r)->damageTaken += c.mine;
        target->getAttitude(q)->damageTaken += c.req;
        raider->endRaid();
        const float change = raider->getRelation(q) - 50.0f;
        if (c.sign > 0)
            EXPECT_GT(change, 0.0f);
        else if (c.sign < 0)
            EXPECT_LT(change, 0.0f);
        else
            EXPECT_FLOAT_EQ(change, 0.0f);
        EXPECT_EQ(raider->getRaidRequester(), -1);
    }
}

TEST_F(CovenantRaids, AWarInTheDiplomacyStepTurnsIntoARaid)
{
    const int t = target->getOwnIndex();
    game->setLeftStartLevel(true);
    raider->setRelation(t, 0.0f);
    raider->getRelationTimer().start(0.0f);
    raider->update(0.1f);
    EXPECT_EQ(raider->getRaidingCovenant(), t);
    EXPECT_EQ(raider->getTreaty(t), kCovenantTreatyRaid);
    EXPECT_EQ(target->getTreaty(raider->getOwnIndex()), kCovenantTreatyRaid);
    EXPECT_EQ(countRaidGates(), 1);
}

} // namespace
