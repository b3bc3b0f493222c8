// The weather where the local player stands, as the game section sends it,
// turned into what the player hears and sees: the rain loop that follows the
// rain's strength, lightning flashes played from letter strings, thunder after
// each flash and the dimming of the ambient light.
#pragma once

#include "engine/core/Color.h"
#include "engine/core/Containers.h"
#include "engine/core/String.h"
#include "engine/core/Timer.h"
#include "engine/core/Vector.h"
#include "engine/resources/Resource.h"

class PackedData;

class WeatherClient {
public:
    // The two sound slots the rain loops take in turn, so a fade out and a fade in never share one.
    static constexpr int kRainSlotA = 132;
    static constexpr int kRainSlotB = 133;
    static constexpr float kLettersPerSecond = 20.0f;
    // The client's own random stream.
    static constexpr int kRandomStream = 5;

    WeatherClient();
    virtual ~WeatherClient() = default;

    // The "Weather" entry's keys; a missing entry leaves everything off.
    void load();
    // False (the stream bad) for a value that is not finite.
    bool readPackedData(PackedData& stream);
    virtual void update(float dt);

    // The server's values times the multiplier of the local player's level; 0 without one.
    float getEffectiveIntensity() const;
    Vector2 getEffectiveWind() const;
    // Lightning brightens, rain darkens.
    void applyToLight(Color& color) const;

    float getRain() const { return intensity_; }
    const Vector2& getWind() const { return wind_; }
    float getBrightness() const { return brightness_; }
    int getRainSlot() const { return rainSoundSlot_; }
    // 0 none, 1 light, 2 medium, 3 hard.
    int getRainLevel() const { return rainLevel_; }
    const String& getCurrentLightning() const { return currentLightning_; }
    int getThundersPlayed() const { return thundersPlayed_; }
    // Starts a flash now, as a lightning check that succeeded does.
    void startLightning(int stringIndex, float effectiveIntensity);

private:
    float getLevelMultiplier() const;
    void setRain(int level);
    void startLightningTimer();

    float lowestSunlightMult_ = 0.0f;
    float intensity_ = 0.0f;
    Vector2 wind_;
    ResourceHandle rainSounds_[3];
    int rainLevel_ = 0;
    ResourceHandle thunderSound_;
    float rainMinIntensity_[3] = {};
    float rainSoundFadeTime_ = 0.0f;
    int rainSoundSlot_ = -1;
    float lightningCheckTime_ = 0.0f;
    float baseLightningChance_ = 0.0f;
    float maxLightningIntensity_ = 0.0f;
    Timer lightningTimer_;
    Array<String> lightningStrings_;
    String currentLightning_;
    float lightningTime_ = 0.0f;
    float brightness_ = 0.0f;
    Array<float> thunderDelays_;
    float maxThunderTime_ = 0.0f;
    int thundersPlayed_ = 0;
};
