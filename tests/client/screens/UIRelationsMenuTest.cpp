// The relations screen over real client covenants: its construction from the
// sample pages, the circle, the lines of the relation graph and the comparison
// graphs through the flat drawing trace, its commands, the raid request and
// its mouse rules.
#include <algorithm>
#include <cmath>

#include "client/PlayerClient.h"
#include "engine/core/ColorSystem.h"
#include "engine/uservars/UserVarSystem.h"
#include "game/actors/CovenantTrade.h"
#include "tests/client/screens/RelationsFixture.h"
#include "ui/UIList.h"
#include "ui/UIWidget.h"

namespace {

// Equal parts of red and green, the colour expected for a pair whose relation is 50 in both
// directions. The upper end of the scale is pure green, as the pair 1 and 3 shows further down.
const Color kHalfway(0.5f, 0.5f, 0.0f);

// Computed colours are mixes of floats, so they are compared with a tolerance of 0.001 instead of
// exactly.
bool sameColor(const Color& a, const Color& b) { return a.isNear(b, 0.001f); }

class UIRelationsMenuTest : public RelationsTest {};

TEST_F(UIRelationsMenuTest, ConstructionFindsTheElevenPagesTheLegendsAndTheRaidList)
{
    // The page texts have to be loaded before the screen is made, because construction is what
    // looks them up. The next test leaves this step out and gets a screen without an active page.
    loadSamplePages();
    UIRelationsMenu& menu = makeScreen();
    EXPECT_EQ(menu.getName(), "CovenantRelations");
    EXPECT_TRUE(menu.isFullScreen());
    // The two arrays run in parallel: entry i of the names belongs to entry i of the pages, and
    // the loop's 11 is the length of both. A new page needs an entry at the same place in each and
    // a higher limit.
    const char* names[] = {"RelationsMain",          "RelationsDiplomacy",    "RelationsTradeRequest",
                           "RelationsTradeResponse", "RelationsPowerCompare", "RelationsInfluenceCompare",
                           "RelationsWinProgress",   "RelationsRaid",         "RelationsTrade",
                           "RelationsTradeItems",    "RelationsTreaties"};
    UIMenu* pages[] = {menu.getMainMenu(),          menu.getDiplomacyMenu(),    menu.getTradeRequestMenu(),
                       menu.getTradeResponseMenu(), menu.getPowerCompareMenu(), menu.getInfluenceCompareMenu(),
                       menu.getWinProgressMenu(),   menu.getRaidMenu(),         menu.getTradeMenu(),
                       menu.getTradeItemsMenu(),    menu.getTreatiesMenu()};
    for (int i = 0; i < 11; ++i) {
        // A fatal check, because the following lines dereference the page. The streamed name tells
        // which of the pages was not found.
        ASSERT_NE(pages[i], nullptr) << names[i];
        EXPECT_EQ(pages[i]->getName(), names[i]);
        EXPECT_EQ(pages[i]->getParent(), &menu) << names[i];
    }
    EXPECT_EQ(menu.getActiveSubMenu(), menu.getMainMenu());
    // The counts are asserted before the loop indexes the records, so a short array ends the test
    // instead of being read past its end.
    ASSERT_EQ(menu.getPowerWidgets().count(), 5);
    ASSERT_EQ(menu.getInfluenceWidgets().count(), 4);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(menu.getPowerWidgets()[i]->powerKind, i);
        ASSERT_NE(menu.getPowerWidgets()[i]->legendWidget, nullptr);
        EXPECT_EQ(menu.getPowerWidgets()[i]->legendWidget->getInternalName(), String::format("Power%d", i));
    }
    EXPECT_NE(menu.getRaidNpcList(), nullptr);
    ASSERT_EQ(menu.getCovenantWidgets().count(), UIRelationsMenu::kMaxCovenants);
    for (const CovenantWidget* record : menu.getCovenantWidgets()) {
        EXPECT_EQ(record->covenantMenu->getParent(), &menu);
        // Records are made unselected. The mouse test finds them selected once the screen has been
        // opened, so opening the screen makes that change and construction does not.
        EXPECT_FALSE(record->isSelected);
    }
    for (const char* var : {"rel_showRelations", "rel_showTreaties", "rel_showTradeRoutes", "rel_simplify"})
        EXPECT_EQ(gUserVarSystem->getString(var), "1") << var;
}

