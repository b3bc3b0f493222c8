/*
 * Fills a character class from its database entry and answers questions about it. One table of
 * keys covers the plain fields, while key families built from name tables fill the arrays indexed
 * by attribute, equipment location or attack sound type. Base class and skill trees are looked up
 * in the game definitions while reading, so they must be loaded before the class that names them.
 * The getters take an index from the caller and give 0, null or an empty text when it is out of
 * range.
 */
#include "game/defs/CharacterClass.h"

#include <cmath>

#include "engine/core/Saturate.h"
#include "game/defs/EntryRead.h"
#include "game/defs/GameDefinitions.h"
#include "game/defs/KeyFamily.h"

using namespace entry_read;

// The fields read straight from a key of the entry; Percent ones are stored as fractions.
// clang-format off
#define GV_CHARACTER_CLASS_KEYS(X) \
    X(Text, name, Name) \
    X(Text, desc, Desc) \
    X(Percent, damageMultPerStr, DamageMultPerStr) \
    X(Float, defensePerDex, DefensePerDex) \
    X(Float, attackPerDex, AttackPerDex) \
    X(Float, healthPerVit, HealthPerVit) \
    X(Int, powerPerInt, PowerPerInt) \
    X(Float, powerRegenPerInt, PowerRegenPerInt) \
    X(Float, criticalPerInt, CriticalPerInt) \
    X(Int, powerPerSpr, PowerPerSpr) \
    X(Float, healthRegenPerSpr, HealthRegenPerSpr) \
    X(Float, powerRegenPerSpr, PowerRegenPerSpr) \
    X(Float, resistancePerSpr, ResistancePerSpr) \
    X(Float, powerGainOnHit, PowerGainOnHit) \
    X(Float, powerGainOnCriticalHit, PowerGainOnCriticalHit) \
    X(Float, powerGainOnCrushingBlow, PowerGainOnCrushingBlow) \
    X(Float, powerGainOnDeepWounds, PowerGainOnDeepWounds) \
    X(Float, powerGainOnDamage, PowerGainOnDamage) \
    X(Float, powerGainOnBlockOrParry, PowerGainOnBlockOrParry) \
    X(Float, powerGainOnKill, PowerGainOnKill) \
    X(Float, powerRegenOutsideCombat, PowerRegenOutsideCombat) \
    X(Bool, canRegenPower, CanRegenPower) \
    X(Bool, canDrainPower, CanDrainPower) \
    X(Bool, maxPowerOnLevelUp, MaxPowerOnLevelUp) \
    X(Int, maxPower, MaxPower) \
    X(Int, powerStart, PowerStart) \
    X(Int, powerRegen, PowerRegen) \
    X(Text, powerName, PowerName) \
    X(Color, powerColor, PowerColor) \
    X(Color, decreasingPowerColor, DecreasingPowerColor) \
    X(Bool, powerDirection, PowerDirection) \
    X(Float, powerTimer, PowerTimer) \
    X(Float, powerDecay, PowerDecay) \
    X(Float, specificMissTypePercent, SpecificMissTypePercent) \
    X(Float, combatPowerRegenMultiplier, CombatPowerRegenMultiplier) \
    X(Float, combatHealthRegenMultiplier, CombatHealthRegenMultiplier) \
    X(Float, basePowerRegen, BasePowerRegen) \
    X(Int, healthPerLevel, HealthPerLevel) \
    X(Text, modelName, ModelName) \
    X(Float, radius, Radius) \
    X(Float, scale, Scale) \
    X(Bool, male, Male)
// clang-format on

namespace {

// The attribute names Strength .. Spirit.
const String* attributeNames() { return gCharacterStatNames + kCharacterStatStrength; }

// The class of the entry named by BaseClass, among the classes loaded so far.
int findBaseClassIndex(const String& baseName)
{
    // Takes two steps because BaseClass holds the name of an entry, while classes are found by
    // that entry's Name value. Gives -1 when the entry is unknown or its class is not loaded yet.
    if (!gDatabase || !gGameDefinitions)
        return -1;
    const DatabaseEntry* base = gDatabase->findEntry(baseName);
    if (!base)
        return -1;
    const CharacterClass* c = gGameDefinitions->findCharacterClass(base->getString("Name"));
    return c ? c->classIndex : -1;
}

} // namespace

