// The quest's own step: goals that no kill or pick-up reports, a meeting that
// came apart, the victims of a loaded plague, and the time limit.
#include <iterator>
#include <utility>

#include "engine/loc/Translation.h"
#include "game/actors/Actor.h"
#include "game/actors/Covenant.h"
#include "game/actors/Entity.h"
#include "game/actors/Gate.h"
#include "game/actors/Player.h"
#include "game/quests/Quest.h"
#include "game/quests/QuestKindParts.h"
#include "game/quests/QuestKinds.h"
#include "game/quests/QuestTextParts.h"
#include "game/quests/defs/QuestDefinition.h"
#include "game/server/Game.h"

namespace {

constexpr int kMessageQuestNews = 3;

// The player's action codes the tutorial watches.
constexpr int kActionLooting = 10;
constexpr int kActionReading = 11;
constexpr int kActionAtGate = 14;
constexpr int kActionAtPedestal = 16;
constexpr int kActionUsingClose = 19;
constexpr int kActionTrading = 22;
constexpr int kActionTalking = 24;
constexpr int kActionTalkingQuest = 25;

// The weapon hand of the equipment bag.
constexpr int kEquipmentBag = 1;
constexpr int kWeaponSlot = 14;

void markGoal(Array<QuestGoal>& goals, int i)
{
    if (goals.validIndex(i))
        goals[static_cast<size_t>(i)].count = 1;
}

// The goal an NPC type stands for in a talk list; -1 when it stands for none.
int talkGoal(int npcType, const NpcType* types, int count)
{
    for (int i = 0; i < count; ++i)
        if (types[i] == npcType)
            return i;
    return -1;
}

using questtext::kQuestGivers;
using questtext::kVendors;

// A Meeting's group is near while a living player stands close to its leader.
bool isGroupNear(const Actor* leader, float distance)
{
    if (!leader || !gGame)
        return false;
    const Player* nearest = gGame->getNearestPlayer(leader->getPosition());
    return nearest && nearest->isAlive() && nearest->getPosition().getDistanceTo(leader->getPosition()) <= distance;
}

// A goal reached completes the goals, then every player's copy. The players'
// auto-solving may delete this game quest on the way: false then.
bool completeForPlayers(Quest& q, int index)
{
    q.completeGoals();
    if (gGame)
        gGame->completeQuestForPlayers(index);
    return q.heldCopy || (gGame && gGame->getQuest(index) == &q);
}

// The goal of the NPC the player talks to, when the player is talking.
void markTalkedTo(Quest& q, Player* player, bool talking, const NpcType* types, int count)
{
    const auto* npc = talking ? dynamic_cast<const Actor*>(player->getInteractionEntity()) : nullptr;
    if (npc)
        markGoal(q.goals, talkGoal(npc->getNpcType(), types, count));
}

} // namespace

void Quest::update(float dt, Player* player)
{
    if (!isActive() || isComplete() || failed)
        return;
    if (victimsUnresolved) {
        resolveVictims();
        return;
    }
    // A world event's step may end it, or delete it: nothing of it is read
    // before the game's list says it is still there.
    const int index = gameQuestIndex;
    const bool held = heldCopy;
    updateWorldEvent(dt);
    if (!held && (!gGame || gGame->getQuest(index) != this))
        return;
    if (failed || isComplete())
        return;

    const QuestKind& kind = questKind(type);
    if (kind.step && kind.step(*this, player, index))
        return;
    if (heldCopy || !isLate())
        return;
    fail();
    if (Actor* late = actor.get(); late && kind.lateNews)
        kind.lateNews(*this, *late);
    fadeOutActors();
    if (gGame) {
        gGame->failQuestForPlayers(index);
        gGame->deleteQuestIfUnused(index);
    }
}

bool Quest::isLate() const
{
    if (isComplete() || failed || !definition || !gGame)
        return false;
    if (type == kQuestTypeRecruit && gGame->isQuestHeld(gameQuestIndex))
        return false;
    return definition->maxTime > 0.0f && gGame->getTime() > deadline;
}

void Quest::meetingFailed()
{
    if (!gGame)
        return;
    const int index = gameQuestIndex;
    if (actor && actor->isAlive())
        gGame->createQuestFromDefinition(kQuestTypeWarAgainstBarbarians, this, -1);
    if (secondActor && secondActor->isAlive() && goals.count() >= 2) {
        std::swap(goals[0].monsterType, goals[1].monsterType);
        gGame->createQuestFromDefinition(kQuestTypeWarAgainstBarbarians, this, -1);
        std::swap(goals[0].monsterType, goals[1].monsterType);
    }
    fadeOutActors();
    fail();
    gGame->failQuestForPlayers(index);
    gGame->deleteQuestIfUnused(index);
}

