/*
 * Builds, mirrors and compares trade offers as plain lists of items, without asking whether a
 * covenant can pay or wants them.
 */
#include "game/actors/CovenantTrade.h"

void TradeOffer::addToOffer(int type, int side, int value)
{
    // Only gold is filtered; other types go in even with value 0.
    if (type == kTradeTypeGold && value == 0)
        return;
    items.push_back(TradeItem{side, type, value});
}

void TradeOffer::flip()
{
    for (TradeItem& item : items) {
        // The else keeps a side just swapped from being swapped back. Flipping twice restores the
        // offer.
        if (item.side == kTradeSideOffering)
            item.side = kTradeSideReceiving;
        else if (item.side == kTradeSideReceiving)
            item.side = kTradeSideOffering;
    }
}

void TradeOffer::clear()
{
    items.clear();
    kind = kTradeOfferTrade;
    goodsOnly = false;
    spare = 0;
}

bool TradeOffer::containsItemSlot(int side, int slot) const
{
    for (const TradeItem& item : items)
        if (item.type == kTradeTypeItem && item.side == side && item.getHigh() == slot)
            return true;
    return false;
}

// Only computes the answer; the goodsOnly field is left as it is.
bool TradeOffer::computeGoodsOnly() const
{
    if (items.count() == 0)
        return false;
    for (const TradeItem& item : items)
        if (item.type != kTradeTypeGold && item.type != kTradeTypeItem)
            return false;
    return true;
}

bool TradeOffer::matches(const TradeOffer& other) const
{
    if (items.count() != other.items.count())
        return false;
    for (int i = 0; i < items.count(); ++i) {
        const TradeItem& a = items[static_cast<size_t>(i)];
        const TradeItem& b = other.items[static_cast<size_t>(i)];
        // Compared position by position, so the same items in another order do not match.
        if (a.side != b.side || a.type != b.type)
            return false;
    }
    return true;
}
