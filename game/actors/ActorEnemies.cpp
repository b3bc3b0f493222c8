// The actor's enemies: who it is hostile to, the list with the threat of each,
// the choice of the current target, the senses that fill the list (sight in
// an aggression range, the sounds of nearby fights) and who gets its kill.
#include <algorithm>

#include "engine/core/RandomSystem.h"
#include "engine/objects/Event.h"
#include "game/actors/Actor.h"
#include "game/actors/Covenant.h"
#include "game/actors/FactionSystem.h"
#include "game/actors/Skill.h"
#include "game/defs/GameDefinitions.h"
#include "game/defs/MonsterArchetype.h"
#include "game/server/Game.h"
#include "game/world/PathFinder.h"

namespace {

// Only hate and dislike make an enemy of what the actor sees or hears.
constexpr int kMostHostileAttitude = kFactionAttitudeDislike;
constexpr float kSensesVariance = 0.25f;
// Path searches pass this blocker mask.
constexpr int kBlockerMask = Game::kSolidMaskDefault;

// Lower values are more hostile, and without a faction system the answer is neutral, so sight and
// hearing then list nobody.
int attitudeTowards(const Actor* actor, const Entity* other)
{
    return gFactionSystem ? gFactionSystem->getAttitude(actor, other) : kFactionAttitudeNeutral;
}

} // namespace

// ---------------------------------------------------------------- hostility

bool Actor::isHostileTo(const Entity* e) const
{
    if (!e || e == this)
        return false;
    // Asked of NPCs alone; other actors go on to the tests below even when the entity cannot be
    // attacked.
    if (npc_ && !e->canBeAttacked())
        return false;
    const Actor* other = dynamic_cast<const Actor*>(e);
    if (questNpc_ && (Game::isPlayer(e) || (other && other->npc_)))
        return false;
    if (npc_ && other && other->questNpc_)
        return false;
    // An index of -1 means no covenant, so two without one are not taken for allies.
    if (getCovenantIndex() != -1 && e->getCovenantIndex() == getCovenantIndex())
        return false;
    // An actor without an archetype counts as not attackable. Entities that are not actors skip
    // this test, since the cast gives null.
    if (other && !(other->archetype_ && other->archetype_->canBeAttacked))
        return false;
    // A follower of a player fights what its party is already fighting: the player must be able to
    // attack the entity, and then either the entity can attack a member or another member has it
    // as current enemy. The follower's own target does not count, or it would keep itself hostile.
    if (npc_ && isLedByPlayer()) {
        const Sentient* player = getLeader();
        // The qualified call bypasses virtual dispatch and runs the base class test. The leader is
        // used unchecked, which relies on isLedByPlayer() implying one.
        if (!player->EntityBase::canAttack(e))
            return false;
        Entity* target = const_cast<Entity*>(e);
        Array<Sentient*> party;
        getPartyMembers(party);
        for (Sentient* member : party)
            if (target->canAttack(static_cast<Entity*>(member)) || (member != this && member->getEnemy() == e))
                return true;
        return false;
    }
    return true;
}

// While alive, the answer is whether the entity is listed, not whether it could be; a dead actor
// falls back on isHostileTo().
bool Actor::canAttack(Entity* other) const
{
    if (!other)
        return false;
    return findEnemy(other) >= 0 || (isDead() && isHostileTo(other));
}

// ---------------------------------------------------------------- the list

int Actor::findEnemy(const Entity* entity) const
{
    // An entry whose entity is gone also yields null, so without this test a null argument, such
    // as an empty target_, would match it.
    if (!entity)
        return -1;
    for (int i = 0; i < enemies_.count(); ++i)
        if (enemies_[static_cast<size_t>(i)].entity.get() == entity)
            return i;
    return -1;
}

void Actor::addEnemy(Entity* entity)
{
    // The duplicate test keeps one entry and one event registration for each entity, and callers
    // may pass anything, since null and friends are turned away here.
    if (!entity || !isHostileTo(entity) || findEnemy(entity) >= 0)
        return;
    EnemyInfo info;
    info.entity = entity;
    info.reachTimer.setMinMax(kReachTimeMin, kReachTimeMax);
    // While this first interval runs, isReachable() answers with the entry's initial flag and
    // searches no path.
    info.reachTimer.start();
    enemies_.push_back(info);
    entity->addEventTarget(this);
}

