// The handler tables of the listener classes: one ClassInfo per class, linked
// to its parent, filled once at start-up.
#pragma once

#include <cstdint>
#include <type_traits>

#include "engine/core/Containers.h"
#include "engine/core/String.h"

class Event;
class Listener;

// A member function of a listener class that handles one event.
using EventHandler = void (Listener::*)(Event*);

// A subclass's handler in the form the tables hold; the dispatch calls it only
// on objects of that subclass.
template <class C>
EventHandler makeEventHandler(void (C::*handler)(Event*))
{
    static_assert(std::is_base_of_v<Listener, C>, "handlers belong to listener classes");
    return static_cast<EventHandler>(handler);
}

class ClassInfo {
public:
    using RegisterFunction = void (*)();

    ClassInfo(const String& name, ClassInfo* parent, RegisterFunction registerEvents,
              RegisterFunction registerHandlers);

    // The handler of the event's type in this class, else in the nearest ancestor.
    EventHandler findHandler(const Event* event) const;
    // The first handler of a type in a class stays.
    void addHandler(const Event* eventTemplate, EventHandler handler);

    const String& getName() const { return name_; }
    ClassInfo* getParent() const { return parent_; }
    RegisterFunction getEventRegistration() const { return registerEvents_; }
    RegisterFunction getHandlerRegistration() const { return registerHandlers_; }

private:
    RegisterFunction registerEvents_;
    RegisterFunction registerHandlers_;
    String name_;
    ClassInfo* parent_;
    AssociativeUniqueMap<int32_t, EventHandler> handlers_;
};

class ClassInfoRegistry {
public:
    static void create();
    static void destroy();

    // A name registered already gives its ClassInfo unchanged; a parent must be
    // registered before its subclasses (an unknown parent gives a root class).
    ClassInfo* registerClass(const String& name, const String& parentName, ClassInfo::RegisterFunction registerEvents,
                             ClassInfo::RegisterFunction registerHandlers);
    ClassInfo* findClass(const String& name) const;
    void registerAllEvents();
    void registerAllHandlers();
    // Events first, so that any class's handlers can name any class's events.
    void setupAll();

    int getClassCount() const { return classes_.count(); }

private:
    ClassInfoRegistry() = default;
    ~ClassInfoRegistry();

    Array<ClassInfo*> classes_;
};

extern ClassInfoRegistry* gClassInfoRegistry;
