// The staged sample sounds: every wave and bank the sample names loads on the
// real driver and plays.
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>

#include "sound/OpenALDriver.h"
#include "tests/sound/SoundFixture.h"
#include "tools/soundgen/SampleSounds.h"

namespace {

const std::string kStage = GRIMVALE_STAGE_DIR "/Grimvale/Assets";

// Every "Sounds/..." name the sample database gives, and those the server game's code plays.
std::set<std::string> namedSounds()
{
    std::set<std::string> names = {"Sounds/Magic/powerburn.wav", "Sounds/Magic/lifesteal.wav"};
    const std::regex quoted("\"(Sounds/[^\"]+\\.(wav|snd|lsb))\"");
    for (const auto& entry : std::filesystem::directory_iterator(kStage + "/Database")) {
        std::ifstream in(entry.path());
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (std::sregex_iterator it(text.begin(), text.end(), quoted), end; it != end; ++it)
            names.insert((*it)[1]);
    }
    return names;
}

class SampleSoundsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(std::filesystem::is_directory(kStage)) << "build the stage target first";
        services = std::make_unique<SoundServices>(kStage);
        ASSERT_TRUE(gSoundSystem->init(new OpenALDriver)) << "OpenAL needs ALSOFT_DRIVERS=null here";
    }
    void TearDown() override { services.reset(); }

    static Resource* loaded(const String& name)
    {
        const ResourceHandle handle = SoundServices::request(name);
        return gResourceSystem->getIfFound(handle);
    }

    ReportCapture capture;
    std::unique_ptr<SoundServices> services;
};

TEST_F(SampleSoundsTest, EveryNamedSoundLoadsWithABuffer)
{
    const std::set<std::string> names = namedSounds();
    // The six of the monsters, the two of the code, the eight combat banks and the town's bank.
    EXPECT_GE(names.size(), 17u);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        Resource* resource = loaded(name.c_str());
        ASSERT_TRUE(resource);
        if (auto* sound = dynamic_cast<SoundResource*>(resource)) {
            EXPECT_NE(sound->getBuffer(), 0u);
            EXPECT_EQ(sound->getSampleRate(), 22050);
            EXPECT_EQ(sound->getBitsPerSample(), 16);
            EXPECT_FALSE(sound->isStereo());
        } else if (auto* bank = dynamic_cast<SoundBankResource*>(resource)) {
            EXPECT_FALSE(bank->isMissing());
            ASSERT_EQ(bank->getNumSounds(), 2);
            for (int i = 0; i < 2; ++i) {
                auto* member = dynamic_cast<SoundResource*>(gResourceSystem->getIfFound(bank->getSound(i)));
                ASSERT_TRUE(member);
                EXPECT_NE(member->getBuffer(), 0u);
            }
        } else {
            auto* level = dynamic_cast<LevelSoundBankResource*>(resource);
            ASSERT_TRUE(level);
            EXPECT_EQ(level->getNumSounds(), 2);
            auto* base = dynamic_cast<SoundResource*>(gResourceSystem->getIfFound(level->getBaseSound()));
            ASSERT_TRUE(base);
            EXPECT_NE(base->getBuffer(), 0u);
            // A seamless loop of four seconds.
            EXPECT_EQ(base->getSampleCount(), 4 * 22050);
            for (int i = 0; i < level->getNumSounds(); ++i)
                EXPECT_TRUE(gResourceSystem->getIfFound(level->getSound(i).sound));
        }
    }
    EXPECT_TRUE(capture.errors().empty()) << capture.joined();
    EXPECT_TRUE(namedSounds().count("Sounds/Levels/town.lsb"));
    EXPECT_TRUE(namedSounds().count("Sounds/Combat/hit.snd"));
}

TEST_F(SampleSoundsTest, EveryGeneratedWavePlays)
{
    for (const SampleWave& wave : sampleWaves()) {
        SCOPED_TRACE(wave.path);
        const ResourceHandle handle = SoundServices::request(wave.path);
        auto* sound = dynamic_cast<SoundResource*>(gResourceSystem->getIfFound(handle));
        ASSERT_TRUE(sound);
        EXPECT_NE(sound->getBuffer(), 0u);
        gSoundSystem->playSound(handle, -1, 0, false, Position3());
    }
    int playing = 0;
    for (int i = 0; i < gSoundSystem->getNumVirtualChannels(); ++i)
        playing += gSoundSystem->getChannel(i).isPlaying() ? 1 : 0;
    EXPECT_EQ(playing, static_cast<int>(sampleWaves().size()));
}

} // namespace