// The shared way out of the list: it undoes the event registration made by addEnemy() and drops
// the target if it was this entity. The pointer is read before the removal, which destroys the
// entry. The index must be valid.
void Actor::unlistAt(int index)
{
    Entity* entity = enemies_[static_cast<size_t>(index)].entity.get();
    enemies_.removeAtIndex(index);
    if (!entity)
        return;
    if (target_.get() == entity)
        target_ = nullptr;
    entity->removeEventTarget(this);
}

void Actor::removeEnemy(Entity* entity)
{
    if (!entity)
        return;
    // Walks backwards, so a removal shifts just the entries already visited.
    for (int i = enemies_.count() - 1; i >= 0; --i)
        if (enemies_[static_cast<size_t>(i)].entity.get() == entity)
            unlistAt(i);
}

void Actor::clearEnemies()
{
    // The entries go first: the entities may ask the list while they let go.
    Array<EnemyInfo> listed;
    listed.swap(enemies_);
    target_ = nullptr;
    for (EnemyInfo& info : listed)
        if (Entity* entity = info.entity.get())
            entity->removeEventTarget(this);
}

void Actor::forgetCovenantEnemies(const Covenant* covenant)
{
    // A null covenant would otherwise match each listed entity whose getCovenant() is null.
    if (!covenant)
        return;
    for (int i = enemies_.count() - 1; i >= 0; --i) {
        const Entity* entity = enemies_[static_cast<size_t>(i)].entity.get();
        if (entity && entity->getCovenant() == covenant)
            unlistAt(i);
    }
}

// Zero means either unlisted or listed without threat, and an entry that updateEnemyList() found
// invalid gives -1.
float Actor::getThreat(const Entity* entity) const
{
    const int i = findEnemy(entity);
    return i >= 0 ? enemies_[static_cast<size_t>(i)].threat : 0.0f;
}

// A fraction of 0.25 turns a threat of 200 into 150. The -1 mark becomes -0.75, still negative, so
// updateEnemyList() still resets it to zero.
void Actor::reduceThreat(float fraction)
{
    for (EnemyInfo& info : enemies_)
        if (info.entity)
            info.threat -= info.threat * fraction;
}

void Actor::addThreat(Entity* source, float amount, int kind)
{
    if (!source || !isHostileTo(source))
        return;
    if (findEnemy(source) < 0)
        addEnemy(source);
    // Looked up again because addEnemy() returns nothing and may have just appended the entry.
    const int i = findEnemy(source);
    if (i < 0)
        return;
    // The source's own modifiers act on the amount before it is added; strengthening gets neither
    // of them. The guard value comes last and replaces the result.
    if (source->isSentient()) {
        const Sentient* s = static_cast<const Sentient*>(source);
        if (kind == kThreatDamage)
            s->applyModifierToValue(kDynamicStatHateChange, nullptr, nullptr, amount);
        else if (kind == kThreatHealing)
            s->applyModifierToValue(kDynamicStatHealingHate, nullptr, nullptr, amount);
        // A guard's blows count the same whatever they take.
        if (s->isGuard() && gGameDefinitions)
            amount = gGameDefinitions->getGuardHateMult();
    }
    EnemyInfo& info = enemies_[static_cast<size_t>(i)];
    // Sounds when threat first rises from exactly zero, so further blows stay quiet.
    if (info.threat == 0.0f && amount > 0.0f && archetype_ && !archetype_->onHateSound.empty())
        playSound(archetype_->onHateSound, kSoundRange, 0);
    // The condition covers the whole "kind and archetype" test: healing of 40 with a
    // healingHateMult of 0.5 adds 20, other kinds add the amount as it is.
    info.threat += kind == kThreatHealing && archetype_ ? amount * archetype_->healingHateMult : amount;
}

Entity* Actor::getNearestEnemy() const
{
    Entity* nearest = nullptr;
    float best = 0.0f;
    // Takes entries as they are, without isValidEnemy() or a reach test, so a dead or hidden one
    // can be returned. On equal distance the earlier entry stays.
    for (const EnemyInfo& info : enemies_) {
        Entity* e = info.entity.get();
        if (!e)
            continue;
        const float d = getDistance(e, false);
        if (!nearest || d < best) {
            nearest = e;
            best = d;
        }
    }
    return nearest;
}

