// The key families of the stat and damage modifiers that skills and status
// effects read: a prefix followed by the name of each CharacterStat from
// BaseStrength to Lives, each DynamicStat or each DamageType.
#pragma once

#include "game/defs/KeyFamily.h"
#include "game/enums/NameTables.h"

// Stats from BaseStrength (0) to Lives (113) carry modifiers.
constexpr int kModifierStatCount = kCharacterStatLives + 1;

struct ModifierKeys {
    KeyFamily statChange{"StatChange", gCharacterStatNames, kModifierStatCount};
    KeyFamily statMult{"StatMult", gCharacterStatNames, kModifierStatCount};
    KeyFamily dynamicStatChange{"DynamicStatChange", gDynamicStatNames, kDynamicStatCount};
    KeyFamily dynamicStatMult{"DynamicStatMult", gDynamicStatNames, kDynamicStatCount};
    KeyFamily defendingDynamicStatChange{"DefendingDynamicStatChange", gDynamicStatNames, kDynamicStatCount};
    KeyFamily defendingDynamicStatMult{"DefendingDynamicStatMult", gDynamicStatNames, kDynamicStatCount};
    KeyFamily damageMult{"DamageMult", gDamageTypeNames, kDamageTypeCount};
};
