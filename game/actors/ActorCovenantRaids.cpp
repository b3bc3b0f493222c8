// The AI covenant's raids: the decision, the gate at the target's lifestone,
// the party sent through it, the test whether to go on, the way home and the
// raids other covenants ask for.
#include <algorithm>
#include <cmath>

#include "engine/core/RandomSystem.h"
#include "engine/core/Report.h"
#include "engine/database/Database.h"
#include "game/actors/Actor.h"
#include "game/actors/ActorCovenant.h"
#include "game/actors/Gate.h"
#include "game/actors/Recruit.h"
#include "game/defs/CovenantDefinition.h"
#include "game/server/Game.h"

namespace {

// Counts the whole clock in seconds, days included, so times on different days compare correctly.
// Day 0 at 1:02 and 5 seconds gives (0 * 24 + 1) * 60 + 2 = 62 minutes, times 60 plus 5 = 3725.
float clockSeconds(const Time& t)
{
    return static_cast<float>((static_cast<double>(t.days) * 24.0 + t.hours) * 60.0 + t.minutes) * 60.0f + t.seconds;
}

} // namespace

// ---------------------------------------------------------------- the decision

float ActorCovenant::getRaidDesire(int target, bool ignoreSlowStart, float factor)
{
    Covenant* t = otherCovenant(target);
    // A result of 0 means no raid, since wantsToRaid asks for at least 1. A covenant that is
    // already raiding gets 0 for every target, so it picks no second raid while one runs.
    if (!t || t->isEliminated() || getRaidingCovenant() >= 0 || !t->canBeRaided() || !definition_ || !gGame)
        return 0.0f;
    const CovenantDefinition& d = *definition_;
    // Positive while the relation is below what peace needs. With a multiplier of 1, a relation 50
    // points short gives 1 + 0.5 = 1.5, and one 30 points above gives 0.7.
    const float shortfall = getRelationForPeace(target) - getRelation(target);
    float c = 1.0f + shortfall / 100.0f * d.raidChanceMultBadRelations;
    // Written as a negation so that a NaN is refused as well. From here on the desire is only
    // multiplied, so the start value has to be positive.
    if (!(c > 0.0f))
        return 0.0f;
    // A factor of 0 or less means "no extra factor", not "no desire"; joinRaid passes 0 for this.
    if (factor > 0.0f)
        c *= factor;
    if (!ignoreSlowStart && d.slowStartTime > 0.0f) {
        const float s = clockSeconds(gGame->getTime());
        // The desire grows in a straight line with game time until the slow start is over: at 150
        // seconds of 600 it is a quarter of its value.
        if (s < d.slowStartTime)
            c *= s / d.slowStartTime;
    }
    if (isEnemyOfMyFriends(target))
        c *= d.raidChanceMultEnemyOfAlly;
    const int u = t->getRaidingCovenant();
    // A negative index means the target raids nobody. The multiplier for a friend in need comes on
    // top of the general one, and is left out when the target's victim is this covenant itself.
    if (u >= 0) {
        c *= d.raidChanceMultEnemyRaiding;
        if (u != getOwnIndex() && isFriendly(u))
            c *= d.getRaidChanceMultEnemyRaidingFriend(getTreaty(u));
    }
    if (t->isBeingRaided(-1)) {
        c *= d.raidChanceMultEnemyBeingRaided;
        // The general multiplier counts once, but each friendly raider multiplies again by its own
        // treaty's value, so two friends at the same target both add their effect.
        for (int k = 0; k < gGame->getNumCovenants(); ++k) {
            Covenant* raider = otherCovenant(k);
            if (raider && k != target && raider->getRaidingCovenant() == target && isFriendly(k))
                c *= d.getRaidChanceMultEnemyBeingRaidedByFriend(getTreaty(k));
        }
    }
    if (isBeingRaided(-1))
        c *= d.raidChanceMultBeingRaided;
    // lastRaidEnd_ is set by endRaid, so the pause counts from the end of the last raid and not
    // from its start.
    if (gGame->getTime() - lastRaidEnd_ < d.minimumTimeBetweenRaids)
        c *= d.raidChanceMultRaidedLately;
    // This covenant's own lifestone. The levels are tested from the worst upwards and one
    // multiplier at most applies, so the danger level has to be the lowest of the three.
    const float f = getLifestoneFraction();
    if (f < d.lifeStoneDangerLevel)
        c *= d.raidChanceMultLifeStoneDanger;
    else if (f < d.lifeStoneThreatenedLevel)
        c *= d.raidChanceMultLifeStoneThreatened;
    else if (f < d.lifeStoneDamagedLevel)
        c *= d.raidChanceMultLifeStoneDamaged;
    return c;
}