// Decides who may become the target, not who stays listed: an entry that fails remains and may
// pass again later.
bool Actor::isValidEnemy(const EnemyInfo& info) const
{
    const Entity* e = info.entity.get();
    return e && e->isAlive() && e->isTargetable() && !e->hasEntityFlag(kFlagHiddenEntity);
}

bool Actor::isReachable(EnemyInfo& info)
{
    Entity* e = info.entity.get();
    if (!e)
        return false;
    // Reuses the last answer until the timer runs out, which limits path searches to one an
    // interval for each entry. The timer advances in updateEnemyList().
    if (info.reachTimer.isActive() && !info.reachTimer.isExpired())
        return info.reachable;
    info.reachTimer.start();
    // Without a path finder nothing can be found in the way.
    info.reachable = !gPathFinder || gPathFinder->findPathOnly(this, getPosition(), e->getPosition(), e, kBlockerMask);
    return info.reachable;
}

void Actor::updateEnemyList(float dt)
{
    // What is gone leaves the list, so a list that lives long cannot grow for ever.
    for (int i = enemies_.count() - 1; i >= 0; --i)
        if (!enemies_[static_cast<size_t>(i)].entity)
            enemies_.removeAtIndex(i);
    Entity* best = nullptr;
    // Below zero, so that an entry with no threat at all can still win when there is no current
    // target.
    float bestThreat = -1.0f;
    float bestDistance = 0.0f;
    // The current target is judged first and sets the mark to beat. If it is invalid or
    // unreachable, the loop below treats it like the rest.
    const int current = findEnemy(target_.get());
    if (current >= 0) {
        EnemyInfo& info = enemies_[static_cast<size_t>(current)];
        if (isValidEnemy(info) && isReachable(info)) {
            best = info.entity.get();
            bestThreat = info.threat;
            bestDistance = getDistance(best, false);
        }
    }
    for (EnemyInfo& info : enemies_) {
        // Runs before the skip of the current best, or the current target's reach answer would
        // never expire.
        info.reachTimer.update(dt);
        Entity* e = info.entity.get();
        if (best && e == best)
            continue;
        // The mark wipes the old threat: an enemy that becomes valid again starts over from zero.
        if (!isValidEnemy(info)) {
            info.threat = -1.0f;
            continue;
        }
        if (info.threat < 0.0f)
            info.threat = 0.0f;
        // The cheap tests first: a path search only for an entry that would win.
        if (info.threat > bestThreat) {
            if (isReachable(info)) {
                best = e;
                bestThreat = info.threat;
                bestDistance = getDistance(e, false);
            }
        } else if (best && info.threat == bestThreat) {
            // Equal threat is settled by distance. With the target at threat 50 and 10 away,
            // another at 50 takes over from 6 away, while one at 51 does so from anywhere, if
            // reachable.
            const float d = getDistance(e, false);
            if (d < bestDistance && isReachable(info)) {
                best = e;
                bestDistance = d;
            }
        }
    }
    // Played on a change to a new target, not when the target is kept or lost.
    if (best && best != target_.get() && archetype_ && !archetype_->onSightSound.empty())
        playSound(archetype_->onSightSound, kSoundRange, 0);
    target_ = best;
}

// ---------------------------------------------------------------- senses

float Actor::getAggressionRange(const Entity* target) const
{
    return target ? aggressionRangeAt(target, attitudeTowards(this, target)) : 0.0f;
}

// The target must not be null. The attitude is passed in so that a caller who already has it need
// not ask the faction system again.
float Actor::aggressionRangeAt(const Entity* target, int attitude) const
{
    if (!archetype_)
        return 0.0f;
    const float base = isHidden() ? archetype_->baseHidingAggressionRange : archetype_->baseAggressionRange;
    float m = 1.0f;
    if (getCovenantIndex() == -1) {
        // Each level of difference shifts the range by a tenth: level 10 against 5 gives 1.5, 5
        // against 10 gives 0.5. The limits are reached at 10 levels above and 8 below. An actor in
        // a covenant ignores levels.
        const int delta = getStat(kCharacterStatLevel) - target->getStat(kCharacterStatLevel);
        if (delta != 0)
            m = std::clamp(static_cast<float>(delta) / 10.0f + 1.0f, 0.25f, 2.0f);
    } else if (target->getCovenantIndex() != -1) {
        m = 1.25f;
    }
    if (target->hasFlag(kEntityStateStealthed))
        m *= archetype_->enemyStealthedAggressionMultiplier;
    if (target->isSentient())
        m *= static_cast<const Sentient*>(target)->getModifier(kDynamicStatEscapeNotice, nullptr, nullptr);
    float range = m * base;
    // The factors multiply: a base of 20 at 1.5 gives 30, a target using something makes it 45,
    // and hate 56.25.
    if (target->isUsing())
        range *= 1.5f;
    if (attitude == kFactionAttitudeHate)
        range *= 1.25f;
    return range;
}

