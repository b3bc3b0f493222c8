// What an offer is worth to a covenant: how its relation to the other side
// would change, item by item, and the amounts of crystals or influence that
// make up a wanted value.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "game/actors/Covenant.h"
#include "game/actors/Inventory.h"
#include "game/actors/Item.h"
#include "game/defs/CovenantDefinition.h"
#include "game/defs/GameDefinitions.h"
#include "game/server/Game.h"

namespace {

// What a given amount is never worth more than.
constexpr float kGivenValueCap = 10000.0f;

// An index outside the table gives 0, which as a multiplier makes the whole agreement worth
// nothing.
template <size_t N>
float elementOf(const std::array<float, N>& values, int i)
{
    return i >= 0 && static_cast<size_t>(i) < N ? values[static_cast<size_t>(i)] : 0.0f;
}

// Drops gains: used for concessions of this covenant's own, which may cost something but never
// count in its favour.
float ifNegative(float value) { return value < 0.0f ? value : 0.0f; }

// The trade item of a treaty this covenant holds; none for the others.
int tradeTypeOfTreaty(CovenantTreaty treaty)
{
    switch (treaty) {
    case kCovenantTreatyPeace: return kTradeTypePeace;
    case kCovenantTreatyNonAggressionPact: return kTradeTypeNonAggressionPact;
    case kCovenantTreatyMutualProtectionPact: return kTradeTypeMutualProtectionPact;
    case kCovenantTreatyAlliance: return kTradeTypeAlliance;
    default: return kTradeTypeNone;
    }
}

// The amount of one resource the offer already takes from a side.
int64_t offeredOn(const TradeOffer& offer, int type, int side)
{
    // Summed in 64 bits because several large items could overflow an int. Negative values count
    // as 0, so they cannot make the remaining holding look larger.
    int64_t sum = 0;
    for (const TradeItem& item : offer.items)
        if (item.type == type && item.side == side)
            sum += std::max(0, item.value);
    return sum;
}

// The smallest amount in 0..holding whose value reaches wanted, -1 when the
// holding does not; value grows with the amount. Values given away are
// negative, so both sides are compared by magnitude.
template <class Value>
int smallestAmountFor(int64_t holding, float wanted, Value value)
{
    const float w = std::fabs(wanted);
    // The holding can be negative when the offer already takes more than there is. The upper bound
    // makes the final cast to int fit.
    holding = std::clamp<int64_t>(holding, 0, INT32_MAX);
    // The search below relies on the full holding being enough, so this has to come first.
    if (w > std::fabs(value(holding)))
        return -1;
    int64_t low = 0;
    int64_t high = holding;
    // The value at high reaches the wanted one throughout, and all amounts below low fall short.
    // With value n/4, wanted 5 and holding 40 it tries 20, 10, 15, 18 and 19 and returns 20.
    while (low < high) {
        const int64_t mid = low + (high - low) / 2;
        if (std::fabs(value(mid)) >= w)
            high = mid;
        else
            low = mid + 1;
    }
    return static_cast<int>(high);
}

} // namespace

// Keeps gains and losses apart instead of netting them. Both results are zero or more: items worth
// 5, -3 and -2 give gain 5 and loss 5.
void Covenant::sumTradeOfferRelationValue(const TradeOffer& offer, int other, int mySide, int mode, float& gain,
                                          float& loss)
{
    gain = 0.0f;
    loss = 0.0f;
    for (const TradeItem& item : offer.items) {
        const float v = getTradeItemRelationValue(item, other, mySide, mode);
        if (v > 0.0f)
            gain += v;
        else
            loss -= v;
    }
}

