// Trade and diplomacy with the partner the relations menu picked: the offer the
// player builds item by item (each change sent for the partner's appraisal),
// the answers to the partner's own offers, treaties, war and rumours, and the
// lists the trade menus show. Indices from the menus and the server that name
// no covenant are never followed.
#include <cstdint>

#include "client/GameClient.h"
#include "engine/commands/CommandSystem.h"
#include "engine/data/PackedData.h"
#include "engine/loc/Translation.h"
#include "engine/uservars/UserVarSystem.h"
#include "game/defs/GameDefinitions.h"
#include "game/defs/ItemBase.h"
#include "game/defs/Money.h"
#include "net/ClientSystem.h"

namespace {

// An offer's value is an int, so 2147483647 is the largest amount one item can carry.
constexpr int64_t kMaxAmount = INT32_MAX;

// Without a client system the command is lost silently; nothing is kept for later.
void queue(const String& text)
{
    if (gClientSystem)
        gClientSystem->queueServerCommand(text);
}

// Widened to 64 bits so that the sums made from typed amounts, such as gold times 10000, do not
// overflow.
int64_t userInt(const char* name) { return gUserVarSystem ? gUserVarSystem->getInt(name) : 0; }

// The head must hold exactly two %d, for the type and the partner. Each item then adds its side,
// type and value: type 1, partner 3 and an item 0, 5, 200 turn "offer %d %d" into "offer 1 3 0 5
// 200".
String offerText(const char* head, int type, int partner, const Array<TradeItem>& items)
{
    String text = String::format(head, type, partner);
    for (const TradeItem& item : items)
        text += String::format(" %d %d %d", item.side, item.type, item.value);
    return text;
}

// The lists treat both as hostile: peace can be made from either, and neither counts as a treaty
// that can be broken.
bool isWarOrRaid(CovenantTreaty t) { return t == kCovenantTreatyWar || t == kCovenantTreatyRaid; }

template <void (GameClient::*Handler)(const Array<String>&)>
void forward(const Array<String>& args)
{
    if (gGameClient)
        (gGameClient->*Handler)(args);
}

// A missing argument reads as 0, which is also the player's own side.
int argAt(const Array<String>& args, int i) { return args.validIndex(i) ? args[static_cast<size_t>(i)].toInt() : 0; }

// An info proc receives nothing but the output list, so the side and the wanted rows are fixed as
// template arguments. The rows come in the order money, influence, crystals.
template <int Side, bool Money, bool Influence, bool Crystals>
void amountRows(Array<Info>& out)
{
    if (!gGameClient)
        return;
    if (Money)
        gGameClient->appendMoneyRow(Side, out);
    if (Influence)
        gGameClient->appendInfluenceRow(Side, out);
    if (Crystals)
        gGameClient->appendCrystalsRow(Side, out);
}

template <int Side>
void itemRows(Array<Info>& out)
{
    if (gGameClient)
        gGameClient->listTradeItems(Side, out);
}

template <int Side>
void treatyRows(Array<Info>& out)
{
    if (gGameClient)
        gGameClient->listTradeTreaties(Side, out);
}

template <int Side>
void offerRows(Array<Info>& out)
{
    if (gGameClient)
        gGameClient->listOfferItems(gGameClient->getOfferItems(), Side, out);
}

// Reads the offer stored for the current partner, not the one the player is building, and asks for
// it again on each call.
template <int Side>
void incomingRows(Array<Info>& out)
{
    if (gGameClient && gGameClient->getPlayerCovenant())
        gGameClient->listOfferItems(gGameClient->getPlayerCovenant()->getOffer(gGameClient->getTradePartner()).items,
                                    Side, out);
}

void currentTreatyRows(Array<Info>& out)
{
    if (gGameClient)
        gGameClient->getCurrentTreaties(out);
}

// Reads back the two variables that chooseOtherCovenant sets before it opens the menu.
void agreementCovenantRows(Array<Info>& out)
{
    if (gGameClient)
        gGameClient->listCovenantsForAgreement(static_cast<int>(userInt("AgreementType")),
                                               static_cast<int>(userInt("TradeSide")), out);
}

} // namespace

