/*
 * Runs the live emitters, beams and swipes of the game's entities and pools the finished ones,
 * along with particles and trail lines. A start call checks the owner, finds a live object with
 * the same key or takes one from a pool, and starts it; a stop call searches by the same key. Each
 * frame update() advances the live lists and then moves what has finished, once reset, to the free
 * lists, while render() draws what is left. List nodes are spliced between lists, so an object
 * keeps its address while it changes hands. The manager owns the objects in both kinds of list and
 * deletes them in its destructor.
 */
#include "render/effects/EffectManager.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "engine/diag/MemorySystem.h"
#include "engine/resources/ResourceSystem.h"
#include "game/defs/EntityBase.h"
#include "game/enums/NameTables.h"
#include "render/GraphicsSystem.h"
#include "render/RenderEntity.h"

// Null before create() and after destroy(). Swipes test it and fall back to plain new and delete
// for their lines.
EffectManager* gEffectManager = nullptr;

namespace {

// The longest step one update may take, so that a long frame doesn't carry effects too far at
// once.
constexpr float kMaxStep = 0.25f;

// The pool's front node moves onto the list (made only when the pool is empty).
template <class T>
T* takeOnto(LinkedList<T*>& pool, LinkedList<T*>& into, bool atFront)
{
    // Inserting or splicing leaves list iterators valid, so this position can be fixed before the
    // node moves.
    const auto where = atFront ? into.begin() : into.end();
    if (pool.empty())
        return *into.insert(where, new T);
    // The node lands just before the saved position, so the element preceding it is the one taken,
    // at the front as well as at the end. No memory is allocated.
    into.splice(where, pool, pool.begin());
    return *std::prev(where);
}

// The node moves to the pool's end; the one after it is returned.
template <class T>
typename LinkedList<T*>::iterator giveBack(LinkedList<T*>& from, typename LinkedList<T*>::iterator it,
                                           LinkedList<T*>& pool)
{
    // Has to be read before the splice; afterwards the iterator belongs to the pool, and stepping
    // it would walk the wrong list.
    const auto next = std::next(it);
    pool.splice(pool.end(), from, it);
    return next;
}

bool isLocalPlayer(EntityBase* owner)
{
    return gGraphicsSystem && owner == gGraphicsSystem->getClient().getPlayerEntity();
}

// Above 0, or not a number.
bool isShown(EntityBase* entity)
{
    // An entity that is not a RenderEntity has no alpha to ask for and counts as fully shown.
    const RenderEntity* render = entity ? dynamic_cast<const RenderEntity*>(entity) : nullptr;
    const float alpha = render ? render->getAlpha() : 1.0f;
    return alpha > 0.0f || std::isnan(alpha);
}

EntityBase* parentOf(EntityBase* owner)
{
    const RenderEntity* render = owner ? dynamic_cast<const RenderEntity*>(owner) : nullptr;
    return render ? render->getLinkedEntity() : nullptr;
}

// A missing name or owner gives -1, the same value that reset() leaves in a beam's or swipe's
// tags.
int tagIndexOf(EntityBase* owner, const String& name) { return owner && !name.empty() ? owner->getTagIndex(name) : -1; }

// Objects are reset before they enter the pool, so the find and create functions need to set only
// the fields that make up the new key.
template <class T>
void finishInto(LinkedList<T*>& live, LinkedList<T*>& pool)
{
    for (auto it = live.begin(); it != live.end();) {
        if ((*it)->isFinished()) {
            (*it)->reset();
            it = giveBack(live, it, pool);
        } else {
            ++it;
        }
    }
}

} // namespace

void EffectManager::create()
{
    if (!gEffectManager)
        gEffectManager = new EffectManager;
}

void EffectManager::destroy()
{
    // The global is cleared only after the delete, because the destructor resets live swipes, and
    // these return their lines through gEffectManager.
    delete gEffectManager;
    gEffectManager = nullptr;
}

EffectManager::~EffectManager()
{
    // In the lists' order; live emitters and swipes hand their particles and
    // lines back first, and those pools go after them.
    for (Emitter* e : emitters_) {
        e->reset();
        delete e;
    }
    // Beams hold nothing taken from a pool, so they are deleted without a reset.
    for (Beam* b : beams_)
        delete b;
    for (Swipe* s : swipes_) {
        // Moves the swipe's lines into freeLines_, which is emptied last; deleting the swipe
        // straight away would lose track of them.
        s->reset();
        delete s;
    }
    for (Emitter* e : freeEmitters_)
        delete e;
    for (Particle* p : freeParticles_)
        delete p;
    for (Beam* b : freeBeams_)
        delete b;
    for (Swipe* s : freeSwipes_)
        delete s;
    for (Line3d* l : freeLines_)
        delete l;
}

