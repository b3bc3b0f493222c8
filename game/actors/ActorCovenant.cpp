// The AI covenant's setup, timers, update order, diplomacy and reactions.
#include "game/actors/ActorCovenant.h"

#include <algorithm>
#include <cmath>

#include "engine/core/RandomSystem.h"
#include "engine/core/Report.h"
#include "engine/database/Database.h"
#include "game/actors/Actor.h"
#include "game/actors/Inventory.h"
#include "game/actors/Item.h"
#include "game/actors/Recruit.h"
#include "game/actors/Sentient.h"
#include "game/defs/CovenantDefinition.h"
#include "game/defs/CovenantTrait.h"
#include "game/defs/GameDefinitions.h"
#include "game/quests/Quest.h"
#include "game/server/Game.h"
#include "game/server/SpawnSystem.h"
#include "game/world/World.h"

namespace {

// Gives 0 for an index outside the table instead of reading past it: with three values, -1 and 3
// both yield 0. Where the result is used as a factor, as in changeRelation, that 0 cancels the
// whole amount.
template <size_t N>
float valueAt(const std::array<float, N>& values, int i)
{
    return i >= 0 && static_cast<size_t>(i) < N ? values[static_cast<size_t>(i)] : 0.0f;
}

} // namespace

ActorCovenant::ActorCovenant()
{
    // Both bags get their sizes here, before setup fills the covenant with starting items.
    getInventory()->setBagSize(kInventoryGroupIndexStash, kStashSlots);
    getInventory()->setBagSize(kInventoryGroupIndexHouse, kNumHouseSlots);
    const int maxRecruits = gGameDefinitions ? std::max(0, gGameDefinitions->getMaxRecruits()) : 0;
    // One slot more than the recruit limit, so even a limit of 0, or no game definitions at all,
    // leaves one slot. An empty slot is a null pointer, which is why the loops over recruits_ test
    // each record.
    recruits_.assign(static_cast<size_t>(maxRecruits + 1), nullptr);
    // The timers are members of this object and are registered by address, so the single
    // timers_.update call in update advances them together. A timer left out of this list would
    // not be advanced there.
    for (Timer* timer : {&battleTimer_, &adventureLengthTimer_, &betweenAdventuresTimer_, &relationTimer_,
                         &adventureTypeTimer_, &raidCheckTimer_, &guardTimer_})
        timers_.add(timer);
    // Owned by this covenant and freed in the destructor.
    quest_ = new Quest();
    quest_->heldCopy = true;
}

ActorCovenant::~ActorCovenant()
{
    // The loop takes each slot by reference so that it can be nulled after the delete, leaving no
    // dangling pointer in the table while the remaining records are destroyed.
    for (Recruit*& record : recruits_) {
        delete record;
        record = nullptr;
    }
    delete quest_;
}

// ---------------------------------------------------------------- setup

void ActorCovenant::setup(int level, int difficultyLevel, const Position& basePosition)
{
    // May be null; the methods below test definition_ before use and then fall back to a neutral
    // value or do nothing.
    definition_ = lookUpDefinition(getDefinitionIndex());
    Position base = basePosition;
    // Snapped before use so that the covenant and its lifestone share the same grid position.
    base.snapToGrid();
    setPosition(base);
    // Kept within the difficulty table because it later serves as an index through valueAt.
    difficultyLevel_ = std::clamp(difficultyLevel, 0, kCovenantDifficultyLevelCount - 1);
    speedModifier_ = definition_ ? definition_->getDifficultyModifier() : 1.0f;
    // Written as a negated comparison so that NaN is caught as well as zero and negative values.
    // setupTimers divides by this number.
    if (!(speedModifier_ > 0.0f))
        speedModifier_ = 1.0f;

    DatabaseEntry* stoneEntry = gDatabase ? gDatabase->findEntry("ObjectLifestone") : nullptr;
    if (!stoneEntry) {
        reportError("Covenant %s: no entry \"ObjectLifestone\"; it has no lifestone\n", getName().c_str());
    } else if (gGame) {
        auto* stone = new Entity();
        stone->setDefinition(stoneEntry);
        stone->setPosition(base);
        stone->setMovePosition(base);
        stone->setMaxHealth(-1);
        stone->setHealth(-1);
        stone->setCovenantIndex(getOwnIndex());
        // A negative result means the game did not take the entity, so it still belongs to this
        // method and must be deleted. Only a stone that was added is recorded as the covenant's
        // lifestone.
        if (gGame->addEntity(stone) < 0) {
            reportError("Covenant %s: no room in the game for its lifestone\n", getName().c_str());
            delete stone;
        } else {
            setLifestone(stone);
        }
    }
    createPedestals();
    // Must come before setupTimers, whose battle interval uses getMultiplier and so depends on the
    // chosen traits.
    chooseTraits();
    createStartingRecruits(level);
    if (definition_)
        addHeroGold(definition_->getStartMoneyDrops(level));
    createStartingItems(level);
    // The maximum is recalculated from the members first, so the recruits must already exist;
    // health is then filled to that new maximum.
    if (getLifestone()) {
        recalculateFromMembers();
        setHealth(getMaxHealth());
    }
    // One flag per world level, all unvisited; the list is empty when there is no world.
    visitedLevels_.assign(static_cast<size_t>(gWorld ? std::max(0, gWorld->getNumLevels()) : 0), false);
    setupTimers();
}