// The lists further down write some of these names into their row values, such as addItemToOffer
// and removeFromOffer, so a renamed command has to be changed there too. No row carries the server
// flag.
const GameClient::CommandRow* GameClient::getTradeRows(int& count)
{
    // clang-format off
    static const CommandRow kRows[] = {
        {"clearOffer", &forward<&GameClient::clearOfferCommand>, "", "", "Clear the current trade offer", true, 0},
        {"chooseGoldAmount", &forward<&GameClient::chooseGoldAmount>, "i", "side", "Choose gold amount", true, 0},
        {"addGoldToOffer", &forward<&GameClient::addGoldToOffer>, "", "", "Adds gold to the current trade offer", true, 0},
        {"chooseInfluenceAmount", &forward<&GameClient::chooseInfluenceAmount>, "i", "side", "Choose influence amount", true, 0},
        {"addInfluenceToOffer", &forward<&GameClient::addInfluenceToOffer>, "", "", "Adds influence to the current trade offer", true, 0},
        {"chooseCrystalsAmount", &forward<&GameClient::chooseCrystalsAmount>, "i", "side", "Choose crystals amount", true, 0},
        {"addCrystalsToOffer", &forward<&GameClient::addCrystalsToOffer>, "", "", "Adds crystals to the current trade offer", true, 0},
        {"chooseOtherCovenant", &forward<&GameClient::chooseOtherCovenant>, "ii", "agreementType tradeSide", "Choose other covenant", true, 0},
        {"addAgreementToOffer", &forward<&GameClient::addAgreementToOffer>, "", "", "Adds an agreement to the current trade offer", true, 0},
        {"addAdventureToOffer", &forward<&GameClient::addAdventureToOffer>, "", "", "Adds adventure to the current trade offer", true, 0},
        {"addItemToOffer", &forward<&GameClient::addItemToOffer>, "ii", "side itemIndex", "Adds item to the current trade offer", true, 0},
        {"addTradeRouteToOffer", &forward<&GameClient::addTradeRouteToOffer>, "i", "tradeRouteType", "Adds trade route to the current trade offer", true, 0},
        {"addToOffer", &forward<&GameClient::addToOffer>, "ii", "side type", "Adds to the current trade offer", true, 0},
        {"removeFromOffer", &forward<&GameClient::removeFromOffer>, "i", "offerIndex", "Removes the trade item at the index specified from the trade offer", true, 0},
        {"offerTrade", &forward<&GameClient::offerTrade>, "i", "tradeType", "Offers the current trade", true, 0},
        {"cancelCurrentTreaty", &forward<&GameClient::cancelCurrentTreaty>, "", "", "Cancels the currently selected treaty", true, 0},
        {"acceptTrade", &forward<&GameClient::acceptTrade>, "", "", "Accepts the current trade", true, 0},
        {"ignoreTrade", &forward<&GameClient::ignoreTrade>, "", "", "Ignores the current trade", true, 0},
        {"rejectTrade", &forward<&GameClient::rejectTrade>, "", "", "Rejects the current trade", true, 0},
        {"War", &forward<&GameClient::declareWar>, "", "", "Declares war on current covenant", true, 0},
        {"startRumorClient", &forward<&GameClient::startRumor>, "d", "rumorLevel", "Starts a rumor against the current covenant", true, 0},
    };
    // clang-format on
    count = static_cast<int>(sizeof kRows / sizeof kRows[0]);
    return kRows;
}

