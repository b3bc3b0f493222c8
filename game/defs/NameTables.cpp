/*
 * Converts the game's enums to and from the names used in data. Each GV_ENUM_NAMES line expands a
 * list macro into an array of strings indexed by enum value, so the order of a list is the
 * numbering of its enum. The wrappers beside each array send names through fromName, which takes a
 * default, and values through nameOf for a reference or nameCopy for a copy that may be
 * translated. The last two functions map damage types to resistance stats by a fixed offset.
 */
#include "game/defs/NameTables.h"

#include "engine/core/EnumNames.h"
#include "engine/core/Report.h"

namespace {

// Both E and N are deduced, E from the default and N from the array, so a wrapper cannot pass a
// wrong table length.
template <class E, int N>
E fromName(const String& name, const String (&names)[N], E defaultValue, const char* enumName)
{
    // The lookup works on plain integers; the default goes along for a name that the table lacks,
    // and the cast brings the result back to the enum.
    return static_cast<E>(enumNameToNum(name, names, N, defaultValue, enumName, false));
}

// Values come from data and saves: out of range reads as an empty name.
template <int N>
const String& nameOf(const String (&names)[N], int value)
{
    // Static because callers get a reference, which must stay valid after the return.
    static const String empty;
    // For a table of 3 names, values 0 to 2 give an entry, while -1 and 3 give the empty name.
    return value >= 0 && value < N ? names[value] : empty;
}

// Returns by value, unlike nameOf, because a translated text is not an element of the table.
template <int N>
String nameCopy(const String (&names)[N], int value, bool translate)
{
    return fixedEnumNumToName(names, N, value, translate);
}

} // namespace

// Turns an id into its quoted spelling plus a comma, so renaming an id in a list also changes the
// text that data must use.
#define GV_ENUM_TEXT(E, id) #id,
// For DamageType this defines gDamageTypeNames with kDamageTypeCount strings. A list longer than
// the count fails to compile, but a shorter one compiles and leaves empty names at the end.
#define GV_ENUM_NAMES(E, LIST) const String g##E##Names[k##E##Count] = {LIST(GV_ENUM_TEXT, E)};

// The resistance stats in this list must stay one unbroken run in the order of the damage types,
// since statToDamageType and damageTypeToStat convert by subtraction and addition.
GV_ENUM_NAMES(CharacterStat, GV_CHARACTER_STAT_NAMES)
CharacterStat characterStatFromName(const String& name)
{
    return fromName(name, gCharacterStatNames, kCharacterStatNone, "CharacterStat");
}
// Takes an int rather than the enum, so a raw number can be passed without a cast.
String characterStatName(int value, bool translate)
{
    return nameCopy(gCharacterStatNames, value, translate);
}

GV_ENUM_NAMES(InventoryGroupIndex, GV_INVENTORY_GROUP_INDEX_NAMES)
InventoryGroupIndex inventoryGroupIndexFromName(const String& name)
{
    // Main is itself a group, so a caller cannot tell a name that fell back to the default from a
    // real "Main".
    return fromName(name, gInventoryGroupIndexNames, kInventoryGroupIndexMain, "InventoryGroupIndex");
}

GV_ENUM_NAMES(EquipedLocation, GV_EQUIPED_LOCATION_NAMES)
EquipedLocation equipedLocationFromName(const String& name)
{
    return fromName(name, gEquipedLocationNames, kEquipedLocationNone, "EquipedLocation");
}
// Returns the table's own string, so no copy is made and the reference lasts as long as the table.
const String& equipedLocationName(int value)
{
    return nameOf(gEquipedLocationNames, value);
}

GV_ENUM_NAMES(ItemType, GV_ITEM_TYPE_NAMES)
ItemType itemTypeFromName(const String& name)
{
    return fromName(name, gItemTypeNames, kItemTypeOther, "ItemType");
}
const String& itemTypeName(int value)
{
    return nameOf(gItemTypeNames, value);
}

GV_ENUM_NAMES(ItemSlotType, GV_ITEM_SLOT_TYPE_NAMES)
ItemSlotType itemSlotTypeFromName(const String& name)
{
    return fromName(name, gItemSlotTypeNames, kItemSlotTypeNone, "ItemSlotType");
}
const String& itemSlotTypeName(int value)
{
    return nameOf(gItemSlotTypeNames, value);
}

GV_ENUM_NAMES(StatusEffectType, GV_STATUS_EFFECT_TYPE_NAMES)
StatusEffectType statusEffectTypeFromName(const String& name)
{
    return fromName(name, gStatusEffectTypeNames, kStatusEffectTypeNormal, "StatusEffectType");
}

