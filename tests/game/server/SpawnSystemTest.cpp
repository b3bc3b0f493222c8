/*
 * Loads small databases written as text and checks how SpawnSystem sorts their entries into pools,
 * draws from them and reads its settings. A test joins settings(...) and usually kPools, passes
 * the text to load and then looks at level ranges, picks or console output. Picks are random, so
 * they are repeated and judged by the set or the share of the results. Tests that go through
 * several databases call TearDown and SetUp before each load, so that nothing is carried over.
 */
#include <map>
#include <set>

#include "tests/game/server/SpawnFixture.h"

namespace {

// Each entry differs in what decides its pool: the type, Prefix, Artifact, Unique, Set, the
// enhancement type or NpcOnly. The odd spelling mInOr shows that case is ignored, and Anything
// stands for a value that is neither minor nor major. Homely says Major, yet NpcOnly takes it to
// the pool for NPCs. Kept and Unspawned must not get into any pool.
const char* const kPools = R"(
Keen { Type MagicModifier Prefix 1 Name "Keen" ItemLevel 10 SpawnChance 1 }
Ageless { Type MagicModifier Prefix 1 ItemLevel 90 AvailableAtMaxLevel 1 SpawnChance 1 }
OfAsh { Type MagicModifier ItemLevel 4 SpawnChance 2 }
Ranged { Base ItemBase SpawnChance 1 ItemLevel 20 }
Early { Base ItemBase SpawnChance 1 MinLevel 5 }
Wide { Base ItemBase SpawnChance 1 MinLevel -3 MaxLevel 200 }
Kept { Base ItemBase SpawnChance 1 NoDrop 1 ItemLevel 3 }
Unspawned { Base ItemBase ItemLevel 3 }
Relic { Base ItemBase SpawnChance 1 ItemLevel 3 Artifact 1 }
Heirloom { Base ItemBase SpawnChance 1 ItemLevel 3 Unique 1 }
Paired { Base ItemBase SpawnChance 1 ItemLevel 3 Set PairedSet }
Little { Type MonsterEnhancement EnhancementType mInOr SpawnChance 1 MinLevel 1 MaxLevel 10 }
Big { Type MonsterEnhancement EnhancementType Major SpawnChance 1 MinLevel 1 MaxLevel 10 }
Plain { Type MonsterEnhancement EnhancementType Anything SpawnChance 1 MinLevel 1 MaxLevel 10 }
Homely { Type MonsterEnhancement EnhancementType Major NpcOnly 1 SpawnChance 1 MinLevel 1 MaxLevel 10 }
Snare { Type Trap SpawnChance 1 MinLevel 2 MaxLevel 6 }
)";

using Pool = SpawnSystem::PoolIndex;

