// The weather where the local player stands, as the game section sends it.
#pragma once

#include "engine/core/Vector.h"

class PackedData;

class WeatherClient {
public:
    // False (the stream bad) for a value that is not finite.
    bool readPackedData(PackedData& stream);
    virtual ~WeatherClient() = default;
    virtual void update(float) {}

    float getRain() const { return rain_; }
    const Vector2& getWind() const { return wind_; }

private:
    float rain_ = 0.0f;
    Vector2 wind_;
};
