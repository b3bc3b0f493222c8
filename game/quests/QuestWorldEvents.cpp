// A world event acting on the world by itself: at random intervals it rolls
// its definition's chances in a fixed order, and each that hits starts a
// follow-up quest, moves or spawns monsters, infects, steals, fires, or ends
// the event, mostly with news for every player. Rolls and timers draw from
// stream 0. Ending the event may delete this quest, so nothing of it is read
// after an end.
#include <algorithm>

#include "engine/core/RandomSystem.h"
#include "engine/core/Saturate.h"
#include "engine/loc/Translation.h"
#include "game/actors/Actor.h"
#include "game/actors/CombatSystem.h"
#include "game/actors/Entity.h"
#include "game/actors/FactionSystem.h"
#include "game/actors/Player.h"
#include "game/actors/Vendor.h"
#include "game/defs/Money.h"
#include "game/defs/MonsterType.h"
#include "game/quests/Quest.h"
#include "game/quests/QuestKindParts.h"
#include "game/quests/QuestKinds.h"
#include "game/quests/QuestNews.h"
#include "game/quests/defs/QuestDefinition.h"
#include "game/server/Game.h"
#include "game/server/SpawnSystem.h"
#include "game/world/World.h"

using namespace quest_news;

namespace {

// Handed to createEntity with the effect model when a band gates out and when the thief vanishes.
constexpr float kEffectSeconds = 5.0f;
constexpr float kSiegeAreaRadius = 300.0f;
constexpr const char* kSiegeProjectile = "ProjSiege";
constexpr int kTownLevel = 0;
// What a town attack, an assassin, a kidnapping or a siege adds to success; traps and an uprising
// add 1. Under endOnSuccess even 1 is enough to end the event, so the larger step matters only
// where success is added up over time.
constexpr int kSuccessPerAttack = 5;

// A chance of 0 or less draws nothing.
bool rollHits(float chance) { return chance > 0.0f && chance > RandomSystem::randomScaled(1.0f, 0); }

// Monsters that leave the world are parked on level -1 instead of being deleted, so the quest's
// handles stay good and roll 5 can place them again. Callers set outOfWorld along with it.
Position nowhere() { return Position(-1, Vector2(0.0f, 0.0f)); }

String pluralEnding(int count) { return gTranslation ? gTranslation->getPluralEnding(count) : String(); }

// Near: the player nearest to the actor within PlayerNearDistance.
Player* nearestPlayer(const Quest& q)
{
    // Reads gGame without a test; updateWorldEvent has checked it before any roll runs. Without an
    // actor there is no nearest player.
    const Actor* a = q.actor.get();
    return a ? gGame->getNearestPlayer(a->getPosition()) : nullptr;
}

bool isNear(const Quest& q, const QuestDefinition& d, const Player* p)
{
    // A missing player or actor counts as not near, so a caller that needs a player who is far
    // away must test the pointer too. A distance equal to playerNearDistance is still near.
    return p && q.actor && q.actor->getDistance(p, false) <= d.playerNearDistance;
}

// One step of a world event: the quest and what its rolls share.
struct EventStep {
    // A reference, so it dangles once the quest is deleted; the index and the two names below are
    // copies and outlive it.
    Quest& q;
    const QuestDefinition& d;
    const QuestKind& kind;
    // The game quest's index, to ask whether the quest is still there.
    const int index;
    // Taken once when the step is built, so the news that uses it within one step names the same
    // level.
    const String firstLevel;
    // The event's monsters, plural.
    const String monsters;

