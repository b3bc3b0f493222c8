// The server's weather: fronts that arise at random points of the world, drift
// across the levels, fade up, hold, change at random and fade away, each with a
// rain intensity and a wind. The weather at a point is the sum of the fronts
// near it, capped. The Game owns one; every draw is on random stream 0.
#pragma once

#include "engine/core/Containers.h"
#include "engine/core/Position.h"
#include "engine/core/Timer.h"
#include "engine/core/Vector.h"

class Entity;
class PackedData;
class Weather;

// The keys of the "Weather" entry; a missing entry or key reads 0.
struct WeatherTuning {
    // Seconds between new fronts.
    float minStartTime = 0.0f;
    float maxStartTime = 0.0f;
    float minIntensity = 0.0f;
    float maxIntensity = 0.0f;
    // Below 0: maxIntensity.
    float maxTotalIntensity = 0.0f;
    float maxWindSpeed = 0.0f;
    // Below 0: maxWindSpeed.
    float maxTotalWindSpeed = 0.0f;
    float minFadeUpTime = 0.0f;
    float maxFadeUpTime = 0.0f;
    float minFrontTime = 0.0f;
    float maxFrontTime = 0.0f;
    float minFadeDownTime = 0.0f;
    float maxFadeDownTime = 0.0f;
    float minIntensityChange = 0.0f;
    float maxIntensityChange = 0.0f;
    float minWindChange = 0.0f;
    float maxWindChange = 0.0f;
    // Seconds between random changes, varied by 10 percent.
    float changeTime = 0.0f;
    // World units per second.
    float minSpeed = 0.0f;
    float maxSpeed = 0.0f;
    // The radii as fractions of the level width.
    float minInnerRadius = 0.0f;
    float maxInnerRadius = 0.0f;
    float minOuterRadius = 0.0f;
    float maxOuterRadius = 0.0f;
    int maxFronts = 0;
};

// One front. Its front time runs from its start, fade-up included; the
// fade-down follows it.
class Front {
public:
    explicit Front(const Weather& owner) : owner_(&owner) {}

    // Starts the fade-up, front and change timers.
    void start();
    void update(float dt);
    // The share of full strength now: rising over the fade-up, falling over the
    // fade-down, 0 once over.
    float getFade() const;
    // The wind at the front's present strength.
    Vector2 getWind() const { return wind_ * getFade(); }
    bool isFinished() const;

    // At full strength.
    float getIntensity() const { return intensity_; }
    const Vector2& getFullWind() const { return wind_; }
    const Position& getPosition() const { return position_; }
    const Vector2& getVelocity() const { return velocity_; }
    float getInnerRadius() const { return innerRadius_; }
    float getOuterRadius() const { return outerRadius_; }

    // The record of the world save.
    void write(PackedData& stream) const;
    // A value that is no finite number or a position on no level of the World
    // marks the stream bad and gives false.
    bool read(PackedData& stream);

private:
    friend class Weather;

    Timer fadeUpTimer_;
    Timer frontTimer_;
    Timer fadeDownTimer_;
    Timer changeTimer_;
    const Weather* owner_ = nullptr;
    float intensity_ = 0.0f;
    Vector2 wind_;
    float fadeUpTime_ = 0.0f;
    float frontTime_ = 0.0f;
    float fadeDownTime_ = 0.0f;
    Position position_;
    // Per second.
    Vector2 velocity_;
    // Full effect inside the inner radius, none beyond the outer one.
    float innerRadius_ = 0.0f;
    float outerRadius_ = 0.0f;
};

class Weather {
public:
    // MaxFronts is held to 0..kMaxFronts: every point's weather walks every slot.
    static constexpr int kMaxFronts = 1024;
    // World saves up to this version carry no fronts.
    static constexpr int kLastSaveVersionWithoutFronts = 9;
    // The least a front record takes in the world save, packed and in bytes:
    // four timers (a bool and four floats), ten floats and a position.
    static constexpr int kFrontRecordMinBits = 4 * (1 + 4 * 17) + 10 * 17 + (17 + 2 * 17);
    static constexpr int kFrontRecordMinBytes = 4 * (4 + 4 * 4) + 10 * 4 + 12;

    Weather();
    ~Weather();
    Weather(const Weather&) = delete;
    Weather& operator=(const Weather&) = delete;

    // Reads the "Weather" entry; the slots become MaxFronts free ones.
    void load();
    // No fronts and the start timer stopped; the tuning stays.
    void reset();
    // One server step: maybe a new front, then every front advanced and the
    // finished ones deleted.
    void update(float dt);

    // A random point of a random level whose area has weather; an invalid
    // position (level -1) when no level has.
    Position pickFrontPosition() const;
    // A new front there in the first free slot; nothing when every slot is taken.
    void addFront(const Position& position);

    // The sum of the fronts at the position, capped by the totals.
    void getWeatherAt(const Position& position, float& intensity, Vector2& wind) const;
    // Every torch within the radius (radii not counted) feels the gust.
    static void applyWindToTorches(const Position& position, float radius, float strength);
    // A longer wind is scaled to the length (a length below 0 counts as 0).
    static void capWind(Vector2& wind, float maxSpeed);

    // The weather at the entity's position (level 0 at (0, 0) without one):
    // the intensity, then the wind.
    void writePackedData(const Entity* entity, PackedData& stream) const;
    // The front count, then each front's record in slot order.
    void writeSaveData(PackedData& stream) const;
    // The saved fronts replace the present ones, into slots 0, 1, ... (those
    // beyond MaxFronts are dropped); a save of version 9 or below has none. A
    // damaged record marks the stream bad and gives false; the fronts then stay
    // as they were.
    bool readSaveData(PackedData& stream, int saveVersion);

    // Moves on whenever a front comes or goes.
    int getStateCounter() const { return stateCounter_; }
    const WeatherTuning& getTuning() const { return tuning_; }
    int getNumFronts() const { return frontCount_; }
    int getNumFrontSlots() const { return fronts_.count(); }
    // Null for a free slot and outside the slots.
    const Front* getFront(int slot) const
    {
        return fronts_.validIndex(slot) ? fronts_[static_cast<size_t>(slot)] : nullptr;
    }
    const Timer& getStartTimer() const { return startTimer_; }

private:
    void deleteFronts();

    WeatherTuning tuning_;
    Timer startTimer_;
    int frontCount_ = 0;
    int stateCounter_ = 0;
    // Owned; null is a free slot.
    Array<Front*> fronts_;
};
