/*
 * Lets actors raise, destroy or eat corpses, pray for power, recover at their covenant's lifestone
 * and jump to a covenant under raid. Each behaviour reads its settings from a database entry in
 * processBehaviorData, and copy takes them over from another behaviour of the same class.
 * shouldRun tests whether there is something to do, and start, think and end then carry it out.
 * The three corpse behaviours share searchWhenDue for their pace, and their start searches again
 * because shouldRun does not keep the corpse it found.
 */
#include "game/actors/CovenantBehaviors.h"

#include <cmath>

#include "engine/core/Math.h"
#include "engine/database/Database.h"
#include "game/actors/Actor.h"
#include "game/actors/CombatSystem.h"
#include "game/actors/Covenant.h"
#include "game/actors/FactionSystem.h"
#include "game/defs/CharacterClass.h"
#include "game/defs/GameDefinitions.h"
#include "game/defs/MonsterArchetype.h"
#include "game/server/Game.h"

namespace {

// Dead entities of no covenant.
constexpr int kCorpseFilter = kQueryKeepDead | kQueryExcludeCovenants;
// Faction attitude neutral.
constexpr int kNeutral = 2;

float readFloat(const DatabaseEntry* e, const char* key) { return e->getFloat(String(key)); }
bool readBool(const DatabaseEntry* e, const char* key) { return e->getBool(String(key)); }
const String& readText(const DatabaseEntry* e, const char* key) { return e->getString(String(key)); }

// An entry named by the key; none when the key is empty or names nothing.
DatabaseEntry* readEntry(const DatabaseEntry* e, const char* key)
{
    const String& name = readText(e, key);
    return name.empty() || !gDatabase ? nullptr : gDatabase->findEntry(name);
}

// The corpse searches: started when idle, nothing until they run out, then a
// hit keeps the timer run out until start restarts it and a miss restarts it.
template <class Search>
bool searchWhenDue(Timer& timer, Search&& search)
{
    if (!timer.isActive()) {
        timer.start();
        return false;
    }
    if (!timer.isExpired())
        return false;
    if (search())
        return true;
    timer.start();
    return false;
}

void placeEffect(const String& name, const Position& at, float lifetime)
{
    // An empty name means the data asks for no effect, which is not an error.
    if (!name.empty() && gGame)
        gGame->createEntity(name, at, lifetime);
}

// The animation id when it started; -1 (over at once) when it did not.
int playOnce(Actor* actor, const String& name, int priority)
{
    if (name.empty() || !actor->playAnimationByName(name, priority, kAnimationPlayOnce, true, true))
        return -1;
    return actor->getAnimation();
}

} // namespace

// ---------------------------------------------------------------- RaiseDead

BehaviorRaiseDead::BehaviorRaiseDead() { addTimer(searchTimer_); }

void BehaviorRaiseDead::copy(const BehaviorBase* other)
{
    // A behaviour of another class changes nothing here. From the timer only the range is taken,
    // so each creature keeps its own running wait.
    if (const BehaviorRaiseDead* o = sameClass(this, other)) {
        data = o->data;
        searchTimer_.copyRange(o->searchTimer_);
    }
}

void BehaviorRaiseDead::processBehaviorData(DatabaseEntry* e)
{
    data.maxRange = readFloat(e, "MaxRange");
    data.raiseAnyFriendly = readBool(e, "RaiseAnyFriendly");
    data.raiseEntity = readEntry(e, "RaiseEntity");
    data.raiseTime = readFloat(e, "RaiseTime");
    data.animName = readText(e, "AnimName");
    data.effectName = readText(e, "EffectName");
    data.effectTime = readFloat(e, "EffectTime");
    // The wait between searches lies between the set time and a tenth more: 10 gives 10 to 11. The
    // spread keeps creatures with the same data from searching in step.
    searchTimer_.setMinMax(data.raiseTime, 1.1f * data.raiseTime);
}

