EffectBase { Type StatusEffect BaseOnly 1 DamageType Physical EffectType Normal StatusType Normal RemoveOnEvent None }
Ignite   { Base EffectBase TotalTime 10 TickTime 2 HealthChange -5 DamageType Fire }
Mend     { Base EffectBase TotalTime 10 TickTime 2 HealthChange 5 }
Blessing { Base EffectBase Forever 1 TickTime 1 HealthChange 2 PowerChange 3 TotalTime 30 }
Vigor
{
    Base EffectBase
    StatChangeStrength     3
    StatMultArmor          -0.5
    StatMultMaxHealth      0.5
    StatChangeHealthRegen  150
    StatChangeMagicChance  10
}
VigorPerLevel { Base EffectBase StatChangeArmor 2 StatMultMovement 0.1 StatMultMaxHealth 0.1 }
Frost
{
    Base EffectBase
    TotalTime       6
    StatMultMovement -0.5
    CantUseSpells   1
    DamageBreaks    1
    EntityState     MinorDistraction
    EntityState     EnemyStealthed
}
Freeze   { Base EffectBase CantAttack 1 CantUseSkills 1 CantUseSpells 1 CantMove 1 MustFocus 1 }
Zeal     { Base EffectBase DynamicStatMultPowerGainMult 0.2 DynamicStatChangeCriticalHit 5 }
Humble   { Base EffectBase Desc "$$HumbleDesc$$" TotalTime 10 StatChangeStrength 1 }
Fated    { Base EffectBase TotalTime 10 StrengthTime 3 StrengthEffectEasy 1.5 StrengthEffectHard 0.5 }
Timeless { Base EffectBase TotalTime 10 TickTime 0 HealthChangePercent 10 PowerChangePercent 10 }
Regrowth { Base EffectBase TotalTime 10 TickTime 2 HealthChangePercent 10 PowerChangePercent 4 }
Blight   { Base EffectBase TotalTime 10 TickTime 2 HealthChangePercent -10 }
Ward
{
    Base EffectBase
    Forever                    1
    LifeSteal                  15
    PowerLeechPerHit           2
    DamageOnHit                4
    ExtraMinDamagePercentFire  5
    ExtraMaxDamagePercentFire  10
    DamageMultCold             0.25
    AbsorbDamage               50
    AbsorbAllDamage            1
    OnlyWhenRaiding            1
}
