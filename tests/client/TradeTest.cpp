// The offer the player builds, as the server game reads its texts, the answers
// and diplomacy requests, and the trade menus' lists.
#include "client/ItemClient.h"
#include "game/actors/Covenant.h"
#include "tests/client/ServerTextsFixture.h"

namespace {

// Fixture with two covenants and a player who has money. Each test picks a partner, runs trade
// commands through sent(), compares the texts the client queued and, where the server's view
// matters, feeds one to serverReads(), which leaves its result in gGame's pending offer.
class TradeTest : public ServerTextsTest {
protected:
    void SetUp() override
    {
        ServerTextsTest::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone, so without this
        // check the lines below would run on a half-built fixture.
        if (HasFatalFailure())
            return;
        addCovenants();
        ASSERT_EQ(gGameClient->getCovenantCount(), 2);
        // Money is counted in copper, with 100 copper to a silver and 10,000 to a gold, so this is
        // 2 gold.
        player->getStats()->set(kCharacterStatMoney, 20000);
    }
    // Runs one menu command and returns the texts it added to the queue. The length is taken
    // beforehand and the older part skipped, so earlier commands in the same test do not show up.
    static std::vector<std::string> sent(const String& line)
    {
        const size_t before = queued().size();
        gCommandSystem->execute(line, true, CommandSource::Menu);
        std::vector<std::string> all = queued();
        return std::vector<std::string>(all.begin() + static_cast<long>(before), all.end());
    }
    static void setInt(const char* name, int value) { gUserVarSystem->setInt(name, value); }
    // The server game's reading of an offer text: the covenant it names and the offer.
    static Covenant* serverReads(const std::string& line)
    {
        // The line is split as one from a remote client. The name stays out of args, so an offer
        // and an answer that differ in their command name read alike.
        String name;
        Array<String> args;
        gCommandSystem->parseCommandLine(line.c_str(), name, args, CommandSource::RemoteClient);
        return gGame->readPendingOffer(args);
    }
    // Sets the variables that addGoldToOffer reads. It also puts TradeSide back to 0, so a test
    // that needs another side must set it after this call.
    static void money(int gold, int silver, int copper)
    {
        setInt("TradeSide", 0);
        setInt("GoldAmount", gold);
        setInt("SilverAmount", silver);
        setInt("CopperAmount", copper);
    }
    using Lines = std::vector<std::string>;
};

} // namespace

TEST_F(TradeTest, MoneyOnOneSideIsOneItemAndTheServerReadsEveryAppraisal)
{
    gGameClient->setTradePartner(0);
    money(0, 5, 0);
    // The text is kind, partner, then side, type and value for each item: kind 4, covenant 0, side
    // 0, type 6 (gold), 5 silver = 500 copper.
    EXPECT_EQ(sent("addGoldToOffer"), Lines{"offer 4 0 0 6 500"});
    money(0, 3, 0);
    const Lines second = sent("addGoldToOffer");
    ASSERT_EQ(second, Lines{"offer 4 0 0 6 300"});
    // The second amount replaced the first: one item of 300, not two items and not 800.
    ASSERT_EQ(gGameClient->getOfferItems().count(), 1);
    EXPECT_EQ(serverReads(second[0]), gGame->getCovenant(0));
    ASSERT_EQ(gGame->getPendingOffer().items.count(), 1);
    EXPECT_EQ(gGame->getPendingOffer().items[0].value, 300);
    EXPECT_EQ(gGame->getPendingOffer().kind, kTradeOfferAppraisal);

    // 1 gold, 2 silver, 3 copper; an item of bag 3, slot 5; a trade route and an agreement.
    money(1, 2, 3);
    sent("addGoldToOffer");
    EXPECT_TRUE(gGameClient->hasTradeItem(0, kTradeTypeGold, 10203));
    // The bag is in the low 16 bits and the slot above it: bag 3, slot 5 gives 3 + 327,680 =
    // 327,683.
    EXPECT_EQ(TradeItem::packCode(3, 5), 3 + 5 * 65536);
    sent(String::format("addItemToOffer 1 %d", 3 + 5 * 65536));
    sent("addTradeRouteToOffer 2");
    setInt("AgreementType", 2);
    setInt("OtherCovenant", 1);
    // Must follow money(), which set the side to 0. The agreement's value packs type 2 with
    // covenant 1 as 2 + 1 * 65536 = 65,538.
    setInt("TradeSide", 2);
    const Lines last = sent("addAgreementToOffer");
    ASSERT_EQ(last.size(), 1u);
    // Each change sends the whole offer again, so the last text alone holds all four items in the
    // order they were added.
    EXPECT_EQ(last[0], String::format("offer 4 0 0 6 10203 1 7 %d 2 9 2 2 11 %d", 3 + 5 * 65536, 2 + 65536).c_str());
    ASSERT_NE(serverReads(last[0]), nullptr);
    EXPECT_EQ(gGame->getPendingOffer().items.count(), 4);
    // The proposal itself goes with the menu's type.
    EXPECT_EQ(sent("offerTrade 0").at(0).rfind("offer 0 0 0 6 10203", 0), 0u);
}

