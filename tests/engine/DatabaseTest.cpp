#include <gtest/gtest.h>

#include <string>

#include "engine/database/Database.h"
#include "tests/support/ReportCapture.h"

namespace {

class DatabaseTest : public ::testing::Test {
protected:
    void SetUp() override { Database::create(); }
    void TearDown() override { Database::destroy(); }

    static void read(const char* file, int index, int parent, const std::string& text)
    {
        gDatabase->beginSubDatabase(file, index, parent);
        gDatabase->readEntries(text.data(), static_cast<int>(text.size()));
    }
    static DatabaseEntry* entry(const char* name) { return gDatabase->findEntry(name); }
    static std::vector<String> values(const char* name, const char* key, bool clear = true, bool stop = false)
    {
        Array<String> out;
        out.push_back("old");
        entry(name)->getStringValues(key, out, clear, stop);
        return std::vector<String>(out.begin(), out.end());
    }
};

const char* const kWeapons = R"(
// A base that only serves others.
Weapon
{
    Type     Item
    BaseOnly 1
    Damage   5
    Speed    1.5
    Hit      9
    Title    "Plain Blade"
}
Sword { Base Weapon
    Damage 7
    Hit 1
    Hit 2
    Zero 0
    Empty ""
}
Dagger { Base Weapon }
Club { base Weapon }
Early { Base Late }
Late { Type Item }
)";

} // namespace

TEST_F(DatabaseTest, GettersFollowTheBaseChain)
{
    read("weapons.gdb", 0, -1, kWeapons);
    DatabaseEntry* dagger = entry("Dagger");
    DatabaseEntry* sword = entry("Sword");
    ASSERT_TRUE(dagger && sword);

    struct Case {
        const char* entry;
        const char* key;
        const char* text;
        int number;
        float real;
    } cases[] = {
        {"Dagger", "Damage", "5", 5, 5.0f},  // inherited
        {"Dagger", "speed", "1.5", 1, 1.5f}, // keys ignore case
        {"Dagger", "Title", "Plain Blade", 0, 0.0f},
        {"Sword", "DAMAGE", "7", 7, 7.0f},   // own value first
        {"Sword", "Hit", "1", 1, 1.0f},      // a repeated key answers its first value
        {"Sword", "Zero", "0", 0, 0.0f},     // 0 is a value, not the default
        {"Sword", "Empty", "", -4, -4.0f},   // an empty value gives the default
        {"Sword", "Nowhere", "", -4, -4.0f}, // so does an absent key
        {"Club", "Base", "Weapon", 0, 0.0f}, // "base" is an ordinary pair
    };
    for (const Case& c : cases) {
        DatabaseEntry* e = entry(c.entry);
        EXPECT_EQ(e->getString(c.key), c.text) << c.entry << "." << c.key;
        EXPECT_EQ(e->getInt(c.key, -4), c.number) << c.entry << "." << c.key;
        EXPECT_FLOAT_EQ(e->getFloat(c.key, -4.0f), c.real) << c.entry << "." << c.key;
    }
    EXPECT_TRUE(sword->hasKey("Empty"));
    EXPECT_FALSE(sword->hasKey("Nowhere"));
    EXPECT_EQ(sword->getInt("Nowhere"), 0);
    EXPECT_FALSE(sword->getBool("Nowhere"));
    EXPECT_TRUE(sword->getBool("Hit"));

    // The shaping keys are not stored.
    EXPECT_FALSE(sword->hasKey("Base"));
    EXPECT_FALSE(entry("Weapon")->hasKey("Type"));
    EXPECT_FALSE(entry("Weapon")->hasKey("BaseOnly"));

    EXPECT_EQ(dagger->getBase(), entry("Weapon"));
    EXPECT_EQ(dagger->getType(), kDatabaseEntryTypeItem);
    EXPECT_TRUE(entry("Weapon")->isBaseOnly());
    EXPECT_FALSE(dagger->isBaseOnly());
    EXPECT_TRUE(dagger->isDerivedFrom(entry("Weapon")));
    EXPECT_FALSE(dagger->isDerivedFrom(dagger));
    EXPECT_FALSE(dagger->isDerivedFrom(nullptr));
    EXPECT_FALSE(entry("Weapon")->isDerivedFrom(dagger));

    EXPECT_EQ(entry("Club")->getBase(), nullptr);
    EXPECT_EQ(entry("Club")->getType(), kDatabaseEntryTypeNone);
    // Only entries stored before can be a base.
    EXPECT_EQ(entry("Early")->getBase(), nullptr);
    EXPECT_EQ(entry("Early")->getType(), kDatabaseEntryTypeNone);
}

