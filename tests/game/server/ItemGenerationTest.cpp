/*
 * Checks how the spawn system arrives at an item: the chances of each rarity, the climb through
 * them, the item's level, its modifiers and the number of items in a drop. Each test loads a small
 * database of its own, made of settings and, where items are needed, a few entries, and then calls
 * one step or the whole of createRandomItem. Since the steps draw at random, the tests either set
 * chances of 0 or 100 to force the result or repeat the draw and compare the lowest and highest
 * value seen. Tests that need different settings per case rebuild the whole fixture between cases.
 */
#include <map>
#include <memory>

#include "tests/game/server/SpawnFixture.h"

namespace {

// Modifiers that fit every item at every level, so a count is never cut short.
const char* const kItems = R"(
Sharp { Type MagicModifier Prefix 1 Name "Sharp" ItemLevel 1 AvailableAtMaxLevel 1 SpawnChance 1 }
OfMight { Type MagicModifier Name "OfMight" ItemLevel 1 AvailableAtMaxLevel 1 SpawnChance 1 }
Blade { Base ItemBase Name "Blade" ItemType HandPrimary SpawnChance 1 MinLevel 1 MaxLevel 105 }
Charm { Base ItemBase Name "Charm" ItemType Jewelry SpawnChance 1 ItemLevel 3 AlwaysMagic 1 }
Warded { Base ItemBase Name "Warded" ItemType Jewelry AlwaysMagic 1 ModifiersAllowed 0 }
Map { Base ItemBase Name "Map" ItemType TreasureMap ItemLevel 2 }
Heirloom { Base ItemBase Name "Heirloom" SpawnChance 1 MinLevel 1 MaxLevel 105 Unique 1 }
)";

using ItemPtr = std::unique_ptr<Item>;

// Writes the same chance for the seven rarities above Normal. Normal has no key, being where a
// climb starts. Each line begins with a space and ends with a line break, and the climb test
// relies on this when it cuts off the Common line by its length.
std::string allRarities(int percent)
{
    std::string keys;
    for (const char* name : {"Common", "Uncommon", "Rare", "VeryRare", "Set", "Unique", "Artifact"})
        keys += std::string(" Item") + name + "Chance " + std::to_string(percent) + "\n";
    return keys;
}

