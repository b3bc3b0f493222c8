/*
 * Holds what game entities share: place and facing, sight, light, mesh mask, model and animation.
 * Setting a model goes through setModelHandle, which resets the animation state; updateModel then
 * starts idle once the model is loaded and advances it each step. playAnimation decides by
 * priority whether a new animation may start, and advanceAnimation moves the time, handles the end
 * by loop mode and reports the frames passed through onAnimationEvent. Model and animation lookups
 * are cached and must be forgotten whenever the model changes.
 */
#include "game/defs/EntityBase.h"

#include <cmath>

#include "engine/core/RandomSystem.h"
#include "engine/core/Report.h"
#include "engine/files/FileSystem.h"
#include "engine/resources/ResourceSystem.h"
#include "game/defs/GameDefinitions.h"
#include "game/defs/ItemBase.h"
#include "game/defs/SkillBase.h"
#include "render/model/ModelPose.h"
#include "render/model/ModelResource.h"
#include "render/model/ModelSupport.h"

namespace {

// Where a held or finished animation rests: inside its last frame.
constexpr float kLastFrameInset = 0.01f;

// The whole frame a time lies in; -1 before the first, and never more than a
// frame count can be, so it is safe to count with.
int frameAt(float time)
{
    // Written as a negated comparison so that a time that is not a number also gives -1.
    if (!(time >= 0.0f))
        return -1;
    // Converting a float outside int's range is undefined in C++, so huge and infinite times stop
    // here.
    if (time >= 1.0e9f)
        return 1000000000;
    return static_cast<int>(std::floor(time));
}

// playAnimation does not let its interrupt argument break into an animation of one of these
// priorities.
bool isClientSidePriority(int priority)
{
    return priority == kAnimationPriorityClientSideIdle || priority == kAnimationPriorityClientSideIdleStealth ||
           priority == kAnimationPriorityClientSideMovement;
}

} // namespace

EntityBase::EntityBase() : position_(-1, Vector2()), movePosition_(-1, Vector2()) {}

EntityBase::~EntityBase() = default;

// ---------------------------------------------------------------- virtual operations

void EntityBase::setMovePosition(const Position& position)
{
    movePosition_.level = position.level;
    movePosition_.x = position.x;
    movePosition_.y = position.y;
    movePosition_.snapToGrid();
}

void EntityBase::requestModel(const String&, ResourceHandle&) {}

void EntityBase::updateModel(float dt)
{
    // setModelHandle leaves animation_ at -1 and the model may still be loading, so this is tried
    // each step until the model is there and idle has started.
    if (animation_ == -1 && gResourceSystem && gResourceSystem->isLoaded(model_, true))
        playIdleAnimation();
    advanceAnimation(dt);
}

void EntityBase::addNearbyBlockers(CollisionMap&, const Vector2&, int) {}

int EntityBase::getStat(CharacterStat) const { return 0; }

void EntityBase::onAnimationEvent(int, int, int) {}

bool EntityBase::canAttack(const SkillEntity*) const { return true; }

void EntityBase::playIdleAnimation()
{
    // Static because findAnimationIndex remembers the address of the AnimationName as a key; the
    // object has to outlive the lookups.
    static const AnimationName kIdle("idle");
    playAnimationByName(kIdle, kAnimationPriorityIdle, kAnimationLoop, false, false);
}

void EntityBase::applySkill(SkillBase*) {}

int EntityBase::getEquippedItemRequirement(EquipedLocation slot) const
{
    // The item lookup is not const for the entities that own items.
    const ItemBase* item = const_cast<EntityBase*>(this)->getItem(kInventoryGroupIndexEquipment, slot);
    return item ? item->itemRequirement : -1;
}

// ---------------------------------------------------------------- place and facing

float EntityBase::getDistance(const SkillEntity* other, bool minusRadii) const
{
    if (!other)
        return kNoDistance;
    float distance = (position_ - other->getPosition()).length();
    if (minusRadii) {
        // Skill rules know entities only as SkillEntity; every one of them is an entity.
        const auto* entity = dynamic_cast<const EntityBase*>(other);
        // Overlapping entities get a negative distance: centres 50 apart with radii of 30 each
        // give -10.
        distance -= radius_ + (entity ? entity->radius_ : 0.0f);
    }
    return distance;
}

