/*
 * Drives the host event loop, its handler chains, timers and quit request, and checks the
 * application object built on them. Recorder and Counter objects are passed as user data to two
 * shared callbacks, so a test can alter a callback's behaviour between sends by changing a field.
 * The handler callback logs into one global list, whose order is the order in which the chain was
 * walked. The fixture removes what it installed and clears the quit request, because the
 * application target and that request outlive a single test. The signal cases end their process
 * and so run in child processes.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#include "platform/host/Alert.h"
#include "platform/host/Clock.h"
#include "platform/host/EventLoop.h"
#include "platform/mac/CarbonApp.h"
#include "platform/mac/base/MacTimerSystem.h"

namespace {

using host::HandlerResult;

std::vector<std::string> gCalls;

struct Recorder {
    std::string name;
    HandlerResult result = HandlerResult::NotHandled;
    bool callNextFirst = false;
    // Id of a handler to remove when this one runs; 0 means none.
    host::HandlerId removeOnCall = 0;
};

// Removes first, then either logs the name and returns, or walks the rest of the chain between two
// log entries. In the second form its own result is returned, whatever the rest answered.
HandlerResult recordingHandler(host::CallChain& next, const host::EventRef& event, void* userData)
{
    auto* r = static_cast<Recorder*>(userData);
    if (r->removeOnCall)
        host::removeHandler(r->removeOnCall);
    if (r->callNextFirst) {
        gCalls.push_back(r->name + ">");
        const HandlerResult rest = host::callNextHandler(next, event);
        gCalls.push_back(std::string("<") + r->name + (rest == HandlerResult::Handled ? " handled" : " passed"));
        return r->result;
    }
    gCalls.push_back(r->name);
    return r->result;
}

const host::EventType kProbe{host::fourCharCode("test"), 1};

host::EventRef probe() { return host::makeEvent(kProbe.eventClass, kProbe.kind); }

host::EventRef commandEvent(uint32_t kind, uint32_t command)
{
    host::EventRef event = host::makeEvent(host::kEventClassCommand, kind);
    event->setParameter(host::kParamDirectObject, host::Command{command, 0});
    return event;
}

struct Counter {
    int fired = 0;
    int quitAfter = 0;
    host::TimerId self = 0;
    bool removeSelf = false;
};

// The timer removes itself before the quit check, from inside its own callback. A quitAfter of 0
// never asks to quit.
void countingTimer(void* userData)
{
    auto* c = static_cast<Counter*>(userData);
    ++c->fired;
    if (c->removeSelf)
        host::removeTimer(c->self);
    if (c->quitAfter && c->fired >= c->quitAfter)
        host::requestQuit();
}

class EventLoopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gCalls.clear();
        host::clearQuitRequest();
    }
    // Some ids here may have been removed by the test itself, so removing an id a second time has
    // to do nothing.
    void TearDown() override
    {
        for (host::HandlerId id : handlers)
            host::removeHandler(id);
        for (host::TimerId id : timers)
            host::removeTimer(id);
        host::clearQuitRequest();
    }
    // The Recorder is held by address and must live as long as events are sent.
    host::HandlerId install(Recorder& r)
    {
        handlers.push_back(host::installHandler(host::applicationTarget(), &recordingHandler, &r, &kProbe, 1));
        return handlers.back();
    }
    host::TimerId timer(double first, double interval, Counter& c)
    {
        timers.push_back(host::installTimer(first, interval, &countingTimer, &c));
        // The id is known only once installTimer returns; a self-removing callback reads it later,
        // from the loop.
        c.self = timers.back();
        return timers.back();
    }

    std::vector<host::HandlerId> handlers;
    std::vector<host::TimerId> timers;
};

} // namespace

TEST_F(EventLoopTest, LaterHandlersComeFirstAndPassOnWhenNotHandled)
{
    Recorder older{"older", HandlerResult::Handled};
    Recorder newer{"newer", HandlerResult::NotHandled};
    install(older);
    const host::HandlerId newerId = install(newer);
    EXPECT_EQ(host::sendEvent(host::applicationTarget(), probe()), HandlerResult::Handled);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"newer", "older"}));

    // A handler that answers stops the chain.
    gCalls.clear();
    newer.result = HandlerResult::Handled;
    host::sendEvent(host::applicationTarget(), probe());
    EXPECT_EQ(gCalls, (std::vector<std::string>{"newer"}));

    // Calling the rest of the chain from inside, then having the last word.
    gCalls.clear();
    newer.callNextFirst = true;
    newer.result = HandlerResult::Handled;
    older.result = HandlerResult::NotHandled;
    EXPECT_EQ(host::sendEvent(host::applicationTarget(), probe()), HandlerResult::Handled);
    // newer logs "newer>", older then runs and passes, and newer logs that before its own Handled
    // becomes the result of the send.
    EXPECT_EQ(gCalls, (std::vector<std::string>{"newer>", "older", "<newer passed"}));

    // Events of other types reach no handler; removed handlers are not asked.
    gCalls.clear();
    // Same class as the probe but kind 2, while the handlers registered for kind 1.
    EXPECT_EQ(host::sendEvent(host::applicationTarget(), host::makeEvent(kProbe.eventClass, 2)),
              HandlerResult::NotHandled);
    host::removeHandler(newerId);
    host::sendEvent(host::applicationTarget(), probe());
    EXPECT_EQ(gCalls, (std::vector<std::string>{"older"}));
}

TEST_F(EventLoopTest, HandlersMayRemoveHandlersWhileTheyRun)
{
    Recorder last{"last"};
    Recorder middle{"middle"};
    Recorder first{"first"};
    install(last);
    middle.removeOnCall = install(middle); // removes itself
    first.removeOnCall = handlers.front(); // removes "last" before it is reached
    install(first);
    host::sendEvent(host::applicationTarget(), probe());
    // first removes last, then middle removes itself but still passes the event on; last, though
    // in the chain when the event was sent, is skipped.
    EXPECT_EQ(gCalls, (std::vector<std::string>{"first", "middle"}));
    gCalls.clear();
    first.removeOnCall = 0;
    host::sendEvent(host::applicationTarget(), probe());
    EXPECT_EQ(gCalls, (std::vector<std::string>{"first"}));
}

TEST_F(EventLoopTest, RepeatingAndSingleTimersAndTheQuitRequest)
{
    Counter repeating;
    // The twentieth firing asks to quit, which is what makes the loop below return.
    repeating.quitAfter = 20;
    Counter once;
    Counter selfRemoving;
    selfRemoving.removeSelf = true;
    Counter later;
    timer(0.0, 0.001, repeating);
    // An interval of 0 makes a timer that fires once.
    timer(0.0, 0.0, once);
    timer(0.0, 0.001, selfRemoving);
    timer(3600.0, 1.0, later);
    const uint32_t start = host::milliseconds();
    host::runApplicationEventLoop();
    EXPECT_EQ(repeating.fired, 20);
    EXPECT_EQ(once.fired, 1);
    EXPECT_EQ(selfRemoving.fired, 1);
    EXPECT_EQ(later.fired, 0);
    // Twenty firings starting at once span 19 intervals of 1 ms; 15 leaves some room for rounding.
    EXPECT_GE(host::milliseconds() - start, 15u) << "a 1 ms timer does not fire back to back";
    EXPECT_FALSE(host::quitRequested()) << "the loop uses the request up";

    // Posted events are sent by the loop; the standard handler's quit command ends it.
    for (host::TimerId id : timers)
        host::removeTimer(id);
    timers.clear();
    Recorder r{"posted"};
    install(r);
    host::installStandardApplicationHandler();
    host::postEvent(host::applicationTarget(), probe());
    // Posted after the probe, so the probe is delivered before the loop ends.
    host::postEvent(host::applicationTarget(), commandEvent(host::kEventCommandProcess, host::kCommandQuit));
    host::runApplicationEventLoop();
    EXPECT_EQ(gCalls, (std::vector<std::string>{"posted"}));
}

namespace {

// A shell whose own commands are recorded; the standard handler gets the rest.
class RecordingApp : public TApplication {
public:
    RecordingApp() : TApplication("MenuBar", "main") {}
    bool processCommand(const host::Command& command) override
    {
        processed.push_back(command.commandId);
        // Only New counts as answered; other commands are recorded and go on to the next handler.
        return command.commandId == host::kCommandNew;
    }
    bool commandStatus(const host::Command& command) override
    {
        status.push_back(command.commandId);
        return false;
    }
    std::vector<uint32_t> processed;
    std::vector<uint32_t> status;
};

} // namespace

TEST_F(EventLoopTest, TheApplicationObjectAnswersCommandsAndPassesTheRestOn)
{
    host::installStandardApplicationHandler();
    {
        RecordingApp app;
        EXPECT_TRUE(app.isInstalled());
        EXPECT_EQ(
            host::sendEvent(host::applicationTarget(), commandEvent(host::kEventCommandProcess, host::kCommandNew)),
            HandlerResult::Handled);
        EXPECT_FALSE(host::quitRequested());
        // Update-status events are not among the types it registered for.
        host::sendEvent(host::applicationTarget(), commandEvent(host::kEventCommandUpdateStatus, host::kCommandNew));
        EXPECT_TRUE(app.status.empty());
        EXPECT_EQ(
            host::sendEvent(host::applicationTarget(), commandEvent(host::kEventCommandProcess, host::kCommandQuit)),
            HandlerResult::Handled);
        EXPECT_EQ(app.processed, (std::vector<uint32_t>{host::kCommandNew, host::kCommandQuit}));
        EXPECT_TRUE(host::quitRequested()) << "quit falls through to the standard handler";
        host::clearQuitRequest();
    }
    // Gone with the object: nobody is asked about a destroyed application.
    host::sendEvent(host::applicationTarget(), commandEvent(host::kEventCommandProcess, host::kCommandNew));
    // The send above would have called into a dead object had the destructor left its handler
    // installed.
    EXPECT_FALSE(host::quitRequested());

    CarbonApp carbon;
    // Quit falls to the standard handler (New opens a window: the window tests show it).
    EXPECT_FALSE(carbon.processCommand(host::Command{host::kCommandQuit, 0}));
    EXPECT_EQ(carbon.getMenuBarName(), "MenuBar");
    EXPECT_EQ(carbon.getInterfaceFileName(), "main");
}

TEST_F(EventLoopTest, ParametersKeepTheirType)
{
    host::Event event(kProbe.eventClass, kProbe.kind);
    event.setParameter(1, 7u);
    event.setParameter(2, host::Point{1.5f, -2.0f});
    uint32_t u = 0;
    host::Point p;
    host::Command c;
    EXPECT_TRUE(event.getParameter(1, u));
    EXPECT_EQ(u, 7u);
    EXPECT_TRUE(event.getParameter(2, p));
    EXPECT_FLOAT_EQ(p.x, 1.5f);
    EXPECT_FALSE(event.getParameter(1, c)) << "read with another type, a parameter is absent";
    EXPECT_FALSE(event.getParameter(3, u));
    // Setting an id again replaces its type as well as its value, so the integer read below fails.
    event.setParameter(1, host::Command{host::kCommandQuit, 0});
    EXPECT_TRUE(event.getParameter(1, c));
    EXPECT_FALSE(event.getParameter(1, u));
}

namespace {

// Raises the signal from inside the loop, count times in a row.
struct Raiser {
    int sig;
    int count;
};

// std::raise returns after the signal has been handled, so a second one comes in the same
// callback, before the loop can look at the quit request.
void raiseTimer(void* userData)
{
    auto* r = static_cast<Raiser*>(userData);
    for (int i = 0; i < r->count; ++i)
        std::raise(r->sig);
}

// Runs in the death test's child. It leaves through _exit, so r stays alive as long as the timer
// that points to it, and the line on stderr shows that the loop itself returned.
void runLoopRaising(int sig, int count)
{
    host::catchQuitSignals();
    Raiser r{sig, count};
    host::installTimer(0.0, 0.001, &raiseTimer, &r);
    host::runApplicationEventLoop();
    std::fputs("loop returned\n", stderr);
    _exit(0);
}

} // namespace

TEST(EventLoopSignalTest, OneSignalEndsTheLoopASecondTheProcess)
{
    // The threadsafe style runs the test binary anew for each child, so no handler or timer from
    // earlier tests is carried over.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(sig);
        EXPECT_EXIT(runLoopRaising(sig, 1), ::testing::ExitedWithCode(0), "loop returned");
        EXPECT_EXIT(runLoopRaising(sig, 2), ::testing::KilledBySignal(sig), "");
    }
    // Past the file size limit a write fails instead of the process ending.
    auto writePastTheLimit = [] {
        host::catchQuitSignals();
        rlimit limit{16, 16};
        setrlimit(RLIMIT_FSIZE, &limit);
        FILE* f = std::tmpfile();
        // The 1000 bytes may all go into the stream's buffer, so the failure can appear only at
        // the flush; both results are checked.
        const bool failed = f && (std::fwrite(std::string(1000, 'x').data(), 1, 1000, f) < 1000 || std::fflush(f) != 0);
        _exit(failed ? 0 : 1);
    };
    EXPECT_EXIT(writePastTheLimit(), ::testing::ExitedWithCode(0), "");
}

TEST(MacTimerSystemTest, TicksOnTheHostClock)
{
    MacTimerSystem timer;
    const uint32_t before = host::milliseconds();
    const uint32_t tick = timer.getCurrentTime();
    const uint32_t after = host::milliseconds();
    // Unsigned differences keep the order right across a wrap: 0xFFFFFFFE, 1 and 2 give 3 <= 4.
    EXPECT_LE(tick - before, after - before);
}