bool ActorCovenant::wantsToRaid(int target, bool ignoreSlowStart, float factor)
{
    return getRaidDesire(target, ignoreSlowStart, factor) >= 1.0f;
}

// ---------------------------------------------------------------- starting

void ActorCovenant::deleteRaidGate()
{
    // The safe pointer is empty when the gate went some other way.
    if (Entity* gate = raidGate_.get()) {
        if (gGame)
            gGame->deleteEntity(gate, true);
        else
            delete gate;
    }
    raidGate_ = nullptr;
}

// Puts a gate owned by this covenant at the target's lifestone. Each failure leaves raidGate_
// empty and lets the raid go on; startRaid then gathers the party around the lifestone approach
// instead.
void ActorCovenant::openRaidGate(Covenant* target)
{
    // A raid started again (a returning hero) must not leave its first gate behind.
    deleteRaidGate();
    if (!gGame || !target)
        return;
    DatabaseEntry* entry = gDatabase ? gDatabase->findEntry("ObjectRaidGate") : nullptr;
    if (!entry) {
        reportError("Covenant %s: no entry \"ObjectRaidGate\"; its raid has no gate\n", getName().c_str());
        return;
    }
    const Position at = target->getLifestoneApproach();
    auto* gate = new Gate();
    gate->setDefinition(entry);
    gate->setGateType(kGateTypePlayer);
    gate->setCovenantIndex(getOwnIndex());
    gate->setPosition(at);
    gate->setMovePosition(at);
    // A negative result means the game did not take the gate, so it still belongs to this method
    // and is deleted here. raidGate_ is set only after the game has accepted it.
    if (gGame->addEntity(gate) < 0) {
        reportError("Covenant %s: no room in the game for its raid gate\n", getName().c_str());
        delete gate;
        return;
    }
    raidGate_ = gate;
}

// Also used by updateRaid to start a running raid again. The raid clock then restarts, the gate is
// replaced and the party is drawn anew, so code added here must bear being run twice for one raid.
void ActorCovenant::startRaid(int target)
{
    Covenant* t = otherCovenant(target);
    if (!t || t->isEliminated() || !gGame)
        return;
    endSharedAdventure(getOwnIndex());
    setRaidingCovenant(target);
    // getRaidScore measures the medium and long raid times from this moment.
    raidStart_ = gGame->getTime();
    openRaidGate(t);
    gGame->startRaid(getOwnIndex(), target);
    withdrawOffer(target);
    bool away = false;
    // The marks left from before this start have to be read now, because chooseRaidParty clears
    // them.
    for (const Recruit* record : recruits_)
        away = away || (record && record->isRaidMember());
    if (away)
        comeHome(false);
    chooseRaidParty();

    Entity* stone = t->getLifestone();
    const Entity* gate = raidGate_.get();
    // The gate can be missing when openRaidGate failed, hence the second choice.
    const Position around = gate ? gate->getPosition() : t->getLifestoneApproach();
    for (Recruit* record : recruits_) {
        Actor* actor = record && record->isRaidMember() ? record->getActor() : nullptr;
        if (!actor)
            continue;
        if (stone)
            actor->addEnemy(stone);
        Position spot;
        // With no free position found the member stays where it stands, but it remains in the
        // party and keeps the lifestone as its enemy.
        if (gGame->findFreePosition(around, kRaidArrivalRings, spot, actor, false, false, false, 0))
            actor->teleportTo(spot);
        actor->updateStats(false);
    }
}

// The hero goes in any case and about half of the others are drawn by lot. Without a hero record
// the method returns at once and leaves the old marks and parties as they are.
void ActorCovenant::chooseRaidParty()
{
    Recruit* heroRecord = getRecruit(getHeroSlot());
    if (!heroRecord)
        return;
    for (Recruit* record : recruits_) {
        if (!record)
            continue;
        // Every recruit loses its mark and its party first; otherwise members of an earlier raid
        // would count as drawn already and could keep following an old leader.
        record->setRaidMember(false);
        leaveParty(record->getActor());
    }
    heroRecord->setRaidMember(true);
    Actor* hero = heroRecord->getActor();
    const int maxParty = gGame ? gGame->getMaxRaidGroupSize() : 0;
    // Half of the records besides one, rounded down: 7 records give 3 draws, 2 give none. Empty
    // records count here, though they cannot be drawn.
    const int draws = (recruits_.count() - 1) / 2;
    for (int i = 0; i < draws; ++i) {
        Recruit* best = nullptr;
        // Each candidate gets a random number and the highest wins, so all have the same chance in
        // a round. Starting at -1 lets even a draw of 0 win.
        float bestDraw = -1.0f;
        for (Recruit* record : recruits_) {
            if (!record || record->isRaidMember() || !record->getActor())
                continue;
            const float draw = RandomSystem::randomFloat();
            if (draw > bestDraw) {
                best = record;
                bestDraw = draw;
            }
        }
        if (!best)
            break;
        // The mark is set whether or not the hero has an actor. Without one the drawn recruits
        // still go on the raid, only without a leader to follow.
        best->setRaidMember(true);
        if (hero)
            hero->addFollower(best->getActor(), maxParty);
    }
}