void GameClient::registerTradeCommands()
{
    int count = 0;
    const CommandRow* rows = getTradeRows(count);
    registerRows(rows, count);
    // registerRows makes the same test for itself; this one guards the loop over the lists.
    if (!gCommandSystem)
        return;
    struct List {
        const char* name;
        InfoProc proc;
    };
    // Side 0 is the player and side 1 the partner, except in the two incoming lists, which are
    // crossed: the player's list asks for side 1 and the other's for side 0.
    static const List kLists[] = {
        {"getTradePlayerMoneyInfluence", &amountRows<0, false, true, true>},
        {"getTradeOtherMoneyInfluence", &amountRows<1, false, true, true>},
        {"getTradePlayerInfluence", &amountRows<0, false, true, false>},
        {"getTradeOtherInfluence", &amountRows<1, false, true, false>},
        {"getTradePlayerCrystals", &amountRows<0, false, false, true>},
        {"getTradeOtherCrystals", &amountRows<1, false, false, true>},
        {"getTradePlayerGold", &amountRows<0, true, false, false>},
        {"getTradeOtherGold", &amountRows<1, true, false, false>},
        {"getTradePlayerAllMoney", &amountRows<0, true, true, true>},
        {"getTradeOtherAllMoney", &amountRows<1, true, true, true>},
        {"getTradePlayerItems", &itemRows<0>},
        {"getTradeOtherItems", &itemRows<1>},
        {"getTradePlayerTreaties", &treatyRows<0>},
        {"getTradeOtherTreaties", &treatyRows<1>},
        {"getTradePlayerOffer", &offerRows<0>},
        {"getTradeOtherOffer", &offerRows<1>},
        {"getIncomingTradePlayerOffer", &incomingRows<1>},
        {"getIncomingTradeOtherOffer", &incomingRows<0>},
        {"getCurrentTreaties", &currentTreatyRows},
        {"getCovenantsForAgreement", &agreementCovenantRows},
    };
    for (const List& list : kLists)
        gCommandSystem->registerInfoProc(list.name, list.proc);
}

// ---------------------------------------------------------------- the offer being built

void GameClient::setTradePartner(int covenant)
{
    // The response text belongs to the previous partner and is cleared with the change. The items
    // already in the offer stay.
    tradePartner_ = covenant;
    diplomacyResponse_.clear();
}

// Every way of adding to the offer ends here, so replacing, the limit and the appraisal hold for
// all of them.
void GameClient::addTradeItem(int side, int type, int value)
{
    // Money, influence and crystals are one item a side.
    if (type == kTradeTypeInfluence || type == kTradeTypeGold || type == kTradeTypeCrystals)
        for (int i = 0; i < offerItems_.count(); ++i)
            if (offerItems_[static_cast<size_t>(i)].side == side && offerItems_[static_cast<size_t>(i)].type == type) {
                // The old amount goes and the new one is added at the end: 500 gold followed by
                // 300 on the same side leaves 300, not 800. The loop breaks at once because the
                // erase shifts the items behind it.
                offerItems_.erase(offerItems_.begin() + i);
                break;
            }
    // Bounded as the server's reading of an offer is.
    if (offerItems_.count() >= kMaxTradeItems)
        return;
    TradeItem item;
    item.side = side;
    item.type = type;
    item.value = value;
    offerItems_.push_back(item);
    sendOffer(kTradeOfferAppraisal);
}

// Sends the complete offer each time, not the change, so the server needs no memory of earlier
// versions.
void GameClient::sendOffer(int offerType) { queue(offerText("offer %d %d", offerType, tradePartner_, offerItems_)); }

// For types that carry no value, such as the treaties in the rows of listTradeTreaties; the value
// is always 0.
void GameClient::addToOffer(const Array<String>& args) { addTradeItem(argAt(args, 0), argAt(args, 1), 0); }

// The second argument is the packed bag and slot that listTradeItems put into the row, not a plain
// item number.
void GameClient::addItemToOffer(const Array<String>& args)
{
    addTradeItem(argAt(args, 0), kTradeTypeItem, argAt(args, 1));
}

// A trade route belongs to both sides, so it shows in both offer lists; its value is the size.
void GameClient::addTradeRouteToOffer(const Array<String>& args)
{
    addTradeItem(kTradeSideBoth, kTradeTypeTradeRoute, argAt(args, 0));
}

void GameClient::addAdventureToOffer(const Array<String>&) { addTradeItem(kTradeSideBoth, kTradeTypeAdventure, 0); }

void GameClient::chooseAmount(const Array<String>& args, const char* menu)
{
    // The side has to be stored before the menu opens, as the commands that add the amount read
    // TradeSide and take no side of their own.
    if (gUserVarSystem)
        gUserVarSystem->setInt("TradeSide", argAt(args, 0));
    if (gCommandSystem)
        gCommandSystem->execute(String("showMenu ") + menu, true, CommandSource::Program);
}

