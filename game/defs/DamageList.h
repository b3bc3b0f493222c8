// A mixture of damage of several types, each as a range, carried from where it
// is assembled (skills, items, stats) to where it is rolled. At most one
// component per type, in the order the types were first added.
#pragma once

#include "engine/core/Containers.h"
#include "game/enums/NameTables.h"

struct DamageComponent {
    float min = 0.0f;
    float max = 0.0f;
    DamageType type = kDamageTypePhysical;
};

class DamageList {
public:
    DamageList() = default;
    DamageList(int min, int max, DamageType type);

    int size() const { return components_.count(); }
    void clear() { components_.clear(); }

    // The first component of the type; with create, a {0, 0, type} one is
    // appended when there is none.
    DamageComponent* find(DamageType type, bool create);
    const DamageComponent* find(DamageType type) const;

    // Nothing when both are 0; max never ends below min.
    void add(int min, int max, DamageType type);

    // The component as it stands; null outside the list.
    const DamageComponent* getComponent(int index) const
    {
        return components_.validIndex(index) ? &components_[static_cast<size_t>(index)] : nullptr;
    }
    // Truncated and ordered. An index outside the list gives 0, 0, Physical and false.
    bool get(int index, int& min, int& max, DamageType& type) const;
    // 0 and 0 when the list has no component of the type.
    void getRange(DamageType type, int& min, int& max) const;
    // The sums of get's values; returns the component count.
    int getTotals(int& min, int& max) const;

    // A draw in the component's ordered range, rounded at random. An index outside
    // the list gives 0 and draws nothing.
    void roll(int index, int& amount, DamageType& type) const;
    // One roll per component, in list order.
    int rollTotal() const;
    bool hasDamage() const;

    // Nothing when the factor is exactly 1.
    void scale(float factor);
    void scaleType(float factor, DamageType type);

private:
    Array<DamageComponent> components_;
};
