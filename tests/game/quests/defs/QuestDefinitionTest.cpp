/*
 * Feeds definition text through the database and checks what lands in the fields of a
 * QuestDefinition, beside tests of the quest type predicates and of goal counting. The key table
 * GV_QUEST_DEFINITION_KEYS is expanded once for field indices, once to write the text and once to
 * check the result, so the three agree by row order. Text has to be read into the database before
 * a definition can be filled, because the definition is handed an entry looked up there.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/database/Database.h"
#include "game/quests/defs/QuestDefinition.h"
#include "game/quests/defs/QuestType.h"
#include "tests/support/ReportCapture.h"

namespace {

// The database is made anew around each test, so entry names used by one test cannot collide with
// those of another.
class QuestDefinitionTest : public ::testing::Test {
protected:
    void SetUp() override { Database::create(); }
    void TearDown() override { Database::destroy(); }

    static void read(const std::string& text)
    {
        gDatabase->beginSubDatabase("quests.gdb", 0, -1);
        gDatabase->readEntries(text.data(), static_cast<int>(text.size()));
    }
    static void readInto(QuestDefinition& q, const char* entry) { q.setDefinition(gDatabase->findEntry(entry)); }
};

// Which key each field came from: every field gets a value of its own.
enum FieldIndex {
// A key MaxTime becomes kMaxTimeField. Enumerators count from 0 in row order, which leaves
// kFieldTotal equal to the number of rows.
#define GV_TEST_FIELD_INDEX(kind, member, key) k##key##Field,
    GV_QUEST_DEFINITION_KEYS(GV_TEST_FIELD_INDEX)
#undef GV_TEST_FIELD_INDEX
        kFieldTotal
};

// Turns a row's index into text its kind can parse. Index 3 gives 4 for Int, 3.5 for Float, "text
// 3" in quotes for Text and Target3 for an entry. Int adds one so that the first row does not
// write 0, the value an unset count has.
std::string valueFor(const char* kind, int index)
{
    const std::string k = kind;
    if (k == "Int")
        return std::to_string(index + 1);
    if (k == "Float")
        return std::to_string(index) + ".5";
    if (k == "Bool")
        return "1";
    if (k == "Text")
        return "\"text " + std::to_string(index) + "\"";
    // These names must match the Target entries the test writes ahead of the quest, or the lookup
    // would find nothing.
    if (k == "Entry" || k == "OptionalEntry")
        return "Target" + std::to_string(index);
    if (k == "List")
        return "first" + std::to_string(index);
    // Type names cannot be numbered: a name outside the known ones is reported as an error, and
    // the test expects none.
    if (k == "Quest")
        return "plague";
    return "steward"; // Npc
}

} // namespace

TEST(QuestType, KindSetsAreExactlyAsListed)
{
    struct Case {
        const char* set;
        bool (*test)(QuestType);
        std::vector<int> members;
    } cases[] = {
        {"boss", isBossKind, {1, 2, 3, 4}},
        {"goal-target", isGoalTargetKind, {12, 26, 29, 55, 65}},
        {"monster-item", isMonsterItemKind, {8, 31, 32, 33, 48, 49, 62}},
        {"level-item", isLevelItemKind, {9, 30, 50, 51, 54, 58}},
        {"area-item", isAreaItemKind, {9, 30, 50, 51}},
        {"fixed-item", isFixedItemKind, {54, 58}},
        {"town", isTownKind, {7, 35, 43, 47}},
        {"NPC-bound one-time", isNpcBoundOneTimeKind, {11, 13, 16, 24, 25, 27, 44}},
        {"town-NPC", isTownNpcKind, {31, 32, 44}},
        {"text-line", isTextLineKind, {25, 30}},
        {"level-bound kill", isLevelBoundKillKind, {21, 53, 60, 63, 64}},
        {"single-kill", isSingleKillKind, {6, 7, 11, 52, 56, 59, 61}},
        {"tutorial", isTutorialKind, {37, 38, 39, 40, 41, 42, 66}},
    };
    // Each predicate is tried on every number from -1 up to and including kQuestTypeCount, so a
    // range check that is off by one at either end shows. Matches are collected in ascending
    // order, which is why the member lists must be ascending too.
    for (const Case& c : cases) {
        std::vector<int> found;
        for (int t = -1; t <= kQuestTypeCount; ++t)
            if (c.test(static_cast<QuestType>(t)))
                found.push_back(t);
        EXPECT_EQ(found, c.members) << c.set;
    }
    EXPECT_EQ(getBossRank(kQuestTypeBossKnight), 1);
    EXPECT_EQ(getBossRank(kQuestTypeBossKing), 4);
    // Rank 4 is shared with the king, so the rank alone does not identify a boss king.
    EXPECT_EQ(getBossRank(kQuestTypeKillMonsters), 4);
}

TEST(QuestType, GoalsStartEmptyAndAreReachedAtTheirCount)
{
    Array<QuestGoal> goals;
    // goals[1] is never written afterwards, so the checks below see exactly what resize put there.
    goals.resize(2);
    EXPECT_EQ(goals[1].count, 0);
    EXPECT_EQ(goals[1].required, 0);
    EXPECT_EQ(goals[1].monsterType, nullptr);
    EXPECT_EQ(goals[1].rarity, 0);
    goals[0].required = 3;
    goals[0].count = 2;
    EXPECT_FALSE(goals[0].isReached());
    goals[0].count = 3;
    EXPECT_TRUE(goals[0].isReached());
}

TEST_F(QuestDefinitionTest, ReadsEveryKeyIntoItsOwnField)
{
    std::string text;
    // One target per row, whatever its kind, keeps the numbering in step without working out which
    // rows are entries.
    for (int i = 0; i < kFieldTotal; ++i)
        text += "Target" + std::to_string(i) + " { Type Item }\n";
    text += "Full {\n    Type Quest\n";
    int index = 0;
// A List key is written twice, since repeating a key is how a list gets its second element. The
// index advances once per row, not once per line, to stay equal to the enumerator.
#define GV_TEST_WRITE(kind, member, key) \
    text += std::string("    ") + #key + " " + valueFor(#kind, index) + "\n"; \
    if (std::string(#kind) == "List") \
        text += std::string("    ") + #key + " second\n"; \
    ++index;
    GV_QUEST_DEFINITION_KEYS(GV_TEST_WRITE)
#undef GV_TEST_WRITE
    text += "}\n";
    read(text);

    ReportCapture capture;
    QuestDefinition q;
    readInto(q, "Full");
    EXPECT_EQ(capture.count(), 0u);
    // The comparison is chosen by the member's C++ type rather than by the table's kind. The last
    // branch takes what is left, the NPC types.
    auto check = [](const char* key, const char* kind, int i, const auto& value) {
        const std::string k = kind;
        SCOPED_TRACE(key);
        if constexpr (std::is_same_v<std::decay_t<decltype(value)>, int32_t>)
            EXPECT_EQ(value, i + 1);
        else if constexpr (std::is_same_v<std::decay_t<decltype(value)>, float>)
            EXPECT_FLOAT_EQ(value, static_cast<float>(i) + 0.5f);
        else if constexpr (std::is_same_v<std::decay_t<decltype(value)>, bool>)
            EXPECT_TRUE(value);
        else if constexpr (std::is_same_v<std::decay_t<decltype(value)>, String>)
            EXPECT_EQ(value, "text " + std::to_string(i));
        else if constexpr (std::is_same_v<std::decay_t<decltype(value)>, DatabaseEntry*>)
            EXPECT_EQ(value, gDatabase->findEntry("Target" + std::to_string(i)));
        else if constexpr (std::is_same_v<std::decay_t<decltype(value)>, Array<String>>)
            EXPECT_EQ(value, (Array<String>{"first" + std::to_string(i), "second"}));
        else if constexpr (std::is_same_v<std::decay_t<decltype(value)>, QuestType>)
            EXPECT_EQ(value, kQuestTypePlague);
        else
            EXPECT_EQ(value, kNpcTypeSteward);
        (void)k;
    };
#define GV_TEST_CHECK(kind, member, key) check(#key, #kind, k##key##Field, q.member);
    GV_QUEST_DEFINITION_KEYS(GV_TEST_CHECK)
#undef GV_TEST_CHECK
}

TEST_F(QuestDefinitionTest, ListsBasesOverridesAndMissingKeys)
{
    read(R"(
QuestBase {
    Type Quest
    BaseOnly 1
    QuestType Escort
    ReturnNpcType Warmaster
    NeedNpcType None
    MaxTime 600
    TextList baseOne
    TextList baseTwo
    StatusEffect ""
}
Escorted { Base QuestBase
    TextList own
    MaxTime 0
    ItemReward NoSuchItem
}
Bare { Type Quest }
)");
    // Capturing starts after the text is parsed, so only reports from filling the definitions are
    // counted.
    ReportCapture capture;
    QuestDefinition escorted;
    readInto(escorted, "Escorted");
    EXPECT_EQ(capture.count(), 0u);
    EXPECT_EQ(escorted.questType, kQuestTypeEscort);
    // The entry's own lines come first and the base's follow in their order; a list is extended by
    // inheritance, while a single value such as MaxTime is replaced.
    EXPECT_EQ(escorted.textList, (Array<String>{"own", "baseOne", "baseTwo"}));
    EXPECT_FLOAT_EQ(escorted.maxTime, 0.0f); // no time limit, whatever the base says
    EXPECT_EQ(escorted.itemReward, nullptr); // a name that names nothing
    EXPECT_EQ(escorted.statusEffect, nullptr);
    EXPECT_EQ(escorted.returnNpcType, kNpcTypeWarmaster);

    QuestDefinition bare;
    readInto(bare, "Bare");
    EXPECT_EQ(bare.questType, kQuestTypeNone);
    EXPECT_EQ(bare.returnNpcType, kNpcTypeNone);
    // Bare has no type keys at all, yet one quest type and two NPC types are reported as unknown.
    // A missing key still goes through the name lookup and ends as None; the base above avoids the
    // report by writing NeedNpcType None.
    EXPECT_EQ(capture.errors(),
              (std::vector<String>{"Unknown QuestType name \n", "Unknown NpcType name \n", "Unknown NpcType name \n"}));
    EXPECT_EQ(bare.count, 0);
    EXPECT_TRUE(bare.titleList.empty());

    // Without an entry nothing is read.
    capture.clear();
    QuestDefinition none;
    none.setDefinition(static_cast<DatabaseEntry*>(nullptr));
    EXPECT_EQ(none.questType, kQuestTypeNone);
    EXPECT_EQ(capture.count(), 0u);
}