void EffectManager::registerEffectProcessors()
{
    if (!gResourceSystem)
        return;
    // Ties each file extension to the create() function that parses it, so a request for a
    // definition ends in the matching reader.
    gResourceSystem->registerFileProcessor("eff", &EffectDefinition::create, nullptr, kMemoryGraphics, true, String(),
                                           true, nullptr);
    gResourceSystem->registerFileProcessor("bem", &BeamDefinition::create, nullptr, kMemoryGraphics, true, String(),
                                           true, nullptr);
    gResourceSystem->registerFileProcessor("swp", &SwipeDefinition::create, nullptr, kMemoryGraphics, true, String(),
                                           true, nullptr);
}

// Refuses the local player. For others only the linked parent's alpha counts; the owner's own
// alpha doesn't stop a start, unlike in isOwnerVisible().
bool EffectManager::canStartOn(EntityBase* owner)
{
    if (!owner || isLocalPlayer(owner))
        return false;
    EntityBase* parent = parentOf(owner);
    return !parent || isShown(parent);
}

bool EffectManager::isOwnerVisible(EntityBase* owner)
{
    if (!owner || isLocalPlayer(owner))
        return false;
    EntityBase* parent = parentOf(owner);
    // A parent's alpha replaces the owner's instead of combining with it: an owner at 0 linked to
    // a parent at 1 is visible.
    return isShown(parent ? parent : owner);
}

// ---------------------------------------------------------------- pools

Particle* EffectManager::takeParticle(LinkedList<Particle*>& into) { return takeOnto(freeParticles_, into, false); }

// Returns the iterator after the moved one, so a caller can recycle while walking its list.
LinkedList<Particle*>::iterator EffectManager::recycleParticle(LinkedList<Particle*>& from,
                                                               LinkedList<Particle*>::iterator it)
{
    (*it)->reset();
    return giveBack(from, it, freeParticles_);
}

// Lines go in at the front, whereas particles go in at the back; a swipe relies on this to drop
// its oldest lines from the end.
Line3d* EffectManager::takeLine(LinkedList<Line3d*>& into) { return takeOnto(freeLines_, into, true); }

LinkedList<Line3d*>::iterator EffectManager::recycleLine(LinkedList<Line3d*>& from, LinkedList<Line3d*>::iterator it)
{
    (*it)->clear();
    return giveBack(from, it, freeLines_);
}

// ---------------------------------------------------------------- emitters

Emitter* EffectManager::findOrCreateEmitter(EntityBase* owner, const String& name, const String& tagName)
{
    if (!owner)
        return nullptr;
    // The search goes by tag index, so two names that resolve to the same tag share one emitter.
    const int tag = tagIndexOf(owner, tagName);
    for (Emitter* e : emitters_)
        if (e->owner.get() == owner && e->tag == tag && e->definitionName == name)
            return e;
    Emitter* e = takeOnto(freeEmitters_, emitters_, false);
    e->owner = owner;
    e->tagName = tagName;
    e->tag = tag;
    e->setDefinition(name);
    e->initColor();
    return e;
}

void EffectManager::startEffect(EntityBase* owner, const String& name, const String& tagName)
{
    if (canStartOn(owner))
        if (Emitter* e = findOrCreateEmitter(owner, name, tagName))
            e->start();
}

// There is no canStartOn() test here, so an effect can still be stopped after its owner's parent
// has been hidden.
void EffectManager::stopEffect(EntityBase* owner, const String& name, const String& tagName)
{
    if (Emitter* e = findOrCreateEmitter(owner, name, tagName))
        e->stop();
}

// Uses the same emitter as startEffect() for an equal owner, name and tag, but asks it for a burst
// instead of starting it.
void EffectManager::spawnEffect(EntityBase* owner, const String& name, const String& tagName)
{
    if (canStartOn(owner))
        if (Emitter* e = findOrCreateEmitter(owner, name, tagName))
            e->spawnBurst();
}

// ---------------------------------------------------------------- beams

