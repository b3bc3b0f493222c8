// The local player's quest slots as the menus ask about them, by slot and by
// the game quest an NPC offers, and the player's title line.
#include "client/GameClient.h"
#include "client/PlayerClient.h"
#include "engine/loc/Translation.h"
#include "game/defs/CharacterClass.h"

namespace {

// A null quest counts as inactive, so the loops below can test a slot first and then use its quest
// without a null check of their own.
bool active(const QuestClient* quest) { return quest && quest->isActive(); }

bool listed(const Array<int>& indices, int index)
{
    for (int i : indices)
        if (i == index)
            return true;
    return false;
}

} // namespace

bool PlayerClient::isQuestActive(int slot) const { return active(getQuest(slot)); }

int PlayerClient::getNumActiveQuests() const
{
    int n = 0;
    for (int slot = 0; slot < kNumQuestSlots; ++slot)
        n += isQuestActive(slot) ? 1 : 0;
    return n;
}

// Counts a quest that is complete while still active in its slot. One that has left its slot is
// not seen here; isQuestSolved answers for those through the player flags.
bool PlayerClient::hasCompletedQuest() const
{
    for (int slot = 0; slot < kNumQuestSlots; ++slot)
        if (isQuestActive(slot) && quests_[slot]->isComplete())
            return true;
    return false;
}

bool PlayerClient::isQuestLevel(int level) const
{
    for (int slot = 0; slot < kNumQuestSlots; ++slot)
        if (isQuestActive(slot) && quests_[slot]->isQuestLevel(level))
            return true;
    return false;
}

// Turns the slot number into the quest itself, with null in place of -1. The slot keeps ownership,
// and loading a character deletes the old quests, so the pointer must not be kept across a load.
QuestClient* PlayerClient::findQuestFromNpc(int questIndex) const
{
    const int slot = findQuestSlotByNpc(questIndex);
    return slot == -1 ? nullptr : quests_[slot];
}

// Inactive slots are passed over even if their index matches. If two active quests had the same
// index, the lower slot would be returned.
int PlayerClient::findQuestSlotByNpc(int questIndex) const
{
    for (int slot = 0; slot < kNumQuestSlots; ++slot)
        if (isQuestActive(slot) && quests_[slot]->gameQuestIndex == questIndex)
            return slot;
    return -1;
}

// An inactive slot gives -1, so callers must test for that before using the result as a quest
// index.
int PlayerClient::getQuestNpc(int slot) const { return isQuestActive(slot) ? quests_[slot]->gameQuestIndex : -1; }

// The order of the slots decides, not the order of the list. With completed quests 7 in slot 0 and
// 4 in slot 2, the list {4, 7} gives slot 0.
int PlayerClient::findCompletedQuestSlot(const Array<int>& questIndices) const
{
    for (int slot = 0; slot < kNumQuestSlots; ++slot)
        if (isQuestActive(slot) && quests_[slot]->isComplete() && listed(questIndices, quests_[slot]->gameQuestIndex))
            return slot;
    return -1;
}

bool PlayerClient::isQuestSolved(int questIndex) const
{
    // Complete but not yet rewarded is not solved.
    const QuestClient* held = findQuestFromNpc(questIndex);
    // This test has to come before the flag: a quest held and complete answers false even when its
    // solved bit is already set.
    if (held && held->isComplete())
        return false;
    const QuestClient* quest = gGameClient ? gGameClient->getQuest(questIndex) : nullptr;
    // The bit is looked up for the current difficulty level, so the answer is for that level. A
    // quest that isn't found gives -1, which the next line turns into false before any flag is
    // read.
    const int bit = quest ? quest->getSolvedBit(gGameClient->getDifficultyLevel()) : -1;
    return bit >= 0 && getPlayerFlag(bit);
}

String PlayerClient::getTitle() const
{
    const int level = stats_.get(kCharacterStatLevel);
    // The thresholds are tested from the highest down, so the first match is the right rank: level
    // 25 gives Expert and level 24 falls through to Amateur. Putting a lower threshold first would
    // hide the ones above it.
    const char* rank = level >= 100  ? "$$Grandmaster$$"
                       : level >= 50 ? "$$Master$$"
                       : level >= 25 ? "$$Expert$$"
                       : level >= 10 ? "$$Amateur$$"
                                     : "$$Apprentice$$";
    const CharacterClass* characterClass = getCharacterClass();
    // Without a class the name is empty, but the token still gets its three arguments.
    const String className = characterClass ? characterClass->name : String();
    String title = Translation::makeToken("PlayerTitle", "%d %s %s", level, rank, className.c_str());
    // The two mode suffixes are independent, so a character with both gets both, hardcore first.
    if (isHardcore())
        title += " ($$HardcoreMode$$)";
    if (isLonerChallenge())
        title += " ($$LonerChallengeMode$$)";
    return title;
}

// The name is the player's own choice: nothing in it reads as a token.
String PlayerClient::getNameAndTitle() const { return Translation::escapeText(getEntityName()) + " " + getTitle(); }
