// Classes, monster records, attachments and status effects made from a damaged
// or hostile database file, then asked for every value at the edges of their
// inputs: levels, indices, health fractions and the effects' description texts.
#include <climits>
#include <cstddef>
#include <cstdint>

#include "engine/core/ColorSystem.h"
#include "engine/core/RandomSystem.h"
#include "engine/core/Report.h"
#include "fuzz/game/FuzzDatabase.h"
#include "game/defs/Attachment.h"
#include "game/defs/CharacterClass.h"
#include "game/defs/DamageList.h"
#include "game/defs/GameDefinitions.h"
#include "game/defs/Money.h"
#include "game/defs/MonsterArchetype.h"
#include "game/defs/MonsterBaseInfo.h"
#include "game/defs/MonsterType.h"
#include "game/defs/StatusEffectBase.h"

namespace {

// Also used as money and damage amounts in askValueTypes, so a value added here reaches those sums
// as well.
const int kLevels[] = {INT_MIN, -1, 0, 1, 2, 37, 100000, INT_MAX};
const int kIndices[] = {INT_MIN, -1, 0, 4, 5, 17, 18, 25, 26, 113, 114, INT_MAX};

// The results are dropped: the calls only have to return for any index and level, with class
// records built from the input.
void askClasses(const GameDefinitions& d)
{
    for (int c = 0; c < d.getNumCharacterClasses(); ++c) {
        const CharacterClass& k = *d.getCharacterClass(c);
        String text;
        for (int i : kIndices) {
            k.getSurface(i);
            k.getBaseAttribute(i);
            k.getCombatEffect(i, text);
            k.canUseItemRequirement(i);
            k.getSkillTree(i);
            k.getAttackFromDexterity(i);
            k.getDefenseFromDexterity(i);
        }
        // Looked up by the class's index and possibly null, so the level and index loops below
        // test it before each use.
        const MonsterBaseInfo* info = d.getMonsterBaseInfo(c);
        for (int level : kLevels)
            for (int i : kIndices)
                if (info) {
                    info->getAttribute(i, level);
                    info->getMinDamage(level);
                    info->getArmor(level);
                }
        d.getMonsterClassName(c);
    }
    for (int level : kLevels)
        d.getResistanceFactor(1e30f, level);
}

void askMonsters(const GameDefinitions& d)
{
    Array<MonsterType*> types;
    for (int level : kLevels) {
        for (int mode : {0, 1, 5, 6}) {
            const int n = d.countMonsterTypesForLevel(level, mode);
            // Asks with the count itself, one past the last index of a zero-based list, and then
            // with 0, which is also past the end when the count is 0.
            d.getMonsterTypeForLevel(level, n, mode);
            d.getMonsterTypeForLevel(level, 0, mode);
        }
        // 62 is 2 + 4 + 8 + 16 + 32, so the last round asks for all the single flags before it at
        // once.
        for (int flags : {0, 2, 4, 8, 16, 32, 62})
            d.collectMonsterTypes(flags, types, level, INT_MAX);
    }
    for (int a = 0; a < d.getNumMonsterArchetypes(); ++a) {
        const MonsterArchetype& archetype = *d.getMonsterArchetype(a);
        String text;
        // Covers both ends of the 0 to 1 range, a value just under full, and values well outside
        // it on either side.
        for (float h : {-1.0f, 0.0f, 0.25f, 0.999f, 1.0f, 2.0f, 1e30f})
            archetype.getSkillWait(h);
        archetype.getAttackTime();
        for (int i : kIndices) {
            archetype.getAttackSound(i, text);
            archetype.getCombatEffect(i, text);
        }
        for (int level : kLevels)
            archetype.getRandomMonsterType(level);
        for (const Attachment* attachment : archetype.attachments)
            const_cast<Attachment*>(attachment)->pickRandom();
    }
    for (int t = 0; t < d.getNumMonsterTypes(); ++t) {
        const MonsterType& type = *d.getMonsterType(t);
        type.getRandomUniqueVersion();
        type.getFactionName();
        for (int i : kIndices)
            type.getUniqueVersion(i);
        type.getXpMult();
    }
}

// Walks every status effect entry of the database. The class may be null, and the caller makes one
// pass with a class and one without, so the description code meets both.
void askStatusEffects(const CharacterClass* characterClass)
{
    for (DatabaseEntry* e = gDatabase->getFirstEntryOfType(kDatabaseEntryTypeStatusEffect); e;
         e = gDatabase->getNextEntryOfType(e)) {
        for (int level : kLevels) {
            // Made afresh for each level, because the calls at the end of the loop work on the
            // effect itself and would otherwise carry over into the next level.
            StatusEffectBase effect;
            effect.loadWithLevel(e, level);
            StatusEffectBase perLevel;
            // Needs the effect loaded first, since its perLevelEntry is what this one is read
            // from.
            perLevel.loadWithLevel(effect.perLevelEntry, 1);
            // Eight load levels times eight asked levels make 64 rounds for each entry, which is
            // part of why the input size is kept small.
            for (int at : kLevels) {
                effect.getDescription(&perLevel, at, at, characterClass);
                effect.getTotalTime(&perLevel, at);
                effect.getStrengthEffect(static_cast<float>(at), level);
            }
            effect.getDescription(characterClass);
            effect.getPointsValue();
            effect.matchesGroup(&perLevel);
            float sum = 0.0f;
            for (int i : kIndices) {
                effect.getDamageMult(i);
                effect.addDynamicStatChange(false, i, sum);
                effect.getDefendingDynamicStatMult(i);
            }
            // Kept after the getters, so the descriptions and values above come from the effect as
            // loaded. The two weaken calls then act one after the other on the same scaled effect.
            effect.scaleByStrength(3.0f);
            effect.reduceHealthChange(1e30f);
            effect.weaken(INT_MIN);
            effect.weaken(INT_MAX);
        }
    }
}

// Takes nothing from the input, so these calls are the same on every run.
void askValueTypes()
{
    for (int amount : kLevels) {
        formatMoneyShort(amount);
        formatMoneyLong(amount);
        formatMoneySlash(amount);
        joinMoney(amount, amount, amount);
        // Halved before the sign is turned, because -INT_MIN does not fit an int: INT_MIN / 2 is
        // -1073741824 and its negative fits. For positive amounts the second value is below the
        // first, as with 37 and -18.
        DamageList list(amount, -(amount / 2), kDamageTypeFire);
        // The same damage type as the list already holds, so with an amount of INT_MAX the two
        // together exceed the int range.
        list.add(INT_MAX, INT_MAX, kDamageTypeFire);
        list.scale(1e30f);
        int min, max;
        list.getTotals(min, max);
        list.rollTotal();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Lines are expected by the thousand; only a crash or a sanitizer report counts.
    static bool ready = (setReportSink([](int, const String&) {}), ColorSystem::create(), RandomSystem::create(), true);
    (void)ready;
    // Returns before the definitions are created, so there is nothing to destroy on this path.
    if (size > 16384)
        return 0;
    createFuzzDefinitions(reinterpret_cast<const char*>(data), size, 1);
    askClasses(*gGameDefinitions);
    askMonsters(*gGameDefinitions);
    askStatusEffects(gGameDefinitions->getCharacterClass(0));
    askStatusEffects(nullptr);
    askValueTypes();
    // Drops the definitions and the database, so the next input starts from its own text alone;
    // the colour and random systems stay for the whole process.
    destroyFuzzDefinitions();
    return 0;
}