TEST_F(SpawnTest, EveryKindOfEntryJoinsItsPoolWithItsLevelRange)
{
    load(settings("") + kPools);
    // Entries with only an ItemLevel get their highest level from the spread rule: OfAsh has 4 + 2
    // + floor(0.6 + 0.5) = 7, Relic 3 + 2 + floor(0.45 + 0.5) = 5. Ageless would come to 106 and
    // ends at the top level, 105.
    struct Case {
        Pool pool;
        const char* name;
        int low;
        int high;
    } cases[] = {
        // ItemLevel 10 + 2 + floor(6 x 10 / 40 + 0.5).
        {SpawnSystem::kPoolPrefixes, "Keen", 10, 14},
        {SpawnSystem::kPoolPrefixes, "Ageless", 90, 105},
        {SpawnSystem::kPoolSuffixes, "OfAsh", 4, 7},
        // Both levels 0: from ItemLevel 20 by the spread rule.
        {SpawnSystem::kPoolBaseItems, "Ranged", 20, 25},
        // MinLevel alone: the maximum of 0 is clamped to 1, and the minimum with it.
        {SpawnSystem::kPoolBaseItems, "Early", 1, 1},
        {SpawnSystem::kPoolBaseItems, "Wide", 1, 105},
        {SpawnSystem::kPoolArtifacts, "Relic", 3, 5},
        {SpawnSystem::kPoolUniqueItems, "Heirloom", 3, 5},
        {SpawnSystem::kPoolSetItems, "Paired", 3, 5},
        {SpawnSystem::kPoolMinorEnhancements, "Little", 1, 10},
        {SpawnSystem::kPoolMajorEnhancements, "Big", 1, 10},
        {SpawnSystem::kPoolEnhancements, "Plain", 1, 10},
        {SpawnSystem::kPoolNpcEnhancements, "Homely", 1, 10},
        {SpawnSystem::kPoolTraps, "Snare", 2, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both ends of the range are tested from inside and outside: Keen is absent at 9, present
        // at 10 and 14, absent at 15. At level 1 and at the maximum there is no level beyond, so
        // that check is skipped.
        EXPECT_FALSE(c.low > 1 && poolHolds(c.pool, c.name, c.low - 1));
        EXPECT_TRUE(poolHolds(c.pool, c.name, c.low));
        EXPECT_TRUE(poolHolds(c.pool, c.name, c.high));
        EXPECT_FALSE(c.high < SpawnPool::kMaxLevel && poolHolds(c.pool, c.name, c.high + 1));
    }
    // The three base items are Ranged, Early and Wide. Relic, Heirloom and Paired are built on
    // ItemBase as well but count only in their own pools.
    const SpawnSystem& spawn = *gSpawnSystem;
    // NoDrop items and items without a chance never drop.
    EXPECT_EQ(spawn.getPool(SpawnSystem::kPoolBaseItems).count(), 3);
    // At level 5 OfAsh is the only suffix, so the sum is its chance of 2. A level below the range
    // gives a sum of 0 for the prefixes, not a read outside the table.
    EXPECT_FLOAT_EQ(spawn.getPool(SpawnSystem::kPoolSuffixes).getChanceSum(5), 2.0f);
    EXPECT_FLOAT_EQ(spawn.getPool(SpawnSystem::kPoolPrefixes).getChanceSum(-7), 0.0f);
}

TEST_F(SpawnTest, APickClampsItsLevelAndWeighsTheCandidatesThatHoldIt)
{
    load(settings("") + kPools);
    const SpawnPool& prefixes = gSpawnSystem->getPool(SpawnSystem::kPoolPrefixes);
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(prefixes.pick(12), entry("Keen"));
        // Far above the levels: 105, where only the one available at the top stays.
        EXPECT_EQ(prefixes.pick(500), entry("Ageless"));
        // Level 50 lies in the gap between Keen, which ends at 14, and Ageless, which starts at
        // 90. A pick there is null, not the nearest entry.
        EXPECT_EQ(prefixes.pick(50), nullptr);
    }
    // Below 1 is level 1, where no suffix is.
    EXPECT_EQ(gSpawnSystem->getPool(SpawnSystem::kPoolSuffixes).pick(-20), nullptr);
    EXPECT_EQ(gSpawnSystem->getPool(SpawnSystem::kPoolSuffixes).pick(5), entry("OfAsh"));

    // A pool filled by hand, with weights 3 and 1 at the same levels. Keen should get three
    // quarters of 2000 picks, 1500. The margin of 100 is about five standard deviations, so chance
    // alone hardly ever fails the test.
    SpawnPool pool;
    pool.add(entry("Keen"), 3.0f, 1, 10);
    pool.add(entry("OfAsh"), 1.0f, 1, 10);
    std::map<const DatabaseEntry*, int> seen;
    for (int i = 0; i < 2000; ++i)
        ++seen[pool.pick(4)];
    EXPECT_NEAR(seen[entry("Keen")], 1500, 100);
    EXPECT_NEAR(seen[entry("OfAsh")], 500, 100);
}

TEST_F(SpawnTest, ALevelWhoseCandidatesWeighNothingGivesNothing)
{
    load(settings(""));
    SpawnPool pool;
    // Any database entry can be a candidate; these are just entries that exist without kPools.
    // Level 3 holds the two weightless ones, level 9 all three.
    pool.add(entry("GameSystem"), 0.0f, 1, 10);
    pool.add(entry("SpawnSystem"), 0.0f, 1, 10);
    pool.add(entry("ItemBase"), 1.0f, 8, 10);
    for (int i = 0; i < 20; ++i) {
        // Candidates are there but their chances add up to 0, and the pick must be null and not
        // the first or last of them.
        EXPECT_EQ(pool.pick(3), nullptr);
        // A weightless candidate before a weighted one is passed over.
        EXPECT_EQ(pool.pick(9), entry("ItemBase"));
    }
}

