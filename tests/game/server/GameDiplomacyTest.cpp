// Treaties with the wars they set off, trade routes, rumours, raids and trades
// between the covenants of a sample game.
#include "engine/loc/Translation.h"
#include "game/defs/CovenantDefinition.h"
#include "game/defs/GameDefinitions.h"
#include "tests/game/server/CovenantGameFixture.h"

namespace {

// Counting this sound shows how many wars really broke out, because one declaration can set off
// others.
const char* const kWarSound = "Sounds/declaredWar.ogg";

// Reads gGameDefinitions, so call it from inside a test body and not from a static initializer.
String treaty(CovenantTreaty t) { return gGameDefinitions->getTreatyText(t); }

} // namespace

TEST_F(CovenantGameTest, TreatyChangesAndTheirAnnouncements)
{
    // War on one's own raider is the raid, set silently.
    covenant(1).setRaidingCovenant(0);
    // Covenant 1 already raids 0, so asking for war gives Raid on both sides. The last argument is
    // false, so the missing message comes from the raid and not from a quiet call.
    game->setTreaty(0, 1, kCovenantTreatyWar, false);
    EXPECT_EQ(covenant(0).getTreaty(1), kCovenantTreatyRaid);
    EXPECT_EQ(covenant(1).getTreaty(0), kCovenantTreatyRaid);
    EXPECT_TRUE(messages().empty());
    // The silence covers the text messages only. Covenant 1 still hears that a war was agreed, and
    // the war sound is played once.
    EXPECT_EQ(covenant(1).calls, std::vector<std::string>{"warAgreed 0"});
    EXPECT_EQ(countSounds(kWarSound), 1);
    // -1 means raiding nobody. Without the reset, covenant 1 would stay marked as the raider of 0
    // for the rest of the test.
    covenant(1).setRaidingCovenant(-1);
    bind(0, 1, kCovenantTreatyPeace);

    // The treaty a pair already holds changes nothing and tells nobody.
    clearRecords();
    const Time before = covenant(2).getTreatyTime(3);
    // Let the game run for one update, so that a treaty time wrongly written again would differ
    // from the one kept in before.
    steps(1);
    game->setTreaty(2, 3, kCovenantTreatyPeace, false);
    EXPECT_EQ(covenant(2).getTreatyTime(3), before);
    EXPECT_TRUE(link.commands.empty());
    EXPECT_TRUE(link.sounds.empty());
    for (SampleCovenant* c : covenants)
        EXPECT_TRUE(c->calls.empty());

    // Cancelling an alliance tells every active covenant and the world.
    bind(2, 3, kCovenantTreatyAlliance);
    // An eliminated covenant is no longer active, so 1 is the one left out of the news and is
    // missing from the list of indices below.
    covenant(1).setEliminated(true);
    game->setTreaty(2, 3, kCovenantTreatyPeace, false);
    // The last number is the treaty that was given up, not the peace that replaces it.
    const std::string cancelled = "treatyCancelled 2 3 " + std::to_string(kCovenantTreatyAlliance);
    for (int i : {0, 2, 3, 4})
        EXPECT_EQ(covenant(i).calls.front(), cancelled) << i;
    EXPECT_TRUE(covenant(1).calls.empty());
    // The two former partners get a further call, each naming the other. It comes after the
    // general news, which is why the news is looked for at the front and this one at the back.
    EXPECT_EQ(covenant(2).calls.back(), "forget 3");
    EXPECT_EQ(covenant(3).calls.back(), "forget 2");
    EXPECT_EQ(messages(), std::vector<std::string>{msg(
                              3, Translation::makeToken("XCancelledTreatyWithY", "%s %s %s", name(2).c_str(),
                                                        treaty(kCovenantTreatyAlliance).c_str(), name(3).c_str()))});
    // Covenant 1 takes part in the cases below, so it has to be active again.
    covenant(1).setEliminated(false);

    // The pair starts with from on both sides, a asks for to, and expected is the one message that
    // may result.
    struct Case {
        int a, b;
        CovenantTreaty from, to;
        std::string expected;
    };
    // The side that acts matters for war: 1 declaring on the player's covenant 4 gives kind 2,
    // while 4 declaring on 1 gives kind 3 with the names swapped.
    const Case cases[] = {
        {0, 2, kCovenantTreatyWar, kCovenantTreatyPeace,
         msg(3, Translation::makeToken("XAndYDeclarePeace", "%s %s", name(0).c_str(), name(2).c_str()))},
        {0, 3, kCovenantTreatyPeace, kCovenantTreatyAlliance,
         msg(3, Translation::makeToken("XAndYHaveForgedAnAlliance", "%s %s %s", name(0).c_str(), name(3).c_str(),
                                       treaty(kCovenantTreatyAlliance).c_str()))},
        {1, 2, kCovenantTreatyPeace, kCovenantTreatyNonAggressionPact,
         msg(3, Translation::makeToken("XAndYHaveSignedZTreaty", "%s %s %s", name(1).c_str(), name(2).c_str(),
                                       treaty(kCovenantTreatyNonAggressionPact).c_str()))},
        // Highlighted: the war is on the player's covenant.
        {1, 4, kCovenantTreatyPeace, kCovenantTreatyWar,
         msg(2, Translation::makeToken("XDeclaresWarOnY", "%s %s %s", name(1).c_str(),
                                       treaty(kCovenantTreatyWar).c_str(), name(4).c_str()))},
        {4, 1, kCovenantTreatyPeace, kCovenantTreatyWar,
         msg(3, Translation::makeToken("XDeclaresWarOnY", "%s %s %s", name(4).c_str(),
                                       treaty(kCovenantTreatyWar).c_str(), name(1).c_str()))},
    };
    // Treaties made by earlier cases stay in force. When 1 and 4 go to war, 0 and 3 are still
    // allied and 1 and 2 hold a non-aggression pact. Neither treaty draws a third covenant into
    // that war, so one message is still the right count.
    for (const Case& c : cases) {
        // Bind first and clear afterwards, so that the records hold nothing but the effects of the
        // setTreaty call under test.
        bind(c.a, c.b, c.from);
        clearRecords();
        game->setTreaty(c.a, c.b, c.to, false);
        EXPECT_EQ(covenant(c.a).getTreaty(c.b), c.to);
        EXPECT_EQ(covenant(c.b).getTreaty(c.a), c.to);
        // The whole list is compared, so an extra announcement fails the case just as a missing
        // one does.
        EXPECT_EQ(messages(), std::vector<std::string>{c.expected}) << c.a << " " << c.b;
    }
    EXPECT_TRUE(game->hasLeftStartLevel()); // the player's covenant acted
}

