// The client's weather on the sample "Weather" entry and the sample world's
// level 0: which rain loop plays in which slot, the lightning's letters, the
// thunder's delay and the light.
#include "client/WeatherClient.h"
#include <cmath>

#include "client/GameClient.h"
#include "engine/data/PackedData.h"
#include "engine/data/PackedDataObject.h"
#include "engine/data/PackedForms.h"
#include "engine/database/Database.h"
#include "game/world/Area.h"
#include "game/world/Level.h"
#include "game/world/World.h"
#include "net/transport/NetState.h"
#include "net/transport/NetTypes.h"
#include "tests/client/MirrorSection.h"
#include "tests/game/server/SpawnWorldFixture.h"

namespace {

// The local player stands on the level the test says (0 at first).
class LevelZeroClient : public GameClient {
public:
    int getCurrentLevel() const override { return level; }
    // The join's prototypes are the server's own baselines here.
    PackedDataObject* getBaseline(int type) override { return gGame ? gGame->getBaseline(type) : nullptr; }
    int level = 0;
};

class WeatherClientTest : public SpawnWorldTest {
protected:
    void SetUp() override
    {
        SpawnWorldTest::SetUp();
        if (HasFatalFailure())
            return;
        area = loadLevel(0).area;
        ASSERT_NE(area, nullptr);
        savedMult = area->weatherIntensityMult;
        area->weatherIntensityMult = 1.0f;
        client = new LevelZeroClient;
        gGameClient = client;
        gGameClient->setLocalEntityNumber(3);
    }
    void TearDown() override
    {
        GameClient::destroy();
        if (area)
            area->weatherIntensityMult = savedMult;
        SpawnWorldTest::TearDown();
    }
    static void send(float intensity)
    {
        PackedData s;
        s.packed = true;
        s.writeFloat(intensity);
        writePackedVector2(s, Vector2(2.0f, -1.0f));
        s.rewind();
        ASSERT_TRUE(gGameClient->getWeather().readPackedData(s));
    }

