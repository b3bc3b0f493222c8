/*
 * Settles blows and other damage between entities and gives out what a kill brings. Melee hits
 * come in through resolveMeleeHit, while skill, area and fixed-amount damage meet in
 * resolveDamage; both fill a Blow, run the list's entries through resolveEntry and add up the
 * direct parts. What lands goes to inflictDamage, which shows the number, takes the health and
 * calls handleKill if the defender died. The special blows are rolled once per call, before the
 * entries, so one critical result covers the whole list. Game, definitions and database are
 * reached through global pointers that may be null, in which case a step is skipped or takes a
 * fixed result.
 */
#include "game/actors/CombatSystem.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/core/Markup.h"
#include "engine/core/RandomSystem.h"
#include "engine/core/Report.h"
#include "engine/core/Saturate.h"
#include "engine/database/Database.h"
#include "engine/loc/Translation.h"
#include "engine/objects/Event.h"
#include "game/actors/Covenant.h"
#include "game/actors/Entity.h"
#include "game/actors/GameSystem.h"
#include "game/actors/Player.h"
#include "game/actors/Recruit.h"
#include "game/actors/Sentient.h"
#include "game/actors/Skill.h"
#include "game/defs/DamageList.h"
#include "game/defs/GameDefinitions.h"
#include "game/server/Game.h"

CombatSystem* gCombatSystem = nullptr;

namespace {

// The font the clients show experience and score gains in.
constexpr int kGainFont = 6;

// The order has to follow DefenceResult, because the value from rollDefence is used directly as
// the index.
const char* const kDefenceNames[kDefenceResultCount] = {"Miss", "Block", "Parry", "Deflection", "Dodge", ""};

// The static cast rests on isSentient() being true for Sentient objects alone. Null or a plain
// entity gives null, which callers use as the test for creature-only steps.
Sentient* asCreature(Entity* entity)
{
    return entity && entity->isSentient() ? static_cast<Sentient*>(entity) : nullptr;
}
const Sentient* asCreature(const Entity* entity)
{
    return entity && entity->isSentient() ? static_cast<const Sentient*>(entity) : nullptr;
}

// -1 stands for no entity, so records and commands can be built without a null test.
int numberOf(const Entity* entity) { return entity ? entity->getEntityNumber() : -1; }

// The compass step from the defender's facing to the attacker: 0 in front, 4 behind.
int relativeDirection(const Entity* defender, const Entity* attacker)
{
    if (!defender || !attacker)
        return 0;
    // The inner remainder can be as low as -7, so 8 is added before the second one. With the
    // attacker towards 1 and the defender facing 6, 1 - 6 = -5, and adding 8 gives 3, which
    // inflictDamage counts as behind.
    const Vector2 towards = attacker->getPosition() - defender->getPosition();
    return ((towards.getDirection() - defender->getDirection()) % 8 + 8) % 8;
}

// Absorption: the random rounding of a uniform share between the minimum
// percent and the whole of what the value can hold.
int absorb(int amount, float holds, float minPercent)
{
    // With an amount of 20, a hold of 10 and a minimum share of 0.5, between 5 and 10 is absorbed
    // and 10 to 15 gets through. A draw above the amount leaves 0, so absorption cannot turn a
    // blow into healing.
    const int absorbed = RandomSystem::randomRound(RandomSystem::randomRange(holds * minPercent, holds));
    return absorbed > amount ? 0 : amount - absorbed;
}

} // namespace

// One blow or one damage from another source, as it runs through the entries.
struct CombatSystem::Blow {
    // Borrowed for one call. Both are non-null when resolveEntry sees them, since the two methods
    // that fill a Blow return early otherwise.
    Entity* attacker = nullptr;
    Entity* defender = nullptr;
    // Lets armour take part and has critical hits recorded on both sides.
    bool melee = false;
    // Resistance then uses its extra multiplier, and the entry is not split again, which keeps
    // damage over time from starting more of itself.
    bool overTime = false;
    // Doubles the amount, while crushing replaces the roll with the larger bound. Both can be set:
    // an entry of 4 to 9 then gives 9, doubled to 18.
    bool critical = false;
    bool crushing = false;
};

// ---------------------------------------------------------------- life