TEST_F(SpawnTest, TheMagicBonusRaisesEachRarityUpToItsCapAndPassesTheRestOn)
{
    load(settings(" ItemCommonChance 50\n ItemUncommonChance 30\n ItemRareChance 90\n ItemVeryRareChance 10\n"
                  " ItemSetChance 0\n ItemUniqueChance 5"));
    // The arrays run from Normal to Artifact, so the first number is Normal's, which stays 0, and
    // the last is the Artifact chance that the settings leave out. A negative bonus counts as
    // none. With a bonus of 100 the 30 becomes 40, which is under its cap, so nothing is left over
    // and the 90 stays as it is.
    struct Case {
        int bonus;
        std::array<float, kItemRarityCount> chances;
    } cases[] = {
        {0, {0, 50, 30, 90, 10, 0, 5, 0}},
        {-50, {0, 50, 30, 90, 10, 0, 5, 0}},
        // 50 x 2 is above the cap of 75: 75, and 100 / 75 goes on to 30.
        {100, {0, 75, 40, 90, 10, 0, 5, 0}},
        // 50 x 4 = 200: 75, then 30 x 8/3 = 80 above 75: 75, and 80/75 boosts 90,
        // whose cap is its own chance: 90, and 96/90 boosts 10.
        {300, {0, 75, 75, 90, 10.0f * 96.0f / 90.0f, 0, 5, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bonus);
        std::array<float, kItemRarityCount> chances;
        gSpawnSystem->getEffectiveRarityChances(c.bonus, chances);
        // The passed-on factors are quotients such as 100/75, so the results are compared with a
        // small tolerance.
        for (int k = 0; k < kItemRarityCount; ++k)
            EXPECT_NEAR(chances[static_cast<size_t>(k)], c.chances[static_cast<size_t>(k)], 1e-3f) << k;
    }
}

// A roll moves up one rarity at a time and ends at the first chance that fails. The lowest and
// highest results over many rolls therefore show both where the climb starts and how far it can
// get.
TEST_F(SpawnTest, TheRarityClimbStopsAtTheFirstFailedStep)
{
    struct Case {
        std::string chances;
        ItemRarity minimum;
        ItemRarity lowest;
        ItemRarity highest;
    } cases[] = {
        // A chance of 0 stops the climb at the rarity below.
        {" ItemCommonChance 0\n" + allRarities(100).substr(std::string(" ItemCommonChance 100\n").size()),
         kItemRarityNormal, kItemRarityNormal, kItemRarityNormal},
        {allRarities(100), kItemRarityNormal, kItemRarityArtifact, kItemRarityArtifact},
        {" ItemCommonChance 100\n ItemUncommonChance 100\n", kItemRarityNormal, kItemRarityUncommon,
         kItemRarityUncommon},
        // The climb starts from the minimum.
        {allRarities(0), kItemRarityRare, kItemRarityRare, kItemRarityRare},
        {allRarities(60), kItemRarityNormal, kItemRarityNormal, kItemRarityArtifact},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chances);
        // Each case needs a fresh database, or settings from the case before would remain. Tearing
        // down first keeps the calls paired with the SetUp and TearDown that the test framework
        // itself makes around the test.
        TearDown();
        SetUp();
        load(settings(c.chances));
        // The two start at opposite ends, so the first roll replaces both.
        ItemRarity low = kItemRarityArtifact;
        ItemRarity high = kItemRarityNormal;
        // The number of rolls is set by the 60 percent case. Reaching Artifact takes seven
        // successes, about 0.028, so some 11 of 400 rolls get there and missing it altogether is
        // very unlikely.
        for (int i = 0; i < 400; ++i) {
            const ItemRarity r = gSpawnSystem->rollItemRarity(0, c.minimum);
            low = std::min(low, r);
            high = std::max(high, r);
        }
        EXPECT_EQ(low, c.lowest);
        EXPECT_EQ(high, c.highest);
    }
}

TEST_F(SpawnTest, ItemLevelsLieBelowTheBaseOrAboveItByChanceWithinOneToAHundred)
{
    load(settings(" ItemRareLevelSpreadMult 0.5"));
    // A chance of 0 keeps the level at or below the base, and 100 puts it at least one above. That
    // holds even when the allowed distance is 0, so base 1 gives 2. Limiting comes last: base 99
    // with up to 5 above would reach 104 and ends at 100, and -5 ends at 1.
    struct Case {
        int base;
        ItemRarity rarity;
        float above;
        int maxAbove;
        int low;
        int high;
    } cases[] = {
        // Spread 2 + floor(4 x 10 / 40 + 0.5) = 3 below the base.
        {10, kItemRarityNormal, 0.0f, 3, 7, 10},
        // The rarity's multiplier narrows it: floor(3 x 0.5).
        {10, kItemRarityRare, 0.0f, 3, 9, 10},
        {10, kItemRarityNormal, 100.0f, 3, 11, 13},
        {150, kItemRarityNormal, 0.0f, 3, 100, 100},
        {99, kItemRarityNormal, 100.0f, 5, 100, 100},
        {-5, kItemRarityNormal, 0.0f, 3, 1, 1},
        {1, kItemRarityNormal, 100.0f, 0, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base);
        int low = 1000;
        int high = -1000;
        for (int i = 0; i < 300; ++i) {
            // The 2 and 6 are the ends of the spread below the base, which widens with the level:
            // at base 10 a quarter of the difference of 4 is added to 2.
            const int level = gSpawnSystem->pickItemLevel(c.base, 2, 6, c.rarity, c.above, c.maxAbove);
            low = std::min(low, level);
            high = std::max(high, level);
        }
        EXPECT_EQ(low, c.low);
        EXPECT_EQ(high, c.high);
    }
}

