// The AI covenant's trading: the offers it makes (demands, proposals, gifts),
// balancing them with payments, answering offers, the offers it waits on, and
// what a carried-out trade does to its relations.
#include <algorithm>
#include <cmath>

#include "engine/core/RandomSystem.h"
#include "game/actors/ActorCovenant.h"
#include "game/actors/Inventory.h"
#include "game/actors/Item.h"
#include "game/actors/Sentient.h"
#include "game/defs/CovenantDefinition.h"
#include "game/defs/GameDefinitions.h"
#include "game/server/Game.h"

namespace {

// offerToBuyItem walks the bags in this order and skips those with an index below its starting
// bag, so the indices have to rise from left to right.
constexpr int kHeroTradeBags[4] = {kInventoryGroupIndexBag1, kInventoryGroupIndexBag2, kInventoryGroupIndexBag3,
                                   kInventoryGroupIndexBag4};

// Share of a holding an AI gift or demand names.
constexpr float kShareMin = 0.04f;
constexpr float kShareMax = 0.06f;
// Of its crystals a side pays at most this when crystals alone fall short.
constexpr float kCrystalShare = 0.75f;

// Draws between 4 and 6 percent of a holding and rounds up: 1000 gives roughly 40 to 60, and 10
// still gives 1. A positive holding thus yields at least 1, while an empty or negative one yields
// 0. The result is capped at what an int can hold.
int shareOf(int64_t holding)
{
    if (holding <= 0)
        return 0;
    const double share = static_cast<double>(holding) * RandomSystem::randomRange(kShareMin, kShareMax);
    return static_cast<int>(std::min<double>(std::ceil(share), INT32_MAX));
}

bool isWarOrRaid(CovenantTreaty treaty) { return treaty == kCovenantTreatyWar || treaty == kCovenantTreatyRaid; }

// One possible item of an offer and its share in the draw. A weight of 0 or less keeps the item in
// the list but gives it no chance.
struct Candidate {
    TradeItem item;
    float weight = 0.0f;
};

} // namespace

// ---------------------------------------------------------------- the Stash

Item* ActorCovenant::getTradeItem(int, int slot)
{
    // The bag argument is ignored: the slot is looked up in the Stash whatever bag a caller names.
    // An empty slot, or something there that is not an Item, gives null.
    return dynamic_cast<Item*>(getInventory()->getItem(kInventoryGroupIndexStash, slot));
}

void ActorCovenant::removeTradeItem(int, int slot)
{
    if (!getTradeItem(kTradeItemBag, slot) || !getInventory()->removeItem(kInventoryGroupIndexStash, slot))
        return;
    // A pending offer that names this slot can no longer be kept, and a new item in the slot would
    // silently take the old one's place in it. The offers are withdrawn without the penalty for
    // being ignored.
    for (int i = 0; i < kMaxCovenants; ++i)
        if (outstandingTrades_[static_cast<size_t>(i)].offer.containsItemSlot(kTradeSideOffering, slot))
            withdrawOffer(i, false);
}

// Worth is the item's value times its sell percent plus a share of the trade addition. With value
// 100, a sell percent of 0.2, an addition of 0.4 and a share of 0.5, that is (0.2 + 0.2) * 100 =
// 40. The share is the rank in this Stash for stashRank, else the use as an upgrade.
float ActorCovenant::getItemTradeValue(Item* item, bool stashRank)
{
    if (!item || !gGameDefinitions)
        return 0.0f;
    const int value = item->getValue(true);
    float share = 0.0f;
    if (stashRank) {
        const InventoryBag* stash = getInventory()->getBag(kInventoryGroupIndexStash);
        const int size = stash ? stash->getSize() : 0;
        int below = 0;
        for (int s = 0; s < size; ++s)
            if (ItemBase* other = stash->getItem(s); other && other != item && other->getValue(true) < value)
                ++below;
        // Rank among the Stash's slots, empty ones included in the size: with 4 cheaper items in
        // 10 slots the share is 5 / 10. Items of equal value do not raise it.
        share = size > 0 ? static_cast<float>(below + 1) / static_cast<float>(size) : 0.0f;
    } else {
        share = getUpgradeRatio(item);
    }
    return (gGameDefinitions->getSellPercent(value) + share * gGameDefinitions->getTradeAdditionPercent()) *
           static_cast<float>(value);
}

// Tells how much better the item is than what now fills its place: 150 against 100 gives 0.5, 250
// is capped at 1, and 80 gives 0. No place for the item gives 0 as well.
float ActorCovenant::getUpgradeRatio(Item* item)
{
    const CovenantItemPlace place = item ? findPlaceForItem(item, false) : CovenantItemPlace();
    if (!place.inventory)
        return 0.0f;
    ItemBase* current = place.inventory->getItem(place.bag, place.slot);
    const int old = current ? current->getValue(true) : 0;
    // An empty place or a worthless item there makes the new one a full upgrade, and it keeps the
    // division below from dividing by 0.
    if (old <= 0)
        return 1.0f;
    const int value = item->getValue(true);
    return value > old ? std::min(1.0f, static_cast<float>(value) / static_cast<float>(old) - 1.0f) : 0.0f;
}

