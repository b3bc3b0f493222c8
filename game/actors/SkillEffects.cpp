// What a skill does when it takes effect: the enemies and friends it reaches,
// damage, status effects, heals, cures and power, teleports, explosions, area
// and target effects, turning, vanishing and the user's end (threat, faction
// alerts, summons and powerups in SkillSpawns.cpp); projectiles, their reflection, wind and doors with the world's
// objects.
#include "engine/core/Math.h"
#include "engine/core/RandomSystem.h"
#include "engine/objects/Event.h"
#include "game/actors/CombatSystem.h"
#include "game/actors/Covenant.h"
#include "game/actors/FactionSystem.h"
#include "game/actors/Sentient.h"
#include "game/actors/Skill.h"
#include "game/defs/DamageList.h"
#include "game/defs/SkillDefinition.h"
#include "game/defs/StatusEffectBase.h"
#include "game/server/Game.h"

namespace {

// How far a blink may land from where the user stands, in each direction.
constexpr float kBlinkReach = 200.0f;
constexpr int kTeleportTries = 5;
constexpr float kSkillSoundRange = 200.0f;

Sentient* asCreature(Entity* entity)
{
    return entity && entity->isSentient() ? static_cast<Sentient*>(entity) : nullptr;
}

// Drops null and anything already listed, so a target reached by two rules, say as the named
// friend and again as a nearby ally, is affected only once.
void addOnce(Array<Entity*>& list, Entity* entity)
{
    if (entity && list.find(entity) < 0)
        list.push_back(entity);
}

void createEffectAt(const String& model, const Entity* at, float lifetime)
{
    if (!model.empty() && at && gGame)
        gGame->createEntity(model, at->getPosition(), lifetime);
}

} // namespace

// Runs the whole effect in a fixed order: enemies, friends, power payment, then everything centred
// on the user. A false return comes before the payment, so a skill that finds nobody to work on
// costs no power and starts none of the later steps. With alwaysWorks set, an empty enemy pass
// does not stop it.
bool Skill::takeEffect(Sentient* user, Entity* target, Entity* working)
{
    const SkillDefinition* d = definition_;
    if (!user || !d)
        return false;
    user->processSimpleEvent(kSimpleEventSkillFinished, nullptr);
    if (user->canTurn() && d->needsEnemy && !d->allEnemies && !d->alwaysWorks && working)
        user->faceEntity(working, false);
    if (d->needsEnemy || d->allEnemies) {
        if (!applyToEnemies(user, target) && !d->alwaysWorks)
            return false;
        if (target)
            target->handleSkillUsedOn(user, this);
    }
    if ((d->self || d->needsFriend || d->allAllies || d->statusEffectOnSelf) && !applyToFriends(user, target))
        return false;
    // Power is paid only once the target passes have succeeded. With useAllRage the whole pool
    // goes, whatever the cost; otherwise the cost is taken off with a floor of 0, so 5 power
    // against a cost of 8 leaves 0, not -3.
    Stats* stats = user->getStats();
    if (d->useAllRage)
        stats->set(kCharacterStatPower, 0);
    else
        stats->subtractFloored(kCharacterStatPower, getPowerCost(user), 0);
    if (!d->alertFaction.empty())
        alertFaction(user);
    if (isSummon())
        summonMonsters(user, working);
    // The other half of the projectile rule is in applyToEnemies: without alwaysWorks the shots
    // are fired there, target by target, so one use never fires both ways.
    if (!d->projectile.empty() && d->alwaysWorks)
        fireAtAim(user);
    if (d->reverseProjectile)
        reverseProjectiles(user);
    // The move comes before the explosion, area effect, wind and doors below because each of them
    // reads the user's position: they happen where the user lands. The target effect is created
    // even when no free spot was found and the user stayed put.
    if (d->blink || d->teleport) {
        teleport(user);
        createEffectAt(d->targetEffect, user, d->effectTime);
    }
    if (d->explosion && gCombatSystem)
        gCombatSystem->damageAreaAmount(user, user->getPosition(), d->getExplosionRange(getLevel()),
                                        d->getExplosionDamage(getLevel()), d->explosionDamageType, false);
    createEffectAt(d->areaEffect, user, d->effectTime);
    if (isWind())
        applyWind(user->getPosition());
    if (isShutDoors())
        shutDoors(user->getPosition());
    // The user is deleted through a posted event, not directly, because the steps below still use
    // the pointer.
    if (d->suicide && gEventSystem)
        user->postEvent(gEventSystem->createEvent(Entity::getDeleteEvent()), 0.0f);
    if (d->turnLeft)
        user->setDirection(Math::previousDirection(user->getDirection()));
    else if (d->turnRight)
        user->setDirection(Math::nextDirection(user->getDirection()));
    if (const int tries = d->getChangePowerupTries(getLevel()); tries != 0)
        rerollPowerups(user, tries);
    if (d->tryToDisappear)
        user->shakeOffEnemies();
    if (!d->soundName.empty())
        user->playSound(d->soundName, kSkillSoundRange, 0);
    return true;
}