void CombatSystem::create()
{
    if (!gCombatSystem)
        gCombatSystem = new CombatSystem();
}

void CombatSystem::destroy()
{
    // Deleting null does nothing, so a second call has no effect. Clearing the pointer lets
    // create() make a new system.
    delete gCombatSystem;
    gCombatSystem = nullptr;
}

CombatSystem::CombatSystem()
{
    showCombatEffects_.registerVar("ShowCombatEffects", "1");
    // A missing entry is reported but not fatal: combatEventTime_ keeps its initial 0, and
    // Sentient is given that.
    const DatabaseEntry* entry = gDatabase ? gDatabase->findEntry("CombatSystem") : nullptr;
    if (entry)
        combatEventTime_ = entry->getFloat("CombatEventTime");
    else
        reportError("CombatSystem database entry no found!\n");
    Sentient::setCombatEventTime(combatEventTime_);
}

// Sentient keeps the time for the class as a whole, beyond the life of this object, so it is set
// back to 0 here.
CombatSystem::~CombatSystem() { Sentient::setCombatEventTime(0.0f); }

const char* CombatSystem::getDefenceName(int result)
{
    // The range test keeps a number from outside the enum from reading past the table.
    return result >= 0 && result < kDefenceResultCount ? kDefenceNames[result] : "";
}

// ---------------------------------------------------------------- the rolls

bool CombatSystem::rollHit(Entity* attacker, Entity* defender, Skill* skill) const
{
    // Starts as the plain stat. applyModifier then changes it in place, which happens just for a
    // Sentient attacker using a skill.
    int attack = attacker->getStat(kCharacterStatAttack);
    if (skill)
        if (const Sentient* creature = asCreature(attacker))
            creature->applyModifier(kDynamicStatAttack, skill, nullptr, attack);
    const int defense = defender->getStat(kCharacterStatDefense);
    const float chance = gGameDefinitions ? gGameDefinitions->getHitChance(attack, defense) : 0.0f;
    // The comparison is strict, so a chance of 0 is a sure miss. That is also the outcome without
    // game definitions.
    return chance > RandomSystem::randomFloat();
}

// One draw out of the defender's defense is used up by the stats in turn. With block 10 and parry
// 15, a draw of 5 blocks, a draw of 12 leaves 2 after block and is parried, and a draw of 30
// leaves 5 for the stats that follow.
int CombatSystem::rollDefence(const Entity* defender) const
{
    const int defense = defender->getStat(kCharacterStatDefense);
    // A defense of 0 or less makes no draw. The 64-bit remainder cannot overflow while int stats
    // are taken from it.
    int64_t r = defense > 0 ? RandomSystem::randomInt(defense) : 0;
    // The order sets the precedence and the result at once: entry i gives kDefenceBlock + i, so
    // this array must stay in step with DefenceResult.
    const CharacterStat order[] = {kCharacterStatBlock, kCharacterStatParry, kCharacterStatDeflection,
                                   kCharacterStatEvade};
    for (int i = 0; i < 4; ++i) {
        r -= defender->getStat(order[i]);
        if (r < 0)
            return kDefenceBlock + i;
    }
    // Evade gives the dodge above; Dodge gives the nameless evasion.
    return r < defender->getStat(kCharacterStatDodge) ? kDefenceEvade : kDefenceNone;
}

// Makes no random draw itself: the attacker's modifier is the base, which a Sentient defender
// alters in place. The result is not clamped; in rollSpecial 0 or less cannot succeed and 100 or
// more cannot fail.
float CombatSystem::rollModifierChance(DynamicStat modifier, const Sentient* attacker, const Entity* defender,
                                       const Skill* skill) const
{
    float chance = attacker->getModifier(modifier, skill, nullptr);
    if (const Sentient* creature = asCreature(defender))
        creature->applyDefendingModifier(modifier, chance);
    return chance;
}

bool CombatSystem::rollSpecial(DynamicStat modifier, const Sentient* attacker, const Entity* defender,
                               const Skill* skill) const
{
    const float roll = RandomSystem::randomScaled(100.0f);
    return roll < rollModifierChance(modifier, attacker, defender, skill);
}

// ---------------------------------------------------------------- absorption and the split