// Owning exactly the amount is enough: with 500 owned, 500 is added and 501 shows the refusal. A
// refused amount leaves the offer unchanged, including an amount entered earlier.
void GameClient::addAmount(int64_t amount, int64_t owned, int type, const char* refusal)
{
    const int side = static_cast<int>(userInt("TradeSide"));
    // Typed amounts are summed wide: what does not fit an offer's value is refused.
    if (amount < 0 || amount > kMaxAmount || amount > owned) {
        showInvalidAction(refusal, false);
        return;
    }
    addTradeItem(side, type, static_cast<int>(amount));
}

void GameClient::addGoldToOffer(const Array<String>&)
{
    const int side = static_cast<int>(userInt("TradeSide"));
    // Everything is counted in copper: 2 gold, 5 silver and 7 copper make 20507. Silver above 99
    // simply adds up, so 150 silver are 15000.
    const int64_t copper = userInt("GoldAmount") * 10000 + userInt("SilverAmount") * 100 + userInt("CopperAmount");
    addAmount(copper, getTradeSideMoney(side), kTradeTypeGold, "$$NotEnoughMoney$$");
}

void GameClient::addInfluenceToOffer(const Array<String>&)
{
    const int side = static_cast<int>(userInt("TradeSide"));
    addAmount(userInt("InfluenceAmount"), getTradeSideInfluence(side), kTradeTypeInfluence, "$$NotEnoughInfluence$$");
}

void GameClient::addCrystalsToOffer(const Array<String>&)
{
    const int side = static_cast<int>(userInt("TradeSide"));
    addAmount(userInt("CrystalsAmount"), getTradeSideCrystals(side), kTradeTypeCrystals, "$$NotEnoughCrystals$$");
}

void GameClient::chooseOtherCovenant(const Array<String>& args)
{
    // Both variables are set before the menu is shown, because its list reads them through
    // agreementCovenantRows.
    if (gUserVarSystem) {
        gUserVarSystem->setInt("AgreementType", argAt(args, 0));
        gUserVarSystem->setInt("TradeSide", argAt(args, 1));
    }
    if (gCommandSystem)
        gCommandSystem->execute("showMenu ChooseOtherCovenant", true, CommandSource::Program);
}

void GameClient::addAgreementToOffer(const Array<String>&)
{
    int value = 0;
    // The agreement's kind takes the low 16 bits and the covenant the high 16: kind 2 with
    // covenant 5 gives 5 * 65536 + 2 = 327682. The halves must match TradeItem::packCode, which
    // listCovenantsForAgreement uses to find agreements already in the offer, and getLow and
    // getHigh in getOfferRow.
    packBitField(static_cast<int>(userInt("AgreementType")), 16, 0, value);
    packBitField(static_cast<int>(userInt("OtherCovenant")), 16, 16, value);
    addTradeItem(static_cast<int>(userInt("TradeSide")), kTradeTypeAgreement, value);
}

void GameClient::removeFromOffer(const Array<String>& args)
{
    const int index = argAt(args, 0);
    // The index comes from a menu row that may be older than the offer, so one that no longer fits
    // is ignored.
    if (!offerItems_.validIndex(index))
        return;
    offerItems_.erase(offerItems_.begin() + index);
    // An empty offer has nothing to appraise, so the blank response is set here and nothing is
    // sent.
    if (offerItems_.empty())
        setDiplomacyResponse(kCovenantResponseOfferBlank, tradePartner_);
    else
        sendOffer(kTradeOfferAppraisal);
}

// Works on the client alone: the server is not told that the offer was dropped.
void GameClient::clearOffer()
{
    offerItems_.clear();
    setDiplomacyResponse(kCovenantResponseOfferBlank, tradePartner_);
}

// The menu chooses the type. The items stay in the offer after sending.
void GameClient::offerTrade(const Array<String>& args) { sendOffer(argAt(args, 0)); }

// ---------------------------------------------------------------- answers, treaties, war and rumours

void GameClient::answerOffer(const char* head)
{
    // Without a partner that names a covenant there is no offer to answer, and nothing is sent.
    if (!playerCovenant_ || !getCovenant(tradePartner_, false))
        return;
    const TradeOffer& offer = playerCovenant_->getOffer(tradePartner_);
    queue(offerText(head, offer.kind, tradePartner_, offer.items));
}

void GameClient::acceptTrade(const Array<String>&) { answerOffer("acceptOffer %d %d"); }

