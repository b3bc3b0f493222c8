// The AI covenant's adventures: the choice of what to do, parties sent out
// and brought home, battles simulated where no player is, shared adventures
// and the experience and relations they bring, and the recruits it takes in.
#include <algorithm>
#include <cmath>

#include "engine/core/RandomSystem.h"
#include "engine/core/Report.h"
#include "engine/loc/Translation.h"
#include "game/actors/Actor.h"
#include "game/actors/ActorCovenant.h"
#include "game/actors/CombatSystem.h"
#include "game/actors/Recruit.h"
#include "game/actors/Sentient.h"
#include "game/defs/CharacterClass.h"
#include "game/defs/CovenantDefinition.h"
#include "game/defs/GameDefinitions.h"
#include "game/defs/MonsterArchetype.h"
#include "game/quests/Quest.h"
#include "game/server/Game.h"
#include "game/server/SpawnSystem.h"
#include "game/world/Level.h"
#include "game/world/World.h"

namespace {

// The maker of potential recruits draws among the recruit archetypes.
bool isPotentialRecruit(const Actor* actor)
{
    // An actor without an archetype counts as no recruit. The archetype's name only has to contain
    // the text somewhere, so prefixed or numbered variants match as well.
    const MonsterArchetype* archetype = actor ? actor->getArchetype() : nullptr;
    return archetype && archetype->name.find("PotentialRecruit") != String::npos;
}

// True while the game lists the level among its active ones. Without a game no level is active, so
// simulateBattles then skips nobody on this ground.
bool isLevelActive(int level)
{
    if (!gGame)
        return false;
    for (int active : gGame->getActiveLevels())
        if (active == level)
            return true;
    return false;
}

} // namespace

// ---------------------------------------------------------------- the choice

int ActorCovenant::getAdventureType()
{
    // The last choice holds until its timer runs out, so a change in the world, such as a new
    // siege, shows in the answer only at the next fresh choice.
    if (adventureTypeTimer_.isActive() && !adventureTypeTimer_.isExpired())
        return adventureType_;
    float length = definition_ ? definition_->adventureTypeTime : 0.0f;
    // While the long alert lasts, the hold time is scaled by the definition's multiplier, so the
    // covenant reconsiders at a different pace.
    if (gGame && longAlertUntil_ > gGame->getTime() && definition_)
        length *= definition_->alertAdventureTypeTimeMult;
    adventureTypeTimer_.setRange(length, 0.1f);
    adventureTypeTimer_.start();

    // The tests run from most to least pressing and the first match wins. Raids and alerts keep
    // everyone home even when the town is attacked, and a town attack goes before a siege.
    if (getRaidingCovenant() >= 0 || isBeingRaided(-1) || isAlerted()) {
        adventureType_ = kAdventureTypeStayHome;
        return adventureType_;
    }
    if (gGame && gGame->hasOpenQuestOfType(kQuestTypeTownAttack)) {
        adventureType_ = kAdventureTypeDefendTownAttack;
        return adventureType_;
    }
    if (gGame && gGame->hasOpenQuestOfType(kQuestTypeSiege)) {
        adventureType_ = kAdventureTypeDefendSiege;
        return adventureType_;
    }
    // During a shared adventure the hero's own fights are expected and do not count. A fight of
    // any other recruit still makes the covenant stay home.
    const bool shared = getSharedAdventurePartner() >= 0;
    for (int i = 0; i < recruits_.count(); ++i) {
        const Recruit* record = recruits_[static_cast<size_t>(i)];
        const Actor* actor = record ? record->getActor() : nullptr;
        if (actor && (!record->isHero() || !shared) && actor->getEnemy()) {
            adventureType_ = kAdventureTypeStayHome;
            return adventureType_;
        }
    }
    adventureType_ = kAdventureTypeAdventure;
    return adventureType_;
}

