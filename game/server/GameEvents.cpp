// The delayed-event queue: events wait out their delay in posting order and are
// handed to their sender's dispatch. Each sender's events are also filed under
// it, so that finding and cancelling them does not walk the whole queue.
#include <cmath>

#include "engine/objects/Event.h"
#include "engine/objects/Listener.h"
#include "game/actors/Entity.h"
#include "game/server/Game.h"

void Game::postDelayedEvent(Event* event, Listener* sender, float delay)
{
    if (!event)
        return;
    event->delay = delay;
    event->setSender(sender);
    event->postedThisFrame = true;
    delayedEvents_.push_back({event, sender});
    if (sender)
        eventsBySender_[sender].push_back(event);
}

// A destroyed sender's events read no sender any more; a new object at the
// same address must not see them as its own.
Event* Game::findPostedEvent(const Listener* sender, const Event* type) const
{
    auto it = eventsBySender_.find(sender);
    if (!sender || it == eventsBySender_.end())
        return nullptr;
    for (Event* event : it->second)
        if (!event->cancelled && event->getSender() == sender && Event::areSameEvents(event, type)) {
            event->rewind();
            return event;
        }
    return nullptr;
}

bool Game::cancelEvents(const Event* type, const Listener* sender)
{
    auto it = eventsBySender_.find(sender);
    if (!sender || it == eventsBySender_.end())
        return false;
    bool found = false;
    for (Event* event : it->second)
        if (!event->cancelled && event->getSender() == sender && Event::areSameEvents(event, type)) {
            event->cancelled = true;
            found = true;
        }
    return found;
}

void Game::cancelEventsFor(const Listener* sender)
{
    auto it = eventsBySender_.find(sender);
    if (!sender || it == eventsBySender_.end())
        return;
    for (Event* event : it->second)
        if (event->getSender() == sender)
            event->cancelled = true;
}

void Game::unfile(const QueuedEvent& queued)
{
    if (!queued.key)
        return;
    auto it = eventsBySender_.find(queued.key);
    if (it == eventsBySender_.end())
        return;
    it->second.remove(queued.event);
    if (it->second.empty())
        eventsBySender_.erase(it);
}

void Game::processDelayedEvents(float dt)
{
    for (auto it = delayedEvents_.begin(); it != delayedEvents_.end();) {
        if (it->event->cancelled) {
            unfile(*it);
            gEventSystem->releaseEvent(it->event);
            it = delayedEvents_.erase(it);
        } else {
            ++it;
        }
    }
    for (QueuedEvent& queued : delayedEvents_)
        queued.event->postedThisFrame = false;
    // Handlers may post (appended, marked, left for the next step), cancel
    // (marked) or delete entities; only the event at hand leaves the queue here.
    for (auto it = delayedEvents_.begin(); it != delayedEvents_.end();) {
        Event* event = it->event;
        if (event->postedThisFrame || event->cancelled) {
            ++it;
            continue;
        }
        event->delay -= dt;
        if (event->delay > 0.0f || std::isnan(event->delay)) {
            ++it;
            continue;
        }
        unfile(*it);
        it = delayedEvents_.erase(it);
        if (Listener* sender = event->getSender())
            sender->handleEvent(event, true);
        else
            gEventSystem->releaseEvent(event);
    }
}

void Game::releaseQueuedEvents()
{
    // Moved out first: a release never posts, but the queue must be empty
    // before anything else runs.
    LinkedList<QueuedEvent> queued;
    queued.swap(delayedEvents_);
    eventsBySender_.clear();
    for (QueuedEvent& q : queued)
        if (gEventSystem)
            gEventSystem->releaseEvent(q.event);
}

void Game::sendEventToList(Event* event, Array<SafePtr<Entity>> list)
{
    if (!event)
        return;
    for (const SafePtr<Entity>& listener : list)
        if (Entity* e = listener.get())
            e->handleEvent(event, false);
    if (gEventSystem)
        gEventSystem->releaseEvent(event);
}