float EntityBase::getDistance(const EntityBase* other, bool minusRadii) const
{
    if (!other)
        return kNoDistance;
    float distance = (position_ - other->position_).length();
    if (minusRadii)
        distance -= radius_ + other->radius_;
    return distance;
}

bool EntityBase::isInRange(const EntityBase* other, const SkillBase* skill) const
{
    if (!other)
        return false;
    // A skill with a definition decides by its own rule; the reach in grid cells below serves only
    // when there is none.
    if (const SkillDefinition* definition = skill ? skill->getDefinition() : nullptr)
        return definition->isTargetInRange(this, other);
    const float gridSize = gGameDefinitions ? gGameDefinitions->getGridSize() : 0.0f;
    // Strictly less than the reach. Without the game definitions the grid size is 0, so only
    // entities that overlap are in range.
    return kReachCells * gridSize > getDistance(other, true);
}

void EntityBase::faceTowards(const Position& target, bool away)
{
    const Direction d = (target - position_).getDirection();
    // There are eight directions, and four steps on is the opposite one: 6 becomes (6 + 4) % 8 =
    // 2.
    direction_ = away ? (d + 4) % 8 : d;
}

void EntityBase::faceEntity(const EntityBase* other, bool away)
{
    // An entity has no direction to itself, so the facing stays as it was.
    if (!other || other == this)
        return;
    faceTowards(other->position_, away);
}

// ---------------------------------------------------------------- collision and sight

void EntityBase::setSolidType(const String& typeName) { solidType_ = gSolidTypeTable.nameToNum(typeName, false, true); }

bool EntityBase::blocksSight(bool ignoreState) const
{
    // Unless the state is ignored, only an entity that is solid now and of the normal solid type
    // can block sight; after that either its own flag or its model is enough.
    if (!ignoreState && (!solid_ || solidType_ != kSolidTypeNormal))
        return false;
    if (blocksSightFlag_)
        return true;
    const ModelResource* model = getModel();
    return model && model->blocksSight;
}

// ---------------------------------------------------------------- plain state

float EntityBase::getDamagePerSecond()
{
    return gGameDefinitions ? gGameDefinitions->getDamagePerSecond(getStats()) : 0.0f;
}

void EntityBase::setLight(const Color& color, float falloff)
{
    lightColor_ = color;
    lightFalloff_ = falloff;
}

void EntityBase::getLight(Color& color, float& falloff) const
{
    color = lightColor_;
    falloff = lightFalloff_;
}

void EntityBase::setLinkIds(int entity, int tag)
{
    linkEntity_ = entity;
    linkTag_ = tag;
}

void EntityBase::getLinkIds(int& entity, int& tag) const
{
    entity = linkEntity_;
    tag = linkTag_;
}

const BitArray& EntityBase::getMeshMask() const
{
    // One all-visible mask serves every entity that has not set its own, which is why it must not
    // be written to.
    static const BitArray kAllShown(kMeshMaskSize, true);
    return meshMaskMade_ ? meshMask_ : kAllShown;
}

void EntityBase::setMeshMask(const BitArray& mask)
{
    meshMask_ = mask;
    meshMaskMade_ = true;
}

void EntityBase::setMeshVisible(int mesh, bool visible)
{
    const BitArray& mask = getMeshMask();
    if (mesh < 0 || mesh >= mask.count())
        return;
    // The shared mask is copied into the entity's own before the first change; without this the
    // write below would go to a mask not yet filled.
    if (!meshMaskMade_)
        setMeshMask(mask);
    meshMask_[static_cast<size_t>(mesh)] = visible;
}

// ---------------------------------------------------------------- model