void ActorCovenant::updateAdventure()
{
    // During a raid the whole state machine stands still: no timer is looked at and no state
    // changes until the raid is over.
    if (isRaidInProgress())
        return;
    // Asked on each update, whatever the state, because this call also renews the choice once its
    // hold time is over.
    const int t = getAdventureType();
    switch (adventureState_) {
    case kAdventureStateHome:
        if (t == kAdventureTypeAdventure)
            startAdventure();
        else if (t == kAdventureTypeDefendTownAttack)
            defendTown(kAdventureStateDefendingTownAttack);
        else if (t == kAdventureTypeDefendSiege)
            defendTown(kAdventureStateDefendingSiege);
        break;
    case kAdventureStateDefendingTownAttack:
    case kAdventureStateDefendingSiege:
        // A defence ends as soon as the choice no longer matches its own kind. A switch from town
        // attack to siege therefore passes through the state Back first, and the next update sends
        // the defenders out again.
        if (t != (adventureState_ == kAdventureStateDefendingTownAttack ? kAdventureTypeDefendTownAttack
                                                                        : kAdventureTypeDefendSiege)) {
            comeHome(true);
            // defendTown put every record on level 0. Setting -1 clears that for all recruits, and
            // must come after comeHome, which has just picked levels for the party members.
            for (Recruit* record : recruits_)
                if (record)
                    record->setAdventureLevel(-1);
        }
        break;
    case kAdventureStateAdventuring:
        // The trip goes on only while the choice is still adventure and the length timer runs.
        // Battles happen each time the battle timer runs out, and moves toward a quest recruit
        // fill the updates between.
        if (t == kAdventureTypeAdventure && !adventureLengthTimer_.isExpired()) {
            if (battleTimer_.isExpired())
                simulateBattles();
            else if (isPursuingQuestRecruit())
                moveToQuestLevel();
        } else {
            comeHome(true);
        }
        break;
    // A choice to stay home matches no branch here, so the covenant waits in this state until the
    // choice changes.
    case kAdventureStateBack:
        if (t == kAdventureTypeDefendTownAttack)
            defendTown(kAdventureStateDefendingTownAttack);
        else if (t == kAdventureTypeDefendSiege)
            defendTown(kAdventureStateDefendingSiege);
        else if (t == kAdventureTypeAdventure)
            visitTown();
        break;
    case kAdventureStateVisitingTown:
        if (t == kAdventureTypeDefendTownAttack)
            defendTown(kAdventureStateDefendingTownAttack);
        else if (t == kAdventureTypeDefendSiege)
            defendTown(kAdventureStateDefendingSiege);
        else if (betweenAdventuresTimer_.isExpired() || !betweenAdventuresTimer_.isActive())
            adventureState_ = kAdventureStateHome;
        break;
    case kAdventureStateShared:
        // Passing its own index marks this covenant as the one that ends the adventure, which
        // makes endSharedAdventure tell the partner too.
        if (t != kAdventureTypeAdventure)
            endSharedAdventure(getOwnIndex());
        break;
    default: adventureState_ = kAdventureStateHome; break;
    }
}

void ActorCovenant::startAdventure()
{
    battleTimer_.start();
    adventureLengthTimer_.start();
    // The pause is over once a trip starts. comeHome starts it afresh and stops the other two
    // timers.
    betweenAdventuresTimer_.stop();
    adventureState_ = kAdventureStateAdventuring;
    sendPartyOut();
}

void ActorCovenant::defendTown(int state)
{
    // Both kinds of defence work alike and differ only in the state kept, which updateAdventure
    // later compares with the choice.
    adventureState_ = state;
    // The levels must be set before sendPartyOut, which reads the hero's level to decide where to
    // warp.
    for (Recruit* record : recruits_)
        if (record)
            record->setAdventureLevel(0);
    sendPartyOut();
}

void ActorCovenant::visitTown()
{
    adventureState_ = kAdventureStateVisitingTown;
    for (Recruit* record : recruits_)
        if (record)
            record->setAdventureLevel(0);
    sendPartyOut();
    // Townsfolk kidnapped or turned to stone are no one to visit.
    if (Actor* npc = gGame ? gGame->getRandomLivingNpc() : nullptr; npc && gGame->isNpcAvailable(npc)) {
        // The goal is the spot where the NPC stands now and does not follow it. With nobody to
        // visit, no goal is set, as comeHome cleared the last one.
        goalPosition_ = npc->getPosition();
        hasGoalPosition_ = true;
    }
    // comeHome has normally started the pause already. Starting it again here would lengthen it by
    // the time spent in the state Back.
    if (!betweenAdventuresTimer_.isActive())
        betweenAdventuresTimer_.start();
}

