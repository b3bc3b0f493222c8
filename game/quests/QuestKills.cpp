// Deaths told to the quests: a hunted monster killed completes its quest, a
// protected one killed fails it, a town attack is repelled with its last
// attacker, and a kill a rival covenant stole fails the quest for the players.
// A path that completes, fails or deletes the game quest reads nothing of it
// afterwards: the game may have destroyed it.
#include <optional>

#include "engine/core/RandomSystem.h"
#include "engine/loc/Translation.h"
#include "game/actors/Actor.h"
#include "game/actors/Covenant.h"
#include "game/actors/Entity.h"
#include "game/actors/Sentient.h"
#include "game/defs/MonsterType.h"
#include "game/quests/Quest.h"
#include "game/quests/QuestKindParts.h"
#include "game/quests/QuestKinds.h"
#include "game/quests/QuestNews.h"
#include "game/quests/defs/QuestDefinition.h"
#include "game/server/Game.h"

using namespace quest_news;

namespace {

// Experience kind of a quest's reward.
constexpr int kQuestXpKind = 2;

// Gives null for no entity and for one that is not an actor, which isOfType then treats as no
// match.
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

// Silent without a game. No NPC type is asked for in particular.
void chat(ChatDialogType type, const String& argument)
{
    if (gGame)
        gGame->triggerNpcChat(type, argument, kNpcTypeNone);
}

bool isPlayerCovenant(const Covenant* covenant)
{
    // Reads gGame unchecked, so callers must have tested it first, as checkCovenantKill does.
    return covenant && (covenant->playerControlled() || gGame->isPlayerCovenant(covenant));
}

bool anyPlayerHasCovenant()
{
    for (int i = 0; i < gGame->getNumPlayers(); ++i)
        if (gGame->getPlayerCovenant(i))
            return true;
    return false;
}

} // namespace

// Compares identity, not type: another monster of the same sort is not the quest's actor.
bool Quest::isActorVictim(const Entity* victim) const
{
    const Actor* a = getQuestActor();
    return victim && a && static_cast<const SafeClass*>(victim) == static_cast<const SafeClass*>(a);
}

// True means a rival stole the kill and the quest has been failed, so the caller must return at
// once and not touch the quest again.
bool Quest::checkCovenantKill(Entity* killer)
{
    Covenant* rival = killer ? killer->getCovenant() : nullptr;
    // The game is tested before the two helpers that use it. Without a player covenant there is no
    // rivalry, and the kill counts as usual.
    if (!rival || !gGame || !anyPlayerHasCovenant() || isPlayerCovenant(rival))
        return false;
    // A covenant whose adventure partner belongs to a player is an ally, so its kills do not steal
    // the quest.
    if (isPlayerCovenant(gGame->getCovenant(rival->getSharedAdventurePartner())))
        return false;
    const String name = gGame->getCovenantName(rival->getOwnIndex());
    // A kind may word this news itself; otherwise the monster is named. Either way it is sent
    // before the quest fails, while its data can still be read.
    if (const auto news = questKind(type).rivalNews)
        news(*this, name);
    else
        sendToAll(Translation::makeToken("QuestCovKillMonster", "%s %s", name.c_str(),
                                         getMonsterName(true, false, 0, false, 1).c_str()));
    // The rival's killer is paid experience by the quest's level.
    if (auto* sentient = dynamic_cast<Sentient*>(killer))
        sentient->addXp(level, kQuestXpKind, 1.0f);
    // Copied first, because the calls below may destroy the quest and its index with it.
    const int index = gameQuestIndex;
    fail();
    gGame->failQuestForPlayers(index);
    gGame->deleteQuestIfUnused(index);
    return true;
}

