/*
 * Builds, flies and ends shots, rings and beams, and deals their damage. make() sets a projectile
 * up from its database entry, launches it and only then adds it to the game. From there update()
 * moves it according to its type until hit() deals the damage and sets off the explosion, which
 * can make a further projectile. Beams do not fly: launch() settles their damage at once, and the
 * beams of a chain share a root whose hit list keeps them off an entity already struck. Source and
 * target can vanish in between, so the steps look them up again.
 */
#include "game/actors/Projectile.h"

#include <cmath>
#include <unordered_set>

#include "engine/core/Math.h"
#include "engine/core/RandomSystem.h"
#include "engine/core/Report.h"
#include "engine/database/Database.h"
#include "game/actors/CombatSystem.h"
#include "game/actors/Sentient.h"
#include "game/defs/EntryRead.h"
#include "game/server/Game.h"
#include "game/server/ServerLink.h"

namespace {

// The definitions warned about in this game.
std::unordered_set<const DatabaseEntry*>& warnedDefinitions()
{
    // One set serves all projectiles. It holds bare pointers, so it has to be emptied through
    // forgetWarnings() before entries are replaced, or a new entry at an old address would count
    // as already warned about.
    static std::unordered_set<const DatabaseEntry*> warned;
    return warned;
}

bool isTorch(const Entity* entity) { return entity && entity->getNetworkObjectType() == kNetworkObjectTypeTorch; }

int entityNumberOf(const Entity* entity) { return entity ? entity->getEntityNumber() : -1; }

} // namespace

Projectile::Projectile()
{
    // The timers are handed over by address, so they must stay where they are as long as the
    // entity's timer list uses them.
    getTimers().add(&lifeTimer_);
    getTimers().add(&damageTimer_);
    getTimers().add(&chainTimer_);
}

Projectile::~Projectile() = default;

void Projectile::forgetWarnings() { warnedDefinitions().clear(); }

// ---------------------------------------------------------------- the definition

void Projectile::readDefinition(DatabaseEntry* entry)
{
    Entity::readDefinition(entry);
    if (!entry)
        return;
    using namespace entry_read;
    const DatabaseEntry& e = *entry;
    // These five values are read into locals because they are not kept as they stand: below they
    // become timers, a type number, a beam entry and a light.
    float life = 0.0f;
    float chainTime = 0.0f;
    String typeName;
    String beamName;
    float lightIntensity = 0.0f;
    // clang-format off
#define GV_PROJECTILE_KEYS(X) \
    X(Float, speed_, Speed) \
    X(Float, life, Life) \
    X(Float, chainTime, ChainTime) \
    X(Text, explosion_, Explosion) \
    X(Text, typeName, ProjectileType) \
    X(Int, maxChains_, MaxChains) \
    X(Float, chainDistance_, ChainDistance) \
    X(Float, coneDegrees_, ConeDegrees) \
    X(Float, ringRadius_, StartDistance) \
    X(Bool, constantDamage_, ConstantDamage) \
    X(Float, damageTime_, DamageTime) \
    X(Bool, startsAtTarget_, StartsAtTarget) \
    X(Bool, beamAttack_, BeamAttack) \
    X(Text, beamName, Beam) \
    X(Float, lightIntensity, LightIntensity) \
    X(Text, sourceTagName_, SourceTag) \
    X(Text, destTagName_, DestTag) \
    X(Bool, hitsEverything_, HitsEverything) \
    X(Bool, canHitTorches_, CanHitTorches) \
    X(Float, lobSpeed_, LobSpeed) \
    X(Float, lobVerticalAccel_, LobVerticalAccel) \
    X(Text, explosionProjectile_, ExplosionProjectile) \
    X(Bool, useOriginalPositions_, UseOriginalPositions) \
    X(Float, directionChangeChance_, DirectionChangeChance)
    // clang-format on
    GV_PROJECTILE_KEYS(GV_ENTRY_READ_ROW)
#undef GV_PROJECTILE_KEYS
    if (life > 0.0f)
        lifeTimer_.start(life);
    // A time of zero or less leaves the timer unstarted, as with the life above. launch() and
    // warnIfEndless() test for an active life timer.
    if (chainTime > 0.0f)
        chainTimer_.start(chainTime);
    type_ = gProjectileTypeTable.nameToNum(typeName);
    // Cleared first, so reading a definition without a beam does not keep the beam of an earlier
    // one.
    beamDefinition_ = nullptr;
    if (!beamName.empty()) {
        beamDefinition_ = gDatabase ? gDatabase->findEntry(beamName, String()) : nullptr;
        if (!beamDefinition_)
            reportError("Unknown beam - %s!\n", beamName.c_str());
    }
    playAnimationByName("idle", kAnimationPriorityIdle, kAnimationLoop, false, false);
    if (lightIntensity > 0.0f) {
        static const DatabaseKey kLightColor("LightColor");
        setLight(readColor(e, kLightColor), lightIntensity);
    }
    // Comes last because it needs the type, the speed and the life timer set above.
    warnIfEndless(entry);
}

