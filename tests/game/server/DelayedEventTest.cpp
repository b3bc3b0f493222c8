// The delayed-event queue: when events arrive, who handles them, and what
// cancelling and removing their sender does.
#include <new>

#include "tests/game/server/GameFixture.h"

namespace {

// A listener class of its own, as traps are: it handles "ping" by recording the
// payload and may post again from inside its handler.
class Pinger : public Entity {
public:
    static void registerClass()
    {
        // The result is stored in sInfo only once this call returns, and registerHandlers goes
        // through sInfo, so the callbacks must run later, from setupAll. The event type must also
        // be registered before the handler that refers to it.
        sInfo = gClassInfoRegistry->registerClass("Pinger", "Entity", &registerEvents, &registerHandlers);
    }
    static void registerEvents() { sPing = gEventSystem->registerEventType("ping"); }
    static void registerHandlers() { sInfo->addHandler(sPing, makeEventHandler(&Pinger::onPing)); }
    ClassInfo* getClassInfo() const override { return sInfo; }

    // Records the payload and, if asked, posts a follow-up carrying one more: receiving 10 sends
    // 11.
    void onPing(Event* event)
    {
        received.push_back(static_cast<int>(event->readInt()));
        if (repostWithDelay >= 0.0f) {
            Event* again = gEventSystem->createEvent(sPing);
            again->writeInt(received.back() + 1);
            postEvent(again, repostWithDelay);
            // Disarms the repost, so one request yields one follow-up and not an endless chain.
            repostWithDelay = -1.0f;
        }
    }
    void ping(int value, float delay)
    {
        Event* event = gEventSystem->createEvent(sPing);
        event->writeInt(static_cast<uint32_t>(value));
        postEvent(event, delay);
    }

    static ClassInfo* sInfo;
    static Event* sPing;
    std::vector<int> received;
    // Negative means no repost; zero is a real delay, hence the test for >= 0 in the handler.
    float repostWithDelay = -1.0f;
};

ClassInfo* Pinger::sInfo = nullptr;
Event* Pinger::sPing = nullptr;

class DelayedEventTest : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        Pinger::registerClass();
        gClassInfoRegistry->setupAll();
        pinger = static_cast<Pinger*>(addAt(0, 0.0f, 0.0f, new Pinger()));
    }
    Pinger* pinger = nullptr;
};

} // namespace

TEST_F(DelayedEventTest, AnEventArrivesInTheStepItsDelayRunsOut)
{
    // Posted between steps: the next processing counts them down at once.
    pinger->ping(1, 0.0f);
    pinger->ping(2, 0.1f);
    // With steps of 0.05, the 0.1 delay is used up by the second update. This one still has 0.02
    // left then and arrives in the third, at 0.15.
    pinger->ping(3, 0.12f);
    game->update(0.05f);
    EXPECT_EQ(pinger->received, std::vector<int>{1});
    game->update(0.05f);
    EXPECT_EQ(pinger->received, (std::vector<int>{1, 2}));
    game->update(0.05f);
    EXPECT_EQ(pinger->received, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(game->getNumQueuedEvents(), 0);
}

TEST_F(DelayedEventTest, AnEventPostedFromAHandlerWaitsForTheNextStep)
{
    pinger->ping(10, 0.0f);
    pinger->repostWithDelay = 0.0f;
    game->update(0.05f);
    EXPECT_EQ(pinger->received, std::vector<int>{10});
    // Even with no delay, the follow-up is not handled in the pass that posted it; it stays queued
    // as the single event left.
    EXPECT_EQ(game->getNumQueuedEvents(), 1);
    game->update(0.05f);
    EXPECT_EQ(pinger->received, (std::vector<int>{10, 11}));
}

TEST_F(DelayedEventTest, EventsOfARemovedSenderNeverRun)
{
    pinger->ping(1, 0.0f);
    // Queues a second kind of event, one the entity class handles itself. The alpha still being 1
    // at the end shows that it was dropped along with the ping.
    pinger->fadeTo(0.0f, 1.0f);
    game->removeEntity(pinger);
    steps(3);
    EXPECT_TRUE(pinger->received.empty());
    EXPECT_FLOAT_EQ(pinger->getAlpha(), 1.0f);
    EXPECT_EQ(game->getNumQueuedEvents(), 0);
    // Removal from the game does not free the entity, so the test does it.
    delete pinger;
}

TEST_F(DelayedEventTest, EventsOfADestroyedSenderAreDroppedUnhandled)
{
    // A sender that goes without leaving the game first, as a trap does.
    const int pool = gEventSystem->getPoolSize();
    // Building both objects in one buffer guarantees the same address, which a heap allocation
    // would not. A queue that knew senders by address alone would hand the first object's event to
    // the second.
    alignas(Pinger) unsigned char storage[sizeof(Pinger)];
    auto* gone = new (storage) Pinger();
    gone->ping(1, 0.0f);
    // Placement new has no matching delete, so the destructor is called by hand, here and at the
    // end.
    gone->~Pinger();
    // What comes to live at that address does not own the event.
    auto* next = new (storage) Pinger();
    EXPECT_EQ(next->findPostedEvent(Pinger::sPing), nullptr);
    next->ping(2, 0.0f);
    steps(2);
    EXPECT_EQ(next->received, std::vector<int>{2});
    EXPECT_EQ(game->getNumQueuedEvents(), 0);
    // Both events are back: the delivered one and the one whose sender was gone.
    EXPECT_EQ(gEventSystem->getPoolSize(), pool);
    next->~Pinger();
}

TEST_F(DelayedEventTest, FindingAndCancellingAskOnlyTheSender)
{
    Pinger* other = static_cast<Pinger*>(addAt(0, 0.0f, 0.0f, new Pinger()));
    other->ping(7, 0.5f);
    pinger->ping(5, 0.5f);
    pinger->ping(6, 0.5f);
    pinger->fadeTo(0.5f, 1.0f);

    // Two pings are waiting, and the search returns the one posted first, with payload 5.
    Event* first = pinger->findPostedEvent(Pinger::sPing);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->readInt(), 5u);
    EXPECT_EQ(pinger->findPostedEvent(Pinger::sPing)->readInt(), 5u); // rewound each time
    EXPECT_FALSE(pinger->isUsing());

    // The result tells whether anything was cancelled, so the second call returns false. Only this
    // type from this sender is affected: the fade and the other pinger's event remain.
    EXPECT_TRUE(pinger->cancelPostedEvents(Pinger::sPing));
    EXPECT_EQ(pinger->findPostedEvent(Pinger::sPing), nullptr);
    EXPECT_FALSE(pinger->cancelPostedEvents(Pinger::sPing));
    EXPECT_NE(pinger->findPostedEvent(Entity::getFadeToEvent()), nullptr);
    EXPECT_NE(other->findPostedEvent(Pinger::sPing), nullptr);

    // Long enough for the half second to run out, as the other pinger's 7 proves, so an
    // uncancelled ping would have arrived too.
    steps(12);
    EXPECT_TRUE(pinger->received.empty());
    EXPECT_EQ(other->received, std::vector<int>{7});
}