TEST_F(UIRelationsMenuTest, WithoutItsPagesTheScreenDrawsNothingAndTakesNoCommandsAsPages)
{
    // The sample pages are deliberately not loaded here. The power records are therefore empty
    // too, and "OnlyShowPower 2" has to cope with a number that would be valid on a complete
    // screen.
    UIRelationsMenu& menu = makeScreen();
    menu.setShown(true, false);
    menu.update(0.0f);
    EXPECT_EQ(menu.getActiveSubMenu(), nullptr);
    EXPECT_TRUE(menu.getPowerWidgets().empty());
    menu.menuCommand("OnlyShowPower 2");
    menu.draw();
    EXPECT_TRUE(trace.getCalls().empty());
    EXPECT_FALSE(menu.mouseButton(0, true, 320, 100));
}

TEST_F(UIRelationsMenuTest, ThePlayersCovenantTakesTheTopSlotAndTheOthersFollowToTheLeft)
{
    // The player's covenant is index 2 of 4.
    EXPECT_EQ(UIRelationsMenu::getCircleSlot(2, kOwn), 0);
    // Covenants before the player's move up one slot to fill the gap, and those after it keep
    // their index. With own index 2, indices 0 and 1 become slots 1 and 2, while 3 stays 3.
    EXPECT_EQ(UIRelationsMenu::getCircleSlot(0, kOwn), 1);
    EXPECT_EQ(UIRelationsMenu::getCircleSlot(1, kOwn), 2);
    EXPECT_EQ(UIRelationsMenu::getCircleSlot(3, kOwn), 3);
    UIRelationsMenu& menu = openScreen();
    const Vector2 centre = gUISystem->getSettings().relationsCenter;
    const float radius = gUISystem->getSettings().relationsRadius;
    // Screen y grows downwards, so the top of the circle is the centre's y minus the radius. With
    // four covenants each slot is a quarter turn further, which puts slot 1 level with the centre
    // and one radius to its left.
    const Vector2 top = menu.getCirclePosition(0, 4);
    EXPECT_NEAR(top.x, centre.x, 0.01f);
    EXPECT_NEAR(top.y, centre.y - radius, 0.01f);
    const Vector2 left = menu.getCirclePosition(1, 4);
    EXPECT_NEAR(left.x, centre.x - radius, 0.01f);
    EXPECT_NEAR(left.y, centre.y, 0.01f);
    // Each of the four mini-menus centred on its point; the records beyond the count stay where they were made.
    for (int i = 0; i < UIRelationsMenu::kMaxCovenants; ++i) {
        // A menu's position is its top left corner, so centring it on a circle point takes 32 off
        // both coordinates.
        const Vector2 at = menu.getCovenantWidgets()[static_cast<size_t>(i)]->covenantMenu->getPosition();
        const Vector2 expected = i < 4 ? circle(i) - Vector2(32.0f, 32.0f) : Vector2();
        EXPECT_NEAR(at.x, expected.x, 0.01f) << i;
        EXPECT_NEAR(at.y, expected.y, 0.01f) << i;
    }
}

