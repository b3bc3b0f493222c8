/*
 * Keeps one covenant's records about the others and derives its predicates, power, income and
 * display names. The relation, treaty and route accessors go through relationship(), which grows
 * the record array on demand, so even a read can add default records and those getters cannot be
 * const. Treaty and route setters store the value and its start time together in storeChange, then
 * call a virtual hook only if the value changed. Powers, influence components and money all live
 * in the one Stats object. Income runs from getInfluence through getTaxes into
 * getTradeRouteIncome, and the base versions of the first and last yield 0 until a derived class
 * overrides them.
 */
#include "game/defs/CovenantBase.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Saturate.h"
#include "game/defs/CovenantDefinition.h"
#include "game/defs/GameDefinitions.h"
#include "game/defs/InventoryBase.h"

namespace {

// The stats behind each CovenantPower kind and each influence component.
constexpr CovenantStat kPowerStats[kCovenantPowerCount] = {kCovenantStatHouse, kCovenantStatAbsoluteInfluence,
                                                           kCovenantStatPeople, kCovenantStatItems,
                                                           kCovenantStatLifeStone};
// Indexed by component number, so the order is part of the interface: component 0 is adventure,
// component 3 is transferred.
constexpr CovenantStat kInfluenceStats[CovenantBase::kInfluenceComponentCount] = {
    kCovenantStatInfluenceAdventure, kCovenantStatInfluenceCompetition, kCovenantStatInfluenceWorld,
    kCovenantStatInfluenceTransferred};

// A value that is not a number holds as the floor.
float clampRelation(float value)
{
    // The comparison is negated on purpose: any comparison with NaN is false, so NaN enters this
    // branch, while a plain value <= kMinRelation would let it through.
    if (!(value > CovenantBase::kMinRelation))
        return CovenantBase::kMinRelation;
    return std::min(value, CovenantBase::kMaxRelation);
}

} // namespace

CovenantBase::CovenantBase()
{
    // The stats are sized before the two defaults below are written into them.
    stats_.resize(kCovenantStatCount);
    stats_.set(kCovenantStatMaxNPCs, 4);
    stats_.set(kCovenantStatMaxLifeStone, 100);
}

// Releases the inventory through the setter, so deletion stays in one place.
CovenantBase::~CovenantBase() { setInventory(nullptr); }

void CovenantBase::setInventory(InventoryBase* inventory)
{
    // Passing the inventory already held must stop here, or the code below would delete it and
    // then keep the dangling pointer.
    if (inventory == inventory_)
        return;
    delete inventory_;
    inventory_ = inventory;
}

// ---------------------------------------------------------------------------
// Overridable operations

int CovenantBase::setDefinition(const String& definitionName)
{
    // A failed lookup also overwrites the index, so an earlier definition is dropped rather than
    // kept.
    definitionIndex_ = gGameDefinitions ? gGameDefinitions->getCovenantDefinitionIndex(definitionName) : -1;
    return definitionIndex_;
}

void CovenantBase::setDefinitionIndex(int index) { definitionIndex_ = index; }

// Runs after the record is updated, so an override calling getTreaty already sees the new treaty.
void CovenantBase::treatyChanged(int, CovenantTreaty, const Time*) {}

void CovenantBase::tradeRouteChanged(int, TradeRoute, const Time*) {}

int CovenantBase::getInfluence() const { return 0; }

int CovenantBase::getIncome() const
{
    const int taxes = getTaxes();
    // Summed wide: each route's income comes from a derived class and may be large.
    int64_t income = taxes;
    // Walks only the records that exist and creates none; a covenant without a record has no trade
    // route and so earns nothing.
    for (int i = 0; i < relationships_.count(); ++i) {
        const CovenantRelationship& r = relationships_[static_cast<size_t>(i)];
        if (r.tradeRoute != kTradeRouteNone)
            income += getTradeRouteIncome(taxes, i, r.tradeRoute, r.tradeRouteTime);
    }
    // The result may be negative: taxes of 100, no routes and guard costs of 150 give -50.
    income -= getGuardCosts();
    return saturatingInt(income);
}