Beam* EffectManager::findOrCreateBeam(EntityBase* owner, const String& name, const String& tagName, bool create)
{
    if (!owner)
        return nullptr;
    const int tag = tagIndexOf(owner, tagName);
    // A stopped beam has given up its owner and no longer matches, so starting again during its
    // fade takes a second beam and leaves the first to finish.
    for (Beam* b : beams_)
        if (b->owner.get() == owner && b->tag == tag && b->definitionName == name)
            return b;
    // Stopping passes false, so that no beam is taken from the pool merely to be stopped.
    if (!create)
        return nullptr;
    Beam* b = takeOnto(freeBeams_, beams_, false);
    b->owner = owner;
    b->tagName = tagName;
    b->tag = tag;
    b->setDefinition(name);
    return b;
}

void EffectManager::startBeam(EntityBase* owner, const String& name, const String& tagName)
{
    if (canStartOn(owner))
        if (Beam* b = findOrCreateBeam(owner, name, tagName, true))
            b->start();
}

void EffectManager::stopBeam(EntityBase* owner, const String& name, const String& tagName)
{
    if (Beam* b = findOrCreateBeam(owner, name, tagName, false))
        b->stop();
}

// ---------------------------------------------------------------- swipes

Swipe* EffectManager::findSwipe(EntityBase* owner, const String& name, int tag1, int tag2, int location, int attachTag,
                                const Particle* particle)
{
    // All seven fields must agree. As with beams, a stopped swipe has no owner and isn't found
    // again, so its old trail fades apart from a new one.
    for (Swipe* s : swipes_)
        if (s->owner.get() == owner && s->definitionName == name && s->tag1 == tag1 && s->tag2 == tag2 &&
            s->location == location && s->attachTag == attachTag && s->particle == particle)
            return s;
    return nullptr;
}

// Sets only the owner and definition. The caller must fill in the tags, location or particle it
// searched by, or the next search will miss this swipe.
Swipe* EffectManager::createSwipe(EntityBase* owner, const String& name)
{
    Swipe* s = takeOnto(freeSwipes_, swipes_, false);
    s->owner = owner;
    s->setDefinition(name);
    return s;
}

namespace {

// The tags of a swipe on the owner or on the model worn at the location.
void swipeTags(EntityBase* owner, const String& tag1Name, const String& tag2Name, const String& locationName, int& tag1,
               int& tag2, int& location)
{
    location = Swipe::kNoLocation;
    // With a location name the tag indices belong to the worn model, otherwise to the owner's own.
    // An owner that is not a RenderEntity gets -1 for both worn tags.
    if (!locationName.empty()) {
        location = static_cast<int>(equipedLocationFromName(locationName));
        const RenderEntity* render = dynamic_cast<const RenderEntity*>(owner);
        tag1 = render ? render->getEquipmentTagIndex(location, tag1Name) : -1;
        tag2 = render ? render->getEquipmentTagIndex(location, tag2Name) : -1;
    } else {
        tag1 = tagIndexOf(owner, tag1Name);
        tag2 = tagIndexOf(owner, tag2Name);
    }
}

} // namespace

void EffectManager::startSwipe(EntityBase* owner, const String& name, const String& tag1Name, const String& tag2Name,
                               const String& locationName)
{
    if (!canStartOn(owner))
        return;
    int tag1 = -1;
    int tag2 = -1;
    int location = Swipe::kNoLocation;
    swipeTags(owner, tag1Name, tag2Name, locationName, tag1, tag2, location);
    Swipe* s = findSwipe(owner, name, tag1, tag2, location, -1, nullptr);
    if (!s) {
        s = createSwipe(owner, name);
        s->tag1Name = tag1Name;
        s->tag2Name = tag2Name;
        s->tag1 = tag1;
        s->tag2 = tag2;
        s->location = location;
    }
    s->start();
}

void EffectManager::stopSwipe(EntityBase* owner, const String& name, const String& tag1Name, const String& tag2Name,
                              const String& locationName)
{
    if (!owner)
        return;
    int tag1 = -1;
    int tag2 = -1;
    int location = Swipe::kNoLocation;
    // The names are resolved again just as in startSwipe(), because the search compares indices
    // and not names.
    swipeTags(owner, tag1Name, tag2Name, locationName, tag1, tag2, location);
    if (Swipe* s = findSwipe(owner, name, tag1, tag2, location, -1, nullptr))
        s->stop();
}

