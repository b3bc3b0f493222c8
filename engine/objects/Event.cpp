/*
 * Keeps the event types and recycles working events. A template's type number is its index in
 * types_; createEvent takes an event from the pool or the heap, resets it and gives it the
 * template's type. The payload and targets are then written, read back in the same order by the
 * handler, and releaseEvent returns the event to the pool. The system owns templates and pooled
 * events, while an event in use belongs to its holder.
 */
#include "engine/objects/Event.h"

#include "engine/core/Report.h"
#include "engine/objects/Listener.h"

EventSystem* gEventSystem = nullptr;

Event::Event() = default;

void Event::writeInt(uint32_t value) { writeUInt(value, 32); }

uint32_t Event::readInt() { return readUInt(32); }

void Event::writeTarget(SafeClass* object)
{
    // The count before the append is the new target's index: the first target writes 0, the second
    // 1.
    PackedData::writeInt(targets_.count(), 32);
    // Made in place: a copy would register with the target twice.
    targets_.emplace_back(object);
}

SafeClass* Event::readTarget()
{
    const int32_t position = PackedData::readInt(32);
    if (!targets_.validIndex(position))
        return nullptr;
    return targets_[static_cast<size_t>(position)].get();
}

void Event::setSender(Listener* listener) { sender_ = listener; }

Listener* Event::getSender() const { return sender_.get(); }

void Event::copyType(const Event* eventTemplate)
{
    if (!eventTemplate)
        return;
    type_ = eventTemplate->type_;
    name_ = eventTemplate->name_;
    template_ = false;
}

void Event::reset()
{
    clear();
    targets_.clear();
    cancelled = false;
}

bool Event::areSameEvents(const Event* a, const Event* b) { return a && b && a->type_ == b->type_; }

// ---------------------------------------------------------------------------

void EventSystem::create()
{
    delete gEventSystem;
    gEventSystem = new EventSystem();
}

void EventSystem::destroy()
{
    delete gEventSystem;
    gEventSystem = nullptr;
}

EventSystem::~EventSystem()
{
    types_.deleteMembers();
    pool_.deleteMembers();
}

void EventSystem::fillPool()
{
    for (int i = 0; i < kPoolFill; ++i) {
        Event* event = new Event();
        // A new event starts as in use, so the mark is cleared to match its place in the pool.
        event->inUse_ = false;
        pool_.push_back(event);
    }
}

Event* EventSystem::registerEventType(const String& name)
{
    Event* eventTemplate = new Event();
    eventTemplate->type_ = types_.count();
    eventTemplate->name_ = name;
    eventTemplate->template_ = true;
    types_.push_back(eventTemplate);
    return eventTemplate;
}

Event* EventSystem::findEventType(const String& name, bool quiet) const
{
    for (Event* t : types_)
        if (t->name_.compareNoCase(name) == 0)
            return t;
    if (!quiet)
        reportError("Couldn't find event %s", name.c_str());
    return nullptr;
}

Event* EventSystem::allocEvent()
{
    if (pool_.empty())
        return new Event();
    // A pooled event leaves with its old contents and still marked as not in use. createEvent
    // resets and marks it; without the mark releaseEvent would ignore it.
    Event* event = pool_.back();
    pool_.pop_back();
    return event;
}

Event* EventSystem::createEvent(const Event* eventTemplate)
{
    Event* event = allocEvent();
    event->reset();
    if (eventTemplate) {
        event->copyType(eventTemplate);
    } else {
        // A recycled event still has its previous type, which would lead it to that type's
        // handlers.
        event->type_ = -1;
        event->name_.clear();
        event->template_ = false;
    }
    event->inUse_ = true;
    return event;
}

// An unknown name reports an error and still yields an event, one without a type, rather than
// null.
Event* EventSystem::createEvent(const String& name) { return createEvent(findEventType(name)); }

void EventSystem::releaseEvent(Event* event)
{
    // An event released twice would sit in the pool twice and later be handed
    // to two owners at once.
    if (!event || event->template_ || !event->inUse_)
        return;
    event->inUse_ = false;
    pool_.push_back(event);
}
