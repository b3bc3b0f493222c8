/*
 * Checks what GameDefinitions builds from database text: quality variants of items, quest
 * definitions with weighted picks, and entry references in streams. The tests load text through
 * the fixture, by read() when the definitions are to be created separately, or by define() when
 * they are needed at once. Both definitions and entries live in global singletons, so a test that
 * starts again destroys the definitions before the database they point into, and creates them in
 * the opposite order.
 */
#include <gtest/gtest.h>

#include "engine/data/PackedData.h"
#include "game/quests/defs/QuestDefinition.h"
#include "tests/game/defs/DefsFixture.h"
#include "tests/support/ReportCapture.h"

namespace {

// Weapon holds quality texts that Sword inherits, but is itself BaseOnly and gets no variants.
// Crown, Relic and Ring each carry one mark (Unique, Artifact, Set) that excludes them, while
// Plain has no quality text to build from. Shield writes Unique 0 and still counts as ordinary.
const char* const kItems = R"(
Weapon { Type Item BaseOnly 1 Damage 7 QualityPoor Worn QualityGood Fine }
Sword { Base Weapon
    ItemLevel 1
    QualityTerrible Broken
    QualityExcellent Masterwork
}
Axe { Type Item ItemLevel 5 QualityPoor Chipped }
Crown { Type Item Unique 1 QualityPoor Bent }
Relic { Type Item Artifact 1 QualityPoor Dull }
Ring { Type Item Set Moon QualityPoor Dim }
Plain { Type Item }
Shield { Type Item Unique 0 Set "" QualityGood Sturdy }
)";

// Only Rescue has a quest chance above zero and only Hunt has an event chance, so each weighted
// pick has a single possible result.
const char* const kQuests = R"(
QuestBase { Type Quest BaseOnly 1 ReturnNpcType None NeedNpcType None }
Hunt { Base QuestBase QuestType KillMonsters RandomQuestChance 0 RandomEventChance 2 }
Rescue { Base QuestBase QuestType RescueNpc RandomQuestChance 3 }
Hunt2 { Base QuestBase QuestType KillMonsters RandomQuestChance 0 }
)";

// Relies on new entries being appended, so everything from the old entry count onward was made
// since.
std::vector<std::string> namesAfter(int firstPosition)
{
    std::vector<std::string> names;
    for (int i = firstPosition; i < gDatabase->getEntryCount(); ++i)
        names.push_back(gDatabase->getEntryAt(i)->getName());
    return names;
}

} // namespace

TEST_F(DefsTest, QualityVariantsAreMadeOnceForOrdinaryItems)
{
    read("items.gdb", 1, 2, kItems);
    // Taken before create(), which makes the variants, so that the list below holds only generated
    // entries.
    const int fileEntries = gDatabase->getEntryCount();
    ReportCapture capture;
    GameDefinitions::create();
    EXPECT_EQ(capture.count(), 0u);
    // Order matters here: items follow the file, and each item's variants run from terrible to
    // excellent, mixing Sword's own texts with those inherited from Weapon.
    EXPECT_EQ(namesAfter(fileEntries), (std::vector<std::string>{"Sword-Broken", "Sword-Worn", "Sword-Fine",
                                                                 "Sword-Masterwork", "Axe-Chipped", "Shield-Sturdy"}));
    // The level shifts by -2, -1, +1 or +2 from terrible to excellent. Sword at level 1 gives 3
    // for Masterwork, and Axe at level 5 gives 4 for Chipped.
    struct Case {
        const char* name;
        const char* base;
        const char* quality;
        int level;
    } cases[] = {
        {"Sword-Broken", "Sword", "Broken", 1}, // 1 - 2, but never below 1
        {"Sword-Worn", "Sword", "Worn", 1},     // its quality text comes from the base
        {"Sword-Fine", "Sword", "Fine", 2},     {"Sword-Masterwork", "Sword", "Masterwork", 3},
        {"Axe-Chipped", "Axe", "Chipped", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DatabaseEntry* v = entry(c.name);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->getBase(), entry(c.base));
        EXPECT_TRUE(v->isCreatedAtRunTime());
        EXPECT_EQ(v->getType(), kDatabaseEntryTypeItem);
        EXPECT_EQ(v->getString("QualityName"), c.quality);
        EXPECT_EQ(v->getInt("ItemLevel"), c.level);
        EXPECT_EQ(v->getIndex() >> 16, 2); // the file's parent slot
    }
    // Damage is set only on Weapon, so the lookup has to pass from the variant through Sword to
    // Weapon.
    EXPECT_EQ(entry("Sword-Worn")->getInt("Damage"), 7);
    for (const char* none : {"Crown-Bent", "Relic-Dull", "Ring-Dim"})
        EXPECT_EQ(entry(none), nullptr) << none;

    // A second pass adds nothing.
    const int count = gDatabase->getEntryCount();
    // The variants are now items in the database too, and Sword-Worn can reach quality texts
    // through its base. An unchanged count shows that they neither spawn variants of their own nor
    // get made twice.
    gGameDefinitions->createQualityVariants();
    EXPECT_EQ(gDatabase->getEntryCount(), count);
}