// Rings and beams end only when their life timer runs out. The types that fly to an aim end on
// arrival, which a speed of zero never brings about.
void Projectile::warnIfEndless(const DatabaseEntry* entry) const
{
    const bool lasting = (type_ == kProjectileTypeRing || type_ == kProjectileTypeBeam) && !lifeTimer_.isActive();
    const bool homing =
        type_ == kProjectileTypeNormal || type_ == kProjectileTypeLob || type_ == kProjectileTypeStraightLob;
    if (!lasting && !(homing && !(speed_ > 0.0f)))
        return;
    // insert() reports false for an entry already in the set, so a definition is warned about
    // once, however many projectiles use it.
    if (!warnedDefinitions().insert(entry).second)
        return;
    reportWarning("Projectile %s never ends by itself (%s)\n", entry->getName().c_str(),
                  lasting ? "no Life" : "no Speed");
}

// ---------------------------------------------------------------- wiring

int Projectile::findTag(const Entity* entity, const String& name)
{
    if (!entity)
        return -1;
    // An empty name or a tag the entity lacks falls back to its "origin" tag.
    const int tag = name.empty() ? -1 : entity->getTagIndex(name);
    return tag >= 0 ? tag : entity->getTagIndex("origin");
}

// For a beam the tag name comes from the definition, so the definition must be set before the
// source.
void Projectile::setSource(Entity* source)
{
    source_ = source;
    if (isBeam() && source)
        sourceTag_ = findTag(source, sourceTagName_);
}

// A beam counts its target as hit from the start, which keeps its chain from coming back to that
// entity. As with the source, the definition must be set first.
void Projectile::setTarget(Entity* target)
{
    target_ = target;
    if (isBeam() && target) {
        targetTag_ = findTag(target, destTagName_);
        hitList_.push_back(SafePtr<Entity>(target));
    }
}

// A beam starts either at the source or at another entity, such as the target of the link before
// it, and takes the source tag or the destination tag accordingly. The comparison needs the source
// to be set already.
void Projectile::setBeamStart(Entity* entity)
{
    beamStart_ = entity;
    if (isBeam() && entity)
        beamStartTag_ = findTag(entity, entity == source_.get() ? sourceTagName_ : destTagName_);
}

void Projectile::setStatusEffect(DatabaseEntry* effect, int level)
{
    statusEffect_ = effect;
    statusLevel_ = level;
}

void Projectile::setAttackFlags(bool useAttack, bool useAttackDamage)
{
    useAttack_ = useAttack;
    useAttackDamage_ = useAttackDamage;
}

void Projectile::setAreaDamage(float radius, const DamageList& damage)
{
    areaRadius_ = radius;
    areaDamage_ = damage;
}

// Entries whose entity is gone read as null and cannot match, because a null argument was turned
// away first.
bool Projectile::hasHit(const Entity* entity) const
{
    if (!entity)
        return false;
    for (const SafePtr<Entity>& hit : hitList_)
        if (hit.get() == entity)
            return true;
    return false;
}

