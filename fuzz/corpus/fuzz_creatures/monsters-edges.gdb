ClassMonsterGeneric { Type Class Name Generic }
ClassHound { Type Class Name Hound }
MonsterAttributesMonsterGeneric { MinDamage 4 MaxDamage 6 MinDamagePerLevel 1 MaxDamagePerLevel 1 }
Horn { Type Item }
Torch { Type Attachment ModelName "torch.mdl" TagName Hand Scale 0.5 }
Beasts
{
    Type            MonsterArchetype
    Class           ClassHound
    FactionName     Wild
    InitChance      1
    SpawnChance     0.5
    XpMult          1.5
    AttackTime      2
    AttackTimeSpread 0.25
    NpcType         Gambler
    StartingItem    Horn
    StartingItem    Nothing
    Attachment      Torch
    Attachment      Nothing
    Follower        Pack
    Follower        Nowhere
    CanBeGuard      1
    CanBeBoss       1
    BaseResistanceFire 5
    DamagePercentCold  0.5
    AttackSoundBlock   "thud.wav"
    CombatEffectNormalMiss "whiff"
    MinSkillWaitFullHealth 10
    MaxSkillWaitFullHealth 12
    MinSkillWaitLowHealth  1
    MaxSkillWaitLowHealth  2
    LowHealthPercent       0.25
    LightColor      "Gold"
}
Pack { Type MonsterArchetype InitChance 1 SpawnChance 1 }
Greeting { Type NpcChat DialogType Normal ChatText Hello }
Townsfolk { Type MonsterArchetype Npc 1 NpcType Gambler InitChance 1 SpawnChance 1 NpcChat Greeting NpcChat Farewell }
Wolf
{
    Type           MonsterType
    Archetype      Beasts
    Name           "$$Wolf$$"
    Level          12
    MinLevel       1
    MaxLevel       40
    UniqueVersion  Greyfang
    LegendVersion  Nobody
    ChildMonsterType Cub
    Rarity         Common
    BaseResistanceFire 3
}
Cub { Type MonsterType Archetype Beasts Name "$$Cub$$" MinLevel 3 MaxLevel 5 Rarity Normal ParentMonsterType Wolf FactionName Den
      UniqueVersion Ghost }
Greyfang { Base Wolf Archetype Beasts Name "$$Greyfang$$" Rarity Unique UniqueVersion Wolf }
Alpha { Base Wolf Name "$$Alpha$$" Rarity Legend }
Packleader { Base Wolf Name "$$Packleader$$" Rarity Boss Level 0 MinLevel 10 MaxLevel 14 BaseMonsterType Cub }
Hunter { Type MonsterType Archetype Pack Name "$$Hunter$$" MinLevel 1 MaxLevel 8 Rarity Rare }
Baker { Type MonsterType Archetype Townsfolk Name "$$Baker$$" MinLevel 1 MaxLevel 50 Rarity Normal }