    Player* nearest() const { return nearestPlayer(q); }
    bool near(const Player* p) const { return isNear(q, d, p); }
    // The event ends: failed for every player, and gone unless one holds it.
    void end() const
    {
        // The quest is marked failed first, while it surely exists. The two calls after it use the
        // copied index, since the last one may delete q.
        q.fail();
        gGame->failQuestForPlayers(index);
        gGame->deleteQuestIfUnused(index);
    }
    // This quest is passed as the source of the new one. The result can be null, which is why
    // callers with news to send test it first.
    Quest* create(QuestType type) const { return gGame->createQuestFromDefinition(type, &q, -1); }
    // The sum is made in 64 bits, so adding 5 to a success close to the int limit cannot overflow
    // before it is brought back to int. n may be negative: roll 28 passes -1.
    void gain(int n) const { q.success = saturatingInt(int64_t{q.success} + n); }
    void tell(const QuestNewsPart& news) const
    {
        // A kind without a news function for this event stays silent, yet the caller still counts
        // the success.
        if (news.make)
            sendToAll(news.make(news.key, monsters, firstLevel));
    }
    void tellGathering(const char* outcome, const String& who) const
    {
        if (kind.gatherNews)
            kind.gatherNews(q, outcome, who);
    }
};

// Each group of rolls returns true when the event ended in it: nothing of the
// quest is read afterwards.

// 1-9: the event's own monsters, its gates and its thief.
bool rollMonsters(const EventStep& e)
{
    // The order inside each condition decides whether stream 0 is drawn from. Rolls 4, 7 and 9
    // test the quest's state first and draw nothing when it does not fit; rolls 2, 5, 6 and 8 draw
    // first. Swapping the operands would shift the rolls that follow.
    Quest& q = e.q;
    const QuestDefinition& d = e.d;
    // 1. Uprising
    if (rollHits(d.uprisingChance)) {
        // The news needs the new quest's monster name, so an uprising without a target monster
        // gives neither news nor success. For a ClearLevel quest the news is sent but success
        // stays as it was, so this roll cannot trigger endOnSuccess there.
        Quest* uprising = e.create(kQuestTypeUprising);
        if (uprising && uprising->targetMonster) {
            const String theirs = uprising->getMonsterName(true, false, 0, true, 2);
            const String where = uprising->getLevelName(true, false);
            if (q.type == kQuestTypeClearLevel) {
                sendToAll(Translation::makeToken("QuestEventUprisingClearLevel", "%s %s %s", e.firstLevel.c_str(),
                                                 theirs.c_str(), where.c_str()));
            } else {
                sendToAll(Translation::makeToken("QuestEventUprising", "%s %s %s",
                                                 q.getMonsterName(true, true, 0, false, 1).c_str(), theirs.c_str(),
                                                 where.c_str()));
                e.gain(1);
            }
        }
    }
    // 2. The monsters gather into a group, which takes the event's place.
    if (rollHits(d.formGroupChance) && !(q.type == kQuestTypeUniqueMonsterSpotted && q.isRevengeTarget())) {
        // If no group can be made, the event carries on with roll 3.
        if (e.create(kQuestTypeKillMonsterGroup)) {
            q.fail();
            // Dropped after create has been given this quest as its source and before the quest
            // can be deleted. The actor is not faded out here.
            q.actor.setSafePtr(nullptr);
            gGame->failQuestForPlayers(e.index);
            gGame->deleteQuestIfUnused(e.index);
            return true;
        }
    }
    // 3. Spread
    if (rollHits(d.spreadChance)) {
        // Without an entity behind the chosen victim the roll has no effect: nobody is added to
        // the victims and no news goes out.
        const QuestVictim victim = q.chooseVictim();
        if (Sentient* entity = victim.entity.get()) {
            sendToAll(Translation::makeToken("QuestEventSpread", "%s", gGame->getEntityDisplayName(entity).c_str()));
            q.victims.push_back(victim);
            entity->addStatusEffect(d.statusEffect, entity, 1);
        }
    }
    // 4. Spawn
    if (q.actor && rollHits(d.spawnChance) && q.spawnedCount < d.maxMonsters && gSpawnSystem)
        if (const MonsterType* target = q.getTarget(0))
            q.addSpawnedMonster(gSpawnSystem->spawnMonsterOfType(q.position, target, q.level, kMonsterRarityNormal));
    // 5. Gate in: the band comes back through a gate before the town.
    if (rollHits(d.gateInChance) && q.outOfWorld) {
        // The target is chosen before q.position is read for placing the band. Spawned monsters
        // that are dead or gone are skipped.
        q.chooseTownAttackTarget();
        if (Actor* a = q.actor.get())
            a->placeNear(q.position);
        for (SafePtr<Entity>& spawned : q.spawnedEntities)
            if (Entity* entity = spawned.get(); entity && !entity->isDead())
                entity->placeNear(q.position);
        q.outOfWorld = false;
    }
    // 6. Gate out
    if (rollHits(d.gateOutChance) && !q.outOfWorld && q.actor) {
        // The effect is optional and is created at the quest's position, before the band is moved
        // away.
        if (!d.effectModelName.empty())
            gGame->createEntity(d.effectModelName, q.position, kEffectSeconds);
        q.actor->setPosition(nowhere());
        for (SafePtr<Entity>& spawned : q.spawnedEntities)
            if (Entity* entity = spawned.get(); entity && !entity->isDead())
                entity->setPosition(nowhere());
        // Blocks theft and a second gate-out until roll 5 clears it. As roll 5 comes first, a band
        // can come back and leave again within one step, but cannot leave and come back in one.
        q.outOfWorld = true;
        sendToAll(Translation::makeToken("QuestEventGateOut"));
    }
    // 7. Theft
    if (!q.outOfWorld && q.actor && q.actor->hasFlag(kEntityStateStealthed) && rollHits(d.stealItemChance)) {
        // The thief vanishes even when nothing could be stolen. That sets outOfWorld, so roll 8
        // may already bring it out again in this same step.
        q.stealItems();
        q.thiefDisappears();
    }
    // 8. The thief shows itself at a vendor, or has robbed them all and won.
    if (rollHits(d.showThiefChance) && q.outOfWorld && q.chooseThiefTarget(true))
        return true;
    // 9. The thief leaves with what it took.
    if (q.actor && q.actor->hasFlag(kEntityStateStealthed) && q.success >= d.minSuccess &&
        rollHits(d.thiefLeaveChance)) {
        // Counts as the end of the event, so the step stops here without touching the quest again.
        q.thiefWins();
        return true;
    }
    return false;
}

// 10-19: the town's troubles and the attacks on it.
bool rollAttacks(const EventStep& e)
{
    // Read-only here; success still changes through e.gain, which works on the step's own
    // reference.
    const Quest& q = e.q;
    const QuestDefinition& d = e.d;
    // 10-13. The town's troubles
    if (rollHits(d.poisonedSupplyChance))
        e.create(kQuestTypePoisonedSupply);
    // These four troubles give no news and no success from here, so create's result is not looked
    // at.
    if (rollHits(d.deadlyPoisonChance))
        e.create(kQuestTypeDeadlyPoison);
    if (rollHits(d.petrifyChance))
        e.create(kQuestTypePetrify);
    if (rollHits(d.plagueChance))
        e.create(kQuestTypePlague);
    // 14. Town attack
    if (rollHits(d.townAttackChance) && q.level > d.townAttackMinLevel) {
        // The level test is strict: with a townAttackMinLevel of 10, an event of level 10 does not
        // attack and one of level 11 does. A renegade's event is replaced by its attack and ends;
        // other kinds keep running and gain 5.
        if (q.type == kQuestTypeRenegade) {
            if (e.create(kQuestTypeRenegadeAttack)) {
                e.end();
                return true;
            }
        } else if (e.create(kQuestTypeTownAttack)) {
            e.tell(e.kind.townAttackNews);
            e.gain(kSuccessPerAttack);
        }
    }
    // 15, 16. Assassin, kidnapping
    if (rollHits(d.assassinChance) && e.create(kQuestTypeAssassin)) {
        // The && calls create only after a hit, and the news and the gain follow only when a quest
        // was really made.
        e.tell(e.kind.assassinNews);
        e.gain(kSuccessPerAttack);
    }
    if (rollHits(d.kidnapChance) && e.create(kQuestTypeKidnapping)) {
        e.tell(e.kind.kidnapNews);
        e.gain(kSuccessPerAttack);
    }
    // 17. Traps
    if (rollHits(d.trapChance) && e.create(kQuestTypeTownTraps))
        e.gain(1);
    // 18. Siege
    if (rollHits(d.siegeAttackChance) && e.create(kQuestTypeSiege)) {
        e.tell(e.kind.siegeNews);
        e.gain(kSuccessPerAttack);
    }
    // 19. A renegade's band joins an open attack.
    if (rollHits(d.groupAttackChance) && q.type == kQuestTypeRenegade &&
        gGame->hasOpenQuestOfType(kQuestTypeRenegadeAttack) && e.create(kQuestTypeRenegadeAttack)) {
        // Reached only when the joining quest exists; with no open attack to join, the renegade's
        // event goes on.
        e.end();
        return true;
    }
    return false;
}

// 20-25: the end of the event, its wars, its supply and its NPC on the road.
bool rollEnds(const EventStep& e)
{
    Quest& q = e.q;
    const QuestDefinition& d = e.d;
    // 20. The end
    if (rollHits(d.endChance) && !(d.dontEndNearPlayer && q.actor && e.near(e.nearest()))) {
        // A war needs both of its targets to end; if one is missing, the hit has no effect and the
        // war goes on.
        if (q.type == kQuestTypeWar) {
            const MonsterType* a = q.getTarget(0);
            const MonsterType* b = q.getTarget(1);
            if (a && b) {
                // Peace and news come before the end, because both sides are looked up through the
                // quest. Without a faction system the news is still sent and the event still ends.
                if (gFactionSystem)
                    gFactionSystem->makePeace(gFactionSystem->getFactionIndex(a->getFactionName()),
                                              gFactionSystem->getFactionIndex(b->getFactionName()));
                sendToAll(Translation::makeToken("QuestEventEndWar", "$$%s$$ $$%s$$", a->getFactionName().c_str(),
                                                 b->getFactionName().c_str()));
                e.end();
                return true;
            }
        } else {
            e.end();
            return true;
        }
    }
    // 21, 22
    if (rollHits(d.monsterQuestChance))
        e.create(kQuestTypeMonsterQuest);
    if (rollHits(d.dragIntoWarChance))
        e.create(kQuestTypeWar);
    // 23. The supply's price climbs; a line the TextList lacks skips the row.
    if (rollHits(d.supplyChangeChance) && q.supplyMult < d.maxMult && hasTextLine(q, q.npcIndex)) {
        // The cap is tested before the change, not on the sum: with a maxMult of 2.0 and a
        // multChange of 0.3, a multiplier of 1.9 passes and 2.2 is handed over. At 2.0 the roll no
        // longer applies.
        q.setSupplyMult(q.supplyMult, q.supplyMult + d.multChange);
        sendToAll(Translation::makeToken("QuestEventSupplyChange", "%s", textLine(q, q.npcIndex).c_str()));
    }
    // 24. Rescue
    if (rollHits(d.rescueChance)) {
        if (q.type != kQuestTypeEscort) {
            if (e.create(kQuestTypeRescueNpc))
                sendToAll(Translation::makeToken("QuestEventRescue", "%s", e.firstLevel.c_str()));
        } else if (q.actor && (q.actor->getFlags() & Quest::kStateFlagEscorted) == 0) {
            // An escort can only lose its NPC while nobody is escorting it and a player exists but
            // is out of range. The null test is needed because near() is also false for no player.
            const Player* nearest = e.nearest();
            if (nearest && !e.near(nearest)) {
                sendToAll(Translation::makeToken("QuestEventRescueEscort", "%s", q.getNpcText().c_str()));
                if (e.create(kQuestTypeRescueNpc)) {
                    // Lets go of the NPC before the event is failed and perhaps deleted, as in
                    // roll 2.
                    q.actor.setSafePtr(nullptr);
                    e.end();
                    return true;
                }
            }
        }
    }
    // 25. The escorted NPC dies on the road.
    if (rollHits(d.deathChance) && q.type == kQuestTypeEscort && q.actor &&
        (q.actor->getFlags() & Quest::kStateFlagEscorted) == 0) {
        const Player* nearest = e.nearest();
        if (nearest && !e.near(nearest)) {
            // Kept as a plain pointer so that the kill and its report do not go through the
            // quest's handle again.
            Actor* npc = q.actor.get();
            npc->kill();
            // Its death goes the way of any other: this quest's report may delete it.
            if (gCombatSystem)
                gCombatSystem->handleKill(npc, nullptr);
            // Only the address of q is compared at first. The || reads q.failed only when the
            // game's list still holds this very quest, so the order of the two tests must stay.
            if (gGame->getQuest(e.index) != &q || q.failed)
                return true;
        }
    }
    return false;
}

// 26-33: the NPCs gathering, revenge, a recruit turned renegade and a volley.
bool rollGatherings(const EventStep& e)
{
    Quest& q = e.q;
    const QuestDefinition& d = e.d;
    // 26-28. Gathering
    const Actor* returnNpc = gGame->getNpcByType(d.returnNpcType);
    if (rollHits(d.npcGatherSuccessChance) && returnNpc && returnNpc->isAlive()) {
        // The news is built from the quest, so it has to go out before end(). Failure, below, only
        // sends news and leaves the event running.
        e.tellGathering("Success", gGame->generateNpcName());
        e.end();
        return true;
    }
    if (rollHits(d.npcGatherFailureChance))
        e.tellGathering("Failure", gGame->generateNpcName());
    if (rollHits(d.npcGatherRescueChance) && q.success == 0) {
        if (Quest* rescue = e.create(kQuestTypeRescueNpc)) {
            e.tellGathering("Rescue", rescue->getNpcText());
            // Takes success from 0 to -1, which closes this roll, since it asks for exactly 0. One
            // later gain of 1 brings it back to 0 and opens it again; endOnSuccess then needs a
            // further one.
            e.gain(-1);
        }
    }
    // 29-31. Revenge
    if (rollHits(d.ghostRevengeChance)) {
        e.create(kQuestTypeGhostRevenge);
        e.gain(1);
    }
    if (rollHits(d.revengeChance)) {
        e.create(kQuestTypeRevenge);
        e.gain(1);
    }
    if (rollHits(d.generalRevengeChance)) {
        e.create(kQuestTypeKillMonsters);
        e.gain(1);
    }
    // 32. A recruit turns renegade.
    if (rollHits(d.recruitChance)) {
        // The recruit quest found may be this very event or a different one, so it is ended
        // through its own index and not through e.end().
        Quest* r = gGame->findQuestOfType(kQuestTypeRecruit);
        const Actor* recruit = r && !r->failed ? r->actor.get() : nullptr;
        if (recruit && gGame->createQuestFromDefinition(kQuestTypeRenegade, r, -1)) {
            sendToAll(Translation::makeToken("QuestEventRecruitRenegade", "%s %s", q.getNpcText().c_str(),
                                             recruit->getName().c_str()));
            // Copied before the quest can be deleted. The recruit's name was already used in the
            // news above, before its actor fades out.
            const int recruitIndex = r->gameQuestIndex;
            r->fail();
            r->fadeOutActors();
            gGame->failQuestForPlayers(recruitIndex);
            gGame->deleteQuestIfUnused(recruitIndex);
            // Compares addresses only, which is fine after a deletion. When another quest was
            // ended, this event goes on to roll 33.
            if (r == &q)
                return true;
        }
    }
    // 33. Siege volley
    if (rollHits(d.projectileChance))
        q.fireVolley();
    return false;
}

} // namespace

