// What covenants offer one another: the items of an offer (gold, crystals,
// influence, stash items, treaties, trade routes, adventures and agreements
// against a third covenant), the offer itself and the record of an offer sent
// and not yet answered.
#pragma once

#include <cstdint>

#include "engine/core/Containers.h"
#include "engine/core/Timer.h"
#include "game/enums/GameEnums.h"

// Who gives an item of an offer.
enum TradeSide : int32_t {
    kTradeSideOffering = 0,
    kTradeSideReceiving = 1,
    // Agreements that bind both covenants.
    kTradeSideBoth = 2,
};

enum TradeType : int32_t {
    kTradeTypeNone = 0,
    kTradeTypeInfluence = 1,
    kTradeTypePeace = 2,
    kTradeTypeNonAggressionPact = 3,
    kTradeTypeMutualProtectionPact = 4,
    kTradeTypeAlliance = 5,
    // The hero's gold.
    kTradeTypeGold = 6,
    // Low 16 bits the bag, high 16 bits the slot.
    kTradeTypeItem = 7,
    kTradeTypeCrystals = 8,
    // The value is a TradeRoute size.
    kTradeTypeTradeRoute = 9,
    kTradeTypeAdventure = 10,
    // Low 16 bits a CovenantTreaty kind, high 16 bits the third covenant.
    kTradeTypeAgreement = 11,
};

// The kinds of an offer; 4 and above ask for an appraisal.
enum TradeOfferKind : int32_t {
    kTradeOfferTrade = 0,
    kTradeOfferDemand = 1,
    kTradeOfferGift = 2,
    kTradeOfferCounterRequest = 3,
    kTradeOfferAppraisal = 4,
};

// What an offer's value stands for (Covenant::sumTradeOfferRelationValue).
enum TradeValueMode : int32_t {
    // Before the offer is made or answered.
    kTradeValueOffer = 0,
    // The relation change when it is carried out.
    kTradeValueExecuted = 1,
    // Whether an agreement already held has grown too weak.
    kTradeValueHeld = 2,
};

// What an offer from outside may hold at most.
constexpr int kMaxTradeItems = 64;

struct TradeItem {
    int32_t side = kTradeSideOffering;
    int32_t type = kTradeTypeNone;
    int32_t value = 0;

    // The bag and slot of an Item, the kind and covenant of an Agreement.
    static int32_t packCode(int low, int high) { return static_cast<int32_t>((low & 0xffff) | (high << 16)); }
    int getLow() const { return value & 0xffff; }
    int getHigh() const { return (value >> 16) & 0xffff; }
    bool operator==(const TradeItem& o) const { return side == o.side && type == o.type && value == o.value; }
};

class TradeOffer {
public:
    TradeOffer() = default;

    // A Gold item of value 0 is dropped.
    void addToOffer(int type, int side, int value);
    // The same offer as the other covenant sees it: sides 0 and 1 swap, 2 stays.
    void flip();
    void clear();
    bool isEmpty() const { return items.count() == 0; }
    // Whether any item is this stash slot of the side's covenant (bag number ignored).
    bool containsItemSlot(int side, int slot) const;
    // Every item is Gold or Item (false for an empty offer).
    bool computeGoodsOnly() const;
    // The same number of items, each with the same side and type (values may differ).
    bool matches(const TradeOffer& other) const;

    Array<TradeItem> items;
    int32_t kind = kTradeOfferTrade;
    bool goodsOnly = false;
    int32_t spare = 0;
};

// The offer last sent to one covenant, until it is answered or runs out.
struct OutstandingTrade {
    // Answer time in seconds, and how often the offer is sent again.
    static constexpr float kAnswerSeconds = 60.0f;
    static constexpr int kResends = 4;

    OutstandingTrade() { timer.setRegistered(); }
    void clear()
    {
        offer.clear();
        answerTime = 0.0f;
        timer.stop();
        resendsLeft = 0;
    }
    bool isPending() const { return !offer.isEmpty(); }

    TradeOffer offer;
    float answerTime = 0.0f;
    Timer timer;
    int resendsLeft = 0;
};
