// An object that receives events: the handler of an event's type is looked up
// in the handler table of the object's class, then of its ancestors.
#pragma once

#include "engine/objects/ClassInfo.h"
#include "engine/objects/SimpleData.h"

class Event;

class Listener : public SafeClass {
public:
    // Every listener class returns its own ClassInfo, kept in a global of the class.
    virtual ClassInfo* getClassInfo() const { return sClassInfo; }
    virtual EventHandler findHandler(const Event* event) const;

    // Runs the handler of the event's type on this object (payload rewound
    // first), then gives the event back to the pool when asked, handled or not.
    void handleEvent(Event* event, bool release);

    // Registers the class "Listener", the root of every listener class.
    static void registerClass();

private:
    static ClassInfo* sClassInfo;
};