// Adds in 64 bits and stops at the limits of int: 2147483000 plus 1000 gives 2147483647 instead of
// wrapping to a negative total.
void Projectile::addDamageDealt(int amount)
{
    const int64_t sum = static_cast<int64_t>(damageDealt_) + amount;
    damageDealt_ = sum > INT32_MAX ? INT32_MAX : (sum < INT32_MIN ? INT32_MIN : static_cast<int>(sum));
}

// Reports the running total of this projectile, not the last blow, so it comes after the damage
// has been added.
void Projectile::tellSourceOfDamage()
{
    if (Entity* source = source_.get())
        source->raiseRecord(damageDealt_);
}

// ---------------------------------------------------------------- aim

Position Projectile::getAimPosition()
{
    // A ring that does not grow but has a cone aims straight ahead of its facing. The point is
    // stored as well, which is why this getter is not const.
    if (type_ == kProjectileTypeRing && speed_ == 0.0f && coneDegrees_ != 0.0f) {
        Position ahead = getPosition();
        ahead += Math::directionToVector2(getDirection()) * kFacingAimDistance;
        targetPosition_ = ahead;
        return ahead;
    }
    // A living target is followed wherever it moves. Without one the last stored position is the
    // aim.
    if (const Entity* target = target_.get())
        return target->getPosition();
    return targetPosition_;
}

bool Projectile::isInCone(const Entity* entity)
{
    if (!(coneDegrees_ > 0.0f))
        return true;
    if (!entity)
        return false;
    Vector2 a = getAimPosition() - getPosition();
    Vector2 b = entity->getPosition() - getPosition();
    a.normalize();
    b.normalize();
    return a.dot(b) > std::cos(0.5f * coneDegrees_ * Math::kDegreesToRadians);
}

// ---------------------------------------------------------------- flight

void Projectile::launch()
{
    // Beam damage is dealt here, before the projectile has joined the game, so source, target and
    // damage must be set before launch().
    if (isBeam() && damage_.hasDamage()) {
        if (gCombatSystem)
            addDamageDealt(gCombatSystem->resolveDamage(source_.get(), target_.get(), damage_, false, false));
        tellSourceOfDamage();
    }
    Entity* source = source_.get();
    // A ring that does not grow faces the way its source does, one that spreads turns towards its
    // aim.
    if (type_ == kProjectileTypeRing) {
        if (speed_ == 0.0f && source)
            setDirection(source->getDirection());
        else
            setDirection((getAimPosition() - getPosition()).getDirection());
    } else if (type_ == kProjectileTypeStraight && source) {
        setDirection(source->getDirection());
    }
    if (type_ == kProjectileTypeLob || type_ == kProjectileTypeStraightLob) {
        // Measured from the launch position before startsAtTarget_ can move the projectile.
        // flyToAim() uses it to tell the climb from the descent of a lob.
        halfDistance_ = 0.5f * (getAimPosition() - getPosition()).length();
        if (type_ == kProjectileTypeStraightLob && target_) {
            // It flies to where the target stood.
            targetPosition_ = target_->getPosition();
            // With the target dropped, getAimPosition() falls back to the stored position and no
            // longer follows the entity.
            target_ = nullptr;
        }
        // Half a distance of 10 at a lob speed of 5 takes 2, and an acceleration of 2 makes that a
        // starting speed of 4. The test keeps a zero lob speed out of the division.
        if (lobSpeed_ > 0.0f)
            verticalSpeed_ = halfDistance_ / lobSpeed_ * lobVerticalAccel_;
    }
    if (startsAtTarget_)
        setPosition(getAimPosition());
    // Fixes both ends of the line at launch. flyStraight() then keeps to that line, even if the
    // target moves away.
    if (useOriginalPositions_ && target_) {
        targetPosition_ = target_->getPosition();
        startPosition_ = getPosition();
    }
    // Turns the total into a share per unit of life: 60 damage over a life of 4 becomes 15 for
    // each pulse in updateRing().
    if (constantDamage_ && lifeTimer_.isActive() && lifeTimer_.getDuration() > 0.0f)
        damage_.scale(1.0f / lifeTimer_.getDuration());
}

