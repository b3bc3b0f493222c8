#include <climits>

#include "tests/game/defs/ItemsFixture.h"

namespace {

using ItemValueTest = ItemsTest;

ItemWorldInfo championWorld()
{
    ItemWorldInfo info;
    info.difficulty = kWorldDifficultyLevelChampion;
    return info;
}

TEST_F(ItemValueTest, AMagicSwordIsWorthItsDamageAndItsStrength)
{
    auto sword = magic("ShortSword", {{"Flaming", 0.0f}, {"OfStrength", 0.5f}});
    // Damage 13..24 every 2 seconds: 9.25 per second, 10 each -> 92.5;
    // Strength +10 at 20 each -> 200. Raw 292.5, raised by
    // (292.5 / 500 + 1) x 5 x (5 / 500) + 1 = 1.07925 -> 315.68.
    EXPECT_FLOAT_EQ(sword->getDps(), 9.25f);
    EXPECT_EQ(sword->getValue(false), 315);
    EXPECT_EQ(sword->cachedValue, 315);
    // Sold at 0.5 - 0.315 x 0.25 of it.
    EXPECT_EQ(sword->getSellPrice(), 132);
    EXPECT_FLOAT_EQ(gGameDefinitions->getSellPercent(315), 0.42125f);
    // The plain sword: 70 raw x 1.057 = 73.99.
    EXPECT_EQ(make("ShortSword")->getValue(false), 73);
}

TEST_F(ItemValueTest, ArmourCountsWithItsArmourFactor)
{
    // Armour 5 x 2 x ArmorValueMultPlate 1.5 = 15, x 1.0515.
    EXPECT_EQ(make("BaseHelm")->getValue(false), 15);
    auto sturdy = magic("PlateHelm", {{"Sturdy", 0.5f}});
    // Base 2 + 5 from the modifier.
    EXPECT_EQ(sturdy->getArmor(), 7);
    EXPECT_FLOAT_EQ(gGameDefinitions->getArmorValueMult(kItemRequirementArmorPlate), 1.5f);
}

TEST_F(ItemValueTest, BrokenAndBoundItemsAreWorthNothing)
{
    auto sword = magic("ShortSword", {{"Flaming", 0.0f}, {"OfStrength", 0.5f}});
    sword->setBroken(true);
    EXPECT_EQ(sword->getValue(false), 0);
    // The gambler still asks the bare base value: 7 per second x 10.
    EXPECT_EQ(sword->getGamblePrice(), 70);
    EXPECT_EQ(make("SignetRing")->getValue(true), 0);
    // No ValueMult, no value.
    EXPECT_EQ(make("Trinket")->getValue(false), 0);
}

TEST_F(ItemValueTest, StacksCountTheirPiecesOnlyWhenTheyStack)
{
    // Health 25 on average: 25 x 1.0525.
    auto potion = make("HealthPotion");
    potion->count = 5;
    EXPECT_EQ(potion->getValue(false), 26);
    EXPECT_EQ(potion->getValue(true), 130);
    potion->maxStack = 1;
    EXPECT_EQ(potion->getValue(true), 26);
}

TEST_F(ItemValueTest, TwoHandedItemsAreDoubledBeforeThePriceRises)
{
    // 15 per second -> 150, x 2 -> 300, x (300 / 500 + 1) x 0.05 + 1 = 324.
    // Raising first would give floor(150 x 1.065 x 2) = 319.
    EXPECT_EQ(make("GreatSword")->getValue(false), 324);
}

TEST_F(ItemValueTest, ValuesSaturateInsteadOfWrapping)
{
    auto potion = make("HealthPotion");
    potion->maxStack = INT32_MAX;
    potion->count = 100000000;
    EXPECT_EQ(potion->getValue(true), INT32_MAX);
    auto precious = make("ShortSword");
    precious->valueMult = 1e12f;
    EXPECT_EQ(precious->getValue(false), INT32_MAX);
    EXPECT_EQ(precious->getSellPrice(), static_cast<int>(static_cast<float>(INT32_MAX) * 0.25f));
    precious->count = 1000000;
    EXPECT_EQ(precious->getGamblePrice(), INT32_MAX);
}

TEST_F(ItemValueTest, TheGamblePriceTakesAShareOfTheMagic)
{
    auto sword = magic("ShortSword", {{"Flaming", 0.0f}, {"OfStrength", 0.5f}});
    // Base 70; 315 - 70 = 245 above it; one piece counts a hundredth:
    // ceil(70 + 0.01 x 245 x 2).
    EXPECT_EQ(sword->getGamblePrice(), 75);
    sword->count = 50;
    EXPECT_EQ(sword->getGamblePrice(), 70 + 245);
    // A set item is priced from what it is based on.
    auto helm = make("WardenHelm");
    EXPECT_EQ(helm->getGamblePrice(), 15);
}

TEST_F(ItemValueTest, GuardsAreWorthTheirLevelAndCostUpkeep)
{
    auto guard = make("GuardContract");
    guard->setGuardMonster(entry("TownGuard"));
    // Level 5 x 50 x XpMult 1.5 x GuardValueMult 2.
    EXPECT_EQ(guard->getGuardLevel(), 5);
    EXPECT_EQ(guard->getValue(false), 750);
    // Level 5 x 4 x 1.5 crystals per tax period.
    EXPECT_EQ(guard->getGuardUpkeep(), 30);
    guard->setBroken(true);
    EXPECT_EQ(guard->getValue(false), 0);
    EXPECT_EQ(guard->getGuardUpkeep(), 0);

    // Harder worlds field stronger guards.
    ItemBase::setWorldSource(championWorld);
    auto veteran = make("GuardContract");
    veteran->setGuardMonster(entry("TownGuard"));
    EXPECT_EQ(veteran->getGuardLevel(), 15);
    EXPECT_EQ(veteran->getValue(false), 2250);
    EXPECT_EQ(veteran->getGuardUpkeep(), 90);

    // Without an archetype a guard is worth nothing and costs nothing.
    auto stray = make("GuardContract");
    stray->setGuardMonster(entry("LostWanderer"));
    EXPECT_EQ(stray->getValue(false), 0);
    EXPECT_EQ(stray->getGuardUpkeep(), 0);
}

TEST_F(ItemValueTest, CachedValuesStayUntilCleared)
{
    auto sword = make("ShortSword");
    EXPECT_EQ(sword->getValue(false), 73);
    sword->statChanges.set(kCharacterStatStrength, 10);
    EXPECT_EQ(sword->getValue(false), 73);
    sword->clearCachedValues();
    EXPECT_GT(sword->getValue(false), 73);
}

TEST_F(ItemValueTest, IdentifyingCostsAShareOfTheSellValue)
{
    auto sword = magic("ShortSword", {{"Flaming", 0.0f}, {"OfStrength", 0.5f}});
    // ceil(0.42125 x 315 x 0.5).
    EXPECT_EQ(gGameDefinitions->getIdentifyCost(sword.get()), 67);
    EXPECT_EQ(gGameDefinitions->getIdentifyCost(make("ShortSword").get()), 0);
    EXPECT_EQ(gGameDefinitions->getIdentifyCost(nullptr), 0);
    sword->identified = true;
    EXPECT_EQ(gGameDefinitions->getIdentifyCost(sword.get()), 0);

    TestInventory inventory;
    inventory.setBagSize(kInventoryGroupIndexMain, 4);
    inventory.setBagSize(kInventoryGroupIndexLoot, 2);
    inventory.markBagBorrowed(kInventoryGroupIndexLoot);
    inventory.putItem(kInventoryGroupIndexMain, 1,
                      magic("ShortSword", {{"Flaming", 0.0f}, {"OfStrength", 0.5f}}).release());
    inventory.putItem(kInventoryGroupIndexMain, 2,
                      magic("ShortSword", {{"Flaming", 0.0f}, {"OfStrength", 0.5f}}).release());
    auto foreign = magic("ShortSword", {{"Flaming", 0.0f}, {"OfStrength", 0.5f}});
    inventory.putItem(kInventoryGroupIndexLoot, 0, foreign.get());
    EXPECT_EQ(gGameDefinitions->getIdentifyAllCost(&inventory), 134);
    EXPECT_EQ(gGameDefinitions->getIdentifyAllCost(nullptr), 0);
}

TEST_F(ItemValueTest, BagsAreWorthTheirSlots)
{
    // 4 slots x 6 = 24, x 1.0524.
    EXPECT_EQ(make("Satchel")->getValue(false), 25);
}

} // namespace