void EntityBase::setModel(const String& modelFile)
{
    if (modelFile.empty())
        return;
    String path = modelFile;
    FileSystem::addDirectoryPrefix("Models", path);
    // Naming the current model again, in whatever case, keeps its animation running. The test
    // needs a valid handle, so a model that was not found is looked for again.
    if (model_.isValid() && path.compareNoCase(modelName_) == 0)
        return;
    // Fetching a file that is not there ends the program, so a model that a
    // definition names wrongly is reported here and the entity has none. A
    // model already loaded needs no look at the disk (many entities share one).
    ResourceHandle handle;
    const bool known = gResourceSystem && gResourceSystem->isLoadedAndFound(path);
    if (!known && gFileSystem && !gFileSystem->fileExists(path))
        reportError("Couldn't find model %s\n", path.c_str());
    else
        requestModel(path, handle);
    // After a missing file the handle is still invalid, so an entity that had a model loses it
    // here. modelName_ takes the requested path either way.
    setModelHandle(handle);
    modelName_ = path;
}

namespace {

// A slot under another spelling than the full path, or one not found, goes
// the way of a name.
bool takenAsItIs(const ResourceHandle& handle, const String& name)
{
    // Uses gResourceSystem without testing it, so callers must do that first, as both do.
    return FileSystem::hasDirectoryPrefix("Models", name) && gResourceSystem->getIfFound(handle);
}

} // namespace

// Works out the name and the direct flag once, so that many entities can take the same model
// without repeating it. The unload count recorded here tells setModel whether they still hold.
void HeldModel::hold(const ResourceHandle& model)
{
    handle = model;
    unloads = ResourceSystem::getUnloadCount();
    name = handle.isValid() && gResourceSystem ? gResourceSystem->getName(handle) : String();
    direct = handle.isValid() && gResourceSystem && takenAsItIs(handle, name);
}

void EntityBase::setModel(const ResourceHandle& held)
{
    if (!held.isValid() || !gResourceSystem)
        return;
    const String name = gResourceSystem->getName(held);
    takeModel(held, name, takenAsItIs(held, name));
}

void EntityBase::setModel(const HeldModel& held)
{
    if (!held.handle.isValid() || !gResourceSystem)
        return;
    // An unload since hold may have changed what the slot contains, so the stored name and flag
    // are dropped and worked out afresh from the handle.
    if (held.unloads != ResourceSystem::getUnloadCount())
        setModel(held.handle);
    else
        takeModel(held.handle, held.name, held.direct);
}

void EntityBase::takeModel(const ResourceHandle& held, const String& name, bool direct)
{
    if (!direct) {
        setModel(name);
        return;
    }
    if (model_.isValid() && name.compareNoCase(modelName_) == 0)
        return;
    ResourceHandle requested;
    // When shareModel agrees, the held handle is used as it is; otherwise the entity takes
    // whatever handle shareModel left in requested.
    setModelHandle(shareModel(name, requested) ? held : requested);
    modelName_ = name;
}

void EntityBase::setModelHandle(const ResourceHandle& handle)
{
    // The same slot means the same model, so the running animation and the cached lookups stay
    // untouched.
    if (handle.getIndex() == model_.getIndex())
        return;
    // Sent before anything is reset, so a listener still sees the old model and animation.
    // Clearing eventAnimation_ afterwards keeps the next step from reporting the same end again.
    if (eventAnimation_ != -1)
        onAnimationEvent(eventAnimation_, kAnimationEventEnded, -1);
    model_ = handle;
    forgetAnimationLookups();
    modelKept_ = nullptr;
    blendTime_ = 0.0f;
    animationTime_ = 0.0f;
    animation_ = -1;
    blendAnimation_ = -1;
    eventAnimation_ = -1;
    overheadExtent_ = Vector2(64.0f, 64.0f);
}

// Leaves the animation fields as they are; playAnimation and advanceAnimation both stop at the
// invalid handle.
void EntityBase::clearModel()
{
    model_ = ResourceHandle();
    modelName_.clear();
    forgetAnimationLookups();
    modelKept_ = nullptr;
}