// The value is seen from this covenant: positive speaks for the item, negative against it. An
// unknown partner or a missing definition gives 0. The mode selects the question, so the same
// treaty can have three different values.
float Covenant::getTradeItemRelationValue(const TradeItem& item, int other, int mySide, int mode)
{
    Covenant* o = otherCovenant(other);
    if (!o || !definition_)
        return 0.0f;
    const CovenantDefinition& d = *definition_;
    // An item that binds both sides is not own when mySide is one of the two parties, so it takes
    // the branches for the other side.
    const bool own = item.side == mySide;
    const float r = getRelation(other);
    // A pact's wanted relation R and its signing draw S.
    auto pact = [&](float wanted, float (CovenantDefinition::*signing)() const, CovenantTreaty treaty) {
        if (mode == kTradeValueExecuted)
            return (d.*signing)();
        // An offer costs only the relation that is lacking: wanted 40 at relation 25 gives -15,
        // and at 50 gives 0. A good relation earns no extra.
        if (mode == kTradeValueOffer)
            return r < wanted ? r - wanted : 0.0f;
        // Not limited to one sign: the value rises as the relation falls. Wanted 40 at relation 25
        // gives 15 plus the change for cancelling.
        return wanted - r + getRelationChangeCancelledTreaty(treaty);
    };
    switch (item.type) {
    case kTradeTypeInfluence: return getInfluenceRelationValue(std::max(0, item.value), own);
    case kTradeTypeCrystals: return getCrystalRelationValue(std::max(0, item.value), own);
    case kTradeTypeGold: return own ? -static_cast<float>(item.value) : static_cast<float>(item.value);
    case kTradeTypeItem: {
        // Bag and slot mean something only in the giver's stash, so the giver is settled before
        // the lookup. An item no longer there is worth 0.
        Covenant* giver = own ? this : o;
        Item* goods = giver->getTradeItem(item.getLow(), item.getHigh());
        if (!goods)
            return 0.0f;
        const float worth = getItemTradeValue(goods, own);
        return own ? -worth : worth;
    }
    case kTradeTypePeace: {
        if (mode == kTradeValueExecuted)
            return d.getRelationChangeSignedPeaceTreaty();
        // The needed relation depends on the partner here, unlike the pacts. Relation 10 where 30
        // is needed gives -20 for an offer and 20 for a peace already held.
        const float diff = r - getRelationForPeace(other);
        return mode == kTradeValueHeld ? -diff : std::min(diff, 0.0f);
    }
    case kTradeTypeNonAggressionPact:
        return pact(d.relationForNonAggresionPact, &CovenantDefinition::getRelationChangeSignedNonAggressionPact,
                    kCovenantTreatyNonAggressionPact);
    case kTradeTypeMutualProtectionPact:
        return pact(d.relationForMutualProtectionPact, &CovenantDefinition::getRelationChangeSignedMutualProtectionPact,
                    kCovenantTreatyMutualProtectionPact);
    case kTradeTypeAlliance:
        return pact(d.relationForAlliance, &CovenantDefinition::getRelationChangeSignedAlliance,
                    kCovenantTreatyAlliance);
    case kTradeTypeTradeRoute: {
        const int size = item.value;
        // The size comes out of the offer, so it is checked before the definition is asked about
        // it.
        if (size <= kTradeRouteNone || size >= kTradeRouteCount)
            return 0.0f;
        if (mode == kTradeValueExecuted)
            return d.getRelationChangeTradeRouteStart(size);
        const float wanted = d.getRelationForTradeRoute(size);
        if (mode == kTradeValueHeld)
            return wanted - r + d.getRelationChangeCancelledTradeRoute(size);
        // Tested only for a new offer, the other two modes having returned above. However good the
        // relation, a route that cannot be paid for gets this flat refusal.
        if (!canAffordTradeRoute(size, other))
            return -100.0f;
        return r < wanted ? r - wanted : 0.0f;
    }
    case kTradeTypeAdventure: {
        if (mode != kTradeValueOffer)
            return 0.0f;
        const float wanted = d.getRelationForAdventure(getLevel(), o->getLevel());
        return r < wanted ? r - wanted : 0.0f;
    }
    // The only type that leaves the switch; the code below it deals with agreements alone.
    case kTradeTypeAgreement: break;
    default: return 0.0f;
    }

    const int third = item.getHigh();
    Covenant* t = otherCovenant(third);
    if (!t)
        return 0.0f;
    const float rt = getRelation(third);
    // Depends on the relation to the partner, not to the third covenant. A positive bonus reduces
    // what a concession costs, at most down to zero.
    const float bonus = d.getAgreementBonus(r);
    // Calls this method again with a peace item. That type returns inside the switch, so the
    // recursion goes one level deep.
    auto peaceWith = [&](int valueMode) {
        return getTradeItemRelationValue(TradeItem{mySide, kTradeTypePeace, 0}, third, mySide, valueMode);
    };
    // How much this covenant wants o to break what o holds with t.
    auto breaking = [&](float q, float cancelled, float mult) {
        // Nothing to gain when the third covenant is liked at least as well as q. A q of 100 would
        // divide by zero below.
        if (q <= rt || q >= 100.0f)
            return 0.0f;
        // The further rt lies below q, the larger the result. With q 60, rt 40, a cancelled change
        // of -10 and mult 1 it is 20/40 * 10 = 5.
        return -((q - rt) / (100.0f - q)) * cancelled * mult;
    };
    switch (item.getLow()) {
    case kCovenantTreatyWar:
        // Already an enemy of the third covenant, this one welcomes war against it, the more so
        // the worse the relation. Otherwise the war is weighed as the loss of peace.
        if (isHostile(third))
            return d.relationForAgreementWar > rt ? (d.relationForAgreementWar - rt) * d.agreementWarMult : 0.0f;
        return ifNegative(peaceWith(kTradeValueHeld) + bonus);
    case kCovenantTreatyPeace:
        if (own)
            return ifNegative(peaceWith(kTradeValueOffer) + bonus);
        return rt > d.relationForAgreementPeace ? (rt - d.relationForAgreementPeace) * d.agreementPeaceMult : 0.0f;
    // Unlike its neighbours this may take either sign: a relation to the target above the raid
    // threshold counts against the raid. The covenant that asked for the raid adds nothing.
    case kCovenantTreatyRaid: return isRaidRequester(other) ? 0.0f : d.getRelationStartRaid(getDifficultyLevel()) - rt;
    case kCovenantTreatyBreakTreaty: {
        if (own) {
            const int type = tradeTypeOfTreaty(getTreaty(third));
            // What it would give up is the treaty it holds now. Without one that can be traded,
            // held is 0 and only a negative bonus can count.
            const float held = type == kTradeTypeNone ? 0.0f
                                                      : getTradeItemRelationValue(TradeItem{mySide, type, 0}, third,
                                                                                  mySide, kTradeValueHeld);
            return ifNegative(held + bonus);
        }
        const int theirs = o->getTreaty(third);
        return breaking(d.relationForAgreementBreakTreaty, d.getRelationChangeCancelledTreaty(theirs),
                        elementOf(d.agreementBreakTreatyMult, theirs));
    }
    case kCovenantTreatyBreakTradeRoute: {
        if (own) {
            const int size = getTradeRoute(third);
            const float held = size == kTradeRouteNone
                                   ? 0.0f
                                   : getTradeItemRelationValue(TradeItem{mySide, kTradeTypeTradeRoute, size}, third,
                                                               mySide, kTradeValueHeld);
            return ifNegative(held + bonus);
        }
        // The route meant is the partner's with the third covenant, not this covenant's own.
        const int theirs = o->getTradeRoute(third);
        return breaking(d.relationForAgreementBreakTrade, d.getRelationChangeCancelledTradeRoute(theirs),
                        elementOf(d.agreementBreakTradeMult, theirs));
    }
    default: return 0.0f;
    }
}