// ---------------------------------------------------------------- parties

void ActorCovenant::createTeleportEffect(const Position& position)
{
    if (gGame)
        gGame->createEntity(kTeleportEffect, position, kTeleportEffectSeconds);
}

void ActorCovenant::warpWithEffects(Actor* actor, const Position& position)
{
    // A negative level means there is no place to go, so the actor stays where it is and no effect
    // is shown.
    if (!actor || position.level < 0)
        return;
    createTeleportEffect(actor->getPosition());
    actor->teleportTo(position);
    // The second effect uses the position the actor really has after the jump, not the one asked
    // for.
    createTeleportEffect(actor->getPosition());
}

Position ActorCovenant::chooseLevelPosition(int level)
{
    // A level the world does not have gives a default Position instead of a random open spot.
    const Level* onLevel = gWorld ? gWorld->getLevel(level) : nullptr;
    return onLevel ? onLevel->getRandomOpenPosition() : Position();
}

// Forms a party of the hero and at most one companion and warps the hero to its level. Old
// memberships are cleared first, so the method can be called while an earlier party is still out.
void ActorCovenant::sendPartyOut()
{
    const int recruits = countRecruits();
    const int heroSlot = getHeroSlot();
    Recruit* heroRecord = getRecruit(heroSlot);
    // A party without a hero (or without its actor) goes nowhere.
    if (recruits < 1 || !heroRecord || !heroRecord->getActor())
        return;
    // The draw only decides whether the hero goes alone. A 1 means alone, while 2, 3 or more all
    // add the same single companion.
    const int n = RandomSystem::randomIntRange(1, recruits);
    // Everybody leaves the old party before the new one forms. Otherwise an earlier companion
    // would keep its member flag and go on taking part in simulated battles.
    for (Recruit* record : recruits_) {
        if (!record)
            continue;
        record->setRaidMember(false);
        leaveParty(record->getActor());
    }
    Actor* hero = heroRecord->getActor();
    heroRecord->setRaidMember(true);
    const int level = heroRecord->getAdventureLevel(true);
    // Without a level the hero stays where it is but is still a party member, and a companion may
    // still join.
    if (level >= 0)
        warpWithEffects(hero, chooseLevelPosition(level));
    if (n <= 1)
        return;
    Recruit* weakest = nullptr;
    // Finds the lowest level, and among equals the lowest experience. With level 7, level 5 with
    // 100 xp and level 5 with 40 xp, the last one goes. On a full tie the earlier slot is kept.
    for (Recruit* record : recruits_) {
        if (!record || record == heroRecord || record->isRaidMember() || !record->getActor())
            continue;
        const Actor* a = record->getActor();
        const Actor* w = weakest ? weakest->getActor() : nullptr;
        if (!w || a->getStat(kCharacterStatLevel) < w->getStat(kCharacterStatLevel) ||
            (a->getStat(kCharacterStatLevel) == w->getStat(kCharacterStatLevel) &&
             a->getStat(kCharacterStatXp) < w->getStat(kCharacterStatXp)))
            weakest = record;
    }
    if (!weakest)
        return;
    weakest->setRaidMember(true);
    // The companion takes over the hero's level, so that both records name the same place when
    // battles are simulated.
    weakest->setAdventureLevel(heroRecord->getAdventureLevel(false));
    // The limit never falls below two, so a smaller setting in the game cannot shut out the one
    // companion.
    const int maxParty = gGame ? std::max(2, gGame->getMaxAdventureGroupSize()) : 2;
    hero->addFollower(weakest->getActor(), maxParty);
}

// Ends any trip: sets the timers for the pause, warps the party members to the base and dissolves
// the party. With chooseNewLevels false the records keep their levels. The state is Back
// afterwards, so a caller that wants another state must set it after this call.
void ActorCovenant::comeHome(bool chooseNewLevels)
{
    betweenAdventuresTimer_.start();
    battleTimer_.stop();
    adventureLengthTimer_.stop();
    adventureState_ = kAdventureStateBack;
    hasGoalPosition_ = false;
    for (Recruit* record : recruits_) {
        // Only flagged members are warped and given new levels; recruits who stayed behind keep
        // both place and level. The flag is cleared only after it has been used here.
        if (!record || !record->isRaidMember())
            continue;
        if (Actor* actor = record->getActor())
            warpWithEffects(actor, findSpotNearBase(actor));
        record->setRaidMember(false);
        if (chooseNewLevels)
            record->pickAdventureLevel(1);
    }
    // This runs over all recruits, not just those flagged as members, so no follower link outlasts
    // the trip.
    for (Recruit* record : recruits_)
        if (record)
            leaveParty(record->getActor());
}

