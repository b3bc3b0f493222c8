/*
 * Turns the rain and wind received for the local player into a looping rain sound, lightning
 * flashes, delayed thunder and a factor on the light. readPackedData stores the raw values, and
 * the level's multiplier is applied only when the getEffective methods are called. Each update
 * picks the rain loop, plays the current flash, counts the thunder delays down and only then
 * checks for a new flash. applyToLight uses the brightness that the latest update left behind.
 */
#include "client/WeatherClient.h"

#include <algorithm>
#include <cmath>

#include "client/GameClient.h"
#include "engine/core/RandomSystem.h"
#include "engine/data/PackedData.h"
#include "engine/data/PackedForms.h"
#include "engine/database/Database.h"
#include "engine/resources/ResourceSystem.h"
#include "game/world/Level.h"
#include "game/world/World.h"
#include "sound/SoundSystem.h"

namespace {

int localOwner() { return gGameClient ? gGameClient->getLocalEntityNumber() : -1; }

bool hasLocalPlayer() { return localOwner() >= 0; }

} // namespace

WeatherClient::WeatherClient()
{
    lightningTimer_.setRegistered();
    load();
    lightningTimer_.stop();
}

void WeatherClient::load()
{
    DatabaseEntry* entry = gDatabase ? gDatabase->findEntry("Weather") : nullptr;
    if (!entry)
        return;
    lowestSunlightMult_ = entry->getFloat("LowestSunlightMult");
    static const char* const kSounds[3] = {"SoundLightRain", "SoundMediumRain", "SoundHardRain"};
    static const char* const kThresholds[3] = {"LightRainMinIntensity", "MediumRainMinIntensity",
                                               "HardRainMinIntensity"};
    for (int i = 0; i < 3; ++i) {
        // Emptied first, so that after a second load an empty name leaves no sound from the
        // previous one.
        rainSounds_[i] = ResourceHandle();
        if (const String& name = entry->getString(kSounds[i]); !name.empty() && gResourceSystem)
            gResourceSystem->request(name, rainSounds_[i]);
        rainMinIntensity_[i] = entry->getFloat(kThresholds[i]);
    }
    thunderSound_ = ResourceHandle();
    if (const String& name = entry->getString("SoundThunder"); !name.empty() && gResourceSystem)
        gResourceSystem->request(name, thunderSound_);
    rainSoundFadeTime_ = entry->getFloat("RainSoundFadeTime");
    lightningCheckTime_ = entry->getFloat("LightningCheckTime");
    baseLightningChance_ = entry->getFloat("BaseLightningChance");
    maxLightningIntensity_ = entry->getFloat("MaxLightningIntensity");
    entry->getStringValues("LightningString", lightningStrings_);
    maxThunderTime_ = entry->getFloat("MaxThunderTime");
}

bool WeatherClient::readPackedData(PackedData& s)
{
    const float rain = s.readFloat();
    const Vector2 wind = readPackedVector2(s);
    // Both values are read before either is stored, so a bad stream leaves the last good weather
    // in place.
    if (s.isBad() || !std::isfinite(rain) || !std::isfinite(wind.x) || !std::isfinite(wind.y)) {
        s.markBad("weather");
        return false;
    }
    intensity_ = rain;
    wind_ = wind;
    return true;
}

float WeatherClient::getLevelMultiplier() const
{
    if (!hasLocalPlayer() || !gWorld || !gGameClient)
        return 0.0f;
    const Level* level = gWorld->getLevel(gGameClient->getCurrentLevel());
    return level ? level->getWeatherIntensityMult() : 0.0f;
}

float WeatherClient::getEffectiveIntensity() const { return intensity_ * getLevelMultiplier(); }

Vector2 WeatherClient::getEffectiveWind() const
{
    const float mult = getLevelMultiplier();
    return Vector2(wind_.x * mult, wind_.y * mult);
}

void WeatherClient::applyToLight(Color& color) const
{
    const float e = getEffectiveIntensity();
    // With LowestSunlightMult 0.4 and an intensity of 0.5 the colour is scaled by 1 - 0.5 * 0.6 =
    // 0.7; a flash of 0.5 raises that to 1.2. Without effective rain the colour stays untouched.
    if (e > 0.0f)
        color *= brightness_ + 1.0f - e * (1.0f - lowestSunlightMult_);
}

