// The table of quest kinds where the compiler cannot check it: its rows against
// the kinds' sets, and the translation keys its rows name or its parts make of
// a kind's name against the sample's English texts. (That every kind has a row,
// in kind order, is asserted where the table stands.)
#include <string>
#include <vector>

#include "game/quests/QuestKindParts.h"
#include "game/quests/QuestKinds.h"
#include "tests/game/quests/QuestFixture.h"

using namespace quest_parts;

TEST(QuestKindTableTest, RowsAgreeWithTheKindSets)
{
    for (const QuestKind& kind : questKinds()) {
        const QuestType type = kind.type;
        SCOPED_TRACE(gQuestTypeTable.numToName(type).c_str());
        EXPECT_EQ(kind.family == QuestFamily::Boss, isBossKind(type));
        EXPECT_EQ(kind.family == QuestFamily::Tutorial, isTutorialKind(type));
        EXPECT_EQ(kind.family == QuestFamily::Horde, isLevelBoundKillKind(type));
        EXPECT_EQ(kind.family == QuestFamily::Band || kind.family == QuestFamily::Faction, isGoalTargetKind(type));
        EXPECT_EQ(kind.claims == QuestClaim::Goals, kind.family == QuestFamily::Band);
        if (kind.family == QuestFamily::MonsterItems) {
            EXPECT_TRUE(isMonsterItemKind(type));
        }
        if (kind.family == QuestFamily::LevelItems) {
            EXPECT_TRUE(isLevelItemKind(type));
        }
        // The item kinds count items, the town kinds stay in town.
        EXPECT_EQ(kind.progress == progressMonsterItems, isMonsterItemKind(type));
        EXPECT_EQ(kind.progress == progressLevelItems, isLevelItemKind(type));
        EXPECT_EQ(kind.levels == levelsTown, isTownKind(type));
        // The news of a charge's death is told only where a charge's death is
        // the frame's, and only a charge is rescued.
        if (kind.deathNews) {
            EXPECT_NE(kind.protects, QuestCharge::Nothing);
            EXPECT_EQ(kind.killed, nullptr);
        }
        if (kind.has(kQuestTraitRescue)) {
            EXPECT_NE(kind.protects, QuestCharge::Nothing);
        }
        // A story told from the TextList line needs the line drawn.
        if (kind.story.tell && !kind.story.key && kind.story.tell != storyRecruit) {
            EXPECT_TRUE(kind.has(kQuestTraitTextLine));
        }
    }
    EXPECT_EQ(questKind(kQuestTypeCount).type, kQuestTypeNone);
    EXPECT_EQ(questKind(static_cast<QuestType>(-1)).type, kQuestTypeNone);
}

TEST_F(QuestTest, EveryKeyOfTheKindTableHasAnEnglishText)
{
    loadTranslations();
    std::vector<std::string> missing;
    // A key the language has cannot be added again.
    auto check = [&missing](const String& key) {
        if (gTranslation->addTranslation(UCString(key.begin(), key.end()), UCString()))
            missing.push_back(key.c_str());
    };
    for (const QuestKind& kind : questKinds()) {
        const String name = gQuestTypeTable.numToName(kind.type);
        for (const char* key : {kind.title.key, kind.story.key, kind.townAttackNews.key, kind.siegeNews.key,
                                kind.assassinNews.key, kind.kidnapNews.key})
            if (key)
                check(key);
        if (kind.failConditions)
            check(Translation::removeTokenMarkers(kind.failConditions));
        if (kind.announce)
            check("QuestAnnounce" + name);
        if (kind.story.tell == storyRenegade)
            for (const char* gender : {"Male", "Female"})
                for (const char* n : {"1", "2"})
                    check(String("Quest") + gender + "Pronoun" + name + n);
        const char* items = kind.gatherNews == gatherLevelItems     ? "LevelItem"
                            : kind.gatherNews == gatherMonsterItems ? "MonsterItem"
                                                                    : nullptr;
        for (const char* outcome : {"Success", "Failure", "Rescue"})
            if (items)
                check(String("QuestEventGather") + outcome + items);
    }
    std::string list;
    for (const std::string& key : missing)
        list += key + " ";
    EXPECT_TRUE(missing.empty()) << list;
}
