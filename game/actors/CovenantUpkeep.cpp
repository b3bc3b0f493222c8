// The covenant's step (powers, lifestone regeneration and warnings, guards),
// what happens when a member is hurt, the crystal upkeep of every tax period
// and the covenant's destruction.
#include <algorithm>
#include <cmath>

#include "engine/core/RandomSystem.h"
#include "engine/core/Report.h"
#include "engine/loc/Translation.h"
#include "game/actors/Actor.h"
#include "game/actors/Covenant.h"
#include "game/actors/Inventory.h"
#include "game/actors/Item.h"
#include "game/actors/Recruit.h"
#include "game/actors/Sentient.h"
#include "game/defs/CovenantDefinition.h"
#include "game/defs/GameDefinitions.h"
#include "game/defs/MonsterType.h"
#include "game/server/Game.h"

namespace {

// sellGuardItemFromHero() searches the bags in this order, so an item in the first bag goes before
// one in the fourth.
constexpr int kHeroBags[4] = {kInventoryGroupIndexBag1, kInventoryGroupIndexBag2, kInventoryGroupIndexBag3,
                              kInventoryGroupIndexBag4};

// The clamp comes before the cast because converting a double outside the int range is undefined
// behaviour.
int saturateToInt(double v) { return static_cast<int>(std::clamp(v, -2147483648.0, 2147483647.0)); }

// What a guard or guard item sold for crystals brings.
int guardSaleValue(ItemBase* item)
{
    // A missing item or missing definitions bring 0 crystals rather than stopping the sale.
    if (!item || !gGameDefinitions)
        return 0;
    // The product is rounded down: a value of 101 at a sell percent of 0.25 gives 25.25, so 25
    // crystals.
    return saturateToInt(std::floor(static_cast<double>(item->getValue(true)) * gGameDefinitions->getSellPercent(0)));
}

} // namespace

// ---------------------------------------------------------------- the step

void Covenant::update(float seconds)
{
    // An eliminated covenant stays as destroyCovenant() left it; none of the step below runs for
    // it.
    if (isEliminated())
        return;
    updatePowers();

    // Regeneration, halved below half health, rounded at random.
    if (lifestone_.get()) {
        // lifestoneRegen_ counts health per minute: 120 over a step of 0.5 seconds gives 1.0, or
        // 0.5 while the lifestone is below half health.
        float amount = static_cast<float>(lifestoneRegen_) * seconds / 60.0f;
        if (getLifestoneFraction() < 0.5f)
            amount *= 0.5f;
        // Plain truncation would lose small amounts for good: 30 a minute over 0.1 seconds is
        // 0.05, which would be 0 in every step.
        const int gained = RandomSystem::randomRound(amount);
        // The sum is taken in 64 bits so that it cannot overflow before it is capped at the
        // maximum health.
        if (getHealth() < getMaxHealth() && gained > 0)
            setHealth(static_cast<int>(std::min<int64_t>(getMaxHealth(), int64_t{getHealth()} + gained)));
    }

    // A warning comes once per crossing and re-arms only well above it.
    const float f = getLifestoneFraction();
    // The fraction the warnings are armed from. It follows health down at once but up only past a
    // re-arm limit, so health wavering around a threshold doesn't repeat the warning.
    const float w = lastWarnedFraction_;
    // A crossing needs the old fraction at or above a limit and the new one below it. With a
    // danger limit of 0.25 and a re-arm limit of 0.35, say, going from 0.30 to 0.20 warns, rising
    // to 0.30 leaves the stored value at 0.20, and falling again stays silent. Only after rising
    // above 0.35 would the next fall warn.
    if (lifestone_.get() &&
        ((f < kDangerFraction && w >= kDangerFraction) || (f < kThreatenedFraction && w >= kThreatenedFraction)))
        announceLifestoneState(f);
    // A stored fraction already at or above kThreatenedFraction isn't raised, since it is armed as
    // it stands.
    if (f > w) {
        if (w < kDangerFraction) {
            if (f > kDangerRearmFraction)
                lastWarnedFraction_ = f;
        } else if (w < kThreatenedFraction) {
            if (f > kThreatenedRearmFraction)
                lastWarnedFraction_ = f;
        }
    } else {
        lastWarnedFraction_ = f;
    }
    setLifestoneGlow(f);

    // Without a hero the covenant keeps the level it had.
    if (const Sentient* hero = getHero())
        setLevel(hero->getStat(kCharacterStatLevel));
    getStats().set(kCovenantStatAbsoluteInfluence, influence_.getTotal());

    // Guards that died mark their items; a hurt guard's item remembers its health.
    bool marked = false;
    for (int s = 0; s < kNumGuardSlots; ++s) {
        ItemBase* base = getHouseItem(s);
        // Items already broken are passed over, so a death is handled once and not in every step.
        if (!base || !base->hasGuardMonster() || base->broken)
            continue;
        Actor* guard = getGuard(s);
        // A slot whose item has a guard monster but no guard entity counts as a dead guard too.
        if (!guard || guard->isDead()) {
            base->broken = true;
            base->clearCachedValues();
            marked = true;
        }
    }
    // One recalculation covers all the deaths of this step.
    if (marked)
        recalculateFromMembers();
    for (int s = 0; s < kNumGuardSlots; ++s) {
        Actor* guard = getGuard(s);
        auto* item = getHouseItem(s);
        // Only a changed health is stored, so the item's cached values aren't cleared needlessly
        // in every step.
        if (guard && item && guard->getHealth() != item->guardHealth) {
            item->guardHealth = guard->getHealth();
            item->clearCachedValues();
        }
    }
}

