// A covenant's influence, kept as four parts that record where it came from. The
// total is what the rest of the game calls the covenant's influence; additions
// keep it at most the GameSystem's MaxInfluence, while losses have no floor.
#pragma once

#include <array>
#include <cstdint>

#include "game/defs/CovenantBase.h"

// In the order of the CovenantStat values that show them (InfluenceAdventure ..).
enum CovenantInfluenceComponent : int32_t {
    // Combat experience of the members.
    kCovenantInfluenceComponentAdventure,
    // Destroying other covenants.
    kCovenantInfluenceComponentCompetition,
    // Secret, quest and exploration experience.
    kCovenantInfluenceComponentWorld,
    // Trades and world events; goes below 0 when more was given than received.
    kCovenantInfluenceComponentTransferred,
    kCovenantInfluenceComponentCount
};
static_assert(kCovenantInfluenceComponentCount == CovenantBase::kInfluenceComponentCount);

class CovenantInfluence {
public:
    void clear() { components_.fill(0); }
    // 0 outside the four.
    int get(CovenantInfluenceComponent component) const;
    // The sum, held to the int32 range.
    int getTotal() const;
    void copyFrom(const CovenantInfluence& other) { components_ = other.components_; }

    // Without a lower bound. A component outside the four changes nothing.
    void subtract(CovenantInfluenceComponent component, int amount);
    // The amount is cut so that the total stays at most MaxInfluence (0 without
    // the game definitions); a total already above it shrinks to it.
    void add(CovenantInfluenceComponent component, int amount);
    // Off the source's transferred part in full, onto the target's capped: what
    // the target has no room for is lost.
    static void transfer(CovenantInfluence& from, CovenantInfluence& to, int amount);

    // The destroyed covenant's adventure, competition and world parts scaled by
    // the multiplier and InfluenceMultDestroyedCovenant, rounded up; added to the
    // competition part. Returns that gain as computed, before the cap.
    int gainFromDestroyedCovenant(const CovenantInfluence& destroyed, float multiplier);
    // floor(value x multiplier) added to the world or the adventure part.
    void addWorldFromXp(int value, float multiplier);
    void addAdventureFromXp(int value, float multiplier);

private:
    std::array<int32_t, kCovenantInfluenceComponentCount> components_{};
};