TEST_F(SpawnTest, WithoutItsEntryTheSystemIsEmptyAndQuiet)
{
    // The capture has to exist before load, which is where the error is reported.
    ReportCapture capture;
    // kPools alone has no SpawnSystem entry. Its items would fill the pools otherwise, so the zero
    // counts show that nothing was sorted in.
    SpawnSystem& spawn = load(kPools);
    EXPECT_EQ(capture.errors(), std::vector<String>{"SpawnSystem database entry not found!\n"});
    for (int pool = 0; pool < SpawnSystem::kPoolCount; ++pool)
        EXPECT_EQ(spawn.getPool(pool).count(), 0) << pool;
    EXPECT_EQ(gCommandSystem->findCommand("randomModifier"), nullptr);
    EXPECT_EQ(gCommandSystem->findCommand("randomEnchantment"), nullptr);
    // Drawing from the empty system gives null and does not crash, so callers need no check of
    // their own before asking.
    EXPECT_EQ(spawn.createRandomItem(10, 0, -1, -1, -1.0f, -1, nullptr, kItemRarityNormal), nullptr);
    EXPECT_EQ(spawn.pickMagicModifier(nullptr, 10), nullptr);
}

TEST_F(SpawnTest, AMaxNormalItemLevelBelowOneIsReportedAndCountsAsOne)
{
    for (const char* value : {"0", "-4"}) {
        SCOPED_TRACE(value);
        // The fixture is already set up when the test starts, so it is taken down and built anew
        // for each value.
        TearDown();
        SetUp();
        // Made after SetUp, so that only errors from this load are counted.
        ReportCapture capture;
        // The value divides in the spread rule, so a 0 taken as it stands would be a division by
        // zero.
        SpawnSystem& spawn = load(settings(std::string("MaxNormalItemLevel ") + value) + kPools);
        ASSERT_EQ(capture.errors().size(), 1u);
        EXPECT_NE(capture.errors()[0].find("MaxNormalItemLevel"), std::string::npos);
        EXPECT_EQ(spawn.getMaxNormalItemLevel(), 1);
        // 10 + 2 + floor(6 x 10 / 1 + 0.5).
        EXPECT_TRUE(poolHolds(SpawnSystem::kPoolPrefixes, "Keen", 72));
        EXPECT_FALSE(poolHolds(SpawnSystem::kPoolPrefixes, "Keen", 73));
    }
}

TEST_F(SpawnTest, TheSettingsAreReadByRarity)
{
    SpawnSystem& spawn = load(settings("MonsterEnchantmentNormalChance 30\n MonsterEnchantmentMajorChance 40\n"
                                       " MonsterRareItemChance 0.75\n MonsterRareMinItems 1\n MonsterRareMaxItems 3\n"
                                       " MonsterRareIncreasedMagicChance 25\n MonsterRareLevelIncrease 2\n"
                                       " MonsterBossEffectModel \"Effects/boss.mdl\"\n ItemSetChance 12\n"
                                       " ItemSetLevelSpreadMult 0.5\n ItemDropAboveBaseLevel 7.5"));
    EXPECT_EQ(spawn.getMonsterEnchantmentNormalChance(), 30);
    EXPECT_EQ(spawn.getMonsterEnchantmentMajorChance(), 40);
    const SpawnSystem::MonsterLoot& rare = spawn.getMonsterLoot(kMonsterRarityRare);
    EXPECT_FLOAT_EQ(rare.itemChance, 0.75f);
    EXPECT_EQ(rare.minItems, 1);
    EXPECT_EQ(rare.maxItems, 3);
    EXPECT_EQ(rare.increasedMagicChance, 25);
    EXPECT_EQ(rare.levelIncrease, 2);
    EXPECT_EQ(spawn.getMonsterLoot(kMonsterRarityBoss).effectModel, "Effects/boss.mdl");
    EXPECT_EQ(spawn.getMonsterLoot(kMonsterRarityNormal).effectModel, "");
    // A rarity outside the table gives loot with a chance of 0, and the item rarity -1 below is
    // likewise answered with 0.
    EXPECT_EQ(spawn.getMonsterLoot(99).itemChance, 0.0f);
    EXPECT_EQ(spawn.getItemRarityChance(kItemRaritySet), 12);
    EXPECT_FLOAT_EQ(spawn.getLevelSpreadMult(kItemRaritySet), 0.5f);
    EXPECT_EQ(spawn.getItemRarityChance(-1), 0);
    EXPECT_FLOAT_EQ(spawn.getItemDropAboveBaseLevel(), 7.5f);
    EXPECT_EQ(spawn.getMaxItemDropLevelAboveBase(), 3);
}

