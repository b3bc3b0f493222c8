/*
 * Steers the diplomacy screen: it looks up the pages by name, keeps one of them active, and passes
 * clicks, keys, tooltips, updates and drawing to that page before or instead of its own handling.
 * Page changes go through setActiveSubMenu, which also keeps the crest, the name and the player's
 * trading flag in step with the page. Commands arrive in menuCommand and either switch the page,
 * change which graph records are shown, or start a raid. The covenant on view is held in
 * selectedCovenant; update refreshes the diplomacy page from it and renews the covenant count that
 * hit tests and tooltips loop over. Page pointers may be null, so they are tested before use.
 */
#include "client/screens/UIRelationsMenu.h"

#include <algorithm>
#include <cstdlib>

#include "client/CovenantClient.h"
#include "client/EntityClient.h"
#include "client/GameClient.h"
#include "client/PlayerClient.h"
#include "client/PlayerCovenantClient.h"
#include "engine/commands/CommandSystem.h"
#include "game/actors/CovenantTrade.h"
#include "game/defs/CovenantDefinition.h"
#include "ui/UIList.h"
#include "ui/UISystem.h"
#include "ui/UIWidget.h"

namespace {

UIMenu* findPage(const char* name) { return gUISystem ? gUISystem->findMenu(name) : nullptr; }

// A plain decimal conversion: what is no number reads 0.
int numberArg(const Array<String>& args)
{
    // Parsing stops at the first character that is no digit, so "12abc" reads 12. A missing
    // argument also reads 0, which makes a bare ShowPower address record 0.
    return args.empty() ? 0 : static_cast<int>(std::strtol(args[0].c_str(), nullptr, 10));
}

} // namespace

// The pages are looked up once, here, so they must already be known to the UI system. One that is
// not found stays null for the life of this menu.
UIRelationsMenu::UIRelationsMenu()
{
    buildCovenantWidgets();

    // Each row pairs the address of a member with a page name, so one loop can fill the member and
    // set the page's parent.
    const struct {
        UIMenu** field;
        const char* name;
    } pages[] = {
        {&mainMenu, "RelationsMain"},
        {&diplomacyMenu, "RelationsDiplomacy"},
        {&tradeRequestMenu, "RelationsTradeRequest"},
        {&tradeResponseMenu, "RelationsTradeResponse"},
        {&powerCompareMenu, "RelationsPowerCompare"},
        {&influenceCompareMenu, "RelationsInfluenceCompare"},
        {&winProgressMenu, "RelationsWinProgress"},
        {&raidMenu, "RelationsRaid"},
        {&tradeMenu, "RelationsTrade"},
        {&tradeItemsMenu, "RelationsTradeItems"},
        {&treatiesMenu, "RelationsTreaties"},
    };
    for (const auto& page : pages) {
        *page.field = findPage(page.name);
        if (*page.field)
            (*page.field)->setParent(this);
    }
    // Without its page no records are made; the array stays empty and recordAt then returns null
    // for every number.
    if (powerCompareMenu)
        findPowerWidgets(powerWidgets, kPowerKinds, "RelationsPowerCompare::Power%d");
    if (influenceCompareMenu)
        findPowerWidgets(influenceWidgets, kInfluenceComponents, "RelationsInfluenceCompare::Influence%d");
    // The cast gives null when the widget is missing or is no list; startRaid then sends its
    // command without any values.
    if (raidMenu)
        raidNpcList = dynamic_cast<UIList*>(raidMenu->findWidget("RaidNpcList"));

    setActiveSubMenu(mainMenu);
    returnSubMenu = nullptr;

    showRelations.registerVar("rel_showRelations", "1");
    showTreaties.registerVar("rel_showTreaties", "1");
    showTradeRoutes.registerVar("rel_showTradeRoutes", "1");
    simplify.registerVar("rel_simplify", "1");
}

UIRelationsMenu::~UIRelationsMenu()
{
    // The covenant menus and the records are owned here. The menu is deleted first because its
    // pointer lives in the record. The pages are only borrowed from the UI system and are not
    // deleted.
    for (CovenantWidget* record : covenantWidgets) {
        delete record->covenantMenu;
        delete record;
    }
    covenantWidgets.clear();
    powerWidgets.deleteMembers();
    influenceWidgets.deleteMembers();
}

// The path must hold one %d and a "::". With i = 2, "RelationsPowerCompare::Power%d" becomes page
// "RelationsPowerCompare" and widget "Power2".
void UIRelationsMenu::findPowerWidgets(Array<PowerWidget*>& records, int count, const char* path)
{
    for (int i = 0; i < count; ++i) {
        auto* record = new PowerWidget;
        record->powerKind = i;
        const String name = String::format(path, i);
        const size_t split = name.find("::");
        // The page is there; a legend entry it lacks is left out without a complaint.
        UIMenu* page = findPage(name.substr(0, split).c_str());
        record->legendWidget = page ? page->findWidget(name.substr(split + 2)) : nullptr;
        // Added even when the legend widget is null, so a record's place in the array equals its
        // powerKind and command numbers stay aligned.
        records.push_back(record);
    }
}

