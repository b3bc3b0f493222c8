/*
 * Gives slots their shared click setup, ends a drop on the world by using the slot before the drag
 * is cleared, and rounds waiting times up.
 */
#include "client/screens/UISlotBase.h"

#include <climits>
#include <cmath>

#include "client/GameClient.h"
#include "ui/UISystem.h"

UISlotBase::UISlotBase()
{
    canClick = true;
    clickButton = 6;
}

void UISlotBase::dropOnWorld()
{
    useOn(gGameClient ? gGameClient->getEntityUnderMouse() : nullptr);
    if (gUISystem)
        gUISystem->clearDragWidget(nullptr);
}

int UISlotBase::ceilingSeconds(float remaining)
{
    const double up = std::ceil(static_cast<double>(remaining));
    // The negated test also sends NaN to INT_MAX, before the cast. Otherwise 2.1 gives 3 and -0.5
    // gives 0.
    if (!(up < static_cast<double>(INT_MAX)))
        return INT_MAX;
    return up > 0.0 ? static_cast<int>(up) : 0;
}