ModelResource* EntityBase::getModel() const
{
    // Figures ask for their model several times a step; the handle holds it,
    // so only an unload or a reload anywhere makes it look again.
    const uint64_t unloads = ResourceSystem::getUnloadCount();
    // A null result is never relied on, so a model that is not available yet is asked for again at
    // each call until it is.
    if (!modelKept_ || modelKeptUnloads_ != unloads || modelKeptSystem_ != gResourceSystem) {
        modelKept_ = resourceOf<ModelResource>(model_);
        modelKeptUnloads_ = unloads;
        modelKeptSystem_ = gResourceSystem;
    }
    return modelKept_;
}

Animation* EntityBase::getAnimationRecord(int index) const
{
    const ModelResource* model = getModel();
    return model ? model->getAnimation(index) : nullptr;
}

int EntityBase::findAnimationIndex(const String& animationName) const
{
    return findAnimationIndex(animationName, nullptr);
}

int EntityBase::findAnimationIndex(const AnimationName& name) const { return findAnimationIndex(name.text, &name); }

int EntityBase::findAnimationIndex(const String& animationName, const AnimationName* key) const
{
    if (animationName.empty())
        return -1;
    const ModelResource* model = getModel();
    if (!model)
        return -1;
    // The model is compared first, because an index means nothing in another model. Then an equal
    // key address saves the text comparison; a match by text stores the caller's key, so the same
    // AnimationName hits by address next time.
    auto holds = [&](AnimationLookup& lookup) {
        if (lookup.model != model)
            return false;
        if (key && lookup.key == key)
            return true;
        if (lookup.name != animationName)
            return false;
        lookup.key = key;
        return true;
    };
    int slot = lookupNewest_;
    if (!holds(lookups_[slot])) {
        // The two slots are 0 and 1, and the XOR picks the other. If neither holds the name, the
        // one not used last is overwritten, so two names asked for in turn both stay cached.
        slot ^= 1;
        AnimationLookup& other = lookups_[slot];
        if (!holds(other)) {
            model->countAnimations(animationName, other.first, other.count);
            other.model = model;
            other.name = animationName;
            other.key = key;
        }
        lookupNewest_ = slot;
    }
    const AnimationLookup& lookup = lookups_[slot];
    // The draw as the model's own random choice takes it, one among the matches.
    if (lookup.count == 0)
        return -1;
    // Only the first match and the number of matches are cached, never the pick, so repeated calls
    // can return different variants of one name. With first 4 and count 3, a pick of 0 returns 4
    // at once, and a pick of 2 has the model search on from 4.
    const int pick = RandomSystem::randomInt(lookup.count, getRandomStream());
    if (pick == 0 && lookup.first < model->getAnimationCount())
        return lookup.first;
    return model->findAnimationFrom(animationName, lookup.first, pick);
}

void EntityBase::forgetAnimationLookups() const
{
    // Clearing the model is enough, since a lookup with another model is refused before its name
    // or key is read.
    for (AnimationLookup& lookup : lookups_)
        lookup.model = nullptr;
}

Animation* EntityBase::findAnimationRecord(const String& animationName) const
{
    // Goes through the random pick, so where several animations share the name two calls may give
    // different records.
    return getAnimationRecord(findAnimationIndex(animationName));
}

int EntityBase::getTagIndex(const String& pointName) const
{
    const ModelResource* model = getModel();
    return model ? model->findPoint(pointName) : -1;
}

// ---------------------------------------------------------------- animation