// ---------------------------------------------------------------- making offers

bool ActorCovenant::mayMakeOffer(int other)
{
    // One offer at a time to each covenant: a new one has to wait until the last is answered or
    // withdrawn. A covenant with a player among its members makes none on its own.
    if (!definition_ || hasPlayerMember() || !otherCovenant(other) || getOutstandingTrade(other).isPending())
        return false;
    return RandomSystem::randomRange(0.0f, 1.0f) <
           definition_->totalTradeChance * getMultiplier(kCovenantMultiplierTypeTrading);
}

void ActorCovenant::makeOffer(int other)
{
    const CovenantAttitude* attitude = getAttitude(other);
    if (!definition_ || !attitude)
        return;
    const CovenantDefinition& d = *definition_;
    // Fear shifts the relation before the three chances are read, so a feared covenant is treated
    // as if the relation were different from what it is.
    const float x = getRelation(other) + attitude->fear * d.tradeRelationFearMult;
    // A line below 0 offers nothing of its kind.
    const float demand = std::max(0.0f, d.getDemandChance(x) * getMultiplier(kCovenantMultiplierTypeDemands));
    const float trade = std::max(0.0f, d.getTradeChance(x));
    const float gift = std::max(0.0f, d.getGiftChance(x) * getMultiplier(kCovenantMultiplierTypeGifts));
    if (demand + trade + gift <= 0.0f)
        return;
    // One draw over the three chances laid end to end. With demand 1, trade 2 and gift 1, a value
    // below 1 demands, one below 3 proposes a trade, and the rest gives a gift.
    const float y = RandomSystem::randomRange(0.0f, demand + trade + gift);
    if (y < demand)
        makeDemand(other);
    else if (y < demand + trade)
        makeTradeProposal(other);
    else
        makeGift(other);
}

// Collects the items that fit the kind of offer, each with a weight, and draws one. A gift names
// this covenant's own crystals or influence, a demand the other's, and a proposal one Stash item;
// demands and proposals may also ask for agreements. When it returns false, chosen is unchanged.
bool ActorCovenant::chooseOfferItem(int other, bool demand, bool gift, TradeItem& chosen)
{
    Covenant* o = otherCovenant(other);
    if (!o || !definition_ || !gGame)
        return false;
    const CovenantDefinition& d = *definition_;
    Array<Candidate> candidates;
    auto offerChance = [&](int type, int treaty) { return d.getOfferChance(demand, gift, type, treaty); };
    if (gift || demand) {
        // The side goes with the holder: what this covenant gives is on the offering side, what it
        // asks for is on the receiving side.
        Covenant* holder = gift ? static_cast<Covenant*>(this) : o;
        const int side = gift ? kTradeSideOffering : kTradeSideReceiving;
        if (const int crystals = shareOf(holder->getMoney()); crystals > 0)
            candidates.push_back(
                {TradeItem{side, kTradeTypeCrystals, crystals}, offerChance(kTradeTypeCrystals, kCovenantTreatyNone)});
        if (const int influence = shareOf(holder->getInfluence()); influence >= 1)
            candidates.push_back({TradeItem{side, kTradeTypeInfluence, influence},
                                  offerChance(kTradeTypeInfluence, kCovenantTreatyNone)});
    } else {
        Array<int> occupied;
        for (int s = 0; s < kStashSlots; ++s)
            if (getTradeItem(kTradeItemBag, s))
                occupied.push_back(s);
        if (!occupied.empty()) {
            // The Stash enters the draw as a single candidate, so a full Stash does not make an
            // item offer likelier than a nearly empty one. The clamp keeps the index valid at both
            // ends.
            const int s = occupied[static_cast<size_t>(
                std::clamp(RandomSystem::randomInt(occupied.count()), 0, occupied.count() - 1))];
            candidates.push_back({TradeItem{kTradeSideOffering, kTradeTypeItem, TradeItem::packCode(kTradeItemBag, s)},
                                  offerChance(kTradeTypeItem, kCovenantTreatyNone)});
        }
    }
    if (!gift) {
        const int self = getOwnIndex();
        for (int t = 0; t < gGame->getNumCovenants(); ++t) {
            Covenant* third = gGame->getCovenant(t);
            // Agreements are about a third covenant that is still in the game, so both partners of
            // the offer are passed over.
            if (!third || t == self || t == other || third->isEliminated())
                continue;
            const bool friendly = isFriendly(t);
            // Each of the five tests below adds one kind at most, which is what the array has room
            // for. A new test needs a larger array.
            CovenantTreaty kinds[5];
            int n = 0;
            // Asks the other to end its hostility towards a friend of this covenant.
            if (friendly && o->isHostile(t))
                kinds[n++] = kCovenantTreatyPeace;
            // Asks the other to join a war this covenant is already in, as long as it is not
            // hostile to the third one yet.
            if (isHostile(t) && !o->isHostile(t))
                kinds[n++] = kCovenantTreatyWar;
            if (!friendly && o->hasPact(t))
                kinds[n++] = kCovenantTreatyBreakTreaty;
            if (!friendly && o->getTradeRoute(t) != kTradeRouteNone)
                kinds[n++] = kCovenantTreatyBreakTradeRoute;
            // A raid: on this covenant's own target, or on one nobody raids
            // that it would raid; never drawn.
            if (t != o->getRaidingCovenant() &&
                (t == getRaidingCovenant() ||
                 (!third->isBeingRaided(-1) && wantsToRaid(t, false, d.raidChanceMultEnemyBeingRaided))))
                kinds[n++] = kCovenantTreatyRaid;
            for (int k = 0; k < n; ++k) {
                // War stands on both sides of the offer, while the other kinds are asked of the
                // partner alone.
                const int side = kinds[k] == kCovenantTreatyWar ? kTradeSideBoth : kTradeSideReceiving;
                const TradeItem item{side, kTradeTypeAgreement, TradeItem::packCode(kinds[k], t)};
                // An agreement worth exactly nothing to this covenant is not put forward.
                if (getTradeItemRelationValue(item, other, kTradeSideOffering, kTradeValueOffer) == 0.0f)
                    continue;
                const float weight =
                    kinds[k] == kCovenantTreatyRaid ? 0.0f : offerChance(kTradeTypeAgreement, kinds[k]);
                candidates.push_back({item, weight});
            }
        }
    }
    float total = 0.0f;
    for (const Candidate& c : candidates)
        total += std::max(0.0f, c.weight);
    // The list can hold nothing but raids, all with weight 0. The total is then 0 and there is
    // nothing to draw.
    if (candidates.empty() || total <= 0.0f)
        return false;
    const float x = RandomSystem::randomRange(0.0f, total);
    float sum = 0.0f;
    for (const Candidate& c : candidates) {
        // Walks the running sum until it passes the drawn number: weights 2, 0 and 3 with 2.5
        // drawn give sums 2, 2 and 5, so the third is taken. The strict comparison keeps items of
        // weight 0 from being picked. A draw equal to the total picks nothing.
        sum += std::max(0.0f, c.weight);
        if (sum > x) {
            chosen = c.item;
            return true;
        }
    }
    return false;
}