void Quest::onEntityKilled(Entity* victim, Entity* killer)
{
    // Held copies stay out, so one death is not handled once per player. Finished and failed
    // quests ignore further deaths.
    if (!victim || !gGame || !definition || heldCopy || isComplete() || failed)
        return;
    // The index, the name and whether the actor died are fixed here, so handlers can use them
    // after the quest itself has changed or gone.
    const QuestKill kill{victim, killer, gameQuestIndex, isActorVictim(victim),
                         getMonsterName(true, false, 0, false, 1)};
    if (definition->boss) {
        // Deaths of other monsters mean nothing to a boss quest, and a stolen kill has already
        // been dealt with.
        if (!kill.actorDied || checkCovenantKill(killer))
            return;
        completeGoals();
        chat(kChatDialogTypeBossKilled, Translation::formatArgs("%s", kill.m.c_str()));
        return;
    }
    const QuestKind& kind = questKind(type);
    // A kind with its own handler decides everything itself; the failure below is not reached.
    if (kind.killed) {
        kind.killed(*this, kill);
        return;
    }

    // Every other kind fails when what it protects dies.
    if (!isCharge(victim))
        return;
    // A chance of 0.25 creates the quest on a roll of 0.1 but not on 0.6. It is created before
    // this quest fails and may be deleted, because it is handed this one as its source.
    if (definition->ghostRevengeChance > 0.0f && definition->ghostRevengeChance > RandomSystem::randomScaled(1.0f, 0))
        gGame->createQuestFromDefinition(kQuestTypeGhostRevenge, this, -1);
    // Rolled separately from the ghost's, so one death can bring both quests, either or neither.
    if (definition->revengeChance > 0.0f && definition->revengeChance > RandomSystem::randomScaled(1.0f, 0))
        gGame->createQuestFromDefinition(kQuestTypeRevenge, this, -1);
    fail();
    // Read before the players are told, as the quest may not exist afterwards.
    const String npc = getNpcText();
    if (kind.deathNews)
        kind.deathNews(*this, kill, npc);
    gGame->failQuestForPlayers(kill.index);
    gGame->deleteQuestIfUnused(kill.index);
}

// ---------------------------------------------------------------------------
// The kinds' deaths

