// Deaths told to the quests: a hunted monster killed completes its quest, a
// protected one killed fails it, a town attack is repelled with its last
// attacker, and a kill a rival covenant stole fails the quest for the players.
// A path that completes, fails or deletes the game quest reads nothing of it
// afterwards: the game may have destroyed it.
#include "engine/core/RandomSystem.h"
#include "engine/loc/Translation.h"
#include "game/actors/Actor.h"
#include "game/actors/Covenant.h"
#include "game/defs/MonsterType.h"
#include "game/quests/Quest.h"
#include "game/quests/QuestNews.h"
#include "game/quests/defs/QuestDefinition.h"
#include "game/world/Entity.h"
#include "game/world/Game.h"
#include "game/world/Sentient.h"

using namespace quest_news;

namespace {

// Experience kind of a quest's reward.
constexpr int kQuestXpKind = 2;

const MonsterType* monsterTypeOf(const Entity* entity)
{
    const auto* a = dynamic_cast<const Actor*>(entity);
    return a ? a->getMonsterType() : nullptr;
}

// A unique or legend version counts as its base type.
bool isOfType(const MonsterType* victimType, const MonsterType* wanted)
{
    return victimType && wanted && (victimType == wanted || victimType->base == wanted);
}

void chat(ChatDialogType type, const String& argument)
{
    if (gGame)
        gGame->triggerNpcChat(type, argument, kNpcTypeNone);
}

bool isPlayerCovenant(const Covenant* covenant)
{
    return covenant && (covenant->playerControlled() || gGame->isPlayerCovenant(covenant));
}

bool anyPlayerHasCovenant()
{
    for (int i = 0; i < gGame->getNumPlayers(); ++i)
        if (gGame->getPlayerCovenant(i))
            return true;
    return false;
}

bool isSingleMonsterKind(QuestType type)
{
    switch (type) {
    case kQuestTypeUniqueMonsterSpotted:
    case kQuestTypeAssassin:
    case kQuestTypeMonsterScout:
    case kQuestTypeStoryKillVoskScout:
    case kQuestTypeStoryKillBellamPartner:
    case kQuestTypeStoryKillMorratGuard:
    case kQuestTypeStoryKillQuellinMage: return true;
    default: return false;
    }
}

} // namespace

bool Quest::isActorVictim(const Entity* victim) const
{
    const Actor* a = getQuestActor();
    return victim && a && static_cast<const SafeClass*>(victim) == static_cast<const SafeClass*>(a);
}

bool Quest::checkCovenantKill(Entity* killer)
{
    Covenant* rival = killer ? killer->getCovenant() : nullptr;
    if (!rival || !gGame || !anyPlayerHasCovenant() || isPlayerCovenant(rival))
        return false;
    if (isPlayerCovenant(gGame->getCovenant(rival->getSharedAdventurePartner())))
        return false;
    const String name = gGame->getCovenantName(rival->getOwnIndex());
    switch (type) {
    case kQuestTypeRenegade:
    case kQuestTypeRenegadeAttack:
        sendToAll(Translation::makeToken("QuestCovKillRenegade", "%s %s", name.c_str(), getNpcText().c_str()));
        break;
    case kQuestTypeThief: sendToAll(Translation::makeToken("QuestCovKillThief", "%s", name.c_str())); break;
    case kQuestTypeMonsterScout: {
        const MonsterType* target = getTarget(0);
        sendToAll(Translation::makeToken("QuestCovKillMonsterScout", "%s %s", name.c_str(),
                                         target ? target->name.c_str() : ""));
        break;
    }
    default:
        sendToAll(Translation::makeToken("QuestCovKillMonster", "%s %s", name.c_str(),
                                         getMonsterName(true, false, 0, false, 1).c_str()));
        break;
    }
    if (auto* sentient = dynamic_cast<Sentient*>(killer))
        sentient->addXp(level, kQuestXpKind, 1.0f);
    const int index = gameQuestIndex;
    fail();
    gGame->failQuestForPlayers(index);
    gGame->deleteQuestIfUnused(index);
    return true;
}

