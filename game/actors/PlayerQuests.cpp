// The player's six quest slots: held copies of the game's quests.
#include "game/actors/Player.h"
#include "game/quests/Quest.h"
#include "game/quests/defs/QuestDefinition.h"
#include "game/world/Game.h"

int Player::findQuestSlot(int index) const
{
    if (index < 0)
        return -1;
    for (int slot = 0; slot < kNumQuestSlots; ++slot)
        if (quests_[slot] && quests_[slot]->isActive() && quests_[slot]->gameQuestIndex == index)
            return slot;
    return -1;
}

Quest* Player::acceptQuest(int index)
{
    Quest* game = gGame ? gGame->getQuest(index) : nullptr;
    if (!game || hasQuest(index))
        return nullptr;
    for (Quest* copy : quests_) {
        if (!copy || copy->isActive())
            continue;
        copy->copyFrom(game);
        copy->mergeProgress(game);
        for (int i = 0; i < gGame->getNumPlayers(); ++i) {
            const Player* other = gGame->getPlayer(i);
            const int slot = other && other != this ? other->findQuestSlot(index) : -1;
            if (slot != -1)
                copy->mergeProgress(other->quests_[slot]);
        }
        game->accepted(this);
        return copy;
    }
    sendMessage("$$FullQuestSlots$$", kMessageRefusal);
    return nullptr;
}

bool Player::isQuestComplete(int index) const
{
    const int slot = findQuestSlot(index);
    return slot != -1 && quests_[slot]->isComplete();
}

bool Player::hasFreeQuestSlot() const
{
    for (const Quest* copy : quests_)
        if (copy && !copy->isActive())
            return true;
    return false;
}

int Player::countActiveQuests() const
{
    int count = 0;
    for (const Quest* copy : quests_)
        if (copy && copy->isActive())
            ++count;
    return count;
}

void Player::completeQuest(int index, bool clientOnly)
{
    const int slot = findQuestSlot(index);
    if (slot == -1)
        return;
    Quest* copy = quests_[slot];
    if (clientOnly && !(copy->definition && copy->definition->canSolveFromClient))
        return;
    copy->completeGoals();
    // An AutoSolveQuest definition is handed in at once when quests pay their
    // rewards (the player's solveQuest).
}

void Player::failQuest(int index)
{
    const int slot = findQuestSlot(index);
    if (slot != -1)
        quests_[slot]->fail();
}

void Player::syncQuestProgress(int index)
{
    const int slot = findQuestSlot(index);
    const Quest* game = gGame ? gGame->getQuest(index) : nullptr;
    if (slot != -1 && game)
        quests_[slot]->progress = game->progress;
}

void Player::setQuestBit(int solvedBit, bool value)
{
    if (solvedBit >= 0 && solvedBit < solvedQuestBits_.count())
        solvedQuestBits_[static_cast<size_t>(solvedBit)] = value;
}

void Player::forgetGameQuest(int index)
{
    if (index < 0)
        return;
    for (Quest* copy : quests_)
        if (copy && copy->isActive() && copy->gameQuestIndex == index)
            copy->gameQuestIndex = -1;
}