void GameClient::rejectTrade(const Array<String>&) { answerOffer("rejectOffer %d %d"); }

// Unlike accepting and rejecting, this queues no answer; only the player's covenant is told.
void GameClient::ignoreTrade(const Array<String>&)
{
    if (playerCovenant_)
        playerCovenant_->ignoreOffer(tradePartner_);
}

void GameClient::cancelCurrentTreaty(const Array<String>&)
{
    // TreatyToCancel is expected to hold one of the values that getCurrentTreaties puts into its
    // rows. Any other text, or an empty one, cancels nothing.
    const String t = gUserVarSystem ? gUserVarSystem->getString("TreatyToCancel") : String();
    if (t.compareNoCase("MainTreaty") == 0)
        queue(String::format("cancelTreaty %d", tradePartner_));
    else if (t.compareNoCase("TradeRoute") == 0)
        queue(String::format("cancelTradeRoute %d", tradePartner_));
}

void GameClient::declareWar(const Array<String>&) { queue(String::format("declareWar %d", tradePartner_)); }

void GameClient::startRumor(const Array<String>& args)
{
    // The format ends in a space that separates the partner from the level. The level is quoted so
    // that it stays a single argument.
    queue(String::format("startRumor %d ", tradePartner_) +
          CommandSystem::quoteArgument(args.empty() ? String() : args[0]));
}

// ---------------------------------------------------------------- queries

bool GameClient::hasTradeItem(int side, int type, int value) const
{
    // A value of -1 matches any value; side and type must match exactly. An item for both sides is
    // therefore found only when asked for with kTradeSideBoth.
    for (const TradeItem& item : offerItems_)
        if (item.side == side && item.type == type && (value == -1 || item.value == value))
            return true;
    return false;
}

// Side 0 is the player's own money, any other side that of the partner's leader. An unknown owner
// has 0, so addAmount then refuses everything above 0.
int GameClient::getTradeSideMoney(int side)
{
    if (side == 0)
        return player_ ? player_->getStat(kCharacterStatMoney) : 0;
    const CovenantClient* partner = getCovenant(tradePartner_, false);
    return partner ? partner->getLeaderMoney() : 0;
}

int GameClient::getTradeSideInfluence(int side)
{
    // The player's covenant is the last one, at covenantCount_ - 1; any side but 0 means the
    // partner.
    const CovenantClient* c = getCovenant(side == 0 ? covenantCount_ - 1 : tradePartner_, false);
    return c ? c->getStats().get(kCovenantStatAbsoluteInfluence) : 0;
}

int GameClient::getTradeSideCrystals(int side)
{
    const CovenantClient* c = getCovenant(side == 0 ? covenantCount_ - 1 : tradePartner_, false);
    // Crystals are the covenant's money stat. They are not the coins of getTradeSideMoney, which
    // belong to a character.
    return c ? c->getStats().get(kCovenantStatMoney) : 0;
}

void GameClient::getTreatyTexts(int treaty, Info& row)
{
    // Without definitions the row keeps its empty texts, and the callers still list it.
    if (!gGameDefinitions)
        return;
    row.label = gGameDefinitions->getTreatyText(treaty);
    row.text2 = gGameDefinitions->getTreatyDescription(treaty);
}

void GameClient::getTradeRouteTexts(int size, Info& row)
{
    if (!gGameDefinitions)
        return;
    row.label = gGameDefinitions->getTradeRouteText(size) + " $$TradeRoute$$";
    row.text2 = gGameDefinitions->getTradeRouteDescription(size);
}

// The row is added even when the side owns nothing. Its value carries the side along for choosing
// an amount.
void GameClient::appendMoneyRow(int side, Array<Info>& out)
{
    Info row;
    row.label = formatMoneyShort(getTradeSideMoney(side));
    row.value = String::format("ChooseGoldAmount %d", side);
    out.push_back(row);
}

void GameClient::appendInfluenceRow(int side, Array<Info>& out)
{
    Info row;
    row.label = Translation::formatNumber(getTradeSideInfluence(side)) + " $$Influence$$";
    row.value = String::format("ChooseInfluenceAmount %d", side);
    out.push_back(row);
}

