// The fixed name tables of the game's enumerations: what data files, save files
// and messages call each value. Saves and messages store the numbers, so the
// value order is part of those formats: never reorder or insert.
// (ColorType lives with the colours in engine/core.)
#pragma once

#include <cstdint>

#include "engine/core/String.h"

// Each list names the values in order; the enumerators are k<Enumeration><Name>.
#define GV_ENUM_VALUE(E, id) k##E##id,
// One list yields the enumerators, their count and the declaration of the matching string array,
// which NameTables.cpp defines from the same list. A new value therefore needs only one entry,
// placed last so that the existing numbers hold. Pasting the prefix on also permits names that
// couldn't be identifiers themselves: 2d becomes kModelType2d.
#define GV_ENUM_TABLE(E, LIST) \
    enum E : int32_t { LIST(GV_ENUM_VALUE, E) k##E##Count }; \
    extern const String g##E##Names[k##E##Count];

// clang-format off
#define GV_CHARACTER_STAT_NAMES(X, E) \
    X(E, BaseStrength) X(E, BaseDexterity) X(E, BaseVitality) X(E, BaseIntelligence) \
    X(E, BaseSpirit) X(E, Strength) X(E, Dexterity) X(E, Vitality) X(E, Intelligence) X(E, Spirit) \
    X(E, Skill1) X(E, Skill2) X(E, Skill3) X(E, Skill4) X(E, Skill5) X(E, Skill6) X(E, Skill7) \
    X(E, Skill8) X(E, Skill9) X(E, Skill10) X(E, Skill11) X(E, Skill12) X(E, Skill13) X(E, Skill14) \
    X(E, Skill15) X(E, Skill16) X(E, Skill17) X(E, Skill18) X(E, Skill19) X(E, Skill20) \
    X(E, Skill21) X(E, Skill22) X(E, Skill23) X(E, Skill24) X(E, Skill25) X(E, Skill26) \
    X(E, Skill27) X(E, Skill28) X(E, Skill29) X(E, Skill30) X(E, Skill31) X(E, Skill32) \
    X(E, Skill33) X(E, Skill34) X(E, Skill35) X(E, Skill36) X(E, Skill37) X(E, Skill38) \
    X(E, Skill39) X(E, Skill40) X(E, Skill41) X(E, Skill42) X(E, Skill43) X(E, Skill44) \
    X(E, Skill45) X(E, Skill46) X(E, Skill47) X(E, Skill48) X(E, Skill49) X(E, Skill50) \
    X(E, Skill51) X(E, Skill52) X(E, Skill53) X(E, Skill54) X(E, Skill55) X(E, Skill56) \
    X(E, Skill57) X(E, Skill58) X(E, Skill59) X(E, Skill60) X(E, Defense) X(E, Block) X(E, Parry) \
    X(E, Deflection) X(E, Dodge) X(E, Evade) X(E, Attack) X(E, AttackSpeed) X(E, Armor) \
    X(E, ArmorPiercing) X(E, Power) X(E, MaxPower) X(E, MaxHealth) X(E, PowerRising) X(E, Level) \
    X(E, Xp) X(E, XpNeeded) X(E, XpDebt) X(E, MinDamage) X(E, MaxDamage) X(E, HealthRegen) \
    X(E, PowerRegen) X(E, Class) X(E, AttributePointsLeft) X(E, SkillPointsLeft) X(E, Movement) \
    X(E, Money) X(E, ResistancePhysical) X(E, ResistanceFire) X(E, ResistanceCold) \
    X(E, ResistancePoison) X(E, ResistanceLightning) X(E, ResistanceMagic) X(E, ExtraMoney) \
    X(E, ItemsChance) X(E, MagicChance) X(E, LightIntensity) X(E, Size) X(E, LastSkillRaised) \
    X(E, DisarmTrap) X(E, SecretsFound) X(E, SpecificSecrets) X(E, Score) X(E, Lives) X(E, Num) \
    X(E, None)
// clang-format on
GV_ENUM_TABLE(CharacterStat, GV_CHARACTER_STAT_NAMES)
CharacterStat characterStatFromName(const String& name);
// Several groups in this list have a fixed spacing. Each Base attribute lies five below its plain
// form, as BaseStrength is 0 and Strength 5, and SkillN has the value 9 + N, from Skill1 at 10 to
// Skill60 at 69. Num (114) and None (115) are entries with names of their own, so
// kCharacterStatCount is 116 and a loop up to it visits both. An unknown name gives None.
String characterStatName(int value, bool translate = false);

// clang-format off
#define GV_INVENTORY_GROUP_INDEX_NAMES(X, E) \
    X(E, Main) X(E, Equipment) X(E, Bag1) X(E, Bag2) X(E, Bag3) X(E, Bag4) X(E, Stash) \
    X(E, StashBag1) X(E, StashBag2) X(E, StashBag3) X(E, StashBag4) X(E, StashBag5) X(E, StashBag6) \
    X(E, StashBag7) X(E, StashBag8) X(E, Loot) X(E, LootBag1) X(E, LootBag2) X(E, LootBag3) \
    X(E, LootBag4) X(E, LootBag5) X(E, LootBag6) X(E, LootBag7) X(E, LootBag8) X(E, House) \
    X(E, Bookshelf) X(E, Backup)
// clang-format on
GV_ENUM_TABLE(InventoryGroupIndex, GV_INVENTORY_GROUP_INDEX_NAMES)
InventoryGroupIndex inventoryGroupIndexFromName(const String& name);

// clang-format off
#define GV_EQUIPED_LOCATION_NAMES(X, E) \
    X(E, Head) X(E, Neck) X(E, Shoulders) X(E, Back) X(E, Chest) X(E, Wrists) X(E, Hands) \
    X(E, Waist) X(E, Legs) X(E, Feet) X(E, Ring1) X(E, Ring2) X(E, Jewelry1) X(E, Jewelry2) \
    X(E, HandPrimary) X(E, HandSecondary) X(E, Ranged) X(E, None)
// clang-format on
GV_ENUM_TABLE(EquipedLocation, GV_EQUIPED_LOCATION_NAMES)
EquipedLocation equipedLocationFromName(const String& name);
// None is the last entry, 17, not 0, so a location that is merely zeroed means Head. Value 17
// returns the text "None", while 18 or -1 returns an empty string; a caller testing for no
// location must keep the two apart. Rings and jewelry have two numbered places each here, but a
// single entry in ItemType and ItemSlotType.
const String& equipedLocationName(int value);

// clang-format off
#define GV_ITEM_TYPE_NAMES(X, E) \
    X(E, Head) X(E, Neck) X(E, Shoulders) X(E, Back) X(E, Chest) X(E, Wrists) X(E, Hands) \
    X(E, Waist) X(E, Legs) X(E, Feet) X(E, Ring) X(E, Jewelry) X(E, HandPrimary) \
    X(E, HandSecondary) X(E, HandEither) X(E, HandBoth) X(E, Ranged) X(E, Bag) X(E, Tome) \
    X(E, Guard) X(E, Relic) X(E, TreasureMap) X(E, Food) X(E, Drink) X(E, Other)
// clang-format on
GV_ENUM_TABLE(ItemType, GV_ITEM_TYPE_NAMES)
ItemType itemTypeFromName(const String& name);
// Item types are not equipment locations, even though both lists start with the same ten names
// from Head to Feet. After that they part: 12 is HandPrimary here but Jewelry1 in EquipedLocation.
// HandEither (14) and HandBoth (15) have no location of the same name, so turning a type into a
// location needs a mapping, not a cast. An unknown item name gives Other (24).
const String& itemTypeName(int value);

// clang-format off
#define GV_ITEM_SLOT_TYPE_NAMES(X, E) \
    X(E, Head) X(E, Neck) X(E, Shoulders) X(E, Back) X(E, Chest) X(E, Wrists) X(E, Hands) \
    X(E, Waist) X(E, Legs) X(E, Feet) X(E, Ring) X(E, Jewelry) X(E, HandPrimary) \
    X(E, HandSecondary) X(E, Ranged) X(E, Bag) X(E, Guard) X(E, Relic) X(E, Tome) X(E, General) \
    X(E, Key) X(E, Powerup) X(E, None)
// clang-format on
GV_ENUM_TABLE(ItemSlotType, GV_ITEM_SLOT_TYPE_NAMES)
ItemSlotType itemSlotTypeFromName(const String& name);
// The numbers agree with ItemType only up to HandSecondary, 13. The next value, 14, is Ranged here
// and HandEither there, and Bag is 15 here but 17 there. Casting one to the other would work for
// armor and fail for ranged weapons and bags. None comes last, at 22, and is what an unknown name
// gives.
const String& itemSlotTypeName(int value);

// clang-format off
#define GV_STATUS_EFFECT_TYPE_NAMES(X, E) \
    X(E, Normal) X(E, Combine) X(E, OnlyOne) X(E, OnePerInflicter) X(E, OnlyOneExact) \
    X(E, OnlyOneKeepOld) X(E, Cancel)
// clang-format on
GV_ENUM_TABLE(StatusEffectType, GV_STATUS_EFFECT_TYPE_NAMES)
StatusEffectType statusEffectTypeFromName(const String& name);

// clang-format off
#define GV_STATUS_TYPE_NAMES(X, E) \
    X(E, Normal) X(E, Distracted)
// clang-format on
GV_ENUM_TABLE(StatusType, GV_STATUS_TYPE_NAMES)
StatusType statusTypeFromName(const String& name);

// clang-format off
#define GV_SIMPLE_EVENT_NAMES(X, E) \
    X(E, None) X(E, Move) X(E, UseSkill) X(E, SkillFinished) X(E, PathFindingFailed) \
    X(E, PathFindingSuccess) X(E, AttackSuccessful) X(E, Hit) X(E, DamageOverTime) X(E, Attacked)
// clang-format on
GV_ENUM_TABLE(SimpleEvent, GV_SIMPLE_EVENT_NAMES)
SimpleEvent simpleEventFromName(const String& name);

// clang-format off
#define GV_MONSTER_RARITY_NAMES(X, E) \
    X(E, Normal) X(E, Common) X(E, Uncommon) X(E, Rare) X(E, VeryRare) X(E, Unique) X(E, Legend) \
    X(E, Boss)
// clang-format on
GV_ENUM_TABLE(MonsterRarity, GV_MONSTER_RARITY_NAMES)
MonsterRarity monsterRarityFromName(const String& name);
// The first five rarities, Normal to VeryRare, have the same numbers as in ItemRarity, but 5 is
// Unique here and Set there, and 6 is Legend here and Unique there. A monster's rarity therefore
// can't stand in for an item's without a mapping. The returned reference points at the constant
// table, or at a static empty string for a number outside 0 to 7.
const String& monsterRarityName(int value);

// clang-format off
#define GV_TIMED_ACTION_NAMES(X, E) \
    X(E, None) X(E, UsingSkill) X(E, IdentifyingItem) X(E, OpeningChest) X(E, OpeningStash) \
    X(E, OpeningDeadBody) X(E, CreatingGate) X(E, Resurrecting)
// clang-format on
GV_ENUM_TABLE(TimedAction, GV_TIMED_ACTION_NAMES)
TimedAction timedActionFromName(const String& name);
// Returns a new String, not a reference to the table, because translate may call for other text.
// Leaving translate out asks for the untranslated name. None is 0, so a zeroed action means that
// nothing is under way, and an unknown name reads the same.
String timedActionName(int value, bool translate = false);

// clang-format off
#define GV_ITEM_REQUIREMENT_NAMES(X, E) \
    X(E, None) X(E, Health) X(E, Mana) X(E, Faith) X(E, ArmorCloth) X(E, ArmorLeather) \
    X(E, ArmorMail) X(E, ArmorPlate) X(E, WeaponDagger) X(E, WeaponAxe) X(E, WeaponSword) \
    X(E, WeaponSwordTwoHanded) X(E, WeaponMace) X(E, WeaponStaff) X(E, Shield) X(E, Cape)
// clang-format on
GV_ENUM_TABLE(ItemRequirement, GV_ITEM_REQUIREMENT_NAMES)
ItemRequirement itemRequirementFromName(const String& name);
// The requirements come in runs: Health, Mana and Faith are 1 to 3, the four armor kinds 4 to 7
// and the six weapon kinds 8 to 13. Shield (14) and Cape (15) lie outside both the armor and the
// weapon run. A new weapon must still go at the end of the list, so code that tests the run by its
// bounds would need to allow for it.
const String& itemRequirementName(int value);

// clang-format off
#define GV_MAGIC_REQUIREMENT_NAMES(X, E) \
    X(E, None) X(E, Weapon) X(E, Armor) X(E, Relic) X(E, PowerRegenClass)
// clang-format on
GV_ENUM_TABLE(MagicRequirement, GV_MAGIC_REQUIREMENT_NAMES)
MagicRequirement magicRequirementFromName(const String& name);

// clang-format off
#define GV_DAMAGE_TYPE_NAMES(X, E) \
    X(E, Physical) X(E, Fire) X(E, Cold) X(E, Poison) X(E, Lightning) X(E, Magic)
// clang-format on
GV_ENUM_TABLE(DamageType, GV_DAMAGE_TYPE_NAMES)
DamageType damageTypeFromName(const String& name);
// These six values are tied to the resistance stats of CharacterStat by position. A type added
// here needs a resistance next to the others there, yet inserting one would shift every later
// stat, such as ExtraMoney at 103. An unknown name gives Physical (0), so misspelled damage in a
// data file acts as physical damage.
const String& damageTypeName(int value);

// clang-format off
#define GV_ACTOR_BEHAVIOR_NAMES(X, E) \
    X(E, Sleep) X(E, Idle) X(E, Melee) X(E, ReturnHome) X(E, Ranged) X(E, Approach) X(E, Retreat) \
    X(E, Suicide) X(E, Teleport) X(E, Spawner) X(E, RaiseDead) X(E, DestroyCorpse) X(E, EatCorpse) \
    X(E, FollowLeader) X(E, AvoidLeader) X(E, TeleportToLeader) X(E, TeleportRaid) X(E, UseSkill) \
    X(E, Pray) X(E, LifestoneRegen) X(E, Adventure) X(E, Jump)
// clang-format on
GV_ENUM_TABLE(ActorBehavior, GV_ACTOR_BEHAVIOR_NAMES)
ActorBehavior actorBehaviorFromName(const String& name);
// The list mixes fighting, movement and special acts without grouping them by number: Melee is 2
// and Ranged 4, with ReturnHome between them, and Teleport is 8 while TeleportToLeader is 15. Test
// for single values, not ranges. An unknown name gives Sleep (0), not Idle (1).
const String& actorBehaviorName(int value);

// clang-format off
#define GV_SKILL_TYPE_NAMES(X, E) \
    X(E, Dot) X(E, DirectDamage) X(E, Situational) X(E, Finish) X(E, Heal) X(E, Buff) X(E, Debuff) \
    X(E, Stealth) X(E, Simple)
// clang-format on
GV_ENUM_TABLE(SkillType, GV_SKILL_TYPE_NAMES)
SkillType skillTypeFromName(const String& name);

// clang-format off
#define GV_CHARACTER_FUN_STAT_NAMES(X, E) \
    X(E, Kills) X(E, Deaths) X(E, KillsPerDeath) X(E, GoldFound) X(E, TimePlayedMilliSeconds) \
    X(E, TimePlayedDays) X(E, MaxDamageDealt) X(E, MaxDamageTaken) X(E, StrongestMonsterDefeated) \
    X(E, StrongestMonsterDefeatedInfo) X(E, ToughestBattleWon) X(E, ToughestBattleWonInfo) \
    X(E, StrongestMonsterKilledBy) X(E, StrongestMonsterKilledByInfo) X(E, WeakestMonsterKilledBy) \
    X(E, WeakestMonsterKilledByInfo) X(E, QuestsSolved) X(E, MaxDamageDealtAtOnce) \
    X(E, MaxHealthHealed) X(E, RaidsOffensiveWon) X(E, RaidsOffensiveTotal) X(E, RaidsDefensiveWon) \
    X(E, RaidsDefensiveTotal) X(E, DestroyedByMonsters) X(E, BestTrapDisarmed) X(E, GemsFound) \
    X(E, TotalDamageTaken) X(E, PowerupsUsed) X(E, BonusScores)
// clang-format on
GV_ENUM_TABLE(CharacterFunStat, GV_CHARACTER_FUN_STAT_NAMES)
CharacterFunStat characterFunStatFromName(const String& name);
// Four records are each followed by an Info entry one higher: StrongestMonsterDefeated is 8 and
// its Info 9, and the pairs go on up to WeakestMonsterKilledByInfo at 15. The raid counts also
// come in pairs, won before total, with offensive at 19 and 20 and defensive at 21 and 22. Code
// that steps from one to the other by adding 1 relies on this order. An unknown name gives Kills
// (0).
String characterFunStatName(int value, bool translate = false);

// clang-format off
#define GV_COVENANT_STAT_NAMES(X, E) \
    X(E, GuardCosts) X(E, Free1) X(E, Free2) X(E, AbsoluteInfluence) X(E, MaxNPCs) \
    X(E, MaxLifeStone) X(E, People) X(E, Items) X(E, LifeStone) X(E, House) X(E, Money) \
    X(E, InfluenceAdventure) X(E, InfluenceCompetition) X(E, InfluenceWorld) \
    X(E, InfluenceTransferred)
// clang-format on
GV_ENUM_TABLE(CovenantStat, GV_COVENANT_STAT_NAMES)
CovenantStat covenantStatFromName(const String& name);

// clang-format off
#define GV_COVENANT_FUN_STAT_NAMES(X, E) \
    X(E, WorldsConquered) X(E, WorldsLost) X(E, WorldsAbandoned) X(E, WorldsAllyWin)
// clang-format on
GV_ENUM_TABLE(CovenantFunStat, GV_COVENANT_FUN_STAT_NAMES)
CovenantFunStat covenantFunStatFromName(const String& name);
// The numbers restart at 0 and mean something only together with the kind of stat: 0 is
// WorldsConquered here, Kills in CharacterFunStat and GuardCosts in CovenantStat. As these are
// plain enumerations that convert to int, the compiler won't object when a value of the wrong one
// is passed to this function.
String covenantFunStatName(int value, bool translate = false);

// clang-format off
#define GV_STAT_TYPE_NAMES(X, E) \
    X(E, Normal) X(E, Fun) X(E, Covenant) X(E, CovenantFun) X(E, PlayerCovenant) X(E, GlobalNormal) \
    X(E, GlobalFun) X(E, GlobalOther) X(E, Other)
// clang-format on
GV_ENUM_TABLE(StatType, GV_STAT_TYPE_NAMES)
StatType statTypeFromName(const String& name);

// clang-format off
#define GV_STAT_OTHER_INDEX_NAMES(X, E) \
    X(E, Health) X(E, MaxHealth) X(E, Power) X(E, MaxPower) X(E, TimedEvent) X(E, MaxTimedEvent) \
    X(E, CovenantHealth) X(E, CovenantMaxHealth) X(E, Dps) X(E, EquipmentWorth) \
    X(E, InventoryWorth) X(E, CovenantPower) X(E, CovenantMaxPower)
// clang-format on
GV_ENUM_TABLE(StatOtherIndex, GV_STAT_OTHER_INDEX_NAMES)
StatOtherIndex statOtherIndexFromName(const String& name);

// clang-format off
#define GV_MODEL_TYPE_NAMES(X, E) \
    X(E, 2d) X(E, 3d)
// clang-format on
GV_ENUM_TABLE(ModelType, GV_MODEL_TYPE_NAMES)
ModelType modelTypeFromName(const String& name);

// clang-format off
#define GV_ENTITY_STATE_NAMES(X, E) \
    X(E, Block) X(E, Parry) X(E, Deflection) X(E, Dodge) X(E, Evade) X(E, CriticalHit) X(E, Hit) \
    X(E, MinorDistraction) X(E, DecentDistraction) X(E, MajorDistraction) X(E, Stealthed) \
    X(E, EnemyBlock) X(E, EnemyParry) X(E, EnemyDeflection) X(E, EnemyDodge) X(E, EnemyEvade) \
    X(E, EnemyCriticalHit) X(E, EnemyHit) X(E, EnemyMinorDistraction) X(E, EnemyDecentDistraction) \
    X(E, EnemyMajorDistraction) X(E, EnemyStealthed) X(E, HasEnemies)
// clang-format on
GV_ENUM_TABLE(EntityState, GV_ENTITY_STATE_NAMES)
EntityState entityStateFromName(const String& name);
// The list holds the same eleven states twice, first for the entity and then for its enemy, so
// adding 11 moves between them: Block is 0 and EnemyBlock 11, Stealthed is 10 and EnemyStealthed
// 21. HasEnemies (22) has no counterpart. A state appended to one half would break that spacing.
// An unknown name gives Parry (1), not the first entry.
String entityStateName(int value, bool translate = false);

// clang-format off
#define GV_COVENANT_DIFFICULTY_LEVEL_NAMES(X, E) \
    X(E, Easy) X(E, Average) X(E, Hard) X(E, VeryHard)
// clang-format on
GV_ENUM_TABLE(CovenantDifficultyLevel, GV_COVENANT_DIFFICULTY_LEVEL_NAMES)
CovenantDifficultyLevel covenantDifficultyLevelFromName(const String& name);
// The levels ascend from Easy (0) to VeryHard (3), so they can be compared by size. A number
// outside that range gives an empty name and no report, so a caller that shows the text must allow
// for an empty one.
const String& covenantDifficultyLevelName(int value);

// clang-format off
#define GV_WORLD_DIFFICULTY_LEVEL_NAMES(X, E) \
    X(E, Normal) X(E, Champion) X(E, Elite) X(E, Legendary)
// clang-format on
GV_ENUM_TABLE(WorldDifficultyLevel, GV_WORLD_DIFFICULTY_LEVEL_NAMES)
WorldDifficultyLevel worldDifficultyLevelFromName(const String& name);
// A separate scale from the covenant difficulty, though both run from 0 to 3: 1 is Champion here
// and Average there. The parameter is an int, so passing a covenant level compiles and returns a
// plausible but wrong name.
const String& worldDifficultyLevelName(int value);

// clang-format off
#define GV_AVOIDANCE_TYPE_NAMES(X, E) \
    X(E, Miss) X(E, Block) X(E, Parry) X(E, Deflection) X(E, Dodge) X(E, Evade)
// clang-format on
GV_ENUM_TABLE(AvoidanceType, GV_AVOIDANCE_TYPE_NAMES)
const String& avoidanceTypeName(int value);

// clang-format off
#define GV_DYNAMIC_STAT_NAMES(X, E) \
    X(E, CriticalHit) X(E, CrushingBlow) X(E, StunningBlow) X(E, DeepWounds) X(E, ExtraDamage) \
    X(E, HealthChange) X(E, TotalTime) X(E, ExtraPowerGainChance) X(E, PowerGainMult) \
    X(E, HateChange) X(E, GeneralPower) X(E, CastTime) X(E, CriticalHeal) X(E, HealingHate) \
    X(E, SkillDamage) X(E, PowerNeeded) X(E, PowerRegen) X(E, HealthRegen) X(E, MagicCriticalHit) \
    X(E, MagicCrushingBlow) X(E, Attack) X(E, ScoreKillMult) X(E, ScoreItemMult) X(E, EscapeNotice) \
    X(E, ItemHealMult) X(E, ItemPowerGainMult)
// clang-format on
GV_ENUM_TABLE(DynamicStat, GV_DYNAMIC_STAT_NAMES)
String dynamicStatName(int value, bool translate = false);

// clang-format off
#define GV_SPEAKER_TYPE_NAMES(X, E) \
    X(E, Dolby) X(E, HeadPhones) X(E, Mono) X(E, Quad) X(E, Stereo) X(E, Surround) X(E, Dts) \
    X(E, Prologic2) X(E, Prologic2Interior)
// clang-format on
GV_ENUM_TABLE(SpeakerType, GV_SPEAKER_TYPE_NAMES)
const String& speakerTypeName(int value);

// clang-format off
#define GV_ITEM_RARITY_NAMES(X, E) \
    X(E, Normal) X(E, Common) X(E, Uncommon) X(E, Rare) X(E, VeryRare) X(E, Set) X(E, Unique) \
    X(E, Artifact)
// clang-format on
GV_ENUM_TABLE(ItemRarity, GV_ITEM_RARITY_NAMES)
String itemRarityName(int value, bool translate = false);

// clang-format off
#define GV_ANIMATION_PRIORITY_NAMES(X, E) \
    X(E, None) X(E, Override) X(E, Idle) X(E, IdleHidden) X(E, IdleSound) X(E, Movement) \
    X(E, ClientSideIdle) X(E, ClientSideIdleStealth) X(E, ClientSideMovement) X(E, Attak) \
    X(E, SpecialAttackStart) X(E, SpecialAttack) X(E, Dead) X(E, Dying) X(E, ServerControlled) \
    X(E, HighestPriority)
// clang-format on
GV_ENUM_TABLE(AnimationPriority, GV_ANIMATION_PRIORITY_NAMES)

#undef GV_ENUM_TABLE
#undef GV_ENUM_VALUE

// The six resistance stats match the damage types in order.
DamageType statToDamageType(CharacterStat stat);
// Both conversions shift by the value of ResistancePhysical, 97, so they hold only while the two
// groups keep the same order and have no gaps. Input outside the group is reported and becomes the
// physical entry; a caller can't tell that result from a real physical one, and must check
// beforehand if the difference matters.
CharacterStat damageTypeToStat(DamageType type);
