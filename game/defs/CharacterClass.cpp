#include "game/defs/CharacterClass.h"

#include <cmath>

#include "engine/core/Saturate.h"
#include "game/defs/EntryRead.h"
#include "game/defs/GameDefinitions.h"
#include "game/defs/KeyFamily.h"

namespace {

// The attribute names Strength .. Spirit.
const String* attributeNames() { return gCharacterStatNames + kCharacterStatStrength; }

// The class of the entry named by BaseClass, among the classes loaded so far.
int findBaseClassIndex(const String& baseName)
{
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
    auto f = [&e](const char* key) { return e.getFloat(key, 0.0f); };
    auto i = [&e](const char* key) { return e.getInt(key, 0); };
    auto b = [&e](const char* key) { return e.getBool(key); };

    name = e.getString("Name");
    desc = e.getString("Desc");
    baseClassIndex = findBaseClassIndex(e.getString("BaseClass"));

    damageMultPerStr = f("DamageMultPerStr") / 100.0f;
    defensePerDex = f("DefensePerDex");
    attackPerDex = f("AttackPerDex");
    healthPerVit = f("HealthPerVit");
    powerPerInt = i("PowerPerInt");
    powerRegenPerInt = f("PowerRegenPerInt");
    criticalPerInt = f("CriticalPerInt");
    powerPerSpr = i("PowerPerSpr");
    healthRegenPerSpr = f("HealthRegenPerSpr");
    powerRegenPerSpr = f("PowerRegenPerSpr");
    resistancePerSpr = f("ResistancePerSpr");
    powerGainOnHit = f("PowerGainOnHit");
    powerGainOnCriticalHit = f("PowerGainOnCriticalHit");
    powerGainOnCrushingBlow = f("PowerGainOnCrushingBlow");
    powerGainOnDeepWounds = f("PowerGainOnDeepWounds");
    powerGainOnDamage = f("PowerGainOnDamage");
    powerGainOnBlockOrParry = f("PowerGainOnBlockOrParry");
    powerGainOnKill = f("PowerGainOnKill");
    powerRegenOutsideCombat = f("PowerRegenOutsideCombat");
    canRegenPower = b("CanRegenPower");
    canDrainPower = b("CanDrainPower");
    maxPowerOnLevelUp = b("MaxPowerOnLevelUp");
    maxPower = i("MaxPower");
    powerStart = i("PowerStart");
    powerRegen = i("PowerRegen");
    static const KeyFamily perLevelKeys("", attributeNames(), kAttributeCount, "PerLevel");
    for (int a = 0; a < kAttributeCount; ++a)
        perLevel[static_cast<size_t>(a)] = e.getInt(perLevelKeys[a], 0);

    powerName = e.getString("PowerName");
    static const DatabaseKey kPowerColor("PowerColor"), kDecreasingPowerColor("DecreasingPowerColor");
    powerColor = entry_read::readColor(e, kPowerColor);
    decreasingPowerColor = entry_read::readColor(e, kDecreasingPowerColor);
    powerDirection = b("PowerDirection");
    powerTimer = f("PowerTimer");
    powerDecay = f("PowerDecay");
    specificMissTypePercent = f("SpecificMissTypePercent");

    static const KeyFamily surfaceKeys("Surface", gEquipedLocationNames, kEquipedLocationCount);
    for (int l = 0; l < kEquipedLocationCount; ++l)
        surface[static_cast<size_t>(l)] = e.getInt(surfaceKeys[l], 0);

    // The trees are loaded before the classes; unknown names leave no gap.
    Array<String> trees;
    e.getStringValues("SkillTree", trees, true, false);
    skillTrees.clear();
    for (const String& tree : trees)
        if (SkillTree* found = gGameDefinitions ? gGameDefinitions->findSkillTree(tree) : nullptr)
            skillTrees.push_back(found);

    Array<String> values;
    e.getStringValues("ItemRequirement", values, true, false);
    itemRequirements.clear();
    for (const String& value : values)
        itemRequirements.push_back(itemRequirementFromName(value));

    combatPowerRegenMultiplier = f("CombatPowerRegenMultiplier");
    combatHealthRegenMultiplier = f("CombatHealthRegenMultiplier");
    basePowerRegen = f("BasePowerRegen");
    healthPerLevel = i("HealthPerLevel");
    modelName = e.getString("ModelName");
    radius = f("Radius");
    scale = f("Scale");
    male = b("Male");

    static const KeyFamily combatEffectKeys("CombatEffect", gAttackSoundTypeTable);
    for (int t = 0; t < combatEffectKeys.count() && t < kAttackSoundTypeCount; ++t)
        combatEffect[static_cast<size_t>(t)] = e.getString(combatEffectKeys[t]);

    static const KeyFamily baseKeys("Base", attributeNames(), kAttributeCount);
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
    return saturatingInt(std::floor(static_cast<float>(dexterity) * attackPerDex));
}

int CharacterClass::getDefenseFromDexterity(int dexterity) const
{
    return saturatingInt(std::floor(static_cast<float>(dexterity) * defensePerDex));
}

void CharacterClass::getCombatEffect(int attackSoundType, String& out) const
{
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
    if (requirement == kItemRequirementNone)
        return true;
    for (ItemRequirement r : itemRequirements)
        if (r == requirement)
            return true;
    return false;
}

SkillTree* CharacterClass::getSkillTree(int i) const
{
    return skillTrees.validIndex(i) ? skillTrees[static_cast<size_t>(i)] : nullptr;
}