int CombatSystem::absorbByArmor(const Entity* attacker, const Entity* defender, int amount) const
{
    // A negative amount is healing and passes armour untouched.
    if (amount < 0 || !gGameDefinitions)
        return amount;
    // Subtracted in 64 bits so that extreme stats cannot overflow. Armour 30 against piercing 50
    // gives -20, and the blow passes whole.
    const int64_t armor = int64_t{defender->getStat(kCharacterStatArmor)} -
                          (attacker ? attacker->getStat(kCharacterStatArmorPiercing) : 0);
    if (armor < 0)
        return amount;
    const float holds = static_cast<float>(armor) * gGameDefinitions->getArmorAbsorbMultiplier();
    return absorb(amount, holds, gGameDefinitions->getArmorMinAbsorbPercent());
}

int CombatSystem::absorbByResistance(const Entity* defender, DamageType type, int amount, bool overTime) const
{
    if (amount < 0 || !gGameDefinitions)
        return amount;
    const int resistance = defender->getStat(damageTypeToStat(type));
    if (resistance < 0)
        return amount;
    float holds = static_cast<float>(resistance) * gGameDefinitions->getResistanceAbsorbMultiplier();
    // The extra multiplier acts on what the resistance can hold, not on the damage. Resistance 40
    // with multipliers 0.5 and 0.25 holds 20 of a direct hit but 5 of damage over time.
    if (overTime)
        holds *= gGameDefinitions->getResistanceDotMultiplier();
    return absorb(amount, holds, gGameDefinitions->getResistanceMinAbsorbPercent());
}

int CombatSystem::scalePvpDamage(const Entity* attacker, const Entity* defender, int amount) const
{
    if (amount < 0)
        return amount;
    // Between the members of covenants; a lifestone takes its raiders' blows whole.
    double x = amount;
    const Covenant* owner = defender->getCovenant();
    const bool lifestone = owner && owner->getLifestone() == defender;
    // An index of 0 or more means membership of a covenant. The two indices are not compared, so
    // the factor also applies within one covenant.
    if (attacker && attacker->getCovenantIndex() >= 0 && defender->getCovenantIndex() >= 0 && !lifestone &&
        gGameDefinitions)
        x *= gGameDefinitions->getPvpDamageMult();
    // Adding 0.5 before the floor rounds halves up: 15 at a factor of 0.5 is 7.5 and becomes 8.
    return saturatingInt(std::floor(x + 0.5));
}

// The two shares are scaled and randomly rounded apart, so they need not add up to the amount.
// With 20 damage and shares of 0.75 and 0.25, 15 is returned and 5 goes to the status effect.
int CombatSystem::splitDamageOverTime(Entity* defender, Entity* attacker, int amount, DamageType type)
{
    if (!gGameDefinitions)
        return amount;
    const float a = static_cast<float>(amount);
    const int direct = RandomSystem::randomRound(a * gGameDefinitions->getDirectDamagePercent(type));
    const int overTime = RandomSystem::randomRound(a * gGameDefinitions->getDamageOverTimePercent(type));
    // Healing gives a negative share and adds no effect. The effect's name is built from the
    // type's name, so renaming a type changes which effect is asked for.
    if (overTime > 0)
        defender->addStatusEffect(String::format("StatusEffectBasic%s", damageTypeName(type).c_str()), attacker,
                                  overTime);
    return direct;
}

int CombatSystem::resolveEntry(const Blow& blow, int index, const DamageList& list)
{
    const DamageComponent* c = list.getComponent(index);
    if (!c)
        return 0;
    Entity* attacker = blow.attacker;
    Entity* defender = blow.defender;
    const DamageType type = c->type;
    int amount = 0;
    if (blow.crushing) {
        amount = RandomSystem::randomRound(std::max(c->min, c->max));
    } else {
        DamageType rolled;
        list.roll(index, amount, rolled);
    }
    if (blow.critical) {
        // Doubling comes before the defender's effects, resistance and armour, so those work on
        // the doubled amount. A 12 becomes 24, and armour that takes 5 leaves 19, where doubling
        // last would give 14.
        amount = saturatingMultiply(amount, 2);
        if (blow.melee) {
            defender->recordAttacker(kEntityStateCriticalHit, numberOf(attacker));
            attacker->recordAttacker(kEntityStateEnemyCriticalHit, numberOf(defender));
        }
    }
    amount = defender->modifyByStatusEffects(attacker, amount, type);
    amount = absorbByResistance(defender, type, amount, blow.overTime);
    if (blow.melee && type == kDamageTypePhysical)
        amount = absorbByArmor(attacker, defender, amount);
    amount = scalePvpDamage(attacker, defender, amount);
    if (!blow.overTime)
        amount = splitDamageOverTime(defender, attacker, amount, type);
    // The amount is the direct part alone for a split entry; the share given to a status effect is
    // neither reported here nor added to the callers' total.
    defender->reactToDamageType(amount, type);
    return amount;
}