TEST_F(CovenantGameTest, DeclaredWarsPullInAlliesAndPactPartnersToAFixedPoint)
{
    // {0, 4} allied against {1, 3} allied, with 2 bound to 1 by a protection pact.
    bind(0, 4, kCovenantTreatyAlliance);
    bind(1, 3, kCovenantTreatyAlliance);
    bind(1, 2, kCovenantTreatyMutualProtectionPact);
    // The route is written on both ends directly, without going through the Game, so it leaves no
    // messages behind. The war has to remove it from both ends.
    covenant(0).setTradeRoute(1, kTradeRouteLarge);
    covenant(1).setTradeRoute(0, kTradeRouteLarge);
    game->setTreaty(0, 1, kCovenantTreatyWar, false);

    const CovenantTreaty A = kCovenantTreatyAlliance;
    const CovenantTreaty W = kCovenantTreatyWar;
    const CovenantTreaty M = kCovenantTreatyMutualProtectionPact;
    const CovenantTreaty P = kCovenantTreatyPeace;
    // The row is the covenant holding the treaty, the column the one it is held towards. Each of 0
    // and 4 ends up at war with each of 1, 2 and 3, which makes 2 x 3 = 6 wars. Covenants 2 and 3
    // are both partners of 1 but have no treaty with each other, so they stay at peace. The
    // diagonal is only filler and is skipped by the loop.
    const CovenantTreaty expected[5][5] = {
        {P, W, W, W, A}, {W, P, M, A, W}, {W, M, P, P, W}, {W, A, P, P, W}, {A, W, W, W, P},
    };
    for (int a = 0; a < 5; ++a) {
        for (int b = 0; b < 5; ++b) {
            if (a != b) {
                EXPECT_EQ(covenant(a).getTreaty(b), expected[a][b]) << a << " towards " << b;
            }
        }
    }
    EXPECT_EQ(covenant(0).getTradeRoute(1), kTradeRouteNone);
    EXPECT_EQ(covenant(1).getTradeRoute(0), kTradeRouteNone);

    // Six wars: one declared, five for honour, each with its sound. The first
    // partner's war runs its own knock-on wars before the next partner is
    // asked, so the player's covenant joins through the pact partner's war.
    const String war = treaty(W);
    // Each message that contains the token adds 1. The opening declaration uses another token, so
    // five of the six wars are counted here.
    int honoured = 0;
    for (const std::string& m : messages())
        honoured += m.find("DeclareWarHonorTreaty") != std::string::npos;
    EXPECT_EQ(honoured, 5);
    EXPECT_EQ(messages().front(), msg(3, Translation::makeToken("XDeclaresWarOnY", "%s %s %s", name(0).c_str(),
                                                                war.c_str(), name(1).c_str())));
    // The order of names is the joining covenant, its treaty, the partner it helps, the war and
    // the enemy. Here 4 helps its ally 0 against 2, which had itself come in for 1.
    const std::string alliesJoin =
        msg(3, Translation::makeToken("DeclareWarHonorTreaty", "%s %s %s %s %s", name(4).c_str(), treaty(A).c_str(),
                                      name(0).c_str(), war.c_str(), name(2).c_str()));
    // Covenant 4 has gone to war with 2, so 1 honours its pact with 2 and declares war on 4. The
    // player's covenant is the target this time, hence kind 2. A war between the same two declared
    // by 4 would have kind 3.
    const std::string aimedAtPlayer =
        msg(2, Translation::makeToken("DeclareWarHonorTreaty", "%s %s %s %s %s", name(1).c_str(), treaty(M).c_str(),
                                      name(2).c_str(), war.c_str(), name(4).c_str()));
    // The search needs begin and end of the same vector, so the messages are fetched once and
    // kept. Only the presence of the two lines is checked, not their place in the order.
    const std::vector<std::string> all = messages();
    EXPECT_NE(std::find(all.begin(), all.end(), alliesJoin), all.end());
    EXPECT_NE(std::find(all.begin(), all.end(), aimedAtPlayer), all.end());
    EXPECT_EQ(countSounds(kWarSound), 6);
}

