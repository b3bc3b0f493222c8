/*
 * Runs the server's weather as a set of fronts kept in fixed slots, where a null slot is free.
 * Weather::update starts fronts when the start timer runs out, advances each front and deletes it
 * once it reports itself finished. Each front keeps its own timers and reads the shared tuning
 * through its owner, so load must have filled the tuning and sized the slots first. Queries change
 * nothing: getWeatherAt adds up the fronts in reach, weighted by fade and distance, and caps the
 * sums. Saving writes the occupied slots, and loading builds the new fronts aside before it
 * replaces the old ones.
 */
#include "game/actors/Weather.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Math.h"
#include "engine/core/RandomSystem.h"
#include "engine/core/Report.h"
#include "engine/data/PackedData.h"
#include "engine/data/PackedForms.h"
#include "engine/database/Database.h"
#include "game/actors/Entity.h"
#include "game/actors/Torch.h"
#include "game/defs/EntryRead.h"
#include "game/defs/GameDefinitions.h"
#include "game/server/Game.h"
#include "game/world/Level.h"
#include "game/world/World.h"

using namespace entry_read;

// clang-format off
#define GV_WEATHER_KEYS(X) \
    X(Float, minStartTime, MinFrontStartTime) \
    X(Float, maxStartTime, MaxFrontStartTime) \
    X(Float, minIntensity, MinFrontIntensity) \
    X(Float, maxIntensity, MaxFrontIntensity) \
    X(Float, maxTotalIntensity, MaxTotalIntensity) \
    X(Float, maxWindSpeed, MaxFrontWindSpeed) \
    X(Float, maxTotalWindSpeed, MaxTotalWindSpeed) \
    X(Float, minFadeUpTime, MinFrontFadeUpTime) \
    X(Float, maxFadeUpTime, MaxFrontFadeUpTime) \
    X(Float, minFrontTime, MinFrontTime) \
    X(Float, maxFrontTime, MaxFrontTime) \
    X(Float, minFadeDownTime, MinFrontFadeDownTime) \
    X(Float, maxFadeDownTime, MaxFrontFadeDownTime) \
    X(Float, minIntensityChange, MinIntensityChange) \
    X(Float, maxIntensityChange, MaxIntensityChange) \
    X(Float, minWindChange, MinWindVelocityChange) \
    X(Float, maxWindChange, MaxWindVelocityChange) \
    X(Float, changeTime, RandomChangeTime) \
    X(Float, minSpeed, MinFrontSpeed) \
    X(Float, maxSpeed, MaxFrontSpeed) \
    X(Float, minInnerRadius, MinFrontMinDistance) \
    X(Float, maxInnerRadius, MaxFrontMinDistance) \
    X(Float, minOuterRadius, MinFrontMaxDistance) \
    X(Float, maxOuterRadius, MaxFrontMaxDistance) \
    X(Int, maxFronts, MaxFronts)
// clang-format on

namespace {

// Without a world no level is valid, so the world must exist before saved fronts are read.
bool isOnLevel(const Position& position) { return gWorld && gWorld->isValidLevel(position.level); }

// Width 0 without game definitions gives a new front two zero radii, and such a front reaches no
// point.
float levelWidth() { return gGameDefinitions ? gGameDefinitions->getLevelSize().x : 0.0f; }

// A random direction of that length.
Vector2 randomVector(float length)
{
    Vector2 v = randomUnitVector2();
    v *= length;
    return v;
}

bool isFinite(const Vector2& v) { return std::isfinite(v.x) && std::isfinite(v.y); }

} // namespace

// ---------------------------------------------------------------- Front

void Front::start()
{
    // The fade-up and front timers start together, so a fade-up of 10 s in a front time of 60 s
    // leaves 50 s at full strength. The fade-down timer stays unstarted until update sees the
    // front timer run out.
    fadeUpTimer_.start(fadeUpTime_);
    frontTimer_.start(frontTime_);
    changeTimer_.setRange(owner_->getTuning().changeTime, 0.1f);
    changeTimer_.start();
}