void WeatherClient::setRain(int level)
{
    // The same level again must not restart the loop, since update calls this every time.
    if (level == rainLevel_)
        return;
    const int owner = localOwner();
    // The old loop fades in its own slot, so this has to come before the slot changes below.
    if (rainLevel_ > 0 && gSoundSystem)
        gSoundSystem->fadeOutSound(owner, rainSoundSlot_, rainSoundFadeTime_);
    rainLevel_ = level;
    if (level == 0) {
        lightningTimer_.stop();
        return;
    }
    // The first rain finds the slot at -1 and takes kRainSlotA.
    rainSoundSlot_ = rainSoundSlot_ == kRainSlotA ? kRainSlotB : kRainSlotA;
    if (gSoundSystem)
        gSoundSystem->playSound(rainSounds_[level - 1], owner, rainSoundSlot_, true, Position3(), 0.0f,
                                rainSoundFadeTime_);
}

void WeatherClient::startLightningTimer()
{
    // Spreads the checks by a tenth either way: a check time of 10 gives 9 to 11.
    const float vary = RandomSystem::randomRange(-0.1f, 0.1f, kRandomStream);
    lightningTimer_.start(lightningCheckTime_ * (1.0f + vary));
}

void WeatherClient::startLightning(int stringIndex, float e)
{
    if (stringIndex < 0 || stringIndex >= lightningStrings_.count())
        return;
    currentLightning_ = lightningStrings_[static_cast<size_t>(stringIndex)];
    lightningTime_ = 0.0f;
    // Stronger rain brings the thunder closer to its flash: at intensity 0.75 with MaxThunderTime
    // 8 it follows after 2, and from intensity 1 on the delay is 0.
    const float delay = std::max(0.0f, (1.0f - e) * maxThunderTime_);
    // A negative delay marks a thunder already played. Its place is reused, so the array grows
    // only when every entry is still pending.
    auto free = std::find_if(thunderDelays_.begin(), thunderDelays_.end(), [](float d) { return d < 0.0f; });
    if (free != thunderDelays_.end())
        *free = delay;
    else
        thunderDelays_.push_back(delay);
}

void WeatherClient::update(float dt)
{
    lightningTimer_.update(dt);
    if (!hasLocalPlayer())
        return;
    const float e = getEffectiveIntensity();
    int wanted = 0;
    // Goes from hard to light and stops at the first threshold exceeded: with thresholds 0.1, 0.4
    // and 0.7 an intensity of 0.5 gives level 2.
    for (int level = 3; level >= 1 && wanted == 0; --level)
        if (e > rainMinIntensity_[level - 1])
            wanted = level;
    setRain(wanted);

    brightness_ = 0.0f;
    if (!currentLightning_.empty()) {
        lightningTime_ += dt;
        // Each letter lasts a twentieth of a second, so at 0.12 the third letter shows; a long
        // step skips letters. An 'n' gives 13/26, half of the maximum.
        const auto k = static_cast<int>(lightningTime_ * kLettersPerSecond);
        if (k < currentLightning_.length()) {
            const auto letter = static_cast<signed char>(currentLightning_[static_cast<size_t>(k)]);
            // Letters outside a..z would darken the sky or outshine the brightest flash.
            brightness_ = std::clamp((letter - 'a') / 26.0f * maxLightningIntensity_, 0.0f,
                                     std::max(0.0f, maxLightningIntensity_));
        } else {
            currentLightning_.clear();
        }
    }

    for (float& delay : thunderDelays_) {
        if (delay < 0.0f)
            continue;
        delay -= dt;
        // Passing below zero happens once per delay, so each thunder plays once and its entry
        // becomes free.
        if (delay < 0.0f) {
            ++thundersPlayed_;
            if (gSoundSystem)
                gSoundSystem->playSound(thunderSound_, localOwner(), 0, false, Position3());
        }
    }

    // Any effective rain keeps the checks running, even when it is too weak for a rain loop and
    // setRain has just stopped the timer.
    if (e > 0.0f && !lightningTimer_.isActive())
        startLightningTimer();
    if (lightningTimer_.isExpired()) {
        const float r = RandomSystem::randomScaled(1.0f, kRandomStream);
        // With a base chance of 0.4 and intensity 0.5 the draw must fall below 0.2. Whatever the
        // outcome, the timer starts again with a new spread.
        if (baseLightningChance_ * e > r && !lightningStrings_.empty())
            startLightning(RandomSystem::randomInt(lightningStrings_.count(), kRandomStream), e);
        startLightningTimer();
    }
}