// Fills traits_ in two passes: first the names listed in the definition, then random draws until
// the wanted number is reached. Starting from an empty list makes a repeated call replace the old
// traits rather than add to them.
void ActorCovenant::chooseTraits()
{
    traits_.clear();
    const int wanted = definition_ ? definition_->numTraits : 0;
    if (wanted <= 0 || !gGameDefinitions)
        return;
    auto held = [this](const CovenantTrait* t) {
        return std::find(traits_.begin(), traits_.end(), t) != traits_.end();
    };
    // Named traits are taken in their listed order. Unknown names and duplicates are skipped, and
    // the pass stops once enough are held.
    for (int i = 0; i < definition_->getNumTraitNames() && traits_.count() < wanted; ++i)
        if (CovenantTrait* named = gGameDefinitions->findCovenantTrait(definition_->getTraitName(i));
            named && !held(named))
            traits_.push_back(named);
    const int available = gGameDefinitions->getNumCovenantTraits();
    // A list that cannot give enough distinct, compatible traits ends the search.
    const int maxDraws = kTraitDrawsPerTrait * wanted;
    // Each rejected draw still uses up an attempt, so the loop ends even if the remaining traits
    // are all duplicates or conflicts. With no traits available it does not run, which also keeps
    // randomInt from being asked for a range of 0.
    for (int draw = 0; traits_.count() < wanted && draw < maxDraws && available > 0; ++draw) {
        CovenantTrait* t = gGameDefinitions->getCovenantTrait(RandomSystem::randomInt(available));
        if (!t || held(t) || t->conflictsWith(traits_))
            continue;
        // The check above asks the new trait about those held; this one asks each held trait about
        // the new one, so a conflict declared on just one side still counts.
        bool conflicting = false;
        for (const CovenantTrait* h : traits_)
            conflicting = conflicting || (h->getConflictingTrait() && h->getConflictingTrait() == t->getDefinition());
        if (!conflicting)
            traits_.push_back(t);
    }
    if (traits_.count() < wanted)
        reportWarning("Covenant %s: only %d of %d traits found\n", getName().c_str(), traits_.count(), wanted);
}

void ActorCovenant::setupTimers()
{
    if (!definition_)
        return;
    // A larger speedModifier_ shortens the wait: a base of 60 with a multiplier of 1 and a
    // modifier of 1.5 gives 40. This is the one interval here that depends on difficulty and
    // traits.
    battleTimer_.setRange(valueAt(definition_->timeBetweenSimilatedBattles, difficultyLevel_) *
                              getMultiplier(kCovenantMultiplierTypeAdventure) / speedModifier_,
                          0.1f);
    adventureLengthTimer_.setRange(definition_->timePerAdventure, 0.25f);
    betweenAdventuresTimer_.setRange(definition_->timeBetweenAdventures, 0.25f);
    relationTimer_.setRange(definition_->timeBetweenRandomRelationChanges, 0.1f);
    adventureTypeTimer_.setRange(definition_->adventureTypeTime, 0.1f);
    raidCheckTimer_.setRange(definition_->stopRaidTime, 0.1f);
    guardTimer_.setRange(definition_->timeBetweenGuardChanges, 0.1f);
}

// Sets the starting relation, treaty and natural hate towards every covenant index, including this
// covenant's own.
void ActorCovenant::initRelations()
{
    if (!gGame || !gGameDefinitions)
        return;
    const int count = gGame->getNumCovenants();
    const int human = gGameDefinitions->getCovenantDefinitionIndex("Human");
    // The loop runs one past the last listed covenant: with a count of 4, indices 0 to 3 are
    // looked up in the game and index 4 takes the "Human" definition. kMaxCovenants bounds it
    // because attitudes_ is indexed by j.
    for (int j = 0; j <= count && j < kMaxCovenants; ++j) {
        // This value stays for the covenant's own index; other indices replace it below.
        float relation = 100.0f;
        if (j != getOwnIndex()) {
            int otherDefinition = -1;
            if (j == count)
                otherDefinition = human;
            else if (Covenant* other = gGame->getCovenant(j))
                otherDefinition = other->getDefinitionIndex();
            relation = definition_ ? definition_->getStartingRelation(otherDefinition)
                                   : CovenantDefinition::kDefaultStartingRelation;
        }
        setRelation(j, relation);
        // The current time is stored with the treaty; driftRelations later measures the length of
        // a war from such a treaty time.
        setTreaty(j, kCovenantTreatyPeace, gGame->getTime());
        float hate = 0.0f;
        if (definition_ && j != getOwnIndex()) {
            // Upper limit of the random hate. A relation below 49 or above 51 scales it, while the
            // band between leaves it alone. With a maximum of 2, a multiplier of 1, a relation of
            // 40 and an enemy factor of 1.5, the draw lies between 0 and 3.
            float h = definition_->maxNaturalHate * definition_->naturalHateMult;
            const float r = getRelation(j);
            if (r < 49.0f)
                h *= definition_->enemyNaturalHateMult;
            else if (r > 51.0f)
                h *= definition_->friendNaturalHateMult;
            hate = RandomSystem::randomRange(0.0f, h);
        }
        // Drawn once here, then subtracted from the relation on every pass of driftRelations, so
        // it acts as a lasting grudge rather than a single penalty.
        attitudes_[static_cast<size_t>(j)].naturalHate = hate;
    }
}