TEST_F(UIRelationsMenuTest, TheGraphDrawsRelationTreatyAndTradeRouteLinesWithTheirWidthsPatternsAndColours)
{
    // Relations are held per direction, so both sides of a pair are set. The treaty and the trade
    // route are set on one side only, and one line each is still expected.
    covenant(0)->setRelation(1, 50.0f);
    covenant(1)->setRelation(0, 50.0f);
    covenant(0)->setTreaty(1, kCovenantTreatyWar);
    covenant(0)->setTradeRoute(3, kTradeRouteSmall);
    covenant(1)->setRelation(3, 95.0f);
    covenant(3)->setRelation(1, 90.0f);
    UIRelationsMenu& menu = openScreen();
    // Emptying the trace here makes the counts below cover exactly the one draw that follows.
    trace.clear();
    menu.draw();

    // Four covenants give 4 x 3 / 2 = 6 pairs, drawn in the order 0-1, 0-2, 0-3, 1-2, 1-3, 2-3.
    // That is why index 0 is the pair 0 and 1, and index 4 the pair 1 and 3. The flags value 65535
    // has all sixteen pattern bits set, an unbroken line.
    const std::vector<DrawCall> relations = linesOfWidth(3.0f);
    ASSERT_EQ(relations.size(), 6u);
    for (const DrawCall& call : relations)
        EXPECT_EQ(call.flags, 65535);
    // The first pair drawn is 0 and 1, half-way between the two colouring limits.
    EXPECT_TRUE(joins(relations[0], circle(0), circle(1)));
    EXPECT_TRUE(sameColor(relations[0].color, kHalfway));
    // 1 and 3 are friends beyond the upper limit.
    EXPECT_TRUE(joins(relations[4], circle(1), circle(3)));
    EXPECT_TRUE(sameColor(relations[4].color, Color(0.0f, 1.0f, 0.0f)));

    const Vector2 a = circle(0);
    const Vector2 b = circle(1);
    // A quarter turn added to the line's direction gives its normal, which is then scaled to 4
    // pixels. From the left point to the bottom one the direction is 45 degrees and the normal
    // 135, an offset of about (-2.83, 2.83). Without it the treaty line would lie on top of the
    // relation line.
    const float angle = std::atan2(b.y - a.y, b.x - a.x) + 3.14159265f / 2.0f;
    const Vector2 normal(std::cos(angle) * 4.0f, std::sin(angle) * 4.0f);
    const std::vector<DrawCall> treaties = linesOfWidth(4.0f);
    ASSERT_EQ(treaties.size(), 2u); // the war and the legend's
    EXPECT_TRUE(joins(treaties[0], a + normal, b + normal));
    // The pattern 0xF0F0 alternates four set bits with four clear ones, so a war shows as a dashed
    // line. The trade route's 0xCCCC alternates two and two, which gives shorter dashes.
    EXPECT_EQ(treaties[0].flags, 0xF0F0);
    EXPECT_TRUE(sameColor(treaties[0].color, Color(gGameDefinitions->getTreatyColor(kCovenantTreatyWar))));

    const Vector2 d = circle(3);
    const float routeAngle = std::atan2(d.y - a.y, d.x - a.x) + 3.14159265f / 2.0f;
    // The same 4 pixel normal as for treaties, but subtracted below: treaties run on one side of
    // the relation line and trade routes on the other, so a pair that has both shows three
    // separate lines.
    const Vector2 routeNormal(std::cos(routeAngle) * 4.0f, std::sin(routeAngle) * 4.0f);
    const std::vector<DrawCall> routes = linesOfWidth(1.0f);
    // One is the route between 0 and 3, the other the legend's sample, which is also 1 wide.
    ASSERT_EQ(routes.size(), 2u);
    EXPECT_TRUE(joins(routes[0], a - routeNormal, d - routeNormal));
    EXPECT_EQ(routes[0].flags, 0xCCCC);
    EXPECT_TRUE(sameColor(routes[0].color, Color(gGameDefinitions->getTradeRouteColor(kTradeRouteSmall))));

    // The legend, last, in white from x 80 to 160.
    const std::vector<DrawCall> all = lines();
    // Six relations, one treaty, one trade route and three legend lines make 11. The relation
    // sample in the legend is 2.5 wide, not 3, which keeps it out of the six counted above.
    ASSERT_EQ(all.size(), 11u);
    const float legendY[] = {136.0f, 231.0f, 326.0f};
    const float legendWidth[] = {2.5f, 4.0f, 1.0f};
    for (int i = 0; i < 3; ++i) {
        // Indexed from the end: with 11 lines the legend is 8, 9 and 10, in the order relation,
        // treaty, trade route.
        const DrawCall& call = all[all.size() - 3 + static_cast<size_t>(i)];
        EXPECT_TRUE(joins(call, Vector2(80.0f, legendY[i]), Vector2(160.0f, legendY[i])));
        EXPECT_EQ(call.lineWidth, legendWidth[i]);
        EXPECT_TRUE(sameColor(call.color, Color(1.0f, 1.0f, 1.0f)));
    }
}

TEST_F(UIRelationsMenuTest, WithNoCovenantSelectedOnlyTheLegendIsDrawn)
{
    covenant(0)->setTreaty(1, kCovenantTreatyAlliance);
    UIRelationsMenu& menu = openScreen();
    // The alliance between 0 and 1 is still in force, so the missing lines come from the cleared
    // selection and not from a lack of things to draw.
    for (CovenantWidget* record : menu.getCovenantWidgets())
        record->isSelected = false;
    // With rel_simplify at 1 the legend keeps only the relation sample when no treaty or route
    // line is on the graph. At 0 it lists all three kinds regardless.
    const struct {
        const char* simplify;
        size_t lines;
    } cases[] = {{"1", 1u}, {"0", 3u}};
    for (const auto& c : cases) {
        gUserVarSystem->setString("rel_simplify", c.simplify);
        trace.clear();
        menu.draw();
        EXPECT_EQ(lines().size(), c.lines) << "rel_simplify " << c.simplify;
        EXPECT_EQ(linesOfWidth(2.5f).size(), 1u);
    }
}