bool EntityBase::playAnimation(int index, int priority, int loopValue, bool force, bool interrupt)
{
    if (!model_.isValid())
        return false;
    // Asking for the running animation does not restart it. Its priority can only rise, and never
    // to Override, while the loop mode is replaced; the result is false although the animation
    // goes on playing.
    if (index == animation_ && !force) {
        if (priority > animationPriority_ && priority != kAnimationPriorityOverride)
            animationPriority_ = priority;
        loopValue_ = loopValue;
        return false;
    }
    // An interrupt counts as force unless a client-side animation is running; that one gives way
    // only by the priority rules or to a caller's own force.
    if (interrupt && !isClientSidePriority(animationPriority_))
        force = true;
    // Override always starts, and nothing blocks a server-driven animation.
    if (priority <= animationPriority_ && animationPriority_ != kAnimationPriorityServerControlled && !force &&
        priority != kAnimationPriorityOverride && animation_ != -1)
        return false;
    // Fetched before any field changes, so an index without a record leaves the current animation
    // running.
    const Animation* record = getAnimationRecord(index);
    if (!record)
        return false;

    animationPriority_ = priority;
    // Must come before the new index and time are set, because it copies the old ones as the start
    // of the blend.
    leaveAnimation();
    animationTime_ = 0.0f;
    animation_ = index;
    animationFrames_ = record->getNumFrames();
    animationFps_ = record->getFps();
    matchMoveSpeed_ = record->matchMoveSpeed;
    if (record->matchAttackSpeed) {
        // One cycle lasts AttackSpeed milliseconds.
        const float cycle = static_cast<float>(getStat(kCharacterStatAttackSpeed)) * 0.001f * animationFps_;
        // With 20 frames at 30 fps and an attack speed of 500, cycle is 15 frames and the rate
        // becomes 30 x 20 / 15 = 40 fps, which plays 20 frames in half a second. A stat of 0 keeps
        // the record's own rate.
        if (cycle > 0.0f)
            animationFps_ *= static_cast<float>(animationFrames_) / cycle;
    }
    if (matchMoveSpeed_)
        animationMoveDistance_ = record->getMoveSpeed();
    // Marks the animation as not yet shown until advanceAnimation has run; leaveAnimation relies
    // on it to choose where a blend starts.
    animationStarted_ = true;
    ++animationCounter_;
    finished_ = false;
    held_ = false;
    loopValue_ = loopValue;
    return true;
}

bool EntityBase::playAnimationByName(const String& animationName, int priority, int loopValue, bool force,
                                     bool interrupt)
{
    if (!model_.isValid() || animationName.empty())
        return false;
    return playAnimation(findAnimationIndex(animationName), priority, loopValue, force, interrupt);
}

bool EntityBase::playAnimationByName(const AnimationName& name, int priority, int loopValue, bool force, bool interrupt)
{
    if (!model_.isValid() || name.text.empty())
        return false;
    return playAnimation(findAnimationIndex(name), priority, loopValue, force, interrupt);
}

void EntityBase::leaveAnimation()
{
    // An animation started in this step was never shown, so the blend keeps
    // coming from the one before it.
    if (animation_ != -1 && !animationStarted_) {
        blendAnimation_ = animation_;
        blendTime_ = animationTime_;
    }
}

void EntityBase::stopAnimation()
{
    leaveAnimation();
    // With no animation and no priority left, nothing can hold idle back in playAnimation. If idle
    // cannot start, animation_ stays -1 and updateModel tries again.
    animation_ = -1;
    animationPriority_ = kAnimationPriorityNone;
    playIdleAnimation();
}

void EntityBase::stopAnimationByName(const String& animationName)
{
    if (isPlayingAnimation(animationName))
        stopAnimation();
}

bool EntityBase::isPlayingAnimation(const String& animationName) const
{
    const Animation* record = animation_ != -1 ? getAnimationRecord(animation_) : nullptr;
    return record && record->name.compareNoCase(animationName) == 0;
}

// finished_ is also set when a looping animation wraps, so such a one counts as over for that
// step, until the next advance clears the flag.
bool EntityBase::isAnimationOver(int index) const { return finished_ || animation_ != index; }

