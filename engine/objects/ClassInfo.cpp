/*
 * Routes each event to a member function of the object that receives it. Each listener class has a
 * ClassInfo mapping event types to handlers, and a lookup climbs the parent chain until one is
 * found. Order matters at start-up: create the registry, register parents before subclasses, then
 * run setupAll. After that, handleEvent asks the object for its ClassInfo, finds the handler and
 * calls it on the object.
 */
#include "engine/objects/ClassInfo.h"

#include "engine/objects/Event.h"
#include "engine/objects/Listener.h"

ClassInfoRegistry* gClassInfoRegistry = nullptr;
ClassInfo* Listener::sClassInfo = nullptr;

ClassInfo::ClassInfo(const String& name, ClassInfo* parent, RegisterFunction registerEvents,
                     RegisterFunction registerHandlers)
    : registerEvents_(registerEvents), registerHandlers_(registerHandlers), name_(name), parent_(parent)
{
}

EventHandler ClassInfo::findHandler(const Event* event) const
{
    if (!event)
        return nullptr;
    // The walk starts at this class, so a subclass's entry hides an ancestor's entry for the same
    // type.
    for (const ClassInfo* c = this; c; c = c->parent_) {
        auto it = c->handlers_.find(event->getType());
        if (it != c->handlers_.end())
            return it->second;
    }
    return nullptr;
}

void ClassInfo::addHandler(const Event* eventTemplate, EventHandler handler)
{
    // A null template, which findEventType gives for an unknown name, adds nothing; emplace leaves
    // an existing entry alone.
    if (eventTemplate && handler)
        handlers_.emplace(eventTemplate->getType(), handler);
}

void ClassInfoRegistry::create()
{
    // Deleting the old registry deletes its ClassInfo objects too, so classes must be registered
    // again afterwards.
    delete gClassInfoRegistry;
    gClassInfoRegistry = new ClassInfoRegistry();
}

void ClassInfoRegistry::destroy()
{
    delete gClassInfoRegistry;
    gClassInfoRegistry = nullptr;
}

ClassInfoRegistry::~ClassInfoRegistry() { classes_.deleteMembers(); }

ClassInfo* ClassInfoRegistry::registerClass(const String& name, const String& parentName,
                                            ClassInfo::RegisterFunction registerEvents,
                                            ClassInfo::RegisterFunction registerHandlers)
{
    if (ClassInfo* known = findClass(name))
        return known;
    // The parent is looked up only at this moment; registering it later does not link it to this
    // class.
    ClassInfo* parent = parentName.empty() ? nullptr : findClass(parentName);
    ClassInfo* info = new ClassInfo(name, parent, registerEvents, registerHandlers);
    classes_.push_back(info);
    return info;
}

ClassInfo* ClassInfoRegistry::findClass(const String& name) const
{
    for (ClassInfo* c : classes_)
        if (c->getName() == name)
            return c;
    return nullptr;
}

// By index: a registration function may register further classes.
void ClassInfoRegistry::registerAllEvents()
{
    for (int i = 0; i < classes_.count(); ++i)
        if (ClassInfo::RegisterFunction f = classes_[static_cast<size_t>(i)]->getEventRegistration())
            f();
}

void ClassInfoRegistry::registerAllHandlers()
{
    for (int i = 0; i < classes_.count(); ++i)
        if (ClassInfo::RegisterFunction f = classes_[static_cast<size_t>(i)]->getHandlerRegistration())
            f();
}

void ClassInfoRegistry::setupAll()
{
    registerAllEvents();
    registerAllHandlers();
}

// ---------------------------------------------------------------------------

EventHandler Listener::findHandler(const Event* event) const
{
    // The virtual call picks the table of the object's own class; a null one, as before
    // registration, means no handler.
    ClassInfo* info = getClassInfo();
    return info ? info->findHandler(event) : nullptr;
}

void Listener::handleEvent(Event* event, bool release)
{
    if (!event)
        return;
    EventHandler handler = findHandler(event);
    if (handler) {
        // An event handed to several listeners in turn is thus read from its start by each.
        event->rewind();
        (this->*handler)(event);
    }
    // The handler may have destroyed this listener: only the event is touched now.
    if (release && gEventSystem)
        gEventSystem->releaseEvent(event);
}

void Listener::registerClass()
{
    sClassInfo =
        gClassInfoRegistry ? gClassInfoRegistry->registerClass("Listener", String(), nullptr, nullptr) : nullptr;
}