void ActorCovenant::simulateBattles()
{
    // Looks at the quest directly, because the choice held by getAdventureType may still say
    // adventure. The party goes home with its levels kept, and the battle timer stays stopped.
    if (gGame && gGame->hasOpenQuestOfType(kQuestTypeTownAttack)) {
        comeHome(false);
        return;
    }
    for (int i = 0; i < recruits_.count(); ++i) {
        Recruit* record = recruits_[static_cast<size_t>(i)];
        Actor* member = record && record->isRaidMember() ? record->getActor() : nullptr;
        if (!member)
            continue;
        // A level a player keeps running fights for itself.
        const int at = member->getPosition().level;
        // Level 0 is exempt, so a member standing there is simulated even while that level is
        // active.
        if (at != 0 && isLevelActive(at))
            continue;
        // The battle is set on the level in the record, which need not be the one the actor stands
        // on.
        const int level = record->getAdventureLevel(true);
        bool recruited = false;
        Actor* monster = level >= 0 && gSpawnSystem
                             ? gSpawnSystem->createRandomMonster(
                                   level, getMultiplier(kCovenantMultiplierTypeRecruiting), false, kMonsterRarityNormal)
                             : nullptr;
        if (monster) {
            // A potential recruit is offered a place first. If it is turned down, it is fought
            // like any other monster. One that was taken in must not be deleted, because the
            // covenant now uses it.
            if (isPotentialRecruit(monster) && tryRecruit(monster, false, false)) {
                recruited = true;
            } else {
                // The monster never enters the game: a won fight hands its loot
                // over through the member's kill.
                if (gCombatSystem && gCombatSystem->resolveRecruitBattle(record, monster)) {
                    // The killer has to be chosen before the loot drops, since the loot goes out
                    // through that kill.
                    monster->chooseKiller(member);
                    monster->dropLoot(false);
                }
                delete monster;
            }
        }
        // Quest and chest rewards are rolled separately, so one round can bring both, one or
        // neither. They do not depend on winning the battle, but a round that brought a recruit
        // skips them.
        if (!recruited && definition_ && gWorld) {
            const int monsterLevel = gWorld->getLevelMonsterLevel(level);
            if (RandomSystem::randomFloat() < definition_->questChancePerBattle)
                member->addXp(monsterLevel, 2, definition_->getQuestXpMult());
            if (RandomSystem::randomFloat() < definition_->chestChancePerBattle)
                simulateChests(level, member);
        }
    }
    // Without the restart the timer would stay expired and every update would simulate another
    // round.
    battleTimer_.start();
}

void ActorCovenant::onAwayMemberKilled(int recruitSlot)
{
    Recruit* record = getRecruit(recruitSlot);
    // A shared adventure keeps its level even when a member falls.
    if (!record || getSharedAdventurePartner() >= 0 || !gWorld)
        return;
    // Sends a beaten member somewhere easier. The measure is the monster level of its old place,
    // or the actor's own level if it had none, or 1 if there is no actor either.
    const int old = record->getAdventureLevel(false);
    const int base = old >= 0 ? gWorld->getLevelMonsterLevel(old)
                              : (record->getActor() ? record->getActor()->getStat(kCharacterStatLevel) : 1);
    // Aims one monster level lower but never below 1: from 12 it looks for 11, and from 1 it looks
    // for 1 again.
    const Level* level = gWorld->findLevelByMonsterLevel(std::max(1, base - 1), RandomSystem::randomFloat(), false);
    if (!level || !canUseQuestLevel(old))
        return;
    record->setAdventureLevel(level->index);
}

// ---------------------------------------------------------------- shared adventures

void ActorCovenant::joinSharedAdventure(int covenant)
{
    // comeHome sets the state to Back, so the shared state has to be written after it.
    comeHome(true);
    adventureState_ = kAdventureStateShared;
    setSharedAdventurePartner(covenant);
}

