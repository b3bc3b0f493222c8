/*
 * Expands the enumeration's own list into strings, keeping names and values aligned.
 */
#include "game/defs/ItemValueKind.h"

const String gItemValueKindNames[kItemValueKindCount] = {
#define GV_ITEM_VALUE_KIND_TEXT(id) #id,
    GV_ITEM_VALUE_KIND_NAMES(GV_ITEM_VALUE_KIND_TEXT)
#undef GV_ITEM_VALUE_KIND_TEXT
};