void Actor::scanForEnemies()
{
    // A target stops the scan for an actor that can move; one that cannot keeps looking for
    // others.
    if (passive_ || (target_ && canMove()) || returningHome_ || !isAttackAllowed() || !archetype_ || !gGame)
        return;
    if (sensesTimer_.isActive() && !sensesTimer_.isExpired())
        return;
    // Restarted before the search, so a scan that finds nothing also waits out the interval.
    sensesTimer_.start(RandomSystem::varyByPercent(archetype_->sensesTime, kSensesVariance));
    Array<Entity*> found;
    // The search radius bounds sight whatever aggressionRangeAt() gives: with a base of 20,
    // entities are looked for within 30.
    gGame->findEntitiesNear(this, 1.5f * archetype_->baseAggressionRange, kQueryKeepAll | kQueryExcludeSource, false,
                            found);
    for (Entity* e : found) {
        if (!e->isAlive() || e->hasEntityFlag(kFlagHiddenEntity))
            continue;
        const int attitude = attitudeTowards(this, e);
        if (attitude > kMostHostileAttitude)
            continue;
        // One listed already would not be added: it spares the range and the
        // reach test. A stealthed one still draws its chance first, so the
        // random stream runs as the plain order has it.
        const bool stealthed = e->hasFlag(kEntityStateStealthed);
        const bool listed = findEnemy(e) >= 0;
        if (listed && !stealthed)
            continue;
        const float r = aggressionRangeAt(e, attitude);
        const float d = getDistance(e, false);
        if (d > r)
            continue;
        if (stealthed) {
            // The chance falls to zero at the edge of the range and levels off inside half of it:
            // with r = 20, a distance of 15 gives 0.25 and 4 gives 0.5, before the archetype's
            // factor.
            const float chance = (1.0f - std::max(0.5f * r, d) / r) * archetype_->enemyStealthedAggressionChance;
            // Written as a negated "less than" so that a NaN chance, from zero range and zero
            // distance, counts as unnoticed.
            if (!(RandomSystem::randomFloat() < chance))
                continue;
        }
        // Nor would one it is not hostile to.
        if (!listed && isHostileTo(e) && canReach(e))
            addEnemy(e);
    }
}

void Actor::onHeardSound(Event* event)
{
    // None of the tests before the timer's start has an effect, so the
    // cheapest goes first: in a fight most listeners' timers are running.
    if (!heedsSounds())
        return;
    if (!archetype_ || !isAttackAllowed())
        return;
    Entity* heard = dynamic_cast<Entity*>(event->readTarget());
    if (!heard || !heard->isSentient())
        return;
    if (attitudeTowards(this, heard) > kMostHostileAttitude)
        return;
    // Started before the path search, so a fight that cannot be reached also costs the wait;
    // sounds rejected above leave the timer alone.
    hearingTimer_.start(RandomSystem::varyByPercent(archetype_->hearingTime, kSensesVariance));
    // One it would not list spares the search.
    if (canAttack(heard) || !isHostileTo(heard))
        return;
    if (!gPathFinder ||
        gPathFinder->findPathOnly(this, getMovePosition(), heard->getMovePosition(), heard, kBlockerMask))
        addEnemy(heard);
}

// ---------------------------------------------------------------- being attacked

void Actor::handleBeingAttacked(Entity* attacker)
{
    Sentient::handleBeingAttacked(attacker);
    if (!attacker || attacker == this)
        return;
    // addEnemy() applies isHostileTo(), so being attacked does not by itself list the attacker.
    addEnemy(attacker);
    // The neighbours hear the fight.
    if (gGame)
        gGame->broadcastHeardSound(this, attacker, getAggressionRange(attacker));
    if (questActor_ && gGame)
        gGame->notifyQuestsOfActorEvent(this, attacker);
}

