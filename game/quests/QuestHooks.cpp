// What the game tells its quests, and what it asks them.
#include <cmath>

#include "game/actors/Actor.h"
#include "game/actors/Entity.h"
#include "game/actors/Player.h"
#include "game/defs/GameDefinitions.h"
#include "game/quests/Quest.h"
#include "game/quests/QuestKinds.h"
#include "game/quests/defs/QuestDefinition.h"
#include "game/server/Game.h"

namespace {

constexpr float kFadeOutSeconds = 5.0f;
// An escorted NPC this close to the gate travels along.
constexpr float kEscortGateDistance = 400.0f;

// Compares for the exact type. A version that merely has the wanted type as its base does not
// match, unlike isOfType in the kill handling.
bool isType(const Entity* entity, const String& monsterTypeName)
{
    // An empty type name matches nothing, so a definition without a default monster claims no
    // entity.
    if (!entity || monsterTypeName.empty() || !gGameDefinitions)
        return false;
    const auto* actor = dynamic_cast<const Actor*>(entity);
    const MonsterType* wanted = gGameDefinitions->findMonsterType(monsterTypeName);
    return actor && wanted && actor->getMonsterType() == wanted;
}

} // namespace

// Asks the game quest, not this object, so a player's copy answers with the same actor as the
// original. Null when there is no game quest or it holds no actor.
Actor* Quest::getQuestActor() const
{
    const Quest* game = getGameQuest();
    return game ? game->actor.get() : nullptr;
}

void Quest::fadeOutActors()
{
    // Both pointers are cleared even if already empty. From then on the quest no longer recognises
    // these actors as its own.
    for (SafePtr<Actor>* which : {&actor, &secondActor}) {
        if (Actor* a = which->get())
            a->fadeOutAndDelete(kFadeOutSeconds);
        which->setSafePtr(nullptr);
    }
}

void Quest::onTrigger(Entity*, const String& name)
{
    // The trigger's name is compared without regard to case.
    if (type != kQuestTypeTrigger || !definition || definition->triggerName.compareNoCase(name) != 0)
        return;
    completeGoals();
    if (gGame)
        gGame->completeQuestForPlayers(gameQuestIndex);
}

bool Quest::isForNpc(const Entity* entity) const
{
    if (!entity)
        return false;
    // Both sides are brought to their common base class before the addresses are compared.
    const SafeClass* target = entity;
    const Actor* questActor = getQuestActor();
    if (questActor && target == static_cast<const SafeClass*>(questActor))
        return true;
    // Failing the quest's own actor, one of the default monster's type will do.
    return definition && isType(entity, definition->defaultMonster);
}

bool Quest::isCharge(const Entity* entity) const
{
    // The kind's table says what it protects. onEntityKilled uses the answer to decide whether a
    // death fails the quest.
    switch (questKind(type).protects) {
    case QuestCharge::Actor: return isActorVictim(entity);
    case QuestCharge::Npc: return isForNpc(entity);
    case QuestCharge::Nothing: break;
    }
    return false;
}

bool Quest::isDeliveryTarget(const Entity* entity) const
{
    const Actor* questActor = getQuestActor();
    // A complete or failed quest accepts nothing, so a parcel cannot be handed over twice.
    return entity && questActor && !isComplete() && !failed && type == kQuestTypeDelivery &&
           static_cast<const SafeClass*>(entity) == static_cast<const SafeClass*>(questActor);
}

bool Quest::onDelivery(Player* player, Entity* npc)
{
    // False tells the caller that nothing was delivered. The player must hold this quest; reaching
    // the right NPC is not enough.
    if (!player || !isDeliveryTarget(npc) || !player->hasQuest(gameQuestIndex))
        return false;
    completeGoals();
    // The actors are released before the players' quests are completed, because that step can take
    // this quest with it.
    fadeOutActors();
    if (gGame)
        gGame->completeQuestForPlayers(gameQuestIndex);
    return true;
}

void Quest::onGateUsed(Player* player, const Position& gate, const Position& destination)
{
    Actor* escorted = actor.get();
    if (type != kQuestTypeEscort || !escorted || !player || !player->hasQuest(gameQuestIndex))
        return;
    const Position& at = escorted->getPosition();
    // Measured in the plane and inclusive: offsets of 240 and 320 give exactly 400, and the NPC
    // still travels.
    const float distance = std::hypot(at.x - gate.x, at.y - gate.y);
    // A distance that is not a number is too far as well.
    if (!(distance <= kEscortGateDistance))
        return;
    escorted->placeNear(destination);
}

void Quest::onQuestActorAttacked(Actor* victim, Entity* attacker)
{
    if (type != kQuestTypeMeeting || isComplete() || failed || !victim || !Game::isPlayer(attacker))
        return;
    // Matched by monster type, so attacking one of the same type elsewhere disturbs the meeting as
    // well. The flag is set here and not cleared again.
    for (const QuestGoal& goal : goals)
        if (goal.monsterType && goal.monsterType == victim->getMonsterType())
            meetingDisturbed = true;
}

void Quest::reapplyPlague(Entity* entity)
{
    // The victim is passed as the effect's second entity too, so no other one is involved.
    if (type == kQuestTypePlague && definition && definition->statusEffect && entity && hasVictim(entity))
        entity->addStatusEffect(definition->statusEffect, entity, 1);
}

bool Quest::isRevengeTarget() const
{
    if (type != kQuestTypeUniqueMonsterSpotted || !gGame)
        return false;
    // A spotted unique is a revenge target while another open quest of either revenge kind hunts
    // the same type. Finished and failed quests no longer count.
    const MonsterType* hunted = getTarget(0);
    for (int i = 0; i < gGame->getNumQuests(); ++i) {
        const Quest* other = gGame->getQuest(i);
        if (other && other != this && !other->isComplete() && !other->failed &&
            (other->type == kQuestTypeGhostRevenge || other->type == kQuestTypeRevenge) &&
            other->getTarget(0) == hunted)
            return true;
    }
    return false;
}

bool Quest::usesMonsterType(const MonsterType* monsterType) const
{
    if (!monsterType)
        return false;
    // Depending on the kind, a quest claims its first target, the monsters of its goals, or
    // nothing.
    switch (questKind(type).claims) {
    case QuestClaim::Target: return getTarget(0) == monsterType;
    case QuestClaim::Goals:
        for (const QuestGoal& goal : goals)
            if (goal.monsterType == monsterType)
                return true;
        return false;
    case QuestClaim::Nothing: break;
    }
    return false;
}

void Quest::onTrapDone(Entity* trap)
{
    if (type != kQuestTypeTownTraps || !gGame)
        return;
    // A trap counts if it was among the quest's own spawned entities. Releasing it takes it off
    // that list, so the same trap does not count twice.
    if (releaseSpawnedEntity(trap)) {
        addProgress(1);
        gGame->syncQuestProgressForPlayers(gameQuestIndex);
    }
    // Comes last, since the quest may be gone after this call.
    if (isComplete())
        gGame->deleteQuestIfUnused(gameQuestIndex);
}
