/*
 * Gives server entities their shared behaviour: loading a definition, taking a model, losing and
 * gaining health, moving, queueing events and fading. A definition goes through a cached record
 * into the setters, while world effects go through gGame and gServerLink, which are tested for
 * null so that an entity can exist without either. Fades and timed deletion run on the event
 * queue: an event posted here comes back to its handler, which finishes the job or posts the next
 * step. Event types have to be registered before the handlers, because the handlers are bound to
 * those event objects.
 */
#include "game/actors/Entity.h"

#include <cmath>
#include <cstdint>

#include "engine/core/Math.h"
#include "engine/core/Report.h"
#include "engine/objects/ClassInfo.h"
#include "engine/objects/Event.h"
#include "engine/objects/Listener.h"
#include "engine/resources/ResourceSystem.h"
#include "game/actors/Covenant.h"
#include "game/defs/EntryRead.h"
#include "game/defs/GameDefinitions.h"
#include "game/server/Game.h"
#include "game/server/ServerLink.h"
#include "render/model/ModelResource.h"

ClassInfo* Entity::sClassInfo = nullptr;
Event* Entity::sDeleteEvent = nullptr;
Event* Entity::sFadeToEvent = nullptr;
const Event* Entity::sUseEntityEvent = nullptr;

Entity::Entity() = default;

// The releaseModel call runs Entity's own version, since the subclass part is already destroyed.
// The link ids must still be intact here, because detachFromCarrier uses them to find the list
// that names this entity.
Entity::~Entity()
{
    releaseModel();
    detachFromCarrier();
    releaseAttachments();
    useStatusEffect_ = nullptr;
}

void Entity::registerClass()
{
    sClassInfo = gClassInfoRegistry ? gClassInfoRegistry->registerClass("Entity", "Listener", &Entity::registerEvents,
                                                                        &Entity::registerHandlers)
                                    : nullptr;
}

void Entity::registerEvents()
{
    sDeleteEvent = gEventSystem->registerEventType("delete");
    sFadeToEvent = gEventSystem->registerEventType("fadeTo");
}

// Every class has registered its events by now: a creature's "UseEntity" is
// there once creatures exist.
void Entity::registerHandlers()
{
    sClassInfo->addHandler(sDeleteEvent, makeEventHandler(&Entity::deleteNow));
    sClassInfo->addHandler(sFadeToEvent, makeEventHandler(&Entity::fadeStep));
    sUseEntityEvent = gEventSystem->findEventType("UseEntity", true);
}

// ---------------------------------------------------------------- the definition

namespace {

// The keys every entity reads from its definition, read once per entry.
struct EntityDefinitionRecord {
    String modelName;
    bool hasDirection = false;
    int direction = 0;
    float scale = 0.0f;
    DatabaseEntry* useStatusEffect = nullptr;
    float radius = 0.0f;
    String solidType;
    // The name's value, when it needs no report (empty or known).
    bool solidTypeQuiet = true;
    SolidType solidTypeValue = kSolidTypeNormal;
    Color lightColor;
    float lightFalloff = 0.0f;
    bool blocksSight = false;
    bool hidden = false;
    bool hideModel = false;