// Evens out an offer seen from this covenant as the offering side, by adding a payment to the side
// that gets too much. Goods are balanced with gold, if need be with a Stash item too, and all else
// with crystals and influence. On failure no item has been added, so the caller's list is still as
// it was.
int ActorCovenant::balanceOffer(int other, TradeOffer& offer, float advantage)
{
    if (offer.isEmpty())
        return kCovenantResponseOfferBlank;
    Covenant* o = otherCovenant(other);
    if (!o)
        return kCovenantResponseNoTradePossible;
    float gain = 0.0f;
    float loss = 0.0f;
    sumTradeOfferRelationValue(offer, other, kTradeSideOffering, kTradeValueOffer, gain, loss);
    // An advantage above 1 makes this covenant ask for more. With 1.2, a gain of 60 against a loss
    // of 100 is treated as 60 against 120, so 60 is asked instead of 40. An advantage of 1 changes
    // nothing.
    if (advantage > 0.0f) {
        if (gain >= loss)
            gain /= advantage;
        else
            loss *= advantage;
    }
    offer.goodsOnly = offer.computeGoodsOnly();

    if (offer.goodsOnly) {
        if (loss > gain) {
            // What the other owes is rounded up and what this covenant owes is rounded down, so
            // fractions fall in its favour: a gap of 3.2 asks for 4, a surplus of 10.8 pays 10.
            const double n = std::ceil(static_cast<double>(loss) - gain);
            if (n > o->getHeroGold())
                return kCovenantResponseNoTradePossible;
            offer.addToOffer(kTradeTypeGold, kTradeSideReceiving, static_cast<int>(n));
            return kCovenantResponseOfferGood;
        }
        if (gain > loss) {
            double n = std::floor(static_cast<double>(gain) - loss);
            const int gold = std::max(0, getHeroGold());
            // Too little gold for the surplus: one Stash item goes first and gold pays the rest.
            // With 500 owed and 100 gold, an item worth 450 leaves 50 to pay; if the best item is
            // worth 350, the 150 left cannot be paid.
            if (n > gold) {
                // The most valuable Stash item not worth more than the surplus.
                int best = -1;
                double bestWorth = -1.0;
                for (int s = 0; s < kStashSlots; ++s) {
                    Item* item = getTradeItem(kTradeItemBag, s);
                    // A slot that is already on the offering side must not be given twice.
                    if (!item || offer.containsItemSlot(kTradeSideOffering, s))
                        continue;
                    const double worth = std::ceil(getItemTradeValue(item, true));
                    if (worth <= n && worth > bestWorth) {
                        best = s;
                        bestWorth = worth;
                    }
                }
                // The item taken is the one that leaves the least to pay, so if the gold does not
                // cover this rest, no other single item would do either.
                if (best < 0 || n - bestWorth > gold)
                    return kCovenantResponseCantAfford;
                offer.addToOffer(kTradeTypeItem, kTradeSideOffering, TradeItem::packCode(kTradeItemBag, best));
                n -= bestWorth;
            }
            offer.addToOffer(kTradeTypeGold, kTradeSideOffering, static_cast<int>(n));
            return kCovenantResponseOfferGood;
        }
        // Goods of equal worth are turned down here, whereas other offers count as good when both
        // sides are even.
        return kCovenantResponseDontWant;
    }

    // Crystals when they reach the value alone, else three quarters of them and influence for the rest.
    auto pay = [&](Covenant* payer, bool own, float wanted, int side, int failure) {
        // A difference below one whole point asks nothing more.
        if (wanted <= 0.0f)
            return static_cast<int>(kCovenantResponseOfferGood);
        const int crystals = getCrystalsForRelation(payer, own, wanted, offer, side);
        if (crystals > 0) {
            offer.addToOffer(kTradeTypeCrystals, side, crystals);
            return static_cast<int>(kCovenantResponseOfferGood);
        }
        // Crystals already on this side of the offer are spoken for, so only what remains can be
        // used as payment.
        int64_t free = int64_t{payer->getMoney()};
        for (const TradeItem& item : offer.items)
            if (item.type == kTradeTypeCrystals && item.side == side)
                free -= std::max(0, item.value);
        const int part = static_cast<int>(std::floor(kCrystalShare * static_cast<double>(std::max<int64_t>(0, free))));
        const float partValue = std::fabs(getCrystalRelationValue(part, own));
        // The crystals' value is rounded to this covenant's advantage. If 20 is wanted and the
        // crystals are worth 12.4, it counts its own as 13 and pays 7 in influence, but counts the
        // other's as 12 and asks for 8.
        const float rest = wanted - (own ? std::ceil(partValue) : std::floor(partValue));
        const int influence = rest > 0.0f ? getInfluenceForRelation(payer, own, rest, offer, side) : 0;
        // Checked before anything is added, so a failed payment does not leave crystals behind in
        // the offer.
        if (influence <= 0)
            return failure;
        if (part > 0)
            offer.addToOffer(kTradeTypeCrystals, side, part);
        offer.addToOffer(kTradeTypeInfluence, side, influence);
        return static_cast<int>(kCovenantResponseOfferGood);
    };
    if (loss > gain)
        return pay(o, false, std::ceil(loss - gain), kTradeSideReceiving, kCovenantResponseNoTradePossible);
    // When this covenant owes less than one point, the floor makes it 0 and the offer passes
    // without a payment.
    if (gain > loss)
        return pay(this, true, std::floor(gain - loss), kTradeSideOffering, kCovenantResponseCantAfford);
    return kCovenantResponseOfferGood;
}

