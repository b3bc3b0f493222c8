// Quest titles and the small quest texts: goldens of tokens and colour codes,
// and every key they use translated by the sample language.
#include <memory>
#include <regex>
#include <set>

#include "engine/core/ColorSystem.h"
#include "engine/core/ColorType.h"
#include "game/world/Area.h"
#include "tests/game/quests/QuestFixture.h"

namespace {

// The expected texts take their colour codes from the same calls as the game, so a changed colour
// does not break them; what they pin down is where the codes stand.
String color(int rarity) { return gGameDefinitions->getMonsterColor(rarity); }
String pop() { return ColorSystem::getColorCode(kColorPop); }
String green() { return ColorSystem::getColorCode(kColorGreen); }

// A stand-in for the game's town NPCs, which come with the spawning.
class QuestWithNpcs : public Quest {
public:
    int getNumNpcs() const override { return names.count(); }
    // An index outside the list gives an empty name and type 0 instead of a bad access; the case
    // with npcIndex -1 relies on this.
    String getNpcName(int i) const override { return names.validIndex(i) ? names[static_cast<size_t>(i)] : String(); }
    int getNpcType(int i) const override { return types.validIndex(i) ? types[static_cast<size_t>(i)] : 0; }

    // The two lists run side by side: index 1 is Odo the Apothecary, index 2 is Sef, who has no
    // type word to show. They are public so that a test can change a name after the quest has used
    // it.
    Array<String> names{"Brenna", "Odo", "Sef"};
    Array<int> types{kNpcTypeSteward, kNpcTypeApothecary, kNpcTypeNone};
};

} // namespace

TEST_F(QuestTest, EmptySlotsAndQuestsWithoutTheirMonster)
{
    const Position here(3, Vector2(10.0f, 10.0f));
    // Never started, so both the plain and the full title fall back to the text of an empty slot.
    Quest empty;
    EXPECT_EQ(empty.getTitle(true, here), "$$QuestSlotEmpty$$");
    EXPECT_EQ(empty.getTitle(false, here), "$$QuestSlotEmpty$$");
    std::unique_ptr<Quest> untargeted(startQuest("QuestCullTheWolves"));
    // The set-up chose a kind; without one there is nothing to name.
    untargeted->setTarget(nullptr);
    // The quest is active, yet a kill title without a target falls back to the same text as an
    // empty slot, and the progress text is empty.
    EXPECT_EQ(untargeted->getTitle(false, here), "$$QuestSlotEmpty$$");
    EXPECT_EQ(untargeted->getProgressText(true), "");
}

TEST_F(QuestTest, TheBellQuestsTitle)
{
    std::unique_ptr<Quest> bell(startQuest("QuestBellAtTheGate"));
    const Position town(0, Vector2(100.0f, 100.0f));
    // The title has nothing to fill in but still carries an empty argument list, so the golden
    // ends in ~<@@>~$$ and not just $$.
    EXPECT_EQ(bell->getTitle(true, town), "$$QuestTitleBell~<@@>~$$");
    EXPECT_EQ(bell->getTitle(false, town), "$$QuestTitleBell~<@@>~$$");
    bell->completeGoals();
    // The completion mark goes on the full title only; the plain one reads the same before and
    // after.
    EXPECT_EQ(bell->getTitle(false, town), "$$QuestTitleBell~<@@>~$$ $$QuestCompleted$$");
    EXPECT_EQ(bell->getTitle(true, town), "$$QuestTitleBell~<@@>~$$");
}