// Sharp is marked as a prefix and OfMight is not, so the two stand for the two kinds. An item that
// has one of them must be given the other.
TEST_F(SpawnTest, AModifierFillsTheKindTheItemLacks)
{
    load(settings("") + kItems);
    ItemPtr blade(SpawnSystem::newItem(entry("Blade"), false));
    ASSERT_TRUE(blade->addMagicModifier(entry("Sharp"), 0.5f, false));
    // A plain coin toss would pass 30 picks in a row about once in a thousand million runs, so
    // this loop does tell the rule from chance.
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(gSpawnSystem->pickMagicModifier(blade.get(), 5), entry("OfMight"));
    ItemPtr other(SpawnSystem::newItem(entry("Blade"), false));
    ASSERT_TRUE(other->addMagicModifier(entry("OfMight"), 0.5f, false));
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(gSpawnSystem->pickMagicModifier(other.get(), 5), entry("Sharp"));
    // Without an item, or with both kinds, a coin decides.
    ASSERT_TRUE(other->addMagicModifier(entry("Sharp"), 0.5f, false));
    // Both loops' calls go into one count, 400 picks in all. A fair coin gives 200 of each with a
    // standard deviation of 10, so 45 leaves ample room.
    std::map<const DatabaseEntry*, int> seen;
    for (int i = 0; i < 200; ++i) {
        ++seen[gSpawnSystem->pickMagicModifier(nullptr, 5)];
        ++seen[gSpawnSystem->pickMagicModifier(other.get(), 5)];
    }
    EXPECT_NEAR(seen[entry("Sharp")], 200, 45);
    EXPECT_NEAR(seen[entry("OfMight")], 200, 45);
}