void ActorCovenant::makeDemand(int other)
{
    if (definition_)
        sendOneItemOffer(other, kTradeOfferDemand, definition_->demandChanceWithPlayer);
}

void ActorCovenant::makeGift(int other)
{
    if (definition_)
        sendOneItemOffer(other, kTradeOfferGift, definition_->giftChanceWithPlayer);
}

// Demands and gifts go out unbalanced, as a single item; it is left to the receiver to weigh them.
// The extra chance holds back offers only to player-controlled covenants, the others get them
// without this draw.
void ActorCovenant::sendOneItemOffer(int other, int kind, float chanceWithPlayer)
{
    Covenant* o = otherCovenant(other);
    if (!o || (o->playerControlled() && RandomSystem::randomRange(0.0f, 1.0f) >= chanceWithPlayer))
        return;
    TradeItem item;
    if (!chooseOfferItem(other, kind == kTradeOfferDemand, kind == kTradeOfferGift, item))
        return;
    TradeOffer offer;
    offer.items.push_back(item);
    offer.kind = kind;
    sendTradeOffer(other, offer);
}

// Tries one idea after another and sends the first that balances. At war or in a raid only peace
// is tried. Otherwise come the next treaty, then a larger trade route, then a single item or
// agreement. If none of them balances, nothing is sent.
void ActorCovenant::makeTradeProposal(int other)
{
    Covenant* o = otherCovenant(other);
    if (!o || !definition_)
        return;
    const CovenantDefinition& d = *definition_;
    const CovenantTreaty treaty = getTreaty(other);
    TradeOffer offer;
    int result = kCovenantResponseNone;
    auto propose = [&](int type, int value) {
        // Each attempt starts from an empty offer, so payments added for an earlier idea do not
        // carry over.
        offer = TradeOffer();
        offer.addToOffer(type, kTradeSideBoth, value);
        result = balanceOffer(other, offer, 1.0f);
    };
    auto wanted = [&](int type, int value, float close) {
        // A treaty or route may be worth slightly less than nothing to this covenant, because
        // balanceOffer can ask payment for the difference. With a margin of 5, a value of -3 is
        // tried and one of -6 is not.
        return getTradeItemRelationValue(TradeItem{kTradeSideBoth, type, value}, other, kTradeSideOffering,
                                         kTradeValueOffer) > -close;
    };
    if (isWarOrRaid(treaty)) {
        // The peace value is never above 0: at 0 the relation is back at the
        // threshold of peace, and the war may end.
        if (getTradeItemRelationValue(TradeItem{kTradeSideBoth, kTradeTypePeace, 0}, other, kTradeSideOffering,
                                      kTradeValueOffer) >= 0.0f)
            propose(kTradeTypePeace, 0);
    } else {
        // Treaties are climbed one step at a time, so a covenant at peace is offered a
        // non-aggression pact and not an alliance. A treaty that is not on the ladder leaves next
        // empty, and the trade route is tried instead.
        int next = kTradeTypeNone;
        if (treaty == kCovenantTreatyPeace)
            next = kTradeTypeNonAggressionPact;
        else if (treaty == kCovenantTreatyNonAggressionPact)
            next = kTradeTypeMutualProtectionPact;
        else if (treaty == kCovenantTreatyMutualProtectionPact)
            next = kTradeTypeAlliance;
        if (next != kTradeTypeNone && wanted(next, 0, d.closeToWantingTreaty))
            propose(next, 0);
    }
    // Runs from the largest route down to one size above the present, so the largest that balances
    // is offered and an existing route is not proposed again or made smaller.
    if (!isWarOrRaid(treaty) && result != kCovenantResponseOfferGood)
        for (int size = kTradeRouteHuge; size > getTradeRoute(other); --size)
            if (wanted(kTradeTypeTradeRoute, size, d.closeToWantingTradeRoute)) {
                propose(kTradeTypeTradeRoute, size);
                if (result == kCovenantResponseOfferGood)
                    break;
            }
    if (!isWarOrRaid(treaty) && result != kCovenantResponseOfferGood &&
        (!o->playerControlled() || RandomSystem::randomRange(0.0f, 1.0f) < d.itemTradeChanceWithPlayer)) {
        TradeItem item;
        if (chooseOfferItem(other, false, false, item)) {
            offer = TradeOffer();
            offer.items.push_back(item);
            result = balanceOffer(other, offer, 1.0f);
        }
    }
    if (result == kCovenantResponseOfferGood) {
        offer.kind = kTradeOfferTrade;
        sendTradeOffer(other, offer);
    }
}

