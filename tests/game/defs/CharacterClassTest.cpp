/*
 * Loads small definition databases and checks what the character classes and per-class monster
 * values look like afterwards. Three tests load the same "classes" fixture and address classes by
 * index, so they depend on its five classes and their order. The last one loads a single inline
 * class to see what is left when no monster values are given. Each test reads through the global
 * definitions, so the load has to come first. Much of the checking is at the edges: indices out of
 * range, names not found and fallbacks.
 */
#include <gtest/gtest.h>

#include "CreatureDefsFixture.h"
#include "game/defs/CharacterClass.h"
#include "game/defs/MonsterBaseInfo.h"

namespace {

} // namespace

TEST_F(CreatureDefsTest, ClassReadsItsValues)
{
    loadFixture("classes");
    // One unknown requirement name is reported, yet the load goes on and all five classes exist.
    EXPECT_EQ(capture.errors(), std::vector<String>{"Unknown ItemRequirement name Sideways\n"});
    ASSERT_EQ(gGameDefinitions->getNumCharacterClasses(), 5);
    const CharacterClass* warden = gGameDefinitions->getCharacterClass(0);
    ASSERT_NE(warden, nullptr);
    EXPECT_EQ(warden->name, "$$Warden$$");
    EXPECT_FLOAT_EQ(warden->damageMultPerStr, 0.5f);
    EXPECT_EQ(warden->getAttackFromDexterity(5), 7);
    EXPECT_EQ(warden->getDefenseFromDexterity(5), 3);
    // Results round down, not toward zero: 5 gives 7, but -5 gives -8 where truncation would give
    // -7.
    EXPECT_EQ(warden->getAttackFromDexterity(-5), -8);
    EXPECT_EQ(warden->maxPower, -1);
    EXPECT_EQ(warden->powerStart, -1);
    EXPECT_EQ(warden->powerName, "$$Resolve$$");
    EXPECT_FLOAT_EQ(warden->powerColor.r, 1.0f);
    EXPECT_FLOAT_EQ(warden->powerColor.b, 0.0f);
    EXPECT_FLOAT_EQ(warden->decreasingPowerColor.g, 0.25f);
    EXPECT_EQ(warden->perLevel[0], 2);
    EXPECT_EQ(warden->perLevel[4], 1);
    EXPECT_TRUE(warden->male);

    // Indices from callers are checked.
    EXPECT_EQ(warden->getSurface(kEquipedLocationHead), 3);
    // None is a real slot with its own surface; only values outside the table, such as Count and
    // -1, give 0.
    EXPECT_EQ(warden->getSurface(kEquipedLocationNone), 9);
    EXPECT_EQ(warden->getSurface(kEquipedLocationCount), 0);
    EXPECT_EQ(warden->getSurface(-1), 0);
    EXPECT_EQ(warden->getBaseAttribute(0), 12);
    EXPECT_EQ(warden->getBaseAttribute(4), 4);
    EXPECT_EQ(warden->getBaseAttribute(5), 0);
    EXPECT_EQ(warden->getBaseAttribute(-1), 0);
    String effect = "old";
    warden->getCombatEffect(kAttackSoundTypeBlock, effect);
    EXPECT_EQ(effect, "ShieldSpark");
    // The string still holds ShieldSpark from the call above, so this proves that a type out of
    // range clears the output instead of leaving it untouched.
    warden->getCombatEffect(kAttackSoundTypeCount, effect);
    EXPECT_EQ(effect, "");
    EXPECT_EQ(warden->getSkillTree(-1), nullptr);
    EXPECT_EQ(warden->getSkillTree(warden->getSkillTreeCount()), nullptr);

    EXPECT_TRUE(warden->canUseItemRequirement(kItemRequirementShield));
    EXPECT_FALSE(warden->canUseItemRequirement(kItemRequirementArmorPlate));
    const CharacterClass* later = gGameDefinitions->getCharacterClass(3);
    EXPECT_TRUE(later->itemRequirements.empty());
    EXPECT_TRUE(later->canUseItemRequirement(kItemRequirementNone));
    EXPECT_EQ(later->maxPower, 0);
}

