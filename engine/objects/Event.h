// Named events between game objects: a payload written in the byte encoding,
// objects referred to by position, and a sender. Each registered type has a
// template event; working events come from a pool and go back to it.
#pragma once

#include <cstdint>

#include "engine/core/Containers.h"
#include "engine/core/String.h"
#include "engine/data/PackedData.h"
#include "engine/objects/SimpleData.h"

class Listener;

class Event : public PackedData {
public:
    Event();
    ~Event() override = default;
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    // Payload: 32-bit unsigned integers and object references, read back by the
    // handler in the order written.
    using PackedData::readInt;
    using PackedData::writeInt;
    void writeInt(uint32_t value);
    uint32_t readInt();
    // Writes the position the object takes among the targets.
    void writeTarget(SafeClass* object);
    // Null for a position outside the targets and for a destroyed target.
    SafeClass* readTarget();
    const Array<SafePtr<SafeClass>>& getTargets() const { return targets_; }

    void setSender(Listener* listener);
    Listener* getSender() const;

    // Type and name of the template; this event is no template. Null changes nothing.
    void copyType(const Event* eventTemplate);
    // Clears the payload, the targets and the cancelled flag.
    void reset();
    static bool areSameEvents(const Event* a, const Event* b);

    // -1 for an event without a registered type.
    int32_t getType() const { return type_; }
    const String& getName() const { return name_; }
    bool isTemplate() const { return template_; }
    bool isInUse() const { return inUse_; }

    // Used by the game's timed-event queue.
    float delay = 0.0f;
    bool cancelled = false;
    bool postedThisFrame = false;

private:
    friend class EventSystem;

    int32_t type_ = -1;
    String name_;
    bool template_ = false;
    bool inUse_ = true;
    Array<SafePtr<SafeClass>> targets_;
    SafePtr<Listener> sender_;
};

class EventSystem {
public:
    static constexpr int kPoolFill = 100;

    static void create();
    static void destroy();
    // The start-up step: fills the pool.
    void init() { fillPool(); }
    void fillPool();

    // Type numbers follow the order of registration, from 0. Callers keep the template.
    Event* registerEventType(const String& name);
    // The first type of that name, ignoring case; null when none, with an error
    // line unless quiet (a type that another class may or may not register).
    Event* findEventType(const String& name, bool quiet = false) const;

    // From the front of the pool, or a new event when the pool is empty.
    Event* allocEvent();
    // A reset event of the template's type, in use. Without a template the
    // event has no type (-1), so no handler takes it.
    Event* createEvent(const Event* eventTemplate);
    Event* createEvent(const String& name);
    // Back to the pool; null, template and already released events are ignored.
    void releaseEvent(Event* event);

    int getTypeCount() const { return types_.count(); }
    int getPoolSize() const { return static_cast<int>(pool_.size()); }

private:
    EventSystem() = default;
    ~EventSystem();

    Array<Event*> types_;
    // A stack: the event released last, still warm, serves next, and neither
    // end allocates.
    Array<Event*> pool_;
};

extern EventSystem* gEventSystem;