TEST_F(QuestTest, TheCullQuestsTitleAndProgress)
{
    std::unique_ptr<Quest> cull(startQuestOn("QuestCullTheWolves", "GreyWolf", 3));
    // Set by hand, so the goldens do not depend on the count that the set-up chose.
    cull->targetCount = 10;
    const int level = cull->getQuestLevelA(false);
    // The rows below need a real level for the viewer to stand on; -1 would make the comparison of
    // places meaningless.
    ASSERT_NE(level, -1);
    const Position onIt(level, Vector2(5.0f, 5.0f));
    // Any other level will do: level 0, or level 1 if the quest itself is on 0.
    const Position elsewhere(level == 0 ? 1 : 0, Vector2(5.0f, 5.0f));
    const String kind = "$$QuestTitleCull~<10@@$$GreyWolves$$@@>~$$";

    struct Case {
        const char* what;
        bool plain;
        // A reference, so the Position() in the table is a temporary that lives as long as the
        // array, because Case is an aggregate set up with braces. Giving Case a constructor would
        // end that and leave the member dangling.
        const Position& viewer;
        int progress;
        bool failed;
        String title;
    };
    // The level mark stands in front only while the quest is open, the title is the full one and
    // the viewer is on its level; the complete and failed rows are seen from the same place
    // without it. Failure wins over completion: with 10 of 10 killed and the flag set, the title
    // says failed.
    const Case cases[] = {
        {"plain", true, onIt, 0, false, kind},
        {"seen from its level", false, onIt, 0, false, "$$QuestTitlePlayerInQuestLevel$$" + kind},
        {"seen from elsewhere", false, elsewhere, 0, false, kind},
        {"seen from nowhere", false, Position(), 0, false, kind},
        {"complete", false, onIt, 10, false, kind + " $$QuestCompleted$$"},
        {"failed", false, onIt, 10, true, kind + " $$QuestFailed$$"},
        {"failed, plain", true, onIt, 0, true, kind},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cull->progress = c.progress;
        cull->failed = c.failed;
        EXPECT_EQ(cull->getTitle(c.plain, c.viewer), c.title);
    }

    cull->failed = false;
    cull->progress = 3;
    // The progress text counts what is left, 10 - 3 = 7. The short form gives only the number, the
    // full one adds the kind.
    EXPECT_EQ(cull->getProgressText(false), "$$QuestProgressKillMonsterPartial~<7@@>~$$");
    EXPECT_EQ(cull->getProgressText(true), "$$QuestProgressKillMonsterFull~<7@@$$GreyWolves$$@@>~$$");
    cull->failed = true;
    // Failing replaces the short text, while the full one goes on showing the 7 that were left.
    EXPECT_EQ(cull->getProgressText(false), "$$QuestProgressFailed$$");
    EXPECT_EQ(cull->getProgressText(true), "$$QuestProgressKillMonsterFull~<7@@$$GreyWolves$$@@>~$$");

    cull->failed = false;
    // With a count of 1 the singular name is used. The progress of 3 already covers it, but a
    // plain title shows no completion mark.
    cull->targetCount = 1;
    EXPECT_EQ(cull->getTitle(true, onIt), "$$QuestTitleCull~<1@@$$GreyWolf$$@@>~$$");
    // An index of -1 picks no line from the definition's title list, so the general kill title
    // stands in.
    cull->textIndex = -1;
    EXPECT_EQ(cull->getTitle(true, onIt), "$$QuestTitleKillMonsters~<1@@$$GreyWolf$$@@>~$$");
    cull->setTarget(monster("OldGreymaw"));
    // A unique monster gets a title of its own, with the name in its rarity's colour and no count.
    EXPECT_EQ(cull->getTitle(true, onIt),
              "$$QuestTitleKillUniqueMonster~<" + color(kMonsterRarityUnique) + "$$OldGreymaw$$" + pop() + "@@>~$$");
}

TEST_F(QuestTest, KillLines)
{
    std::unique_ptr<Quest> quest(startQuest("TestMonsterQuest"));
    QuestGoal goal;
    goal.monsterType = monster("OldGreymaw");
    goal.required = 1;
    goal.count = 1;
    // A required count of 1 is not written out. The unique's own name is coloured, its kind
    // follows in brackets, and the completed mark comes last because 1 of 1 is reached.
    EXPECT_EQ(quest->getKillLine(goal), "$$Kill$$ " + color(kMonsterRarityUnique) + "$$OldGreymaw$$" + pop() +
                                            " ($$GreyWolf$$)$$QuestTextTutorialPartCompleted$$\n");
    // An ordinary kind shows its required count. The part about kills appears only from the first
    // one on: nothing at 0 of 3, "(1 killed)" at 1 of 3.
    goal.monsterType = monster("MarshHound");
    goal.required = 3;
    goal.count = 0;
    EXPECT_EQ(quest->getKillLine(goal), "$$Kill$$ 3 $$MarshHound$$\n");
    goal.count = 1;
    EXPECT_EQ(quest->getKillLine(goal), "$$Kill$$ 3 $$MarshHound$$(1 $$killed$$)\n");
    goal.monsterType = nullptr;
    // A goal without a kind gives an empty text with no line break, so it adds no blank line to a
    // list.
    EXPECT_EQ(quest->getKillLine(goal), "");
}