TEST_F(UIRelationsMenuTest, AnEliminatedCovenantShowsItsLabelAGreyCrestAndNoLines)
{
    covenant(3)->setEliminated(true);
    // The war is set on the eliminated covenant itself, so a treaty line would appear if
    // elimination were not checked before drawing.
    covenant(3)->setTreaty(0, kCovenantTreatyWar);
    UIRelationsMenu& menu = openScreen();
    trace.clear();
    menu.draw();
    const CovenantWidget* gone = menu.getCovenantWidgets()[3];
    EXPECT_TRUE(gone->eliminatedLabel->getOwnVisible());
    EXPECT_TRUE(sameColor(gone->crestWidget->getColor(), Color(kColorGrey)));
    EXPECT_TRUE(sameColor(menu.getCovenantWidgets()[0]->crestWidget->getColor(), Color(kColorWhite)));
    EXPECT_FALSE(menu.getCovenantWidgets()[0]->eliminatedLabel->getOwnVisible());
    // Three pairs among the other three, and the relation legend.
    EXPECT_EQ(linesOfWidth(3.0f).size(), 3u);
    for (const DrawCall& call : lines())
        EXPECT_FALSE(joins(call, circle(3), circle(0)) || joins(call, circle(3), circle(1)) ||
                     joins(call, circle(3), circle(2)));
    // Neither the war line nor the treaty sample of the legend is drawn, as no treaty is left to
    // show.
    EXPECT_TRUE(linesOfWidth(4.0f).empty());
    // The eliminated label is drawn beside the names.
    const std::vector<std::string> drawn = texts();
    EXPECT_EQ(std::count(drawn.begin(), drawn.end(), "$$Eliminated$$"), 1);
}

TEST_F(UIRelationsMenuTest, ACountBeyondTheRecordsIsHeldToThirtyTwo)
{
    // Indices 4 to 39 are added to the four the fixture provides, so that all 40 covenants exist
    // and only the screen's own limit can lower the number.
    for (int i = 4; i < 40; ++i)
        gGameClient->getCovenant(i, true);
    gGameClient->setCovenantCount(40);
    UIRelationsMenu& menu = openScreen();
    EXPECT_EQ(menu.getNumCovenants(), 32);
    trace.clear();
    menu.draw();
    // 32 x 31 / 2 = 496 lines, one for each pair of the covenants kept.
    EXPECT_EQ(linesOfWidth(3.0f).size(), 32u * 31u / 2u);
    // A point far outside the circle must match no record, whether it is in use or not.
    EXPECT_EQ(menu.covenantWidgetAt(-1000, -1000), nullptr);
}

// ---------------------------------------------------------------- the comparison graphs

TEST_F(UIRelationsMenuTest, WithoutHistoryTheComparisonPagesDrawOnlyTheLabels)
{
    UIRelationsMenu& menu = openScreen();
    for (const char* page : {"ShowPowerCompare", "ShowInfluenceCompare"}) {
        // Each command makes its comparison page the active one, so the draw that follows shows
        // that page and not the relation graph.
        menu.menuCommand(page);
        trace.clear();
        menu.draw();
        EXPECT_TRUE(lines().empty()) << page;
        const std::vector<std::string> drawn = texts();
        for (int c = 0; c < 4; ++c) {
            // The labels are found by position, since their order in the trace is not what
            // matters: x is 15 and the rows are 15 apart, at y 90, 105, 120 and 135. These whole
            // numbers are exact as floats, so comparing with == works.
            const DrawCall* label = nullptr;
            for (const DrawCall& call : trace.getCalls())
                if (call.operation == DrawCall::kText && call.x0 == 15.0f && call.y0 == 90.0f + 15.0f * c)
                    label = &call;
            EXPECT_NE(label, nullptr) << page << " " << c;
        }
    }
}