int CovenantBase::getTradeRouteIncome(int, int, TradeRoute, const Time&) const { return 0; }

bool CovenantBase::playerControlled() const { return false; }

// ---------------------------------------------------------------------------
// Relations

CovenantRelationship* CovenantBase::relationship(int other)
{
    // The unsigned casts turn a negative index into a huge one, so a single comparison rejects
    // both ends: -1 becomes 4294967295, which is not below 32.
    if (static_cast<unsigned>(other) >= static_cast<unsigned>(kMaxCovenants))
        return nullptr;
    // Asking for index 5 on an empty array creates records 0 to 5. Growth may move the records, so
    // use the returned pointer at once and do not hold it across another call.
    if (other >= relationships_.count())
        relationships_.resize(static_cast<size_t>(other) + 1);
    return &relationships_[static_cast<size_t>(other)];
}

template <class Value>
Value CovenantBase::readField(int other, Value CovenantRelationship::*field, const Value& none)
{
    const CovenantRelationship* r = relationship(other);
    return r ? r->*field : none;
}

float CovenantBase::getRelation(int other) { return readField(other, &CovenantRelationship::relation, 0.0f); }

void CovenantBase::setRelation(int other, float value)
{
    if (CovenantRelationship* r = relationship(other))
        r->relation = clampRelation(value);
}

void CovenantBase::changeRelation(int other, float delta)
{
    // What exceeds the limit is lost: 95 changed by +10 holds at 100, and a following -10 gives
    // 90, not 95.
    if (CovenantRelationship* r = relationship(other))
        r->relation = clampRelation(r->relation + delta);
}

CovenantTreaty CovenantBase::getTreaty(int other)
{
    return readField(other, &CovenantRelationship::treaty, kCovenantTreatyPeace);
}

Time CovenantBase::getTreatyTime(int other) { return readField(other, &CovenantRelationship::treatyTime, Time()); }

TradeRoute CovenantBase::getTradeRoute(int other)
{
    return readField(other, &CovenantRelationship::tradeRoute, kTradeRouteNone);
}

Time CovenantBase::getTradeRouteTime(int other)
{
    return readField(other, &CovenantRelationship::tradeRouteTime, Time());
}

template <class Value>
bool CovenantBase::storeChange(int other, Value CovenantRelationship::*field, Time CovenantRelationship::*since,
                               Value value, const Time& time)
{
    CovenantRelationship* r = relationship(other);
    // An unchanged value also keeps its old time, so setting the same treaty again does not
    // restart its duration.
    if (!r || r->*field == value)
        return false;
    r->*field = value;
    r->*since = time;
    return true;
}

void CovenantBase::setTreaty(int other, CovenantTreaty treaty, const Time& time)
{
    if (storeChange(other, &CovenantRelationship::treaty, &CovenantRelationship::treatyTime, treaty, time))
        treatyChanged(other, treaty, &time);
}

void CovenantBase::setTreaty(int other, CovenantTreaty treaty)
{
    // The record gets a default Time but the hook gets null, which lets an override tell a missing
    // time from a given one.
    if (storeChange(other, &CovenantRelationship::treaty, &CovenantRelationship::treatyTime, treaty, Time()))
        treatyChanged(other, treaty, nullptr);
}

void CovenantBase::setTradeRoute(int other, TradeRoute size, const Time& time)
{
    if (storeChange(other, &CovenantRelationship::tradeRoute, &CovenantRelationship::tradeRouteTime, size, time))
        tradeRouteChanged(other, size, &time);
}

void CovenantBase::setTradeRoute(int other, TradeRoute size)
{
    if (storeChange(other, &CovenantRelationship::tradeRoute, &CovenantRelationship::tradeRouteTime, size, Time()))
        tradeRouteChanged(other, size, nullptr);
}