TEST_F(TradeTest, TypedAmountsBeyondTheMeansOrAnIntAreRefused)
{
    gGameClient->setTradePartner(0);
    struct Case {
        int gold, silver, copper;
        int owned;
    } cases[] = {
        {3, 0, 0, 20000},              // 30,000 copper of 20,000
        {300000, 0, 0, INT32_MAX},     // 3,000,000,000: past an int
        {0, 0, -5, INT32_MAX},         // negative
        {214748, 36, 4800, INT32_MAX}, // one past the int range, wrapped below zero in 32 bits
    };
    // The means are INT32_MAX in the later cases, so a total that wrapped below zero would pass a
    // plain comparison with them. The last one adds up to 2,147,488,400, beyond 2,147,483,647.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.gold << " " << c.silver << " " << c.copper);
        player->getStats()->set(kCharacterStatMoney, c.owned);
        const int refusals = gGameClient->getSoundsPlayed(4);
        money(c.gold, c.silver, c.copper);
        EXPECT_EQ(sent("addGoldToOffer"), Lines{});
        // Sound 4 is played once for each refusal, so the player hears why no item appeared.
        EXPECT_EQ(gGameClient->getSoundsPlayed(4), refusals + 1);
    }
    EXPECT_TRUE(gGameClient->getOfferItems().empty());
    // The whole int range is still an amount.
    money(214748, 36, 47);
    // 214,748 gold, 36 silver and 47 copper make exactly 2,147,483,647, and the player owns just
    // that much.
    player->getStats()->set(kCharacterStatMoney, INT32_MAX);
    EXPECT_EQ(sent("addGoldToOffer").size(), 1u);
    // Influence and crystals: the covenant that stands for the player owns none here.
    setInt("TradeSide", 0);
    setInt("InfluenceAmount", 1);
    setInt("CrystalsAmount", 1);
    EXPECT_EQ(sent("addInfluenceToOffer"), Lines{});
    EXPECT_EQ(sent("addCrystalsToOffer"), Lines{});
}

TEST_F(TradeTest, RemovingTheLastItemSendsNothingAndNoPartnerIsNeverFollowed)
{
    // Before a partner is picked: cleared and removed without touching any covenant.
    gGameClient->clearOffer();
    EXPECT_TRUE(gGameClient->getDiplomacyResponse().empty());
    EXPECT_EQ(sent("removeFromOffer 0"), Lines{});
    EXPECT_EQ(sent("acceptTrade"), Lines{});
    EXPECT_EQ(sent("rejectTrade"), Lines{});
    // No result is compared here; the command just has to return with no partner set.
    sent("ignoreTrade");

    gGameClient->setTradePartner(0);
    money(0, 1, 0);
    sent("addGoldToOffer");
    sent("addAdventureToOffer");
    // Item 0, the money, is gone and the adventure (side 2, type 10) moves up to position 0. The
    // rest is sent as a new appraisal.
    EXPECT_EQ(sent("removeFromOffer 0"), Lines{"offer 4 0 2 10 0"});
    // Position 5 is past the end of a one-item offer, so nothing changes and nothing is sent.
    EXPECT_EQ(sent("removeFromOffer 5"), Lines{});
    EXPECT_EQ(sent("removeFromOffer 0"), Lines{}) << "the offer is blank now";
    EXPECT_TRUE(gGameClient->getOfferItems().empty());
}

TEST_F(TradeTest, AnswersTreatiesWarAndRumoursAsTheServerTakesThem)
{
    gGameClient->setTradePartner(1);
    fromServer("offerToPlayer 0 1 0 6 700 1 8 3");
    const Lines accept = sent("acceptTrade");
    // The answer repeats the offer's kind, covenant and items. Accepting leaves the offer in place
    // on the client, which is why the rejection below can send the same items.
    ASSERT_EQ(accept, Lines{"acceptOffer 0 1 0 6 700 1 8 3"});
    EXPECT_EQ(serverReads(accept[0]), gGame->getCovenant(1));
    EXPECT_EQ(gGame->getPendingOffer().items.count(), 2);
    EXPECT_EQ(sent("rejectTrade"), Lines{"rejectOffer 0 1 0 6 700 1 8 3"});
    sent("ignoreTrade");
    EXPECT_TRUE(gGameClient->getPlayerCovenant()->isOfferIgnored(1));

    // The variable picks the command: the main treaty, here in lower case, gives cancelTreaty,
    // TradeRoute gives cancelTradeRoute, and an unknown name sends nothing.
    gUserVarSystem->setString("TreatyToCancel", "maintreaty");
    EXPECT_EQ(sent("cancelCurrentTreaty"), Lines{"cancelTreaty 1"});
    gUserVarSystem->setString("TreatyToCancel", "TradeRoute");
    EXPECT_EQ(sent("cancelCurrentTreaty"), Lines{"cancelTradeRoute 1"});
    gUserVarSystem->setString("TreatyToCancel", "Other");
    EXPECT_EQ(sent("cancelCurrentTreaty"), Lines{});
    EXPECT_EQ(sent("War"), Lines{"declareWar 1"});
    EXPECT_EQ(sent("startRumorClient 2"), Lines{"startRumor 1 2"});
    // A text for the level stays one argument of the server's two.
    const Lines rumour = sent("startRumorClient \"2 3\"");
    ASSERT_EQ(rumour.size(), 1u);
    String name;
    Array<String> args;
    gCommandSystem->parseCommandLine(rumour[0].c_str(), name, args, CommandSource::RemoteClient);
    // Put in without quoting, the level would give "startRumor 1 2 3" and three arguments.
    EXPECT_EQ(args.count(), 2);
}

