/*
 * Runs a loaded status effect on its bearer, from binding to removal. Loading scales the numbers
 * by the inflicter, setOwner ties the effect to the bearer, start sets the timers, update ticks
 * until it reports the end, and finish undoes the fade. In between, events and incoming damage
 * reach the effect; when they end it they only set ended, and the next update reports that to the
 * caller. The order of loading, setOwner and start matters, because setOwner gives the loaded
 * skills their parent and start reads the owner's level.
 */
#include "game/actors/StatusEffect.h"

#include <algorithm>
#include <cmath>

#include "engine/core/RandomSystem.h"
#include "engine/core/Saturate.h"
#include "engine/objects/Event.h"
#include "game/actors/CombatSystem.h"
#include "game/actors/Player.h"
#include "game/actors/Sentient.h"
#include "game/actors/Skill.h"
#include "game/defs/CharacterClass.h"
#include "game/defs/DamageList.h"
#include "game/defs/GameDefinitions.h"
#include "game/server/Game.h"

namespace {

// Flags of the aura's queries: alive and attackable by the owner; not the
// owner and neither disliked nor hated.
constexpr int kOffensiveAuraFlags = kQueryKeepAttackable | kQueryExcludeNotAlive;
constexpr int kFriendlyAuraFlags = kQueryExcludeSource | kQueryKeepNotDisliked;
// The message kind of the stealth messages.
constexpr int kStealthMessageKind = 5;

// The models of the elemental burst of a melee hit, by elemental damage type.
const char* explosionModel(int elementalType)
{
    switch (elementalType) {
    case kDamageTypeFire: return "Models/Effects/fireExplosion.mdl";
    case kDamageTypeCold: return "Models/Effects/iceExplosion.mdl";
    case kDamageTypePoison: return "Models/Effects/poisonExplosion.mdl";
    case kDamageTypeLightning: return "Models/Effects/lightningExplosion.mdl";
    // The physical type that elementalType_ starts with lands here, so no burst appears until an
    // element has been rolled.
    default: return nullptr;
    }
}

// Null and non-creatures both come back as null, so callers need to test only the result.
Sentient* asCreature(Entity* entity)
{
    return entity && entity->isSentient() ? static_cast<Sentient*>(entity) : nullptr;
}

// The caller owns the result. An empty name gives null, which trigger takes as nothing to fire;
// without game definitions a skill is still made, with a null definition.
Skill* makeTriggeredSkill(const String& name)
{
    if (name.empty())
        return nullptr;
    auto* skill = new Skill();
    skill->setDefinition(gGameDefinitions ? gGameDefinitions->findSkillDefinition(name) : nullptr);
    skill->setPosition(0, 0);
    skill->build();
    return skill;
}

// The saturating conversion keeps a product beyond the integer range at the limit, where a plain
// cast would be undefined.
int32_t truncated(float value) { return saturatingInt(static_cast<double>(value)); }

} // namespace

StatusEffect::StatusEffect() = default;

StatusEffect::~StatusEffect()
{
    // Reaches through owner_, so an effect that still has an owner must be deleted while that
    // owner exists.
    detachEffectModel();
    for (Skill** skill : {&onHitSkill_, &whenHitSkill_, &whenMissedSkill_, &whenKilledSkill_}) {
        delete *skill;
        *skill = nullptr;
    }
    inflicter_ = nullptr;
}

Entity* StatusEffect::getInflicter() const { return inflicter_.get(); }

void StatusEffect::setInflicter(Entity* inflicter) { inflicter_ = inflicter; }

// ---------------------------------------------------------------- loading