// ---------------------------------------------------------------- the melee hit

int CombatSystem::resolveMeleeHit(Entity* attacker, Entity* defender, Skill* skill, bool ignoreRange, float damageScale)
{
    // Tested before any roll, so striking a dead defender leaves no record, sound or event.
    if (!attacker || !defender || defender->isDead())
        return 0;
    if (!ignoreRange && !attacker->isInRange(defender, skill))
        return 0;
    Blow blow;
    blow.attacker = attacker;
    blow.defender = defender;
    blow.melee = true;
    bool stunning = false;
    bool deepWound = false;
    Sentient* creature = asCreature(attacker);
    // These rolls come before the hit roll, so they use up random draws on a miss too, which then
    // drops the results. Each special blow has its own draw, so several can come up together.
    if (creature && defender->canBeCriticallyHit()) {
        blow.critical = rollSpecial(kDynamicStatCriticalHit, creature, defender, skill);
        blow.crushing = rollSpecial(kDynamicStatCrushingBlow, creature, defender, skill);
        stunning = rollSpecial(kDynamicStatStunningBlow, creature, defender, skill);
        if (defender->canGetDeepWounds())
            deepWound = rollSpecial(kDynamicStatDeepWounds, creature, defender, skill);
    }
    // Called before the hit roll, so the defender reacts to an attack that misses as well.
    defender->handleBeingAttacked(attacker);

    // The defence is rolled after the hit has failed. Block, parry and the rest therefore name the
    // kind of miss and do not lower the chance to hit.
    if (!rollHit(attacker, defender, skill)) {
        const int r = rollDefence(defender);
        if (r != kDefenceNone) {
            // The entity states must run in the order of DefenceResult: a parry, r = 2, gives
            // kEntityStateBlock + 1. Reordering either enum breaks both casts.
            defender->recordAttacker(static_cast<EntityState>(kEntityStateBlock + r - 1), numberOf(attacker));
            attacker->recordAttacker(static_cast<EntityState>(kEntityStateEnemyBlock + r - 1), numberOf(defender));
            if (isOnScreen(defender))
                sendNear(defender, String::format("dmg %d $$%s$$", numberOf(defender), getDefenceName(r)));
        }
        const AttackSoundType sound = gGameDefinitions
                                          ? gGameDefinitions->getAttackSoundType(false, false, false, false, r)
                                          : kAttackSoundTypeNormalMiss;
        showBlow(sound, attacker, defender);
        defender->handleWhenMissed(attacker, r);
        attacker->handleAttackAvoided(defender, r);
        return 0;
    }

    const AttackSoundType sound =
        gGameDefinitions ? gGameDefinitions->getAttackSoundType(true, blow.critical, blow.crushing, deepWound, 0)
                         : kAttackSoundTypeNormalHit;
    showBlow(sound, attacker, defender);
    defender->recordAttacker(kEntityStateHit, numberOf(attacker));
    attacker->recordAttacker(kEntityStateEnemyHit, numberOf(defender));
    DamageList list;
    attacker->computeDamage(skill, list);
    if (damageScale != 1.0f)
        list.scale(damageScale);
    // Summed in 64 bits and narrowed once after the loop, so damaging and healing entries can
    // cancel out before the limit applies.
    int64_t total = 0;
    for (int i = 0; i < list.size(); ++i)
        total += resolveEntry(blow, i, list);
    const int dealt = saturatingInt(total);
    // The attacker hears of the hit before the total is applied to the defender, and the amount
    // can be 0 or negative.
    if (creature)
        creature->onSuccessfulHit(dealt, defender, true, blow.critical, blow.crushing, deepWound, false);
    if (dealt < 0) {
        // A negative total heals: -15 restores 15. Negating INT32_MIN would overflow, so that
        // value becomes INT32_MAX.
        defender->heal(dealt == INT32_MIN ? INT32_MAX : -dealt, nullptr, false);
        return dealt;
    }
    // A total of 0 goes in as well: inflictDamage can show the 0 and then stops.
    inflictDamage(defender, dealt, attacker, relativeDirection(defender, attacker), blow.critical, blow.crushing,
                  stunning, deepWound, false, false);
    // A blow absorbed to 0 brings no wound or stun even if their rolls succeeded. The deep wound
    // is given the damage dealt, the stun a fixed 1.
    if (dealt >= 1) {
        defender->handleWhenHit(attacker, false);
        if (creature && deepWound)
            defender->addStatusEffect(String("StatusEffectDeepWound"), attacker, dealt);
        if (creature && stunning)
            defender->addStatusEffect(String("StatusEffectStunningBlow"), attacker, 1);
    }
    return dealt;
}