Actor* BehaviorRaiseDead::findCorpse() const
{
    if (!gGame)
        return nullptr;
    Array<Entity*> near;
    gGame->getEntitiesInRadius(actor_->getPosition(), data.maxRange, false, near);
    // Takes the first corpse that fits, in the order the game lists them, which need not be the
    // nearest.
    for (Entity* e : near) {
        auto* corpse = dynamic_cast<Actor*>(e);
        if (!corpse || corpse == actor_)
            continue;
        // With raiseAnyFriendly set, an attitude of neutral or better is enough and raiseEntity is
        // not looked at. Without a faction system everybody counts as neutral and passes.
        if (data.raiseAnyFriendly) {
            if ((gFactionSystem ? gFactionSystem->getAttitude(actor_, corpse) : kNeutral) < kNeutral)
                continue;
        } else if (!data.raiseEntity || corpse->getDefinition() != data.raiseEntity) {
            continue;
        }
        if (corpse->isRaisable())
            return corpse;
    }
    return nullptr;
}

Actor* BehaviorRaiseDead::getCorpse() const { return corpse_.get(); }

bool BehaviorRaiseDead::shouldRun()
{
    return searchWhenDue(searchTimer_, [this] { return findCorpse() != nullptr; });
}

bool BehaviorRaiseDead::shouldContinue()
{
    // Stops early when the corpse is gone or is no longer dead, for instance because somebody else
    // raised it first.
    const Actor* corpse = corpse_.get();
    return corpse && corpse->isDead() && !finished_;
}

void BehaviorRaiseDead::start()
{
    // Restarted here because searchWhenDue leaves the timer expired after a hit. Without this the
    // next search would come with no wait.
    searchTimer_.start();
    Actor* corpse = findCorpse();
    corpse_ = corpse;
    // The corpse that shouldRun saw may have vanished or been raised since, in which case the
    // behaviour ends at once.
    if (!corpse) {
        finished_ = true;
        return;
    }
    // The id is kept so that think can wait for the animation to end. Without an animation it is
    // -1 and the corpse rises at the first think.
    animation_ = playOnce(actor_, data.animName, kAnimationPriority);
    placeEffect(data.effectName, corpse->getPosition(), data.effectTime);
}

void BehaviorRaiseDead::think(float)
{
    Actor* corpse = corpse_.get();
    if (!corpse || finished_ || !actor_->isAnimationOver(animation_))
        return;
    // It checks once more that the corpse may still rise.
    corpse->resurrect();
    // Set whether or not the corpse rose, so each run makes a single attempt.
    finished_ = true;
}

// ---------------------------------------------------------------- DestroyCorpse

BehaviorDestroyCorpse::BehaviorDestroyCorpse() { addTimer(searchTimer_); }

void BehaviorDestroyCorpse::copy(const BehaviorBase* other)
{
    if (const BehaviorDestroyCorpse* o = sameClass(this, other)) {
        data = o->data;
        searchTimer_.copyRange(o->searchTimer_);
    }
}

void BehaviorDestroyCorpse::processBehaviorData(DatabaseEntry* e)
{
    data.maxRange = readFloat(e, "MaxRange");
    data.destroyTime = readFloat(e, "DestroyTime");
    // The destroy time paces the searches and is not a delay on the corpse found: 20 gives waits
    // of 20 to 22.
    searchTimer_.setMinMax(data.destroyTime, 1.1f * data.destroyTime);
}

Actor* BehaviorDestroyCorpse::findCorpse() const
{
    // Only the nearest match of the filter is looked at, and it counts only if it is an actor.
    return gGame ? dynamic_cast<Actor*>(gGame->findNearestEntityTo(actor_, data.maxRange, kCorpseFilter)) : nullptr;
}

bool BehaviorDestroyCorpse::shouldRun()
{
    return searchWhenDue(searchTimer_, [this] { return findCorpse() != nullptr; });
}

// The whole work is done in this one call, so nothing is left for later thinks.
void BehaviorDestroyCorpse::start()
{
    searchTimer_.start();
    Actor* corpse = findCorpse();
    if (!corpse)
        return;
    // The blast comes before the removal because it is centred on the corpse, whose position is
    // still needed. The actor is named as the one who deals the damage.
    if (gCombatSystem)
        gCombatSystem->damageAreaAmount(actor_, corpse->getPosition(), kBlastRadius, kBlastDamage, kDamageTypePhysical,
                                        false);
    corpse->removeCorpseIfFinal();
}

// ---------------------------------------------------------------- EatCorpse

BehaviorEatCorpse::BehaviorEatCorpse() { addTimer(searchTimer_); }

void BehaviorEatCorpse::copy(const BehaviorBase* other)
{
    if (const BehaviorEatCorpse* o = sameClass(this, other)) {
        data = o->data;
        searchTimer_.copyRange(o->searchTimer_);
    }
}

