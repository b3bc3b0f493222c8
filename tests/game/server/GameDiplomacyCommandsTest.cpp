// The trade and diplomacy commands a player's client sends, run as the server
// runs a client's lines, on the sample game with five covenants.
#include "engine/commands/CommandSystem.h"
#include "tests/game/server/CovenantGameFixture.h"

namespace {

// Remembers the offers and answers the player's covenant sends it.
class OfferedCovenant : public SampleCovenant {
public:
    OfferedCovenant() : SampleCovenant(false) {}
    void receiveTradeOffer(int from, const TradeOffer& offer) override
    {
        offers.push_back(offer);
        senders.push_back(from);
    }
    void receiveTradeResponse(int from, const TradeOffer& offer, bool accepted, int response) override
    {
        offers.push_back(offer);
        senders.push_back(from);
        answers.push_back(accepted ? 1 + response : -1 - response);
    }
    std::vector<TradeOffer> offers;
    std::vector<int> senders;
    std::vector<int> answers;
};

class DiplomacyCommandsTest : public CovenantGameTest {
protected:
    static constexpr int kOffered = 5;

    void SetUp() override
    {
        CovenantGameTest::SetUp();
        if (HasFatalFailure())
            return;
        offered = new OfferedCovenant();
        offered->setDefinition("Stoneguild");
        game->addCovenant(offered);
        ASSERT_EQ(offered->getOwnIndex(), kOffered);
    }
    void run(const String& line)
    {
        gCommandSystem->executeServer(line, nullptr, player, true, CommandSource::RemoteClient);
    }

    OfferedCovenant* offered = nullptr;
};

TEST_F(DiplomacyCommandsTest, OffersCarryTheirKindAndWholeTriples)
{
    run("offer");
    run("offer 0");
    EXPECT_TRUE(offered->offers.empty());

    // Gold asked for, an item given, and a tail that is not a whole triple.
    run("offer 0 5 1 6 100 0 7 65537 0 6");
    ASSERT_EQ(offered->offers.size(), 1u);
    const TradeOffer& first = offered->offers[0];
    EXPECT_EQ(offered->senders[0], kPlayerCovenant);
    EXPECT_EQ(first.kind, kTradeOfferTrade);
    ASSERT_EQ(first.items.count(), 2);
    EXPECT_EQ(first.items[0], (TradeItem{kTradeSideReceiving, kTradeTypeGold, 100}));
    EXPECT_EQ(first.items[1], (TradeItem{kTradeSideOffering, kTradeTypeItem, 65537}));
    EXPECT_TRUE(first.goodsOnly);

    // Everything from the player's side is a gift, a trade or a demand alike; an appraisal stays one.
    struct Case {
        const char* line;
        int kind;
        bool goodsOnly;
    };
    const Case cases[] = {
        {"offer 0 5 0 6 50", kTradeOfferGift, true},
        {"offer 1 5 0 2 0", kTradeOfferGift, false},
        {"offer 4 5 0 6 50", kTradeOfferAppraisal, true},
        {"offer 0 5 0 6 50 1 2 0", kTradeOfferTrade, false},
    };
    for (const Case& c : cases) {
        offered->offers.clear();
        run(c.line);
        ASSERT_EQ(offered->offers.size(), 1u) << c.line;
        EXPECT_EQ(offered->offers[0].kind, c.kind) << c.line;
        EXPECT_EQ(offered->offers[0].goodsOnly, c.goodsOnly) << c.line;
    }

    // Answers go back with the offer they answer; a covenant that is not there hears nothing.
    offered->offers.clear();
    run("acceptOffer 0 5 1 6 100");
    run("rejectOffer 0 5 1 6 100");
    run("acceptOffer 0 9 1 6 100");
    EXPECT_EQ(offered->answers, std::vector<int>({1, -1}));
    ASSERT_EQ(offered->offers.size(), 2u);
    EXPECT_EQ(offered->offers[1].items[0], (TradeItem{kTradeSideReceiving, kTradeTypeGold, 100}));
}

TEST_F(DiplomacyCommandsTest, WarRumoursAndCovenantsThatAreNotThere)
{
    run("declareWar 1");
    EXPECT_EQ(covenant(kPlayerCovenant).getTreaty(1), kCovenantTreatyWar);
    EXPECT_EQ(covenant(1).getTreaty(kPlayerCovenant), kCovenantTreatyWar);
    run("cancelTreaty 1");
    EXPECT_EQ(covenant(kPlayerCovenant).getTreaty(1), kCovenantTreatyPeace);
    // Numbers that name no covenant change nothing.
    const int before = covenant(kPlayerCovenant).getTreaty(0);
    run("declareWar 77");
    run("declareWar -1");
    EXPECT_EQ(covenant(kPlayerCovenant).getTreaty(0), before);

    // A rumour of level 3 does not exist; level 2 is a well-crafted one and costs its price.
    covenant(1).setLevel(2);
    covenant(kPlayerCovenant).addMoney(100000);
    const int money = covenant(kPlayerCovenant).getMoney();
    run("startRumor 1 3");
    EXPECT_EQ(covenant(kPlayerCovenant).getMoney(), money);
    run("startRumor 1 2");
    EXPECT_EQ(covenant(kPlayerCovenant).getMoney(),
              money - gGameDefinitions->getRumorCost(kRumorPlanningWellCrafted, 2));
    EXPECT_EQ(covenant(1).calls.back(), "rumorStarted 4");
}

} // namespace