// Values an amount against what is held, with falling returns: each chunk is a share of a total
// that grows by the chunks before it. Holding 800, mult 100 and share 0.25, an amount of 500
// splits into 200, 250 and 50, worth 25 + 25 + 4 = 54.
float Covenant::getResourceRelationValue(int64_t amount, int64_t holding, int64_t minimum, float mult, float cap,
                                         float chunkPercent)
{
    // The minimum keeps a nearly empty treasury from making a tiny amount look enormous.
    double total = static_cast<double>(std::max(holding, minimum));
    if (total <= 0.0 || chunkPercent <= 0.0f || amount <= 0)
        return 0.0f;
    const double p = chunkPercent;
    double value = 0.0;
    int64_t remaining = amount;
    while (remaining > 0) {
        // A chunk below one would never use the amount up.
        const int64_t chunk = std::max<int64_t>(1, static_cast<int64_t>(std::floor(p * total)));
        if (remaining >= chunk) {
            remaining -= chunk;
            total += static_cast<double>(chunk);
            value += mult * p;
        } else {
            // The rest, smaller than a chunk, counts by its share of the current total.
            value += mult * static_cast<double>(remaining) / total;
            total += static_cast<double>(remaining);
            remaining = 0;
        }
        // A value that only grows stops once past the cap.
        if (mult >= 0.0f && value >= cap)
            break;
    }
    // The cap limits only upwards; a negative mult passes through.
    return static_cast<float>(std::min<double>(cap, value));
}