TEST_F(UIRelationsMenuTest, TheHistoryIsReadAtStepsOfTheEntriesOverOneMoreThanTheSegments)
{
    // The step is an integer division by 21, one more than the 20 segments: 20 / 21 = 0 and 42 /
    // 21 = 2. With step 0 each segment starts at entry 0, so the curve is flat until its last end.
    const struct {
        int entries;
        int step;
    } cases[] = {{20, 0}, {42, 2}};
    for (const auto& c : cases) {
        own()->reset();
        // The own index is set again after the reset, since the player's covenant is reused for
        // both cases.
        own()->setOwnIndex(kOwn);
        for (int e = 0; e < c.entries; ++e) {
            Time at;
            // Each entry gets its own minute. The count asserted after the loop confirms that no
            // two were merged.
            at.minutes = e;
            WorldHistorySnapshot* snapshot = own()->getHistorySnapshot(at);
            // The value encodes both the entry and the covenant, so reading the wrong one shows up
            // as a wrong height. Entry 38 of covenant 1, for example, holds 100 + 380 + 1 = 481.
            for (int k = 0; k < snapshot->covenants.count(); ++k)
                snapshot->covenants[static_cast<size_t>(k)].power[0] = 100 + e * 10 + k;
        }
        ASSERT_EQ(own()->getNumHistorySnapshots(), c.entries);
        // A current power far from the recorded values makes the last end recognisable: entry 40
        // would have given 501, not 900.
        covenant(1)->setPower(0, 900);
        UIRelationsMenu& menu = openScreen();
        // The other kinds are switched off so that the sum plotted is kind 0 alone, times its
        // multiplier.
        menu.menuCommand("OnlyShowPower 0");
        menu.menuCommand("ShowPowerCompare");
        trace.clear();
        menu.draw();
        const std::vector<DrawCall> drawn = lines();
        ASSERT_EQ(drawn.size(), 4u * 20u) << c.entries;
        const float mult = gGameDefinitions->getCovenantPowerMult(0);
        // The scale reaches down to zero at least, even if the smallest sum is above it.
        const float lo = std::min(0.0f, menu.getPowerMinSum());
        const float hi = menu.getPowerMaxSum();
        // With hi above zero and lo at most zero, the division in yOf cannot be by zero.
        ASSERT_GT(hi, 0.0f);
        // Larger values lie higher: hi maps to y 100 and lo to y 380.
        const auto yOf = [&](float value) { return 100.0f + 280.0f * (1.0f - (value - lo) / (hi - lo)); };
        // Covenant 1's segments: segment k starts at entry k x step and ends at entry (k + 1) x step,
        // the last end at its current power.
        for (int k = 0; k < 20; ++k) {
            const DrawCall& call = drawn[20u + static_cast<size_t>(k)];
            // The plot is 440 wide, so each segment covers 22 pixels: the first starts at x 100
            // and the last at 518.
            EXPECT_NEAR(call.x0, 100.0f + 440.0f * k / 20.0f, 0.01f);
            EXPECT_NEAR(call.y0, yOf((100.0f + k * c.step * 10.0f + 1.0f) * mult), 0.01f) << k;
            const float end = k == 19 ? 900.0f : 100.0f + (k + 1) * c.step * 10.0f + 1.0f;
            EXPECT_NEAR(call.y1, yOf(end * mult), 0.01f) << k;
            EXPECT_TRUE(sameColor(call.color, Color(covenant(1)->getColor())));
            EXPECT_EQ(call.lineWidth, 3.0f);
        }
        EXPECT_NEAR(drawn.back().x1, 540.0f, 0.01f);
        // The screen is removed so that the next case opens a new one on its own history.
        deleteMenus();
    }
}

// ---------------------------------------------------------------- commands

TEST_F(UIRelationsMenuTest, PowerAndInfluenceCommandsChangeOnlyTheirRecordAndIgnoreNumbersOutside)
{
    UIRelationsMenu& menu = openScreen();
    // Writes the shown flags as digits in record order: "00100" means that only kind 2 is shown.
    const auto shown = [](const Array<PowerWidget*>& records) {
        std::string out;
        for (const PowerWidget* record : records)
            out += record->isShown ? '1' : '0';
        return out;
    };
    // The rows build on each other, as the screen is kept between them. Valid numbers are 0 to 4
    // for power and 0 to 3 for influence; a number outside, or a word such as x, must leave both
    // strings as the row before left them.
    const struct {
        const char* command;
        const char* power;
        const char* influence;
    } steps[] = {
        {"OnlyShowPower 2", "00100", "1111"},     {"TogglePower 4", "00101", "1111"},
        {"ShowPower 0", "10101", "1111"},         {"TogglePower 5", "10101", "1111"},
        {"OnlyShowPower -1", "10101", "1111"},    {"ShowPower x", "10101", "1111"},
        {"OnlyShowInfluence 3", "10101", "0001"}, {"ToggleInfluence 0", "10101", "1001"},
        {"ShowInfluence 4", "10101", "1001"},     {"OnlyShowInfluence 4", "10101", "1001"},
    };
    for (const auto& step : steps) {
        menu.menuCommand(step.command);
        EXPECT_EQ(shown(menu.getPowerWidgets()), step.power) << step.command;
        EXPECT_EQ(shown(menu.getInfluenceWidgets()), step.influence) << step.command;
    }
    // The legend's colours follow on the page.
    menu.menuCommand("ShowPowerCompare");
    // The legend colours are read after a draw of the page. The table ended with power at "10101",
    // hence white for kind 0 and grey for kind 1.
    menu.draw();
    EXPECT_TRUE(sameColor(menu.getPowerWidgets()[0]->legendWidget->getColor(), Color(kColorWhite)));
    EXPECT_TRUE(sameColor(menu.getPowerWidgets()[1]->legendWidget->getColor(), Color(kColorGrey)));
}

