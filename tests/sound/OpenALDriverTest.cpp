// The OpenAL driver for real, on OpenAL-soft's null output.
#include "sound/OpenALDriver.h"
#include "tests/sound/ProbeRunner.h"
#include "tests/sound/SoundFixture.h"

namespace {

// Refuses every device and remembers which were asked for.
class RefusingDriver : public OpenALDriver {
public:
    std::vector<std::string> tried;

protected:
    ALCdevice* openDevice(const char* name) override
    {
        // A null name stands for the default device. As nothing opens, init goes through its whole
        // list and tried keeps the order.
        tried.push_back(name ? name : "default");
        return nullptr;
    }
};

class OpenALDriverTest : public SoundTest {
protected:
    OpenALDriver& startReal()
    {
        auto* driver = new OpenALDriver;
        EXPECT_TRUE(gSoundSystem->init(driver)) << "OpenAL needs ALSOFT_DRIVERS=null here";
        gSoundSystem->setClientView(&view);
        return *driver;
    }
};

TEST_F(OpenALDriverTest, TheDeviceChoiceSetsTheOrderTheDefaultComesLast)
{
    struct Case {
        const char* device;
        std::vector<std::string> tried;
    };
    // The choice is where the list is entered: 1 skips the first default and 2 also DirectSound. 5
    // is outside the choices and acts like 0, and in each case the default is tried at the end.
    const Case cases[] = {
        {"0", {"default", "DirectSound", "MMSYSTEM", "default"}},
        {"5", {"default", "DirectSound", "MMSYSTEM", "default"}},
        {"1", {"DirectSound", "MMSYSTEM", "default"}},
        {"2", {"MMSYSTEM", "default"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        SoundServices::setVar("s_soundDevice", c.device);
        auto* driver = new RefusingDriver;
        capture.clear();
        EXPECT_FALSE(gSoundSystem->init(driver));
        EXPECT_EQ(driver->tried, c.tried);
        // However many devices refuse, one error is logged for the whole list.
        EXPECT_EQ(capture.errors(), (std::vector<String>{"Failed to open sound device!\n"}));
        EXPECT_FALSE(driver->isOpen());
    }
}

TEST_F(OpenALDriverTest, OpensTheNullDeviceWithItsSources)
{
    OpenALDriver& driver = startReal();
    EXPECT_TRUE(driver.isOpen());
    const std::vector<String> lines = capture.at(kPrintPlain);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Opened OpenAL Soft Device\n");
    EXPECT_EQ(lines[1], "Using 256 sound sources\n");
    EXPECT_EQ(lines[2], "Sound system initialized\n");
    EXPECT_EQ(gSoundSystem->getNumRealChannels(), 256);

    // Kinds 0 to 3 share sources 2 to 255, kind 4 has 0 and 1, and an unknown kind gets an empty
    // range.
    struct Range {
        int kind, first, count;
    };
    for (const Range& r : {Range{0, 2, 254}, Range{1, 2, 254}, Range{2, 2, 254}, Range{3, 2, 254}, Range{4, 0, 2},
                           Range{5, 0, 0}, Range{-1, 0, 0}}) {
        int first = -9, count = -9;
        driver.getSourceRange(r.kind, first, count);
        EXPECT_EQ(first, r.first) << r.kind;
        EXPECT_EQ(count, r.count) << r.kind;
    }
    EXPECT_EQ(driver.bindBuffer(5, 0), 5);
    // The index comes back when it is one of the 256, 0 to 255; 256 is the first one past the end
    // and gives -1.
    EXPECT_EQ(driver.bindBuffer(256, 0), -1);
    EXPECT_EQ(driver.bindBuffer(-1, 0), -1);
    EXPECT_FALSE(driver.isPlaying(300));
    // An index past the sources must not reach OpenAL: a call with a wrong name would leave an
    // error for checkError to find.
    driver.setVolume(999, 1.0f);
    EXPECT_TRUE(OpenALDriver::checkError());
    // Sharing sources does not make kinds alike: kind 1 is not positional, though it draws on the
    // same range as 0, 2 and 3.
    EXPECT_TRUE(driver.isPositional(0));
    EXPECT_FALSE(driver.isPositional(1));
    EXPECT_TRUE(driver.isPositional(2));
    EXPECT_TRUE(driver.isPositional(3));
    EXPECT_FALSE(driver.isPositional(4));

    gSoundSystem->stopAllSounds();
    EXPECT_FALSE(driver.isOpen());
    EXPECT_EQ(driver.getNumSources(), 0);
}

TEST_F(OpenALDriverTest, ErrorsAreLoggedByNameForDevelopers)
{
    startReal();
    capture.clear();
    // No source has this name, so OpenAL stores an error until checkError fetches it.
    alSourcef(0xdeadbeef, AL_GAIN, 1.0f);
    EXPECT_FALSE(OpenALDriver::checkError());
    EXPECT_EQ(capture.at(kPrintDeveloper), (std::vector<String>{"AL_INVALID_NAME\n"}));
}

TEST_F(OpenALDriverTest, ThePlayersGroundDistanceBecomesDepthNorthAndSouthAlike)
{
    startReal();
    // startReal gave the sound system the address of view, so a change made afterwards still
    // counts.
    view.listener = Position(0, Vector2(100.0f, 100.0f));
    struct Case {
        const char* what;
        Position3 at;
        Vector3 expected;
    };
    // x is the distance to the right, y the height, and z minus the ground distance north or
    // south, at least 16. At (60, 200) with the player at (100, 100) that gives 60 - 100 = -40 and
    // -(200 - 100) = -100; 20 south gives -20, not 20.
    const Case cases[] = {
        {"at the player", at(100, 100), {0.0f, 0.0f, -16.0f}},
        {"20 north", at(100, 120), {0.0f, 0.0f, -20.0f}},
        {"20 south", at(100, 80), {0.0f, 0.0f, -20.0f}},
        {"30 right and 5 up", Position3(0, Vector3(130.0f, 100.0f, 5.0f)), {30.0f, 5.0f, -16.0f}},
        {"40 left and 100 north", at(60, 200), {-40.0f, 0.0f, -100.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Vector3 v = OpenALDriver::toListenerSpace(c.at);
        EXPECT_FLOAT_EQ(v.x, c.expected.x);
        EXPECT_FLOAT_EQ(v.y, c.expected.y);
        EXPECT_FLOAT_EQ(v.z, c.expected.z);
    }
    // The listener stands where a sound at the player does.
    frame();
    ALfloat listener[3];
    alGetListenerfv(AL_POSITION, listener);
    EXPECT_FLOAT_EQ(listener[0], 0.0f);
    EXPECT_FLOAT_EQ(listener[1], 0.0f);
    EXPECT_FLOAT_EQ(listener[2], -16.0f);
}

TEST_F(OpenALDriverTest, ASoundPlaysOnItsSourceAndItsChannelFreesItselfWhenDone)
{
    asset("short.wav", toneWave(0.1f));
    OpenALDriver& driver = startReal();
    const ResourceHandle handle = load("short.wav");
    gSoundSystem->playSound(handle, 3, 1, false, at(0, 0), 50.0f);
    VirtualSoundChannel* channel = gSoundSystem->findChannel(3, 1);
    ASSERT_TRUE(channel);
    const SoundVoice voice = channel->getVoice();
    EXPECT_TRUE(driver.isPlaying(voice));
    EXPECT_EQ(driver.getNumPlaying(), 1);
    // The null output plays in real time: a tenth of a second, within reason.
    for (int i = 0; i < 300 && gSoundSystem->findChannel(3, 1); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // The step of 10 ms matches the sleep, so the game's time keeps up with the null output's.
        frame(10);
    }
    EXPECT_FALSE(gSoundSystem->findChannel(3, 1));
    // -1 says that the real channel has let go of its virtual one and can take another sound.
    EXPECT_EQ(gSoundSystem->getRealChannel(channel->getRealChannel()).virtualChannel, -1);
    EXPECT_EQ(driver.getNumPlaying(), 0);
}

TEST_F(OpenALDriverTest, BuffersOfTheFourFormats)
{
    OpenALDriver& driver = startReal();
    struct Case {
        int channels, bits;
        bool made;
    };
    // 64 bytes are enough even for 16 samples of 32 bits, so the refused cases fail on their
    // format and not on their length.
    std::string samples(64, '\x20');
    for (const Case& c : {Case{1, 8, true}, Case{1, 16, true}, Case{2, 8, true}, Case{2, 16, true}, Case{1, 24, false},
                          Case{3, 16, false}, Case{2, 32, false}}) {
        WaveInfo info;
        info.formatTag = 1;
        info.channels = c.channels;
        info.bitsPerSample = c.bits;
        info.sampleRate = 22050;
        info.sampleCount = 16;
        info.samples = reinterpret_cast<const uint8_t*>(samples.data());
        const SoundBuffer buffer = driver.createBuffer(samples.data(), 64, info);
        EXPECT_EQ(buffer != 0, c.made) << c.channels << " " << c.bits;
        if (buffer) {
            ALint bits = 0, channels = 0;
            alGetBufferi(buffer, AL_BITS, &bits);
            alGetBufferi(buffer, AL_CHANNELS, &channels);
            EXPECT_EQ(bits, c.bits);
            EXPECT_EQ(channels, c.channels);
            driver.deleteBuffer(buffer);
        }
    }
    // Samples that would run past the bytes given make no buffer.
    WaveInfo past;
    past.channels = 1;
    past.bitsPerSample = 16;
    past.sampleRate = 22050;
    past.sampleCount = 40;
    // 56 bytes are left from offset 8, room for 28 samples of 16 bits, while 40 need 80.
    past.samples = reinterpret_cast<const uint8_t*>(samples.data()) + 8;
    EXPECT_EQ(driver.createBuffer(samples.data(), 64, past), 0u);
}

TEST(OpenALSources, AHostsSourcesAreTakenUpTo256AndMusicKeepsTwo)
{
    TempDir tmp;
    struct Case {
        int granted;
        const char* expected;
    };
    // Two sources go to music and the rest to effects: 300 are cut to 256 and leave 254, 3 leave
    // 1, and 2 leave none.
    for (const Case& c :
         {Case{300, "sources 256 effects 254\n"}, Case{2, "sources 2 effects 0\n"}, Case{3, "sources 3 effects 1\n"}}) {
        SCOPED_TRACE(c.granted);
        // The number of sources comes from OpenAL's configuration, so each case runs in a process
        // of its own that reads a fresh one.
        const ProbeRun run =
            runProbe(tmp, "null", "[general]\nsources = " + std::to_string(c.granted) + "\n", "sources");
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_NE(run.output.find(c.expected), std::string::npos) << run.output;
    }
}

} // namespace
