// What the player hears of the weather: a front the server game adds at the
// player, mirrored through the client's decode, its rain loop played by the
// real sound system on OpenAL-soft's wave backend (the file the test's
// configuration names), read back and measured.
#include <chrono>
#include <cmath>
#include <filesystem>
#include <thread>

#include "client/GameClient.h"
#include "client/WeatherClient.h"
#include "game/actors/Weather.h"
#include "game/world/Area.h"
#include "game/world/Level.h"
#include "game/world/World.h"
#include "net/transport/NetState.h"
#include "sound/MusicSystem.h"
#include "sound/OpenALDriver.h"
#include "sound/SoundSystem.h"
#include "tests/client/MirrorSection.h"
#include "tests/game/server/SpawnWorldFixture.h"
#include "tests/sound/Recording.h"
#include "tests/sound/SoundServices.h"
#include "tests/support/TestTimer.h"
#include "tools/soundgen/SampleSounds.h"

namespace {

using Clock = std::chrono::steady_clock;

// The local player's level as the client system would answer; the join's
// prototypes are the server's own baselines.
class MirrorClient : public GameClient {
public:
    int getCurrentLevel() const override { return level; }
    PackedDataObject* getBaseline(int type) override { return gGame ? gGame->getBaseline(type) : nullptr; }
    int level = 0;
};

float rmsOf(const std::vector<float>& samples)
{
    double sum = 0.0;
    for (float v : samples)
        sum += static_cast<double>(v) * v;
    return samples.empty() ? 0.0f : static_cast<float>(std::sqrt(sum / static_cast<double>(samples.size())));
}

class WeatherListeningTest : public SpawnWorldTest {
protected:
    void SetUp() override
    {
        SpawnWorldTest::SetUp();
        if (HasFatalFailure())
            return;
        namespace fs = std::filesystem;
        // The generated sounds: the rain loops and the client's own cues.
        const fs::path staged = fs::path(GRIMVALE_STAGE_DIR) / "Grimvale/Assets/Sounds";
        ASSERT_TRUE(fs::is_directory(staged / "Weather")) << "build the stage target first";
        fs::copy(staged, tmp.path() / "app/Assets/Sounds",
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        // The file the test's OpenAL configuration names: kept for a person to play.
        fs::create_directories(fs::path(GRIMVALE_BINARY_DIR) / "listening");
        fs::remove(file);
        timer = new TestTimer;
        TimerSystem::install(timer);
        timer->update();
        SoundSystem::create();
        MusicSystem::create();
        gSoundSystem->registerProcessors();
        // The oggs' loader.
        gMusicSystem->init();
        ASSERT_TRUE(gSoundSystem->init(new OpenALDriver)) << "no wave output: run with its ALSOFT_CONF";
        gSoundSystem->setClientView(&view);
    }
    void TearDown() override
    {
        GameClient::destroy();
        closeDevice();
        MusicSystem::destroy();
        SoundSystem::destroy();
        TimerSystem::destroy();
        SpawnWorldTest::TearDown();
    }
    // Closing the device finishes the wave backend's file.
    void closeDevice()
    {
        if (!gSoundSystem)
            return;
        gSoundSystem->setClientView(nullptr);
        if (gResourceSystem)
            gResourceSystem->stopLoader();
        gSoundSystem->stopAllSounds();
    }
    // Frames every 10 ms of real time until the clock passes the time; the
    // client's only once the weather is to be heard.
    void runUntil(Clock::time_point begin, float seconds, bool client = true)
    {
        for (;;) {
            const float t = std::chrono::duration<float>(Clock::now() - begin).count();
            if (t >= seconds)
                return;
            timer->now = 1000 + static_cast<uint32_t>(t * 1000.0f);
            timer->update();
            if (client)
                gGameClient->update(t - last);
            last = t;
            gSoundSystem->update();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    // A front of steady medium strength, fully grown at once, and no lightning over the rain.
    std::string extraDatabase() const override
    {
        return "ListeningWeather overrides Weather {\n"
               " MinFrontIntensity 0.6\n MaxFrontIntensity 0.6\n"
               " MinFrontFadeUpTime 0.01\n MaxFrontFadeUpTime 0.01\n"
               " MinFrontStartTime 1000\n MaxFrontStartTime 1000\n"
               " BaseLightningChance 0\n}\n";
    }

    const std::string file = std::string(GRIMVALE_BINARY_DIR) + "/listening/weather.wav";
    TestTimer* timer = nullptr;
    float last = 0.0f;
    ScriptedView view;
    NetState state;
};

TEST_F(WeatherListeningTest, AFrontAtThePlayerRainsTheMediumLoopAndALevelWithoutWeatherFallsSilent)
{
    ASSERT_TRUE(game->startGame(false, 0, 1, 0, 1, "World", String()));
    game->getWeather().reset();

    // A level with weather of its own.
    int weatherLevel = -1;
    for (int i = 0; i < gWorld->getLevelCount() && weatherLevel < 0; ++i)
        if (gWorld->getLevel(i)->getWeatherIntensityMult() > 0.0f)
            weatherLevel = i;
    ASSERT_GE(weatherLevel, 0);
    Area* area = loadLevel(weatherLevel).area;
    ASSERT_NE(area, nullptr);
    area->weatherIntensityMult = 1.0f;
    Player* player = addPlayer(weatherLevel, 500.0f, 500.0f);
    game->getWeather().addFront(player->getPosition());
    game->getWeather().update(0.1f);
    float rain = 0.0f;
    Vector2 wind;
    game->getWeather().getWeatherAt(player->getPosition(), rain, wind);
    ASSERT_NEAR(rain, 0.6f, 1e-4f);

    auto* client = new MirrorClient;
    gGameClient = client;
    client->level = weatherLevel;
    client->setLocalEntityNumber(player->getEntityNumber());
    gResourceSystem->waitForAllLoads();
    // What the client's view will answer the sound system: the player stands where the listener is.
    view.listener = player->getPosition();
    view.localEntity = player->getEntityNumber();
    view.entities[view.localEntity] = Position3(view.listener);
    mirrorGameSection(player, state);
    ASSERT_FLOAT_EQ(client->getWeather().getRain(), rain);

    // The loop at full volume first, at the listener as the rain is, for one whole
    // period of its 4 s: what the weather's must equal.
    ResourceHandle medium;
    gResourceSystem->request("Sounds/Weather/rainMedium.ogg", medium);
    gResourceSystem->waitForAllLoads();
    const Clock::time_point begin = Clock::now();
    gSoundSystem->playSound(medium, -1, 0, true, Position3());
    runUntil(begin, 4.3f, false);
    gSoundSystem->stopSoundsOfResource(medium);
    // The weather's 3 s fade in, then a second and a half at full volume.
    runUntil(begin, 8.8f);
    EXPECT_EQ(client->getWeather().getRainLevel(), 2);
    EXPECT_EQ(client->getWeather().getRainSlot(), WeatherClient::kRainSlotA);
    // Indoors: the loop fades out over its 3 s, then a second of silence.
    area->weatherIntensityMult = 0.0f;
    runUntil(begin, 12.9f);
    EXPECT_EQ(client->getWeather().getRainLevel(), 0);
    closeDevice();

    Recording r;
    ASSERT_TRUE(r.read(file)) << "no readable recording " << file;
    ASSERT_GE(r.seconds(), 12.7f);
    // A mono loop at the listener shares its power between the two sides.
    auto power = [&](float from, float to) { return std::hypot(r.leftRms(from, to), r.rightRms(from, to)); };
    const float full = power(0.2f, 4.2f);
    // It is the generated loop that plays, less only the output's panning of a centred mono source.
    float generated = 0.0f;
    for (const SampleOgg& ogg : sampleOggs())
        if (std::string(ogg.path) == "Sounds/Weather/rainMedium.ogg")
            generated = rmsOf(ogg.make());
    ASSERT_GT(generated, 0.01f);
    ASSERT_GT(full, 0.5f * generated);
    ASSERT_LT(full, 1.1f * generated);
    EXPECT_LT(power(4.35f, 4.65f), 0.3f * full) << "it fades in";
    EXPECT_NEAR(power(7.8f, 8.8f) / full, 1.0f, 0.1f);
    EXPECT_LT(power(12.1f, 12.8f), 1e-3f);
}

} // namespace
