// The state of a covenant that the server and the client share: stats, name,
// definition, relations with the other covenants (relation, treaty, trade
// route and when each began), health, power, influence and the income derived
// from them. The server's covenants and the client's mirrors derive from it.
#pragma once

#include <cstdint>

#include "engine/core/ColorType.h"
#include "engine/core/Containers.h"
#include "engine/core/Position.h"
#include "engine/core/Stats.h"
#include "engine/core/String.h"
#include "engine/core/Time.h"
#include "game/enums/GameEnums.h"
#include "game/enums/NameTables.h"

class CovenantDefinition;
class InventoryBase;

// What one covenant keeps about another.
struct CovenantRelationship {
    // Always within 0..100.
    float relation = 50.0f;
    CovenantTreaty treaty = kCovenantTreatyPeace;
    Time treatyTime;
    TradeRoute tradeRoute = kTradeRouteNone;
    Time tradeRouteTime;
};

class CovenantBase {
public:
    // Covenants are numbered 0..31 by their index in the game.
    static constexpr int kMaxCovenants = 32;
    static constexpr float kMinRelation = 0.0f;
    static constexpr float kMaxRelation = 100.0f;
    // The adventure, competition, world and transferred parts of the influence.
    static constexpr int kInfluenceComponentCount = 4;

    CovenantBase();
    virtual ~CovenantBase();
    CovenantBase(const CovenantBase&) = delete;
    CovenantBase& operator=(const CovenantBase&) = delete;

    // ----- Operations the derived covenants override -----

    // The index of the named definition (-1 when there is none), stored and returned.
    virtual int setDefinition(const String& definitionName);
    virtual void setDefinitionIndex(int index);
    // Called after the treaty or trade route with another covenant changed; time
    // is null when none was given.
    virtual void treatyChanged(int other, CovenantTreaty treaty, const Time* time);
    virtual void tradeRouteChanged(int other, TradeRoute size, const Time* time);
    virtual void setHealth(int health) { health_ = health; }
    virtual int getHealth() const { return health_; }
    virtual void setMaxHealth(int maxHealth) { maxHealth_ = maxHealth; }
    virtual int getMaxHealth() const { return maxHealth_; }
    virtual int getInfluence() const;
    // Taxes and what the trade routes earn, less the guard costs.
    virtual int getIncome() const;
    // What one trade route earns.
    virtual int getTradeRouteIncome(int taxes, int other, TradeRoute size, const Time& start) const;
    virtual bool playerControlled() const;

    // ----- Relations -----
    // Any index outside 0..31 fails: reads give the values below, writes do
    // nothing, predicates are false. A valid index first creates the records up
    // to it, each at relation 50, Peace, no trade route.

    float getRelation(int other);                // 0 outside
    void setRelation(int other, float value);    // held to 0..100
    void changeRelation(int other, float delta); // held to 0..100
    CovenantTreaty getTreaty(int other);         // Peace outside
    Time getTreatyTime(int other);               // zero outside
    TradeRoute getTradeRoute(int other);         // None outside
    Time getTradeRouteTime(int other);           // zero outside
    // A treaty or route equal to the stored one changes nothing and announces nothing.
    void setTreaty(int other, CovenantTreaty treaty, const Time& time);
    void setTreaty(int other, CovenantTreaty treaty);
    void setTradeRoute(int other, TradeRoute size, const Time& time);
    void setTradeRoute(int other, TradeRoute size);

    bool isAllied(int other);   // a mutual protection pact or an alliance
    bool hasPact(int other);    // those or a non-aggression pact
    bool isFriendly(int other); // a pact or a trade route of any size
    bool isHostile(int other);  // war or raid with another covenant

    void clearRelationships() { relationships_.clear(); }
    int getRelationshipCount() const { return relationships_.count(); }

    // ----- Power, influence and money -----

    // Views onto the stats; 0 and no change for a kind or component outside its range.
    int getPower(int kind) const;
    void setPower(int kind, int value);
    int getInfluenceComponent(int component) const;
    void setInfluenceComponent(int component, int value);
    // The powers weighted by CovenantPowerMult, to the nearest integer.
    int getTotalPower() const;
    // The taxes that the influence yields, never below 0.
    int getTaxes() const;
    int getGuardCosts() const { return stats_.get(kCovenantStatGuardCosts); }
    // Saturates at the int32 range instead of wrapping.
    void addMoney(int amount) { stats_.add(kCovenantStatMoney, amount); }
    int getMoney() const { return stats_.get(kCovenantStatMoney); }
    // 0 without a trade route with that covenant.
    int getTradeRouteIncomeWith(int other) const;

    // ----- Names and appearance -----

    // The own name, else the definition's.
    String getName() const;
    // The definition's short name, else getName.
    String getShortName() const;
    String getDefinitionName() const;
    String getDefinitionShortName() const;
    // White without a definition.
    ColorType getColor() const;
    // Null while the index names no definition (it may come from a message).
    const CovenantDefinition* getDefinition() const;

    // ----- Plain state -----

    // The derived class creates the inventory; the covenant owns it and deletes
    // a previous one.
    InventoryBase* getInventory() const { return inventory_; }
    void setInventory(InventoryBase* inventory);

    Stats& getStats() { return stats_; }
    const Stats& getStats() const { return stats_; }
    const String& getOwnName() const { return name_; }
    void setName(const String& name) { name_ = name; }
    const Position& getPosition() const { return position_; }
    void setPosition(const Position& position) { position_ = position; }
    int getOwnIndex() const { return ownIndex_; }
    void setOwnIndex(int index) { ownIndex_ = index; }
    int getDefinitionIndex() const { return definitionIndex_; }
    bool isEliminated() const { return eliminated_; }
    void setEliminated(bool eliminated) { eliminated_ = eliminated; }
    // Its meaning belongs to the derived classes.
    int getReserved() const { return reserved_; }
    void setReserved(int value) { reserved_ = value; }
    // -1 for none.
    int getRaidingCovenant() const { return raidingCovenant_; }
    void setRaidingCovenant(int other) { raidingCovenant_ = other; }
    int getLevel() const { return level_; }
    void setLevel(int level) { level_ = level; }

private:
    // The record for the index, made on demand; null outside 0..31.
    CovenantRelationship* relationship(int other);
    // The field of the record, or none when the index fails.
    template <class Value>
    Value readField(int other, Value CovenantRelationship::*field, const Value& none);
    // Stores a new value and its time; false when the index fails or nothing changes.
    template <class Value>
    bool storeChange(int other, Value CovenantRelationship::*field, Time CovenantRelationship::*since, Value value,
                     const Time& time);

    Stats stats_;
    InventoryBase* inventory_ = nullptr;
    String name_;
    Position position_;
    int ownIndex_ = -1;
    int definitionIndex_ = -1;
    bool eliminated_ = false;
    int reserved_ = 0;
    Array<CovenantRelationship> relationships_;
    int health_ = 0;
    int maxHealth_ = 0;
    int raidingCovenant_ = -1;
    int level_ = 1;
};
