// The quest's own step: goals that no kill or pick-up reports, a meeting that
// came apart, the victims of a loaded plague, and the time limit.
#include <utility>

#include "engine/loc/Translation.h"
#include "game/actors/Actor.h"
#include "game/actors/Covenant.h"
#include "game/actors/Gate.h"
#include "game/actors/Player.h"
#include "game/quests/Quest.h"
#include "game/quests/QuestTextParts.h"
#include "game/quests/defs/QuestDefinition.h"
#include "game/world/Entity.h"
#include "game/world/Game.h"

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

    // A goal reached completes the goals, then every player's copy. The
    // players' auto-solving may delete this game quest on the way.
    auto done = [this, index]() {
        completeGoals();
        if (gGame)
            gGame->completeQuestForPlayers(index);
        return heldCopy || (gGame && gGame->getQuest(index) == this);
    };
    switch (type) {
    case kQuestTypeScoutLocation:
        if (player && player->getPosition().level == getQuestLevelA(false)) {
            done();
            return;
        }
        break;
    case kQuestTypeEscort:
        if (actor && actor->getPosition().level == getQuestLevelB(false)) {
            if (done())
                fadeOutActors();
            return;
        }
        break;
    case kQuestTypeTutorialEquipWeapon:
        if (player && player->getItem(kEquipmentBag, kWeaponSlot))
            addProgress(1);
        break;
    case kQuestTypeTutorialInvestigateHouse: {
        if (!player)
            break;
        Entity* target = player->getInteractionEntity();
        switch (player->getInteractionType()) {
        case kActionAtGate: markGoal(goals, 0); break;
        case kActionUsingClose: {
            const Covenant* own = player->getCovenant();
            if (target && own && own->getLifestone() == target)
                markGoal(goals, 1);
            break;
        }
        case kActionAtPedestal: markGoal(goals, 2); break;
        case kActionLooting:
            if (const auto* stash = dynamic_cast<const Stash*>(target)) {
                if (player->isHardcore()) {
                    markGoal(goals, 3);
                    markGoal(goals, 5);
                } else {
                    markGoal(goals, stash->isPlayerStash() ? 3 : 5);
                }
            }
            break;
        case kActionReading: markGoal(goals, 4); break;
        default: break;
        }
        break;
    }
    case kQuestTypeTutorialTalkToQuestGivers:
    case kQuestTypeTutorialTalkToVendors: {
        const bool givers = type == kQuestTypeTutorialTalkToQuestGivers;
        const int action = player ? player->getInteractionType() : -1;
        const bool talking =
            givers ? action == kActionTalking || action == kActionTalkingQuest : action == kActionTrading;
        const auto* npc = talking ? dynamic_cast<const Actor*>(player->getInteractionEntity()) : nullptr;
        if (npc)
            markGoal(goals,
                     givers ? talkGoal(npc->getNpcType(), kQuestGivers, 3) : talkGoal(npc->getNpcType(), kVendors, 5));
        break;
    }
    case kQuestTypeMeeting:
        if (meetingDisturbed) {
            const float near = definition ? definition->playerNearDistance : 0.0f;
            if (!isGroupNear(actor.get(), near) && !isGroupNear(secondActor.get(), near)) {
                meetingFailed();
                return;
            }
        }
        break;
    case kQuestTypeTutorialGetQuest:
        if (player && player->countActiveQuests() > 1)
            addProgress(1);
        break;
    default: break;
    }
    if (heldCopy || !isLate())
        return;
    fail();
    if (Actor* late = actor.get()) {
        if (type == kQuestTypeRecruit && gGame)
            gGame->sendMessageToAll(Translation::makeToken("QuestRecruitLate", "%s", late->getName().c_str()),
                                    kMessageQuestNews);
        if (type == kQuestTypeDeadlyPoison && gGame)
            gGame->sendMessageToAll(Translation::makeToken("QuestDeadlyPoisonLate", "%s", getNpcText().c_str()),
                                    kMessageQuestNews);
    }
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