void Quest::updateWorldEvent(float dt)
{
    // A definition whose maxEventTime is 0 or less has no world events at all.
    const QuestDefinition* d = definition;
    if (!d || !(d->maxEventTime > 0.0f) || !gGame)
        return;
    // Asked for at each update, ahead of the timer, so the timer advances only in updates whose
    // level fits. With level 10 and differences of -2 and 3, levels 8 to 13 pass, while 7 or 14
    // leaves the timer where it was.
    const int drawn = gGame->chooseQuestLevel(-1);
    if (drawn < level + d->minEventLevelDiff || drawn > level + d->maxEventLevelDiff)
        return;
    // Held copies do not roll: the game's own quest acts on the world, and the copies are failed
    // through its index.
    if (isComplete() || failed || heldCopy)
        return;
    // Once its first goal is reached, a monster group causes no more events, even if the quest as
    // a whole is not complete yet.
    if (type == kQuestTypeKillMonsterGroup && (goals.empty() || goals[0].isReached()))
        return;
    // The first update that gets here only starts the timer, so a new quest does not roll at once.
    if (!eventTimer.isActive()) {
        eventTimer.setMinMax(d->minEventTime, d->maxEventTime);
        eventTimer.start();
        return;
    }
    eventTimer.update(dt);
    if (!eventTimer.isExpired())
        return;
    // Restarted before the rolls because they may delete this quest. An event held back by a near
    // player is therefore skipped, not postponed: it waits a whole new interval.
    eventTimer.start();
    if (d->noEventsNearPlayer && actor && isNear(*this, *d, nearestPlayer(*this)))
        return;

    // The values follow the order of EventStep's members. Both names are built now, while the
    // quest surely exists.
    const EventStep step{
        *this, *d, questKind(type), gameQuestIndex, getLevelName(true, false), getMonsterName(true, false, 0, true, 2)};
    // The || stops at the first group that ended the event, so neither the later groups nor the
    // success test below read a deleted quest.
    if (rollMonsters(step) || rollAttacks(step) || rollEnds(step) || rollGatherings(step))
        return;
    // Success builds up over the quest's life, so this can also be met by gains from earlier
    // steps.
    if (d->endOnSuccess && success >= 1)
        step.end();
}

