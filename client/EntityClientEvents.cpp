// The events an entity's animations raise on the client: sounds and the
// effect manager's emitters, beams and swipe trails, started at model tags.
#include "client/EntityClient.h"
#include "client/GameClient.h"
#include "engine/database/Database.h"
#include "engine/files/FileSystem.h"
#include "engine/objects/Event.h"
#include "engine/resources/ResourceSystem.h"
#include "render/effects/EffectManager.h"
#include "render/model/ModelResource.h"
#include "sound/SoundSystem.h"

// Animation commands reach the handlers here by name. Registration ties each event name to a type
// and each type to a method, and fireAnimationEvents() later turns a command into an event of that
// type and dispatches it. The class info and the types are shared by all entities, and both must
// be set before registerEventHandlers() runs, as it uses them unchecked.
ClassInfo* EntityClient::sClassInfo = nullptr;
Event* EntityClient::sEventTypes[EntityClient::kEventTypeCount] = {};

namespace {

// In the order the types are registered.
const char* const kEventNames[EntityClient::kEventTypeCount] = {"sound",
                                                                "loopSound",
                                                                "stopLoopSound",
                                                                "startEffect",
                                                                "stopEffect",
                                                                "spawnEffect",
                                                                "startBeam",
                                                                "stopBeam",
                                                                "startSwipe",
                                                                "stopSwipe",
                                                                "startClientModelSwipe",
                                                                "stopClientModelSwipe",
                                                                "startAttachedSwipe",
                                                                "stopAttachedSwipe",
                                                                "playDatabaseSound"};

constexpr int kOneShotSlot = 0;
// Loops have a slot of their own, so onStopLoopSound() can name the loop without naming a one-shot
// sound.
constexpr int kLoopSlot = -1;

// Played with the entity as owner and no place of its own.
void playFor(const EntityClient* owner, const String& file, int slot, bool loop)
{
    // An empty name is dropped here, so the handlers can pass on whatever string they read.
    if (file.empty() || !gResourceSystem || !gSoundSystem)
        return;
    // Copied because addDirectoryPrefix() changes its argument in place and the caller's string is
    // const.
    String path = file;
    FileSystem::addDirectoryPrefix("Sounds", path);
    ResourceHandle handle;
    gResourceSystem->request(path, handle);
    gSoundSystem->playSound(handle, owner->getEntityNumber(), slot, loop, Position3(-1, Vector3()));
}

} // namespace

ClassInfo* EntityClient::registerClass(const String& name, const String& parent,
                                       ClassInfo::RegisterFunction registerEvents,
                                       ClassInfo::RegisterFunction registerHandlers)
{
    // Without a registry the class info becomes null, and findHandler() then reports no handler
    // for any event.
    sClassInfo = gClassInfoRegistry ? gClassInfoRegistry->registerClass(name, parent, registerEvents, registerHandlers)
                                    : nullptr;
    return sClassInfo;
}

void EntityClient::registerEventTypes()
{
    // A second registration (another client in the same run) keeps the first types.
    for (int i = 0; i < kEventTypeCount; ++i) {
        // Looks the name up before registering it, and needs gEventSystem to exist. The index i
        // ties each type to its entry in kEventNames and in the handler table.
        Event* known = gEventSystem->findEventType(kEventNames[i], true);
        sEventTypes[i] = known ? known : gEventSystem->registerEventType(kEventNames[i]);
    }
}

void EntityClient::registerEventHandlers()
{
    using Handler = void (EntityClient::*)(Event*);
    // Must keep the order of kEventNames, since the two lists are joined by index alone: entry 0
    // pairs "sound" with onSound. Reordering one list without the other still compiles but sends
    // events to the wrong method.
    const Handler handlers[kEventTypeCount] = {&EntityClient::onSound,
                                               &EntityClient::onLoopSound,
                                               &EntityClient::onStopLoopSound,
                                               &EntityClient::onStartEffect,
                                               &EntityClient::onStopEffect,
                                               &EntityClient::onSpawnEffect,
                                               &EntityClient::onStartBeam,
                                               &EntityClient::onStopBeam,
                                               &EntityClient::onStartSwipe,
                                               &EntityClient::onStopSwipe,
                                               &EntityClient::onStartClientModelSwipe,
                                               &EntityClient::onStopClientModelSwipe,
                                               &EntityClient::onStartAttachedSwipe,
                                               &EntityClient::onStopAttachedSwipe,
                                               &EntityClient::onPlayDatabaseSound};
    for (int i = 0; i < kEventTypeCount; ++i)
        sClassInfo->addHandler(sEventTypes[i], makeEventHandler(handlers[i]));
}

EventHandler EntityClient::findHandler(const Event* event) const
{
    return sClassInfo ? sClassInfo->findHandler(event) : nullptr;
}

void EntityClient::onAnimationEvent(int animation, int kind, int frame) { fireAnimationEvents(animation, kind, frame); }