// Covenant 2 owes help to 1 through an alliance and to 0 through a protection pact. Joining either
// side would put it at war with a partner, so both of its treaties must come through the war
// unchanged.
TEST_F(CovenantGameTest, APartnerBoundToBothSidesStaysOut)
{
    bind(2, 1, kCovenantTreatyAlliance);
    bind(2, 0, kCovenantTreatyMutualProtectionPact);
    game->setTreaty(0, 1, kCovenantTreatyWar, true);
    EXPECT_EQ(covenant(2).getTreaty(0), kCovenantTreatyMutualProtectionPact);
    EXPECT_EQ(covenant(2).getTreaty(1), kCovenantTreatyAlliance);
    EXPECT_TRUE(messages().empty()); // quiet
}

TEST_F(CovenantGameTest, SigningAPactCallsPartnersAgainstRaiders)
{
    // 3 raids 1: once 0 and 1 sign a protection pact, 3 is at war with 0 too.
    covenant(3).setRaidingCovenant(1);
    // A raid is held in two places, the raider's target and the treaty of the pair. The test does
    // not call startRaid, so it has to set both.
    bind(3, 1, kCovenantTreatyRaid);
    // The new pact makes 0 answer for 1 at once, against a raid that began before the signing.
    // Covenant 3 gets War with 0 and not Raid, as its raid target is 1.
    game->setTreaty(0, 1, kCovenantTreatyMutualProtectionPact, false);
    EXPECT_EQ(covenant(3).getTreaty(0), kCovenantTreatyWar);
    // An alliance calls in whoever is hostile to the other.
    bind(2, 4, kCovenantTreatyWar);
    // The alliance works in both directions: 2 takes on 3, which still raids 1 from the first half
    // of the test, and 1 takes on 4, which is at war with 2.
    game->setTreaty(2, 1, kCovenantTreatyAlliance, false);
    EXPECT_EQ(covenant(3).getTreaty(2), kCovenantTreatyWar); // hostile to 1
    EXPECT_EQ(covenant(4).getTreaty(1), kCovenantTreatyWar); // hostile to 2
}

