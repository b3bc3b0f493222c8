// The application event loop: repeating timers, event targets with installable
// handlers, and the quit request that makes the loop return. Everything here
// runs on the main thread; only the quit request may come from anywhere
// (another thread or a signal handler).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace host {

// Event classes, kinds, commands and parameter names are four-character codes.
constexpr uint32_t fourCharCode(const char (&code)[5])
{
    return (static_cast<uint32_t>(static_cast<unsigned char>(code[0])) << 24) |
           (static_cast<uint32_t>(static_cast<unsigned char>(code[1])) << 16) |
           (static_cast<uint32_t>(static_cast<unsigned char>(code[2])) << 8) |
           static_cast<uint32_t>(static_cast<unsigned char>(code[3]));
}

constexpr uint32_t kEventClassCommand = fourCharCode("cmds");
constexpr uint32_t kEventCommandProcess = 1;
constexpr uint32_t kEventCommandUpdateStatus = 2;

constexpr uint32_t kCommandQuit = fourCharCode("quit");
constexpr uint32_t kCommandNew = fourCharCode("new ");
constexpr uint32_t kCommandClose = fourCharCode("clos");

// The command record of a command event.
constexpr uint32_t kParamDirectObject = fourCharCode("----");

struct Point {
    float x = 0.0f;
    float y = 0.0f;
};

struct Command {
    uint32_t commandId = 0;
    uint32_t attributes = 0;
};

struct EventType {
    uint32_t eventClass = 0;
    uint32_t kind = 0;
};

// One event with its parameters by name; a parameter read with another type
// than it was stored with is absent.
class Event {
public:
    Event(uint32_t eventClass, uint32_t kind) : type_{eventClass, kind} {}

    uint32_t eventClass() const { return type_.eventClass; }
    uint32_t kind() const { return type_.kind; }

    void setParameter(uint32_t name, uint32_t value);
    void setParameter(uint32_t name, const Point& value);
    void setParameter(uint32_t name, const Command& value);
    bool getParameter(uint32_t name, uint32_t& value) const;
    bool getParameter(uint32_t name, Point& value) const;
    bool getParameter(uint32_t name, Command& value) const;

private:
    enum class Kind : uint8_t { UInt, Point, Command };
    struct Parameter {
        uint32_t name = 0;
        Kind kind = Kind::UInt;
        uint32_t uintValue = 0;
        Point point;
        Command command;
    };
    Parameter& slot(uint32_t name, Kind kind);
    const Parameter* find(uint32_t name, Kind kind) const;

    EventType type_;
    std::vector<Parameter> parameters_;
};

// Shared, so an event stays alive while anyone holds it.
using EventRef = std::shared_ptr<Event>;
EventRef makeEvent(uint32_t eventClass, uint32_t kind);

enum class HandlerResult { Handled, NotHandled };

class EventTarget;
class CallChain;
using HandlerProc = HandlerResult (*)(CallChain& next, const EventRef& event, void* userData);
using HandlerId = uint64_t;

// The target of application-wide events.
EventTarget* applicationTarget();
// A target of its own (a window's). Deleting it removes the handlers still
// installed on it; removing one of them afterwards does nothing.
EventTarget* newEventTarget();
void deleteEventTarget(EventTarget* target);

// Handlers installed later are asked first; one that answers NotHandled passes
// the event on, and the target's standard handler (when installed) comes last.
HandlerId installHandler(EventTarget* target, HandlerProc proc, void* userData, const EventType* types, int count);
void addEventTypes(HandlerId handler, const EventType* types, int count);
// Safe while the handler is being called: it is not asked again.
void removeHandler(HandlerId handler);
// From inside a handler: the rest of the chain, as if this handler had passed.
HandlerResult callNextHandler(CallChain& next, const EventRef& event);

// Runs the handlers of the target on the event now.
HandlerResult sendEvent(EventTarget* target, const EventRef& event);
// Queues the event; the loop sends it between two timer firings.
void postEvent(EventTarget* target, EventRef event);

// The application target's standard handler: the quit command asks the loop to return.
void installStandardApplicationHandler();

using TimerProc = void (*)(void* userData);
using TimerId = uint64_t;
// First firing after firstDelay seconds, then every interval seconds (0: once).
// A firing that falls due while the loop is busy is not repeated to catch up.
TimerId installTimer(double firstDelay, double interval, TimerProc proc, void* userData);
// Safe from inside the timer's own callback.
void removeTimer(TimerId timer);

// SIGINT, SIGTERM and SIGHUP ask the loop to return as the quit request does;
// a second one ends the process at once. SIGXFSZ is ignored, so a write past
// the file size limit fails and is reported like a full disk.
void catchQuitSignals();

// Fires timers and sends queued events until quit is requested; the request
// is used up when the loop returns.
void runApplicationEventLoop();

} // namespace host
