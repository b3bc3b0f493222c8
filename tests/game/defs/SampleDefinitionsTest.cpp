/*
 * Loads the sample game's database, builds the game definitions from it and expects neither step
 * to report an error or a warning. With the definitions made, it spot-checks their values and has
 * the name generator make names from the sample files.
 */
#include <gtest/gtest.h>

#include "game/defs/GameDefinitions.h"
#include "game/defs/NameGenerator.h"
#include "game/quests/defs/QuestDefinition.h"
#include "tests/game/defs/SampleFixture.h"
#include "tests/support/ReportCapture.h"

namespace {

class SampleDefinitionsTest : public SampleFixture {};

} // namespace

TEST_F(SampleDefinitionsTest, TheSampleGameDefinesItsRulesWithoutComplaint)
{
    // Made before the load, so that it catches what loading and creating report.
    ReportCapture capture;
    gDatabase->load();
    GameDefinitions::create();
    EXPECT_TRUE(capture.errors().empty()) << (capture.errors().empty() ? String() : capture.errors().front());
    EXPECT_TRUE(capture.at(kPrintWarning).empty());
    const GameDefinitions& d = *gGameDefinitions;
    EXPECT_EQ(d.getVersion(), "0.1");
    EXPECT_TRUE(d.getUsesSaveGames());
    EXPECT_GT(d.getCellsPerTile(), 0);
    EXPECT_GT(d.getBlocksPerLevelX(), 0);
    // Level 0 has an entry too: a maximum level of 50 would need 51.
    EXPECT_EQ(d.getXpMultEachLevel().count(), d.getMaxLevel() + 1);
    EXPECT_GE(d.getNumQuestDefinitions(), 3);
    EXPECT_NE(d.pickRandomQuestEntry(), nullptr);
    EXPECT_NE(d.pickRandomEventEntry(), nullptr);
    for (int t = kNpcTypeWarmaster; t <= kNpcTypeTutor; ++t) {
        if (t == kNpcTypeOneShot)
            continue;
        EXPECT_TRUE(d.hasNpcPosition(t)) << gNpcTypeTable.numToName(static_cast<NpcType>(t));
    }
    EXPECT_FALSE(d.getRandomWonGameText().empty());
    EXPECT_FALSE(d.getFontName(kFontTypeDefault).empty());

    for (const char* file : {"npcsMale", "npcsFemale"}) {
        const String name = gNameGenerator->generateName(file, 0xC0FFEEu);
        EXPECT_GE(name.length(), 2) << file;
    }
    gNameGenerator->setPrefixSuffixFiles("prefix", "suffix");
    gNameGenerator->printMonsterName();
    // The same capture is still listening, so this covers the name generation as well.
    EXPECT_TRUE(capture.errors().empty());
}