void Actor::onDamaged(int amount, Entity* attacker, bool overTime, bool silent)
{
    Sentient::onDamaged(amount, attacker, overTime, silent);
    active_ = true;
    if (attacker && attacker->isSentient()) {
        // Attackers that are not sentient gain no threat here, though their covenant's damage is
        // still tallied below.
        addEnemy(attacker);
        addThreat(attacker, static_cast<float>(amount), kThreatDamage);
    }
    if (attacker && attacker->getCovenantIndex() >= 0) {
        auto tally = std::find_if(covenantDamage_.begin(), covenantDamage_.end(),
                                  [&](const CovenantDamage& t) { return t.covenant == attacker->getCovenantIndex(); });
        if (tally == covenantDamage_.end())
            covenantDamage_.push_back(CovenantDamage{attacker->getCovenantIndex(), static_cast<float>(amount)});
        else
            tally->amount += static_cast<float>(amount);
    }
    // The final blow is already in the tally when the killer is chosen; clearing afterwards keeps
    // old damage out of later choices.
    if (isDead()) {
        chooseKiller(attacker);
        covenantDamage_.clear();
    }
}

// The covenant that did the most damage takes the kill; an AI covenant only
// while its hero is near.
void Actor::chooseKiller(Entity* source)
{
    Covenant* best = nullptr;
    float bestAmount = 0.0f;
    for (const CovenantDamage& tally : covenantDamage_) {
        Covenant* covenant = gGame ? gGame->getCovenant(tally.covenant) : nullptr;
        // The first covenant that qualifies is taken whatever its amount; later ones need strictly
        // more, so a tie stays with the earlier tally.
        if (!covenant || (best && !(tally.amount > bestAmount)))
            continue;
        const Sentient* hero = covenant->getHero();
        // If an AI covenant did 300 with its hero too far off and a player's did 120, the player's
        // covenant wins.
        if (!covenant->playerControlled() && hero &&
            hero->getPosition().getDistanceTo(getPosition()) > kKillerHeroRange)
            continue;
        best = covenant;
        bestAmount = tally.amount;
    }
    Sentient* hero = best ? best->getHero() : nullptr;
    // A source from the winning covenant keeps the kill itself; otherwise the hero gets it. With
    // no winner, or a winner without a hero, it falls to the source, which may be null.
    if (!hero || (source && source->getCovenant() == best))
        killer_ = source;
    else
        killer_ = hero;
}

// ---------------------------------------------------------------- the actor's events

void Actor::onEnemyHealed(Event* event)
{
    // The reads consume the event in order: healed, healer, amount. The threat goes to the healer,
    // who may be listed by it, provided the healed one can be attacked; healing oneself adds none.
    Entity* healed = dynamic_cast<Entity*>(event->readTarget());
    Entity* healer = dynamic_cast<Entity*>(event->readTarget());
    const int amount = static_cast<int32_t>(event->readInt());
    if (healed && healer && healer != healed && canAttack(healed))
        addThreat(healer, static_cast<float>(amount), kThreatHealing);
}

void Actor::onEnemyBuffed(Event* event)
{
    Entity* strengthened = dynamic_cast<Entity*>(event->readTarget());
    Entity* strengthener = dynamic_cast<Entity*>(event->readTarget());
    const int definition = static_cast<int32_t>(event->readInt());
    // Unlike healing, strengthening oneself counts, as the two are not compared.
    if (!strengthened || !strengthener || !strengthener->isSentient() || !canAttack(strengthened))
        return;
    const Sentient* s = static_cast<const Sentient*>(strengthener);
    const Skill* skill = s->getSkillList()
                             ? static_cast<const Skill*>(s->getSkillList()->findSkillByDefinitionIndex(definition))
                             : nullptr;
    // A skill missing from the strengthener's list gives no hate, and so neither threat nor a new
    // entry.
    const float hate = skill ? skill->getSilentHateChange(s) : 0.0f;
    if (hate > 0.0f)
        addThreat(strengthener, hate, kThreatStrengthening);
}

// Removal goes through unlistAt(), so a killed target is also cleared from target_ at once,
// without waiting for the next update.
void Actor::onEnemyKilled(Event* event) { removeEnemy(dynamic_cast<Entity*>(event->readTarget())); }