// ---------------------------------------------------------------- pages and covenants

bool UIRelationsMenu::showsCrest(const UIMenu* page) const
{
    // The null test comes first because a page that was not found is null too: without it, a null
    // argument would match such a member.
    return page && (page == diplomacyMenu || page == tradeRequestMenu || page == tradeResponseMenu ||
                    page == raidMenu || page == tradeMenu || page == tradeItemsMenu || page == treatiesMenu);
}

// Null is accepted: nothing is drawn then, the crest and name are hidden and the trading flag is
// off. returnSubMenu is left alone, so callers that need it set it themselves.
void UIRelationsMenu::setActiveSubMenu(UIMenu* menu)
{
    activeSubMenu = menu;
    // Drawn only on the pages of one covenant, so they answer no tooltip elsewhere either.
    if (pictureWidget)
        pictureWidget->setVisible(showsCrest(menu));
    if (nameWidget)
        nameWidget->setVisible(showsCrest(menu));
    // Turned on for the trade items and trade request pages and off for the others, so leaving
    // those pages by any command ends it.
    if (PlayerClient* player = gGameClient ? gGameClient->getPlayer() : nullptr)
        player->setCovenantTrading(menu && (menu == tradeItemsMenu || menu == tradeRequestMenu));
}

// Opens the diplomacy page and drops the previous answer. The crest, name and trade partner are
// not set here; the next visible update does that through showCovenantView. An index of -1,
// meaning no covenant, changes nothing.
void UIRelationsMenu::selectCovenant(int index)
{
    if (index == -1)
        return;
    selectedCovenant = index;
    setActiveSubMenu(diplomacyMenu);
    if (gGameClient)
        gGameClient->setDiplomacyResponse(kCovenantResponseNone, -1);
}

// Runs on every update while the diplomacy page is active, so it must be cheap to repeat and must
// not reset the answer.
void UIRelationsMenu::showCovenantView(int index)
{
    selectedCovenant = index;
    if (!gGameClient)
        return;
    CovenantClient* covenant = gGameClient->getCovenant(index, false);
    const CovenantDefinition* definition = covenant ? covenant->getDefinition() : nullptr;
    if (pictureWidget) {
        if (definition && !definition->crestName.empty())
            pictureWidget->setTexture(definition->crestName);
        else
            pictureWidget->clearTexture();
        pictureWidget->setEntityIndex(index);
    }
    if (nameWidget)
        nameWidget->setText(gGameClient->getCovenantLabel(index));
    // Only a new partner clears the answer shown, so the server's reply stays on the page.
    if (gGameClient->getTradePartner() != index)
        gGameClient->setTradePartner(index);
}

// Picks the starting page: the main page, or the request page when some covenant has an offer
// waiting. It also forgets the page to return to.
void UIRelationsMenu::showDefault()
{
    returnSubMenu = nullptr;
    PlayerCovenantClient* own = gGameClient ? gGameClient->getPlayerCovenant() : nullptr;
    const int offering = own ? own->findFirstOffer() : -1;
    if (offering == -1) {
        setActiveSubMenu(mainMenu);
        return;
    }
    setActiveSubMenu(tradeRequestMenu);
    showCovenantView(offering);
    const int kind = own->getOffer(offering).kind;
    // Demand and gift have their own responses; any other kind is treated as a trade.
    const int response = kind == kTradeOfferDemand ? kCovenantResponseDemand
                         : kind == kTradeOfferGift ? kCovenantResponseGift
                                                   : kCovenantResponseTrade;
    // Must follow showCovenantView, because a change of trade partner there clears the answer. The
    // game client is not null here: an offer was found through it.
    gGameClient->setDiplomacyResponse(response, offering);
}

bool UIRelationsMenu::isCovenantActive(int index) const
{
    const CovenantClient* covenant = gGameClient ? gGameClient->getCovenant(index, false) : nullptr;
    return covenant && !covenant->isEliminated();
}

// Searches only the first numCovenants records, so before the first visible update it finds none.
// Where crests overlap, the lowest index wins.
CovenantWidget* UIRelationsMenu::covenantWidgetAt(int x, int y) const
{
    for (int i = 0; i < numCovenants; ++i) {
        CovenantWidget* record = covenantWidgets[static_cast<size_t>(i)];
        if (record->crestWidget && record->crestWidget->isInside(x, y))
            return record;
    }
    return nullptr;
}

// ---------------------------------------------------------------- commands