void CharacterClass::readDefinition(DatabaseEntry* entry)
{
    if (!entry)
        return;
    const DatabaseEntry& e = *entry;
    // Serves the Percent rows of the key table and so has to be declared before them; a value of
    // 15 is stored as 0.15.
    auto readPercent = [](const DatabaseEntry& from, const DatabaseKey& key) { return readFloat(from, key) / 100.0f; };
    GV_CHARACTER_CLASS_KEYS(GV_ENTRY_READ_ROW)

    static const DatabaseKey kBaseClass("BaseClass");
    baseClassIndex = findBaseClassIndex(e.getString(kBaseClass));
    // Each key is the attribute name with the suffix, such as StrengthPerLevel. Being static, the
    // family is built once, on the first call, and shared by all classes.
    static const KeyFamily perLevelKeys("", attributeNames(), kAttributeCount, "PerLevel");
    for (int a = 0; a < kAttributeCount; ++a)
        perLevel[static_cast<size_t>(a)] = e.getInt(perLevelKeys[a], 0);

    static const KeyFamily surfaceKeys("Surface", gEquipedLocationNames, kEquipedLocationCount);
    for (int l = 0; l < kEquipedLocationCount; ++l)
        surface[static_cast<size_t>(l)] = e.getInt(surfaceKeys[l], 0);

    // The trees are loaded before the classes; unknown names leave no gap.
    Array<String> trees;
    e.getStringValues("SkillTree", trees, true, false);
    // Emptied first, so reading a definition again does not append to the old list. Dropped names
    // close up: if the second of three trees is unknown, the third gets index 1.
    skillTrees.clear();
    for (const String& tree : trees)
        if (SkillTree* found = gGameDefinitions ? gGameDefinitions->findSkillTree(tree) : nullptr)
            skillTrees.push_back(found);

    Array<String> values;
    e.getStringValues("ItemRequirement", values, true, false);
    // Unlike the trees, each value adds one requirement, whatever its name converts to.
    itemRequirements.clear();
    for (const String& value : values)
        itemRequirements.push_back(itemRequirementFromName(value));

    static const KeyFamily combatEffectKeys("CombatEffect", gAttackSoundTypeTable);
    // Bounded by both the name table and the array, so a difference in their lengths cannot lead
    // outside either.
    for (int t = 0; t < combatEffectKeys.count() && t < kAttackSoundTypeCount; ++t)
        combatEffect[static_cast<size_t>(t)] = e.getString(combatEffectKeys[t]);

    static const KeyFamily baseKeys("Base", attributeNames(), kAttributeCount);
    // Gives the list its full length before the loop writes by index.
    baseAttributes.assign(kAttributeCount, 0);
    for (int a = 0; a < kAttributeCount; ++a)
        baseAttributes[static_cast<size_t>(a)] = e.getInt(baseKeys[a], 0);
}

int CharacterClass::getSurface(int location) const
{
    return location >= 0 && location < kEquipedLocationCount ? surface[static_cast<size_t>(location)] : 0;
}

int CharacterClass::getAttackFromDexterity(int dexterity) const
{
    // Rounds down, not towards zero: 15 dexterity at 0.5 each is 7.5 and gives 7, while -7.5 would
    // give -8. The conversion goes through saturatingInt because a plain cast of a float outside
    // the int range is undefined.
    return saturatingInt(std::floor(static_cast<float>(dexterity) * attackPerDex));
}

int CharacterClass::getDefenseFromDexterity(int dexterity) const
{
    return saturatingInt(std::floor(static_cast<float>(dexterity) * defensePerDex));
}

void CharacterClass::getCombatEffect(int attackSoundType, String& out) const
{
    // An unknown type clears the text, so the caller never keeps what an earlier call left in it.
    if (attackSoundType >= 0 && attackSoundType < kAttackSoundTypeCount)
        out = combatEffect[static_cast<size_t>(attackSoundType)];
    else
        out.clear();
}

int CharacterClass::getBaseAttribute(int i) const
{
    return baseAttributes.validIndex(i) ? baseAttributes[static_cast<size_t>(i)] : 0;
}

bool CharacterClass::canUseItemRequirement(int requirement) const
{
    // An item without a requirement suits every class, so this comes before the search; a class
    // with an empty list can use only such items.
    if (requirement == kItemRequirementNone)
        return true;
    for (ItemRequirement r : itemRequirements)
        if (r == requirement)
            return true;
    return false;
}

SkillTree* CharacterClass::getSkillTree(int i) const
{
    // The index counts the trees that were found, not the SkillTree values of the entry.
    return skillTrees.validIndex(i) ? skillTrees[static_cast<size_t>(i)] : nullptr;
}
