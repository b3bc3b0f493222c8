// The sample covenants, traits and town chats as the game ships them.
#include <gtest/gtest.h>

#include "engine/loc/Translation.h"
#include "game/defs/CovenantBase.h"
#include "game/defs/CovenantDefinition.h"
#include "game/defs/CovenantTrait.h"
#include "game/defs/NpcChat.h"
#include "tests/game/defs/SampleFixture.h"
#include "tests/support/ReportCapture.h"

namespace {

class CovenantSampleContentTest : public SampleFixture {
protected:
    void SetUp() override
    {
        SampleFixture::SetUp();
        lines = loadDefinitions();
        loadTranslations();
    }

    // A text that is a translation key, or one token standing for one, that the
    // English texts know.
    static bool translated(const String& text)
    {
        return !text.empty() && !shown(Translation::makeToken(Translation::removeTokenMarkers(text))).empty();
    }

    Array<String> lines;
};

} // namespace

TEST_F(CovenantSampleContentTest, LoadsWithoutComplaint)
{
    EXPECT_TRUE(lines.empty()) << (lines.empty() ? String() : lines[0]);
    const GameDefinitions& d = *gGameDefinitions;
    EXPECT_EQ(d.getNumCovenantDefinitions(), 7);
    EXPECT_GE(d.getNumCovenantTraits(), 4);
    EXPECT_GE(d.getNumNpcChats(), 4);
    // Later code finds the player's own kind by this name.
    const int human = d.getCovenantDefinitionIndex("Human");
    ASSERT_GE(human, 0);

    for (int i = 0; i < d.getNumCovenantDefinitions(); ++i) {
        const CovenantDefinition& c = *d.getCovenantDefinition(i);
        SCOPED_TRACE(c.getName());
        EXPECT_TRUE(translated(c.getName()));
        EXPECT_TRUE(translated(c.shortName));
        EXPECT_NE(c.color, kColorNone);
        EXPECT_GE(c.getNumTraitNames(), c.numTraits);
        for (int t = 0; t < c.getNumTraitNames(); ++t)
            EXPECT_NE(d.findCovenantTrait(c.getTraitName(t)), nullptr) << c.getTraitName(t);
        // Every kind knows how it stands with every kind, its own included.
        for (int other = 0; other < d.getNumCovenantDefinitions(); ++other)
            EXPECT_TRUE(c.getDefinition()->hasKey("StartingRelation" + d.getCovenantDefinition(other)->getName()));
        // Moods cover every relation.
        EXPECT_FALSE(c.getMoodName(0.0f).empty());
        EXPECT_FALSE(c.getMoodName(100.0f).empty());
        EXPECT_EQ(c.moodNames.count(), c.moodMaxValues.count());

        // Every response has a line in every mood, each one translated.
        CovenantBase covenant;
        covenant.setDefinitionIndex(i);
        for (int response = kCovenantResponseOfferBlank; response < kCovenantResponseCount; ++response) {
            const String name = gCovenantResponseTable.numToName(static_cast<CovenantResponse>(response));
            Array<String> texts;
            c.getDefinition()->getStringValues("DiplomacyTextResponse" + name, texts, true, false);
            for (const String& mood : c.moodNames) {
                Array<String> moodTexts;
                c.getDefinition()->getStringValues("DiplomacyTextResponse" + name + mood, moodTexts, true, false);
                texts.insert(texts.end(), moodTexts.begin(), moodTexts.end());
            }
            for (const String& text : texts)
                EXPECT_TRUE(translated(text)) << text;
            EXPECT_FALSE(getDiplomacyResponseText(&covenant, response, c.getMoodName(10.0f)).empty()) << name;
        }
    }
}

TEST_F(CovenantSampleContentTest, TraitsAndChatsAreComplete)
{
    const GameDefinitions& d = *gGameDefinitions;
    for (int i = 0; i < d.getNumCovenantTraits(); ++i) {
        const CovenantTrait& t = *d.getCovenantTrait(i);
        SCOPED_TRACE(t.getName());
        EXPECT_TRUE(translated(t.getDisplayName()));
        EXPECT_TRUE(translated(t.getDescription()));
        // A conflict goes both ways.
        if (const DatabaseEntry* other = t.getConflictingTrait()) {
            EXPECT_EQ(d.findCovenantTrait(other->getName())->getConflictingTrait(), t.getDefinition());
        }
    }
    for (const NpcChat* chat : d.getNpcChats()) {
        SCOPED_TRACE(chat->getName());
        EXPECT_GT(chat->getWeight(), 0.0f);
        EXPECT_LE(chat->getMinLevel(), chat->getMaxLevel());
        for (const String& text : chat->getChatTexts())
            EXPECT_TRUE(chat->isDynamic() || translated(text)) << text;
    }
    // A town character always has something to say to a new player.
    EXPECT_NE(chooseNpcChat(d.getNpcChats(), kChatDialogTypeAny, 1), nullptr);
}