// ---------------------------------------------------------------- other damage

int CombatSystem::resolveDamage(Entity* attacker, Entity* defender, DamageList& list, bool overTime, bool silent)
{
    if (!attacker || !defender || defender->isDead())
        return 0;
    defender->handleBeingAttacked(attacker);
    Blow blow;
    blow.attacker = attacker;
    blow.defender = defender;
    blow.overTime = overTime;
    Sentient* creature = asCreature(attacker);
    // Damage over time is neither critical nor crushing. The magic modifiers are asked without a
    // skill, as this method receives a finished list.
    if (creature && defender->canBeCriticallyHit() && !overTime) {
        blow.critical = rollSpecial(kDynamicStatMagicCriticalHit, creature, defender, nullptr);
        blow.crushing = rollSpecial(kDynamicStatMagicCrushingBlow, creature, defender, nullptr);
    }
    int64_t total = 0;
    for (int i = 0; i < list.size(); ++i)
        total += resolveEntry(blow, i, list);
    const int dealt = saturatingInt(total);
    if (creature)
        creature->onSuccessfulHit(dealt, defender, false, blow.critical, blow.crushing, false, overTime);
    // A total of 0 or less ends here, before any number is shown, and goes back to the caller
    // unchanged.
    if (dealt < 1)
        return dealt;
    inflictDamage(defender, dealt, attacker, relativeDirection(defender, attacker), blow.critical, blow.crushing, false,
                  false, overTime, silent);
    // Damage over time does not set off the defender's response to a hit. An attacker that is not
    // a Sentient arrives there as null.
    if (!overTime)
        defender->handleWhenHit(creature, silent);
    return dealt;
}

int CombatSystem::resolveSkillDamage(Entity* attacker, Entity* defender, Skill* skill, bool overTime, float damageScale)
{
    // Needed here because the attacker is used before resolveDamage makes its own test.
    if (!attacker)
        return 0;
    DamageList list;
    attacker->computeDamage(skill, list);
    if (damageScale != 1.0f)
        list.scale(damageScale);
    return resolveDamage(attacker, defender, list, overTime, false);
}

int CombatSystem::damageTarget(Entity* attacker, Entity* defender, int amount, DamageType type, bool overTime,
                               bool silent)
{
    // Minimum and maximum are equal, so the amount is fixed and a crushing blow adds nothing to
    // it.
    DamageList list(amount, amount, type);
    return resolveDamage(attacker, defender, list, overTime, silent);
}

int CombatSystem::damageArea(Entity* attacker, const Position& centre, float radius, DamageList& list, bool everyone)
{
    if (!gGame)
        return 0;
    Array<Entity*> near;
    gGame->getEntitiesInRadius(centre, radius, false, near);
    int64_t sum = 0;
    for (Entity* e : near) {
        // Life is tested at each entity's turn, so one that died from an earlier hit in this loop
        // is passed over.
        if (e == attacker || !e->isAlive())
            continue;
        if (!everyone && !(attacker && attacker->canAttack(e)))
            continue;
        sum += resolveDamage(attacker, e, list, false, false);
    }
    return saturatingInt(sum);
}