TEST_F(DelayedEventTest, CancelledEventsGoBackToThePoolOnce)
{
    const int pool = gEventSystem->getPoolSize();
    for (int i = 0; i < 5; ++i)
        pinger->ping(i, 1.0f);
    EXPECT_EQ(gEventSystem->getPoolSize(), pool - 5);
    pinger->cancelPostedEvents(Pinger::sPing);
    // Cancels the same five events a second time, by sender instead of by type. If each cancel
    // returned them to the pool, its size would end above the starting value.
    game->cancelEventsFor(pinger);
    game->update(0.05f);
    // The delays of a full second have not run out; cancelled events leave at the next update
    // without waiting for them.
    EXPECT_EQ(game->getNumQueuedEvents(), 0);
    EXPECT_EQ(gEventSystem->getPoolSize(), pool);
    steps(30);
    EXPECT_EQ(gEventSystem->getPoolSize(), pool);
}

TEST_F(DelayedEventTest, WithoutAGameAnEntitysEventGoesBackToThePool)
{
    Game::destroy();
    Entity loose;
    // Measured after the game is gone, so whatever its destruction gives back does not blur the
    // comparison.
    const int pool = gEventSystem->getPoolSize();
    loose.postEvent(gEventSystem->createEvent(Entity::getDeleteEvent()), 0.0f);
    EXPECT_EQ(gEventSystem->getPoolSize(), pool);
    EXPECT_EQ(loose.findPostedEvent(Entity::getDeleteEvent()), nullptr);
    EXPECT_FALSE(loose.cancelPostedEvents(Entity::getDeleteEvent()));
}

TEST_F(DelayedEventTest, AnyListenerCanSendAndItsEventsAreFiledUnderIt)
{
    // Not an entity: a listener without handlers, as far as the queue cares.
    Listener alarm;
    const int pool = gEventSystem->getPoolSize();
    Event* cancelled = gEventSystem->createEvent(Pinger::sPing);
    Event* delivered = gEventSystem->createEvent(Pinger::sPing);
    game->postDelayedEvent(cancelled, &alarm, 0.0f);
    game->postDelayedEvent(delivered, &alarm, 0.0f);
    EXPECT_EQ(game->findPostedEvent(&alarm, Pinger::sPing), cancelled);
    // Set directly on the event, which stays in the queue for now; the search must pass over it
    // and find the second one.
    cancelled->cancelled = true;
    EXPECT_EQ(game->findPostedEvent(&alarm, Pinger::sPing), delivered);
    EXPECT_EQ(game->findPostedEvent(pinger, Pinger::sPing), nullptr);
    steps(2);
    EXPECT_EQ(game->getNumQueuedEvents(), 0);
    // Cancelled or delivered to a listener with no handler, both events return to the pool.
    EXPECT_EQ(gEventSystem->getPoolSize(), pool);
}
