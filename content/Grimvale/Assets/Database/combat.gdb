// How blows land: how long the states a blow leaves (a block, a hit) show
// against the enemy, and the status effects that blows themselves cause.
CombatSystem
{
    CombatEventTime     1.5
}

// Names every enumerated key, so no effect leaves one to be reported.
CombatStatusBase
{
    Type            StatusEffect
    BaseOnly        1
    DamageType      Physical
    EffectType      Normal
    StatusType      Normal
    RemoveOnEvent   None
    Public          1
    Strength        10
}

// ------------------------------------------------------------------ the special blows

// A deep wound bleeds half the blow's damage again in five ticks; the level is
// the damage of the blow.
StatusEffectDeepWound
{
    Base            CombatStatusBase
    Name            "$$DeepWound$$"
    PerLevel        StatusEffectDeepWoundPerLevel
    EffectType      Combine
    GroupName       DeepWound
    TickTime        1
    TotalTime       5.5
    HealthChange    -0.1
    EntityState     MinorDistraction
    RemoveOnDeath   1
}
StatusEffectDeepWoundPerLevel
{
    Base            CombatStatusBase
    HealthChange    -0.1
}

// A stunning blow leaves its victim reeling: no blow, no skill, no step.
StatusEffectStunningBlow
{
    Base            CombatStatusBase
    Name            "$$StunningBlow$$"
    EffectType      OnlyOne
    GroupName       Stun
    StatusType      Distracted
    TotalTime       1.5
    CantAttack      1
    CantUseSkills   1
    CantMove        1
    EntityState     MajorDistraction
    RemoveOnDeath   1
}

// A blow from behind that cuts the legs: half speed for a while.
StatusEffectHamstring
{
    Base            CombatStatusBase
    Name            "$$Hamstring$$"
    EffectType      OnlyOne
    GroupName       Hamstring
    TotalTime       5
    StatMultMovement -0.5
    EntityState     MinorDistraction
    RemoveOnDeath   1
}

// ------------------------------------------------------------------ damage over time

// The part of a blow's damage that a type deals over time (the GameSystem's
// DamageOverTimePercent of the type) comes as the basic effect of that type;
// its level is that part, dealt in four ticks. A second blow adds to what is
// still owed. Each lasts half a tick beyond its last, so that tick always comes.
StatusEffectBasicPhysical
{
    Base            CombatStatusBase
    Name            "$$Bleeding$$"
    PerLevel        BasicDamagePerLevel
    EffectType      Combine
    GroupName       BasicPhysical
    TickTime        1
    TotalTime       4.5
    HealthChange    -0.25
    RemoveOnDeath   1
}
StatusEffectBasicFire
{
    Base            StatusEffectBasicPhysical
    Name            "$$Burning$$"
    DamageType      Fire
    GroupName       BasicFire
}
StatusEffectBasicCold
{
    Base            StatusEffectBasicPhysical
    Name            "$$Frostbite$$"
    DamageType      Cold
    GroupName       BasicCold
    StatMultMovement -0.1
}
StatusEffectBasicPoison
{
    Base            StatusEffectBasicPhysical
    Name            "$$Poisoned$$"
    DamageType      Poison
    GroupName       BasicPoison
    TickTime        2
    TotalTime       9
}
StatusEffectBasicLightning
{
    Base            StatusEffectBasicPhysical
    Name            "$$Shocked$$"
    DamageType      Lightning
    GroupName       BasicLightning
    TickTime        0.5
    TotalTime       2.25
}
StatusEffectBasicMagic
{
    Base            StatusEffectBasicPhysical
    Name            "$$Withering$$"
    DamageType      Magic
    GroupName       BasicMagic
}
BasicDamagePerLevel
{
    Base            CombatStatusBase
    HealthChange    -0.25
}