void Projectile::update(float dt)
{
    Entity::update(dt);
    // A normal shot homes in on a living target, so without one it ends at once and without an
    // explosion.
    if (type_ == kProjectileTypeNormal && !target_) {
        if (gGame)
            gGame->deleteEntity(this, false);
        return;
    }
    // Comes before the life check, so a beam whose two timers run out in the same update can still
    // pass its chain on.
    if (isBeam() && chainTimer_.isExpired())
        chainToNext();
    // Only these types end by their life timer. The others end through hit(), and a straight shot
    // that keeps its course ignores the timer.
    const bool expires =
        type_ == kProjectileTypeRing || isBeam() || (type_ == kProjectileTypeStraight && directionChangeChance_ > 0.0f);
    if (expires && lifeTimer_.isExpired()) {
        if (gGame)
            gGame->deleteEntity(this, false);
        return;
    }
    // Beams fall to the default case: they stay where they were placed.
    switch (type_) {
    case kProjectileTypeStraight: flyStraight(dt); break;
    case kProjectileTypeNormal:
    case kProjectileTypeLob:
    case kProjectileTypeStraightLob: flyToAim(dt); break;
    case kProjectileTypeRing: updateRing(dt); break;
    default: break;
    }
}

void Projectile::flyStraight(float dt)
{
    const float step = dt * speed_;
    Vector2 heading;
    // Without a launch point (no target at launch) the line has no direction:
    // the shot keeps to its facing rather than an undefined one.
    if (useOriginalPositions_ && startPosition_.level != -1)
        heading = targetPosition_ - startPosition_;
    // A length of zero means there is no line to follow, so the facing is used instead.
    if (heading.normalize() == 0.0f) {
        // The chance is rolled once per call, whatever dt is, and a turn goes to either
        // neighbouring direction with equal odds.
        if (directionChangeChance_ > 0.0f && RandomSystem::randomFloat() < directionChangeChance_)
            setDirection(RandomSystem::randomFloat() < 0.5f ? Math::previousDirection(getDirection())
                                                            : Math::nextDirection(getDirection()));
        heading = Math::directionToVector2(getDirection());
        heading.normalize();
    }
    Position next = getPosition();
    next += heading * step;
    Entity* blocker = nullptr;
    // On a block the shot strikes from where it stands and does not take the step. hit() can
    // delete this projectile, so nothing may follow it but the return.
    if (gGame && gGame->isPathBlocked(getPosition(), next, kFlightSolidMask, this, source_.get(), &blocker)) {
        hit(blocker);
        return;
    }
    setPosition(next);
}

// Returns false once the aim is reached. hit() may have deleted the projectile by then, so the
// method leaves at once.
bool Projectile::flyToAim(float dt)
{
    const float step = dt * speed_;
    const Vector2 d = getAimPosition() - getPosition();
    const float distance = d.length();
    // A step that would pass the aim counts as arrival: with dt 0.05 and speed 20 the step is 1,
    // so a distance of 0.8 is a hit. The target may be null here, and the explosion and area
    // damage still happen at the aim.
    if (step > distance) {
        hit(target_.get());
        return false;
    }
    Vector2 heading = d;
    heading.normalize();
    Position next = getPosition();
    next += heading * step;
    setPosition(next);
    setDirection(d.getDirection());
    if (type_ == kProjectileTypeLob) {
        // A lob climbs while more than half the distance is left and sinks after that. With 20 to
        // fly it turns at 10.
        setHeight(getHeight() + (distance > halfDistance_ ? dt * lobSpeed_ : -dt * lobSpeed_));
    } else if (type_ == kProjectileTypeStraightLob) {
        setHeight(getHeight() + verticalSpeed_);
        verticalSpeed_ -= dt * lobVerticalAccel_;
    }
    return true;
}