// War and enemies need an attacker from another covenant, but the alert and the lifestone's part
// below also run for an attacker with no covenant or from this one.
void Covenant::onMemberDamaged(Entity* member, Entity* attacker, float damage, bool noAlert)
{
    if (!member || !attacker || member == attacker)
        return;
    Covenant* enemy = attacker->getCovenant();
    if (enemy && enemy != this) {
        // War is declared only where it isn't already the treaty, so further hits in a running war
        // skip this.
        if (getTreaty(enemy->getOwnIndex()) != kCovenantTreatyWar)
            declareWarOnDamage(enemy);
        for (int i = 0; i < recruits_.count(); ++i)
            if (Actor* actor = getRecruitEntity(i))
                actor->addEnemy(attacker);
        for (int s = 0; s < kNumGuardSlots; ++s)
            if (Actor* guard = getGuard(s))
                guard->addEnemy(attacker);
    }
    if (!noAlert && member->getPosition().getDistanceTo(getPosition()) <= kAlertRadius)
        raiseAlert();
    // A hurt lifestone turns recruits and guards on the attacker by the damage done; a dead one
    // ends the covenant and kills its members.
    if (member == lifestone_.get()) {
        if (!member->isDead()) {
            for (int i = 0; i < recruits_.count(); ++i)
                if (Actor* actor = getRecruitEntity(i))
                    actor->addThreat(attacker, damage, 1);
            for (int s = 0; s < kNumGuardSlots; ++s)
                if (Actor* guard = getGuard(s))
                    guard->addThreat(attacker, damage, 1);
        } else {
            // enemy may be null here. destroyCovenant() ignores this argument and asks
            // getDestroyingCovenant() instead.
            destroyCovenant(enemy, true, true);
        }
    }
}

// ---------------------------------------------------------------- income and upkeep

bool Covenant::canAffordTradeRoute(int size, int other)
{
    if (!gGameDefinitions || !gGame)
        return false;
    // The income as it would be with the new route in place of the present one: an income of -5
    // with a route worth 10, replaced by one worth 20, gives 5 and is affordable.
    const int64_t income = int64_t{getIncome()} - getTradeRouteIncomeWith(other) +
                           gGameDefinitions->getTradeRouteValue(getTaxes(), size, Time());
    if (income > 0)
        return true;
    // Without a positive income the crystals in hand must exceed a share of the payoff cost: at a
    // cost of 1000 and a share of 0.5, 500 isn't enough and 501 is. Without a definition the share
    // is 0, so one crystal will do.
    const float needed = static_cast<float>(gGameDefinitions->getTradeRoutePayoffCost(size)) *
                         (definition_ ? definition_->crystalsPercentNeededForTradeRoute : 0.0f);
    return static_cast<float>(getMoney()) > needed;
}

// Returns the relationship index of the route with the highest income, or -1 when there is no
// route.
int Covenant::getBestTradeRoutePartner()
{
    int best = -1;
    int bestIncome = 0;
    for (int i = 0; i < getRelationshipCount(); ++i) {
        if (getTradeRoute(i) == kTradeRouteNone)
            continue;
        const int income = getTradeRouteIncomeWith(i);
        // The first route is taken whatever its income, even 0 or less; after that only a higher
        // income replaces it, so equal routes keep the lower index.
        if (best < 0 || income > bestIncome) {
            best = i;
            bestIncome = income;
        }
    }
    return best;
}