void StatusEffect::loadWithLevel(DatabaseEntry* definition, int effectLevel, Entity* inflicter)
{
    // The base fills in the definition's numbers first; the modifiers below then change them in
    // place. An inflicter that is null or no creature leaves them as loaded.
    StatusEffectBase::loadWithLevel(definition, effectLevel);
    if (const Sentient* source = asCreature(inflicter)) {
        const DatabaseEntry* d = getDefinition();
        source->applyModifierToValue(kDynamicStatHealthChange, nullptr, d, healthChange);
        source->applyModifierToValue(kDynamicStatTotalTime, nullptr, d, totalTime);
        const float g = source->getModifier(kDynamicStatGeneralPower, nullptr, d);
        // General power scales stats, leech, pool, health and power, but not the duration: at 1.5
        // a stat change of 10 becomes 15. The health change has by now taken its own modifier too,
        // so the two multiply.
        if (g != 1.0f) {
            for (int s = 0; s < kStatCount; ++s) {
                statChange.set(s, truncated(static_cast<float>(statChange.get(s)) * g));
                statMult.set(s, truncated(static_cast<float>(statMult.get(s)) * g));
            }
            powerLeechPerHit = truncated(static_cast<float>(powerLeechPerHit) * g);
            // The pool: the field the absorbing operation of this class hides.
            int32_t& pool = StatusEffectBase::absorbDamage;
            pool = truncated(static_cast<float>(pool) * g);
            healthChange *= g;
            powerChange *= g;
        }
    }
    // Made whether or not there is an inflicter. They have no parent until setOwner hands them
    // one.
    onHitSkill_ = makeTriggeredSkill(onHitSkill);
    whenHitSkill_ = makeTriggeredSkill(whenHitSkill);
    whenMissedSkill_ = makeTriggeredSkill(whenMissedSkill);
    whenKilledSkill_ = makeTriggeredSkill(whenKilledSkill);
}

void StatusEffect::setOwner(Sentient* owner)
{
    // Detaching works on owner_, so it must come before the pointer changes, or the model would
    // stay on the former bearer.
    detachEffectModel();
    owner_ = owner;
    attachEffectModel();
    for (Skill* skill : {onHitSkill_, whenHitSkill_, whenMissedSkill_, whenKilledSkill_})
        if (skill)
            skill->setParent(owner);
}

void StatusEffect::attachEffectModel()
{
    if (owner_ && !effectModelName.empty() && !effectTagName.empty())
        owner_->createAttachment(effectModelName, effectTagName, 1.0f, nullptr);
}

void StatusEffect::detachEffectModel()
{
    if (owner_ && !effectModelName.empty() && !effectTagName.empty())
        owner_->removeAttachmentAtTag(effectModelName, effectTagName);
}

// ---------------------------------------------------------------- the timers

void StatusEffect::start()
{
    if (alpha < 1.0f && owner_)
        owner_->fadeTo(alpha, kFadeTime);
    tickTimer.start(RandomSystem::varyByPercent(tickTime, randomizeTickTime));
    // The total timer is left unstarted; update returns before asking it about such an effect.
    if (forever)
        return;
    if (strengthTime > 0.0f && owner_)
        totalTime *= getStrengthEffect(strengthTime, owner_->getStat(kCharacterStatLevel));
    totalTimer.start(totalTime);
}

// Advances the timers, then goes through the end conditions, then ticks. Returning true only asks
// for removal: the effect neither finishes nor deletes itself here.
bool StatusEffect::update(Sentient* owner, float dt)
{
    timers.update(dt);
    if (ended)
        return true;
    if (!owner)
        return false;
    if (removeOnDeath && owner->isDead())
        return true;
    if (mustRemainUnknown && owner->isNoticedByEnemies()) {
        // The message tells the two cases apart: with checkSuccess set and no tick survived yet
        // the bearer was in view from the outset, afterwards he was spotted.
        if (printFailure)
            owner->sendMessage(checkSuccess && !successChecked_ ? "$$InViewOfEnemies$$" : "$$SpottedByEnemy$$",
                               kStealthMessageKind);
        return true;
    }
    if (mustHaveNoEnemy && owner->getEnemy())
        return true;
    if ((mustFocus || mustPartiallyFocus) && owner->isAttacking())
        return true;
    if (itemSetEffect && !owner->isItemSetComplete(this))
        return true;
    // A dead bearer keeps an effect that does not end on death, but gets no ticks. The timers have
    // still advanced, so an effect that runs out meanwhile is noticed only once the bearer lives
    // again.
    if (owner->isDead())
        return false;
    // At most one tick happens per call, however large dt is. It comes before the test of the
    // total timer, so a tick that falls due in the final step still counts.
    if (tickTimer.isExpired()) {
        if (healthChange != 0.0f || healthChangePercent != 0.0f)
            applyHealthTick(owner);
        if (powerChange != 0.0f || powerChangePercent != 0.0f)
            applyPowerTick(owner);
        if (basicRegen)
            owner->regenerate();
        if (aura)
            pulseAura();
        // Reaching a tick means that none of the end conditions above held, and this counts as
        // success from then on. finish reads it to decide on the follow-up effect.
        if (checkSuccess)
            successChecked_ = true;
        tickTimer.start(RandomSystem::varyByPercent(tickTime, randomizeTickTime));
    }
    if (forever)
        return false;
    return totalTimer.isExpired();
}