void GameClient::appendCrystalsRow(int side, Array<Info>& out)
{
    const int amount = getTradeSideCrystals(side);
    Info row;
    // The plural ending follows the amount; without a translation none is added.
    row.label = Translation::formatNumber(amount) + " $$Crystal$$" +
                (gTranslation ? gTranslation->getPluralEnding(amount) : String());
    row.value = String::format("ChooseCrystalsAmount %d", side);
    out.push_back(row);
}

void GameClient::listTradeItems(int side, Array<Info>& out)
{
    if (!player_)
        return;
    // The player's goods are bags 2 to 5, the partner's bag 15. Both are read from the local
    // player object, so the partner's goods have to be in that bag to be listed.
    const int first = side == 0 ? 2 : 15;
    const int last = side == 0 ? 5 : 15;
    for (int bag = first; bag <= last; ++bag)
        for (int slot = 0; slot < player_->getBagSize(bag); ++slot) {
            ItemBase* item = player_->getItem(bag, slot);
            // The code names a place, not an item: it is the bag and slot that getOfferRow later
            // unpacks to find the item again.
            const int key = TradeItem::packCode(bag, slot);
            // Items already in the offer are left out, so the same slot cannot be picked twice
            // from the list.
            if (!item || !item->isTradeWorthy() || hasTradeItem(side, kTradeTypeItem, key))
                continue;
            Info row;
            row.label = item->getDisplayName(true);
            row.value = String::format("addItemToOffer %d %d", side, key);
            out.push_back(row);
        }
}

// Fills the texts of one offer item and returns false when there is nothing to show. The row's
// value is left to the caller.
bool GameClient::getOfferRow(const TradeItem& item, Info& row)
{
    switch (item.type) {
    case kTradeTypeInfluence: row.label = Translation::formatNumber(item.value) + " $$Influence$$"; return true;
    case kTradeTypePeace: getTreatyTexts(kCovenantTreatyPeace, row); return true;
    case kTradeTypeNonAggressionPact: getTreatyTexts(kCovenantTreatyNonAggressionPact, row); return true;
    case kTradeTypeMutualProtectionPact: getTreatyTexts(kCovenantTreatyMutualProtectionPact, row); return true;
    case kTradeTypeAlliance: getTreatyTexts(kCovenantTreatyAlliance, row); return true;
    case kTradeTypeGold: row.label = formatMoneyShort(item.value); return true;
    case kTradeTypeItem: {
        // The low half is the bag and the high half the slot, as listTradeItems packed them.
        ItemBase* found = player_ ? player_->getItem(item.getLow(), item.getHigh()) : nullptr;
        // The slot may have been emptied since the offer was made. The item then disappears from
        // the list but stays in the offer.
        if (!found)
            return false;
        row.label = found->getDisplayName(true);
        found->getDescription(player_.get(), ItemDescriptionContext(), row.text2);
        player_->getComparisonText(found, false, false, false, row.text3);
        return true;
    }
    case kTradeTypeCrystals:
        row.label = Translation::formatNumber(item.value) + " $$Crystal$$" +
                    (gTranslation ? gTranslation->getPluralEnding(item.value) : String());
        return true;
    case kTradeTypeTradeRoute: getTradeRouteTexts(item.value, row); return true;
    case kTradeTypeAdventure:
        row.label = "$$SharedAdventureTitle$$";
        row.text2 = "$$SharedAdventureDesc$$";
        return true;
    case kTradeTypeAgreement: {
        const char* head = nullptr;
        // The low half is the kind of agreement and the high half the covenant it is aimed at.
        switch (item.getLow()) {
        case kCovenantTreatyWar: head = "$$DeclareWarOn$$ "; break;
        case kCovenantTreatyRaid: head = "$$Raid$$ "; break;
        case kCovenantTreatyPeace: head = "$$MakePeaceWith$$ "; break;
        case kCovenantTreatyBreakTreaty: head = "$$BreakTreatyWith$$ "; break;
        case kCovenantTreatyBreakTradeRoute: head = "$$BreakTradeRouteWith$$ "; break;
        // Only the five kinds that listTradeTreaties offers have a text; an agreement of another
        // kind gets no row.
        default: return false;
        }
        row.label = head + getCovenantLabel(item.getHigh());
        return true;
    }
    default: return false;
    }
}

