// The window's handler with events sent to a real window: the rows of its
// table, and what it leaves to the application's handlers.
#include <gtest/gtest.h>

#include "platform/host/HostEvents.h"
#include "platform/host/VideoState.h"
#include "platform/mac/CarbonApp.h"
#include "platform/mac/CarbonWindow.h"
#include "tests/ui/input/InputFixture.h"

namespace {

// Host events go straight to the event target of a real window, and the tests compare the
// HandlerResult with what the window did. This subclass makes that visible: its overrides count
// the calls they get, and a static count tells how many instances are alive. The fixture opens one
// window for each test, throws away the input lines recorded during set-up, and sends events that
// it keeps for reading afterwards. Because a close event deletes the window, tear-down has to ask
// the live count before touching the pointer.
class CountingWindow : public TWindow {
public:
    CountingWindow() : TWindow("MainWindow", "main") { ++alive; }
    ~CountingWindow() override { --alive; }
    void onDraw() override { ++draws; }
    void onActivate() override { ++activations; }
    void onDeactivate() override { ++deactivations; }
    void onMove() override { ++moves; }
    void onResize() override { ++resizes; }
    // Width sits in the high 16 bits and height in the low 16, so the size query below reads back
    // 300 and 200.
    uint32_t idealSize() override { return (300u << 16) | 200u; }
    // The low half stays 0: a width without a height, which the handler must treat as no answer.
    uint32_t maximumSize() override { return 300u << 16; }