void ActorCovenant::createStartingRecruits(int level)
{
    if (isEliminated() || !definition_ || !gSpawnSystem)
        return;
    // Makes one member in two stages. The actor from the spawn system is just a template: its data
    // is copied into a Recruit record, the template is deleted, and the record then spawns the
    // actor that enters the world.
    auto makeOne = [&](int characterLevel, bool hero) {
        const int slot = findFreeRecruitSlot();
        if (slot < 0)
            return;
        Actor* character = gSpawnSystem->createRecruitMonster(0, characterLevel);
        if (!character) {
            reportWarning("Covenant %s: no recruit of level %d could be made\n", getName().c_str(), characterLevel);
            return;
        }
        auto* record = new Recruit();
        record->setCovenantIndex(getOwnIndex());
        record->setHero(hero);
        record->refreshFromActor(character);
        delete character;
        // The table takes ownership before the spawn, so the record is kept and later freed even
        // when spawn returns no actor.
        recruits_[static_cast<size_t>(slot)] = record;
        Actor* actor = record->spawn(this, false);
        if (!actor)
            return;
        actor->setRecruit(true);
        record->place(findSpotNearBase(actor));
        // A negative entity number after placing means the game had no room, so the record is
        // removed again and the slot becomes free.
        if (actor->getEntityNumber() < 0) {
            reportError("Covenant %s: no room in the game for a recruit\n", getName().c_str());
            removeRecruit(slot);
        }
    };
    // Ordinary recruits come first, each with a level requested separately from the definition.
    // The hero follows, at the setup level but never below 1.
    const int n = definition_->getStartNumRecruits(level);
    for (int i = 0; i < n; ++i)
        makeOne(definition_->getStartRecruitLevel(level), false);
    makeOne(std::max(1, level), true);
}

// ---------------------------------------------------------------- the step

void ActorCovenant::update(float seconds)
{
    // An eliminated covenant does nothing more than end a raid it still has open.
    if (isEliminated()) {
        if (getRaidingCovenant() >= 0)
            endRaid();
        return;
    }
    Covenant::update(seconds);
    // The base class update has already run by now; the AI's own timers and decisions wait until
    // the start level has been left.
    if (!gGame || !gGame->hasLeftStartLevel())
        return;
    timers_.update(seconds);
    updateRaid();
    updateOffers(seconds);
    updateAdventure();
    updateDiplomacy();
    if (quest_ && quest_->isActive())
        tryQuestRecruit();
    buyGuard();
}

// ---------------------------------------------------------------- relations

CovenantAttitude* ActorCovenant::getAttitude(int other)
{
    return other >= 0 && other < kMaxCovenants ? &attitudes_[static_cast<size_t>(other)] : nullptr;
}

void ActorCovenant::changeRelation(int other, float amount, bool positive)
{
    Covenant* o = otherCovenant(other);
    if (!o)
        return;
    const CovenantDefinition* od = o->getDefinition();
    if (positive)
        amount *= getMultiplier(kCovenantMultiplierTypeDiplomacyPositive) *
                  o->getMultiplier(kCovenantMultiplierTypeDiplomacyPositive) *
                  (od ? valueAt(od->positiveRelationMult, getDifficultyLevel()) : 1.0f);
    else
        amount *= getMultiplier(kCovenantMultiplierTypeDiplomacyNegative) *
                  o->getMultiplier(kCovenantMultiplierTypeDiplomacyNegative) *
                  (od ? valueAt(od->negativeRelationMult, getDifficultyLevel()) : 1.0f);
    CovenantBase::changeRelation(other, amount);
    // The wishes are computed from the relation, so they are refreshed with each change.
    updateWishes(other);
}

void ActorCovenant::updateWishes(int other)
{
    CovenantAttitude* a = getAttitude(other);
    if (!a || !definition_)
        return;
    const float r = getRelation(other);
    // Trade wish may go negative, but demand wish stops at 0. With a cutoff of 50, a relation
    // factor of 0.5, a fear of 10 and a fear factor of 0.2, a relation of 70 gives 10 + 2 = 12,
    // while a relation of 20 gives -15 + 2 and so 0.
    a->tradeWish = r * definition_->tradeFactorRelation + a->fear * definition_->tradeFactorFear;
    a->demandWish = std::max(0.0f, (r - definition_->demandFactorRelationCutoff) * definition_->demandFactorRelation +
                                       a->fear * definition_->demandFactorFear);
}

