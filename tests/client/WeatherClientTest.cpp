// The client's weather on the sample "Weather" entry and the sample world's
// level 0: which rain loop plays in which slot, the lightning's letters, the
// thunder's delay and the light.
#include "client/WeatherClient.h"
#include "client/GameClient.h"
#include "engine/data/PackedData.h"
#include "engine/data/PackedForms.h"
#include "engine/database/Database.h"
#include "game/world/Area.h"
#include "game/world/Level.h"
#include "tests/game/server/SpawnWorldFixture.h"

namespace {

// The local player stands on level 0.
class LevelZeroClient : public GameClient {
public:
    int getCurrentLevel() const override { return 0; }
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
        gGameClient = new LevelZeroClient;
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
    // The wind follows the level too.
    EXPECT_FLOAT_EQ(weather.getEffectiveWind().x, 2.0f);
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

} // namespace
