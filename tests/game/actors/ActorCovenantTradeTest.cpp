// Trade between covenants on the sample World: what goods and agreements are
// worth, the AI's balancing, answers and the offers it waits on, and the
// trades the Game carries out between AI covenants and a player's covenant.
#include <cmath>
#include <vector>

#include "engine/commands/CommandSystem.h"
#include "engine/core/RandomSystem.h"
#include "game/actors/ActorCovenant.h"
#include "game/actors/Inventory.h"
#include "game/actors/Item.h"
#include "game/actors/Player.h"
#include "game/defs/CovenantDefinition.h"
#include "tests/game/actors/CovenantWorldFixture.h"

namespace {

// The player's covenant as seen from the AI: it remembers what reaches it.
// Its own class answers with behaviour of its own, which these tests leave out.
class ListeningCovenant : public Covenant {
public:
    struct Answer {
        int from;
        TradeOffer offer;
        bool accepted;
        int response;
    };

    bool playerControlled() const override { return true; }
    Sentient* getHero() const override { return hero; }
    Item* getTradeItem(int bag, int slot) override { return getTradeItemByCode(bag, slot); }
    void removeTradeItem(int bag, int slot) override
    {
        if (hero && hero->getInventory())
            hero->getInventory()->removeItem(bag, slot);
    }
    void receiveTradeOffer(int from, const TradeOffer& offer) override
    {
        if (!offer.isEmpty())
            offers.push_back({from, offer, false, 0});
    }
    void receiveTradeResponse(int from, const TradeOffer& offer, bool accepted, int response) override
    {
        answers.push_back({from, offer, accepted, response});
    }
    void receiveDiplomacyResponse(int, int response) override { confirmations.push_back(response); }
    void onOfferExpired(int from) override { expired.push_back(from); }

    Sentient* hero = nullptr;
    std::vector<Answer> offers;
    std::vector<Answer> answers;
    std::vector<int> confirmations;
    std::vector<int> expired;
};

class TradeWorld : public CovenantWorld {
protected:
    void SetUp() override
    {
        CovenantWorld::SetUp();
        if (HasFatalFailure())
            return;
        gRandomSystem->setSeed(0, 4242);
        a = make("Stoneguild", 0.25f, 0.3f);
        b = make("Thornwardens", 0.7f, 0.3f);
        p = new ListeningCovenant();
        game->addCovenant(p);
        p->setDefinition("Human");
        player = addPlayer(0, 300.0f, 300.0f);
        player->setCovenantIndex(p->getOwnIndex());
        p->hero = player;
        relationsForAll();
        for (Covenant* c : {static_cast<Covenant*>(a), static_cast<Covenant*>(b), static_cast<Covenant*>(p)}) {
            c->getStats().set(kCovenantStatMoney, 1000);
            c->getInfluenceParts().add(kCovenantInfluenceComponentTransferred, 400);
            c->takeHeroGold(c->getHeroGold());
            c->addHeroGold(5000);
        }
    }

    static Item* item(const char* entry)
    {
        Item* made = new Item();
        made->setDefinition(gDatabase->findEntry(entry));
        made->finishCreation();
        return made;
    }
    static void stash(ActorCovenant* c, int slot, Item* it)
    {
        c->getInventory()->putItem(kInventoryGroupIndexStash, slot, it);
    }
    static CovenantDefinition& tune(Covenant* c) { return const_cast<CovenantDefinition&>(*c->getDefinition()); }
    void run(const String& line)
    {
        gCommandSystem->executeServer(line, nullptr, player, true, CommandSource::RemoteClient);
    }
    static TradeOffer offerOf(int kind, std::initializer_list<TradeItem> items)
    {
        TradeOffer offer;
        offer.kind = kind;
        for (const TradeItem& i : items)
            offer.items.push_back(i);
        return offer;
    }

