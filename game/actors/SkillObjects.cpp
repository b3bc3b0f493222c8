// What a skill does to the world's objects: the projectiles it fires and
// reflects and the doors it shuts. Traps use these with their own skill.
#include "engine/core/Math.h"
#include "game/actors/Door.h"
#include "game/actors/Projectile.h"
#include "game/actors/Sentient.h"
#include "game/actors/Skill.h"
#include "game/defs/DamageList.h"
#include "game/defs/SkillDefinition.h"
#include "game/defs/StatusEffectBase.h"
#include "game/server/Game.h"

Projectile* Skill::fireProjectile(Entity* user, Entity* target, const Position& aim)
{
    const SkillDefinition* d = definition_;
    if (!d || !user)
        return nullptr;
    const int level = getLevel();
    const bool creature = user->isSentient();
    // The user's SkillDamage and critical chance count; a trap has neither.
    const Sentient* sentient = creature ? static_cast<const Sentient*>(user) : nullptr;
    DamageList damage;
    // The skill's own projectile damage is used if its maximum is at least 1; otherwise a
    // creature's computed damage stands in when projectileDamage is set. A trap in that second
    // case adds nothing and the list stays empty. The radius damage below follows the same rule.
    if (d->getProjMaxDamage(level) >= 1)
        addProjectileDamage(sentient, damage);
    else if (creature && d->projectileDamage)
        user->computeDamage(this, damage);
    DamageList radiusDamage;
    if (d->getProjRadiusMaxDamage(level) >= 1)
        addRadiusDamage(sentient, radiusDamage);
    else if (creature && d->radiusDamage)
        user->computeDamage(this, radiusDamage);
    DatabaseEntry* effect = d->projStatusEffect && d->statusEffect ? d->statusEffect->getDefinition() : nullptr;
    return Entity::createProjectile(d->projectile, damage, d->projNormalAttack, d->projMagicAttack, user, target, aim,
                                    effect, level, d->getProjRadius(level), radiusDamage, this);
}

// Takes a position rather than a user, so it works without a creature. The radius search is not
// limited to doors, so the type test must come before the cast.
void Skill::shutDoors(const Position& position) const
{
    if (!definition_ || !gGame)
        return;
    Array<Entity*> found;
    gGame->getEntitiesInRadius(position, definition_->shutDoorDistance, false, found);
    // Closing a door changes nothing in the index, so the list stays good.
    for (Entity* e : found)
        if (e->getNetworkObjectType() == kNetworkObjectTypeDoor)
            static_cast<Door*>(e)->closeIfPlain();
}

void Skill::fireProjectiles(Sentient* user, Entity* target)
{
    if (!definition_ || !user)
        return;
    fireProjectile(user, target, user->getHomePosition());
    if (definition_->projAdditionalDir.empty())
        return;
    const Direction facing = user->getDirection();
    // Each entry is a number of direction steps, positive for next and negative for previous, so
    // -2 goes back two steps; at most 8 are taken. Every turn is counted from the original facing,
    // not from the shot before.
    for (int32_t turn : definition_->projAdditionalDir) {
        Direction turned = facing;
        for (int32_t i = 0; i < (turn < 0 ? -turn : turn) && i < 8; ++i)
            turned = turn >= 0 ? Math::nextDirection(turned) : Math::previousDirection(turned);
        // fireProjectile takes no direction, so the user is turned for the shot and turned back at
        // once; otherwise the last extra shot would decide where the user ends up facing.
        user->setDirection(turned);
        fireProjectile(user, target, user->getHomePosition());
        user->setDirection(facing);
    }
}

void Skill::fireAtAim(Sentient* user)
{
    if (!definition_ || !user)
        return;
    const Position aim = user->getHomePosition();
    fireProjectile(user, nullptr, aim);
    // The shot is already out by now: dontLookAtTarget or a negative aim level skips only the
    // turn.
    if (definition_->dontLookAtTarget || aim.level < 0)
        return;
    user->faceTowards(aim, false);
    user->warpDirection();
}

void Skill::reverseProjectiles(Sentient* user)
{
    if (!definition_ || !user || !gGame)
        return;
    Array<Entity*> found;
    gGame->findEntitiesNear(user, definition_->maxRange, kQueryKeepProjectiles, false, found);
    const float added = definition_->getDamageMultAll(getLevel());
    for (Entity* e : found) {
        if (e->getNetworkObjectType() != kNetworkObjectTypeProjectile)
            continue;
        auto* projectile = static_cast<Projectile*>(e);
        // Only projectiles aimed at this user are turned back; others in range fly on unchanged.
        if (projectile->getTarget() != user)
            continue;
        projectile->reverse();
        projectile->addDamageMultiplier(added);
    }
}

void Skill::applyWind(const Position& position) const
{
    if (definition_ && gGame)
        gGame->applyWindToTorches(position, definition_->windDistance, definition_->windPower);
}