// Starts from the definition's base fear and multiplies in one factor for each circumstance that
// applies, then caps the result. Nothing carries over from the previous value, so calling it
// repeatedly does not make fear build up.
void ActorCovenant::updateFear(int other)
{
    CovenantAttitude* a = getAttitude(other);
    Covenant* o = otherCovenant(other);
    if (!a || !o || !definition_ || !gGame)
        return;
    const CovenantDefinition& d = *definition_;
    const int self = getOwnIndex();
    const float f = getLifestoneFraction();
    // Positive when this covenant's lifestone is in better shape than the other's: 0.9 against 0.5
    // gives 0.4.
    const float diff = f - o->getLifestoneFraction();
    float fear = d.baseFear;
    // Tested from the most severe level down, so just one factor applies. This relies on the
    // thresholds rising from danger through threatened to damaged.
    if (f < d.lifeStoneDangerLevel)
        fear *= d.fearMultLifeStoneDanger;
    else if (f < d.lifeStoneThreatenedLevel)
        fear *= d.fearMultLifeStoneThreatened;
    else if (f < d.lifeStoneDamagedLevel)
        fear *= d.fearMultLifeStoneDamaged;

    // Applies the factors for leading or trailing by lifestone difference. The larger gap is
    // tested first so that a clear lead does not also take the factor for a small one; a gap
    // within both limits changes nothing.
    auto standing = [&](float winWell, float win, float loseBadly, float lose) {
        if (diff > d.winningRaidWellLifeStoneDifference)
            fear *= winWell;
        else if (diff > d.winningRaidLifeStoneDifference)
            fear *= win;
        if (diff < -d.winningRaidWellLifeStoneDifference)
            fear *= loseBadly;
        else if (diff < -d.winningRaidLifeStoneDifference)
            fear *= lose;
    };
    // Applies a factor once per occurrence: a base of 0.9 and a count of 2 multiply fear by 0.81.
    // A count of 0 leaves fear as it is.
    auto power = [&](float base, int count) {
        if (count > 0)
            fear *= std::pow(base, static_cast<float>(count));
    };
    // The cases exclude each other: a raid in either direction outranks a war, and pacts and
    // alliances count only when there is neither.
    if (getRaidingCovenant() == other || o->getRaidingCovenant() == self) {
        standing(d.fearMultWinningRaidWell, d.fearMultWinningRaid, d.fearMultLosingRaidBadly, d.fearMultLosingRaid);
    } else if (getTreaty(other) == kCovenantTreatyWar) {
        standing(d.fearMultWinningWarWell, d.fearMultWinningWar, d.fearMultLosingWarBadly, d.fearMultLosingWar);
    } else {
        power(d.fearMultProtectionPacts, countProtectionPacts(other));
        power(d.fearMultEnemyProtectionPacts, o->countProtectionPacts(self));
        power(d.fearMultAlliances, countAlliances(other));
        power(d.fearMultEnemyAlliances, o->countAlliances(self));
    }
    if (getRaidingCovenant() >= 0 && getRaidingCovenant() != other)
        fear *= d.fearMultAlreadyRaidingSomeone;
    if (o->getRaidingCovenant() >= 0 && o->getRaidingCovenant() != self)
        fear *= d.fearMultEnemyAlreadyRaidingSomeone;

    int raidingMe = 0;
    int raidingThem = 0;
    int warsMe = 0;
    int warsThem = 0;
    // Counts third parties only, since dealings between the two covenants were handled above. Wars
    // count just for covenants still in play, whereas the raid counts do not test for elimination.
    for (int k = 0; k < gGame->getNumCovenants(); ++k) {
        Covenant* c = gGame->getCovenant(k);
        if (!c || k == self || k == other)
            continue;
        raidingMe += c->getRaidingCovenant() == self ? 1 : 0;
        raidingThem += c->getRaidingCovenant() == other ? 1 : 0;
        if (!c->isEliminated()) {
            warsMe += getTreaty(k) == kCovenantTreatyWar ? 1 : 0;
            warsThem += o->getTreaty(k) == kCovenantTreatyWar ? 1 : 0;
        }
    }
    power(d.fearMultBeingRaided, raidingMe);
    power(d.fearMultEnemyBeingRaided, raidingThem);
    power(d.fearMultOtherWars, warsMe);
    power(d.fearMultEnemyOtherWars, warsThem);

    // Scales fear by relative strength: 300 against an own power of 200 gives 1.5, kept within the
    // definition's limits. An own power of 0 skips the step to avoid a division by zero. The inner
    // max keeps the upper limit from falling below the lower one, which std::clamp does not allow.
    const int own = getTotalPower();
    if (own > 0)
        fear *= std::clamp(static_cast<float>(o->getTotalPower()) / static_cast<float>(own), d.minPowerDiff,
                           std::max(d.minPowerDiff, d.maxPowerDiff));
    a->fear = std::min(fear, d.maxFear);
}

// Calls the given definition getter through a member pointer, so callers need no null test of
// their own: without a definition the change is 0.
float ActorCovenant::drawChange(float (CovenantDefinition::*draw)() const) const
{
    return definition_ ? (definition_->*draw)() : 0.0f;
}