TEST_F(UIRelationsMenuTest, APendingDemandOpensTheRequestPageForItsCovenant)
{
    TradeOffer offer;
    offer.kind = kTradeOfferDemand;
    TradeItem item;
    item.side = 1;
    item.type = kTradeTypeGold;
    item.value = 500;
    offer.items.push_back(item);
    // The offer has to be pending before the screen opens, because the opening page is chosen from
    // it.
    own()->setOffer(3, offer);
    UIRelationsMenu& menu = openScreen();
    EXPECT_EQ(menu.getActiveSubMenu(), menu.getTradeRequestMenu());
    EXPECT_EQ(menu.getSelectedCovenant(), 3);
    EXPECT_EQ(gGameClient->getTradePartner(), 3);
    // The search text leaves out the closing $$, so it accepts any demand message whose key begins
    // this way.
    EXPECT_NE(gGameClient->getDiplomacyResponse().find("$$DiplomacyDemand"), String::npos)
        << gGameClient->getDiplomacyResponse().c_str();
    EXPECT_TRUE(gGameClient->getPlayer()->isCovenantTrading());
    EXPECT_TRUE(menu.getPictureWidget()->getOwnVisible());
    EXPECT_EQ(menu.getNameWidget()->getText(), gGameClient->getCovenantLabel(3));
    // Once answered, the overview.
    own()->removeOffer(3);
    menu.menuCommand("ShowDefaultRelations");
    EXPECT_EQ(menu.getActiveSubMenu(), menu.getMainMenu());
    EXPECT_FALSE(gGameClient->getPlayer()->isCovenantTrading());
    EXPECT_FALSE(menu.getPictureWidget()->getOwnVisible());
}

TEST_F(UIRelationsMenuTest, DoneWithTheResponseReturnsToTheTradePagesElseToTheDefault)
{
    UIRelationsMenu& menu = openScreen();
    // Each row pairs the command that opens a page with the getter of the page expected after
    // leaving the response. The treaties row shows that being a sub-page is not enough: its way
    // back is the main page.
    const struct {
        const char* from;
        UIMenu* (UIRelationsMenu::*back)() const;
    } cases[] = {{"TradeMenu", &UIRelationsMenu::getTradeMenu},
                 {"TradeItemsMenu", &UIRelationsMenu::getTradeItemsMenu},
                 {"ShowRelations", &UIRelationsMenu::getMainMenu},
                 {"TreatiesMenu", &UIRelationsMenu::getMainMenu}};
    for (const auto& c : cases) {
        menu.menuCommand(c.from);
        menu.menuCommand("ShowTradeResponse");
        EXPECT_EQ(menu.getActiveSubMenu(), menu.getTradeResponseMenu()) << c.from;
        menu.menuCommand("DoneWithTradeResponse");
        EXPECT_EQ(menu.getActiveSubMenu(), (menu.*c.back)()) << c.from;
    }
}

TEST_F(UIRelationsMenuTest, APagesButtonReachesTheScreenThroughItsParent)
{
    UIRelationsMenu& menu = openScreen();
    UIWidget* power = menu.getMainMenu()->findWidget("PowerButton");
    ASSERT_NE(power, nullptr);
    // The button's own command string is run through the widget, so the test covers the path from
    // page to screen instead of calling menuCommand directly.
    power->runCommands(power->getCommands());
    EXPECT_EQ(menu.getActiveSubMenu(), menu.getPowerCompareMenu());
    // A name the screen does not know goes on to the UI system's commands.
    menu.menuCommand("addToOffer 0 6");
    EXPECT_EQ(gGameClient->getOfferItems().count(), 1);
    // Names are compared exactly.
    menu.menuCommand("showrelations");
    EXPECT_EQ(menu.getActiveSubMenu(), menu.getPowerCompareMenu());
}

