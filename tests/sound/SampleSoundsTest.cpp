// The staged sample sounds: every wave, bank and ogg the sample names loads on
// the real driver and plays or decodes.
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>

#include "sound/MusicSystem.h"
#include "sound/OpenALDriver.h"
#include "tests/sound/SoundFixture.h"
#include "tools/soundgen/SampleSounds.h"

namespace {

const std::string kStage = GRIMVALE_STAGE_DIR "/Grimvale/Assets";

std::string readText(const std::filesystem::path& path)
{
    // A file that does not open reads as empty text, so it adds no names instead of failing.
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The quoted names of those extensions in the files, "sounds/" read as "Sounds/".
void collect(const std::filesystem::path& folder, bool recursive, const char* extensions, std::set<std::string>& out)
{
    // Group 1 is the path without its quotes, and the closing quote must follow the extension
    // directly. A quoted sounds/levelUp.ogg goes into the set as Sounds/levelUp.ogg.
    const std::regex quoted(std::string("\"([Ss]ounds/[^\"]+\\.(") + extensions + "))\"");
    auto scan = [&](const std::filesystem::path& file) {
        // The matches point into this string, so it has to live as long as the loop.
        const std::string text = readText(file);
        for (std::sregex_iterator it(text.begin(), text.end(), quoted), end; it != end; ++it)
            out.insert("S" + (*it)[1].str().substr(1));
    };
    if (recursive) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
            if (entry.is_regular_file())
                scan(entry.path());
    } else {
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            scan(entry.path());
    }
}

// Every "Sounds/..." name the sample database gives, and those the server game's code plays.
std::set<std::string> namedSounds()
{
    // Only the database is searched below, so the two names that come from the game's code are
    // written out here.
    std::set<std::string> names = {"Sounds/Magic/powerburn.wav", "Sounds/Magic/lifesteal.wav"};
    collect(kStage + "/Database", false, "wav|snd|lsb", names);
    return names;
}

// Every ogg the sample database, the server game, the engine and the game
// client name, and the music the database names.
std::set<std::string> namedOggs()
{
    std::set<std::string> names;
    collect(kStage + "/Database", false, "ogg", names);
    // These folders are walked to the bottom, while of the database only the top level is read.
    for (const char* folder : {"game", "engine", "client"})
        collect(std::filesystem::path(GRIMVALE_SOURCE_DIR) / folder, true, "ogg", names);
    // collect finds only names under Sounds/, so music needs a pattern and a pass of its own.
    const std::regex music("\"(Music/[^\"]+\\.ogg)\"");
    for (const auto& entry : std::filesystem::directory_iterator(kStage + "/Database")) {
        const std::string text = readText(entry.path());
        for (std::sregex_iterator it(text.begin(), text.end(), music), end; it != end; ++it)
            names.insert((*it)[1]);
    }
    return names;
}

class SampleSoundsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp skips the test's body, so no test runs on a missing stage or a
        // driver that did not open.
        ASSERT_TRUE(std::filesystem::is_directory(kStage)) << "build the stage target first";
        services = std::make_unique<SoundServices>(kStage);
        ASSERT_TRUE(gSoundSystem->init(new OpenALDriver)) << "OpenAL needs ALSOFT_DRIVERS=null here";
    }
    void TearDown() override { services.reset(); }

    // Asks for the resource first and then looks up what the request brought in; the caller has to
    // check for null.
    static Resource* loaded(const String& name)
    {
        const ResourceHandle handle = SoundServices::request(name);
        return gResourceSystem->getIfFound(handle);
    }

    // Built with the fixture, before SetUp makes the services, and destroyed after TearDown has
    // ended them, so it covers their whole life.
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
        // The type that was loaded decides the checks: a wave, a bank, or else a level bank, and a
        // name that gives none of these fails.
        if (auto* sound = dynamic_cast<SoundResource*>(resource)) {
            EXPECT_NE(sound->getBuffer(), 0u);
            EXPECT_EQ(sound->getSampleRate(), 22050);
            EXPECT_EQ(sound->getBitsPerSample(), 16);
            EXPECT_FALSE(sound->isStereo());
        } else if (auto* bank = dynamic_cast<SoundBankResource*>(resource)) {
            EXPECT_FALSE(bank->isMissing());
            // An ASSERT, because the loop relies on both entries being there.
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
    // Two known names, so that a search that finds the wrong ones does not pass on numbers alone.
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
    // The waves are started with no frame in between, so the count comes out only if none was
    // refused and none took another's channel.
    EXPECT_EQ(playing, static_cast<int>(sampleWaves().size()));
}

TEST_F(SampleSoundsTest, EveryNamedOggDecodesWhole)
{
    const std::set<std::string> names = namedOggs();
    EXPECT_GE(names.size(), 27u) << "the beep, the oggs of the database and the code, three pieces of music";
    for (const char* name : {"Sounds/debugBeep.ogg", "Sounds/levelUp.ogg", "Sounds/Traps/alarm.ogg", "Music/theme.ogg",
                             "Music/town.ogg", "Music/battle.ogg"})
        EXPECT_TRUE(names.count(name)) << name;
    // The cast holds because SetUp started this type of driver.
    auto& driver = static_cast<OpenALDriver&>(*gSoundDriver);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        auto* music = dynamic_cast<MusicResource*>(loaded(name.c_str()));
        ASSERT_TRUE(music);
        ASSERT_FALSE(music->isMissing());
        ASSERT_TRUE(music->getStream());
        // A record outside the driver's sources: the whole file is decoded without waiting for it
        // to play.
        OpenALSource record;
        ASSERT_TRUE(driver.openDecoder(record, music->getStream()));
        // rfind from position 0 can match at the start only, so this asks whether the name begins
        // with Music/.
        const bool isMusic = name.rfind("Music/", 0) == 0;
        EXPECT_EQ(record.format, isMusic ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16);
        EXPECT_EQ(record.rate, isMusic ? 44100 : 22050);
        int64_t bytes = 0;
        for (int got; (got = driver.decode(record)) > 0;)
            bytes += got;
        // A second is 44,100 * 4 = 176,400 bytes of stereo music or 22,050 * 2 = 44,100 bytes of a
        // mono sound, so music must give more than 1,764,000 bytes.
        const double seconds = static_cast<double>(bytes) / (record.rate * (isMusic ? 4.0 : 2.0));
        if (isMusic)
            EXPECT_GT(seconds, 10.0);
        else
            EXPECT_GT(seconds, 0.04);
        driver.closeDecoder(record);
        // The stream comes from the music resource, so the record just lets go of it and nothing
        // is deleted here.
        record.stream = nullptr;
    }
    // What the generator writes is what the sample names.
    std::set<std::string> written;
    for (const SampleOgg& ogg : sampleOggs())
        written.insert(ogg.path);
    // Equal both ways: each ogg named is generated, and none is generated that nothing names.
    EXPECT_EQ(written, names);
    EXPECT_TRUE(capture.errors().empty()) << capture.joined();
}

} // namespace