    Area* area = nullptr;
    float savedMult = 0.0f;
    LevelZeroClient* client = nullptr;
};

TEST_F(WeatherClientTest, TheRainLoopFollowsTheStrictThresholdsInAlternateSlots)
{
    WeatherClient& weather = gGameClient->getWeather();
    struct Step {
        float intensity;
        float levelMult;
        int rain;
        int slot;
    } steps[] = {
        {0.05f, 1.0f, 0, -1}, // equal to the light threshold: nothing
        {0.2f, 1.0f, 1, WeatherClient::kRainSlotA},
        {0.5f, 1.0f, 2, WeatherClient::kRainSlotB},
        {0.5f, 1.0f, 2, WeatherClient::kRainSlotB},
        {0.9f, 1.0f, 3, WeatherClient::kRainSlotA},
        // Indoors the rain stops.
        {0.9f, 0.0f, 0, WeatherClient::kRainSlotA},
        {0.2f, 1.0f, 1, WeatherClient::kRainSlotB},
    };
    for (const Step& step : steps) {
        send(step.intensity);
        area->weatherIntensityMult = step.levelMult;
        weather.update(0.1f);
        EXPECT_EQ(weather.getRainLevel(), step.rain) << step.intensity << " x " << step.levelMult;
        EXPECT_EQ(weather.getRainSlot(), step.slot) << step.intensity << " x " << step.levelMult;
    }
    // The wind follows the level too, and the effects read both through the renderer's seam.
    EXPECT_FLOAT_EQ(weather.getEffectiveWind().x, 2.0f);
    const RenderClient& renderer = *gGameClient;
    EXPECT_FLOAT_EQ(renderer.getWind().x, 2.0f);
    EXPECT_FLOAT_EQ(renderer.getWind().y, -1.0f);
    EXPECT_FLOAT_EQ(renderer.getWeatherSpawnMultiplier(), weather.getEffectiveIntensity());
    area->weatherIntensityMult = 0.0f;
    EXPECT_FLOAT_EQ(weather.getEffectiveWind().x, 0.0f);
    Color light(0.5f, 0.5f, 0.5f);
    weather.applyToLight(light);
    EXPECT_FLOAT_EQ(light.r, 0.5f);
    // Full rain dims to the lowest sunlight.
    area->weatherIntensityMult = 1.0f;
    send(1.0f);
    weather.applyToLight(light);
    EXPECT_FLOAT_EQ(light.r, 0.5f * 0.6f);

    // Without a local player the rain keeps its state.
    gGameClient->setLocalEntityNumber(-1);
    weather.update(0.1f);
    EXPECT_EQ(weather.getRainLevel(), 1);
    EXPECT_FLOAT_EQ(weather.getEffectiveIntensity(), 0.0f);
}

TEST_F(WeatherClientTest, LightningPlaysTwentyLettersASecondAndThunderFollowsByTheStormsStrength)
{
    WeatherClient& weather = gGameClient->getWeather();
    send(1.0f);
    // The sample's first string is "az".
    weather.startLightning(0, 1.0f);
    ASSERT_EQ(weather.getCurrentLightning(), "az");
    weather.update(0.03f);
    EXPECT_FLOAT_EQ(weather.getBrightness(), 0.0f);
    // At full rain the thunder came with this first frame.
    EXPECT_EQ(weather.getThundersPlayed(), 1);
    weather.update(0.04f);
    EXPECT_FLOAT_EQ(weather.getBrightness(), 25.0f / 26.0f * 1.5f);
    weather.update(0.04f);
    EXPECT_FLOAT_EQ(weather.getBrightness(), 0.0f);
    EXPECT_TRUE(weather.getCurrentLightning().empty());

    // At half strength the thunder waits half of MaxThunderTime (6 s).
    weather.startLightning(0, 0.5f);
    for (int frame = 0; frame < 29; ++frame)
        weather.update(0.1f);
    EXPECT_EQ(weather.getThundersPlayed(), 1);
    weather.update(0.2f);
    EXPECT_EQ(weather.getThundersPlayed(), 2);

    // Letters outside a..z neither darken the sky nor outshine the brightest flash.
    gDatabase->findEntry("Weather")->addKeyValue("LightningString", "`~");
    weather.load();
    weather.startLightning(3, 1.0f);
    ASSERT_EQ(weather.getCurrentLightning(), "`~");
    weather.update(0.03f);
    EXPECT_FLOAT_EQ(weather.getBrightness(), 0.0f);
    weather.update(0.05f);
    EXPECT_FLOAT_EQ(weather.getBrightness(), 1.5f);
}

TEST_F(WeatherClientTest, TheAmbientLightJumpsAtFirstThenGlidesAtTheAreasTransitionTime)
{
    ASSERT_TRUE(game->startGame(false, 0, 1, 0, 1, "World", String()));
    // The game built its world afresh: the area changed in SetUp is gone.
    area = nullptr;
    PackedData scratch;
    game->writeBaselines(scratch);
    NetState state;
    // The server's hour of the day, as its game section brings it.
    auto mirrorHour = [&](double hours) {
        game->setTimeOfDay(hours);
        mirrorGameSection(nullptr, state);
    };
    const float t = gWorld->getColorTransitionTime(0);
    ASSERT_GT(t, 0.0f);
    mirrorHour(12.0);
    const Color day = gWorld->getSunColor(0, gGameClient->getTimeOfDay());
    const Color night = gWorld->getSunColor(0, 0.0f);
    const float gap = night.b - day.b;
    ASSERT_GT(std::fabs(gap), 0.05f);
    // The first change after construction takes the colour at once.
    gGameClient->updateAmbientLight(0.1f);
    EXPECT_FLOAT_EQ(gGameClient->getAmbientColor().b, day.b);
    // Later ones move 1/t of the scale a second, never past the colour.
    mirrorHour(0.0);
    const float dt = 0.25f * t * std::fabs(gap);
    gGameClient->updateAmbientLight(dt);
    EXPECT_NEAR(gGameClient->getAmbientColor().b, day.b + 0.25f * gap, 1e-5f);
    for (int frame = 0; frame < 100; ++frame)
        gGameClient->updateAmbientLight(0.1f);
    EXPECT_FLOAT_EQ(gGameClient->getAmbientColor().r, night.r);
    EXPECT_FLOAT_EQ(gGameClient->getAmbientColor().g, night.g);
    EXPECT_FLOAT_EQ(gGameClient->getAmbientColor().b, night.b);
}

} // namespace