void Covenant::payUpkeep()
{
    // Each round sells a guard or a guard item or cancels a route, so it ends.
    for (;;) {
        // Read afresh in each round, because the sale or cancellation of the round before may have
        // changed it.
        const int income = getIncome();
        if (income >= 0) {
            addMoney(income);
            return;
        }
        const int cost = -income;
        const int crystals = getMoney();
        if (crystals >= cost) {
            // The hero is warned when the crystals before payment cover at most three periods: at
            // a cost of 100, 300 warns and 301 doesn't. The product is taken in 64 bits because
            // three times the cost may not fit an int.
            if (int64_t{crystals} <= 3 * int64_t{cost})
                messageHero("$$RunningLowOnCrystals$$");
            addMoney(-cost);
            return;
        }
        const int slot = getBestGuardSlot();
        // A slot without a live guard entity can't be sold here, and the search moves on to the
        // hero's bags.
        if (slot >= 0 && getGuard(slot)) {
            ItemBase* item = getHouseItem(slot);
            if (hasPlayerMember()) {
                const MonsterType* type =
                    gGameDefinitions ? gGameDefinitions->findMonsterType(item->guardMonster->getName()) : nullptr;
                messageHero(Translation::makeToken("RanOutOfCrystalsHadToSellXGuard", "%s",
                                                   type ? type->name.c_str() : item->guardMonster->getName().c_str()));
            }
            // The price and the message both read the item, so they must come before deleteItem()
            // removes it.
            addMoney(guardSaleValue(item));
            deleteGuard(slot);
            getHouseInventory()->deleteItem(kInventoryGroupIndexHouse, slot);
            recalculateFromMembers();
            continue;
        }
        if (sellGuardItemFromHero())
            continue;
        const int partner = getBestTradeRoutePartner();
        if (partner >= 0) {
            // The other covenant is needed only for its name in the message; the route is
            // cancelled even when it can't be found.
            if (Covenant* other = gGame ? gGame->getCovenant(partner) : nullptr)
                messageHero(Translation::makeToken("RanOutOfCrystalsHadToCancelTradeRoute", "%s",
                                                   Translation::escapeText(other->getName()).c_str()));
            cancelTradeRouteWith(partner);
            continue;
        }
        // Nothing is left to sell or cancel, so the whole cost is charged although the crystals
        // don't cover it.
        addMoney(-cost);
        return;
    }
}

// Sells the first guard item found, not the dearest, and returns true so that payUpkeep() looks at
// the income again before giving up more. False means nothing was sold.
bool Covenant::sellGuardItemFromHero()
{
    Sentient* hero = getHero();
    InventoryBase* held = hero ? hero->getInventory() : nullptr;
    if (!held)
        return false;
    for (int bag : kHeroBags) {
        InventoryBag* b = held->getBag(bag);
        for (int s = 0; b && s < b->getSize(); ++s) {
            ItemBase* item = b->getItem(s);
            if (!item || !item->hasGuardMonster())
                continue;
            messageHero("$$RanOutOfCrystalsHadToSellGuardFromIinv$$");
            addMoney(guardSaleValue(item));
            held->deleteItem(bag, s);
            recalculateFromMembers();
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------- destruction

void Covenant::destroyCovenant(Covenant*, bool killMembers, bool announce)
{
    if (isEliminated())
        return;
    // Asked for, and announced, while influence and treaties are still in place; both are cleared
    // below.
    Covenant* destroyer = getDestroyingCovenant();
    if (announce)
        announceDestruction(destroyer);
    // Set before members are killed, so a call that comes back here meanwhile stops at the check
    // above.
    setEliminated(true);
    for (int p = 0; p < kCovenantPowerCount; ++p)
        setPower(p, 0);
    influence_.clear();
    for (int c = 0; c < kCovenantInfluenceComponentCount; ++c)
        setInfluenceComponent(c, 0);
    resetTreatiesWithAll();
    if (killMembers) {
        killCovenantMembers();
        deleteAllGuards();
    } else {
        fadeOutCovenantMembers();
    }
    // Only covenants that were waiting for an answer hear of the withdrawal.
    for (int i = 0; i < kMaxCovenants; ++i) {
        OutstandingTrade& trade = outstandingTrades_[static_cast<size_t>(i)];
        // Remembered first, because the trade is cleared before the other covenant is told with an
        // empty offer.
        const bool pending = trade.isPending();
        trade.clear();
        if (Covenant* other = pending ? otherCovenant(i) : nullptr)
            other->receiveTradeOffer(getOwnIndex(), TradeOffer());
    }
    // update() returns early from now on, so the glow has to be put out here.
    setLifestoneGlow(0.0f);
    recalculateFromMembers();
}