    void read(const DatabaseEntry& e)
    {
        static const DatabaseKey kModelName("ModelName");
        static const DatabaseKey kInitDirection("InitDirection");
        static const DatabaseKey kScale("Scale");
        static const DatabaseKey kUseStatusEffect("UseStatusEffect");
        static const DatabaseKey kRadius("Radius");
        static const DatabaseKey kSolidType("SolidType");
        static const DatabaseKey kLightColor("LightColor");
        static const DatabaseKey kLightFalloff("LightFalloff");
        static const DatabaseKey kBlocksSight("BlocksSight");
        static const DatabaseKey kHidden("Hidden");
        static const DatabaseKey kHideModel("HideModel");
        modelName = entry_read::readText(e, kModelName);
        const String& directionName = e.getString(kInitDirection);
        // Kept apart from the number, so that an entry without InitDirection leaves the facing
        // alone instead of setting direction 0.
        hasDirection = !directionName.empty();
        if (hasDirection)
            direction = gSimpleDirectionTable.nameToNum(directionName);
        scale = entry_read::readFloat(e, kScale);
        useStatusEffect = entry_read::readEntry(e, kUseStatusEffect);
        radius = entry_read::readFloat(e, kRadius);
        solidType = e.getString(kSolidType);
        solidTypeValue = gSolidTypeTable.nameToNum(solidType, true);
        // A value other than the table's default proves that the name was matched. When the value
        // is the default, the text is compared with the default's own name to tell a real match
        // from a fallback. An unmatched name stays not quiet, and readDefinition then hands the
        // text itself to setSolidType.
        solidTypeQuiet = solidType.empty() || solidTypeValue != gSolidTypeTable.getDefault() ||
                         solidType.compareNoCase(gSolidTypeTable.numToName(solidTypeValue)) == 0;
        lightColor = entry_read::readColor(e, kLightColor);
        lightFalloff = entry_read::readFloat(e, kLightFalloff);
        blocksSight = entry_read::readBool(e, kBlocksSight);
        hidden = entry_read::readBool(e, kHidden);
        hideModel = entry_read::readBool(e, kHideModel);
    }
};

} // namespace

// A null entry changes nothing. Values with a "not given" state (direction, scale, the two hiding
// flags) are applied only when present; the others overwrite what the entity had, even with 0 or
// null.
void Entity::readDefinition(DatabaseEntry* entry)
{
    if (!entry)
        return;
    const EntityDefinitionRecord& record = entry_read::cachedRecord<EntityDefinitionRecord>(*entry);
    // A model chosen by the creator wins over ModelName, so setModelSetByCreator has to be called
    // before the definition is set, as createAttachment does.
    if (!modelSetByCreator_)
        setModel(record.modelName);
    if (record.hasDirection)
        setDirection(record.direction);
    // An absent Scale key reads 0, which here means "keep the current scale".
    if (record.scale != 0.0f)
        setScale(record.scale);
    useStatusEffect_ = record.useStatusEffect;
    setRadius(record.radius);
    if (record.solidTypeQuiet)
        setSolidTypeValue(record.solidTypeValue);
    else
        setSolidType(record.solidType);
    setLight(record.lightColor, record.lightFalloff);
    setBlocksSightFlag(record.blocksSight);
    // These flags are only ever switched on here; an entry with Hidden or HideModel false does not
    // clear a flag set earlier.
    if (record.hidden)
        setEntityFlag(kFlagHiddenEntity, true);
    if (record.hideModel)
        setEntityFlag(kFlagModelHidden, true);
}

// Changes the given bits and keeps the rest of the word: 0x401 with kFlagModelHidden (0x1)
// switched off becomes 0x400.
void Entity::setEntityFlag(uint32_t flag, bool on)
{
    setEntityFlags(on ? getEntityFlags() | flag : getEntityFlags() & ~flag);
}

// ---------------------------------------------------------------- shared-base overrides

void Entity::setPosition(const Position& position)
{
    // Must come before the base stores the new position, because getPosition still gives the old
    // one that the index needs.
    if (gGame)
        gGame->moveInLevelIndex(this, getPosition(), position);
    EntityBase::setPosition(position);
}

void Entity::releaseModel()
{
    if (gServerLink)
        gServerLink->releaseModel(getModelHandle());
    clearModel();
}

// Without a front end the server still needs its models (tags, animations).
// The model is in place before the entity first steps: the idle animation
// starts once it is loaded, and its draw and its events would otherwise move
// the seeded game with the loader thread's pace.
void Entity::requestModel(const String& path, ResourceHandle& handle)
{
    if (gServerLink)
        gServerLink->requestModel(path, handle);
    else if (gResourceSystem)
        gResourceSystem->request(path, handle);
    if (gResourceSystem)
        gResourceSystem->getIfFound(handle);
}