void StatusEffect::finish()
{
    if (alpha < 1.0f && owner_)
        owner_->fadeTo(1.0f, kFadeTime);
    // The follow-up is given to the bearer with the bearer as its own inflicter, at this effect's
    // level.
    if (successChecked_ && successEndEffect && owner_)
        owner_->addStatusEffect(successEndEffect, owner_, level);
}

// ---------------------------------------------------------------- stacking

bool StatusEffect::matches(const StatusEffectBase* other, const Entity* inflicter) const
{
    // Under this rule the same effect from a different inflicter does not match, so the two can
    // stand side by side. The test is left out when other is only a definition and no live effect.
    if (effectType == kStatusEffectTypeOnePerInflicter && dynamic_cast<const StatusEffect*>(other) &&
        inflicter_.get() != inflicter)
        return false;
    return matchesGroup(other);
}

// Merges damage or healing over time by spreading what is still owed, plus the newer effect's full
// run, over a fresh duration. A combined definition takes precedence and replaces this one
// instead.
void StatusEffect::combine(StatusEffect* newer)
{
    if (!newer)
        return;
    if (!combinedStatusEffect.empty()) {
        setDefinition(combinedStatusEffect);
        return;
    }
    // With no health change there is nothing to spread, and the level formula below would divide
    // by zero.
    if (healthChange == 0.0f)
        return;
    // A tick time of 0 or below spreads nothing: health and level stay and
    // the timers start again.
    const float t = tickTime;
    if (t > 0.0f) {
        const int n = truncated(totalTime / t);
        if (n > 0) {
            // For a tick time of 1, a total of 10, 4 seconds left, -5 per tick here and -8 in the
            // newer one: 4 ticks owe -20, the newer adds 10 times -8, and -100 over 10 ticks gives
            // -10.
            const float owed = static_cast<float>(truncated(totalTimer.getRemaining() / t)) * healthChange;
            const float h = (owed + static_cast<float>(n) * newer->healthChange) / static_cast<float>(n);
            // The level grows with the health change, rounded and at least 1: going from -5 to -10
            // turns level 3 into 6. It needs the old healthChange, so it must come before the
            // assignment below.
            level = std::max(1, saturatingInt(std::floor(h / healthChange * static_cast<float>(level) + 0.5f)));
            healthChange = h;
        }
    }
    start();
}

bool StatusEffect::isActive() const
{
    // Without a bearer there is no raid either.
    return owner_ ? owner_->isEffectActive(*this) : !onlyWhenRaiding && !onlyWhenBeingRaided;
}

// Stats stop as soon as ended is set, without waiting for the update that reports the removal.
bool StatusEffect::givesStats() const
{
    if (ended || !isActive())
        return false;
    return !itemSetEffect || (owner_ && owner_->isItemSetComplete(this));
}

// ---------------------------------------------------------------- events

void StatusEffect::processSimpleEvent(SimpleEvent event, Entity* other)
{
    if (!owner_)
        return;
    if (removeOnEvent != kSimpleEventNone && removeOnEvent == event)
        ended = true;
    // Full focus is lost by moving or by using a skill, partial focus only by using a skill, so a
    // bearer who walks keeps the latter.
    if (mustFocus) {
        if (event == kSimpleEventMove || event == kSimpleEventUseSkill)
            ended = true;
    } else if (mustPartiallyFocus && event == kSimpleEventUseSkill) {
        ended = true;
        return;
    }
    switch (event) {
    case kSimpleEventSkillFinished:
        if (skillUseBreaks)
            ended = true;
        break;
    case kSimpleEventHit: {
        Sentient* hitter = asCreature(other);
        if (hitter && gCombatSystem && damageOnHit != 0)
            gCombatSystem->damageTarget(owner_, hitter, damageOnHit, damageType, false, true);
        // The share is taken from the bearer's own computed damage, not from the hit received, and
        // comes on top of the flat damage above.
        if (hitter && gCombatSystem && damageOnHitPercent > 0.0f) {
            DamageList list;
            owner_->computeDamage(nullptr, list);
            list.scale(damageOnHitPercent);
            gCombatSystem->resolveDamage(owner_, hitter, list, false, true);
        }
        // Tested after the answers above, so the hit that breaks the effect is still paid back.
        if (damageBreaks)
            ended = true;
        break;
    }
    // Damage over time can break the effect as a hit does, but nothing is dealt back for it.
    case kSimpleEventDamageOverTime:
        if (damageBreaks)
            ended = true;
        break;
    case kSimpleEventAttacked:
        if (attackedBreaks)
            ended = true;
        break;
    default: break;
    }
}

