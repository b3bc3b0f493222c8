/*
 * Does the arithmetic on a covenant's influence parts. Gains, whether from experience, a destroyed
 * covenant or a transfer, end in add, the one place that applies the MaxInfluence cap; losses go
 * through subtract, which applies none. Sums are formed in 64 bits and pass through saturatingInt
 * before they are stored or returned.
 */
#include "game/defs/CovenantInfluence.h"

#include <cmath>

#include "engine/core/Saturate.h"
#include "game/defs/GameDefinitions.h"

namespace {

bool isComponent(CovenantInfluenceComponent component)
{
    return component >= 0 && component < kCovenantInfluenceComponentCount;
}

// floor(value x multiplier), multiplied in float as the experience gains are.
int scaledDown(int value, float multiplier)
{
    return saturatingInt(static_cast<double>(std::floor(static_cast<float>(value) * multiplier)));
}

} // namespace

int CovenantInfluence::get(CovenantInfluenceComponent component) const
{
    return isComponent(component) ? components_[static_cast<size_t>(component)] : 0;
}

int CovenantInfluence::getTotal() const
{
    int64_t total = 0;
    for (int32_t value : components_)
        total += value;
    return saturatingInt(total);
}

void CovenantInfluence::subtract(CovenantInfluenceComponent component, int amount)
{
    if (!isComponent(component))
        return;
    int32_t& value = components_[static_cast<size_t>(component)];
    value = saturatingInt(int64_t{value} - amount);
}

// In 64 bits throughout: four int32 parts and an int32 amount cannot wrap there.
void CovenantInfluence::add(CovenantInfluenceComponent component, int amount)
{
    if (!isComponent(component))
        return;
    const int64_t limit = gGameDefinitions ? gGameDefinitions->getMaxInfluence() : 0;
    int64_t total = 0;
    for (int32_t value : components_)
        total += value;
    int64_t change = amount;
    // The room left can be negative. With a limit of 1000, a total of 950 and an amount of 100,
    // change becomes 50; with a total of 1200 and an amount of 10 it becomes -200.
    if (total + change > limit)
        change = limit - total;
    int32_t& value = components_[static_cast<size_t>(component)];
    int64_t result = value + change;
    // A negative part leaves room in the total that a single part still may not use: at a limit of
    // 1000, with 1000 adventure and -500 transferred, adding 100 adventure leaves adventure at
    // 1000.
    if (result > limit)
        result = limit;
    value = saturatingInt(result);
}

void CovenantInfluence::transfer(CovenantInfluence& from, CovenantInfluence& to, int amount)
{
    from.subtract(kCovenantInfluenceComponentTransferred, amount);
    to.add(kCovenantInfluenceComponentTransferred, amount);
}

int CovenantInfluence::gainFromDestroyedCovenant(const CovenantInfluence& destroyed, float multiplier)
{
    const int64_t earned = int64_t{destroyed.get(kCovenantInfluenceComponentAdventure)} +
                           destroyed.get(kCovenantInfluenceComponentCompetition) +
                           destroyed.get(kCovenantInfluenceComponentWorld);
    const float factor = gGameDefinitions ? gGameDefinitions->getInfluenceMultDestroyedCovenant() : 0.0f;
    // Parts of 60, 30 and 11 with a multiplier and a factor of 0.5 each give 25.25, so the gain is
    // 26. Without the game definitions the factor, and so the gain, is 0.
    const int gain = saturatingInt(static_cast<double>(std::ceil(static_cast<float>(earned) * multiplier * factor)));
    add(kCovenantInfluenceComponentCompetition, gain);
    return gain;
}

void CovenantInfluence::addWorldFromXp(int value, float multiplier)
{
    add(kCovenantInfluenceComponentWorld, scaledDown(value, multiplier));
}

void CovenantInfluence::addAdventureFromXp(int value, float multiplier)
{
    add(kCovenantInfluenceComponentAdventure, scaledDown(value, multiplier));
}