TEST_F(DatabaseTest, RepeatedKeysCollectInFileOrder)
{
    read("weapons.gdb", 0, -1, kWeapons);
    using V = std::vector<String>;
    EXPECT_EQ(values("Sword", "hit"), (V{"1", "2", "9"}));
    EXPECT_EQ(values("Sword", "Hit", true, true), (V{"1", "2"}));
    EXPECT_EQ(values("Sword", "Hit", false, false), (V{"old", "1", "2", "9"}));
    // Values already in the output count for the stop rule.
    EXPECT_EQ(values("Sword", "Missing", false, true), (V{"old"}));
    EXPECT_EQ(values("Dagger", "Hit", true, true), (V{"9"}));
    EXPECT_EQ(values("Dagger", "Missing"), V{});

    Array<int> numbers;
    entry("Sword")->getIntValues("Hit", numbers);
    EXPECT_EQ(std::vector<int>(numbers.begin(), numbers.end()), (std::vector<int>{1, 2, 9}));
    Array<float> reals;
    entry("Sword")->getFloatValues("Speed", reals);
    EXPECT_EQ(std::vector<float>(reals.begin(), reals.end()), (std::vector<float>{1.5f}));
}

TEST_F(DatabaseTest, KeysOfOneHashOrOneHashBucketAreToldApart)
{
    // The name hash is the sum of the lowered bytes: "ab", "BA" and "_d" share 195,
    // and "kkm" (323) falls on the same of 128 buckets.
    read("hashes.gdb", 0, -1, R"(
Root { Type Item kkm 5 }
Leaf { Base Root ab 1 BA 2 }
)");
    DatabaseEntry* leaf = entry("Leaf");
    ASSERT_NE(leaf, nullptr);
    struct Case {
        const char* key;
        int value;
    } cases[] = {{"ab", 1}, {"AB", 1}, {"ba", 2}, {"_d", -1}, {"kkm", 5}, {"KKM", 5}, {"kkn", -1}, {"zz", -1}};
    for (const Case& c : cases) {
        EXPECT_EQ(leaf->getInt(c.key, -1), c.value) << c.key;
        EXPECT_EQ(leaf->getInt(DatabaseKey(c.key), -1), c.value) << c.key;
    }
    EXPECT_EQ(values("Leaf", "Kkm"), std::vector<String>{"5"});
    EXPECT_EQ(values("Leaf", "_d"), std::vector<String>{});
    EXPECT_EQ(values("Root", "ab"), std::vector<String>{});
}

TEST_F(DatabaseTest, OverridesOutrankOwnKeysAndBases)
{
    read("shields.gdb", 0, -1, R"(
Heavy { Weight 20 Armor 99 }
Shield { Armor 3 Weight 10 Paint blue }
ShieldFix overrides Shield { Armor 5 }
ShieldFix2 OVERRIDES Shield
{
    Armor 8
    Color red
}
ShieldFix3 overrides Shield { Base Heavy }
Stray overrides NoSuchEntry { Armor 1 }
)");
    DatabaseEntry* shield = entry("Shield");
    ASSERT_TRUE(shield);
    ASSERT_EQ(shield->getOverrides().count(), 3);
    EXPECT_EQ(shield->getInt("Armor"), 5);        // the earliest override wins
    EXPECT_EQ(shield->getString("Color"), "red"); // a later one answers what the first lacks
    EXPECT_EQ(shield->getInt("Weight"), 20);      // an override's base outranks the own keys
    EXPECT_EQ(shield->getString("Paint"), "blue");
    // The multi-value lookups ignore overrides.
    EXPECT_EQ(values("Shield", "Armor"), std::vector<String>{"3"});
    // Both entries stay.
    EXPECT_EQ(entry("ShieldFix")->getInt("Armor"), 5);
    EXPECT_EQ(entry("Stray")->getInt("Armor"), 1);
}

