// Status effects, made by skills, items and monsters by entry name and level.

// Names every enumerated key, so no effect leaves one to be reported.
EffectBase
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

// Fire that keeps burning: damage every two seconds, hotter at each level.
Smoulder
{
    Base            EffectBase
    TextureName     "Textures/StatusEffects/smoulder.tga"
    Name            "$$Smoulder$$"
    PerLevel        SmoulderPerLevel
    DamageType      Fire
    EffectType      Combine
    GroupName       Smoulder
    TotalTime       8
    TickTime        2
    HealthChange    -4
    EffectModelName "Effects/embers.mdl"
    EffectTagName   "Chest"
    RemoveOnDeath   1
}
SmoulderPerLevel
{
    Base            EffectBase
    HealthChange    -1.5
    TotalTime       1
}

// Frost in the joints: the holder moves slower and can cast no spell.
Rimebind
{
    Base                 EffectBase
    TextureName          "Textures/StatusEffects/rimebind.tga"
    Name                 "$$Rimebind$$"
    Desc                 "$$RimebindDesc$$"
    DamageType           Cold
    EffectType           OnlyOne
    GroupName            Slow
    StatusType           Distracted
    TotalTime            6
    StatMultMovement     -0.4
    CantUseSpells        1
    EntityState          MinorDistraction
    StrengthTime         5
    StrengthEffectEasy   1.2
    StrengthEffectHard   0.8
    EffectModelName      "Effects/frost.mdl"
    VictimShader         "effects/rimebound"
    RemoveOnDeath        1
}

// A warden's steadying presence: allies close by gain armour and shrug off fire.
WardingAura
{
    Base                 EffectBase
    TextureName          "Textures/StatusEffects/wardingAura.tga"
    Name                 "$$WardingAura$$"
    EffectType           OnlyOneKeepOld
    GroupName            WardingAura
    Forever              1
    Aura                 1
    AuraDistance         160
    AuraStatusEffect     WardingPresence
    EffectModelName      "Effects/wardRing.mdl"
}
WardingPresence
{
    Base                   EffectBase
    TextureName            "Textures/StatusEffects/wardingPresence.tga"
    Name                   "$$WardingPresence$$"
    EffectType             OnlyOne
    GroupName              WardingPresence
    TotalTime              3
    StatChangeArmor        25
    StatChangeResistanceFire 10
    InformOthers           1
}

// The hexer's mark: the bearer's blows feed the hexer's mana.
HexMark
{
    Base                 EffectBase
    TextureName          "Textures/StatusEffects/hexMark.tga"
    Name                 "$$HexMark$$"
    DamageType           Magic
    EffectType           OnePerInflicter
    GroupName            HexMark
    TotalTime            12
    // Each mark that fades is heard, though another stays.
    AlwaysPlayLostEffectSound 1
    TickTime             3
    PowerChange          2
    DamageMultPhysical   -0.2
    DamageBreaks         0
}

// A beast low in the grass: unseen and slow until an enemy catches sight of it.
Skulking
{
    Base                 EffectBase
    TextureName          "Textures/StatusEffects/skulking.tga"
    Name                 "$$Skulking$$"
    EffectType           OnlyOne
    GroupName            Stealth
    TotalTime            20
    // The player hears the cover go.
    PlayLostEffectSound  1
    MustRemainUnknown    1
    EntityState          Stealthed
    StatMultMovement     -0.3
}

// What every player carries from the moment it enters a world: health and power
// come back a little every second.
StatusEffectBasicRegen
{
    Base                 EffectBase
    TextureName          "Textures/StatusEffects/basicRegen.tga"
    Name                 "$$BasicRegen$$"
    Public               0
    EffectType           OnlyOne
    GroupName            BasicRegen
    Forever              1
    BasicRegen           1
    TickTime             1
}

// What serving a covenant gives a recruit, by its standing and the Name of its
// class without the text markers: a hero stands much more, a basic recruit a little.
EnhancementRecruitHeroMonster
{
    Base                EffectBase
    TextureName         "Textures/StatusEffects/recruitEnhancement.tga"
    Name                "$$EnhancementRecruitHero$$"
    EffectType          OnlyOneExact
    Forever             1
    StatMultMaxHealth   0.5
}
EnhancementRecruitBasicMonster
{
    Base                EffectBase
    TextureName         "Textures/StatusEffects/recruitEnhancement.tga"
    Name                "$$EnhancementRecruitBasic$$"
    EffectType          OnlyOneExact
    Forever             1
    StatMultMaxHealth   0.1
}

// What a prayer gives: power back every second for a while.
Prayerful
{
    Base            EffectBase
    TextureName     "Textures/StatusEffects/prayerful.tga"
    Name            "$$Prayerful$$"
    EffectType      OnlyOne
    GroupName       Prayer
    TotalTime       6
    TickTime        1
    PowerChange     5
}

// A ghoul's meal: stronger for every corpse, the level of the effect.
Sated
{
    Base            EffectBase
    TextureName     "Textures/StatusEffects/sated.tga"
    Name            "$$Sated$$"
    EffectType      OnlyOneExact
    GroupName       Sated
    Forever         1
    StatChangeStrength 2
}

// The same for recruits of the player classes.
EnhancementRecruitHeroWarden
{
    Base                EnhancementRecruitHeroMonster
}
EnhancementRecruitBasicWarden
{
    Base                EnhancementRecruitBasicMonster
}
EnhancementRecruitHeroHexer
{
    Base                EnhancementRecruitHeroMonster
}
EnhancementRecruitBasicHexer
{
    Base                EnhancementRecruitBasicMonster
}
