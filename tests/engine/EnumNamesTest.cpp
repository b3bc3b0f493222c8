/*
 * Checks a table that maps enum values to names and back. Each test but the first starts from
 * makeFruits(), whose default value is the middle entry, so a lookup that falls back to the
 * default differs from one that merely returns zero. ReportCapture collects what failed lookups
 * report.
 */
#include <gtest/gtest.h>

#include "engine/core/EnumNames.h"
#include "tests/support/ReportCapture.h"

namespace {

// The fixed underlying type makes casts of values outside the enumerators, such as -1, well
// defined. kFruitCount is the table size and so the first invalid index.
enum Fruit : int32_t { kFruitApple, kFruitPear, kFruitPlum, kFruitCount };

EnumNames<Fruit> makeFruits()
{
    EnumNames<Fruit> names;
    names.setup("Fruit", kFruitCount, kFruitPear);
    names.set(kFruitApple, "Apple");
    names.set(kFruitPear, "Pear");
    names.set(kFruitPlum, "Plum");
    return names;
}

} // namespace

TEST(EnumNames, DefaultConstructedIsEmpty)
{
    EnumNames<Fruit> names;
    EXPECT_EQ(names.count(), 0);
    EXPECT_EQ(names.getEnumName(), "");
    EXPECT_EQ(names.numToName(kFruitApple), "");
}

TEST(EnumNames, LooksNamesUpBothWaysIgnoringCase)
{
    EnumNames<Fruit> names = makeFruits();
    ReportCapture capture;
    EXPECT_EQ(names.nameToNum("plum"), kFruitPlum);
    EXPECT_EQ(names.nameToNum("APPLE"), kFruitApple);
    EXPECT_EQ(names.numToName(kFruitPear), "Pear");
    // With the second argument set, the name comes back wrapped in a pair of dollar signs on each
    // side.
    EXPECT_EQ(names.numToName(kFruitPear, true), "$$Pear$$");
    EXPECT_EQ(capture.count(), 0u);
}

TEST(EnumNames, FirstOfTwoEqualNamesWins)
{
    EnumNames<Fruit> names = makeFruits();
    // Entries 1 and 2 now differ only in case, so both match "PEAR" and the lower index must be
    // returned.
    names.set(kFruitPlum, "pear");
    EXPECT_EQ(names.nameToNum("PEAR"), kFruitPear);
}

TEST(EnumNames, UnknownNameGivesDefaultAndOneLineUnlessQuiet)
{
    EnumNames<Fruit> names = makeFruits();
    struct Case {
        const char* name;
        bool quiet;
        bool quietIfEmpty;
        bool reported;
    } cases[] = {
        {"Cherry", false, false, true}, {"Cherry", true, false, false}, {"Cherry", false, true, true},
        {"", false, false, true},       {"", false, true, false},
    };
    // The first flag silences the report for any name, the second only for an empty one: "Cherry"
    // with quietIfEmpty is still reported.
    for (const Case& c : cases) {
        ReportCapture capture;
        EXPECT_EQ(names.nameToNum(c.name, c.quiet, c.quietIfEmpty), kFruitPear) << c.name;
        // Stays empty for the quiet cases, so one comparison checks the text, the number of
        // reports and their absence.
        std::vector<String> expected;
        if (c.reported)
            expected.push_back(String::format("Unknown Fruit name %s\n", c.name));
        EXPECT_EQ(capture.errors(), expected) << c.name << " " << c.quiet << c.quietIfEmpty;
    }
}

TEST(EnumNames, OutOfRangeSetAndNameChangeNothing)
{
    EnumNames<Fruit> names = makeFruits();
    names.set(kFruitCount, "Fig");
    names.set(static_cast<Fruit>(-1), "Fig");
    EXPECT_EQ(names.count(), 3);
    EXPECT_EQ(names.numToName(kFruitApple), "Apple");
    EXPECT_EQ(names.numToName(kFruitPlum), "Plum");
    for (bool translate : {false, true}) {
        EXPECT_EQ(names.numToName(static_cast<Fruit>(-1), translate), "");
        EXPECT_EQ(names.numToName(kFruitCount, translate), "");
    }
}

TEST(EnumNames, SetupKeepsExistingNamesWhenGrowing)
{
    EnumNames<Fruit> names = makeFruits();
    // setup() returns the default it was given. Growing from 3 to 5 entries leaves the new ones
    // with empty names.
    EXPECT_EQ(names.setup("Fruit", 5, kFruitApple), kFruitApple);
    EXPECT_EQ(names.count(), 5);
    EXPECT_EQ(names.numToName(kFruitPlum), "Plum");
    EXPECT_EQ(names.numToName(static_cast<Fruit>(4)), "");
}