void ActorCovenant::endSharedAdventure(int covenant)
{
    // Only a covenant in the shared state has something to end, so a second call does nothing.
    if (adventureState_ != kAdventureStateShared)
        return;
    comeHome(false);
    // The partner is read before it is cleared, as it is still needed for the message below.
    const int partner = getSharedAdventurePartner();
    setSharedAdventurePartner(-1);
    // Only the side that ends the adventure passes it on. The partner receives a foreign index and
    // does not call back, which keeps the two from calling each other without end.
    if (covenant == getOwnIndex())
        if (Covenant* p = otherCovenant(partner))
            p->endSharedAdventure(getOwnIndex());
}

void ActorCovenant::onMemberXp(Entity* entity, float xp)
{
    const int partner = getSharedAdventurePartner();
    CovenantAttitude* a = getAttitude(partner);
    // Only experience of this covenant's own hero counts toward the shared total; that of other
    // recruits is ignored.
    if (!a || !entity || entity != getHero() || !definition_ || !gGame)
        return;
    a->sharedXp += xp;
    // A step of 0 or below would never use the experience up.
    const float step = static_cast<float>(definition_->sharedAdventureXp);
    if (!(step > 0.0f))
        return;
    Covenant* p = otherCovenant(partner);
    // Each full step improves the relation once and the rest is kept for later. With a step of
    // 100, 80 saved and 250 gained, 330 gives three rounds and leaves 30.
    while (a->sharedXp >= step) {
        a->sharedXp -= step;
        changeRelation(partner, definition_->relationChangeSharedAdventureXp, true);
        if (p)
            p->onRelationChangedBy(getOwnIndex(), definition_->relationChangeSharedAdventureXp);
        // All covenants are told, including the two partners, who sort themselves out at the top
        // of onSharedAdventureXp.
        for (int i = 0; i < gGame->getNumCovenants(); ++i)
            if (Covenant* c = gGame->getCovenant(i))
                c->onSharedAdventureXp(partner, getOwnIndex());
    }
}

void ActorCovenant::onSharedAdventureXp(int a, int b)
{
    // Only an outsider can be jealous, so the two who share the adventure leave here.
    if (a == getOwnIndex() || b == getOwnIndex() || !definition_)
        return;
    const float j = definition_->sharedAdventureJealousMinRelation;
    // A threshold of 0 or below switches jealousy off, which also keeps the division by it below
    // valid.
    if (!(j > 0.0f))
        return;
    // Judges x by this covenant's own relation to it and changes the relation to y, the one who
    // keeps x company. At or above the threshold nothing happens.
    auto jealous = [&](int x, int y) {
        const float r = getRelation(x);
        if (!otherCovenant(x) || !otherCovenant(y) || r >= j)
            return;
        // The worse the relation to x, the larger the change. With a threshold of 50, a relation
        // of 20 gives 0.6 of the set change, 0 gives all of it, and -50 gives twice as much.
        const float v = (1.0f - r / j) * definition_->relationChangeSharedAdventureJealous;
        changeRelation(y, v, false);
        otherCovenant(y)->onRelationChangedBy(getOwnIndex(), v);
    };
    // Both directions are tested, so either partner, both or neither may be affected. The second
    // call reads the relation to b after the first may have changed it.
    jealous(a, b);
    jealous(b, a);
}

void ActorCovenant::markLevelVisited(int level, Entity* entity)
{
    // Each level counts once, and indices outside the list are ignored.
    if (level < 0 || level >= visitedLevels_.count() || visitedLevels_[static_cast<size_t>(level)])
        return;
    // The mark is set before the entity is looked at, so the first visit uses up the bonus even if
    // the visitor cannot earn experience. Level 0 is marked but pays nothing.
    visitedLevels_[static_cast<size_t>(level)] = true;
    if (level == 0 || !gWorld)
        return;
    if (auto* sentient = dynamic_cast<Sentient*>(entity))
        sentient->addXp(gWorld->getLevelMonsterLevel(level), 3, 1.0f);
}

