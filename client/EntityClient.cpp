/*
 * Turns the server's entity records into entities that move and can be drawn. EntityRecord::read
 * decodes and checks a record without touching an entity; apply then copies it in, merges the
 * status effects and passes the position to setNetworkPosition, which sets the speed that
 * moveTowardsTarget spends in each update. Scale, alpha and world transforms are worked out when
 * asked for, through the chain of links, so that what hangs on a bearer follows it. Points on
 * models count only once the loader has the model; until then the plain world transform serves.
 */
#include "client/EntityClient.h"

#include <cmath>

#include "client/GameClient.h"
#include "client/StatusEffectClient.h"
#include "client/WorldMap.h"
#include "engine/core/Math.h"
#include "engine/data/PackedData.h"
#include "engine/data/PackedForms.h"
#include "engine/database/Database.h"
#include "engine/resources/ResourceSystem.h"
#include "game/defs/GameDefinitions.h"
#include "game/world/World.h"
#include "net/ClientSystem.h"
#include "net/transport/NetTypes.h"
#include "render/LightingSystem.h"
#include "render/model/ModelResource.h"
#include "render/model/Skin.h"

// Entry i is the body location of the record's shown item i, so shownItems[2] goes to location 4.
// Values must stay below kVisibleItems, since apply uses them as locations.
const int EntityClient::kShownItemLocations[EntityRecord::kShownItems] = {0, 2, 4, 5, 6, 7, 8, 9, 14, 15};

namespace {

constexpr int kItemRarities = 8;

bool finite(float v) { return std::isfinite(v); }

// A position the client can stand an entity on: finite, and on a level the world has.
bool holdable(const Position& p)
{
    // With five levels, -1 to 4 pass. Level -1 needs no world, and before there is a world the
    // upper bound is not tested.
    if (!finite(p.x) || !finite(p.y) || p.level < -1)
        return false;
    return p.level == -1 || !gWorld || p.level < gWorld->getLevelCount();
}

} // namespace