TEST_F(CovenantGameTest, TradeRoutesStartEndAndStaySilentWhenUnchanged)
{
    game->setTradeRoute(0, 4, kTradeRouteSmall, false);
    // The repeated call asks for the route that already exists. The list compared below holds a
    // single message, so this call must add nothing.
    game->setTradeRoute(0, 4, kTradeRouteSmall, false);
    // The route was set from 0 towards 4 and is read from 4 towards 0, which shows that both ends
    // are written.
    EXPECT_EQ(covenant(4).getTradeRoute(0), kTradeRouteSmall);
    const std::string started =
        msg(3, Translation::makeToken("XAndYStartZTradeRoute", "%s %s %s", name(0).c_str(), name(4).c_str(),
                                      gGameDefinitions->getTradeRouteText(kTradeRouteSmall).c_str()));
    EXPECT_EQ(messages(), std::vector<std::string>{started});

    clearRecords();
    // The other end cancels this time; either partner can end the route for both.
    game->setTradeRoute(4, 0, kTradeRouteNone, false);
    EXPECT_EQ(covenant(0).getTradeRoute(4), kTradeRouteNone);
    // Covenant 2 has no part in the route but is told who cancelled, with whom, and the size of
    // the route that was lost.
    EXPECT_EQ(covenant(2).calls, std::vector<std::string>{"routeCancelled 4 0 " + std::to_string(kTradeRouteSmall)});
    EXPECT_EQ(messages(), std::vector<std::string>{msg(
                              2, Translation::makeToken("XCancelledYTradeRouteWithZ", "%s %s %s", name(4).c_str(),
                                                        gGameDefinitions->getTradeRouteText(kTradeRouteSmall).c_str(),
                                                        name(0).c_str()))});
    // No route to cancel: nothing.
    clearRecords();
    game->setTradeRoute(4, 0, kTradeRouteNone, false);
    // A route from a covenant to itself and one to index 9, beyond the covenants 0 to 4, are both
    // ignored: no command is sent and covenant 2 hears nothing.
    game->setTradeRoute(4, 4, kTradeRouteHuge, false);
    game->setTradeRoute(4, 9, kTradeRouteHuge, false);
    EXPECT_TRUE(link.commands.empty());
    EXPECT_TRUE(covenant(2).calls.empty());
}

TEST_F(CovenantGameTest, RaidsStartAndStop)
{
    covenant(1).setTradeRoute(4, kTradeRouteTiny);
    covenant(4).setTradeRoute(1, kTradeRouteTiny);
    // The raid target is set before startRaid is called. The checks that follow look at the
    // treaty, the lost trade route, the news to the target, the message and the sound.
    covenant(1).setRaidingCovenant(4);
    game->startRaid(1, 4);
    EXPECT_EQ(covenant(1).getTreaty(4), kCovenantTreatyRaid);
    EXPECT_EQ(covenant(4).getTradeRoute(1), kTradeRouteNone);
    EXPECT_EQ(covenant(4).calls.front(), "raidedBy 1");
    // Kind 2 again, because the raid is aimed at the player's covenant.
    EXPECT_EQ(messages().front(),
              msg(2, Translation::makeToken("XIsRaidingY", "%s %s", name(1).c_str(), name(4).c_str())));
    EXPECT_EQ(countSounds("Sounds/startedRaid.ogg"), 1);

    clearRecords();
    game->stopRaid(1, 4);
    EXPECT_EQ(covenant(1).getRaidingCovenant(), -1);
    // Stopping a raid leaves the pair at war on both sides. It does not bring back the peace from
    // before the raid.
    EXPECT_EQ(covenant(1).getTreaty(4), kCovenantTreatyWar);
    EXPECT_EQ(covenant(4).getTreaty(1), kCovenantTreatyWar);
    // This is the only message, so the step from raid to war is not announced as a declaration of
    // war.
    EXPECT_EQ(messages(), std::vector<std::string>{msg(3, Translation::makeToken("XHasStoppedRaidingY", "%s %s",
                                                                                 name(1).c_str(), name(4).c_str()))});
    EXPECT_EQ(covenant(4).calls.back(), "questEvent -1");
    // Stopping again: no raid, nothing to say.
    clearRecords();
    game->stopRaid(1, 4);
    EXPECT_TRUE(link.commands.empty());
}

TEST_F(CovenantGameTest, ARaiderRaidedBackKeepsTheRaid)
{
    bind(1, 2, kCovenantTreatyRaid);
    covenant(1).setRaidingCovenant(2);
    covenant(2).setRaidingCovenant(1);
    // Covenants 1 and 2 raid each other under one shared treaty. When 1 stops, 2 still has 1 as
    // its target, so the treaty must remain Raid and 2 must keep that target.
    game->stopRaid(1, 2);
    EXPECT_EQ(covenant(1).getTreaty(2), kCovenantTreatyRaid);
    EXPECT_EQ(covenant(2).getRaidingCovenant(), 1);
}