PowerWidget* UIRelationsMenu::recordAt(const Array<PowerWidget*>& records, const Array<String>& args)
{
    // With five power records, "4" gives the last one, while "5" and "-1" give null.
    const int index = numberArg(args);
    return records.validIndex(index) ? records[static_cast<size_t>(index)] : nullptr;
}

void UIRelationsMenu::showOnly(const Array<PowerWidget*>& records, PowerWidget* record)
{
    // A bad number leaves the graph as it was instead of hiding every line.
    if (!record)
        return;
    for (PowerWidget* other : records)
        other->isShown = false;
    record->isShown = true;
}

// A command not matched here goes to the base menu as the whole original text, not the parsed
// pieces. Without a command system the name stays empty and everything takes that route.
void UIRelationsMenu::menuCommand(const String& command)
{
    String name;
    Array<String> args;
    if (gCommandSystem)
        gCommandSystem->parseCommandLine(command, name, args, CommandSource::Menu);
    if (name == "ShowRelations")
        setActiveSubMenu(mainMenu);
    else if (name == "ShowDefaultRelations")
        showDefault();
    else if (name == "ShowTradeResponse") {
        // Saved before the switch, since setActiveSubMenu overwrites activeSubMenu.
        returnSubMenu = activeSubMenu;
        setActiveSubMenu(tradeResponseMenu);
    } else if (name == "ShowPowerCompare")
        setActiveSubMenu(powerCompareMenu);
    else if (name == "ShowInfluenceCompare")
        setActiveSubMenu(influenceCompareMenu);
    else if (name == "ShowWinProgress")
        setActiveSubMenu(winProgressMenu);
    else if (name == "ShowPower" || name == "ShowInfluence") {
        if (PowerWidget* record = recordAt(name == "ShowPower" ? powerWidgets : influenceWidgets, args))
            record->isShown = true;
    } else if (name == "TogglePower" || name == "ToggleInfluence") {
        if (PowerWidget* record = recordAt(name == "TogglePower" ? powerWidgets : influenceWidgets, args))
            record->isShown = !record->isShown;
    } else if (name == "OnlyShowPower")
        showOnly(powerWidgets, recordAt(powerWidgets, args));
    else if (name == "OnlyShowInfluence")
        showOnly(influenceWidgets, recordAt(influenceWidgets, args));
    else if (name == "RaidMenu")
        setActiveSubMenu(raidMenu);
    else if (name == "TradeMenu")
        setActiveSubMenu(tradeMenu);
    else if (name == "TradeItemsMenu")
        setActiveSubMenu(tradeItemsMenu);
    else if (name == "TreatiesMenu")
        setActiveSubMenu(treatiesMenu);
    else if (name == "StartRaid")
        startRaid();
    else if (name == "DoneWithTradeResponse") {
        // Only the two trade pages are returned to. After an answer opened from elsewhere,
        // showDefault looks for the next waiting offer or falls back to the main page.
        if (returnSubMenu && (returnSubMenu == tradeMenu || returnSubMenu == tradeItemsMenu))
            setActiveSubMenu(returnSubMenu);
        else
            showDefault();
    } else if (name == "TalkToCovenant") {
        // Without a selected NPC the command is still consumed, and an NPC with covenant index -1
        // is ignored by selectCovenant.
        if (const EntityClient* npc = gGameClient ? gGameClient->getSelectedNpc() : nullptr)
            selectCovenant(npc->getCovenantIndex());
    } else
        UIMenu::menuCommand(command);
}

// For covenant 3 with values 12 and 40 selected, the command is serverCommand Raid 3 followed by
// the two values, each quoted. With nothing selected it carries the covenant alone.
void UIRelationsMenu::startRaid()
{
    Array<String> values;
    if (raidNpcList)
        raidNpcList->getSelectedValues(values);
    String text = String::format("serverCommand Raid %d", selectedCovenant);
    // A value is one argument whatever it holds; the server refuses what is no number.
    for (const String& value : values)
        text += " " + CommandSystem::quoteArgument(value);
    UISystem::executeCommand(text);
    // Opened by its key the screen is on the menu stack, where only a pop takes it away.
    hide();
}

// ---------------------------------------------------------------- input

bool UIRelationsMenu::mouseButton(int button, bool down, int x, int y)
{
    if (!isVisible())
        return false;
    if (activeSubMenu && activeSubMenu->mouseButton(button, down, x, y))
        return true;
    // Past this point only presses on the main page count. The null test matters because mainMenu
    // may be null as well and would compare equal.
    if (!down || !activeSubMenu || activeSubMenu != mainMenu)
        return false;
    CovenantWidget* record = covenantWidgetAt(x, y);
    if (!record || !isCovenantActive(record->covenantIndex))
        return false;
    if (button == 1) {
        // Button 1 toggles the covenant's selection and consumes the click, whereas button 0 opens
        // its diplomacy page and lets the click pass on.
        record->isSelected = !record->isSelected;
        return true;
    }
    if (button == 0) {
        const int own = gGameClient ? gGameClient->getPlayerCovenantIndex() : -1;
        // The player's own covenant has no diplomacy page to open. Without a game client own is
        // -1, which matches no record.
        if (record->covenantIndex != own)
            selectCovenant(record->covenantIndex);
        // Also for the rest of the interface.
        return false;
    }
    return false;
}