// Advances the timers first, then the phase, the random change and the position, so each decision
// below uses this step's timer state.
void Front::update(float dt)
{
    const WeatherTuning& t = owner_->getTuning();
    for (Timer* timer : {&fadeUpTimer_, &frontTimer_, &fadeDownTimer_, &changeTimer_})
        timer->update(dt);
    // The isActive test keeps later steps from restarting a fade-down that is already running. A
    // front without a fade-down time never starts one and ends through the last condition of
    // isFinished.
    if (frontTimer_.isExpired() && fadeDownTime_ > 0.0f && !fadeDownTimer_.isActive())
        fadeDownTimer_.start(fadeDownTime_);
    if (changeTimer_.isExpired()) {
        // No floor: a front whose intensity reaches 0 is over.
        intensity_ = std::min(intensity_ + RandomSystem::randomRange(t.minIntensityChange, t.maxIntensityChange),
                              t.maxIntensity);
        // Both axes change by independent draws, so the cap has to follow them: it limits the
        // length of the vector, not each axis.
        wind_.x += RandomSystem::randomRange(t.minWindChange, t.maxWindChange);
        wind_.y += RandomSystem::randomRange(t.minWindChange, t.maxWindChange);
        Weather::capWind(wind_, t.maxWindSpeed);
        changeTimer_.start();
    }
    // Off the world the front stays put and turns.
    const Position moved = position_ + velocity_ * dt;
    // Only the direction is drawn anew; the speed is kept. The front does not move in this step
    // and tries the new direction in the next one.
    if (isOnLevel(moved))
        position_ = moved;
    else
        velocity_ = randomVector(velocity_.length());
}

float Front::getFade() const
{
    // With a fade-up time of 10 and 4 remaining the share is 0.6. This test comes first, so a
    // running fade-up decides the share even if the front time is shorter and has already ended.
    // The check for a time above 0 also guards the division.
    if (!fadeUpTimer_.isExpired() && fadeUpTime_ > 0.0f)
        return 1.0f - fadeUpTimer_.getRemaining() / fadeUpTime_;
    // Counts down from 1: with 5 of 20 seconds remaining the share is 0.25.
    if (fadeDownTimer_.isActive() && fadeDownTime_ > 0.0f)
        return fadeDownTimer_.getRemaining() / fadeDownTime_;
    // Between the fades the front holds full strength; once the front time is over and no
    // fade-down runs, nothing is left.
    return frontTimer_.isExpired() ? 0.0f : 1.0f;
}

bool Front::isFinished() const
{
    // A front ends in one of three ways: random changes took its intensity to 0 or below, its
    // fade-down ran out, or its front time ran out and it has no fade-down.
    return intensity_ <= 0.0f || fadeDownTimer_.isExpired() || (frontTimer_.isExpired() && fadeDownTime_ <= 0.0f);
}

void Front::write(PackedData& stream) const
{
    // The order of timers and values is the save format; read must take them in exactly this
    // order.
    for (const Timer* timer : {&fadeUpTimer_, &frontTimer_, &fadeDownTimer_, &changeTimer_})
        timer->write(stream);
    stream.writeFloat(intensity_);
    writePackedVector2(stream, wind_);
    stream.writeFloat(fadeUpTime_);
    stream.writeFloat(frontTime_);
    stream.writeFloat(fadeDownTime_);
    writePackedPosition(stream, position_);
    stream.writeFloat(innerRadius_);
    stream.writeFloat(outerRadius_);
    writePackedVector2(stream, velocity_);
}

