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
#include "game/actors/Player.h"
#include "game/actors/Vendor.h"
#include "game/defs/Money.h"
#include "game/defs/MonsterType.h"
#include "game/quests/Quest.h"
#include "game/quests/QuestNews.h"
#include "game/quests/defs/QuestDefinition.h"
#include "game/world/CombatSystem.h"
#include "game/world/Entity.h"
#include "game/world/FactionSystem.h"
#include "game/world/Game.h"
#include "game/world/SpawnSystem.h"
#include "game/world/World.h"

using namespace quest_news;

namespace {

constexpr float kEffectSeconds = 5.0f;
constexpr float kSiegeAreaRadius = 300.0f;
constexpr const char* kSiegeProjectile = "ProjSiege";
constexpr int kTownLevel = 0;
constexpr int kSuccessPerAttack = 5;

// A chance of 0 or less draws nothing.
bool rollHits(float chance) { return chance > 0.0f && chance > RandomSystem::randomScaled(1.0f, 0); }

Position nowhere() { return Position(-1, Vector2(0.0f, 0.0f)); }

String pluralEnding(int count) { return gTranslation ? gTranslation->getPluralEnding(count) : String(); }

bool isLevelItemRow(QuestType type)
{
    return type == kQuestTypeLevelQuestItem || type == kQuestTypeArmorsmithLevelQuestItem ||
           type == kQuestTypeWeaponsmithLevelQuestItem;
}

bool isMonsterItemRow(QuestType type)
{
    return type == kQuestTypeMonsterQuestItem || type == kQuestTypeArmorsmithMonsterQuestItem ||
           type == kQuestTypeWeaponsmithMonsterQuestItem;
}

// The gather rows' news: "QuestEventGather" + outcome + "LevelItem" or
// "MonsterItem" by kind; nothing for other kinds.
void sendGatherNews(Quest& quest, const char* outcome, const String& who)
{
    if (isLevelItemRow(quest.type)) {
        const String key = String("QuestEventGather") + outcome + "LevelItem";
        sendToAll(Translation::makeToken(key, "%s %s", who.c_str(), quest.getItemName(2).c_str()));
    } else if (isMonsterItemRow(quest.type)) {
        const MonsterType* target = quest.getTarget(0);
        const String key = String("QuestEventGather") + outcome + "MonsterItem";
        sendToAll(Translation::makeToken(key, "%s %s %s", who.c_str(), target ? target->name.c_str() : "",
                                         questItemName(target).c_str()));
    }
}

} // namespace

