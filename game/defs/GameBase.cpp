/*
 * Holds the behaviour both games start from: no baseline object unless a subclass overrides the
 * getter, and a neutral price factor outside food and drink.
 */
#include "game/defs/GameBase.h"

#include "game/enums/NameTables.h"

PackedDataObject* GameBase::getBaseline(int) { return nullptr; }

int GameBase::reverseSide(int side)
{
    if (side == 0)
        return 1;
    if (side == 1)
        return 0;
    return 2;
}

float GameBase::getItemTypeMultiplier(int itemType) const
{
    if (itemType == kItemTypeFood)
        return foodMultiplier_;
    if (itemType == kItemTypeDrink)
        return drinkMultiplier_;
    return 1.0f;
}