GV_ENUM_NAMES(StatusType, GV_STATUS_TYPE_NAMES)
StatusType statusTypeFromName(const String& name)
{
    return fromName(name, gStatusTypeNames, kStatusTypeNormal, "StatusType");
}

GV_ENUM_NAMES(SimpleEvent, GV_SIMPLE_EVENT_NAMES)
SimpleEvent simpleEventFromName(const String& name)
{
    return fromName(name, gSimpleEventNames, kSimpleEventNone, "SimpleEvent");
}

GV_ENUM_NAMES(MonsterRarity, GV_MONSTER_RARITY_NAMES)
MonsterRarity monsterRarityFromName(const String& name)
{
    // MonsterType::load reads its rarity here; a name that falls back to Normal also means that
    // the type gets no baseName.
    return fromName(name, gMonsterRarityNames, kMonsterRarityNormal, "MonsterRarity");
}
const String& monsterRarityName(int value)
{
    return nameOf(gMonsterRarityNames, value);
}

GV_ENUM_NAMES(TimedAction, GV_TIMED_ACTION_NAMES)
TimedAction timedActionFromName(const String& name)
{
    return fromName(name, gTimedActionNames, kTimedActionNone, "TimedAction");
}
String timedActionName(int value, bool translate)
{
    return nameCopy(gTimedActionNames, value, translate);
}

GV_ENUM_NAMES(ItemRequirement, GV_ITEM_REQUIREMENT_NAMES)
ItemRequirement itemRequirementFromName(const String& name)
{
    return fromName(name, gItemRequirementNames, kItemRequirementNone, "ItemRequirement");
}
const String& itemRequirementName(int value)
{
    return nameOf(gItemRequirementNames, value);
}

GV_ENUM_NAMES(MagicRequirement, GV_MAGIC_REQUIREMENT_NAMES)
MagicRequirement magicRequirementFromName(const String& name)
{
    return fromName(name, gMagicRequirementNames, kMagicRequirementNone, "MagicRequirement");
}

// MonsterType::load builds its BaseResistance and DamagePercent keys from this table, so renaming
// a damage type changes which keys are read from monster entries.
GV_ENUM_NAMES(DamageType, GV_DAMAGE_TYPE_NAMES)
DamageType damageTypeFromName(const String& name)
{
    // Physical, the default, is also what statToDamageType returns when it is given a stat that is
    // no resistance.
    return fromName(name, gDamageTypeNames, kDamageTypePhysical, "DamageType");
}
const String& damageTypeName(int value)
{
    return nameOf(gDamageTypeNames, value);
}

GV_ENUM_NAMES(ActorBehavior, GV_ACTOR_BEHAVIOR_NAMES)
ActorBehavior actorBehaviorFromName(const String& name)
{
    return fromName(name, gActorBehaviorNames, kActorBehaviorSleep, "ActorBehavior");
}
const String& actorBehaviorName(int value)
{
    return nameOf(gActorBehaviorNames, value);
}

GV_ENUM_NAMES(SkillType, GV_SKILL_TYPE_NAMES)
SkillType skillTypeFromName(const String& name)
{
    return fromName(name, gSkillTypeNames, kSkillTypeDirectDamage, "SkillType");
}

GV_ENUM_NAMES(CharacterFunStat, GV_CHARACTER_FUN_STAT_NAMES)
CharacterFunStat characterFunStatFromName(const String& name)
{
    // This enum has no None to fall back on here: an unmatched name becomes Kills, so a caller
    // that must detect bad names has to check the text itself.
    return fromName(name, gCharacterFunStatNames, kCharacterFunStatKills, "CharacterFunStat");
}
String characterFunStatName(int value, bool translate)
{
    return nameCopy(gCharacterFunStatNames, value, translate);
}

GV_ENUM_NAMES(CovenantStat, GV_COVENANT_STAT_NAMES)
CovenantStat covenantStatFromName(const String& name)
{
    return fromName(name, gCovenantStatNames, kCovenantStatGuardCosts, "CovenantStat");
}

GV_ENUM_NAMES(CovenantFunStat, GV_COVENANT_FUN_STAT_NAMES)
CovenantFunStat covenantFunStatFromName(const String& name)
{
    return fromName(name, gCovenantFunStatNames, kCovenantFunStatWorldsConquered, "CovenantFunStat");
}
String covenantFunStatName(int value, bool translate)
{
    return nameCopy(gCovenantFunStatNames, value, translate);
}