// Fills the members as it goes, so a front for which this gives false is only partly read and must
// be thrown away, as Weather::readSaveData does.
bool Front::read(PackedData& stream)
{
    for (Timer* timer : {&fadeUpTimer_, &frontTimer_, &fadeDownTimer_, &changeTimer_})
        if (!timer->read(stream))
            return false;
    intensity_ = stream.readFloat();
    wind_ = readPackedVector2(stream);
    fadeUpTime_ = stream.readFloat();
    frontTime_ = stream.readFloat();
    fadeDownTime_ = stream.readFloat();
    position_ = readPackedPosition(stream);
    innerRadius_ = stream.readFloat();
    outerRadius_ = stream.readFloat();
    velocity_ = readPackedVector2(stream);
    if (stream.isBad())
        return false;
    // A NaN must not get in: it never compares as 0 or below, so isFinished would miss it, and it
    // would spread through the sums of getWeatherAt past the cap.
    for (float value :
         {intensity_, fadeUpTime_, frontTime_, fadeDownTime_, position_.x, position_.y, innerRadius_, outerRadius_})
        if (!std::isfinite(value)) {
            stream.markBad("weather front value that is not a number");
            return false;
        }
    if (!isFinite(wind_) || !isFinite(velocity_)) {
        stream.markBad("weather front value that is not a number");
        return false;
    }
    if (!isOnLevel(position_)) {
        stream.markBad("weather front on no level");
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- Weather

Weather::Weather()
{
    startTimer_.setRegistered();
    load();
}

Weather::~Weather() { deleteFronts(); }

void Weather::load()
{
    // Back to the defaults first, so that a missing entry leaves zeros, and thus no slots, instead
    // of the previous tuning.
    tuning_ = WeatherTuning();
    if (const DatabaseEntry* entry = gDatabase ? gDatabase->findEntry("Weather") : nullptr) {
        const DatabaseEntry& e = *entry;
        WeatherTuning& t = tuning_;
// The row macro puts the tuning in front of each member name, so the key table above fills the
// struct directly.
#define GV_WEATHER_READ_ROW(kind, member, key) GV_ENTRY_READ_ROW(kind, t.member, key)
        GV_WEATHER_KEYS(GV_WEATHER_READ_ROW)
#undef GV_WEATHER_READ_ROW
    }
    // Must come before deleteFronts, which sizes the slots from this value: a negative count cast
    // to size_t would be enormous.
    if (tuning_.maxFronts < 0 || tuning_.maxFronts > kMaxFronts) {
        reportError("Weather MaxFronts must lie within 0..%d, not %d!\n", kMaxFronts, tuning_.maxFronts);
        tuning_.maxFronts = std::clamp(tuning_.maxFronts, 0, kMaxFronts);
    }
    startTimer_.setMinMax(tuning_.minStartTime, tuning_.maxStartTime);
    deleteFronts();
}

void Weather::reset()
{
    // The slots are kept at the present MaxFronts. The next update finds the timer inactive and
    // starts it again.
    deleteFronts();
    startTimer_.stop();
}

void Weather::deleteFronts()
{
    fronts_.deleteMembers();
    fronts_.resize(static_cast<size_t>(tuning_.maxFronts), nullptr);
    frontCount_ = 0;
}

// A front added in this step is also advanced in it, since the loop over the slots comes after the
// start timer.
void Weather::update(float dt)
{
    if (!startTimer_.isActive())
        startTimer_.start();
    startTimer_.update(dt);
    if (startTimer_.isExpired()) {
        // Without a level that has weather there is nowhere to put a front.
        const Position position = pickFrontPosition();
        if (position.level >= 0)
            addFront(position);
        // Restarts whether or not a front was placed, so full slots or a world without weather
        // only cost this one chance.
        startTimer_.start();
    }
    // Taken by reference to the pointer, so that setting it to null frees the slot itself.
    for (Front*& front : fronts_) {
        if (!front)
            continue;
        front->update(dt);
        if (front->isFinished()) {
            delete front;
            front = nullptr;
            --frontCount_;
            ++stateCounter_;
        }
    }
}

Position Weather::pickFrontPosition() const
{
    Array<int> levels;
    const int count = gWorld ? gWorld->getLevelCount() : 0;
    // The multiplier only decides whether a level takes part; all levels above 0 are then equally
    // likely.
    for (int i = 0; i < count; ++i)
        if (const Level* level = gWorld->getLevel(i); level && level->getWeatherIntensityMult() > 0.0f)
            levels.push_back(i);
    if (levels.empty())
        return Position();
    const int level = levels[static_cast<size_t>(RandomSystem::randomInt(levels.count()))];
    const Vector2 size = gGameDefinitions ? gGameDefinitions->getLevelSize() : Vector2();
    // Two statements fix the order of the draws, x before y; as arguments of one call they could
    // be evaluated in either order.
    const float x = RandomSystem::randomScaled(size.x);
    const float y = RandomSystem::randomScaled(size.y);
    return Position(level, Vector2(x, y));
}

void Weather::addFront(const Position& position)
{
    if (frontCount_ >= tuning_.maxFronts)
        return;
    auto slot = std::find(fronts_.begin(), fronts_.end(), nullptr);
    if (slot == fronts_.end())
        return;
    const WeatherTuning& t = tuning_;
    auto* front = new Front(*this);
    // Each direction is drawn before its length.
    front->intensity_ = RandomSystem::randomRange(t.minIntensity, t.maxIntensity, 0);
    front->wind_ = randomUnitVector2();
    front->wind_ *= RandomSystem::randomScaled(t.maxWindSpeed);
    front->position_ = position;
    front->velocity_ = randomUnitVector2();
    front->velocity_ *= RandomSystem::randomRange(t.minSpeed, t.maxSpeed);
    const float width = levelWidth();
    // The tuning holds fractions: 0.25 on a level 200 wide gives a radius of 50.
    front->innerRadius_ = RandomSystem::randomRange(t.minInnerRadius, t.maxInnerRadius) * width;
    front->outerRadius_ = RandomSystem::randomRange(t.minOuterRadius, t.maxOuterRadius) * width;
    front->fadeUpTime_ = RandomSystem::randomRange(t.minFadeUpTime, t.maxFadeUpTime);
    front->frontTime_ = RandomSystem::randomRange(t.minFrontTime, t.maxFrontTime);
    front->fadeDownTime_ = RandomSystem::randomRange(t.minFadeDownTime, t.maxFadeDownTime);
    // Only after the times are set, because start copies them into the timers.
    front->start();
    *slot = front;
    ++frontCount_;
    ++stateCounter_;
}

void Weather::getWeatherAt(const Position& position, float& intensity, Vector2& wind) const
{
    intensity = 0.0f;
    wind = Vector2();
    for (const Front* front : fronts_) {
        if (!front)
            continue;
        const float d = (position - front->position_).length();
        const float inner = front->innerRadius_;
        const float outer = front->outerRadius_;
        // Past the inner radius the share falls to nothing at the outer one.
        float share = 0.0f;
        // With radii 50 and 100, a point 75 away gets half. The division is never by zero:
        // reaching it means d is at least inner and below outer, so outer is the larger. An outer
        // radius no larger than the inner one simply gives a hard edge.
        if (d < inner)
            share = 1.0f;
        else if (d < outer)
            share = 1.0f - (d - inner) / (outer - inner);
        else
            continue;
        const float fade = front->getFade();
        intensity += front->intensity_ * fade * share;
        wind += front->wind_ * fade * share;
    }
    const WeatherTuning& t = tuning_;
    // Capping follows the summing, so opposing winds cancel before the limit applies. A negative
    // total falls back to the limit of a single front, while a total of 0 allows no weather at
    // all.
    intensity = std::min(intensity, t.maxTotalIntensity < 0.0f ? t.maxIntensity : t.maxTotalIntensity);
    capWind(wind, t.maxTotalWindSpeed < 0.0f ? t.maxWindSpeed : t.maxTotalWindSpeed);
}

void Weather::applyWindToTorches(const Position& position, float radius, float strength)
{
    if (!gGame)
        return;
    Array<Entity*> near;
    gGame->getEntitiesInRadius(position, radius, false, near);
    // The object type is checked before the static_cast, which itself verifies nothing.
    for (Entity* e : near)
        if (e->getNetworkObjectType() == kNetworkObjectTypeTorch)
            static_cast<Torch*>(e)->applyWind(strength);
}

void Weather::capWind(Vector2& wind, float maxSpeed)
{
    const float limit = std::max(maxSpeed, 0.0f);
    const float length = wind.length();
    // Also catches a wind of length 0, so the division below has a length above 0. A wind of (6,
    // 8) with limit 5 has length 10 and becomes (3, 4).
    if (length <= limit)
        return;
    wind = limit > 0.0f ? wind * (limit / length) : Vector2();
}

void Weather::writePackedData(const Entity* entity, PackedData& stream) const
{
    const Position position = entity ? entity->getPosition() : Position(0, Vector2(0.0f, 0.0f));
    float intensity = 0.0f;
    Vector2 wind;
    getWeatherAt(position, intensity, wind);
    stream.writeFloat(intensity);
    writePackedVector2(stream, wind);
}

void Weather::writeSaveData(PackedData& stream) const
{
    // frontCount_ must equal the number of occupied slots, since the reader takes exactly that
    // many records.
    stream.writeInt(frontCount_, 32);
    for (const Front* front : fronts_)
        if (front)
            front->write(stream);
}

bool Weather::readSaveData(PackedData& stream, int saveVersion)
{
    Array<Front*> saved;
    if (saveVersion > kLastSaveVersionWithoutFronts) {
        const int count = stream.readInt(32);
        // Checks the count against the least size of a record before the loop allocates anything
        // for it.
        if (stream.isBad() || !stream.checkReadCount(count, kFrontRecordMinBits, kFrontRecordMinBytes))
            return false;
        for (int i = 0; i < count; ++i) {
            auto* front = new Front(*this);
            if (!front->read(stream)) {
                delete front;
                saved.deleteMembers();
                return false;
            }
            // Surplus records are still read, because the stream has to move past them: with
            // MaxFronts 3 and 5 records, the first 3 are kept.
            if (saved.count() < tuning_.maxFronts)
                saved.push_back(front);
            else
                delete front;
        }
    }
    // Nothing can fail from here on. The slots are sized to MaxFronts again, and saved holds no
    // more than that, so each index below is in range.
    deleteFronts();
    for (int i = 0; i < saved.count(); ++i)
        fronts_[static_cast<size_t>(i)] = saved[static_cast<size_t>(i)];
    frontCount_ = saved.count();
    return true;
}