// Applies one round of gradual relation changes towards each other covenant: natural hate, the
// current treaty, long wars, a weak lifestone and ties to third parties. Each goes through
// changeRelation, so later tests see the relation as already altered by earlier ones.
void ActorCovenant::driftRelations()
{
    if (!gGame || !definition_)
        return;
    const CovenantDefinition& d = *definition_;
    const int self = getOwnIndex();
    for (int j = 0; j < gGame->getNumCovenants(); ++j) {
        Covenant* o = otherCovenant(j);
        if (!o)
            continue;
        changeRelation(j, -attitudes_[static_cast<size_t>(j)].naturalHate, false);
        const CovenantTreaty treaty = getTreaty(j);
        switch (treaty) {
        case kCovenantTreatyNonAggressionPact:
            changeRelation(j, drawChange(&CovenantDefinition::getRelationChangeNonAggression), true);
            break;
        case kCovenantTreatyMutualProtectionPact:
            changeRelation(j, drawChange(&CovenantDefinition::getRelationChangeMutualProtection), true);
            break;
        case kCovenantTreatyAlliance:
            changeRelation(j, drawChange(&CovenantDefinition::getRelationChangeAlliance), true);
            break;
        // Peace, war and raid all land here; only the three pacts have a change of their own.
        default: changeRelation(j, drawChange(&CovenantDefinition::getRelationChangeNormal), false); break;
        }
        // Lets a long war cool down: it must have lasted longer than maxWarTime, and the relation
        // must still be below maxWarRelation, so the push stops once that level is reached.
        if ((treaty == kCovenantTreatyWar || treaty == kCovenantTreatyRaid) &&
            gGame->getTime() - getTreatyTime(j) > d.maxWarTime && getRelation(j) < d.maxWarRelation)
            changeRelation(j, drawChange(&CovenantDefinition::getRelationChangeLongWar), true);
        if (o->getLifestoneFraction() < d.maxWeakLifeStone)
            changeRelation(j, drawChange(&CovenantDefinition::getRelationChangeWeakLifeStone), false);
        // Compares both sides' stance towards each third covenant. A friend's enemy and an enemy's
        // friend use the negative multipliers, a shared enemy the positive ones. A third party to
        // which this covenant is neither friendly nor hostile has no effect.
        for (int k = 0; k < gGame->getNumCovenants(); ++k) {
            if (k == self || k == j || !gGame->getCovenant(k))
                continue;
            if (isFriendly(k)) {
                if (o->isHostile(k))
                    changeRelation(j, drawChange(&CovenantDefinition::getRelationChangeEnemyOfFriend), false);
            } else if (isHostile(k)) {
                if (o->isHostile(k))
                    changeRelation(j, drawChange(&CovenantDefinition::getRelationChangeEnemyOfEnemy), true);
                else if (o->isFriendly(k))
                    changeRelation(j, drawChange(&CovenantDefinition::getRelationChangeFriendOfEnemy), false);
            }
        }
    }
}

void ActorCovenant::updateDiplomacy()
{
    // The first call only starts the timer, so a full interval passes before the first round of
    // diplomacy. Later calls return until it expires, then restart it and do one round.
    if (!relationTimer_.isActive()) {
        relationTimer_.start();
        return;
    }
    if (!relationTimer_.isExpired() || !definition_ || !gGame)
        return;
    relationTimer_.start();
    const CovenantDefinition& d = *definition_;
    driftRelations();
    // The per-second rate is turned into an amount for the whole interval, as this runs once per
    // round: 0.5 per second over 60 seconds forgets 30.
    const float forget = d.damageForgetPerSec * d.timeBetweenRandomRelationChanges;
    for (int j = 0; j < gGame->getNumCovenants(); ++j) {
        Covenant* o = otherCovenant(j);
        if (!o || o->isEliminated())
            continue;
        // Fear goes first because updateWishes reads it.
        updateFear(j);
        updateWishes(j);
        CovenantAttitude& a = attitudes_[static_cast<size_t>(j)];
        a.damageTaken = std::max(0.0f, a.damageTaken - forget);
        const float r = getRelation(j);
        const CovenantTreaty treaty = getTreaty(j);
        // A negative value marks treaties that need no minimum relation, so the cancellation test
        // below skips them.
        float needed = -1.0f;
        if (treaty == kCovenantTreatyNonAggressionPact)
            needed = d.relationForNonAggresionPact;
        else if (treaty == kCovenantTreatyMutualProtectionPact)
            needed = d.relationForMutualProtectionPact;
        else if (treaty == kCovenantTreatyAlliance)
            needed = d.relationForAlliance;
        // The cancellation change shifts the limit: if a pact needs 60 and the change is -10, it
        // is dropped once the relation falls below 50. A negative change thus keeps a pact from
        // ending at the first small dip.
        if (needed >= 0.0f && r < needed + getRelationChangeCancelledTreaty(treaty))
            setTreatyWith(j, kCovenantTreatyPeace);
        const TradeRoute route = getTradeRoute(j);
        if (route != kTradeRouteNone &&
            r < d.getRelationForTradeRoute(route) + d.getRelationChangeCancelledTradeRoute(route))
            cancelTradeRouteWith(j);
        // Read again because the steps above may have just cancelled a pact. A covenant can
        // therefore fall from a pact through peace into war within a single round.
        const CovenantTreaty now = getTreaty(j);
        if (now != kCovenantTreatyWar && now != kCovenantTreatyRaid && getRelation(j) < getRelationForPeace(j)) {
            // Going to war also ends what is still open between the two: the pending offer is
            // withdrawn first and a shared adventure is ended afterwards.
            withdrawOffer(j, false);
            setTreatyWith(j, kCovenantTreatyWar);
            if (getSharedAdventurePartner() == j)
                endSharedAdventure(getOwnIndex());
        }
        if (mayMakeOffer(j))
            makeOffer(j);
        if (RandomSystem::randomRange(0.0f, 100.0f) < getRumorChance(getRelation(j)))
            startRumor(j);
        // Tested for each covenant in turn, so once a raid has started the later ones in the loop
        // are passed over.
        if (getRaidingCovenant() < 0 && wantsToRaid(j, false, 0.0f))
            startRaid(j);
    }
    // Outside the loop because monster damage is a single tally; inside, it would fade once per
    // covenant.
    monsterDamage_ = std::max(0.0f, monsterDamage_ - forget);
}