void Projectile::updateRing(float dt)
{
    // The radius also grows between two pulses, ahead of the early return below. At speed zero it
    // keeps its starting value.
    ringRadius_ += dt * speed_;
    if (constantDamage_) {
        // Between pulses nothing is struck. On the first update the timer is not yet running, so
        // the first pulse comes at once.
        if (damageTimer_.isActive() && !damageTimer_.isExpired())
            return;
        damageTimer_.start(damageTime_);
    }
    Entity* source = source_.get();
    // Without its source a ring strikes nobody, but it stays until its life ends.
    if (!source || !gGame)
        return;
    Array<Entity*> found;
    gGame->findEntities(source, ringRadius_, kVictimQueryFlags, getPosition(), true, found);
    // Each pulse may strike the same entities again. A ring without constant damage keeps the list
    // and strikes each entity once.
    if (constantDamage_)
        hitList_.clear();
    // A hit may end other entities: each is held safely until its turn.
    Array<SafePtr<Entity>> victims;
    victims.reserve(found.size());
    for (Entity* e : found)
        victims.push_back(SafePtr<Entity>(e));
    // The hit list as a set, so a crowd costs no more than its count.
    std::unordered_set<const Entity*> already;
    for (const SafePtr<Entity>& hit : hitList_)
        if (hit)
            already.insert(hit.get());
    for (const SafePtr<Entity>& victim : victims) {
        Entity* e = victim.get();
        // The cone is tested before the entity is recorded, so one standing outside it can still
        // be struck later. insert() also drops an entity that was found twice.
        if (e && isInCone(e) && already.insert(e).second)
            hit(e);
    }
}

// ---------------------------------------------------------------- hits

void Projectile::hit(Entity* victim)
{
    // A torch that may not be hit is ignored altogether: no explosion, and the projectile is not
    // used up.
    if (!canHitTorches_ && isTorch(victim))
        return;
    Entity* source = source_.get();
    // Without a source there is nobody to forbid the blow. A victim that may not be attacked takes
    // no direct damage or status effect, yet the area damage and the explosion below still happen.
    const bool mayHit = victim && (!source || source->canAttack(victim));
    // A blow may end the victim, or the source through a riposte.
    SafePtr<Entity> held(victim);
    // One kind of damage applies: a beam first, then the source's attack, then the attack damage,
    // and the projectile's own damage last.
    if (mayHit && beamAttack_) {
        spawnBeam(this, victim, false);
    } else if (mayHit && gCombatSystem) {
        if (useAttack_)
            addDamageDealt(gCombatSystem->resolveMeleeHit(source, victim, nullptr, true, damageMultiplier_));
        else if (useAttackDamage_)
            addDamageDealt(gCombatSystem->resolveSkillDamage(source, victim, skill_, false, damageMultiplier_));
        else if (damage_.hasDamage())
            addDamageDealt(gCombatSystem->resolveDamage(source, victim, damage_, false, false));
    }
    // Both are read again, since the pointers from before the blow may lead to entities that are
    // gone.
    victim = held.get();
    source = source_.get();
    if (mayHit && victim && statusEffect_ && gCombatSystem)
        gCombatSystem->applyStatusEffect(statusEffect_, victim, source, statusLevel_);
    // A ring stands at its centre, so its blow lands where the victim is. Other projectiles use
    // their own position.
    const Position hitPoint = type_ == kProjectileTypeRing && victim ? victim->getPosition() : getPosition();
    if (areaRadius_ > 0.0f && areaDamage_.hasDamage() && gCombatSystem)
        addDamageDealt(gCombatSystem->damageArea(source, hitPoint, areaRadius_, areaDamage_, hitsEverything_));
    explode(hitPoint);
    tellSourceOfDamage();
    // A ring lives on and only notes its victim. Any other projectile but a beam is used up by the
    // hit, and the deletion is the last step because this object must not be touched afterwards.
    if (type_ == kProjectileTypeRing) {
        if (victim)
            hitList_.push_back(SafePtr<Entity>(victim));
    } else if (!isBeam() && gGame) {
        gGame->deleteEntity(this, false);
    }
}

void Projectile::explode(const Position& at)
{
    if (!explosion_.empty() && gGame)
        gGame->createEntity(explosion_, at, kExplosionLifetime);
    if (explosionProjectile_.empty() || !gDatabase)
        return;
    // A chain of explosions that comes back to a definition already in it
    // stops there: one hit cannot make itself again for ever.
    DatabaseEntry* next = gDatabase->findEntry(explosionProjectile_);
    // If A explodes into B and B names A again, A is found in the lineage of B and the chain ends
    // there.
    if (!next || next == getDefinition() || explosionLineage_.find(next) >= 0)
        return;
    // The second projectile starts where this one struck, not back at the source.
    Array<DatabaseEntry*> lineage = explosionLineage_;
    lineage.push_back(getDefinition());
    // The new projectile has no target, skill or status effect. It takes over the damage and the
    // area damage and uses attack damage.
    make(explosionProjectile_, damage_, false, true, source_.get(), nullptr, getPosition(), nullptr, 1, areaRadius_,
         areaDamage_, nullptr, &at, &lineage);
}

