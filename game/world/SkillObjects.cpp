// What a skill does to the world's objects: the projectile it fires and the
// doors it shuts. Traps use both with their own skill.
#include "game/actors/Door.h"
#include "game/actors/Projectile.h"
#include "game/defs/DamageList.h"
#include "game/defs/SkillDefinition.h"
#include "game/defs/StatusEffectBase.h"
#include "game/world/Game.h"
#include "game/world/Skill.h"

Projectile* Skill::fireProjectile(Entity* user, Entity* target, const Position& aim)
{
    const SkillDefinition* d = definition_;
    if (!d || !user)
        return nullptr;
    const int level = getLevel();
    const bool creature = user->isSentient();
    DamageList damage;
    if (d->getProjMaxDamage(level) >= 1)
        d->addProjectileDamage(level, damage);
    else if (creature && d->projectileDamage)
        user->computeDamage(this, damage);
    DamageList radiusDamage;
    if (d->getProjRadiusMaxDamage(level) >= 1)
        d->addRadiusDamage(level, radiusDamage);
    else if (creature && d->radiusDamage)
        user->computeDamage(this, radiusDamage);
    DatabaseEntry* effect = d->projStatusEffect && d->statusEffect ? d->statusEffect->getDefinition() : nullptr;
    return Entity::createProjectile(d->projectile, damage, d->projNormalAttack, d->projMagicAttack, user, target, aim,
                                    effect, level, d->getProjRadius(level), radiusDamage, this);
}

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
