// What carries damage from a source to a target entity or a point: homing
// missiles, rings that grow around their centre, beams that sit on their target
// and may chain from enemy to enemy, lobbed shots, and straight shots that fly
// until they strike something. One database entry defines everything a
// projectile does; the source is credited with all of its damage. Skills, traps
// and reflecting effects make them through Entity::createProjectile, and they
// are never saved.
#pragma once

#include <cstdint>

#include "engine/core/Containers.h"
#include "engine/core/Position.h"
#include "engine/core/String.h"
#include "engine/core/Timer.h"
#include "game/actors/Entity.h"
#include "game/actors/ProjectileType.h"
#include "game/defs/DamageList.h"

class Skill;

class Projectile : public Entity {
public:
    // Seconds an explosion's effect object stands.
    static constexpr float kExplosionLifetime = 2.0f;
    // How far ahead a ring that neither moves nor covers the full circle aims.
    static constexpr float kFacingAimDistance = 32.0f;
    // Straight flights stop at solid entities of the types Normal and Transparent.
    static constexpr int kFlightSolidMask = 5;
    // A hostile, living entity (the ring's and the chain's search).
    static constexpr int kVictimQueryFlags = 0x44;

    Projectile();
    ~Projectile() override;

    // The entity keys, then the projectile's own; "idle" starts looping.
    void readDefinition(DatabaseEntry* entry) override;
    void update(float dt) override;
    // Beam flag, beam start and target with their tags, then the height.
    void writeKindData(PackedData& stream) const override;
    // A beam is seen wherever its target or its source is.
    bool isVisibleTo(Entity* player) const override;
    // A beam brings its target and its source along.
    void onSentTo(Entity* player) override;
    bool shouldSave() const override { return false; }
    NetworkObjectType getNetworkObjectType() const override { return kNetworkObjectTypeProjectile; }

    // A beam also looks up the tag it is drawn from or to ("origin" when the
    // model lacks the named one); its target joins the hit list.
    void setSource(Entity* source);
    void setTarget(Entity* target);
    void setBeamStart(Entity* entity);
    void setStatusEffect(DatabaseEntry* effect, int level);
    void setSkill(Skill* skill) { skill_ = skill; }
    void setTargetPosition(const Position& position) { targetPosition_ = position; }
    void setDamage(const DamageList& damage) { damage_ = damage; }
    void setAttackFlags(bool useAttack, bool useAttackDamage);
    void setAreaDamage(float radius, const DamageList& damage);
    void setChainRoot(Projectile* root) { chainRoot_ = root; }
    void setChainDepth(int depth) { chainDepth_ = depth; }

    // The start of the flight, once every field is set and before the game has it.
    void launch();
    // The victim may be null: the projectile reached a point or struck the world.
    void hit(Entity* victim);
    // A beam from one entity to another: a link of this chain, or the beam a
    // BeamAttack hit makes.
    void spawnBeam(Projectile* from, Entity* to, bool chainLink);
    void chainToNext();
    bool canChainTo(Entity* entity) const;
    // Source and target swap places (a reflection).
    void reverse();
    void addDamageMultiplier(float amount) { damageMultiplier_ += amount; }

    // A ring that stands still and covers a cone aims ahead of its facing and
    // keeps that point as its target position.
    Position getAimPosition();
    bool isInCone(const Entity* entity);

    ProjectileType getProjectileType() const { return type_; }
    Entity* getSource() const { return source_.get(); }
    Entity* getTarget() const { return target_.get(); }
    Entity* getBeamStart() const { return beamStart_.get(); }
    Projectile* getChainRoot() const { return chainRoot_.get(); }
    int getChainDepth() const { return chainDepth_; }
    bool hasChained() const { return chained_; }
    Skill* getSkill() const { return skill_; }
    const DamageList& getDamage() const { return damage_; }
    const DamageList& getAreaDamage() const { return areaDamage_; }
    float getAreaRadius() const { return areaRadius_; }
    DatabaseEntry* getStatusEffect() const { return statusEffect_; }
    int getStatusLevel() const { return statusLevel_; }
    const Position& getTargetPosition() const { return targetPosition_; }
    const Position& getStartPosition() const { return startPosition_; }
    float getRingRadius() const { return ringRadius_; }
    float getDamageMultiplier() const { return damageMultiplier_; }
    int getDamageDealt() const { return damageDealt_; }
    int getNumHit() const { return hitList_.count(); }
    bool hasHit(const Entity* entity) const;
    float getVerticalSpeed() const { return verticalSpeed_; }
    float getHalfDistance() const { return halfDistance_; }
    DatabaseEntry* getBeamDefinition() const { return beamDefinition_; }
    const Timer& getLifeTimer() const { return lifeTimer_; }
    int getSourceTag() const { return sourceTag_; }
    int getTargetTag() const { return targetTag_; }
    int getBeamStartTag() const { return beamStartTag_; }