// ---------------------------------------------------------------- beams and chains

void Projectile::spawnBeam(Projectile* from, Entity* to, bool chainLink)
{
    // A chain link is another beam of the same definition. A beam fired by a hit uses the entry
    // named as the beam in this projectile's definition.
    DatabaseEntry* definition = chainLink ? getDefinition() : beamDefinition_;
    if (!definition || !from || !to || !gGame)
        return;
    auto* beam = new Projectile();
    // Definition, source, start and target go in this order, since each of the later calls relies
    // on the ones before it.
    beam->setDefinition(definition);
    beam->setSource(source_.get());
    beam->skill_ = skill_;
    beam->setBeamStart(chainLink ? from->getTarget() : from);
    beam->setTarget(to);
    beam->damage_ = damage_;
    beam->setPosition(to->getPosition());
    beam->setAttackFlags(useAttack_, useAttackDamage_);
    beam->setStatusEffect(statusEffect_, statusLevel_);
    beam->setAreaDamage(areaRadius_, areaDamage_);
    if (chainLink) {
        // Links are spawned by calling this on the root, so here the current object is the root
        // and the previous link comes in as the from argument.
        beam->chainRoot_ = this;
        beam->chainDepth_ = from->chainDepth_ + 1;
    }
    beam->launch();
    // A negative result means that the game did not take the beam, so it still belongs to this
    // method and is deleted here. Its damage was already dealt by launch().
    if (gGame->addEntity(beam) < 0) {
        delete beam;
        return;
    }
    // Noted on the object that spawns the beam. For a chain that is the root, whose list
    // canChainTo() checks for each further link.
    hitList_.push_back(SafePtr<Entity>(to));
}

bool Projectile::canChainTo(Entity* entity) const
{
    return entity && (canHitTorches_ || !isTorch(entity)) && !hasHit(entity);
}

// Passes a beam on to the first entity in range that the chain has not struck. The search is made
// around the beam's own position, which is that of its target.
void Projectile::chainToNext()
{
    Projectile* root = chainRoot_.get();
    Entity* source = source_.get();
    // With maxChains_ at 3, depths 0 and 1 pass the beam on and depth 2 does not, which makes
    // three beams in all. The chain also stops when its root or source is gone, and a beam passes
    // on only once.
    if (!root || chainDepth_ >= root->maxChains_ - 1 || !source || chained_ || !gGame)
        return;
    Array<Entity*> found;
    gGame->findEntities(source, chainDistance_, kVictimQueryFlags, getPosition(), true, found);
    for (Entity* e : found) {
        if (root->canChainTo(e)) {
            root->spawnBeam(this, e, true);
            // If nobody was in range this stays false, so a later update can try again.
            chained_ = true;
            return;
        }
    }
}

// Swaps the two ends and needs both. The setters are used so that a beam also looks up its tags
// anew.
void Projectile::reverse()
{
    Entity* source = source_.get();
    Entity* target = target_.get();
    if (!source || !target)
        return;
    setTarget(source);
    setSource(target);
}

// ---------------------------------------------------------------- clients

void Projectile::writeKindData(PackedData& stream) const
{
    // Each type writes the same fields, with -1 in the beam fields of a projectile that is no
    // beam, so the layout does not depend on the type.
    const bool beam = isBeam();
    stream.writeBool(beam, true);
    const Entity* start = beam ? (beamStart_ ? beamStart_.get() : source_.get()) : nullptr;
    stream.writeInt(entityNumberOf(start), 12, true);
    stream.writeInt(beam ? (beamStart_ ? beamStartTag_ : sourceTag_) : -1, 32, true);
    stream.writeInt(beam ? entityNumberOf(target_.get()) : -1, 12, true);
    stream.writeInt(beam ? targetTag_ : -1, 32, true);
    stream.writeFloat(getHeight(), true);
}

