/*
 * Builds one constant lookup table per enumeration, joining each value to its text and each table
 * to a fallback value. The header's lists, which already produced the enumerators, expand again
 * here into arrays of strings, and makeTable feeds such an array into an EnumNames object by
 * position. Only the comparison symbols are written by hand, since they can't be derived from
 * identifiers. The tables are filled by code run during static initialization, so a global
 * initializer in another source file can't count on finding them ready.
 */
#include "game/enums/GameEnums.h"

namespace {

template <class T, int N>
EnumNames<T> makeTable(const char* enumName, const char* const (&names)[N], int defaultValue)
{
    EnumNames<T> table;
    // The size and fallback go in before the first name is stored. The fallback may lie outside
    // the named values: CompareFunction passes 5 with N also 5.
    table.setup(enumName, N, static_cast<T>(defaultValue));
    for (int i = 0; i < N; ++i)
        table.set(static_cast<T>(i), names[i]);
    return table;
}

#define GV_GAME_ENUM_TEXT(E, id) #id,
#define GV_GAME_ENUM_NAMES(E, LIST) const char* const k##E##Names[] = {LIST(GV_GAME_ENUM_TEXT, E)};

GV_GAME_ENUM_NAMES(ChatDialogType, GV_CHAT_DIALOG_TYPE_NAMES)
GV_GAME_ENUM_NAMES(ItemTimer, GV_ITEM_TIMER_NAMES)
GV_GAME_ENUM_NAMES(QuestType, GV_QUEST_TYPE_NAMES)
GV_GAME_ENUM_NAMES(CovenantTreaty, GV_COVENANT_TREATY_NAMES)
GV_GAME_ENUM_NAMES(TradeRoute, GV_TRADE_ROUTE_NAMES)
GV_GAME_ENUM_NAMES(CovenantResponse, GV_COVENANT_RESPONSE_NAMES)
GV_GAME_ENUM_NAMES(AttackSoundType, GV_ATTACK_SOUND_TYPE_NAMES)
GV_GAME_ENUM_NAMES(CovenantMultiplierType, GV_COVENANT_MULTIPLIER_TYPE_NAMES)
GV_GAME_ENUM_NAMES(FontType, GV_FONT_TYPE_NAMES)
GV_GAME_ENUM_NAMES(InWayAlphaType, GV_IN_WAY_ALPHA_TYPE_NAMES)
GV_GAME_ENUM_NAMES(ObjectType, GV_OBJECT_TYPE_NAMES)
GV_GAME_ENUM_NAMES(NpcType, GV_NPC_TYPE_NAMES)
GV_GAME_ENUM_NAMES(SimpleDirection, GV_SIMPLE_DIRECTION_NAMES)
GV_GAME_ENUM_NAMES(SolidType, GV_SOLID_TYPE_NAMES)
GV_GAME_ENUM_NAMES(CovenantPower, GV_COVENANT_POWER_NAMES)
GV_GAME_ENUM_NAMES(RumorPlanning, GV_RUMOR_PLANNING_NAMES)

#undef GV_GAME_ENUM_NAMES
#undef GV_GAME_ENUM_TEXT

const char* const kCompareFunctionNames[] = {">", ">=", "=", "<", "<="};

} // namespace

// The assertion matters most for the handwritten symbols: five strings must match
// kCompareFunctionCount, which is 5. A symbol added without its enumerator, or the reverse, stops
// the build.
#define GV_GAME_ENUM_TABLE(E, tableName, defaultValue) \
    static_assert(sizeof(k##E##Names) / sizeof(k##E##Names[0]) == k##E##Count, #E " names"); \
    const EnumNames<E> g##E##Table = makeTable<E>(tableName, k##E##Names, defaultValue);

// The table name is a separate argument because it can differ from the type:
// CovenantMultiplierType uses "CovenantMultiplier" and SimpleDirection uses "Direction".
GV_GAME_ENUM_TABLE(ChatDialogType, "ChatDialogType", kChatDialogTypeNormal)
GV_GAME_ENUM_TABLE(ItemTimer, "ItemTimer", kItemTimerNone)
GV_GAME_ENUM_TABLE(QuestType, "QuestType", kQuestTypeNone)
GV_GAME_ENUM_TABLE(CovenantTreaty, "CovenantTreaty", kCovenantTreatyNone)
GV_GAME_ENUM_TABLE(TradeRoute, "TradeRoute", kTradeRouteNone)
GV_GAME_ENUM_TABLE(CovenantResponse, "CovenantResponse", kCovenantResponseNone)
GV_GAME_ENUM_TABLE(AttackSoundType, "AttackSoundType", kAttackSoundTypeDeadlyHit)
GV_GAME_ENUM_TABLE(CovenantMultiplierType, "CovenantMultiplier", kCovenantMultiplierTypeNone)
GV_GAME_ENUM_TABLE(FontType, "FontType", kFontTypeNone)
GV_GAME_ENUM_TABLE(InWayAlphaType, "InWayAlphaType", kInWayAlphaTypeNever)
GV_GAME_ENUM_TABLE(ObjectType, "ObjectType", kObjectTypeNormal)
GV_GAME_ENUM_TABLE(NpcType, "NpcType", kNpcTypeNone)
GV_GAME_ENUM_TABLE(SimpleDirection, "Direction", kSimpleDirectionNorth)
GV_GAME_ENUM_TABLE(SolidType, "SolidType", kSolidTypeNormal)
GV_GAME_ENUM_TABLE(CovenantPower, "CovenantPower", kCovenantPowerHouse)
GV_GAME_ENUM_TABLE(RumorPlanning, "RumorPlanning", kRumorPlanningQuick)
GV_GAME_ENUM_TABLE(CompareFunction, "CompareFunction", kCompareFunctionCount)

#undef GV_GAME_ENUM_TABLE