// ---------------------------------------------------------------- offers waiting for an answer

void ActorCovenant::sendTradeOffer(int to, const TradeOffer& offer)
{
    Covenant* receiver = otherCovenant(to);
    if (!receiver || offer.isEmpty())
        return;
    // The record is overwritten, and it has to be complete before the receiver is called: an AI
    // receiver answers within that call, and receiveTradeResponse accepts only an answer that
    // matches a pending offer.
    OutstandingTrade& trade = getOutstandingTrade(to);
    trade.offer = offer;
    trade.answerTime = OutstandingTrade::kAnswerSeconds;
    trade.resendsLeft = OutstandingTrade::kResends;
    trade.timer.start(trade.answerTime);
    // The answer may clear the record while the receiver still reads the offer.
    const TradeOffer sent = offer;
    receiver->receiveTradeOffer(getOwnIndex(), sent);
}

void ActorCovenant::updateOffers(float seconds)
{
    for (int i = 0; i < kMaxCovenants; ++i) {
        OutstandingTrade& trade = outstandingTrades_[static_cast<size_t>(i)];
        if (!trade.isPending())
            continue;
        Covenant* o = otherCovenant(i);
        if (!o) {
            // The partner no longer exists, so the offer is dropped without a change of relation.
            trade.clear();
            continue;
        }
        // The offer to an eliminated covenant is kept but its timer stands still.
        if (o->isEliminated())
            continue;
        trade.timer.update(seconds);
        if (!trade.timer.isExpired())
            continue;
        if (trade.resendsLeft > 0) {
            // The same offer is sent again with a fresh waiting time. With 2 resends the receiver
            // sees it three times before it is withdrawn as ignored.
            --trade.resendsLeft;
            trade.timer.start(trade.answerTime);
            // A copy for the same reason as in sendTradeOffer: an answer during the call can clear
            // the record.
            const TradeOffer sent = trade.offer;
            o->receiveTradeOffer(getOwnIndex(), sent);
        } else {
            withdrawOffer(i, true);
        }
    }
}