GV_ENUM_NAMES(StatType, GV_STAT_TYPE_NAMES)
StatType statTypeFromName(const String& name)
{
    return fromName(name, gStatTypeNames, kStatTypeNormal, "StatType");
}

// The default below is Health, a real entry, so an unmatched name is indistinguishable from it in
// the result.
GV_ENUM_NAMES(StatOtherIndex, GV_STAT_OTHER_INDEX_NAMES)
StatOtherIndex statOtherIndexFromName(const String& name)
{
    return fromName(name, gStatOtherIndexNames, kStatOtherIndexHealth, "StatOtherIndex");
}

GV_ENUM_NAMES(ModelType, GV_MODEL_TYPE_NAMES)
ModelType modelTypeFromName(const String& name)
{
    return fromName(name, gModelTypeNames, kModelType3d, "ModelType");
}

GV_ENUM_NAMES(EntityState, GV_ENTITY_STATE_NAMES)
EntityState entityStateFromName(const String& name)
{
    // Unmatched names become Parry, which is an ordinary state and not a marker for an error.
    return fromName(name, gEntityStateNames, kEntityStateParry, "EntityState");
}
String entityStateName(int value, bool translate)
{
    return nameCopy(gEntityStateNames, value, translate);
}

GV_ENUM_NAMES(CovenantDifficultyLevel, GV_COVENANT_DIFFICULTY_LEVEL_NAMES)
CovenantDifficultyLevel covenantDifficultyLevelFromName(const String& name)
{
    return fromName(name, gCovenantDifficultyLevelNames, kCovenantDifficultyLevelEasy, "CovenantDifficultyLevel");
}
const String& covenantDifficultyLevelName(int value)
{
    return nameOf(gCovenantDifficultyLevelNames, value);
}

GV_ENUM_NAMES(WorldDifficultyLevel, GV_WORLD_DIFFICULTY_LEVEL_NAMES)
WorldDifficultyLevel worldDifficultyLevelFromName(const String& name)
{
    return fromName(name, gWorldDifficultyLevelNames, kWorldDifficultyLevelNormal, "WorldDifficultyLevel");
}
const String& worldDifficultyLevelName(int value)
{
    return nameOf(gWorldDifficultyLevelNames, value);
}

// From here to SpeakerType and ItemRarity the enums convert from value to name only; there is no
// parser and so no default.
GV_ENUM_NAMES(AvoidanceType, GV_AVOIDANCE_TYPE_NAMES)
const String& avoidanceTypeName(int value)
{
    return nameOf(gAvoidanceTypeNames, value);
}

GV_ENUM_NAMES(DynamicStat, GV_DYNAMIC_STAT_NAMES)
String dynamicStatName(int value, bool translate)
{
    return nameCopy(gDynamicStatNames, value, translate);
}

GV_ENUM_NAMES(SpeakerType, GV_SPEAKER_TYPE_NAMES)
const String& speakerTypeName(int value)
{
    return nameOf(gSpeakerTypeNames, value);
}

GV_ENUM_NAMES(ItemRarity, GV_ITEM_RARITY_NAMES)
String itemRarityName(int value, bool translate)
{
    return nameCopy(gItemRarityNames, value, translate);
}

// Defines the table alone, so a user of it indexes it directly and must check the range, which
// nameOf does for the others.
GV_ENUM_NAMES(AnimationPriority, GV_ANIMATION_PRIORITY_NAMES)

DamageType statToDamageType(CharacterStat stat)
{
    // Both ends of the run are included. Anything outside is reported and answered with Physical,
    // so the caller still gets a usable type.
    if (stat < kCharacterStatResistancePhysical || stat > kCharacterStatResistanceMagic) {
        reportError("Can't convert Stat %d to a DamageType", static_cast<int>(stat));
        return kDamageTypePhysical;
    }
    // The stat two places after kCharacterStatResistancePhysical becomes damage type 2.
    return static_cast<DamageType>(stat - kCharacterStatResistancePhysical);
}

CharacterStat damageTypeToStat(DamageType type)
{
    // Guards the addition below, which would otherwise turn a bad type into some unrelated stat.
    if (type < kDamageTypePhysical || type > kDamageTypeMagic) {
        reportError("Can't convert DamageType %d to a stat", static_cast<int>(type));
        return kCharacterStatResistancePhysical;
    }
    // The inverse of statToDamageType: type 2 becomes the stat two places after
    // kCharacterStatResistancePhysical, and converting that back gives 2 again.
    return static_cast<CharacterStat>(static_cast<int>(type) + kCharacterStatResistancePhysical);
}