void Quest::stealItems()
{
    // The range test keeps the cast to NpcType below within the real types.
    if (!actor || !gGame || !definition || npcIndex <= kNpcTypeNone || npcIndex >= kNpcTypeCount)
        return;
    // Null both when there is no such NPC and when it is not a Vendor.
    auto* vendor = dynamic_cast<Vendor*>(gGame->getNpcByType(static_cast<NpcType>(npcIndex)));
    if (!vendor)
        return;
    // An upper wish only: the news and the success go by the number really taken, whose total
    // worth comes back in value.
    const int wanted = RandomSystem::randomIntRange(definition->minItemsStolen, definition->maxItemsStolen, 0);
    int64_t value = 0;
    const int taken = vendor->removeRandomStockItems(wanted, value);
    if (taken < 1 || value < 1)
        return;
    sendToAll(Translation::makeToken("QuestThiefItemsStolen", "%d %s %s %s", taken, pluralEnding(taken).c_str(),
                                     formatMoneyShort(clampMoney(value)).c_str(),
                                     gGame->getEntityDisplayName(vendor).c_str()));
    // Counts items, not thefts: with a minSuccess of 5, thefts of 2 and 3 items are enough to let
    // roll 9 happen.
    success = saturatingInt(int64_t{success} + taken);
}