float ActorCovenant::getRumorChance(float relation) const
{
    return definition_ ? definition_->getRumorChance(relation) : 0.0f;
}

void ActorCovenant::startRumor(int other)
{
    Covenant* o = otherCovenant(other);
    if (!o || !definition_ || !gGameDefinitions)
        return;
    const CovenantDefinition& d = *definition_;
    // One draw over the summed weights picks the planning level. With weights 2, 1 and 1 the draw
    // lies between 0 and 4: below 2 gives level 0, below 3 gives level 1, and the rest level 2.
    const float x = RandomSystem::randomRange(0.0f, d.rumorChanceQuick + d.rumorChancePlanned + d.rumorChanceCrafted);
    const int planning = x < d.rumorChanceQuick ? 0 : x < d.rumorChanceQuick + d.rumorChancePlanned ? 1 : 2;
    // If the drawn level costs too much, no rumor is spread; a cheaper level is not tried instead.
    if (gGameDefinitions->getRumorCost(planning, o->getLevel()) <= getMoney())
        spreadRumorAgainst(other, planning);
}

void Covenant::withdrawOffer(int other)
{
    OutstandingTrade& trade = getOutstandingTrade(other);
    if (!trade.isPending())
        return;
    // Cleared on this side first, then the other covenant is handed an empty offer in place of the
    // old one.
    trade.clear();
    if (Covenant* o = otherCovenant(other))
        o->receiveTradeOffer(getOwnIndex(), TradeOffer());
}

// ---------------------------------------------------------------- reactions

void ActorCovenant::treatyChanged(int other, CovenantTreaty treaty, const Time* time)
{
    Covenant::treatyChanged(other, treaty, time);
    if (treaty == kCovenantTreatyWar)
        changeRelation(other, drawChange(&CovenantDefinition::getRelationChangeWarStart), false);
}

// Reacts to a treaty that another covenant cancelled. The full change applies when this covenant
// was the one let down; otherwise it is scaled, so -20 with a factor of 0.5 becomes -10. The
// canceller itself does not react.
void ActorCovenant::onTreatyCancelled(int covenant, int canceller, int treaty)
{
    if (canceller == getOwnIndex() || !definition_)
        return;
    float v = definition_->getRelationChangeCancelledTreaty(treaty);
    if (covenant != getOwnIndex())
        v *= definition_->cancelledTreatyMultiplierNotMe;
    changeRelation(canceller, v, false);
}

// Follows the same rule as onTreatyCancelled, with the change looked up by the route's size.
void ActorCovenant::onTradeRouteCancelled(int covenant, int canceller, int size)
{
    if (canceller == getOwnIndex() || !definition_)
        return;
    float v = definition_->getRelationChangeCancelledTradeRoute(size);
    if (covenant != getOwnIndex())
        v *= definition_->cancelledTradeRouteMultiplierNotMe;
    changeRelation(canceller, v, false);
}

void ActorCovenant::onRaidedBy(int covenantIndex)
{
    changeRelation(covenantIndex, drawChange(&CovenantDefinition::getRelationChangeRaidStart), false);
    withdrawOffer(covenantIndex, false);
}

// A demand made of a friend counts against the one making it, a. In an ordinary trade, each side
// is judged by whether its partner is hostile to this covenant.
void ActorCovenant::onTradeBetween(const TradeOffer& offer, int a, int b)
{
    if (offer.kind == kTradeOfferDemand) {
        if (isFriendly(b))
            changeRelation(a, drawChange(&CovenantDefinition::getRelationChangeDemandOfFriend), false);
        return;
    }
    if (isHostile(a))
        changeRelation(b, drawChange(&CovenantDefinition::getRelationChangeTradeWithEnemy), false);
    if (isHostile(b))
        changeRelation(a, drawChange(&CovenantDefinition::getRelationChangeTradeWithEnemy), false);
}

void ActorCovenant::onWarAgreed(int other)
{
    if (definition_) {
        // Limits the relation rather than subtracting from it: a maximum of 30 and a drawn change
        // of -10 give a cap of 20, so 45 drops to 20 while 15 stays. Setting it directly also
        // bypasses the multipliers in changeRelation.
        const float cap =
            definition_->agreementWarMaxRelation + drawChange(&CovenantDefinition::getRelationChangeWarStart);
        if (getRelation(other) > cap)
            setRelation(other, cap);
    }
    withdrawOffer(other, false);
    if (getSharedAdventurePartner() == other)
        endSharedAdventure(getOwnIndex());
}

void ActorCovenant::onRumorStarted(int by)
{
    // Drawn once and kept, so that the covenant behind the rumor is told the same value that was
    // applied here.
    const float v = drawChange(&CovenantDefinition::getRelationChangeStartedRumor);
    changeRelation(by, v, false);
    if (Covenant* o = otherCovenant(by))
        o->onRelationChangedBy(getOwnIndex(), v);
}