TEST_F(DatabaseTest, FindEntryByNameAndPrefix)
{
    read("weapons.gdb", 0, -1, kWeapons);
    EXPECT_EQ(gDatabase->findEntry(""), nullptr);
    EXPECT_EQ(gDatabase->findEntry("", ""), nullptr);
    EXPECT_EQ(gDatabase->findEntry("Nothing"), nullptr);
    ASSERT_NE(entry("SWORD"), nullptr);
    EXPECT_EQ(entry("sword"), entry("Sword"));
    EXPECT_EQ(gDatabase->findEntry("ord", "Sw"), entry("Sword"));
    EXPECT_EQ(gDatabase->findEntry("", "Dagger"), entry("Dagger"));
    EXPECT_EQ(gDatabase->getEntryString("dagger", "Damage"), "5");
    EXPECT_EQ(gDatabase->getEntryString("Nothing", "Damage"), "");
}

TEST_F(DatabaseTest, SameNameIsFoundFromTheLastHitsSubDatabase)
{
    read("a.gdb", 0, -1, "Twin { From a }  OnlyA { }");
    read("b.gdb", 1, -1, "Twin { From b }  OnlyB { }");
    EXPECT_EQ(gDatabase->getEntryString("Twin", "From"), "a");
    ASSERT_NE(entry("OnlyB"), nullptr);
    EXPECT_EQ(gDatabase->getEntryString("Twin", "From"), "b");
    ASSERT_NE(entry("OnlyA"), nullptr);
    EXPECT_EQ(gDatabase->getEntryString("Twin", "From"), "a");
}

TEST_F(DatabaseTest, IndicesCountWithinTheirSubDatabase)
{
    read("zero.gdb", 0, -1, "Z0 { } Z1 { }");
    read("three.gdb", 3, -1, "First { } Second { }");
    read("next.gdb", -1, -1, "Next { }");
    EXPECT_EQ(entry("First")->getIndex(), 196608);
    EXPECT_EQ(entry("Second")->getIndex(), 196609);
    EXPECT_EQ(entry("Z1")->getIndex(), 1);
    // -1 takes the next free index: one above the highest so far.
    EXPECT_EQ(entry("Next")->getIndex(), 4 << 16);
    EXPECT_EQ(gDatabase->getSubDatabase(entry("Second"))->name, "three.gdb");
    EXPECT_EQ(gDatabase->getSubDatabase(entry("Second"))->firstFlatPosition, 2);

    EXPECT_EQ(gDatabase->getEntry(196609), entry("Second"));
    EXPECT_EQ(gDatabase->getRealIndex(196609), 3);
    EXPECT_EQ(gDatabase->getRealIndex(4 << 16), 4);

    // Indices from files and the network are checked: anything naming no entry is null.
    for (int bad : {-1, -2, 2, 1 << 16, (2 << 16) + 0, (3 << 16) + 2, (3 << 16) + 0xFFFF, 5 << 16, 9999 << 16,
                    0x7FFFFFFF, static_cast<int>(0x80000000u)}) {
        EXPECT_EQ(gDatabase->getEntry(bad), nullptr) << bad;
        EXPECT_EQ(gDatabase->getRealIndex(bad), -1) << bad;
    }
}