void Quest::thiefDisappears()
{
    Actor* thief = actor.get();
    if (!thief || !gGame || !definition)
        return;
    // The effect has to be created before the move, while the thief's position is still the place
    // where it was seen.
    if (!definition->effectModelName.empty())
        gGame->createEntity(definition->effectModelName, thief->getPosition(), kEffectSeconds);
    thief->setPosition(nowhere());
    sendToAll(Translation::makeToken("QuestThiefDisappeared"));
    // Lets roll 8 consider bringing the thief out at a vendor, and keeps roll 7 from stealing
    // until then.
    outOfWorld = true;
}

void Quest::fireVolley()
{
    if (!gWorld || !definition)
        return;
    for (const SafePtr<Entity>& spawned : spawnedEntities) {
        // The cast also yields null for a handle whose entity is gone, so lost monsters and things
        // that are not actors do not fire.
        auto* shooter = dynamic_cast<Actor*>(spawned.get());
        if (!shooter)
            continue;
        // Drawn anew for each shooter, so the volley scatters over the town instead of landing on
        // one spot.
        const Position aim = gWorld->getRandomOpenPosition(kTownLevel);
        // A fresh list for each shot, so that neither damage nor scaling carries over from one
        // shooter to the next. It is computed without a target, as the shot is aimed at a place.
        DamageList damage;
        shooter->computeDamage(nullptr, damage);
        damage.scale(definition->damageMult);
        // The first damage list is left empty; the scaled damage is passed next to the area radius
        // instead.
        Entity::createProjectile(kSiegeProjectile, DamageList(), false, false, shooter, nullptr, aim, nullptr, 1,
                                 kSiegeAreaRadius, damage, nullptr);
    }
}