// A beam spans two entities, so seeing either end is enough, even if the beam's own position is
// out of view.
bool Projectile::isVisibleTo(Entity* player) const
{
    if (isBeam() && gServerLink) {
        if (Entity* target = target_.get(); target && gServerLink->isInPlayerView(player, target))
            return true;
        if (Entity* source = source_.get(); source && gServerLink->isInPlayerView(player, source))
            return true;
    }
    return Entity::isVisibleTo(player);
}

// The stream carries only the entity numbers of a beam's ends, so both entities are made relevant
// to the player along with it.
void Projectile::onSentTo(Entity* player)
{
    if (!isBeam() || !gServerLink)
        return;
    if (Entity* target = target_.get())
        gServerLink->addRelevantEntity(player, target);
    if (Entity* source = source_.get())
        gServerLink->addRelevantEntity(player, source);
}

// ---------------------------------------------------------------- creation

Projectile* Entity::createProjectile(const String& name, const DamageList& damage, bool useAttack, bool useAttackDamage,
                                     Entity* source, Entity* target, const Position& targetPosition,
                                     DatabaseEntry* statusEffect, int statusLevel, float areaRadius,
                                     const DamageList& areaDamage, Skill* skill)
{
    // Without a start or a lineage the projectile begins at its source, or at the target for a
    // beam, and opens a new explosion chain.
    return Projectile::make(name, damage, useAttack, useAttackDamage, source, target, targetPosition, statusEffect,
                            statusLevel, areaRadius, areaDamage, skill, nullptr, nullptr);
}

// Returns null if the source, the database, the game or the definition is missing, or if the game
// does not take the projectile. On success the game holds it and the caller gets a plain pointer.
Projectile* Projectile::make(const String& name, const DamageList& damage, bool useAttack, bool useAttackDamage,
                             Entity* source, Entity* target, const Position& targetPosition,
                             DatabaseEntry* statusEffect, int statusLevel, float areaRadius,
                             const DamageList& areaDamage, Skill* skill, const Position* start,
                             const Array<DatabaseEntry*>* lineage)
{
    if (!source || !gDatabase || !gGame)
        return nullptr;
    DatabaseEntry* definition = gDatabase->findEntry(name);
    if (!definition)
        return nullptr;
    auto* projectile = new Projectile();
    // The definition comes first because setSource() and setTarget() depend on the type and tag
    // names read from it.
    projectile->setDefinition(definition);
    projectile->setSource(source);
    projectile->setSkill(skill);
    projectile->setTarget(target);
    projectile->setTargetPosition(targetPosition);
    projectile->setDamage(damage);
    const bool atTarget = projectile->getProjectileType() == kProjectileTypeBeam && target;
    if (start)
        projectile->setPosition(*start);
    else
        projectile->setPosition(atTarget ? target->getPosition() : source->getPosition());
    projectile->setAttackFlags(useAttack, useAttackDamage);
    projectile->setStatusEffect(statusEffect, statusLevel);
    projectile->setAreaDamage(areaRadius, areaDamage);
    // The projectile heads its own chain. Links that spawnBeam() makes from it get this same root.
    projectile->setChainRoot(projectile);
    if (lineage)
        projectile->setExplosionLineage(*lineage);
    // All the setters come before this, since launch() reads them and may already deal damage.
    // That damage stands even if the game then refuses the projectile.
    projectile->launch();
    if (gGame->addEntity(projectile) < 0) {
        delete projectile;
        return nullptr;
    }
    return projectile;
}

void Sentient::deleteOwnProjectiles(float radius)
{
    if (!gGame)
        return;
    Array<Entity*> found;
    // The matches are gathered into an array first, so deleting them does not disturb the search.
    gGame->findEntitiesNear(this, radius, kQueryKeepProjectiles, false, found);
    for (Entity* e : found)
        if (auto* projectile = dynamic_cast<Projectile*>(e); projectile && projectile->getSource() == this)
            gGame->deleteEntity(e, false);
}