bool EntityRecord::read(PackedData& s, int type)
{
    // The reads name no fields, so their order and widths are the format itself: a change here has
    // to be matched by the sender, or every later value shifts.
    definition = s.readInt(32);
    flags = s.readUInt(32);
    solid = s.readBool();
    covenant = s.readInt(32);
    position = readPackedPosition(s);
    movePosition = readPackedPosition(s);
    linkEntity = s.readInt(12);
    linkTag = s.readInt(32);
    light.r = s.readFloat();
    light.g = s.readFloat();
    light.b = s.readFloat();
    falloff = s.readFloat();
    lightOffset = readPackedVector2(s);
    model = s.readInt(32);
    health = s.readInt(32);
    maxHealth = s.readInt(32);
    animation = s.readInt(32);
    loop = static_cast<int>(s.readUInt(2));
    sequence = s.readInt(32);
    facing = readPackedDirection(s);
    scale = s.readFloat();
    alpha = s.readFloat();
    s.readBoolArray(mesh, true);
    alwaysOnMap = s.readBool();
    const int effects = s.beginReadArray();
    // Tested before the loop, so a wild count never makes it push entries: 64 effects pass, 65 or
    // a negative count mark the stream bad.
    if (s.isBad() || effects < 0 || effects > kMaxStatusEffects || mesh.count() > kMaxMeshBits) {
        s.markBad("entity record");
        return false;
    }
    // The record may have been read into before; without this the old effects would stay in front
    // of the new ones.
    statusEffects.clear();
    for (int i = 0; i < effects && !s.isBad(); ++i) {
        const int definitionIndex = s.readInt(32);
        const int effectLevel = s.readInt(32);
        statusEffects.push_back({definitionIndex, effectLevel});
    }
    s.endReadArray();
    // A NaN makes ordinary range comparisons false and would slip through them into the smoothing
    // and drawing, hence a test of its own for each float.
    const bool floats = finite(light.r) && finite(light.g) && finite(light.b) && finite(falloff) &&
                        finite(lightOffset.x) && finite(lightOffset.y) && finite(scale) && finite(alpha);
    if (s.isBad() || !floats || !holdable(position) || !holdable(movePosition) || linkEntity < -1) {
        s.markBad("entity record");
        return false;
    }
    switch (type) {
    case kNetworkObjectTypeActor:
    case kNetworkObjectTypePlayerEntity:
        for (int& item : shownItems)
            item = s.readInt(32);
        power = s.readInt(32);
        maxPower = s.readInt(32);
        if (type == kNetworkObjectTypeActor) {
            moveSpeed = s.readInt(32);
            equipmentFlag = s.readBool();
            rarity = s.readInt(32);
            s.readIntArray(quests);
            nameSeed = s.readUInt(32);
            level = s.readInt(32);
            // A rarity out of range falls back to 0 and the record lives on, while too many quests
            // fail it.
            if (rarity < 0 || rarity >= kMonsterRarityCount)
                rarity = 0;
            if (quests.count() > kMaxQuests) {
                s.markBad("entity quests");
                return false;
            }
        }
        break;
    case kNetworkObjectTypeChest: kindFlag = s.readBool(); break;
    case kNetworkObjectTypeGate:
        gateDestination = readPackedPosition(s);
        if (!holdable(gateDestination)) {
            s.markBad("gate destination");
            return false;
        }
        break;
    case kNetworkObjectTypeProjectile:
        kindFlag = s.readBool();
        sourceEntity = s.readInt(12);
        sourceTag = s.readInt(32);
        targetEntity = s.readInt(12);
        targetTag = s.readInt(32);
        projectileHeight = s.readFloat();
        if (!finite(projectileHeight)) {
            s.markBad("projectile height");
            return false;
        }
        break;
    case kNetworkObjectTypeItemGround: {
        // What follows depends on the kind of entry the record names.
        const DatabaseEntry* entry = gDatabase ? gDatabase->getEntry(definition) : nullptr;
        // The entry's type decides whether another 32 bits are taken from the stream, so both
        // sides must find the same type under this definition to stay in step.
        const int kind = entry ? entry->getType() : -1;
        if (kind == kDatabaseEntryTypeItem || kind == kDatabaseEntryTypeMoney || kind == kDatabaseEntryTypeQuestItem)
            groundValue = s.readInt(32);
        // Only an item's value is a rarity: 8 becomes 0 here, while a money amount of 8 or a quest
        // item's entry 8 is kept.
        if (kind == kDatabaseEntryTypeItem && (groundValue < 0 || groundValue >= kItemRarities))
            groundValue = 0;
        break;
    }
    default: break;
    }
    // The reads for the kind came after the last common check, so a stream that ended among them
    // is caught here.
    return !s.isBad();
}

