/*
 * Turns the names in data files into enumeration values and values back into names, and converts
 * between resistance stats and damage types. Macros stamp out a string array for each list in the
 * header and, where wanted, small public functions around it. Those functions pass their array to
 * one of three shared templates, which take its length from the array type, so no size is written
 * by hand. The arrays are constant, and the lookups here keep no other state than an empty string.
 */
#include "game/enums/NameTables.h"

#include "engine/core/EnumNames.h"
#include "engine/core/Report.h"

namespace {

// E is deduced from the default value alone. A default taken from another enumeration would make
// the result the wrong type, and the public function returning it would not compile.
template <class E, int N>
E fromName(const String& name, const String (&names)[N], E defaultValue, const char* enumName)
{
    // The lookup works in plain integers, so its result is cast back. The fallback and the
    // enumeration's name go along for a name that isn't found.
    return static_cast<E>(enumNameToNum(name, names, N, defaultValue, enumName, false));
}

// Values come from data and saves: out of range reads as an empty name.
template <int N>
const String& nameOf(const String (&names)[N], int value)
{
    // The function returns a reference, so the empty result must outlive the call; a local that is
    // not static would leave the caller with a dangling reference.
    static const String empty;
    // Both bounds are needed because the value is signed. With the six damage types, 5 gives
    // "Magic", while 6 and -1 give the empty string.
    return value >= 0 && value < N ? names[value] : empty;
}

// Returns a String by value, unlike nameOf, as the text may be a translation and not the table's
// own entry.
template <int N>
String nameCopy(const String (&names)[N], int value, bool translate)
{
    // No range check happens here; the length is passed on with the value.
    return fixedEnumNumToName(names, N, value, translate);
}

} // namespace

