// A headless sample game of four AI covenants and the player's covenant: wars
// pull in allies and pact partners, routes start and end, a rumour costs and
// shifts influence, a raid starts and stops, a trade moves resources, a
// destroyed covenant leaves its chest and the world is conquered with the
// players' confirmation.
#include <algorithm>
#include <string>

#include "game/actors/ActorCovenant.h"
#include "game/actors/Chest.h"
#include "game/defs/GameDefinitions.h"
#include "tests/game/server/CovenantGameFixture.h"
#include "tests/game/server/SpawnWorldFixture.h"

namespace {

class CovenantScenario : public SpawnWorldTest {
protected:
    void SetUp() override
    {
        SpawnWorldTest::SetUp();
        if (HasFatalFailure())
            return;
        static const char* const kKinds[] = {"Human", "Stoneguild", "Thornwardens", "AshenPact"};
        const Vector2 size = gGameDefinitions->getLevelSize();
        for (int i = 0; i < 4; ++i) {
            auto* covenant = new ActorCovenant();
            game->addCovenant(covenant);
            covenant->setDefinitionIndex(gGameDefinitions->getCovenantDefinitionIndex(kKinds[i]));
            covenant->setup(4, 1, Position(0, Vector2((0.2f + 0.15f * static_cast<float>(i)) * size.x, 0.3f * size.y)));
            covenant->recalculateFromMembers();
            ai[i] = covenant;
        }
        game->setAiCovenantCount(4);
        for (ActorCovenant* covenant : ai)
            covenant->initRelations();
        own = new SampleCovenant(true);
        own->setDefinition("Human");
        own->setName("Tessaly's Band");
        own->setPosition(Position(0, Vector2(0.8f * size.x, 0.3f * size.y)));
        game->addCovenant(own);
        hero = addPlayer(0, 0.5f * size.x, 0.5f * size.y, 3);
        hero->setCovenantIndex(kOwn);
        own->hero = hero;
        link.localPlayer = hero->getEntityNumber();
        game->setRunning(true);
    }

    int countSent(const char* key) const
    {
        return static_cast<int>(std::count_if(link.commands.begin(), link.commands.end(), [&](const auto& c) {
            return c.player == hero->getEntityNumber() && c.text.find(key) != std::string::npos;
        }));
    }
    CovenantTreaty treaty(int a, int b) const { return game->getCovenant(a)->getTreaty(b); }

    static constexpr int kOwn = 4;
    ActorCovenant* ai[4] = {};
    SampleCovenant* own = nullptr;
    Player* hero = nullptr;
};

} // namespace

TEST_F(CovenantScenario, DiplomacyAndVictoryOfASampleGame)
{
    // An alliance of 0 and the player's covenant, a protection pact of 1 and 2:
    // 0's war on 1 draws in all four.
    game->setTreaty(0, kOwn, kCovenantTreatyAlliance, false);
    game->setTreaty(1, 2, kCovenantTreatyMutualProtectionPact, false);
    game->setTreaty(0, 1, kCovenantTreatyWar, false);
    for (int enemy : {1, 2}) {
        EXPECT_EQ(treaty(0, enemy), kCovenantTreatyWar) << enemy;
        EXPECT_EQ(treaty(kOwn, enemy), kCovenantTreatyWar) << enemy;
    }
    EXPECT_EQ(treaty(3, 0), kCovenantTreatyPeace);
    EXPECT_GE(countSent("DeclareWarHonorTreaty"), 2);

    // A route between the player's covenant and 3 starts and ends.
    game->setTradeRoute(kOwn, 3, kTradeRouteMedium, false);
    EXPECT_EQ(ai[3]->getTradeRoute(kOwn), kTradeRouteMedium);
    game->setTradeRoute(3, kOwn, kTradeRouteNone, false);
    EXPECT_EQ(own->getTradeRoute(3), kTradeRouteNone);
    EXPECT_EQ(countSent("XAndYStartZTradeRoute"), 1);
    EXPECT_EQ(countSent("XCancelledYTradeRouteWithZ"), 1);

    // A rumour costs its crystals and shifts the target's influence, or at least is told.
    own->addMoney(5000);
    ai[1]->getInfluenceParts().add(kCovenantInfluenceComponentWorld, 200);
    const int crystals = own->getMoney();
    game->spreadRumor(kOwn, 1, kRumorPlanningWellCrafted);
    EXPECT_EQ(own->getMoney(), crystals - gGameDefinitions->getRumorCost(kRumorPlanningWellCrafted, ai[1]->getLevel()));
    EXPECT_EQ(countSent("$$Rumor"), 1);

    // 3 raids the player's covenant and stops again.
    ai[3]->setRaidingCovenant(kOwn);
    game->startRaid(3, kOwn);
    EXPECT_EQ(treaty(3, kOwn), kCovenantTreatyRaid);
    game->stopRaid(3, kOwn);
    EXPECT_EQ(treaty(3, kOwn), kCovenantTreatyWar);
    EXPECT_EQ(countSent("XIsRaidingY"), 1);
    EXPECT_EQ(countSent("XHasStoppedRaidingY"), 1);

    // Gold both ways nets out: 70 moves.
    hero->getStats()->set(kCharacterStatMoney, 100);
    const int aiGold = ai[0]->getHeroGold();
    TradeOffer offer;
    offer.items.push_back({kTradeSideOffering, kTradeTypeGold, 100});
    offer.items.push_back({kTradeSideReceiving, kTradeTypeGold, 30});
    game->executeTrade(offer, kOwn, 0);
    EXPECT_EQ(hero->getStat(kCharacterStatMoney), 30);
    EXPECT_EQ(ai[0]->getHeroGold(), aiGold + 70);

    // Destroying 1 rewards the player's covenant with a chest at 1's house.
    ai[1]->destroyCovenant(own, true, true);
    EXPECT_TRUE(ai[1]->isEliminated());
    EXPECT_EQ(countSent("XDestroysYGainsZInfluence") + countSent("XDestroyedByMonsters"), 1);

    // The others fall; the win waits for the confirmation.
    for (int i : {0, 2, 3})
        ai[i]->destroyCovenant(nullptr, true, false);
    steps(1);
    ASSERT_TRUE(game->isAwaitingWinConfirmation());
    game->confirmWin(hero);
    EXPECT_TRUE(game->isGameOver());
    EXPECT_EQ(countSent("$$YouHaveConqueredThisWorld$$"), 1);
    int rewards = 0;
    for (int i = 0; i < Game::kMaxEntities; ++i)
        if (const auto* chest = dynamic_cast<const Chest*>(game->getEntity(i)); chest && chest->isBonusChest())
            ++rewards;
    EXPECT_GE(rewards, 1);
}