TEST_F(DefsTest, ItemsOfAFileWithoutAParentSlotAreReportedOnceAndSkipped)
{
    // The -1 means no parent slot. Sword, Axe and Shield would all qualify for variants, yet the
    // file is reported once, not once per item.
    read("loose.gdb", 1, -1, kItems);
    const int fileEntries = gDatabase->getEntryCount();
    ReportCapture capture;
    GameDefinitions::create();
    EXPECT_EQ(gDatabase->getEntryCount(), fileEntries);
    EXPECT_EQ(capture.errors(),
              std::vector<String>{"Can't create quality variants of the items of loose.gdb: it has no parent "
                                  "index in the database list!\n"});
}

TEST_F(DefsTest, QuestDefinitionsAndTheirWeightedChoice)
{
    ReportCapture capture;
    define("", kQuests);
    EXPECT_EQ(capture.count(), 0u);
    const GameDefinitions& d = *gGameDefinitions;
    ASSERT_EQ(d.getNumQuestDefinitions(), 3);
    // Hunt 0 + Rescue 3 + Hunt2 0 gives 3. The event total of 2 comes from Hunt alone.
    EXPECT_FLOAT_EQ(d.getTotalQuestChance(), 3.0f);
    EXPECT_FLOAT_EQ(d.getTotalEventChance(), 2.0f);
    // The first of a kind in database order; BaseOnly entries make no definition.
    EXPECT_EQ(d.getQuestDefinitionOfType(kQuestTypeKillMonsters)->getDefinition(), entry("Hunt"));
    EXPECT_EQ(d.getQuestDefinitionOfType(kQuestTypeTrigger), nullptr);
    EXPECT_EQ(d.getQuestDefinitionOfEntry(entry("Hunt2"))->getDefinition(), entry("Hunt2"));
    EXPECT_EQ(d.getQuestDefinitionOfEntry(entry("QuestBase")), nullptr);
    // Repeated because the pick is random: an entry with zero chance must never come up, whatever
    // the roll.
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(d.pickRandomQuestEntry(), entry("Rescue"));
        EXPECT_EQ(d.pickRandomEventEntry(), entry("Hunt"));
    }
}

TEST_F(DefsTest, WeightedChoiceIsNullWithoutDefinitionsOrChances)
{
    // Idle makes a definition but sets neither chance, so both totals are zero and there is
    // nothing to pick.
    define("", R"(Idle { Type Quest QuestType Meeting ReturnNpcType None NeedNpcType None })");
    EXPECT_EQ(gGameDefinitions->getNumQuestDefinitions(), 1);
    EXPECT_EQ(gGameDefinitions->pickRandomQuestEntry(), nullptr);
    EXPECT_EQ(gGameDefinitions->pickRandomEventEntry(), nullptr);
    // The second half starts over with no quests at all, to cover an empty definition list as well
    // as a zero total.
    GameDefinitions::destroy();
    Database::destroy();
    Database::create();
    define("");
    EXPECT_EQ(gGameDefinitions->getNumQuestDefinitions(), 0);
    EXPECT_EQ(gGameDefinitions->pickRandomQuestEntry(), nullptr);
    EXPECT_EQ(gGameDefinitions->pickRandomEventEntry(), nullptr);
}