void Quest::resolveVictims()
{
    Player* local = gGame ? gGame->getLocalPlayer() : nullptr;
    if (!local)
        return;
    for (QuestVictim& victim : victims) {
        Sentient* entity = nullptr;
        if (victim.covenantIndex == -1) {
            entity = gGame->getNpc(victim.slot);
        } else if (victim.slot != -1) {
            const Covenant* covenant = gGame->getCovenant(victim.covenantIndex);
            entity = covenant ? covenant->getRecruitEntity(victim.slot) : nullptr;
        } else {
            // A player victim is the player of that covenant; only a game of
            // one player can take its one player for it.
            for (int i = 0; i < gGame->getNumPlayers() && !entity; ++i) {
                Player* candidate = gGame->getPlayer(i);
                if (candidate && candidate->getCovenantIndex() == victim.covenantIndex)
                    entity = candidate;
            }
            if (!entity && gGame->getNumPlayers() == 1)
                entity = local;
        }
        victim.entity = entity;
        if (entity && type == kQuestTypePlague && definition && definition->statusEffect)
            entity->addStatusEffect(definition->statusEffect, entity, 1);
    }
    victimsUnresolved = false;
}

// ---------------------------------------------------------------------------
// The kinds' goals in the step

namespace quest_parts {

bool stepScout(Quest& q, Player* player, int index)
{
    if (!player || player->getPosition().level != q.getQuestLevelA(false))
        return false;
    completeForPlayers(q, index);
    return true;
}

bool stepEscort(Quest& q, Player*, int index)
{
    if (!q.actor || q.actor->getPosition().level != q.getQuestLevelB(false))
        return false;
    if (completeForPlayers(q, index))
        q.fadeOutActors();
    return true;
}

bool stepMeeting(Quest& q, Player*, int)
{
    if (!q.meetingDisturbed)
        return false;
    const float near = q.definition ? q.definition->playerNearDistance : 0.0f;
    if (isGroupNear(q.actor.get(), near) || isGroupNear(q.secondActor.get(), near))
        return false;
    q.meetingFailed();
    return true;
}

bool stepEquipWeapon(Quest& q, Player* player, int)
{
    if (player && player->getItem(kEquipmentBag, kWeaponSlot))
        q.addProgress(1);
    return false;
}

bool stepGetQuest(Quest& q, Player* player, int)
{
    if (player && player->countActiveQuests() > 1)
        q.addProgress(1);
    return false;
}

bool stepInvestigateHouse(Quest& q, Player* player, int)
{
    if (!player)
        return false;
    Entity* target = player->getInteractionEntity();
    switch (player->getInteractionType()) {
    case kActionAtGate: markGoal(q.goals, 0); break;
    case kActionUsingClose: {
        const Covenant* own = player->getCovenant();
        if (target && own && own->getLifestone() == target)
            markGoal(q.goals, 1);
        break;
    }
    case kActionAtPedestal: markGoal(q.goals, 2); break;
    case kActionLooting:
        if (const auto* stash = dynamic_cast<const Stash*>(target)) {
            if (player->isHardcore()) {
                markGoal(q.goals, 3);
                markGoal(q.goals, 5);
            } else {
                markGoal(q.goals, stash->isPlayerStash() ? 3 : 5);
            }
        }
        break;
    case kActionReading: markGoal(q.goals, 4); break;
    default: break;
    }
    return false;
}

bool stepTalkToQuestGivers(Quest& q, Player* player, int)
{
    const int action = player ? player->getInteractionType() : -1;
    markTalkedTo(q, player, action == kActionTalking || action == kActionTalkingQuest, kQuestGivers,
                 static_cast<int>(std::size(kQuestGivers)));
    return false;
}

bool stepTalkToVendors(Quest& q, Player* player, int)
{
    const int action = player ? player->getInteractionType() : -1;
    markTalkedTo(q, player, action == kActionTrading, kVendors, static_cast<int>(std::size(kVendors)));
    return false;
}

void lateRecruit(Quest&, const Actor& late)
{
    if (gGame)
        gGame->sendMessageToAll(Translation::makeToken("QuestRecruitLate", "%s", late.getName().c_str()),
                                kMessageQuestNews);
}

void lateDeadlyPoison(Quest& q, const Actor&)
{
    if (gGame)
        gGame->sendMessageToAll(Translation::makeToken("QuestDeadlyPoisonLate", "%s", q.getNpcText().c_str()),
                                kMessageQuestNews);
}

} // namespace quest_parts