// Keeps the damage tallies that getDestroyingCovenant compares. Damage from another covenant goes
// to its attitude entry, and damage from an attacker without a covenant, index below 0, to the
// monster tally. Harm done by this covenant's own members is not counted, but the base class is
// told of every hit.
void ActorCovenant::onMemberDamaged(Entity* member, Entity* attacker, float damage, bool noAlert)
{
    if (member && attacker && member != attacker) {
        const int from = attacker->getCovenantIndex();
        if (CovenantAttitude* a = from >= 0 && from != getOwnIndex() ? getAttitude(from) : nullptr)
            a->damageTaken += damage;
        else if (from < 0)
            monsterDamage_ += damage;
    }
    Covenant::onMemberDamaged(member, attacker, damage, noAlert);
}

void ActorCovenant::onEntityKilled(Entity* victim, Entity* killer)
{
    Covenant::onEntityKilled(victim, killer);
    Covenant* cv = victim ? victim->getCovenant() : nullptr;
    Covenant* ck = killer ? killer->getCovenant() : nullptr;
    if (!cv && !ck)
        return;
    // The victim belonged to a covenant hostile to this one, so its killer earns goodwill, unless
    // the killer is this covenant itself. The return keeps such kills out of the adventure
    // handling below.
    if (cv && ck && isHostile(cv->getOwnIndex())) {
        const int n = cv->getNumRecruits();
        if (n >= 1 && ck != this) {
            // Shared out over the victim's covenant, so one loss from a small group counts for
            // more: a change of 6 with 3 recruits gives 2. The test for at least one recruit
            // prevents a division by zero.
            const float v = drawChange(&CovenantDefinition::getRelationChangeKilledEnemy) / static_cast<float>(n);
            changeRelation(ck->getOwnIndex(), v, true);
            ck->onRelationChangedBy(getOwnIndex(), v);
        }
        return;
    }
    const int partner = getSharedAdventurePartner();
    if (Covenant* p = partner >= 0 ? otherCovenant(partner) : nullptr) {
        if (!definition_)
            return;
        // In a shared adventure, the death of this covenant's hero counts against the partner,
        // while the death of the partner's hero uses the positive multipliers. The partner is told
        // the unscaled value in both cases.
        if (victim && victim == getHero()) {
            changeRelation(partner, definition_->relationChangeSharedAdventureDeath, false);
            p->onRelationChangedBy(getOwnIndex(), definition_->relationChangeSharedAdventureDeath);
        } else if (victim && victim == p->getHero()) {
            changeRelation(partner, definition_->relationChangeSharedAdventurePartnerDeath, true);
            p->onRelationChangedBy(getOwnIndex(), definition_->relationChangeSharedAdventurePartnerDeath);
        }
        return;
    }
    if (cv == this && isMemberAway(victim))
        onAwayMemberKilled(findRecruit(victim));
}

// Rewards another covenant for killing a monster near this base. The drawn change grows with the
// monster's experience multiplier, so a tougher one earns more; victims that are not Sentient are
// ignored.
void ActorCovenant::onKilledThreateningMonster(Entity* monster, Entity* killer)
{
    Covenant* c = killer ? killer->getCovenant() : nullptr;
    const auto* sentient = dynamic_cast<const Sentient*>(monster);
    if (!c || c == this || !sentient || !definition_)
        return;
    if (monster->getPosition().getDistanceTo(getPosition()) >= definition_->maxDistanceThreateningMonster)
        return;
    const float v =
        drawChange(&CovenantDefinition::getRelationChangeKilledThreateningMonster) * sentient->getXpValueMultiplier();
    changeRelation(c->getOwnIndex(), v, true);
    c->onRelationChangedBy(getOwnIndex(), v);
}

// Finds the covenant that did the most damage here, provided it did more than the monsters.
Covenant* ActorCovenant::getDestroyingCovenant()
{
    if (!gGame || !definition_)
        return nullptr;
    int best = -1;
    float bestScore = 0.0f;
    for (int i = 0; i < gGame->getNumCovenants() && i < kMaxCovenants; ++i) {
        Covenant* c = otherCovenant(i);
        if (!c || c->isEliminated())
            continue;
        float score = attitudes_[static_cast<size_t>(i)].damageTaken;
        if (c->getRaidingCovenant() == getOwnIndex())
            score *= definition_->destroyBonusIfRaiding;
        // The first candidate is accepted even with a score of 0. On a tie the lower index stays.
        if (best < 0 || score > bestScore) {
            best = i;
            bestScore = score;
        }
    }
    // The raiding bonus affects only the ranking; the comparison with monster damage uses the
    // plain tally. As it must be strictly greater, equal amounts give no destroyer.
    if (best < 0 || !(attitudes_[static_cast<size_t>(best)].damageTaken > monsterDamage_))
        return nullptr;
    return gGame->getCovenant(best);
}

void ActorCovenant::raiseAlert()
{
    Covenant::raiseAlert();
    // An end time rather than a countdown, so raising the alert again moves the end to a full
    // alertTime from now.
    if (gGame && definition_)
        longAlertUntil_ = gGame->getTime() + definition_->alertTime;
}

// A negative index asks for the monster tally, matching how onMemberDamaged sorts attackers.
float ActorCovenant::getDamageFrom(int covenant) const
{
    if (covenant < 0)
        return monsterDamage_;
    return covenant < kMaxCovenants ? attitudes_[static_cast<size_t>(covenant)].damageTaken : 0.0f;
}

// ---------------------------------------------------------------- traits and rules

int ActorCovenant::getNumTraits() const { return traits_.count(); }

int ActorCovenant::getTraitId(int i) const
{
    return traits_.validIndex(i) && traits_[static_cast<size_t>(i)] ? traits_[static_cast<size_t>(i)]->getIndex() : -1;
}