// Takes back a pending offer and tells the receiver with an empty one. Does nothing if none is
// pending, so it can be called freely.
void ActorCovenant::withdrawOffer(int other, bool ignored)
{
    OutstandingTrade& trade = getOutstandingTrade(other);
    if (!trade.isPending())
        return;
    // A demand costs relation however it ends here, withdrawn or ignored. An ignored demand pays
    // both penalties.
    if (trade.offer.kind == kTradeOfferDemand)
        changeRelation(other, drawChange(&CovenantDefinition::getRelationChangeDemandRejected), false);
    if (ignored)
        changeRelation(other, drawChange(&CovenantDefinition::getRelationChangeTradeIgnored), false);
    // Cleared before the receiver hears of it, so whatever it does in return finds no pending
    // offer.
    trade.clear();
    if (Covenant* o = otherCovenant(other)) {
        o->receiveTradeOffer(getOwnIndex(), TradeOffer());
        o->onOfferExpired(getOwnIndex());
    }
}

void ActorCovenant::receiveTradeResponse(int from, const TradeOffer& offer, bool accepted, int)
{
    Covenant* o = otherCovenant(from);
    if (!o || !gGame)
        return;
    OutstandingTrade& trade = getOutstandingTrade(from);
    int confirmation = kCovenantResponseOfferExpired;
    // An answer counts only for the offer that is still waiting. An answer that is late, or that
    // changes the offer's terms, leaves the confirmation at expired and no trade takes place.
    if (trade.isPending() && trade.offer.matches(offer)) {
        // What this covenant offered, not what the answer says it offered.
        const TradeOffer stored = trade.offer;
        // Cleared before the trade is carried out. If its item leaves the Stash through
        // removeTradeItem, this offer is then no longer pending and is not withdrawn with a
        // penalty for a demand.
        trade.clear();
        const bool demand = stored.kind == kTradeOfferDemand;
        if (!accepted) {
            if (demand) {
                const float v = drawChange(&CovenantDefinition::getRelationChangeDemandRejected);
                changeRelation(from, v, false);
                o->onRelationChangedBy(getOwnIndex(), v);
            }
            confirmation =
                demand ? kCovenantResponseDemandRejectedConfirmation : kCovenantResponseTradeRejectedConfirmation;
        } else if (!gGame->canPayOffer(stored, getOwnIndex(), from)) {
            // Payment is checked again at this point, since either side may have spent its
            // holdings between offer and answer.
            confirmation = kCovenantResponseCantAfford;
        } else {
            gGame->executeTrade(stored, getOwnIndex(), from);
            confirmation =
                demand ? kCovenantResponseDemandAcceptedConfirmation : kCovenantResponseTradeAcceptedConfirmation;
        }
    }
    o->receiveDiplomacyResponse(getOwnIndex(), confirmation);
    // Also clears an offer that the answer did not match, so any answer ends the waiting. The
    // empty offer after it tells the other side that nothing is open any more.
    getOutstandingTrade(from).clear();
    o->receiveTradeOffer(getOwnIndex(), TradeOffer());
}

// ---------------------------------------------------------------- answering offers

