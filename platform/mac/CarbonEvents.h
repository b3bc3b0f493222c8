// A small class layer over the host's event targets: handlers as objects,
// events with typed parameters, and the application object.
#pragma once

#include <cstdint>
#include <utility>

#include "engine/core/String.h"
#include "platform/host/EventLoop.h"

using OSStatus = int32_t;
constexpr OSStatus noErr = 0;
// Passes the event on to the next handler.
constexpr OSStatus eventNotHandledErr = -9874;

// One event, held for as long as the object lives.
class TCarbonEvent {
public:
    explicit TCarbonEvent(host::EventRef event) : event_(std::move(event)) {}
    TCarbonEvent(const TCarbonEvent&) = default;
    TCarbonEvent& operator=(const TCarbonEvent&) = default;

    uint32_t getClass() const { return event_->eventClass(); }
    uint32_t getKind() const { return event_->kind(); }

    bool getParameter(uint32_t name, uint32_t& value) const { return event_->getParameter(name, value); }
    bool getParameter(uint32_t name, host::Command& value) const { return event_->getParameter(name, value); }
    bool getParameter(uint32_t name, host::Point& value) const { return event_->getParameter(name, value); }
    void setParameter(uint32_t name, uint32_t value) { event_->setParameter(name, value); }
    void setParameter(uint32_t name, const host::Command& value) { event_->setParameter(name, value); }
    void setParameter(uint32_t name, const host::Point& value) { event_->setParameter(name, value); }

    const host::EventRef& getEventRef() const { return event_; }

private:
    host::EventRef event_;
};

class TEventHandler {
public:
    TEventHandler() = default;
    // Removes the installed handler.
    virtual ~TEventHandler();
    TEventHandler(const TEventHandler&) = delete;
    TEventHandler& operator=(const TEventHandler&) = delete;

    virtual OSStatus handleEvent(host::CallChain& call, TCarbonEvent& event) = 0;
    virtual host::EventTarget* eventTarget() = 0;

    // The first call installs the object's handler on its target.
    void addEventTypes(int count, const host::EventType* types);
    bool isInstalled() const { return handler_ != 0; }

private:
    // The one callback of every handler object; the object is its user data.
    static host::HandlerResult dispatch(host::CallChain& call, const host::EventRef& event, void* userData);

    host::HandlerId handler_ = 0;
};

// A command event (process or update status) through the owner's processCommand
// or commandStatus; true gives noErr, anything else eventNotHandledErr.
template <class Owner>
OSStatus handleCommandEvent(Owner& owner, TCarbonEvent& event)
{
    if (event.getClass() != host::kEventClassCommand)
        return eventNotHandledErr;
    host::Command command;
    if (!event.getParameter(host::kParamDirectObject, command))
        return eventNotHandledErr;
    bool handled = false;
    if (event.getKind() == host::kEventCommandProcess)
        handled = owner.processCommand(command);
    else if (event.getKind() == host::kEventCommandUpdateStatus)
        handled = owner.commandStatus(command);
    return handled ? noErr : eventNotHandledErr;
}

class TApplication : public TEventHandler {
public:
    // Registers for command events. There are no interface files on this
    // host, so the menu bar the names describe is not built.
    TApplication(const String& menuBarName, const String& interfaceFileName);

    OSStatus handleEvent(host::CallChain& call, TCarbonEvent& event) override;
    host::EventTarget* eventTarget() override { return host::applicationTarget(); }

    // Returns when the program is asked to quit.
    virtual void runEventLoop();
    virtual bool commandStatus(const host::Command&) { return false; }
    virtual bool processCommand(const host::Command&) { return false; }

    const String& getMenuBarName() const { return menuBarName_; }
    const String& getInterfaceFileName() const { return interfaceFileName_; }

private:
    String menuBarName_;
    String interfaceFileName_;
};