int CombatSystem::damageAreaAmount(Entity* attacker, const Position& centre, float radius, int amount, DamageType type,
                                   bool everyone)
{
    DamageList list(amount, amount, type);
    return damageArea(attacker, centre, radius, list, everyone);
}

void CombatSystem::applyStatusEffect(DatabaseEntry* effect, Entity* target, Entity* inflicter, int level)
{
    if (target)
        target->addStatusEffect(effect, inflicter, level);
}

// ---------------------------------------------------------------- damage that lands

void CombatSystem::inflictDamage(Entity* defender, int amount, Entity* attacker, int direction, bool critical,
                                 bool crushing, bool stunning, bool deepWound, bool overTime, bool silent)
{
    if (!defender || defender->isDead())
        return;
    if (defender->showDamage() && isOnScreen(defender)) {
        // One label at most, the first that applies: a blow both critical and stunning is shown as
        // CritHitPrint.
        const char* key = critical    ? "CritHitPrint"
                          : crushing  ? "CrushHitPrint"
                          : stunning  ? "StunHitPrint"
                          : deepWound ? "DeepHitPrint"
                                      : nullptr;
        const String text = key ? Translation::makeToken(key, "%d", amount) : String::format("%d", amount);
        sendNear(defender, String::format("dmg %d ", numberOf(defender)) + text);
    }
    // A zero may have been shown by now, but it must not reach the health, the covenant or the
    // hamstring roll.
    if (amount == 0)
        return;
    defender->takeDamage(amount, attacker, overTime, silent);
    defender->handleBeingAttacked(attacker);
    // The kill is settled before the covenant hears of the damage, so onMemberDamaged can receive
    // a defender that is already dead.
    if (defender->isDead())
        handleKill(defender, attacker);
    if (Covenant* covenant = defender->getCovenant())
        covenant->onMemberDamaged(defender, attacker, static_cast<float>(amount), overTime);
    const float hamstring = attacker ? attacker->getHamstringChance() : 0.0f;
    // Directions 3 to 5 are the three steps at the defender's back. The draw is made last, so a
    // blow from the front uses none.
    if (amount > 0 && hamstring > 0.0f && direction >= 3 && direction <= 5 && RandomSystem::randomFloat() < hamstring)
        defender->addStatusEffect(String("StatusEffectHamstring"), attacker, 1);
}

void CombatSystem::showBlow(AttackSoundType type, Entity* attacker, Entity* defender)
{
    // The sound is looked up just when a player is in range to hear it; the effect model below has
    // no such distance test.
    if (isNearPlayer(defender, kBlowSoundRange)) {
        String sound;
        attacker->getSoundName(type, sound);
        if (!sound.empty())
            defender->playSound(sound, kBlowSoundRange, 0);
    }
    showCombatEffect(type, attacker, defender);
}

void CombatSystem::showCombatEffect(AttackSoundType type, Entity* attacker, Entity* defender)
{
    if (!attacker || !defender || !gGame)
        return;
    // An unregistered variable (no configuration) keeps the default.
    if (showCombatEffects_.isValid() && !showCombatEffects_.getBool())
        return;
    String model;
    // The defender's own model goes first and the general one for this type fills in. With
    // neither, nothing is created.
    defender->getCombatEffectName(type, model);
    if (model.empty() && gGameDefinitions)
        model = gGameDefinitions->getCombatEffect(type);
    if (!model.empty())
        gGame->createEntity(model, defender->getPosition(), kCombatEffectTime);
}

bool CombatSystem::isNearPlayer(const Entity* entity, float distance)
{
    if (!gGame || !entity)
        return false;
    for (int i = 0; i < gGame->getNumPlayers(); ++i)
        if (const Player* player = gGame->getPlayer(i))
            if (player->getPosition().getDistanceTo(entity->getPosition()) < distance)
                return true;
    return false;
}

bool CombatSystem::isOnScreen(const Entity* entity)
{
    return gGameDefinitions && isNearPlayer(entity, gGameDefinitions->getOnScreenDistance());
}

void CombatSystem::sendNear(const Entity* entity, const String& command)
{
    // The entity is not tested for null: callers ask isOnScreen first, which is false for null.
    if (gGame && gGameDefinitions)
        gGame->sendCommandToPlayersNear(command, entity->getPosition(), gGameDefinitions->getOnScreenDistance());
}