    int draws = 0, activations = 0, deactivations = 0, moves = 0, resizes = 0;
    static int alive;
};
int CountingWindow::alive = 0;

class WindowEventsTest : public InputTest {
protected:
    void SetUp() override
    {
        InputTest::SetUp();
        loadKeyboardMapping();
        window = new CountingWindow;
        ASSERT_NE(window->getWindowRef(), nullptr);
        take();
    }
    void TearDown() override
    {
        // The pointer dangles after a test has closed the window, so the count decides; deleting
        // regardless would free the window twice.
        if (CountingWindow::alive)
            delete window;
        InputTest::TearDown();
    }
    host::HandlerResult send(uint32_t eventClass, uint32_t kind, uint32_t attributes = 0)
    {
        host::EventRef event = host::makeEvent(eventClass, kind);
        event->setParameter(host::kParamAttributes, attributes);
        // Handlers answer by writing parameters into the event, so it is kept for the test to read
        // after the send.
        last = event;
        return host::sendEvent(window->getWindowRef()->target(), event);
    }
    CountingWindow* window = nullptr;
    host::EventRef last;
};

TEST_F(WindowEventsTest, NotificationsActivationAndBounds)
{
    EXPECT_EQ(send(host::kEventClassWindow, host::kEventWindowDrawContent), host::HandlerResult::Handled);
    EXPECT_EQ(window->draws, 1);
    EXPECT_EQ(send(host::kEventClassWindow, host::kEventWindowDeactivated), host::HandlerResult::Handled);
    EXPECT_FALSE(gSystemInfo->windowActive);
    EXPECT_EQ(send(host::kEventClassWindow, host::kEventWindowActivated), host::HandlerResult::Handled);
    EXPECT_TRUE(gSystemInfo->windowActive);
    EXPECT_EQ(window->activations, 1);
    EXPECT_EQ(window->deactivations, 1);

    // A change of both size and origin counts as a resize alone: after this event and the
    // origin-only one, resizes and moves are both 1. With neither flag the event is passed on.
    EXPECT_EQ(send(host::kEventClassWindow, host::kEventWindowBoundsChanged,
                   host::kBoundsSizeChanged | host::kBoundsOriginChanged),
              host::HandlerResult::Handled);
    EXPECT_EQ(send(host::kEventClassWindow, host::kEventWindowBoundsChanged, host::kBoundsOriginChanged),
              host::HandlerResult::Handled);
    EXPECT_EQ(send(host::kEventClassWindow, host::kEventWindowBoundsChanged, 0), host::HandlerResult::NotHandled);
    EXPECT_EQ(window->resizes, 1);
    EXPECT_EQ(window->moves, 1);

    // NotHandled does not mean ignored here: the handler marks the application hidden and still
    // lets the event travel on.
    EXPECT_EQ(send(host::kEventClassWindow, host::kEventWindowCollapsed), host::HandlerResult::NotHandled);
    EXPECT_TRUE(gSystemInfo->applicationHidden) << "collapsing minimises";
}

TEST_F(WindowEventsTest, SizeQueriesAnswerOnlyWithBothDimensions)
{
    EXPECT_EQ(send(host::kEventClassWindow, host::kEventWindowGetIdealSize), host::HandlerResult::Handled);
    host::Point dims;
    ASSERT_TRUE(last->getParameter(host::kParamDimensions, dims));
    EXPECT_EQ(dims.x, 300.0f);
    EXPECT_EQ(dims.y, 200.0f);
    // The maximum has a height of 0 and the minimum is not overridden, so neither query is
    // answered.
    EXPECT_EQ(send(host::kEventClassWindow, host::kEventWindowGetMaximumSize), host::HandlerResult::NotHandled);
    EXPECT_EQ(send(host::kEventClassWindow, host::kEventWindowGetMinimumSize), host::HandlerResult::NotHandled);
}

TEST_F(WindowEventsTest, CommandsAndClose)
{
    host::EventRef status = host::makeEvent(host::kEventClassCommand, host::kEventCommandUpdateStatus);
    status->setParameter(host::kParamDirectObject, host::Command{host::kCommandClose, 0});
    EXPECT_EQ(host::sendEvent(window->getWindowRef()->target(), status), host::HandlerResult::Handled);
    // The same event is sent again with its command replaced. The window claims Close but leaves
    // New to the application.
    status->setParameter(host::kParamDirectObject, host::Command{host::kCommandNew, 0});
    EXPECT_EQ(host::sendEvent(window->getWindowRef()->target(), status), host::HandlerResult::NotHandled);

    EXPECT_EQ(send(host::kEventClassWindow, host::kEventWindowClose), host::HandlerResult::Handled);
    EXPECT_EQ(CountingWindow::alive, 0) << "closing hides and deletes the window";
}

TEST_F(WindowEventsTest, KeysAndClicksInTheWindow)
{
    host::Window* w = window->getWindowRef();
    // Key code 53 arrives as key 1, pressed and then released. The Shift change carries no key of
    // its own and arrives as a press of key 42.
    host::sendKeyEvent(w, host::kEventRawKeyDown, 53, 0);
    host::sendKeyEvent(w, host::kEventRawKeyUp, 53, 0);
    host::sendKeyEvent(w, host::kEventRawKeyModifiersChanged, 0, host::kModifierShift);
    EXPECT_EQ(take(), (Lines{"keyPress 1 1 0", "keyPress 1 0 0", "keyPress 42 1 0"}));

    // Command-Tab is a key press in the window: minimising is the application's rule.
    host::sendKeyEvent(w, host::kEventRawKeyDown, 48, host::kModifierCommand);
    EXPECT_EQ(take(), Lines{"keyPress 15 1 0"});

    auto click = [&](float x, float y) {
        host::EventRef e = host::makeEvent(host::kEventClassMouse, host::kEventMouseDown);
        e->setParameter(host::kParamMouseButton, 1u);
        e->setParameter(host::kParamMouseLocation, host::Point{x, y});
        return host::sendEvent(w->target(), e);
    };
    EXPECT_EQ(click(10, 10), host::HandlerResult::Handled);
    EXPECT_EQ(click(650, 10), host::HandlerResult::NotHandled) << "outside 640 x 480 it goes on";
    // The click at x = 650 is recorded too: lying outside the window changes the result, not the
    // delivery to the input.
    EXPECT_EQ(take(), (Lines{"buttonPress 0 1 10 10", "buttonPress 0 1 650 10"}));
}

TEST_F(WindowEventsTest, TheNewCommandOpensAMainWindow)
{
    CarbonApp app;
    host::EventRef command = host::makeEvent(host::kEventClassCommand, host::kEventCommandProcess);
    command->setParameter(host::kParamDirectObject, host::Command{host::kCommandNew, 0});
    // The fixture's window is already open, so the counts are compared with this one rather than
    // with fixed numbers.
    int before = 0;
    host::forEachWindow([&](host::Window*) { ++before; });
    EXPECT_EQ(host::sendEvent(host::applicationTarget(), command), host::HandlerResult::Handled);
    int after = 0;
    host::Window* opened = nullptr;
    host::forEachWindow([&](host::Window* w) {
        ++after;
        if (w != window->getWindowRef())
            opened = w;
    });
    EXPECT_EQ(after, before + 1);
    ASSERT_NE(opened, nullptr);
    EXPECT_TRUE(opened->isVisible());
    // Its close button closes it.
    host::sendWindowEvent(opened, host::makeEvent(host::kEventClassWindow, host::kEventWindowClose));
    int left = 0;
    host::forEachWindow([&](host::Window*) { ++left; });
    EXPECT_EQ(left, before);
}

} // namespace