void ActorCovenant::onHeroRevived(Entity* entity)
{
    // Matters only for the hero and only on an ordinary adventure. In any other state the hero
    // stays where it revived.
    if (!entity || entity != getHero() || adventureState_ != kAdventureStateAdventuring)
        return;
    Recruit* record = getRecruit(getHeroSlot());
    // The level is read now, so a change that onAwayMemberKilled made after the death already
    // counts.
    const int level = record ? record->getAdventureLevel(false) : -1;
    if (level >= 0)
        warpWithEffects(record->getActor(), chooseLevelPosition(level));
}

bool ActorCovenant::hasAdventureGoalPosition() const { return hasGoalPosition_; }

Position ActorCovenant::getAdventureGoalPosition() const { return hasGoalPosition_ ? goalPosition_ : Position(); }

// ---------------------------------------------------------------- recruits

bool ActorCovenant::tryRecruit(Actor* actor, bool alreadyInGame, bool fromQuest)
{
    if (!actor || actor->isDead() || !definition_)
        return false;
    const CharacterClass* cls = actor->getCharacterClass();
    // An actor without a class is judged by the chance of class index 0.
    const float chance = definition_->getClassChance(cls ? cls->classIndex : 0);
    if (fromQuest) {
        // The covenant rolls once for each quest recruit and remembers the answer. Repeated calls
        // for the same actor would otherwise roll again until one succeeded.
        if (actor != questRecruit_.get()) {
            questRecruit_ = actor;
            pursueQuestRecruit_ = RandomSystem::randomFloat() < chance;
        }
        // Wanting the recruit is not enough: the covenant's own quest must be active and complete.
        // Until then the call fails and can be repeated.
        if (!pursueQuestRecruit_ || !quest_ || !quest_->isActive() || !quest_->isComplete())
            return false;
    } else if (!(RandomSystem::randomFloat() < chance))
        return false;
    // With no room left, the newcomer must displace the weakest recruit, chosen as in sendPartyOut
    // by level and then experience. The hero is left out and cannot be displaced.
    if (!canRecruitMore(actor)) {
        int weakest = -1;
        for (int i = 0; i < recruits_.count(); ++i) {
            const Recruit* r = recruits_[static_cast<size_t>(i)];
            const Actor* a = r && !r->isHero() ? r->getActor() : nullptr;
            const Actor* w = weakest >= 0 ? getRecruitEntity(weakest) : nullptr;
            if (a && (!w || a->getStat(kCharacterStatLevel) < w->getStat(kCharacterStatLevel) ||
                      (a->getStat(kCharacterStatLevel) == w->getStat(kCharacterStatLevel) &&
                       a->getStat(kCharacterStatXp) < w->getStat(kCharacterStatXp))))
                weakest = i;
        }
        const Actor* w = getRecruitEntity(weakest);
        // The newcomer must be strictly better. Against level 8 with 500 xp, a level 8 with 501 xp
        // gets in, while one with exactly 500 is refused. With no one to displace, nobody gets in.
        const bool better = w && (actor->getStat(kCharacterStatLevel) > w->getStat(kCharacterStatLevel) ||
                                  (actor->getStat(kCharacterStatLevel) == w->getStat(kCharacterStatLevel) &&
                                   actor->getStat(kCharacterStatXp) > w->getStat(kCharacterStatXp)));
        if (!better)
            return false;
        removeRecruit(weakest);
    }
    // A monster made for a simulated battle is not in the game yet and has to be added before it
    // can become a recruit.
    if (!alreadyInGame && gGame && gGame->addEntity(actor) < 0)
        return false;
    if (addRecruit(actor) < 0)
        return false;
    if (fromQuest && gGame) {
        // The game quest tells the players; its end empties every covenant's slot.
        gGame->solveQuestByCovenant(this, quest_->gameQuestIndex);
    } else if (gGame) {
        const int level = actor->getStat(kCharacterStatLevel);
        const String suffix = gTranslation ? gTranslation->getOrdinalSuffix(level) : String();
        gGame->sendMessageToAll(Translation::makeToken("RecruitedWanderingRecruit", "%s %s %d %s %s",
                                                       Translation::escapeText(getName()).c_str(),
                                                       actor->getName().c_str(), level, suffix.c_str(),
                                                       cls ? cls->name.c_str() : ""),
                                3);
    }
    // The spot is looked up once and used twice, so that the recruit's home is exactly where it
    // arrives.
    const Position home = findSpotNearBase(actor);
    actor->teleportTo(home);
    actor->setHomePosition(home);
    return true;
}