TEST_F(SpawnTest, RandomItemsCarryTheModifiersOfTheirRarity)
{
    // With every chance at 0 no climb succeeds, so the minimum is exactly the rarity made. The
    // number of modifiers then follows its rank: two at Uncommon, three at Rare, four at VeryRare.
    // An item that is always magic gets the larger of one and that number, so Charm has three at
    // Rare and not four.
    struct Case {
        const char* label;
        std::string chances;
        const char* fixed;
        ItemRarity minimum;
        const char* name;
        int modifiers;
    } cases[] = {
        {"normal", allRarities(0), nullptr, kItemRarityNormal, "Blade", 0},
        {"rare", allRarities(0), nullptr, kItemRarityRare, "Blade", 3},
        {"very rare", allRarities(0), nullptr, kItemRarityVeryRare, "Blade", 4},
        // A fixed entry that rolls Set or above takes four modifiers and stays itself.
        {"fixed at set", allRarities(0), "Blade", kItemRaritySet, "Blade", 4},
        {"fixed at artifact", allRarities(0), "Blade", kItemRarityArtifact, "Blade", 4},
        // The modifiers of a fixed entry stop at VeryRare.
        {"fixed uncommon", allRarities(0), "Blade", kItemRarityUncommon, "Blade", 2},
        // A unique comes from its own pool without modifiers.
        {"unique", allRarities(0), nullptr, kItemRarityUnique, "Heirloom", 0},
        // Always magic: one modifier even at Normal.
        {"always magic", allRarities(0), "Charm", kItemRarityNormal, "Charm", 1},
        {"always magic and rare", allRarities(0), "Charm", kItemRarityRare, "Charm", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TearDown();
        SetUp();
        load(settings(c.chances) + kItems);
        for (int i = 0; i < 10; ++i) {
            ItemPtr item(gSpawnSystem->createRandomItem(12, 0, -1, -1, -1.0f, -1, c.fixed ? entry(c.fixed) : nullptr,
                                                        c.minimum));
            // Stops the test on null, since the lines below read the item.
            ASSERT_NE(item, nullptr);
            EXPECT_EQ(item->getDefinition(), entry(c.name));
            EXPECT_EQ(item->modifiers.count(), c.modifiers);
        }
    }
}

TEST_F(SpawnTest, AnAlwaysMagicItemThatNoModifierFitsIsNotMade)
{
    load(settings(allRarities(0)) + kItems);
    // Warded asks for at least one modifier but allows none. The two rules cannot both be met, and
    // the result is null instead of a plain item.
    EXPECT_EQ(gSpawnSystem->createRandomItem(12, 0, -1, -1, -1.0f, -1, entry("Warded"), kItemRarityNormal), nullptr);
    // No unique that holds the level: nothing.
    EXPECT_EQ(gSpawnSystem->createRandomItem(12, 0, -1, -1, -1.0f, -1, nullptr, kItemRarityArtifact), nullptr);
}

TEST_F(SpawnTest, ATreasureMapTakesTheLevelItWasRolledFor)
{
    load(settings(allRarities(0)) + kItems);
    // Above the base always: 21 .. 23, never the map's own level 2.
    for (int i = 0; i < 10; ++i) {
        // The base level is 20 and the chance to go above it is 100, so a rise of one to three
        // levels gives the range checked below.
        ItemPtr map(gSpawnSystem->createRandomItem(20, 0, -1, -1, 100.0f, -1, entry("Map"), kItemRarityNormal));
        ASSERT_NE(map, nullptr);
        EXPECT_GE(map->itemLevel, 21);
        EXPECT_LE(map->itemLevel, 23);
        EXPECT_EQ(map->cachedValue, -1);
    }
}

// The choice runs over the entry itself and those derived from it, and takes the one with the
// highest MinLevel not above the wanted level.
TEST_F(SpawnTest, TheBaseItemOfAnEntryIsTheHighestOneItsLevelReaches)
{
    load(settings("") + R"(
Sword { Base ItemBase Name "Sword" ItemType HandPrimary SpawnChance 1 MinLevel 1 MaxLevel 10 }
LongSword { Base Sword SpawnChance 1 MinLevel 8 MaxLevel 20 }
GreatSword { Base Sword SpawnChance 1 MinLevel 15 MaxLevel 30 }
SecondGreat { Base Sword SpawnChance 1 MinLevel 15 MaxLevel 30 }
Axe { Base ItemBase SpawnChance 1 MinLevel 1 MaxLevel 30 }
)");
    // At level 8 both Sword and LongSword fit, and the later start wins. Level 40 lies past
    // GreatSword's MaxLevel of 30 and still gives it, so the upper limit plays no part. GreatSword
    // and SecondGreat both start at 15, and the first is kept. LongSword stays itself at 40
    // because GreatSword derives from Sword, and level 0 reaches nothing.
    struct Case {
        int level;
        const char* base;
        const char* expected;
    } cases[] = {
        {1, "Sword", "Sword"},          {7, "Sword", "Sword"}, {8, "Sword", "LongSword"}, {40, "Sword", "GreatSword"},
        {40, "LongSword", "LongSword"}, {0, "Sword", nullptr}, {5, "Axe", "Axe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        ItemPtr item(gSpawnSystem->createItemOfBase(c.level, entry(c.base)));
        if (!c.expected) {
            EXPECT_EQ(item, nullptr);
            continue;
        }
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->getDefinition(), entry(c.expected));
    }
    EXPECT_EQ(gSpawnSystem->createItemOfBase(10, nullptr), nullptr);
}

TEST_F(SpawnTest, TheLootCountLiesBetweenItsBoundsAndTheExtraChanceRaisesIt)
{
    load(settings(""));
    // An extra chance of 100 gives the maximum every time and -100 the minimum. When the bounds
    // are the wrong way round, as with 5 and 2, the minimum wins.
    struct Case {
        int minimum;
        int maximum;
        int extra;
        int low;
        int high;
    } cases[] = {
        {1, 4, 0, 1, 4}, {1, 4, 100, 4, 4}, {1, 4, -100, 1, 1}, {3, 3, 0, 3, 3}, {5, 2, 0, 5, 5}, {0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        int low = 1000;
        int high = -1000;
        // At most four different counts are possible, so 300 rolls are plenty to meet both ends.
        for (int i = 0; i < 300; ++i) {
            const int n = gSpawnSystem->rollItemCount(c.minimum, c.maximum, c.extra);
            low = std::min(low, n);
            high = std::max(high, n);
        }
        EXPECT_EQ(low, c.low) << c.minimum << ".." << c.maximum << " +" << c.extra;
        EXPECT_EQ(high, c.high) << c.minimum << ".." << c.maximum << " +" << c.extra;
    }
}

} // namespace