TEST_F(SpawnTest, TheEnchantmentPoolFollowsTheRarityAndTheTwoChances)
{
    // NPCs draw from their own pool whatever the chances. Common and uncommon monsters get minor
    // enchantments even with a normal chance of 0. From rare upwards the normal chance decides for
    // minor; otherwise the major chance decides for the plain pool, and what remains is major.
    // With 50 and 50 all three pools must turn up.
    struct Case {
        const char* chances;
        MonsterRarity rarity;
        bool npc;
        std::set<std::string> picks;
    } cases[] = {
        {"MonsterEnchantmentNormalChance 100", kMonsterRarityRare, false, {"Little"}},
        {"MonsterEnchantmentNormalChance 100", kMonsterRarityBoss, false, {"Little"}},
        {"MonsterEnchantmentNormalChance 0\n MonsterEnchantmentMajorChance 0", kMonsterRarityRare, false, {"Big"}},
        {"MonsterEnchantmentNormalChance 0\n MonsterEnchantmentMajorChance 100",
         kMonsterRarityUnique,
         false,
         {"Plain"}},
        {"MonsterEnchantmentNormalChance 0", kMonsterRarityCommon, false, {"Little"}},
        {"MonsterEnchantmentNormalChance 0", kMonsterRarityUncommon, false, {"Little"}},
        {"MonsterEnchantmentNormalChance 100", kMonsterRarityCommon, true, {"Homely"}},
        {"MonsterEnchantmentNormalChance 50\n MonsterEnchantmentMajorChance 50",
         kMonsterRarityRare,
         false,
         {"Little", "Big", "Plain"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chances);
        TearDown();
        SetUp();
        load(settings(c.chances) + kPools);
        std::set<std::string> picks;
        // The name is read without a null check because level 5 lies inside the range 1 to 10 of
        // all the enhancements.
        for (int i = 0; i < 200; ++i)
            picks.insert(gSpawnSystem->pickEnchantment(c.rarity, c.npc, 5)->getName());
        EXPECT_EQ(picks, c.picks);
        // Beyond every enchantment's levels nothing is found.
        EXPECT_EQ(gSpawnSystem->pickEnchantment(c.rarity, c.npc, 50), nullptr);
    }
}

TEST_F(SpawnTest, TheConsoleCommandsPrintWhatTheyPick)
{
    // With the normal chance at 100 a randomEnchantment can only print Little, which makes its
    // output exact.
    load(settings("MonsterEnchantmentNormalChance 100") + kPools);
    const CommandInfo* modifier = gCommandSystem->findCommand("randomModifier");
    ASSERT_NE(modifier, nullptr);
    EXPECT_EQ(modifier->format, "iI");
    EXPECT_EQ(modifier->argNames, "level numItems");
    EXPECT_EQ(modifier->description, "Gets a random magic modifier");
    const CommandInfo* enchantment = gCommandSystem->findCommand("randomEnchantment");
    ASSERT_NE(enchantment, nullptr);
    // The second argument may be left out: randomEnchantment 5 prints one line, randomEnchantment
    // 5 2 prints two.
    EXPECT_EQ(enchantment->format, "iI");
    EXPECT_EQ(enchantment->argNames, "level numEnchantments");
    EXPECT_EQ(enchantment->description, "Gets a random monster enchantment");

    // An empty list of printed lines does not mean silence. It marks the case whose output is
    // random and is checked by its form.
    struct Case {
        const char* line;
        std::vector<String> printed;
    } cases[] = {
        // Level 100: only the prefix available at the top, or no suffix (a coin decides).
        {"randomModifier 100 3", {}},
        {"randomEnchantment 5", {"\tEnhancement\tLittle\n"}},
        {"randomEnchantment 5 2", {"\tEnhancement\tLittle\n", "\tEnhancement\tLittle\n"}},
        {"randomEnchantment 60", {"Couldn't find an enchantment!\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // A new capture for each command keeps the lines of the previous one out of the
        // comparison.
        ReportCapture capture;
        ASSERT_TRUE(gCommandSystem->execute(c.line, false, CommandSource::Console));
        const std::vector<String> printed = capture.at(kPrintPlain);
        if (c.printed.empty()) {
            // Three picks were asked for and each prints one line, even when it finds nothing.
            ASSERT_EQ(printed.size(), 3u);
            for (const String& line : printed)
                EXPECT_TRUE(line == "\tMagicModifier\tAgeless\n" || line == "Couldn't find a modifier!\n") << line;
        } else {
            EXPECT_EQ(printed, c.printed);
        }
    }
}

} // namespace