// A front end hears of every model its entities take; without one the held
// slot serves as it is.
bool Entity::shareModel(const String& path, ResourceHandle& handle)
{
    // True leaves the handle untouched for the caller to go on with; false means requestModel has
    // already run on it.
    if (!gServerLink)
        return true;
    requestModel(path, handle);
    return false;
}

void Entity::update(float dt)
{
    EntityBase::update(dt);
    // Cleared last, so the base update still sees the state bits of this step. Subclass code that
    // runs after Entity::update finds them gone.
    clearStateFlags();
}

// ---------------------------------------------------------------- health and use

void Entity::takeDamage(int amount, Entity*, bool, bool)
{
    if (isDead() || hasEntityFlag(kFlagInvulnerable))
        return;
    // Computed in 64 bits so that extreme amounts cannot overflow. Health 10 with damage 25 gives
    // -15 and is stored as 0; a negative amount raises health, limited here by the int range and
    // not by the maximum.
    const int64_t health = static_cast<int64_t>(getHealth()) - amount;
    setHealth(health < 0 ? 0 : static_cast<int>(health > INT32_MAX ? INT32_MAX : health));
}

int Entity::heal(int amount, Entity*, bool show)
{
    if (isDead())
        return 0;
    int64_t sum = static_cast<int64_t>(getHealth()) + amount;
    if (sum < 0)
        sum = 0;
    const int64_t maximum = getMaxHealth();
    int64_t cut = 0;
    // With health 90, maximum 100 and amount 25 the sum is 115: 15 is cut, health becomes 100 and
    // 10 is returned and shown.
    if (sum > maximum) {
        cut = sum - maximum;
        sum = maximum;
    }
    setHealth(static_cast<int>(sum));
    const int added = static_cast<int>(amount - cut);
    if (show && added > 0 && gGame && gGameDefinitions)
        gGame->sendCommandToPlayersNear(String::format("dmg %d +%d", getEntityNumber(), added), getPosition(),
                                        gGameDefinitions->getOnScreenDistance());
    return added;
}

void Entity::use(Entity* user)
{
    // The effect goes to the user, not to this entity. Entity's own addStatusEffect does nothing,
    // so only a user whose class overrides it is affected.
    if (useStatusEffect_ && user)
        user->addStatusEffect(useStatusEffect_, nullptr, 1);
}

void Entity::printDebugInfo()
{
    reportLine("Health %d/%d\n", getHealth(), getMaxHealth());
    if (const Animation* animation = getAnimationRecord(getAnimation()))
        reportLine("Anim name: %s\n", animation->name.c_str());
}

bool Entity::isVisibleTo(Entity* player) const
{
    if (isAlwaysRelevant())
        return true;
    // Only the direct carrier is tested against the view, not a carrier further up the chain.
    Entity* carrier = getCarrier();
    return carrier && gServerLink && gServerLink->isInPlayerView(player, carrier);
}

void Entity::teleportTo(const Position& position)
{
    Position spot = position;
    if (gGame)
        gGame->findFreePosition(position, kFreeSpotRings, spot, this, false, false, true, 0);
    setPosition(spot);
    // The move position follows to the same spot, so no goal from before the teleport remains.
    setMovePosition(spot);
}

void Entity::placeNear(const Position& position)
{
    Position spot = position;
    if (gGame)
        gGame->findFreePosition(position, kFreeSpotRings, spot, this, false, false, true, 0);
    // The call is virtual, so a subclass's teleportTo receives the spot found here; Entity's own
    // version searches once more around it.
    teleportTo(spot);
}

void Entity::onAddedToGame() { relinkAttachments(); }

bool Entity::shouldSave() const
{
    // The link ids are read directly instead of through getCarrier, so the answer does not depend
    // on a game that can look the carrier up.
    int carrier = -1;
    int tag = -1;
    getLinkIds(carrier, tag);
    return carrier == -1;
}

// ---------------------------------------------------------------- plain operations

Covenant* Entity::getCovenant() const { return gGame ? gGame->getCovenant(getCovenantIndex()) : nullptr; }