void EffectManager::startAttachedSwipe(EntityBase* owner, const String& name, const String& tag1Name,
                                       const String& tag2Name, const String& attachTagName)
{
    if (!canStartOn(owner) || !gGraphicsSystem)
        return;
    const int attachTag = tagIndexOf(owner, attachTagName);
    // An index of -1 must not get through, since in a swipe it means there is no attached entity.
    if (attachTag < 0)
        return;
    EntityBase* attached = gGraphicsSystem->getClient().findAttachedEntity(owner, attachTag);
    if (!attached)
        return;
    // The two edge tags are looked up on the attached entity, while the swipe stays owned by the
    // holder, which is also the one tested for visibility.
    const int tag1 = tagIndexOf(attached, tag1Name);
    const int tag2 = tagIndexOf(attached, tag2Name);
    Swipe* s = findSwipe(owner, name, tag1, tag2, Swipe::kNoLocation, attachTag, nullptr);
    if (!s) {
        s = createSwipe(owner, name);
        s->tag1Name = tag1Name;
        s->tag2Name = tag2Name;
        s->attachTagName = attachTagName;
        s->tag1 = tag1;
        s->tag2 = tag2;
        s->attachTag = attachTag;
    }
    s->start();
}

void EffectManager::stopAttachedSwipe(EntityBase* owner, const String& name, const String& tag1Name,
                                      const String& tag2Name, const String& attachTagName)
{
    if (!owner || !gGraphicsSystem)
        return;
    const int attachTag = tagIndexOf(owner, attachTagName);
    EntityBase* attached = attachTag >= 0 ? gGraphicsSystem->getClient().findAttachedEntity(owner, attachTag) : nullptr;
    if (!attached)
        return;
    // The same key as in startAttachedSwipe(): edge tags from the attached entity, the attach tag
    // from the owner.
    if (Swipe* s = findSwipe(owner, name, tagIndexOf(attached, tag1Name), tagIndexOf(attached, tag2Name),
                             Swipe::kNoLocation, attachTag, nullptr))
        s->stop();
}

// The particle's address is part of the key, so each particle has its own trail. The swipe doesn't
// own the particle and reads it while active, so it has to be stopped before the particle is
// recycled.
void EffectManager::startParticleSwipe(EntityBase* owner, const String& name, Particle* particle)
{
    if (!canStartOn(owner) || !particle)
        return;
    Swipe* s = findSwipe(owner, name, -1, -1, Swipe::kNoLocation, -1, particle);
    if (!s) {
        s = createSwipe(owner, name);
        s->particle = particle;
    }
    s->start();
}

void EffectManager::stopParticleSwipe(EntityBase* owner, const String& name, Particle* particle)
{
    // A null particle would turn the search below into one for an ordinary swipe whose tags are
    // both -1.
    if (!particle)
        return;
    // The trail fades from here; a stopped swipe never reads its particle again.
    if (Swipe* s = findSwipe(owner, name, -1, -1, Swipe::kNoLocation, -1, particle))
        s->stop();
}

// ---------------------------------------------------------------- the frame

void EffectManager::update(float dt)
{
    float step = std::min(dt, kMaxStep);
    // Written as a negated test so that a NaN step also becomes 0, along with negative ones. A dt
    // of 1.5 has already been cut to 0.25 above.
    if (!(step > 0.0f))
        step = 0.0f;
    // While paused the updates still run with a step of 0 instead of being skipped, so end points
    // can follow their tags and finished objects are still collected.
    if (gGraphicsSystem && gGraphicsSystem->getClient().isPaused() && !gGraphicsSystem->getUi().isShowingEffects())
        step = 0.0f;
    // Emitters go first, so a particle's swipe samples the state they leave in this frame.
    for (Emitter* e : emitters_)
        e->update(step);
    for (Beam* b : beams_)
        b->update(step);
    for (Swipe* s : swipes_)
        s->update(step);
    // Collecting waits until the update loops are done, so no node leaves a list that is being
    // walked.
    finishInto(emitters_, freeEmitters_);
    finishInto(beams_, freeBeams_);
    finishInto(swipes_, freeSwipes_);
}

// Draws from the live lists only. Beams and swipes hand over the state that update() left and make
// their own visibility tests.
void EffectManager::render()
{
    for (Emitter* e : emitters_)
        e->render();
    for (Beam* b : beams_)
        b->render();
    for (Swipe* s : swipes_)
        s->render();
}