TEST_F(DatabaseTest, EnumerationByTypeSkipsBaseOnly)
{
    read("mixed.gdb", 0, -1, R"(
Weapon { Type Item BaseOnly 1 }
Sword { Base Weapon }
Goblin { Type Actor }
Hidden { Base Weapon BaseOnly 1 }
Axe { Type item }
Odd { Type Weapn }
)");
    EXPECT_EQ(gDatabase->getFirstEntryOfType(kDatabaseEntryTypeItem), entry("Sword"));
    EXPECT_EQ(gDatabase->getNextEntryOfType(entry("Sword")), entry("Axe"));
    EXPECT_EQ(gDatabase->getNextEntryOfType(entry("Axe")), nullptr);
    EXPECT_EQ(gDatabase->getNextEntryOfType(nullptr), nullptr);
    EXPECT_EQ(gDatabase->getFirstEntryOfType(kDatabaseEntryTypeActor), entry("Goblin"));
    EXPECT_EQ(gDatabase->getFirstEntryOfType(kDatabaseEntryTypeMusic), nullptr);
    EXPECT_EQ(entry("Odd")->getType(), kDatabaseEntryTypeNone);
}

TEST_F(DatabaseTest, UnknownTypeNameIsReported)
{
    ReportCapture capture;
    read("mixed.gdb", 0, -1, "Odd { Type Weapn }  Fine { Type NpcChat }");
    EXPECT_EQ(capture.errors(), std::vector<String>{"Unknown DatabaseEntryType name Weapn\n"});
    EXPECT_EQ(entry("Odd")->getType(), kDatabaseEntryTypeNone);
    EXPECT_EQ(entry("Fine")->getType(), kDatabaseEntryTypeNpcChat);
}

TEST_F(DatabaseTest, EntryTypeNamesKeepTheirOrder)
{
    const EnumNames<DatabaseEntryType>& names = gDatabase->getTypeNames();
    String all;
    for (int i = 0; i < names.count(); ++i)
        all += names.numToName(static_cast<DatabaseEntryType>(i)) + " ";
    EXPECT_EQ(all, "None Item MagicModifier Actor MonsterArchetype MonsterType MonsterEnhancement Stat "
                   "StatusEffect Skill SkillTree Class Info Projectile BehaviorStack BehaviorData Object "
                   "Covenant CovenantTrait Money Chest Faction QuestItem Quest Area Trap Attachment NpcChat "
                   "Adventure Unlock Music ");
}