void EntityBase::advanceAnimation(float dt)
{
    finished_ = false;
    if (!model_.isValid() || frozen_)
        return;
    if (canAnimate() && animation_ != -1 && animationFrames_ > 0) {
        float rate = animationFps_;
        const float moveSpeed = matchMoveSpeed_ ? getMoveSpeed() : 0.0f;
        // The rate follows the real speed so that steps match the ground covered: 30 fps with a
        // distance of 100 and a speed of 150 plays at 45 fps. A speed of 0 keeps the plain rate.
        if (matchMoveSpeed_ && animationMoveDistance_ > 0.0f && moveSpeed > 0.0f)
            rate *= moveSpeed / animationMoveDistance_;
        const float time = animationTime_ + dt * rate;
        // A step that is not a number leaves the animation where it was.
        if (!std::isnan(time))
            animationTime_ = time;
        const float frames = static_cast<float>(animationFrames_);
        if (frameAt(animationTime_) >= animationFrames_) {
            blendAnimation_ = animation_;
            // The blend starts inside the last frame, at 19.99 for 20 frames.
            blendTime_ = frames - kLastFrameInset;
            if (loopValue_ == kAnimationLoop) {
                // All whole cycles at once, however long the step.
                animationTime_ = wrapAnimationTime(animationTime_, animationFrames_);
            } else if (loopValue_ == kAnimationHold) {
                held_ = true;
                animationTime_ = frames - kLastFrameInset;
            } else {
                // The frames the step ran past are still reported before the
                // animation makes way for idle.
                if (eventAnimation_ == animation_ && !animationStarted_) {
                    // With 20 frames and a last reported time of 17.2, frames 18 and 19 are still
                    // sent. Moving eventTime_ to 19 then records them as reported.
                    fireFrameEvents(frameAt(eventTime_ + 1.0f), animationFrames_ - 1);
                    eventTime_ = static_cast<float>(animationFrames_ - 1);
                }
                // Left at its last frame, not past it.
                animationTime_ = frames - kLastFrameInset;
                // Comes after the time is set, because leaveAnimation copies that time into the
                // blend and playAnimation then resets it to 0.
                stopAnimation();
            }
            // Set after stopAnimation, since starting idle clears the flag and callers would miss
            // the end.
            finished_ = true;
        }
    }
    // Cleared before the events go out, so an animation that a listener starts keeps its mark and
    // still counts as not shown.
    animationStarted_ = false;
    fireAnimationEvents();
    // Remembers what has been reported up to now; the next step compares against this pair to find
    // the frames passed since.
    eventAnimation_ = animation_;
    eventTime_ = animationTime_;
    if (blendAnimation_ == -1)
        blendAnimation_ = animation_;
}

void EntityBase::fireFrameEvents(int first, int last)
{
    if (!hearsAnimationEvents())
        return;
    // Only frames the animation has: a time set from outside may lie anywhere.
    if (first < 0)
        first = 0;
    if (last > animationFrames_ - 1)
        last = animationFrames_ - 1;
    // When first lies beyond last, as in a step that stays within one frame, nothing is sent.
    for (int frame = first; frame <= last; ++frame)
        onAnimationEvent(animation_, kAnimationEventFrame, frame);
}

void EntityBase::fireAnimationEvents()
{
    if (!hearsAnimationEvents())
        return;
    const int previous = eventAnimation_;
    const int current = animation_;
    if (previous == -1 && current == -1)
        return;
    if (previous == current) {
        // From 3.4 to 6.1 the frames 4, 5 and 6 are sent; frame 3 went out earlier. A smaller time
        // means a wrap: from 18.5 to 1.2 in 20 frames sends 19, then 0 and 1.
        if (animationTime_ >= eventTime_) {
            fireFrameEvents(frameAt(eventTime_ + 1.0f), frameAt(animationTime_));
        } else {
            // It looped: the rest of the last cycle, then the new one.
            fireFrameEvents(frameAt(eventTime_ + 1.0f), animationFrames_ - 1);
            fireFrameEvents(0, frameAt(animationTime_));
        }
        return;
    }
    // The end of the old animation is reported before the start of the new one, so a listener
    // never has two open at once.
    if (previous != -1)
        onAnimationEvent(previous, kAnimationEventEnded, -1);
    if (current != -1)
        onAnimationEvent(current, kAnimationEventStarted, -1);
    // After construction or a model change only the start is reported.
    if (previous != -1 && current != -1)
        fireFrameEvents(0, frameAt(animationTime_));
}