void BehaviorEatCorpse::processBehaviorData(DatabaseEntry* e)
{
    data.maxRange = readFloat(e, "MaxRange");
    data.senseTime = readFloat(e, "SenseTime");
    data.animName = readText(e, "AnimName");
    data.maxCorpsesToEat = e->getInt(String("MaxCorpsesToEat"));
    data.statusEffect = readEntry(e, "StatusEffect");
    data.healthRegen = readFloat(e, "HealthRegen");
    e->getIntValues(String("ShowSurface"), data.showSurface);
    data.canMove = readBool(e, "CanMove");
    data.eatEffect = readText(e, "EatEffect");
    data.victimEffect = readText(e, "VictimEffect");
    data.doneSoundName = readText(e, "DoneSoundName");
    // Unlike the other two corpse behaviours, the wait spreads to both sides of the set time: 10
    // gives 9 to 11.
    searchTimer_.setMinMax(0.9f * data.senseTime, 1.1f * data.senseTime);
}

Actor* BehaviorEatCorpse::findCorpse() const
{
    if (!gGame)
        return nullptr;
    Array<Entity*> near;
    gGame->findEntitiesNear(actor_, data.maxRange, kCorpseFilter, false, near);
    Actor* best = nullptr;
    float bestDistance = 0.0f;
    for (Entity* e : near) {
        auto* corpse = dynamic_cast<Actor*>(e);
        const MonsterArchetype* archetype = corpse ? corpse->getArchetype() : nullptr;
        // Whether something can be eaten is decided by its archetype, so corpses without one are
        // passed over.
        if (!archetype || !archetype->canBeEaten)
            continue;
        const float d = actor_->getDistance(corpse, false);
        // Keeps the nearest edible corpse. At equal distance the one listed first stays.
        if (!best || d < bestDistance) {
            best = corpse;
            bestDistance = d;
        }
    }
    return best;
}

bool BehaviorEatCorpse::shouldRun()
{
    // The count covers all meals so far, not just the present run. A limit of 0 means the creature
    // never eats.
    if (eaten_ >= data.maxCorpsesToEat)
        return false;
    // Not while something is at it.
    if (const Entity* enemy = actor_->getEnemy(); enemy && enemy->getEnemy() == actor_)
        return false;
    return searchWhenDue(searchTimer_, [this] { return findCorpse() != nullptr; });
}

bool BehaviorEatCorpse::shouldContinue()
{
    const Actor* corpse = corpse_.get();
    return corpse && corpse->isDead() && !finished_;
}

void BehaviorEatCorpse::start()
{
    searchTimer_.start();
    corpse_ = findCorpse();
    animation_ = -1;
    // Picks the first step. A creature that can move walks to the corpse first, one that cannot
    // starts its animation on the spot, and one with neither finishes eating at the first think.
    state_ = data.canMove ? kApproaching : !data.animName.empty() ? kReady : kEating;
    if (!corpse_.get())
        finished_ = true;
}

// The creature may still be walking when the behaviour is cut short, and would otherwise carry on
// toward the corpse.
void BehaviorEatCorpse::end() { actor_->stopMoving(); }

void BehaviorEatCorpse::think(float)
{
    Actor* corpse = corpse_.get();
    if (!corpse || finished_)
        return;
    switch (state_) {
    // This state never ends itself. processSimpleEvent moves it on when the path finding reports
    // success, or ends the behaviour when it reports failure.
    case kApproaching: actor_->moveToEntity(corpse); break;
    case kReady: {
        if (data.canMove) {
            const Vector2 d = actor_->getPosition() - corpse->getPosition();
            // When the creature stands almost on the corpse, the line between them gives no useful
            // direction, so it turns opposite to the way the corpse faces. The test uses the
            // squared distance: an offset of 0.2 and 0.2 gives 0.08 and counts as close, 0.3 and
            // 0.2 gives 0.13 and does not.
            if (d.dot(d) < 0.1f)
                actor_->setDirection(Math::oppositeDirection(corpse->getDirection()));
            else
                actor_->faceEntity(corpse, false);
        }
        // Played once, on the change to eating. Played while eating, it would start over with
        // every think.
        animation_ = playOnce(actor_, data.animName, kAnimationPriority);
        state_ = kEating;
        break;
    }
    case kEating:
        // With no animation in the data there is nothing to wait for, and the meal ends at this
        // think.
        if (!data.animName.empty() && !actor_->isAnimationOver(animation_))
            break;
        finishEating();
        break;
    default: break;
    }
}