void StatusEffect::trigger(Skill* skill, Entity* target)
{
    if (!skill || !owner_)
        return;
    if (!(RandomSystem::randomScaled(1.0f) < skillChance))
        return;
    // processEvent returns at once while this is set, so it has to be cleared after the call or
    // the effect would stay deaf. The effect must also outlive the call, as the flag is written
    // afterwards.
    firing_ = true;
    skill->use(owner_, target, 2, true);
    firing_ = false;
}

Entity* StatusEffect::createEffectModel(const String& model, const Entity* at) const
{
    if (model.empty() || !at || !gGame)
        return nullptr;
    return gGame->createEntity(model, at->getPosition(), effectTime);
}

void StatusEffect::onSuccessfulHit(Event* event)
{
    // The payload is read in sequence: target, damage, melee, over time. The order must match that
    // of the event's sender, and a new field has to be read in its place.
    Sentient* target = asCreature(dynamic_cast<Entity*>(event->readTarget()));
    const int damage = static_cast<int32_t>(event->readInt());
    const bool melee = event->readBool();
    const bool overTime = event->readBool();
    if (!target)
        return;
    // Damage over time leeches, burns and steals nothing and fires no skill.
    if (!overTime) {
        if (powerLeechPerHit > 0)
            owner_->addPower(powerLeechPerHit);
        if (powerBurnPerHitPercent > 0.0f) {
            // The burn is a fraction of the target's maximum power, rounded down: 0.25 of 150
            // gives 37. A burn of 0 or a target already without power is passed over, sound
            // included.
            const int burn = saturatingInt(std::floor(static_cast<double>(target->getStat(kCharacterStatMaxPower)) *
                                                      static_cast<double>(powerBurnPerHitPercent)));
            if (burn > 0 && target->getStat(kCharacterStatPower) > 0) {
                target->getStats()->subtractFloored(kCharacterStatPower, burn, 0);
                target->playSound("Sounds/Magic/powerburn.wav", kHitSoundRange, 0);
            }
        }
        if (lifeSteal > 0.0f && target->canLifeBeStolen()) {
            owner_->heal(RandomSystem::randomRound(static_cast<float>(damage) * lifeSteal), nullptr, true);
            owner_->playSound("Sounds/Magic/lifesteal.wav", kHitSoundRange, 0);
        }
        if (melee)
            trigger(onHitSkill_, target);
        if (melee)
            if (Entity* model = createEffectModel(onHitEffectModelName, target)) {
                // Owner minus target points from the target to the owner, so the model faces the
                // one who struck.
                const Vector2 towards = owner_->getPosition() - target->getPosition();
                model->setDirection(towards.getDirection());
            }
    }
    // Uses the element last rolled in addDamage, so the burst matches the extra damage that was
    // added there.
    if (extraMaxDamagePercentElemental >= 1 && melee)
        if (const char* model = explosionModel(elementalType_))
            createEffectModel(model, target);
}

// Must cover everything onSuccessfulHit can do. A reaction added there without a test here would
// not run for effects that have nothing else to do.
bool StatusEffect::reactsToHits() const
{
    return powerLeechPerHit > 0 || powerBurnPerHitPercent > 0.0f || lifeSteal > 0.0f || onHitSkill_ ||
           !onHitEffectModelName.empty() || extraMaxDamagePercentElemental >= 1;
}