TEST_F(DatabaseTest, FileLayoutRules)
{
    struct Case {
        const char* text;
        const char* entries; // the names stored, in order
        const char* probe;   // entry.key=value, or empty
    } cases[] = {
        // Names, braces and pairs spread over lines; quoted names and values.
        {"A\n{\nK\t1\n}\n\"Two Words\"\n{ K \"x y\" }", "A|Two Words", "Two Words.K=x y"},
        // A key without a value on its line ends the entry; reading goes on
        // behind it as if a new entry began (K3 is a name, v3 its brace).
        {"A { K1 v1 K2\n K3 v3 }", "A|K3", "A.K1=v1"},
        // A closing brace against a word is part of the word: the entry runs on.
        {"A { K 1} B { K 2 }", "A", "A.B={"},
        {"A { K 1} B { K 2 }", "A", "A.K=1}"},
        // An empty key ends the entry.
        {"A { K 1 \"\" X 2 }", "A|X", "A.K=1"},
        // Comments are skipped anywhere.
        {"A /* note */ { K 1 // rest\n }", "A", "A.K=1"},
        // The end of the text ends the last entry, even with no brace at all.
        {"Alone", "Alone", ""},
        {"A overrides", "A", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        Database::destroy();
        Database::create();
        read("layout.gdb", 0, -1, c.text);
        String names;
        for (int i = 0; i < gDatabase->getEntryCount(); ++i)
            names += (i ? "|" : "") + gDatabase->getEntryAt(i)->getName();
        EXPECT_EQ(names, c.entries) << c.text;
        String probe = c.probe;
        if (probe.empty())
            continue;
        String where = probe.getBefore("=");
        DatabaseEntry* e = gDatabase->findEntry(where.getBefore("."));
        ASSERT_NE(e, nullptr) << c.text;
        EXPECT_EQ(e->getString(where.getAfter(".")), probe.getAfter("=")) << c.text;
    }
}

TEST_F(DatabaseTest, RunTimeEntriesGoToTheParentSlot)
{
    read("items.gdb", 2, 7, "Sword { Type Item Damage 7 }  Axe { Type Item }");
    read("plain.gdb", -1, -1, "Rock { }");
    read("more.gdb", 9, 5, "Bow { Type Item }");
    DatabaseEntry* sword = entry("Sword");
    EXPECT_EQ(gDatabase->getSubDatabase(sword)->parentIndex, 7);
    EXPECT_EQ(entry("Rock")->getIndex(), 8 << 16); // one above the parent slot 7
    SubDatabase* parent = gDatabase->getSubDatabase(nullptr);
    EXPECT_EQ(parent, nullptr);

    DatabaseEntry* fine = gDatabase->createEntry("Sword Fine", sword);
    ASSERT_NE(fine, nullptr);
    fine->addKeyValue("Base", "Sword");
    fine->addKeyValue("Damage", "9");
    EXPECT_TRUE(fine->isCreatedAtRunTime());
    EXPECT_FALSE(sword->isCreatedAtRunTime());
    EXPECT_EQ(fine->getIndex(), 7 << 16);
    EXPECT_EQ(fine->getBase(), sword);
    EXPECT_EQ(fine->getType(), kDatabaseEntryTypeItem);
    EXPECT_EQ(fine->getInt("Damage"), 9);
    EXPECT_EQ(gDatabase->getSubDatabase(fine)->name, "items.gdb");
    EXPECT_EQ(gDatabase->getSubDatabase(fine)->firstFlatPosition, 4);

    // An entry made under its base's own name still finds the base, not itself.
    DatabaseEntry* twin = gDatabase->createEntry("Sword", sword);
    twin->addKeyValue("Base", "Sword");
    EXPECT_EQ(twin->getBase(), sword);
    EXPECT_EQ(twin->getInt("Damage"), 7);

    // Run-time entries of two parent slots made in turn are all reachable by index.
    DatabaseEntry* bowFine = gDatabase->createEntry("Bow Fine", entry("Bow"));
    DatabaseEntry* axeFine = gDatabase->createEntry("Axe Fine", entry("Axe"));
    EXPECT_EQ(bowFine->getIndex(), 5 << 16);
    EXPECT_EQ(axeFine->getIndex(), (7 << 16) + 2);
    for (DatabaseEntry* e : {fine, twin, bowFine, axeFine})
        EXPECT_EQ(gDatabase->getEntry(e->getIndex()), e) << e->getName();

    // Without a parent slot nothing is made.
    EXPECT_EQ(gDatabase->createEntry("Rock Fine", entry("Rock")), nullptr);
    EXPECT_EQ(gDatabase->createEntry("None", nullptr), nullptr);
}

TEST_F(DatabaseTest, LoopingChainsEndWithOneErrorLine)
{
    ReportCapture capture;
    read("loops.gdb", 0, -1, R"(
Ring { Gem 1 Cut round }
RingFix overrides Ring { Base Ring  Gem 2 }
Solo overrides Solo { Gem 3 }
)");
    DatabaseEntry* ring = entry("Ring");
    EXPECT_EQ(ring->getString("Gem"), "2");
    EXPECT_EQ(ring->getString("Cut"), "round");
    EXPECT_EQ(ring->getString("Missing"), "");
    EXPECT_EQ(entry("RingFix")->getString("Missing"), "");
    // One line for each entry where a lookup came back, however often it is read.
    const std::vector<String> ringLines{
        "Database entry Ring loops back to itself through its bases or overrides!\n",
        "Database entry RingFix loops back to itself through its bases or overrides!\n"};
    EXPECT_EQ(capture.errors(), ringLines);
    EXPECT_EQ(ring->getString("Missing"), "");
    EXPECT_EQ(entry("RingFix")->getInt("Gem"), 2);
    EXPECT_EQ(capture.errors(), ringLines);

    // An entry cannot override itself.
    EXPECT_EQ(entry("Solo")->getOverrides().count(), 0);
    EXPECT_EQ(entry("Solo")->getString("Gem"), "3");

    // A base chain closed at run time.
    capture.clear();
    read("more.gdb", 1, -1, "A { Type Item K a }  B { Base A }");
    entry("A")->addKeyValue("Base", "B");
    DatabaseEntry* b = entry("B");
    EXPECT_EQ(b->getString("K"), "a");
    EXPECT_EQ(b->getString("Missing"), "");
    EXPECT_EQ(b->getType(), kDatabaseEntryTypeItem);
    EXPECT_FALSE(b->isDerivedFrom(entry("Ring")));
    Array<String> out;
    b->getStringValues("K", out);
    EXPECT_EQ(out.count(), 1);
    EXPECT_TRUE(b->isDerivedFrom(entry("A")));
    EXPECT_EQ(capture.errors(),
              (std::vector<String>{"Database entry B loops back to itself through its bases or overrides!\n",
                                   "Database entry A loops back to itself through its bases or overrides!\n"}));
}

TEST_F(DatabaseTest, SharedBasesAreNoLoopsAndLongChainsAreCutOnce)
{
    // Two overrides that share a base meet it twice: no loop.
    std::string text =
        "Root { R 1 }  Top { Base Root }  P1 overrides Top { Base Root }  P2 overrides Top { Base Root }\n";
    // A base chain and an override chain thousands of entries long: a lookup
    // goes as deep as a lookup may, and the cut is told once.
    const int n = 5000;
    const int deepest = Database::kMaxEntriesPerLookup - 1;
    text += "B0 { Deep yes }\n";
    for (int i = 1; i < n; ++i)
        text += "B" + std::to_string(i) + " { Base B" + std::to_string(i - 1) + " }\n";
    text += "O0 { }\n";
    for (int i = 1; i < n; ++i)
        text += "O" + std::to_string(i) + " overrides O" + std::to_string(i - 1) + " { }\n";
    text += "O" + std::to_string(n) + " overrides O" + std::to_string(n - 1) + " { Far yes }\n";
    ReportCapture capture;
    read("deep.gdb", 0, -1, text);
    EXPECT_EQ(entry("Top")->getString("R"), "1");
    EXPECT_EQ(entry("Top")->getString("Missing"), "");
    EXPECT_EQ(capture.count(), 0u);
    const String reachable = String::format("B%d", deepest);
    EXPECT_EQ(gDatabase->findEntry(reachable)->getString("Deep"), "yes");
    EXPECT_TRUE(gDatabase->findEntry(reachable)->isDerivedFrom(entry("B0")));
    EXPECT_EQ(capture.count(), 0u);
    const String last = String::format("B%d", n - 1);
    EXPECT_EQ(gDatabase->findEntry(last)->getString("Deep"), "");
    EXPECT_EQ(gDatabase->findEntry(last)->getString("Missing"), "");
    EXPECT_FALSE(gDatabase->findEntry(last)->isDerivedFrom(entry("B0")));
    EXPECT_EQ(entry("O0")->getString("Far"), "");
    EXPECT_EQ(gDatabase->findEntry(String::format("O%d", n - deepest))->getString("Far"), "yes");
    EXPECT_EQ(capture.errors(),
              (std::vector<String>{String::format("Database entry B%d reaches more than %d entries through its bases "
                                                  "and overrides; the ones beyond are not searched!\n",
                                                  n - 1, Database::kMaxEntriesPerLookup)}));
}