TEST_F(CreatureDefsTest, BaseClassesAndClassLookups)
{
    loadFixture("classes");
    const GameDefinitions& d = *gGameDefinitions;
    // Without BaseClass a class is its own base; a base later in the database is not found.
    EXPECT_EQ(d.getCharacterClass(0)->getBaseClassIndex(), 0);
    EXPECT_EQ(d.getCharacterClass(1)->baseClassIndex, 0);
    EXPECT_EQ(d.getCharacterClass(1)->getBaseClassIndex(), 0);
    // The field keeps -1 for a base that was not found, while the getter falls back to the class's
    // own index, here 2.
    EXPECT_EQ(d.getCharacterClass(2)->baseClassIndex, -1);
    EXPECT_EQ(d.getCharacterClass(2)->getBaseClassIndex(), 2);

    EXPECT_EQ(d.getCharacterClass(-1), nullptr);
    EXPECT_EQ(d.getCharacterClass(5), nullptr);
    EXPECT_EQ(d.findCharacterClass("$$VETERAN$$"), d.getCharacterClass(1));
    // An unknown name gives 0, which is also the first class's index, so the result alone cannot
    // tell a miss from a hit.
    EXPECT_EQ(d.getCharacterClassIndex("nobody"), 0);
    EXPECT_EQ(d.findCharacterClassByEntryName("classlater"), d.getCharacterClass(3));
    EXPECT_EQ(d.getCharacterClassIndexByEntryName("ClassLater"), 3);
    EXPECT_EQ(d.getGenericMonsterClassIndex(), 4);
    EXPECT_EQ(d.getCharacterClassName(1, true), "Veteran");
    EXPECT_EQ(d.getCharacterClassName(1, false), "$$Veteran$$");
    EXPECT_EQ(d.getCharacterClassName(9, false), "");
    EXPECT_EQ(d.getMonsterClassName(1), "VeteranWarden");
    EXPECT_EQ(d.getMonsterClassName(4), "MonsterGeneric");
    EXPECT_EQ(d.getMonsterClassName(-1), "");
}

TEST_F(CreatureDefsTest, MonsterBaseInfoPerClassWithFallback)
{
    loadFixture("classes");
    const GameDefinitions& d = *gGameDefinitions;
    const MonsterBaseInfo* warden = d.getMonsterBaseInfo(0);
    ASSERT_NE(warden, nullptr);
    EXPECT_EQ(warden->getAttribute(0, 3), 14);
    // 10 x 0.7 is 7 in float arithmetic.
    EXPECT_EQ(warden->getAttribute(2, 10), 7);
    EXPECT_EQ(warden->getAttribute(5, 3), 0);
    EXPECT_EQ(warden->getAttribute(-1, 3), 0);
    EXPECT_EQ(warden->getMinDamage(3), 3);
    EXPECT_EQ(warden->getMaxDamage(3), 7);
    EXPECT_EQ(warden->getArmor(10), 6);
    EXPECT_EQ(warden->getResistance(10), 0);
    // Classes without their own entry use the NPC base.
    EXPECT_EQ(d.getMonsterBaseInfo(1)->getAttribute(0, 50), 1);
    EXPECT_EQ(d.getMonsterBaseInfo(4)->getMaxDamage(1), 3);
    // The fallback serves existing classes only: 5 is one past the last index and gives null.
    EXPECT_EQ(d.getMonsterBaseInfo(5), nullptr);
    EXPECT_EQ(d.getMonsterBaseInfo(-1), nullptr);
}

TEST_F(CreatureDefsTest, MonsterBaseInfoWithoutAnyEntryStaysZero)
{
    // No monster entry exists here, not even a base to fall back on, yet the class still gets an
    // object, with zeros at level 20.
    load("ClassLone { Type Class Name Lone }");
    const MonsterBaseInfo* info = gGameDefinitions->getMonsterBaseInfo(0);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->getAttribute(0, 20), 0);
    EXPECT_EQ(info->getMaxDamage(20), 0);
}