// Walks the commands of one animation that fit this moment and raises one event for each. It does
// nothing if the animation has no record or the event system is absent.
void EntityClient::fireAnimationEvents(int animation, int kind, int frame)
{
    const Animation* record = getAnimationRecord(animation);
    if (!record || !gEventSystem)
        return;
    // Entry and exit match by kind; a frame matches frame, every-frame, first and last commands.
    const int type = kind == kAnimationEventStarted ? kAnimationCommandEntry
                     : kind == kAnimationEventEnded ? kAnimationCommandExit
                                                    : kAnimationCommandFrame;
    // Each search resumes from the last index found, so several commands on the same frame all
    // fire, one after the other. An index of -1 ends the walk.
    for (int i = record->findFirstCommand(type, frame, true); i != -1; i = record->findCommand(type, frame, i, true)) {
        const AnimationCommand* command = record->getCommand(i, true);
        if (!command)
            break;
        // Quietly: a name no class registered (a footstep the server hears) does nothing here.
        const Event* type = gEventSystem->findEventType(command->name, true);
        // Here type is the event type found by name, which hides the integer of the same name. The
        // loop header still uses the integer, because this one exists only inside the body.
        Event* event = type ? gEventSystem->createEvent(type) : nullptr;
        // Skips just this command, so an unknown name doesn't stop the later ones on the same
        // frame.
        if (!event)
            continue;
        // The words are written as strings in the order the command lists them. Handlers have to
        // read them back in that same order, because nothing in the event names its arguments.
        for (const String& word : command->args)
            event->writeString(word);
        handleEvent(event, true);
    }
}

void EntityClient::onSound(Event* event) { playFor(this, event->readString(), kOneShotSlot, false); }

// Plays in the loop slot with looping on, so the sound is meant to be ended by onStopLoopSound().
void EntityClient::onLoopSound(Event* event) { playFor(this, event->readString(), kLoopSlot, true); }

// Reads nothing from the event: the entity number and the slot are enough to pick the loop.
void EntityClient::onStopLoopSound(Event*)
{
    if (gSoundSystem)
        gSoundSystem->stopSound(getEntityNumber(), kLoopSlot);
}

// Takes the effect name first and the model tag second. Both are read even when there is no effect
// manager to receive them.
void EntityClient::onStartEffect(Event* event)
{
    const String name = event->readString();
    const String tag = event->readString();
    if (gEffectManager)
        gEffectManager->startEffect(this, name, tag);
}

// Expects the same two words in the same order as onStartEffect(), so a start command and its stop
// command can carry equal arguments.
void EntityClient::onStopEffect(Event* event)
{
    const String name = event->readString();
    const String tag = event->readString();
    if (gEffectManager)
        gEffectManager->stopEffect(this, name, tag);
}

void EntityClient::onSpawnEffect(Event* event)
{
    const String name = event->readString();
    const String tag = event->readString();
    if (gEffectManager)
        gEffectManager->spawnEffect(this, name, tag);
}

// Shares the name and tag layout of the effect handlers but goes to the manager's beam calls.
void EntityClient::onStartBeam(Event* event)
{
    const String name = event->readString();
    const String tag = event->readString();
    if (gEffectManager)
        gEffectManager->startBeam(this, name, tag);
}

void EntityClient::onStopBeam(Event* event)
{
    const String name = event->readString();
    const String tag = event->readString();
    if (gEffectManager)
        gEffectManager->stopBeam(this, name, tag);
}

// Reads a name and two tags. The empty last argument stands where onStartClientModelSwipe() passes
// a location.
void EntityClient::onStartSwipe(Event* event)
{
    const String name = event->readString();
    const String first = event->readString();
    const String second = event->readString();
    if (gEffectManager)
        gEffectManager->startSwipe(this, name, first, second, String());
}

// Passes the same four arguments as the start handler, including the empty location.
void EntityClient::onStopSwipe(Event* event)
{
    const String name = event->readString();
    const String first = event->readString();
    const String second = event->readString();
    if (gEffectManager)
        gEffectManager->stopSwipe(this, name, first, second, String());
}

// The location is the second word of the command but the last argument of startSwipe(), so the
// order of reading and the order of passing differ. A command of "a b c d" reaches the manager as
// a, c, d, b.
void EntityClient::onStartClientModelSwipe(Event* event)
{
    const String name = event->readString();
    const String location = event->readString();
    const String first = event->readString();
    const String second = event->readString();
    if (gEffectManager)
        gEffectManager->startSwipe(this, name, first, second, location);
}

// Keeps the word order of the start handler, with the location again second in the command and
// last in the call.
void EntityClient::onStopClientModelSwipe(Event* event)
{
    const String name = event->readString();
    const String location = event->readString();
    const String first = event->readString();
    const String second = event->readString();
    if (gEffectManager)
        gEffectManager->stopSwipe(this, name, first, second, location);
}

// The attachment tag comes second in the command and is passed last. This goes to a manager call
// of its own, so the tag isn't taken for a location.
void EntityClient::onStartAttachedSwipe(Event* event)
{
    const String name = event->readString();
    const String attachTag = event->readString();
    const String first = event->readString();
    const String second = event->readString();
    if (gEffectManager)
        gEffectManager->startAttachedSwipe(this, name, first, second, attachTag);
}

// Has to read four words as its start handler does. Reading the tags straight after the name would
// shift every later argument by one.
void EntityClient::onStopAttachedSwipe(Event* event)
{
    const String name = event->readString();
    const String attachTag = event->readString();
    const String first = event->readString();
    const String second = event->readString();
    if (gEffectManager)
        gEffectManager->stopAttachedSwipe(this, name, first, second, attachTag);
}

// The word is a key into the entity's database entry, not a file name as in onSound().
void EntityClient::onPlayDatabaseSound(Event* event) { playDatabaseSound(event->readString()); }

// Finds the file name under the key in the entity's own definition, so one animation command can
// give different sounds for different items. Entities that aren't item-like, or have no
// definition, stay silent, and so does an entry whose string is empty.
void EntityClient::playDatabaseSound(const String& key)
{
    const DatabaseEntry* entry = getDefinition();
    if (!isItemLike() || !entry)
        return;
    playFor(this, entry->getString(key), kOneShotSlot, false);
}
