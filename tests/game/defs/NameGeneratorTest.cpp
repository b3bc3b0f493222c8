/*
 * Checks a name generator that learns from a seed file which character follows each short run of
 * characters, and then walks those counts at random to build new names. The tests write seed files
 * into a temporary directory, then call the generator directly or through its console commands and
 * compare names, learned contexts and printed lines. Results depend on the seed and on the file's
 * text, so most tests use either tiny files with few possible outcomes or the same seed twice.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/commands/CommandSystem.h"
#include "engine/core/RandomSystem.h"
#include "engine/files/FileSystem.h"
#include "engine/platform/PlatformSystem.h"
#include "game/defs/NameGenerator.h"
#include "tests/support/ReportCapture.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFileSystem.h"
#include "tests/support/TestPlatformSystem.h"

namespace {

class NameGeneratorTest : public ::testing::Test {
protected:
    // The file system is rooted in the temporary directory, where names() puts its files. The
    // command system has to exist before registerCommands adds the generator's commands to it.
    void SetUp() override
    {
        PlatformSystem::install(new TestPlatformSystem);
        FileSystem::install(new TestFileSystem(tmp.str()), "Assets");
        RandomSystem::create();
        CommandSystem::create();
        NameGenerator::create();
        gNameGenerator->registerCommands();
    }
    // Takes the systems down in reverse order, the generator before the command system its
    // commands were registered with.
    void TearDown() override
    {
        NameGenerator::destroy();
        CommandSystem::destroy();
        RandomSystem::destroy();
        FileSystem::destroy();
        PlatformSystem::destroy();
    }
    // Writes a seed file where the generator looks for it: the name "ab" becomes Names/ab.txt
    // below Assets.
    void names(const std::string& file, const std::string& text) const
    {
        tmp.write("app/Assets/Names/" + file + ".txt", text);
    }
    static void run(const char* line) { gCommandSystem->execute(line, false, CommandSource::Console); }
    static std::vector<String> plainLines(const ReportCapture& capture) { return capture.at(kPrintPlain); }

    TempDir tmp;
};

const char* const kTownsfolk = "Aldric Brenna Corwin Dagny Edric Fenna Garrick Hilde Ivo Jorunn Kestrel Liesel Marek "
                               "Nessa Osric Petra Quill Rurik Sabine Torvald Ulla Varek Wendel Yrsa Zoltan";

} // namespace

// The context is three characters long, padded with spaces at the start. From "ab" it learns
// three: three spaces lead to a, two spaces and a lead to b, and a space and ab lead to the end.
// With one way out of each, any seed gives the same name.
TEST_F(NameGeneratorTest, AOneWordSeedFileLearnsItsContextsAndGivesThatWord)
{
    names("ab", "ab\n");
    for (uint32_t seed : {1u, 2u, 77u, 123456u})
        EXPECT_EQ(gNameGenerator->generateName("ab", seed), "Ab") << seed;
    EXPECT_EQ(gNameGenerator->getContextCount(), 3);
    const MarkovData* start = gNameGenerator->findContext("   ");
    const MarkovData* after = gNameGenerator->findContext(" ab");
    ASSERT_TRUE(start && after && gNameGenerator->findContext("  a"));
    // The cast keeps the index from going negative for characters above 127 where char is signed.
    EXPECT_EQ(start->counts[static_cast<unsigned char>('a')], 1u);
    EXPECT_EQ(start->counts[MarkovData::kTotalCount], 1u);
    EXPECT_EQ(after->counts[MarkovData::kEndCount], 1u);
}

TEST_F(NameGeneratorTest, TheSameSeedAndFileGiveTheSameName)
{
    names("townsfolk", kTownsfolk);
    names("other", "Xu Yi Zo");
    std::set<std::string> distinct;
    // Seeds far apart: neighbouring seeds start their streams almost alike.
    for (uint32_t k = 1; k <= 20; ++k) {
        // Unsigned multiplication wraps around, which spreads the small values of k over the full
        // 32-bit range.
        const uint32_t seed = k * 2654435761u;
        const String first = gNameGenerator->generateName("townsfolk", seed);
        gNameGenerator->generateName("other", seed); // relearning another file changes nothing
        EXPECT_EQ(gNameGenerator->generateName("townsfolk", seed), first);
        EXPECT_FALSE(first.empty());
        EXPECT_TRUE(first[0] >= 'A' && first[0] <= 'Z') << first;
        distinct.insert(first);
    }
    // Guards against a generator that repeats well merely because it ignores the seed.
    EXPECT_GT(distinct.size(), 5u);
}

// The wide text is given with its length, 2 bytes of mark and 3 x 2 of letters, because its zero
// bytes would otherwise end the string. The literal is split after the mark since a following a
// would be read as part of the hexadecimal escape.
TEST_F(NameGeneratorTest, CapitalsAndWideTextAreLearnedInLowerCase)
{
    names("loud", "ZED");
    EXPECT_EQ(gNameGenerator->generateName("loud", 5), "Zed");
    EXPECT_NE(gNameGenerator->findContext("  z"), nullptr);
    EXPECT_EQ(gNameGenerator->findContext("  Z"), nullptr);
    // UTF-16 with its byte-order mark.
    names("wide", std::string("\xFF\xFE"
                              "a\0b\0y\0",
                              8));
    EXPECT_EQ(gNameGenerator->generateName("wide", 5), "Aby");
}

TEST_F(NameGeneratorTest, AMissingSeedFileIsReportedOnceAndGivesEmptyNames)
{
    ReportCapture capture;
    run("generateNames nobody 3");
    EXPECT_EQ(capture.errors(), std::vector<String>{"Couldn't find name seed file Names/nobody.txt!\n"});
    EXPECT_EQ(plainLines(capture), (std::vector<String>{"\n", "\n", "\n"}));
    capture.clear();
    // The failure is remembered: further names from the same file are empty and no second error
    // appears.
    EXPECT_EQ(gNameGenerator->generateName("nobody", 1), "");
    EXPECT_EQ(gNameGenerator->generateName("nobody", 2), "");
    EXPECT_TRUE(capture.errors().empty());
}

TEST_F(NameGeneratorTest, GenerateNamesPrintsLowerCaseNamesFromTheChain)
{
    names("townsfolk", kTownsfolk);
    ReportCapture capture;
    // Four names at order 2. The command prints them in lower case, while generateName capitalises
    // the first letter.
    run("generateNames townsfolk 4 2");
    EXPECT_TRUE(capture.errors().empty());
    const std::vector<String> lines = plainLines(capture);
    ASSERT_EQ(lines.size(), 4u);
    for (const String& line : lines) {
        ASSERT_TRUE(line.ends_with("\n"));
        EXPECT_EQ(line, line.lowered());
        // The extra character is the line end.
        EXPECT_LE(line.length(), NameGenerator::kMaxNameLength + 1);
    }
    EXPECT_EQ(gNameGenerator->getOrder(), 2);
}

TEST_F(NameGeneratorTest, OrderIsHeldToOneToEightAndNamesStopAtThirtyTwoCharacters)
{
    names("long", std::string(40, 'a'));
    // Orders outside the range are moved to the nearest limit and not refused: 0 becomes 1 and 50
    // becomes 8.
    gNameGenerator->loadSeedFile("long", 0);
    EXPECT_EQ(gNameGenerator->getOrder(), 1);
    gNameGenerator->loadSeedFile("long", 50);
    EXPECT_EQ(gNameGenerator->getOrder(), 8);
    gNameGenerator->loadSeedFile("long", 1);
    // Wanting a far longer name, a walk would run on through every retry.
    for (uint32_t seed : {3u, 9u, 27u}) {
        // buildName takes no seed of its own, so the stream is seeded here. At order 1 an a is
        // followed by another a 39 times out of 40 and by the end once, so a walk could easily
        // pass 32 characters without the limit.
        RandomSystem::seedStream(4, seed);
        String name;
        gNameGenerator->buildName(name, 1000, 0, 0.0f);
        EXPECT_EQ(name, String(32, 'a')) << seed;
    }
    // Nothing loaded: the text stays as it was.
    gNameGenerator->loadSeedFile("missing", 3);
    String kept = "kept";
    gNameGenerator->buildName(kept, 0, 0, 0.0f);
    EXPECT_EQ(kept, "kept");
}

TEST_F(NameGeneratorTest, MonsterNamesJoinAPrefixAndASuffix)
{
    names("prefix", "Grim Dark");
    names("suffix", "fang MAW");
    ReportCapture capture;
    // Without arguments the command prints one name from the files called prefix and suffix. With
    // the five from the next command that makes six lines.
    run("monsterNames");
    run("monsterNames prefix suffix 5");
    EXPECT_TRUE(capture.errors().empty());
    const std::set<std::string> possible = {"grimfang\n", "grimmaw\n", "darkfang\n", "darkmaw\n"};
    const std::vector<String> lines = plainLines(capture);
    ASSERT_EQ(lines.size(), 6u);
    for (const String& line : lines)
        EXPECT_TRUE(possible.count(line)) << line;
    capture.clear();
    // When either part is missing no names are printed, unlike generateNames, which prints empty
    // lines.
    run("monsterNames prefix nosuch 2");
    EXPECT_EQ(capture.errors(), std::vector<String>{"Couldn't find seed file nosuch!\n"});
    EXPECT_TRUE(plainLines(capture).empty());
}