void StatusEffect::processEvent(Event* event)
{
    if (!owner_ || !event || firing_)
        return;
    // Compares registered event types; one that is not registered gives null and matches nothing.
    auto is = [event](int which) {
        const Event* type = Sentient::getEventType(which);
        return type && event->getType() == type->getType();
    };
    // Most effects answer no event: their payload is not read.
    if (is(Sentient::kEventSuccessfulHit)) {
        if (reactsToHits())
            onSuccessfulHit(event);
    } else if (is(Sentient::kEventWhenHit)) {
        if (!whenHitSkill_ && whenHitEffectModelName.empty())
            return;
        Entity* attacker = dynamic_cast<Entity*>(event->readTarget());
        // The flag follows the target in the payload, so it can be read only after it. When it is
        // true the effect does not react.
        if (event->readBool())
            return;
        trigger(whenHitSkill_, attacker);
        if (attacker)
            createEffectModel(whenHitEffectModelName, attacker);
    } else if (is(Sentient::kEventWhenMissed)) {
        if (whenMissedSkill_)
            trigger(whenMissedSkill_, dynamic_cast<Entity*>(event->readTarget()));
    } else if (is(Sentient::kEventWhenKilled)) {
        if (whenKilledSkill_)
            trigger(whenKilledSkill_, dynamic_cast<Entity*>(event->readTarget()));
    }
}

// ---------------------------------------------------------------- damage

void StatusEffect::absorbDamage(Entity* attacker, DamageType, int& amount)
{
    // A hit without an attacker does not count as a trap's, so a trap-only effect lets it through
    // untouched.
    if (absorbTrapDamageOnly && !(attacker && attacker->isTrap()))
        return;
    // The reductions run in a fixed order with the pool last, so the pool pays only for what the
    // others have left.
    if (absorbAllDamage)
        amount = 0;
    if (absorbDamagePercent > 0.0f) {
        // At 0.25 a hit of 40 loses 10 and goes on as 30. A share above 1 would turn the amount
        // negative; it is then set to 0 and the pool is not touched.
        amount -= RandomSystem::randomRound(absorbDamagePercent * static_cast<float>(amount));
        if (amount < 0) {
            amount = 0;
            return;
        }
    }
    if (absorbDamageAwayFromPlayer > 0.0f && owner_ && gGame) {
        const Player* player = gGame->getNearestPlayer(owner_->getPosition());
        if (player && owner_->getDistance(player, false) > absorbDamageAwayFromPlayer)
            amount /= 5;
    }
    // The qualified name is needed because this method hides the field of the same name.
    int32_t& pool = StatusEffectBase::absorbDamage;
    if (pool > 0 && amount > 0) {
        // A pool of 30 against 50 lets 20 through and ends the effect; a pool of 50 against 30
        // stops the hit and keeps 20. An exact match also ends it. A pool that is 0 from the start
        // means none and ends nothing.
        if (pool <= amount) {
            amount -= pool;
            pool = 0;
            ended = true;
        } else {
            pool -= amount;
            amount = 0;
        }
    }
}

void StatusEffect::addDamage(int kind, DamageList& list)
{
    if (kind == 1) {
        list.add(statChange.get(kCharacterStatMinDamage), statChange.get(kCharacterStatMaxDamage), kDamageTypePhysical);
        return;
    }
    if (kind != 3 || !owner_)
        return;
    // Looks for a percentage of at least 1 first, so the owner's base damage is not worked out for
    // an effect without extras.
    bool any = extraMinDamagePercentElemental >= 1 || extraMaxDamagePercentElemental >= 1;
    for (int t = 0; t < kDamageTypeCount && !any; ++t)
        any = extraMinDamagePercent[static_cast<size_t>(t)] >= 1 || extraMaxDamagePercent[static_cast<size_t>(t)] >= 1;
    if (!any)
        return;
    DamageList base;
    owner_->getBaseDamage(base);
    int baseMin = 0;
    int baseMax = 0;
    // The percentages apply to the physical part of the owner's base damage alone, whatever type
    // the extra damage has.
    base.getRange(kDamageTypePhysical, baseMin, baseMax);
    // Rounds down, with the product in 64 bits so that it cannot overflow: 50 percent of a base of
    // 10 to 21 adds 5 to 10.
    auto share = [](int percent, int value) {
        return saturatingInt(std::floor(static_cast<double>(int64_t{percent} * value) * 0.01));
    };
    for (int t = 0; t < kDamageTypeCount; ++t) {
        const int minPercent = extraMinDamagePercent[static_cast<size_t>(t)];
        const int maxPercent = extraMaxDamagePercent[static_cast<size_t>(t)];
        if (minPercent >= 1 || maxPercent >= 1)
            list.add(share(minPercent, baseMin), share(maxPercent, baseMax), static_cast<DamageType>(t));
    }
    if (extraMinDamagePercentElemental >= 1 || extraMaxDamagePercentElemental >= 1) {
        // One element is drawn for both bounds and remembered, so that the hit's burst can show
        // the same one.
        elementalType_ = RandomSystem::randomIntRange(kDamageTypeFire, kDamageTypeLightning);
        list.add(share(extraMinDamagePercentElemental, baseMin), share(extraMaxDamagePercentElemental, baseMax),
                 static_cast<DamageType>(elementalType_));
    }
}