void ActorCovenant::receiveTradeOffer(int from, const TradeOffer& offer)
{
    Covenant* o = otherCovenant(from);
    // These cases get no answer at all. An empty offer is the sign of a withdrawal and needs none;
    // in the other cases the sender's timer runs out.
    if (offer.isEmpty() || !o || !definition_ || !gGame || isEliminated() || o->isEliminated())
        return;
    if (hasPlayerMember() && !gGame->isPlayerCovenant(o))
        return;
    const CovenantDefinition& d = *definition_;
    // The offer may live in the Game's pending offer, which the answer can refill.
    TradeOffer answered = offer;
    // Worked out anew from the items instead of taking over the sender's flag, because it decides
    // how the offer is valued below.
    answered.goodsOnly = answered.computeGoodsOnly();
    const int kind = answered.kind;
    bool accepted = false;
    int answer = kCovenantResponseNone;
    if (!gGame->canPayOffer(answered, from, getOwnIndex())) {
        // An offer that cannot be paid is refused before it is valued, so a demand refused here
        // costs no relation.
        answer = kind > kTradeOfferGift ? kCovenantResponseOfferBad : kCovenantResponseTradeRejected;
    } else {
        float gain = 0.0f;
        float loss = 0.0f;
        sumTradeOfferRelationValue(answered, from, kTradeSideReceiving, kTradeValueOffer, gain, loss);
        const CovenantAttitude* attitude = getAttitude(from);
        if (!answered.goodsOnly && attitude) {
            float theirGain = 0.0f;
            float theirLoss = 0.0f;
            o->sumTradeOfferRelationValue(answered, getOwnIndex(), kTradeSideOffering, kTradeValueOffer, theirGain,
                                          theirLoss);
            // Outside plain goods, the other's profit counts in part as a gain for this covenant.
            // With a net of 4, an equal-trade value of 2 and a tradeWish of 0.5 it adds 3; if the
            // other loses by it, only 2 * 0.5 = 1 is added.
            const float net = theirGain - theirLoss;
            gain += (net > 0.0f ? net + d.relationChangeEqualTrade : d.relationChangeEqualTrade) * attitude->tradeWish;
        }
        // A random extra gain that makes this covenant give in to some demands it would lose by;
        // its upper limit grows with demandWish.
        if (kind == kTradeOfferDemand && attitude)
            gain += RandomSystem::randomRange(0.0f, d.baseDemandValue * attitude->demandWish);
        switch (kind) {
        case kTradeOfferTrade:
            accepted = gain >= loss;
            answer = accepted ? kCovenantResponseTradeAccepted : kCovenantResponseTradeRejected;
            break;
        case kTradeOfferGift:
            accepted = gain >= loss;
            answer = accepted ? kCovenantResponseGiftAccepted : kCovenantResponseTradeRejected;
            break;
        case kTradeOfferDemand:
            accepted = gain >= loss;
            answer = accepted ? kCovenantResponseDemandAccepted : kCovenantResponseDemandRejected;
            if (!accepted) {
                // A refused demand also sours the relation. The amount is drawn once, so the other
                // side is told the same number.
                const float v = d.getRelationChangeDemand(true);
                changeRelation(from, v, false);
                o->onRelationChangedBy(getOwnIndex(), v);
            }
            break;
        case kTradeOfferCounterRequest:
            // balanceOffer sees this covenant as the offering side, so the sides are swapped for
            // it and swapped back before the sender reads the result. The balanced offer is only a
            // suggestion: accepted stays false.
            answered.flip();
            answer = balanceOffer(from, answered, kCounterOfferAdvantage);
            answered.flip();
            break;
        default:
            // An offer that falls short is close when the counter advantage would lift it above
            // the loss. With 1.25, a gain of 90 against 100 becomes 112.5 and is close, while 70
            // becomes 87.5 and is bad.
            answer = gain >= loss                           ? kCovenantResponseOfferGood
                     : gain * kCounterOfferAdvantage > loss ? kCovenantResponseOfferClose
                                                            : kCovenantResponseOfferBad;
            break;
        }
    }
    o->receiveTradeResponse(getOwnIndex(), answered, accepted, answer);
    gGame->announceTradeAnswer(from, getOwnIndex(), answered, accepted);
}

// ---------------------------------------------------------------- carried out

void ActorCovenant::onTradeExecuted(const TradeOffer& offer, int side, int other)
{
    Covenant* o = otherCovenant(other);
    const CovenantAttitude* attitude = getAttitude(other);
    if (!o || !definition_ || !attitude)
        return;
    const CovenantDefinition& d = *definition_;
    const bool demand = offer.kind == kTradeOfferDemand;
    // The giver of a gift does not change its own opinion; only the receiver's side goes on.
    if (offer.kind == kTradeOfferGift && side == kTradeSideOffering)
        return;
    const bool demanded = demand && side == kTradeSideReceiving;
    const bool demander = demand && side == kTradeSideOffering;
    const int otherSide = side == kTradeSideOffering ? kTradeSideReceiving : kTradeSideOffering;
    const bool goodsOnly = offer.computeGoodsOnly();

    float gain = 0.0f;
    float loss = 0.0f;
    sumTradeOfferRelationValue(offer, other, side, kTradeValueExecuted, gain, loss);
    if (!goodsOnly) {
        float theirGain = 0.0f;
        float theirLoss = 0.0f;
        o->sumTradeOfferRelationValue(offer, getOwnIndex(), otherSide, kTradeValueExecuted, theirGain, theirLoss);
        const float theirNet = theirGain - theirLoss;
        gain += (theirNet > 0.0f ? theirNet + d.relationChangeEqualTrade : d.relationChangeEqualTrade) *
                attitude->tradeWish;
    }
    float net = gain - loss;
    float v = net;
    if (!goodsOnly) {
        // Unless this covenant was forced by a demand, such a trade raises the relation by at
        // least the equal-trade value: with that at 2, a net of 3 gives 5 and a net of -3 gives 2.
        // A demanded covenant keeps its plain net.
        if (!demanded)
            v = net > 0.0f ? net + d.relationChangeEqualTrade : d.relationChangeEqualTrade;
    } else {
        // Goods are measured against this covenant's wealth, so the same trade means less to a
        // rich one. The minimum keeps a poor covenant from overrating small trades.
        const float base = static_cast<float>(
            std::max<int64_t>(int64_t{getPower(kCovenantPowerItems)} + getHeroGold(), d.minComparisionGold));
        if (base > 0.0f) {
            if (net > 0.0f)
                net = net / base * d.relationChangePersistentTradeExtraMult;
            // The smaller of gain and loss stands for the amount exchanged. With gain 300, loss
            // 200, base 1000 and multipliers of 10 and 20, the exchange gives 2 and the net of 100
            // gives another 2, so v is 4.
            v = std::min(gain, loss) / base * d.relationChangePersistentTradeMult + net;
        }
        // What the other gives that this covenant can use.
        float upgrades = 0.0f;
        // The goods are looked up in the other's slots, so they must still lie there when this
        // runs. Only items that improve on something this covenant uses are added up.
        for (const TradeItem& item : offer.items)
            if (item.type == kTradeTypeItem && item.side == otherSide)
                if (Item* goods = o->getTradeItem(item.getLow(), item.getHigh());
                    goods && getUpgradeRatio(goods) > 0.0f)
                    upgrades += getItemTradeValue(goods, false);
        // The less of the gain is useful, the more v shrinks towards the crap items multiplier.
        // With a gain of 100, upgrades of 25 and a multiplier of 0.2, it loses 0.75 * 0.8 = 60
        // percent. Gold is not an upgrade, so being paid in gold alone leaves 20 percent.
        if (gain > 0.0f && upgrades < gain)
            v -= (1.0f - upgrades / gain) * v * (1.0f - d.relationChangeCrapItemsMult);
        else if (gain <= 0.0f)
            v -= v * (1.0f - d.relationChangeCrapItemsMult);
        // Caps the rise from a single trade of goods; a fall is not limited here.
        v = std::min(v, d.maxRelationChangePersistentTrade);
    }
    bool positive = true;
    if (demanded) {
        // The demand itself is added to the result of the trade, so it can turn a tolerable
        // exchange into a worse relation.
        v += d.getRelationChangeDemand(true);
        positive = v >= 0.0f;
    } else if (demander) {
        v *= d.relationChangeDemandAcceptedMult;
    }
    changeRelation(other, v, positive);
    o->onRelationChangedBy(getOwnIndex(), v);
}