void BehaviorEatCorpse::finishEating()
{
    Actor* corpse = corpse_.get();
    // The effects come before removeCorpseIfFinal, since the first of them needs the corpse's
    // position.
    placeEffect(data.victimEffect, corpse->getPosition(), kEffectTime);
    placeEffect(data.eatEffect, actor_->getPosition(), kEffectTime);
    if (!data.doneSoundName.empty())
        actor_->playSound(data.doneSoundName, kSoundRange, 0);
    corpse->removeCorpseIfFinal();
    // The count is used as an index before it grows, so the first meal shows surface entry 0 and
    // the third shows entry 2. Meals beyond the list show nothing new.
    if (eaten_ < data.showSurface.count())
        actor_->setMeshVisible(data.showSurface[static_cast<size_t>(eaten_)], true);
    ++eaten_;
    // Here the count already includes this meal, so the first one passes 1 and the third passes 3.
    if (data.statusEffect)
        actor_->addStatusEffect(data.statusEffect, actor_, eaten_);
    // The heal is a share of maximum health, cut down to a whole number. With a share of 0.05, a
    // maximum of 250 gives 12.5 and heals 12, while a maximum of 10 gives 0.5 and heals nothing.
    const int amount = static_cast<int>(static_cast<float>(actor_->getMaxHealth()) * data.healthRegen);
    if (amount > 0)
        actor_->heal(amount, actor_, false);
    finished_ = true;
    state_ = kDone;
}

void BehaviorEatCorpse::processSimpleEvent(SimpleEvent event, Entity*)
{
    // A failed path ends the behaviour in any state. A success counts only while approaching, so a
    // late one cannot send an eating creature back to the start of its animation.
    if (event == kSimpleEventPathFindingFailed)
        finished_ = true;
    else if (event == kSimpleEventPathFindingSuccess && state_ == kApproaching)
        state_ = kReady;
}

// ---------------------------------------------------------------- Pray

BehaviorPray::BehaviorPray() { addTimer(prayerTimer_); }

void BehaviorPray::copy(const BehaviorBase* other)
{
    if (const BehaviorPray* o = sameClass(this, other)) {
        data = o->data;
        prayerTimer_.copyRange(o->prayerTimer_);
        // Each creature's first prayer waits its own drawn time.
        prayerTimer_.start();
    }
}

void BehaviorPray::processBehaviorData(DatabaseEntry* e)
{
    data.minPrayTime = readFloat(e, "MinPrayTime");
    data.maxPrayTime = readFloat(e, "MaxPrayTime");
    prayerTimer_.setMinMax(data.minPrayTime, data.maxPrayTime);
}

bool BehaviorPray::lacksPower() const
{
    return actor_->getStat(kCharacterStatPower) < actor_->getStat(kCharacterStatMaxPower);
}

bool BehaviorPray::shouldRun()
{
    // The creature must lack power and its wait must be over. The definitions are tested here
    // because the skill lookup below needs them.
    if (!lacksPower() || !prayerTimer_.isExpired() || !gGameDefinitions)
        return false;
    const SkillDefinition* prayer = gGameDefinitions->findSkillDefinition(kPrayerSkill);
    // Knowing the skill's definition is not enough; the actor must have the skill itself.
    return prayer && actor_->getSkillByDefinition(prayer);
}

// Asks for an enemy, which shouldRun does not. Without one the prayer can begin but the behaviour
// does not go on.
bool BehaviorPray::shouldContinue() { return actor_->getEnemy() && lacksPower(); }

void BehaviorPray::start()
{
    // The skill is looked up again, as shouldRun keeps nothing of what it found. It is used
    // without a target.
    if (const SkillDefinition* prayer =
            gGameDefinitions ? gGameDefinitions->findSkillDefinition(kPrayerSkill) : nullptr)
        actor_->useSkillByDefinition(prayer, nullptr, false, 0);
}

// The wait counts from the end of a prayer, so a long one does not use up the pause before the
// next.
void BehaviorPray::end() { prayerTimer_.start(); }

// ---------------------------------------------------------------- LifestoneRegen

void BehaviorLifestoneRegen::copy(const BehaviorBase* other)
{
    if (const BehaviorLifestoneRegen* o = sameClass(this, other))
        data = o->data;
}