TEST_F(UIRelationsMenuTest, TheServersAnswerStaysOnTheDiplomacyPageFromFrameToFrame)
{
    UIRelationsMenu& menu = openScreen();
    menu.selectCovenant(1);
    // Selecting alone is not relied on: the trade partner is checked only after an update, which
    // brings the client in line with the selected covenant.
    menu.update(0.0f);
    ASSERT_EQ(gGameClient->getTradePartner(), 1);
    EXPECT_EQ(fromServer(String::format("dipRes %d 1", kCovenantResponseGiftAccepted)), CommandOutcome::Handled);
    const String answer = gGameClient->getDiplomacyResponse();
    ASSERT_FALSE(answer.empty());
    // Two further frames with the same covenant selected. If update cleared the response on each
    // frame instead of on a change of covenant, the answer would vanish here.
    menu.update(0.0f);
    menu.update(0.0f);
    EXPECT_EQ(gGameClient->getDiplomacyResponse(), answer);
    // Another covenant picked: its page starts without an answer.
    menu.selectCovenant(0);
    menu.update(0.0f);
    EXPECT_TRUE(gGameClient->getDiplomacyResponse().empty());
    EXPECT_EQ(gGameClient->getTradePartner(), 0);
}

TEST_F(UIRelationsMenuTest, TalkToCovenantOpensTheSelectedNpcsCovenant)
{
    UIRelationsMenu& menu = openScreen();
    // No NPC is selected yet, so the command has no covenant to open and the main page stays.
    menu.menuCommand("TalkToCovenant");
    EXPECT_EQ(menu.getActiveSubMenu(), menu.getMainMenu());
    // The client's copy of the NPC is looked up by the server entity's number, and its covenant
    // index is then set on the client side.
    EntityClient* talker = gGameClient->getEntity(npcs[0]->getEntityNumber());
    ASSERT_NE(talker, nullptr);
    talker->setCovenantIndex(1);
    gGameClient->getPlayer()->setSelected(talker);
    menu.menuCommand("TalkToCovenant");
    EXPECT_EQ(menu.getActiveSubMenu(), menu.getDiplomacyMenu());
    EXPECT_EQ(menu.getSelectedCovenant(), 1);
    menu.update(0.0f);
    EXPECT_EQ(gGameClient->getTradePartner(), 1);
    EXPECT_EQ(menu.getNameWidget()->getText(), gGameClient->getCovenantLabel(1));
}

// ---------------------------------------------------------------- the raid request

// A raid page whose rows the test gives: the sample's lists the player covenant's recruits.
void raidRows(Array<Info>& out)
{
    // The middle value contains a blank on purpose, to check how it is quoted when the raid
    // command is put together.
    for (const char* value : {"5", "7 8", "9"}) {
        Info row;
        row.label = String("Raider ") + value;
        row.value = value;
        out.push_back(row);
    }
}

TEST_F(UIRelationsMenuTest, StartRaidSendsTheSelectedRowsAsOneCommandAndHidesTheScreen)
{
    // The page text below refers to this proc by name, so it is registered before the list is
    // filled.
    gCommandSystem->registerInfoProc("testRaidRows", &raidRows);
    loadSamplePages("relations_raid.mnu");
    loadMenuText("name RelationsRaid\nsubMenu 1\nvisible 1\nList\n{\ninternalName RaidNpcList\nposition 100 100\n"
                 "size 300 100\nitemHeight 10\ninfoProc testRaidRows\ncanSelectMultiple 1\n}\n",
                 "UI/relations_raid.mnu");
    UIRelationsMenu& menu = makeScreen();
    // Opened as its key opens it: on the menu stack.
    gUISystem->pushMenu(&menu);
    ASSERT_TRUE(menu.isVisible());
    ASSERT_NE(menu.getRaidNpcList(), nullptr);
    menu.selectCovenant(1);
    menu.menuCommand("RaidMenu");
    UIList* list = menu.getRaidNpcList();
    list->fillItems();
    ASSERT_EQ(list->getItems().count(), 3);
    // Two of three rows, then all three.
    list->click(0, true, 110, 105);
    list->click(0, true, 110, 125);
    menu.menuCommand("StartRaid");
    EXPECT_FALSE(menu.isVisible());
    // StartRaid hid the screen, so it is pushed again. The rows picked before are still selected,
    // which is why one click on the middle row is enough to send all three.
    gUISystem->pushMenu(&menu);
    menu.selectCovenant(1);
    list->click(0, true, 110, 115);
    menu.menuCommand("StartRaid");
    const std::vector<std::string> sent = queued();
    // Guards the index below: size() is unsigned, so subtracting 2 from a smaller size would wrap
    // around. Only the last two entries are compared, which leaves room for other commands queued
    // earlier.
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent[sent.size() - 2], "Raid 1 5 9");
    // The value with a blank stays one argument, which the server's format check refuses as no number.
    EXPECT_EQ(sent.back(), "Raid 1 5 \"7 8\" 9");
}