// ---------------------------------------------------------------- buying from a player

void ActorCovenant::offerToBuyItem(int from)
{
    Covenant* p = otherCovenant(from);
    Sentient* hero = p ? p->getHero() : nullptr;
    InventoryBase* held = hero ? hero->getInventory() : nullptr;
    if (!held || !definition_ || !gGameDefinitions)
        return;
    const float advantage = definition_->tradeAdvantage;
    // The first pass goes on after the item offered last time. If it finds nothing and had begun
    // in the middle, the second starts from the first bag; a search that began at the front has
    // seen everything and stops.
    for (int pass = 0; pass < 2; ++pass) {
        const bool remembered = pendingPurchaseBag_ >= 0;
        const int startBag = remembered ? pendingPurchaseBag_ : kInventoryGroupIndexBag1;
        // One slot further, so that repeated calls move through the hero's items instead of
        // offering for the same one again.
        const int startSlot = remembered ? pendingPurchaseSlot_ + 1 : 0;
        for (int bag : kHeroTradeBags) {
            if (bag < startBag)
                continue;
            const InventoryBag* b = held->getBag(bag);
            // The starting slot applies to the starting bag alone; later bags are searched from
            // slot 0.
            for (int s = bag == startBag ? startSlot : 0; b && s < b->getSize(); ++s) {
                ItemBase* item = b->getItem(s);
                if (!item || !item->isTradeWorthy())
                    continue;
                TradeOffer offer;
                // The offer is written from the hero's side, with the item as what it gives. The
                // flip before balanceOffer makes this covenant the offering side, and the flip
                // after it restores the hero's view for the reply.
                offer.addToOffer(kTradeTypeItem, kTradeSideOffering, TradeItem::packCode(bag, s));
                offer.flip();
                const int result = balanceOffer(from, offer, advantage);
                offer.flip();
                const int value = item->getValue(true);
                // The price must beat this amount to be worth offering. With value 100, a sell
                // percent of 0.3 and an advantage of 1.2 it is 25, so 25 gold is passed over and
                // 26 is offered.
                const double least =
                    advantage > 0.0f ? std::ceil(value * gGameDefinitions->getSellPercent(value) / advantage) : 0.0;
                // Exactly two entries means the item and one payment. An offer in which a Stash
                // item had to help out has more and is skipped.
                if (result != kCovenantResponseOfferGood || offer.items.count() != 2)
                    continue;
                const TradeItem& gold = offer.items[1];
                if (gold.type != kTradeTypeGold || gold.side != kTradeSideReceiving || gold.value <= least)
                    continue;
                // Remembered before the offer goes out, so the next call starts behind this item.
                pendingPurchaseBag_ = bag;
                pendingPurchaseSlot_ = s;
                // Sent as an answer that is good but not accepted, so nothing changes hands here
                // and no pending offer is recorded.
                p->receiveTradeResponse(getOwnIndex(), offer, false, kCovenantResponseOfferGood);
                return;
            }
        }
        // Nothing suitable was found from the starting point on, so the memory is cleared and the
        // next search begins at the first bag.
        pendingPurchaseBag_ = -1;
        pendingPurchaseSlot_ = -1;
        if (!remembered)
            return;
    }
}
