// The kinds of quests and world events, the sets of kinds that quest code
// treats alike, and the goal record every quest keeps.
#pragma once

#include <cstdint>

#include "game/enums/GameEnums.h"

class MonsterType;

// Boss rank of the four boss kinds (1 to 4); 4 for every other kind.
bool isBossKind(QuestType type);
int getBossRank(QuestType type);
// The quest's monster is the monster type of a goal instead of its own target.
bool isGoalTargetKind(QuestType type);
// Items dropped by the target monster type; progress counts items.
bool isMonsterItemKind(QuestType type);
// Items found on the quest level; progress counts items.
bool isLevelItemKind(QuestType type);
// Level-item kinds whose item is the definition's or the area's quest item.
bool isAreaItemKind(QuestType type);
// Level-item kinds whose item is only the definition's.
bool isFixedItemKind(QuestType type);
// Both quest levels are the town.
bool isTownKind(QuestType type);
// A completed game quest of these kinds goes when a player finishes with it.
bool isNpcBoundOneTimeKind(QuestType type);
// The quest's NPC is a town NPC chosen by index.
bool isTownNpcKind(QuestType type);
// The NPC index picks a line of the definition's text list.
bool isTextLineKind(QuestType type);
// A kill counts only on the first quest level.
bool isLevelBoundKillKind(QuestType type);
// A kill of the target advances progress by one.
bool isSingleKillKind(QuestType type);
bool isTutorialKind(QuestType type);

// One goal of a quest. Goal arrays grow with every field zero.
struct QuestGoal {
    int32_t count = 0;
    int32_t required = 0;
    MonsterType* monsterType = nullptr;
    int32_t rarity = 0; // a MonsterRarity: Unique or Legend for such monsters, otherwise Normal

    bool isReached() const { return count >= required; }
};