// ---------------------------------------------------------------- targets

void Skill::collectEnemyTargets(Sentient* user, Entity* target, Array<Entity*>& out) const
{
    const SkillDefinition* d = definition_;
    if (!user || !d)
        return;
    Entity* first = nullptr;
    if (d->needsEnemy) {
        first = target ? target : user->getEnemy();
        addOnce(out, first);
    }
    if (!(d->extraEnemies > 0 || d->allEnemies) || !gGame)
        return;
    Array<Entity*> candidates;
    gGame->findEntitiesNear(user, d->maxRange, kQueryKeepAttackable, true, candidates);
    if (first)
        candidates.remove(first);
    if (d->allEnemies) {
        for (Entity* e : candidates)
            addOnce(out, e);
        return;
    }
    // Draws without replacement, so no candidate is picked twice, and ends early when they run
    // out: extraEnemies of 3 with two candidates gives two extra targets. The main target was
    // removed above and cannot use up a pick.
    for (int i = 0; i < d->extraEnemies && !candidates.empty(); ++i) {
        const int pick = RandomSystem::randomInt(candidates.count());
        addOnce(out, candidates[static_cast<size_t>(pick)]);
        candidates.removeAtIndex(pick);
    }
}

// Picks either the given friend or the user, then adds nearby allies. A skill with both
// needsFriend and self falls back on the user when its target passes none of the friendship tests,
// while a proper friend as target leaves the user out unless the ally search returns the user too.
void Skill::collectFriendTargets(Sentient* user, Entity* target, Array<Entity*>& out) const
{
    const SkillDefinition* d = definition_;
    if (!user || !d)
        return;
    bool named = false;
    if (d->needsFriend && target && !target->isInanimate() &&
        (user->isAlly(target) || user->isFriendlyFaction(target) || user->isSparing(target))) {
        addOnce(out, target);
        named = true;
    }
    if (!named && (d->self || d->statusEffectOnSelf))
        addOnce(out, user);
    if (d->allAllies && gGame) {
        Array<Entity*> allies;
        gGame->findEntitiesNear(user, d->maxRange, kQueryKeepAllies, true, allies);
        for (Entity* e : allies)
            addOnce(out, e);
    }
}

// The required status is checked first and so binds the user as well. After that, a user reached
// through statusEffectOnSelf is accepted without any attitude or movement test.
bool Skill::isValidTarget(Sentient* user, Entity* target) const
{
    const SkillDefinition* d = definition_;
    if (!user || !target || !d)
        return false;
    if (d->requiredEnemyStatus != kStatusTypeNormal && !target->checkStatus(d->requiredEnemyStatus))
        return false;
    if (d->statusEffectOnSelf && target == user)
        return true;
    // Without a faction system everyone counts as neutral, which passes both attitude checks
    // below: the friendly one refuses only hate, the hostile one only love.
    const int attitude = gFactionSystem ? gFactionSystem->getAttitude(user, target) : kFactionAttitudeNeutral;
    if (d->self || d->needsFriend || d->allAllies) {
        if (attitude == kFactionAttitudeHate)
            return false;
    } else if ((d->needsEnemy || d->extraEnemies > 0 || d->allEnemies) && attitude == kFactionAttitudeLove) {
        return false;
    }
    return !d->victimMustMove || target->canMove();
}

// ---------------------------------------------------------------- enemies and friends