// Giving and receiving are both measured against this covenant's influence, but with separate
// multipliers and caps. What is given comes back negative.
float Covenant::getInfluenceRelationValue(int64_t amount, bool own)
{
    if (!definition_)
        return 0.0f;
    const CovenantDefinition& d = *definition_;
    const int64_t minimum = d.getMinComparisionInfluence(getLevel());
    if (own)
        return -getResourceRelationValue(amount, getInfluence(), minimum, d.relationChangeMultMyInfluence,
                                         kGivenValueCap, d.genericValueChunkPercent);
    return getResourceRelationValue(amount, getInfluence(), minimum, d.relationChangeMultTheirInfluence,
                                    d.relationChangeInfluenceMaxPerTrade, d.genericValueChunkPercent);
}

float Covenant::getCrystalRelationValue(int64_t amount, bool own)
{
    if (!definition_)
        return 0.0f;
    const CovenantDefinition& d = *definition_;
    // Includes the guards' worth, so a covenant rich in guards is less impressed by the same
    // crystals.
    const int64_t holding = getCrystalWorth();
    if (own)
        return -getResourceRelationValue(amount, holding, d.minComparisionCrystals, d.relationChangeMultMyCrystals,
                                         kGivenValueCap, d.genericValueChunkPercent);
    return getResourceRelationValue(amount, holding, d.minComparisionCrystals, d.relationChangeMultTheirCrystals,
                                    d.relationChangeCrystalsMaxPerTrade, d.genericValueChunkPercent);
}

// Money plus the value of unbroken guard monsters in the house slots: 500 crystals with guards
// worth 200 and 300, the second broken, make 700. Negative amounts count as 0.
int64_t Covenant::getCrystalWorth()
{
    int64_t worth = std::max(0, getMoney());
    for (int s = 0; s < kNumGuardSlots; ++s)
        if (ItemBase* item = getHouseItem(s); item && item->hasGuardMonster() && !item->broken)
            worth += std::max(0, item->getValue(true));
    return worth;
}

int Covenant::getCrystalsForRelation(Covenant* holder, bool own, float wanted, const TradeOffer& offer, int side)
{
    if (!holder)
        return -1;
    // The limit is the holder's money alone, without guards, less what this offer already takes
    // from that side.
    const int64_t holding = int64_t{holder->getMoney()} - offeredOn(offer, kTradeTypeCrystals, side);
    // The holder sets the limit, but the value is this covenant's view. -1 means the amount cannot
    // be reached; 0 is a real answer.
    return smallestAmountFor(holding, wanted, [&](int64_t n) { return getCrystalRelationValue(n, own); });
}

int Covenant::getInfluenceForRelation(Covenant* holder, bool own, float wanted, const TradeOffer& offer, int side)
{
    if (!holder)
        return -1;
    // As with crystals, influence already in the offer cannot be promised a second time.
    const int64_t holding = int64_t{holder->getInfluence()} - offeredOn(offer, kTradeTypeInfluence, side);
    return smallestAmountFor(holding, wanted, [&](int64_t n) { return getInfluenceRelationValue(n, own); });
}