void BehaviorLifestoneRegen::processBehaviorData(DatabaseEntry* e) { data.maxDistance = readFloat(e, "MaxDistance"); }

Entity* BehaviorLifestoneRegen::getLifestone() const
{
    // Looked up on every call instead of being stored, so no pointer is held to a stone that may
    // go away. An actor without a covenant has none.
    const Covenant* covenant = actor_->getCovenant();
    return covenant ? covenant->getLifestone() : nullptr;
}

bool BehaviorLifestoneRegen::shouldContinue()
{
    // Missing health is enough for any class. Missing power counts only for classes that can
    // regain it, as the others would otherwise stay at the stone forever.
    if (actor_->getHealth() < actor_->getMaxHealth())
        return true;
    const CharacterClass* cls = actor_->getCharacterClass();
    return cls && cls->canRegenPower && actor_->getStat(kCharacterStatPower) < actor_->getStat(kCharacterStatMaxPower);
}

bool BehaviorLifestoneRegen::shouldRun()
{
    const Entity* stone = getLifestone();
    // The distance matters only for starting. Once under way, shouldContinue looks at health and
    // power alone, so being pushed out of range does not end the rest.
    return stone && actor_->getDistance(stone, false) <= data.maxDistance && shouldContinue();
}

void BehaviorLifestoneRegen::think(float)
{
    Entity* stone = getLifestone();
    if (!stone)
        return;
    actor_->moveToEntity(stone);
    // The walk is renewed with every think, but the stone is used only once per run, on first
    // coming close enough. The flag prevents a new use with each think.
    if (!usingLifestone_ && (stone->getPosition() - actor_->getPosition()).length() < kUseDistance) {
        stone->use(actor_);
        usingLifestone_ = true;
    }
}

void BehaviorLifestoneRegen::end()
{
    // The use is cancelled even if the actor never reached the stone. The flag is cleared even
    // when the stone is gone, so that the next run can use one again.
    if (Entity* stone = getLifestone())
        stone->cancelUse(actor_);
    usingLifestone_ = false;
}

// ---------------------------------------------------------------- TeleportRaid

void BehaviorTeleportRaid::copy(const BehaviorBase* other)
{
    if (const BehaviorTeleportRaid* o = sameClass(this, other))
        data = o->data;
}

void BehaviorTeleportRaid::processBehaviorData(DatabaseEntry* e)
{
    data.maxRange = readFloat(e, "MaxRange");
    data.maxRangeWithEnemy = readFloat(e, "MaxRangeWithEnemy");
}

bool BehaviorTeleportRaid::shouldRun()
{
    Covenant* covenant = actor_->getCovenant();
    // Only a member of the raiding party jumps, and only once the raid has really started, not
    // while it is merely under way.
    if (!covenant || !covenant->isRaidInProgress() || !covenant->isInRaidParty(actor_) || !covenant->hasRaidStarted())
        return false;
    int alive = 0;
    int dead = 0;
    covenant->getRaidPartyStatus(alive, dead);
    // A party with more dead than living stays away. Two alive and two dead may still jump, two
    // alive and three dead may not.
    if (dead > alive)
        return false;
    const Covenant* raided = gGame ? gGame->getCovenant(covenant->getRaidingCovenant()) : nullptr;
    // Those already within range of the raided covenant have no need to jump.
    if (!raided || actor_->getPosition().getDistanceTo(raided->getPosition()) < data.maxRange)
        return false;
    const Entity* enemy = actor_->getEnemy();
    // An enemy that is too close holds the actor back, so it does not vanish from a fight at hand.
    // Exactly at the set distance it may go.
    return !enemy || actor_->getPosition().getDistanceTo(enemy->getPosition()) >= data.maxRangeWithEnemy;
}

void BehaviorTeleportRaid::start()
{
    Covenant* covenant = actor_->getCovenant();
    // Looked up again because the raid may have changed since shouldRun, in which case nothing
    // happens.
    const Covenant* raided = covenant && gGame ? gGame->getCovenant(covenant->getRaidingCovenant()) : nullptr;
    if (!raided)
        return;
    actor_->teleportTo(raided->getLifestoneApproach());
    // The enemies are dropped after the jump, so the actor does not go on with a fight it has left
    // behind.
    actor_->clearEnemies();
}