void Quest::updateWorldEvent(float dt)
{
    const QuestDefinition* d = definition;
    if (!d || !(d->maxEventTime > 0.0f) || !gGame)
        return;
    const int drawn = gGame->chooseQuestLevel(-1);
    if (drawn < level + d->minEventLevelDiff || drawn > level + d->maxEventLevelDiff)
        return;
    if (isComplete() || failed || heldCopy)
        return;
    if (type == kQuestTypeKillMonsterGroup && (goals.empty() || goals[0].isReached()))
        return;
    if (!eventTimer.isActive()) {
        eventTimer.setMinMax(d->minEventTime, d->maxEventTime);
        eventTimer.start();
        return;
    }
    eventTimer.update(dt);
    if (!eventTimer.isExpired())
        return;
    eventTimer.start();

    // Near: the player nearest to the actor within PlayerNearDistance.
    auto nearestPlayer = [this]() -> Player* {
        const Actor* a = actor.get();
        return a ? gGame->getNearestPlayer(a->getPosition()) : nullptr;
    };
    auto isNear = [this, d](const Player* p) {
        return p && actor && actor->getDistance(p, false) <= d->playerNearDistance;
    };
    if (d->noEventsNearPlayer && actor && isNear(nearestPlayer()))
        return;

    const int index = gameQuestIndex;
    auto endEvent = [this, index] {
        fail();
        gGame->failQuestForPlayers(index);
        gGame->deleteQuestIfUnused(index);
    };
    auto create = [this](QuestType kind) { return gGame->createQuestFromDefinition(kind, this, -1); };
    const String firstLevel = getLevelName(true, false);
    const String mPlural = getMonsterName(true, false, 0, true, 2);

    // 1. Uprising
    if (rollHits(d->uprisingChance)) {
        Quest* q = create(kQuestTypeUprising);
        if (q && q->targetMonster) {
            const String theirs = q->getMonsterName(true, false, 0, true, 2);
            const String where = q->getLevelName(true, false);
            if (type == kQuestTypeClearLevel) {
                sendToAll(Translation::makeToken("QuestEventUprisingClearLevel", "%s %s %s", firstLevel.c_str(),
                                                 theirs.c_str(), where.c_str()));
            } else {
                sendToAll(Translation::makeToken("QuestEventUprising", "%s %s %s",
                                                 getMonsterName(true, true, 0, false, 1).c_str(), theirs.c_str(),
                                                 where.c_str()));
                success = saturatingInt(int64_t{success} + 1);
            }
        }
    }
    // 2. The monsters gather into a group, which takes the event's place.
    if (rollHits(d->formGroupChance) && !(type == kQuestTypeUniqueMonsterSpotted && isRevengeTarget())) {
        if (create(kQuestTypeKillMonsterGroup)) {
            fail();
            actor.setSafePtr(nullptr);
            gGame->failQuestForPlayers(index);
            gGame->deleteQuestIfUnused(index);
            return;
        }
    }
    // 3. Spread
    if (rollHits(d->spreadChance)) {
        const QuestVictim victim = chooseVictim();
        if (Sentient* entity = victim.entity.get()) {
            sendToAll(Translation::makeToken("QuestEventSpread", "%s", gGame->getEntityDisplayName(entity).c_str()));
            victims.push_back(victim);
            entity->addStatusEffect(d->statusEffect, entity, 1);
        }
    }
    // 4. Spawn
    if (actor && rollHits(d->spawnChance) && spawnedCount < d->maxMonsters && gSpawnSystem)
        if (const MonsterType* target = getTarget(0))
            addSpawnedMonster(gSpawnSystem->spawnMonsterOfType(position, target, level, kMonsterRarityNormal));
    // 5. Gate in: the band comes back through a gate before the town.
    if (rollHits(d->gateInChance) && outOfWorld) {
        chooseTownAttackTarget();
        if (Actor* a = actor.get())
            a->placeNear(position);
        for (SafePtr<Entity>& spawned : spawnedEntities)
            if (Entity* e = spawned.get(); e && !e->isDead())
                e->placeNear(position);
        outOfWorld = false;
    }
    // 6. Gate out
    if (rollHits(d->gateOutChance) && !outOfWorld && actor) {
        if (!d->effectModelName.empty())
            gGame->createEntity(d->effectModelName, position, kEffectSeconds);
        actor->setPosition(nowhere());
        for (SafePtr<Entity>& spawned : spawnedEntities)
            if (Entity* e = spawned.get(); e && !e->isDead())
                e->setPosition(nowhere());
        outOfWorld = true;
        sendToAll(Translation::makeToken("QuestEventGateOut"));
    }
    // 7. Theft
    if (!outOfWorld && actor && actor->hasFlag(kEntityStateStealthed) && rollHits(d->stealItemChance)) {
        stealItems();
        thiefDisappears();
    }
    // 8. The thief shows itself at a vendor, or has robbed them all and won.
    if (rollHits(d->showThiefChance) && outOfWorld && chooseThiefTarget(true))
        return;
    // 9. The thief leaves with what it took.
    if (actor && actor->hasFlag(kEntityStateStealthed) && success >= d->minSuccess && rollHits(d->thiefLeaveChance)) {
        thiefWins();
        return;
    }
    // 10-13. The town's troubles
    if (rollHits(d->poisonedSupplyChance))
        create(kQuestTypePoisonedSupply);
    if (rollHits(d->deadlyPoisonChance))
        create(kQuestTypeDeadlyPoison);
    if (rollHits(d->petrifyChance))
        create(kQuestTypePetrify);
    if (rollHits(d->plagueChance))
        create(kQuestTypePlague);
    // 14. Town attack
    if (rollHits(d->townAttackChance) && level > d->townAttackMinLevel) {
        if (type == kQuestTypeRenegade) {
            if (create(kQuestTypeRenegadeAttack)) {
                endEvent();
                return;
            }
        } else if (create(kQuestTypeTownAttack)) {
            switch (type) {
            case kQuestTypeUprising:
                sendToAll(Translation::makeToken("QuestEventTownAttackUprising", "%s %s", mPlural.c_str(),
                                                 firstLevel.c_str()));
                break;
            case kQuestTypeWarAgainstBarbarians:
                sendToAll(Translation::makeToken("QuestEventTownAttackWarAgainstBarbarians", "%s", mPlural.c_str()));
                break;
            case kQuestTypeStoryVoskArmy:
                sendToAll(Translation::makeToken("QuestEventTownAttackVoskArmy", "%s", mPlural.c_str()));
                break;
            case kQuestTypeStoryMorratHorde:
                sendToAll(Translation::makeToken("QuestEventTownAttackMorratHorde", "%s", mPlural.c_str()));
                break;
            case kQuestTypeStoryQuellinArmy:
                sendToAll(Translation::makeToken("QuestEventTownAttackQuellinArmy", "%s", mPlural.c_str()));
                break;
            case kQuestTypeTownAttack: sendToAll(Translation::makeToken("QuestEventTownAttackTownAttack")); break;
            case kQuestTypeMonsterScout: sendToAll(Translation::makeToken("QuestEventTownAttackScout")); break;
            default: break;
            }
            success = saturatingInt(int64_t{success} + kSuccessPerAttack);
        }
    }
    // 15, 16. Assassin, kidnapping
    if (rollHits(d->assassinChance) && create(kQuestTypeAssassin)) {
        if (type == kQuestTypeMonsterScout)
            sendToAll(Translation::makeToken("QuestEventAssassinScout"));
        success = saturatingInt(int64_t{success} + kSuccessPerAttack);
    }
    if (rollHits(d->kidnapChance) && create(kQuestTypeKidnapping)) {
        if (type == kQuestTypeMonsterScout)
            sendToAll(Translation::makeToken("QuestEventKidnapScout"));
        success = saturatingInt(int64_t{success} + kSuccessPerAttack);
    }
    // 17. Traps
    if (rollHits(d->trapChance) && create(kQuestTypeTownTraps))
        success = saturatingInt(int64_t{success} + 1);
    // 18. Siege
    if (rollHits(d->siegeAttackChance) && create(kQuestTypeSiege)) {
        switch (type) {
        case kQuestTypeUprising:
            sendToAll(Translation::makeToken("QuestEventSiegeUprising", "%s %s", mPlural.c_str(), firstLevel.c_str()));
            break;
        case kQuestTypeStoryVoskArmy:
            sendToAll(Translation::makeToken("QuestEventSiegeVoskArmy", "%s", mPlural.c_str()));
            break;
        case kQuestTypeStoryQuellinArmy:
            sendToAll(Translation::makeToken("QuestEventSiegeQuellinArmy", "%s", mPlural.c_str()));
            break;
        default: break;
        }
        success = saturatingInt(int64_t{success} + kSuccessPerAttack);
    }
    // 19. A renegade's band joins an open attack.
    if (rollHits(d->groupAttackChance) && type == kQuestTypeRenegade &&
        gGame->hasOpenQuestOfType(kQuestTypeRenegadeAttack) && create(kQuestTypeRenegadeAttack)) {
        endEvent();
        return;
    }
    // 20. The end
    if (rollHits(d->endChance) && !(d->dontEndNearPlayer && actor && isNear(nearestPlayer()))) {
        if (type == kQuestTypeWar) {
            const MonsterType* a = getTarget(0);
            const MonsterType* b = getTarget(1);
            if (a && b) {
                if (gFactionSystem)
                    gFactionSystem->makePeace(gFactionSystem->getFactionIndex(a->getFactionName()),
                                              gFactionSystem->getFactionIndex(b->getFactionName()));
                sendToAll(Translation::makeToken("QuestEventEndWar", "$$%s$$ $$%s$$", a->getFactionName().c_str(),
                                                 b->getFactionName().c_str()));
                endEvent();
                return;
            }
        } else {
            endEvent();
            return;
        }
    }
    // 21, 22
    if (rollHits(d->monsterQuestChance))
        create(kQuestTypeMonsterQuest);
    if (rollHits(d->dragIntoWarChance))
        create(kQuestTypeWar);
    // 23. The supply's price climbs; a line the TextList lacks skips the row.
    if (rollHits(d->supplyChangeChance) && supplyMult < d->maxMult && hasTextLine(*this, npcIndex)) {
        setSupplyMult(supplyMult, supplyMult + d->multChange);
        sendToAll(Translation::makeToken("QuestEventSupplyChange", "%s", textLine(*this, npcIndex).c_str()));
    }
    // 24. Rescue
    if (rollHits(d->rescueChance)) {
        if (type != kQuestTypeEscort) {
            if (create(kQuestTypeRescueNpc))
                sendToAll(Translation::makeToken("QuestEventRescue", "%s", firstLevel.c_str()));
        } else if (actor && (actor->getFlags() & kStateFlagEscorted) == 0) {
            const Player* nearest = nearestPlayer();
            if (nearest && !isNear(nearest)) {
                sendToAll(Translation::makeToken("QuestEventRescueEscort", "%s", getNpcText().c_str()));
                if (create(kQuestTypeRescueNpc)) {
                    actor.setSafePtr(nullptr);
                    endEvent();
                    return;
                }
            }
        }
    }
    // 25. The escorted NPC dies on the road.
    if (rollHits(d->deathChance) && type == kQuestTypeEscort && actor &&
        (actor->getFlags() & kStateFlagEscorted) == 0) {
        const Player* nearest = nearestPlayer();
        if (nearest && !isNear(nearest)) {
            Actor* npc = actor.get();
            npc->kill();
            // Its death goes the way of any other: this quest's report may delete it.
            if (gCombatSystem)
                gCombatSystem->handleKill(npc, nullptr);
            if (gGame->getQuest(index) != this || failed)
                return;
        }
    }
    // 26-28. Gathering
    const Actor* returnNpc = gGame->getNpcByType(d->returnNpcType);
    if (rollHits(d->npcGatherSuccessChance) && returnNpc && returnNpc->isAlive()) {
        sendGatherNews(*this, "Success", gGame->generateNpcName());
        endEvent();
        return;
    }
    if (rollHits(d->npcGatherFailureChance))
        sendGatherNews(*this, "Failure", gGame->generateNpcName());
    if (rollHits(d->npcGatherRescueChance) && success == 0) {
        if (Quest* q = create(kQuestTypeRescueNpc)) {
            sendGatherNews(*this, "Rescue", q->getNpcText());
            success = saturatingInt(int64_t{success} - 1);
        }
    }
    // 29-31. Revenge
    if (rollHits(d->ghostRevengeChance)) {
        create(kQuestTypeGhostRevenge);
        success = saturatingInt(int64_t{success} + 1);
    }
    if (rollHits(d->revengeChance)) {
        create(kQuestTypeRevenge);
        success = saturatingInt(int64_t{success} + 1);
    }
    if (rollHits(d->generalRevengeChance)) {
        create(kQuestTypeKillMonsters);
        success = saturatingInt(int64_t{success} + 1);
    }
    // 32. A recruit turns renegade.
    if (rollHits(d->recruitChance)) {
        Quest* r = gGame->findQuestOfType(kQuestTypeRecruit);
        const Actor* recruit = r && !r->failed ? r->actor.get() : nullptr;
        if (recruit && gGame->createQuestFromDefinition(kQuestTypeRenegade, r, -1)) {
            sendToAll(Translation::makeToken("QuestEventRecruitRenegade", "%s %s", getNpcText().c_str(),
                                             recruit->getName().c_str()));
            const int recruitIndex = r->gameQuestIndex;
            r->fail();
            r->fadeOutActors();
            gGame->failQuestForPlayers(recruitIndex);
            gGame->deleteQuestIfUnused(recruitIndex);
            if (r == this)
                return;
        }
    }
    // 33. Siege volley
    if (rollHits(d->projectileChance))
        fireVolley();

    if (d->endOnSuccess && success >= 1)
        endEvent();
}