bool Skill::applyToEnemies(Sentient* user, Entity* target)
{
    const SkillDefinition* d = definition_;
    Array<Entity*> targets;
    collectEnemyTargets(user, target, targets);
    // Finding no target is the only failure. Once someone was collected the result is true, even
    // if each target is then refused by isValidTarget or missed.
    if (!d || targets.empty())
        return false;
    const int level = getLevel();
    int64_t total = 0;
    for (Entity* t : targets) {
        if (!isValidTarget(user, t))
            continue;
        user->alertFollowers(t);
        int damage = 0;
        if (d->attack && gCombatSystem)
            damage = gCombatSystem->resolveMeleeHit(user, t, this, false, 1.0f);
        else if (d->magicAttack && gCombatSystem)
            damage = gCombatSystem->resolveSkillDamage(user, t, this, false, 1.0f);
        // The required states are used up before the miss test, so a blow that fails to land still
        // spends them.
        consumeEntityStates(user, t);
        // A blow or spell that missed does nothing more to this target.
        if ((d->attack || d->magicAttack) && damage == 0 && !d->alwaysWorks)
            continue;
        DamageList direct;
        getDirectDamage(user, direct);
        if (direct.hasDamage() && gCombatSystem)
            damage = gCombatSystem->resolveDamage(user, t, direct, false, false);
        applyHate(user, t);
        if (d->enemyEvent != kSimpleEventNone)
            t->processSimpleEvent(d->enemyEvent, nullptr);
        Sentient* creature = asCreature(t);
        if (d->interrupt && creature)
            creature->cancelSkillUse();
        // Only the plain case is handled here: with projStatusEffect the effect travels on the
        // projectile, and with statusEffectOnSelf applyToFriends applies it.
        if (d->statusEffect && !d->projStatusEffect && !d->statusEffectOnSelf && gCombatSystem) {
            gCombatSystem->applyStatusEffect(d->statusEffect->getDefinition(), t, user, level);
            // A member's covenant treats a hostile effect as an attack.
            if (Covenant* covenant = t->getCovenant())
                covenant->onMemberDamaged(t, user, 0.0f, false);
        }
        // The kill condition needs both damage from this use and a dead target, so a target that
        // took no damage launches nothing even if it is dead. The power reward below uses the same
        // test.
        if (!d->projectile.empty() && !d->alwaysWorks && (!d->projectileOnKill || (damage != 0 && t->isDead())))
            fireProjectiles(user, t);
        createEffectAt(d->targetEffect, t, d->effectTime);
        if (!d->dispelEffectName.empty() && creature)
            creature->dispelStatusEffect(d->dispelEffectName, d->dispelEffectStrength);
        const int powerAdded = d->getPowerAdded(level);
        if (powerAdded > 0 && (!d->powerAddedOnKill || (damage != 0 && t->isDead()))) {
            user->addPower(powerAdded);
            user->restartPowerTimer(true);
            user->getStats()->set(kCharacterStatPowerRising, 1);
        }
        if (d->haltsPowerDrop) {
            user->restartPowerTimer(true);
            user->getStats()->set(kCharacterStatPowerRising, 1);
        }
        if (d->noiseRange > 0.0f && gGame)
            gGame->broadcastHeardSound(t, user, d->noiseRange);
        total += damage;
    }
    // The total is kept in 64 bits and clamped before it is recorded as an int: two hits of
    // 1500000000 add up to 3000000000 and are recorded as 2147483647.
    if (total > 0)
        user->raiseRecord(total > INT32_MAX ? INT32_MAX : static_cast<int>(total));
    return true;
}

bool Skill::applyToFriends(Sentient* user, Entity* target)
{
    const SkillDefinition* d = definition_;
    Array<Entity*> targets;
    collectFriendTargets(user, target, targets);
    if (!d || targets.empty())
        return false;
    const int level = getLevel();
    for (Entity* t : targets) {
        if (!isValidTarget(user, t))
            continue;
        Sentient* creature = asCreature(t);
        if (d->statusEffect && gCombatSystem) {
            gCombatSystem->applyStatusEffect(d->statusEffect->getDefinition(), t, user, level);
            // The actors that hunt the target read the skill by its definition's index.
            if (creature)
                creature->notifyEnemyBuffed(user, getDefinition()->getDefinitionIndex());
        }
        // The amount is fetched once and kept, since each call rolls anew for a critical heal. A
        // flat amount of 0 still leads to a heal call when healPercent is set.
        const int heal = getHealAmount(user, t);
        if (heal != 0 || d->healPercent > 0.0f) {
            t->heal(heal, user, true);
            user->noteHealAmount(heal);
        }
        if (!d->dispelEffectName.empty() && creature)
            creature->dispelStatusEffect(d->dispelEffectName, d->dispelEffectStrength);
        if (!d->cureEffectName.empty() && creature)
            creature->changeStatusEffectHealth(d->cureEffectName, d->getCureEffectStrength(level));
        // This runs for each friend, so with 5 power added and three valid friends the user is
        // given 5 three times.
        const int powerAdded = d->getPowerAdded(level);
        if (powerAdded > 0)
            user->addPower(powerAdded);
        createEffectAt(d->targetEffect, t, d->effectTime);
        if (d->unhide && creature)
            creature->setHidden(false);
        else if (d->hide && creature)
            creature->setHidden(true);
    }
    return true;
}

