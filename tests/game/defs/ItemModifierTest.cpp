/*
 * Checks how magic modifiers turn a quality into numbers and what they do to the item that carries
 * them. The first two tests call the static roll functions with plain values; the others build
 * items by definition name through the fixture. addMagicModifier attaches a modifier and settles
 * affixes, rarity and level requirement, while the rolled stats and damage are read from items
 * whose modifiers have been applied. The expected numbers rest on the fixture's definitions, so a
 * change there moves them.
 */
#include "tests/game/defs/ItemsFixture.h"

namespace {

using ItemModifierTest = ItemsTest;

TEST(ItemRolls, IntegerRollsSpreadAFifthEachWay)
{
    // Quality 0 gives four fifths of the value and quality 1 six fifths, so 10 runs from 8 to 12.
    // A value of 1 shows the rounding: 1.2 becomes 2, while 0.8 stays 1 instead of falling to 0.
    // Zero and negative values roll 0.
    struct Case {
        int value;
        float quality;
        int roll;
    } cases[] = {
        {10, 0.0f, 8}, {10, 1.0f, 12}, {10, 0.5f, 10}, {1, 0.0f, 1},    {1, 1.0f, 2},
        {0, 0.5f, 0},  {-5, 0.5f, 0},  {-5, 1.0f, 0},  {100, 0.0f, 80}, {100, 1.0f, 120},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ItemBase::rollModifierInt(c.value, c.quality), c.roll) << c.value << " at " << c.quality;
    // A damaged quality cannot leave the range.
    EXPECT_EQ(ItemBase::rollModifierInt(10, 1e30f), 12);
    EXPECT_EQ(ItemBase::rollModifierInt(10, -1e30f), 8);
}

TEST(ItemRolls, FloatRollsAndCovenantFactors)
{
    EXPECT_FLOAT_EQ(ItemBase::rollModifierFloat(1.0f, 0.0f), 0.8f);
    EXPECT_FLOAT_EQ(ItemBase::rollModifierFloat(1.0f, 1.0f), 1.2f);
    EXPECT_FLOAT_EQ(ItemBase::rollModifierFloat(0.0f, 1.0f), 0.0f);
    EXPECT_FLOAT_EQ(ItemBase::rollModifierFloat(-2.0f, 1.0f), 0.0f);
    // A covenant factor rolls just the part above 1: 1.5 gives 1 + 0.5 x 0.8 = 1.4 at the low end
    // and 1 + 0.5 x 1.2 = 1.6 at the high end. A factor of 1 or less gives 1, so 0.5 does not turn
    // into a penalty.
    EXPECT_FLOAT_EQ(ItemBase::rollCovenantFactor(1.0f, 0.7f), 1.0f);
    EXPECT_FLOAT_EQ(ItemBase::rollCovenantFactor(0.5f, 1.0f), 1.0f);
    EXPECT_FLOAT_EQ(ItemBase::rollCovenantFactor(1.5f, 0.0f), 1.4f);
    EXPECT_FLOAT_EQ(ItemBase::rollCovenantFactor(1.5f, 1.0f), 1.6f);
}

TEST_F(ItemModifierTest, RandomQualitiesLieBetweenZeroAndOne)
{
    int low = 0;
    for (int i = 0; i < 300; ++i) {
        const float q = randomModifierQuality();
        EXPECT_GE(q, 0.0f);
        EXPECT_LT(q, 1.0f);
        low += q < 0.5f ? 1 : 0;
    }
    // About two draws in three fall below the middle.
    EXPECT_GT(low, 150);
    // With 200 of 300 expected and a standard deviation of about 8, both limits lie some six
    // deviations away, so chance alone hardly fails the test.
    EXPECT_LT(low, 250);
    auto sword = make("ShortSword");
    // A negative quality asks for a random one; the -1 itself must not be stored.
    ASSERT_TRUE(sword->addMagicModifier(entry("Flaming"), -1.0f, false));
    EXPECT_GE(sword->modifiers[0].quality, 0.0f);
}

TEST_F(ItemModifierTest, ModifiersNameTheItemAndSetItsRarity)
{
    auto sword = make("ShortSword");
    ASSERT_TRUE(sword->addMagicModifier(entry("Flaming"), 0.5f, false));
    EXPECT_EQ(sword->rarity, kItemRarityCommon);
    EXPECT_EQ(sword->prefixName, "$$Flaming$$");
    // Rarity climbs with the number of modifiers: one is Common, two Uncommon, three Rare, four
    // Very Rare.
    ASSERT_TRUE(sword->addMagicModifier(entry("OfStrength"), 0.5f, false));
    EXPECT_EQ(sword->rarity, kItemRarityUncommon);
    EXPECT_EQ(sword->suffixName, "$$OfStrength$$");
    EXPECT_EQ(sword->getDisplayName(true), c(kColorLimeGreen) + "$$Flaming$$ $$ShortSword$$ $$OfStrength$$" + pop());
    EXPECT_EQ(sword->getDisplayName(false), "$$ShortSword$$");
    // The third clears both affixes: such items show none.
    ASSERT_TRUE(sword->addMagicModifier(entry("Blessed"), 0.5f, false));
    EXPECT_EQ(sword->rarity, kItemRarityRare);
    EXPECT_EQ(sword->prefixName, "");
    EXPECT_EQ(sword->suffixName, "");
    EXPECT_EQ(sword->prefixCount, 2);
    EXPECT_EQ(sword->suffixCount, 1);
    // The fourth modifier is a suffix, yet the suffix name stays empty: once cleared by the third,
    // it is not filled again.
    ASSERT_TRUE(sword->addMagicModifier(entry("OfTaxes"), 0.5f, false));
    EXPECT_EQ(sword->rarity, kItemRarityVeryRare);
    EXPECT_EQ(sword->suffixName, "");
}

TEST_F(ItemModifierTest, ModifiersAreRefusedWhereTheyDoNotBelong)
{
    auto sword = make("ShortSword");
    EXPECT_FALSE(sword->addMagicModifier(nullptr, 0.5f, true));
    // The last argument does not override the fit between modifier and item: this one is refused
    // on a sword even with true.
    EXPECT_FALSE(sword->addMagicModifier(entry("OfWardens"), 0.5f, true));
    auto helm = make("PlateHelm");
    EXPECT_FALSE(helm->addMagicModifier(entry("Flaming"), 0.5f, false));
    EXPECT_TRUE(helm->addMagicModifier(entry("OfWardens"), 0.5f, false));
    auto trinket = make("Trinket");
    EXPECT_FALSE(trinket->modifiersAllowed);
    EXPECT_FALSE(trinket->addMagicModifier(entry("OfStrength"), 0.5f, false));
    // Here true does help: it gets past modifiersAllowed being false, which refused the same
    // modifier one line earlier.
    EXPECT_TRUE(trinket->addMagicModifier(entry("OfStrength"), 0.5f, true));
}

TEST_F(ItemModifierTest, ModifiersRaiseTheLevelRequirement)
{
    auto sword = make("ShortSword");
    sword->addMagicModifier(entry("Flaming"), 0.5f, false);
    // floor(3 x 0.5) stays below MinLevel 2.
    EXPECT_EQ(sword->levelRequirement, 2);
    sword->addMagicModifier(entry("OfStrength"), 0.5f, false);
    EXPECT_EQ(sword->levelRequirement, 6);
    auto helm = make("PlateHelm");
    // Set before the modifier is added, because addMagicModifier works out the level requirement
    // there and then.
    helm->modifierLevelRequirement = 0.5f;
    helm->addMagicModifier(entry("OfWardens"), 0.5f, false);
    EXPECT_EQ(helm->levelRequirement, 10);
    // Set items keep their own.
    auto set = make("WardenHelm");
    set->addMagicModifier(entry("OfStrength"), 0.5f, true);
    EXPECT_EQ(set->levelRequirement, 3);
    EXPECT_EQ(set->rarity, kItemRaritySet);
}

TEST_F(ItemModifierTest, AppliedModifiersAddTheirRolls)
{
    auto sword = magic("ShortSword", {{"Flaming", 0.0f}, {"OfStrength", 0.5f}, {"Blessed", 1.0f}});
    // StatChangeStrength 5 + 5 x 1 = 10 at the middle.
    EXPECT_EQ(sword->getStat(kCharacterStatStrength), 10);
    // Fire 2..4 per second at the low end, times the two-second interval.
    EXPECT_EQ(sword->minDamage[kDamageTypeFire], 3);
    // At the low end 2 x 2 x 0.8 = 3.2 is cut to 3, and 4 x 2 x 0.8 = 6.4 to 6.
    EXPECT_EQ(sword->maxDamage[kDamageTypeFire], 6);
    EXPECT_FLOAT_EQ(sword->damageMult, 0.6f);
    EXPECT_FLOAT_EQ(sword->weaponSpeed, 0.3f);
    // Physical damage grows by the damage multiplier; the interval shrinks.
    EXPECT_EQ(sword->getMinDamage(kDamageTypePhysical), 16);
    // The multiplier adds to 1, so a base of 18 becomes 18 x 1.6 = 28.8, cut to 28.
    EXPECT_EQ(sword->getMaxDamage(kDamageTypePhysical), 28);
    // Index 7 is the sum over the damage types: 16 + 3 = 19 at the bottom and 28 + 6 = 34 at the
    // top.
    EXPECT_EQ(sword->getMinDamage(7), 19);
    EXPECT_EQ(sword->getMaxDamage(7), 34);
    EXPECT_FLOAT_EQ(sword->getSpeed(), 1.4f);
    // Mean damage over the interval: (19 + 34) / 2 / 1.4, written here as 53 / 2.8.
    EXPECT_FLOAT_EQ(sword->getDps(), 53.0f / 2.8f);
}

// Bow and bag keep the whole roll, while the helm takes 12/24 of it. At quality 0.7 the roll is 10
// x 1.08 = 10.8, taken as 11 before the share is worked out.
TEST_F(ItemModifierTest, ArmourRollsFollowThePieceType)
{
    // StatChangeArmor 10 at the middle rolls 10.
    EXPECT_EQ(magic("Longbow", {{"Sturdy", 0.5f}})->getStat(kCharacterStatArmor), 10);
    EXPECT_EQ(magic("Satchel", {{"Sturdy", 0.5f}})->getStat(kCharacterStatArmor), 10);
    // Head: ceil(10 x 12 / 24).
    EXPECT_EQ(magic("PlateHelm", {{"Sturdy", 0.5f}})->getStat(kCharacterStatArmor), 5);
    // 11 x 0.5 rounds up.
    EXPECT_EQ(magic("PlateHelm", {{"Sturdy", 0.7f}})->getStat(kCharacterStatArmor), 6);
}

TEST_F(ItemModifierTest, CovenantMultipliersOnlyGrow)
{
    auto sword = magic("ShortSword", {{"OfTaxes", 0.0f}});
    EXPECT_FLOAT_EQ(sword->getCovenantMultiplier(kCovenantMultiplierTypeTaxes), 1.4f);
    EXPECT_FLOAT_EQ(sword->getCovenantMultiplier(kCovenantMultiplierTypeInfluence), 1.0f);
    EXPECT_FLOAT_EQ(sword->getCovenantMultiplier(kCovenantMultiplierTypeHonor), 1.0f);
    // An index outside the known types gives the neutral factor 1 instead of reading past the
    // table.
    EXPECT_FLOAT_EQ(sword->getCovenantMultiplier(99), 1.0f);
    EXPECT_FLOAT_EQ(magic("ShortSword", {{"OfTaxes", 1.0f}})->getCovenantMultiplier(kCovenantMultiplierTypeTaxes),
                    1.6f);
}

TEST_F(ItemModifierTest, ModifierValuesGrowWithTheModifiersLevel)
{
    const DatabaseEntry* strength = entry("OfStrength");
    // Level 5 gives 5 + 5 x 1 = 10, and level 0 leaves the base of 5.
    EXPECT_FLOAT_EQ(ItemBase::readModifierValue(strength, "StatChangeStrength", 5, 0, 0), 10.0f);
    EXPECT_FLOAT_EQ(ItemBase::readModifierValue(strength, "StatChangeStrength", 0, 0, 0), 5.0f);
    EXPECT_FLOAT_EQ(ItemBase::readModifierValue(strength, "CovMultTaxes", 3, 1.0f, 0), 1.0f);
}

TEST_F(ItemModifierTest, ATomeKeepsItsRarity)
{
    auto tome = make("EmberTome");
    // The tome has this modifier from its definition, before the test adds one. Neither it nor the
    // forced second one lifts the rarity above Normal.
    EXPECT_EQ(tome->modifiers.count(), 1);
    EXPECT_EQ(tome->rarity, kItemRarityNormal);
    tome->addMagicModifier(entry("Flaming"), 0.5f, true);
    EXPECT_EQ(tome->rarity, kItemRarityNormal);
}

} // namespace