void EntityClient::apply(const EntityRecord& r, int type, bool isNew)
{
    networkType_ = type;
    // Comes first because a changed definition sets the entity up from its entry; the record's own
    // values are then laid over that. The ItemGround case below also relies on getDefinition()
    // being the new one.
    setDefinition(r.definition);
    setStateFlags(r.flags);
    setSolid(r.solid);
    setCovenantIndex(r.covenant);
    setMovePosition(r.movePosition);
    setLinkIds(r.linkEntity, r.linkTag);
    setLight(r.light, r.falloff);
    setExtra(r.lightOffset);
    // The server names models by the shared handles; -1 leaves the model (a
    // class's, set up from the entry), and a handle it never named is no name.
    if (r.model != -1 && r.model != modelIndex_) {
        modelIndex_ = r.model;
        const String name = gClientSystem ? gClientSystem->getHandleName(r.model) : String();
        if (!name.empty())
            setModel(name);
    }
    setMaxHealth(r.maxHealth);
    // A new maximum below the health lowers the health.
    setHealth(r.maxHealth > 0 && r.health > r.maxHealth ? r.maxHealth : r.health);
    if (r.animation >= 0) {
        // Compares with the old sequence_, so it must run before that is overwritten below.
        // Animation 3 sent with sequence 7 and then with 8 asks for a replay; sent twice with 7 it
        // does not.
        const bool replay = r.animation == getAnimation() && r.sequence != sequence_;
        // A started animation is held for one canAnimate call. Gates are left out: animateGate
        // chooses their animation in each update.
        if (playAnimation(r.animation, isGate_ ? 2 : 14, r.loop, replay, true) && !isGate_)
            holdFirstFrame_ = true;
    }
    sequence_ = r.sequence;
    setDirection(r.facing);
    setScale(r.scale);
    setAlpha(r.alpha);
    setMeshMask(r.mesh);
    setAlwaysRelevant(r.alwaysOnMap);
    mergeStatusEffects(r.statusEffects);
    switch (type) {
    case kNetworkObjectTypeActor:
    case kNetworkObjectTypePlayerEntity:
        for (int i = 0; i < EntityRecord::kShownItems; ++i)
            setVisibleItem(kShownItemLocations[i], r.shownItems[i], false);
        power_ = r.power;
        maxPower_ = r.maxPower;
        if (type == kNetworkObjectTypeActor) {
            moveSpeed_ = static_cast<float>(r.moveSpeed);
            equipmentFlag_ = r.equipmentFlag;
            rarity_ = r.rarity;
            quests_ = r.quests;
            setNameSeed(r.nameSeed);
            level_ = r.level;
        }
        break;
    case kNetworkObjectTypeChest: isUsable_ = r.kindFlag; break;
    case kNetworkObjectTypeGate:
        gateDestination_ = r.gateDestination;
        if (gWorldMap)
            gWorldMap->recordGate(r.position, gateDestination_.level);
        break;
    case kNetworkObjectTypeProjectile:
        projectileLinked_ = r.kindFlag;
        sourceEntity_ = r.sourceEntity;
        sourceTag_ = r.sourceTag;
        targetEntity_ = r.targetEntity;
        targetTag_ = r.targetTag;
        setHeight(r.projectileHeight);
        break;
    case kNetworkObjectTypeItemGround: {
        const int kind = getDefinition() ? getDefinition()->getType() : -1;
        if (kind == kDatabaseEntryTypeItem)
            itemRarity_ = r.groundValue;
        else if (kind == kDatabaseEntryTypeMoney)
            moneyAmount_ = r.groundValue;
        else if (kind == kDatabaseEntryTypeQuestItem) {
            // A found entry implies that gDatabase is there, which is why the archetype lookup
            // below uses it without another test. An area is its own archetype; other entries name
            // theirs by key.
            questItemEntry_ = r.groundValue >= 0 && gDatabase ? gDatabase->getEntry(r.groundValue) : nullptr;
            questItemArchetype_ = nullptr;
            if (questItemEntry_)
                questItemArchetype_ = questItemEntry_->getType() == kDatabaseEntryTypeArea
                                          ? questItemEntry_
                                          : gDatabase->findEntry(questItemEntry_->getString("Archetype"));
        }
        // On the ground an item always shows its own model.
        setVisibleItem(kEquipedLocationHandPrimary, r.definition, true);
        break;
    }
    default: break;
    }
    // This only sets the target for a known entity. For a new one snapToTarget follows, and it
    // needs the direction stored above to turn at once.
    setNetworkPosition(r.position);
    if (isNew)
        snapToTarget();
}

EntityClient::EntityClient() = default;

EntityClient::~EntityClient()
{
    // The entity owns its effects, so pointers obtained through collectStatusEffects or
    // getStatusEffects must not be kept beyond its life.
    for (StatusEffectClient* effect : statusEffects_)
        delete effect;
}