void Skill::consumeEntityStates(Sentient* user, Entity* target) const
{
    const SkillDefinition* d = definition_;
    if (!user || !target || !d)
        return;
    const uint32_t mask = d->requiredEntityStateOne | d->requiredEntityStateAll;
    if (mask == 0)
        return;
    // An enemy state lies this far above its plain twin, so a required kEntityStateEnemyBlock also
    // clears kEntityStateBlock on the target. Both sides of the same event are dropped together.
    constexpr int kEnemyOffset = kEntityStateEnemyBlock - kEntityStateBlock;
    Sentient* creature = asCreature(target);
    for (int n = 0; n < 32; ++n) {
        if (!(mask & (1u << n)))
            continue;
        user->clearCombatEvent(static_cast<EntityState>(n), target->getEntityNumber());
        if (creature && n >= kEntityStateEnemyBlock && n <= kEntityStateEnemyStealthed)
            creature->clearCombatEvent(static_cast<EntityState>(n - kEnemyOffset), user->getEntityNumber());
    }
}

// ---------------------------------------------------------------- the user's place

void Skill::teleport(Sentient* user) const
{
    const SkillDefinition* d = definition_;
    if (!user || !d || !gGame)
        return;
    // Only a blink draws a new spot on each try; the destination of a plain teleport is fixed, so
    // the retries are of use to blinks. If all 5 tries fail the user stays put and the caller is
    // not told.
    for (int i = 0; i < kTeleportTries; ++i) {
        Position candidate = user->getPosition();
        if (d->blink) {
            candidate.x += RandomSystem::randomRange(-kBlinkReach, kBlinkReach);
            candidate.y += RandomSystem::randomRange(-kBlinkReach, kBlinkReach);
        } else if (d->teleport) {
            candidate = Game::isPlayer(user) ? user->getHomePosition() : Position();
        }
        if (!candidate.valid)
            continue;
        candidate.snapToGrid();
        if (gGame->isPositionFree(candidate, user, 0)) {
            user->teleportTo(candidate);
            return;
        }
    }
}

// ---------------------------------------------------------------- amounts

void Skill::scaleBySkillDamage(const Sentient* user, DamageList& list) const
{
    float mult = 1.0f;
    if (user)
        user->applyModifierToValue(kDynamicStatSkillDamage, this, nullptr, mult);
    list.scale(mult);
}

// Clears the list first, unlike addProjectileDamage and addRadiusDamage, which append and then
// scale whatever the list holds. Those two need an empty list, or earlier entries are scaled
// again.
void Skill::getDirectDamage(const Sentient* user, DamageList& list) const
{
    list.clear();
    if (!definition_)
        return;
    definition_->addDirectDamage(getLevel(), list);
    scaleBySkillDamage(user, list);
}

void Skill::addProjectileDamage(const Sentient* user, DamageList& list) const
{
    if (!definition_)
        return;
    definition_->addProjectileDamage(getLevel(), list);
    scaleBySkillDamage(user, list);
}

void Skill::addRadiusDamage(const Sentient* user, DamageList& list) const
{
    if (!definition_)
        return;
    definition_->addRadiusDamage(getLevel(), list);
    scaleBySkillDamage(user, list);
    // One roll decides for the whole list. With a skill damage factor of 1.5, a 40 is already 60
    // here, and a roll of 12 against a chance of 25 doubles it to 120. Without a user there is no
    // roll.
    if (user && RandomSystem::randomScaled(100.0f) < user->getModifier(kDynamicStatCriticalHit, this, nullptr))
        list.scale(2.0f);
}

// The critical roll is made on every call, so two calls may give different amounts. Doubling
// saturates, so a very large heal does not wrap round.
int Skill::getHealAmount(const Sentient* user, const Entity* target) const
{
    int heal = getHealAmount(target);
    if (user && RandomSystem::randomScaled(100.0f) < user->getModifier(kDynamicStatCriticalHeal, this, nullptr))
        heal = saturatingMultiply(heal, 2);
    return heal;
}

bool Skill::isSummon() const
{
    return definition_ && (definition_->monstersToSpawn > 0 || definition_->maxMonstersToSpawn > 0);
}

// Needs both a reach and a strength above 0; with either at 0 takeEffect leaves the torches alone.
bool Skill::isWind() const { return definition_ && definition_->windDistance > 0.0f && definition_->windPower > 0.0f; }

bool Skill::isShutDoors() const { return definition_ && definition_->shutDoorDistance > 0.0f; }