// ---------------------------------------------------------------------------
// The kinds' news of the world events

namespace quest_parts {

// The three news makers share one signature so that tell() can call whichever the kind names;
// parameters a text does not use stay unnamed.
String newsPlain(const char* key, const String&, const String&) { return Translation::makeToken(key); }

String newsMonsters(const char* key, const String& monsters, const String&)
{
    return Translation::makeToken(key, "%s", monsters.c_str());
}

String newsMonstersAt(const char* key, const String& monsters, const String& firstLevel)
{
    // The monsters come first and the level second, and the text behind the key has to take them
    // in that order.
    return Translation::makeToken(key, "%s %s", monsters.c_str(), firstLevel.c_str());
}

// "QuestEventGather" + outcome + "LevelItem" or "MonsterItem".
void gatherLevelItems(Quest& q, const char* outcome, const String& who)
{
    // With the outcome "Success" the key becomes "QuestEventGatherSuccessLevelItem"; roll 27
    // passes "Failure" and roll 28 "Rescue".
    const String key = String("QuestEventGather") + outcome + "LevelItem";
    sendToAll(Translation::makeToken(key, "%s %s", who.c_str(), q.getItemName(2).c_str()));
}

void gatherMonsterItems(Quest& q, const char* outcome, const String& who)
{
    // May be null; the news is then still sent, with an empty monster name.
    const MonsterType* target = q.getTarget(0);
    const String key = String("QuestEventGather") + outcome + "MonsterItem";
    sendToAll(Translation::makeToken(key, "%s %s %s", who.c_str(), target ? target->name.c_str() : "",
                                     questItemName(target).c_str()));
}

} // namespace quest_parts