bool UIRelationsMenu::keyPressed(int key, bool down, bool repeat)
{
    if (!isVisible())
        return false;
    if (activeSubMenu && activeSubMenu->keyPressed(key, down, repeat))
        return true;
    return UIMenu::keyPressed(key, down, repeat);
}

UIWidget* UIRelationsMenu::widgetAt(int x, int y, bool onlyWorldBlocking)
{
    // The pages stay shown while the screen is hidden: they answer only through it.
    if (!isVisible())
        return nullptr;
    if (activeSubMenu)
        if (UIWidget* widget = activeSubMenu->widgetAt(x, y, onlyWorldBlocking))
            return widget;
    return UIMenu::widgetAt(x, y, onlyWorldBlocking);
}

bool UIRelationsMenu::getHighlightInfo(int x, int y, String& text, String& secondText, Vector2& areaPosition,
                                       Vector2& areaSize, float& backgroundAlpha)
{
    if (!isVisible())
        return false;
    // Asked before the page, so the crest's tooltip wins where both would answer.
    if (showsCrest(activeSubMenu) && pictureWidget && pictureWidget->isVisibleAndInside(x, y) &&
        pictureWidget->getHighlightInfo(x, y, text, secondText)) {
        areaPosition = pictureWidget->getScreenPosition();
        areaSize = pictureWidget->getSize();
        backgroundAlpha = pictureWidget->getHighlightBackgroundAlpha();
        return true;
    }
    if (activeSubMenu && activeSubMenu == mainMenu)
        for (int i = 0; i < numCovenants; ++i)
            if (covenantWidgets[static_cast<size_t>(i)]->covenantMenu->getHighlightInfo(
                    x, y, text, secondText, areaPosition, areaSize, backgroundAlpha))
                return true;
    if (activeSubMenu &&
        activeSubMenu->getHighlightInfo(x, y, text, secondText, areaPosition, areaSize, backgroundAlpha))
        return true;
    UIMenu::getHighlightInfo(x, y, text, secondText, areaPosition, areaSize, backgroundAlpha);
    // True whatever the base menu found, so a visible screen always claims the query.
    return true;
}

// ---------------------------------------------------------------- show, hide, frame

void UIRelationsMenu::specificProcessShow(bool first)
{
    // Done on every show, so the screen does not reopen on the page it was closed on. The
    // selections are set only the first time and keep the player's later toggles.
    showDefault();
    if (first)
        for (CovenantWidget* record : covenantWidgets)
            record->isSelected = true;
    if (PlayerClient* player = gGameClient ? gGameClient->getPlayer() : nullptr)
        player->showHelpTopic("Influence");
}

void UIRelationsMenu::specificProcessHide()
{
    if (!gGameClient)
        return;
    gGameClient->clearOfferItems();
    // Hiding does not change the active page, so the flag that setActiveSubMenu may have turned on
    // has to be cleared here.
    if (PlayerClient* player = gGameClient->getPlayer())
        player->setCovenantTrading(false);
}

void UIRelationsMenu::update(float seconds)
{
    if (!isVisible())
        return;
    UIMenu::update(seconds);
    // The count comes from the server; no more covenants than records are placed or drawn.
    numCovenants = std::clamp(gGameClient ? gGameClient->getCovenantCount() : 0, 0, kMaxCovenants);
    updateCovenantWidgets();
    // Only this page is refreshed each frame; the other crest pages keep the covenant that was
    // last shown.
    if (activeSubMenu && activeSubMenu == diplomacyMenu)
        showCovenantView(selectedCovenant);
    if (activeSubMenu)
        activeSubMenu->update(seconds);
}

void UIRelationsMenu::draw()
{
    // With a non-null active page, the comparisons below cannot match a page that was never found.
    if (!isVisible() || !activeSubMenu)
        return;
    UISystem::PassGuard guard;
    if (activeSubMenu == mainMenu)
        drawRelationGraph();
    else if (activeSubMenu == powerCompareMenu)
        drawPowerGraph();
    else if (activeSubMenu == influenceCompareMenu)
        drawInfluenceGraph();
    else if (activeSubMenu == winProgressMenu)
        activeSubMenu->draw();
    else {
        // The page goes first so that the crest and name lie on top of it. Win progress has its
        // own branch because it shows neither.
        activeSubMenu->draw();
        if (pictureWidget)
            pictureWidget->draw();
        if (nameWidget)
            nameWidget->draw();
    }
}