TEST_F(QuestTest, KidnappingTitlesAndTheNpcText)
{
    QuestWithNpcs quest;
    quest.start(4, kQuestSeed, entry("TestKidnapping"), Time(), 0, nullptr);
    // Has to be set before the first title, because that call fixes the NPC's text for good.
    quest.npcIndex = 1;
    EXPECT_EQ(quest.getTitle(true, Position()), "$$QuestTitleKindapping~<Odo ($$NpcTypeApothecary$$)@@>~$$");
    // Filled once: the NPC list may change afterwards.
    quest.names[1] = "Someone else";
    EXPECT_EQ(quest.getNpcText(), "Odo ($$NpcTypeApothecary$$)");
    quest.failed = true;
    // The failed title has a key of its own and no longer names the NPC. The full form adds the
    // general failed mark behind it.
    EXPECT_EQ(quest.getTitle(false, Position()), "$$QuestTitleKindappingFailed$$ $$QuestFailed$$");
    EXPECT_EQ(quest.getTitle(true, Position()), "$$QuestTitleKindappingFailed$$");

    // No NpcType, and an index outside the list.
    QuestWithNpcs other;
    other.start(4, kQuestSeed, entry("TestKidnapping"), Time(), 0, nullptr);
    other.npcIndex = 2;
    EXPECT_EQ(other.getNpcText(), "Sef");
    QuestWithNpcs outside;
    outside.start(4, kQuestSeed, entry("TestKidnapping"), Time(), 0, nullptr);
    outside.npcIndex = -1;
    EXPECT_EQ(outside.getNpcText(), "");
    // Even with no NPC found the title keeps its form, with an empty first argument.
    EXPECT_EQ(outside.getTitle(true, Position()), "$$QuestTitleKindapping~<@@>~$$");
}

TEST_F(QuestTest, TitlesOfKindsWithRowsOfTheirOwn)
{
    std::unique_ptr<Quest> recruit(startQuestOn("TestRecruit", "MarshHound"));
    recruit->targetCount = 4;
    // The plain title is a fixed key without the monsters; the full one puts the Recruit key in
    // front of the ordinary kill title, here for 4 of the kind.
    EXPECT_EQ(recruit->getTitle(true, Position()), "$$QuestTitleRecruitSimple$$");
    EXPECT_EQ(recruit->getTitle(false, Position()),
              "$$QuestTitleRecruit$$$$QuestTitleKillMonsters~<4@@$$MarshHounds$$@@>~$$");

    std::unique_ptr<Quest> letter(startQuest("QuestSealedLetter"));
    EXPECT_EQ(letter->getTitle(true, Position()), "$$QuestTitleDeliverySimple$$");
    // Filled in by hand, as the full title names the receiver while the plain one above does
    // without.
    letter->npcName = "Hale";
    EXPECT_EQ(letter->getTitle(false, Position()), "$$QuestTitleDelivery~<Hale@@>~$$");

    // RescueNpc: its TitleList line while the index lies in the list, else the fixed key.
    std::unique_ptr<Quest> pilgrim(startQuest("QuestLostPilgrim"));
    ASSERT_EQ(pilgrim->textIndex, 0);
    EXPECT_EQ(pilgrim->getTitle(true, Position()), "$$QuestTitlePilgrim~<@@>~$$");
    // One index before the list and one just past its single line; both have to lead to the fixed
    // key with the NPC's name.
    for (int index : {-1, 1}) {
        pilgrim->textIndex = index;
        EXPECT_EQ(pilgrim->getTitle(true, Position()), "$$QuestTitleRescueNpc~<" + pilgrim->npcName + "@@>~$$");
    }

    // Revenge without a TextList line names nothing for it.
    std::unique_ptr<Quest> revenge(startQuest("TestRevenge"));
    revenge->npcName = "Tam";
    // The missing line leaves its argument empty but in place, so the name stays the first of two
    // arguments.
    EXPECT_EQ(revenge->getTitle(true, Position()), "$$QuestTitleRevenge~<Tam@@@@>~$$");

    std::unique_ptr<Quest> boss(startQuestOn("TestBossKnight", "OldGreymaw"));
    // The boss title gives the name the boss colour, although the kill titles show the same
    // monster in the colour of a unique.
    EXPECT_EQ(boss->getTitle(true, Position()),
              "$$QuestTitleVosk~<" + color(kMonsterRarityBoss) + "$$OldGreymaw$$" + pop() + "@@>~$$");

    std::unique_ptr<Quest> clear(startQuest("TestClearLevel", 3));
    const String levelName = gWorld->getLevelName(clear->getQuestLevelA(false));
    // An empty name would let the golden below match a title that shows no level at all.
    ASSERT_FALSE(levelName.empty());
    EXPECT_EQ(clear->getTitle(true, Position()), "$$QuestTitleClearLevel~<3@@" + levelName + "@@>~$$");
    // Only the number is filled in here; the second argument stays empty, unlike in the title.
    EXPECT_EQ(clear->getProgressText(true), "$$QuestProgressClearLevel~<3@@@@>~$$");

    std::unique_ptr<Quest> fangs(startQuest("TestLevelItem"));
    EXPECT_EQ(fangs->getTitle(true, Position()), "$$QuestTitleLevelQuestItem~<2@@$$GreymawsFang$$@@>~$$");
    EXPECT_EQ(fangs->getItemName(1), "$$GreymawsFang$$");
    EXPECT_EQ(fangs->getProgressText(false), "$$QuestProgressLevelItemPartial~<2@@>~$$");
}

