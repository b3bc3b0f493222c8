// What the players and covenants ask of a quest and tell it: items picked up,
// hand-ins, escorts, rescues, trades and kills.
#include "engine/objects/Event.h"
#include "game/actors/Actor.h"
#include "game/actors/Covenant.h"
#include "game/actors/Entity.h"
#include "game/actors/Item.h"
#include "game/actors/ItemGround.h"
#include "game/actors/Player.h"
#include "game/quests/Quest.h"
#include "game/quests/QuestKinds.h"
#include "game/quests/defs/QuestDefinition.h"
#include "game/server/Game.h"

namespace {

// Both pointers are brought to their common base before the comparison, so it tests for the same
// object. Two nulls do not match, which keeps a missing quest actor from matching a missing
// entity.
bool isSame(const Entity* a, const Actor* b)
{
    return a && b && static_cast<const SafeClass*>(a) == static_cast<const SafeClass*>(b);
}

} // namespace

// The game quest accepts any item on the ground. A held copy accepts only its own quest items, and
// only while its game quest still exists.
bool Quest::countsItem(ItemGround* item)
{
    if (!item)
        return false;
    if (!heldCopy)
        return true;
    // The quest entry on the ground object goes before the item's own definition, which serves
    // only when there is none.
    DatabaseEntry* key = item->getQuestEntry();
    if (!key)
        key = item->getItem() ? item->getItem()->getDefinition() : nullptr;
    return isQuestItem(key) && getGameQuest() != nullptr;
}

void Quest::onQuestItemPickedUp(Player* player)
{
    if (type == kQuestTypeStoryMorratFindItem && player && definition && definition->statusEffect)
        player->addStatusEffect(definition->statusEffect, player, level);
}

void Quest::onCovenantTrade(const TradeOffer&, Covenant* covenant)
{
    if (type != kQuestTypeTutorialCovenantTrade || !covenant || !gGame)
        return;
    // A player's covenant is led by its player.
    for (int i = 0; i < gGame->getNumPlayers(); ++i) {
        Player* leader = gGame->getPlayer(i);
        if (leader && leader->getCovenant() == covenant && leader->hasQuest(gameQuestIndex)) {
            // The index is copied because completing may delete the quest. For the same reason the
            // loop must end here: another round would read gameQuestIndex again.
            const int index = gameQuestIndex;
            completeGoals();
            gGame->completeQuestForPlayers(index);
            return;
        }
    }
}

bool Quest::canSolveWith(Entity* entity) const
{
    if (!entity || !isActive() || !isComplete())
        return false;
    // A monster quest goes back to the very actor that gave it; other kinds accept whoever
    // isReturnNpc recognises.
    if (type == kQuestTypeMonsterQuest)
        return isSame(entity, getQuestActor());
    return isReturnNpc(entity->getNpcType(), entity);
}

bool Quest::isReturnNpcAlive() const
{
    const Actor* npc = gGame && definition ? gGame->getNpcByType(definition->returnNpcType) : nullptr;
    return npc && npc->isAlive();
}

bool Quest::isEscortTarget(const Entity* entity) const
{
    return type == kQuestTypeEscort && !isComplete() && !failed && isSame(entity, getQuestActor());
}

void Quest::startEscort(Player* player, Actor* npc)
{
    // Only a player who has the quest can take the lead, and only while the escort is neither
    // complete nor failed.
    if (!player || !npc || !isEscortTarget(npc) || !player->hasQuest(gameQuestIndex))
        return;
    npc->setLeader(player);
    npc->addStateFlags(Quest::kStateFlagEscorted);
}

bool Quest::isRescueTarget(const Entity* entity) const
{
    if (!entity || isComplete() || failed)
        return false;
    // The kind must allow a rescue and the entity must be this quest's own charge.
    return questKind(type).has(kQuestTraitRescue) && isCharge(entity);
}

// The war starts with this quest as its source, and only when every goal is reached; one open goal
// is enough to hold it back.
void Quest::onMeetingGoal()
{
    if (type != kQuestTypeMeeting || !gGame)
        return;
    for (const QuestGoal& goal : goals)
        if (!goal.isReached())
            return;
    gGame->createQuestFromDefinition(kQuestTypeWar, this, -1);
}

void Quest::onEvent(Event* event)
{
    if (!event || !isActive() || isComplete() || failed)
        return;
    const Event* kill = Sentient::getEventType(Sentient::kEventSuccessfulKill);
    if (!kill || event->getType() != kill->getType())
        return;
    // The cast gives null for a target that is not an actor, and a victim without a monster type
    // is ignored too. The level passed on is the one where the victim stands, not the killer's.
    const auto* victim = dynamic_cast<const Actor*>(event->readTarget());
    if (victim && victim->getMonsterType())
        onKill(victim->getMonsterType(), victim->getPosition().level);
}