void Quest::onEntityKilled(Entity* victim, Entity* killer)
{
    if (!victim || !gGame || !definition || heldCopy || isComplete() || failed)
        return;
    const int index = gameQuestIndex;
    const bool actorDied = isActorVictim(victim);
    const String m = getMonsterName(true, false, 0, false, 1);

    if (definition->boss) {
        if (!actorDied || checkCovenantKill(killer))
            return;
        completeGoals();
        chat(kChatDialogTypeBossKilled, Translation::formatArgs("%s", m.c_str()));
        return;
    }

    if (isSingleMonsterKind(type)) {
        if (!actorDied || checkCovenantKill(killer))
            return;
        if (type == kQuestTypeUniqueMonsterSpotted)
            chat(kChatDialogTypeUniqueMonster, Translation::formatArgs("%s", m.c_str()));
        else if (type == kQuestTypeAssassin)
            chat(kChatDialogTypeAssassinKilled, Translation::formatArgs("%s", m.c_str()));
        sendToAll(Translation::makeToken("QuestKilledMonster", "%s", m.c_str()));
        completeGoals();
        // Forgotten before the players hear: a copy that solves itself can take
        // the game quest with it.
        actor.setSafePtr(nullptr);
        gGame->completeQuestForPlayers(index);
        return;
    }

    switch (type) {
    case kQuestTypeRenegade:
    case kQuestTypeRenegadeAttack: {
        if (!actorDied || checkCovenantKill(killer))
            return;
        const String npc = getNpcText();
        sendToAll(Translation::makeToken("QuestKilledRenegade", "%s", npc.c_str()));
        chat(kChatDialogTypeRenegadeKilled, Translation::formatArgs("%s", npc.c_str()));
        completeGoals();
        gGame->completeQuestForPlayers(index);
        return;
    }
    case kQuestTypeGhostRevenge:
    case kQuestTypeRevenge:
        if (isOfType(monsterTypeOf(victim), getTarget(0))) {
            if (checkCovenantKill(killer))
                return;
            completeGoals();
            gGame->completeQuestForPlayers(index);
            gGame->deleteQuestIfUnused(index);
        } else if (actorDied) {
            sendToAll(Translation::makeToken("QuestKilledRevenge", "%s", gGame->getEntityDisplayName(victim).c_str()));
            fail();
            gGame->failQuestForPlayers(index);
            gGame->deleteQuestIfUnused(index);
        }
        return;
    case kQuestTypeKillMonsterGroup:
    case kQuestTypeStoryBellamOrvanDassel:
    case kQuestTypeMeeting: {
        const MonsterType* victimType = monsterTypeOf(victim);
        bool counted = false;
        for (int i = 0; i < goals.count(); ++i) {
            QuestGoal& goal = goals[static_cast<size_t>(i)];
            if (goal.count != 0 || !isOfType(victimType, goal.monsterType))
                continue;
            goal.count = 1;
            counted = true;
            sendToAll(
                Translation::makeToken("QuestKilledMonster", "%s", getMonsterName(true, false, i, false, 1).c_str()));
            onMeetingGoal();
        }
        if (counted && isComplete()) {
            completeGoals();
            gGame->completeQuestForPlayers(index);
        }
        return;
    }
    case kQuestTypeTownAttack: {
        // Only a death of its own counts, so the repelled attack is told once.
        if (actorDied)
            actor.setSafePtr(nullptr);
        else if (!releaseSpawnedEntity(victim))
            return;
        if (actor || countLiveSpawnedEntities() > 0)
            return;
        const MonsterType* target = getTarget(0);
        sendToAll(Translation::makeToken("QuestSuccessTownAttack"));
        chat(kChatDialogTypeTownAttackRepelled, Translation::formatArgs("%s", target ? target->name.c_str() : ""));
        gGame->deleteQuest(index);
        return;
    }
    case kQuestTypeThief:
        if (!actorDied || checkCovenantKill(killer))
            return;
        sendToAll(Translation::makeToken("QuestKilledThief"));
        chat(kChatDialogTypeThiefKilled, String());
        completeGoals();
        gGame->completeQuestForPlayers(index);
        return;
    case kQuestTypeSiege:
        if (releaseSpawnedEntity(victim)) {
            addProgress(1);
            gGame->syncQuestProgressForPlayers(index);
        }
        return;
    default: break;
    }

    // Every other kind fails when what it protects dies.
    bool protectedDied = false;
    switch (type) {
    case kQuestTypeRescueNpc: protectedDied = isForNpc(victim); break;
    case kQuestTypeKidnapping:
    case kQuestTypeStoryBellamRescue:
    case kQuestTypeDelivery:
    case kQuestTypeEscort:
    case kQuestTypeMonsterQuest:
    case kQuestTypeDeadlyPoison:
    case kQuestTypePetrify:
    case kQuestTypeRecruit:
    case kQuestTypeWanderingVendor: protectedDied = actorDied; break;
    default: break;
    }
    if (!protectedDied)
        return;
    if (definition->ghostRevengeChance > 0.0f && definition->ghostRevengeChance > RandomSystem::randomScaled(1.0f, 0))
        gGame->createQuestFromDefinition(kQuestTypeGhostRevenge, this, -1);
    if (definition->revengeChance > 0.0f && definition->revengeChance > RandomSystem::randomScaled(1.0f, 0))
        gGame->createQuestFromDefinition(kQuestTypeRevenge, this, -1);
    fail();
    const String npc = getNpcText();
    switch (type) {
    case kQuestTypeRescueNpc:
        sendToAll(Translation::makeToken("QuestKilledRescueNpc", "%s", npc.c_str()));
        chat(kChatDialogTypeRescueNpcDied, Translation::formatArgs("%s", npc.c_str()));
        break;
    case kQuestTypeDelivery:
        sendToAll(Translation::makeToken("QuestKilledDelivery", "%s", npc.c_str()));
        chat(kChatDialogTypeDeliveryNpcDied, Translation::formatArgs("%s", npc.c_str()));
        break;
    case kQuestTypeEscort:
        sendToAll(Translation::makeToken("QuestKilledEscort", "%s", npc.c_str()));
        chat(kChatDialogTypeEscortNpcDied,
             Translation::formatArgs("%s %s", npc.c_str(), getLevelName(true, true).c_str()));
        break;
    case kQuestTypeDeadlyPoison: sendToAll(Translation::makeToken("QuestKilledDeadlyPoison", "%s", npc.c_str())); break;
    case kQuestTypePetrify: sendToAll(Translation::makeToken("QuestKilledPetrify", "%s", npc.c_str())); break;
    case kQuestTypeKidnapping:
        sendToAll(Translation::makeToken("QuestKilledKidnapping", "%s", gGame->getEntityDisplayName(victim).c_str()));
        if (auto* npcActor = dynamic_cast<Actor*>(victim))
            gGame->announceDeath(npcActor, killer, true);
        break;
    case kQuestTypeRecruit:
        if (const auto* recruit = dynamic_cast<const Actor*>(victim))
            sendToAll(Translation::makeToken("QuestKilledRecruit", "%s", recruit->getName().c_str()));
        break;
    default: break;
    }
    gGame->failQuestForPlayers(index);
    gGame->deleteQuestIfUnused(index);
}