bool CovenantBase::isAllied(int other)
{
    // The treaty is read before the test of eliminated_, so the record is created either way. The
    // flag is this covenant's own and says nothing about the other one.
    const CovenantTreaty treaty = getTreaty(other);
    return !eliminated_ && (treaty == kCovenantTreatyMutualProtectionPact || treaty == kCovenantTreatyAlliance);
}

bool CovenantBase::hasPact(int other)
{
    return !eliminated_ && (isAllied(other) || getTreaty(other) == kCovenantTreatyNonAggressionPact);
}

bool CovenantBase::isFriendly(int other)
{
    // The predicates nest: allied implies a pact, and a pact implies friendly.
    return !eliminated_ && (hasPact(other) || getTradeRoute(other) != kTradeRouteNone);
}

bool CovenantBase::isHostile(int other)
{
    const CovenantTreaty treaty = getTreaty(other);
    return !eliminated_ && other != ownIndex_ && (treaty == kCovenantTreatyWar || treaty == kCovenantTreatyRaid);
}

// ---------------------------------------------------------------------------
// Power, influence and money

int CovenantBase::getPower(int kind) const
{
    return kind >= 0 && kind < kCovenantPowerCount ? stats_.get(kPowerStats[kind]) : 0;
}

void CovenantBase::setPower(int kind, int value)
{
    if (kind >= 0 && kind < kCovenantPowerCount)
        stats_.set(kPowerStats[kind], value);
}

int CovenantBase::getInfluenceComponent(int component) const
{
    return component >= 0 && component < kInfluenceComponentCount ? stats_.get(kInfluenceStats[component]) : 0;
}

void CovenantBase::setInfluenceComponent(int component, int value)
{
    if (component >= 0 && component < kInfluenceComponentCount)
        stats_.set(kInfluenceStats[component], value);
}

int CovenantBase::getTotalPower() const
{
    float sum = 0.0f;
    for (int kind = 0; kind < kCovenantPowerCount; ++kind) {
        const float mult = gGameDefinitions ? gGameDefinitions->getCovenantPowerMult(kind) : 0.0f;
        sum += static_cast<float>(getPower(kind)) * mult;
    }
    // Adding 0.5 and taking the floor rounds halves upwards: 12.5 gives 13 and -12.5 gives -12.
    // Without game definitions each multiplier is 0, and so is the total.
    return saturatingInt(std::floor(static_cast<double>(sum) + 0.5));
}

int CovenantBase::getTaxes() const
{
    return gGameDefinitions ? std::max(0, gGameDefinitions->getTaxes(getInfluence())) : 0;
}

int CovenantBase::getTradeRouteIncomeWith(int other) const
{
    // Checks the index directly instead of calling relationship(), so this const query never adds
    // a record.
    if (!relationships_.validIndex(other))
        return 0;
    const CovenantRelationship& r = relationships_[static_cast<size_t>(other)];
    if (r.tradeRoute == kTradeRouteNone)
        return 0;
    return getTradeRouteIncome(getTaxes(), other, r.tradeRoute, r.tradeRouteTime);
}

// ---------------------------------------------------------------------------
// Names and appearance

const CovenantDefinition* CovenantBase::getDefinition() const
{
    return gGameDefinitions ? gGameDefinitions->getCovenantDefinition(definitionIndex_) : nullptr;
}

String CovenantBase::getName() const { return name_.empty() ? getDefinitionName() : name_; }

String CovenantBase::getShortName() const
{
    // The definition's short name wins even over the covenant's own name; getName is only the
    // fallback.
    const String shortName = getDefinitionShortName();
    return shortName.empty() ? getName() : shortName;
}

String CovenantBase::getDefinitionName() const
{
    const CovenantDefinition* definition = getDefinition();
    return definition ? definition->getName() : String();
}

String CovenantBase::getDefinitionShortName() const
{
    const CovenantDefinition* definition = getDefinition();
    return definition ? definition->shortName : String();
}

ColorType CovenantBase::getColor() const
{
    const CovenantDefinition* definition = getDefinition();
    return definition ? definition->color : kColorWhite;
}