TEST_F(TradeTest, TheTreatyListAtWarHoldsPeaceAloneAndTheRowsShowTheirTexts)
{
    gGameClient->setTradePartner(0);
    CovenantClient* partner = gGameClient->getCovenant(0, false);
    // The player's covenant is the last of the list.
    gGameClient->getPlayerCovenant()->setOwnIndex(1);
    const int own = gGameClient->getPlayerCovenantIndex();
    ASSERT_EQ(own, 1);
    // The treaty is kept on the partner under the player covenant's index, so own has to be right
    // before this.
    partner->setTreaty(own, kCovenantTreatyWar);
    Array<Info> rows;
    gCommandSystem->callInfoProc("getTradePlayerTreaties", rows);
    ASSERT_EQ(rows.count(), 1);
    // A row's value is the command that choosing it runs. The test runs the same text below and
    // the row disappears from the next list.
    EXPECT_EQ(rows[0].value, "addToOffer 2 2");
    EXPECT_EQ(rows[0].label, gGameDefinitions->getTreatyText(kCovenantTreatyPeace));
    EXPECT_NE(rows[0].text2.find("$$TreatyPeaceDesc$$"), std::string::npos);
    sent("addToOffer 2 2");
    rows.clear();
    gCommandSystem->callInfoProc("getTradePlayerTreaties", rows);
    EXPECT_TRUE(rows.empty()) << "Peace is in the offer";

    // At peace without a route: pacts, the adventure and routes of sizes 1 to 5.
    gGameClient->clearOffer();
    partner->setTreaty(own, kCovenantTreatyPeace);
    partner->setTradeRoute(own, kTradeRouteNone);
    rows.clear();
    gCommandSystem->callInfoProc("getTradeOtherTreaties", rows);
    int routes = 0;
    for (const Info& row : rows)
        routes += row.value.find("addTradeRouteToOffer") == 0 ? 1 : 0;
    // Route rows are told from the pacts by the command their value starts with.
    EXPECT_EQ(routes, 5);
    EXPECT_EQ(rows[0].value, "addToOffer 2 3");

    // The offer's rows, each removing its own item.
    money(0, 0, 250);
    sent("addGoldToOffer");
    rows.clear();
    gCommandSystem->callInfoProc("getTradePlayerOffer", rows);
    ASSERT_EQ(rows.count(), 1);
    // The number in the command is the item's position in the offer, the same one removeFromOffer
    // takes.
    EXPECT_EQ(rows[0].value, "removeFromOffer 0");
    rows.clear();
    gCommandSystem->callInfoProc("getTradePlayerGold", rows);
    ASSERT_EQ(rows.count(), 1);
    EXPECT_EQ(rows[0].value, "ChooseGoldAmount 0");
}

TEST_F(TradeTest, AnItemRowShowsItsNameDescriptionAndTheComparisonWithWhatIsWorn)
{
    // The first bag with room beside the worn equipment (bag 1).
    int bagIndex = 2;
    InventoryBag* bag = nullptr;
    for (; bagIndex < InventoryBase::kNumBags && !(bag && bag->getSize() > 0); ++bagIndex)
        bag = player->getInventoryClient().getBag(bagIndex);
    // The loop steps the index once more after finding a bag, before its condition ends it: a find
    // at 2 leaves 3. Without this step back the item code below would name the wrong bag.
    --bagIndex;
    ASSERT_TRUE(bag && bag->getSize() > 0);
    auto* boots = new ItemClient;
    boots->setDefinition(gDatabase->findEntry("PlateGreaves"));
    ASSERT_NE(boots->getDefinition(), nullptr) << "the sample has greaves";
    bag->setItem(0, boots);
    Array<TradeItem> offer;
    offer.push_back(TradeItem{kTradeSideOffering, kTradeTypeItem, TradeItem::packCode(bagIndex, 0)});
    Array<Info> rows;
    gGameClient->listOfferItems(offer, kTradeSideOffering, rows);
    ASSERT_EQ(rows.count(), 1);
    EXPECT_EQ(rows[0].label, boots->getDisplayName(true));
    EXPECT_FALSE(rows[0].text2.empty()) << "the description";
    // No worn item matches the greaves, so the comparison text carries this token instead of
    // differences.
    EXPECT_NE(rows[0].text3.find("$$NoComparisonItem$$"), String::npos) << rows[0].text3;
}