// ---------------------------------------------------------------- going on

void ActorCovenant::updateRaid()
{
    if (getRaidingCovenant() < 0)
        return;
    // A hero that exists but carries no raid mark makes the raid start again, which puts it back
    // at the head of a new party. The test for stopping still follows in the same call.
    if (Sentient* hero = getHero(); hero && !isInRaidParty(hero))
        startRaid(getRaidingCovenant());
    if (shouldStopRaid())
        endRaid();
}

// Starts at 1 and adds the definition's change for each condition that holds; shouldStopRaid ends
// the raid when the sum is at or below kRaidStopScore. Positive changes therefore prolong a raid
// and negative ones shorten it.
float ActorCovenant::getRaidScore()
{
    Covenant* t = otherCovenant(getRaidingCovenant());
    if (!t || !definition_ || !gGame)
        return 0.0f;
    const CovenantDefinition& d = *definition_;
    float score = 1.0f;
    const float f = getLifestoneFraction();
    if (f < d.lifeStoneDangerLevel)
        score += d.stopRaidChanceChangeLifeStoneDanger;
    else if (f < d.lifeStoneThreatenedLevel)
        score += d.stopRaidChanceChangeLifeStoneThreatened;
    else if (f < d.lifeStoneDamagedLevel)
        score += d.stopRaidChanceChangeLifeStoneDamaged;
    // Positive when this covenant's lifestone is in better shape than the target's. The wider
    // limit is tested first: with limits of 0.1 and 0.25, 0.8 against 0.5 gives 0.3 and counts as
    // winning well.
    const float diff = f - t->getLifestoneFraction();
    if (diff > d.winningRaidWellLifeStoneDifference)
        score += d.stopRaidChanceChangeWinningRaidWell;
    else if (diff > d.winningRaidLifeStoneDifference)
        score += d.stopRaidChanceChangeWinningRaid;
    if (diff < -d.winningRaidWellLifeStoneDifference)
        score += d.stopRaidChanceChangeLosingRaidBadly;
    else if (diff < -d.winningRaidLifeStoneDifference)
        score += d.stopRaidChanceChangeLosingRaid;
    // Only a raid by the target itself counts here, not one by a third covenant.
    if (isBeingRaided(getRaidingCovenant()))
        score += d.stopRaidChanceChangeBeingRaided;
    const Time elapsed = gGame->getTime() - raidStart_;
    if (elapsed > d.longRaidTime)
        score += d.stopRaidChanceChangeLongRaid;
    else if (elapsed > d.mediumRaidTime)
        score += d.stopRaidChanceChangeMediumRaid;
    return score;
}

bool ActorCovenant::shouldStopRaid()
{
    const int target = getRaidingCovenant();
    Covenant* t = otherCovenant(target);
    // These conditions are tested on each call and end the raid without waiting for the timer.
    if (isEliminated() || !t || t->isEliminated() || !t->canBeRaided())
        return true;
    // The first call with an idle timer only starts it, so treaty and score are not looked at
    // until it has run out.
    if (!raidCheckTimer_.isActive()) {
        raidCheckTimer_.start();
        return false;
    }
    if (!raidCheckTimer_.isExpired())
        return false;
    // Restarted before the verdict, so the next look is a full period away when the raid goes on.
    raidCheckTimer_.start();
    const CovenantTreaty treaty = getTreaty(target);
    // A treaty changed during the raid, for example to peace, ends it whatever the score says.
    if (treaty != kCovenantTreatyWar && treaty != kCovenantTreatyRaid)
        return true;
    return getRaidScore() <= kRaidStopScore;
}

// ---------------------------------------------------------------- ending

