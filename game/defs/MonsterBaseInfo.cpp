/*
 * Loads a monster class's starting numbers and growth per level, then works out its attributes,
 * damage, armor and resistance at a given level. Loading by name only chooses the entry and passes
 * it to the other load, which reads the numbers. The getters share one rounding rule through
 * levelled.
 */
#include "game/defs/MonsterBaseInfo.h"

#include <cstdint>

#include "engine/core/Saturate.h"
#include "engine/database/Database.h"
#include "game/defs/KeyFamily.h"
#include "game/enums/NameTables.h"

namespace {

// The integer part of level x perLevel, added to base. The product is a float
// product: 10 x 0.7 must come to 7, as it does in float arithmetic.
int levelled(float base, float perLevel, int level)
{
    const float product = static_cast<float>(level) * perLevel;
    // Growth loses its fraction before the base is added: base 5.5 with 0.5 per level at level 3
    // gives 1 + 5.5, hence 6, where adding first would give 7.
    const float grown = static_cast<float>(saturatingInt(product));
    return saturatingInt(grown + base);
}

} // namespace

void MonsterBaseInfo::load(const String& monsterClassName)
{
    if (!gDatabase)
        return;
    // A class without an entry of its own uses the common NPC one. If that is missing too, the
    // numbers stay as they were.
    const DatabaseEntry* e = gDatabase->findEntry("MonsterAttributes" + monsterClassName);
    if (!e)
        e = gDatabase->findEntry("MonsterAttributesNpcBase");
    if (e)
        load(*e);
}

void MonsterBaseInfo::load(const DatabaseEntry& e)
{
    // Shifted so that index 0 is Strength, which matches the indexes of base and perLevel. This
    // needs the attributes to follow one another in the stat names.
    const String* names = gCharacterStatNames + kCharacterStatStrength;
    static const KeyFamily baseKeys("Base", names, kAttributeCount);
    static const KeyFamily perLevelKeys("", names, kAttributeCount, "PerLevel");
    for (int i = 0; i < kAttributeCount; ++i) {
        // An absent key reads as 0, so an attribute without a growth key stays at its base on
        // every level.
        base[static_cast<size_t>(i)] = e.getInt(baseKeys[i], 0);
        perLevel[static_cast<size_t>(i)] = e.getFloat(perLevelKeys[i], 0.0f);
    }
    minDamage = e.getFloat("MinDamage", 0.0f);
    maxDamage = e.getFloat("MaxDamage", 0.0f);
    minDamagePerLevel = e.getFloat("MinDamagePerLevel", 0.0f);
    maxDamagePerLevel = e.getFloat("MaxDamagePerLevel", 0.0f);
    baseArmor = e.getFloat("BaseArmor", 0.0f);
    armorPerLevel = e.getFloat("ArmorPerLevel", 0.0f);
    baseResistance = e.getFloat("BaseResistance", 0.0f);
    resistancePerLevel = e.getFloat("ResistancePerLevel", 0.0f);
}

int MonsterBaseInfo::getAttribute(int i, int level) const
{
    if (i < 0 || i >= kAttributeCount)
        return 0;
    const size_t a = static_cast<size_t>(i);
    return levelled(static_cast<float>(base[a]), perLevel[a], level);
}

int MonsterBaseInfo::getMinDamage(int level) const { return levelled(minDamage, minDamagePerLevel, level); }

int MonsterBaseInfo::getMaxDamage(int level) const { return levelled(maxDamage, maxDamagePerLevel, level); }

int MonsterBaseInfo::getArmor(int level) const { return levelled(baseArmor, armorPerLevel, level); }

int MonsterBaseInfo::getResistance(int level) const { return levelled(baseResistance, resistancePerLevel, level); }