int Entity::getStat(CharacterStat stat) const
{
    const Covenant* covenant = getCovenant();
    return covenant ? covenant->getBestStat(this, stat) : EntityBase::getStat(stat);
}

Entity* Entity::getCarrier() const
{
    int carrier = -1;
    int tag = -1;
    getLinkIds(carrier, tag);
    return carrier != -1 && gGame ? gGame->getEntity(carrier) : nullptr;
}

float Entity::getHealthFraction() const
{
    // Avoids a division by zero and makes an entity without health count as full.
    if (getMaxHealth() < 1)
        return 1.0f;
    return static_cast<float>(getHealth()) / static_cast<float>(getMaxHealth());
}

float Entity::getAngleTo(const Entity* other) const
{
    if (!other)
        return 0.0f;
    // Wrapping keeps the short way round: a bearing of 170 and a facing of -170 differ by 340,
    // which becomes -20. A null entity gives 0, the same as one straight ahead.
    const Vector2 towards = other->getPosition() - getPosition();
    return Math::wrapAngle(towards.getAngle() - Math::directionToAngle(getDirection()));
}

void Entity::playSound(const String& name, float range, int flags)
{
    if (gGame)
        gGame->playSound(name, getEntityNumber(), getPosition(), range, flags, false);
}

// ---------------------------------------------------------------- delayed events

void Entity::postEvent(Event* event, float delay)
{
    if (gGame)
        gGame->postDelayedEvent(event, this, delay);
    else if (gEventSystem)
        gEventSystem->releaseEvent(event);
}

Event* Entity::findPostedEvent(const Event* type) const
{
    return gGame && type ? gGame->findPostedEvent(this, type) : nullptr;
}

bool Entity::cancelPostedEvents(const Event* type) { return gGame && type && gGame->cancelEvents(type, this); }

// While no "UseEntity" type has been found the stored type is null, and the answer is false.
bool Entity::isUsing() const { return findPostedEvent(sUseEntityEvent) != nullptr; }

void Entity::deleteNow(Event*)
{
    if (gGame)
        gGame->deleteEntity(this, true);
}

// ---------------------------------------------------------------- fades

void Entity::postFade(float target, float step)
{
    Event* event = gEventSystem->createEvent(sFadeToEvent);
    event->writeFloat(target);
    event->writeFloat(step);
    postEvent(event, kFadeStepTime);
}

void Entity::fadeTo(float alpha, float time)
{
    // Without this a queued step of an older fade would go on beside the new one, each pulling the
    // alpha its own way.
    cancelPostedEvents(sFadeToEvent);
    // Written as a negation so that a NaN time also sets the alpha at once.
    if (!(time > 0.0f)) {
        setAlpha(alpha);
        return;
    }
    const float d = alpha - getAlpha();
    if (d == 0.0f)
        return;
    // From alpha 1 to 0 in 0.5 seconds the step is 0.05 * -1 / 0.5 = -0.1, about ten steps.
    postFade(alpha, kFadeStepTime * d / time);
}

void Entity::fadeStep(Event* event)
{
    const float target = event->readFloat();
    const float step = event->readFloat();
    const float a = getAlpha() + step;
    // The sign of the step tells which side of the target counts as arrived. A step of 0 also ends
    // the fade, since it would otherwise post itself forever. On arrival the exact target is set,
    // so overshoot and rounding leave no trace.
    const bool finished = (step < 0.0f && a <= target) || (step > 0.0f && a >= target) || step == 0.0f;
    if (finished) {
        setAlpha(target);
        return;
    }
    postFade(target, step);
    setAlpha(Math::forceRange(0.0f, 1.0f, true, a));
}

// The deletion has its own event and does not wait for the fade: a later fadeTo replaces the fade
// but leaves the deletion queued.
void Entity::fadeOutAndDelete(float time)
{
    fadeTo(0.0f, time);
    postEvent(gEventSystem->createEvent(sDeleteEvent), time);
}
