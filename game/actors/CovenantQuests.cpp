// An AI covenant's quest slot: the held copy of a game quest, the events of
// its members that the copy hears, and the quest's recruit it may go after.
#include <algorithm>

#include "engine/objects/Event.h"
#include "game/actors/Actor.h"
#include "game/actors/ActorCovenant.h"
#include "game/actors/Recruit.h"
#include "game/quests/Quest.h"
#include "game/server/Game.h"
#include "game/world/Level.h"
#include "game/world/World.h"

// Fills the held quest in place and leaves the game's own quest untouched. A null argument changes
// nothing, so resetQuest is the way to empty the slot.
void ActorCovenant::setQuest(Quest* gameQuest)
{
    if (!quest_ || !gameQuest)
        return;
    quest_->copyFrom(gameQuest);
    // A new quest: its recruit is weighed again.
    questRecruit_.setSafePtr(nullptr);
    pursueQuestRecruit_ = false;
}

void ActorCovenant::resetQuest()
{
    if (quest_)
        quest_->reset();
    // Cleared even when there is no held quest, so no recruit outlives it.
    questRecruit_.setSafePtr(nullptr);
    pursueQuestRecruit_ = false;
}

void ActorCovenant::questEvent(Event* event)
{
    if (!event || !quest_ || !quest_->isActive())
        return;
    // Another listener may have read the event already; the copy has to read it from the
    // beginning.
    event->rewind();
    quest_->onEvent(event);
}

// Links an active copy that has no index yet (-1) to the game's quest. Once linked it is not
// linked again.
void ActorCovenant::bindQuestIndex(const Quest* added)
{
    if (!added || !quest_ || !quest_->isActive() || quest_->gameQuestIndex != -1)
        return;
    // All three must agree: the same definition and level with seed 8 instead of 7 leaves the
    // index at -1.
    if (quest_->getDefinitionEntry() == added->getDefinitionEntry() && quest_->seed == added->seed &&
        quest_->level == added->level)
        quest_->gameQuestIndex = added->gameQuestIndex;
}

// True also guarantees that quest_ is set; the methods below use it without a test of their own.
bool ActorCovenant::isPursuingQuestRecruit() const { return pursueQuestRecruit_ && quest_ && quest_->isActive(); }

void ActorCovenant::tryQuestRecruit()
{
    if (!quest_ || !quest_->isActive())
        return;
    const Quest* game = quest_->getGameQuest();
    // Failure and the recruit are read from the game's quest, not from the copy.
    if (Actor* npc = game && !game->failed ? game->actor.get() : nullptr)
        tryRecruit(npc, true, true);
}

void ActorCovenant::moveToQuestLevel()
{
    if (!isPursuingQuestRecruit() || !gWorld)
        return;
    const int target = quest_->getQuestLevelA(false);
    if (!gWorld->getLevel(target))
        return;
    const int monsterLevel = gWorld->getLevelMonsterLevel(target);
    for (Recruit* record : recruits_) {
        if (!record || !record->isRaidMember())
            continue;
        const int at = record->getAdventureLevel(false);
        // Members without a level, already there or on a level with weaker monsters stay. With a
        // target of 20, a member at 25 or 20 moves and one at 15 does not.
        if (at < 0 || at == target || gWorld->getLevelMonsterLevel(at) < monsterLevel)
            continue;
        record->setAdventureLevel(target);
        // For the others only the record changes here.
        if (record->isHero())
            warpWithEffects(record->getActor(), chooseLevelPosition(target));
    }
}

// Bars only the quest's level, and only during the pursuit.
bool ActorCovenant::canUseQuestLevel(int level) const
{
    return !isPursuingQuestRecruit() || quest_->getQuestLevelA(false) != level;
}

int ActorCovenant::getQuestNpcNumber() const
{
    if (!isPursuingQuestRecruit())
        return 0;
    const Actor* npc = quest_->getQuestActor();
    return npc ? npc->getEntityNumber() : 0;
}