TEST_F(DefsTest, WithoutAGameSystemEntryNothingIsReadOrReported)
{
    // Uses read() so that no GameSystem entry exists. Even the quests present in the database are
    // then left undefined, and the getters fall back to empty or zero values.
    read("quests.gdb", 0, -1, kQuests);
    ReportCapture capture;
    GameDefinitions::create();
    EXPECT_EQ(capture.count(), 0u);
    const GameDefinitions& d = *gGameDefinitions;
    EXPECT_EQ(d.getGameSystemEntry(), nullptr);
    EXPECT_EQ(d.getGameSystemText("Version"), "");
    EXPECT_EQ(d.getNumQuestDefinitions(), 0);
    EXPECT_FLOAT_EQ(d.getTotalQuestChance(), 0.0f);
    EXPECT_EQ(d.getFontName(kFontTypeDefault), "");
    EXPECT_EQ(d.getStartFraction(), Vector2());
    EXPECT_EQ(d.getDrawDistance(), Vector2());
    EXPECT_FLOAT_EQ(d.getEntitySendDistX(), 0.0f);
    EXPECT_EQ(d.getRandomWonGameText(), "");
    EXPECT_FALSE(d.hasNpcPosition(kNpcTypeSteward));
}

TEST_F(DefsTest, EntryReferencesByNameAndByIndex)
{
    define("", kQuests);
    const GameDefinitions& d = *gGameDefinitions;
    DatabaseEntry* rescue = entry("Rescue");
    // Both stream modes must give the same results. The reads below have to repeat the order and
    // form of the writes, since each one continues where the last stopped.
    for (bool packed : {false, true}) {
        SCOPED_TRACE(packed ? "packed" : "bytes");
        PackedData stream;
        stream.packed = packed;
        d.writeEntryRef(rescue->getIndex(), true, stream);  // a save file: the name
        d.writeEntryRef(rescue->getIndex(), false, stream); // a message: the index
        d.writeEntryRef(-1, true, stream);                  // no entry: an empty name
        d.writeEntryRef(-1, false, stream);
        d.writeEntryRef(rescue->getIndex(), false, stream); // what a version-37 file holds
        stream.rewind();
        EXPECT_EQ(d.readEntryRef(stream, true, 38), rescue);
        EXPECT_EQ(d.readEntryRef(stream, false, 38), rescue);
        EXPECT_EQ(d.readEntryRef(stream, true, 38), nullptr);
        EXPECT_EQ(d.readEntryRef(stream, false, 38), nullptr);
        // With the save flag set, version 37 still reads an index and 38 reads a name, which is
        // why this last reference was written in index form.
        EXPECT_EQ(d.readEntryRef(stream, true, 37), rescue);
        EXPECT_TRUE(stream.isReadWhole());
    }
    // The name survives a change of numbering; a damaged stream finds nothing.
    PackedData saved;
    d.writeEntryRef(rescue->getIndex(), true, saved);
    saved.rewind();
    // Copied now because rescue belongs to the database destroyed below. The reference d is
    // likewise not used after that point.
    const int oldIndex = rescue->getIndex();
    ReportCapture capture;
    // Nothing was written to this stream, so both the name form and the index form run out of data
    // and must return null.
    PackedData empty;
    EXPECT_EQ(d.readEntryRef(empty, true, 40), nullptr);
    EXPECT_EQ(d.readEntryRef(empty, false, 40), nullptr);
    GameDefinitions::destroy();
    Database::destroy();
    Database::create();
    // Filler comes before the quests and shifts their indices. The saved name therefore has to
    // find Rescue at a new index, which the next check confirms has really changed.
    define("", std::string("Filler { Type Item }\n") + kQuests);
    EXPECT_NE(entry("Rescue")->getIndex(), oldIndex);
    EXPECT_EQ(gGameDefinitions->readEntryRef(saved, true, 38), entry("Rescue"));
}
