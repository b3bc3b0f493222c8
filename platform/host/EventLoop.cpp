/*
 * Delivers events to targets through chains of handlers, and runs the loop that fires timers and
 * sends queued events. An event reaches a target either directly through sendEvent or later from
 * the posted queue, and both ways end in a CallChain that walks a copy of the target's handler
 * list. Handlers, timers, the queue and the application target live in one LoopState, and handlers
 * and timer callbacks may change that state while the loop is working on it. For that reason the
 * code works from snapshots, looks entries up again by id, and puts off deleting a target until
 * its outermost dispatch has ended.
 */
#include "platform/host/EventLoop.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <deque>
#include <map>
#include <utility>

#include "platform/host/Alert.h"
#include "platform/host/Clock.h"

namespace host {

// ---- events

Event::Parameter& Event::slot(uint32_t name, Kind kind)
{
    for (Parameter& p : parameters_) {
        if (p.name == name) {
            // Reusing the slot keeps names unique, so storing a Point under a name that held an
            // integer makes the integer unreadable.
            p.kind = kind;
            return p;
        }
    }
    // The returned reference points into the vector and is good only until the next parameter is
    // added; the setters use it at once.
    parameters_.push_back(Parameter{});
    parameters_.back().name = name;
    parameters_.back().kind = kind;
    return parameters_.back();
}

const Event::Parameter* Event::find(uint32_t name, Kind kind) const
{
    for (const Parameter& p : parameters_) {
        if (p.name == name)
            return p.kind == kind ? &p : nullptr;
    }
    return nullptr;
}

void Event::setParameter(uint32_t name, uint32_t value) { slot(name, Kind::UInt).uintValue = value; }
void Event::setParameter(uint32_t name, const Point& value) { slot(name, Kind::Point).point = value; }
void Event::setParameter(uint32_t name, const Command& value) { slot(name, Kind::Command).command = value; }

// On a missing name or another kind, value is left untouched, so a default set by the caller
// survives.
bool Event::getParameter(uint32_t name, uint32_t& value) const
{
    const Parameter* p = find(name, Kind::UInt);
    if (p)
        value = p->uintValue;
    return p != nullptr;
}

bool Event::getParameter(uint32_t name, Point& value) const
{
    const Parameter* p = find(name, Kind::Point);
    if (p)
        value = p->point;
    return p != nullptr;
}

bool Event::getParameter(uint32_t name, Command& value) const
{
    const Parameter* p = find(name, Kind::Command);
    if (p)
        value = p->command;
    return p != nullptr;
}

EventRef makeEvent(uint32_t eventClass, uint32_t kind) { return std::make_shared<Event>(eventClass, kind); }

// ---- targets and handlers

namespace {

// Shared by the target's list, the id map and the snapshots of running dispatches, so a removed
// handler stays in memory until the last chain holding it ends.
struct Handler {
    HandlerId id = 0;
    EventTarget* target = nullptr;
    HandlerProc proc = nullptr;
    void* userData = nullptr;
    std::vector<EventType> types;
    bool removed = false;

    bool wants(const Event& event) const
    {
        for (const EventType& t : types) {
            if (t.eventClass == event.eventClass() && t.kind == event.kind())
                return true;
        }
        return false;
    }
};

using HandlerPtr = std::shared_ptr<Handler>;

} // namespace

class EventTarget {
public:
    // Newest first.
    std::vector<HandlerPtr> handlers;
    HandlerProc standard = nullptr;
    // A target deleted by one of its own handlers goes once its dispatch ends.
    int dispatching = 0;
    bool deleted = false;
};

// One dispatch: a snapshot of the target's handlers, so that handlers may
// install or remove handlers (themselves too) while it runs.
class CallChain {
public:
    CallChain(EventTarget* target, std::vector<HandlerPtr> handlers) : target_(target), handlers_(std::move(handlers))
    {
    }

    // Asks the handlers from position on, then the standard one. With handlers C, B, A, C runs
    // under a frame whose nextPosition is 1, so its call to next() continues at B. The frames form
    // a stack because such calls nest.
    HandlerResult runFrom(size_t position, const EventRef& event)
    {
        for (size_t i = position; i < handlers_.size(); ++i) {
            const HandlerPtr h = handlers_[i];
            if (h->removed || !h->wants(*event))
                continue;
            frames_.push_back(Frame{i + 1, false});
            const HandlerResult result = h->proc(*this, event, h->userData);
            // Nested calls have popped their own frames by now, so the back is this handler's
            // frame again.
            const bool passedOn = frames_.back().calledNext;
            frames_.pop_back();
            // A handler that called the rest of the chain itself has the last word.
            if (result == HandlerResult::Handled || passedOn)
                return result;
        }
        if (target_->deleted || !target_->standard)
            return HandlerResult::NotHandled;
        // Marked as already passed on, so a standard handler that calls next() gets NotHandled
        // instead of running itself again.
        frames_.push_back(Frame{handlers_.size(), true});
        const HandlerResult result = target_->standard(*this, event, nullptr);
        frames_.pop_back();
        return result;
    }