TEST_F(QuestTest, MonsterAndLevelNames)
{
    // The names below draw on the language, such as its plural ending, so it has to be loaded
    // first.
    loadTranslations();
    std::unique_ptr<Quest> quest(startQuestOn("QuestCullTheWolves", "OldGreymaw"));
    // With both flags set the unique name is coloured and followed by its kind; with both off, the
    // bare name token is left.
    EXPECT_EQ(quest->getMonsterName(true, true, 0, false, 1),
              color(kMonsterRarityUnique) + "$$OldGreymaw$$" + pop() + ", a $$GreyWolf$$,");
    EXPECT_EQ(quest->getMonsterName(false, false, 0, true, 1), "$$OldGreymaw$$");
    quest->setTarget(monster("GreyWolf"));
    // The last argument is the count: 3 takes the plural name, 1 the singular.
    EXPECT_EQ(quest->getMonsterName(true, true, 0, true, 3), "$$GreyWolves$$");
    EXPECT_EQ(quest->getMonsterName(true, true, 0, true, 1), "$$GreyWolf$$");
    // Without a plural name the language's ending follows the name.
    monster("GreyWolf")->pluralName.clear();
    EXPECT_EQ(quest->getMonsterName(true, true, 0, true, 3), "$$GreyWolf$$s");

    std::unique_ptr<Quest> deep(startQuestOn("TestDungeonKill", "GreyWolf"));
    const Level* depths = gWorld->getLevel(deep->getQuestLevelA(false));
    ASSERT_NE(depths, nullptr);
    // The full form names the parent as well, so the chosen level needs one.
    ASSERT_NE(depths->parentLevel, nullptr);
    // The short form gives the level alone. The full form puts the level and its parent into one
    // token, and the colour goes round the whole.
    EXPECT_EQ(deep->getLevelName(true, false), green() + depths->getName() + pop());
    EXPECT_EQ(deep->getLevelName(false, false), green() + "$$LevelUnderLevel~<" + depths->getName() + "@@" +
                                                    depths->parentLevel->getName() + "@@>~$$" + pop());
    // No second level: only the colours.
    EXPECT_EQ(deep->getLevelName(false, true), green() + pop());
    // Once translated, no token marks may be left, including those nested inside the colour codes.
    EXPECT_EQ(shown(deep->getLevelName(false, false)).find("$$"), std::string::npos);
}

TEST_F(QuestTest, ProgressIsShownOnceSomethingHappened)
{
    std::unique_ptr<Quest> cull(startQuestOn("QuestCullTheWolves", "GreyWolf"));
    EXPECT_FALSE(cull->hasProgress());
    cull->progress = 1;
    EXPECT_TRUE(cull->hasProgress());
    // Progress goes back to 0, so failing alone has to count as something that happened.
    cull->progress = 0;
    cull->failed = true;
    EXPECT_TRUE(cull->hasProgress());
}

// Every kind, a Boss of each boss kind, with a target, two goals and an NPC name.
class QuestKindsTest : public QuestTest {
protected:
    std::string extraDatabase() const override
    {
        // Adds to the base test's definitions instead of replacing them, because the tests here
        // still need the sample monsters.
        std::string text = QuestTest::extraDatabase();
        // One definition for each row of the type table, so a new quest type is covered without a
        // change here.
        for (int kind = 0; kind < kQuestTypeCount; ++kind) {
            const std::string name = gQuestTypeTable.numToName(static_cast<QuestType>(kind));
            text += "Kind" + name + " { Base QuestCommon QuestType " + name + " }\n";
            // Relies on the boss types standing next to each other in the enum from Knight to
            // King. Each gets a second definition with Boss 1, which makes the 4 extra ones
            // counted at the end of the test.
            if (kind >= kQuestTypeBossKnight && kind <= kQuestTypeBossKing)
                text += "Boss" + name + " { Base QuestCommon QuestType " + name + " Boss 1 }\n";
        }
        return text;
    }