// ---------------------------------------------------------------- the mouse

TEST_F(UIRelationsMenuTest, ClicksOnCrestsSelectOrFlipCovenantsButNotOwnOrEliminatedOnes)
{
    covenant(3)->setEliminated(true);
    UIRelationsMenu& menu = openScreen();
    // Clicks take whole pixels, so the circle point is cast to int. The small loss does not matter
    // inside a crest.
    const auto at = [this](int index) { return circle(index); };
    // The own crest: a left click does nothing and is not handled.
    EXPECT_FALSE(menu.mouseButton(0, true, static_cast<int>(at(kOwn).x), static_cast<int>(at(kOwn).y)));
    EXPECT_EQ(menu.getActiveSubMenu(), menu.getMainMenu());
    EXPECT_EQ(menu.getSelectedCovenant(), -1);
    // An eliminated covenant: a right click changes nothing.
    EXPECT_FALSE(menu.mouseButton(1, true, static_cast<int>(at(3).x), static_cast<int>(at(3).y)));
    EXPECT_TRUE(menu.getCovenantWidgets()[3]->isSelected);
    // A right click on another flips its record and is handled.
    EXPECT_TRUE(menu.mouseButton(1, true, static_cast<int>(at(0).x), static_cast<int>(at(0).y)));
    // The record was selected when the screen opened, so the first flip turns it off.
    EXPECT_FALSE(menu.getCovenantWidgets()[0]->isSelected);
    // A release does nothing.
    EXPECT_FALSE(menu.mouseButton(1, false, static_cast<int>(at(0).x), static_cast<int>(at(0).y)));
    EXPECT_FALSE(menu.getCovenantWidgets()[0]->isSelected);
    // A left click selects it and goes on to the rest of the interface.
    EXPECT_FALSE(menu.mouseButton(0, true, static_cast<int>(at(1).x), static_cast<int>(at(1).y)));
    EXPECT_EQ(menu.getActiveSubMenu(), menu.getDiplomacyMenu());
    EXPECT_EQ(menu.getSelectedCovenant(), 1);
}

TEST_F(UIRelationsMenuTest, TheCrestsTooltipCarriesTheClickHintsInCyan)
{
    UIRelationsMenu& menu = openScreen();
    String text;
    String second;
    Vector2 position;
    Vector2 size;
    float alpha = 0.0f;
    const Vector2 p = circle(0);
    ASSERT_TRUE(
        menu.getHighlightInfo(static_cast<int>(p.x), static_cast<int>(p.y), text, second, position, size, alpha));
    // The colour code stands before the line break, so the hint on the new line is the part shown
    // in cyan.
    EXPECT_NE(text.find(ColorSystem::getColorCode(kColorCyan) + "\n$$LeftClickToTalkToCovenant$$"), String::npos)
        << text.c_str();
    EXPECT_NE(text.find("$$RightClickToSelectDeselectCovenant$$"), String::npos);
    EXPECT_EQ(alpha, 1.0f);
    // The tooltip is placed from the mini-menu's left edge, which is 32 to the left of the crest's
    // centre.
    EXPECT_NEAR(position.x, p.x - 32.0f, 0.01f);
    // The page's button first; hidden, neither the screen nor its pages answer.
    EXPECT_EQ(menu.widgetAt(80, 460, false), menu.getMainMenu()->findWidget("Close"));
    menu.setShown(false, false);
    EXPECT_FALSE(
        menu.getHighlightInfo(static_cast<int>(p.x), static_cast<int>(p.y), text, second, position, size, alpha));
    EXPECT_EQ(menu.widgetAt(80, 460, false), nullptr);
}

TEST_F(UIRelationsMenuTest, HidingClearsTheOfferAndTheTradeFlag)
{
    UIRelationsMenu& menu = openScreen();
    menu.selectCovenant(1);
    // The update makes covenant 1 the trade partner before the trade page is opened and the offer
    // is filled.
    menu.update(0.0f);
    menu.menuCommand("TradeItemsMenu");
    EXPECT_TRUE(gGameClient->getPlayer()->isCovenantTrading());
    gCommandSystem->execute("addToOffer 0 6", true, CommandSource::Menu);
    // Proves that there is something to clear. Without this check the test would also pass if the
    // item had never been added.
    ASSERT_FALSE(gGameClient->getOfferItems().empty());
    menu.setShown(false, false);
    EXPECT_TRUE(gGameClient->getOfferItems().empty());
    EXPECT_FALSE(gGameClient->getPlayer()->isCovenantTrading());
}

} // namespace
