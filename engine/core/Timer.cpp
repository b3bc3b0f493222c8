/*
 * Runs single countdowns and steps the running ones of a list together. A list keeps every joined
 * timer in all_, and those that need stepping also in a counting set split between counting_ and
 * moreCounting_. Starting, assigning or reading a timer calls wake(), which enters it in that set;
 * updateCounting() drops it once it has stopped or run out. Timer and list point at each other, so
 * both destructors clear the other's link.
 */
#include "engine/core/Timer.h"

#include <cmath>

#include "engine/core/RandomSystem.h"
#include "engine/data/PackedData.h"

// list_ and listed_ keep their defaults, so the copy is in no list until it is added to one, even
// though registered_ is copied.
Timer::Timer(const Timer& other)
    : active_(other.active_), registered_(other.registered_), minimum_(other.minimum_), maximum_(other.maximum_),
      duration_(other.duration_), remaining_(other.remaining_)
{
}

Timer& Timer::operator=(const Timer& other)
{
    // This timer's own list_ and listed_ stay untouched; wake() is needed because the copied times
    // may set it counting.
    active_ = other.active_;
    registered_ = other.registered_;
    minimum_ = other.minimum_;
    maximum_ = other.maximum_;
    duration_ = other.duration_;
    remaining_ = other.remaining_;
    wake();
    return *this;
}

Timer::~Timer()
{
    if (list_)
        list_->forget(this);
}

void Timer::wake()
{
    // Without the listed_ test a restarted timer would be entered twice and lose dt twice per
    // update.
    if (list_ && !listed_ && isCounting())
        list_->addCounting(this);
}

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
    wake();
}

void Timer::update(float dt)
{
    if (!active_)
        return;
    remaining_ -= dt;
    if (remaining_ < 0.0f)
        remaining_ = 0.0f;
}

Timers::~Timers()
{
    for (Timer* t : all_)
        if (t->list_ == this) {
            t->list_ = nullptr;
            t->listed_ = false;
        }
}

void Timers::add(Timer* timer)
{
    if (!timer)
        return;
    timer->setRegistered();
    if (timer->list_ == this)
        return;
    // A timer remembers only one list, so the old one must drop its pointer before list_ is
    // overwritten.
    if (timer->list_)
        timer->list_->forget(timer);
    // Owners add their few timers as they are made: room for them at once.
    if (all_.capacity() == 0)
        all_.reserve(kInPlace);
    all_.push_back(timer);
    timer->list_ = this;
    timer->wake();
}

void Timers::addCounting(Timer* timer)
{
    if (countingCount_ < kInPlace)
        counting_[countingCount_] = timer;
    else
        moreCounting_.push_back(timer);
    ++countingCount_;
    timer->listed_ = true;
}

// The last one takes the freed place.
void Timers::removeCounting(int index)
{
    countingAt(index)->listed_ = false;
    const int last = countingCount_ - 1;
    // With six counting, removing index 1 moves index 5, held in moreCounting_[1], into
    // counting_[1]; then moreCounting_ shrinks by one.
    countingAt(index) = countingAt(last);
    if (last >= kInPlace)
        moreCounting_.pop_back();
    --countingCount_;
}

void Timers::forget(Timer* timer)
{
    if (timer->listed_)
        for (int i = 0; i < countingCount_; ++i)
            if (countingAt(i) == timer) {
                removeCounting(i);
                break;
            }
    all_.remove(timer);
    timer->list_ = nullptr;
}

void Timers::updateCounting(float dt)
{
    // A timer that stopped or ran out leaves the counting ones; starting it
    // again brings it back.
    int i = 0;
    while (i < countingCount_) {
        Timer* t = countingAt(i);
        t->update(dt);
        // After a removal i stays put, because the former last timer now sits there and has not
        // been stepped yet.
        if (t->isCounting())
            ++i;
        else
            removeCounting(i);
    }
}

void Timers::moveTo(Timers& other)
{
    // Works on a copy, since add() makes each timer leave all_ through forget() during the loop.
    const Array<Timer*> timers = all_;
    for (Timer* t : timers)
        other.add(t);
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
    // Nothing is assigned before all checks have passed, so a failed read leaves the timer as it
    // was.
    active_ = active;
    minimum_ = minimum;
    maximum_ = maximum;
    duration_ = duration;
    remaining_ = remaining;
    wake();
    return true;
}