TEST_F(CovenantGameTest, TradesNetOppositePaymentsAndMoveOnlyWhatIsHeld)
{
    Player* ally = addPlayer();
    // The second player belongs to no covenant by index and is tied to covenant 0 only as its
    // hero, so gold paid to 0 has a character to go to.
    ally->setCovenantIndex(-1);
    covenant(0).hero = ally;
    // Gold lives in the characters' money stat and crystals in the covenants' money, so the test
    // fills both kinds for both sides.
    player->getStats()->set(kCharacterStatMoney, 100);
    ally->getStats()->set(kCharacterStatMoney, 50);
    covenant(4).addMoney(40);
    covenant(0).addMoney(10);

    TradeOffer offer;
    offer.items.push_back({kTradeSideOffering, kTradeTypeGold, 60});
    offer.items.push_back({kTradeSideOffering, kTradeTypeGold, 40});
    offer.items.push_back({kTradeSideReceiving, kTradeTypeGold, 30});
    // More crystals than the receiver holds: only what it had arrives.
    offer.items.push_back({kTradeSideReceiving, kTradeTypeCrystals, 25});
    offer.items.push_back({kTradeSideOffering, kTradeTypeAdventure, 0});
    // Covenant 4 is the offering side and 0 the receiving one. Gold is netted to 60 + 40 - 30 =
    // 70, so the player goes from 100 to 30 and the ally from 50 to 120. Of the 25 crystals asked
    // for, 0 has only 10, so 4 goes from 40 to 50 and 0 drops to nothing.
    game->executeTrade(offer, 4, 0);
    EXPECT_EQ(player->getStat(kCharacterStatMoney), 30);
    EXPECT_EQ(ally->getStat(kCharacterStatMoney), 120);
    EXPECT_EQ(covenant(4).getMoney(), 50);
    EXPECT_EQ(covenant(0).getMoney(), 0);
    EXPECT_EQ(covenant(4).calls, (std::vector<std::string>{"tradeExecuted 0", "sharedAdventure 0"}));
    EXPECT_EQ(covenant(0).calls, std::vector<std::string>{"tradeExecuted 14"});
    // A covenant outside the trade is told about it once.
    EXPECT_EQ(covenant(2).calls, std::vector<std::string>{"tradeBetween 40"});

    // Influence: no more than the giver's total, and treaties through the Game.
    covenant(0).getInfluenceParts().add(kCovenantInfluenceComponentWorld, 30);
    TradeOffer second;
    second.items.push_back({kTradeSideReceiving, kTradeTypeInfluence, 500});
    second.items.push_back({kTradeSideBoth, kTradeTypeAlliance, 0});
    // An agreement packs two numbers into its value, the treaty and the third covenant it is aimed
    // at. Here both traders agree to go to war with 2.
    second.items.push_back({kTradeSideBoth, kTradeTypeAgreement, TradeItem::packCode(kCovenantTreatyWar, 2)});
    game->executeTrade(second, 4, 0);
    // 500 was asked for and the giver had 30, so 30 moves and the giver ends at zero, not below
    // it.
    EXPECT_EQ(covenant(4).getInfluence(), 30);
    EXPECT_EQ(covenant(0).getInfluence(), 0);
    EXPECT_EQ(covenant(0).getTreaty(4), kCovenantTreatyAlliance);
    EXPECT_EQ(covenant(4).getTreaty(2), kCovenantTreatyWar);
    EXPECT_EQ(covenant(0).getTreaty(2), kCovenantTreatyWar);
    // The agreed war holds the relation to a limit taken from covenant 0's own definition. The
    // check accepts lower values, as the relation may already be under that limit.
    EXPECT_LE(covenant(0).getRelation(2), covenant(0).getDefinition()->agreementWarMaxRelation);
}

