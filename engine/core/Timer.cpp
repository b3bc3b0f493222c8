#include "engine/core/Timer.h"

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
    timers_.push_back(timer);
    if (timer)
        timer->setRegistered();
}

void Timers::update(float dt)
{
    for (Timer* t : timers_)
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

void Timer::read(PackedData& stream)
{
    active_ = stream.readBool();
    minimum_ = stream.readFloat();
    maximum_ = stream.readFloat();
    duration_ = stream.readFloat();
    remaining_ = stream.readFloat();
}
