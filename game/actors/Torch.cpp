/*
 * Models a light that can be lit or out, flickers, and is put out by weather, wind or cold. lit_
 * is the state behind everything: use, damage, wind, weather and loading change it, and
 * updateLight turns it into the brightness shown. update drives the flicker and the weather check
 * with two timers.
 */
#include "game/actors/Torch.h"

#include "engine/core/Math.h"
#include "engine/core/RandomSystem.h"
#include "engine/data/PackedData.h"
#include "game/defs/EntryRead.h"
#include "game/server/Game.h"

Torch::Torch()
{
    getTimers().add(&flickerTimer_);
    getTimers().add(&weatherTimer_);
    setMaxHealth(1);
    setHealth(1);
}

// clang-format off
#define GV_TORCH_KEYS(X) \
    X(Bool, solid, Solid) \
    X(Color, lightColor_, LightColor) \
    X(Float, lightFalloff_, LightFalloff) \
    X(Float, flickerTime_, FlickerTime) \
    X(Float, flickerIntensity_, FlickerIntensity) \
    X(Float, flickerMaxDistance_, FlickerMaxDistance) \
    X(Float, maxWind_, MaxWind) \
    X(Float, maxRain_, MaxRain) \
    X(Float, weatherTime_, WeatherTime) \
    X(Bool, effectedByFire_, EffectedByFire) \
    X(Bool, effectedByIce_, EffectedByIce)
// clang-format on

namespace {
GV_ENTRY_RECORD(TorchDefinitionRecord, GV_TORCH_KEYS)
} // namespace

void Torch::readDefinition(DatabaseEntry* entry)
{
    Entity::readDefinition(entry);
    if (!entry)
        return;
    const DatabaseEntry& e = *entry;
    // The key list fills a variable of this name, so a local takes the value on its way to
    // setSolid.
    bool solid = false;
    const TorchDefinitionRecord& record = entry_read::cachedRecord<TorchDefinitionRecord>(e);
    GV_TORCH_KEYS(GV_ENTRY_RECORD_TAKE)
    setSolid(solid);
    // Steady until its first flicker: reading a definition draws nothing.
    setLight(lightColor_, lit_ ? lightFalloff_ : 0.0f);
}

#undef GV_TORCH_KEYS

float Torch::getLightValue() const
{
    Color color;
    float value = 0.0f;
    getLight(color, value);
    return value;
}

void Torch::setLit(bool lit)
{
    lit_ = lit;
    updateLight();
}

// Must follow each change of lit_, or the old brightness stays. Each call also draws a new flicker
// and light offset where these are set.
void Torch::updateLight()
{
    float value = 0.0f;
    if (lit_)
        value =
            flickerIntensity_ > 0.0f ? RandomSystem::varyByPercent(lightFalloff_, flickerIntensity_) : lightFalloff_;
    setLight(lightColor_, value);
    if (flickerMaxDistance_ > 0.0f)
        lightOffset_ = randomUnitVector2(0) * RandomSystem::randomScaled(flickerMaxDistance_);
}

void Torch::update(float dt)
{
    Entity::update(dt);
    playAnimationByName(lit_ ? "idle" : "off", kAnimationPriorityServerControlled, kAnimationLoop, false, false);
    // An inactive timer counts as due, so the first update flickers at once.
    if (flickerIntensity_ > 0.0f && (!flickerTimer_.isActive() || flickerTimer_.isExpired())) {
        updateLight();
        flickerTimer_.start(flickerTime_);
    }
    // A limit of 0 means that kind of weather is ignored; without either limit, or without an
    // interval, the weather is not asked at all.
    if (!(maxWind_ > 0.0f || maxRain_ > 0.0f) || !(weatherTime_ > 0.0f))
        return;
    if (weatherTimer_.isActive() && !weatherTimer_.isExpired())
        return;
    if (gGame) {
        float rain = 0.0f;
        Vector2 wind;
        gGame->getWeatherAt(getPosition(), rain, wind);
        // Put out, it stays out until it is used or burnt again.
        if ((maxRain_ > 0.0f && rain >= maxRain_) || (maxWind_ > 0.0f && wind.length() >= maxWind_))
            setLit(false);
    }
    weatherTimer_.start(weatherTime_);
}

void Torch::finishUse(Entity*) { setLit(!lit_); }

// Fire lights and cold puts out, each only if the definition allows it. An amount of 0 still
// counts; a negative one is ignored.
void Torch::reactToDamageType(int amount, DamageType type)
{
    if (amount < 0)
        return;
    if (type == kDamageTypeFire && effectedByFire_)
        lit_ = true;
    else if (type == kDamageTypeCold && effectedByIce_)
        lit_ = false;
    updateLight();
}

void Torch::applyWind(float power)
{
    if (maxWind_ > 0.0f && power >= maxWind_)
        lit_ = false;
    updateLight();
}

void Torch::writeSaveData(PackedData& stream) const { stream.writeBool(lit_); }

void Torch::readSaveData(int, PackedData& stream)
{
    // The stream is tested after the read, so a failed read leaves the torch as it was.
    const bool lit = stream.readBool();
    if (!stream.isBad())
        setLit(lit);
}
