/*
 * Sorts quest kinds into the groups by which other code chooses its behaviour. Nearly every
 * predicate tests membership in an explicit list through one shared helper; the boss test uses a
 * range of enum values instead, and the level-item test joins two other groups. The functions keep
 * no state and can be called in any order. Groups may overlap, so a true answer from one does not
 * rule out another, and a new kind belongs to no listed group until it is added.
 */
#include "game/quests/defs/QuestType.h"

#include <initializer_list>

namespace {

// Compares one by one, which suits lists this short. The list is used during the call alone, so
// the temporary braces at the call sites live long enough.
bool isOneOf(QuestType type, std::initializer_list<QuestType> kinds)
{
    for (QuestType k : kinds)
        if (k == type)
            return true;
    // Reached for a kind that is not listed, and for an empty list.
    return false;
}

} // namespace

// Relies on the enum order: the boss kinds must stay contiguous from knight to king, and a kind
// inserted between them would count as a boss.
bool isBossKind(QuestType type) { return type >= kQuestTypeBossKnight && type <= kQuestTypeBossKing; }

// The rank is the enum value itself, so renumbering the boss kinds changes their ranks. Since
// other kinds also give 4, a result of 4 does not prove a boss; ask isBossKind for that.
int getBossRank(QuestType type) { return isBossKind(type) ? static_cast<int>(type) : 4; }

bool isGoalTargetKind(QuestType type)
{
    return isOneOf(type, {kQuestTypeKillMonsterGroup, kQuestTypeWar, kQuestTypeMonsterQuest,
                          kQuestTypeStoryBellamOrvanDassel, kQuestTypeMeeting});
}

bool isMonsterItemKind(QuestType type)
{
    // Deadly poison and petrify are also town NPC kinds, while plague is not. No kind here is a
    // level-item kind as well, so the two ways of obtaining items stay apart.
    return isOneOf(type, {kQuestTypeMonsterQuestItem, kQuestTypeDeadlyPoison, kQuestTypePetrify, kQuestTypePlague,
                          kQuestTypeArmorsmithMonsterQuestItem, kQuestTypeWeaponsmithMonsterQuestItem,
                          kQuestTypeStoryQuellinNullifier});
}

bool isAreaItemKind(QuestType type)
{
    // Poisoned supply is also a text-line kind, so it takes part in both rules.
    return isOneOf(type, {kQuestTypeLevelQuestItem, kQuestTypePoisonedSupply, kQuestTypeArmorsmithLevelQuestItem,
                          kQuestTypeWeaponsmithLevelQuestItem});
}

bool isFixedItemKind(QuestType type)
{
    return isOneOf(type, {kQuestTypeStoryVoskGraves, kQuestTypeStoryMorratFindItem});
}

// Built from the two item groups, so a kind added to either is picked up here without another
// edit. The two lists share no kind, which lets callers use them to decide where the item comes
// from.
bool isLevelItemKind(QuestType type) { return isAreaItemKind(type) || isFixedItemKind(type); }

bool isTownKind(QuestType type)
{
    // Assassin is in the single-kill list too.
    return isOneOf(type, {kQuestTypeAssassin, kQuestTypeTownAttack, kQuestTypeThief, kQuestTypeMonsterScout});
}

bool isNpcBoundOneTimeKind(QuestType type)
{
    // Recruit is also a single-kill kind, kidnapping a town NPC kind and revenge a text-line kind;
    // moving one of them here does not affect its other groups.
    return isOneOf(type, {kQuestTypeRecruit, kQuestTypeRescueNpc, kQuestTypeDelivery, kQuestTypeGhostRevenge,
                          kQuestTypeRevenge, kQuestTypeEscort, kQuestTypeKidnapping});
}

bool isTownNpcKind(QuestType type)
{
    return isOneOf(type, {kQuestTypeDeadlyPoison, kQuestTypePetrify, kQuestTypeKidnapping});
}

bool isTextLineKind(QuestType type) { return isOneOf(type, {kQuestTypeRevenge, kQuestTypePoisonedSupply}); }

bool isLevelBoundKillKind(QuestType type)
{
    // Shares no kind with the single-kill list below. A kind put in both would come under both
    // rules for counting kills.
    return isOneOf(type, {kQuestTypeUprising, kQuestTypeStoryVoskArmy, kQuestTypeStoryMorratHorde,
                          kQuestTypeStoryQuellinArmy, kQuestTypeWarAgainstBarbarians});
}

bool isSingleKillKind(QuestType type)
{
    return isOneOf(type,
                   {kQuestTypeUniqueMonsterSpotted, kQuestTypeAssassin, kQuestTypeRecruit, kQuestTypeStoryKillVoskScout,
                    kQuestTypeStoryKillBellamPartner, kQuestTypeStoryKillMorratGuard, kQuestTypeStoryKillQuellinMage});
}

bool isTutorialKind(QuestType type)
{
    // Tutorial kinds appear in none of the other groups, so each of the other predicates based on
    // a list answers false for them.
    return isOneOf(type, {kQuestTypeTutorialEquipWeapon, kQuestTypeTutorialUseSlot, kQuestTypeTutorialInvestigateHouse,
                          kQuestTypeTutorialTalkToQuestGivers, kQuestTypeTutorialTalkToVendors,
                          kQuestTypeTutorialCovenantTrade, kQuestTypeTutorialGetQuest});
}