    // The definitions whose explosions made this projectile, oldest first.
    const Array<DatabaseEntry*>& getExplosionLineage() const { return explosionLineage_; }
    void setExplosionLineage(const Array<DatabaseEntry*>& lineage) { explosionLineage_ = lineage; }

    // The load warnings name each definition once per game.
    static void forgetWarnings();

private:
    // Entity::createProjectile, and an explosion's projectile that starts at
    // the hit point and knows the definitions that led to it.
    static Projectile* make(const String& name, const DamageList& damage, bool useAttack, bool useAttackDamage,
                            Entity* source, Entity* target, const Position& targetPosition, DatabaseEntry* statusEffect,
                            int statusLevel, float areaRadius, const DamageList& areaDamage, Skill* skill,
                            const Position* start, const Array<DatabaseEntry*>* lineage);
    friend class Entity;

    bool isBeam() const { return type_ == kProjectileTypeBeam; }
    // The named tag of the entity's model, else its "origin"; -1 for neither.
    static int findTag(const Entity* entity, const String& name);
    // The projectile can never end by itself: one warning per definition.
    void warnIfEndless(const DatabaseEntry* entry) const;
    void addDamageDealt(int amount);
    void tellSourceOfDamage();
    void flyStraight(float dt);
    // False when it hit.
    bool flyToAim(float dt);
    void updateRing(float dt);
    void explode(const Position& at);

    DamageList damage_;
    SafePtr<Entity> beamStart_;
    int beamStartTag_ = -1;
    SafePtr<Entity> target_;
    int targetTag_ = -1;
    SafePtr<Entity> source_;
    int sourceTag_ = -1;
    Skill* skill_ = nullptr;
    DatabaseEntry* statusEffect_ = nullptr;
    int statusLevel_ = 0;
    float areaRadius_ = 0.0f;
    DamageList areaDamage_;
    bool useAttack_ = false;
    bool useAttackDamage_ = false;
    String explosion_;
    ProjectileType type_ = kProjectileTypeNormal;
    Timer lifeTimer_;
    Timer damageTimer_;
    float ringRadius_ = 0.0f;
    Array<SafePtr<Entity>> hitList_;
    Timer chainTimer_;
    SafePtr<Projectile> chainRoot_;
    int maxChains_ = 0;
    float chainDistance_ = 0.0f;
    int chainDepth_ = 0;
    bool chained_ = false;
    Position startPosition_ = Position(-1, Vector2());
    Position targetPosition_ = Position(-1, Vector2());
    float speed_ = 0.0f;
    float coneDegrees_ = 0.0f;
    bool constantDamage_ = false;
    float damageTime_ = 0.0f;
    bool startsAtTarget_ = false;
    bool beamAttack_ = false;
    DatabaseEntry* beamDefinition_ = nullptr;
    String sourceTagName_;
    String destTagName_;
    int damageDealt_ = 0;
    bool hitsEverything_ = false;
    bool canHitTorches_ = false;
    float lobSpeed_ = 0.0f;
    float verticalSpeed_ = 0.0f;
    float lobVerticalAccel_ = 20.0f;
    float halfDistance_ = 0.0f;
    float damageMultiplier_ = 1.0f;
    String explosionProjectile_;
    bool useOriginalPositions_ = false;
    float directionChangeChance_ = 0.0f;
    Array<DatabaseEntry*> explosionLineage_;
};
