/*
 * Collects damage ranges by type and turns them into whole numbers. Ranges are kept as floats, so
 * repeated scaling does not lose fractions; get, getRange and getTotals truncate them for reading,
 * while roll and rollTotal draw from the float range and round the draw. add and find keep one
 * component per type.
 */
#include "game/defs/DamageList.h"

#include <algorithm>
#include <cstdint>

#include "engine/core/RandomSystem.h"
#include "engine/core/Saturate.h"

namespace {

// scale with a negative factor reverses a range: 2 to 5 times -1 is stored as -2 to -5 and comes
// out here as -5 to -2.
void ordered(const DamageComponent& c, int& min, int& max)
{
    min = saturatingInt(c.min);
    max = saturatingInt(c.max);
    if (min > max)
        std::swap(min, max);
}

// Works on the float ends rather than the truncated ones, so a fraction left by scale still counts
// in the draw.
int rollComponent(const DamageComponent& c)
{
    const float lo = std::min(c.min, c.max);
    const float hi = std::max(c.min, c.max);
    return RandomSystem::randomRound(RandomSystem::randomRange(lo, hi, 0));
}

} // namespace

DamageList::DamageList(int min, int max, DamageType type) { add(min, max, type); }

// The pointer leads into the component array, so it should not be kept across a later add or
// clear.
DamageComponent* DamageList::find(DamageType type, bool create)
{
    for (DamageComponent& c : components_)
        if (c.type == type)
            return &c;
    if (!create)
        return nullptr;
    components_.push_back(DamageComponent{0.0f, 0.0f, type});
    return &components_.back();
}

const DamageComponent* DamageList::find(DamageType type) const
{
    for (const DamageComponent& c : components_)
        if (c.type == type)
            return &c;
    return nullptr;
}

void DamageList::add(int min, int max, DamageType type)
{
    if (min == 0 && max == 0)
        return;
    // Reached only when there is something to add, so a zero range never creates a component.
    DamageComponent* c = find(type, true);
    c->min += static_cast<float>(min);
    c->max += static_cast<float>(max);
    // A new component given 5 and 2 ends as 5 to 5.
    if (c->max < c->min)
        c->max = c->min;
}

bool DamageList::get(int index, int& min, int& max, DamageType& type) const
{
    if (!components_.validIndex(index)) {
        min = max = 0;
        type = kDamageTypePhysical;
        return false;
    }
    const DamageComponent& c = components_[static_cast<size_t>(index)];
    ordered(c, min, max);
    type = c.type;
    return true;
}

void DamageList::getRange(DamageType type, int& min, int& max) const
{
    min = max = 0;
    if (const DamageComponent* c = find(type))
        ordered(*c, min, max);
}

int DamageList::getTotals(int& min, int& max) const
{
    int64_t totalMin = 0, totalMax = 0;
    for (const DamageComponent& c : components_) {
        int lo, hi;
        // Each component is truncated before it is summed: two with a max of 1.6 total 2, not 3.
        ordered(c, lo, hi);
        totalMin += lo;
        totalMax += hi;
    }
    min = saturatingInt(static_cast<double>(totalMin));
    max = saturatingInt(static_cast<double>(totalMax));
    return size();
}

void DamageList::roll(int index, int& amount, DamageType& type) const
{
    if (!components_.validIndex(index)) {
        amount = 0;
        type = kDamageTypePhysical;
        return;
    }
    const DamageComponent& c = components_[static_cast<size_t>(index)];
    amount = rollComponent(c);
    type = c.type;
}

int DamageList::rollTotal() const
{
    int64_t total = 0;
    for (const DamageComponent& c : components_)
        total += rollComponent(c);
    return saturatingInt(static_cast<double>(total));
}

bool DamageList::hasDamage() const
{
    // Only max is looked at. A component scaled to 0 stays in the list and in size(), but is not
    // damage here.
    return std::any_of(components_.begin(), components_.end(), [](const DamageComponent& c) { return c.max > 0.0f; });
}

void DamageList::scale(float factor)
{
    if (factor == 1.0f)
        return;
    for (DamageComponent& c : components_) {
        c.min *= factor;
        c.max *= factor;
    }
}

void DamageList::scaleType(float factor, DamageType type)
{
    if (factor == 1.0f)
        return;
    if (DamageComponent* c = find(type, false)) {
        c->min *= factor;
        c->max *= factor;
    }
}