// ---------------------------------------------------------------- kills

void CombatSystem::handleKill(Entity* victim, Entity* killer)
{
    if (!victim)
        return;
    Sentient* victimCreature = asCreature(victim);
    Entity* credited = killer;
    // The killer named by the victim outranks the one passed in, and the experience, events and
    // notices below go by it.
    if (victimCreature)
        if (Entity* named = victimCreature->getKiller())
            credited = named;
    Sentient* creditedCreature = asCreature(credited);
    if (creditedCreature) {
        if (victimCreature)
            awardKill(creditedCreature, victimCreature);
        creditedCreature->onKill(victim);
    }
    if (gGame && gGameDefinitions && gGameDefinitions->getPlayerGetsCreditForAllKills() && gEventSystem) {
        Array<Player*> players;
        gGame->collectPlayers(players);
        for (Player* p : players) {
            // The credited killer is left out, since onKill has already told it.
            if (!p || p == credited)
                continue;
            Event* event = gEventSystem->createEvent(Sentient::getEventType(Sentient::kEventSuccessfulKill));
            event->writeTarget(victim);
            p->processEvent(event, true);
        }
    }
    if (creditedCreature && gGameEventData)
        gGameEventData->broadcastKill(credited, victim, 0);
    if (gGame) {
        gGame->notifyCovenantsOfKill(victim, credited);
        // An index of -1 means the victim belonged to no covenant, which is what counts as a
        // monster here.
        if (victim->getCovenantIndex() == -1)
            gGame->onMonsterKilled(credited, victim);
    }
    // Comes last, because the steps above still read the victim's level, score and covenant.
    if (victimCreature)
        victimCreature->death(credited);
}

void CombatSystem::awardKill(Sentient* killer, Sentient* victim)
{
    Array<Sentient*> party;
    killer->getPartyMembers(party);
    const float value = victim->getXpValueMultiplier();
    const int score = victim->getScoreForKill();
    const String font = makeMarkupCode('f', kGainFont);
    for (Sentient* member : party) {
        if (!member || !member->canGainXp())
            continue;
        // The factors multiply: a victim's 2.0, a party share of 0.5 and a member's gain of 1.5
        // pass 1.5 to addXp.
        const int gain = member->addXp(victim->getStat(kCharacterStatLevel), 0,
                                       value * member->getPartyShare() * member->getXpGainMultiplier());
        if (gain > 0 && isOnScreen(member))
            sendNear(member, String::format("dmg %d %s+%d$$xp$$", numberOf(member), font.c_str(), gain));
        if (score <= 0)
            continue;
        // The killer's multiplier serves every member, and the score is not divided by party
        // share. A score of 10 at 1.25 is 12.5, so each eligible member gets 13.
        const double mult = killer->getModifier(kDynamicStatScoreKillMult, nullptr, nullptr);
        const int points = saturatingInt(std::floor(static_cast<double>(score) * mult + 0.5));
        if (Stats* stats = member->getStats())
            stats->add(kCharacterStatScore, points);
        if (gGame)
            gGame->shareScore(member, points);
        member->sendCommand(String::format("dmg %d %s+%d$$ScorePrint$$", numberOf(member), font.c_str(), points));
    }
}

float CombatSystem::getRecruitWinChance(int recruitLevel, int monsterLevel)
{
    if (recruitLevel > monsterLevel)
        return 0.99f;
    // Level 5 against level 7 is a difference of 2 and wins half the time. From a difference of 4
    // the chance is 0, which the strict comparison in resolveRecruitBattle makes a sure loss.
    switch (monsterLevel - recruitLevel) {
    case 0: return 0.98f;
    case 1: return 0.75f;
    case 2: return 0.5f;
    case 3: return 0.25f;
    default: return 0.0f;
    }
}

bool CombatSystem::resolveRecruitBattle(Recruit* recruit, Sentient* monster)
{
    if (!recruit || !monster)
        return false;
    const int monsterLevel = monster->getStat(kCharacterStatLevel);
    const bool won =
        getRecruitWinChance(recruit->getStat(kCharacterStatLevel), monsterLevel) > RandomSystem::randomFloat();
    recruit->recordAdventureResult(won);
    if (won)
        recruit->addXp(monsterLevel, 0, 1.0f);
    return won;
}