namespace quest_parts {

namespace {

// The hunted monster killed: the quest is done for every player.
void killHunted(Quest& q, const QuestKill& k, std::optional<ChatDialogType> chatType)
{
    // Order matters: checkCovenantKill fails the quest as a side effect, so it may run only once
    // the dead one is known to be the quest's actor.
    if (!k.actorDied || q.checkCovenantKill(k.killer))
        return;
    if (chatType)
        chat(*chatType, Translation::formatArgs("%s", k.m.c_str()));
    sendToAll(Translation::makeToken("QuestKilledMonster", "%s", k.m.c_str()));
    q.completeGoals();
    // Forgotten before the players hear: a copy that solves itself can take
    // the game quest with it.
    q.actor.setSafePtr(nullptr);
    gGame->completeQuestForPlayers(k.index);
}

} // namespace

void huntedKilled(Quest& q, const QuestKill& k) { killHunted(q, k, std::nullopt); }

void spottedKilled(Quest& q, const QuestKill& k) { killHunted(q, k, kChatDialogTypeUniqueMonster); }

void assassinKilled(Quest& q, const QuestKill& k) { killHunted(q, k, kChatDialogTypeAssassinKilled); }

void renegadeKilled(Quest& q, const QuestKill& k)
{
    if (!k.actorDied || q.checkCovenantKill(k.killer))
        return;
    // Kept as a copy, since both the news and the chat name the NPC instead of the monster.
    const String npc = q.getNpcText();
    sendToAll(Translation::makeToken("QuestKilledRenegade", "%s", npc.c_str()));
    chat(kChatDialogTypeRenegadeKilled, Translation::formatArgs("%s", npc.c_str()));
    q.completeGoals();
    gGame->completeQuestForPlayers(k.index);
}

void revengeKilled(Quest& q, const QuestKill& k)
{
    // Any monster of the hunted type or based on it fulfils the revenge, not just one particular
    // actor. This is tested first, so such a death is never taken for that of the quest's actor.
    if (isOfType(monsterTypeOf(k.victim), q.getTarget(0))) {
        if (q.checkCovenantKill(k.killer))
            return;
        q.completeGoals();
        gGame->completeQuestForPlayers(k.index);
        gGame->deleteQuestIfUnused(k.index);
    } else if (k.actorDied) {
        // The quest's actor died without being the hunted type, which fails the quest.
        sendToAll(Translation::makeToken("QuestKilledRevenge", "%s", gGame->getEntityDisplayName(k.victim).c_str()));
        q.fail();
        gGame->failQuestForPlayers(k.index);
        gGame->deleteQuestIfUnused(k.index);
    }
}

void bandKilled(Quest& q, const QuestKill& k)
{
    const MonsterType* victimType = monsterTypeOf(k.victim);
    bool counted = false;
    // The loop does not stop at the first match. If two goals ask for the same type, one death
    // fulfils both, while a second death of that type finds no open goal.
    for (int i = 0; i < q.goals.count(); ++i) {
        QuestGoal& goal = q.goals[static_cast<size_t>(i)];
        if (goal.count != 0 || !isOfType(victimType, goal.monsterType))
            continue;
        goal.count = 1;
        counted = true;
        sendToAll(
            Translation::makeToken("QuestKilledMonster", "%s", q.getMonsterName(true, false, i, false, 1).c_str()));
        q.onMeetingGoal();
    }
    // The flag keeps an unrelated death from finishing the quest.
    if (counted && q.isComplete()) {
        q.completeGoals();
        gGame->completeQuestForPlayers(k.index);
    }
}

void townAttackKilled(Quest& q, const QuestKill& k)
{
    // Only a death of its own counts, so the repelled attack is told once.
    if (k.actorDied)
        q.actor.setSafePtr(nullptr);
    else if (!q.releaseSpawnedEntity(k.victim))
        return;
    // The attack lasts while its actor or a spawned attacker is left. With an actor and three
    // spawned attackers, the fourth death repels it.
    if (q.actor || q.countLiveSpawnedEntities() > 0)
        return;
    const MonsterType* target = q.getTarget(0);
    sendToAll(Translation::makeToken("QuestSuccessTownAttack"));
    chat(kChatDialogTypeTownAttackRepelled, Translation::formatArgs("%s", target ? target->name.c_str() : ""));
    // The quest is removed, not completed for players, and must not be used after this.
    gGame->deleteQuest(k.index);
}

void thiefKilled(Quest& q, const QuestKill& k)
{
    if (!k.actorDied || q.checkCovenantKill(k.killer))
        return;
    sendToAll(Translation::makeToken("QuestKilledThief"));
    // The chat takes no argument, as the thief's news names nobody.
    chat(kChatDialogTypeThiefKilled, String());
    q.completeGoals();
    gGame->completeQuestForPlayers(k.index);
}

void siegeKilled(Quest& q, const QuestKill& k)
{
    // Monsters from outside the siege add nothing. Completion is not decided here; the players
    // just receive the new progress.
    if (q.releaseSpawnedEntity(k.victim)) {
        q.addProgress(1);
        gGame->syncQuestProgressForPlayers(k.index);
    }
}

// Like the other death news, runs after the quest has failed but before the players' copies do, so
// it may still read the quest.
void rescueNpcDied(Quest&, const QuestKill&, const String& npc)
{
    sendToAll(Translation::makeToken("QuestKilledRescueNpc", "%s", npc.c_str()));
    chat(kChatDialogTypeRescueNpcDied, Translation::formatArgs("%s", npc.c_str()));
}

void deliveryNpcDied(Quest&, const QuestKill&, const String& npc)
{
    sendToAll(Translation::makeToken("QuestKilledDelivery", "%s", npc.c_str()));
    chat(kChatDialogTypeDeliveryNpcDied, Translation::formatArgs("%s", npc.c_str()));
}

void escortedNpcDied(Quest& q, const QuestKill&, const String& npc)
{
    sendToAll(Translation::makeToken("QuestKilledEscort", "%s", npc.c_str()));
    // The chat also names a level, which the message to the players leaves out.
    chat(kChatDialogTypeEscortNpcDied,
         Translation::formatArgs("%s %s", npc.c_str(), q.getLevelName(true, true).c_str()));
}

void poisonedNpcDied(Quest&, const QuestKill&, const String& npc)
{
    sendToAll(Translation::makeToken("QuestKilledDeadlyPoison", "%s", npc.c_str()));
}

void petrifiedNpcDied(Quest&, const QuestKill&, const String& npc)
{
    sendToAll(Translation::makeToken("QuestKilledPetrify", "%s", npc.c_str()));
}

void kidnappedNpcDied(Quest&, const QuestKill& k, const String&)
{
    // Uses the victim's display name, not the NPC text passed in.
    sendToAll(Translation::makeToken("QuestKilledKidnapping", "%s", gGame->getEntityDisplayName(k.victim).c_str()));
    // The general death announcement needs an actor and also gets the killer.
    if (auto* npcActor = dynamic_cast<Actor*>(k.victim))
        gGame->announceDeath(npcActor, k.killer, true);
}

void recruitDied(Quest&, const QuestKill& k, const String&)
{
    // The name comes from the dead recruit itself; a victim that is not an actor makes no news.
    if (const auto* recruit = dynamic_cast<const Actor*>(k.victim))
        sendToAll(Translation::makeToken("QuestKilledRecruit", "%s", recruit->getName().c_str()));
}

void renegadeRivalNews(Quest& q, const String& rival)
{
    // Called from checkCovenantKill before the quest fails, so its NPC can still be named.
    sendToAll(Translation::makeToken("QuestCovKillRenegade", "%s %s", rival.c_str(), q.getNpcText().c_str()));
}

void thiefRivalNews(Quest&, const String& rival)
{
    sendToAll(Translation::makeToken("QuestCovKillThief", "%s", rival.c_str()));
}

void scoutRivalNews(Quest& q, const String& rival)
{
    // Without a target the name is left empty and the news still goes out.
    const MonsterType* target = q.getTarget(0);
    sendToAll(
        Translation::makeToken("QuestCovKillMonsterScout", "%s %s", rival.c_str(), target ? target->name.c_str() : ""));
}

} // namespace quest_parts