void GameClient::listOfferItems(const Array<TradeItem>& offer, int side, Array<Info>& out)
{
    for (int i = 0; i < offer.count(); ++i) {
        const TradeItem& item = offer[static_cast<size_t>(i)];
        Info row;
        // Items for both sides appear in the player's list and in the partner's.
        if ((item.side != side && item.side != kTradeSideBoth) || !getOfferRow(item, row))
            continue;
        // The number is the place in the whole offer, not in this list, because removeFromOffer
        // erases by it. With items of sides 0, 1 and 0, the rows for side 0 carry 0 and 2.
        row.value = String::format("removeFromOffer %d", i);
        out.push_back(row);
    }
}

// Builds the real list just to see whether it is empty, so a menu entry is shown exactly when its
// list would have rows.
bool GameClient::hasCovenantsForAgreement(int kind, int side)
{
    Array<Info> rows;
    listCovenantsForAgreement(kind, side, rows);
    return !rows.empty();
}

void GameClient::listCovenantsForAgreement(int kind, int side, Array<Info>& out)
{
    CovenantClient* partner = getCovenant(tradePartner_, false);
    CovenantClient* own = getLastCovenant();
    const int ownIndex = getPlayerCovenantIndex();
    if (!partner || !own || !playerCovenant_)
        return;
    // The covenant that would have to act. Peace and the two break agreements look at it; war
    // looks at both covenants, and a raid at neither.
    CovenantClient* who = side != 0 ? partner : own;
    for (int i = 0; i < covenantCount_; ++i) {
        const CovenantClient* c = getCovenant(i, false);
        // The two trading covenants cannot be the target of their own agreement, and eliminated
        // ones are no target either.
        if (!c || i == ownIndex || i == tradePartner_ || c->isEliminated())
            continue;
        // Kinds without a case, such as a raid, keep this value and accept every covenant that
        // passed the test above.
        bool qualifies = true;
        switch (kind) {
        case kCovenantTreatyWar:
            // War is left out only when both sides are already at war or raiding that covenant. If
            // just one of them is, the agreement still brings in the other.
            qualifies = !isWarOrRaid(own->getTreaty(i)) || !isWarOrRaid(partner->getTreaty(i));
            break;
        case kCovenantTreatyPeace: qualifies = isWarOrRaid(who->getTreaty(i)); break;
        case kCovenantTreatyBreakTreaty:
            // There must be something to break: war, raid and mere peace do not count as a treaty.
            qualifies = !isWarOrRaid(who->getTreaty(i)) && who->getTreaty(i) != kCovenantTreatyPeace;
            break;
        case kCovenantTreatyBreakTradeRoute: qualifies = who->getTradeRoute(i) != kTradeRouteNone; break;
        default: break;
        }
        // An agreement already in the offer for this side is not shown again; the code is compared
        // as a whole, so another kind against the same covenant stays available.
        if (!qualifies || hasTradeItem(side, kTradeTypeAgreement, TradeItem::packCode(kind, i)))
            continue;
        Info row;
        row.label = getCovenantLabel(i);
        row.value = String::format("%d", i);
        out.push_back(row);
    }
}

