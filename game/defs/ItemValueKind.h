// The kinds of benefit that give an item its price; the GameSystem key
// "ValueEachPoint" followed by a kind's name prices one point of it.
#pragma once

#include <cstdint>

#include "engine/core/String.h"

// clang-format off
#define GV_ITEM_VALUE_KIND_NAMES(X) \
    X(BagSlot) X(Dps) X(Armor) X(Defense) X(HealthGain) X(PowerGain) X(Attribute) X(Resistance) X(Attack) \
    X(Power) X(MaxPower) X(MaxHealth) X(HealthRegen) X(PowerRegen) X(Movement) X(HealthChangeOverTime) \
    X(PowerChangeOverTime) X(TwoHanded) X(Influence) X(Taxes) X(Lifestone) X(Diplomacy) \
    X(TemporaryAttribute) X(TemporaryResistance) X(TemporaryMagicChance) X(Training) X(GuardLevel) \
    X(GuardLevelTax) X(ExtraMoney) X(ItemsChance) X(MagicChance) X(LightIntensity)
// clang-format on

enum ItemValueKind : int32_t {
#define GV_ITEM_VALUE_KIND_VALUE(id) kItemValueKind##id,
    GV_ITEM_VALUE_KIND_NAMES(GV_ITEM_VALUE_KIND_VALUE)
#undef GV_ITEM_VALUE_KIND_VALUE
        kItemValueKindCount
};

extern const String gItemValueKindNames[kItemValueKindCount];