void StatusEffect::getStatChange(CharacterStat stat, int& value, StatCalcPhase phase) const
{
    if (!givesStats())
        return;
    // Relies on the attributes lying next to each other in the enum from Strength to Spirit. The
    // attributes phase adds to these alone, the derived phase to whichever stat is asked for.
    const bool attribute = stat >= kCharacterStatStrength && stat <= kCharacterStatSpirit;
    if (phase == kStatCalcPhaseDerived || (phase == kStatCalcPhaseAttributes && attribute))
        value = saturatingInt(int64_t{value} + statChange.get(stat));
    // Comes after the addition, so a movement bonus of the same effect cannot outweigh it.
    if (stat == kCharacterStatMovement && cantMove)
        value = 0;
}

float StatusEffect::getStatMult(CharacterStat stat) const
{
    // Stored in thousandths: 250 gives 0.25. An effect that gives no stats answers 0.
    return givesStats() ? static_cast<float>(statMult.get(stat)) / 1000.0f : 0.0f;
}

// ---------------------------------------------------------------- ticks and the aura

void StatusEffect::applyHealthTick(Sentient* owner)
{
    if (!owner || !isActive())
        return;
    // Strength scales only the flat part. The percentage is a fraction of maximum health: -0.05 at
    // 200 health takes 10.
    const float a = scaleByStrength(healthChange) + static_cast<float>(owner->getMaxHealth()) * healthChangePercent;
    const int n = RandomSystem::randomRound(a);
    // Damage is passed on as a positive number. The smallest integer has no positive counterpart,
    // so it becomes the largest one.
    if (n < 0 && gCombatSystem)
        gCombatSystem->damageTarget(inflicter_.get(), owner, n == INT32_MIN ? INT32_MAX : -n, damageType, true, false);
    else if (n > 0)
        owner->heal(n, inflicter_.get(), informOthers);
}

void StatusEffect::applyPowerTick(Sentient* owner)
{
    if (!owner || !isActive())
        return;
    const CharacterClass* c = owner->getCharacterClass();
    // Holds back only effects marked as power regeneration, and only for a class that cannot
    // regenerate; a bearer without a class gets the tick.
    if (isPowerRegen && c && !c->canRegenPower)
        return;
    const float a = powerChange + static_cast<float>(owner->getStat(kCharacterStatMaxPower)) * powerChangePercent;
    const int n = RandomSystem::randomRound(a);
    Stats* stats = owner->getStats();
    if (n >= 1)
        stats->addCapped(kCharacterStatPower, n, owner->getStat(kCharacterStatMaxPower));
    else if (n < 0)
        stats->subtractFloored(kCharacterStatPower, n == INT32_MIN ? INT32_MAX : -n, 0);
}

void StatusEffect::pulseAura()
{
    if (!owner_ || !gGame || !isActive())
        return;
    // A friendly aura works only while its bearer affects the party; an offensive one does not
    // ask.
    if (!auraOffensive && !owner_->getAffectsParty())
        return;
    Array<Entity*> candidates;
    gGame->findEntitiesNear(owner_, auraDistance, auraOffensive ? kOffensiveAuraFlags : kFriendlyAuraFlags, false,
                            candidates);
    // The query may return things that are no creatures, which are passed over. The bearer, not
    // this effect's inflicter, becomes the inflicter of what is handed out.
    for (Entity* e : candidates)
        if (e->isSentient())
            e->addStatusEffect(auraStatusEffect, owner_, level);
}