    // Works once per handler call; a second call returns NotHandled, so the rest of the chain does
    // not see the event twice.
    HandlerResult next(const EventRef& event)
    {
        if (frames_.empty() || frames_.back().calledNext)
            return HandlerResult::NotHandled;
        frames_.back().calledNext = true;
        return runFrom(frames_.back().nextPosition, event);
    }

private:
    struct Frame {
        size_t nextPosition;
        bool calledNext;
    };

    EventTarget* target_;
    std::vector<HandlerPtr> handlers_;
    std::vector<Frame> frames_;
};

namespace {

struct LoopState {
    EventTarget application;
    std::map<HandlerId, HandlerPtr> handlers;
    HandlerId lastHandler = 0;

    struct Timer {
        uint32_t due = 0;
        uint32_t interval = 0;
        TimerProc proc = nullptr;
        void* userData = nullptr;
    };
    // Ordered by id, so timers due in the same pass fire in the order they were installed, not by
    // due time.
    std::map<TimerId, Timer> timers;
    TimerId lastTimer = 0;

    // The target pointers are not owned; deleteEventTarget takes out the entries of a target
    // before it goes.
    std::deque<std::pair<EventTarget*, EventRef>> posted;
};

LoopState& state()
{
    static LoopState s;
    return s;
}

HandlerResult standardApplicationHandler(CallChain&, const EventRef& event, void*)
{
    if (event->eventClass() == kEventClassCommand && event->kind() == kEventCommandProcess) {
        Command command;
        if (event->getParameter(kParamDirectObject, command) && command.commandId == kCommandQuit) {
            requestQuit();
            return HandlerResult::Handled;
        }
    }
    return HandlerResult::NotHandled;
}

uint32_t toMilliseconds(double seconds)
{
    // Written as a negation so that NaN also gives 0.
    if (!(seconds > 0.0))
        return 0;
    // The cap of one day keeps delays far below 2^31 ms, beyond which msUntil would read a future
    // time as past.
    if (seconds > 86400.0)
        return 86400000u;
    // Rounds to the nearest millisecond: 0.0166 s gives 17, while 0.0004 s gives 0.
    return static_cast<uint32_t>(seconds * 1000.0 + 0.5);
}

// Signed distance, so the counter may wrap between the two readings.
int32_t msUntil(uint32_t due, uint32_t now) { return static_cast<int32_t>(due - now); }

std::atomic<int> gQuitSignals{0};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs a lock-free counter");

void onQuitSignal(int sig)
{
    // fetch_add returns the count before this signal, so the first sees 0 and any later one, of
    // whichever kind, ends the process. The count is not reset when the loop returns, so this also
    // holds during the shutdown after it.
    if (gQuitSignals.fetch_add(1) > 0) {
        // Shutdown is already running and the user insists.
        std::signal(sig, SIG_DFL);
        // The signal is blocked while its own handler runs, so the raised one takes effect when
        // this function returns.
        std::raise(sig);
        return;
    }
    requestQuit();
}

} // namespace

EventTarget* applicationTarget() { return &state().application; }

EventTarget* newEventTarget() { return new EventTarget; }

void deleteEventTarget(EventTarget* target)
{
    // The application target is a member of the static state, not a heap object, and must not be
    // deleted.
    if (!target || target == applicationTarget())
        return;
    LoopState& s = state();
    for (const HandlerPtr& handler : target->handlers) {
        // Chains already running hold their own copy of the list and learn of the removal only
        // through this flag.
        handler->removed = true;
        s.handlers.erase(handler->id);
    }
    target->handlers.clear();
    auto& posted = s.posted;
    posted.erase(std::remove_if(posted.begin(), posted.end(), [&](const auto& p) { return p.first == target; }),
                 posted.end());
    target->deleted = true;
    // During a dispatch the target is still in use, so the outermost sendEvent deletes it instead.
    if (target->dispatching == 0)
        delete target;
}

HandlerId installHandler(EventTarget* target, HandlerProc proc, void* userData, const EventType* types, int count)
{
    if (!target || !proc)
        return 0;
    LoopState& s = state();
    auto handler = std::make_shared<Handler>();
    // Ids start at 1, which leaves 0 free to mean that nothing was installed.
    handler->id = ++s.lastHandler;
    handler->target = target;
    handler->proc = proc;
    handler->userData = userData;
    target->handlers.insert(target->handlers.begin(), handler);
    s.handlers[handler->id] = handler;
    // With null types the handler is installed but matches no event until addEventTypes is called
    // with its id.
    addEventTypes(handler->id, types, count);
    return handler->id;
}

void addEventTypes(HandlerId id, const EventType* types, int count)
{
    auto it = state().handlers.find(id);
    if (it == state().handlers.end() || !types)
        return;
    for (int i = 0; i < count; ++i)
        it->second->types.push_back(types[i]);
}

void removeHandler(HandlerId id)
{
    LoopState& s = state();
    auto it = s.handlers.find(id);
    if (it == s.handlers.end())
        return;
    // Keeps the handler alive after the map entry is erased, as it is still needed below.
    HandlerPtr handler = it->second;
    s.handlers.erase(it);
    handler->removed = true;
    auto& list = handler->target->handlers;
    list.erase(std::remove(list.begin(), list.end(), handler), list.end());
}

HandlerResult callNextHandler(CallChain& next, const EventRef& event) { return next.next(event); }

HandlerResult sendEvent(EventTarget* target, const EventRef& event)
{
    if (!target || !event)
        return HandlerResult::NotHandled;
    // Counts nesting, since a handler may send another event to the same target; only the
    // outermost call may delete it.
    ++target->dispatching;
    HandlerResult result;
    {
        CallChain chain(target, target->handlers);
        result = chain.runFrom(0, event);
    }
    if (--target->dispatching == 0 && target->deleted)
        delete target;
    return result;
}

void postEvent(EventTarget* target, EventRef event)
{
    if (target && event)
        state().posted.emplace_back(target, std::move(event));
}

void installStandardApplicationHandler() { state().application.standard = standardApplicationHandler; }

TimerId installTimer(double firstDelay, double interval, TimerProc proc, void* userData)
{
    if (!proc)
        return 0;
    LoopState& s = state();
    LoopState::Timer timer;
    timer.due = milliseconds() + toMilliseconds(firstDelay);
    timer.interval = toMilliseconds(interval);
    // A positive interval below a millisecond repeats as fast as the loop can.
    if (interval > 0.0 && timer.interval == 0)
        timer.interval = 1;
    timer.proc = proc;
    timer.userData = userData;
    const TimerId id = ++s.lastTimer;
    // A timer installed from a timer callback is not in the list of due ids already collected, so
    // it waits for a later pass even with no delay.
    s.timers[id] = timer;
    return id;
}

void removeTimer(TimerId id) { state().timers.erase(id); }

void catchQuitSignals()
{
    struct sigaction action {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    // Reads and writes elsewhere carry on; only the loop's sleep wakes early.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // A closed terminal asks to quit like any other: the shutdown saves.
    sigaction(SIGHUP, &action, nullptr);
    std::signal(SIGXFSZ, SIG_IGN);
}

namespace {

void fireDueTimers()
{
    LoopState& s = state();
    std::vector<TimerId> due;
    const uint32_t now = milliseconds();
    // Ids are collected first because callbacks may install or remove timers, which would upset a
    // walk over the map.
    for (const auto& [id, timer] : s.timers) {
        if (msUntil(timer.due, now) <= 0)
            due.push_back(id);
    }
    for (TimerId id : due) {
        if (quitRequested())
            return;
        auto it = s.timers.find(id);
        if (it == s.timers.end())
            continue; // removed by an earlier callback
        // A copy, because the entry may be erased here or by the callback itself.
        LoopState::Timer timer = it->second;
        // The next due time is set before the call and counts from the planned time, so small
        // delays do not add up: a 100 ms timer due at 1000 and fired at 1004 is next due at 1100.
        if (timer.interval == 0)
            s.timers.erase(it);
        else
            it->second.due = timer.due + timer.interval;
        timer.proc(timer.userData);
        it = s.timers.find(id);
        if (it != s.timers.end()) {
            // Missed firings are dropped rather than run back to back.
            const uint32_t after = milliseconds();
            // If that callback lasts until 1250, the due time moves from 1100 to 1250: one firing
            // follows on the next pass, and the next is planned for 1350.
            if (msUntil(it->second.due, after) < 0)
                it->second.due = after;
        }
    }
}

void sendPostedEvents()
{
    LoopState& s = state();
    // Only what was queued before this pass, so handlers that post cannot keep the loop here.
    size_t count = s.posted.size();
    // The queue can shrink below count during the pass, because a handler that deletes a target
    // also removes its queued events.
    while (count-- > 0 && !s.posted.empty() && !quitRequested()) {
        auto [target, event] = std::move(s.posted.front());
        // Taken off the queue before sending, as handlers may post events or delete targets and so
        // change the queue.
        s.posted.pop_front();
        sendEvent(target, event);
    }
}

// Sleeps until the next timer falls due, waking at least every 10 ms to look
// at the quit request (a signal may have set it).
void waitForWork()
{
    LoopState& s = state();
    if (!s.posted.empty())
        return;
    int32_t wait = 10;
    const uint32_t now = milliseconds();
    for (const auto& [id, timer] : s.timers)
        wait = std::min(wait, msUntil(timer.due, now));
    // A timer due in 3 ms gives a wait of 3, one due in 250 ms gives 10, and an overdue one gives
    // zero or less and no sleep.
    if (wait > 0)
        sleep(static_cast<unsigned>(wait));
}

} // namespace

void runApplicationEventLoop()
{
    while (!quitRequested()) {
        fireDueTimers();
        sendPostedEvents();
        if (quitRequested())
            break;
        waitForWork();
    }
    // A request left standing would make the next call return before doing any work.
    clearQuitRequest();
}

} // namespace host