    ActorCovenant* a = nullptr;
    ActorCovenant* b = nullptr;
    ListeningCovenant* p = nullptr;
    Player* player = nullptr;
};

TEST(TradeValue, ChunksOfTheGrowingHoldingAddUpToTheCap)
{
    // holding 100, minimum 2, multiplier 10, chunks of 10%: each whole chunk is worth 1.
    struct Case {
        int64_t amount;
        int64_t holding;
        int64_t minimum;
        float cap;
        float value;
    };
    const Case cases[] = {
        {0, 100, 2, 50.0f, 0.0f},
        {10, 100, 2, 50.0f, 1.0f},
        // 10 is one chunk (the holding grows to 110), 5 more are 5/110 of one.
        {15, 100, 2, 50.0f, 1.0f + 10.0f * 5.0f / 110.0f},
        {21, 100, 2, 50.0f, 2.0f},
        // The minimum stands in for a smaller holding.
        {10, 0, 100, 50.0f, 1.0f},
        {10, 0, 0, 50.0f, 0.0f},
        {1000000, 100, 2, 8.0f, 8.0f},
        // Chunks of 10% of 2 would be 0 crystals: they are one at least, and the value ends.
        {3, 2, 2, 50.0f, 3.0f},
        {INT32_MAX, 1, 1, 1e9f, -1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amount);
        const float v = Covenant::getResourceRelationValue(c.amount, c.holding, c.minimum, 10.0f, c.cap, 0.1f);
        if (c.value >= 0.0f)
            EXPECT_NEAR(v, c.value, 1e-4f);
        else
            EXPECT_GT(v, 100.0f);
    }
    EXPECT_FLOAT_EQ(Covenant::getResourceRelationValue(50, 100, 2, 10.0f, 50.0f, 0.0f), 0.0f);
}

TEST_F(TradeWorld, TheSearchesFindTheSmallestAmountForEitherSide)
{
    TradeOffer none;
    for (bool own : {false, true}) {
        for (float wanted : {0.5f, 1.0f, 2.5f, -2.5f}) {
            SCOPED_TRACE(testing::Message() << own << " " << wanted);
            Covenant* holder = own ? static_cast<Covenant*>(a) : b;
            const int n = a->getCrystalsForRelation(holder, own, wanted, none, own ? 0 : 1);
            const float w = std::fabs(wanted);
            if (!own && w > a->getDefinition()->relationChangeCrystalsMaxPerTrade) {
                EXPECT_EQ(n, -1);
                continue;
            }
            ASSERT_GT(n, 0);
            EXPECT_GE(std::fabs(a->getCrystalRelationValue(n, own)), w);
            EXPECT_LT(std::fabs(a->getCrystalRelationValue(n - 1, own)), w);
            const int m = a->getInfluenceForRelation(holder, own, wanted, none, own ? 0 : 1);
            ASSERT_GT(m, 0);
            EXPECT_GE(std::fabs(a->getInfluenceRelationValue(m, own)), w);
            EXPECT_LT(std::fabs(a->getInfluenceRelationValue(m - 1, own)), w);
        }
    }
    // More than the whole holding can be worth, and what the offer already takes.
    EXPECT_EQ(a->getCrystalsForRelation(b, false, 1e6f, none, 1), -1);
    const TradeOffer takesAll = offerOf(kTradeOfferTrade, {{kTradeSideReceiving, kTradeTypeCrystals, 1000}});
    EXPECT_EQ(a->getCrystalsForRelation(b, false, 0.5f, takesAll, 1), -1);
}

TEST_F(TradeWorld, ItemsAreWorthTheirSaleAndTheirRankInTheStash)
{
    Item* cheap = item("BoneKnife");
    Item* dear = item("Greatsword");
    stash(a, 2, cheap);
    stash(a, 5, dear);
    ASSERT_LT(cheap->getValue(true), dear->getValue(true));
    const float add = gGameDefinitions->getTradeAdditionPercent();
    auto worth = [&](Item* it, float share) {
        const int v = it->getValue(true);
        return (gGameDefinitions->getSellPercent(v) + share * add) * static_cast<float>(v);
    };
    // One of ten below the cheap one, two below the dear one.
    EXPECT_NEAR(a->getItemTradeValue(cheap, true), worth(cheap, 0.1f), 0.01f);
    EXPECT_NEAR(a->getItemTradeValue(dear, true), worth(dear, 0.2f), 0.01f);
    EXPECT_EQ(a->getTradeItem(ActorCovenant::kTradeItemBag, 5), dear);
    EXPECT_EQ(a->getTradeItem(0, 5), dear);
    EXPECT_EQ(a->getTradeItem(0, 10), nullptr);

    // Offered to a: its share is how much of an upgrade the item is for it.
    Item* offered = item("Greatsword");
    const float u = a->getUpgradeRatio(offered);
    EXPECT_GE(u, 0.0f);
    EXPECT_LE(u, 1.0f);
    EXPECT_NEAR(a->getItemTradeValue(offered, false), worth(offered, u), 0.01f);
    delete offered;

    // A relic for an empty pedestal is a whole upgrade, one for a pedestal of a
    // weaker relic the part it adds, and one weaker than every relic nothing.
    // Its blessings make its worth: a relic read from its entry alone is worth 0
    // and so has no place at all.
    Item* relic = item("Relic2");
    relic->applyMagicModifiers();
    relic->clearCachedValues();
    const int v = relic->getValue(true);
    ASSERT_GT(v, 0);
    auto pedestals = [&](int held) {
        for (int s = Covenant::kFirstRelicSlot; s < Covenant::kNumHouseSlots; ++s) {
            a->getInventory()->deleteItem(kInventoryGroupIndexHouse, s);
            if (held > 0) {
                Item* on = item("Relic1");
                on->cachedValue = held;
                a->getInventory()->putItem(kInventoryGroupIndexHouse, s, on);
            }
        }
    };
    struct Case {
        const char* what;
        int held; // what every pedestal holds, 0 for empty
        float share;
    };
    const Case cases[] = {
        {"empty pedestals", 0, 1.0f},
        {"relics worth 0.8 of it", v * 4 / 5, std::min(1.0f, static_cast<float>(v) / (v * 4 / 5) - 1.0f)},
        {"relics worth as much", v, 0.0f},
        {"dearer relics", v * 2, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pedestals(c.held);
        EXPECT_NEAR(a->getUpgradeRatio(relic), c.share, 1e-4f);
        EXPECT_NEAR(a->getItemTradeValue(relic, false), worth(relic, c.share), 0.01f);
    }
    delete relic;

    // Valued in an offer: given away counts negative, a missing item nothing.
    const TradeItem given{kTradeSideOffering, kTradeTypeItem, TradeItem::packCode(15, 5)};
    EXPECT_NEAR(a->getTradeItemRelationValue(given, b->getOwnIndex(), kTradeSideOffering, kTradeValueOffer),
                -worth(dear, 0.2f), 0.01f);
    EXPECT_EQ(a->getTradeItemRelationValue({kTradeSideOffering, kTradeTypeItem, TradeItem::packCode(15, 7)},
                                           b->getOwnIndex(), kTradeSideOffering, kTradeValueOffer),
              0.0f);
}

TEST_F(TradeWorld, AgreementsAndTreatiesAreWorthWhatTheRelationsSay)
{
    const int bi = b->getOwnIndex();
    const int pi = p->getOwnIndex();
    const CovenantDefinition& d = *a->getDefinition();
    a->setRelation(bi, 40.0f);
    a->setRelation(pi, 20.0f);
    // Peace: below the threshold of peace only what is missing, never above 0.
    const float peaceAt = a->getRelationForPeace(bi);
    const TradeItem peace{kTradeSideBoth, kTradeTypePeace, 0};
    EXPECT_FLOAT_EQ(a->getTradeItemRelationValue(peace, bi, 0, kTradeValueOffer), std::min(0.0f, 40.0f - peaceAt));
    EXPECT_FLOAT_EQ(a->getTradeItemRelationValue(peace, bi, 0, kTradeValueHeld), peaceAt - 40.0f);
    // A pact wanted at 60 is 20 short at 40.
    const TradeItem pact{kTradeSideBoth, kTradeTypeNonAggressionPact, 0};
    EXPECT_FLOAT_EQ(a->getTradeItemRelationValue(pact, bi, 0, kTradeValueOffer), 40.0f - d.relationForNonAggresionPact);
    // War on p, which a is not hostile to: the peace with p in mode 2 (the bonus is 0 at 40).
    const TradeItem war{kTradeSideBoth, kTradeTypeAgreement, TradeItem::packCode(kCovenantTreatyWar, pi)};
    EXPECT_FLOAT_EQ(a->getTradeItemRelationValue(war, bi, 0, kTradeValueOffer),
                    std::min(0.0f, a->getRelationForPeace(pi) - 20.0f));
    // At war with p it is wanted.
    a->setTreaty(pi, kCovenantTreatyWar);
    a->setRelation(pi, 20.0f);
    EXPECT_FLOAT_EQ(a->getTradeItemRelationValue(war, bi, 0, kTradeValueOffer),
                    (d.relationForAgreementWar - 20.0f) * d.agreementWarMult);
    // b making peace with p is worth nothing while a hates p.
    const TradeItem theirPeace{kTradeSideReceiving, kTradeTypeAgreement, TradeItem::packCode(kCovenantTreatyPeace, pi)};
    EXPECT_FLOAT_EQ(a->getTradeItemRelationValue(theirPeace, bi, 0, kTradeValueOffer), 0.0f);
    // An agreement about a covenant that does not exist is worth nothing.
    const TradeItem ghost{kTradeSideBoth, kTradeTypeAgreement, TradeItem::packCode(kCovenantTreatyWar, 30)};
    EXPECT_FLOAT_EQ(a->getTradeItemRelationValue(ghost, bi, 0, kTradeValueOffer), 0.0f);
}

TEST_F(TradeWorld, BalancingAddsWhatMakesTheOfferWorthMaking)
{
    const int bi = b->getOwnIndex();
    struct Case {
        const char* what;
        TradeOffer offer;
        int response;
        int items;
    };
    Item* knife = item("BoneKnife");
    stash(a, 0, knife);
    const int knifeWorth = static_cast<int>(std::ceil(a->getItemTradeValue(knife, true)));
    std::vector<Case> cases = {
        {"empty", TradeOffer(), kCovenantResponseOfferBlank, 0},
        // a gives 100 gold: b pays it back in gold.
        {"gold given", offerOf(0, {{0, kTradeTypeGold, 100}}), kCovenantResponseOfferGood, 2},
        // Gold for the same gold: nothing to gain.
        {"equal goods", offerOf(0, {{0, kTradeTypeGold, 100}, {1, kTradeTypeGold, 100}}), kCovenantResponseDontWant, 2},
        // a gains crystals: it pays with its own crystals.
        {"crystals asked", offerOf(0, {{1, kTradeTypeCrystals, 300}}), kCovenantResponseOfferGood, 2},
        // b asks more gold than it has.
        {"gold beyond", offerOf(0, {{0, kTradeTypeGold, 6000}}), kCovenantResponseNoTradePossible, 1},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(a->balanceOffer(bi, c.offer, 1.0f), c.response);
        EXPECT_EQ(c.offer.items.count(), c.items);
    }
    EXPECT_EQ(cases[1].offer.items[1], (TradeItem{kTradeSideReceiving, kTradeTypeGold, 100}));
    EXPECT_EQ(cases[3].offer.items[1].side, kTradeSideOffering);
    EXPECT_EQ(cases[3].offer.items[1].type, kTradeTypeCrystals);

    // a gains gold it cannot pay back from its hero: the knife covers all of it, and no gold of 0 is added.
    a->takeHeroGold(a->getHeroGold());
    TradeOffer covered = offerOf(0, {{1, kTradeTypeGold, knifeWorth}});
    EXPECT_EQ(a->balanceOffer(bi, covered, 1.0f), kCovenantResponseOfferGood);
    ASSERT_EQ(covered.items.count(), 2);
    EXPECT_EQ(covered.items[1], (TradeItem{kTradeSideOffering, kTradeTypeItem, TradeItem::packCode(15, 0)}));
    TradeOffer beyond = offerOf(0, {{1, kTradeTypeGold, knifeWorth + 50}});
    EXPECT_EQ(a->balanceOffer(bi, beyond, 1.0f), kCovenantResponseCantAfford);
}

TEST_F(TradeWorld, AGoldGiftBetweenAiCovenantsMovesOnce)
{
    const TradeOffer gift = offerOf(kTradeOfferGift, {{kTradeSideOffering, kTradeTypeGold, 300}});
    const float before = b->getRelation(a->getOwnIndex());
    a->sendTradeOffer(b->getOwnIndex(), gift);
    EXPECT_EQ(a->getHeroGold(), 4700);
    EXPECT_EQ(b->getHeroGold(), 5300);
    EXPECT_FALSE(a->getOutstandingTrade(b->getOwnIndex()).isPending());
    // The receiver of a gift likes the giver better; the giver's relation has no reason to move.
    EXPECT_GT(b->getRelation(a->getOwnIndex()), before);
}

TEST_F(TradeWorld, AnItemTheReceiverSellsIsPaidForOnce)
{
    // Every slot of the receiver's stash holds something dearer than the gift,
    // and relics go nowhere else: the receiver sells it.
    auto relic = [](int value) {
        Item* it = item("Relic1");
        it->cachedValue = value;
        return it;
    };
    for (int s = 0; s < ActorCovenant::kStashSlots; ++s)
        stash(b, s, relic(100000));
    for (int s = 0; s < Covenant::kNumHouseSlots; ++s)
        if (!b->getItem(kInventoryGroupIndexHouse, s))
            b->getInventory()->putItem(kInventoryGroupIndexHouse, s, relic(100000));
    Item* gift = relic(10);
    stash(a, 3, gift);
    ASSERT_EQ(b->findPlaceForItem(gift, true).inventory, nullptr);
    const int bGold = b->getHeroGold();
    const int aGold = a->getHeroGold();
    game->executeTrade(offerOf(kTradeOfferGift, {{kTradeSideOffering, kTradeTypeItem, TradeItem::packCode(15, 3)}}),
                       a->getOwnIndex(), b->getOwnIndex());
    EXPECT_EQ(b->getHeroGold(), bGold + b->getSaleValue(10));
    EXPECT_EQ(a->getHeroGold(), aGold);
    for (int s = 0; s < ActorCovenant::kStashSlots; ++s)
        EXPECT_NE(a->getItem(kInventoryGroupIndexStash, s) ? a->getItem(kInventoryGroupIndexStash, s)->cachedValue : 0,
                  10)
            << "the sold gift came back to the giver, slot " << s;
}

TEST_F(TradeWorld, AnAcceptedDemandMovesWhatTheServerStoredNotWhatTheAnswerSays)
{
    const int ai = a->getOwnIndex();
    a->sendTradeOffer(p->getOwnIndex(), offerOf(kTradeOfferDemand, {{kTradeSideReceiving, kTradeTypeCrystals, 50}}));
    ASSERT_EQ(p->offers.size(), 1u);
    EXPECT_TRUE(a->getOutstandingTrade(p->getOwnIndex()).isPending());

    run(String::format("acceptOffer 1 %d 1 8 999999", ai));
    EXPECT_EQ(p->getMoney(), 950);
    EXPECT_EQ(a->getMoney(), 1050);
    EXPECT_EQ(p->confirmations, std::vector<int>{kCovenantResponseDemandAcceptedConfirmation});
    EXPECT_FALSE(a->getOutstandingTrade(p->getOwnIndex()).isPending());

    // Accepting again answers an offer no longer there, and nothing moves.
    run(String::format("acceptOffer 1 %d 1 8 50", ai));
    EXPECT_EQ(p->getMoney(), 950);
    EXPECT_EQ(p->confirmations.back(), kCovenantResponseOfferExpired);

    // The player spent the crystals before accepting: nothing moves and the offer is gone.
    a->sendTradeOffer(p->getOwnIndex(), offerOf(kTradeOfferDemand, {{kTradeSideReceiving, kTradeTypeCrystals, 50}}));
    p->getStats().set(kCovenantStatMoney, 10);
    run(String::format("acceptOffer 1 %d 1 8 50", ai));
    EXPECT_EQ(p->getMoney(), 10);
    EXPECT_EQ(a->getMoney(), 1050);
    EXPECT_EQ(p->confirmations.back(), kCovenantResponseCantAfford);
    EXPECT_FALSE(a->getOutstandingTrade(p->getOwnIndex()).isPending());

    // A rejected demand costs the player's covenant relation.
    a->sendTradeOffer(p->getOwnIndex(), offerOf(kTradeOfferDemand, {{kTradeSideReceiving, kTradeTypeCrystals, 5}}));
    const float before = a->getRelation(p->getOwnIndex());
    run(String::format("rejectOffer 1 %d 1 8 5", ai));
    EXPECT_LT(a->getRelation(p->getOwnIndex()), before);
    EXPECT_EQ(p->confirmations.back(), kCovenantResponseDemandRejectedConfirmation);
    EXPECT_EQ(p->getMoney(), 10);
}

TEST_F(TradeWorld, AnUnansweredOfferIsSentFourTimesMoreThenWithdrawnAsIgnored)
{
    const int pi = p->getOwnIndex();
    a->sendTradeOffer(pi, offerOf(kTradeOfferTrade, {{kTradeSideOffering, kTradeTypeGold, 10}}));
    const float before = a->getRelation(pi);
    for (int i = 0; i < 4; ++i) {
        a->updateOffers(59.0f);
        EXPECT_EQ(p->offers.size(), static_cast<size_t>(1 + i));
        a->updateOffers(1.5f);
        EXPECT_EQ(p->offers.size(), static_cast<size_t>(2 + i));
    }
    EXPECT_TRUE(p->expired.empty());
    a->updateOffers(60.5f);
    EXPECT_EQ(p->offers.size(), 5u);
    EXPECT_EQ(p->expired, std::vector<int>{a->getOwnIndex()});
    EXPECT_FALSE(a->getOutstandingTrade(pi).isPending());
    EXPECT_LT(a->getRelation(pi), before);
}

TEST_F(TradeWorld, OffersFromOutsideThatCannotBeRightAreRefusedBeforeTheyAreValued)
{
    const int pi = p->getOwnIndex();
    const int ai = a->getOwnIndex();
    struct Case {
        const char* line;
        int response;
    };
    const Case cases[] = {
        {"offer 0 %d 3 6 10", kCovenantResponseTradeRejected},            // side outside 0..2
        {"offer 0 %d 0 12 10", kCovenantResponseTradeRejected},           // no such type
        {"offer 4 %d 0 6 -10", kCovenantResponseOfferBad},                // a negative amount
        {"offer 0 %d 2 9 6", kCovenantResponseTradeRejected},             // a route larger than Huge
        {"offer 0 %d 0 7 131074", kCovenantResponseTradeRejected},        // an empty inventory slot
        {"offer 0 %d 1 7 720911", kCovenantResponseTradeRejected},        // a Stash slot beyond the bag
        {"offer 3 %d 2 11 1966082", kCovenantResponseOfferBad},           // war on a covenant that is not there
        {"offer 0 %d 2 11 %d", kCovenantResponseTradeRejected},           // war on one of the traders
        {"offer 0 %d 0 8 5000", kCovenantResponseTradeRejected},          // more crystals than held
        {"offer 0 %d 0 6 3000 0 6 3000", kCovenantResponseTradeRejected}, // more gold than held, in two
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        p->answers.clear();
        run(String::format(c.line, ai, TradeItem::packCode(kCovenantTreatyWar, ai)));
        ASSERT_EQ(p->answers.size(), 1u);
        EXPECT_EQ(p->answers[0].response, c.response);
        EXPECT_FALSE(p->answers[0].accepted);
    }
    String many = String::format("offer 2 %d", ai);
    for (int i = 0; i < kMaxTradeItems + 1; ++i)
        many += " 0 6 1";
    p->answers.clear();
    run(many);
    ASSERT_EQ(p->answers.size(), 1u);
    EXPECT_EQ(p->answers[0].response, kCovenantResponseTradeRejected);
    EXPECT_EQ(p->getMoney(), 1000);
    EXPECT_EQ(p->getHeroGold(), 5000);
    (void)pi;
}

TEST_F(TradeWorld, AnswersFollowTheValueOfEachKind)
{
    const int pi = p->getOwnIndex();
    const int ai = a->getOwnIndex();
    // A gift is welcome; the player's covenant carries it out itself.
    run(String::format("offer 0 %d 0 6 200", ai));
    ASSERT_EQ(p->answers.size(), 1u);
    EXPECT_EQ(p->answers[0].response, kCovenantResponseGiftAccepted);
    EXPECT_TRUE(p->answers[0].accepted);
    // Gold for nothing the other way is a bad deal for a.
    run(String::format("offer 0 %d 1 6 200", ai));
    EXPECT_EQ(p->answers.back().response, kCovenantResponseTradeRejected);
    // A demand a does not fear: rejected, and a thinks less of the player.
    const float before = a->getRelation(pi);
    run(String::format("offer 1 %d 1 8 500", ai));
    EXPECT_EQ(p->answers.back().response, kCovenantResponseDemandRejected);
    EXPECT_LT(a->getRelation(pi), before);
    // An appraisal of a gift is good, of a loss bad.
    run(String::format("offer 4 %d 0 6 200", ai));
    EXPECT_EQ(p->answers.back().response, kCovenantResponseOfferGood);
    run(String::format("offer 4 %d 1 6 200", ai));
    EXPECT_EQ(p->answers.back().response, kCovenantResponseOfferBad);
    // Asking what a would give for 300 gold: the answer fills in a's side.
    run(String::format("offer 3 %d 0 6 300", ai));
    const ListeningCovenant::Answer& counter = p->answers.back();
    EXPECT_EQ(counter.response, kCovenantResponseOfferGood);
    EXPECT_FALSE(counter.accepted);
    ASSERT_EQ(counter.offer.items.count(), 2);
    EXPECT_EQ(counter.offer.items[0], (TradeItem{kTradeSideOffering, kTradeTypeGold, 300}));
    EXPECT_EQ(counter.offer.items[1].side, kTradeSideReceiving);
    EXPECT_EQ(counter.offer.items[1].type, kTradeTypeGold);
    EXPECT_EQ(p->getHeroGold(), 5000);
}

TEST_F(TradeWorld, AnAiAtWarProposesPeaceOnceTheRelationIsBackAtItsThreshold)
{
    const int bi = b->getOwnIndex();
    game->setTreaty(a->getOwnIndex(), bi, kCovenantTreatyWar, true);
    ASSERT_EQ(a->getTreaty(bi), kCovenantTreatyWar);
    // Well below the threshold: no proposal.
    a->setRelation(bi, 0.0f);
    a->makeTradeProposal(bi);
    EXPECT_EQ(a->getTreaty(bi), kCovenantTreatyWar);
    // At the threshold a proposes peace, which b, who likes a well enough, takes.
    a->setRelation(bi, a->getRelationForPeace(bi) + 0.5f);
    b->setRelation(a->getOwnIndex(), 90.0f);
    a->makeTradeProposal(bi);
    EXPECT_EQ(a->getTreaty(bi), kCovenantTreatyPeace);
    EXPECT_EQ(b->getTreaty(a->getOwnIndex()), kCovenantTreatyPeace);
}

TEST_F(TradeWorld, ChoiceOfAnOfferItemFollowsTheKind)
{
    const int pi = p->getOwnIndex();
    TradeItem chosen;
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(a->chooseOfferItem(pi, false, true, chosen));
        EXPECT_EQ(chosen.side, kTradeSideOffering);
        EXPECT_TRUE(chosen.type == kTradeTypeCrystals || chosen.type == kTradeTypeInfluence);
        // 4 to 6 percent of 1000 crystals or of the influence.
        if (chosen.type == kTradeTypeCrystals) {
            EXPECT_GE(chosen.value, 40);
            EXPECT_LE(chosen.value, 60);
        }
        ASSERT_TRUE(a->chooseOfferItem(pi, true, false, chosen));
        EXPECT_EQ(chosen.side, kTradeSideReceiving);
    }
    // Nothing in the Stash and no agreement to ask for: no trade item.
    EXPECT_FALSE(a->chooseOfferItem(pi, false, false, chosen));
    stash(a, 3, item("Hatchet"));
    ASSERT_TRUE(a->chooseOfferItem(pi, false, false, chosen));
    EXPECT_EQ(chosen, (TradeItem{kTradeSideOffering, kTradeTypeItem, TradeItem::packCode(15, 3)}));
    // A raid on a's own target is a candidate of weight 0: it is never drawn.
    a->getInventory()->deleteItem(kInventoryGroupIndexStash, 3);
    a->setRaidingCovenant(b->getOwnIndex());
    a->setRelation(b->getOwnIndex(), 0.0f);
    EXPECT_FALSE(a->chooseOfferItem(pi, false, false, chosen));

    // With no chance of a gift to a player, none is ever sent.
    tune(a).giftChanceWithPlayer = 0.0f;
    for (int i = 0; i < 20; ++i)
        a->makeGift(pi);
    EXPECT_TRUE(p->offers.empty());
}

TEST_F(TradeWorld, RemovingAStashItemWithdrawsTheOffersHoldingIt)
{
    const int pi = p->getOwnIndex();
    Item* axe = item("Hatchet");
    stash(a, 4, axe);
    a->sendTradeOffer(pi, offerOf(kTradeOfferTrade, {{kTradeSideOffering, kTradeTypeItem, TradeItem::packCode(15, 4)},
                                                     {kTradeSideReceiving, kTradeTypeGold, 10}}));
    ASSERT_TRUE(a->getOutstandingTrade(pi).isPending());
    a->removeTradeItem(15, 4);
    EXPECT_EQ(a->getTradeItem(15, 4), nullptr);
    EXPECT_FALSE(a->getOutstandingTrade(pi).isPending());
    EXPECT_EQ(p->expired.size(), 1u);
    delete axe;
}

TEST_F(TradeWorld, ACarriedOutTradeMovesRelationsByItsKind)
{
    const int ai = a->getOwnIndex();
    const int bi = b->getOwnIndex();
    struct Case {
        const char* what;
        TradeOffer offer;
        int towardsB; // the sign of a's change towards b
        int towardsA; // the sign of b's change towards a
    };
    const Case cases[] = {
        // The giver of a gift is not moved; the receiver is pleased.
        {"gift", offerOf(kTradeOfferGift, {{kTradeSideOffering, kTradeTypeCrystals, 200}}), 0, 1},
        // The demander is pleased; the one who gave in to it is not.
        {"demand", offerOf(kTradeOfferDemand, {{kTradeSideReceiving, kTradeTypeCrystals, 100}}), 1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        a->setRelation(bi, 50.0f);
        b->setRelation(ai, 50.0f);
        const int crystalsA = a->getMoney();
        game->executeTrade(c.offer, ai, bi);
        const int moved = c.offer.items[0].value * (c.offer.items[0].side == kTradeSideOffering ? -1 : 1);
        EXPECT_EQ(a->getMoney(), crystalsA + moved);
        auto sign = [](float delta) { return delta > 1e-4f ? 1 : delta < -1e-4f ? -1 : 0; };
        EXPECT_EQ(sign(a->getRelation(bi) - 50.0f), c.towardsB);
        EXPECT_EQ(sign(b->getRelation(ai) - 50.0f), c.towardsA);
    }

    // Goods for goods: never more than the persistent trade's most, however large.
    a->setRelation(bi, 50.0f);
    game->executeTrade(offerOf(kTradeOfferTrade, {{kTradeSideOffering, kTradeTypeGold, 100},
                                                  {kTradeSideReceiving, kTradeTypeGold, 4000}}),
                       ai, bi);
    EXPECT_EQ(a->getHeroGold(), 5000 + 3900);
    const CovenantDefinition& d = *a->getDefinition();
    EXPECT_GT(a->getRelation(bi), 50.0f);
    EXPECT_LE(a->getRelation(bi) - 50.0f, d.maxRelationChangePersistentTrade * 4.0f);
}

TEST_F(TradeWorld, AgreedAdventuresAndRaidsAreJoined)
{
    const int ai = a->getOwnIndex();
    const int bi = b->getOwnIndex();
    game->executeTrade(offerOf(kTradeOfferTrade, {{kTradeSideBoth, kTradeTypeAdventure, 0}}), ai, bi);
    EXPECT_EQ(a->getSharedAdventurePartner(), bi);
    EXPECT_EQ(a->getAdventureState(), kAdventureStateShared);

    ActorCovenant* c = make("AshenPact", 0.5f, 0.75f);
    relationsForAll();
    // Two game hours in: past the slow start, and no raid ended lately.
    Time later;
    later.setSeconds(2.0f * 60.0f * 60.0f);
    game->setTime(later);
    const int ci = c->getOwnIndex();
    game->executeTrade(offerOf(kTradeOfferTrade,
                               {{kTradeSideBoth, kTradeTypeAgreement, TradeItem::packCode(kCovenantTreatyRaid, ci)}}),
                       ai, bi);
    EXPECT_EQ(a->getRaidingCovenant(), ci);
    EXPECT_EQ(b->getRaidingCovenant(), ci);
    EXPECT_TRUE(a->isRaidRequester(bi));
    EXPECT_TRUE(b->isRaidRequester(ai));
}

TEST_F(TradeWorld, TheDiplomacyStepMakesOffersThatAreAnswered)
{
    tune(a).totalTradeChance = 1.0f;
    tune(a).demandChanceWithPlayer = 1.0f;
    tune(a).giftChanceWithPlayer = 1.0f;
    tune(b).totalTradeChance = 0.0f;
    int offers = 0;
    for (int step = 0; step < 40; ++step) {
        a->getRelationTimer().start(0.0f);
        a->getRelationTimer().update(0.01f);
        const int before = a->getMoney() + b->getMoney();
        a->updateDiplomacy();
        // a's offers to b are answered at once; the one to p waits.
        EXPECT_FALSE(a->getOutstandingTrade(b->getOwnIndex()).isPending());
        EXPECT_LE(a->getMoney() + b->getMoney(), before);
        offers = static_cast<int>(p->offers.size());
        a->getOutstandingTrade(p->getOwnIndex()).clear();
    }
    EXPECT_GT(offers, 0);
}

} // namespace