class RumorTest : public CovenantGameTest {
protected:
    // Quick rumours always fail completely, planned ones always succeed.
    std::string extraDatabase() const override
    {
        // Equal minimum and maximum fix the change at one half. With the partial and backfire
        // chances at zero, a failure can only be a complete one, so the test can expect exact
        // numbers from a random system.
        return "RumorGameSystem overrides GameSystem {\n RumorChanceQuick 0\n RumorChancePlanned 1\n"
               " RumorFailureChancePartial 0\n RumorFailureChanceUnknownBackfire 0\n"
               " RumorFailureChanceCompleteBackfire 0\n RumorMinPercentChange 0.5\n RumorMaxPercentChange 0.5\n}\n";
    }
};

TEST_F(RumorTest, RumoursCostCrystalsAndShiftInfluence)
{
    // Giving all five covenants 100 makes the average 100 as well, which keeps the expected loss
    // easy to work out.
    for (int i = 0; i < 5; ++i)
        covenant(i).getInfluenceParts().add(kCovenantInfluenceComponentWorld, 100);
    covenant(1).setLevel(2);
    // The price is looked up with the level of the target, set to 2 just above.
    const int quick = gGameDefinitions->getRumorCost(kRumorPlanningQuick, 2);
    // With a free rumour the too-poor case below would start from a negative sum and prove
    // nothing.
    ASSERT_GT(quick, 0);

    // Too poor: nothing at all.
    covenant(4).addMoney(quick - 1);
    game->spreadRumor(4, 1, kRumorPlanningQuick);
    EXPECT_EQ(covenant(4).getMoney(), quick - 1);
    EXPECT_TRUE(link.commands.empty());

    // A complete failure costs, changes nothing, names the source.
    covenant(4).addMoney(1);
    // One more crystal makes the money equal to the price. That is enough to pay, and the balance
    // falls to exactly 0.
    game->spreadRumor(4, 1, kRumorPlanningQuick);
    EXPECT_EQ(covenant(4).getMoney(), 0);
    EXPECT_EQ(covenant(1).getInfluence(), 100);
    EXPECT_EQ(messages(), std::vector<std::string>{
                              msg(2, Translation::makeToken("RumorCompleteFailure", "%s %s %s", name(1).c_str(),
                                                            Translation::formatNumber(0).c_str(), name(4).c_str()))});
    EXPECT_EQ(covenant(1).calls, std::vector<std::string>{"rumorStarted 4"});

    // A success takes half the average influence, and the target never learns who.
    clearRecords();
    covenant(0).addMoney(100000);
    // The failed attempt left all influence at 100, so the average is still 100 and half of it is
    // 50. The target drops from 100 to 50.
    game->spreadRumor(0, 1, kRumorPlanningPlanned);
    EXPECT_EQ(covenant(1).getInfluence(), 50);
    // The loss is entered as -50 in a component of its own, and the total of 50 is the sum with
    // the 100 added at the start.
    EXPECT_EQ(covenant(1).getInfluenceParts().get(kCovenantInfluenceComponentTransferred), -50);
    EXPECT_TRUE(covenant(1).calls.empty());
    EXPECT_EQ(messages(), std::vector<std::string>{
                              msg(3, Translation::makeToken("RumorSuccess", "%s %s %s", name(1).c_str(),
                                                            Translation::formatNumber(50).c_str(), name(0).c_str()))});
}

TEST_F(CovenantGameTest, ACovenantLeavingMakesPeaceAndDropsItsRoutesQuietly)
{
    bind(1, 2, kCovenantTreatyWar);
    bind(1, 3, kCovenantTreatyAlliance);
    covenant(1).setTradeRoute(3, kTradeRouteHuge);
    covenant(3).setTradeRoute(1, kTradeRouteHuge);
    // These two calls change both ends of every treaty and route of covenant 1. Unlike setTreaty
    // and setTradeRoute without the quiet flag, they must send no messages and make no calls to
    // the covenants, which the last checks confirm.
    game->makePeaceWithAll(1);
    game->clearTradeRoutesWithAll(1);
    for (int i : {0, 2, 3, 4}) {
        EXPECT_EQ(covenant(1).getTreaty(i), kCovenantTreatyPeace) << i;
        EXPECT_EQ(covenant(i).getTreaty(1), kCovenantTreatyPeace) << i;
        EXPECT_EQ(covenant(i).getTradeRoute(1), kTradeRouteNone) << i;
    }
    EXPECT_EQ(covenant(1).getTradeRoute(3), kTradeRouteNone);
    EXPECT_TRUE(link.commands.empty());
    for (SampleCovenant* c : covenants)
        EXPECT_TRUE(c->calls.empty());
}