// Adds each trait's status effect to one member, with that member also passed as the second
// argument; traits without an effect are skipped.
void ActorCovenant::applyTraitsToMember(Actor* actor)
{
    if (!actor)
        return;
    for (const CovenantTrait* t : traits_)
        if (t && t->getStatusEffect())
            actor->addStatusEffect(t->getStatusEffect(), actor, 1);
}

// Multiplies the base value by each trait's factor, so the order of traits does not matter:
// factors of 1.2 and 0.5 on a base of 1 give 0.6.
float ActorCovenant::getMultiplier(int type) const
{
    float m = Covenant::getMultiplier(type);
    for (const CovenantTrait* t : traits_)
        if (t)
            m *= t->getCovMult(type);
    return m;
}

// The relation below which updateDiplomacy declares war. Fear lowers it: a base of 30, a
// multiplier of 1 and a fear of 10 give 20, so a frightened covenant puts up with a worse
// relation.
float ActorCovenant::getRelationForPeace(int other)
{
    const CovenantAttitude* a = getAttitude(other);
    const float base = definition_ ? definition_->getRelationForPeaceTreaty(difficultyLevel_) : 0.0f;
    return base * getMultiplier(kCovenantMultiplierTypeStartWar) - (a ? a->fear : 0.0f);
}

// The honor multiplier scales the base change, which also moves the point where updateDiplomacy
// cancels a pact.
float ActorCovenant::getRelationChangeCancelledTreaty(int treaty)
{
    return Covenant::getRelationChangeCancelledTreaty(treaty) * getMultiplier(kCovenantMultiplierTypeHonor);
}

int ActorCovenant::getDifficultyLevel() const { return difficultyLevel_; }

bool ActorCovenant::isRaidRequester(int covenantIndex) const { return covenantIndex == raidRequester_; }

// ---------------------------------------------------------------- inventory

Item* ActorCovenant::getItem(int bag, int slot) { return dynamic_cast<Item*>(getInventory()->getItem(bag, slot)); }

void ActorCovenant::deleteItem(int bag, int slot)
{
    // Slots from kFirstRelicSlot on in the house bag have a display in the world, which is taken
    // down while the item is still in its slot.
    if (bag == kInventoryGroupIndexHouse && slot >= kFirstRelicSlot)
        removeRelicDisplay(slot);
    getInventory()->deleteItem(bag, slot);
}

InventoryBag* ActorCovenant::getBag(int bag) { return getInventory()->getBag(bag); }

// ---------------------------------------------------------------- members

Sentient* ActorCovenant::getHero() const
{
    for (const Recruit* record : recruits_)
        if (record && record->isHero())
            return record->getActor();
    return nullptr;
}

int ActorCovenant::getHeroSlot() const
{
    for (int i = 0; i < recruits_.count(); ++i)
        if (const Recruit* record = recruits_[static_cast<size_t>(i)]; record && record->isHero())
            return i;
    return -1;
}

void ActorCovenant::updatePeoplePower()
{
    // Summed in 64 bits and capped at the largest int, so very strong members cannot overflow the
    // total into a negative power. Records without an actor add nothing.
    int64_t sum = 0;
    for (int i = 0; i < recruits_.count(); ++i)
        if (const Recruit* record = recruits_[static_cast<size_t>(i)])
            sum += record->getActor() ? getMemberStrength(record->getActor()) : 0;
    setPower(kCovenantPowerPeople, static_cast<int>(std::min<int64_t>(sum, 2147483647)));
}

void ActorCovenant::updateItemsPower()
{
    // Same capped sum as in updatePeoplePower, but over the worth of each member's equipment.
    int64_t sum = 0;
    for (int i = 0; i < recruits_.count(); ++i)
        if (const Recruit* record = recruits_[static_cast<size_t>(i)])
            sum += record->getActor() ? getEquipmentWorth(record->getActor()) : 0;
    setPower(kCovenantPowerItems, static_cast<int>(std::min<int64_t>(sum, 2147483647)));
}

// Guards are held in slots separate from the recruits, so they need their own loop.
void ActorCovenant::killCovenantMembers()
{
    for (int i = 0; i < recruits_.count(); ++i)
        if (Actor* actor = getRecruitEntity(i))
            actor->kill();
    for (int s = 0; s < kNumGuardSlots; ++s)
        if (Actor* guard = getGuard(s))
            guard->kill();
}

void ActorCovenant::fadeOutCovenantMembers()
{
    for (int i = 0; i < recruits_.count(); ++i)
        if (Actor* actor = getRecruitEntity(i))
            actor->fadeOutAndDelete(kFadeSeconds);
    fadeOutAllGuards();
}

void ActorCovenant::forgetCovenant(Covenant* covenant)
{
    // The raid is ended before the base class forgets the covenant, while this object still holds
    // its link to the raid's target.
    if (covenant && getRaidingCovenant() >= 0 && covenant->getOwnIndex() == getRaidingCovenant())
        endRaid();
    Covenant::forgetCovenant(covenant);
    // Guards keep their own enemies, so each one must drop the covenant separately.
    for (int s = 0; s < kNumGuardSlots; ++s)
        if (Actor* guard = getGuard(s))
            guard->forgetCovenantEnemies(covenant);
}