void ActorCovenant::settleRequestedRaid()
{
    // Reads the current target, so endRaid has to call this before it sets the raiding covenant to
    // -1.
    const int target = getRaidingCovenant();
    Covenant* t = otherCovenant(target);
    Covenant* requester = otherCovenant(raidRequester_);
    const int maxHealth = getMaxHealth();
    if (raidRequester_ >= 0 && t && requester && maxHealth > 0 && definition_) {
        // The bases were stored by joinRaid. Subtracting them leaves the damage done since then,
        // so earlier raids on the same target earn nothing.
        const float mine = t->getDamageFrom(getOwnIndex()) - ownDamageBase_;
        const float req = t->getDamageFrom(raidRequester_) - requesterDamageBase_;
        // Both sides' damage together, against this covenant's own lifestone.
        if ((req + mine) / static_cast<float>(maxHealth) >= definition_->sharedRaidMinTotalDamagePercent) {
            // The requester did its part when it did more damage than this covenant, or at least
            // the set share of it. With a share of 0.5, 60 against 100 succeeds and 40 fails. The
            // test for mine above 0 also keeps the division from dividing by 0.
            const bool success =
                (req > 0.0f && req > mine) || (mine > 0.0f && req / mine >= definition_->sharedRaidMinDamagePercent);
            const float v =
                success ? definition_->getSharedRaidSuccessRelation() : definition_->getSharedRaidFailureRelation();
            changeRelation(raidRequester_, v, success);
            requester->onRelationChangedBy(getOwnIndex(), v);
        }
    }
    // Cleared even when nothing was settled, so that a later raid of this covenant's own is not
    // judged as a requested one.
    raidRequester_ = -1;
}

void ActorCovenant::endRaid()
{
    const int target = getRaidingCovenant();
    settleRequestedRaid();
    if (gGame) {
        gGame->stopRaid(getOwnIndex(), target);
        lastRaidEnd_ = gGame->getTime();
    }
    setRaidingCovenant(-1);
    deleteRaidGate();
    for (Recruit* record : recruits_) {
        if (!record || !record->isRaidMember())
            continue;
        record->setRaidMember(false);
        Actor* actor = record->getActor();
        if (!actor)
            continue;
        actor->teleportTo(findSpotNearBase(actor));
        actor->clearEnemies();
        actor->updateStats(false);
    }
    // Goes over all recruits, not just those that were away, so parties formed at home are broken
    // up too.
    for (Recruit* record : recruits_)
        if (record)
            leaveParty(record->getActor());
    adventureState_ = kAdventureStateBack;
}

// ---------------------------------------------------------------- asked to raid

void ActorCovenant::joinRaid(int requester, int target)
{
    Covenant* q = otherCovenant(requester);
    Covenant* t = otherCovenant(target);
    if (!q || !t || getRaidingCovenant() >= 0)
        return;
    // The relation falls a point at a time until the desire is there; at 0 it gives up.
    while (!wantsToRaid(target, true, 0.0f)) {
        // Each step down stays in force, even if the method gives up afterwards. If the desire
        // reaches 1 at a relation of 3, a start at 5 ends at 3 and the raid begins.
        if (getRelation(target) <= 0.0f)
            return;
        setRelation(target, getRelation(target) - 1.0f);
    }
    raidRequester_ = requester;
    // Both bases are taken before the raid starts, so all damage done during it counts in
    // settleRequestedRaid.
    ownDamageBase_ = t->getDamageFrom(getOwnIndex());
    requesterDamageBase_ = t->getDamageFrom(requester);
    startRaid(target);
}

// ---------------------------------------------------------------- members

bool ActorCovenant::isInRaidParty(const Entity* entity) const
{
    const Recruit* record = getRecruit(findRecruit(entity));
    // The mark alone is not enough; the raid must also be running.
    return record && record->isRaidMember() && self()->isRaidInProgress();
}

bool ActorCovenant::isDefender(const Entity* entity) const
{
    const Recruit* record = getRecruit(findRecruit(entity));
    // A recruit marked for a raid does not count as a defender, even while its home is under
    // attack.
    return record && !record->isRaidMember() && self()->isBeingRaided(-1);
}

bool ActorCovenant::isMemberAway(const Entity* entity) const
{
    if (self()->isRaidInProgress() || self()->isBeingRaided(-1))
        return true;
    const Recruit* record = getRecruit(findRecruit(entity));
    return record && record->isRaidMember();
}

void ActorCovenant::getRaidPartyStatus(int& alive, int& dead) const
{
    // Set before the early return, so a caller without a running raid reads 0 and 0. A marked
    // recruit without an actor is counted in neither number.
    alive = 0;
    dead = 0;
    if (!self()->isRaidInProgress())
        return;
    for (const Recruit* record : recruits_) {
        if (!record || !record->isRaidMember())
            continue;
        const Actor* actor = record->getActor();
        alive += actor && actor->isAlive() ? 1 : 0;
        dead += actor && actor->isDead() ? 1 : 0;
    }
}

// Accepts null, so callers can pass a record's actor unchecked. Following and leading are undone
// separately.
void ActorCovenant::leaveParty(Actor* actor)
{
    if (!actor)
        return;
    if (actor->getLeader())
        actor->setLeader(nullptr);
    if (actor->getNumFollowers() > 0)
        actor->disbandParty();
}

Entity* ActorCovenant::getRaidGate() const { return raidGate_.get(); }
