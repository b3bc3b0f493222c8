#include "engine/core/Timer.h"

#include <cmath>

#include "engine/core/RandomSystem.h"
#include "engine/data/PackedData.h"

void Timer::setRange(float t, float variance)
{
    minimum_ = t - t * variance;
    maximum_ = t + t * variance;
}

void Timer::start() { start(RandomSystem::randomRange(minimum_, maximum_, 0)); }

void Timer::start(float t)
{
    duration_ = remaining_ = t;
    active_ = true;
}

void Timer::update(float dt)
{
    if (!active_)
        return;
    remaining_ -= dt;
    if (remaining_ < 0.0f)
        remaining_ = 0.0f;
}

void Timers::add(Timer* timer)
{
    if (inPlaceCount_ < kInPlace)
        inPlace_[inPlaceCount_++] = timer;
    else
        more_.push_back(timer);
    if (timer)
        timer->setRegistered();
}

void Timers::update(float dt)
{
    for (int i = 0; i < inPlaceCount_; ++i)
        if (Timer* t = inPlace_[i])
            t->update(dt);
    for (Timer* t : more_)
        if (t)
            t->update(dt);
}

void Timer::write(PackedData& stream) const
{
    stream.writeBool(active_);
    stream.writeFloat(minimum_);
    stream.writeFloat(maximum_);
    stream.writeFloat(duration_);
    stream.writeFloat(remaining_);
}

bool Timer::read(PackedData& stream)
{
    const bool active = stream.readBool();
    const float minimum = stream.readFloat();
    const float maximum = stream.readFloat();
    const float duration = stream.readFloat();
    const float remaining = stream.readFloat();
    if (stream.isBad())
        return false;
    if (!std::isfinite(minimum) || !std::isfinite(maximum) || !std::isfinite(duration) || !std::isfinite(remaining)) {
        stream.markBad("timer time that is not a number");
        return false;
    }
    active_ = active;
    minimum_ = minimum;
    maximum_ = maximum;
    duration_ = duration;
    remaining_ = remaining;
    return true;
}