void GameClient::listTradeTreaties(int side, Array<Info>& out)
{
    CovenantClient* partner = getCovenant(tradePartner_, false);
    const int ownIndex = getPlayerCovenantIndex();
    if (!partner || !playerCovenant_)
        return;
    // The relation is read from the partner's side, as its treaty with the player's covenant.
    const CovenantTreaty t = partner->getTreaty(ownIndex);
    auto treatyRow = [&](int treaty, int type) {
        Info row;
        getTreatyTexts(treaty, row);
        row.value = String::format("addToOffer %d %d", kTradeSideBoth, type);
        out.push_back(row);
    };
    // At war or in a raid, peace is the only thing to offer. The return keeps pacts, adventures,
    // agreements and trade routes out of the list until then.
    if (isWarOrRaid(t)) {
        if (!hasTradeItem(kTradeSideBoth, kTradeTypePeace, -1))
            treatyRow(kCovenantTreatyPeace, kTradeTypePeace);
        return;
    }
    // An offer holds one pact at most from this list: with any of the three in it, none of the
    // others is shown.
    const bool pact = hasTradeItem(kTradeSideBoth, kTradeTypeNonAggressionPact, -1) ||
                      hasTradeItem(kTradeSideBoth, kTradeTypeMutualProtectionPact, -1) ||
                      hasTradeItem(kTradeSideBoth, kTradeTypeAlliance, -1);
    if (!pact) {
        // Only steps above the present treaty are shown. Peace gives all three pacts, a
        // non-aggression pact the upper two, a mutual protection pact only the alliance, and an
        // alliance none.
        if (t == kCovenantTreatyPeace)
            treatyRow(kCovenantTreatyNonAggressionPact, kTradeTypeNonAggressionPact);
        if (t == kCovenantTreatyPeace || t == kCovenantTreatyNonAggressionPact)
            treatyRow(kCovenantTreatyMutualProtectionPact, kTradeTypeMutualProtectionPact);
        if (t == kCovenantTreatyPeace || t == kCovenantTreatyNonAggressionPact ||
            t == kCovenantTreatyMutualProtectionPact)
            treatyRow(kCovenantTreatyAlliance, kTradeTypeAlliance);
    }
    if (!hasTradeItem(kTradeSideBoth, kTradeTypeAdventure, -1)) {
        Info row;
        row.label = "$$SharedAdventureTitle$$";
        row.text2 = "$$SharedAdventureDesc$$";
        row.value = "addAdventureToOffer";
        out.push_back(row);
    }
    // War and raid are agreed for both sides together; the other three bind just the side whose
    // list this is.
    struct Agreement {
        int kind;
        const char* head;
        bool bothSides;
    } const kAgreements[] = {
        {kCovenantTreatyWar, "$$DeclareWarOn$$...", true},
        {kCovenantTreatyRaid, "$$Raid$$...", true},
        {kCovenantTreatyPeace, "$$MakePeaceWith$$...", false},
        {kCovenantTreatyBreakTreaty, "$$BreakTreatyWith$$...", false},
        {kCovenantTreatyBreakTradeRoute, "$$BreakTradeRouteWith$$...", false},
    };
    for (const Agreement& a : kAgreements) {
        const int forSide = a.bothSides ? kTradeSideBoth : side;
        // A kind that no covenant qualifies for is left out, so its menu never opens empty.
        if (!hasCovenantsForAgreement(a.kind, forSide))
            continue;
        Info row;
        row.label = a.head;
        row.value = String::format("chooseOtherCovenant %d %d", a.kind, forSide);
        out.push_back(row);
    }
    // Offers only routes larger than the present one, up to kTradeRouteHuge, so it relies on the
    // sizes being consecutive numbers. With the largest route in place the loop adds nothing.
    if (!hasTradeItem(kTradeSideBoth, kTradeTypeTradeRoute, -1))
        for (int size = partner->getTradeRoute(ownIndex) + 1; size <= kTradeRouteHuge; ++size) {
            Info row;
            getTradeRouteTexts(size, row);
            row.value = String::format("addTradeRouteToOffer %d", size);
            out.push_back(row);
        }
}

void GameClient::getCurrentTreaties(Array<Info>& out)
{
    CovenantClient* partner = getCovenant(tradePartner_, false);
    const int ownIndex = getPlayerCovenantIndex();
    if (!partner || !playerCovenant_)
        return;
    const CovenantTreaty t = partner->getTreaty(ownIndex);
    // War, raid and peace are not listed, as there is no treaty in them to cancel.
    if (t == kCovenantTreatyNonAggressionPact || t == kCovenantTreatyMutualProtectionPact ||
        t == kCovenantTreatyAlliance) {
        Info row;
        getTreatyTexts(t, row);
        // This word and "TradeRoute" below are what cancelCurrentTreaty compares with, so they
        // must be changed together.
        row.value = "MainTreaty";
        out.push_back(row);
    }
    const TradeRoute r = partner->getTradeRoute(ownIndex);
    // The trade route is separate from the treaty, so the list can hold two rows, one, or none.
    if (r != kTradeRouteNone) {
        Info row;
        getTradeRouteTexts(r, row);
        row.value = "TradeRoute";
        out.push_back(row);
    }
}
