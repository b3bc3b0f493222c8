// Entities hung on other entities' model tags. The carrier keeps the list; each
// attached entity names its carrier and the tag in its link ids.
#include "engine/files/FileSystem.h"
#include "engine/objects/Event.h"
#include "game/actors/Entity.h"
#include "game/defs/Attachment.h"
#include "game/defs/EntryRead.h"
#include "game/defs/GameDefinitions.h"
#include "game/server/Game.h"

namespace {

// Shared by addAttachments and removeAttachments, so both read the same values of an entry. The
// key is built on the first call.
const DatabaseKey& attachmentKey()
{
    static const DatabaseKey kAttachment("Attachment");
    return kAttachment;
}

} // namespace

// Fills only the carrier's side of the link; attachTo sets the ids on the other side. An entity is
// never put in its own list, as releaseAttachments would then delete it from within itself.
void Entity::attach(Entity* entity)
{
    if (entity && entity != this)
        attached_.push_back(SafePtr<Entity>(entity));
}

void Entity::detach(Entity* entity)
{
    for (auto it = attached_.begin(); it != attached_.end(); ++it)
        if (it->get() == entity) {
            // The erase invalidates the iterator, so the loop ends here; one call removes one list
            // element.
            attached_.erase(it);
            return;
        }
}

void Entity::attachTo(Entity* carrier, const String& tag)
{
    // Runs while the ids still name the old carrier, so that its list is updated. It also leaves
    // the ids at -1, which is the result for a null carrier.
    detachFromCarrier();
    if (carrier)
        setLinkIds(carrier->getEntityNumber(), carrier->getTagIndex(tag));
}

void Entity::detachFromCarrier()
{
    if (Entity* carrier = getCarrier())
        carrier->detach(this);
    // Cleared only after getCarrier has used them.
    setLinkIds(-1, -1);
}

Entity* Entity::createAttachment(const String& model, const String& tag, float scale, DatabaseEntry* definition)
{
    Entity* entity = new Entity();
    // Set before the definition, whose ModelName would otherwise be loaded first and then
    // replaced.
    if (!model.empty())
        entity->setModelSetByCreator(true);
    if (definition)
        entity->setDefinition(definition);
    entity->setModel(model);
    // An attachment entry without a Scale key reads 0, which would hide it.
    if (scale != 0.0f)
        entity->setScale(scale);
    if (gGame)
        gGame->addEntity(entity);
    // Both sides of the link are made here. If this entity has no number in the game yet,
    // relinkAttachments corrects the stored carrier number once it is added.
    entity->attachTo(this, tag);
    attach(entity);
    return entity;
}

Entity* Entity::createTimedAttachment(const String& model, const String& tag, float time)
{
    if (model.empty())
        return nullptr;
    Entity* entity = createAttachment(model, tag, 1.0f, nullptr);
    entity->setEntityFlag(kFlagModelHidden, true);
    // The returned pointer is good only until this event is delivered or the carrier releases its
    // attachments.
    entity->postEvent(gEventSystem->createEvent(sDeleteEvent), time);
    return entity;
}

Entity* Entity::addAttachment(Attachment* attachment)
{
    if (!attachment)
        return nullptr;
    Attachment* chosen = attachment->pickRandom();
    if (!chosen)
        return nullptr;
    return createAttachment(chosen->modelName, chosen->tagName, chosen->scale, chosen->getDefinition());
}

void Entity::addAttachmentList(const Array<Attachment*>& attachments)
{
    for (Attachment* attachment : attachments)
        addAttachment(attachment);
}

void Entity::addAttachments(DatabaseEntry* entry)
{
    if (entry)
        addAttachmentList(entry_read::readAttachments(*entry, attachmentKey()));
}

bool Entity::removeAttachmentAtTag(const String& model, const String& tag)
{
    String path = model;
    // Brings the name into the form with the directory prefix, so that it can match the entity's
    // model name; case is ignored.
    FileSystem::addDirectoryPrefix("Models", path);
    const int tagIndex = getTagIndex(tag);
    for (const SafePtr<Entity>& pointer : attached_) {
        Entity* entity = pointer.get();
        if (!entity)
            continue;
        int carrier = -1;
        int entityTag = -1;
        entity->getLinkIds(carrier, entityTag);
        if (entityTag == tagIndex && entity->getModelName().compareNoCase(path) == 0) {
            if (gGame)
                gGame->deleteEntity(entity, false);
            // Leaves the loop straight after the deletion, so the list is not walked further and
            // at most one entity goes per call.
            return true;
        }
    }
    return false;
}

bool Entity::removeAttachment(Attachment* attachment)
{
    return attachment && removeAttachmentAtTag(attachment->modelName, attachment->tagName);
}

void Entity::removeAttachments(DatabaseEntry* entry)
{
    if (!entry)
        return;
    for (Attachment* attachment : entry_read::readAttachments(*entry, attachmentKey()))
        removeAttachment(attachment);
}

void Entity::relinkAttachments()
{
    const int number = getEntityNumber();
    for (const SafePtr<Entity>& pointer : attached_) {
        Entity* entity = pointer.get();
        if (!entity)
            continue;
        int carrier = -1;
        int tag = -1;
        entity->getLinkIds(carrier, tag);
        // Only the carrier number is renewed; the tag index stays as attachTo found it.
        if (carrier != number)
            entity->setLinkIds(number, tag);
    }
}

void Entity::releaseAttachments()
{
    // Taken out first: each one's destructor looks for its carrier's list.
    LinkedList<SafePtr<Entity>> attached;
    attached.swap(attached_);
    for (const SafePtr<Entity>& pointer : attached) {
        Entity* entity = pointer.get();
        if (!entity)
            continue;
        // With the ids cleared, the destructor's detachFromCarrier finds no carrier to call back.
        // The entity then leaves the game before it is freed, and its own destructor releases
        // whatever hangs on it in turn.
        entity->setLinkIds(-1, -1);
        if (gGame)
            gGame->removeEntity(entity);
        delete entity;
    }
}

int Entity::getNumAttachments() const
{
    int count = 0;
    // Elements whose entity is gone stay in the list as null pointers, so the list's length can be
    // larger than this count.
    for (const SafePtr<Entity>& pointer : attached_)
        if (pointer.get())
            ++count;
    return count;
}