// Works in three passes: clear every mark, mark or make one effect per sent pair, then remove what
// stayed unmarked. With two effects of definition 7 at level 1 and only one such pair sent, the
// first is kept and the second goes.
void EntityClient::mergeStatusEffects(const Array<std::pair<int, int>>& sent)
{
    for (StatusEffectClient* effect : statusEffects_)
        effect->seen = false;
    for (const auto& [definition, effectLevel] : sent) {
        StatusEffectClient* match = nullptr;
        // An effect already marked is passed over, so two equal pairs need two objects and cannot
        // both claim the same one.
        for (StatusEffectClient* effect : statusEffects_)
            if (!effect->seen && effect->getDefinitionIndex() == definition && effect->level == effectLevel) {
                match = effect;
                break;
            }
        if (!match) {
            DatabaseEntry* entry = gDatabase ? gDatabase->getEntry(definition) : nullptr;
            // A champion's enhancements come among its public effects: the effect icons show them.
            if (!entry || (entry->getType() != kDatabaseEntryTypeStatusEffect &&
                           entry->getType() != kDatabaseEntryTypeMonsterEnhancement))
                continue;
            match = new StatusEffectClient;
            match->loadWithLevel(entry, effectLevel);
            statusEffects_.push_back(match);
        }
        match->seen = true;
    }
    // The index stays put after a removal, because the next effect has slid into the same place.
    for (size_t i = 0; i < statusEffects_.size();) {
        StatusEffectClient* effect = statusEffects_[i];
        if (effect->seen) {
            ++i;
            continue;
        }
        // Must come before the delete: it reads the lost effect and compares it with the others
        // still in the list.
        considerLostSound(effect);
        delete effect;
        statusEffects_.erase(statusEffects_.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

void EntityClient::considerLostSound(const StatusEffectClient* lost) const
{
    if (!gGameClient || getEntityNumber() != gGameClient->getLocalEntityNumber())
        return;
    // The loss stays silent while a surviving effect of type 1 to 4 matches the same group.
    // Effects waiting for their own removal are unmarked and do not count as survivors.
    if (!lost->alwaysPlayLostEffectSound)
        for (const StatusEffectClient* other : statusEffects_) {
            const int type = other->getEffectType();
            if (other != lost && other->seen && type >= 1 && type <= 4 && other->matchesGroup(lost))
                return;
        }
    // Short effects end without a sound unless one of the two flags asks for it.
    if (lost->totalTime >= StatusEffectClient::kLostSoundTime || lost->playLostEffectSound ||
        lost->alwaysPlayLostEffectSound)
        gGameClient->playSound(GameClient::kSoundLostEffect, getEntityNumber(), 0);
}

// Asking has a side effect although the method is const: the hold flag is used up, so after a
// record starts an animation the first call says false and the next true. A freezing effect
// returns earlier and leaves the hold for later.
bool EntityClient::canAnimate() const
{
    for (const StatusEffectClient* effect : statusEffects_)
        if (effect->freezeAnim)
            return false;
    if (holdFirstFrame_) {
        holdFirstFrame_ = false;
        return false;
    }
    return true;
}

void EntityClient::requestModel(const String& path, ResourceHandle& handle)
{
    if (gResourceSystem)
        gResourceSystem->request(path, handle);
}

void EntityClient::setNetworkPosition(const Position& p)
{
    // Measures from the previous target, not from where the entity stands now. The first call has
    // no earlier target and starts from p itself, a distance of 0.
    smoothFrom_ = hasTarget_ ? smoothTo_ : p;
    hasTarget_ = true;
    smoothTo_ = p;
    isMoving_ = true;
    const float step = gGameClient ? gGameClient->getGameTimeStep() : 1.0f;
    // Leaves before the division by step at the end.
    if (step <= 0.0f) {
        smoothSpeed_ = 0.0f;
        return;
    }
    // Distance across levels has no meaning; infinity makes the test below place the entity at
    // once, whatever the tile size.
    const float d = smoothFrom_.level == smoothTo_.level ? smoothFrom_.getDistanceTo(smoothTo_) : INFINITY;
    const float tile = gGameDefinitions ? gGameDefinitions->getTileSize() : 0.0f;
    // More than a tile in one step counts as a jump and is not smoothed. Without definitions the
    // tile is 0, so every change of place is a jump.
    if (d > tile || !getPosition().valid || getPosition().level != p.level) {
        setPosition(smoothTo_);
        isMoving_ = false;
        return;
    }
    // The distance is spread over one game step: 2 units in a step of 0.1 give a speed of 20.
    smoothSpeed_ = d / step;
}

void EntityClient::moveTowardsTarget(float dt, bool snap)
{
    if (!isMoving_)
        return;
    const Position& at = getPosition();
    // A move position with a level is steered for in place of the last sent position, but the
    // speed still comes from the sent ones and the walk ends on smoothTo_.
    const Position& aim = getMovePosition().level != -1 ? getMovePosition() : smoothTo_;
    const Vector2 v = aim - at;
    const float length = v.length();
    const float step = dt * smoothSpeed_;
    // The base's own placing: the client's entities keep no index of places.
    if (step < length && !snap && aim.level == at.level) {
        // Moves the share step / length of the way: dt 0.05 at speed 20 is a step of 1, so a
        // target 4 away is brought a quarter nearer. Reaching this line needs length above step,
        // which keeps a zero length out of the division.
        EntityBase::setPosition(Position(at.level, at.toVector2() + v * (step / length)));
        return;
    }
    // The last stretch lands exactly on the target, so a long frame cannot overshoot it.
    EntityBase::setPosition(smoothTo_);
    isMoving_ = false;
}

void EntityClient::updateTurning(float dt, bool snap)
{
    if (turnSpeed_ <= 0.0f)
        return;
    const Vector3 target = Math::vectorToAngles(Math::directionToVector3(getDirection()));
    // Here turnSpeed_ only switches turning on; the rate is fixed, so a dt of 0.05 allows a turn
    // of 36.
    angles_ = snap ? target : Math::turnTowards(angles_, target, dt * 720.0f);
    orientation_.setFromAngles(angles_.x, angles_.y, angles_.z);
    // From now on getFacingMatrix returns this smoothed orientation instead of working one out
    // from the direction.
    hasFixedOrientation_ = true;
}

void EntityClient::snapToTarget()
{
    updateTurning(0.0f, true);
    moveTowardsTarget(0.0f, true);
}

void EntityClient::update(float dt)
{
    EntityBase::update(dt);
    // A hidden entity sheds no light, and one hanging on a bearer with the hidden bit counts as
    // hidden too.
    if (gLightingSystem && !isHidden())
        gLightingSystem->addEntityLight(this);
    // Most entities have none of these: the frame's walk only tests them.
    if (!damageEvents_.empty())
        ageDamageEvents(dt);
    if (timerDuration_ > 0.0f)
        advanceTimer(dt);
    if (isGate_)
        animateGate();
    if (turnSpeed_ > 0.0f)
        updateTurning(dt, false);
    if (isMoving_)
        moveTowardsTarget(dt, false);
}

void EntityClient::ageDamageEvents(float dt)
{
    for (DamageEvent& event : damageEvents_)
        event.age += dt;
    const float maxAge = gGameDefinitions ? gGameDefinitions->getDamageEventMaxTime() : 0.0f;
    // Events are appended at age 0 and age together, so the oldest stand in front and the walk can
    // stop at the first one young enough. Ages 3, 2 and 0.5 against a maximum of 1.5 lose the
    // first two.
    auto kept = damageEvents_.begin();
    while (kept != damageEvents_.end() && kept->age > maxAge)
        ++kept;
    damageEvents_.erase(damageEvents_.begin(), kept);
}

void EntityClient::advanceTimer(float dt)
{
    timerElapsed_ += dt;
    // Clearing through setTimer also sets the duration to 0, which keeps update from coming here
    // again until a new timer starts.
    if (timerElapsed_ >= timerDuration_ || (isDead() && timerKind_ != kTimerKindAfterDeath))
        setTimer(0.0f, 0);
}

void EntityClient::animateGate()
{
    // Static, so the two names are built on the first call and not in every frame's.
    static const AnimationName active("active");
    static const AnimationName idle("idle");
    if (isGateActive())
        playAnimationByName(active, 7, kAnimationLoop, false, true);
    else
        playAnimationByName(idle, 6, kAnimationLoop, false, true);
}

void EntityClient::setTimer(float duration, int kind)
{
    timerElapsed_ = 0.0f;
    timerDuration_ = duration;
    // No duration means no timer, so a kind passed with it is dropped and getTimerKind() gives 0.
    timerKind_ = duration > 0.0f ? kind : 0;
}

void EntityClient::addDamageEvent(const String& text) { damageEvents_.push_back({0.0f, text}); }

EntityClient* EntityClient::getLinkedEntity() const
{
    int entity = -1, tag = -1;
    getLinkIds(entity, tag);
    // An entity linked to itself must give null, because getScale, getAlpha and isShown call
    // themselves on the result and would never return.
    if (entity == -1 || !gGameClient || entity == getEntityNumber())
        return nullptr;
    // What hangs on the local player's entity follows the player it stands for.
    PlayerClient* player = gGameClient->getPlayer();
    if (player && entity == player->getEntityNumber() && player != this)
        return player;
    return gGameClient->getEntity(entity);
}

float EntityClient::getScale() const
{
    const EntityClient* linked = getLinkedEntity();
    // The bearer's scale replaces this entity's base scale, and only the own multiplier is added
    // to it: a bearer at 1.5 and a multiplier of 2 give 3.
    return (linked ? linked->getScale() : EntityBase::getScale()) * scaleMultiplier_;
}

float EntityClient::getAlpha() const
{
    const EntityClient* linked = getLinkedEntity();
    float alpha = EntityBase::getAlpha();
    if (hideWhenOutOfSight_ && gGameClient)
        alpha *= gGameClient->getVisibility(getPosition(), false);
    // Unlike the scale, the own alpha still counts: 0.5, seen at 0.8, on a bearer at 0.5 comes to
    // 0.2.
    return alpha * (linked ? linked->getAlpha() : 1.0f);
}

bool EntityClient::isItemLike() const
{
    const int kind = getDefinition() ? getDefinition()->getType() : -1;
    return kind == kDatabaseEntryTypeItem || kind == kDatabaseEntryTypeMoney || kind == kDatabaseEntryTypeQuestItem;
}

bool EntityClient::hasQuest(int id) const
{
    for (int q : quests_)
        if (q == id)
            return true;
    return false;
}

bool EntityClient::isHidden() const
{
    if (isHiddenExtra_ || hasFlag(kStateBitHidden))
        return true;
    // Looks one link up and only at the state bit; the bearer's isHiddenExtra_ does not hide what
    // hangs on it.
    const EntityClient* linked = getLinkedEntity();
    return linked && linked->hasFlag(kStateBitHidden);
}

bool EntityClient::isShown() const
{
    if (hideWhenOutOfSight_ && gGameClient && !gGameClient->isPositionVisible(getPosition()))
        return false;
    const EntityClient* linked = getLinkedEntity();
    // Once its own sight test has passed, the bearer decides, and so on up the chain: one bearer
    // out of sight is enough to hide this entity.
    return linked ? linked->isShown() : true;
}

bool EntityClient::isGateActive() const
{
    if (getPosition().level == 0 || gateDestination_.level != -1)
        return true;
    PlayerClient* player = gGameClient ? gGameClient->getPlayer() : nullptr;
    // Reached only by a gate off level 0 whose destination is unset; it then depends on whether
    // the player knows the gate of this level.
    return player && player->isGateKnown(getPosition().level);
}

void EntityClient::collectStatusEffects(std::vector<StatusEffectClient*>& out) const
{
    // Appends without clearing out, so a caller can gather from several entities. Ownership stays
    // here.
    for (StatusEffectClient* effect : statusEffects_)
        out.push_back(effect);
}

void EntityClient::setOrientation(const Matrix3x3& orientation)
{
    // This holds over the direction until it is set again; an entity with a turnSpeed_ above 0
    // overwrites it at its next turning.
    orientation_ = orientation;
    hasFixedOrientation_ = true;
}

void EntityClient::getFacingMatrix(Matrix3x3& out) const
{
    if (hasFixedOrientation_) {
        out = orientation_;
        return;
    }
    const Vector3 a = Math::vectorToAngles(Math::directionToVector3(getDirection()));
    out.setFromAngles(a.x, a.y, a.z);
}

void EntityClient::getWorldTransform(Position3& position, Matrix3x3& orientation) const
{
    int entity = -1, tag = -1;
    getLinkIds(entity, tag);
    // With fakeAttach_ set the link is ignored here and the entity is placed by its own position
    // and height.
    const EntityClient* linked = entity != -1 && !fakeAttach_ ? getLinkedEntity() : nullptr;
    if (linked) {
        if (tag == -1) {
            const Position& p = linked->getPosition();
            // Without a tag the entity takes the bearer's ground position at height 0; neither its
            // own height nor the bearer's is used.
            position = Position3(p.level, Vector3(p.x, p.y, 0.0f));
            linked->getFacingMatrix(orientation);
        } else {
            // The bearer starts from its own world transform, which may lead on to its bearer, so
            // a chain is resolved from its far end back to this entity.
            linked->getTagTransform(tag, position, orientation);
        }
        return;
    }
    const Position& p = getPosition();
    position = Position3(p.level, Vector3(p.x, p.y, getHeight()));
    getFacingMatrix(orientation);
}

namespace {

// The model once the loader has it; the client never waits for it.
const ModelResource* loadedModel(const ResourceHandle& handle)
{
    if (!handle.isValid() || !gResourceSystem || !gResourceSystem->isLoaded(handle))
        return nullptr;
    // A loaded resource of another kind gives null from the cast, and callers treat that like a
    // model not yet in.
    return dynamic_cast<const ModelResource*>(gResourceSystem->getIfFound(handle));
}

} // namespace

bool EntityClient::getTagTransform(int tag, Position3& position, Matrix3x3& orientation) const
{
    // Written first, so each early return below already leaves a usable answer in both outputs.
    getWorldTransform(position, orientation);
    if (tag == -1)
        return true;
    const ModelResource* model = loadedModel(getModelHandle());
    if (!model)
        return true;
    Position3 posed;
    Matrix3x3 turned;
    // The result goes to separate variables because position and orientation are inputs of the
    // same call; they are replaced only on success.
    if (model->getAnimatedPointTransform(position, orientation, tag, getAnimation(), getAnimationTime(), getScale(),
                                         getShownAnimation(), getBlendTime(), posed, turned)) {
        position = posed;
        orientation = turned;
    }
    return true;
}

int EntityClient::findItemTag(int location, const ModelResource* body) const
{
    const VisibleItem& item = visibleItems_[location];
    if (!body)
        return -1;
    const uint64_t unloads = ResourceSystem::getUnloadCount();
    // The address alone is not enough: after an unload another model may be given the same one, so
    // the unload count has to match as well. A failed search is kept as -1 and is not repeated
    // either.
    if (item.tagBody != body || item.tagUnloads != unloads) {
        item.tag = body->findPoint(item.tagName);
        item.tagBody = body;
        item.tagUnloads = unloads;
    }
    return item.tag;
}

int EntityClient::getEquipmentTagIndex(int location, const String& name) const
{
    if (location < 0 || location >= kVisibleItems)
        return -1;
    const VisibleItem& item = visibleItems_[location];
    const ModelResource* body = loadedModel(getModelHandle());
    const ModelResource* model = loadedModel(item.model);
    // The item's model must be in and must also have a place on the body; a point on an item that
    // hangs nowhere is no use.
    if (!body || !model || findItemTag(location, body) == -1)
        return -1;
    return model->findPoint(name);
}

bool EntityClient::getEquipmentTagTransform(int location, int point, Position3& position, Matrix3x3& orientation) const
{
    getWorldTransform(position, orientation);
    if (location < 0 || location >= kVisibleItems)
        return true;
    const VisibleItem& item = visibleItems_[location];
    const ModelResource* body = loadedModel(getModelHandle());
    const ModelResource* model = loadedModel(item.model);
    const int tag = findItemTag(location, body);
    if (!model || tag == -1)
        return true;
    // The transforms are chained: this moves from the entity to the body's point, and the call
    // below goes from there to the point on the item.
    getTagTransform(tag, position, orientation);
    Position3 posed;
    Matrix3x3 turned;
    // The item is posed by its own animation 0 at time 0 and its own scale, so the body's
    // animation reaches it only through the tag. If the point cannot be posed, the body's tag
    // remains the answer.
    if (model->getAnimatedPointTransform(position, orientation, point, 0, 0.0f, item.scale, -1, 0.0f, posed, turned)) {
        position = posed;
        orientation = turned;
    }
    return true;
}
