#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

#include "game/defs/GateInfoList.h"
#include "game/defs/ItemBase.h"
#include "game/defs/MonsterType.h"
#include "tests/game/world/WorldDump.h"
#include "tests/game/world/WorldFixture.h"

namespace {

const char* const kGoldenFile = GRIMVALE_SOURCE_DIR "/tests/game/world/sampleWorld.golden";

// Both sizes of the sample adventure from the seeds the golden file holds.
std::string goldenDump()
{
    std::string out;
    const int large = gDatabase->findEntry("WorldSizeLarge")->getIndex();
    for (int size : {-1, large}) {
        gWorld->setSizeEntryIndex(size);
        gWorld->setSeed(20240611u);
        EXPECT_TRUE(gWorld->create("World", 0));
        gWorld->setSecretSeed(4242u);
        out += dumpWorld(*gWorld);
    }
    return out;
}

std::string readFile(const char* path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

using SampleWorld = SampleWorldTest;

TEST_F(SampleWorld, MatchesItsGoldenDump)
{
    ReportCapture capture;
    const std::string dump = goldenDump();
    EXPECT_EQ(capture.count(), 0u) << capture.joined();
    if (std::getenv("GRIMVALE_WRITE_GOLDEN")) {
        std::ofstream(kGoldenFile) << dump;
        GTEST_SKIP() << "wrote " << kGoldenFile;
    }
    EXPECT_EQ(dump, readFile(kGoldenFile));
}

} // namespace
