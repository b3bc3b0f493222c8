// What the player hears: the real sound system on OpenAL-soft's wave backend,
// in a process of its own (soundprobe), its file read back and measured.
#include <filesystem>

#include "tests/sound/ProbeRunner.h"
#include "tests/sound/SoundFixture.h"

namespace {

class ListeningTest : public ::testing::Test {
protected:
    // The scene's file: kept under the build's "listening" folder for a person to play.
    Recording listen(const std::string& scene, const std::string& assets)
    {
        const std::string folder = std::string(GRIMVALE_BINARY_DIR) + "/listening";
        std::filesystem::create_directories(folder);
        const std::string file = folder + "/" + scene + ".wav";
        std::filesystem::remove(file);
        const ProbeRun run = runProbe(tmp, "wave", "[general]\ndrivers = wave\n[wave]\nfile = " + file + "\n",
                                      "scene " + scene + " '" + assets + "'");
        EXPECT_EQ(run.status, 0) << run.output;
        Recording recording;
        EXPECT_TRUE(recording.read(file)) << "no readable recording " << file << "\n" << run.output;
        return recording;
    }

    TempDir tmp;
};

TEST_F(ListeningTest, ALoopAtTheListenerIsCentredFollowsTheVolumeAndFallsSilentInAPause)
{
    tmp.write("Assets/tone.wav", makeWave(WaveSpec(), pcm16(sine(440.0f, 2.0f))));
    const Recording r = listen("center", tmp.str() + "/Assets");
    ASSERT_GE(r.seconds(), 4.5f);
    const float left = r.leftRms(0.3f, 1.0f), right = r.rightRms(0.3f, 1.0f);
    ASSERT_GT(left, 0.05f);
    EXPECT_NEAR(left / right, 1.0f, 0.1f);
    // s_volumeSfx 0.5 halves it.
    const float half = r.leftRms(1.5f, 2.2f) + r.rightRms(1.5f, 2.2f);
    EXPECT_NEAR(half / (left + right), 0.5f, 0.05f);
    // A paused loop is silent and comes back.
    EXPECT_LT(r.leftRms(2.7f, 3.4f) + r.rightRms(2.7f, 3.4f), 0.01f * (left + right));
    const float back = r.leftRms(3.9f, 4.6f) + r.rightRms(3.9f, 4.6f);
    EXPECT_NEAR(back / half, 1.0f, 0.1f);
}

TEST_F(ListeningTest, ASoundToTheRightIsHeardOnTheRight)
{
    tmp.write("Assets/tone.wav", makeWave(WaveSpec(), pcm16(sine(440.0f, 2.0f))));
    const Recording r = listen("pan", tmp.str() + "/Assets");
    const float left = r.leftRms(0.3f, 1.2f), right = r.rightRms(0.3f, 1.2f);
    ASSERT_GT(right, 0.02f);
    EXPECT_GE(right, 3.0f * left);
}

TEST_F(ListeningTest, TheTownsLevelBankAndAClickPannedRight)
{
    const Recording r = listen("town", GRIMVALE_STAGE_DIR "/Grimvale/Assets");
    ASSERT_GE(r.seconds(), 7.9f);
    // The ambience swells in over its five seconds and is heard on both sides.
    const float early = r.leftRms(0.1f, 1.0f), late = r.leftRms(4.0f, 5.8f);
    EXPECT_GT(late, 0.03f);
    EXPECT_GT(late, early);
    EXPECT_NEAR(r.leftRms(4.0f, 5.8f) / r.rightRms(4.0f, 5.8f), 1.0f, 0.35f);
    // Each click, alone, is on the right.
    for (float t : {6.5f, 7.0f, 7.5f}) {
        SCOPED_TRACE(t);
        const float right = r.rightRms(t - 0.05f, t + 0.3f), left = r.leftRms(t - 0.05f, t + 0.3f);
        EXPECT_GT(right, 0.005f);
        EXPECT_GE(right, 3.0f * left);
    }
}

// The longest run of near-silence in both channels between two times, in seconds.
float longestGap(const Recording& r, float from, float to)
{
    const size_t a = static_cast<size_t>(from * r.rate);
    const size_t b = std::min(r.left.size(), static_cast<size_t>(to * r.rate));
    size_t run = 0, longest = 0;
    for (size_t i = a; i < b; ++i) {
        const bool quiet = std::fabs(r.left[i]) < 1e-3f && std::fabs(r.right[i]) < 1e-3f;
        run = quiet ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return static_cast<float>(longest) / static_cast<float>(r.rate);
}

float bothRms(const Recording& r, float from, float to) { return r.leftRms(from, to) + r.rightRms(from, to); }

TEST_F(ListeningTest, AShortStreamedLoopPlaysWithoutGaps)
{
    tmp.write("Assets/loop.ogg", toneOgg(0.25f));
    const Recording r = listen("loop", tmp.str() + "/Assets");
    ASSERT_GE(r.seconds(), 2.1f);
    ASSERT_GT(r.leftRms(0.2f, 2.0f), 0.05f);
    EXPECT_LT(longestGap(r, 0.15f, 2.1f), 0.02f);
}

TEST_F(ListeningTest, MusicFadesInAndAdjustsToHalf)
{
    tmp.write("Assets/music.ogg", toneOgg(2.0f, 2, 44100));
    const Recording r = listen("fades", tmp.str() + "/Assets");
    ASSERT_GE(r.seconds(), 2.4f);
    const float full = bothRms(r, 1.0f, 1.2f);
    ASSERT_GT(full, 0.05f);
    EXPECT_LT(bothRms(r, 0.0f, 0.2f), full / 3.0f);
    EXPECT_NEAR(bothRms(r, 1.8f, 2.3f) / full, 0.5f, 0.05f);
}

TEST_F(ListeningTest, TheTownsMusicFadesInUnderAStreamedOneShot)
{
    const Recording r = listen("music", GRIMVALE_STAGE_DIR "/Grimvale/Assets");
    ASSERT_GE(r.seconds(), 4.9f);
    const float early = bothRms(r, 0.0f, 0.4f), settled = bothRms(r, 2.2f, 2.9f);
    EXPECT_GT(settled, 0.05f);
    EXPECT_LT(early, settled / 2.0f);
    // The chime, to the right, is heard over the music, more on the right.
    EXPECT_GT(r.rightRms(3.05f, 3.5f), 1.5f * r.rightRms(2.2f, 2.9f));
    const float before = r.rightRms(2.2f, 2.9f) / r.leftRms(2.2f, 2.9f);
    const float during = r.rightRms(3.05f, 3.5f) / r.leftRms(3.05f, 3.5f);
    EXPECT_GT(during, 1.5f * before);
}

TEST_F(ListeningTest, AFailedAreaSaveBeeps)
{
    const Recording r = listen("beep", GRIMVALE_STAGE_DIR "/Grimvale/Assets");
    ASSERT_GE(r.seconds(), 1.1f);
    EXPECT_LT(bothRms(r, 0.0f, 0.45f), 1e-3f);
    EXPECT_GT(bothRms(r, 0.5f, 0.75f), 0.05f);
    EXPECT_LT(bothRms(r, 0.9f, 1.1f), 1e-3f) << "one short beep";
}

} // namespace
