/*
 * Takes events from registration to handling. Classes register with the name of their parent,
 * their callbacks then register event types and bind handlers, and an event given to a listener
 * runs the handler found nearest to its own class. Creature and Ghost note each handler that runs
 * in calls, which the tests compare. The event types and the sInfo pointers are globals filled
 * again by every SetUp(), because the registry and the event system are created and destroyed
 * around each test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/objects/Event.h"
#include "engine/objects/Listener.h"
#include "tests/support/ReportCapture.h"

namespace {

Event* gHit = nullptr;
Event* gFade = nullptr;
Event* gQuiet = nullptr;

// Two levels below Listener: a parent handler serves the subclass, and the
// subclass replaces one of them.
class Creature : public Listener {
public:
    static ClassInfo* sInfo;
    ClassInfo* getClassInfo() const override { return sInfo; }
    static void registerClass()
    {
        // The callbacks are only handed over here. registerHandlers() uses sInfo, which is set
        // when this call returns, so it has to run later, from setupAll().
        sInfo = gClassInfoRegistry->registerClass("Creature", "Listener", &registerEvents, &registerHandlers);
    }
    static void registerEvents()
    {
        gHit = gEventSystem->registerEventType("Hit");
        gFade = gEventSystem->registerEventType("Fade");
    }
    static void registerHandlers()
    {
        sInfo->addHandler(gHit, makeEventHandler(&Creature::onHit));
        sInfo->addHandler(gFade, makeEventHandler(&Creature::onFade));
        sInfo->addHandler(gHit, makeEventHandler(&Creature::onFade)); // a second one is ignored
    }

    // Reads one integer and two targets, the same order in which the payload test writes them. The
    // reads must match the writes, since each one continues where the last stopped.
    void onHit(Event* e)
    {
        calls.push_back("Creature.hit");
        amount = e->readInt();
        target = e->readTarget();
        missing = e->readTarget();
    }
    void onFade(Event*) { calls.push_back("Creature.fade"); }

    std::vector<std::string> calls;
    uint32_t amount = 0;
    SafeClass* target = nullptr;
    // Starts as a non-null marker that must not be dereferenced, so finding null afterwards proves
    // that onHit() stored it.
    SafeClass* missing = reinterpret_cast<SafeClass*>(1);
};
ClassInfo* Creature::sInfo = nullptr;

class Ghost : public Creature {
public:
    static ClassInfo* sInfo;
    ClassInfo* getClassInfo() const override { return sInfo; }
    static void registerClass()
    {
        sInfo = gClassInfoRegistry->registerClass("Ghost", "Creature", &registerEvents, &registerHandlers);
    }
    static void registerEvents() { gQuiet = gEventSystem->registerEventType("Quiet"); }
    // Uses gFade, which Creature registers, so the parent's event types must exist before this
    // runs. Ghost adds nothing for gHit and relies on the parent's handler.
    static void registerHandlers() { sInfo->addHandler(gFade, makeEventHandler(&Ghost::onGhostFade)); }
    void onGhostFade(Event*) { calls.push_back("Ghost.fade"); }
};
ClassInfo* Ghost::sInfo = nullptr;

class EventTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both systems must exist before a class registers, and setupAll() comes last so that it
        // sees all three classes. Parents register before their children, because a parent name is
        // resolved at registration.
        ClassInfoRegistry::create();
        EventSystem::create();
        gEventSystem->init();
        Listener::registerClass();
        Creature::registerClass();
        Ghost::registerClass();
        gClassInfoRegistry->setupAll();
    }
    void TearDown() override
    {
        EventSystem::destroy();
        ClassInfoRegistry::destroy();
    }
};

} // namespace

TEST_F(EventTest, RegistryLinksClassesToRegisteredParents)
{
    EXPECT_EQ(gClassInfoRegistry->getClassCount(), 3);
    EXPECT_EQ(gClassInfoRegistry->findClass("Ghost")->getParent(), Creature::sInfo);
    EXPECT_EQ(gClassInfoRegistry->findClass("Creature")->getParent(), gClassInfoRegistry->findClass("Listener"));
    EXPECT_EQ(gClassInfoRegistry->findClass("ghost"), nullptr); // class names are exact
    // A second registration gives the first ClassInfo unchanged.
    EXPECT_EQ(gClassInfoRegistry->registerClass("Ghost", "", nullptr, nullptr), Ghost::sInfo);
    EXPECT_EQ(Ghost::sInfo->getParent(), Creature::sInfo);
    // A parent that is not registered yet gives a root class.
    EXPECT_EQ(gClassInfoRegistry->registerClass("Orphan", "Later", nullptr, nullptr)->getParent(), nullptr);

    // Types are numbered from zero in order of registration: Creature's two first, then Ghost's
    // one.
    EXPECT_EQ(gHit->getType(), 0);
    EXPECT_EQ(gFade->getType(), 1);
    EXPECT_EQ(gQuiet->getType(), 2);
    EXPECT_TRUE(gHit->isTemplate());
    EXPECT_EQ(gEventSystem->findEventType("fade"), gFade);
}

TEST_F(EventTest, DispatchFindsTheMostDerivedHandler)
{
    Creature creature;
    Ghost ghost;
    struct Case {
        Creature* who;
        Event* type;
        const char* expected;
    } cases[] = {
        {&creature, gFade, "Creature.fade"},
        {&ghost, gFade, "Ghost.fade"},     // the subclass replaces it for itself only
        {&ghost, gHit, "Creature.hit"},    // the parent's serves the subclass
        {&creature, gHit, "Creature.hit"}, // the first of two handlers in one class
        {&ghost, gQuiet, ""},              // no handler anywhere: ignored
    };
    for (const Case& c : cases) {
        // The same two listeners serve several cases, so calls left from an earlier case would
        // spoil the count.
        c.who->calls.clear();
        Event* e = gEventSystem->createEvent(c.type);
        // True gives the event back to the pool once it is handled; with false the caller keeps it
        // and must release it.
        c.who->handleEvent(e, true);
        // An empty expected text starts with its terminator, which is zero, and so stands for no
        // call at all.
        EXPECT_EQ(c.who->calls.size(), c.expected[0] ? 1u : 0u) << c.type->getName();
        if (!c.who->calls.empty()) {
            EXPECT_EQ(c.who->calls[0], c.expected) << c.type->getName();
        }
        // A released event stays allocated in the pool, so its flag can still be read.
        EXPECT_FALSE(e->isInUse());
    }
    creature.handleEvent(nullptr, true);
    // The five events are all back, and the null event added nothing to the pool.
    EXPECT_EQ(gEventSystem->getPoolSize(), EventSystem::kPoolFill);
}

TEST_F(EventTest, PayloadAndTargetsReadBackInOrder)
{
    Creature receiver;
    auto victim = std::make_unique<Creature>();
    auto gone = std::make_unique<Creature>();
    // Looking a type up by name ignores case: this finds "Hit".
    Event* e = gEventSystem->createEvent("HIT");
    ASSERT_NE(e, nullptr);
    e->setSender(&receiver);
    // Above 2147483647, the largest signed 32-bit value, so the full unsigned range has to survive
    // the trip.
    e->writeInt(4000000000u);
    e->writeTarget(victim.get());
    e->writeTarget(gone.get());
    gone.reset(); // destroyed between sending and handling
    EXPECT_EQ(e->getSender(), &receiver);
    receiver.handleEvent(e, false);
    EXPECT_EQ(receiver.amount, 4000000000u);
    EXPECT_EQ(receiver.target, victim.get());
    EXPECT_EQ(receiver.missing, nullptr);
    // Handling again reads the payload from the start.
    receiver.handleEvent(e, false);
    EXPECT_EQ(receiver.amount, 4000000000u);

    // Positions outside the targets read null.
    Event* bad = gEventSystem->createEvent(gHit);
    bad->writeTarget(victim.get());
    // A target is stored in the payload as a position in the event's target list. The list holds
    // one entry, so 0 is the only valid position, and the raw values -1 and 1 fall just below and
    // just past it.
    bad->PackedData::writeInt(-1, 32);
    bad->PackedData::writeInt(1, 32);
    // Reading starts at the current position, so after writing it must go back to the first value.
    // No handleEvent() call does that here.
    bad->rewind();
    EXPECT_EQ(bad->readTarget(), victim.get());
    EXPECT_EQ(bad->readTarget(), nullptr);
    EXPECT_EQ(bad->readTarget(), nullptr);

    // A reset keeps type, name and sender but drops the payload and targets.
    e->cancelled = true;
    e->reset();
    EXPECT_EQ(e->getSize(), 0);
    EXPECT_TRUE(e->getTargets().empty());
    EXPECT_FALSE(e->cancelled);
    EXPECT_EQ(e->getType(), gHit->getType());
    EXPECT_EQ(e->getSender(), &receiver);
    // Only the type matters: one event is empty after its reset while the other still has a
    // payload and a target.
    EXPECT_TRUE(Event::areSameEvents(e, bad));
    EXPECT_FALSE(Event::areSameEvents(e, gFade));
    EXPECT_FALSE(Event::areSameEvents(e, nullptr));
    // Both events were kept from the pool, one by handling it with false and the other by never
    // handling it.
    gEventSystem->releaseEvent(e);
    gEventSystem->releaseEvent(bad);
}

TEST_F(EventTest, UnknownEventNameIsReported)
{
    ReportCapture capture;
    EXPECT_EQ(gEventSystem->findEventType("Nonesuch"), nullptr);
    // An unknown name still gives an event, with type -1 instead of a null pointer, and the failed
    // lookup is reported a second time.
    Event* e = gEventSystem->createEvent("Nonesuch");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->getType(), -1);
    EXPECT_EQ(capture.errors(), (std::vector<String>{"Couldn't find event Nonesuch", "Couldn't find event Nonesuch"}));
    // A type another class may or may not register is looked up quietly.
    capture.clear();
    EXPECT_EQ(gEventSystem->findEventType("Nonesuch", true), nullptr);
    EXPECT_EQ(capture.count(), 0u);
    // Without a usable type no handler takes it.
    Creature creature;
    creature.handleEvent(e, true);
    EXPECT_TRUE(creature.calls.empty());
}

TEST_F(EventTest, ThePoolGrowsAndTakesEveryEventBackOnce)
{
    EXPECT_EQ(gEventSystem->getPoolSize(), 100);
    std::vector<Event*> events;
    for (int i = 0; i < 150; ++i)
        events.push_back(gEventSystem->createEvent(gHit));
    // The first 100 events came from the pool and the other 50 were made on demand.
    EXPECT_EQ(gEventSystem->getPoolSize(), 0);
    for (Event* e : events)
        gEventSystem->releaseEvent(e);
    // The extra events stay too, so the pool keeps its larger size.
    EXPECT_EQ(gEventSystem->getPoolSize(), 150);

    // Releasing twice, a template or null changes nothing.
    gEventSystem->releaseEvent(events[0]);
    gEventSystem->releaseEvent(gHit);
    gEventSystem->releaseEvent(nullptr);
    EXPECT_EQ(gEventSystem->getPoolSize(), 150);
    // So no event is ever handed out twice.
    std::vector<Event*> again;
    // One more than the pool holds, so every pooled event is drawn. Had events[0] been put back
    // twice, its pointer would come out twice, and sorting puts equal pointers side by side for
    // adjacent_find().
    for (int i = 0; i < 151; ++i)
        again.push_back(gEventSystem->createEvent(gFade));
    std::sort(again.begin(), again.end());
    EXPECT_EQ(std::adjacent_find(again.begin(), again.end()), again.end());
    for (Event* e : again)
        gEventSystem->releaseEvent(e);
}