#define GV_ENUM_TEXT(E, id) #id,
// The array is sized by the count from the same list, so names and enumerators can't drift apart.
// The header's extern declaration must come first: a const array at namespace scope would
// otherwise be private to this source file.
#define GV_ENUM_NAMES(E, LIST) const String g##E##Names[k##E##Count] = {LIST(GV_ENUM_TEXT, E)};
// The enumeration's own identifier becomes the text handed to the lookup, so renaming a type also
// changes that text.
#define GV_FROM_NAME(E, function, defaultValue) \
    E function(const String& name) { return fromName(name, g##E##Names, defaultValue, #E); }
// For names shown or written as they stand. The caller gets the table's own string without a copy.
#define GV_NAME_REFERENCE(E, function) \
    const String& function(int value) { return nameOf(g##E##Names, value); }
// For names that may be translated. The default of false for translate is in the header's
// declaration, so it isn't repeated here.
#define GV_NAME_COPY(E, function) \
    String function(int value, bool translate) { return nameCopy(g##E##Names, value, translate); }

// Each enumeration gets only the functions listed under it. Some have no reverse lookup, and
// AnimationPriority has just its array. The fallback is not always None or the first value:
// EntityState falls back to Parry, which is 1, and ItemType to Other, its last entry.
GV_ENUM_NAMES(CharacterStat, GV_CHARACTER_STAT_NAMES)
GV_FROM_NAME(CharacterStat, characterStatFromName, kCharacterStatNone)
GV_NAME_COPY(CharacterStat, characterStatName)

GV_ENUM_NAMES(InventoryGroupIndex, GV_INVENTORY_GROUP_INDEX_NAMES)
GV_FROM_NAME(InventoryGroupIndex, inventoryGroupIndexFromName, kInventoryGroupIndexMain)

GV_ENUM_NAMES(EquipedLocation, GV_EQUIPED_LOCATION_NAMES)
GV_FROM_NAME(EquipedLocation, equipedLocationFromName, kEquipedLocationNone)
GV_NAME_REFERENCE(EquipedLocation, equipedLocationName)

GV_ENUM_NAMES(ItemType, GV_ITEM_TYPE_NAMES)
GV_FROM_NAME(ItemType, itemTypeFromName, kItemTypeOther)
GV_NAME_REFERENCE(ItemType, itemTypeName)

GV_ENUM_NAMES(ItemSlotType, GV_ITEM_SLOT_TYPE_NAMES)
GV_FROM_NAME(ItemSlotType, itemSlotTypeFromName, kItemSlotTypeNone)
GV_NAME_REFERENCE(ItemSlotType, itemSlotTypeName)

GV_ENUM_NAMES(StatusEffectType, GV_STATUS_EFFECT_TYPE_NAMES)
GV_FROM_NAME(StatusEffectType, statusEffectTypeFromName, kStatusEffectTypeNormal)

GV_ENUM_NAMES(StatusType, GV_STATUS_TYPE_NAMES)
GV_FROM_NAME(StatusType, statusTypeFromName, kStatusTypeNormal)

GV_ENUM_NAMES(SimpleEvent, GV_SIMPLE_EVENT_NAMES)
GV_FROM_NAME(SimpleEvent, simpleEventFromName, kSimpleEventNone)

GV_ENUM_NAMES(MonsterRarity, GV_MONSTER_RARITY_NAMES)
GV_FROM_NAME(MonsterRarity, monsterRarityFromName, kMonsterRarityNormal)
GV_NAME_REFERENCE(MonsterRarity, monsterRarityName)

GV_ENUM_NAMES(TimedAction, GV_TIMED_ACTION_NAMES)
GV_FROM_NAME(TimedAction, timedActionFromName, kTimedActionNone)
GV_NAME_COPY(TimedAction, timedActionName)

GV_ENUM_NAMES(ItemRequirement, GV_ITEM_REQUIREMENT_NAMES)
GV_FROM_NAME(ItemRequirement, itemRequirementFromName, kItemRequirementNone)
GV_NAME_REFERENCE(ItemRequirement, itemRequirementName)

GV_ENUM_NAMES(MagicRequirement, GV_MAGIC_REQUIREMENT_NAMES)
GV_FROM_NAME(MagicRequirement, magicRequirementFromName, kMagicRequirementNone)

GV_ENUM_NAMES(DamageType, GV_DAMAGE_TYPE_NAMES)
GV_FROM_NAME(DamageType, damageTypeFromName, kDamageTypePhysical)
GV_NAME_REFERENCE(DamageType, damageTypeName)

GV_ENUM_NAMES(ActorBehavior, GV_ACTOR_BEHAVIOR_NAMES)
GV_FROM_NAME(ActorBehavior, actorBehaviorFromName, kActorBehaviorSleep)
GV_NAME_REFERENCE(ActorBehavior, actorBehaviorName)

GV_ENUM_NAMES(SkillType, GV_SKILL_TYPE_NAMES)
GV_FROM_NAME(SkillType, skillTypeFromName, kSkillTypeDirectDamage)

GV_ENUM_NAMES(CharacterFunStat, GV_CHARACTER_FUN_STAT_NAMES)
GV_FROM_NAME(CharacterFunStat, characterFunStatFromName, kCharacterFunStatKills)
GV_NAME_COPY(CharacterFunStat, characterFunStatName)

GV_ENUM_NAMES(CovenantStat, GV_COVENANT_STAT_NAMES)
GV_FROM_NAME(CovenantStat, covenantStatFromName, kCovenantStatGuardCosts)

GV_ENUM_NAMES(CovenantFunStat, GV_COVENANT_FUN_STAT_NAMES)
GV_FROM_NAME(CovenantFunStat, covenantFunStatFromName, kCovenantFunStatWorldsConquered)
GV_NAME_COPY(CovenantFunStat, covenantFunStatName)

GV_ENUM_NAMES(StatType, GV_STAT_TYPE_NAMES)
GV_FROM_NAME(StatType, statTypeFromName, kStatTypeNormal)

GV_ENUM_NAMES(StatOtherIndex, GV_STAT_OTHER_INDEX_NAMES)
GV_FROM_NAME(StatOtherIndex, statOtherIndexFromName, kStatOtherIndexHealth)

GV_ENUM_NAMES(ModelType, GV_MODEL_TYPE_NAMES)
GV_FROM_NAME(ModelType, modelTypeFromName, kModelType3d)

GV_ENUM_NAMES(EntityState, GV_ENTITY_STATE_NAMES)
GV_FROM_NAME(EntityState, entityStateFromName, kEntityStateParry)
GV_NAME_COPY(EntityState, entityStateName)

GV_ENUM_NAMES(CovenantDifficultyLevel, GV_COVENANT_DIFFICULTY_LEVEL_NAMES)
GV_FROM_NAME(CovenantDifficultyLevel, covenantDifficultyLevelFromName, kCovenantDifficultyLevelEasy)
GV_NAME_REFERENCE(CovenantDifficultyLevel, covenantDifficultyLevelName)

GV_ENUM_NAMES(WorldDifficultyLevel, GV_WORLD_DIFFICULTY_LEVEL_NAMES)
GV_FROM_NAME(WorldDifficultyLevel, worldDifficultyLevelFromName, kWorldDifficultyLevelNormal)
GV_NAME_REFERENCE(WorldDifficultyLevel, worldDifficultyLevelName)

GV_ENUM_NAMES(AvoidanceType, GV_AVOIDANCE_TYPE_NAMES)
GV_NAME_REFERENCE(AvoidanceType, avoidanceTypeName)

GV_ENUM_NAMES(DynamicStat, GV_DYNAMIC_STAT_NAMES)
GV_NAME_COPY(DynamicStat, dynamicStatName)

GV_ENUM_NAMES(SpeakerType, GV_SPEAKER_TYPE_NAMES)
GV_NAME_REFERENCE(SpeakerType, speakerTypeName)

GV_ENUM_NAMES(ItemRarity, GV_ITEM_RARITY_NAMES)
GV_NAME_COPY(ItemRarity, itemRarityName)

GV_ENUM_NAMES(AnimationPriority, GV_ANIMATION_PRIORITY_NAMES)

DamageType statToDamageType(CharacterStat stat)
{
    // The six resistances are consecutive, from 97 to 102, so two comparisons cover the whole
    // valid range.
    if (stat < kCharacterStatResistancePhysical || stat > kCharacterStatResistanceMagic) {
        reportError("Can't convert Stat %d to a DamageType", static_cast<int>(stat));
        // After the report the caller still gets a usable type, so a bad stat is treated as
        // physical and the program goes on.
        return kDamageTypePhysical;
    }
    // Subtracting the first resistance leaves the damage type: ResistancePoison is 100, and 100 -
    // 97 = 3, which is Poison.
    return static_cast<DamageType>(stat - kCharacterStatResistancePhysical);
}

// The inverse of statToDamageType for the six valid types; converting there and back gives the
// starting value.
CharacterStat damageTypeToStat(DamageType type)
{
    // kDamageTypeCount, which is 6, fails this test too. Without it, 6 + 97 would give 103, the
    // stat ExtraMoney.
    if (type < kDamageTypePhysical || type > kDamageTypeMagic) {
        reportError("Can't convert DamageType %d to a stat", static_cast<int>(type));
        return kCharacterStatResistancePhysical;
    }
    // The cast to int makes the sum a plain integer addition: Fire is 1, and 1 + 97 = 98,
    // ResistanceFire.
    return static_cast<CharacterStat>(static_cast<int>(type) + kCharacterStatResistancePhysical);
}
