#include "client/WeatherClient.h"

#include <cmath>

#include "engine/data/PackedData.h"
#include "engine/data/PackedForms.h"

bool WeatherClient::readPackedData(PackedData& s)
{
    const float rain = s.readFloat();
    const Vector2 wind = readPackedVector2(s);
    if (s.isBad() || !std::isfinite(rain) || !std::isfinite(wind.x) || !std::isfinite(wind.y)) {
        s.markBad("weather");
        return false;
    }
    rain_ = rain;
    wind_ = wind;
    return true;
}