    // Keys of the tokens in a text that the language does not translate.
    static std::set<std::string> missingKeys(const String& text)
    {
        std::set<std::string> missing;
        // Finds $$Key$$ and the opening $$Key~<, and so reaches tokens nested in arguments too.
        // The closing $$ is part of the match; otherwise the plain words between two tokens could
        // be taken for a key.
        static const std::regex key("\\$\\$([A-Za-z0-9_]+)(~<|\\$\\$)");
        for (std::sregex_iterator it(text.begin(), text.end(), key), end; it != end; ++it) {
            const std::string name = (*it)[1];
            // A key the language has cannot be added again.
            if (gTranslation->addTranslation(UCString(name.begin(), name.end()), UCString()))
                missing.insert(name);
        }
        return missing;
    }
};

TEST_F(QuestKindsTest, EveryKeyOfTheTitlesAndProgressTextsIsTranslated)
{
    loadTranslations();
    std::set<std::string> missing;
    // Counts the definitions that were really tried, since the loop skips a name it can't find and
    // would otherwise pass without testing anything.
    int tested = 0;
    for (int kind = 0; kind < kQuestTypeCount; ++kind) {
        const std::string name = gQuestTypeTable.numToName(static_cast<QuestType>(kind));
        for (const std::string& prefix : {std::string("Kind"), std::string("Boss")}) {
            // The Boss names exist only for the boss types; for the others the lookup gives null
            // and the round is skipped.
            DatabaseEntry* definition = entry((prefix + name).c_str());
            if (!definition)
                continue;
            SCOPED_TRACE(prefix + name);
            ++tested;
            Quest quest;
            quest.start(5, kQuestSeed, definition, Time(), 0, nullptr);
            ASSERT_TRUE(quest.isActive());
            // Given by hand so that each kind has monsters, goals and an NPC to name, whatever the
            // set-up chose for it.
            quest.setTarget(monster("GreyWolf"));
            quest.goals.resize(2);
            quest.goals[0].monsterType = monster("GreyWolf");
            quest.goals[1].monsterType = monster("OldGreymaw");
            quest.setupTargets();
            quest.npcName = "Brenna";
            const int level = quest.getQuestLevelA(false);
            // Both states are needed, as some keys appear only in the title or progress text of a
            // failed quest.
            for (bool failed : {false, true}) {
                quest.failed = failed;
                // The full title is asked for from the quest's own level, which brings in the mark
                // for a player who is there.
                for (const String& text :
                     {quest.getTitle(true, Position()), quest.getTitle(false, Position(level, Vector2())),
                      quest.getProgressText(true), quest.getProgressText(false), quest.getKillLine(quest.goals[1])}) {
                    const std::set<std::string> keys = missingKeys(text);
                    missing.insert(keys.begin(), keys.end());
                }
            }
            // Cleared first because failure hides completion; with the flag still set, the
            // completed mark would go unchecked.
            quest.failed = false;
            quest.completeGoals();
            const std::set<std::string> keys = missingKeys(quest.getTitle(false, Position()));
            missing.insert(keys.begin(), keys.end());
        }
    }
    // Each type once, plus the four boss types a second time.
    EXPECT_EQ(tested, kQuestTypeCount + 4);
    std::string list;
    for (const std::string& key : missing)
        list += key + " ";
    EXPECT_TRUE(missing.empty()) << list;
}

TEST_F(QuestTest, TheSampleQuestsTextsAreTranslated)
{
    loadTranslations();
    for (const char* name :
         {"QuestCullTheWolves", "QuestLostPilgrim", "QuestSealedLetter", "EventGreyFever", "QuestBellAtTheGate"}) {
        SCOPED_TRACE(name);
        std::unique_ptr<Quest> quest(startQuestOn(name, "GreyWolf"));
        // Every line of both lists is checked directly, because a title uses just the one line its
        // index picked.
        for (const Array<String>* list : {&quest->definition->titleList, &quest->definition->textList})
            for (const String& key : *list)
                EXPECT_FALSE(shown("$$" + key + "$$").empty()) << key;
        const std::string title = shown(quest->getTitle(false, Position()));
        EXPECT_FALSE(title.empty());
        EXPECT_EQ(title.find("$$"), std::string::npos) << title;
        EXPECT_EQ(title.find("##"), std::string::npos) << title;
    }
    std::unique_ptr<Quest> cull(startQuestOn("QuestCullTheWolves", "GreyWolf"));
    cull->targetCount = 10;
    cull->progress = 3;
    // The whole way from quest to shown text: the count of 10 picks the plural name, and the
    // progress below is 10 - 3 = 7.
    EXPECT_EQ(shown(cull->getTitle(true, Position())), "Cull 10 Grey Wolves");
    EXPECT_EQ(shown(cull->getProgressText(true)), "7 Grey Wolves left to kill");
}
