/*
 * Builds the sample adventure from fixed seeds and checks it in three ways: as text against a
 * golden file, by structural rules over many seeds, and through the World's own getters. Most
 * tests use the SampleWorldTest fixture, whose build sets size and seed before create and the
 * secret seed after it, because the secret levels are added to a world that is already laid out.
 * The test with the largest numbers makes and destroys the services itself, since it feeds the
 * database a changed text. The tests work through the globals gWorld and gDatabase, and dumpWorld
 * turns a build into a string so that two builds can be compared whole.
 */
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "engine/uservars/UserVarSystem.h"
#include "game/defs/GateInfoList.h"
#include "game/defs/ItemBase.h"
#include "game/defs/MonsterType.h"
#include "tests/game/world/WorldDump.h"
#include "tests/game/world/WorldFixture.h"

namespace {

// Built from the source directory, so the path does not depend on where the test is started.
const char* const kGoldenFile = GRIMVALE_SOURCE_DIR "/tests/game/world/sampleWorld.golden";

// Both sizes of the sample adventure from the seeds the golden file holds.
std::string goldenDump()
{
    // The two dumps are joined in a fixed order, standard size first, and the golden file holds
    // them in that same order.
    std::string out;
    const int large = gDatabase->findEntry("WorldSizeLarge")->getIndex();
    // Size -1 names no size entry, and the build then takes WorldSizeStandard.
    for (int size : {-1, large}) {
        gWorld->setSizeEntryIndex(size);
        gWorld->setSeed(20240611u);
        // EXPECT and not ASSERT, because a fatal assertion can only stand in a function that
        // returns void.
        EXPECT_TRUE(gWorld->create("World", 0));
        // Has to follow create: a build starts without secret levels, so a secret seed set earlier
        // would leave them out of the dump.
        gWorld->setSecretSeed(4242u);
        out += dumpWorld(*gWorld);
    }
    return out;
}

std::string readFile(const char* path)
{
    // A file that cannot be opened yields an empty string, so a missing golden file shows up as a
    // mismatch in the comparison.
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

using SampleWorld = SampleWorldTest;

TEST_F(SampleWorld, MatchesItsGoldenDump)
{
    // Stands before the builds so that it catches what they report. The golden world has to build
    // without a single report.
    ReportCapture capture;
    const std::string dump = goldenDump();
    EXPECT_EQ(capture.count(), 0u) << capture.joined();
    // Only the presence of the variable counts, whatever its value. The run then ends as skipped,
    // so that writing the file does not pass for a successful comparison.
    if (std::getenv("GRIMVALE_WRITE_GOLDEN")) {
        // The unnamed stream closes at the end of the statement, so the file is complete before
        // the skip returns.
        std::ofstream(kGoldenFile) << dump;
        GTEST_SKIP() << "wrote " << kGoldenFile;
    }
    EXPECT_EQ(dump, readFile(kGoldenFile));
}

// The sample's world entries with every number at the largest int: the
// world is built (or refused) with every size, count and monster level in bounds.
TEST(WorldOfLargestNumbers, BuildsWithItsValuesBounded)
{
    std::string text = readFile(GRIMVALE_SOURCE_DIR "/content/Grimvale/Assets/Database/world.gdb");
    std::string maxed;
    // Copies the text piece by piece. Each branch moves i forward itself, which is why the loop
    // header has no step.
    for (size_t i = 0; i < text.size();) {
        // Comments are copied as they are, digits included. Near the end of the text compare sees
        // a shorter piece, which is simply unequal.
        const bool comment = text.compare(i, 2, "//") == 0;
        if (comment) {
            // For a last line without a newline, find gives npos: substr then takes the rest and i
            // = npos ends the loop. Otherwise the newline itself is copied by the next pass.
            const size_t end = text.find('\n', i);
            maxed += text.substr(i, end - i);
            i = end;
            continue;
        }
        // A number starts only where no letter or digit stands before it, so digits within a name
        // stay and the name can still be looked up. A value of -5 keeps its sign and becomes
        // -2147483647.
        if (std::isdigit(static_cast<unsigned char>(text[i])) &&
            (i == 0 || !std::isalnum(static_cast<unsigned char>(text[i - 1])))) {
            // The dot belongs to the number: 0.75 becomes one 2147483647, where stopping at the
            // dot would give two joined by it.
            while (i < text.size() && (std::isdigit(static_cast<unsigned char>(text[i])) || text[i] == '.'))
                ++i;
            maxed += "2147483647";
            continue;
        }
        maxed += text[i++];
    }
    ColorSystem::create();
    RandomSystem::create();
    Database::create();
    // The geometry keeps ordinary values and only the starting monster level is at the limit, so
    // the test strains the world's numbers and not the tile sizes.
    const std::string all = std::string("GameSystem {\n TileSize 32\n GridSize 16\n GridOffset 8\n LevelTileWidth 64\n"
                                        " LevelTileHeight 64\n BlockTileWidth 16\n BlockTileHeight 16\n"
                                        " DifficultyMonsterLevelStartNormal 2147483647\n}\n") +
                            maxed;
    gDatabase->beginSubDatabase("system.gdb", 0, -1);
    gDatabase->readEntries(all.data(), static_cast<int>(all.size()));
    // The order matters: the definitions are made once the entries are read, and startWorld then
    // copies the grid and level size out of the definitions.
    GameDefinitions::create();
    startWorld();
    {
        ReportCapture capture;
        gWorld->setSeed(7u);
        // Either result is accepted. The section values below have to be in bounds even when the
        // build is refused.
        const bool built = gWorld->create("World", 0);
        // What the build sums stands within its bounds.
        ASSERT_GT(gWorld->getNumSections(), 0);
        // The count checked above is more than zero, so this loop cannot pass by checking nothing.
        for (int i = 0; i < gWorld->getNumSections(); ++i) {
            const Section* section = gWorld->getSection(i);
            EXPECT_LE(section->getMonsterLevelsFromDepth(), World::kMaxMonsterLevelSpan) << i;
            EXPECT_LE(section->getMinLevels(), World::kMaxLevels) << i;
            // Taken as an absolute value, because a sum that had wrapped to a large negative
            // number would pass a plain upper bound.
            EXPECT_LE(std::abs(gWorld->getSectionHighestMonsterLevel(i)), 3 * World::kMaxMonsterLevelSpan) << i;
        }
        ASSERT_NE(gWorld->getSelectedSize(), nullptr);
        EXPECT_LE(gWorld->getSelectedSize()->sectionLevelDepth, World::kMaxGridSize);
        // The monster levels of single levels are checked only after a completed build.
        if (built)
            for (int i = 0; i < gWorld->getLevelCount(); ++i) {
                const int level = gWorld->getLevelMonsterLevel(i);
                EXPECT_GE(level, -3 * World::kMaxMonsterLevelSpan) << i;
                EXPECT_LE(level, 3 * World::kMaxMonsterLevelSpan) << i;
            }
        EXPECT_LE(gWorld->getLevelCount(), World::kMaxLevels);
    }
    // Services go in the reverse order of their creation, the World first because it stands on all
    // the others.
    stopWorld();
    GameDefinitions::destroy();
    Database::destroy();
    RandomSystem::destroy();
    ColorSystem::destroy();
}

TEST_F(SampleWorld, BuildsTheSameFromTheSameSeedsAndOtherwiseNot)
{
    ASSERT_TRUE(build(99u, 5u));
    const std::string first = dumpWorld(*gWorld);
    ASSERT_TRUE(build(99u, 5u));
    EXPECT_EQ(dumpWorld(*gWorld), first);
    // Only the main seed differs here, so the change in the dump comes from it alone.
    ASSERT_TRUE(build(100u, 5u));
    EXPECT_NE(dumpWorld(*gWorld), first);
    // Another secret seed changes only the secret levels.
    ASSERT_TRUE(build(99u, 6u));
    const int firstSecret = gWorld->getFirstSecretLevel();
    const std::string other = dumpWorld(*gWorld);
    // The first line of a dump prints the secret seed, which differs between these two builds, so
    // it is cut off before comparing.
    const std::string laidOut = first.substr(first.find('\n') + 1);
    const std::string laidOutToo = other.substr(other.find('\n') + 1);
    // A level's row starts with its index, so with a first secret level of 40 the marker "\n40 "
    // finds where the secret rows begin. Section rows start with a word and cannot match.
    const std::string marker = "\n" + std::to_string(firstSecret) + " ";
    // Up to the marker the rows have to be identical; the next check wants a difference, which can
    // then only lie in the secret rows.
    EXPECT_EQ(laidOut.substr(0, laidOut.find(marker)), laidOutToo.substr(0, laidOutToo.find(marker)));
    EXPECT_NE(laidOut, laidOutToo);
}

TEST_F(SampleWorld, ASeedOfZeroIsDrawnAtTheNextBuild)
{
    // Stream 0 is put in a known state so that the seed create draws can be predicted.
    RandomSystem::seedStream(0, 31u);
    gWorld->clearSeed();
    ASSERT_TRUE(gWorld->create("World", 0));
    // Rewinding the stream and drawing once shows that the seed is the first number create takes
    // from it.
    RandomSystem::seedStream(0, 31u);
    const uint32_t drawn = RandomSystem::randomRaw(0);
    EXPECT_EQ(gWorld->getSeed(), drawn);
    // Zero stands for a seed not yet drawn, so a drawn zero could not be told from it.
    EXPECT_NE(drawn, 0u);
    const std::string built = dumpWorld(*gWorld);
    // Setting the drawn number by hand has to give the same world, so a world from a random seed
    // can be rebuilt from what getSeed returns.
    gWorld->setSeed(drawn);
    ASSERT_TRUE(gWorld->create("World", 0));
    EXPECT_EQ(dumpWorld(*gWorld), built);
}

TEST_F(SampleWorld, SecretLevelsComeOncePerSeedAndBuild)
{
    ASSERT_TRUE(build(7u, 12u));
    const int count = gWorld->getLevelCount();
    const int laidOut = gWorld->getFirstSecretLevel();
    EXPECT_EQ(count - laidOut, 3); // two drawn, then the treasure
    const Level* treasure = gWorld->getLevel(count - 1);
    EXPECT_EQ(treasure->area->name, "$$FennicksTreasure$$");
    // The treasure is left out of this count. With 40 laid out levels the drawn ones are 40 and
    // 41, the treasure is 42, the level count is 43 and this returns 42.
    EXPECT_EQ(gWorld->getLevelCountAfterSecretLevels(), count - 1);
    // Secret levels have no grid cell and no section, so code that walks all levels has to expect
    // a gridX of -1 and a null section.
    for (int i = laidOut; i < count; ++i) {
        const Level* l = gWorld->getLevel(i);
        EXPECT_EQ(l->gridX, -1);
        EXPECT_EQ(l->section, nullptr);
        EXPECT_EQ(l->monsterLevel, 1);
        EXPECT_TRUE(l->isSecretLevel());
    }
    // The same seed a second time adds nothing; otherwise the count would grow with every call.
    gWorld->setSecretSeed(12u);
    EXPECT_EQ(gWorld->getLevelCount(), count);
    // A new build lost them: the same seed brings them back, the same ones.
    const std::string before = dumpWorld(*gWorld);
    ASSERT_TRUE(gWorld->create("World", 0));
    // Right after create only the laid out levels exist, so the count falls back to the index
    // where the secret ones began.
    EXPECT_EQ(gWorld->getLevelCount(), laidOut);
    gWorld->setSecretSeed(12u);
    EXPECT_EQ(dumpWorld(*gWorld), before);
}

// Every side two levels share, the same on both levels.
struct Side {
    // Of the two, a has the lower index, because gridSides skips the pair when it meets it from
    // the other end.
    const Level* a;
    const Level* b;
    int type;
};

// Visits all neighbour slots of every level and checks the links as it goes, so calling it is a
// test in itself. Links are checked in all directions, but only directions with an edge between
// the levels give a Side.
std::vector<Side> gridSides()
{
    std::vector<Side> sides;
    for (int i = 0; i < gWorld->getLevelCount(); ++i) {
        const Level* a = gWorld->getLevel(i);
        for (int d = 0; d < kConnectedLevelCount; ++d) {
            // An empty slot holds -1, for which getLevel returns null.
            const Level* b = gWorld->getLevel(a->getConnectedLevel(d));
            if (!b)
                continue;
            // The opposite direction is four slots on, wrapping at eight: from slot 6 the way back
            // is slot 2.
            EXPECT_EQ(b->getConnectedLevel((d + 4) % 8), a->index) << a->index << " " << d;
            const int e = World::edgeOfDirection(d);
            // Levels 3 and 7 are met twice, once from each; only the visit from 3 is kept, so
            // callers that count sides count each once.
            if (e == kBlockEdgeNone || b->index < a->index)
                continue;
            const int f = World::oppositeEdge(e);
            EXPECT_EQ(a->edgeTypes[static_cast<size_t>(e)], b->edgeTypes[static_cast<size_t>(f)]);
            EXPECT_EQ(a->edgePositions[static_cast<size_t>(e)], b->edgePositions[static_cast<size_t>(f)]);
            sides.push_back({a, b, a->edgeTypes[static_cast<size_t>(e)]});
        }
    }
    return sides;
}

TEST_F(SampleWorld, HoldsTogetherOverManySeeds)
{
    // Spans all 50 builds, two sizes with 25 seeds each; the reports are judged once at the end.
    ReportCapture capture;
    const int large = gDatabase->findEntry("WorldSizeLarge")->getIndex();
    const DatabaseEntry* camp = gDatabase->findEntry("AreaWoodcutterCamp");
    for (int size : {-1, large})
        for (uint32_t seed = 1; seed <= 25; ++seed) {
            SCOPED_TRACE(testing::Message() << "size " << size << " seed " << seed);
            // The secret seed changes along with the main one, seed 4 going with secret seed 12. A
            // failed build ends the test, and the trace names its size and seed.
            ASSERT_TRUE(build(seed, seed * 3u, size));
            // The town first, on the top row, with the town gate.
            const Level* town = gWorld->getLevel(0);
            EXPECT_EQ(town->area->getEntry(), gDatabase->findEntry("AreaGrimvale"));
            EXPECT_EQ(town->gridY, 0);
            EXPECT_TRUE(town->hasGatePosition);
            EXPECT_EQ(town->gatePosition.level, 0);

            std::map<std::pair<const Area*, const Area*>, int> bottlenecks;
            for (const Side& s : gridSides()) {
                if (s.a->area == s.b->area) {
                    EXPECT_EQ(s.type, kLevelEdgeOpen);
                }
                // Neighbour levels open into whatever stands beside them.
                if (s.a->area->getEntry() == camp || s.b->area->getEntry() == camp || s.a->area == s.b->area)
                    continue;
                const bool sameSection = s.a->section == s.b->section;
                // Levels of different sections may meet only where both areas are a start or an
                // end; every other side between sections has to be a closed border.
                const bool mayMeet = sameSection || (s.a->area->isStartOrEnd() && s.b->area->isStartOrEnd());
                EXPECT_EQ(s.type == kLevelEdgeAreaBorder, !mayMeet) << s.a->index << "-" << s.b->index;
                if (s.type == kLevelEdgeBottleneck) {
                    // minmax puts the two area pointers in one order, so a side seen as A-B and
                    // one seen as B-A count under the same key.
                    ++bottlenecks[std::minmax(s.a->area, s.b->area)];
                    const int e = World::edgeOfDirection(World::getDirection(s.a, s.b));
                    if (s.a->index == 0 || s.b->index == 0) {
                        // Checking a's side is enough, since gridSides has already compared the
                        // opening positions of both sides.
                        EXPECT_EQ(s.a->edgePositions[static_cast<size_t>(e)], 3);
                    }
                }
                if (mayMeet) {
                    EXPECT_TRUE(s.a->area->isConnectedTo(s.b->area)) << s.a->index << "-" << s.b->index;
                }
            }
            // The map holds only pairs with a bottleneck, so this says that two areas are joined
            // by no more than one. Pairs without any are not judged.
            for (const auto& [pair, n] : bottlenecks)
                EXPECT_EQ(n, 1) << pair.first->name << " " << pair.second->name;

            for (int i = 0; i < gWorld->getLevelCount(); ++i) {
                const Level* l = gWorld->getLevel(i);
                EXPECT_EQ(l->index, i);
                // Levels without a parent are skipped. Below a parent of depth 1 and monster level
                // 6, a child has depth 2, monster level 7 and a name ending in "lvl 2".
                if (!l->parentLevel)
                    continue;
                // Chains under their parent's cell, dungeons off the grid, one level deeper each.
                EXPECT_EQ(l->depth, l->parentLevel->depth + 1);
                EXPECT_EQ(l->monsterLevel, l->parentLevel->monsterLevel + 1);
                if (l->area->getEntry() == gDatabase->findEntry("AreaSunkenCellar")) {
                    EXPECT_EQ(std::make_pair(l->gridX, l->gridY), std::make_pair(-1, -1));
                } else {
                    // Several levels can thus share a grid cell, so a cell alone does not identify
                    // a level.
                    EXPECT_EQ(std::make_pair(l->gridX, l->gridY),
                              std::make_pair(l->parentLevel->gridX, l->parentLevel->gridY));
                }
                EXPECT_EQ(gWorld->getLevelName(i), l->area->name + " lvl " + std::to_string(l->depth));
            }
            // Every area that spawns a gate and has levels has exactly one gate level.
            for (int s = 0; s < gWorld->getNumSections(); ++s)
                for (const Area* a : gWorld->getSection(s)->getAreas()) {
                    int gates = 0;
                    for (const Level* l : a->getLevels())
                        gates += l->hasGatePosition ? 1 : 0;
                    // An area that spawns a gate but got no levels counts as zero, not as a
                    // failure.
                    EXPECT_EQ(gates, a->spawnGate && !a->getLevels().empty() ? 1 : 0) << a->name;
                }
        }
    // Camps that would stand on a level are left out with a developer line, nothing worse.
    EXPECT_TRUE(capture.errors().empty()) << capture.joined();
    EXPECT_TRUE(capture.at(kPrintWarning).empty()) << capture.joined();
}

TEST_F(SampleWorld, TheAdventuresKeysAndTheGateLists)
{
    ASSERT_TRUE(build(3u, 4u));
    EXPECT_EQ(gWorld->getName(), "World");
    EXPECT_EQ(gWorld->getAdventurePlayerLives(), 3);
    EXPECT_EQ(gWorld->getNumSecrets(), 2);
    EXPECT_EQ(gWorld->getGreatTimeInSeconds(), 3600);
    EXPECT_FLOAT_EQ(gWorld->getGoodTimeScoreMult(), 1.2f);
    EXPECT_EQ(gWorld->getEpilogText(), "$$ValeMarchEpilog$$");
    EXPECT_EQ(gWorld->getNumBeginningQuests(), 0);
    // Index 0 is already past the end here, and the answer is an empty string.
    EXPECT_EQ(gWorld->getBeginningQuest(0), "");
    EXPECT_EQ(gWorld->getWorldSizes().count(), 2);
    // The fixture passed -1, and after the build the index of the size really used is returned.
    EXPECT_EQ(gWorld->getSizeEntryIndex(), gDatabase->findEntry("WorldSizeStandard")->getIndex());
    EXPECT_EQ(gWorld->getLowestMonsterLevel(), 1);
    // Chains under the deepest rows reach past the sections' own highest levels.
    EXPECT_GT(gWorld->getHighestMonsterLevel(), gWorld->getSectionHighestMonsterLevel(1));
    EXPECT_GT(gWorld->getSectionHighestMonsterLevel(1), gWorld->getSectionHighestMonsterLevel(0));

    // Level mode: one record per gate level; section mode walks each section's
    // chain of gate areas from its start area.
    GateInfoList byLevel;
    // Counted from the levels themselves, so the list is checked against a number it did not
    // produce.
    int gateLevels = 0;
    for (int i = 0; i < gWorld->getLevelCount(); ++i)
        gateLevels += gWorld->getLevel(i)->hasGatePosition ? 1 : 0;
    EXPECT_EQ(byLevel.getNumGates(), gateLevels);
    EXPECT_EQ(byLevel.getGate(0)->level, 0);
    EXPECT_EQ(byLevel.getGate(0)->getLevelName(), "$$Grimvale$$");
    GateInfoList bySection;
    bySection.sectionMode = true;
    // Fatal, because the next line reads the first gate.
    ASSERT_GE(bySection.getNumGates(), 4);
    EXPECT_EQ(bySection.getGate(0)->level, 0);
    EXPECT_EQ(gWorld->getSectionFirstArea(0), gWorld->getLevelArea(0));
    EXPECT_EQ(gWorld->getAreaSection(gWorld->getLevelArea(0)), 0);
    EXPECT_EQ(gWorld->getAreaGateLevel(gWorld->getLevelArea(0)), 0);
    // An area or level index that does not exist gives -1; the level count is the first index past
    // the end.
    EXPECT_EQ(gWorld->getAreaSection(-1), -1);
    EXPECT_EQ(gWorld->getLevelArea(gWorld->getLevelCount()), -1);
}

TEST_F(SampleWorld, AnUnknownAdventureBuildsTheWorldAdventure)
{
    // create records the adventure's name in the user variables, so they need a system here. It is
    // destroyed at the end to leave none to later tests.
    UserVarSystemBase::install(new UserVarSystemBase());
    gWorld->setSeed(8u);
    ASSERT_TRUE(gWorld->create("NoSuchAdventure", 0));
    EXPECT_EQ(gWorld->getName(), "World");
    // The stored name is that of the adventure actually built, not the one asked for.
    EXPECT_EQ(gUserVarSystem->getString("WorldName"), "World");
    const std::string dump = dumpWorld(*gWorld);
    gWorld->setSeed(8u);
    ASSERT_TRUE(gWorld->create("World", 0));
    EXPECT_EQ(dumpWorld(*gWorld), dump);
    UserVarSystemBase::destroy();
}

} // namespace