void Quest::stealItems()
{
    if (!actor || !gGame || !definition || npcIndex <= kNpcTypeNone || npcIndex >= kNpcTypeCount)
        return;
    auto* vendor = dynamic_cast<Vendor*>(gGame->getNpcByType(static_cast<NpcType>(npcIndex)));
    if (!vendor)
        return;
    const int wanted = RandomSystem::randomIntRange(definition->minItemsStolen, definition->maxItemsStolen, 0);
    int64_t value = 0;
    const int taken = vendor->removeRandomStockItems(wanted, value);
    if (taken < 1 || value < 1)
        return;
    sendToAll(Translation::makeToken("QuestThiefItemsStolen", "%d %s %s %s", taken, pluralEnding(taken).c_str(),
                                     formatMoneyShort(clampMoney(value)).c_str(),
                                     gGame->getEntityDisplayName(vendor).c_str()));
    success = saturatingInt(int64_t{success} + taken);
}

void Quest::thiefDisappears()
{
    Actor* thief = actor.get();
    if (!thief || !gGame || !definition)
        return;
    if (!definition->effectModelName.empty())
        gGame->createEntity(definition->effectModelName, thief->getPosition(), kEffectSeconds);
    thief->setPosition(nowhere());
    sendToAll(Translation::makeToken("QuestThiefDisappeared"));
    outOfWorld = true;
}

void Quest::fireVolley()
{
    if (!gWorld || !definition)
        return;
    for (const SafePtr<Entity>& spawned : spawnedEntities) {
        auto* shooter = dynamic_cast<Actor*>(spawned.get());
        if (!shooter)
            continue;
        const Position aim = gWorld->getRandomOpenPosition(kTownLevel);
        DamageList damage;
        shooter->computeDamage(nullptr, damage);
        damage.scale(definition->damageMult);
        Entity::createProjectile(kSiegeProjectile, DamageList(), false, false, shooter, nullptr, aim, nullptr, 1,
                                 kSiegeAreaRadius, damage, nullptr);
    }
}
